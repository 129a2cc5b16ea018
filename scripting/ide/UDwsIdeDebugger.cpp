/*
 * Keeps the IDE's breakpoints and watches from run to run and wraps at most one engine run
 * (TPasDebugger) at a time. Breakpoints stay sorted by source name, then line, so lookups can
 * binary-search; each change to them goes to the live run through SyncBreakpoints, which rebuilds
 * the engine's list from the enabled ones. BeginDebug creates the run, wires its callbacks and
 * starts it; state changes come back through SetState and the StateChanged signal. The run object
 * is kept after it finishes, so locals, the call stack and evaluation still work until a second
 * EndDebug drops it. Watches stay sorted by expression and get values only while paused.
 */
#include "scripting/ide/UDwsIdeDebugger.h"

#include "scripting/ide/UDwsIdeLineShift.h"

#include <algorithm>
#include <iostream>
#include <string>

namespace {

// The one order for every lower_bound and sort over FBreakpoints: source names by QString::compare
// (case-sensitive), then line number.
bool BreakpointLess(const TIdeBreakpoint &A, const TIdeBreakpoint &B)
{
  if (const int c = A.SourceName.compare(B.SourceName); c != 0)
    return c < 0;
  return A.Line < B.Line;
}

bool WatchLess(const TIdeWatch &A, const TIdeWatch &B)
{
  return A.Expression < B.Expression;
}

} // namespace

// std::getline drops the "\n"; the trailing "\r" is removed too, so "abc\r\n" and "abc\n" both
// give "abc". The bytes are read as UTF-8.
bool ReadStandardInputLine(QString &ALine)
{
  std::string line;
  if (!std::getline(std::cin, line))
    return false;
  if (!line.empty() && line.back() == '\r')
    line.pop_back();
  ALine = QString::fromStdString(line);
  return true;
}

TDwsIdeDebugger::TDwsIdeDebugger(QObject *AParent) : QObject(AParent)
{}

TDwsIdeDebugger::~TDwsIdeDebugger() = default;

int TDwsIdeDebugger::FindBreakpoint(const QString &ASource, int ALine) const
{
  // The comparator ignores the enabled flag, so the key's true only fills the field.
  const TIdeBreakpoint key{ASource, ALine, true};
  auto it = std::lower_bound(FBreakpoints.begin(), FBreakpoints.end(), key, BreakpointLess);
  // lower_bound gives the first entry not before the key; it is a match only when source and line
  // are both equal.
  if (it == FBreakpoints.end() || it->SourceName != ASource || it->Line != ALine)
    return -1;
  return int(it - FBreakpoints.begin());
}

int TDwsIdeDebugger::AddBreakpoint(const QString &ASource, int ALine, bool AEnabled)
{
  // An existing breakpoint keeps its slot and only takes the new flag; a new one goes where
  // lower_bound puts it, so the index returned is its place in the sorted list.
  int index = FindBreakpoint(ASource, ALine);
  if (index < 0) {
    const TIdeBreakpoint bp{ASource, ALine, AEnabled};
    auto it = std::lower_bound(FBreakpoints.begin(), FBreakpoints.end(), bp, BreakpointLess);
    index = int(it - FBreakpoints.begin());
    FBreakpoints.insert(it, bp);
  }
  FBreakpoints[size_t(index)].Enabled = AEnabled;
  SyncBreakpoints();
  return index;
}

void TDwsIdeDebugger::RemoveBreakpoint(const QString &ASource, int ALine)
{
  if (const int index = FindBreakpoint(ASource, ALine); index >= 0) {
    FBreakpoints.erase(FBreakpoints.begin() + index);
    SyncBreakpoints();
  }
}

// An index out of range is ignored without a sync.
void TDwsIdeDebugger::SetBreakpointEnabled(int AIndex, bool AEnabled)
{
  if (AIndex < 0 || AIndex >= int(FBreakpoints.size()))
    return;
  FBreakpoints[size_t(AIndex)].Enabled = AEnabled;
  SyncBreakpoints();
}

void TDwsIdeDebugger::ClearBreakpoints()
{
  FBreakpoints.clear();
  SyncBreakpoints();
}

void TDwsIdeDebugger::ShiftBreakpoints(const QString &ASource, int AFirst, int ACount)
{
  // Breakpoints of other sources go to kept unchanged; ASource's lines and flags go into two
  // parallel vectors, so entry i of the result must be matched with enabled[i].
  if (ACount == 0)
    return;
  std::vector<int> lines;
  std::vector<bool> enabled;
  std::vector<TIdeBreakpoint> kept;
  for (const TIdeBreakpoint &bp : FBreakpoints)
    if (bp.SourceName == ASource) {
      lines.push_back(bp.Line);
      enabled.push_back(bp.Enabled);
    } else {
      kept.push_back(bp);
    }
  if (lines.empty())
    return;
  // Insertion keeps every line; a deletion drops some, so map the survivors by their old line.
  if (ACount > 0) {
    const std::vector<int> moved = LinesAfterInsert(lines, AFirst, ACount);
    for (size_t i = 0; i < moved.size(); ++i)
      kept.push_back({ASource, moved[i], enabled[i]});
  } else {
    for (size_t i = 0; i < lines.size(); ++i) {
      const std::vector<int> moved = LinesAfterDelete({lines[i]}, AFirst, -ACount);
      if (!moved.empty())
        kept.push_back({ASource, moved.front(), enabled[i]});
    }
  }
  // ASource's entries were appended after the others; the sort restores the order FindBreakpoint
  // relies on.
  std::sort(kept.begin(), kept.end(), BreakpointLess);
  FBreakpoints = std::move(kept);
  SyncBreakpoints();
}

int TDwsIdeDebugger::AddWatch(const QString &AExpression)
{
  const TIdeWatch watch{AExpression, false, {}};
  // upper_bound puts a duplicate expression after its equals. The new watch has no value until the
  // next UpdateWatches.
  auto it = std::upper_bound(FWatches.begin(), FWatches.end(), watch, WatchLess);
  const int index = int(it - FWatches.begin());
  FWatches.insert(it, watch);
  return index;
}

void TDwsIdeDebugger::SetWatchExpression(int AIndex, const QString &AExpression)
{
  // Re-entering the same text keeps the watch and its value.
  if (AIndex < 0 || AIndex >= int(FWatches.size()) || FWatches[size_t(AIndex)].Expression == AExpression)
    return;
  // Removing and re-adding keeps the list sorted; the watch may change index and loses its value.
  FWatches.erase(FWatches.begin() + AIndex);
  AddWatch(AExpression);
}

void TDwsIdeDebugger::RemoveWatch(int AIndex)
{
  if (AIndex >= 0 && AIndex < int(FWatches.size()))
    FWatches.erase(FWatches.begin() + AIndex);
}

void TDwsIdeDebugger::ClearWatches()
{
  FWatches.clear();
}

void TDwsIdeDebugger::UpdateWatches()
{
  for (TIdeWatch &w : FWatches) {
    // While not paused, each watch ends with HasValue false and an empty value; while paused, each
    // expression is evaluated in turn.
    w.HasValue = IsPaused();
    w.Value = w.HasValue ? Evaluate(w.Expression) : QString();
  }
}

void TDwsIdeDebugger::ClearWatchValues()
{
  for (TIdeWatch &w : FWatches) {
    w.HasValue = false;
    w.Value.clear();
  }
}

QString TDwsIdeDebugger::EngineUnit(const QString &ASource)
{
  // The engine names the main module by an empty unit name.
  return ASource == IdeMainModule ? QString() : ASource;
}

void TDwsIdeDebugger::SyncBreakpoints()
{
  // Without a run there is nothing to update; BeginDebug pushes the list when a run starts.
  if (!FRun)
    return;
  // The engine's list is rebuilt from scratch, so disabled and removed breakpoints disappear from
  // it.
  FRun->ClearBreakpoints();
  for (const TIdeBreakpoint &bp : FBreakpoints)
    if (bp.Enabled)
      FRun->AddBreakpoint(EngineUnit(bp.SourceName), bp.Line);
}

void TDwsIdeDebugger::SetState(TPasDebugState AState)
{
  // Emits on every call, even when the state is unchanged.
  FState = AState;
  emit StateChanged(AState);
}

TPasRunResult TDwsIdeDebugger::BeginDebug(std::shared_ptr<const TPasProgram> AProgram,
                                          const TPasOutputSink &ASink)
{
  // A null program, or a run that is already running or paused, gives a default-constructed result
  // and no new run.
  if (IsRunning() || !AProgram)
    return {};
  FRun = std::make_unique<TPasDebugger>(std::move(AProgram));
  FRun->PollIntervalMs = PumpIntervalMs;
  FRun->OnOutput = ASink;
  FRun->OnDebugMessage = [this](const QString &AMessage) { emit DebugMessage(AMessage); };
  // ReadInput is copied into the run here; a later change to ReadInput does not reach a run
  // already started.
  FRun->OnReadLine = ReadInput;
  FRun->OnStateChanged = [this](TPasDebugState AState) { SetState(AState); };
  // Pushed before the start so that breakpoints on the first lines can stop the run.
  SyncBreakpoints();
  TPasRunResult result = FRun->BeginDebug();
  // The run object stays for inspection after it ends; only its state callback is cut off.
  FRun->OnStateChanged = nullptr;
  return result;
}

void TDwsIdeDebugger::EndDebug()
{
  // A running or paused run is only asked to stop; the object stays, and a later call, once the
  // state is Done, frees it and goes Idle.
  if (FRun && IsRunning()) {
    FRun->EndDebug();
    return;
  }
  FRun.reset();
  if (FState == TPasDebugState::Done)
    SetState(TPasDebugState::Idle);
}

void TDwsIdeDebugger::Suspend()
{
  if (FRun)
    FRun->Suspend();
}

void TDwsIdeDebugger::Resume()
{
  if (FRun)
    FRun->Resume();
}

void TDwsIdeDebugger::StepInto()
{
  if (FRun)
    FRun->StepInto();
}

void TDwsIdeDebugger::StepOver()
{
  if (FRun)
    FRun->StepOver();
}

void TDwsIdeDebugger::StepOut()
{
  if (FRun)
    FRun->StepOut();
}

TSourcePos TDwsIdeDebugger::CurrentPos() const
{
  if (!FRun || !IsPaused())
    return {};
  TSourcePos pos = FRun->CurrentPos();
  // An empty file name from the engine stands for the main module; it is reported as IdeMainModule
  // to match the breakpoint names.
  if (pos.File.isEmpty())
    pos.File = IdeMainModule;
  return pos;
}

std::vector<TPasVariable> TDwsIdeDebugger::Locals() const
{
  return FRun ? FRun->Locals() : std::vector<TPasVariable>{};
}

std::vector<TPasCallFrame> TDwsIdeDebugger::CallStack() const
{
  return FRun ? FRun->CallStack() : std::vector<TPasCallFrame>{};
}

QString TDwsIdeDebugger::Evaluate(const QString &AExpression) const
{
  // A run that has finished but not yet been dropped still answers.
  return FRun ? FRun->Evaluate(AExpression) : QStringLiteral("(no result)");
}
