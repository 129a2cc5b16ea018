#include "scripting/KXDWSBase.h"

#include "core/KXUtils.h"
#include "engine/PasLimits.h"
#include "platform/IniFile.h"
#include "scripting/ScriptServices.h"
#include "services/AppServices.h"
#include "services/FolderSettings.h"
#include "services/KXLogs.h"

#include <chrono>
#include <cmath>
#include <memory>

namespace {

QString TrimmedOutput(QString AText)
{
  while (AText.endsWith(u'\n') || AText.endsWith(u'\r'))
    AText.chop(1);
  return AText;
}

} // namespace

TDMDWSBase::TDMDWSBase()
{
  FControl.SetFeedback(&FFeedback);
}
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

// The monitor's view of one compile and run of the module: running while the scope lives, polled
// through FControl. The compile is polled only once it has lasted a poll interval, so a short
// script compiles as it did before anyone watched.
class TDMDWSBase::TRunScope {
public:
  explicit TRunScope(TDMDWSBase &AModule) : M(AModule), Mon(ScriptServices().ScriptRunMonitor)
  {
    if (Mon) {
      const auto from = std::chrono::steady_clock::now() + std::chrono::milliseconds(M.PollIntervalMs);
      M.FControl.SetPoll(
          [module = &M, mon = Mon, from] {
            if (std::chrono::steady_clock::now() >= from)
              mon->RunPoll(*module);
          },
          M.PollIntervalMs);
    } else {
      M.FControl.SetPoll({}, 0);
    }
    M.FFeedback.ResetCanceled();
    M.FRunning = true;
    if (Mon)
      Mon->RunStarted(M);
  }
  TRunScope(const TRunScope &) = delete;
  TRunScope &operator=(const TRunScope &) = delete;
  ~TRunScope()
  {
    M.FRunning = false;
    if (Mon)
      Mon->RunEnded(M);
  }

  // The compile is over: the run is polled from its start.
  void Compiled()
  {
    if (Mon)
      M.FControl.SetPoll([module = &M, mon = Mon] { mon->RunPoll(*module); }, M.PollIntervalMs);
  }

private:
  TDMDWSBase &M;
  IScriptRunMonitor *Mon;
};

void TDMDWSBase::CompileScript(const QString &AScript)
{
  std::shared_ptr<TPasProgram> program;
  {
    TRunScope running(*this);
    program = FEngine.Compile(AScript, {}, &FControl);
  }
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
  PerfTimerInit();
  int64_t ticks = 0;
  std::shared_ptr<TPasProgram> program;
  TPasRunResult result;
  bool ran = false;
  {
    // The compile belongs to the run: a huge script can be stopped while it compiles.
    TRunScope running(*this);
    program = FEngine.Compile(AScript, {}, &FControl);
    // A stop that came as the compile finished: the run would end at once, the compile's message
    // says more.
    if (!program->HasErrors() && !FFeedback.IsCanceled()) {
      running.Compiled();
      PerfTimerStart(ticks);
      result = program->Run(&FControl);
      PerfTimerStop(ticks);
      ran = true;
    }
  }
  if (!ran) {
    LastErrors = program->HasErrors() ? program->MessagesText() : QStringLiteral("Compilation stopped");
    if (MsgEdit)
      MsgEdit->SetText(LastErrors);
    return;
  }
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
