#pragma once

#include <QTextListFormat>

class QTextCursor;

// List editing at a cursor of the report, on every paragraph its selection touches, as one
// undoable step.

// AStyle for the lists those paragraphs are in (each whole list, every item of that level) and a
// list for the others; ListStyleUndefined takes the paragraphs out of their lists.
void SetReportListStyle(const QTextCursor &ACursor, QTextListFormat::Style AStyle);
// Moves the paragraphs ADelta levels deeper (or back out, when negative). A list item joins the
// list of that level just above it, or starts a nested one; an item moved out of level 1 leaves
// the list. Paragraphs in no list change their indent.
void ChangeReportIndent(const QTextCursor &ACursor, int ADelta);
