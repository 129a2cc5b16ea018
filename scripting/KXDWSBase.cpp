#include "scripting/KXDWSBase.h"

#include "core/KXUtils.h"
#include "engine/PasLimits.h"
#include "platform/IniFile.h"
#include "services/AppServices.h"
#include "services/FolderSettings.h"
#include "services/KXLogs.h"

#include <cmath>

namespace {

QString TrimmedOutput(QString AText)
{
  while (AText.endsWith(u'\n') || AText.endsWith(u'\r'))
    AText.chop(1);
  return AText;
}

} // namespace

TDMDWSBase::TDMDWSBase() = default;
TDMDWSBase::~TDMDWSBase() = default;

void TDMDWSBase::Init(IScriptTextEdit *AMsgEdit)
{
  MsgEdit = AMsgEdit;
  // "MemoryBudgetMB" in the "Script" section of "Settings.ini": the memory a run may fill; 0 or
  // none leaves the engine's share of the machine's memory.
  const TIniFile *settings = Services().SettingsStorage;
  const int budgetMb = settings ? settings->ReadInteger("Script", "MemoryBudgetMB", 0) : 0;
  FControl.SetMemoryLimit(budgetMb > 0 ? int64_t(budgetMb) << 20 : DefaultMemoryLimit());
  WSRFS_Std().ClearPaths();
  const TFolderSettings *folders = Services().Folders;
  const QString scripts = folders ? folders->SavedScriptsFolder() : QString();
  // Without a scripts folder nothing is allowed: "/DWS Script Files" would sit at the root.
  if (scripts.trimmed().isEmpty())
    return;
  WSRFS_Std().AddPath(scripts);
  QString sub = scripts;
  if (!sub.endsWith(u'/'))
    sub += u'/';
  WSRFS_Std().AddPath(sub + QStringLiteral("DWS Script Files"));
}

void TDMDWSBase::CompileScript(const QString &AScript)
{
  const auto program = FEngine.Compile(AScript);
  if (!MsgEdit)
    return;
  MsgEdit->SetText(program->HasErrors() ? program->MessagesText() : QStringLiteral("Successful compile"));
}

QString TDMDWSBase::ElapsedTimeText(double AMilliseconds)
{
  const double rounded = std::round(AMilliseconds);
  const QString value =
      std::fabs(rounded) >= 1e8 ? QString::number(AMilliseconds, 'E', 7) : QString::number(rounded, 'f', 0);
  return QStringLiteral("Elapsed Time: ") + value + QStringLiteral(" ms");
}

void TDMDWSBase::ExecuteScript(const QString &AScript)
{
  const auto program = FEngine.Compile(AScript);
  if (program->HasErrors()) {
    LastErrors = program->MessagesText();
    if (MsgEdit)
      MsgEdit->SetText(LastErrors);
    return;
  }

  IScriptRunMonitor *monitor = Services().ScriptRunMonitor;
  if (monitor)
    FControl.SetPoll([this, monitor] { monitor->RunPoll(*this); }, ScriptPollIntervalMs);
  else
    FControl.SetPoll({}, 0);

  struct TRunningFlag {
    TDMDWSBase &M;
    IScriptRunMonitor *Mon;
    explicit TRunningFlag(TDMDWSBase &AM, IScriptRunMonitor *AMon) : M(AM), Mon(AMon)
    {
      M.FRunning = true;
      if (Mon)
        Mon->RunStarted(M);
    }
    ~TRunningFlag()
    {
      M.FRunning = false;
      if (Mon)
        Mon->RunEnded(M);
    }
  };

  PerfTimerInit();
  int64_t ticks = 0;
  PerfTimerStart(ticks);
  TPasRunResult result;
  {
    TRunningFlag running(*this, monitor);
    result = program->Run(&FControl);
  }
  PerfTimerStop(ticks);
  LastErrors = result.MessagesText();
  LastElapsedMs = PerfFrequency > 0 ? double(ticks) / double(PerfFrequency) * 1000.0 : 0.0;

  if (MsgEdit) {
    if (!result.Messages.empty())
      MsgEdit->SetText(result.MessagesText());
    const QString output = TrimmedOutput(result.Output);
    if (!output.isEmpty())
      MsgEdit->AppendLine(output);
    const QString elapsed = ElapsedTimeText(LastElapsedMs);
    MsgEdit->AppendLine(elapsed);
    LogEvent(QStringLiteral("Script \"") + AScript + QStringLiteral("\" was executed. ") + elapsed);
  }
  ExecResult = result.Output;
}

void TDMDWSBase::ExecuteBound(const QString &AScript)
{
  PrepareForExecution();
  try {
    ExecuteScript(AScript);
  } catch (...) {
    FinalizeAfterExecution();
    throw;
  }
  FinalizeAfterExecution();
}
