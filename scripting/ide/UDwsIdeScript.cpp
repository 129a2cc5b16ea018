/*
 * Declares the lattice-property units and System.Data on the module's engine, then adds the
 * scripts folder and its "DWS Script Files" subfolder as file-system paths.
 */
#include "scripting/ide/UDwsIdeScript.h"

#include "scripting/KXDWSLatticeProps.h"
#include "scripting/SystemData.h"

TDwsIdeScript::TDwsIdeScript(const QString &AScriptsFolder)
{
  TDMDWSLatticeProp::DeclareUnits(FModule.WScript());
  AttachSystemData(FModule.WScript());
  TPasFileSystem &fs = FModule.WSRFS_Std();
  fs.AddPath(AScriptsFolder);
  if (!fs.Paths().isEmpty())
    fs.AddPath(fs.Paths().constFirst() + QStringLiteral("/DWS Script Files"));
}
