// The binary-context editor's actions, grid, side lists and menus, made once when the window is.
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

// Data cells: a set incidence on the tooltip colour with an "X", the current cell in bold with a
// focus frame, the other selected cells in the highlight colours.
class TBinConCellDelegate final : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;

  // The background comes from the incidence: tooltip base for a set cell, base for a clear one. A
  // selected cell that is not the current one takes the highlight pair instead. So in a selection,
  // all non-current cells show Highlight, while the current cell keeps its incidence colour, shows
  // a bold X when set and gets a dotted frame in the text colour.
  void paint(QPainter *APainter, const QStyleOptionViewItem &AOption,
             const QModelIndex &AIndex) const override
  {
    const bool set = AIndex.data(TBinConModel::IncidenceRole).toBool();
    const bool focused = AOption.state.testFlag(QStyle::State_HasFocus);
    const bool selected = AOption.state.testFlag(QStyle::State_Selected);
    const QPalette &palette = AOption.palette;
    QColor back = set ? palette.color(QPalette::ToolTipBase) : palette.color(QPalette::Base);
    QColor text = palette.color(QPalette::WindowText);
    // The current cell is left out here so its background still tells whether its incidence is
    // set.
    if (selected && !focused) {
      back = palette.color(QPalette::Highlight);
      text = palette.color(QPalette::HighlightedText);
    }
    // Font, pen and brush change below; save and restore keep those changes from reaching what the
    // view paints next with this painter.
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
      // Inset one pixel at top and left and two at right and bottom, so the one-pixel dotted frame
      // lies wholly inside the cell rectangle instead of on the line it shares with a neighbour.
      APainter->drawRect(AOption.rect.adjusted(1, 1, -2, -2));
    }
    APainter->restore();
  }
};

// A 3 x 3 grid with one row (Qt::Vertical) or column marked: added before or after the grid
// (AWhere -1, +1) or crossed out in the middle (0).
QIcon GridIcon(Qt::Orientation AKind, int AWhere)
{
  // Painted on a 24-pixel canvas: rows use a 16 x 12 grid, columns a 12 x 16 one. For AWhere -1
  // the grid starts at 9 so the green mark fits at 2..7 before it; otherwise the grid starts at 3
  // and an insertion mark sits at 17..22 after it. For AWhere 0 the red mark covers 11..15 on the
  // marked axis, and a cross spans the icon.
  return PaintedIcon(24, [=](QPainter &p) {
    const bool rows = AKind == Qt::Vertical;
    const QRectF grid = rows ? QRectF(4, AWhere < 0 ? 9 : 3, 16, 12) : QRectF(AWhere < 0 ? 9 : 3, 4, 12, 16);
    p.setPen(QPen(QColor(90, 90, 90), 1));
    p.setBrush(Qt::white);
    p.drawRect(grid);
    // i = 1 and 2 draw the two inner lines on each axis at thirds of the grid, cutting it into 3 x
    // 3 cells. For example, a height of 12 puts them at 4 and 8 below the top.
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
    // Red marks deletion, green either insertion; the outline is the same colour darkened so the
    // mark stands out from the grid behind.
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

// Each action is made under an object name that BuildMenus later looks up with Action(). A name
// changed here must change there too, and this must run before BuildMenus.
void TFrmEditBinCon::BuildActions()
{
  QAction *newCon =
      NewAction("ActNewContext", "New...", "New context with optional fill", QKeySequence("Ctrl+N"));
  connect(newCon, &QAction::triggered, this, &TFrmEditBinCon::ActNewContextExecute);
  connect(NewAction("ActConOpen", "Open...", "Load context from file"), &QAction::triggered, this,
          &TFrmEditBinCon::ActConOpenExecute);
  connect(NewAction("ActConSave", "Save...", "Save context into file"), &QAction::triggered, this,
          &TFrmEditBinCon::ActConSaveExecute);
  QAction *build = NewAction("ActBuildLattice", "Build lattice...",
                             "Build formal concept lattice for the context", QKeySequence("Ctrl+B"));
  connect(build, &QAction::triggered, this, &TFrmEditBinCon::ActBuildLatticeExecute);

  // One row per insert action: Kind picks objects (Qt::Vertical) or attributes, and After picks
  // both the icon's mark side (+1 after, -1 before) and InsertAt's argument.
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
    // Kind and After are copied into the lambda, because item refers into a local table that is
    // gone once this method returns.
    connect(action, &QAction::triggered, this,
            [this, kind = item.Kind, after = item.After] { InsertAt(kind, after); });
  }
  QAction *rowDel = NewAction("ActRowDel", "Delete Object", "Delete Object of the focused cell");
  rowDel->setIcon(GridIcon(Qt::Vertical, 0));
  // The current cell's row is a grid row, so the object index is y - 1; row 3 deletes object 2.
  // With no objects CurrentCell gives 0, and DeleteElement refuses the index -1 as out of range.
  connect(rowDel, &QAction::triggered, this, [this] { DeleteElement(Qt::Vertical, CurrentCell().y() - 1); });
  QAction *colDel = NewAction("ActColumnDel", "Delete Attribute", "Delete Attribute of the focused cell");
  colDel->setIcon(GridIcon(Qt::Horizontal, 0));
  connect(colDel, &QAction::triggered, this,
          [this] { DeleteElement(Qt::Horizontal, CurrentCell().x() - 1); });

  // These two act on every data cell of the selection, not only the current one; they carry no
  // hint.
  connect(NewAction("ActSelMatAdd", "Set attributes of the selection", {}), &QAction::triggered, this,
          [this] { EditSelection(TCellEdit::Set); });
  connect(NewAction("ActSelMatDel", "Clear attributes of the selection", {}), &QAction::triggered, this,
          [this] { EditSelection(TCellEdit::Clear); });
  QAction *move = NewAction("ActMoveModeSwitch", "Move mode", "Enable row and column moving");
  move->setCheckable(true);
  // Connected to toggled, not triggered, so a check mark set from code also reaches
  // ActMoveModeSwitchExecute.
  connect(move, &QAction::toggled, this, &TFrmEditBinCon::ActMoveModeSwitchExecute);
  connect(NewAction("ActCopyAll", "Copy as CSV", "Copy full context into Clipboard as CSV"),
          &QAction::triggered, this, &TFrmEditBinCon::ActCopyAllExecute);
}

// Sets up the grid over FModel, which must already exist. The context-menu lambda reads
// FPopupConGrid only when a menu is requested, so BuildMenus may create it after this.
void TFrmEditBinCon::BuildGrid()
{
  FGrid = new QTableView(this);
  FGrid->setObjectName("GridCon");
  FGrid->setModel(FModel);
  FGrid->setItemDelegate(new TBinConCellDelegate(FGrid));
  // At most one contiguous block can be selected, which lets SelectionRect describe the selection
  // as a single rectangle.
  FGrid->setSelectionMode(QAbstractItemView::ContiguousSelection);
  FGrid->setSelectionBehavior(QAbstractItemView::SelectItems);
  // Cells never open an editor; incidences change only through the actions and the double-click
  // handler.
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
  // Columns start wide enough for the sample text "0000: attr" and stay resizable by the user.
  columns->setDefaultSectionSize(fontMetrics().horizontalAdvance("0000: attr"));
  columns->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  columns->setTextElideMode(Qt::ElideRight);
  setCentralWidget(FGrid);
  // Keys go to the view itself while mouse events go to its viewport, so eventFilter needs both
  // installations to see both kinds.
  FGrid->installEventFilter(this);
  FGrid->viewport()->installEventFilter(this);

  connect(FGrid, &QTableView::doubleClicked, this, &TFrmEditBinCon::GridConDblClick);
  connect(FGrid, &QWidget::customContextMenuRequested, this,
          [this](const QPoint &APos) { FPopupConGrid->popup(FGrid->viewport()->mapToGlobal(APos)); });
  // The vertical header stands for objects and the horizontal one for attributes. Each handler
  // receives its header's orientation, following the same convention as the rest of the window.
  for (QHeaderView *header : {rows, columns}) {
    const Qt::Orientation kind = header->orientation();
    connect(header, &QHeaderView::sectionDoubleClicked, this,
            [this, kind](int ASection) { HeaderDblClick(kind, ASection); });
    connect(header, &QHeaderView::sectionPressed, this,
            [this, kind](int ASection) { GridConFixedCellClick(kind, ASection); });
    connect(header, &QHeaderView::sectionMoved, this,
            [this, kind](int, int AOld, int ANew) { HeaderMoved(kind, AOld, ANew); });
  }
  // The delete actions act on the current cell, so their state is refreshed when it changes. The
  // status text is refreshed on both current-cell and selection changes.
  connect(FGrid->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
    UpdateDeleteActions();
    UpdateSB();
  });
  connect(FGrid->selectionModel(), &QItemSelectionModel::selectionChanged, this, &TFrmEditBinCon::UpdateSB);
}

// Builds a names list for one axis, renamed in place by double click. Its pop-up is routed by the
// model's own orientation, so one function serves both lists.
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

// Both names models read the same grid model, so FModel must be set before this. The attributes
// list sits above the objects list in a vertical splitter, inside a dock on the left.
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

// ASuffix yields object names such as PopupAttrs and PopItemShowAttr. Both items read FPopupIndex
// when triggered, as ListPopup left it; at -1 (empty space) they do nothing.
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

// Places the same QAction objects in the toolbar, the grid pop-up and the main menu, so enabling
// or disabling one changes it everywhere. Needs the actions from BuildActions and the dock from
// BuildSidePanel, whose toggle action it uses.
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

  // Shared by the grid pop-up's Insert submenu and the main menu's Edit context submenu.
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
  // A separate item with its own caption that fires ActNewContext, so both run the same handler.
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
  // The check mark still follows the dock's own visibility, including hides caused by the window,
  // so it shows what is on screen.
  connect(FDPObjAttrs->toggleViewAction(), &QAction::toggled, panel, &QAction::setChecked);

  FSubMTaskPanes = new QMenu("Task panes", this);
  FSubMTaskPanes->setObjectName("SubMTaskPanes");
  // These menus hold the dock's and the toolbar's own toggle actions.
  FSubMTaskPanes->addAction(FDPObjAttrs->toggleViewAction());
  FSubMToolbars = new QMenu("Toolbars", this);
  FSubMToolbars->setObjectName("SubMToolbars");
  FSubMToolbars->addAction(FBarEdit->toggleViewAction());
}
