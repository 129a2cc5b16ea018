/*
 * Fills a two-column tree of names and values from the debugger each time Redraw is called while
 * the debugger is paused; otherwise the tree is left empty. Variables without a unit go at the top
 * level. Those of each unit are gathered under one group row per unit name, in order of first
 * appearance. Fields nest recursively beneath the row of their owner.
 */
#include "scripting/ide/UDwsIdeLocalVariablesFrame.h"

#include "scripting/ide/UDwsIdeDefs.h"
#include "scripting/ide/UDwsIdeFrameParts.h"
#include "scripting/ide/UDwsIdeDebugger.h"

#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

TDwsIdeLocalVariablesFrame::TDwsIdeLocalVariablesFrame(IDwsIde &ADwsIde, QWidget *AParent)
  : QWidget(AParent), FDwsIde(ADwsIde)
{
  setObjectName(QStringLiteral("DwsIdeLocalVariablesFrame"));
  FPanel1 = MakeFrameTitle(QStringLiteral("Local Variables"), this);
  FListView = MakeReportList({QStringLiteral("Variable"), QStringLiteral("Value")}, {0, 150}, this);
  FListView->setObjectName(QStringLiteral("ListView1"));
  FListView->setRootIsDecorated(true); // objects, records and units open to their members
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(FPanel1);
  layout->addWidget(FListView, 1);
}

namespace {

QTreeWidgetItem *AddVariable(QTreeWidgetItem *AParent, QTreeWidget *AList, const TPasVariable &AVariable)
{
  const QStringList texts{AVariable.Name, AVariable.Value};
  // A null AParent puts the row at the top level of AList; otherwise it becomes a child row. Each
  // field recurses one level deeper, so the tree's depth follows the variable's own field depth.
  auto *row = AParent ? new QTreeWidgetItem(AParent, texts) : new QTreeWidgetItem(AList, texts);
  row->setToolTip(0, AVariable.Name + QStringLiteral(": ") + AVariable.Type);
  row->setToolTip(1, AVariable.Value);
  for (const TPasVariable &field : AVariable.Fields)
    AddVariable(row, AList, field);
  return row;
}

} // namespace

void TDwsIdeLocalVariablesFrame::Redraw()
{
  // Painting is paused across the clear and the refill, so the tree is drawn once with its final
  // rows.
  FListView->setUpdatesEnabled(false);
  FListView->clear();
  const TDwsIdeDebugger &debugger = FDwsIde.DwsIde_GetDebugger();
  if (debugger.IsPaused()) {
    const std::vector<TPasVariable> locals = debugger.Locals();
    // The main module's variables first, then each unit's under the unit's name.
    QStringList units;
    for (const TPasVariable &v : locals) {
      if (v.Unit.isEmpty()) {
        QTreeWidgetItem *row = AddVariable(nullptr, FListView, v);
        // Only the row named Self starts open to show its fields; other top-level variables stay
        // collapsed.
        row->setExpanded(v.Name == QLatin1String("Self"));
      } else if (!units.contains(v.Unit)) {
        units << v.Unit;
      }
    }
    for (const QString &unit : units) {
      // A group row carries only the unit name; the second pass over locals keeps that unit's
      // variables in their original order.
      auto *group = new QTreeWidgetItem(FListView, QStringList{unit});
      for (const TPasVariable &v : locals)
        if (v.Unit == unit)
          AddVariable(group, FListView, v);
      group->setExpanded(true);
    }
  }
  FListView->setUpdatesEnabled(true);
}
