/*
 * Builds the window's widgets and wiring: named actions, the three fixed tabs with the diagram
 * object, four dock panels, two toolbars, the menus and the visual properties inspector, with
 * small helpers for icons, list views and grid cells. Later steps look actions up by the names
 * CreateActions gives and attach to widgets and models made earlier. So CreateActions must run
 * before the toolbars and menus, CreateParts needs FModels, FLattice and FLatDrawer, and
 * CreateMenus needs the grid, PB, both element lists, the docks and both toolbars.
 */
#include "windows/FormIndepLattice.h"

#include "components/KXDrawBox.h"
#include "platform/PropertyInspector.h"
#include "services/AppServices.h"
#include "services/PaintedIcon.h"
#include "diagram/KXFCALatDraw.h"
#include "windows/LatticeDiagram.h"
#include "windows/LatticeModels.h"
#include "windows/WindowServices.h"
#include "windows/damArt.h"

#include <QAction>
#include <QComboBox>
#include <QDockWidget>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

QIcon ToolIcon(int AImage)
{
  // Empty icon when the art module is absent or the index falls outside its tool image list.
  const TdamArt *art = WindowServices().damArt;
  return art && AImage >= 0 && AImage < art->ilTools.size() ? art->ilTools[AImage] : QIcon();
}

// One entry per picture Glyph can paint; each switch case draws one.
enum TGlyph { GSave, GFind, GCheck, GUncheck, GInvert, GZoomIn, GZoomOut, GFit, GGrid, GDiagram, GList };

// The window's own small pictures, drawn at any size.
QIcon Glyph(TGlyph AGlyph)
{
  // Drawing is in a 16 by 16 square. box and lens are shared by several glyphs; lens draws the
  // handle with a thick pen and restores the thin one, so the zoom signs drawn after it stay thin.
  return PaintedIcon(16, [AGlyph](QPainter &p) {
    const QColor ink(40, 50, 70), blue(50, 100, 190);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(ink, 1.2));
    auto box = [&p](const QColor &AFill) {
      p.setBrush(AFill);
      p.drawRect(QRectF(2.5, 2.5, 11, 11));
    };
    auto lens = [&p, &ink] {
      p.setBrush(Qt::white);
      p.drawEllipse(QRectF(1.5, 1.5, 9, 9));
      p.setPen(QPen(ink, 2.2));
      p.drawLine(QPointF(9.5, 9.5), QPointF(14, 14));
      p.setPen(QPen(ink, 1.2));
    };
    switch (AGlyph) {
    case GSave:
      box(blue);
      p.fillRect(QRectF(5, 3, 6, 4), Qt::white);
      p.fillRect(QRectF(5, 9.5, 6, 4), QColor(220, 225, 235));
      break;
    case GFind: lens(); break;
    case GCheck:
      box(Qt::white);
      p.setPen(QPen(QColor(30, 140, 60), 2));
      p.drawPolyline(QPolygonF({QPointF(4.5, 8), QPointF(7, 11), QPointF(11.5, 5)}));
      break;
    case GUncheck: box(Qt::white); break;
    case GInvert:
      box(Qt::white);
      p.fillRect(QRectF(3, 3, 5, 10), blue);
      break;
    case GZoomIn:
    case GZoomOut:
      lens();
      p.drawLine(QPointF(4, 6), QPointF(8, 6));
      if (AGlyph == GZoomIn)
        p.drawLine(QPointF(6, 4), QPointF(6, 8));
      break;
    case GFit:
      p.setBrush(Qt::NoBrush);
      p.drawRect(QRectF(1.5, 1.5, 13, 13));
      p.setBrush(blue);
      p.drawEllipse(QRectF(6, 3, 4, 4));
      p.drawEllipse(QRectF(6, 9, 4, 4));
      break;
    case GGrid:
      box(Qt::white);
      p.drawLine(QPointF(2.5, 6.5), QPointF(13.5, 6.5));
      p.drawLine(QPointF(6.5, 2.5), QPointF(6.5, 13.5));
      break;
    case GDiagram:
      p.drawLine(QPointF(8, 3), QPointF(3.5, 8));
      p.drawLine(QPointF(8, 3), QPointF(12.5, 8));
      p.drawLine(QPointF(3.5, 8), QPointF(8, 13));
      p.drawLine(QPointF(12.5, 8), QPointF(8, 13));
      p.setBrush(blue);
      for (const QPointF &c : {QPointF(8, 3), QPointF(3.5, 8), QPointF(12.5, 8), QPointF(8, 13)})
        p.drawEllipse(c, 2, 2);
      break;
    case GList:
      for (int i = 0; i < 4; ++i)
        p.fillRect(QRectF(2, 2.5 + i * 3.5, 12, 1.5), i == 0 ? blue : ink);
      break;
    }
  });
}
QTreeView *NewList(QWidget *AParent, const QString &AName, QAbstractItemModel *AModel, bool AMultiSelect)
{
  // A read-only list view: whole rows select, several at once only with AMultiSelect, and the
  // first column starts 58 pixels wide.
  auto *view = new QTreeView(AParent);
  view->setObjectName(AName);
  view->setRootIsDecorated(false);
  view->setUniformRowHeights(true);
  view->setAlternatingRowColors(true);
  view->setSelectionBehavior(QAbstractItemView::SelectRows);
  view->setSelectionMode(AMultiSelect ? QAbstractItemView::ExtendedSelection
                                      : QAbstractItemView::SingleSelection);
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view->setModel(AModel);
  view->header()->setStretchLastSection(true);
  view->header()->setMinimumSectionSize(28);
  view->setColumnWidth(0, 58);
  // The first column holds numbers up to the row count: wide enough for the widest, never cut.
  QObject::connect(AModel, &QAbstractItemModel::modelReset, view, [view] {
    // With 12345 rows the column needs the width of "12345" plus 32 pixels. It only ever grows, so
    // a wider width set earlier stays.
    const int rows = view->model()->rowCount();
    const int wanted = view->fontMetrics().horizontalAdvance(QString::number(rows)) + 32;
    if (view->columnWidth(0) < wanted)
      view->setColumnWidth(0, wanted);
  });
  return view;
}

QListWidget *NewNeighbourList(QWidget *AParent, const QString &AName)
{
  // Neighbour names flow left to right and wrap into rows, and the list is never taller than 60
  // pixels.
  auto *list = new QListWidget(AParent);
  list->setObjectName(AName);
  list->setFlow(QListView::LeftToRight);
  list->setWrapping(true);
  list->setResizeMode(QListView::Adjust);
  list->setUniformItemSizes(true);
  list->setSpacing(1);
  list->setMaximumHeight(60);
  return list;
}
// Context grid cells: the focused cell keeps its own colours and is bold while the grid has the
// focus; only the other selected cells take the highlight colours.
class TGridCellDelegate final : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;

protected:
  void initStyleOption(QStyleOptionViewItem *AOption, const QModelIndex &AIndex) const override
  {
    QStyledItemDelegate::initStyleOption(AOption, AIndex);
    const bool focused = AOption->state.testFlag(QStyle::State_HasFocus);
    if (focused)
      AOption->state &= ~QStyle::State_Selected;
    AOption->font.setBold(focused);
  }
};

} // namespace

void TMDIIndepFCALattice::CreateActions()
{
  // bind connects an action's trigger to a member handler and returns the action, so its tooltip
  // or icon can be set in the same statement.
  auto bind = [this](QAction *AAction, void (TMDIIndepFCALattice::*AHandler)()) {
    connect(AAction, &QAction::triggered, this, [this, AHandler] { (this->*AHandler)(); });
    return AAction;
  };
  // The names given to NewAction are the ones Action(name) is called with below and in the other
  // Create methods, spellings included (such as "ActAttrsSeUnlCheck"). Changing one here means
  // changing every lookup of it.
  QAction *open = bind(NewAction("ActOpen", "Open Context ..."), &TMDIIndepFCALattice::ActOpenExecute);
  open->setToolTip("Open Context from File ...");
  open->setIcon(ToolIcon(TdamArt::TIOpen));
  QAction *save = bind(NewAction("ActSave", "Save Context ..."), &TMDIIndepFCALattice::ActSaveExecute);
  save->setToolTip("Save Context as CXT File ...");
  save->setIcon(Glyph(GSave));
  bind(NewAction("ActRedraw", "Redraw"), &TMDIIndepFCALattice::ActRedrawExecute)
      ->setToolTip("Redraw line diagram");
  bind(NewAction("ActRedrawByScript", "Redraw (scripts)..."), &TMDIIndepFCALattice::ActRedrawByScriptExecute)
      ->setToolTip("Redraw line diagram using script");
  bind(NewAction("ActSaveLat", "Save lattice..."), &TMDIIndepFCALattice::ActSaveLatExecute)
      ->setToolTip("Save lattice as graph");
  bind(NewAction("ActAssRules", "Association rules"), &TMDIIndepFCALattice::ActAssRulesExecute)
      ->setToolTip("Generate list of association rules");
  bind(NewAction("ActImplBasisAppr", "Appr. basis of implications"),
       &TMDIIndepFCALattice::ActImplBasisApprExecute);
  bind(NewAction("ActCCInds", "Indices"), &TMDIIndepFCALattice::ActCCIndsExecute);
  bind(NewAction("ActFindAttr", "Find first occurrence of attribute in lattice"),
       &TMDIIndepFCALattice::ActFindAttrExecute);
  // Select-all works on the view directly. The three check operations share ApplyCheckAction and
  // differ only by the CO_ code and the list flag.
  connect(NewAction("ActAttrsSelAll", "Select all attributes"), &QAction::triggered, this,
          [this] { VTAttrs->selectAll(); });
  connect(NewAction("ActAttrsSelCheck", "Check selected attributes"), &QAction::triggered, this,
          [this] { ApplyCheckAction(true, CO_Check); });
  connect(NewAction("ActAttrsSeUnlCheck", "Uncheck selected attributes"), &QAction::triggered, this,
          [this] { ApplyCheckAction(true, CO_Uncheck); });
  connect(NewAction("ActAttrsSelInvertCheck", "Invert checks of selected attributes"), &QAction::triggered,
          this, [this] { ApplyCheckAction(true, CO_Invert); });
  bind(NewAction("ActSimpleAttrsQuery", "Build Sublattice on objects with selected attributes"),
       &TMDIIndepFCALattice::ActSimpleAttrsQueryExecute);
  bind(NewAction("ActSimpleAttrsNonQuery", "Build Sublattice on objects withOUT selected attributes"),
       &TMDIIndepFCALattice::ActSimpleAttrsNonQueryExecute);
  bind(NewAction("ActFindObj", "Find first occurrence of object in lattice"),
       &TMDIIndepFCALattice::ActFindObjExecute);
  connect(NewAction("ActObjsSelAll", "Select all objects"), &QAction::triggered, this,
          [this] { VTObjs->selectAll(); });
  connect(NewAction("ActObjsSelCheck", "Check selected objects"), &QAction::triggered, this,
          [this] { ApplyCheckAction(false, CO_Check); });
  connect(NewAction("ActObjsSelUnCheck", "Uncheck selected objects"), &QAction::triggered, this,
          [this] { ApplyCheckAction(false, CO_Uncheck); });
  connect(NewAction("ActObjsSelInvertCheck", "Invert checks of selected objects"), &QAction::triggered, this,
          [this] { ApplyCheckAction(false, CO_Invert); });
  // The caption is the name itself; the coordinates toolbar shows only the icon and the tooltip.
  QAction *plus =
      bind(NewAction("ActCoordsPlus", "ActCoordsPlus"), &TMDIIndepFCALattice::ActCoordsPlusExecute);
  plus->setIcon(Glyph(GZoomIn));
  plus->setToolTip("Scale up");
  QAction *minus =
      bind(NewAction("ActCoordsMinus", "ActCoordsMinus"), &TMDIIndepFCALattice::ActCoordsMinusExecute);
  minus->setIcon(Glyph(GZoomOut));
  minus->setToolTip("Scale down");
  QAction *window =
      bind(NewAction("ActCoordsWindow", "ActCoordsWindow"), &TMDIIndepFCALattice::ActCoordsWindowExecute);
  window->setIcon(Glyph(GFit));
  window->setToolTip("Fit to window");
  // PopupDiagPopup rewrites this caption before each diagram menu shows.
  bind(NewAction("ActSetFilter", "Filter && Ideal"), &TMDIIndepFCALattice::ActSetFilterExecute);
  bind(NewAction("ActLatRepAsXML", "As XML"), &TMDIIndepFCALattice::ActLatRepAsXMLExecute);
  bind(NewAction("ActLatRepAsPictVector", "As vector image"),
       &TMDIIndepFCALattice::ActLatRepAsPictVectorExecute);
  bind(NewAction("ActNewContext", "New context..."), &TMDIIndepFCALattice::ActNewContextExecute);
  bind(NewAction("ActConRepAsMat", "As matrix"), &TMDIIndepFCALattice::ActConRepAsMatExecute);
  bind(NewAction("ActConRepAsXML", "As XML"), &TMDIIndepFCALattice::ActConRepAsXMLExecute);
  bind(NewAction("ActSynEdRepAsText", "Text to report..."), &TMDIIndepFCALattice::ActSynEdRepAsTextExecute);
  bind(NewAction("ActConceptsProp", "Calc concepts properties..."),
       &TMDIIndepFCALattice::ActConceptsPropExecute);
  bind(NewAction("ActConceptsReset", "Reset"), &TMDIIndepFCALattice::ActConceptsResetExecute);
  bind(NewAction("ActSelectAttrForPlus", "Select attribute as +"),
       &TMDIIndepFCALattice::ActSelectAttrForPlusExecute);
  bind(NewAction("ActSelectAttrForMinus", "Select attribute as -"),
       &TMDIIndepFCALattice::ActSelectAttrForMinusExecute);
  // Each attribute action and its object counterpart share one glyph.
  const std::pair<const char *, TGlyph> glyphs[] = {{"ActFindAttr", GFind},
                                                    {"ActFindObj", GFind},
                                                    {"ActAttrsSelCheck", GCheck},
                                                    {"ActObjsSelCheck", GCheck},
                                                    {"ActAttrsSeUnlCheck", GUncheck},
                                                    {"ActObjsSelUnCheck", GUncheck},
                                                    {"ActAttrsSelInvertCheck", GInvert},
                                                    {"ActObjsSelInvertCheck", GInvert}};
  for (const auto &[name, glyph] : glyphs)
    Action(name)->setIcon(Glyph(glyph));
  // The script and save actions need a built lattice, LatticeChanged keeps them in step; the index
  // and property actions stay off.
  for (const char *name : {"ActRedrawByScript", "ActSaveLat", "ActCCInds", "ActConceptsProp"})
    Action(name)->setEnabled(false);
}

void TMDIIndepFCALattice::CreateParts()
{
  PagesConMain = new QTabWidget(this);
  PagesConMain->setObjectName("PagesConMain");

  // Tabs are added in the order of TabContext, TabLineDiagram and TabConcepts, which the rest of
  // the window uses as their indexes.
  GridTable = new QTableView(PagesConMain);
  GridTable->setObjectName("GridTable");
  GridTable->setModel(FModels->Grid);
  // The grid model is told each new current cell.
  connect(GridTable->selectionModel(), &QItemSelectionModel::currentChanged, FModels->Grid,
          &TContextGridModel::SetFocusedCell);
  GridTable->setItemDelegate(new TGridCellDelegate(GridTable));
  GridTable->horizontalHeader()->setDefaultSectionSize(40);
  GridTable->verticalHeader()->setDefaultSectionSize(22);
  GridTable->verticalHeader()->setMinimumWidth(110);
  GridTable->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  GridTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
  GridTable->setContextMenuPolicy(Qt::CustomContextMenu);
  // Double-clicking a column header fits that column to its contents.
  connect(GridTable->horizontalHeader(), &QHeaderView::sectionDoubleClicked, GridTable,
          &QTableView::resizeColumnToContents);
  PagesConMain->addTab(GridTable, Glyph(GGrid), "Context");

  PB = new TKXDrawBox(PagesConMain);
  PB->setObjectName("PB");
  PB->SetMargin(0);
  PB->setContextMenuPolicy(Qt::CustomContextMenu);
  PagesConMain->addTab(PB, Glyph(GDiagram), "Line Diagram");

  auto *concepts = new QWidget(PagesConMain);
  concepts->setObjectName("SpTabConceptsSheet");
  auto *conceptsLayout = new QVBoxLayout(concepts);
  conceptsLayout->setContentsMargins(0, 0, 0, 0);
  conceptsLayout->setSpacing(0);
  auto *barConcepts = new QToolBar(concepts);
  barConcepts->setObjectName("BarConcepts");
  barConcepts->addAction(Action("ActConceptsProp"));
  barConcepts->addAction(Action("ActConceptsReset"));
  conceptsLayout->addWidget(barConcepts);
  VTConcepts = NewList(concepts, "VTConcepts", FModels->Concepts, true);
  VTConcepts->setSortingEnabled(true);
  // A header click sorts the list, but no sort indicator shows at first.
  VTConcepts->header()->setSortIndicator(-1, Qt::AscendingOrder);
  connect(VTConcepts, &QTreeView::doubleClicked, this, [this](const QModelIndex &AIndex) {
    if (AIndex.isValid())
      SelectConceptRow(AIndex.row());
  });
  conceptsLayout->addWidget(VTConcepts);
  PagesConMain->addTab(concepts, Glyph(GList), "Concepts");
  // Only result tabs close; the fixed ones have no close button.
  PagesConMain->setTabsClosable(true);
  // setTabsClosable gave every existing tab a close button. The three fixed tabs lose theirs
  // again, on whichever side the style put it, and each detached button is deleted later.
  for (int i = TabContext; i <= TabConcepts; ++i)
    for (QTabBar::ButtonPosition side : {QTabBar::LeftSide, QTabBar::RightSide})
      if (QWidget *button = PagesConMain->tabBar()->tabButton(i, side)) {
        PagesConMain->tabBar()->setTabButton(i, side, nullptr);
        button->deleteLater();
      }
  connect(PagesConMain, &QTabWidget::tabCloseRequested, this, &TMDIIndepFCALattice::PagesConMainTabClose);
  connect(PagesConMain, &QTabWidget::currentChanged, this, [this](int AIndex) { TabChanged(AIndex); });
  setCentralWidget(PagesConMain);

  // The diagram is made once PB exists and is given the window's lattice, drawer, PB and building
  // flag. A click on a node shows the drawer's selected concept in the panels. PBTimer is the
  // diagram's own edge scroll timer.
  FDiagram = new TLatticeDiagram(*FLattice, *FLatDrawer, *PB, FBuilding, this);
  FDiagram->OnNodeClicked = [this] { ViewCurrentConcept(); };
  PBTimer = FDiagram->EdgeTimer();
}

void TMDIIndepFCALattice::CreateDocks()
{
  // dock creates a named panel in the given area, owned by the window.
  auto dock = [this](const QString &AName, const QString &ATitle, Qt::DockWidgetArea AArea) {
    auto *panel = new QDockWidget(ATitle, this);
    panel->setObjectName(AName);
    addDockWidget(AArea, panel);
    return panel;
  };

  // The navigator stacks the parents list, a two by two grid of intent and extent headers over
  // their name lists, and the children list; the middle grid takes the spare height.
  DPLatNav = dock("DPLatNav", "Navigator", Qt::LeftDockWidgetArea);
  auto *nav = new QWidget(DPLatNav);
  auto *navLayout = new QVBoxLayout(nav);
  navLayout->setContentsMargins(2, 2, 2, 2);
  navLayout->setSpacing(2);
  HeaderParents = NewNeighbourList(nav, "HeaderParents");
  auto *cur = new QWidget(nav);
  auto *curLayout = new QGridLayout(cur);
  curLayout->setContentsMargins(0, 0, 0, 0);
  HeaderCurIntent = new QLabel("Intent", cur);
  HeaderCurExtent = new QLabel("Extent", cur);
  HeaderCurIntentNames = new QLabel(cur);
  HeaderCurExtentNames = new QLabel(cur);
  for (QLabel *label : {HeaderCurIntent, HeaderCurExtent})
    label->setFrameShape(QFrame::StyledPanel);
  for (QLabel *label : {HeaderCurIntentNames, HeaderCurExtentNames}) {
    label->setWordWrap(true);
    label->setFrameShape(QFrame::StyledPanel);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    label->setMinimumWidth(40);
    // Name labels ignore their width hint and wrap, so a long name list does not widen the panel.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  }
  curLayout->addWidget(HeaderCurIntent, 0, 0);
  curLayout->addWidget(HeaderCurExtent, 0, 1);
  curLayout->addWidget(HeaderCurIntentNames, 1, 0);
  curLayout->addWidget(HeaderCurExtentNames, 1, 1);
  HeaderChildren = NewNeighbourList(nav, "HeaderChildren");
  navLayout->addWidget(HeaderParents);
  navLayout->addWidget(cur, 1);
  navLayout->addWidget(HeaderChildren);
  DPLatNav->setWidget(nav);
  connect(HeaderParents, &QListWidget::itemClicked, this, &TMDIIndepFCALattice::SelectNeighbour);
  connect(HeaderChildren, &QListWidget::itemClicked, this, &TMDIIndepFCALattice::SelectNeighbour);
  // The navigator is refreshed only while it is visible, so it catches up when it appears.
  connect(DPLatNav, &QDockWidget::visibilityChanged, this, [this](bool AVisible) {
    if (AVisible)
      UpdateNavigator();
  });

  DPInitObjAttrs = dock("DPInitObjAttrs", "Initial objects and attributes", Qt::LeftDockWidgetArea);
  // Attributes above objects, split vertically; both allow several rows at once for the check
  // actions.
  auto *split = new QSplitter(Qt::Vertical, DPInitObjAttrs);
  VTAttrs = NewList(split, "VTAttrs", FModels->Attrs, true);
  VTObjs = NewList(split, "VTObjs", FModels->Objs, true);
  DPInitObjAttrs->setWidget(split);
  // Check changes in either model go to ChecksChanged, told which list changed.
  connect(FModels->Attrs, &TInitialElementsModel::ChecksChanged, this, [this] { ChecksChanged(true); });
  connect(FModels->Objs, &TInitialElementsModel::ChecksChanged, this, [this] { ChecksChanged(false); });
  for (QTreeView *view : {VTAttrs, VTObjs}) {
    const bool attrs = view == VTAttrs;
    // Moving the current row updates the find actions; double-clicking a row finds that element in
    // the lattice.
    connect(view->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { UpdateFindActions(); });
    connect(view, &QTreeView::doubleClicked, this, [this, attrs] { FindElement(attrs); });
    view->setContextMenuPolicy(Qt::CustomContextMenu);
  }

  DPVisual = dock("DPVisual", "Visual properties", Qt::RightDockWidgetArea);
  InspLattice = new TPropertyInspector(DPVisual);
  InspLattice->setObjectName("InspLattice");
  DPVisual->setWidget(InspLattice);

  DPNode = dock("DPNode", "Concept properties", Qt::RightDockWidgetArea);
  auto *nodeSplit = new QSplitter(Qt::Vertical, DPNode);
  VTNodeAttrs = NewList(nodeSplit, "VTNodeAttrs", FModels->NodeAttrs, false);
  // The concept panel's lists select one row at a time. The attribute list starts at 40 pixels,
  // though a model reset can widen it (see NewList).
  VTNodeAttrs->setColumnWidth(0, 40);
  VTNodeObjs = NewList(nodeSplit, "VTNodeObjs", FModels->NodeObjs, false);
  DPNode->setWidget(nodeSplit);
  // The diagram and the grid get most of the window.
  resizeDocks({DPLatNav, DPVisual}, {210, 230}, Qt::Horizontal);
}

void TMDIIndepFCALattice::CreateToolbars()
{
  BarFile = new QToolBar("File", this);
  BarFile->setObjectName("BarFile");
  // BarFile shows text beside each icon; Solvers and Lattice are menus placed on it as buttons.
  BarFile->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  BarFile->addAction(Action("ActOpen"));
  BarFile->addAction(Action("ActSave"));
  BarFile->addSeparator();
  BarFile->addAction(Action("ActRedraw"));
  BarFile->addAction(Action("ActRedrawByScript"));
  BarFile->addSeparator();
  auto *solvers = new QMenu("Solvers", this);
  solvers->addAction(Action("ActAssRules"));
  solvers->addAction(Action("ActImplBasisAppr"));
  solvers->addSeparator();
  solvers->addAction(Action("ActCCInds"));
  BarFile->addAction(solvers->menuAction());
  BarFile->addSeparator();
  auto *lattice = new QMenu("Lattice", this);
  lattice->addAction(Action("ActSaveLat"));
  BarFile->addAction(lattice->menuAction());
  // Their buttons open the menu on a plain click, not only from an arrow.
  for (QMenu *menu : {solvers, lattice})
    if (auto *button = qobject_cast<QToolButton *>(BarFile->widgetForAction(menu->menuAction())))
      button->setPopupMode(QToolButton::InstantPopup);
  addToolBar(Qt::TopToolBarArea, BarFile);
  // The break puts the scaling bar on a row of its own below the file bar.
  addToolBarBreak(Qt::TopToolBarArea);

  BarCoords = new QToolBar("Coordinates", this);
  BarCoords->setObjectName("BarCoords");
  BarCoords->addWidget(new QLabel("Scale:", BarCoords));
  CBScale = new QComboBox(BarCoords);
  CBScale->setObjectName("CBScale");
  CBScale->setEditable(true);
  CBScale->setInsertPolicy(QComboBox::NoInsert);
  // Preset percents; CBScaleChange reads the text, so picking "150" means scale 1.5.
  CBScale->addItems({"10", "20", "50", "80", "100", "150", "200", "300"});
  CBScale->setCurrentText("100");
  CBScale->setMinimumContentsLength(8);
  BarCoords->addWidget(CBScale);
  BarCoords->addWidget(new QLabel("Element scale:", BarCoords));
  CBElemScale = new QComboBox(BarCoords);
  CBElemScale->setObjectName("CBElemScale");
  CBElemScale->setEditable(true);
  CBElemScale->setInsertPolicy(QComboBox::NoInsert);
  CBElemScale->addItems({"20", "50", "75", "100", "150", "200", "300"});
  // Index 3 is "100", so the box starts at 100%.
  CBElemScale->setCurrentIndex(3);
  CBElemScale->setMinimumContentsLength(5);
  BarCoords->addWidget(CBElemScale);
  // A scale is taken when the entry is committed (Return, leaving the box, a list choice), never
  // per keystroke: "1" on the way to "150" would zoom out to 1 %.
  connect(CBScale->lineEdit(), &QLineEdit::editingFinished, this, &TMDIIndepFCALattice::CBScaleChange);
  // activated covers a choice picked from the list, which does not always end an edit.
  connect(CBScale, &QComboBox::activated, this, &TMDIIndepFCALattice::CBScaleChange);
  connect(CBElemScale->lineEdit(), &QLineEdit::editingFinished, this,
          &TMDIIndepFCALattice::CBElemScaleChange);
  connect(CBElemScale, &QComboBox::activated, this, &TMDIIndepFCALattice::CBElemScaleChange);
  BarCoords->addAction(Action("ActCoordsMinus"));
  BarCoords->addAction(Action("ActCoordsPlus"));
  BarCoords->addSeparator();
  BarCoords->addAction(Action("ActCoordsWindow"));
  addToolBar(Qt::TopToolBarArea, BarCoords);
}

void TMDIIndepFCALattice::CreateMenus()
{
  // The menu bar itself is hidden; the View menu's two submenus are kept in FSubMTaskPanes and
  // FSubMToolbars.
  QMenuBar *bar = menuBar();
  bar->setObjectName("TBMenu");
  QMenu *view = bar->addMenu("View");
  FSubMTaskPanes = view->addMenu("Task panes");
  FSubMTaskPanes->setObjectName("SubMTaskPanes");
  auto pane = [this](QDockWidget *APanel, const QString &ACaption) {
    // Each pane entry is the dock's own toggle action, so it shows and hides the panel and keeps
    // its check mark in step with it; only its caption changes.
    QAction *toggle = APanel->toggleViewAction();
    toggle->setText(ACaption);
    FSubMTaskPanes->addAction(toggle);
  };
  pane(DPInitObjAttrs, "Object and attributes of context");
  pane(DPLatNav, "Lattice navigator");
  pane(DPNode, "Concept properties");
  FSubMTaskPanes->addSeparator();
  pane(DPVisual, "Visual properties");
  FSubMToolbars = view->addMenu("Toolbars");
  FSubMToolbars->setObjectName("SubMToolbars");
  // The toolbars are listed the same way, through their own toggle actions.
  QAction *file = BarFile->toggleViewAction();
  file->setText("File");
  FSubMToolbars->addAction(file);
  QAction *scaling = BarCoords->toggleViewAction();
  scaling->setText("Scaling");
  FSubMToolbars->addAction(scaling);
  bar->hide();

  PopupContext = new QMenu(this);
  PopupContext->setObjectName("PopupContext");
  QMenu *conReport = PopupContext->addMenu("Add to report");
  conReport->addAction(Action("ActConRepAsMat"));
  conReport->addAction(Action("ActConRepAsXML"));
  PopupContext->addAction(Action("ActSelectAttrForPlus"));
  PopupContext->addAction(Action("ActSelectAttrForMinus"));
  // For these scroll views the request comes in viewport coordinates, so the position is mapped
  // from the viewport to the screen.
  connect(GridTable, &QWidget::customContextMenuRequested, this,
          [this](const QPoint &APos) { PopupContext->popup(GridTable->viewport()->mapToGlobal(APos)); });

  PopupDiag = new QMenu(this);
  PopupDiag->setObjectName("PopupDiag");
  PopupDiag->addAction(Action("ActSetFilter"));
  PopupDiag->addSeparator();
  PopupDiag->addAction(Action("ActRedraw"));
  PopupDiag->addAction(Action("ActRedrawByScript"));
  PopupDiag->addSeparator();
  QMenu *latReport = PopupDiag->addMenu("Add to report");
  latReport->addAction(Action("ActLatRepAsPictVector"));
  latReport->addAction(Action("ActLatRepAsXML"));
  connect(PB, &QWidget::customContextMenuRequested, this, [this](const QPoint &APos) {
    // The menu takes the button's release: the press ends here, with its edge scrolling.
    PBMouseUp();
    // The filter caption is set for the node under the mouse before the menu shows.
    PopupDiagPopup();
    PopupDiag->popup(PB->viewport()->mapToGlobal(APos));
  });

  // The attribute menu has find, the three check operations, select all and the two sublattice
  // queries; the object menu below lacks the queries.
  PopupAttrs = new QMenu(this);
  PopupAttrs->setObjectName("PopupAttrs");
  PopupAttrs->addAction(Action("ActFindAttr"));
  PopupAttrs->addSeparator();
  PopupAttrs->addActions(
      {Action("ActAttrsSelCheck"), Action("ActAttrsSeUnlCheck"), Action("ActAttrsSelInvertCheck")});
  PopupAttrs->addSeparator();
  PopupAttrs->addAction(Action("ActAttrsSelAll"));
  PopupAttrs->addSeparator();
  PopupAttrs->addActions({Action("ActSimpleAttrsQuery"), Action("ActSimpleAttrsNonQuery")});
  connect(VTAttrs, &QWidget::customContextMenuRequested, this,
          [this](const QPoint &APos) { PopupAttrs->popup(VTAttrs->viewport()->mapToGlobal(APos)); });

  PopupObjs = new QMenu(this);
  PopupObjs->setObjectName("PopupObjs");
  PopupObjs->addAction(Action("ActFindObj"));
  PopupObjs->addSeparator();
  PopupObjs->addActions(
      {Action("ActObjsSelCheck"), Action("ActObjsSelUnCheck"), Action("ActObjsSelInvertCheck")});
  PopupObjs->addSeparator();
  PopupObjs->addAction(Action("ActObjsSelAll"));
  connect(VTObjs, &QWidget::customContextMenuRequested, this,
          [this](const QPoint &APos) { PopupObjs->popup(VTObjs->viewport()->mapToGlobal(APos)); });

  // Result editors made with a report menu show this one.
  PopUpSynEd = new QMenu(this);
  PopUpSynEd->setObjectName("PopUpSynEd");
  PopUpSynEd->addAction(Action("ActSynEdRepAsText"));

  FSubMenuForMM = new QMenu("Concept lattice", this);
  FSubMenuForMM->setObjectName("SubMenuForMM");
  // The submenu's own entry is shown bold and underlined.
  QFont bold = FSubMenuForMM->menuAction()->font();
  bold.setBold(true);
  bold.setUnderline(true);
  FSubMenuForMM->menuAction()->setFont(bold);
  FSubMenuForMM->addAction(Action("ActOpen"));
  FSubMenuForMM->addAction(Action("ActSave"));
  // Offered here too: the parameters dialog is the only way to a random context.
  FSubMenuForMM->addAction(Action("ActNewContext"));
  FSubMenuForMM->addSeparator();
  QMenu *mmReport = FSubMenuForMM->addMenu("Add Lattice to report");
  mmReport->addAction(Action("ActConRepAsMat"));
  mmReport->addAction(Action("ActConRepAsXML"));
}

void TMDIIndepFCALattice::CreateInspector()
{
  // The rows made here are the ones InitLineDiagramParams fills and InspLatticeChange reads,
  // through the IILat_ fields.
  InspLattice->SetNameColumnWidth(150);
  TInspectorItem *canvas = InspLattice->AddCategory("Canvas");
  IILat_SpinMaxX = InspLattice->AddFloat(canvas, "Width");
  IILat_SpinMaxY = InspLattice->AddFloat(canvas, "Height");
  for (TInspectorItem *item : {IILat_SpinMaxX, IILat_SpinMaxY}) {
    item->SetSuffix("mm");
    item->SetStep(1);
    item->SetDecimals(2);
    // Beyond these the page in pixels stops being a sane size at any zoom.
    item->SetRange(10, 10000);
  }
  TInspectorItem *global = InspLattice->AddCategory("Global");
  // This check is kept in no field, and neither InitLineDiagramParams nor InspLatticeChange reads
  // it.
  InspLattice->AddCheck(global, "Synchronize", true)->SetName("NxCheckBoxItem1");
  IILat_DirEdge = InspLattice->AddCheck(global, "Directed links");
  IILat_CheckShowHints = InspLattice->AddCheck(global, "Show hints");
  IILat_SpinFontSize = InspLattice->AddInteger(global, "Font Size");
  IILat_SpinFontSize->SetRange(1, 200);
  IILat_CheckComplexDraw = InspLattice->AddCheck(global, "Complex Draw");
  TInspectorItem *complex = InspLattice->AddCategory("Complex Draw");
  const char *const groups[3] = {"Normal nodes", "Selected nodes", "Filter & Ideal"};
  // Each group adds two style combos: slot 2g for attributes and 2g+1 for objects, so groups 0, 1
  // and 2 fill slots 0-1, 2-3 and 4-5 in the normal, selected, filter and ideal order the repr
  // arrays use. Their choices stay empty until InitLineDiagramParams.
  for (int g = 0; g < 3; ++g) {
    TInspectorItem *group = InspLattice->AddCategory(groups[g], complex);
    IILat_Combos[2 * g] = InspLattice->AddChoice(group, "Attributes style", {});
    IILat_Combos[2 * g + 1] = InspLattice->AddChoice(group, "Objects style", {});
  }
  TInspectorItem *quality = InspLattice->AddCategory("Quality");
  IILat_AntiAlias = InspLattice->AddCheck(quality, "Anti-Aliasing");
  TInspectorItem *colors = InspLattice->AddCategory("Colors");
  const char *const colorCaptions[4] = {"Attributes background", "Objects background", "Children highlight",
                                        "Parents highlight"};
  // The four colours start white, in the order of the colour arrays: attribute and object
  // backgrounds, then children and parents highlights.
  for (int c = 0; c < 4; ++c)
    IILat_Colors[c] = InspLattice->AddColour(colors, colorCaptions[c], Qt::white);
  // The colour category starts collapsed.
  colors->SetExpanded(false);
  IILat_SpinMaxX->SetName("IILat_SpinMaxX");
  IILat_SpinMaxY->SetName("IILat_SpinMaxY");
  IILat_DirEdge->SetName("IILat_DirEdge");
  IILat_CheckShowHints->SetName("IILat_CheckShowHints");
  IILat_SpinFontSize->SetName("IILat_SpinFontSize");
  IILat_CheckComplexDraw->SetName("IILat_CheckComplexDraw");
  const char *const comboNames[6] = {"IILat_ComboAttrs",        "IILat_ComboObjs",
                                     "IILat_ComboSelNodeAttrs", "IILat_ComboSelNodeObjs",
                                     "IILat_ComboFINodeAttrs",  "IILat_ComboFINodeObjs"};
  // Names follow the slot order of IILat_Combos.
  for (int i = 0; i < 6; ++i)
    IILat_Combos[i]->SetName(comboNames[i]);
  IILat_AntiAlias->SetName("IILat_AntiAlias");
  const char *const colorNames[4] = {"IILat_ColAttrsBK", "IILat_ColObjsBK", "IILat_HLChildren",
                                     "IILat_HLParents"};
  for (int c = 0; c < 4; ++c)
    IILat_Colors[c]->SetName(colorNames[c]);
  // Any change in the inspector re-reads every row through InspLatticeChange, which does nothing
  // during a build.
  connect(InspLattice, &TPropertyInspector::Changed, this, [this] { InspLatticeChange(); });
}
