#pragma once

#include <QPointer>

class IMainHost;
class IScriptRunMonitor;
class TCategoryButtons;
class TdamArt;
class TdamDialogs;
class TDMSynSearch;
class TFolderSettings;
class TFrmDWSScript;
class TFrmOptions;
class TIniFile;
class TLogManager;
class TScriptBase;

// The program's single instances that windows and script runs reach, under the names the program
// knows them by. The program fills them in as it starts and clears them in reverse as it stops
// (TProgram); the main window adds the script store and, on its first activation, the log manager.
// Nothing here is owned; any of them may be none (before start, in a test that needs no more).
struct TAppServices {
  IMainHost *MainHost = nullptr;
  // "Settings.ini" and the data folders kept in it.
  TIniFile *SettingsStorage = nullptr;
  TFolderSettings *Folders = nullptr;
  TFrmOptions *FrmOptions = nullptr;
  TdamArt *damArt = nullptr;
  TdamDialogs *damDialogs = nullptr;
  QPointer<TCategoryButtons> SideBar;
  TLogManager *LogManager = nullptr;
  TScriptBase *ScriptDB = nullptr;
  // The search and replace shared by every text editor.
  TDMSynSearch *DMSynSearch = nullptr;
  TFrmDWSScript *FrmDWSScript = nullptr;
  // Told about every script run; none runs scripts unwatched.
  IScriptRunMonitor *ScriptRunMonitor = nullptr;
};

// The services of the innermost live TServicesOverride (the program puts its own in use), else
// an empty set.
TAppServices &Services();

// Puts AServices in use for its lifetime; the previous ones come back afterwards.
class TServicesOverride {
public:
  explicit TServicesOverride(TAppServices &AServices);
  ~TServicesOverride();
  TServicesOverride(const TServicesOverride &) = delete;
  TServicesOverride &operator=(const TServicesOverride &) = delete;

private:
  TAppServices *FPrevious;
};
