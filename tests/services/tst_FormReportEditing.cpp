/*
 * Drives a report window the way a user would, through its named actions, key clicks, and
 * TQueuedPrompts or TQueuedDialogs answering in place of the user. It then checks the document
 * that results: character formats, nested lists, table navigation, enabled actions, picture sizes
 * and the recent files list. Small helpers find a block by its text, set a caret or selection, and
 * read the character format at a position, so each check names paragraphs by content rather than
 * by offset. Tests that override prompts or dialogs create the override before the report and keep
 * it alive for the whole test.
 */
#include "common/QueuedDialogs.h"
#include "common/TestHome.h"
#include "core/KXUtils.h"
#include "platform/QueuedPrompts.h"
#include "services/FormReport.h"
#include "services/ReportDocument.h"
#include "services/ReportTables.h"

#include <QAction>
#include <QComboBox>
#include <QFontComboBox>
#include <QFontDialog>
#include <QImage>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextList>
#include <QTextTable>
#include <QtTest>

#include <functional>

namespace {

// Returns the first block whose whole text equals AText, or an invalid block when none does. This
// lets tests refer to paragraphs by content even after list and indent changes move them.
QTextBlock BlockWith(QTextDocument *ADoc, const QString &AText)
{
  for (QTextBlock block = ADoc->begin(); block.isValid(); block = block.next())
    if (block.text() == AText)
      return block;
  return {};
}

// With AAnchor at -1 the caret sits at APosition with no selection. Otherwise the anchor is set
// first and APosition is reached with KeepAnchor, selecting the range between them in either
// direction.
void PlaceCaret(QTextEdit *AEditor, int APosition, int AAnchor = -1)
{
  QTextCursor cursor(AEditor->document());
  cursor.setPosition(AAnchor < 0 ? APosition : AAnchor);
  if (AAnchor >= 0)
    cursor.setPosition(APosition, QTextCursor::KeepAnchor);
  AEditor->setTextCursor(cursor);
}

// QTextCursor::charFormat gives the format of the character just before the position, so
// FormatAt(doc, i) reads the i-th character counting from 1. In "wordxy", positions 1 to 4 are
// "word" and 5 and 6 are the typed "xy".
QTextCharFormat FormatAt(QTextDocument *ADoc, int APosition)
{
  QTextCursor probe(ADoc);
  probe.setPosition(APosition);
  return probe.charFormat();
}

} // namespace

using TFormatCheck = std::function<bool(const QTextCharFormat &)>;
// Registering the function type lets it serve as a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(TFormatCheck)

class TFormReportEditingTest : public QObject {
  Q_OBJECT

private:
  TTestHome FHome;

private slots:
  void characterFormatWithoutSelectionIsForWhatIsTypedNext_data()
  {
    QTest::addColumn<QString>("action");
    QTest::addColumn<TFormatCheck>("applied");
    QTest::newRow("bold") << "RVEBold"
                          << TFormatCheck([](const QTextCharFormat &f) { return f.fontWeight() == QFont::Bold; });
    QTest::newRow("italic") << "RVEItalic" << TFormatCheck([](const QTextCharFormat &f) { return f.fontItalic(); });
    QTest::newRow("underline") << "RVEUnderline"
                               << TFormatCheck([](const QTextCharFormat &f) { return f.fontUnderline(); });
    QTest::newRow("superscript") << "RVESuperscript" << TFormatCheck([](const QTextCharFormat &f) {
      return f.verticalAlignment() == QTextCharFormat::AlignSuperScript;
    });
    QTest::newRow("grow font") << "RVEFontGrow"
                               << TFormatCheck([](const QTextCharFormat &f) { return f.fontPointSize() > 10; });
  }

  void characterFormatWithoutSelectionIsForWhatIsTypedNext()
  {
    QFETCH(QString, action);
    QFETCH(TFormatCheck, applied);
    TMDIReport report;
    QTextEdit *editor = report.GetEditor();
    editor->setPlainText("word");
    editor->moveCursor(QTextCursor::End);
    // With the caret at the end of "word" and nothing selected, the action has no text to change
    // and can only set the format for the characters typed next.
    report.Action(action)->trigger();
    QTest::keyClicks(editor, "xy");
    QTextDocument *doc = editor->document();
    for (int i = 1; i <= 4; ++i)
      QVERIFY2(!applied(FormatAt(doc, i)), qPrintable(QStringLiteral("word, character %1").arg(i)));
    QVERIFY(applied(FormatAt(doc, 5)));
    QVERIFY(applied(FormatAt(doc, 6)));
    // Only a checkable action is pressed a second time; the others are checked for the first press
    // alone.
    if (report.Action(action)->isCheckable()) {
      // Pressed again, it ends the format for what follows and leaves the typed text as it is.
      report.Action(action)->trigger();
      QTest::keyClicks(editor, "z");
      // "z" lands at position 7, so position 6 still reads the "y" typed while the format was on.
      QVERIFY(applied(FormatAt(doc, 6)));
      QVERIFY(!applied(FormatAt(doc, 7)));
    }
  }

  void nestedListsByIndentAndStyle()
  {
    TQueuedPrompts prompts;
    TPromptsOverride usePrompts(prompts);
    TMDIReport report;
    QTextEdit *editor = report.GetEditor();
    QTextDocument *doc = editor->document();
    editor->setPlainText("a\nb\nc\nd");
    // characterCount counts the final paragraph separator, so characterCount() - 1 is the last
    // cursor position, and the selection spans all four paragraphs.
    PlaceCaret(editor, doc->characterCount() - 1, 0);
    report.Action("RVENumbering")->trigger();
    QTextList *outer = BlockWith(doc, "a").textList();
    QVERIFY(outer);
    QCOMPARE(outer->count(), 4);

    // Increase Indent on "b" and "c" makes them a list inside the outer one.
    PlaceCaret(editor, BlockWith(doc, "c").position(), BlockWith(doc, "b").position());
    report.Action("RVEIndentInc")->trigger();
    QTextList *inner = BlockWith(doc, "b").textList();
    QVERIFY(inner && inner != outer);
    QCOMPARE(BlockWith(doc, "c").textList(), inner);
    // The nesting is carried by the list format's indent, 2 for the inner list and 1 for the
    // outer, while block indents stay 0 as checked below.
    QCOMPARE(inner->format().indent(), 2);
    QCOMPARE(outer->format().indent(), 1);
    QCOMPARE(BlockWith(doc, "a").textList(), outer);
    QCOMPARE(BlockWith(doc, "d").textList(), outer);
    // With "b" and "c" moved to the inner list, "d" is the outer list's second item and is
    // numbered "2.".
    QCOMPARE(outer->itemText(BlockWith(doc, "d")), QString("2."));
    // Each level one step further in, no more: the text of a level starts where its list puts it.
    auto textLeft = [&](const char *AText) { return editor->cursorRect(QTextCursor(BlockWith(doc, AText))).left(); };
    for (const char *text : {"b", "c"})
      QCOMPARE(BlockWith(doc, text).blockFormat().indent(), 0);
    QCOMPARE(textLeft("c"), textLeft("b"));
    // One level is exactly the document's indentWidth, rounded because cursorRect gives whole
    // pixels.
    QCOMPARE(textLeft("b") - textLeft("a"), qRound(doc->indentWidth()));

    // A list style chosen on one item is its level's: the outer list stays one list.
    PlaceCaret(editor, BlockWith(doc, "d").position());
    prompts.Push(TQueuedPrompts::Index(6)); // "A. B. C."
    // The style is taken from the queued choice, and the checks below show it goes to the outer
    // list as a whole rather than splitting "d" into a list of its own.
    report.ActListStyleExecute();
    QCOMPARE(BlockWith(doc, "a").textList(), outer);
    QCOMPARE(BlockWith(doc, "d").textList(), outer);
    QCOMPARE(outer->format().style(), QTextListFormat::ListUpperAlpha);
    // "d" stays the second outer item, so in upper-alpha style it reads "B.".
    QCOMPARE(outer->itemText(BlockWith(doc, "d")), QString("B."));
    QVERIFY(inner->format().style() != QTextListFormat::ListUpperAlpha);

    // Decrease Indent on "c" takes it back into the outer list, between "a" and "d".
    PlaceCaret(editor, BlockWith(doc, "c").position());
    report.Action("RVEIndentDec")->trigger();
    QCOMPARE(BlockWith(doc, "c").textList(), outer);
    // "c" now sits between "a" and "d" in the outer list, so it takes "B." and pushes "d" to "C.",
    // while "b" alone stays in the inner list.
    QCOMPARE(outer->itemText(BlockWith(doc, "c")), QString("B."));
    QCOMPARE(outer->itemText(BlockWith(doc, "d")), QString("C."));
    QCOMPARE(BlockWith(doc, "b").textList(), inner);
    QCOMPARE(BlockWith(doc, "c").blockFormat().indent(), 0);
    QCOMPARE(textLeft("c"), textLeft("a"));
    // One undo takes one step back; out of level 1 a paragraph leaves the list.
    editor->undo();
    // The undo puts "c" back in an indent-2 list.
    QCOMPARE(BlockWith(doc, "c").textList()->format().indent(), 2);
    PlaceCaret(editor, BlockWith(doc, "a").position());
    report.Action("RVEIndentDec")->trigger();
    // Decrease Indent on a level-1 item removes it from its list altogether, while "d" stays in a
    // level-1 list.
    QVERIFY(!BlockWith(doc, "a").textList());
    QCOMPARE(BlockWith(doc, "d").textList()->format().indent(), 1);
  }

  void tabMovesBetweenTableCells()
  {
    TMDIReport report;
    QTextEdit *editor = report.GetEditor();
    QTextCursor cursor = editor->textCursor();
    // InsertReportTable gives the table a full-width percentage length.
    QTextTable *table = InsertReportTable(cursor, 2, 3);
    QVERIFY(table);
    QCOMPARE(table->format().width(), QTextLength(QTextLength::PercentageLength, 100));
    // Merging row 0 from column 1 over two columns leaves that row with two cells, at columns 0
    // and 1. So a Tab from column 1 goes straight to the next row.
    table->mergeCells(0, 1, 1, 2);
    editor->setTextCursor(table->cellAt(0, 0).firstCursorPosition());
    auto cell = [&] {
      const QTextTableCell at = table->cellAt(editor->textCursor());
      // The point is returned as (column, row), so x is the column in every comparison.
      return QPoint(at.column(), at.row());
    };
    QTest::keyClick(editor, Qt::Key_Tab);
    QCOMPARE(cell(), QPoint(1, 0));
    QTest::keyClick(editor, Qt::Key_Tab); // past the merged cell
    QCOMPARE(cell(), QPoint(0, 1));
    QTest::keyClick(editor, Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(cell(), QPoint(1, 0));
    editor->setTextCursor(table->cellAt(1, 2).firstCursorPosition());
    // Tab from the last cell appends a row and moves to its first cell, giving 3 rows and the
    // caret at (0, 2). No tab character is typed in any cell.
    QTest::keyClick(editor, Qt::Key_Tab);
    QCOMPARE(table->rows(), 3);
    QCOMPARE(cell(), QPoint(0, 2));
    QVERIFY(!editor->toPlainText().contains('\t'));
    // Outside a table Tab types a tab.
    editor->moveCursor(QTextCursor::End);
    QTest::keyClick(editor, Qt::Key_Tab);
    QVERIFY(editor->toPlainText().endsWith('\t'));
  }

  void tableActionsOnlyInATable()
  {
    TMDIReport report;
    QTextEdit *editor = report.GetEditor();
    editor->setPlainText("before");
    editor->moveCursor(QTextCursor::End);
    QTextCursor cursor = editor->textCursor();
    QTextTable *table = InsertReportTable(cursor, 2, 2);
    // Start is inside "before", outside the table, where the table edits must be disabled and only
    // inserting a table stays enabled.
    editor->moveCursor(QTextCursor::Start);
    const QStringList edits = {"RVETableInsertRowsBelow", "RVETableDeleteCols", "RVETableCellMerge",
                               "RVETableDeleteTable"};
    for (const QString &name : edits)
      QVERIFY2(!report.Action(name)->isEnabled(), qPrintable(name));
    QVERIFY(report.Action("RVEInsertTable")->isEnabled());
    editor->setTextCursor(table->cellAt(1, 1).firstCursorPosition());
    for (const QString &name : edits)
      QVERIFY2(report.Action(name)->isEnabled(), qPrintable(name));
  }

  void ctrlYRedoes()
  {
    TMDIReport report;
    // The report is shown and made active, and the editor focused, before the key clicks, so
    // Ctrl+Y is pressed as a user would.
    report.show();
    QVERIFY(QTest::qWaitForWindowActive(&report));
    QTextEdit *editor = report.GetEditor();
    editor->setFocus();
    QTest::keyClicks(editor, "typed");
    editor->undo();
    QCOMPARE(editor->toPlainText(), QString());
    QTest::keyClick(editor, Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(editor->toPlainText(), QString("typed"));
  }

  void fontDialogOpensOnTheShownFont()
  {
    TQueuedDialogs dialogs;
    TModalDialogsOverride useDialogs(dialogs);
    TMDIReport report;
    QTextEdit *editor = report.GetEditor();
    editor->textCursor().insertText("text");
    const auto *fontBox = report.findChild<QFontComboBox *>("RVCBFont");
    const auto *sizeBox = report.findChild<QComboBox *>("RVCBFontSize");
    QFont opened;
    // The queued result rejects the dialog, and the callback reads the font it opened with before
    // it closes.
    dialogs.PushResult(QDialog::Rejected, [&](QDialog &ADialog) {
      opened = static_cast<QFontDialog &>(ADialog).currentFont();
    });
    report.ActFontExecute();
    QCOMPARE(opened.family(), fontBox->currentFont().family());
    // The size box holds text, so the dialog's point size is compared in its QString::number form,
    // "10" for 10.0.
    QCOMPARE(QString::number(opened.pointSizeF()), sizeBox->currentText());
    QCOMPARE(opened.pointSizeF(), 10.0);
  }

  void picturesFitTheTextAndTakeAWidth()
  {
    TQueuedPrompts prompts;
    TPromptsOverride usePrompts(prompts);
    const QString path = FHome.Path() + "/wide.png";
    // A 3000 by 600 picture has a 5:1 ratio, so every height checked below is the width divided by
    // 5.
    QImage wide(3000, 600, QImage::Format_RGB32);
    wide.fill(Qt::darkCyan);
    QVERIFY(wide.save(path));
    TMDIReport report;
    QTextEdit *editor = report.GetEditor();
    editor->setPlainText("see ");
    editor->moveCursor(QTextCursor::End);
    // The size action is disabled until there is a picture. After insertion the picture is the
    // character just before position 5, right after "see ".
    QVERIFY(!report.Action("RVEPictureSize")->isEnabled());
    prompts.Push(TQueuedPrompts::Text(path));
    report.Action("RVEInsertPicture")->trigger();
    auto picture = [&] { return FormatAt(editor->document(), 5).toImageFormat(); };
    QVERIFY(picture().isValid());
    // The inserted width is capped at PictureMaxWidth of the editor, far below the file's 3000
    // pixels, and the height follows the ratio.
    QCOMPARE(picture().width(), PictureMaxWidth(*editor));
    QVERIFY(picture().width() < 800);
    QCOMPARE(picture().height(), picture().width() / 5);
    QVERIFY(report.Action("RVEPictureSize")->isEnabled());

    const struct {
      QString Answer;
      double Width;
      bool Refused;
    } answers[] = {{"300", 300, false}, {"abc", 300, true}, {"0", 300, true}, {"1200.5", 1200.5, false}};
    for (const auto &answer : answers) {
      prompts.Push(TQueuedPrompts::Text(answer.Answer));
      const size_t asked = prompts.Asked().size();
      report.ActPictureSizeExecute();
      QCOMPARE(picture().width(), answer.Width);
      QCOMPARE(picture().height(), answer.Width / 5);
      QCOMPARE(prompts.Asked().size(), asked + (answer.Refused ? 2 : 1));
    }
    // The user's size survives saving and opening.
    const QString saved = FHome.Path() + "/pictures.html";
    // Saving to HTML and opening into a fresh report checks that the width of 1200.5, above the
    // insertion cap, is written and read back as set.
    QVERIFY(report.SaveToFile(saved));
    TMDIReport reopened;
    QVERIFY(reopened.OpenFile(saved));
    QCOMPARE(FormatAt(reopened.GetEditor()->document(), 5).toImageFormat().width(), 1200.5);
  }

  void recentFilesOutliveTheSession()
  {
    QVERIFY(KXUtilsInitialize());
    const QString first = FHome.Path() + "/first.html";
    const QString second = FHome.Path() + "/second.html";
    // Adding first again moves it to the front without a second entry, as the counts below check.
    AddReportRecentFile(first);
    AddReportRecentFile(second);
    AddReportRecentFile(first);
    // Finalizing and initializing again start a new session, so the list has to come back from
    // what was stored.
    KXUtilsFinalize();
    QVERIFY(KXUtilsInitialize());
    QCOMPARE(ReportRecentFiles().mid(0, 2), QStringList({first, second}));
    QCOMPARE(ReportRecentFiles().count(first), 1);
    TMDIReport report;
    QMenu *recent = report.findChild<QMenu *>("SPTBMRecent");
    QVERIFY(recent);
    // Emitting aboutToShow fills the menu, expected with one action per recent file and the newest
    // first.
    emit recent->aboutToShow();
    QCOMPARE(recent->actions().size(), ReportRecentFiles().size());
    QCOMPARE(recent->actions().front()->text(), first);
    KXUtilsFinalize();
  }
};

QTEST_MAIN(TFormReportEditingTest)
#include "tst_FormReportEditing.moc"
