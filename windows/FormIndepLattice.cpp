#include "windows/FormIndepLattice.h"

#include "services/AppServices.h"
#include "components/KXDrawBox.h"
#include "core/KXBigFCA.h"
#include "core/KXFCAUtils.h"
#include "platform/KXCanvas.h"
#include "platform/PropertyInspector.h"
#include "scripting/FormDWSEditor.h"
#include "scripting/KXDWSLattice.h"
#include "scripting/KXDWSLatticeProps.h"
#include "scripting/ScriptTextEdit.h"
#include "services/FormReport.h"
#include "services/KXLogs.h"
#include "services/KXUtilsUI.h"
#include "services/SideBar.h"
#include "windows/FormSolverParams.h"
#include "windows/KXFCALatDraw.h"
#include "windows/LatticeModels.h"
#include "windows/LatticeResults.h"
#include "windows/WindowBusy.h"
#include "windows/damArt.h"
#include "windows/damDialogs.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLocale>
#include <QMenuBar>
#include <QMouseEvent>
#include <Qsci/qsciscintilla.h>
#include <QPainter>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>

namespace {

constexpr int TabContext = 0;
constexpr int TabLineDiagram = 1;
constexpr int TabConcepts = 2;

// Zoom limits of the buttons and fit to window: the scale box takes 1 % to 400 %, the buttons
// may go further but never to a page whose pixel size overflows the scrolling arithmetic.
constexpr double MinScale = 0.01;
constexpr double MaxScale = 20.0;
constexpr double MaxPagePixels = 200000.0;

TColor ColorFromQColor(const QColor &AColor)
{
  return TColor(AColor.red()) | (TColor(AColor.green()) << 8) | (TColor(AColor.blue()) << 16);
}

QColor QColorFromColor(TColor AColor)
{
  return QColor::fromRgb(ColorToRgb(AColor));
}

QIcon ToolIcon(int AImage)
{
  const TdamArt *art = Services().damArt;
  return art && AImage >= 0 && AImage < art->ilTools.size() ? art->ilTools[AImage] : QIcon();
}

enum TGlyph { GSave, GFind, GCheck, GUncheck, GInvert, GZoomIn, GZoomOut, GFit, GGrid, GDiagram, GList };

// The window's own small pictures, drawn at any size.
QIcon Glyph(TGlyph AGlyph)
{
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
  return view;
}

QListWidget *NewNeighbourList(QWidget *AParent, const QString &AName)
{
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

std::vector<int> SelectedRows(QTreeView *AView)
{
  std::vector<int> rows;
  for (const QModelIndex &index : AView->selectionModel()->selectedRows())
    rows.push_back(index.row());
  std::sort(rows.begin(), rows.end());
  return rows;
}

} // namespace

// A build of the lattice: the window busy, the drawer off until the lattice is whole again.
class TMDIIndepFCALattice::TBuild {
public:
  explicit TBuild(TMDIIndepFCALattice &AWindow) : FWindow(AWindow), FBusy(AWindow, AWindow.FBuilding)
  {
    if (FBusy.Started())
      AWindow.FLatDrawer->Disable();
  }
  ~TBuild()
  {
    if (!FBusy.Started())
      return;
    // The view is brought up to date as for an idle window.
    FWindow.FBuilding = false;
    FWindow.TabChanged(FWindow.PagesConMain->currentIndex());
    FWindow.UpdateView();
  }
  TBuild(const TBuild &) = delete;
  TBuild &operator=(const TBuild &) = delete;

  bool Started() const { return FBusy.Started(); }
  void Progress(int ACurrent, int AMaximum) const { FBusy.Progress(ACurrent, AMaximum); }

private:
  TMDIIndepFCALattice &FWindow;
  TWindowBusy FBusy;
};

TMDIIndepFCALattice::TMDIIndepFCALattice(QWidget *AParent)
  : TMDIChildBase(AParent), FLattice(std::make_unique<TKXLattice>())
{
  setObjectName("MDIIndepFCALattice");
  setWindowTitle("FCA Lattice");
  resize(1100, 700);
  FLatDrawer = std::make_unique<TLatticeDrawer>(FLattice.get());
  // The drawer owns the lattice's change event; the window's lists follow it afterwards.
  TKXLattice::TNotifyEvent drawerChange = FLattice->OnChange();
  FLattice->SetOnChange([this, drawerChange](TKXLattice *ASender) {
    if (drawerChange)
      drawerChange(ASender);
    LatticeChanged();
  });
  FModels = new TLatticeModels(*FLattice, this);

  CreateActions();
  CreateParts();
  CreateDocks();
  CreateToolbars();
  CreateMenus();
  CreateInspector();

  // The drawer takes its pixels per millimetre from its destination, which lives as long as PB's
  // buffer; every paint goes there.
  FPBCanvas = std::make_unique<TKXPainterCanvas>(&PB->Buffer());
  FLatDrawer->SetDestinationCanvas(FPBCanvas.get());
  // The buffer has no pixels before the first paint; an image of the same kind gives its density.
  const QImage probe(1, 1, QImage::Format_ARGB32_Premultiplied);
  FLatDrawer->DrawOptions.FScalingFactor = {float(25.4 / probe.logicalDpiX()),
                                            float(25.4 / probe.logicalDpiY())};
  FLatDrawer->DrawOptions.RecalcScale();
  FLatDrawer->SetCanvasSize(PB->ClientWidth(), PB->ClientHeight());
  PB->SetSize(QSize(FLatDrawer->DrawOptions.FMaxPixels.X, FLatDrawer->DrawOptions.FMaxPixels.Y));
  InitLineDiagramParams();
  ViewCurrentConcept();
  PagesConMain->setCurrentIndex(TabConcepts);
  TabChanged(TabConcepts);
  UpdateFindActions();
}

TMDIIndepFCALattice::~TMDIIndepFCALattice()
{
  // The views and the control may still paint while Qt frees them: they must find neither the
  // models nor the drawer nor the lattice.
  PB->OnBufferUpdate = nullptr;
  PB->OnMouseDown = nullptr;
  PB->OnMouseMove = nullptr;
  PB->OnMouseUp = nullptr;
  PB->OnResize = nullptr;
  PB->OnScroll = nullptr;
  PBTimer->stop();
  for (QAbstractItemView *view : std::initializer_list<QAbstractItemView *>{
           VTAttrs, VTObjs, VTConcepts, VTNodeAttrs, VTNodeObjs, GridTable})
    view->setModel(nullptr);
  delete FModels;
  FLatDrawer.reset();
  FPBCanvas.reset();
  FLattice.reset();
}

QAction *TMDIIndepFCALattice::NewAction(const QString &AName, const QString &ACaption,
                                        const QString &ACategory, bool AEnabled)
{
  auto *action = new QAction(ACaption, this);
  action->setObjectName(AName);
  action->setProperty("Category", ACategory);
  action->setEnabled(AEnabled);
  return action;
}

QAction *TMDIIndepFCALattice::Action(const QString &AName) const
{
  return findChild<QAction *>(AName);
}

void TMDIIndepFCALattice::CreateActions()
{
  auto bind = [this](QAction *AAction, void (TMDIIndepFCALattice::*AHandler)()) {
    connect(AAction, &QAction::triggered, this, [this, AHandler] { (this->*AHandler)(); });
    return AAction;
  };
  QAction *open = bind(NewAction("ActOpen", "Open Context ..."), &TMDIIndepFCALattice::ActOpenExecute);
  open->setToolTip("Open Context from File ...");
  open->setIcon(ToolIcon(TdamArt::TIOpen));
  QAction *save = bind(NewAction("ActSave", "Save Context ..."), &TMDIIndepFCALattice::ActSaveExecute);
  save->setToolTip("Save Context as CXT File ...");
  save->setIcon(Glyph(GSave));
  bind(NewAction("ActRedraw", "Redraw"), &TMDIIndepFCALattice::ActRedrawExecute)
      ->setToolTip("Redraw line diagram");
  // The script actions need a built lattice; LatticeChanged keeps them in step.
  bind(NewAction("ActRedrawByScript", "Redraw (scripts)...", {}, false),
       &TMDIIndepFCALattice::ActRedrawByScriptExecute)
      ->setToolTip("Redraw line diagram using script");
  // Saving needs a built lattice; LatticeChanged keeps this in step.
  bind(NewAction("ActSaveLat", "Save lattice...", {}, false), &TMDIIndepFCALattice::ActSaveLatExecute)
      ->setToolTip("Save lattice as graph");
  bind(NewAction("ActAssRules", "Association rules"), &TMDIIndepFCALattice::ActAssRulesExecute)
      ->setToolTip("Generate list of association rules");
  bind(NewAction("ActImplBasisAppr", "Appr. basis of implications"),
       &TMDIIndepFCALattice::ActImplBasisApprExecute);
  bind(NewAction("ActCCInds", "Indices", {}, false), &TMDIIndepFCALattice::ActCCIndsExecute);
  bind(NewAction("ActFindAttr", "Find first occurrence of attribute in lattice", "Attrs"),
       &TMDIIndepFCALattice::ActFindAttrExecute);
  connect(NewAction("ActAttrsSelAll", "Select all attributes", "Attrs"), &QAction::triggered, this,
          [this] { VTAttrs->selectAll(); });
  connect(NewAction("ActAttrsSelCheck", "Check selected attributes", "Attrs"), &QAction::triggered, this,
          [this] { ApplyCheckAction(true, CO_Check); });
  connect(NewAction("ActAttrsSeUnlCheck", "Uncheck selected attributes", "Attrs"), &QAction::triggered, this,
          [this] { ApplyCheckAction(true, CO_Uncheck); });
  connect(NewAction("ActAttrsSelInvertCheck", "Invert checks of selected attributes", "Attrs"),
          &QAction::triggered, this, [this] { ApplyCheckAction(true, CO_Invert); });
  bind(NewAction("ActSimpleAttrsQuery", "Build Sublattice on objects with selected attributes"),
       &TMDIIndepFCALattice::ActSimpleAttrsQueryExecute);
  bind(NewAction("ActSimpleAttrsNonQuery", "Build Sublattice on objects withOUT selected attributes"),
       &TMDIIndepFCALattice::ActSimpleAttrsNonQueryExecute);
  bind(NewAction("ActFindObj", "Find first occurrence of object in lattice", "Objs"),
       &TMDIIndepFCALattice::ActFindObjExecute);
  connect(NewAction("ActObjsSelAll", "Select all objects", "Objs"), &QAction::triggered, this,
          [this] { VTObjs->selectAll(); });
  connect(NewAction("ActObjsSelCheck", "Check selected objects", "Objs"), &QAction::triggered, this,
          [this] { ApplyCheckAction(false, CO_Check); });
  connect(NewAction("ActObjsSelUnCheck", "Uncheck selected objects", "Objs"), &QAction::triggered, this,
          [this] { ApplyCheckAction(false, CO_Uncheck); });
  connect(NewAction("ActObjsSelInvertCheck", "Invert checks of selected objects", "Objs"),
          &QAction::triggered, this, [this] { ApplyCheckAction(false, CO_Invert); });
  QAction *plus =
      bind(NewAction("ActCoordsPlus", "ActCoordsPlus", "Coords"), &TMDIIndepFCALattice::ActCoordsPlusExecute);
  plus->setIcon(Glyph(GZoomIn));
  plus->setToolTip("Scale up");
  QAction *minus = bind(NewAction("ActCoordsMinus", "ActCoordsMinus", "Coords"),
                        &TMDIIndepFCALattice::ActCoordsMinusExecute);
  minus->setIcon(Glyph(GZoomOut));
  minus->setToolTip("Scale down");
  QAction *window = bind(NewAction("ActCoordsWindow", "ActCoordsWindow", "Coords"),
                         &TMDIIndepFCALattice::ActCoordsWindowExecute);
  window->setIcon(Glyph(GFit));
  window->setToolTip("Fit to window");
  bind(NewAction("ActSetFilter", "Filter & Ideal"), &TMDIIndepFCALattice::ActSetFilterExecute);
  bind(NewAction("ActLatRepAsXML", "As XML", "Report"), &TMDIIndepFCALattice::ActLatRepAsXMLExecute);
  bind(NewAction("ActLatRepAsPictVector", "As vector image", "Report"),
       &TMDIIndepFCALattice::ActLatRepAsPictVectorExecute);
  bind(NewAction("ActNewContext", "New context...", "Context"), &TMDIIndepFCALattice::ActNewContextExecute);
  bind(NewAction("ActConRepAsMat", "As matrix", "Report"), &TMDIIndepFCALattice::ActConRepAsMatExecute);
  bind(NewAction("ActConRepAsXML", "As XML", "Report"), &TMDIIndepFCALattice::ActConRepAsXMLExecute);
  bind(NewAction("ActSynEdRepAsText", "Text to report...", "Report"),
       &TMDIIndepFCALattice::ActSynEdRepAsTextExecute);
  bind(NewAction("ActConceptsProp", "Calc concepts properties...", "Concepts", false),
       &TMDIIndepFCALattice::ActConceptsPropExecute);
  bind(NewAction("ActConceptsReset", "Reset", "Concepts"), &TMDIIndepFCALattice::ActConceptsResetExecute);
  bind(NewAction("ActSelectAttrForPlus", "Select attribute as +", "Context"),
       &TMDIIndepFCALattice::ActSelectAttrForPlusExecute);
  bind(NewAction("ActSelectAttrForMinus", "Select attribute as -", "Context"),
       &TMDIIndepFCALattice::ActSelectAttrForMinusExecute);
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
}

void TMDIIndepFCALattice::CreateParts()
{
  PagesConMain = new QTabWidget(this);
  PagesConMain->setObjectName("PagesConMain");

  GridTable = new QTableView(PagesConMain);
  GridTable->setObjectName("GridTable");
  GridTable->setModel(FModels->Grid);
  GridTable->horizontalHeader()->setDefaultSectionSize(40);
  GridTable->verticalHeader()->setDefaultSectionSize(22);
  GridTable->verticalHeader()->setMinimumWidth(110);
  GridTable->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  GridTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
  GridTable->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(GridTable->horizontalHeader(), &QHeaderView::sectionDoubleClicked, GridTable,
          &QTableView::resizeColumnToContents);
  PagesConMain->addTab(GridTable, Glyph(GGrid), "Context");

  PB = new TKXDrawBox(PagesConMain);
  PB->setObjectName("PB");
  PB->SetMargin(0);
  PB->setContextMenuPolicy(Qt::CustomContextMenu);
  PB->OnBufferUpdate = [this](TKXCustomDrawBox *, QImage &ABuffer, int AX, int AY) {
    BufferUpdate(ABuffer, AX, AY);
  };
  PB->OnResize = [this](TKXCustomDrawBox *) {
    FLatDrawer->SetCanvasSize(PB->ClientWidth(), PB->ClientHeight());
  };
  PB->OnScroll = [this](TKXCustomDrawBox *, int, int) {
    FLatDrawer->DrawOptions.SetOriginFromPixels({PB->HPos(), PB->VPos()});
  };
  PB->OnMouseDown = [this](TKXCustomDrawBox *, Qt::MouseButton AButton, Qt::KeyboardModifiers AShift, int X,
                           int Y) { PBMouseDown(AButton, AShift, X, Y); };
  PB->OnMouseMove = [this](TKXCustomDrawBox *, Qt::KeyboardModifiers AShift, int X, int Y) {
    PBMouseMove(AShift, X, Y);
  };
  PB->OnMouseUp = [this](TKXCustomDrawBox *, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
    PBMouseUp();
  };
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
  VTConcepts->header()->setSortIndicator(-1, Qt::AscendingOrder);
  connect(VTConcepts, &QTreeView::doubleClicked, this, [this](const QModelIndex &AIndex) {
    if (AIndex.isValid())
      SelectConceptRow(AIndex.row());
  });
  conceptsLayout->addWidget(VTConcepts);
  PagesConMain->addTab(concepts, Glyph(GList), "Concepts");
  // Only result tabs close; the fixed ones have no close button.
  PagesConMain->setTabsClosable(true);
  for (int i = TabContext; i <= TabConcepts; ++i)
    for (QTabBar::ButtonPosition side : {QTabBar::LeftSide, QTabBar::RightSide})
      if (QWidget *button = PagesConMain->tabBar()->tabButton(i, side)) {
        PagesConMain->tabBar()->setTabButton(i, side, nullptr);
        button->deleteLater();
      }
  connect(PagesConMain, &QTabWidget::tabCloseRequested, this, &TMDIIndepFCALattice::PagesConMainTabClose);
  connect(PagesConMain, &QTabWidget::currentChanged, this, [this](int AIndex) { TabChanged(AIndex); });
  setCentralWidget(PagesConMain);

  PBTimer = new QTimer(this);
  PBTimer->setObjectName("PBTimer");
  PBTimer->setInterval(100);
  connect(PBTimer, &QTimer::timeout, this, &TMDIIndepFCALattice::PBTimerTimer);
}

void TMDIIndepFCALattice::CreateDocks()
{
  auto dock = [this](const QString &AName, const QString &ATitle, Qt::DockWidgetArea AArea) {
    auto *panel = new QDockWidget(ATitle, this);
    panel->setObjectName(AName);
    addDockWidget(AArea, panel);
    return panel;
  };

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
  connect(DPLatNav, &QDockWidget::visibilityChanged, this, [this](bool AVisible) {
    if (AVisible)
      UpdateNavigator();
  });

  DPInitObjAttrs = dock("DPInitObjAttrs", "Initial objects and attributes", Qt::LeftDockWidgetArea);
  auto *split = new QSplitter(Qt::Vertical, DPInitObjAttrs);
  VTAttrs = NewList(split, "VTAttrs", FModels->Attrs, true);
  VTObjs = NewList(split, "VTObjs", FModels->Objs, true);
  DPInitObjAttrs->setWidget(split);
  connect(FModels->Attrs, &TInitialElementsModel::ChecksChanged, this, [this] { ChecksChanged(true); });
  connect(FModels->Objs, &TInitialElementsModel::ChecksChanged, this, [this] { ChecksChanged(false); });
  for (QTreeView *view : {VTAttrs, VTObjs}) {
    const bool attrs = view == VTAttrs;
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
  for (QMenu *menu : {solvers, lattice})
    if (auto *button = qobject_cast<QToolButton *>(BarFile->widgetForAction(menu->menuAction())))
      button->setPopupMode(QToolButton::InstantPopup);
  addToolBar(Qt::TopToolBarArea, BarFile);
  addToolBarBreak(Qt::TopToolBarArea);

  BarCoords = new QToolBar("Coordinates", this);
  BarCoords->setObjectName("BarCoords");
  BarCoords->addWidget(new QLabel("Scale:", BarCoords));
  CBScale = new QComboBox(BarCoords);
  CBScale->setObjectName("CBScale");
  CBScale->setEditable(true);
  CBScale->setInsertPolicy(QComboBox::NoInsert);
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
  CBElemScale->setCurrentIndex(3);
  CBElemScale->setMinimumContentsLength(5);
  BarCoords->addWidget(CBElemScale);
  // A scale is taken when the entry is committed (Return, leaving the box, a list choice), never
  // per keystroke: "1" on the way to "150" would zoom out to 1 %.
  connect(CBScale->lineEdit(), &QLineEdit::editingFinished, this, &TMDIIndepFCALattice::CBScaleChange);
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
  QMenuBar *bar = menuBar();
  bar->setObjectName("TBMenu");
  QMenu *view = bar->addMenu("View");
  FSubMTaskPanes = view->addMenu("Task panes");
  FSubMTaskPanes->setObjectName("SubMTaskPanes");
  auto pane = [this](QDockWidget *APanel, const QString &ACaption) {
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
    PopupDiagPopup();
    PopupDiag->popup(PB->viewport()->mapToGlobal(APos));
  });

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

  PopUpSynEd = new QMenu(this);
  PopUpSynEd->setObjectName("PopUpSynEd");
  PopUpSynEd->addAction(Action("ActSynEdRepAsText"));

  FSubMenuForMM = new QMenu("Concept lattice", this);
  FSubMenuForMM->setObjectName("SubMenuForMM");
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
  InspLattice->AddCheck(global, "Synchronize", true)->SetName("NxCheckBoxItem1");
  IILat_DirEdge = InspLattice->AddCheck(global, "Directed links");
  IILat_CheckShowHints = InspLattice->AddCheck(global, "Show hints");
  IILat_SpinFontSize = InspLattice->AddInteger(global, "Font Size");
  IILat_SpinFontSize->SetRange(1, 200);
  IILat_CheckComplexDraw = InspLattice->AddCheck(global, "Complex Draw");
  TInspectorItem *complex = InspLattice->AddCategory("Complex Draw");
  const char *const groups[3] = {"Normal nodes", "Selected nodes", "Filter & Ideal"};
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
  for (int c = 0; c < 4; ++c)
    IILat_Colors[c] = InspLattice->AddColour(colors, colorCaptions[c], Qt::white);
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
  for (int i = 0; i < 6; ++i)
    IILat_Combos[i]->SetName(comboNames[i]);
  IILat_AntiAlias->SetName("IILat_AntiAlias");
  const char *const colorNames[4] = {"IILat_ColAttrsBK", "IILat_ColObjsBK", "IILat_HLChildren",
                                     "IILat_HLParents"};
  for (int c = 0; c < 4; ++c)
    IILat_Colors[c]->SetName(colorNames[c]);
  connect(InspLattice, &TPropertyInspector::Changed, this, [this] { InspLatticeChange(); });
}

// ---------------------------------------------------------------------------------------------
// Overrides of the child window base

int TMDIIndepFCALattice::SideBarIInd()
{
  return TMDIChildBase::SideBarIInd();
}
int TMDIIndepFCALattice::SideBarCategory()
{
  return 1;
}
QMenu *TMDIIndepFCALattice::MainMenuItem()
{
  return FSubMenuForMM;
}
QMenu *TMDIIndepFCALattice::MenuTaskPanes()
{
  return FSubMTaskPanes;
}
QMenu *TMDIIndepFCALattice::MenuToolbars()
{
  return FSubMToolbars;
}

QString TMDIIndepFCALattice::StatusText() const
{
  const TKXLattice &lat = *FLattice;
  return QStringLiteral("Objects - %1 (Selected - %2), Attributes - %3 (Selected - %4), Concepts - %5")
      .arg(lat.InitialContext().ObjsCount())
      .arg(lat.FormalContext().ObjsCount())
      .arg(lat.InitialContext().AttrsCount())
      .arg(lat.FormalContext().AttrsCount())
      .arg(lat.VertexCount());
}

void TMDIIndepFCALattice::UpdateSB()
{
  TMDIChildBase::UpdateSB();
  if (MainHost())
    MainHost()->SetItemCountText(StatusText());
}

// ---------------------------------------------------------------------------------------------
// Context workflows

template <class F>
bool TMDIIndepFCALattice::Guarded(F AWork)
{
  try {
    AWork();
    return true;
  } catch (const std::exception &e) {
    ShowErrorMsg(QString::fromStdString(e.what()), "Error");
  } catch (...) {
    ShowErrorMsg("Unknown error", "Error");
  }
  return false;
}

void TMDIIndepFCALattice::BuildSequence(const TBuild &ABuild, bool AGenerate)
{
  ABuild.Progress(1, 6);
  if (AGenerate)
    FLattice->Generate();
  ABuild.Progress(3, 6);
  FillVTs();
  ABuild.Progress(4, 6);
  UpdateContextGrid();
  ABuild.Progress(6, 6);
}

void TMDIIndepFCALattice::ActOpenExecute()
{
  if (FBuilding || !Services().damDialogs)
    return;
  TFileDialog &dialog = Services().damDialogs->OpenDMatrix;
  if (!dialog.Execute())
    return;
  OpenContext(dialog.FileName, dialog.FilterIndex);
}

bool TMDIIndepFCALattice::OpenContext(const QString &AFileName, int AFilterIndex)
{
  TBuild build(*this);
  if (!build.Started())
    return false;
  const TContextFileType kind = AFilterIndex == 2 ? CFT_CSV : CFT_CXT;
  const bool generated = FLattice->ReadyLat();
  if (!Guarded([&] { FLattice->LoadConFromFile(AFileName.toStdString(), kind); }))
    return false;
  Rename("FCA Lattice from \"" + AFileName + "\"");
  if (!Guarded([&] { BuildSequence(build, !generated); }))
    return false;
  LogEvent("Lattice \"" + windowTitle() + "\" loads context from " + AFileName);
  return true;
}

bool TMDIIndepFCALattice::SaveContext(const QString &AFileName)
{
  return Guarded([&] { FLattice->SaveConToFile(AFileName.toStdString()); });
}

void TMDIIndepFCALattice::ActSaveExecute()
{
  if (FBuilding || !Services().damDialogs)
    return;
  TFileDialog &dialog = Services().damDialogs->SaveDMatrix;
  if (dialog.Execute())
    SaveContext(dialog.FileName);
}

void TMDIIndepFCALattice::ActNewContextExecute()
{
  if (FBuilding)
    return;
  TFrmSolverParams dialog(this);
  TSPIntParam *objs =
      dialog.AddIntegerParam("ObjsCount", "Objects Count", "Number of objects in context", 10);
  TSPIntParam *attrs =
      dialog.AddIntegerParam("AttrsCount", "Attributes Count", "Number of attributes in context", 10);
  TSPCheckParam *filled = dialog.AddCheckParam("IsFilled", "Fill context", QString(), true);
  TSPFloatParam *density = dialog.AddFloatParam("Density", "Density of context", "Density of context", 0.15);
  if (ModalDialogs().Exec(dialog) != QDialog::Accepted)
    return;
  // Negative counts make no context; the generator takes them as empty.
  const int32_t objsCount = std::max(0, objs->Value());
  const int32_t attrsCount = std::max(0, attrs->Value());
  const double dens = filled->Value() ? density->Value() : 0;
  TBuild build(*this);
  if (!build.Started())
    return;
  const bool generated = FLattice->ReadyLat();
  if (!Guarded([&] { FLattice->GenerateRandomContext(objsCount, attrsCount, dens); }))
    return;
  Rename(QStringLiteral("FCA Lattice from handmade context(%1 x %2)").arg(objsCount).arg(attrsCount));
  if (Guarded([&] { BuildSequence(build, !generated); }))
    LogEvent("Lattice \"" + windowTitle() + "\" generate initial context");
  PagesConMain->setCurrentIndex(TabContext);
  GridTable->setFocus();
}

void TMDIIndepFCALattice::SetContext(const TKXContext &ACon, const TIntSet *AAttrsSet,
                                     const TIntSet *AObjsSet)
{
  TBuild build(*this);
  if (!build.Started())
    return;
  const bool generated = FLattice->ReadyLat();
  const bool loaded = Guarded([&] {
    if (AAttrsSet && AObjsSet)
      FLattice->LoadAsSubContext(ACon, *AAttrsSet, *AObjsSet);
    else
      FLattice->LoadAsContext(ACon);
  });
  if (!loaded)
    return;
  if (Guarded([&] { BuildSequence(build, !generated); }))
    LogEvent("Lattice \"" + windowTitle() + "\" takes new context");
}

void TMDIIndepFCALattice::BuildSublattice(bool AWith)
{
  if (FBuilding || !FLattice->ReadyInitCon())
    return;
  const TKXContext &con = FLattice->InitialContext();
  TIntSet selected;
  for (int row : SelectedRows(VTAttrs))
    selected.Include(row);
  TIntSet objs = con.GenCommonObjs(selected);
  if (AWith && objs.IsEmpty()) {
    ShowPlainMessage("Empty set of objects with attributes " +
                     QString::fromStdString(IntSetToShortText(selected)));
    return;
  }
  if (!AWith) {
    TIntSet all;
    all.FillFromZero(con.ObjsCount());
    all.Difference(objs);
    objs = std::move(all);
  }
  const TIntSet attrs = con.GenOccurringAttrs(objs);
  auto *window = CreateChild<TMDIIndepFCALattice>();
  window->Rename((AWith ? "Sublattice - Closure of " : "Sublattice - Negation of closure of ") +
                 QString::fromStdString(IntSetToShortText(attrs)));
  window->SetContext(con, &attrs, &objs);
}

void TMDIIndepFCALattice::ActSimpleAttrsQueryExecute()
{
  BuildSublattice(true);
}
void TMDIIndepFCALattice::ActSimpleAttrsNonQueryExecute()
{
  BuildSublattice(false);
}

void TMDIIndepFCALattice::LatticeChanged()
{
  // Nothing below may keep a concept of the lattice that was: rows are indices looked up again,
  // the selected concept's lists are emptied and the navigator shows no concept.
  FModels->LatticeChanged();
  NodeUnderMouse = -1;
  FDragging = false;
  FLayoutFresh = true;
  FAppliedAttrs = FLattice->SubAttrs();
  FAppliedObjs = FLattice->SubObjs();
  Action("ActSaveLat")->setEnabled(FLattice->ReadyLat());
  UpdateScriptActions();
  ViewConcept(nullptr);
  UpdateNavigator();
  UpdateFindActions();
}

void TMDIIndepFCALattice::ChecksChanged(bool AAttrs)
{
  if (FRestoringChecks)
    return;
  TBuild build(*this);
  if (!build.Started()) {
    RestoreChecks(AAttrs);
    return;
  }
  Guarded([&] {
    FLattice->ChangeContext(
        [&build](int32_t ACurrent, int32_t AMaximum) { build.Progress(ACurrent, AMaximum); });
    UpdateContextGrid();
  });
  UpdateFindActions();
}

void TMDIIndepFCALattice::RestoreChecks(bool AAttrs)
{
  TInitialElementsModel *model = AAttrs ? FModels->Attrs : FModels->Objs;
  const std::vector<int32_t> &applied = AAttrs ? FAppliedAttrs : FAppliedObjs;
  FRestoringChecks = true;
  std::vector<int> all(size_t(model->rowCount()));
  for (size_t i = 0; i < all.size(); ++i)
    all[i] = int(i);
  model->SetChecks(all, CO_Uncheck);
  model->SetChecks(std::vector<int>(applied.begin(), applied.end()), CO_Check);
  FRestoringChecks = false;
  (AAttrs ? FLattice->SubAttrs() : FLattice->SubObjs()) = applied;
}

void TMDIIndepFCALattice::ApplyCheckAction(bool AAttrs, int AOp)
{
  const std::vector<int> rows = SelectedRows(AAttrs ? VTAttrs : VTObjs);
  // No selected row changes no check, and must not cost a rebuild.
  if (FBuilding || rows.empty())
    return;
  (AAttrs ? FModels->Attrs : FModels->Objs)->SetChecks(rows, TCheckOp(AOp));
}

void TMDIIndepFCALattice::FillVTs()
{
  FModels->FillVTs();
  UpdateFindActions();
}

void TMDIIndepFCALattice::UpdateFindActions()
{
  for (bool attrs : {true, false}) {
    QTreeView *view = attrs ? VTAttrs : VTObjs;
    TInitialElementsModel *model = attrs ? FModels->Attrs : FModels->Objs;
    const QModelIndex current = view->currentIndex();
    Action(attrs ? "ActFindAttr" : "ActFindObj")
        ->setEnabled(current.isValid() && model->IsChecked(current.row()));
  }
}

void TMDIIndepFCALattice::FindElement(bool AAttrs)
{
  if (FBuilding)
    return;
  const QModelIndex current = (AAttrs ? VTAttrs : VTObjs)->currentIndex();
  if (!current.isValid())
    return;
  const std::vector<int32_t> &subs = AAttrs ? FLattice->SubAttrs() : FLattice->SubObjs();
  const auto found = std::find(subs.begin(), subs.end(), int32_t(current.row()));
  if (found == subs.end())
    return;
  const int32_t sub = int32_t(found - subs.begin());
  const int32_t target = AAttrs ? FLattice->FindConceptByAttr(sub) : FLattice->FindConceptByObj(sub);
  if (target < 0 || target == FLatDrawer->SelectedVertex())
    return;
  FLatDrawer->SetSelectedVertex(target);
  ViewCurrentConcept();
  UpdateView();
}

void TMDIIndepFCALattice::ActFindAttrExecute()
{
  FindElement(true);
}
void TMDIIndepFCALattice::ActFindObjExecute()
{
  FindElement(false);
}

// ---------------------------------------------------------------------------------------------
// Lists, panels and grid

void TMDIIndepFCALattice::UpdateConceptsList()
{
  FModels->Concepts->UpdateConceptsList();
}

void TMDIIndepFCALattice::UpdateContextGrid()
{
  FModels->Grid->UpdateContextGrid();
  UpdateConceptsList();
  ViewCurrentConcept();
  // The lattice's change has just laid the diagram out; a second layout of a large lattice
  // would only cost time and give the same places.
  if (!FLayoutFresh)
    FLatDrawer->GenLayout();
  FLayoutFresh = false;
  PB->SetSize(QSize(FLatDrawer->DrawOptions.FMaxPixels.X, FLatDrawer->DrawOptions.FMaxPixels.Y));
  UpdateSB();
  UpdateView();
}

void TMDIIndepFCALattice::ViewConcept(const TKXConcept *AC, int ARow)
{
  FModels->NodeAttrs->ViewConcept(AC);
  FModels->NodeObjs->ViewConcept(AC);
  VTConcepts->selectionModel()->clearCurrentIndex();
  if (!AC)
    return;
  const int row = ARow >= 0 ? ARow : FModels->Concepts->RowOfConcept(AC->Index);
  if (row < 0)
    return;
  const QModelIndex index = FModels->Concepts->index(row, 0);
  VTConcepts->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                           QItemSelectionModel::Rows);
  VTConcepts->scrollTo(index);
}

void TMDIIndepFCALattice::ViewCurrentConcept()
{
  ViewConcept(FLatDrawer->SelectedConcept());
  UpdateNavigator();
}

void TMDIIndepFCALattice::UpdateNavigator()
{
  if (!DPLatNav->isVisible())
    return;
  const TNavigatorView view = NavigatorView(FLatDrawer->SelectedConcept());
  HeaderParents->clear();
  HeaderChildren->clear();
  if (!view.HasConcept) {
    // Nothing of a concept that is no longer selected (or no longer exists) stays on show.
    HeaderCurIntent->setText("Intent");
    HeaderCurExtent->setText("Extent");
    for (QLabel *label : {HeaderCurIntentNames, HeaderCurExtentNames}) {
      label->clear();
      label->setToolTip(QString());
    }
    return;
  }
  HeaderCurIntent->setText(view.IntentCaption);
  HeaderCurExtent->setText(view.ExtentCaption);
  HeaderCurIntentNames->setText(view.IntentNames);
  HeaderCurExtentNames->setText(view.ExtentNames);
  HeaderCurIntentNames->setToolTip(view.IntentNames);
  HeaderCurExtentNames->setToolTip(view.ExtentNames);
  HeaderParents->addItems(view.Parents);
  HeaderChildren->addItems(view.Children);
}

void TMDIIndepFCALattice::SelectNeighbour(QListWidgetItem *AItem)
{
  if (FBuilding || !AItem)
    return;
  const int32_t target = NeighbourConcept(*FLattice, AItem->text());
  if (target < 0)
    return;
  FLatDrawer->SetSelectedVertex(target);
  UpdateView();
  ViewCurrentConcept();
}

void TMDIIndepFCALattice::SelectConceptRow(int ARow)
{
  if (FBuilding)
    return;
  const int32_t target = FModels->Concepts->ConceptIndex(ARow);
  if (target < 0)
    return;
  FLatDrawer->SetSelectedVertex(target);
  UpdateView();
  ViewConcept(FLatDrawer->SelectedConcept(), ARow);
  UpdateNavigator();
}

void TMDIIndepFCALattice::ActConceptsResetExecute()
{
  if (FBuilding)
    return;
  FModels->Concepts->ResetProperties();
}

void TMDIIndepFCALattice::ActSelectAttrForPlusExecute()
{
  if (GridTable->currentIndex().isValid())
    FModels->Grid->SetAttrPlus(GridTable->currentIndex().column());
}

void TMDIIndepFCALattice::ActSelectAttrForMinusExecute()
{
  if (GridTable->currentIndex().isValid())
    FModels->Grid->SetAttrMinus(GridTable->currentIndex().column());
}

// ---------------------------------------------------------------------------------------------
// Line diagram

void TMDIIndepFCALattice::UpdateView()
{
  PB->ManualUpdateBuffer();
}

void TMDIIndepFCALattice::ScheduleUpdateView()
{
  // A large diagram takes long to paint: the moves and clicks that queue up meanwhile share the
  // next paint instead of each asking for one.
  if (FUpdatePending)
    return;
  FUpdatePending = true;
  QTimer::singleShot(0, this, [this] {
    FUpdatePending = false;
    UpdateView();
  });
}

void TMDIIndepFCALattice::RePaintPB()
{
  if (FLattice->ReadyLat())
    UpdateView();
}

void TMDIIndepFCALattice::BufferUpdate(QImage &ABuffer, int AXShift, int AYShift)
{
  if (FBuilding || FLatDrawer->IsDisabled()) {
    ABuffer.fill(Qt::white);
    return;
  }
  if (&ABuffer == &PB->Buffer()) {
    FLatDrawer->DrawToCanvas(FPBCanvas.get(), AXShift, AYShift);
    return;
  }
  TKXPainterCanvas canvas(&ABuffer);
  FLatDrawer->DrawToCanvas(&canvas, AXShift, AYShift);
  FLatDrawer->SetDestinationCanvas(FPBCanvas.get());
}

void TMDIIndepFCALattice::TabChanged(int AIndex)
{
  UpdateTabCloseButtons();
  if (AIndex == TabLineDiagram && !FBuilding) {
    FLatDrawer->Enable();
    UpdateView();
  } else {
    FLatDrawer->Disable();
  }
}

void TMDIIndepFCALattice::PBMouseDown(Qt::MouseButton AButton, Qt::KeyboardModifiers AShift, int X, int Y)
{
  if (FBuilding)
    return;
  mstate = AShift;
  PBTimer->start();
  if (AButton != Qt::LeftButton)
    return;
  if (AShift & Qt::ShiftModifier) {
    const int reper = FLatDrawer->VertexUnderMouse(X, Y);
    if (reper != FLatDrawer->ReperVertex()) {
      FLatDrawer->SetReperVertex(reper);
      ScheduleUpdateView();
    }
    return;
  }
  const int previous = FLatDrawer->SelectedVertex();
  FLatDrawer->DeSelectAllVertices();
  const int hit = FLatDrawer->VertexUnderMouseWithOffset(X, Y, mx, my, dx, dy);
  FLatDrawer->SetSelectedVertex(hit);
  FDragging = hit >= 0;
  if (FLatDrawer->SelectedVertex() != previous)
    ScheduleUpdateView();
  ViewCurrentConcept();
}

void TMDIIndepFCALattice::PBMouseMove(Qt::KeyboardModifiers AShift, int X, int Y)
{
  if (FBuilding || !FLattice->ReadyLat())
    return;
  const int selected = FLatDrawer->SelectedVertex();
  if (FDragging && !(AShift & Qt::ShiftModifier) && selected >= 0) {
    const int nx = std::clamp(X - dx, 1, std::max(1, FLatDrawer->Width() - 1));
    const int ny = std::clamp(Y - dy, 1, std::max(1, FLatDrawer->Height() - 1));
    if (nx == mx && ny == my)
      return;
    mx = nx;
    my = ny;
    const TLatticeDrawOpts &o = FLatDrawer->DrawOptions;
    FLatDrawer->SetVXcoords(selected, float(nx) * o.FScalingFactor.X / o.FScale - o.FOrigin.X);
    FLatDrawer->SetVYcoords(selected, float(ny) * o.FScalingFactor.Y / o.FScale - o.FOrigin.Y);
    ScheduleUpdateView();
    return;
  }
  mx = X;
  my = Y;
  if (!FLatDrawer->DrawOptions.FIsShowHints)
    return;
  QString hint;
  if (const TKXConcept *c = FLatDrawer->ConceptUnderMouse(X, Y))
    hint = "Attrs: " + QString::fromStdString(c->AttrsNamesToString()) +
           "\r\n\r\nObjs: " + QString::fromStdString(c->ObjsNamesToString());
  PB->viewport()->setToolTip(hint);
}

void TMDIIndepFCALattice::PBMouseUp()
{
  PBTimer->stop();
  FDragging = false;
  if (!FBuilding)
    ScheduleUpdateView();
}

void TMDIIndepFCALattice::PBTimerTimer()
{
  if (FBuilding)
    return;
  QPoint offset = PB->OffsetXY();
  bool moved = false;
  if (PB->ClientWidth() < PB->HSize()) {
    if (mx < 7) {
      offset.rx() += PB->HSize() / 64;
      moved = true;
    } else if (mx > PB->ClientWidth() - 7) {
      offset.rx() -= PB->HSize() / 64;
      moved = true;
    }
  }
  if (PB->ClientHeight() < PB->VSize()) {
    if (my < 7) {
      offset.ry() += PB->VSize() / 64;
      moved = true;
    } else if (my > PB->ClientHeight() - 7) {
      offset.ry() -= PB->VSize() / 64;
      moved = true;
    }
  }
  if (moved)
    PB->SetOffsetXY(offset);
}

void TMDIIndepFCALattice::PopupDiagPopup()
{
  NodeUnderMouse = FBuilding ? -1 : FLatDrawer->VertexUnderMouse(mx, my);
  Action("ActSetFilter")->setText(NodeUnderMouse >= 0 ? "Set Filter & Ideal" : "Remove Filter & Ideal");
}

void TMDIIndepFCALattice::ActSetFilterExecute()
{
  if (FBuilding)
    return;
  FLatDrawer->SetReperVertex(NodeUnderMouse);
  UpdateView();
}

void TMDIIndepFCALattice::ActRedrawExecute()
{
  if (FBuilding || !FLattice->ReadyLat())
    return;
  FLatDrawer->GenLayout();
  UpdateView();
}

void TMDIIndepFCALattice::ApplyScale(double AScale)
{
  TLatticeDrawOpts &o = FLatDrawer->DrawOptions;
  const double page = std::max(
      {double(o.FMaxCoords.X) / o.FScalingFactor.X, double(o.FMaxCoords.Y) / o.FScalingFactor.Y, 1.0});
  double scale = std::clamp(AScale, MinScale, std::min(MaxScale, MaxPagePixels / page));
  if (!std::isfinite(scale))
    scale = o.FScale;
  o.SetScale(float(scale));
  PB->SetSize(QSize(o.FMaxPixels.X, o.FMaxPixels.Y));
  UpdateView();
}

void TMDIIndepFCALattice::ShowScaleText()
{
  CBScale->setEditText(QLocale().toString(double(FLatDrawer->DrawOptions.FScale) * 100, 'f', 3) + "%");
}

void TMDIIndepFCALattice::ActCoordsPlusExecute()
{
  ApplyScale(double(FLatDrawer->DrawOptions.FScale) * 1.25);
}
void TMDIIndepFCALattice::ActCoordsMinusExecute()
{
  ApplyScale(double(FLatDrawer->DrawOptions.FScale) * 0.85);
}

void TMDIIndepFCALattice::ActCoordsWindowExecute()
{
  const TLatticeDrawOpts &o = FLatDrawer->DrawOptions;
  const double w = std::max(1, PB->ClientWidth());
  const double h = std::max(1, PB->ClientHeight());
  const double W = std::max(1, o.FMaxPixels.X);
  const double H = std::max(1, o.FMaxPixels.Y);
  ApplyScale((w / h > W / H ? h / H : w / W) * double(o.FScale));
  ShowScaleText();
}

void TMDIIndepFCALattice::CBScaleChange()
{
  const QSignalBlocker block(CBScale);
  QString text = CBScale->currentText();
  text = text.left(text.indexOf('(') >= 0 ? text.indexOf('(') : text.size());
  text.remove('%');
  text.remove(' ');
  if (text.isEmpty())
    return;
  bool ok = false;
  double value = QLocale().toDouble(text, &ok);
  if (!ok)
    value = -1;
  value = double(float(value));
  const double scale = value < 1 || value > 400 ? double(FLatDrawer->DrawOptions.FScale) : value / 100;
  ApplyScale(scale);
  ShowScaleText();
}

void TMDIIndepFCALattice::CBElemScaleChange()
{
  const QSignalBlocker block(CBElemScale);
  QString text = CBElemScale->currentText();
  text.remove('%');
  text.remove(' ');
  if (text.isEmpty())
    return;
  bool ok = false;
  int value = text.toInt(&ok);
  if (!ok)
    value = -1;
  TLatticeDrawOpts &o = FLatDrawer->DrawOptions;
  if (value < 1 || value > 500)
    value = int(RoundHalfEven(double(o.FElemScale) * 100));
  else
    o.FElemScale = float(value / 100.0);
  CBElemScale->setEditText(QString::number(value) + "%");
  o.RecalcElementsScale();
  UpdateView();
}

void TMDIIndepFCALattice::InitLineDiagramParams()
{
  const TLatticeDrawOpts &o = FLatDrawer->DrawOptions;
  QStringList styles;
  FillNodeReprNames(styles);
  InspLattice->BeginUpdate();
  for (TInspectorItem *combo : IILat_Combos)
    combo->SetChoices(styles);
  IILat_SpinMaxX->SetFloat(o.FMaxCoords.X);
  IILat_SpinMaxY->SetFloat(o.FMaxCoords.Y);
  IILat_DirEdge->SetChecked(o.FIsDirEdges);
  IILat_CheckShowHints->SetChecked(o.FIsShowHints);
  IILat_SpinFontSize->SetInteger(int(std::lround(o.FFontSize)));
  IILat_CheckComplexDraw->SetChecked(!o.FIsSimpleDraw);
  const TLatticeNodeRepr reprs[6] = {o.FNormalNodeAttrsRepr,   o.FNormalNodeObjsRepr,
                                     o.FSelectedNodeAttrsRepr, o.FSelectedNodeObjsRepr,
                                     o.FFilterNodeAttrsRepr,   o.FFilterNodeObjsRepr};
  for (int i = 0; i < 6; ++i)
    IILat_Combos[i]->SetItemIndex(int(reprs[i]));
  IILat_AntiAlias->SetChecked(o.FIsAntiAliased);
  const TColor colors[4] = {o.FCAttrsBK, o.FCObjsBK, o.FCChildrenHL, o.FCParentsHL};
  for (int c = 0; c < 4; ++c)
    IILat_Colors[c]->SetColour(QColorFromColor(colors[c]));
  InspLattice->EndUpdate();
}

void TMDIIndepFCALattice::InspLatticeChange()
{
  if (FBuilding)
    return;
  TLatticeDrawOpts &o = FLatDrawer->DrawOptions;
  o.FMaxCoords = {float(IILat_SpinMaxX->AsFloat()), float(IILat_SpinMaxY->AsFloat())};
  o.RecalcScale();
  o.FIsDirEdges = IILat_DirEdge->Checked();
  o.FIsShowHints = IILat_CheckShowHints->Checked();
  o.FFontSize = float(IILat_SpinFontSize->AsInteger());
  o.FIsSimpleDraw = !IILat_CheckComplexDraw->Checked();
  TLatticeNodeRepr *reprs[6] = {&o.FNormalNodeAttrsRepr,  &o.FNormalNodeObjsRepr,  &o.FSelectedNodeAttrsRepr,
                                &o.FSelectedNodeObjsRepr, &o.FFilterNodeAttrsRepr, &o.FFilterNodeObjsRepr};
  for (int i = 0; i < 6; ++i) {
    const int index = IILat_Combos[i]->ItemIndex();
    if (index >= 0 && index < LatticeNodeReprCount)
      *reprs[i] = TLatticeNodeRepr(index);
  }
  o.FIsAntiAliased = IILat_AntiAlias->Checked();
  TColor *colors[4] = {&o.FCAttrsBK, &o.FCObjsBK, &o.FCChildrenHL, &o.FCParentsHL};
  for (int c = 0; c < 4; ++c)
    *colors[c] = ColorFromQColor(IILat_Colors[c]->Colour());
  PB->SetSize(QSize(o.FMaxPixels.X, o.FMaxPixels.Y));
  o.CalcLightColors();
  UpdateView();
}

// ---------------------------------------------------------------------------------------------
// Result tabs, rules and implications, saving the lattice, reports

bool TMDIIndepFCALattice::IsFixedTab(int AIndex) const
{
  return AIndex >= TabContext && AIndex <= TabConcepts;
}

void TMDIIndepFCALattice::UpdateTabCloseButtons()
{
  QTabBar *bar = PagesConMain->tabBar();
  for (int i = 0; i < bar->count(); ++i)
    if (QWidget *button = bar->tabButton(i, QTabBar::RightSide))
      button->setVisible(i == bar->currentIndex() && !IsFixedTab(i));
}

QsciScintilla *TMDIIndepFCALattice::AddResultTab(const QString &ACaption, bool AWithReportMenu)
{
  QsciScintilla *editor = NewResultEditor(PagesConMain);
  editor->setObjectName("ResultEditor");
  if (AWithReportMenu) {
    editor->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(editor, &QWidget::customContextMenuRequested, this, [this, editor](const QPoint &APos) {
      PopUpSynEdPopup(editor);
      PopUpSynEd->popup(editor->viewport()->mapToGlobal(APos));
    });
  }
  PagesConMain->addTab(editor, ACaption);
  UpdateTabCloseButtons();
  return editor;
}

void TMDIIndepFCALattice::PagesConMainTabClose(int AIndex)
{
  if (IsFixedTab(AIndex) || AIndex >= PagesConMain->count())
    return;
  QWidget *sheet = PagesConMain->widget(AIndex);
  PagesConMain->removeTab(AIndex);
  // The request may come from the tab's own close button, still inside its click.
  sheet->deleteLater();
}

void TMDIIndepFCALattice::PopUpSynEdPopup(QsciScintilla *AEditor)
{
  FSynEdTarget = AEditor;
}

void TMDIIndepFCALattice::RunResults(bool ARules)
{
  if (FBuilding)
    return;
  TFrmSolverParams dialog(this);
  if (ARules)
    dialog.setWindowTitle("Parameters (Association rules)");
  TSPIntParam *count =
      ARules ? dialog.AddIntegerParam("MinSupp", "Minimum support", "Minimum support (absolute)", 1)
             : dialog.AddIntegerParam("IterCount", "Iterations Count", "Count of iterations of algorithm",
                                      200000);
  TSPCheckParam *indices =
      dialog.AddCheckParam("IsIndices", "Output indices", "Output indices of Attributes/Objects", false);
  TSPCheckParam *toFile =
      dialog.AddCheckParam("IsFile", "Output to file", "Write rules to file instead of editor", false);
  if (ModalDialogs().Exec(dialog) != QDialog::Accepted)
    return;

  TResultJob job(*FLattice, indices->Value());
  QString fileName;
  if (toFile->Value()) {
    if (!Services().damDialogs || !Services().damDialogs->SaveDTxt.Execute())
      return;
    fileName = Services().damDialogs->SaveDTxt.FileName;
    if (!job.OpenFile(fileName)) {
      ShowErrorMsg("Cannot create file " + QDir::toNativeSeparators(fileName), "Error", job.ErrorString());
      return;
    }
  }
  TWindowBusy busy(*this, FBuilding);
  if (!busy.Started())
    return;
  QPointer<QsciScintilla> editor;
  if (!toFile->Value())
    editor = AddResultTab(ARules ? "Association rules" : "Implications Basis", false);

  const bool done = Guarded([&] {
    if (ARules) {
      // Every cover pair is offered at most once: their number bounds the progress.
      qint64 pairs = 0;
      for (const auto &c : FLattice->Concepts)
        pairs += qint64(c->Children.size());
      const int scale = pairs > INT_MAX ? int(pairs / INT_MAX + 1) : 1;
      qint64 offered = 0;
      WalkAssociationRules(
          *FLattice,
          [&](const TKXConcept &AUpper, const TKXConcept &ALower) {
            if (toFile->Value())
              job.WriteRuleToFile(AUpper, ALower);
            else
              job.AddRuleToTab(AUpper, ALower);
            if (++offered % 4096 == 0)
              busy.Progress(int(offered / scale), int(pairs / scale));
          },
          count->Value());
    } else {
      ApproxImplicationBasis(
          FLattice->FormalContext(),
          [&](const TImplication &AImpl) {
            if (toFile->Value())
              job.WriteImplicationToFile(AImpl);
            else
              job.AddImplicationToTab(AImpl);
          },
          count->Value());
    }
  });
  if (toFile->Value()) {
    if (done && !job.CommitFile())
      ShowErrorMsg("Cannot write file " + QDir::toNativeSeparators(fileName), "Error", job.ErrorString());
    return;
  }
  // The tab may have been closed while the progress let events through.
  if (editor) {
    SetResultEditorText(editor, job.TabText());
    PagesConMain->setCurrentWidget(editor);
  }
}

void TMDIIndepFCALattice::ActAssRulesExecute()
{
  RunResults(true);
}
void TMDIIndepFCALattice::ActImplBasisApprExecute()
{
  RunResults(false);
}

void TMDIIndepFCALattice::ActSaveLatExecute()
{
  if (FBuilding || !FLattice->ReadyLat() || !Services().damDialogs)
    return;
  TFileDialog &dialog = Services().damDialogs->SaveDGraph;
  if (!dialog.Execute())
    return;
  if (dialog.FilterIndex - 1 == LFT_EMF) {
    if (!FLatDrawer->SaveToEMF(dialog.FileName))
      ShowErrorMsg("Cannot write file " + QDir::toNativeSeparators(dialog.FileName), "Error");
    return;
  }
  Guarded([&] { FLattice->SaveLatToFile(dialog.FileName.toStdString(), LFT_XGMML); });
}

template <class F>
void TMDIIndepFCALattice::AddToReport(F AAdd)
{
  if (FBuilding)
    return;
  TMDIReport *report = SideBarSelectReport();
  if (!report)
    return;
  AAdd(report->GetEditor());
  report->UpdateReport();
}

void TMDIIndepFCALattice::ActConRepAsMatExecute()
{
  AddToReport([this](QTextEdit *AEditor) {
    AddContextMatrixTable(AEditor, FLattice->FormalContext(), windowTitle());
  });
}

void TMDIIndepFCALattice::ActConRepAsXMLExecute()
{
  AddToReport([this](QTextEdit *AEditor) {
    AppendReportText(AEditor, QString::fromStdString(FLattice->FormalContext().AsXML()));
  });
}

void TMDIIndepFCALattice::ActLatRepAsXMLExecute()
{
  AddToReport(
      [this](QTextEdit *AEditor) { AppendReportText(AEditor, QString::fromStdString(FLatDrawer->AsXML())); });
}

void TMDIIndepFCALattice::ActLatRepAsPictVectorExecute()
{
  // A rich-text document holds no metafile: the same drawing goes in as a picture at print
  // resolution.
  AddToReport(
      [this](QTextEdit *AEditor) { AppendReportPicture(AEditor, FLatDrawer->AsImage(300), windowTitle()); });
}

void TMDIIndepFCALattice::ActSynEdRepAsTextExecute()
{
  const QPointer<QsciScintilla> editor = FSynEdTarget;
  if (!editor)
    return;
  AddToReport([&editor](QTextEdit *AEditor) {
    // The report choice lets events through; the editor may be gone by now.
    AppendReportText(AEditor, editor ? editor->selectedText() : QString());
  });
}

namespace {

// The drawer's layout run through a lattice script module.
class TLayoutScriptModule : public ILatticeLayoutScript {
public:
  explicit TLayoutScriptModule(TDMDWSLattice &AModule) : FModule(AModule) {}
  void SetLayoutData(TKXLattice *ALat, std::vector<std::unique_ptr<TKXConcept>> *AConcepts,
                     TKXConcept *AFocused, float AXRange, float AYRange) override
  {
    FModule.Lat = ALat;
    FModule.LatConcepts = AConcepts;
    FModule.FocusedConcept = AFocused;
    FModule.LatXRange = AXRange;
    FModule.LatYRange = AYRange;
  }
  void PrepareForExecution() override { FModule.PrepareForExecution(); }
  void ExecuteScript(const QString &AScript) override { FModule.ExecuteScript(AScript); }
  void FinalizeAfterExecution() override { FModule.FinalizeAfterExecution(); }

private:
  TDMDWSLattice &FModule;
};

} // namespace

void TMDIIndepFCALattice::UpdateScriptActions()
{
  const bool ready = FLattice->ReadyLat();
  for (const char *name : {"ActCCInds", "ActConceptsProp", "ActRedrawByScript"})
    Action(name)->setEnabled(ready);
}

int TMDIIndepFCALattice::ChooseScript(TScriptType AType, TDMDWSBase &AModule)
{
  if (FBuilding || !FLattice->ReadyLat())
    return -1;
  if (!Services().ScriptDB) {
    ShowErrorMsg("The script store is not open", "Error");
    return -1;
  }
  AModule.Init(Services().FrmDWSScript ? Services().FrmDWSScript->MsgEdit() : nullptr);
  int id = -1;
  // The store may fail to list or load the scripts: then nothing is chosen.
  Guarded([&] { id = Services().ScriptDB->SelectFromDialog(AType, &AModule); });
  return id;
}

template <class F>
bool TMDIIndepFCALattice::RunScript(TDMDWSBase &AModule, F ARun)
{
  bool done = false;
  {
    // While the script runs, events still come through (the Stop window): the window takes no
    // input, neither it nor the program closes, and nothing else starts.
    TWindowBusy busy(*this, FBuilding);
    if (!busy.Started())
      return false;
    done = Guarded(ARun);
  }
  // Scripts write concepts' places and properties directly, also when they fail.
  FLatDrawer->PictureChanged();
  if (!done)
    return true;
  if (Services().ScriptDB && Services().ScriptDB->IsAutoLoadScriptViewer() && Services().FrmDWSScript) {
    Services().FrmDWSScript->show();
    Services().FrmDWSScript->raise();
  } else if (!AModule.LastErrors.isEmpty()) {
    ShowErrorMsg("ScriptError", "Error", AModule.LastErrors);
  }
  return true;
}

void TMDIIndepFCALattice::ActCCIndsExecute()
{
  TDMDWSLatticeProp module;
  const int id = ChooseScript(ST_LatticeTextPro, module);
  if (id < 0)
    return;
  if (FBuilding || (MainHost() && MainHost()->IsBusy()))
    return;
  QString caption;
  if (!Guarded([&] { caption = Services().ScriptDB->GetScriptNameById(id); }))
    return;
  QsciScintilla *editor = AddResultTab(caption, true);
  TScintillaTextEdit report(editor);
  RunScript(module, [&] {
    module.Lat = FLattice.get();
    module.LatConcepts = &FLattice->Concepts;
    module.SynEd = &report;
    module.ExecuteBound(Services().ScriptDB->GetScriptById(id));
  });
  PagesConMain->setCurrentWidget(editor);
}

void TMDIIndepFCALattice::ActConceptsPropExecute()
{
  TDMDWSLattice module;
  const int id = ChooseScript(ST_ConceptsProp, module);
  if (id < 0)
    return;
  const bool ran = RunScript(module, [&] {
    module.Lat = FLattice.get();
    module.LatConcepts = &FLattice->Concepts;
    module.LatSubContext = &FLattice->FormalContext();
    module.LatXRange = FLatDrawer->XRange();
    module.LatYRange = FLatDrawer->YRange();
    module.ExecuteBound(Services().ScriptDB->GetScriptById(id));
  });
  if (!ran)
    return;
  UpdateView();
  FModels->Concepts->PropertiesChanged();
  PagesConMain->setCurrentIndex(TabConcepts);
}

void TMDIIndepFCALattice::ActRedrawByScriptExecute()
{
  TDMDWSLattice module;
  const int id = ChooseScript(ST_LatticeDraw, module);
  if (id < 0)
    return;
  TLayoutScriptModule layout(module);
  if (!RunScript(module,
                 [&] { FLatDrawer->GenLayoutByScript(layout, Services().ScriptDB->GetScriptById(id)); }))
    return;
  UpdateView();
  PagesConMain->setCurrentIndex(TabLineDiagram);
}
