#include "windows/FormMain.h"

#include "core/KXBigFCA.h"
#include "core/KXUtils.h"
#include "platform/IniFile.h"
#include "scripting/ScriptServices.h"
#include "services/AppServices.h"
#include "services/FOptions.h"
#include "services/FolderSettings.h"
#include "services/FormPlugMan.h"
#include "services/FormLogs.h"
#include "services/FormReport.h"
#include "services/KXAASession.h"
#include "services/KXAASessionsMan.h"
#include "services/KXLogs.h"
#include "services/KXUtilsUI.h"
#include "services/ModalDialogs.h"
#include "services/PlainMessage.h"
#include "services/PlugBase.h"
#include "services/PlugCallBack.h"
#include "services/SideBar.h"
#include "scripting/KXScriptBase.h"
#include "scripting/ide/UDwsIdeForm.h"
#include "scripting/ide/UDwsIdeScript.h"
#include "windows/FormAbout.h"
#include "windows/FormEditBinCon.h"
#include "windows/FormIndepLattice.h"
#include "windows/FormXMLFilter.h"
#include "windows/WindowServices.h"
#include "windows/damArt.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDockWidget>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMimeData>
#include <QProgressBar>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QScreen>
#include <QStyle>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>

namespace {

// "Quandel.ini": one section per window whose toolbars and panels are laid out, named with the
// "Toolbar" prefix.
const QString LayoutSection = QStringLiteral("ToolbarFrmMain");
constexpr int LayoutVersion = 1;
// Events are processed at most this often while a long operation reports progress: a loop that
// reports every step would otherwise spend its time repainting.
constexpr int ProgressEventsMs = 15;

// Plug-ins log to the main window's log manager once it exists.
class TMainPlugLog final : public IPlugLog {
public:
  explicit TMainPlugLog(const TFrmMain &AMain) : FMain(AMain) {}
  void AddTimeStamp() override
  {
    if (TLogManager *log = FMain.LogMan())
      log->AddTimeStamp();
  }
  void AddLogString(const QString &AStr) override
  {
    if (TLogManager *log = FMain.LogMan())
      log->AddLogString(AStr);
  }

private:
  const TFrmMain &FMain;
};

QFrame *StatusSeparator(QWidget *AParent)
{
  auto *line = new QFrame(AParent);
  line->setFrameShape(QFrame::VLine);
  line->setFrameShadow(QFrame::Sunken);
  return line;
}

} // namespace

TFrmMain::TFrmMain(TIniFile &ASettings, QWidget *AParent) : QMainWindow(AParent), FSettings(ASettings)
{
  setObjectName("FrmMain");
  setWindowTitle("BAXEL");
  resize(905, 652);
  setDockOptions(QMainWindow::AnimatedDocks | QMainWindow::AllowNestedDocks | QMainWindow::AllowTabbedDocks);
  FArea = new QMdiArea(this);
  FArea->setObjectName("ChildArea");
  FArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  FArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  FArea->setBackground(QColor(171, 171, 171));
  // Only the first child opens maximized; later ones open normal even over a maximized one.
  FArea->setOption(QMdiArea::DontMaximizeSubWindowOnActivation);
  setCentralWidget(FArea);
  if (const TdamArt *art = WindowServices().damArt)
    setWindowIcon(art->AppIcon);
  // Before the children hear of it: another child, or none left, clears the count of the last one.
  connect(FArea, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow *AWindow) {
    if (AWindow ? AWindow != FCountOwner : !FCountOwner || !FCountOwner->isVisible())
      SetItemCountText(QString());
    if (AWindow)
      FCountOwner = AWindow;
  });
  FActivation = new TChildActivation(FArea);
  connect(FArea, &QMdiArea::subWindowActivated, this, &TFrmMain::KeepOneWindowState);
  Services().MainHost = this;

  CreateActions();
  CreateMenus();
  CreateToolbars();
  CreateDocks();
  CreateStatusBar();
  ResetProgress();
  FSessionMan = std::make_unique<TAASessionManager>();
  FPlugLog = std::make_unique<TMainPlugLog>(*this);
  FPlugBase = std::make_unique<TPlugBase>(AppDataFolder() + "Plugins", FPlugLog.get());
  UpdateCopyPaste();
  SideBarInit(FCatsWinds);
  OpenScriptDB();
}

void TFrmMain::OpenScriptDB()
{
  try {
    FScriptDB = std::make_unique<TScriptBase>();
    ScriptServices().ScriptDB = FScriptDB.get();
  } catch (const std::exception &e) {
    // The program stays usable without its scripts; the script actions say why they cannot run.
    ShowErrorMsg(QStringLiteral("The script store cannot be opened"), QStringLiteral("Error"),
                 QString::fromUtf8(e.what()));
  }
}

TFrmMain::~TFrmMain()
{
  SaveLayout();
  // Children that log while they go must find no manager rather than a half-destroyed one.
  TAppServices &services = Services();
  if (services.LogManager == FLogMan.get())
    services.LogManager = nullptr;
  FLogMan.reset();
  // The children go with the area, without their close handlers. Nothing may activate them
  // while they go, and they must not reach this window as their host once it is half gone.
  delete FActivation;
  FActivation = nullptr;
  delete FArea;
  FArea = nullptr;
  if (services.MainHost == this)
    services.MainHost = nullptr;
  if (ScriptServices().ScriptDB == FScriptDB.get())
    ScriptServices().ScriptDB = nullptr;
}


void TFrmMain::ActScriptEditorRunExecute()
{
  TDwsIdeScript script(Services().Folders ? Services().Folders->GetScriptsPath() : QString());
  try {
    ShowScriptIde(&script.Engine());
  } catch (const EDwsIde &e) {
    ShowErrorMsg(e.Message());
  }
}


void TFrmMain::CreateStatusBar()
{
  QStatusBar *bar = statusBar();
  bar->setObjectName("SBar");
  bar->setSizeGripEnabled(true);
  FSBItemMode = new QLabel("Edit", bar);
  FSBItemMode->setObjectName("SBItemMode");
  FSBItemMode->setMinimumWidth(70);
  FLIIsChanged = new QLabel(bar);
  FLIIsChanged->setObjectName("LIIsChanged");
  FLIIsChanged->setMinimumWidth(58);
  FSBItemCount = new QLabel(bar);
  FSBItemCount->setObjectName("SBItemCount");
  FSBItLed = new QLabel(bar);
  FSBItLed->setObjectName("SBItLed");
  FSBItLed->setFixedSize(18, 18);
  FProgressBottom = new QProgressBar(bar);
  FProgressBottom->setObjectName("ProgressBottom");
  FProgressBottom->setFixedWidth(160);
  FProgressBottom->setMaximumHeight(16);
  FProgressBottom->setTextVisible(true);
  FProgressBottom->setFormat("%p%");
  FProgressBottom->setAlignment(Qt::AlignCenter);
  QFont bold = FProgressBottom->font();
  bold.setBold(true);
  FProgressBottom->setFont(bold);
  bar->addWidget(FSBItemMode);
  bar->addWidget(StatusSeparator(bar));
  bar->addWidget(FLIIsChanged);
  bar->addWidget(StatusSeparator(bar));
  bar->addWidget(FSBItemCount, 1);
  bar->addPermanentWidget(StatusSeparator(bar));
  bar->addPermanentWidget(FSBItLed);
  bar->addPermanentWidget(FProgressBottom);
  SetLed(false);
}

void TFrmMain::SetLed(bool ABusy)
{
  FSBItLed->setPixmap(SmallImage(ABusy ? TdamArt::SGLedBusy : TdamArt::SGLedIdle).pixmap(16, 16));
  FSBItLed->setProperty("Busy", ABusy);
}

void TFrmMain::ResetProgress()
{
  FTaskbar.SetProgressMaximum(100);
  FTaskbar.SetProgressValue(0);
  FProgressBottom->setMaximum(100);
  FProgressBottom->setValue(0);
}

bool TFrmMain::BeginProcess()
{
  // Asked from an event that a running operation's DrawProgress let through: a second long
  // operation on top of the first would run inside it and could free what the first works on.
  if (FInProgressEvents)
    return false;
  if (FBusyDepth++ == 0) {
    SetLed(true);
    FSinceEvents.invalidate();
  }
  return true;
}

void TFrmMain::DrawProgress(int ACurrent, int AMaximum)
{
  FTaskbar.SetProgressMaximum(AMaximum);
  FTaskbar.SetProgressValue(ACurrent);
  const int maximum = std::max(AMaximum, 1);
  FProgressBottom->setMaximum(maximum);
  FProgressBottom->setValue(std::clamp(ACurrent, 0, maximum));
  if (FInProgressEvents)
    return;
  if (FSinceEvents.isValid() && FSinceEvents.elapsed() < ProgressEventsMs && ACurrent < AMaximum)
    return;
  FInProgressEvents = true;
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  FInProgressEvents = false;
  FSinceEvents.start();
}

void TFrmMain::EndProcess()
{
  if (FBusyDepth > 0)
    --FBusyDepth;
  if (FBusyDepth > 0)
    return;
  SetLed(false);
  ResetProgress();
}

TMDIReport *TFrmMain::SelectReportByUI()
{
  return nullptr;
}

TMDIChildBase *TFrmMain::ActiveChild() const
{
  return FActivation ? FActivation->Active() : nullptr;
}

void TFrmMain::UpdateCopyPaste()
{
  QAction *cut = Action("ActCut");
  QAction *copy = Action("ActCopy");
  QAction *paste = Action("ActPaste");
  cut->setEnabled(false);
  copy->setEnabled(false);
  paste->setEnabled(false);
  TMDIChildBase *child = ActiveChild();
  if (!child || !child->IsSupportClipboard())
    return;
  copy->setEnabled(true);
  if (child->IsSupportDelete())
    cut->setEnabled(true);
  if (child->IsSupportPaste()) {
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    paste->setEnabled(data && !data->formats().isEmpty());
  }
}

void TFrmMain::SetItemCountText(const QString &AText)
{
  FSBItemCount->setText(AText);
}

void TFrmMain::MIViewPopup()
{
  findChild<QAction *>("MIShowTBFile")->setChecked(!FTBFile->isHidden());
  findChild<QAction *>("MIShowTBScripts")->setChecked(!FTBScripts->isHidden());
  findChild<QAction *>("MIShowDPWindows")->setChecked(!FDPWindows->isHidden());
  findChild<QAction *>("MIShowDPSession")->setChecked(!FDPSession->isHidden());
  FActiveToolbarsMenu->clear();
  FActivePanesMenu->clear();
  TMDIChildBase *child = ActiveChild();
  FActiveToolbarsMenu->setEnabled(child != nullptr);
  FActivePanesMenu->setEnabled(child != nullptr);
  if (!child)
    return;
  if (QMenu *toolbars = child->MenuToolbars())
    FActiveToolbarsMenu->addActions(toolbars->actions());
  if (QMenu *panes = child->MenuTaskPanes())
    FActivePanesMenu->addActions(panes->actions());
}

void TFrmMain::CatsWindsButtonClicked(TMDIChildBase *AWindow)
{
  if (!AWindow)
    return;
  if (QMdiSubWindow *sub = AWindow->SubWindow()) {
    // The log may be hidden: its button is how it comes back.
    if (sub->isHidden())
      sub->show();
    if (sub->isMinimized())
      sub->showNormal();
    FArea->setActiveSubWindow(sub);
    // A hidden window may still be the area's active one, which then reports no change.
    FActivation->Activate(AWindow);
  }
}

void TFrmMain::CatsWindsContextPopup(const QPoint &AGlobalPos, TMDIChildBase *AWindow)
{
  FChildWinTarget = AWindow;
  if (AWindow)
    FPopUpWindows->popup(AGlobalPos);
}

void TFrmMain::PopUpWindowsPopup()
{
  Action("actWinRename")->setEnabled(!FChildWinTarget.isNull());
}

void TFrmMain::ActOptionsExecute()
{
  if (TFrmOptions *options = Services().FrmOptions)
    ModalDialogs().Exec(*options);
  const QList<QMdiSubWindow *> windows = FArea->subWindowList();
  for (int i = windows.size() - 1; i >= 0; --i)
    if (auto *child = qobject_cast<TMDIChildBase *>(windows[i]->widget()))
      child->DoSettingsChange();
}

void TFrmMain::ActAboutExecute()
{
  TFrmAbout about(this);
  ModalDialogs().Exec(about);
}

void TFrmMain::ActNewArtifactExecute()
{
  if (QAction *last = FLastArtAct.data()) {
    last->trigger();
    return;
  }
  if (!FTBFile->isHidden() && FNewArtButton->isVisible()) {
    FNewArtButton->menu()->popup(FNewArtButton->mapToGlobal(FNewArtButton->rect().bottomRight()));
    return;
  }
  ShowPlainMessage("Please select one of the artefacts");
}

TMDIReport *TFrmMain::ActReportsExecute()
{
  return CreateChild<TMDIReport>();
}

TFrmEditBinCon *TFrmMain::ActNewArtBinConExecute()
{
  auto *editor = CreateChild<TFrmEditBinCon>();
  // The lattice window copies the context, so later edits in the editor do not reach it.
  editor->SetLatticeBuilder([](TKXContext ACon) {
    auto *lattice = CreateChild<TMDIIndepFCALattice>();
    lattice->Rename("Lattice");
    lattice->SetContext(ACon);
  });
  return editor;
}

void TFrmMain::ActPlugsSysInitExecute()
{
  if (TFolderSettings *folders = Services().Folders)
    FPlugBase->AddFromFolder(folders->GetPlugsPath());
}

void TFrmMain::ActPlugManageExecute()
{
  TFrmPlugMan manager(FPlugBase.get(), this);
  ModalDialogs().Exec(manager);
}

void TFrmMain::FormActivate()
{
  if (!FIsFirstAct)
    return;
  FIsFirstAct = false;
  FLogMan = std::make_unique<TLogManager>();
  Services().LogManager = FLogMan.get();
}

void TFrmMain::showEvent(QShowEvent *AEvent)
{
  QMainWindow::showEvent(AEvent);
  FormActivate();
}

void TFrmMain::KeepOneWindowState(QMdiSubWindow *AWindow)
{
  if (!AWindow || FSharingWindowState)
    return;
  const QList<QMdiSubWindow *> windows = FArea->subWindowList();
  const bool othersMaximized = std::any_of(windows.begin(), windows.end(), [AWindow](QMdiSubWindow *ASub) {
    return ASub != AWindow && ASub->isMaximized();
  });
  const char *seen = "baxelStateKept";
  const bool isNew = !AWindow->property(seen).toBool();
  AWindow->setProperty(seen, true);
  if (isNew)
    connect(AWindow, &QMdiSubWindow::windowStateChanged, this,
            [this, AWindow](Qt::WindowStates AOld, Qt::WindowStates ANew) { ShareWindowState(AWindow, AOld, ANew); });
  if (!othersMaximized || AWindow->isMaximized())
    return;
  if (isNew)
    SetOthersMaximized(AWindow, false);
  else
    AWindow->showMaximized();
}

void TFrmMain::ShareWindowState(QMdiSubWindow *AWindow, Qt::WindowStates AOld, Qt::WindowStates ANew)
{
  const bool maximized = ANew.testFlag(Qt::WindowMaximized);
  if (FSharingWindowState || maximized == AOld.testFlag(Qt::WindowMaximized) || ANew.testFlag(Qt::WindowMinimized))
    return;
  SetOthersMaximized(AWindow, maximized);
}

void TFrmMain::SetOthersMaximized(QMdiSubWindow *AWindow, bool AMaximized)
{
  {
    const QScopedValueRollback sharing(FSharingWindowState, true);
    // A sub-window changing its state makes itself active: nobody is told, and the active one
    // comes back at the end (with the menu bar's buttons, when maximized).
    const QSignalBlocker quiet(FArea);
    for (QMdiSubWindow *sub : FArea->subWindowList())
      if (sub != AWindow && !sub->isMinimized() && sub->isMaximized() != AMaximized)
        AMaximized ? sub->showMaximized() : sub->showNormal();
  }
  FArea->setActiveSubWindow(AWindow);
}

void TFrmMain::closeEvent(QCloseEvent *AEvent)
{
  if (IsBusy()) {
    AEvent->ignore();
    ShowWarningMsg("BAXEL cannot close while an operation is running.", "Closing",
                   "Wait until it ends, or stop it, and close again.");
    return;
  }
  // Every child answers its close question before any closes, so that a Cancel anywhere leaves
  // them all open; the log only hides and stays for the end.
  QList<QMdiSubWindow *> windows = FArea->subWindowList();
  windows.removeIf([](QMdiSubWindow *ASub) { return qobject_cast<TFrmLogs *>(ASub->widget()); });
  for (QMdiSubWindow *sub : windows)
    if (auto *child = qobject_cast<TMDIChildBase *>(sub->widget())) {
      bool canClose = true;
      child->FormCloseQuery(canClose);
      if (!canClose) {
        AEvent->ignore();
        return;
      }
    }
  for (QMdiSubWindow *sub : windows) {
    // Answered already: closing must not ask again.
    if (auto *child = qobject_cast<TMDIChildBase *>(sub->widget()))
      child->SetIsModified(false);
    if (!sub->close()) {
      AEvent->ignore();
      return;
    }
  }
  if (FSessionMan->Active()) {
    TAASession *current = FSessionMan->CurrentSession();
    if (current && !current->IsCanClose()) {
      AEvent->ignore();
      return;
    }
  }
  TAASession::CloseSessions();
  AEvent->accept();
}

void TFrmMain::LoadLayout()
{
  TIniFile &layout = AppSettings();
  if (layout.ReadInteger(LayoutSection, "Version", 0) == LayoutVersion) {
    const QByteArray state =
        QByteArray::fromBase64(layout.ReadString(LayoutSection, "State", QString()).toLatin1());
    if (!state.isEmpty())
      restoreState(state, LayoutVersion);
  }
  const QByteArray placement =
      QByteArray::fromBase64(FSettings.ReadString(objectName(), "Placement", QString()).toLatin1());
  // A cut or foreign value may be refused or give a window too small to use: the default then.
  if (placement.isEmpty() || !restoreGeometry(placement) || !UsablePlacement(*this, QSize(480, 320)))
    PlaceByDefault();
}

void TFrmMain::PlaceByDefault()
{
  const QScreen *screen = QGuiApplication::primaryScreen();
  if (!screen)
    return;
  const QRect area = screen->availableGeometry();
  const QSize size = (QSizeF(area.size()) * 0.85).toSize().expandedTo(minimumSizeHint()).boundedTo(area.size());
  setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size, area));
}

void TFrmMain::SaveLayout()
{
  if (AppSettingsReset())
    return;
  TIniFile &layout = AppSettings();
  layout.WriteInteger(LayoutSection, "Version", LayoutVersion);
  layout.WriteString(LayoutSection, "State", QString::fromLatin1(saveState(LayoutVersion).toBase64()));
  FSettings.WriteString(objectName(), "Placement", QString::fromLatin1(saveGeometry().toBase64()));
  if (!FSettings.UpdateFile())
    NoteSettingsNotSaved(FSettings);
}
