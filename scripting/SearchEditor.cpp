/*
 * Adapts the editor kinds a text search works on to ISearchEditor, whose positions count UTF-16
 * units of the plain text. SearchEditorFor picks the adapter with qobject_cast. Each adapter holds
 * a reference to its editor, so it must not be used after the editor is destroyed. The QScintilla
 * adapter converts each position between UTF-16 units and UTF-8 bytes. The QTextEdit and
 * QPlainTextEdit adapter works through a text cursor, whose positions already match the plain
 * text.
 */
#include "scripting/SearchEditor.h"

#include <Qsci/qsciscintilla.h>

#include <QPlainTextEdit>
#include <QTextEdit>

namespace {

// QScintilla counts positions in UTF-8 bytes.
class TScintillaSearchEditor : public ISearchEditor {
public:
  explicit TScintillaSearchEditor(QsciScintilla &AEditor) : FEditor(AEditor) {}

  QString Text() const override { return FEditor.text(); }
  // Scintilla reports byte offsets, and ToChars turns them back into UTF-16 units.
  qsizetype SelStart() const override { return ToChars(Send(QsciScintillaBase::SCI_GETSELECTIONSTART)); }
  qsizetype SelEnd() const override { return ToChars(Send(QsciScintillaBase::SCI_GETSELECTIONEND)); }
  void Select(qsizetype AStart, qsizetype AEnd) override
  {
    // SCI_SETSEL takes the anchor first and the caret second, so the caret lands at AEnd.
    FEditor.SendScintilla(QsciScintillaBase::SCI_SETSEL, ToBytes(AStart), ToBytes(AEnd));
    FEditor.SendScintilla(QsciScintillaBase::SCI_SCROLLCARET);
  }
  void Replace(qsizetype AStart, qsizetype AEnd, const QString &AText) override
  {
    // The target range is set first. SCI_REPLACETARGET is then given an explicit byte length, so
    // exactly that range is replaced with the UTF-8 text.
    FEditor.SendScintilla(QsciScintillaBase::SCI_SETTARGETRANGE, ToBytes(AStart), ToBytes(AEnd));
    const QByteArray bytes = AText.toUtf8();
    FEditor.SendScintilla(QsciScintillaBase::SCI_REPLACETARGET, bytes.size(), bytes.constData());
  }
  bool IsReadOnly() const override { return FEditor.isReadOnly(); }

private:
  long Send(unsigned AMessage) const { return FEditor.SendScintilla(AMessage); }
  // Example: for the text "é1", ToBytes(1) is 2, because "é" is one UTF-16 unit but two UTF-8
  // bytes. Each conversion encodes the whole text again.
  long ToBytes(qsizetype AChars) const { return long(FEditor.text().left(AChars).toUtf8().size()); }
  qsizetype ToChars(long ABytes) const
  {
    // A byte offset is converted by decoding the first ABytes bytes and counting units. Example: 2
    // bytes of "é1" decode to one unit.
    return QString::fromUtf8(FEditor.text().toUtf8().left(ABytes)).size();
  }

  QsciScintilla &FEditor;
};

// QPlainTextEdit and QTextEdit: document positions are the plain text's positions.
template <class TEdit>
class TTextEditSearchEditor : public ISearchEditor {
public:
  explicit TTextEditSearchEditor(TEdit &AEditor) : FEditor(AEditor) {}

  QString Text() const override { return FEditor.toPlainText(); }
  qsizetype SelStart() const override { return FEditor.textCursor().selectionStart(); }
  qsizetype SelEnd() const override { return FEditor.textCursor().selectionEnd(); }
  void Select(qsizetype AStart, qsizetype AEnd) override
  {
    QTextCursor cursor = FEditor.textCursor();
    // Setting the position first moves both anchor and cursor, and KeepAnchor then extends the
    // selection to AEnd. Positions are narrowed to the int that QTextCursor takes.
    cursor.setPosition(int(AStart));
    cursor.setPosition(int(AEnd), QTextCursor::KeepAnchor);
    FEditor.setTextCursor(cursor);
    FEditor.ensureCursorVisible();
  }
  void Replace(qsizetype AStart, qsizetype AEnd, const QString &AText) override
  {
    QTextCursor cursor = FEditor.textCursor();
    cursor.setPosition(int(AStart));
    cursor.setPosition(int(AEnd), QTextCursor::KeepAnchor);
    // With a selection in place, insertText replaces the selected text.
    cursor.insertText(AText);
  }
  bool IsReadOnly() const override { return FEditor.isReadOnly(); }

private:
  TEdit &FEditor;
};

} // namespace

std::unique_ptr<ISearchEditor> SearchEditorFor(QWidget *AEditor)
{
  // QScintilla is tried first. The order of the other two does not matter, since QPlainTextEdit
  // does not derive from QTextEdit.
  if (auto *sci = qobject_cast<QsciScintilla *>(AEditor))
    return std::make_unique<TScintillaSearchEditor>(*sci);
  if (auto *plain = qobject_cast<QPlainTextEdit *>(AEditor))
    return std::make_unique<TTextEditSearchEditor<QPlainTextEdit>>(*plain);
  if (auto *rich = qobject_cast<QTextEdit *>(AEditor))
    return std::make_unique<TTextEditSearchEditor<QTextEdit>>(*rich);
  // Any other widget, or a null one, gets no adapter, so callers must check the result.
  return nullptr;
}
