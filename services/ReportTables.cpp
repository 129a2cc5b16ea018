/*
 * Table editing on a report's text document. RangeOf turns a cursor's selection into a block of
 * rows and columns of its table. Edit then runs one change on that block inside a single edit
 * block, so the change undoes in one step. Each public table routine passes Edit a lambda that
 * reports whether it changed anything, while InsertReportTable and MoveToTableCell work on the
 * cursor directly.
 */
#include "services/ReportTables.h"

#include <QTextCursor>
#include <QTextTable>

#include <algorithm>

namespace {

// The rows and columns the cursor's selection covers in its table.
struct TCellRange {
  // Table stays null when the cursor is in no table; the defaults describe one cell at the top
  // left.
  QTextTable *Table = nullptr;
  int Row = 0, Rows = 1, Column = 0, Columns = 1;
};

TCellRange RangeOf(const QTextCursor &ACursor)
{
  TCellRange range;
  range.Table = ACursor.currentTable();
  if (!range.Table)
    return range;
  // A complex selection is a rectangle of whole cells, which Qt reports directly.
  if (ACursor.hasComplexSelection()) {
    ACursor.selectedTableCells(&range.Row, &range.Rows, &range.Column, &range.Columns);
    return range;
  }
  QTextCursor start(ACursor);
  start.setPosition(ACursor.selectionStart());
  QTextCursor end(ACursor);
  end.setPosition(ACursor.selectionEnd());
  // Otherwise the block runs from the cell at the selection's start to the one at its end: start
  // in (1,0) and end in (2,2) give Row 1, Rows 2, Column 0, Columns 3.
  const QTextTableCell first = range.Table->cellAt(start);
  const QTextTableCell last = range.Table->cellAt(end);
  if (!first.isValid())
    return range;
  range.Row = first.row();
  range.Column = first.column();
  // Starting from the first cell's spans keeps a merged cell whole, even when the selection stays
  // inside it.
  range.Rows = first.rowSpan();
  range.Columns = first.columnSpan();
  // The two ends may lie in different, nested tables; then only the first cell counts.
  if (last.isValid() && start.currentTable() == end.currentTable()) {
    range.Rows = std::max(last.row() + last.rowSpan(), first.row() + first.rowSpan()) - range.Row;
    range.Columns =
        std::max(last.column() + last.columnSpan(), first.column() + first.columnSpan()) - range.Column;
  }
  return range;
}

template <typename F>
bool Edit(const QTextCursor &ACursor, F AEdit)
{
  const TCellRange range = RangeOf(ACursor);
  if (!range.Table)
    return false;
  // The edit block needs a non-const cursor, hence the copy.
  QTextCursor cursor(ACursor);
  cursor.beginEditBlock();
  const bool done = AEdit(range);
  cursor.endEditBlock();
  return done;
}

} // namespace

QTextTable *InsertReportTable(QTextCursor &ACursor, int ARows, int AColumns)
{
  if (ARows < 1 || AColumns < 1)
    return nullptr;
  QTextTableFormat format;
  format.setCellPadding(3);
  format.setCellSpacing(0);
  format.setBorder(1);
  format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
  format.setBorderCollapse(true);
  // Without a width the columns shrink to their content: an empty table would be slivers.
  format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
  return ACursor.insertTable(ARows, AColumns, format);
}

bool TableInsertRows(const QTextCursor &ACursor, bool ABelow)
{
  return Edit(ACursor, [&](const TCellRange &r) {
    // The number of new rows equals the number covered: with rows 2 and 3 selected, below inserts
    // two rows at 4, above two at 2.
    r.Table->insertRows(ABelow ? r.Row + r.Rows : r.Row, r.Rows);
    return true;
  });
}

bool TableInsertColumns(const QTextCursor &ACursor, bool ARight)
{
  return Edit(ACursor, [&](const TCellRange &r) {
    r.Table->insertColumns(ARight ? r.Column + r.Columns : r.Column, r.Columns);
    return true;
  });
}

bool TableDeleteRows(const QTextCursor &ACursor)
{
  return Edit(ACursor, [&](const TCellRange &r) {
    r.Table->removeRows(r.Row, r.Rows);
    return true;
  });
}

bool TableDeleteColumns(const QTextCursor &ACursor)
{
  return Edit(ACursor, [&](const TCellRange &r) {
    r.Table->removeColumns(r.Column, r.Columns);
    return true;
  });
}

bool TableMergeCells(const QTextCursor &ACursor)
{
  return Edit(ACursor, [&](const TCellRange &r) {
    // A single cell has nothing to merge with, so nothing changes and the result is false.
    if (r.Rows * r.Columns < 2)
      return false;
    r.Table->mergeCells(r.Row, r.Column, r.Rows, r.Columns);
    return true;
  });
}

bool TableSplitCell(const QTextCursor &ACursor)
{
  return Edit(ACursor, [&](const TCellRange &r) {
    // Only the cell at the block's top left is split, back into 1 x 1 cells.
    const QTextTableCell cell = r.Table->cellAt(r.Row, r.Column);
    if (cell.rowSpan() == 1 && cell.columnSpan() == 1)
      return false;
    r.Table->splitCell(cell.row(), cell.column(), 1, 1);
    return true;
  });
}

bool TableDelete(const QTextCursor &ACursor)
{
  return Edit(ACursor, [&](const TCellRange &r) {
    r.Table->removeRows(0, r.Table->rows());
    return true;
  });
}

bool MoveToTableCell(QTextCursor &ACursor, bool AForward)
{
  QTextTable *table = ACursor.currentTable();
  if (!table)
    return false;
  const QTextTableCell from = table->cellAt(ACursor);
  // Cells in reading order; a merged cell counts once, at its top left.
  auto isOrigin = [table](int ARow, int AColumn) {
    const QTextTableCell cell = table->cellAt(ARow, AColumn);
    return cell.row() == ARow && cell.column() == AColumn;
  };
  int row = from.row();
  int column = from.column();
  for (;;) {
    if (AForward && ++column >= table->columns()) {
      column = 0;
      ++row;
    } else if (!AForward && --column < 0) {
      column = table->columns() - 1;
      --row;
    }
    // Going back from the first cell leaves ACursor where it was, yet still reports true.
    if (row < 0)
      return true;
    // Going forward past the last row appends one and lands on its first column.
    if (row >= table->rows()) {
      table->appendRows(1);
      row = table->rows() - 1;
      column = 0;
    }
    // Positions covered by a merged cell are passed over: if (0,0) spans two columns of a 3-column
    // table, moving forward from it skips (0,1) and stops at (0,2).
    if (isOrigin(row, column))
      break;
  }
  ACursor = table->cellAt(row, column).firstCursorPosition();
  return true;
}
