#include "windows/Program.h"

#include "core/KXUtils.h"
#include "platform/IniFile.h"
#include "scripting/FormDWSEditor.h"
#include "scripting/FormScriptSelect.h"
#include "scripting/KXScriptBase.h"
#include "scripting/ScriptRunMonitor.h"
#include "services/FOptions.h"
#include "windows/FormMain.h"
#include "windows/damArt.h"
#include "windows/damDialogs.h"

#include <QFileInfo>

TProgram::TProgram()
  : FArt(std::make_unique<TdamArt>()), FDialogs(std::make_unique<TdamDialogs>()),
    FSettings(std::make_unique<TIniFile>(SettingsFileName()))
{
  damArt = FArt.get();
  damDialogs = FDialogs.get();
  FMain = std::make_unique<TFrmMain>(*FSettings);
  FOptions = std::make_unique<TFrmOptions>(*FSettings, FMain.get());
  FOptions->setWindowModality(Qt::ApplicationModal);
  FScriptEditor = std::make_unique<TFrmDWSScript>(ScriptDB, FMain.get());
  FScriptChooser = std::make_unique<TScriptChooser>();
  if (ScriptDB)
    ScriptDB->SetChooser(FScriptChooser.get());
  FRunMonitor = std::make_unique<TScriptRunMonitor>();
  SetScriptRunMonitor(FRunMonitor.get());
}

TProgram::~TProgram()
{
  if (ScriptRunMonitor() == FRunMonitor.get())
    SetScriptRunMonitor(nullptr);
  FRunMonitor.reset();
  if (ScriptDB)
    ScriptDB->SetChooser(nullptr);
  FScriptChooser.reset();
  FScriptEditor.reset();
  FOptions.reset();
  FMain.reset();
  FSettings.reset();
  damDialogs = nullptr;
  FDialogs.reset();
  damArt = nullptr;
  FArt.reset();
}

QString TProgram::Title()
{
  return QStringLiteral("BAXEL 0.9.5");
}

QString TProgram::SettingsFileName()
{
  return AppDataFolder() + QStringLiteral("Settings.ini");
}

void TProgram::Start()
{
  FMain->LoadLayout();
  if (!QFileInfo::exists(SettingsFileName())) {
    FOptionsShown = true;
    ModalDialogs().Exec(*FOptions);
  }
  FMain->show();
}
