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
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(FPanel1);
  layout->addWidget(FListView, 1);
}

void TDwsIdeLocalVariablesFrame::Redraw()
{
  FListView->setUpdatesEnabled(false);
  FListView->clear();
  const TDwsIdeDebugger &debugger = FDwsIde.DwsIde_GetDebugger();
  if (debugger.IsPaused()) {
    for (const TPasVariable &v : debugger.Locals()) {
      auto *row = new QTreeWidgetItem(FListView, QStringList{v.Name, v.Value});
      row->setToolTip(0, v.Name + QStringLiteral(": ") + v.Type);
      row->setToolTip(1, v.Value);
    }
  }
  FListView->setUpdatesEnabled(true);
}
