/*
 * Checks that TReportStylesPanel applies named styles to a QTextEdit and lists them, together with
 * the free functions that read a style index back from a format and clear formatting. Each test
 * builds an editor, a "Show All Styles" action and a panel bound to both, puts in text and a
 * selection with Fill, acts through the panel or the clear functions, and reads formats back with
 * At. Paragraph styles go to the blocks the selection touches, and text styles only to the
 * selected characters.
 */
#include "services/FormLogs.h"
#include "services/ReportStyles.h"

#include <QAction>
#include <QListWidget>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextList>
#include <QtTest>

namespace {

// An editor holding "alpha beta" and "gamma", with the cursor's selection from AFrom to ATo.
void Fill(QTextEdit &AEditor, int AFrom, int ATo)
{
  // "alpha beta" takes positions 0 to 10, where 10 is its block end, and "gamma" starts at 11, so
  // a selection from 3 to 12 runs from inside the first block into the second.
  AEditor.setPlainText("alpha beta\ngamma");
  QTextCursor cursor(AEditor.document());
  cursor.setPosition(AFrom);
  cursor.setPosition(ATo, QTextCursor::KeepAnchor);
  AEditor.setTextCursor(cursor);
}

// Without a selection, charFormat gives the format of the character before APosition and
// blockFormat that of the block holding it, so At(editor, 3) reads the 'p' at position 2.
QTextCursor At(QTextEdit &AEditor, int APosition)
{
  QTextCursor cursor(AEditor.document());
  cursor.setPosition(APosition);
  return cursor;
}

} // namespace

class TReportStylesTest : public QObject {
  Q_OBJECT

private slots:
  // Each row names a paragraph style with its expected alignment, left margin, and top and bottom
  // margin.
  void paragraphStyles_data()
  {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("align");
    QTest::addColumn<double>("indent");
    QTest::addColumn<double>("space");
    QTest::newRow("Normal Paragraph") << "Normal Paragraph" << int(Qt::AlignLeft) << 0.0 << 0.0;
    QTest::newRow("Centered Paragraph") << "Centered Paragraph" << int(Qt::AlignHCenter) << 0.0 << 1.0;
    QTest::newRow("Code Paragraph") << "Code Paragraph" << int(Qt::AlignLeft) << 30.0 << 0.0;
  }

  void paragraphStyles()
  {
    QFETCH(QString, name);
    QFETCH(int, align);
    QFETCH(double, indent);
    QFETCH(double, space);
    QTextEdit editor;
    QAction showAll("Show All Styles");
    showAll.setCheckable(true);
    TReportStylesPanel panel(&editor, &showAll);
    // Selected from inside the first paragraph into the second: both take the style.
    Fill(editor, 3, 12);
    // The second block is made a bullet list first, so Apply must also take it out of the list, as
    // checked below.
    QTextCursor listed = At(editor, 12);
    listed.createList(QTextListFormat::ListDisc);
    QVERIFY(panel.Apply(name));
    // 0 lies in the first block and 13 in "gamma".
    for (int position : {0, 13}) {
      const QTextBlockFormat format = At(editor, position).blockFormat();
      // Only the AlignLeft and AlignHCenter bits are compared, so other alignment flags in the
      // format don't count.
      QCOMPARE(int(format.alignment() & (Qt::AlignLeft | Qt::AlignHCenter)), align);
      QCOMPARE(format.leftMargin(), indent);
      QCOMPARE(format.topMargin(), space);
      QCOMPARE(format.bottomMargin(), space);
      // The style index read from the format must map back to the applied name.
      QCOMPARE(ReportParaStyleName(ReportParaStyleOf(format)), name);
      QVERIFY(!At(editor, position).currentList());
    }
    // One undo takes the whole change back.
    editor.undo();
    QCOMPARE(ReportParaStyleOf(At(editor, 0).blockFormat()), 0);
  }

  // One row per text style, named by ReportTextStyleName.
  void textStyles_data()
  {
    QTest::addColumn<int>("style");
    for (int i = 0; i < ReportTextStyleCount; ++i)
      QTest::newRow(qPrintable(ReportTextStyleName(i))) << i;
  }

  void textStyles()
  {
    QFETCH(int, style);
    QTextEdit editor;
    QAction showAll("Show All Styles");
    TReportStylesPanel panel(&editor, &showAll);
    // Selects "alpha" only.
    Fill(editor, 0, 5);
    QVERIFY(panel.Apply(ReportTextStyleName(style)));
    const QTextCharFormat styled = At(editor, 3).charFormat();
    // LogTextStyle gives the look each text style must reproduce in weight, italics, underline and
    // colour.
    const QTextCharFormat expected = LogTextStyle(style);
    QCOMPARE(styled.fontWeight(), expected.fontWeight());
    QCOMPARE(styled.fontItalic(), expected.fontItalic());
    QCOMPARE(styled.fontUnderline(), expected.fontUnderline());
    QCOMPARE(styled.foreground().color(), expected.foreground().color());
    // Style 5 is expected to read back as index 4, and every other style reads back as itself.
    QCOMPARE(ReportTextStyleOf(styled), style == 5 ? 4 : style);
    // The rest of the paragraph keeps its look.
    QCOMPARE(ReportTextStyleOf(At(editor, 8).charFormat()), 0);
  }

  void clearFormatGoesBackToNormal()
  {
    QTextEdit editor;
    QAction showAll("Show All Styles");
    TReportStylesPanel panel(&editor, &showAll);
    // Selects the whole of "alpha beta". "Heading" is a text style and "Code Paragraph" is
    // paragraph style 2.
    Fill(editor, 0, 10);
    panel.Apply("Heading");
    panel.Apply("Code Paragraph");
    // ClearReportTextFormat drops only the text style, so the block keeps paragraph style 2.
    ClearReportTextFormat(editor.textCursor());
    QCOMPARE(ReportTextStyleOf(At(editor, 3).charFormat()), 0);
    QCOMPARE(ReportParaStyleOf(At(editor, 3).blockFormat()), 2);
    panel.Apply("Keywords");
    // ClearReportFormat resets both, back to index 0.
    ClearReportFormat(editor.textCursor());
    QCOMPARE(ReportTextStyleOf(At(editor, 3).charFormat()), 0);
    QCOMPARE(ReportParaStyleOf(At(editor, 3).blockFormat()), 0);
    // An unknown name makes Apply return false.
    QVERIFY(!panel.Apply("No such style"));
  }

  void showAllStylesListsEveryStyle()
  {
    QTextEdit editor;
    QAction showAll("Show All Styles");
    showAll.setCheckable(true);
    TReportStylesPanel panel(&editor, &showAll);
    Fill(editor, 0, 5);
    // With the action unchecked, Names lists only styles in use, and before any Apply that is the
    // two normal ones.
    QCOMPARE(panel.Names(), QStringList({"Normal Paragraph", "Normal text"}));
    panel.Apply("Keywords");
    // A bare cursor in "gamma", so Centered Paragraph goes to the second block only.
    editor.setTextCursor(At(editor, 13));
    panel.Apply("Centered Paragraph");
    QCOMPARE(panel.Names(),
             QStringList({"Normal Paragraph", "Centered Paragraph", "Normal text", "Keywords"}));
    // Checks the action, so Names becomes every paragraph style and then every text style, in
    // index order.
    showAll.trigger();
    QStringList all;
    for (int i = 0; i < ReportParaStyleCount; ++i)
      all.append(ReportParaStyleName(i));
    for (int i = 0; i < ReportTextStyleCount; ++i)
      all.append(ReportTextStyleName(i));
    QCOMPARE(panel.Names(), all);
    // A click on an item applies it.
    Fill(editor, 0, 5);
    QListWidgetItem *heading = panel.List()->findItems("Heading", Qt::MatchExactly).value(0);
    QVERIFY(heading);
    // Emitting itemClicked drives the panel as a click on the list would.
    emit panel.List()->itemClicked(heading);
    // Heading is text style 1.
    QCOMPARE(ReportTextStyleOf(At(editor, 2).charFormat()), 1);
    // Unchecked again, the list shows only what the refilled text holds: the normal styles and
    // Heading.
    showAll.trigger();
    QCOMPARE(panel.Names(), QStringList({"Normal Paragraph", "Normal text", "Heading"}));
  }
};

QTEST_MAIN(TReportStylesTest)
#include "tst_ReportStyles.moc"
