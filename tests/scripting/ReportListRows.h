#pragma once

#include <QStringList>
#include <QTreeWidget>

// Rows of a report list as "cell|cell" lines.
inline QStringList ReportListRows(const QTreeWidget &AList)
{
  QStringList rows;
  for (int i = 0; i < AList.topLevelItemCount(); ++i) {
    const QTreeWidgetItem *item = AList.topLevelItem(i);
    QStringList cells;
    for (int c = 0; c < AList.columnCount(); ++c)
      cells << item->text(c);
    rows << cells.join(u'|');
  }
  return rows;
}
