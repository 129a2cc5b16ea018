#pragma once

#include "scripting/ScriptServices.h"

class TdamArt;
class TdamDialogs;

// The program's whole set of single instances: the windows layer's image lists and shared dialogs
// on top of the services below. Nothing is owned.
struct TWindowServices : TScriptServices {
  TdamArt *damArt = nullptr;
  TdamDialogs *damDialogs = nullptr;
};

// Puts AServices in use as this layer's services and as those of the layers below.
class TWindowServicesOverride {
public:
  explicit TWindowServicesOverride(TWindowServices &AServices) : FBelow(AServices), FOwn(AServices) {}

private:
  TScriptServicesOverride FBelow;
  TServicesScope<TWindowServices> FOwn;
};

inline TWindowServices &WindowServices()
{
  return TServicesScope<TWindowServices>::InUse();
}
