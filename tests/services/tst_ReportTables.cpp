/*
 * Checks the table editing functions of ReportTables. Each takes a cursor, works on the table it
 * sits in or the cells its selection spans, and returns whether it changed anything. edits runs
 * each data row on a fresh 3x3 table holding the letters a to i and compares the table with the
 * picture Layout draws. splitAndDeleteTheTable covers splitting a merged cell, removing the whole
 * table, and calls made with no table under the cursor.
 */
#include "services/ReportTables.h"

#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QtTest>

namespace {

using TEdit = bool (*)(const QTextCursor &);

// The cells' texts row by row, "|" between cells, "/" between rows; a merged cell shows once.
QString Layout(QTextTable *ATable)
{
  // For the filled 3x3 table the picture is "a|b|c/d|e|f/g|h|i".
  QStringList rows;
  for (int r = 0; r < ATable->rows(); ++r) {
    QStringList cells;
    for (int c = 0; c < ATable->columns(); ++c) {
      const QTextTableCell cell = ATable->cellAt(r, c);
      // cellAt on a position covered by a merged cell returns that cell, whose origin lies
      // elsewhere; skipping such positions keeps one entry per merged cell.
      if (cell.row() != r || cell.column() != c)
        continue;
      // Only the first block of a cell is shown.
      QString text = cell.firstCursorPosition().block().text();
      // Spans are added as (rows x columns), so a cell merged over two rows and two columns shows
      // "(2x2)".
      if (cell.rowSpan() > 1 || cell.columnSpan() > 1)
        text += QStringLiteral("(%1x%2)").arg(cell.rowSpan()).arg(cell.columnSpan());
      cells.append(text);
    }
    rows.append(cells.join('|'));
  }
  return rows.join('/');
}

} // namespace

// Registers the function pointer type so it can serve as a QTest data column.
Q_DECLARE_METATYPE(TEdit)

class TReportTablesTest : public QObject {
  Q_OBJECT

private slots:
  void edits_data()
  {
    QTest::addColumn<TEdit>("edit");
    QTest::addColumn<QPoint>("from"); // (column, row) of the first selected cell
    QTest::addColumn<QPoint>("to");   // the last one; the same cell selects nothing
    QTest::addColumn<bool>("done");
    QTest::addColumn<QString>("layout");
    // Each point is named after the letter its cell holds: b is column 1 of row 0, and f is column
    // 2 of row 1.
    const QPoint a(0, 0), b(1, 0), e(1, 1), f(2, 1), i(2, 2);
    // Captureless lambdas convert to TEdit and fix the after flag of the insert functions.
    TEdit rowsAbove = [](const QTextCursor &c) { return TableInsertRows(c, false); };
    TEdit rowsBelow = [](const QTextCursor &c) { return TableInsertRows(c, true); };
    TEdit colsLeft = [](const QTextCursor &c) { return TableInsertColumns(c, false); };
    TEdit colsRight = [](const QTextCursor &c) { return TableInsertColumns(c, true); };
    // e sits in row 1, so one empty row comes in above it.
    QTest::newRow("row above") << rowsAbove << e << e << true << "a|b|c/||/d|e|f/g|h|i";
    // b to e spans rows 0 and 1, so two empty rows are inserted after row 1.
    QTest::newRow("two rows below") << rowsBelow << b << e << true << "a|b|c/d|e|f/||/||/g|h|i";
    QTest::newRow("column left") << colsLeft << a << a << true << "|a|b|c/|d|e|f/|g|h|i";
    QTest::newRow("column right") << colsRight << i << i << true << "a|b|c|/d|e|f|/g|h|i|";
    // Rows 0 and 1 go, leaving g|h|i.
    QTest::newRow("delete rows") << TEdit(TableDeleteRows) << b << e << true << "g|h|i";
    // e to f spans columns 1 and 2, so only column 0 is left.
    QTest::newRow("delete columns") << TEdit(TableDeleteColumns) << e << f << true << "a/d/g";
    // a to e is the 2x2 block of a, b, d and e, which become one cell.
    QTest::newRow("merge a block") << TEdit(TableMergeCells) << a << e << true << "a b(2x2)|c/f/g|h|i";
    // A single cell can't be merged and a plain cell can't be split: both calls return false and
    // leave the table as it was.
    QTest::newRow("merge one cell") << TEdit(TableMergeCells) << e << e << false << "a|b|c/d|e|f/g|h|i";
    QTest::newRow("split a plain cell") << TEdit(TableSplitCell) << e << e << false << "a|b|c/d|e|f/g|h|i";
  }

  void edits()
  {
    QFETCH(TEdit, edit);
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    QFETCH(bool, done);
    QFETCH(QString, layout);
    QTextDocument doc;
    QTextCursor cursor(&doc);
    // Inserted at the start of an empty document.
    QTextTable *table = InsertReportTable(cursor, 3, 3);
    QVERIFY(table);
    const char *texts = "abcdefghi";
    for (int n = 0; n < 9; ++n)
      table->cellAt(n / 3, n % 3).firstCursorPosition().insertText(QString(QChar(texts[n])));
    // QPoint holds (column, row), so y is passed as the row.
    QTextCursor selection = table->cellAt(from.y(), from.x()).firstCursorPosition();
    if (to != from)
      selection.setPosition(table->cellAt(to.y(), to.x()).firstCursorPosition().position(),
                            QTextCursor::KeepAnchor);
    QCOMPARE(edit(selection), done);
    QCOMPARE(Layout(table), layout);
    // Ties the document's text to the layout, so rows deleted from the table must also lose their
    // text.
    QCOMPARE(doc.toPlainText().contains('a'), layout.contains('a'));
  }

  void splitAndDeleteTheTable()
  {
    QTextDocument doc;
    QTextCursor cursor(&doc);
    // The table goes in after this text, at the cursor.
    cursor.insertText("before");
    QTextTable *table = InsertReportTable(cursor, 2, 2);
    // One cell now spans the whole 2x2 table.
    table->mergeCells(0, 0, 2, 2);
    QTextCursor inside = table->cellAt(0, 0).firstCursorPosition();
    // Splitting gives each position a span of 1 again.
    QVERIFY(TableSplitCell(inside));
    QCOMPARE(table->cellAt(1, 1).rowSpan(), 1);
    QCOMPARE(table->cellAt(0, 0).columnSpan(), 1);
    QVERIFY(TableDelete(inside));
    QVERIFY(!QTextCursor(&doc).currentTable());
    // Only "before" is left once the table is gone.
    QCOMPARE(doc.toPlainText().trimmed(), QString("before"));
    // Outside a table nothing happens.
    QVERIFY(!TableInsertRows(QTextCursor(&doc), true));
    QVERIFY(!TableDelete(QTextCursor(&doc)));
    QTextCursor end(&doc);
    // No table is inserted with zero rows, and a null table is returned.
    QVERIFY(!InsertReportTable(end, 0, 3));
  }
};

QTEST_MAIN(TReportTablesTest)
#include "tst_ReportTables.moc"
