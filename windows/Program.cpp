/*
 * Builds and tears down the application's shared objects and starts its user interface. The
 * constructor creates the objects in dependency order: art, dialogs, the settings file with folder
 * settings over it, the main window, the options and login windows parented to it, search tools,
 * the script editor, chooser and run monitor. It publishes each one in FServices. The destructor
 * clears each FServices pointer before destroying its object, in reverse order. Start loads the
 * layout, shows options modally when no folders are saved, shows the main window and reports
 * settings problems.
 */
#include "windows/Program.h"

#include "BaxelVersion.h"
#include "core/KXUtils.h"
#include "platform/IniFile.h"
#include "scripting/FormDWSEditor.h"
#include "scripting/FormScriptSelect.h"
#include "scripting/KXSynEditSearchTools.h"
#include "scripting/KXScriptBase.h"
#include "scripting/ScriptRunMonitor.h"
#include "services/FOptions.h"
#include "services/FolderSettings.h"
#include "services/KXUtilsUI.h"
#include "services/ModalDialogs.h"
#include "windows/FormLogin.h"
#include "windows/FormMain.h"
#include "windows/damArt.h"
#include "windows/damDialogs.h"

#include <QDir>
#include <QFileInfo>

TProgram::TProgram()
{
  FArt = std::make_unique<TdamArt>();
  FServices.damArt = FArt.get();
  FDialogs = std::make_unique<TdamDialogs>();
  FServices.damDialogs = FDialogs.get();
  FSettings = std::make_unique<TIniFile>(SettingsFileName());
  // Folder settings work on FSettings, which must outlive them; the destructor resets FFolders
  // first.
  FFolders = std::make_unique<TFolderSettings>(*FSettings);
  FServices.SettingsStorage = FSettings.get();
  FServices.Folders = FFolders.get();
  // The main window adds itself as host, its side bar and the script store.
  FMain = std::make_unique<TFrmMain>(*FSettings);
  FOptions = std::make_unique<TFrmOptions>(*FSettings, FMain.get());
  FOptions->setWindowModality(Qt::ApplicationModal);
  FServices.FrmOptions = FOptions.get();
  FLogin = std::make_unique<TFrmLogin>(FMain.get());
  FSearch = std::make_unique<TDMSynSearch>();
  FServices.DMSynSearch = FSearch.get();
  // The script store is read from FServices, not created here, and the chooser is attached only
  // when a store exists.
  TScriptBase *store = FServices.ScriptDB;
  FScriptEditor = std::make_unique<TFrmDWSScript>(store, FMain.get());
  FServices.FrmDWSScript = FScriptEditor.get();
  FScriptChooser = std::make_unique<TScriptChooser>();
  if (store)
    store->SetChooser(FScriptChooser.get());
  FRunMonitor = std::make_unique<TScriptRunMonitor>();
  FServices.ScriptRunMonitor = FRunMonitor.get();
}

TProgram::~TProgram()
{
  // Each pointer is cleared before its object is destroyed, so FServices never points at a
  // destroyed object.
  FServices.ScriptRunMonitor = nullptr;
  FRunMonitor.reset();
  // The chooser is detached from the store before it is destroyed.
  if (FServices.ScriptDB)
    FServices.ScriptDB->SetChooser(nullptr);
  FScriptChooser.reset();
  FServices.FrmDWSScript = nullptr;
  FScriptEditor.reset();
  FServices.DMSynSearch = nullptr;
  FSearch.reset();
  FLogin.reset();
  FServices.FrmOptions = nullptr;
  FOptions.reset();
  // Options, login and the script editor are parented to the main window and destroyed before it,
  // so the main window does not delete them again.
  FMain.reset();
  FServices.Folders = nullptr;
  FServices.SettingsStorage = nullptr;
  // The settings go after the main window and folder settings, both built on them.
  FFolders.reset();
  FSettings.reset();
  FServices.damDialogs = nullptr;
  FDialogs.reset();
  FServices.damArt = nullptr;
  FArt.reset();
}

QString TProgram::Title()
{
  return QStringLiteral("BAXEL " BAXEL_VERSION);
}

QString TProgram::SettingsFileName()
{
  return AppDataFolder() + QStringLiteral("Settings.ini");
}

void TProgram::Start()
{
  FMain->LoadLayout();
  // Until the options are saved once there are no folders: a cancelled first start asks again.
  if (!FSettings->SectionExists(QStringLiteral("Paths"))) {
    FOptionsShown = true;
    ModalDialogs().Exec(*FOptions);
  }
  FMain->show();
  ReportSettingsProblems();
}

void TProgram::ReportSettingsProblems()
{
  QStringList problems;
  const QFileInfo folder(AppDataFolder());
  // A missing settings file is no problem; only a folder that is not a writable directory, or an
  // existing settings path that is not a readable file, is reported.
  if (!folder.isDir() || !folder.isWritable())
    problems << QStringLiteral("The folder \"%1\" cannot be written.")
                    .arg(QDir::toNativeSeparators(folder.filePath()));
  const QFileInfo settings(SettingsFileName());
  if (settings.exists() && (!settings.isFile() || !settings.isReadable()))
    problems << QStringLiteral("\"%1\" cannot be read.").arg(QDir::toNativeSeparators(settings.filePath()));
  if (!problems.isEmpty())
    ShowWarningMsg(QStringLiteral("Settings and layouts will not be kept"), QString(), problems.join('\n'));
  // Settings of the last session that could not be saved get a second, separate warning.
  const QStringList unsaved = TakeSettingsNotSaved();
  if (!unsaved.isEmpty())
    ShowWarningMsg(QStringLiteral("The settings of the last session could not be saved"), QString(),
                   unsaved.join('\n'));
}
