/*
 * The script IDE window. The constructor builds the splitter layout first, then the named actions,
 * then the menus that look those actions up by name. Each action runs through Guard and then
 * refreshes which actions are enabled; a 300 ms timer also refreshes the status panels, caption
 * and actions. Open files are TEditorPage objects owned by FPages, with FActivePageIndex selecting
 * the one shown in the stacked page area. The form serves as the pages' IEditorPageHost. The
 * working project name is read from the application settings on construction and written back on
 * destruction; closing the window saves the project configuration and closes every page, each of
 * which may ask to save.
 */
#include "scripting/ide/UDwsIdeForm.h"

#include "scripting/ScriptServices.h"
#include "scripting/ide/UDwsIdeCallStackFrame.h"
#include "scripting/ide/UDwsIdeCodeProposalForm.h"
#include "scripting/ide/UDwsIdeConfig.h"
#include "scripting/ide/UDwsIdeDebugger.h"
#include "scripting/ide/UDwsIdeImages.h"
#include "scripting/ide/UDwsIdeLocalVariablesFrame.h"
#include "scripting/ide/UDwsIdeWatchesFrame.h"
#include "core/KXUtils.h"
#include "engine/PasHost.h"
#include "engine/PasSymbols.h"
#include "platform/IniFile.h"
#include "platform/Prompts.h" // MR_Yes
#include "scripting/KXSynEditSearchTools.h"
#include "services/AppServices.h"
#include "services/FolderSettings.h"
#include "services/KXUtilsUI.h"
#include "services/ModalDialogs.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Settings group for the window's entries; the constructor also uses it as the window's object
// name.
const QString SettingsSection = QStringLiteral("DwsIdeForm");
const QString WorkingProjectKey = QStringLiteral("WorkingProjectFileName");
// Window size applied in the constructor before ReadWorkingProject restores the saved bounds.
constexpr int DesignWidth = 937;
constexpr int DesignHeight = 770;
// Default side-panel width and bottom-panel height, copied into FIDESettingsRec by
// ReadWorkingProject and applied by showEvent.
constexpr int RightPanelWidth = 261;
constexpr int BottomPanelHeight = 107;
// Smallest distance Bounded keeps between a panel edge and either side of the window.
constexpr int PanelMargin = 30;

// Qt file-dialog filters, separated by ";;"; the first entry is the one selected at first.
const QString OpenFileFilter = QStringLiteral(
    "All Script Files (*.dws *.pas *.inc);;Unit Files (*.pas);;Include Files (*.inc);;Text Files (*.txt);;"
    "Project Source Files (*.dws);;Project File (*.dwsproj);;Any File (*)");
const QString OpenProjectFilter = QStringLiteral("Project File (*.dwsproj);;Project Source Files (*.dws);;"
                                                 "Unit Files (*.pas);;Text Files (*.txt);;Any File (*)");

// Clamps a panel size to between PanelMargin and AOuter - PanelMargin, with the upper clamp
// applied last. With AOuter 937: 261 stays 261, 10 becomes 30 and 920 becomes 907. When AOuter is
// below 60 the upper clamp wins: AOuter 40 turns 5 into 30 and then into 10.
int Bounded(int AValue, int AOuter)
{
  if (AValue <= PanelMargin)
    AValue = PanelMargin;
  if (AValue > AOuter - PanelMargin)
    AValue = AOuter - PanelMargin;
  return AValue;
}

} // namespace

// Error box used by Guard for every reported failure.
void ShowErrorBox(const QString &AText)
{
  ShowErrorMsg(AText, QStringLiteral("Error"));
}

// True only for a Yes answer; any other result counts as No.
bool AskYesNo(const QString &AText)
{
  return AskQuestion(AText, QStringLiteral("Confirm")) == MR_Yes;
}

// The order matters: BuildActions adds editor actions to FPageArea, which BuildLayout creates, and
// BuildMenus finds actions by the names BuildActions registered. ReadWorkingProject comes last
// because it may open pages through NewProject.
TDwsIdeForm::TDwsIdeForm(const TDwsIdeOptions &AOptions, QWidget *AParent)
  : QDialog(AParent), FOptions(AOptions), FDebugger(new TDwsIdeDebugger(this))
{
  setObjectName(SettingsSection);
  setWindowTitle(IdeCaption);
  setWindowFlags(windowFlags() | Qt::WindowMinMaxButtonsHint);
  QFont font(QStringLiteral("Tahoma"));
  font.setPixelSize(11);
  setFont(font);
  BuildLayout();
  BuildActions();
  BuildMenus();
  connect(FDebugger, &TDwsIdeDebugger::DebugMessage, this,
          [this](const QString &AMessage) {
            // Debugger messages go to the output pane, and tab 1, the Output tab, comes to the
            // front.
            AddOutputLine(QStringLiteral("ODS: "), AMessage);
            FBottomTabs->setCurrentIndex(1);
          });
  connect(FDebugger, &TDwsIdeDebugger::StateChanged, this, [this] { DebuggerStateChanged(); });
  FCodeProposalForm = new TDwsIdeCodeProposalForm(this);
  connect(FCodeProposalForm, &TDwsIdeCodeProposalForm::SelectItem, this, [this](const QString &AText) {
    if (QsciScintilla *editor = ActiveEditor())
      InsertAtCaret(*editor, AText);
  });
  // Periodic refresh of the status panels, caption and action states; it is stopped first in the
  // destructor.
  FUpdateTimer = new QTimer(this);
  FUpdateTimer->setInterval(300);
  connect(FUpdateTimer, &QTimer::timeout, this, &TDwsIdeForm::UpdateStatus);
  FUpdateTimer->start();
  ClearOutput();

  // Folders may be absent, or may give no folder; the fallback is a folder under the user's
  // documents location.
  QString folder = Services().Folders ? Services().Folders->SavedScriptsFolder() : QString();
  if (folder.isEmpty())
    folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) + QStringLiteral("/QuandelScripts");
  UseScriptFolder(folder);

  resize(DesignWidth, DesignHeight);
  move(281, 84);
  ReadWorkingProject();
}

// Panel sizes are captured while the widgets still exist, then written to the settings together
// with the project name. The debugger's breakpoints and watches are emptied and the program is
// released before the pages go.
TDwsIdeForm::~TDwsIdeForm()
{
  FUpdateTimer->stop();
  StoreWindowSettings();
  WriteWorkingProject();
  FDebugger->ClearBreakpoints();
  FDebugger->ClearWatches();
  FProgram.reset();
  FPages.clear();
}

// Builds a vertical splitter with FRightSplitter (the editor panel beside the right panel) above
// and the bottom panel below. Stretch factors 1 and 0 on both splitters let only the editor area
// grow when the window is resized.
void TDwsIdeForm::BuildLayout()
{
  auto *layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  FMainSplitter = new QSplitter(Qt::Vertical, this);
  FMainSplitter->setHandleWidth(4);
  layout->addWidget(FMainSplitter);
  FRightSplitter = new QSplitter(Qt::Horizontal, FMainSplitter);
  FRightSplitter->setObjectName(QStringLiteral("pnlMain"));
  FRightSplitter->setHandleWidth(4);

  auto *editorPanel = new QWidget(FRightSplitter);
  editorPanel->setObjectName(QStringLiteral("pnlEditor"));
  auto *editorLayout = new QVBoxLayout(editorPanel);
  editorLayout->setContentsMargins(0, 0, 0, 0);
  editorLayout->setSpacing(0);
  FEditorPagePopupMenu = new QMenu(this);
  FEditorPagePopupMenu->setObjectName(QStringLiteral("EditorPagePopupMenu"));
  FPagesMenu = FEditorPagePopupMenu->addMenu(QStringLiteral("Pages..."));
  FPagesMenu->setObjectName(QStringLiteral("miPages"));
  FTabs = new TDwsIdeTabStripWidget(*this, editorPanel);
  FTabs->setObjectName(QStringLiteral("imgTabs"));
  editorLayout->addWidget(FTabs);
  FPageArea = new QStackedWidget(editorPanel);
  FPageArea->setObjectName(QStringLiteral("pnlPageControl"));
  editorLayout->addWidget(FPageArea, 1);
  auto *status = new QStatusBar(editorPanel);
  status->setObjectName(QStringLiteral("StatusBar"));
  status->setSizeGripEnabled(false);
  // Minimum widths of the four status panels. FStatus is indexed in step with this array: panels
  // 0-2 are centred and hold position, modified and mode, and panel 3 takes the remaining width.
  const int widths[] = {84, 72, 84, 50};
  for (size_t i = 0; i < FStatus.size(); ++i) {
    FStatus[i] = new QLabel(status);
    FStatus[i]->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
    FStatus[i]->setMinimumWidth(widths[i]);
    FStatus[i]->setAlignment(i < 3 ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
    if (i < 3)
      status->addWidget(FStatus[i]);
    else
      status->addWidget(FStatus[i], 1);
  }
  editorLayout->addWidget(status);

  FRight = new QWidget(FRightSplitter);
  FRight->setObjectName(QStringLiteral("pnlRight"));
  auto *rightLayout = new QVBoxLayout(FRight);
  rightLayout->setContentsMargins(0, 0, 0, 0);
  FLocals = new TDwsIdeLocalVariablesFrame(*this, FRight);
  FLocals->setMinimumHeight(120);
  FWatches = new TDwsIdeWatchesFrame(*this, FRight);
  FWatches->setMinimumHeight(120);
  FCallStack = new TDwsIdeCallStackFrame(*this, FRight);
  // Stretch weights share the right panel's height among locals, watches and call stack in the
  // ratio 240:224:200.
  rightLayout->addWidget(FLocals, 240);
  rightLayout->addWidget(FWatches, 224);
  rightLayout->addWidget(FCallStack, 200);
  FRightSplitter->setStretchFactor(0, 1);
  FRightSplitter->setStretchFactor(1, 0);

  FBottom = new QWidget(FMainSplitter);
  FBottom->setObjectName(QStringLiteral("pnlBottom"));
  auto *bottomLayout = new QVBoxLayout(FBottom);
  bottomLayout->setContentsMargins(0, 0, 0, 0);
  FBottomTabs = new QTabWidget(FBottom);
  FBottomTabs->setObjectName(QStringLiteral("pcBottomWindows"));
  FMessages = new QListWidget(FBottomTabs);
  FMessages->setObjectName(QStringLiteral("lbMessages"));
  FMessages->setFrameStyle(QFrame::NoFrame);
  connect(FMessages, &QListWidget::itemDoubleClicked, this, [this] { MessagesDoubleClicked(); });
  FOutput = new QPlainTextEdit(FBottomTabs);
  FOutput->setObjectName(QStringLiteral("memOutputWindow"));
  FOutput->setReadOnly(true);
  // Read-only, yet selected and copied from the keyboard too (Ctrl+A, Ctrl+C).
  FOutput->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  FOutput->setFrameStyle(QFrame::NoFrame);
  // Messages is tab 0 and Output is tab 1; the DebugMessage handler depends on this order.
  FBottomTabs->addTab(FMessages, QStringLiteral("Messages"));
  FBottomTabs->addTab(FOutput, QStringLiteral("Output"));
  bottomLayout->addWidget(FBottomTabs);
  FMainSplitter->setStretchFactor(0, 1);
  FMainSplitter->setStretchFactor(1, 0);
}

// Creates an action with the SmallImages picture AImage and registers it on the window, so its key
// works anywhere in the window. Triggering runs AExecute inside Guard and then UpdateActions. The
// action is stored in FActions under AName, where Action(name) and BuildMenus look it up.
QAction *TDwsIdeForm::AddAction(const QString &AName, const QString &ACaption, const QKeySequence &AKey,
                                std::function<void()> AExecute, int AImage)
{
  auto *action = new QAction(DwsIdeSmallImage(AImage), ACaption, this);
  action->setObjectName(AName);
  action->setShortcut(AKey);
  addAction(action);
  connect(action, &QAction::triggered, this, [this, AExecute = std::move(AExecute)] {
    Guard(AExecute);
    UpdateActions();
  });
  FActions.insert(AName, action);
  return action;
}

// Registers all of the window's commands; BuildMenus later places them in menus by name.
void TDwsIdeForm::BuildActions()
{
  using F = TDwsIdeForm;
  // Adapter that turns a member function of the form into the std::function that the member
  // AddAction takes.
  const auto AddAction = [this](const QString &AName, const QString &ACaption, const QKeySequence &AKey,
                                void (TDwsIdeForm::*AExecute)(), int AImage = -1) {
    return this->AddAction(AName, ACaption, AKey, [this, AExecute] { (this->*AExecute)(); }, AImage);
  };
  // The editor actions act on the active page whatever the selection or clipboard hold; their
  // keys only while the focus is in the editor area, so other panes keep their own Ctrl+A and
  // Ctrl+C.
  const auto editorAction = [this](const QString &AName, const QString &ACaption, const QKeySequence &AKey,
                                   std::function<void(QsciScintilla &)> AOp) {
    QAction *action = this->AddAction(AName, ACaption, AKey, [this, AOp] {
      if (QsciScintilla *editor = ActiveEditor())
        AOp(*editor);
    });
    // After removal from the window the action stays in FActions and in the menus; only its key is
    // narrowed to FPageArea and its children.
    removeAction(action);
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    FPageArea->addAction(action);
    return action;
  };
  AddAction("actOpenFile", "Open File", {}, &F::actOpenFileExecute, 0)->setToolTip("Opens a file for editing");
  AddAction("actClosePage", "Close Page", QKeySequence(Qt::CTRL | Qt::Key_F4), &F::actClosePageExecute, 2);
  AddAction("actCloseAllOtherPages", "Close All Other Pages", QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_F4),
            &F::actCloseAllOtherPagesExecute, 1);
  AddAction("actExit", "Exit", {}, &F::actExitExecute, 3);
  AddAction("actSaveProjectAs", "Save Project As", {}, &F::actSaveProjectAsExecute, 4);
  AddAction("actFileNewProject", "New Project", {}, &F::NewProject, 6);
  AddAction("actFileNewUnit", "New Unit", {}, &F::NewUnit, 7);
  AddAction("actFileNewIncludeFile", "New Include File", {}, &F::NewIncludeFile, 5);
  AddAction("actFileSave", "Save", {}, &F::actFileSaveExecute, 8);
  AddAction("actViewProjectSource", "View Project Source", {}, &F::actViewProjectSourceExecute, 9);
  AddAction("actFileCloseAll", "Close All", {}, &F::actFileCloseAllExecute);
  AddAction("actOpenProject", "Open Project", {}, &F::actOpenProjectExecute, 10);
  AddAction("actToggleReadOnly", "Read Only", {}, &F::actToggleReadOnlyExecute)->setCheckable(true);
  AddAction("actRun", "Run", QKeySequence(Qt::Key_F9), &F::actRunExecute, 20);
  AddAction("actBuild", "Build", QKeySequence(Qt::CTRL | Qt::Key_F9), &F::actBuildExecute);
  AddAction("actClearAllBreakpoints", "Clear All Breakpoints", {}, &F::ClearBreakpoints, 19);
  AddAction("actProgramReset", "Program Reset", QKeySequence(Qt::CTRL | Qt::Key_F2), &F::actProgramResetExecute);
  AddAction("actStepOver", "Step Over", QKeySequence(Qt::Key_F8), &F::actStepOverExecute, 18);
  AddAction("actTraceInto", "Trace Into", QKeySequence(Qt::Key_F7), &F::actTraceIntoExecute, 17);
  AddAction("actRunWithoutDebugging", "Run Without Debugging", QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_F9),
            &F::actRunWithoutDebuggingExecute, 11);
  AddAction("actFileSaveAs", "Save As", {}, &F::actFileSaveAsExecute);
  AddAction("actShowExecutionPoint", "Show Execution Point", {}, &F::actShowExecutionPointExecute, 21);
  AddAction("actViewSymbols", "View Symbols", {}, &F::actViewSymbolsExecute);
  editorAction("actEditorSelectAll", "Select &All", QKeySequence(Qt::CTRL | Qt::Key_A), [](QsciScintilla &E) { E.selectAll(); })
      ->setToolTip("Selects the entire document");
  editorAction("actEditorCopyToClipboard", "&Copy", QKeySequence(Qt::CTRL | Qt::Key_C), [](QsciScintilla &E) { E.copy(); })
      ->setToolTip("Copies the selection and puts it on the Clipboard");
  editorAction("actEditorCut", "Cu&t", QKeySequence(Qt::CTRL | Qt::Key_X), [](QsciScintilla &E) { E.cut(); })
      ->setToolTip("Cuts the selection and puts it on the Clipboard");
  editorAction("actEditorPaste", "&Paste", QKeySequence(Qt::CTRL | Qt::Key_V), [](QsciScintilla &E) { E.paste(); })
      ->setToolTip("Inserts Clipboard contents");
  editorAction("actEditorDelete", "&Delete", QKeySequence(Qt::CTRL | Qt::Key_Delete),
               [](QsciScintilla &E) { E.removeSelectedText(); })
      ->setToolTip("Erases the selection");
  // No key of its own: Ctrl+F9 builds.
  AddAction("actRunFunctionMethodAtCursor", "Run Function/Method At Cursor", {},
            &F::actRunFunctionMethodAtCursorExecute)
      ->setToolTip("Runs the function or method at the cursor");
  // Ctrl+Space opens code proposals; a typed full stop reaches the host through CodeSuggestion
  // instead.
  AddAction("actCodeProposalInvoke", "Code Proposal", QKeySequence(Qt::CTRL | Qt::Key_Space),
            &F::actCodeProposalInvokeExecute);
  AddAction("actClearOutputWindow", "Clear output window", {}, &F::ClearOutput);
  AddAction("actSearch", "Search...", QKeySequence(Qt::CTRL | Qt::Key_F), &F::actSearchExecute);
  AddAction("actReplace", "Replace...", QKeySequence(Qt::CTRL | Qt::Key_R), &F::actReplaceExecute);
  AddAction("actSearchNext", "Search Next", QKeySequence(Qt::Key_F3), &F::actSearchNextExecute);
  AddAction("actSearchPrevious", "Search Previous", QKeySequence(Qt::SHIFT | Qt::Key_F3),
            &F::actSearchPreviousExecute);
}

// Menus are described as lists of action names, with "-" standing for a separator. An action name
// not registered by BuildActions makes Action(name) fail to find it.
void TDwsIdeForm::BuildMenus()
{
  auto *bar = new QMenuBar(this);
  bar->setObjectName(QStringLiteral("MainMenu"));
  layout()->setMenuBar(bar);
  const auto add = [this](QMenu *AMenu, const QStringList &ANames) {
    for (const QString &name : ANames)
      if (name == QLatin1String("-"))
        AMenu->addSeparator();
      else
        AMenu->addAction(Action(name));
  };
  QMenu *file = bar->addMenu(QStringLiteral("File"));
  QMenu *fileNew = file->addMenu(QStringLiteral("New ..."));
  add(fileNew, {"actFileNewProject", "actFileNewUnit", "actFileNewIncludeFile"});
  // A separate "Open ..." entry that shares the icon and forwards its trigger to actOpenFile, so
  // the menu shows its own caption. Its enabled state is not tied to actOpenFile.
  QAction *open = file->addAction(Action("actOpenFile")->icon(), QStringLiteral("Open ..."));
  connect(open, &QAction::triggered, Action("actOpenFile"), &QAction::trigger);
  add(file, {"actOpenProject", "actFileSave", "actFileSaveAs", "-", "actSaveProjectAs", "actClosePage",
             "actFileCloseAll", "-", "actExit"});
  add(bar->addMenu(QStringLiteral("Edit")),
      {"actEditorCut", "actEditorCopyToClipboard", "actEditorPaste", "actEditorDelete", "actEditorSelectAll", "-",
       "actSearch", "actReplace", "actSearchNext", "actSearchPrevious", "-", "actToggleReadOnly", "-",
       "actClearOutputWindow"});
  add(bar->addMenu(QStringLiteral("View")), {"actViewProjectSource", "actViewSymbols"});
  add(bar->addMenu(QStringLiteral("Project")), {"actBuild"});
  add(bar->addMenu(QStringLiteral("Run")),
      {"actRun", "actRunFunctionMethodAtCursor", "actRunWithoutDebugging", "actStepOver", "actTraceInto",
       "actProgramReset", "actShowExecutionPoint", "-", "actClearAllBreakpoints"});
  // Every menu and submenu refreshes enablement before it opens, so states are current rather than
  // up to 300 ms old.
  for (QMenu *menu : bar->findChildren<QMenu *>())
    connect(menu, &QMenu::aboutToShow, this, &TDwsIdeForm::UpdateActions);
}

// Runs AWork and turns failures into messages. EIdeAbort ends the command silently;
// CloseOtherPages throws it when a save is cancelled. EDwsIde and std::exception show an error
// box. Any other exception type passes through.
void TDwsIdeForm::Guard(const std::function<void()> &AWork)
{
  try {
    AWork();
  } catch (const EIdeAbort &) {
  } catch (const EDwsIde &e) {
    ShowErrorBox(e.Message());
  } catch (const std::exception &e) {
    ShowErrorBox(QString::fromStdString(e.what()));
  }
}

// Requires an engine whose file system has at least one path, and throws EDwsIde otherwise. The
// script folder is added as a further path unless it is already there, compared
// case-insensitively. ShowScriptIdeWithOptions calls this outside Guard, so a failure reaches that
// function's caller.
void TDwsIdeForm::SetScript(TPasEngine *AScript)
{
  if (!AScript)
    throw EDwsIde(QStringLiteral("Script cannot be nil - the IDE requires a script to debug"));
  TPasFileSystem &fs = AScript->FileSystem();
  if (fs.Paths().isEmpty())
    throw EDwsIde(QStringLiteral("Script does not define a main path"));
  if (!fs.Paths().contains(FScriptFolder, Qt::CaseInsensitive))
    fs.AddPath(FScriptFolder);
  FScript = AScript;
}

// An existing file becomes the project and its configuration is loaded; any other name leaves the
// window with no project.
void TDwsIdeForm::SetProjectFileName(const QString &AFileName)
{
  if (QFileInfo::exists(AFileName)) {
    FProjectFileName = AFileName;
    LoadProjectConfig(AFileName);
  } else {
    FProjectFileName.clear();
  }
}

QsciScintilla *TDwsIdeForm::ActiveEditor() const
{
  return HasActivePage() ? ActivePage()->Editor() : nullptr;
}

// Normalises the folder to forward slashes and one trailing slash, e.g. "C:\Scripts" becomes
// "C:/Scripts/". SetScript compares this exact form against the engine's paths.
void TDwsIdeForm::UseScriptFolder(const QString &AFolder)
{
  FScriptFolder = QDir::fromNativeSeparators(AFolder);
  if (!FScriptFolder.endsWith(u'/'))
    FScriptFolder += u'/';
}

// StoreWindowSettings records the geometry restored by LoadFormBounds. The panel sizes are then
// replaced by the defaults, which showEvent applies. A working project that is missing, empty or
// fails with EDwsIde or EIdeAbort leads to NewProject; other exceptions leave the constructor.
void TDwsIdeForm::ReadWorkingProject()
{
  LoadFormBounds(this);
  const QString working = AppSettings().ReadString(SettingsSection, WorkingProjectKey, QString());
  StoreWindowSettings();
  FIDESettingsRec.RightPanelWidth = RightPanelWidth;
  FIDESettingsRec.BottomPanelHeight = BottomPanelHeight;
  bool loaded = false;
  if (!working.isEmpty() && QFileInfo::exists(working)) {
    try {
      LoadProjectConfig(working);
      loaded = true;
    } catch (const EIdeAbort &) {
    } catch (const EDwsIde &) {
      // an unreadable working project is left alone on disk; a new project starts instead
    }
  }
  if (!loaded)
    NewProject();
}

// Skipped when the application settings have been reset; otherwise the project name is written
// even when it is empty.
void TDwsIdeForm::WriteWorkingProject()
{
  if (AppSettingsReset())
    return;
  SaveFormBounds(this);
  AppSettings().WriteString(SettingsSection, WorkingProjectKey, FProjectFileName);
}

void TDwsIdeForm::StoreWindowSettings()
{
  FIDESettingsRec.FormRect = geometry();
  FIDESettingsRec.RightPanelWidth = FRight->width();
  FIDESettingsRec.BottomPanelHeight = FBottom->height();
}

// Applies the remembered panel sizes on every show, clamped by Bounded. With a window of 937x770,
// the 261 right panel and the 4-pixel handle leave 672 for the editor; the 107 bottom panel leaves
// 659 above it.
void TDwsIdeForm::showEvent(QShowEvent *AEvent)
{
  QDialog::showEvent(AEvent);
  const int right = Bounded(FIDESettingsRec.RightPanelWidth, width());
  FRightSplitter->setSizes({width() - right - FRightSplitter->handleWidth(), right});
  const int bottom = Bounded(FIDESettingsRec.BottomPanelHeight, height());
  FMainSplitter->setSizes({height() - bottom - FMainSplitter->handleWidth(), bottom});
  UpdateStatus();
}

// QDialog::reject would only hide the dialog; going through close() makes closeEvent and
// CloseQuery run.
void TDwsIdeForm::reject()
{
  close();
}

void TDwsIdeForm::keyPressEvent(QKeyEvent *AEvent)
{
  // Escape belongs to the editor and the pop-ups; it never closes the whole window.
  if (AEvent->matches(QKeySequence::Cancel)) {
    AEvent->accept();
    return;
  }
  QDialog::keyPressEvent(AEvent);
}

// CloseQuery runs inside Guard, so an exception or an EIdeAbort from a cancelled save leaves close
// false and keeps the window open.
void TDwsIdeForm::closeEvent(QCloseEvent *AEvent)
{
  bool close = false;
  Guard([&] { close = CloseQuery(); });
  if (close)
    AEvent->accept();
  else
    AEvent->ignore();
}

// Returns whether the window may close now. A running debugger needs a Yes; the close is then
// deferred through FCloseAfterRun and this call still returns false. A timed run refuses without
// asking. With no project name the window closes at once. Otherwise the project configuration is
// saved, through Save Project As when the file does not exist yet, and all pages are closed; a
// cancelled page save throws EIdeAbort.
bool TDwsIdeForm::CloseQuery()
{
  if (FDebugger->IsRunning()) {
    if (!AskYesNo(QStringLiteral("Abandon debugging?")))
      return false;
    // The run unwinds first; the close goes on when it has ended.
    FCloseAfterRun = true;
    EndDebugging();
    return false;
  }
  if (FTimedRun)
    return false;
  if (FProjectFileName.isEmpty())
    return true;
  if (QFileInfo::exists(FProjectFileName)) {
    SaveProjectConfig(FProjectFileName);
  } else if (!SaveProjectAsDialog()) {
    return false;
  }
  CloseOtherPages(-1);
  return true;
}

// FPages owns the page, while the stacked widget only displays it. Caption changes repaint the tab
// strip, and the new page, which is last, becomes active.
TEditorPage *TDwsIdeForm::OpenEditorPage(const QString &AFileName, bool ALoad)
{
  FPages.push_back(std::make_unique<TEditorPage>(*this, AFileName, ALoad));
  TEditorPage *page = FPages.back().get();
  FPageArea->addWidget(page);
  connect(page, &TEditorPage::CaptionChanged, FTabs, &TDwsIdeTabStripWidget::PaintTabs);
  ActivatePage(PageCount() - 1);
  return page;
}

// Does nothing for the index already active or for an index out of range; otherwise it shows the
// page, repaints the tabs and focuses its editor.
void TDwsIdeForm::ActivatePage(int AIndex)
{
  if (AIndex == FActivePageIndex || AIndex < 0 || AIndex >= PageCount())
    return;
  FActivePageIndex = AIndex;
  FPageArea->setCurrentWidget(ActivePage());
  RepaintTabs();
  ActivePage()->Editor()->setFocus();
}

// An out-of-range index counts as closed. A save the user abandons keeps the page and returns
// false. The active index follows the page it pointed at: with four pages, active 2, closing page
// 1 makes it 1. Closing the active last page (3) moves it to 2. Closing active page 2 keeps index
// 2, which is now the next page.
bool TDwsIdeForm::ClosePage(int AIndex)
{
  if (AIndex < 0 || AIndex >= PageCount())
    return true;
  if (PageAt(AIndex)->SaveIfModified(true) == TSaveResult::Abandoned)
    return false;
  FPages.erase(FPages.begin() + AIndex);
  if (FPages.empty())
    FActivePageIndex = -1;
  else if (FActivePageIndex > AIndex || FActivePageIndex >= PageCount())
    FActivePageIndex = std::max(0, FActivePageIndex - 1);
  if (HasActivePage()) {
    FPageArea->setCurrentWidget(ActivePage());
    ActivePage()->Editor()->setFocus();
  }
  RepaintTabs();
  return true;
}

void TDwsIdeForm::CloseEditorPage(int AIndex)
{
  ClosePage(AIndex);
}

// Walks from the last page down, so erasing a page never shifts an index still to be visited;
// AKeep -1 keeps none. The first refusal throws EIdeAbort; pages already closed stay closed and
// the rest stay open.
void TDwsIdeForm::CloseOtherPages(int AKeep)
{
  for (int i = PageCount() - 1; i >= 0; --i)
    if (i != AKeep && !ClosePage(i))
      throw EIdeAbort{};
}

void TDwsIdeForm::RepaintTabs()
{
  FTabs->PaintTabs();
}

// Snapshot of caption, file name and project-source flag for each page, in tab order, for the tab
// strip to draw.
std::vector<TTabPage> TDwsIdeForm::TabPages() const
{
  std::vector<TTabPage> pages;
  for (const auto &page : FPages)
    pages.push_back({page->Caption(), page->FileName(), page->IsProjectSourcefile()});
  return pages;
}

QIcon TDwsIdeForm::SmallImage(int AIndex) const
{
  return DwsIdeSmallImage(AIndex);
}

// Host callback for pages; AFileName is both the suggested name and the result, and it is changed
// only on confirmation.
bool TDwsIdeForm::SaveSourceDialog(QString &AFileName)
{
  const QStringList names = ChooseFiles(true, false, QStringLiteral("Save File As"),
                                        QStringLiteral("Unit Files (*.pas);;Any File (*)"), QStringLiteral("pas"),
                                        AFileName);
  if (names.isEmpty())
    return false;
  AFileName = names.constFirst();
  return true;
}

// Case-insensitive; the first matching page wins, or -1 when none matches.
int TDwsIdeForm::FindPageByUnitName(const QString &AName) const
{
  for (int i = 0; i < PageCount(); ++i)
    if (PageAt(i)->UnitName().compare(AName, Qt::CaseInsensitive) == 0)
      return i;
  return -1;
}

// Compares only file names, not folders, against the project's source name; with no source name no
// page matches.
int TDwsIdeForm::FindProjectSourcePage() const
{
  const QString source = QFileInfo(ProjectSourceName(FProjectFileName)).fileName();
  if (source.isEmpty())
    return -1;
  for (int i = 0; i < PageCount(); ++i)
    if (QFileInfo(PageAt(i)->FileName()).fileName().compare(source, Qt::CaseInsensitive) == 0)
      return i;
  return -1;
}

// Whole-path comparison, case-insensitive, so the same file reached by another spelling of its
// path is not detected.
bool TDwsIdeForm::IsFileOpen(const QString &AFileName) const
{
  for (int i = 0; i < PageCount(); ++i)
    if (PageAt(i)->FileName().compare(AFileName, Qt::CaseInsensitive) == 0)
      return true;
  return false;
}

bool TDwsIdeForm::CanRunProject() const
{
  return !FProjectFileName.isEmpty() && FindProjectSourcePage() >= 0;
}

QString TDwsIdeForm::ProjectSourceFileName() const
{
  const int index = FindProjectSourcePage();
  return index < 0 ? QString() : PageAt(index)->FileName();
}

// Breakpoints live in the debugger, so every page repaints its gutter and line colours after the
// clear.
void TDwsIdeForm::ClearBreakpoints()
{
  FDebugger->ClearBreakpoints();
  for (const auto &page : FPages)
    page->RefreshMarks();
}

// Starts in the script folder. A cancelled dialog gives an empty list; a dialog that fills only
// FileName gives a one-item list.
QStringList TDwsIdeForm::ChooseFiles(bool ASave, bool AMulti, const QString &ATitle, const QString &AFilter,
                                     const QString &ASuffix, const QString &AFileName)
{
  TFileRequest request;
  request.Save = ASave;
  request.Multi = AMulti;
  request.Title = ATitle;
  request.Filter = AFilter;
  request.DefaultSuffix = ASuffix;
  request.Directory = FScriptFolder;
  request.FileName = AFileName;
  if (!ModalDialogs().ChooseFileName(request))
    return {};
  return request.FileNames.isEmpty() ? QStringList{request.FileName} : request.FileNames;
}

// Opens every chosen file that is not already open; a file already open is neither reopened nor
// activated.
void TDwsIdeForm::actOpenFileExecute()
{
  for (const QString &name :
       ChooseFiles(false, true, QStringLiteral("Open Editor File"), OpenFileFilter, {}, {}))
    if (!name.isEmpty() && !IsFileOpen(name))
      OpenEditorPage(name, true);
}

void TDwsIdeForm::actClosePageExecute()
{
  CloseEditorPage(FActivePageIndex);
}

void TDwsIdeForm::actCloseAllOtherPagesExecute()
{
  CloseOtherPages(FActivePageIndex);
}

void TDwsIdeForm::actExitExecute()
{
  close();
}

// Switches to the project source if it is open, otherwise opens it from the project's source name.
void TDwsIdeForm::actViewProjectSourceExecute()
{
  const int index = FindProjectSourcePage();
  if (index >= 0)
    ActivatePage(index);
  else
    OpenEditorPage(ProjectSourceName(FProjectFileName), true);
}

// The project name is cleared only when every page closed; an abandoned save throws before that
// line.
void TDwsIdeForm::actFileCloseAllExecute()
{
  CloseOtherPages(-1);
  FProjectFileName.clear();
}

// A cancelled dialog changes nothing. The current project's configuration is saved before the
// chosen one loads.
void TDwsIdeForm::actOpenProjectExecute()
{
  const QStringList names =
      ChooseFiles(false, false, QStringLiteral("Open Editor File"), OpenProjectFilter, QStringLiteral("dwsproj"), {});
  if (names.isEmpty())
    return;
  // The project being left keeps its breakpoints and watches, as when the window closes.
  if (!FProjectFileName.isEmpty() && QFileInfo::exists(FProjectFileName))
    SaveProjectConfig(FProjectFileName);
  LoadProjectConfig(names.constFirst());
}

void TDwsIdeForm::actFileSaveExecute()
{
  if (HasActivePage())
    ActivePage()->SaveToFile(false);
}

// Renames the page to the chosen file before writing; the suggested name is the page's file name
// without its folder.
void TDwsIdeForm::actFileSaveAsExecute()
{
  TEditorPage *page = ActivePage();
  if (!page)
    return;
  const QStringList names = ChooseFiles(true, false, QStringLiteral("Save File As"),
                                        QStringLiteral("Unit Files (*.pas);;Any File (*)"), QStringLiteral("pas"),
                                        QFileInfo(page->FileName()).fileName());
  if (names.isEmpty())
    return;
  page->SetFileName(names.constFirst());
  page->SaveToFile(false);
  RepaintTabs();
}

void TDwsIdeForm::actToggleReadOnlyExecute()
{
  if (TEditorPage *page = ActivePage())
    page->SetIsReadOnly(!page->IsReadOnly());
}

// Search and replace need the search service and an active editor; without either the command does
// nothing.
void TDwsIdeForm::actSearchExecute()
{
  if (TDMSynSearch *search = ScriptServices().DMSynSearch; search && ActiveEditor())
    search->ShowSearchReplaceDialog(ActiveEditor(), false);
}

void TDwsIdeForm::actReplaceExecute()
{
  if (TDMSynSearch *search = ScriptServices().DMSynSearch; search && ActiveEditor())
    search->ShowSearchReplaceDialog(ActiveEditor(), true);
}

void TDwsIdeForm::actSearchNextExecute()
{
  if (TDMSynSearch *search = ScriptServices().DMSynSearch; search && ActiveEditor())
    search->DoSearchReplaceText(ActiveEditor(), false, false);
}

// Differs from Search Next only in the last argument passed to DoSearchReplaceText.
void TDwsIdeForm::actSearchPreviousExecute()
{
  if (TDMSynSearch *search = ScriptServices().DMSynSearch; search && ActiveEditor())
    search->DoSearchReplaceText(ActiveEditor(), false, true);
}

// Runs on every timer tick and on show.
void TDwsIdeForm::UpdateStatus()
{
  UpdateEditorStatus();
  UpdateCaption();
  UpdateActions();
}

void TDwsIdeForm::UpdateEditorStatus()
{
  QsciScintilla *editor = ActiveEditor();
  if (!editor) {
    for (size_t i = 0; i < 3; ++i)
      FStatus[i]->clear();
    return;
  }
  int line = 0, col = 0;
  editor->getCursorPosition(&line, &col);
  FStatus[0]->setText(QStringLiteral(" %1:%2 ").arg(line + 1, 6).arg(col + 1, 3));
  FStatus[1]->setText(editor->isModified() ? QStringLiteral("Modified") : QString());
  FStatus[2]->setText(editor->isReadOnly() ? QStringLiteral("Read Only")
                      : editor->overwriteMode() ? QStringLiteral("Overwrite")
                                                : QStringLiteral("Insert"));
}

// Shows the project's file name followed by its folder in native separators, or "[No project]".
void TDwsIdeForm::UpdateCaption()
{
  if (FProjectFileName.isEmpty()) {
    setWindowTitle(QStringLiteral("[No project]"));
    return;
  }
  const QFileInfo info(FProjectFileName);
  setWindowTitle(QStringLiteral("%1  (%2)").arg(info.fileName(), QDir::toNativeSeparators(info.absolutePath())));
}

// Recomputes every enabled and checked state from the page list, run state and debugger. Run is
// still enabled while the debugger is paused, so it can continue the run; View Symbols needs a
// compiled program with a non-empty symbol table.
void TDwsIdeForm::UpdateActions()
{
  const bool page = HasActivePage();
  const bool busy = IsRunActive();
  const auto enable = [this](const char *AName, bool AOn) { Action(QLatin1String(AName))->setEnabled(AOn); };
  enable("actClosePage", page);
  enable("actCloseAllOtherPages", PageCount() > 1);
  enable("actFileSave", page && ActivePage()->IsModified());
  enable("actViewProjectSource", !FProjectFileName.isEmpty());
  enable("actToggleReadOnly", page);
  Action("actToggleReadOnly")->setChecked(page && ActivePage()->IsReadOnly());
  enable("actRun", CanRunProject() && (!busy || FDebugger->IsPaused()));
  enable("actBuild", !busy);
  enable("actProgramReset", FDebugger->CanEnd() || FTimedRun);
  enable("actStepOver", FDebugger->CanStep());
  enable("actTraceInto", FDebugger->CanStep());
  enable("actRunWithoutDebugging", CanRunProject() && !busy);
  enable("actFileSaveAs", page);
  enable("actShowExecutionPoint", FDebugger->IsPaused());
  enable("actViewSymbols", FProgram && !SymbolTable(*FProgram).empty());
  for (const char *name : {"actEditorSelectAll", "actEditorCopyToClipboard", "actEditorCut", "actEditorPaste",
                           "actEditorDelete", "actSearch", "actReplace", "actSearchNext", "actSearchPrevious"})
    enable(name, page);
  // Enabled only when the word at the caret names a function the program can run and no run is
  // active.
  enable("actRunFunctionMethodAtCursor", page && !busy && IsRunnableFunction(WordAtCaret()));
  enable("actClearOutputWindow", !FOutput->toPlainText().isEmpty());
}

// Opens the IDE with the default options.
void ShowScriptIde(TPasEngine *AScript)
{
  ShowScriptIdeWithOptions(AScript, DefaultIdeOptions(6));
}

// The window is modal and lives on the stack. A SetScript failure throws before exec, so nothing
// is shown; after exec the destructor stores the settings.
void ShowScriptIdeWithOptions(TPasEngine *AScript, const TDwsIdeOptions &AOptions)
{
  TDwsIdeForm form(AOptions, QApplication::activeWindow());
  form.SetScript(AScript);
  form.exec();
}
