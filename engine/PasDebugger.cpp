/*
 * Drives a debugging run of a compiled Pascal program. BeginDebug runs the program synchronously,
 * with a run control whose statement hook calls OnHook. OnHook decides whether to stop from
 * breakpoints, a pending Suspend or the current step mode. It then spins a nested Qt event loop
 * until Resume, a step command or EndDebug sets FCommand. While paused, FPaused points at the
 * hook's context, and Locals, CallStack, CurrentPos and Evaluate read the live execution through
 * it; at other times they return empty results.
 */
#include "engine/PasDebugger.h"

#include "engine/PasChecker.h"
#include "engine/PasExec.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include <algorithm>

namespace {

// A boxed slot holds a TBox reference, and the value shown is the one inside it. A null reference
// returns the slot as it is.
const TValue &Unboxed(const TValue &AValue, bool ABoxed)
{
  return ABoxed && AValue.R ? AValue.R.As<TBox>()->V : AValue;
}

// The fields of an object or a record, as the debugger shows them; empty for other values.
std::vector<TPasVariable> FieldsOf(const TValue &AValue, const TPasType *AType, int ADepth)
{
  // Object fields are reached directly, or through TIntfObj for an interface. Each loop stops at
  // the shorter of the declared and the stored field lists, and nested values are rendered one
  // depth deeper.
  std::vector<TPasVariable> out;
  if (!AType)
    return out;
  auto add = [&](const TFieldDef &AField, const TValue &AFieldValue) {
    out.push_back({AField.Name,
                   AField.Type ? AField.Type->Display() : QString(),
                   ValueToText(AFieldValue, AField.Type, TValueStyle::Debug, ADepth + 1),
                   {},
                   {}});
  };
  if (AType->Kind == TTypeKind::Class || AType->Kind == TTypeKind::Interface) {
    const TInstance *inst = AType->Kind == TTypeKind::Class ? AValue.R.As<TInstance>() : nullptr;
    if (auto *ref = AType->Kind == TTypeKind::Interface ? AValue.R.As<TIntfObj>() : nullptr)
      inst = ref->Obj.As<TInstance>();
    if (inst)
      for (size_t i = 0; i < inst->Class->Fields.size() && i < inst->Fields().size(); ++i)
        add(inst->Class->Fields[i], inst->Fields()[i]);
  } else if (AType->Kind == TTypeKind::Record) {
    // Record fields are stored at FieldSlot positions, which need not follow the declaration
    // order.
    if (auto *r = AValue.R.As<TRecordObj>())
      for (size_t i = 0; i < AType->Fields.size() && i < r->Fields.size(); ++i)
        add(AType->Fields[i], r->Fields[size_t(FieldSlot(AType->Fields, i))]);
  }
  return out;
}

TPasVariable DebugVariable(const QString &AName, const TPasType *AType, const TValue &AValue)
{
  return {AName,
          AType ? AType->Display() : QString(),
          ValueToText(AValue, AType, TValueStyle::Debug),
          {},
          FieldsOf(AValue, AType, 0)};
}

} // namespace

bool TPasBreakpoint::operator<(const TPasBreakpoint &A) const
{
  const int c = Unit.compare(A.Unit, Qt::CaseInsensitive);
  return c != 0 ? c < 0 : Line < A.Line;
}

QList<int> BreakpointableLines(const TPasProgram &AProgram, const QString &AUnit)
{
  // The set drops duplicate lines and sorts them, so several statements on one line yield it once.
  std::set<int> lines;
  for (const auto &node : AProgram.Data().Nodes)
    if (auto *s = dynamic_cast<const TStmt *>(node.get());
        s && !s->Silent && s->Pos.Line > 0 && s->Pos.File.compare(AUnit, Qt::CaseInsensitive) == 0)
      lines.insert(s->Pos.Line);
  return QList<int>(lines.begin(), lines.end());
}

TPasDebugger::TPasDebugger(std::shared_ptr<const TPasProgram> AProgram) : FProgram(std::move(AProgram))
{
  FControl.SetFeedback(&FFeedback);
  // The hook is registered for statement events only, and OnHook ignores anything else.
  FControl.SetHook([this](TPasDebugEvent AEvent, const TPasDebugContext &ACtx) { OnHook(AEvent, ACtx); },
                   PasDebugStatement);
  FControl.DebugMessage = [this](const QString &AMessage) {
    if (OnDebugMessage)
      OnDebugMessage(AMessage);
  };
  // Without an OnReadLine handler, reading a line reports failure.
  FControl.ReadLine = [this](QString &ALine) { return OnReadLine && OnReadLine(ALine); };
}

TPasDebugger::~TPasDebugger() = default;

void TPasDebugger::AddBreakpoint(const QString &AUnit, int ALine)
{
  FBreakpoints.insert({AUnit, ALine});
}

void TPasDebugger::RemoveBreakpoint(const QString &AUnit, int ALine)
{
  FBreakpoints.erase({AUnit, ALine});
}

void TPasDebugger::ClearBreakpoints()
{
  FBreakpoints.clear();
}

void TPasDebugger::SetState(TPasDebugState AState)
{
  FState = AState;
  if (OnStateChanged)
    OnStateChanged(AState);
}

TPasRunResult TPasDebugger::BeginDebug()
{
  // A second call while a run is active or paused returns an empty result and starts nothing.
  if (FState == TPasDebugState::Running || FState == TPasDebugState::Paused)
    return {};
  FCommand = CmdNone;
  FStepMode = CmdNone;
  FSuspend = false;
  FFeedback.ResetCanceled();
  // polled also without an application: the poll bounds evaluations in a pause
  FControl.SetPoll(
      [] {
        if (QCoreApplication::instance())
          QCoreApplication::processEvents();
      },
      PollIntervalMs);
  SetState(TPasDebugState::Running);
  TPasRunResult result = FProgram->Run(&FControl, OnOutput);
  FPaused = nullptr;
  SetState(TPasDebugState::Done);
  return result;
}

void TPasDebugger::EndDebug()
{
  // Paused: CmdEnd makes OnHook throw an abort. Running: the run is canceled through the feedback
  // object. Done: the state returns to Idle.
  if (FState == TPasDebugState::Paused)
    Command(CmdEnd);
  else if (FState == TPasDebugState::Running)
    FFeedback.Cancel();
  else if (FState == TPasDebugState::Done)
    SetState(TPasDebugState::Idle);
}

void TPasDebugger::Suspend()
{
  if (FState == TPasDebugState::Running)
    FSuspend = true;
}

void TPasDebugger::Resume()
{
  Command(CmdResume);
}
void TPasDebugger::StepInto()
{
  Command(CmdInto);
}
void TPasDebugger::StepOver()
{
  Command(CmdOver);
}
void TPasDebugger::StepOut()
{
  Command(CmdOut);
}

void TPasDebugger::Command(TCommand ACmd)
{
  // A command is taken only while paused and only if none is pending. It then leaves the nested
  // loop.
  if (FState != TPasDebugState::Paused || FCommand != CmdNone)
    return;
  FCommand = ACmd;
  if (FLoop)
    FLoop->quit();
}

bool TPasDebugger::AtBreakpoint(const TSourcePos &APos) const
{
  return !FBreakpoints.empty() && FBreakpoints.count({APos.File, APos.Line}) > 0;
}

void TPasDebugger::OnHook(TPasDebugEvent AEvent, const TPasDebugContext &ACtx)
{
  // the runtime's own script code (Exception.Create, TList) is stepped through, never shown
  if (AEvent != PasDebugStatement ||
      FProgram->Data().ImplicitUnits.contains(ACtx.Pos().File, Qt::CaseInsensitive))
    return;
  const int depth = int(ACtx.Exec().CallStack.size());
  // Step modes compare call depth with the depth at the last stop. StepOver from depth 3 stops at
  // the next statement at depth 3 or less, skipping deeper calls, while StepOut stops only at
  // depth 2 or less.
  bool stop = FSuspend || AtBreakpoint(ACtx.Pos());
  switch (FStepMode) {
  case CmdInto: stop = true; break;
  case CmdOver: stop = stop || depth <= FStepDepth; break;
  case CmdOut: stop = stop || depth < FStepDepth; break;
  default: break;
  }
  if (!stop)
    return;
  FSuspend = false;
  FStepMode = CmdNone;
  FCommand = CmdNone;
  FPaused = &ACtx;
  SetState(TPasDebugState::Paused);
  // An OnStateChanged handler may already have issued a command, in which case no loop runs.
  // Without a QCoreApplication no loop can run, and the pause is treated as CmdEnd.
  if (FCommand == CmdNone && QCoreApplication::instance()) {
    QEventLoop loop;
    FLoop = &loop;
    while (FCommand == CmdNone)
      loop.exec();
    FLoop = nullptr;
  }
  FPaused = nullptr;
  const TCommand cmd = FCommand == CmdNone ? CmdEnd : FCommand; // nobody can answer: stop
  FCommand = CmdNone;
  if (cmd == CmdEnd) {
    // The state is set to Running without a notification before the abort; BeginDebug reports Done
    // after Run returns.
    FState = TPasDebugState::Running;
    throw TScriptAbort{QStringLiteral("Script aborted")};
  }
  FStepMode = cmd;
  // The next step is measured from the depth of this stop.
  FStepDepth = depth;
  SetState(TPasDebugState::Running);
}

TSourcePos TPasDebugger::CurrentPos() const
{
  return FPaused ? FPaused->Pos() : TSourcePos{};
}

std::vector<TPasVariable> TPasDebugger::Locals() const
{
  std::vector<TPasVariable> out;
  if (!FPaused)
    return out;
  const TExec &ex = FPaused->Exec();
  auto add = [&](const TLocalInfo &AInfo, const TValue &AValue) {
    out.push_back(DebugVariable(AInfo.Name, AInfo.Type, Unboxed(AValue, AInfo.Boxed)));
    out.back().Unit = AInfo.Unit;
  };
  if (!ex.CallStack.empty()) {
    const TFrameRec &f = ex.CallStack.back();
    const TRoutine &r = *f.Routine;
    // Self is listed only for instance methods that have a Self slot. Whether it is boxed is read
    // from BoxedSlots.
    if (r.SelfSlot >= 0 && r.Owner && !r.IsClassMethod) {
      const bool boxed =
          std::find(r.BoxedSlots.begin(), r.BoxedSlots.end(), r.SelfSlot) != r.BoxedSlots.end();
      add({QStringLiteral("Self"), r.Owner->Type, r.SelfSlot, boxed, {}}, f.FP[r.SelfSlot]);
    }
    for (const TLocalInfo &l : r.Locals) {
      const TValue &v = f.FP[l.Slot];
      // a var or out parameter's slot points at the variable passed
      const bool byRef = std::any_of(r.Params.begin(), r.Params.end(),
                                     [&](const TParamDef &p) { return p.Slot == l.Slot && p.ByRef(); });
      // A by-reference parameter whose pointer is not yet set is left out.
      if (byRef && !v.P)
        continue;
      add(l, byRef ? *v.P : v);
    }
  } else {
    // With no frame on the stack, the program's globals are shown instead.
    for (const TLocalInfo &l : ex.Prog.Globals)
      add(l, ex.Globals[l.Slot]);
  }
  return out;
}

std::vector<TPasCallFrame> TPasDebugger::CallStack() const
{
  std::vector<TPasCallFrame> out;
  if (!FPaused)
    return out;
  const TExec &ex = FPaused->Exec();
  TSourcePos pos = FPaused->Pos();
  for (size_t i = ex.CallStack.size(); i-- > 0;) {
    const TFrameRec &f = ex.CallStack[i];
    out.push_back({f.Routine->QualifiedName(), pos});
    if (f.CallPos)
      pos = *f.CallPos;
  }
  out.push_back({QString(), pos});
  return out;
}

QString TPasDebugger::Evaluate(const QString &AExpression) const
{
  if (!FPaused)
    return QStringLiteral("(no result)");
  // The run waits in the hook, so its frames are still ours to read and to call into.
  TExec &ex = const_cast<TExec &>(FPaused->Exec());
  const TRoutine *routine = ex.CallStack.empty() ? nullptr : ex.CallStack.back().Routine;
  // Nodes made while checking the expression go into this scratch data instead of the program's.
  TProgramData scratch;
  QString error;
  TExpr *e = CheckExpression(FProgram->Data(), routine, AExpression, scratch, error);
  if (!e)
    return error + QStringLiteral(" (Exception)");
  // Routines called by the expression must not stop at breakpoints or steps.
  constexpr int hookFlags = TPasRunControl::FlagHookStatement | TPasRunControl::FlagHookCalls;
  // Remembers which hook flags were set, then clears them; the same bits are turned back on at the
  // end.
  const int saved = ex.Flags.fetch_and(~hookFlags, std::memory_order_relaxed) & hookFlags;
  const std::function<void()> poll = ex.Control.Poll;
  QElapsedTimer timer;
  timer.start();
  bool timedOut = false;
  // Wraps the run's poll so that an evaluation running past EvaluateLimitMs sets the abort flag
  // once.
  ex.Control.Poll = [&] {
    if (poll)
      poll();
    if (!timedOut && timer.elapsed() > EvaluateLimitMs) {
      timedOut = true;
      ex.Flags.fetch_or(TPasRunControl::FlagAbort, std::memory_order_relaxed);
    }
  };
  QString text;
  try {
    // a variable is read in place; a scalar is read as a value, so that looking at an element
    // leaves a packed array packed
    if (e->IsLValue() && (!e->Type || ElemRep(e->Type) == TElemRep::Boxed)) {
      text = ValueToText(*e->Ref(ex), e->Type, TValueStyle::Debug);
    } else if (e->Type && e->Type->Kind != TTypeKind::Void) {
      TValue v;
      e->Eval(ex, v);
      text = ValueToText(v, e->Type, TValueStyle::Debug);
    } else {
      // A call without a result is run for its effect, and its value is thrown away.
      e->Eval(ex, *std::make_unique<TValue>());
      text = QStringLiteral("(no result)");
    }
  } catch (const TScriptThrow &t) {
    auto *inst = t.Obj.As<TInstance>();
    // The message comes from the exception instance's first field, and the class name is appended
    // in parentheses.
    const QString message = inst && !inst->Fields().empty() ? inst->Fields()[0].S : QString();
    text = message + QStringLiteral(" (") + (inst ? inst->Class->Name : QStringLiteral("Exception")) + u')';
  } catch (const TScriptAbort &a) {
    text = (timedOut ? QStringLiteral("Evaluation timed out") : a.Reason) + QStringLiteral(" (Exception)");
  } catch (const std::exception &x) {
    text = QString::fromUtf8(x.what()) + QStringLiteral(" (Exception)");
  }
  ex.Control.Poll = poll;
  // The abort flag is cleared only when this evaluation set it.
  if (timedOut)
    ex.Flags.fetch_and(~TPasRunControl::FlagAbort, std::memory_order_relaxed);
  ex.Flags.fetch_or(saved, std::memory_order_relaxed);
  return text;
}
