#pragma once

#include "engine/PasNodesImpl.h"

// A routine's activation while its body runs: the call stack entry and the frame pointer.
namespace PasNodesImpl {

// The class a class method runs on when no call names one: the object's, or the declaring class.
inline int64_t ClassSelf(const TRoutine *ARoutine, const TInstance *AObj)
{
  const TClassInfo *c = AObj && AObj->Class ? AObj->Class : ARoutine->Owner;
  return int64_t(reinterpret_cast<intptr_t>(c));
}

struct TActivation {
  TExec &Ex;
  TValue *SavedFP;
  const TRoutine *R;
  [[gnu::always_inline]] TActivation(TExec &AEx, TValue *AFrame, const TRoutine *AR,
                                     const TSourcePos &ACallPos)
    : Ex(AEx), SavedFP(AEx.FP), R(AR)
  {
    AEx.PushCall({AR, AFrame, &ACallPos}, ACallPos);
    AEx.FP = AFrame;
    if (AEx.Flags.load(std::memory_order_relaxed))
      Enter();
  }
  // Enters without the hook and stop checks: the caller makes them (RunFastBody).
  struct TUnchecked {};
  [[gnu::always_inline]] TActivation(TExec &AEx, TValue *AFrame, const TRoutine *AR, const TSourcePos &ACallPos,
                                     TUnchecked)
    : Ex(AEx), SavedFP(AEx.FP), R(AR)
  {
    AEx.PushCall({AR, AFrame, &ACallPos}, ACallPos);
    AEx.FP = AFrame;
  }
  // The hook and stop checks on entry; kept out of line so the common path stays small.
  [[gnu::noinline]] void Enter()
  {
    try {
      Ex.OnCall(R, true);
    } catch (...) {
      Undo();
      throw;
    }
  }
  [[gnu::always_inline]] void Undo()
  {
    Ex.FP = SavedFP;
    Ex.CallStack.pop_back();
  }
  [[gnu::always_inline]] ~TActivation()
  {
    Undo();
    Ex.Flow = TExec::FlowNone;
  }
};

} // namespace PasNodesImpl
