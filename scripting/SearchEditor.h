#pragma once

#include <QString>

#include <memory>

class QWidget;

// The text editor a search works on, whatever control it is. Positions count UTF-16 units of
// Text().
class ISearchEditor {
public:
  ISearchEditor() = default;
  virtual ~ISearchEditor() = default;
  ISearchEditor(const ISearchEditor &) = delete;
  ISearchEditor &operator=(const ISearchEditor &) = delete;

  virtual QString Text() const = 0;
  virtual qsizetype SelStart() const = 0;
  virtual qsizetype SelEnd() const = 0;
  // Selects [AStart, AEnd), the caret at AEnd, and scrolls it into view.
  virtual void Select(qsizetype AStart, qsizetype AEnd) = 0;
  // Replaces [AStart, AEnd) with AText as one undo step.
  virtual void Replace(qsizetype AStart, qsizetype AEnd, const QString &AText) = 0;
  virtual bool IsReadOnly() const = 0;
};

// The search view of AEditor: a QScintilla editor, a QPlainTextEdit or a QTextEdit; none for
// any other widget. The view does not own the editor.
std::unique_ptr<ISearchEditor> SearchEditorFor(QWidget *AEditor);
