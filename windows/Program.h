#pragma once

#include "windows/WindowServices.h"

#include <QString>

#include <memory>

class TdamArt;
class TdamDialogs;
class TFrmMain;
class TFrmOptions;
class TFrmLogin;
class TFrmDWSScript;
class TDMSynSearch;
class TScriptChooser;
class TScriptRunMonitor;
class TFolderSettings;
class TIniFile;

// The program's long-lived objects, made in start order (image lists, shared dialogs,
// "Settings.ini", main window, options dialog, login form, the shared text search, script editor window with
// the store's chooser and the script run monitor) and freed in reverse. Its services are in use for its
// lifetime: each object is put there once made and taken out before it goes. The client folder and
// "Quandel.ini" (KXUtilsInitialize) must be ready before, and are written back after.
class TProgram {
public:
  TProgram();
  ~TProgram();
  TProgram(const TProgram &) = delete;
  TProgram &operator=(const TProgram &) = delete;

  // Shows the options dialog first when "Settings.ini" does not exist, then the main window.
  void Start();
  // The title of the application: product and version.
  static QString Title();
  // Where "Settings.ini" lives.
  static QString SettingsFileName();

  TFrmMain &Main() const { return *FMain; }
  TFrmOptions &Options() const { return *FOptions; }
  TFrmLogin &Login() const { return *FLogin; }
  TWindowServices &ProgramServices() { return FServices; }
  // Whether Start showed the options dialog.
  bool OptionsShownAtStart() const { return FOptionsShown; }

private:
  // Says once, in a window, when the settings folder cannot be written or Settings.ini not read, and
  // when the last session could not save its settings.
  void ReportSettingsProblems();
  TWindowServices FServices;
  TWindowServicesOverride FServicesUse{FServices};
  std::unique_ptr<TdamArt> FArt;
  std::unique_ptr<TdamDialogs> FDialogs;
  std::unique_ptr<TIniFile> FSettings;
  std::unique_ptr<TFolderSettings> FFolders;
  std::unique_ptr<TFrmMain> FMain;
  std::unique_ptr<TFrmOptions> FOptions;
  std::unique_ptr<TFrmLogin> FLogin;
  std::unique_ptr<TDMSynSearch> FSearch;
  std::unique_ptr<TFrmDWSScript> FScriptEditor;
  std::unique_ptr<TScriptChooser> FScriptChooser;
  std::unique_ptr<TScriptRunMonitor> FRunMonitor;
  bool FOptionsShown = false;
};
