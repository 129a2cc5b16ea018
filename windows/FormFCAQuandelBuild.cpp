// The case-report query window's actions, sheets, docks and toolbars, made once when the window is.
#include "windows/FormFCAQuandel.h"
#include "components/KXDrawBox.h"
#include "core/KXBigFCA.h"
#include "core/KXContextFiles.h"
#include "core/KXFeedback.h"
#include "core/KXUtils.h"
#include "platform/IniFile.h"
#include "platform/KXCanvas.h"
#include "platform/PropertyInspector.h"
#include "services/AppServices.h"
#include "services/BusyScope.h"
#include "services/FolderSettings.h"
#include "services/KXLogs.h"
#include "services/KXUtilsUI.h"
#include "services/MainHost.h"
#include "windows/FormIndepLattice.h"
#include "diagram/KXFCALatDraw.h"
#include "windows/KXXMLReports.h"
#include "windows/KXXMLRules.h"
#include "windows/LatticeModels.h"
#include "windows/QuandelModels.h"
#include "windows/WindowServices.h"
#include "windows/damDialogs.h"
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QDockWidget>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QSplitter>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTableView>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>
#include <Qsci/qscilexerxml.h>
#include <Qsci/qsciscintilla.h>
#include <algorithm>
#include <cmath>
#include <optional>

namespace {

QsciScintilla *NewMemo(QWidget *AParent, const QString &AName)
{
  auto *memo = new QsciScintilla(AParent);
  memo->setObjectName(AName);
  memo->setUtf8(true);
  memo->setWrapMode(QsciScintilla::WrapWord);
  memo->setMarginWidth(1, 0);
  return memo;
}

QTreeView *NewTree(QWidget *AParent, const QString &AName, QAbstractItemModel *AModel)
{
  auto *tree = new QTreeView(AParent);
  tree->setObjectName(AName);
  tree->setRootIsDecorated(false);
  tree->setUniformRowHeights(true);
  tree->setTextElideMode(Qt::ElideRight);
  tree->setModel(AModel);
  tree->header()->setStretchLastSection(true);
  return tree;
}

} // namespace

// CreateSheets, CreateDocks and CreateToolbars fetch these actions by name through Action, so this
// has to run before them. Actions that only call a member with no arguments go through bind; the
// others get their own lambdas.
void TMDIQuandelQuery::CreateActions()
{
  // Connects triggered to a member taking no arguments and hands the action back, so a caller can
  // go on to set tooltips on it, as with Next Step.
  auto bind = [this](QAction *AAction, auto AHandler) {
    connect(AAction, &QAction::triggered, this, [this, AHandler] { (this->*AHandler)(); });
    return AAction;
  };
  QAction *open = NewAction("ActBaseOpen", "Open XML Reports DB");
  open->setToolTip("Open XML Reports Base");
  // ActBaseOpenExecute takes a folder argument, so it cannot go through bind; the lambda passes
  // the empty default, which means the reports folder setting, else the folder chooser.
  connect(open, &QAction::triggered, this, [this] { ActBaseOpenExecute(); });
  bind(NewAction("ActBaseReindex", "Reindex XML DB"), &TMDIQuandelQuery::ActBaseReindexExecute);
  bind(NewAction("ActBaseLogin", "Login"), &TMDIQuandelQuery::ActBaseLoginExecute);
  bind(NewAction("ActFileOpen", {}), &TMDIQuandelQuery::ActFileOpenExecute);
  bind(NewAction("ActFileSave", {}), &TMDIQuandelQuery::ActFileSaveExecute);
  // Save All, About, Redraw Ex, the clipboard actions and the rule actions are made disabled and
  // get no handler; toolbars and the diagram bar still place some of them.
  NewAction("ActSaveAll", "Save All")->setEnabled(false);
  QAction *next = bind(NewAction("ActNextStep", "Next Step"), &TMDIQuandelQuery::ActNextStepExecute);
  next->setToolTip("Next Step");
  next->setStatusTip("Execute and go to next step");
  bind(NewAction("ActForward", "Go Forward"), &TMDIQuandelQuery::ActForwardExecute);
  bind(NewAction("ActBack", "Go Back"), &TMDIQuandelQuery::ActBackExecute);
  bind(NewAction("ActShowOntology", "Show Ontology Editor"), &TMDIQuandelQuery::ActShowOntologyExecute);
  connect(NewAction("ActLatNewWin", "Lattice new window"), &QAction::triggered, this,
          [this] { ActLatNewWinExecute(); });
  NewAction("ActAbout", "About")->setEnabled(false);
  QAction *repBack = NewAction("ActRepBack", "Previous report");
  repBack->setIcon(style()->standardIcon(QStyle::SP_ArrowBack));
  connect(repBack, &QAction::triggered, this, [this] {
    // The report cursor moves first, then the viewer is refilled from the new current report;
    // ActRepForward does the same with IncCurrent.
    FReports->DecCurrent();
    ShowCurrentReport();
  });
  QAction *repForward = NewAction("ActRepForward", "Next report");
  repForward->setIcon(style()->standardIcon(QStyle::SP_ArrowForward));
  connect(repForward, &QAction::triggered, this, [this] {
    FReports->IncCurrent();
    ShowCurrentReport();
  });
  // The find keys work while the report text or the query has the focus, the report dock shown or not.
  bind(NewAction("ActRepFind", "Find Text", {}, QKeySequence("Ctrl+F")),
       &TMDIQuandelQuery::ActRepFindExecute);
  QAction *findNext = NewAction("ActRepFindNext", "Find Next", {}, QKeySequence("F3"));
  // Find Next and Find Previous share one handler and differ only in the direction flag.
  connect(findNext, &QAction::triggered, this, [this] { ActRepFindNextExecute(true); });
  QAction *findPrev = NewAction("ActRepFindPrev", "Find Previous", {}, QKeySequence("Shift+F3"));
  connect(findPrev, &QAction::triggered, this, [this] { ActRepFindNextExecute(false); });
  bind(NewAction("ActRedraw", "Redraw"), &TMDIQuandelQuery::ActRedrawExecute);
  NewAction("ActRedrawEx", "Redraw Ex")->setEnabled(false);
  // mid(3) drops the Act prefix for the caption, so ActCut becomes Cut.
  for (const char *name : {"ActCut", "ActCopy", "ActPaste"})
    NewAction(name, QString(name).mid(3))->setEnabled(false);
  const char *const rules[][2] = {{"ActRulesNew", "New rule"},
                                  {"ActRulesAdd", "Add rule"},
                                  {"ActRulesDelete", "Delete rule"},
                                  {"ActRulesEdit", "Edit rule"},
                                  {"ActRulesList", "List of rules"}};
  for (const auto &rule : rules)
    NewAction(rule[0], rule[1])->setEnabled(false);
  // Stop starts disabled, and its handler does nothing unless FRunFeedback is set, that is, unless
  // an indexer run or report load is under way.
  QAction *stop = NewAction("ActStop", "Stop");
  stop->setEnabled(false);
  stop->setToolTip("Stop the running indexer or report loading");
  connect(stop, &QAction::triggered, this, [this] {
    if (FRunFeedback)
      FRunFeedback->Cancel();
  });
}

// The three visible sheets are added in the order of the SheetRules, SheetGrid and SheetHasse
// constants, which makes tab indices and FCurSheet comparable. FRulesModel, FGridModel and the
// lattice drawer must exist before this runs.
void TMDIQuandelQuery::CreateSheets()
{
  TabCon1 = new QTabWidget(this);
  TabCon1->setObjectName("TabCon1");

  auto *rulesSplit = new QSplitter(Qt::Vertical, TabCon1);
  rulesSplit->setObjectName("SheetRules");
  NXGridRules = new QTableView(rulesSplit);
  NXGridRules->setObjectName("NXGridRules");
  NXGridRules->setModel(FRulesModel);
  NXGridRules->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  NXGridRules->verticalHeader()->setDefaultSectionSize(22);
  NXGridRules->horizontalHeader()->setStretchLastSection(true);
  NXGridRules->setSelectionBehavior(QAbstractItemView::SelectRows);
  NXGridRules->setSelectionMode(QAbstractItemView::SingleSelection);
  // Ticking or unticking a rule in the model rebuilds the sub-context at once through
  // ApplyRulesSelection.
  connect(FRulesModel, &TQueryRulesModel::TicksChanged, this, &TMDIQuandelQuery::ApplyRulesSelection);
  // A cleared selection reports an invalid index; that case is ignored, so SelectRule only ever
  // gets a real row.
  connect(NXGridRules->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex &ACurrent) {
            if (ACurrent.isValid())
              SelectRule(ACurrent.row());
          });
  MemoXML = NewMemo(rulesSplit, "MemoXML");
  MemoXML->setLexer(new QsciLexerXML(MemoXML));
  rulesSplit->addWidget(NXGridRules);
  rulesSplit->addWidget(MemoXML);
  TabCon1->addTab(rulesSplit, "Rules List");

  GridTable = new QTableView(TabCon1);
  GridTable->setObjectName("SheetGrid");
  GridTable->setModel(FGridModel);
  GridTable->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  GridTable->verticalHeader()->setDefaultSectionSize(22);
  GridTable->horizontalHeader()->setDefaultSectionSize(40);
  GridTable->horizontalHeader()->setTextElideMode(Qt::ElideRight);
  GridTable->setTextElideMode(Qt::ElideRight);
  // GridCellSelected counts the headers as row and column 0, so model cells are shifted by one:
  // model cell (0,0) arrives as (1,1).
  connect(GridTable->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex &ACurrent) {
            if (ACurrent.isValid())
              GridCellSelected(ACurrent.row() + 1, ACurrent.column() + 1);
          });
  // A double click on a header fits its column (the row header: to the last object's name).
  auto fit = [this](QHeaderView *AHeader, int ASection) {
    const QString text = AHeader->model()->headerData(ASection, AHeader->orientation()).toString();
    const int width = GridTable->fontMetrics().horizontalAdvance(text) + 4;
    if (AHeader->orientation() == Qt::Horizontal)
      AHeader->resizeSection(ASection, width);
    else
      AHeader->setMinimumWidth(width);
  };
  connect(GridTable->horizontalHeader(), &QHeaderView::sectionDoubleClicked, this,
          [this, fit](int ASection) { fit(GridTable->horizontalHeader(), ASection); });
  // Whichever row header is double clicked, the width is measured on the last row's header text
  // (rowCount() - 1), not on the clicked one.
  connect(GridTable->verticalHeader(), &QHeaderView::sectionDoubleClicked, this,
          [this, fit](int) { fit(GridTable->verticalHeader(), FGridModel->rowCount() - 1); });
  TabCon1->addTab(GridTable, "Context");

  auto *hasse = new QWidget(TabCon1);
  hasse->setObjectName("SheetHasse");
  auto *hasseLayout = new QVBoxLayout(hasse);
  hasseLayout->setContentsMargins(0, 0, 0, 0);
  hasseLayout->setSpacing(0);
  auto *hasseBar = new QToolBar(hasse);
  hasseBar->setObjectName("TBHasse");
  hasseBar->addAction(Action("ActRedraw"));
  hasseBar->addAction(Action("ActRedrawEx"));
  hasseLayout->addWidget(hasseBar);
  PB = new TKXDrawBox(hasse);
  PB->setObjectName("PB");
  PB->SetMargin(0);
  // Buffer coordinates are shifted by FPBOutside into diagram pixels, so with FPBOutside at
  // (30,20) an update at buffer (0,0) draws from diagram pixel (30,20). The box's own buffer goes
  // straight to FPBCanvas. Any other buffer is drawn through a temporary canvas, and the drawer is
  // then pointed back at FPBCanvas rather than left on a canvas that dies with this lambda.
  PB->OnBufferUpdate = [this](TKXCustomDrawBox *, QImage &ABuffer, int AX, int AY) {
    AX += FPBOutside.x();
    AY += FPBOutside.y();
    if (&ABuffer == &PB->Buffer()) {
      FLatDrawer->DrawToCanvas(FPBCanvas.get(), AX, AY);
      return;
    }
    TKXPainterCanvas canvas(&ABuffer);
    FLatDrawer->DrawToCanvas(&canvas, AX, AY);
    FLatDrawer->SetDestinationCanvas(FPBCanvas.get());
  };
  // Keeps the drawer's canvas size equal to the box's client area on every resize.
  PB->OnResize = [this](TKXCustomDrawBox *) {
    FLatDrawer->SetCanvasSize(PB->ClientWidth(), PB->ClientHeight());
  };
  // The origin uses the same FPBOutside offset as drawing, so scroll position (0,0) with
  // FPBOutside (30,20) sets the origin to pixel (30,20).
  PB->OnScroll = [this](TKXCustomDrawBox *, int, int) {
    FLatDrawer->DrawOptions.SetOriginFromPixels({PB->HPos() + FPBOutside.x(), PB->VPos() + FPBOutside.y()});
  };
  PB->OnMouseDown = [this](TKXCustomDrawBox *, Qt::MouseButton AButton, Qt::KeyboardModifiers AShift, int X,
                           int Y) { PBMouseDown(AButton, AShift, X, Y); };
  PB->OnMouseMove = [this](TKXCustomDrawBox *, Qt::KeyboardModifiers AShift, int X, int Y) {
    PBMouseMove(AShift, X, Y);
  };
  // Any button release ends a drag, whichever button started it.
  PB->OnMouseUp = [this](TKXCustomDrawBox *, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
    FDragging = false;
  };
  hasseLayout->addWidget(PB, 1);
  TabCon1->addTab(hasse, "Line Diagram");
  // The browser sheet is part of the window but never shown.
  auto *web = new QTextBrowser(this);
  web->setObjectName("WEB");
  web->setOpenExternalLinks(false);
  TabCon1->setTabVisible(TabCon1->addTab(web, "WEB"), false);
  // Each sheet's Tag property holds its tab index, the hidden browser sheet included.
  for (int i = 0; i < TabCon1->count(); ++i)
    TabCon1->widget(i)->setProperty("Tag", i);
  // FCurSheet is set before UpdateStepActions runs, since the step actions depend on the current
  // sheet. The drawer is enabled only while the line diagram is shown, and the view is refreshed
  // only on that sheet.
  connect(TabCon1, &QTabWidget::currentChanged, this, [this](int AIndex) {
    FCurSheet = AIndex;
    if (AIndex == SheetHasse)
      FLatDrawer->Enable();
    else
      FLatDrawer->Disable();
    UpdateStepActions();
    if (AIndex == SheetHasse)
      UpdateView();
  });
  // img1 is never placed in a layout and stays hidden.
  img1 = new QLabel(this);
  img1->setObjectName("img1");
  img1->hide();
  setCentralWidget(TabCon1);
}

// Builds five docks: three on the left, which start hidden, and the report and rule viewers on the
// right. FNodeRulesModel and FRepsModel must already exist, and CreateToolbars needs the dock
// pointers set here.
void TMDIQuandelQuery::CreateDocks()
{
  auto dock = [this](const QString &AName, const QString &ATitle, Qt::DockWidgetArea AArea,
                     QWidget *AContent) {
    auto *panel = new QDockWidget(ATitle, this);
    panel->setObjectName(AName);
    panel->setWidget(AContent);
    addDockWidget(AArea, panel);
    return panel;
  };

  InspLattice = new TPropertyInspector(this);
  InspLattice->setObjectName("InspLattice");
  // Synchronize and Complex Draw are not kept; the other lattice items are stored for later reads.
  // The FIIStyles order is normal attributes, normal objects, selected attributes, selected
  // objects.
  TInspectorItem *global = InspLattice->AddCategory("Global");
  InspLattice->AddCheck(global, "Synchronize");
  InspLattice->AddCheck(global, "Complex Draw");
  FIIDirEdges = InspLattice->AddCheck(global, "Directed links");
  TInspectorItem *normal = InspLattice->AddCategory("Normal nodes", global);
  FIIStyles[0] = InspLattice->AddChoice(normal, "Attributes style", {});
  FIIStyles[1] = InspLattice->AddChoice(normal, "Objects style", {});
  TInspectorItem *selected = InspLattice->AddCategory("Selected nodes", global);
  FIIStyles[2] = InspLattice->AddChoice(selected, "Attributes style", {});
  FIIStyles[3] = InspLattice->AddChoice(selected, "Objects style", {});
  TInspectorItem *colours = InspLattice->AddCategory("Colors", global);
  const char *const colourNames[4] = {"Attributes background", "Objects background", "Children highlight",
                                      "Parents highlight"};
  // The four colour items all start white, in the order of colourNames.
  for (int i = 0; i < 4; ++i)
    FIIColours[i] = InspLattice->AddColour(colours, colourNames[i], Qt::white);
  // Every edit in the lattice inspector goes through InspLatticeChange.
  connect(InspLattice, &TPropertyInspector::Changed, this, &TMDIQuandelQuery::InspLatticeChange);
  DPLattice = dock("DPLattice", "Lattice properties", Qt::LeftDockWidgetArea, InspLattice);

  auto *nodeSplit = new QSplitter(Qt::Vertical, this);
  VTRules = NewTree(nodeSplit, "VTRules", FNodeRulesModel);
  VTReps = NewTree(nodeSplit, "VTReps", FRepsModel);
  connect(VTReps->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex &AIndex) {
            // A report row maps to its context object through the members model, then to a report
            // index through ReportOfObject, and only then is the report selected.
            if (AIndex.isValid())
              SelectReport(ReportOfObject(FRepsModel->Member(AIndex.row())));
          });
  connect(VTRules->selectionModel(), &QItemSelectionModel::currentChanged, this,
          [this](const QModelIndex &AIndex) {
            // Rule rows go the same way: the member is an attribute, which RuleOfAttribute turns
            // into a rule index.
            if (AIndex.isValid())
              SelectRule(RuleOfAttribute(FNodeRulesModel->Member(AIndex.row())));
          });
  DPNode = dock("DPNode", "Node objects and attributes", Qt::LeftDockWidgetArea, nodeSplit);

  InspEdit = new TPropertyInspector(this);
  InspEdit->setObjectName("InspEdit");
  // The node properties show ID and coordinates only; all three rows are read-only.
  for (const char *item : {"ID", "X Coord", "Y Coord"})
    InspEdit->AddText(nullptr, item)->SetReadOnly(true);
  DPNodeProps = dock("DPNodeProps", "Node properties", Qt::LeftDockWidgetArea, InspEdit);
  for (QDockWidget *panel : {DPLattice, DPNode, DPNodeProps})
    panel->hide();

  auto *report = new QWidget(this);
  auto *reportLayout = new QVBoxLayout(report);
  reportLayout->setContentsMargins(0, 0, 0, 0);
  auto *reportBar = new QToolBar(report);
  reportBar->setObjectName("TBReport");
  reportBar->addAction(Action("ActRepBack"));
  reportBar->addAction(Action("ActRepForward"));
  EditCurrentReport = new QLineEdit(reportBar);
  EditCurrentReport->setObjectName("EditCurrentReport");
  EditCurrentReport->setReadOnly(true);
  EditCurrentReport->setToolTip("Current Report");
  EditCurrentReport->setMaximumWidth(120);
  reportBar->addWidget(EditCurrentReport);
  reportBar->addAction(Action("ActRepFind"));
  reportBar->addAction(Action("ActRepFindPrev"));
  reportBar->addAction(Action("ActRepFindNext"));
  reportLayout->addWidget(reportBar);
  auto *reportSplit = new QSplitter(Qt::Vertical, report);
  InspRep = new TPropertyInspector(reportSplit);
  InspRep->setObjectName("InspRep");
  TInspectorItem *meta = InspRep->AddCategory("Meta Data");
  // Items get names so they can be found later with ItemByName. The Persons category sits between
  // Title and Location and is kept in FIIPersons.
  for (const char *item : {"Id", "Title"})
    InspRep->AddText(meta, item)->SetName(item);
  FIIPersons = InspRep->AddCategory("Persons", meta);
  for (const char *item : {"Location", "Date", "Time", "Lang", "File Name", "File URL"})
    InspRep->AddText(meta, item)->SetName(item);
  // Every name here was set by SetName just above, so each lookup finds its item and makes it
  // read-only.
  for (const char *item : {"Id", "Title", "Location", "Date", "Time", "Lang", "File Name", "File URL"})
    InspRep->ItemByName(item)->SetReadOnly(true);
  MemoReport = NewMemo(reportSplit, "MemoReport");
  MemoReport->setReadOnly(true);
  reportSplit->addWidget(InspRep);
  reportSplit->addWidget(MemoReport);
  reportLayout->addWidget(reportSplit, 1);
  DPReport = dock("DPReport", "Report Viewer", Qt::RightDockWidgetArea, report);

  auto *rule = new QWidget(this);
  auto *ruleLayout = new QVBoxLayout(rule);
  ruleLayout->setContentsMargins(0, 0, 0, 0);
  cbRulesEditorList = new QComboBox(rule);
  cbRulesEditorList->setObjectName("cbRulesEditorList");
  // The activated index is passed unchanged to SelectRule, so the combo's entries are treated as
  // rule indices in the same order.
  connect(cbRulesEditorList, &QComboBox::activated, this, &TMDIQuandelQuery::SelectRule);
  ruleLayout->addWidget(cbRulesEditorList);
  auto *ruleBar = new QToolBar(rule);
  ruleBar->setObjectName("TBRule");
  // Five icon-only rule buttons are added, all disabled and without handlers.
  for (QStyle::StandardPixmap icon :
       {QStyle::SP_FileIcon, QStyle::SP_FileDialogNewFolder, QStyle::SP_TrashIcon,
        QStyle::SP_FileDialogDetailedView, QStyle::SP_FileDialogListView})
    ruleBar->addAction(style()->standardIcon(icon), {})->setEnabled(false);
  ruleLayout->addWidget(ruleBar);
  InspRule = new TPropertyInspector(rule);
  InspRule->setObjectName("InspRule");
  TInspectorItem *belonging = InspRule->AddCategory("Belonging");
  // Author and Ontology show fixed default values and cannot be edited.
  InspRule->AddText(belonging, "Author", "Admin")->SetReadOnly(true);
  InspRule->AddText(belonging, "Ontology", "Default")->SetReadOnly(true);
  TInspectorItem *common = InspRule->AddCategory("Common properties");
  InspRule->AddText(common, "id")->SetName("id");
  InspRule->AddText(common, "Name")->SetName("Name");
  InspRule->AddChoice(common, "Type", {"Term", "Term Cluster", "Temporal", "Compound", "Segmentation"})
      ->SetName("Type");
  InspRule->AddCheck(common, "In Query")->SetName("In Query");
  InspRule->AddMemo(common, "Content")->SetName("Content");
  // These two categories are created hidden and stay empty here.
  InspRule->AddCategory("Compound properties")->SetVisible(false);
  InspRule->AddCategory("Term properties")->SetVisible(false);
  ruleLayout->addWidget(InspRule, 1);
  // The Rule changed label starts hidden.
  LabelRuleChanged = new QLabel("Rule changed", rule);
  LabelRuleChanged->setObjectName("LabelRuleChanged");
  LabelRuleChanged->hide();
  ruleLayout->addWidget(LabelRuleChanged);
  DPRule = dock("DPRule", "Rule Viewer/Editor", Qt::RightDockWidgetArea, rule);
}

// Needs both the actions from CreateActions and the docks from CreateDocks, since it places the
// former and lists the latter.
void TMDIQuandelQuery::CreateToolbars()
{
  TBFile = addToolBar("File");
  TBFile->setObjectName("TBFile");
  for (const char *name : {"ActBaseLogin", "ActBaseOpen", "ActBaseReindex", "ActShowOntology"})
    TBFile->addAction(Action(name));
  // The profile editor action is borrowed from the main window only when the host is a widget that
  // has such a child action; otherwise it is left out.
  if (auto *main = dynamic_cast<QWidget *>(MainHost()))
    if (auto *profile = main->findChild<QAction *>("ActProfileEditor"))
      TBFile->addAction(profile);
  TBView = addToolBar("View");
  TBView->setObjectName("TBView");
  TBView->addAction(Action("ActFileOpen"));
  TBView->addAction(Action("ActFileSave"));
  TBView->addAction(Action("ActSaveAll"));
  TBView->addSeparator();
  for (const char *name : {"ActBack", "ActForward", "ActNextStep"})
    TBView->addAction(Action(name));
  TBView->addSeparator();
  TBView->addAction(Action("ActLatNewWin"));
  TBView->addAction(Action("ActStop"));

  // The menus hold the bars' and docks' toggleViewAction, so their check marks follow each bar and
  // pane's visibility, including when a pane is closed by its own button.
  SubMToolbars = new QMenu("Toolbars", this);
  SubMToolbars->setObjectName("SubMToolbars");
  for (QToolBar *bar : {TBFile, TBView})
    SubMToolbars->addAction(bar->toggleViewAction());
  SubMTaskPanes = new QMenu("TaskPanes", this);
  SubMTaskPanes->setObjectName("SubMTaskPanes");
  for (QDockWidget *panel : {DPLattice, DPNode, DPNodeProps, DPReport, DPRule})
    SubMTaskPanes->addAction(panel->toggleViewAction());
}
