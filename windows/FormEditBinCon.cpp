/*
 * An MDI child window that edits a binary context: it owns the TKXContext, wraps it in a
 * TBinConModel shown by a table grid and by object and attribute name lists, and turns menu, mouse
 * and key input into calls on that model. The model's ContextEdited marks the window modified, and
 * after each structural change UpdateGrid refreshes the delete actions, the status bar and the
 * grid. Cell positions are kept 1-based as QPoint(column, row), with 0 meaning none on that axis,
 * and become 0-based only when the model is called. New and Open replace the content only after
 * CheckCanClose, inside one model reset.
 */
#include "windows/FormEditBinCon.h"

#include "services/AppServices.h"
#include "core/KXBigFCA.h"
#include "core/KXContextFiles.h"
#include "platform/Prompts.h"
#include "services/BusyScope.h"
#include "services/ChildActivation.h"
#include "services/KXUtilsUI.h"
#include "services/MainHost.h"
#include "services/ModalDialogs.h"
#include "services/PaintedIcon.h"
#include "services/SideBar.h"
#include "windows/BinConModel.h"
#include "windows/FormSolverParams.h"
#include "windows/WindowServices.h"
#include "windows/damDialogs.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDockWidget>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolBar>
#include <QTreeView>

#include <algorithm>
#include <exception>

namespace {

// Bounds of a new context: beyond them the names alone, or the random fill, would take longer
// than anyone waits and more memory than the machine has.
constexpr int MaxNewCount = 1000000;
// Compared with the expected number of set cells, not with the product of the counts.
constexpr double MaxNewFilledCells = 5e7;

} // namespace

// The model is created over the context before the views are built, and UpdateGrid runs only after
// BuildActions, since it enables actions by name.
TFrmEditBinCon::TFrmEditBinCon(QWidget *AParent)
  : TMDIChildBase(AParent), FCon(std::make_unique<TKXContext>())
{
  setObjectName("FrmEditBinCon");
  setWindowTitle("Context Editor");
  FModel = new TBinConModel(*FCon, this);
  connect(FModel, &TBinConModel::ContextEdited, this, [this] { SetIsModified(true); });
  BuildActions();
  BuildGrid();
  BuildSidePanel();
  BuildMenus();
  UpdateGrid();
}

// The views go first: they must not outlive the context their models read. Nothing of theirs
// may reach this half-destroyed window any more.
TFrmEditBinCon::~TFrmEditBinCon()
{
  FGrid->removeEventFilter(this);
  FGrid->viewport()->removeEventFilter(this);
  for (QObject *sender :
       {static_cast<QObject *>(FGrid), static_cast<QObject *>(FGrid->selectionModel()),
        static_cast<QObject *>(FGrid->horizontalHeader()), static_cast<QObject *>(FGrid->verticalHeader())})
    sender->disconnect(this);
  // The grid and the name models go before FModel, which the grid shows and the name models keep a
  // reference to.
  delete FGrid;
  delete FDPObjAttrs;
  delete FAttrsModel;
  delete FObjsModel;
  delete FModel;
}

void TFrmEditBinCon::FormCreate()
{
  TMDIChildBase::FormCreate();
  // Inside the main window the submenu is shown in the main menu bar, never in the child.
  if (MainHost() && MainHost()->MainMenuBar())
    menuBar()->hide();
  // Repeated after the base's set-up, since UpdateSB writes only through MainHost.
  UpdateGrid();
}

void TFrmEditBinCon::UpdateGrid()
{
  UpdateDeleteActions();
  UpdateSB();
  FGrid->viewport()->update();
}

void TFrmEditBinCon::UpdateDeleteActions()
{
  const QPoint cur = CurrentCell();
  // Positions are 1-based with 0 meaning none, so deleting needs a current or clicked element on
  // that axis.
  Action("ActRowDel")->setEnabled(cur.y() >= 1);
  Action("ActColumnDel")->setEnabled(cur.x() >= 1);
}

QPoint TFrmEditBinCon::CurrentCell() const
{
  const QModelIndex cur = FGrid->currentIndex();
  if (cur.isValid())
    return {cur.column() + 1, cur.row() + 1};
  // Without a current cell the grid stands on the first element of each axis that has one, or
  // on a header clicked while the other axis had none.
  auto pick = [](int AClicked, int ACount) {
    // A clicked header within range wins; otherwise the first element, or 0 when the axis is
    // empty. FHeaderCell (0, 3) with 5 rows and no columns gives (0, 3).
    return AClicked >= 1 && AClicked <= ACount ? AClicked : ACount > 0 ? 1 : 0;
  };
  return {pick(FHeaderCell.x(), FModel->columnCount()), pick(FHeaderCell.y(), FModel->rowCount())};
}

QRect TFrmEditBinCon::SelectionRect() const
{
  const QItemSelection selection = FGrid->selectionModel()->selection();
  // With nothing selected the current cell alone counts; at (0, 0) EditSelection then passes -1
  // for every edge and EditCells edits nothing.
  if (selection.isEmpty()) {
    const QPoint cur = CurrentCell();
    return {cur, cur};
  }
  int top = selection.first().top(), left = selection.first().left();
  int bottom = selection.first().bottom(), right = selection.first().right();
  // Several ranges are merged into their bounding box, so selecting rows 1 and 3 counts rows 1..3.
  for (const QItemSelectionRange &range : selection) {
    top = std::min(top, range.top());
    left = std::min(left, range.left());
    bottom = std::max(bottom, range.bottom());
    right = std::max(right, range.right());
  }
  // Turned 1-based: a selection of cell (0, 0) gives the rect (1, 1)-(1, 1).
  return {QPoint(left + 1, top + 1), QPoint(right + 1, bottom + 1)};
}

QString TFrmEditBinCon::StatusText() const
{
  const QRect rect = SelectionRect();
  // The selection rect's height and width are the selected counts; rows 2..4 give 3.
  return QString("Objects - %1 (Selected - %2), Attributes - %3 (Selected - %4)")
      .arg(FModel->rowCount())
      .arg(rect.height())
      .arg(FModel->columnCount())
      .arg(rect.width());
}

void TFrmEditBinCon::UpdateSB()
{
  TMDIChildBase::UpdateSB();
  IMainHost *host = MainHost();
  if (!host)
    return;
  // The status bar belongs to the active child.
  if (TChildActivation *activation = host->Activation(); activation && activation->Active() != this)
    return;
  host->SetItemCountText(StatusText());
}

void TFrmEditBinCon::ResetSelection()
{
  // A header clicked in the old context may not exist in the new one, so it is dropped; the first
  // cell becomes current when there is one.
  FHeaderCell = {};
  if (FModel->rowCount() > 0 && FModel->columnCount() > 0)
    FGrid->setCurrentIndex(FModel->index(0, 0));
  else
    FGrid->selectionModel()->clear();
}

void TFrmEditBinCon::EditSelection(TCellEdit AEdit)
{
  const QRect rect = SelectionRect();
  // The 1-based rect is shifted back to the model's 0-based rows and columns, and EditCells clips
  // whatever lies outside.
  FModel->EditCells(rect.top() - 1, rect.left() - 1, rect.bottom() - 1, rect.right() - 1, AEdit);
}

void TFrmEditBinCon::GridConDblClick(const QModelIndex &AIndex)
{
  if (!AIndex.isValid())
    return;
  // Recorded 1-based, like the header clicks, before the cell is inverted.
  FGridClickedCell = {AIndex.column() + 1, AIndex.row() + 1};
  FModel->EditCells(AIndex.row(), AIndex.column(), AIndex.row(), AIndex.column(), TCellEdit::Invert);
}

void TFrmEditBinCon::HeaderDblClick(Qt::Orientation AKind, int ASection)
{
  if (ASection < 0) {
    // A double click outside any section clears the clicked cell, as a double click beside the
    // cells does in eventFilter.
    FGridClickedCell = {-1, -1};
    return;
  }
  // A header cell has 0 on the other axis: row section 4 becomes (0, 5).
  FGridClickedCell = AKind == Qt::Vertical ? QPoint(0, ASection + 1) : QPoint(ASection + 1, 0);
  RenameUI(AKind, ASection);
}

void TFrmEditBinCon::RenameUI(Qt::Orientation AKind, int AIndex)
{
  if (AIndex < 0 || AIndex >= FModel->Count(AKind))
    return;
  QString name = FModel->Name(AKind, AIndex);
  const QString prompt = AKind == Qt::Vertical ? "New name of object:" : "New name of attribute:";
  // The field starts with the current name; only an accepted dialog renames, and SetName ignores
  // an unchanged name.
  if (Prompts().InputText("Question", prompt, QString(), name))
    FModel->SetName(AKind, AIndex, name);
}

void TFrmEditBinCon::GridConFixedCellClick(Qt::Orientation AKind, int ASection)
{
  FGridClickedCell = AKind == Qt::Vertical ? QPoint(0, ASection + 1) : QPoint(ASection + 1, 0);
  // Without cells across, no cell can become current: the header stands for it.
  const bool noCells = AKind == Qt::Vertical ? FModel->columnCount() == 0 : FModel->rowCount() == 0;
  // With cells across, FHeaderCell is cleared and CurrentCell goes by the grid's current index.
  FHeaderCell = noCells ? FGridClickedCell : QPoint();
  UpdateDeleteActions();
  UpdateSB();
}

void TFrmEditBinCon::HeaderMoved(Qt::Orientation AKind, int AOldVisual, int ANewVisual)
{
  // The header only reorders what it shows; put it back and move the elements themselves, so
  // that sections and context indices stay the same.
  QHeaderView *header = AKind == Qt::Vertical ? FGrid->verticalHeader() : FGrid->horizontalHeader();
  {
    const QSignalBlocker block(header);
    // Blocked so that undoing the visual move does not call this handler again.
    header->moveSection(ANewVisual, AOldVisual);
  }
  // Because every visual move is undone, visual positions equal context indices; the model's move
  // notifications then reorder the grid itself.
  if (FModel->Move(AKind, AOldVisual, ANewVisual))
    UpdateGrid();
}

void TFrmEditBinCon::ActMoveModeSwitchExecute(bool AChecked)
{
  for (QHeaderView *header : {FGrid->horizontalHeader(), FGrid->verticalHeader()}) {
    // In move mode, sections are dragged instead of clicked, so header clicks do not select while
    // reordering.
    header->setSectionsMovable(AChecked);
    header->setSectionsClickable(!AChecked);
  }
}

void TFrmEditBinCon::InsertAt(Qt::Orientation AKind, bool AAfter)
{
  const QRect rect = SelectionRect();
  const bool rows = AKind == Qt::Vertical;
  const int edge = rows ? (AAfter ? rect.bottom() : rect.top()) : (AAfter ? rect.right() : rect.left());
  int index = 0;
  // The edge is 1-based: with rows 2..4 selected, after gives 0-based index 4 and before gives 1.
  // An edge of 0 means no element is current, which is accepted only on an empty axis, inserting
  // at 0.
  if (edge >= 1)
    index = AAfter ? edge : edge - 1;
  else if (FModel->Count(AKind) != 0)
    return;
  if (FModel->Insert(AKind, index))
    UpdateGrid();
}

bool TFrmEditBinCon::DeleteElement(Qt::Orientation AKind, int AIndex)
{
  if (!FModel->Remove(AKind, AIndex))
    return false;
  UpdateGrid();
  return true;
}

void TFrmEditBinCon::ShowInGrid(Qt::Orientation AKind, int AIndex)
{
  const bool rows = AKind == Qt::Vertical;
  if (AIndex < 0 || AIndex >= FModel->Count(AKind))
    return;
  // Scrolled back, one element before the target shows too; scrolled on, the target ends last.
  const int first = rows ? FGrid->rowAt(0) : FGrid->columnAt(0);
  // With the first visible row at 10 and a target of 7, the grid scrolls to row 6, so one row
  // above the target stays in view; a target below the view is scrolled up until it is the last
  // shown.
  const int target = first >= 0 && AIndex < first ? std::max(AIndex - 1, 0) : AIndex;
  // The scroll cell uses the first visible element of the other axis, or 0 when none is visible,
  // so the view does not jump sideways.
  const int across = std::max(rows ? FGrid->columnAt(0) : FGrid->rowAt(0), 0);
  const QModelIndex cell = rows ? FModel->index(target, across) : FModel->index(across, target);
  if (cell.isValid())
    FGrid->scrollTo(cell, QAbstractItemView::EnsureVisible);
  if (rows)
    FGrid->selectRow(AIndex);
  else
    FGrid->selectColumn(AIndex);
  FGrid->setFocus();
}

void TFrmEditBinCon::ListPopup(Qt::Orientation AKind, const QPoint &APos)
{
  QTreeView *list = AKind == Qt::Vertical ? FVTObjs : FVTAttrs;
  const QModelIndex node = list->indexAt(APos);
  // -1 when the right click hit no entry; stored before the menu opens.
  FPopupIndex = node.isValid() ? node.row() : -1;
  ListPopupMenu(AKind)->popup(list->viewport()->mapToGlobal(APos));
}

bool TFrmEditBinCon::eventFilter(QObject *AWatched, QEvent *AEvent)
{
  if (AWatched == FGrid->viewport() && AEvent->type() == QEvent::MouseButtonDblClick) {
    // The grid reports double clicks on cells only; one beside them clears the clicked cell.
    if (!FGrid->indexAt(static_cast<QMouseEvent *>(AEvent)->position().toPoint()).isValid())
      FGridClickedCell = {-1, -1};
    // Not consumed here; the base decides.
    return TMDIChildBase::eventFilter(AWatched, AEvent);
  }
  if (AWatched == FGrid &&
      (AEvent->type() == QEvent::KeyPress || AEvent->type() == QEvent::ShortcutOverride)) {
    auto *key = static_cast<QKeyEvent *>(AEvent);
    // Shift does not count, so Shift+Space inverts like Space.
    const bool plain = !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    TCellEdit edit;
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: edit = TCellEdit::Set; break;
    case Qt::Key_Space: edit = TCellEdit::Invert; break;
    case Qt::Key_Delete: edit = TCellEdit::Clear; break;
    default: return TMDIChildBase::eventFilter(AWatched, AEvent);
    }
    // Keys held with Ctrl, Alt or Meta are left to the base and to any shortcuts.
    if (!plain)
      return TMDIChildBase::eventFilter(AWatched, AEvent);
    // Claimed before any shortcut of the main window can take the key.
    if (AEvent->type() == QEvent::ShortcutOverride) {
      AEvent->accept();
      // Returning false lets the key arrive again as a KeyPress, which the lines below consume.
      return false;
    }
    // Acts on the whole selection, or on the current cell when nothing is selected.
    EditSelection(edit);
    return true;
  }
  return TMDIChildBase::eventFilter(AWatched, AEvent);
}

bool TFrmEditBinCon::AskNewContext(TNewContextParams &AParams)
{
  TFrmSolverParams dialog;
  dialog.SetCurrentGroup("Contex size");
  dialog.AddIntegerParam("ObjsCount", "Objects Count", "Number of objects in context", AParams.ObjsCount);
  dialog.AddIntegerParam("AttrsCount", "Attributes Count", "Number of attributes in context",
                         AParams.AttrsCount);
  dialog.SetCurrentGroup("Filling");
  dialog.AddCheckParam("IsFilled", "Fill context", "Set some random attributes", AParams.IsFilled);
  dialog.AddFloatParam("Density", "Density of context", "Density of context", AParams.Density);
  if (ModalDialogs().Exec(dialog) != QDialog::Accepted)
    return false;
  // Values are read back by the position they were added at, 0 to 3.
  AParams.ObjsCount = dialog.GetParams<TSPIntParam>(0).Value();
  AParams.AttrsCount = dialog.GetParams<TSPIntParam>(1).Value();
  AParams.IsFilled = dialog.GetParams<TSPCheckParam>(2).Value();
  AParams.Density = dialog.GetParams<TSPFloatParam>(3).Value();
  return true;
}

bool CheckNewContextSize(const TNewContextParams &AParams)
{
  const int objs = AParams.ObjsCount, attrs = AParams.AttrsCount;
  const double cells = double(objs) * double(attrs);
  // The expected number of set cells is cells times density plus one, at most all cells: 1000 x
  // 1000 at 0.1 gives 100001. An unfilled or zero-density context counts as 0.
  const double filled =
      AParams.IsFilled && AParams.Density > 0 ? std::min(cells, cells * AParams.Density + 1) : 0;
  // Negative counts fail here too; the counts are multiplied as doubles, so 1000000 x 1000000 does
  // not overflow.
  if (objs >= 0 && attrs >= 0 && objs <= MaxNewCount && attrs <= MaxNewCount && filled <= MaxNewFilledCells)
    return true;
  ShowWarningMsg("The context is too large or has a negative size", {},
                 QString("Counts from 0 to %1, at most %2 filled cells.")
                     .arg(MaxNewCount)
                     .arg(qint64(MaxNewFilledCells)));
  return false;
}

void TFrmEditBinCon::ActNewContextExecute()
{
  TNewContextParams params;
  if (!AskNewContext(params))
    return;
  const int objs = params.ObjsCount, attrs = params.AttrsCount;
  if (!CheckNewContextSize(params))
    return;
  // Edits are replaced only once the user has said what becomes of them, as on closing.
  if (!CheckCanClose())
    return;
  if (params.IsFilled) {
    // When StartBusy yields nothing, the generation does not start.
    const auto busy = StartBusy();
    if (!busy)
      return;
    FModel->Reset([&](TKXContext &ACon) {
      ACon.Clear();
      ACon.GenerateRndContext(objs, attrs, params.Density);
    });
    // Only a randomly filled context is renamed after its size.
    Rename(QString("FCA Lattice from handmade context(%1 x %2)").arg(objs).arg(attrs));
  } else {
    FModel->Reset([&](TKXContext &ACon) {
      ACon.Clear();
      ACon.GenerateStdObjsAttrs(objs, attrs);
    });
  }
  ResetSelection();
  // A new context counts as unsaved even though no cell was edited.
  SetIsModified(true);
  UpdateGrid();
}

void TFrmEditBinCon::ActConOpenExecute()
{
  if (!WindowServices().damDialogs)
    return;
  TFileDialog &dialog = WindowServices().damDialogs->OpenDMatrix;
  if (!dialog.Execute())
    return;
  // Taken before CheckCanClose, which can change the modified mark.
  const bool wasModified = IsModified();
  if (!CheckCanClose())
    return;
  const std::string path = QFile::encodeName(dialog.FileName).toStdString();
  // Filter 1 loads CXT and filter 2 CSV; any other filter loads nothing.
  const int kind = dialog.FilterIndex;
  bool loaded = false;
  QString error;
  try {
    FModel->Reset([&](TKXContext &ACon) {
      if (kind == 1)
        loaded = ACon.LoadFromCXT(path);
      else if (kind == 2)
        loaded = ACon.LoadFromCSV(path);
    });
  } catch (const std::exception &e) {
    // The message is kept and shown only after the selection and grid are refreshed below.
    error = QString::fromStdString(e.what());
  }
  // Only a loaded file replaces the edits: a mark cleared otherwise would let them go unasked.
  SetIsModified(loaded ? false : wasModified || IsModified());
  // The window is named after where its context came from, not after the one it replaced.
  if (loaded)
    Rename("Context from \"" + dialog.FileName + "\"");
  ResetSelection();
  UpdateGrid();
  if (!error.isEmpty())
    ShowErrorMsg(error);
}

bool TFrmEditBinCon::ActConSaveExecute()
{
  if (!WindowServices().damDialogs)
    return false;
  TFileDialog &dialog = WindowServices().damDialogs->SaveDMatrix;
  if (!dialog.Execute())
    return false;
  try {
    // Saved straight from the context; a failure keeps the modified mark and returns false, which
    // Save turns into FSaveFailed.
    FCon->SaveToFile(QFile::encodeName(dialog.FileName).toStdString());
  } catch (const std::exception &e) {
    ShowErrorMsg(QString::fromStdString(e.what()));
    return false;
  }
  SetIsModified(false);
  return true;
}

void TFrmEditBinCon::ActBuildLatticeExecute()
{
  if (FCon->ObjsCount() == 0 || FCon->AttrsCount() == 0) {
    ShowWarningMsg("Context is empty");
    return;
  }
  if (FLatticeBuilder)
    FLatticeBuilder(TKXContext(*FCon));
}

void TFrmEditBinCon::ActCopyAllExecute()
{
  // The whole context goes to the clipboard as CSV text, whatever is selected.
  QApplication::clipboard()->setText(QString::fromStdString(FormatCSV(*FCon)));
}

void TFrmEditBinCon::GetCloseQuestion(QString &AText)
{
  AText = "Save changes to binary context?";
}

int TFrmEditBinCon::SideBarIInd()
{
  return 2;
}

int TFrmEditBinCon::SideBarCategory()
{
  return SBCatEditors;
}

bool TFrmEditBinCon::CheckCanClose()
{
  FSaveFailed = false;
  // Save sets FSaveFailed when saving fails or its dialog is cancelled; it is cleared first, so
  // only a failure during this check turns the answer into no.
  const bool canClose = TMDIChildBase::CheckCanClose();
  return canClose && !FSaveFailed;
}

bool TFrmEditBinCon::IsSupportClipboard()
{
  return true;
}

bool TFrmEditBinCon::IsSelectionExsist()
{
  return true;
}

QMenu *TFrmEditBinCon::MainMenuItem()
{
  return FSubMenuForMM;
}

QMenu *TFrmEditBinCon::MenuTaskPanes()
{
  return FSubMTaskPanes;
}

QMenu *TFrmEditBinCon::MenuToolbars()
{
  return FSubMToolbars;
}

void TFrmEditBinCon::SelectionCopy()
{
  // Copying always takes the whole context, through the ActCopyAll action.
  Action("ActCopyAll")->trigger();
}

void TFrmEditBinCon::Save()
{
  // A false result is left in FSaveFailed for CheckCanClose to read.
  if (!ActConSaveExecute())
    FSaveFailed = true;
}
