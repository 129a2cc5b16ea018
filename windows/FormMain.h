#pragma once

#include "services/ChildActivation.h"
#include "services/FormBaseChild.h"
#include "services/MainHost.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <QPointer>

#include <memory>

class QAction;
class QDockWidget;
class QLabel;
class QMdiArea;
class QMenu;
class QProgressBar;
class QToolBar;
class QToolButton;
class QTreeWidget;
class IPlugLog;
class TAASessionManager;
class TCategoryButtons;
class TPlugBase;
class TIniFile;
class TLogManager;
class TScriptBase;
class TMDIReport;
class TFrmEditBinCon;

// Progress on the taskbar button. No taskbar here takes it: the values are only kept.
class TTaskbarProgress {
public:
  void SetProgressMaximum(qint64 AValue) { FMaximum = AValue; }
  void SetProgressValue(qint64 AValue) { FValue = AValue; }
  qint64 ProgressMaximum() const { return FMaximum; }
  qint64 ProgressValue() const { return FValue; }

private:
  qint64 FMaximum = 100;
  qint64 FValue = 0;
};

// The main window: menus, toolbars, the "Windows" side bar and the session panel, the status bar
// with the busy lamp and progress, and the area of the child windows. For its lifetime it is the
// children's host in the services in use, with its side bar, script store and log manager.
// ASettings is "Settings.ini" (its placement goes there).
class TFrmMain : public QMainWindow, public IMainHost {
  Q_OBJECT
public:
  explicit TFrmMain(TIniFile &ASettings, QWidget *AParent = nullptr);
  ~TFrmMain() override;

  QMdiArea *ChildArea() override { return FArea; }
  QMenuBar *MainMenuBar() override;
  void UpdateCopyPaste() override;
  void SetItemCountText(const QString &AText) override;
  // Starts a long operation; refused (false) when asked from an event handled while another
  // long operation shows its progress. Nested calls of one operation are counted.
  bool BeginProcess() override;
  void DrawProgress(int ACurrent, int AMaximum) override;
  void EndProcess() override;
  bool IsBusy() const override { return FBusyDepth > 0; }
  TChildActivation *Activation() override { return FActivation; }

  // Taskbar and status-bar progress back to 0 of 100.
  void ResetProgress();
  // Nothing in this version picks a report this way; always none.
  TMDIReport *SelectReportByUI();

  // The log manager; none before the first activation.
  TLogManager *LogMan() const { return FLogMan.get(); }
  TAASessionManager *SessionMan() const { return FSessionMan.get(); }
  // The plug-in registry: what "Init Plugs" found, shown by "Manage plugins...".
  TPlugBase *PlugBase() const { return FPlugBase.get(); }
  TIniFile &SettingsStore() const { return FSettings; }
  // The action with this object name ("ActCopy", "ActIndepLattice", ...), or none.
  QAction *Action(const QString &AName) const;
  TCategoryButtons *CatsWinds() const { return FCatsWinds; }
  // The child activated last and still open, or none.
  TMDIChildBase *ActiveChild() const;
  TMDIChildBase *ChildWinTarget() const { return FChildWinTarget.data(); }
  const TTaskbarProgress &TaskbarProgress() const { return FTaskbar; }

  // Restores placement, toolbar and panel layout (called once before the first show).
  void LoadLayout();
  // Writes the toolbar and panel layout into "Quandel.ini" and the placement into "Settings.ini".
  void SaveLayout();

  // Opens the program's script store (ScriptDB); a store that cannot be opened is reported and
  // the program goes on without it.
  void OpenScriptDB();
  // First activation: opens the log (as the first child, maximized). Later calls do nothing.
  void FormActivate();
  // View menu opening: fills the active child's toolbar and task-pane submenus, or disables them.
  void MIViewPopup();
  // Brings AWindow to the front, showing it again when it was hidden.
  void CatsWindsButtonClicked(TMDIChildBase *AWindow);
  // Remembers AWindow as ChildWinTarget; opens the pop-up menu only over a button.
  void CatsWindsContextPopup(const QPoint &AGlobalPos, TMDIChildBase *AWindow);
  // "Rename window" is enabled exactly when there is a ChildWinTarget.
  void PopUpWindowsPopup();
  // Shows the options dialog, then tells every child from the last to the first, also after Cancel.
  void ActOptionsExecute();
  // Shows the About box modally.
  void ActAboutExecute();
  void ActScriptEditorRunExecute();
  // Repeats the artifact action chosen last; else drops down its menu, or says to choose one.
  void ActNewArtifactExecute();
  // Opens a new report window; it belongs to its sub-window.
  TMDIReport *ActReportsExecute();
  // A new context editor whose "Build lattice" opens a lattice window.
  TFrmEditBinCon *ActNewArtBinConExecute();
  // Loads the plug-ins below the options' plug-ins folder into the registry.
  void ActPlugsSysInitExecute();
  // Shows the plug-in manager modally.
  void ActPlugManageExecute();

protected:
  void showEvent(QShowEvent *AEvent) override;
  void closeEvent(QCloseEvent *AEvent) override;

private:
  static QIcon ToolImage(int AIndex);
  static QIcon SmallImage(int AIndex);
  QAction *NewAction(const QString &AName, const QString &ACaption, const QString &ACategory, int AImage = -1,
                     bool AEnabled = true);
  void CreateActions();
  void CreateMenus();
  void CreateToolbars();
  void CreateStatusBar();
  void CreateDocks();
  void FillWindowsMenu();
  void SetLed(bool ABusy);
  // Most of the primary screen's available area, centred.
  void PlaceByDefault();
  // Children are all maximized or all not: a new child opens normal and restores the others; an
  // older one activated while another is maximized is maximized too.
  void KeepOneWindowState(QMdiSubWindow *AWindow);
  // One child maximized or restored (by its buttons, the menu bar's or a call) takes the others along.
  void ShareWindowState(QMdiSubWindow *AWindow, Qt::WindowStates AOld, Qt::WindowStates ANew);
  // Every child but AWindow (and the minimized ones) maximized or normal, then AWindow active again.
  void SetOthersMaximized(QMdiSubWindow *AWindow, bool AMaximized);

  TIniFile &FSettings;
  QMdiArea *FArea;
  QPointer<QMdiSubWindow> FCountOwner; // the child whose item count the status bar shows
  TChildActivation *FActivation;
  TCategoryButtons *FCatsWinds = nullptr;
  QTreeWidget *FSessionTree = nullptr;
  QDockWidget *FDPSession = nullptr;
  QDockWidget *FDPWindows = nullptr;
  QToolBar *FTBFile = nullptr;
  QToolBar *FTBEdit = nullptr;
  QToolBar *FTBScripts = nullptr;
  QToolButton *FNewArtButton = nullptr;
  QMenu *FNewArtMenu = nullptr;
  QMenu *FWindowsMenu = nullptr;
  QMenu *FViewMenu = nullptr;
  QMenu *FActiveToolbarsMenu = nullptr;
  QMenu *FActivePanesMenu = nullptr;
  QMenu *FPopUpWindows = nullptr;
  QLabel *FSBItemMode = nullptr;
  QLabel *FLIIsChanged = nullptr;
  QLabel *FSBItemCount = nullptr;
  QLabel *FSBItLed = nullptr;
  QProgressBar *FProgressBottom = nullptr;
  TTaskbarProgress FTaskbar;

  std::unique_ptr<TLogManager> FLogMan;
  std::unique_ptr<TAASessionManager> FSessionMan;
  std::unique_ptr<IPlugLog> FPlugLog;
  std::unique_ptr<TPlugBase> FPlugBase;
  std::unique_ptr<TScriptBase> FScriptDB;
  bool FIsFirstAct = true;
  bool FSharingWindowState = false;
  QPointer<QAction> FLastArtAct;
  QPointer<TMDIChildBase> FChildWinTarget;

  int FBusyDepth = 0;
  bool FInProgressEvents = false;
  QElapsedTimer FSinceEvents;
};
