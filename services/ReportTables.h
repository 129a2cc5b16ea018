#pragma once

class QTextCursor;
class QTextTable;

// Table editing at a cursor of the report. Each works on the table the cursor is in and on the
// rows, columns or cells its selection covers, as one undoable step; false when the cursor is in
// no table (or, for a split, not in a merged cell).

// A table of ARows x AColumns with a thin border, at the cursor; none when either is below 1.
QTextTable *InsertReportTable(QTextCursor &ACursor, int ARows, int AColumns);
bool TableInsertRows(const QTextCursor &ACursor, bool ABelow);
bool TableInsertColumns(const QTextCursor &ACursor, bool ARight);
bool TableDeleteRows(const QTextCursor &ACursor);
bool TableDeleteColumns(const QTextCursor &ACursor);
bool TableMergeCells(const QTextCursor &ACursor);
bool TableSplitCell(const QTextCursor &ACursor);
bool TableDelete(const QTextCursor &ACursor);
// Moves ACursor to the start of the next cell (the previous one when AForward is false), past
// merged cells; moving on from the last cell adds a row. False when ACursor is in no table.
bool MoveToTableCell(QTextCursor &ACursor, bool AForward);
