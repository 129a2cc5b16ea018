#pragma once

// Text editors of the platform that script runs write into.

#include "scripting/KXDWSBase.h"

#include <QPointer>

class QWidget;
class QsciScintilla;

// IScriptTextEdit over a source editor; writes nothing once the editor is gone. An empty line
// appended to an empty editor counts as its first line: the next one goes below it.
class TScintillaTextEdit : public IScriptTextEdit {
public:
  explicit TScintillaTextEdit(QsciScintilla *AEditor);
  QsciScintilla *Editor() const { return FEditor; }
  QString Text() const override;
  void SetText(const QString &AText) override;
  void AppendLine(const QString &ALine) override;

private:
  QPointer<QsciScintilla> FEditor;
  // An empty editor cannot tell "no line" from "one empty line" by its text.
  bool FHasLines = false;
};

// The fixed-pitch font of source editors and message memos.
QFont SourceEditorFont();
// A plain-text source editor with line numbers in its gutter: the editor of result tabs.
QsciScintilla *NewResultEditor(QWidget *AParent);
