/*
 * Builds the two widget pieces the debugger frames share: a centred, framed title label of fixed
 * height, and a flat read-only list where one whole row at a time can be selected.
 */
#include "scripting/ide/UDwsIdeFrameParts.h"

#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>

QLabel *MakeFrameTitle(const QString &ATitle, QWidget *AParent)
{
  auto *title = new QLabel(ATitle, AParent);
  title->setFixedHeight(17);
  title->setAlignment(Qt::AlignCenter);
  title->setFrameShape(QFrame::StyledPanel);
  return title;
}

QTreeWidget *MakeReportList(const QStringList &AHeaders, const QList<int> &AWidths, QWidget *AParent)
{
  auto *list = new QTreeWidget(AParent);
  list->setColumnCount(static_cast<int>(AHeaders.size()));
  list->setHeaderLabels(AHeaders);
  list->setRootIsDecorated(false);
  list->setUniformRowHeights(true);
  list->setItemsExpandable(false);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Only positive widths are applied, so 0 or a negative value keeps the view's own width, and
  // columns past the end of AWidths are left alone.
  for (int i = 0; i < AWidths.size(); ++i)
    if (AWidths[i] > 0)
      list->setColumnWidth(i, AWidths[i]);
  return list;
}
