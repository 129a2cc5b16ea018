#pragma once

#include "scripting/ide/UDwsIdeDefs.h"
#include "scripting/ide/UDwsIdeEditorPage.h"
#include "scripting/ide/UDwsIdeTabStripWidget.h"
#include "engine/PasHost.h"

#include <QDialog>
#include <QHash>

#include <array>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

class QAction;
class QKeySequence;
class QLabel;
class QListWidget;
class QMenu;
class QPlainTextEdit;
class QSplitter;
class QStackedWidget;
class QTabWidget;
class QTimer;
class IScriptRun;
class TDwsIdeCallStackFrame;
class TDwsIdeCodeProposalForm;
class TDwsIdeDebugger;
class TDwsIdeLocalVariablesFrame;
class TDwsIdeWatchesFrame;
struct TProjectConfig;

// The window's caption, which also titles its plain messages.
inline const QString IdeCaption = QStringLiteral("Dws Ide");

// Thrown when a question is answered with Cancel: the whole user command stops silently.
struct EIdeAbort {};

// The window's dialogs: "Error" with an OK button; "Confirm" with Yes and No (true for Yes).
void ShowErrorBox(const QString &AText);
bool AskYesNo(const QString &AText);

// Errors of the IDE that reach its caller or the user as a message.
class EDwsIde : public std::runtime_error {
public:
  explicit EDwsIde(const QString &AMessage) : std::runtime_error(AMessage.toStdString()) {}
  QString Message() const { return QString::fromStdString(what()); }
};

// The script IDE ("Dws Ide"): edits, compiles, runs and debugs a project of script files with
// the caller's engine. Shown modally by ShowScriptIde.
class TDwsIdeForm : public QDialog, public IDwsIde, public IEditorPageHost, public ITabStripHost {
  Q_OBJECT
public:
  explicit TDwsIdeForm(const TDwsIdeOptions &AOptions, QWidget *AParent = nullptr);
  ~TDwsIdeForm() override;

  // The engine used for every compilation; not owned. Raises EDwsIde without one or when it
  // allows no folder; adds the scripts folder to its folders.
  void SetScript(TPasEngine *AScript);
  TPasEngine *Script() const { return FScript; }
  // An existing file is loaded as the project; otherwise there is no project afterwards.
  void SetProjectFileName(const QString &AFileName);
  QString ProjectFileName() const { return FProjectFileName; }
  QString ScriptFolder() const { return FScriptFolder; }

  TDwsIdeDebugger &DwsIde_GetDebugger() override { return *FDebugger; }

  // Pages.
  int PageCount() const { return int(FPages.size()); }
  TEditorPage *PageAt(int AIndex) const { return FPages[size_t(AIndex)].get(); }
  int ActivePageIndex() const override { return FActivePageIndex; }
  bool HasActivePage() const { return FActivePageIndex >= 0; }
  TEditorPage *ActivePage() const { return HasActivePage() ? PageAt(FActivePageIndex) : nullptr; }
  QsciScintilla *ActiveEditor() const;
  TEditorPage *OpenEditorPage(const QString &AFileName, bool ALoad);
  void ActivatePage(int AIndex) override;
  // Asks about a modified page; false when the question was cancelled (the page stays).
  bool ClosePage(int AIndex);
  void CloseEditorPage(int AIndex) override;
  void CloseOtherPages(int AKeep); // -1 closes all; EIdeAbort when a question was cancelled
  int FindPageByUnitName(const QString &AName) const;
  int FindProjectSourcePage() const;
  bool IsFileOpen(const QString &AFileName) const;

  // Project.
  bool CanRunProject() const;
  void ClearBreakpoints(); // every breakpoint of every page
  QString ProjectSourceFileName() const;
  void LoadProjectConfig(const QString &AFileName); // EDwsIde when it cannot be read
  // Writes the project file, asking about modified pages; EIdeAbort when a question was
  // cancelled, EDwsIde when a file cannot be written.
  void SaveProjectConfig(const QString &AFileName);
  bool SaveProjectAsDialog(); // false when the dialog was cancelled
  void NewProject();
  void NewUnit();
  void NewIncludeFile();

  // Compilation and runs.
  bool CompileProgram(bool AForce); // true when compiled
  bool IsProgramCompiled() const;
  bool IsRunActive() const; // a debug run, a run without debugging or a function run
  void RunFunctionByName(const QString &AName, bool AConfirm);
  bool IsFunctionName(const QString &AName) const;
  // A routine of the compiled program that Run Function can call: one without parameters.
  bool IsRunnableFunction(const QString &AName) const;
  void ShowScriptPosition(const TSourcePos &APos);
  void SetStatusMessage(const QString &AText);
  void ShowCodeSuggestions(TCodeSuggestionMode AMode);
  QString SymbolListText() const;

  QAction *Action(const QString &AName) const { return FActions.value(AName); }
  QListWidget *lbMessages() const { return FMessages; }
  QPlainTextEdit *memOutputWindow() const { return FOutput; }
  QTabWidget *pcBottomWindows() const { return FBottomTabs; }
  QLabel *StatusPanel(int AIndex) const { return FStatus[size_t(AIndex)]; }
  TDwsIdeLocalVariablesFrame *LocalVariablesFrame() const { return FLocals; }
  TDwsIdeWatchesFrame *WatchesFrame() const { return FWatches; }
  TDwsIdeCallStackFrame *CallStackFrame() const { return FCallStack; }
  TDwsIdeCodeProposalForm *CodeProposalForm() const { return FCodeProposalForm; }
  QWidget *pnlRight() const { return FRight; }
  QWidget *pnlBottom() const { return FBottom; }

  // Runs the status timer's work now.
  void UpdateStatus();

  // IEditorPageHost
  TDwsIdeDebugger &PageDebugger() override { return *FDebugger; }
  const TDwsIdeOptions &PageOptions() const override { return FOptions; }
  QMenu *EditorPagePopupMenu() override { return FEditorPagePopupMenu; }
  QIcon SmallImage(int AIndex) const override;
  void EditorChange(TEditorPage &APage) override;
  void CodeSuggestion(TEditorPage &APage) override;
  std::vector<int> GetBreakpointableLines(const QString &AUnitName) override;
  bool SaveSourceDialog(QString &AFileName) override;

  // ITabStripHost
  std::vector<TTabPage> TabPages() const override;
  QMenu *PagesMenu() override { return FPagesMenu; }

  // The dialog's own closing goes through the close question too.
  void reject() override;

protected:
  void closeEvent(QCloseEvent *AEvent) override;
  void keyPressEvent(QKeyEvent *AEvent) override;
  void showEvent(QShowEvent *AEvent) override;

private:
  // UDwsIdeForm.cpp
  void BuildLayout();
  void BuildActions();
  void BuildMenus();
  QAction *AddAction(const QString &AName, const QString &ACaption, const QKeySequence &AKey,
                     std::function<void()> AExecute, int AImage = -1);
  void Guard(const std::function<void()> &AWork);
  void UpdateActions();
  void UpdateCaption();
  void UpdateEditorStatus();
  void UseScriptFolder(const QString &AFolder);
  void ReadWorkingProject();
  void WriteWorkingProject();
  void StoreWindowSettings();
  bool CloseQuery();
  void RepaintTabs();
  QStringList ChooseFiles(bool ASave, bool AMulti, const QString &ATitle, const QString &AFilter,
                          const QString &ASuffix, const QString &AFileName);

  void actOpenFileExecute();
  void actClosePageExecute();
  void actCloseAllOtherPagesExecute();
  void actExitExecute();
  void actViewProjectSourceExecute();
  void actFileCloseAllExecute();
  void actOpenProjectExecute();
  void actFileSaveExecute();
  void actFileSaveAsExecute();
  void actToggleReadOnlyExecute();
  void actSearchExecute();
  void actReplaceExecute();
  void actSearchNextExecute();
  void actSearchPreviousExecute();

  // UDwsIdeProject.cpp
  void StartProject(const QString &AFileName);
  void ApplyProjectConfig(const TProjectConfig &AConfig);
  QString MakeUniqueName(const QString &AFileName) const;
  void actSaveProjectAsExecute();

  // UDwsIdeRun.cpp
  QString ReadProjectSource();
  void ListCompileMessages();
  void AddMessageLine(const QString &AText, const TSourcePos &APos = {});
  void ClearMessageLines();
  void ClearOutput();
  void AddOutputLine(const QString &APrefix, const QString &AText);
  void ShowAllExecutableLines();
  void ClearAllExecutableLines();
  void ClearAllCurrentLines();
  void DropProgram();
  void DebugRun();
  void EndDebugging();
  void DebuggerStateChanged();
  void RedrawFrames();
  // A run without the debugger: output, elapsed time or errors as the run without debugging shows them.
  void TimedRun(const std::function<TPasRunResult(TPasRunControl &, const TPasOutputSink &)> &ARun);
  void MessagesDoubleClicked();
  QString WordAtCaret() const;

  void actBuildExecute();
  void actRunExecute();
  void actRunWithoutDebuggingExecute();
  void actRunFunctionMethodAtCursorExecute();
  void actStepOverExecute();
  void actTraceIntoExecute();
  void actProgramResetExecute();
  void actShowExecutionPointExecute();
  void actViewSymbolsExecute();
  void actCodeProposalInvokeExecute();

  TPasEngine *FScript = nullptr;
  std::shared_ptr<TPasProgram> FProgram;
  QString FProjectFileName;
  QString FScriptFolder;
  TDwsIdeOptions FOptions;
  TIDESettingsRec FIDESettingsRec;
  std::vector<std::unique_ptr<TEditorPage>> FPages;
  int FActivePageIndex = -1;
  IScriptRun *FTimedRun = nullptr; // a run without the debugger or a function run goes on
  bool FCloseAfterRun = false;      // the close was confirmed during a debug run
  bool FEndRequested = false;       // Program Reset or the close ended the debug run
  bool FProgramStale = false;       // edited during a run: the program goes when it ends

  TDwsIdeDebugger *FDebugger;
  TDwsIdeCodeProposalForm *FCodeProposalForm = nullptr;
  QHash<QString, QAction *> FActions;
  TDwsIdeTabStripWidget *FTabs = nullptr;
  QMenu *FEditorPagePopupMenu = nullptr;
  QMenu *FPagesMenu = nullptr;
  QStackedWidget *FPageArea = nullptr;
  std::array<QLabel *, 4> FStatus{};
  QSplitter *FMainSplitter = nullptr;
  QSplitter *FRightSplitter = nullptr;
  QWidget *FRight = nullptr;
  QWidget *FBottom = nullptr;
  QTabWidget *FBottomTabs = nullptr;
  QListWidget *FMessages = nullptr;
  QPlainTextEdit *FOutput = nullptr;
  TDwsIdeLocalVariablesFrame *FLocals = nullptr;
  TDwsIdeWatchesFrame *FWatches = nullptr;
  TDwsIdeCallStackFrame *FCallStack = nullptr;
  QTimer *FUpdateTimer = nullptr;
};

// Shows the IDE modally for AScript with the default options of this system.
void ShowScriptIde(TPasEngine *AScript);
void ShowScriptIdeWithOptions(TPasEngine *AScript, const TDwsIdeOptions &AOptions);
