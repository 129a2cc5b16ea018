/*
 * Connects script output to QScintilla editors and builds the editors that show results. The text
 * edit holds its editor through a QPointer, so each write finds it null and does nothing once the
 * editor is destroyed. A flag records whether a first line exists, so appending knows when to put
 * a line break before the new line.
 */
#include "scripting/ScriptTextEdit.h"

#include <Qsci/qsciscintilla.h>

#include <QFontDatabase>

// An editor that already holds text counts as having lines.
TScintillaTextEdit::TScintillaTextEdit(QsciScintilla *AEditor)
  : FEditor(AEditor), FHasLines(AEditor && AEditor->length() > 0)
{}

QString TScintillaTextEdit::Text() const
{
  return FEditor ? FEditor->text() : QString();
}

void TScintillaTextEdit::SetText(const QString &AText)
{
  if (!FEditor)
    return;
  FEditor->setText(AText);
  FHasLines = !AText.isEmpty();
}

void TScintillaTextEdit::AppendLine(const QString &ALine)
{
  if (!FEditor)
    return;
  // Example: appending "" and then "x" to an empty editor gives "\nx". The first append adds
  // nothing visible but sets FHasLines.
  const bool first = !FHasLines && FEditor->length() == 0;
  FEditor->append(first ? ALine : QStringLiteral("\n") + ALine);
  FHasLines = true;
}

QFont SourceEditorFont()
{
  QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setPointSize(10);
  return font;
}

QsciScintilla *NewResultEditor(QWidget *AParent)
{
  auto *ed = new QsciScintilla(AParent);
  ed->setUtf8(true);
  ed->setFont(SourceEditorFont());
  ed->setMarginsFont(SourceEditorFont());
  ed->setMarginType(0, QsciScintilla::NumberMargin);
  ed->setMarginWidth(0, QStringLiteral("000000"));
  ed->setMarginLineNumbers(0, true);
  ed->setEolMode(QsciScintilla::EolUnix);
  return ed;
}
