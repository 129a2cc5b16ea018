/*
 * Shows the debugger's watches in a two-column list and edits them through Add, Edit and Delete
 * actions, reachable by shortcut and context menu. Each change goes to TDwsIdeDebugger; Redraw
 * then rebuilds every row from the refreshed watches, and WatchesChanged is emitted. Row numbers
 * serve as watch indexes, so the rows must keep the debugger's order.
 */
#include "scripting/ide/UDwsIdeWatchesFrame.h"

#include "scripting/ide/UDwsIdeDebugger.h"
#include "scripting/ide/UDwsIdeDefs.h"
#include "scripting/ide/UDwsIdeFrameParts.h"
#include "platform/Prompts.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

QAction *MakeAction(const QString &ACaption, const QKeySequence &AKey, QWidget *AOwner)
{
  auto *action = new QAction(ACaption, AOwner);
  action->setShortcut(AKey);
  // Ctrl+A is the window's Select All elsewhere: the frame's keys apply only within it.
  action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  AOwner->addAction(action);
  return action;
}

} // namespace

TDwsIdeWatchesFrame::TDwsIdeWatchesFrame(IDwsIde &ADwsIde, QWidget *AParent)
  : QWidget(AParent), FDwsIde(ADwsIde)
{
  setObjectName(QStringLiteral("DwsIdeWatchesFrame"));
  FTitle = MakeFrameTitle(QStringLiteral("Watches"), this);
  FList = MakeReportList({QStringLiteral("Expression"), QStringLiteral("Value")}, {80, 150}, this);
  FList->setObjectName(QStringLiteral("lvWatches"));
  FList->setContextMenuPolicy(Qt::CustomContextMenu);

  FDelete = MakeAction(QStringLiteral("Delete Watch"), QKeySequence(Qt::CTRL | Qt::Key_D), this);
  FAdd = MakeAction(QStringLiteral("Add Watch"), QKeySequence(Qt::CTRL | Qt::Key_A), this);
  FEdit = MakeAction(QStringLiteral("Edit Watch"), QKeySequence(Qt::CTRL | Qt::Key_E), this);
  FDelete->setObjectName(QStringLiteral("actDeleteWatch"));
  FAdd->setObjectName(QStringLiteral("actAddWatch"));
  FEdit->setObjectName(QStringLiteral("actEditWatch"));
  connect(FDelete, &QAction::triggered, this, &TDwsIdeWatchesFrame::actDeleteWatchExecute);
  connect(FAdd, &QAction::triggered, this, &TDwsIdeWatchesFrame::actAddWatchExecute);
  connect(FEdit, &QAction::triggered, this, &TDwsIdeWatchesFrame::actEditWatchExecute);

  FMenu = new QMenu(this);
  FMenu->setObjectName(QStringLiteral("WatchWindowPopupMenu"));
  FMenu->addActions({FAdd, FDelete, FEdit});
  connect(FList, &QWidget::customContextMenuRequested, this,
          [this](const QPoint &APos) { FMenu->popup(FList->viewport()->mapToGlobal(APos)); });
  // Delete and Edit are enabled only while a row is current.
  connect(FList, &QTreeWidget::currentItemChanged, this, &TDwsIdeWatchesFrame::UpdateActions);

  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addWidget(FTitle);
  layout->addWidget(FList, 1);
  UpdateActions();
}

void TDwsIdeWatchesFrame::Redraw()
{
  // The focused row is remembered and restored after the rebuild, clamped to the new last row;
  // with no rows it becomes -1 and focus is cleared.
  const int focused = FocusedIndex();
  // Updates are suspended so clearing and refilling the list does not repaint row by row.
  FList->setUpdatesEnabled(false);
  FList->clear();
  TDwsIdeDebugger &debugger = FDwsIde.DwsIde_GetDebugger();
  // Values are refreshed just for this rebuild and cleared after copying; a watch without a value
  // shows the not-accessible text.
  debugger.UpdateWatches();
  for (const TIdeWatch &w : debugger.Watches())
    new QTreeWidgetItem(
        FList, QStringList{w.Expression, w.HasValue ? w.Value : QStringLiteral("[Process not accessible]")});
  debugger.ClearWatchValues();
  Focus(std::min(focused, FList->topLevelItemCount() - 1));
  FList->setUpdatesEnabled(true);
  UpdateActions();
}

void TDwsIdeWatchesFrame::actAddWatchExecute()
{
  QString text;
  if (!Prompts().InputText(QStringLiteral("Add Watch"), QStringLiteral("Enter watch expression"), {}, text))
    return;
  const int index = FDwsIde.DwsIde_GetDebugger().AddWatch(text);
  Redraw();
  // AddWatch returns the watch's sorted position, which after Redraw is the row to focus.
  Focus(index);
  emit WatchesChanged();
}

void TDwsIdeWatchesFrame::actEditWatchExecute()
{
  const int index = FocusedIndex();
  if (index < 0)
    return;
  TDwsIdeDebugger &debugger = FDwsIde.DwsIde_GetDebugger();
  // Prefills the prompt with the current expression; cancelling the prompt leaves the watch
  // unchanged.
  QString text = debugger.Watches().at(static_cast<size_t>(index)).Expression;
  if (!Prompts().InputText(QStringLiteral("Edit watch"), QStringLiteral("Edit Expression"), {}, text))
    return;
  debugger.SetWatchExpression(index, text);
  Redraw();
  // The row is found by text because the edited watch may have moved; when texts are duplicated,
  // the first matching row gets focus.
  Focus(FindRow(text));
  emit WatchesChanged();
}

void TDwsIdeWatchesFrame::actDeleteWatchExecute()
{
  const int index = FocusedIndex();
  if (index < 0)
    return;
  FDwsIde.DwsIde_GetDebugger().RemoveWatch(index);
  Redraw();
  emit WatchesChanged();
}

int TDwsIdeWatchesFrame::FocusedIndex() const
{
  QTreeWidgetItem *item = FList->currentItem();
  return item ? FList->indexOfTopLevelItem(item) : -1;
}

int TDwsIdeWatchesFrame::FindRow(const QString &AExpression) const
{
  for (int i = 0; i < FList->topLevelItemCount(); ++i)
    if (FList->topLevelItem(i)->text(0) == AExpression)
      return i;
  return -1;
}

void TDwsIdeWatchesFrame::Focus(int AIndex)
{
  // An index of -1, or one past the last row, clears the current item.
  FList->setCurrentItem(AIndex >= 0 ? FList->topLevelItem(AIndex) : nullptr);
}

void TDwsIdeWatchesFrame::UpdateActions()
{
  const bool focused = FocusedIndex() >= 0;
  FDelete->setEnabled(focused);
  FEdit->setEnabled(focused);
}
