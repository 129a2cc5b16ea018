/*
 * Builds the main window's commands as QAction children of the window, then places them in the
 * menu bar, the toolbars and the two left docks by looking each one up again by object name.
 * CreateActions must run before CreateMenus, CreateToolbars and CreateDocks, because those fetch
 * actions through Action() and use the result without checking it, and it needs FArea to exist
 * already. Icons come from the art module's image lists by index. The edit actions act on
 * whichever child is active when they fire, the Windows menu is rebuilt each time it opens, and
 * the side bar's clicks and context requests go back to the window's own handlers.
 */
#include "windows/FormMain.h"

#include "services/KXAASessionsMan.h"
#include "services/ModalDialogs.h"
#include "services/SideBar.h"
#include "windows/FormEditBinCon.h"
#include "windows/FormFCAQuandel.h"
#include "windows/FormIndepLattice.h"
#include "windows/FormLDSReq.h"
#include "windows/FormRestReq.h"
#include "windows/FormTestEXE.h"
#include "windows/FormXMLFilter.h"
#include "windows/WindowServices.h"
#include "windows/damArt.h"

#include <QAction>
#include <QDockWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

// The main window's actions, menus, toolbars and docks.

QIcon TFrmMain::ToolImage(int AIndex)
{
  // With no art module every icon is empty; an AIndex of -1, which NewAction passes by default,
  // fails the range test and also gives an empty icon.
  const TdamArt *art = WindowServices().damArt;
  return art && AIndex >= 0 && AIndex < art->ilTools.size() ? art->ilTools[AIndex] : QIcon();
}

// Same rule as ToolImage but on the small glyph list, which the session panel's image button uses.
QIcon TFrmMain::SmallImage(int AIndex)
{
  const TdamArt *art = WindowServices().damArt;
  return art && AIndex >= 0 && AIndex < art->ilSmallGlyphs.size() ? art->ilSmallGlyphs[AIndex] : QIcon();
}

// The action is parented to the window, so it lives as long as the window and Action() finds it as
// a direct child; the "Category" property records the group given here, such as "Edit" or
// "Session".
QAction *TFrmMain::NewAction(const QString &AName, const QString &ACaption, const QString &ACategory,
                             int AImage, bool AEnabled)
{
  auto *action = new QAction(ToolImage(AImage), ACaption, this);
  action->setObjectName(AName);
  action->setProperty("Category", ACategory);
  action->setEnabled(AEnabled);
  return action;
}

// Only direct children are searched, so actions that a menu creates from a text, or that child
// windows own, are not found; an unknown name gives null, and the callers in this file dereference
// the result at once.
QAction *TFrmMain::Action(const QString &AName) const
{
  return findChild<QAction *>(AName, Qt::FindDirectChildrenOnly);
}

void TFrmMain::CreateActions()
{
  using A = TdamArt;
  // Cut, Copy and Paste look up the active child when they are triggered, not when they are
  // created, so they follow the current child and do nothing while no child is active.
  QAction *cut = NewAction("ActCut", "Cut", "Edit", A::TICut);
  connect(cut, &QAction::triggered, this, [this] {
    if (TMDIChildBase *child = ActiveChild())
      child->SelectionCut();
  });
  QAction *copy = NewAction("ActCopy", "Copy", "Edit", A::TICopy);
  connect(copy, &QAction::triggered, this, [this] {
    if (TMDIChildBase *child = ActiveChild())
      child->SelectionCopy();
  });
  QAction *paste = NewAction("ActPaste", "Paste", "Edit", A::TIPaste);
  connect(paste, &QAction::triggered, this, [this] {
    if (TMDIChildBase *child = ActiveChild())
      child->DoPaste();
  });
  connect(NewAction("ActOptions", "Options...", "File", A::TIOptions), &QAction::triggered, this,
          &TFrmMain::ActOptionsExecute);
  // Exit goes through QWidget::close, so it passes through closeEvent exactly as closing by the
  // title bar does.
  connect(NewAction("ActExit", "Exit", "File", A::TIExit), &QAction::triggered, this, &QWidget::close);
  // Disabled and without a handler, but the File menu places it by name, so it must still be
  // created.
  NewAction("ActShowOntology", "Show Ontology Editor", "File", -1, false);
  connect(NewAction("ActAbout", "About", "File", A::TIAbout), &QAction::triggered, this,
          &TFrmMain::ActAboutExecute);
  QAction *local = NewAction("ActIndepLattice", "Local artifacts", "File", A::TIOpen);
  local->setToolTip("Open existing artifact from file");
  local->setStatusTip(local->toolTip());
  // Each trigger makes a new child window; an open one is never reused.
  connect(local, &QAction::triggered, this, [] { CreateChild<TMDIIndepFCALattice>(); });
  // Tile and Cascade connect straight to the child area, which is why FArea must exist before this
  // function runs.
  connect(NewAction("ActWinTile", "Tile", "Windows", A::TITile), &QAction::triggered, FArea,
          &QMdiArea::tileSubWindows);
  connect(NewAction("ActWinCascade", "Cascade", "Windows", A::TICascade), &QAction::triggered, FArea,
          &QMdiArea::cascadeSubWindows);
  NewAction("ActGroupLattice", "Query with grouping...", "File", -1, false);
  connect(NewAction("ActQuandelLattice", "Query artifact...", "File", A::TIQuery), &QAction::triggered, this,
          [] { CreateChild<TMDIQuandelQuery>(); });
  connect(NewAction("ActScriptEditorRun", "Script editor", "Scripts", A::TIScript), &QAction::triggered, this,
          &TFrmMain::ActScriptEditorRunExecute);
  NewAction("ActDynAnal", "Dynamic analysis", "File", -1, false);
  connect(NewAction("ActProfileEditor", "Profile Editor...", "File"), &QAction::triggered, this, [this] {
    // The dialog lives on the stack and runs modally, so it is destroyed as soon as Exec returns.
    TFrmProfileEd dialog(this);
    ModalDialogs().Exec(dialog);
  });
  // FSessionMan is dereferenced without a check, so the session manager must exist before this
  // action can be triggered.
  connect(NewAction("ActSessNew", "New session", "Session", A::TISessNew), &QAction::triggered, this,
          [this] { FSessionMan->NewSession({}, {}); });
  connect(NewAction("ActReports", "Report Builder", "File", A::TIReport), &QAction::triggered, this,
          [this] { ActReportsExecute(); });
  // The lower-case name must match the lookup in CreateDocks; the action works on FChildWinTarget,
  // the side-bar button last right-clicked, not on the active child, and the QPointer becomes null
  // once that child is gone.
  QAction *rename = NewAction("actWinRename", "Rename window", "Windows");
  connect(rename, &QAction::triggered, this, [this] {
    if (TMDIChildBase *target = FChildWinTarget.data())
      target->Rename_UI();
  });
  connect(NewAction("ActPlugsSysInit", "Init Plugs", "Plugs"), &QAction::triggered, this,
          &TFrmMain::ActPlugsSysInitExecute);
  connect(NewAction("ActPlugManage", "Manage plugins...", "Plugs"), &QAction::triggered, this,
          &TFrmMain::ActPlugManageExecute);
  QAction *newArt = NewAction("ActNewArtifact", "New artifact", "File", A::TINewArtifact);
  newArt->setToolTip("Create new artifact in BAXEL");
  newArt->setStatusTip(newArt->toolTip());
  connect(newArt, &QAction::triggered, this, &TFrmMain::ActNewArtifactExecute);
  connect(NewAction("ActRESTLattice", "REST query...", "File"), &QAction::triggered, this,
          [] { CreateChild<TFrmMDIRESTQuery>(); });
  QAction *ids = NewAction("ActLDSQuery", "IDS query...", "File");
  ids->setToolTip("Query data from IDS");
  ids->setStatusTip(ids->toolTip());
  connect(ids, &QAction::triggered, this, [] { CreateChild<TFrmMDILDSQuery>(); });
  connect(NewAction("ActTestEXE", "Test EXE", "Tests"), &QAction::triggered, this,
          [] { CreateChild<TFrmTestEXE>(); });
  QAction *binCon = NewAction("ActNewArtBinCon", "Binary context...", "File", A::TIBinCon);
  connect(binCon, &QAction::triggered, this, [this, binCon] {
    // Recording the action before opening the editor lets a plain press of "New artifact" repeat
    // it later through FLastArtAct.
    FLastArtAct = binCon;
    ActNewArtBinConExecute();
  });

  // Actions without a handler: shown, but there is nothing for them to do.
  const struct {
    const char *Name, *Caption, *Category;
    // An index into the tool images, or -1 for no icon.
    int Image;
  } inert[] = {
      {"ActBaseOpen", "Open XML Reports DB", "Base", -1},
      {"ActBaseReindex", "Reindex XML DB", "Base", -1},
      {"ActFileOpen", "Open...", "File", -1},
      {"ActFileSave", "ActFileSave", "File", -1},
      {"ActSaveAll", "Save All", "File", -1},
      {"ActBaseLogin", "Login", "Base", A::TILogin},
      {"ActRepBack", "ActRepBack", "Reports", -1},
      {"ActRepForward", "ActRepForward", "Reports", -1},
      {"ActHelp", "Help", "File", -1},
      {"ActNewArtLast", "ActNewArtLast", "File", -1},
      {"ActSessLoad", "Load session...", "Session", A::TISessLoad},
      {"ActSessSave", "Save session...", "Session", A::TISessSave},
      {"ActSessSaveAs", "Save session as...", "Session", -1},
      {"ActSessDefault", "Default session", "Session", A::TISessDefault},
      {"ActWSNew", "New workspace", "Session", -1},
      {"ActWSLoad", "Load workspace...", "Session", -1},
      {"ActWSValidate", "Validate workspace", "Session", -1},
      {"ActWSSave", "Save workspace...", "Session", -1},
      {"ActWSSaveAs", "Save workspace as...", "Session", -1},
      {"ActWSPack", "Pack workspace", "Session", -1},
      {"ActWSSaveAll", "Save All workspaces", "Session", -1},
  };
  // Each one is created disabled; they exist so that the menus, toolbars and session panel can
  // place them by name.
  for (const auto &item : inert)
    NewAction(item.Name, item.Caption, item.Category, item.Image, false);
  // This lookup succeeds only because the loop above has just created "ActBaseOpen".
  Action("ActBaseOpen")->setToolTip("Open XML Reports Base");
}

QMenuBar *TFrmMain::MainMenuBar()
{
  return menuBar();
}

void TFrmMain::CreateMenus()
{
  QMenuBar *bar = menuBar();
  bar->setObjectName("TBMainMenu");

  QMenu *file = bar->addMenu("File");
  file->setObjectName("MIFile");
  // The submenu holds the same action object as the toolbar button's drop-down, so its enabled
  // state and handler are shared between the two places.
  FNewArtMenu = file->addMenu(ToolImage(TdamArt::TINewArtifact), "New artifact");
  FNewArtMenu->setObjectName("MINewArtifact");
  FNewArtMenu->addAction(Action("ActNewArtBinCon"));
  file->addAction(Action("ActShowOntology"));
  file->addAction(Action("ActProfileEditor"));
  file->addAction(Action("ActReports"));
  QMenu *xmlDb = file->addMenu("Local XML DB");
  xmlDb->addAction(Action("ActBaseOpen"));
  xmlDb->addAction(Action("ActBaseReindex"));
  file->addSeparator();
  QMenu *recent = file->addMenu("Recently used queries");
  recent->setObjectName("MIRecentQueries");
  // Disabled here, and nothing in this file fills it.
  recent->setEnabled(false);
  file->addSeparator();
  file->addAction(Action("ActExit"));

  QMenu *sessions = bar->addMenu("Sessions");
  sessions->addAction(Action("ActSessNew"));
  sessions->addSeparator();
  sessions->addAction(Action("ActSessLoad"));
  sessions->addAction(Action("ActSessSave"));
  sessions->addAction(Action("ActSessSaveAs"));

  // Left empty and only named, so it can be found later as "MITools".
  bar->addMenu("Tools")->setObjectName("MITools");

  QMenu *extensions = bar->addMenu("Extensions");
  extensions->addAction(Action("ActPlugsSysInit"));
  extensions->addAction(Action("ActPlugManage"));
  extensions->addSeparator();
  extensions->addMenu("Plugins");
  extensions->setObjectName("MIExtensions");

  QMenu *options = bar->addMenu("Options");
  options->addAction(Action("ActOptions"));

  // A child's own menu goes between these two separators (index 6).
  bar->addSeparator();
  // Up to here the bar holds File, Sessions, Tools, Extensions and Options (indexes 0 to 4) and
  // the first separator (5), so the insertion point is index 6; adding or removing a menu above
  // shifts it.
  bar->addSeparator();

  FViewMenu = bar->addMenu("View");
  FViewMenu->setObjectName("MIView");
  QMenu *toolbars = FViewMenu->addMenu("&Toolbars");
  QAction *showFile = toolbars->addAction("File");
  showFile->setObjectName("MIShowTBFile");
  showFile->setCheckable(true);
  toolbars->addAction("Analyze");
  QAction *showScripts = toolbars->addAction("Scripts");
  showScripts->setObjectName("MIShowTBScripts");
  showScripts->setCheckable(true);
  // Each handler receives the new check state, so checking shows the toolbar and unchecking hides
  // it; FTBFile and FTBScripts are created in CreateToolbars, which must have run before these
  // items are used.
  connect(showFile, &QAction::triggered, this, [this](bool AOn) { FTBFile->setVisible(AOn); });
  connect(showScripts, &QAction::triggered, this, [this](bool AOn) { FTBScripts->setVisible(AOn); });
  QMenu *panes = FViewMenu->addMenu("Task &panes");
  QAction *showWindows = panes->addAction("Windows browser");
  showWindows->setObjectName("MIShowDPWindows");
  showWindows->setCheckable(true);
  QAction *showSession = panes->addAction("Session manager");
  showSession->setObjectName("MIShowDPSession");
  showSession->setCheckable(true);
  // The dock pointers come from CreateDocks, which must have run before either item is triggered.
  connect(showWindows, &QAction::triggered, this, [this](bool AOn) { FDPWindows->setVisible(AOn); });
  connect(showSession, &QAction::triggered, this, [this](bool AOn) { FDPSession->setVisible(AOn); });
  FViewMenu->addSeparator();
  FActiveToolbarsMenu = FViewMenu->addMenu("Active window toolba&rs");
  FActiveToolbarsMenu->setObjectName("MIActiveToolbars");
  FActivePanesMenu = FViewMenu->addMenu("&Active window task panes");
  FActivePanesMenu->setObjectName("MIActivePanes");
  // MIViewPopup runs on every opening, so the active-window submenus describe the child that is
  // active at that moment.
  connect(FViewMenu, &QMenu::aboutToShow, this, &TFrmMain::MIViewPopup);

  FWindowsMenu = bar->addMenu("Windows");
  FWindowsMenu->setObjectName("MIWindows");
  // Rebuilt on every opening so the list matches the open children; the direct call below fills it
  // once up front as well.
  connect(FWindowsMenu, &QMenu::aboutToShow, this, &TFrmMain::FillWindowsMenu);
  FillWindowsMenu();

  bar->addSeparator();
  QMenu *help = bar->addMenu("Help");
  help->addAction(Action("ActHelp"));
  help->addSeparator();
  help->addAction(Action("ActAbout"));
}

void TFrmMain::FillWindowsMenu()
{
  // QMenu::clear deletes the numbered items, which the menu owns, but only removes Tile and
  // Cascade, which belong to the window and are added again next.
  FWindowsMenu->clear();
  FWindowsMenu->addAction(Action("ActWinTile"));
  FWindowsMenu->addAction(Action("ActWinCascade"));
  FWindowsMenu->addSeparator();
  const QList<QMdiSubWindow *> windows = FArea->subWindowList();
  for (int i = 0; i < windows.size(); ++i) {
    QMdiSubWindow *sub = windows[i];
    // For example, the third sub-window titled "Log" gives "&3 Log", with 3 as its mnemonic.
    QAction *item = FWindowsMenu->addAction(QString("&%1 %2").arg(i + 1).arg(sub->windowTitle()));
    item->setCheckable(true);
    item->setChecked(sub == FArea->activeSubWindow());
    // Holding the sub-window as a QPointer skips a child closed after the menu was built; the cast
    // gives null for a widget that is not a TMDIChildBase, and that null is passed on as is.
    connect(item, &QAction::triggered, this, [this, sub = QPointer<QMdiSubWindow>(sub)] {
      if (sub)
        CatsWindsButtonClicked(qobject_cast<TMDIChildBase *>(sub->widget()));
    });
  }
}

void TFrmMain::CreateToolbars()
{
  FTBFile = addToolBar("Main modes");
  FTBFile->setObjectName("TBFile");
  // Toolbars and docks get object names because QMainWindow saves and restores their layout by
  // those names, so renaming one loses its saved position.
  FTBFile->setIconSize(QSize(24, 24));
  FTBFile->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  FTBFile->addAction(Action("ActBaseLogin"));
  FTBFile->addSeparator();
  // MenuButtonPopup splits the button: the main part runs ActNewArtifact's handler and the arrow
  // drops down the menu holding the binary-context action.
  FNewArtButton = new QToolButton(FTBFile);
  FNewArtButton->setObjectName("TBINewArtifact");
  FNewArtButton->setDefaultAction(Action("ActNewArtifact"));
  FNewArtButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  FNewArtButton->setPopupMode(QToolButton::MenuButtonPopup);
  auto *newArtDrop = new QMenu(FNewArtButton);
  newArtDrop->setObjectName("PopNewArtifact");
  newArtDrop->addAction(Action("ActNewArtBinCon"));
  FNewArtButton->setMenu(newArtDrop);
  FTBFile->addWidget(FNewArtButton);

  // InstantPopup makes the whole button open the menu; the button has no action of its own.
  auto *queryButton = new QToolButton(FTBFile);
  queryButton->setObjectName("TBIQueryArtifact");
  queryButton->setText("Query artifact");
  queryButton->setIcon(ToolImage(TdamArt::TIQuery));
  queryButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  queryButton->setPopupMode(QToolButton::InstantPopup);
  auto *queryMenu = new QMenu(queryButton);
  queryMenu->addAction(Action("ActLDSQuery"));
  queryMenu->addAction(Action("ActRESTLattice"));
  QAction *quandel = queryMenu->addAction("Quandel query");
  quandel->setObjectName("TBIQuandelQuery");
  // The menu's own item forwards to ActQuandelLattice, so both run one handler while the item
  // keeps its own caption.
  connect(quandel, &QAction::triggered, Action("ActQuandelLattice"), &QAction::trigger);
  // Only the caption is copied; this is a separate, hidden item with no handler.
  QAction *grouping = queryMenu->addAction(Action("ActGroupLattice")->text());
  grouping->setVisible(false);
  queryButton->setMenu(queryMenu);
  FTBFile->addWidget(queryButton);
  FTBFile->addAction(Action("ActIndepLattice"));
  QAction *dynAnal = Action("ActDynAnal");
  FTBFile->addAction(dynAnal);
  // QAction::setVisible hides the action in every widget that shows it, not only on this toolbar.
  dynAnal->setVisible(false);
  FTBFile->addAction(Action("ActReports"));
  FTBFile->addSeparator();
  QAction *testExe = Action("ActTestEXE");
  FTBFile->addAction(testExe);
  testExe->setVisible(false);

  FTBEdit = addToolBar("Edit");
  FTBEdit->setObjectName("TBEdit");
  FTBEdit->setIconSize(QSize(24, 24));
  FTBEdit->addAction(Action("ActCut"));
  FTBEdit->addAction(Action("ActCopy"));
  FTBEdit->addAction(Action("ActPaste"));

  // The scripts bar is created on its own, put in the bottom area and hidden, so it appears only
  // through View, Toolbars, Scripts or a restored layout.
  FTBScripts = new QToolBar("Scripts", this);
  FTBScripts->setObjectName("TBScripts");
  FTBScripts->setIconSize(QSize(24, 24));
  FTBScripts->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  FTBScripts->addAction(Action("ActScriptEditorRun"));
  addToolBar(Qt::BottomToolBarArea, FTBScripts);
  FTBScripts->hide();
}

void TFrmMain::CreateDocks()
{
  FDPSession = new QDockWidget("Session structure", this);
  FDPSession->setObjectName("DPSession");
  auto *sessionPanel = new QWidget(FDPSession);
  auto *sessionLayout = new QVBoxLayout(sessionPanel);
  sessionLayout->setContentsMargins(0, 0, 0, 0);
  sessionLayout->setSpacing(0);
  auto *sessionBar = new QToolBar(sessionPanel);
  sessionBar->setObjectName("TBSession");
  sessionBar->setIconSize(QSize(16, 16));
  sessionBar->setToolButtonStyle(Qt::ToolButtonIconOnly);
  sessionBar->addAction(Action("ActSessDefault"));
  // A disabled item with no text, there only to show the session glyph.
  QAction *sessionImage = sessionBar->addAction(SmallImage(TdamArt::SGSession), QString());
  sessionImage->setEnabled(false);
  sessionBar->addSeparator();
  sessionBar->addAction(Action("ActSessNew"));
  sessionBar->addAction(Action("ActSessLoad"));
  sessionBar->addAction(Action("ActSessSave"));
  sessionLayout->addWidget(sessionBar);
  FSessionTree = new QTreeWidget(sessionPanel);
  FSessionTree->setObjectName("TVSession");
  FSessionTree->setHeaderHidden(true);
  sessionLayout->addWidget(FSessionTree);
  FDPSession->setWidget(sessionPanel);
  addDockWidget(Qt::LeftDockWidgetArea, FDPSession);

  FDPWindows = new QDockWidget("Windows", this);
  FDPWindows->setObjectName("DPWindows");
  // Without the art module the side bar gets no window images.
  FCatsWinds = new TCategoryButtons(FDPWindows);
  if (const TdamArt *art = WindowServices().damArt)
    FCatsWinds->SetImages(art->ilWindows);
  FDPWindows->setWidget(FCatsWinds);
  addDockWidget(Qt::LeftDockWidgetArea, FDPWindows);
  // The first call makes both docks 200 wide; because they are stacked in the left area, the
  // second splits their heights 160 and 420.
  resizeDocks({FDPSession, FDPWindows}, {200, 200}, Qt::Horizontal);
  resizeDocks({FDPSession, FDPWindows}, {160, 420}, Qt::Vertical);

  // This is the side bar's context menu, opened from CatsWindsContextPopup; PopUpWindowsPopup sets
  // the Rename item's state on each opening.
  FPopUpWindows = new QMenu(this);
  FPopUpWindows->setObjectName("PopUpWindows");
  FPopUpWindows->addAction(Action("actWinRename"));
  connect(FPopUpWindows, &QMenu::aboutToShow, this, &TFrmMain::PopUpWindowsPopup);
  // Both signals carry the child window that the clicked button stands for.
  connect(FCatsWinds, &TCategoryButtons::ButtonClicked, this, &TFrmMain::CatsWindsButtonClicked);
  connect(FCatsWinds, &TCategoryButtons::ContextPopup, this, &TFrmMain::CatsWindsContextPopup);
}
