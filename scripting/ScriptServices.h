#pragma once

#include "services/AppServices.h"

class IScriptRunMonitor;
class TDMSynSearch;
class TFrmDWSScript;
class TScriptBase;

// The services of the scripting layer on top of those below it: the script store, the shared text
// search and the script editor window. The main window adds the script store. Nothing is owned.
struct TScriptServices : TAppServices {
  TScriptBase *ScriptDB = nullptr;
  // The search and replace shared by every text editor.
  TDMSynSearch *DMSynSearch = nullptr;
  TFrmDWSScript *FrmDWSScript = nullptr;
  // Told about every script run; none runs scripts unwatched.
  IScriptRunMonitor *ScriptRunMonitor = nullptr;
};

// Puts AServices in use as this layer's services and as those of the layers below.
class TScriptServicesOverride {
public:
  explicit TScriptServicesOverride(TScriptServices &AServices) : FBelow(AServices), FOwn(AServices) {}

private:
  TServicesOverride FBelow;
  TServicesScope<TScriptServices> FOwn;
};

inline TScriptServices &ScriptServices()
{
  return TServicesScope<TScriptServices>::InUse();
}
