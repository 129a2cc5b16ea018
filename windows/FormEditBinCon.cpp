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
constexpr double MaxNewFilledCells = 5e7;

// Data cells: a set incidence on the tooltip colour with an "X", the current cell in bold with a
// focus frame, the other selected cells in the highlight colours.
class TBinConCellDelegate final : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;

  void paint(QPainter *APainter, const QStyleOptionViewItem &AOption,
             const QModelIndex &AIndex) const override
  {
    const bool set = AIndex.data(TBinConModel::IncidenceRole).toBool();
    const bool focused = AOption.state.testFlag(QStyle::State_HasFocus);
    const bool selected = AOption.state.testFlag(QStyle::State_Selected);
    const QPalette &palette = AOption.palette;
    QColor back = set ? palette.color(QPalette::ToolTipBase) : palette.color(QPalette::Base);
    QColor text = palette.color(QPalette::WindowText);
    if (selected && !focused) {
      back = palette.color(QPalette::Highlight);
      text = palette.color(QPalette::HighlightedText);
    }
    APainter->save();
    APainter->fillRect(AOption.rect, back);
    if (set) {
      QFont font = AOption.font;
      font.setBold(focused);
      APainter->setFont(font);
      APainter->setPen(text);
      APainter->drawText(AOption.rect.adjusted(2, 0, -1, 0), Qt::AlignCenter, QStringLiteral("X"));
    }
    if (focused) {
      // Drawn here: some styles' focus frames are too faint to find the cell by.
      APainter->setPen(QPen(text, 1, Qt::DotLine));
      APainter->setBrush(Qt::NoBrush);
      APainter->drawRect(AOption.rect.adjusted(1, 1, -2, -2));
    }
    APainter->restore();
  }
};

// A 3 x 3 grid with one row (Qt::Vertical) or column marked: added before or after the grid
// (AWhere -1, +1) or crossed out in the middle (0).
QIcon GridIcon(Qt::Orientation AKind, int AWhere)
{
  return PaintedIcon(24, [=](QPainter &p) {
    const bool rows = AKind == Qt::Vertical;
    const QRectF grid = rows ? QRectF(4, AWhere < 0 ? 9 : 3, 16, 12) : QRectF(AWhere < 0 ? 9 : 3, 4, 12, 16);
    p.setPen(QPen(QColor(90, 90, 90), 1));
    p.setBrush(Qt::white);
    p.drawRect(grid);
    for (int i = 1; i < 3; ++i) {
      if (rows) {
        p.drawLine(QPointF(grid.left(), grid.top() + i * grid.height() / 3),
                   QPointF(grid.right(), grid.top() + i * grid.height() / 3));
        p.drawLine(QPointF(grid.left() + i * grid.width() / 3, grid.top()),
                   QPointF(grid.left() + i * grid.width() / 3, grid.bottom()));
      } else {
        p.drawLine(QPointF(grid.left() + i * grid.width() / 3, grid.top()),
                   QPointF(grid.left() + i * grid.width() / 3, grid.bottom()));
        p.drawLine(QPointF(grid.left(), grid.top() + i * grid.height() / 3),
                   QPointF(grid.right(), grid.top() + i * grid.height() / 3));
      }
    }
    QRectF mark;
    if (AWhere == 0)
      mark = rows ? QRectF(4, 7 + 4, 16, 4) : QRectF(7 + 4, 4, 4, 16);
    else if (rows)
      mark = AWhere < 0 ? QRectF(4, 2, 16, 5) : QRectF(4, 17, 16, 5);
    else
      mark = AWhere < 0 ? QRectF(2, 4, 5, 16) : QRectF(17, 4, 5, 16);
    const QColor colour = AWhere == 0 ? QColor(200, 40, 40) : QColor(40, 150, 60);
    p.setPen(QPen(colour.darker(130), 1));
    p.setBrush(colour);
    p.drawRect(mark);
    if (AWhere == 0) {
      p.setPen(QPen(colour.darker(150), 2));
      p.drawLine(QPointF(6, 6), QPointF(18, 18));
      p.drawLine(QPointF(18, 6), QPointF(6, 18));
    }
  });
}

} // namespace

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
  delete FGrid;
  delete FDPObjAttrs;
  delete FAttrsModel;
  delete FObjsModel;
  delete FModel;
}

QAction *TFrmEditBinCon::Action(const QString &AName) const
{
  return findChild<QAction *>(AName);
}

QAction *TFrmEditBinCon::NewAction(const QString &AName, const QString &ACaption, const QString &AHint)
{
  auto *action = new QAction(ACaption, this);
  action->setObjectName(AName);
  action->setToolTip(AHint.isEmpty() ? ACaption : AHint);
  action->setStatusTip(AHint);
  action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
  addAction(action);
  return action;
}

void TFrmEditBinCon::BuildActions()
{
  QAction *newCon = NewAction("ActNewContext", "New...", "New context with optional fill");
  newCon->setShortcut(QKeySequence("Ctrl+N"));
  connect(newCon, &QAction::triggered, this, &TFrmEditBinCon::ActNewContextExecute);
  connect(NewAction("ActConOpen", "Open...", "Load context from file"), &QAction::triggered, this,
          &TFrmEditBinCon::ActConOpenExecute);
  connect(NewAction("ActConSave", "Save...", "Save context into file"), &QAction::triggered, this,
          &TFrmEditBinCon::ActConSaveExecute);
  QAction *build =
      NewAction("ActBuildLattice", "Build lattice...", "Build formal concept lattice for the context");
  build->setShortcut(QKeySequence("Ctrl+B"));
  connect(build, &QAction::triggered, this, &TFrmEditBinCon::ActBuildLatticeExecute);

  const struct {
    const char *Name, *Caption, *Hint;
    Qt::Orientation Kind;
    bool After;
  } inserts[] = {
      {"ActRowInsTop", "Insert Object Above", "Insert new Object to the top border of selection",
       Qt::Vertical, false},
      {"ActRowInsBottom", "Insert Object Below", "Insert new Object to the bottom border of selection",
       Qt::Vertical, true},
      {"ActColumnInsLeft", "Insert Attribute to the Left",
       "Insert new Attribute to the left border of selection", Qt::Horizontal, false},
      {"ActColumnInsRight", "Insert Attribute to the Right",
       "Insert new Attribute to the right border of selection", Qt::Horizontal, true},
  };
  for (const auto &item : inserts) {
    QAction *action = NewAction(item.Name, item.Caption, item.Hint);
    action->setIcon(GridIcon(item.Kind, item.After ? 1 : -1));
    connect(action, &QAction::triggered, this,
            [this, kind = item.Kind, after = item.After] { InsertAt(kind, after); });
  }
  QAction *rowDel = NewAction("ActRowDel", "Delete Object", "Delete Object of the focused cell");
  rowDel->setIcon(GridIcon(Qt::Vertical, 0));
  connect(rowDel, &QAction::triggered, this, [this] { DeleteElement(Qt::Vertical, CurrentCell().y() - 1); });
  QAction *colDel = NewAction("ActColumnDel", "Delete Attribute", "Delete Attribute of the focused cell");
  colDel->setIcon(GridIcon(Qt::Horizontal, 0));
  connect(colDel, &QAction::triggered, this,
          [this] { DeleteElement(Qt::Horizontal, CurrentCell().x() - 1); });

  connect(NewAction("ActSelMatAdd", "Set attributes of the selection", {}), &QAction::triggered, this,
          [this] { EditSelection(TCellEdit::Set); });
  connect(NewAction("ActSelMatDel", "Clear attributes of the selection", {}), &QAction::triggered, this,
          [this] { EditSelection(TCellEdit::Clear); });
  QAction *move = NewAction("ActMoveModeSwitch", "Move mode", "Enable row and column moving");
  move->setCheckable(true);
  connect(move, &QAction::toggled, this, &TFrmEditBinCon::ActMoveModeSwitchExecute);
  connect(NewAction("ActCopyAll", "Copy as CSV", "Copy full context into Clipboard as CSV"),
          &QAction::triggered, this, &TFrmEditBinCon::ActCopyAllExecute);
}

void TFrmEditBinCon::BuildGrid()
{
  FGrid = new QTableView(this);
  FGrid->setObjectName("GridCon");
  FGrid->setModel(FModel);
  FGrid->setItemDelegate(new TBinConCellDelegate(FGrid));
  FGrid->setSelectionMode(QAbstractItemView::ContiguousSelection);
  FGrid->setSelectionBehavior(QAbstractItemView::SelectItems);
  FGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  FGrid->setCornerButtonEnabled(false);
  FGrid->setWordWrap(false);
  FGrid->setContextMenuPolicy(Qt::CustomContextMenu);
  // Uniform rows sized once: the view never asks the model for sizes, so 10^5 rows stay fast.
  QHeaderView *rows = FGrid->verticalHeader();
  rows->setSectionResizeMode(QHeaderView::Fixed);
  rows->setDefaultSectionSize(fontMetrics().height() + 6);
  rows->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  QHeaderView *columns = FGrid->horizontalHeader();
  columns->setSectionResizeMode(QHeaderView::Interactive);
  columns->setDefaultSectionSize(fontMetrics().horizontalAdvance("0000: attr"));
  columns->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  columns->setTextElideMode(Qt::ElideRight);
  setCentralWidget(FGrid);
  FGrid->installEventFilter(this);
  FGrid->viewport()->installEventFilter(this);

  connect(FGrid, &QTableView::doubleClicked, this, &TFrmEditBinCon::GridConDblClick);
  connect(FGrid, &QWidget::customContextMenuRequested, this,
          [this](const QPoint &APos) { FPopupConGrid->popup(FGrid->viewport()->mapToGlobal(APos)); });
  for (QHeaderView *header : {rows, columns}) {
    const Qt::Orientation kind = header->orientation();
    connect(header, &QHeaderView::sectionDoubleClicked, this,
            [this, kind](int ASection) { HeaderDblClick(kind, ASection); });
    connect(header, &QHeaderView::sectionPressed, this,
            [this, kind](int ASection) { GridConFixedCellClick(kind, ASection); });
    connect(header, &QHeaderView::sectionMoved, this,
            [this, kind](int, int AOld, int ANew) { HeaderMoved(kind, AOld, ANew); });
  }
  connect(FGrid->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
    UpdateDeleteActions();
    UpdateSB();
  });
  connect(FGrid->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TFrmEditBinCon::UpdateSB);
}

QTreeView *TFrmEditBinCon::NewList(TBinConNamesModel *AModel, const QString &AName)
{
  auto *list = new QTreeView;
  list->setObjectName(AName);
  list->setModel(AModel);
  list->setRootIsDecorated(false);
  list->setUniformRowHeights(true);
  list->setAllColumnsShowFocus(true);
  list->setEditTriggers(QAbstractItemView::DoubleClicked);
  list->setContextMenuPolicy(Qt::CustomContextMenu);
  list->header()->setStretchLastSection(true);
  list->header()->resizeSection(0, fontMetrics().horizontalAdvance("000000"));
  list->header()->setMinimumSectionSize(fontMetrics().horizontalAdvance("000"));
  const Qt::Orientation kind = AModel->Kind();
  connect(list, &QWidget::customContextMenuRequested, this,
          [this, kind](const QPoint &APos) { ListPopup(kind, APos); });
  return list;
}

void TFrmEditBinCon::BuildSidePanel()
{
  FAttrsModel = new TBinConNamesModel(*FModel, Qt::Horizontal, this);
  FObjsModel = new TBinConNamesModel(*FModel, Qt::Vertical, this);
  FDPObjAttrs = new QDockWidget("Objects and attributes", this);
  FDPObjAttrs->setObjectName("DPObjAttrs");
  auto *splitter = new QSplitter(Qt::Vertical, FDPObjAttrs);
  FVTAttrs = NewList(FAttrsModel, "VTAttrs");
  FVTObjs = NewList(FObjsModel, "VTObjs");
  splitter->addWidget(FVTAttrs);
  splitter->addWidget(FVTObjs);
  FDPObjAttrs->setWidget(splitter);
  addDockWidget(Qt::LeftDockWidgetArea, FDPObjAttrs);
  resizeDocks({FDPObjAttrs}, {fontMetrics().horizontalAdvance("000000  a longer object name")},
              Qt::Horizontal);
}

QMenu *TFrmEditBinCon::NewListPopup(Qt::Orientation AKind, const QString &ASuffix)
{
  auto *menu = new QMenu(this);
  menu->setObjectName("Popup" + ASuffix + "s");
  QAction *show = menu->addAction("Show in the grid");
  show->setObjectName("PopItemShow" + ASuffix);
  connect(show, &QAction::triggered, this, [this, AKind] {
    if (FPopupIndex >= 0)
      ShowInGrid(AKind, FPopupIndex);
  });
  QAction *del = menu->addAction("Delete");
  del->setObjectName("PopItemDel" + ASuffix);
  connect(del, &QAction::triggered, this, [this, AKind] {
    if (FPopupIndex >= 0)
      DeleteElement(AKind, FPopupIndex);
  });
  return menu;
}

void TFrmEditBinCon::BuildMenus()
{
  auto act = [this](const char *AName) { return Action(AName); };
  FBarEdit = new QToolBar("Edit context", this);
  FBarEdit->setObjectName("BarEdit");
  FBarEdit->addActions({act("ActNewContext"), act("ActConOpen"), act("ActConSave")});
  FBarEdit->addSeparator();
  FBarEdit->addAction(act("ActBuildLattice"));
  FBarEdit->addSeparator();
  FBarEdit->addActions({act("ActRowInsTop"), act("ActRowInsBottom")});
  FBarEdit->addSeparator();
  FBarEdit->addActions({act("ActColumnInsLeft"), act("ActColumnInsRight")});
  FBarEdit->addSeparator();
  FBarEdit->addActions({act("ActRowDel"), act("ActColumnDel")});
  FBarEdit->addSeparator();
  FBarEdit->addAction(act("ActMoveModeSwitch"));
  addToolBar(Qt::TopToolBarArea, FBarEdit);

  const QList<QAction *> inserts = {act("ActRowInsTop"), act("ActRowInsBottom"), act("ActColumnInsLeft"),
                                    act("ActColumnInsRight")};
  FPopupConGrid = new QMenu(this);
  FPopupConGrid->setObjectName("PopupConGrid");
  FPopupConGrid->addActions({act("ActSelMatAdd"), act("ActSelMatDel")});
  FPopupConGrid->addSeparator();
  FPopupConGrid->addActions({act("ActRowDel"), act("ActColumnDel")});
  FPopupConGrid->addSeparator();
  FPopupConGrid->addMenu("Insert")->addActions(inserts);
  FPopupConGrid->addSeparator();
  FPopupConGrid->addAction(act("ActCopyAll"));

  FPopupAttrs = NewListPopup(Qt::Horizontal, "Attr");
  FPopupObjs = NewListPopup(Qt::Vertical, "Obj");

  FSubMenuForMM = menuBar()->addMenu("Binary context");
  FSubMenuForMM->setObjectName("SubMenuForMM");
  QFont font = FSubMenuForMM->menuAction()->font();
  font.setBold(true);
  font.setUnderline(true);
  FSubMenuForMM->menuAction()->setFont(font);
  QAction *newCon = FSubMenuForMM->addAction("New context...");
  newCon->setObjectName("MINewContext");
  connect(newCon, &QAction::triggered, act("ActNewContext"), &QAction::trigger);
  FSubMenuForMM->addActions({act("ActConOpen"), act("ActConSave"), act("ActBuildLattice")});
  FSubMenuForMM->addSeparator();
  QMenu *edit = FSubMenuForMM->addMenu("Edit context");
  edit->addActions(inserts);
  edit->addSeparator();
  edit->addActions({act("ActRowDel"), act("ActColumnDel")});
  FSubMenuForMM->addAction(act("ActCopyAll"));
  FSubMenuForMM->addSeparator();
  QAction *panel = FSubMenuForMM->addAction("Objects and Attributes list");
  panel->setObjectName("MIShowObjAttrs");
  panel->setCheckable(true);
  panel->setChecked(true);
  // Only the user's choice shows or hides the panel: the dock's own mark also follows hides that
  // come with its window (maximizing), and hiding the panel for those would keep it hidden.
  connect(panel, &QAction::triggered, FDPObjAttrs, &QWidget::setVisible);
  connect(FDPObjAttrs->toggleViewAction(), &QAction::toggled, panel, &QAction::setChecked);

  FSubMTaskPanes = new QMenu("Task panes", this);
  FSubMTaskPanes->setObjectName("SubMTaskPanes");
  FSubMTaskPanes->addAction(FDPObjAttrs->toggleViewAction());
  FSubMToolbars = new QMenu("Toolbars", this);
  FSubMToolbars->setObjectName("SubMToolbars");
  FSubMToolbars->addAction(FBarEdit->toggleViewAction());
}

void TFrmEditBinCon::FormCreate()
{
  TMDIChildBase::FormCreate();
  // Inside the main window the submenu is shown in the main menu bar, never in the child.
  if (MainHost() && MainHost()->MainMenuBar())
    menuBar()->hide();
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
    return AClicked >= 1 && AClicked <= ACount ? AClicked : ACount > 0 ? 1 : 0;
  };
  return {pick(FHeaderCell.x(), FModel->columnCount()), pick(FHeaderCell.y(), FModel->rowCount())};
}

QRect TFrmEditBinCon::SelectionRect() const
{
  const QItemSelection selection = FGrid->selectionModel()->selection();
  if (selection.isEmpty()) {
    const QPoint cur = CurrentCell();
    return {cur, cur};
  }
  int top = selection.first().top(), left = selection.first().left();
  int bottom = selection.first().bottom(), right = selection.first().right();
  for (const QItemSelectionRange &range : selection) {
    top = std::min(top, range.top());
    left = std::min(left, range.left());
    bottom = std::max(bottom, range.bottom());
    right = std::max(right, range.right());
  }
  return {QPoint(left + 1, top + 1), QPoint(right + 1, bottom + 1)};
}

QString TFrmEditBinCon::StatusText() const
{
  const QRect rect = SelectionRect();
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
  FHeaderCell = {};
  if (FModel->rowCount() > 0 && FModel->columnCount() > 0)
    FGrid->setCurrentIndex(FModel->index(0, 0));
  else
    FGrid->selectionModel()->clear();
}

void TFrmEditBinCon::EditSelection(TCellEdit AEdit)
{
  const QRect rect = SelectionRect();
  FModel->EditCells(rect.top() - 1, rect.left() - 1, rect.bottom() - 1, rect.right() - 1, AEdit);
}

void TFrmEditBinCon::GridConDblClick(const QModelIndex &AIndex)
{
  if (!AIndex.isValid())
    return;
  FGridClickedCell = {AIndex.column() + 1, AIndex.row() + 1};
  FModel->EditCells(AIndex.row(), AIndex.column(), AIndex.row(), AIndex.column(), TCellEdit::Invert);
}

void TFrmEditBinCon::HeaderDblClick(Qt::Orientation AKind, int ASection)
{
  if (ASection < 0) {
    FGridClickedCell = {-1, -1};
    return;
  }
  FGridClickedCell = AKind == Qt::Vertical ? QPoint(0, ASection + 1) : QPoint(ASection + 1, 0);
  RenameUI(AKind, ASection);
}

void TFrmEditBinCon::RenameUI(Qt::Orientation AKind, int AIndex)
{
  if (AIndex < 0 || AIndex >= FModel->Count(AKind))
    return;
  QString name = FModel->Name(AKind, AIndex);
  const QString prompt = AKind == Qt::Vertical ? "New name of object:" : "New name of attribute:";
  if (Prompts().InputText("Question", prompt, QString(), name))
    FModel->SetName(AKind, AIndex, name);
}

void TFrmEditBinCon::GridConFixedCellClick(Qt::Orientation AKind, int ASection)
{
  FGridClickedCell = AKind == Qt::Vertical ? QPoint(0, ASection + 1) : QPoint(ASection + 1, 0);
  // Without cells across, no cell can become current: the header stands for it.
  const bool noCells = AKind == Qt::Vertical ? FModel->columnCount() == 0 : FModel->rowCount() == 0;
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
    header->moveSection(ANewVisual, AOldVisual);
  }
  if (FModel->Move(AKind, AOldVisual, ANewVisual))
    UpdateGrid();
}

void TFrmEditBinCon::ActMoveModeSwitchExecute(bool AChecked)
{
  for (QHeaderView *header : {FGrid->horizontalHeader(), FGrid->verticalHeader()}) {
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
  const int target = first >= 0 && AIndex < first ? std::max(AIndex - 1, 0) : AIndex;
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
  FPopupIndex = node.isValid() ? node.row() : -1;
  ListPopupMenu(AKind)->popup(list->viewport()->mapToGlobal(APos));
}

bool TFrmEditBinCon::eventFilter(QObject *AWatched, QEvent *AEvent)
{
  if (AWatched == FGrid->viewport() && AEvent->type() == QEvent::MouseButtonDblClick) {
    // The grid reports double clicks on cells only; one beside them clears the clicked cell.
    if (!FGrid->indexAt(static_cast<QMouseEvent *>(AEvent)->position().toPoint()).isValid())
      FGridClickedCell = {-1, -1};
    return TMDIChildBase::eventFilter(AWatched, AEvent);
  }
  if (AWatched == FGrid &&
      (AEvent->type() == QEvent::KeyPress || AEvent->type() == QEvent::ShortcutOverride)) {
    auto *key = static_cast<QKeyEvent *>(AEvent);
    const bool plain = !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    TCellEdit edit;
    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: edit = TCellEdit::Set; break;
    case Qt::Key_Space: edit = TCellEdit::Invert; break;
    case Qt::Key_Delete: edit = TCellEdit::Clear; break;
    default: return TMDIChildBase::eventFilter(AWatched, AEvent);
    }
    if (!plain)
      return TMDIChildBase::eventFilter(AWatched, AEvent);
    // Claimed before any shortcut of the main window can take the key.
    if (AEvent->type() == QEvent::ShortcutOverride) {
      AEvent->accept();
      return false;
    }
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
  const double filled =
      AParams.IsFilled && AParams.Density > 0 ? std::min(cells, cells * AParams.Density + 1) : 0;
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
    const auto busy = StartBusy();
    if (!busy)
      return;
    FModel->Reset([&](TKXContext &ACon) {
      ACon.Clear();
      ACon.GenerateRndContext(objs, attrs, params.Density);
    });
    Rename(QString("FCA Lattice from handmade context(%1 x %2)").arg(objs).arg(attrs));
  } else {
    FModel->Reset([&](TKXContext &ACon) {
      ACon.Clear();
      ACon.GenerateStdObjsAttrs(objs, attrs);
    });
  }
  ResetSelection();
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
  const bool wasModified = IsModified();
  if (!CheckCanClose())
    return;
  const std::string path = QFile::encodeName(dialog.FileName).toStdString();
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
  Action("ActCopyAll")->trigger();
}

void TFrmEditBinCon::Save()
{
  if (!ActConSaveExecute())
    FSaveFailed = true;
}
