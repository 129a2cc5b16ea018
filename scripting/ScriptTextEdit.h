#pragma once

// Text editors of the platform that script runs write into.

#include "scripting/KXDWSBase.h"

#include <QPointer>

class QWidget;
class QsciScintilla;

// IScriptTextEdit over a source editor; writes nothing once the editor is gone.
class TScintillaTextEdit : public IScriptTextEdit
{
public:
  explicit TScintillaTextEdit(QsciScintilla *AEditor);
  QsciScintilla *Editor() const { return FEditor; }
  QString Text() const override;
  void SetText(const QString &AText) override;
  void AppendLine(const QString &ALine) override;

private:
  QPointer<QsciScintilla> FEditor;
};

// The fixed-pitch font of source editors and message memos.
QFont SourceEditorFont();
// A plain-text source editor with line numbers in its gutter: the editor of result tabs.
QsciScintilla *NewResultEditor(QWidget *AParent);
