#pragma once

#include <QStringList>
#include <QTreeWidget>

inline void AddReportRows(const QTreeWidgetItem &AItem, int AColumns, const QString &AIndent, QStringList &ARows)
{
  QStringList cells;
  for (int c = 0; c < AColumns; ++c)
    cells << AItem.text(c);
  ARows << AIndent + cells.join(u'|');
  for (int i = 0; i < AItem.childCount(); ++i)
    AddReportRows(*AItem.child(i), AColumns, AIndent + QStringLiteral("  "), ARows);
}

// Rows of a report list as "cell|cell" lines; the rows below a row follow it, indented by two
// blanks.
inline QStringList ReportListRows(const QTreeWidget &AList)
{
  QStringList rows;
  for (int i = 0; i < AList.topLevelItemCount(); ++i)
    AddReportRows(*AList.topLevelItem(i), AList.columnCount(), QString(), rows);
  return rows;
}
