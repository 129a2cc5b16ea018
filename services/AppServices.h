#pragma once

#include <QPointer>

class IMainHost;
class TCategoryButtons;
class TFolderSettings;
class TFrmOptions;
class TIniFile;
class TLogManager;

// The program's single instances of this layer and below, under the names the program knows them
// by. The layers above extend the set with their own (TScriptServices, TWindowServices). The program
// fills them in as it starts and clears them in reverse as it stops (TProgram); the main window adds,
// on its first activation, the log manager. Nothing here is owned; any of them may be none (before
// start, in a test that needs no more).
struct TAppServices {
  IMainHost *MainHost = nullptr;
  // "Settings.ini" and the data folders kept in it.
  TIniFile *SettingsStorage = nullptr;
  TFolderSettings *Folders = nullptr;
  TFrmOptions *FrmOptions = nullptr;
  QPointer<TCategoryButtons> SideBar;
  TLogManager *LogManager = nullptr;
};

// Puts a set of services of type TSet in use for its lifetime; the previous set comes back
// afterwards. InUse is the innermost live set, else an empty one.
template <class TSet>
class TServicesScope {
public:
  explicit TServicesScope(TSet &ASet) : FPrevious(Current()) { Current() = &ASet; }
  ~TServicesScope() { Current() = FPrevious; }
  TServicesScope(const TServicesScope &) = delete;
  TServicesScope &operator=(const TServicesScope &) = delete;

  static TSet &InUse()
  {
    static TSet none;
    return Current() ? *Current() : none;
  }

private:
  static TSet *&Current()
  {
    static TSet *current = nullptr;
    return current;
  }
  TSet *FPrevious;
};

using TServicesOverride = TServicesScope<TAppServices>;

// The services of the innermost live override (the program puts its own in use), else an empty set.
inline TAppServices &Services()
{
  return TServicesOverride::InUse();
}
