#pragma once

#include "scripting/KXDWSLattice.h"

#include <QString>

// The script engine the main window's "Script editor" hands to the IDE: the lattice unit with
// no lattice bound, the concept-property and report units declared without host code, Classes,
// System.Data, and the scripts folder with its "DWS Script Files" subfolder as the allowed folders.
class TDwsIdeScript {
public:
  explicit TDwsIdeScript(const QString &AScriptsFolder);
  TDwsIdeScript(const TDwsIdeScript &) = delete;
  TDwsIdeScript &operator=(const TDwsIdeScript &) = delete;

  TPasEngine &Engine() { return FModule.WScript(); }

private:
  TDMDWSLattice FModule;
};
