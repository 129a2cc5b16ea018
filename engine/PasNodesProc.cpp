/*
 * Procedural values are TProcObj objects. ProcRef fills one with a routine, an optional Self and
 * the captured cells, and picks the class override for a virtual method. ProcCall calls through
 * such a value. For a script routine, the arguments are evaluated straight into a new frame. For a
 * native routine, they are collected in a vector and passed to InvokeProc. InvokeProc and ProcCall
 * share SetProcSelf, which binds Self and the environment, and RunProcFrame. RunProcFrame sets up
 * aggregates, boxes captured slots and runs the body under an activation, then moves the result
 * out before the frame is popped.
 */
#include "engine/PasNodesActivation.h"

using namespace PasNodesImpl;

namespace {

struct TProcRefNode : TExpr {
  TRoutine *R;
  TExpr *Self;
  bool Virtual;
  std::vector<TExpr *> Cells;
  TProcRefNode(TRoutine *AR, TExpr *ASelf, bool AVirtual, std::vector<TExpr *> ACells)
    : R(AR), Self(ASelf), Virtual(AVirtual), Cells(std::move(ACells))
  {}
  void Eval(TExec &AEx, TValue &AOut) override
  {
    // Each evaluation creates a new procedural object.
    TRef ref(new TProcObj);
    auto *p = ref.As<TProcObj>();
    p->Routine = R;
    if (Self) {
      TValue sv;
      Self->Eval(AEx, sv);
      // Self is checked as a live instance only for methods of a class; a record method keeps the
      // value as it is.
      if (R->Owner && !R->Owner->IsRecord) {
        TInstance *inst = CheckedInstance(AEx, sv, Pos);
        // A virtual method is replaced by the override in the instance's own VMT.
        if (Virtual && R->VmtIndex >= 0)
          p->Routine = inst->Class->Vmt[size_t(R->VmtIndex)];
      }
      p->Self = std::move(sv.R);
    }
    // The cells are evaluated in order, each into the matching position.
    p->Cells.resize(Cells.size());
    for (size_t i = 0; i < Cells.size(); ++i)
      Cells[i]->Eval(AEx, p->Cells[i]);
    AOut.R = std::move(ref);
  }
};

struct TProcCallNode : TExpr {
  TExpr *Fn;
  std::vector<TExpr *> Args;
  TProcCallNode(TExpr *AFn, std::vector<TExpr *> AArgs) : Fn(AFn), Args(std::move(AArgs)) {}
  void Call(TExec &AEx, TValue &AOut)
  {
    // a variable is read in place: what the call needs of the value goes into the new frame
    // before the arguments, which may change the variable, are evaluated
    if (Fn->IsVar) {
      // A nil or native value falls through to the general path, which fails when the value is
      // nil.
      const auto *p = Fn->Ref(AEx)->R.As<TProcObj>();
      if (p && !p->Routine->Native) {
        CallScript(AEx, p, AOut);
        return;
      }
    }
    TValue fv;
    Fn->Eval(AEx, fv);
    const auto *p = fv.R.As<TProcObj>();
    if (!p)
      AEx.Fail(Pos, QStringLiteral("Procedural variable not assigned"));
    // Argument types come from the procedural type's signature, not from the routine the value
    // holds.
    const TRoutine *sig = Fn->Type->Sig;
    if (!p->Routine->Native) {
      CallScript(AEx, p, AOut);
      return;
    }
    // Native path: the arguments are evaluated in order into a vector, and each is stored
    // according to its declared parameter type.
    std::vector<TValue> args(Args.size());
    for (size_t i = 0; i < Args.size(); ++i) {
      TValue v;
      Args[i]->Eval(AEx, v);
      StoreValue(args[i], std::move(v), sig->Params[i].Type);
    }
    InvokeProc(AEx, p, args.data(), int(args.size()), AOut, Pos);
  }
  // A script routine: arguments go straight into the new frame, with no list of their own.
  void CallScript(TExec &AEx, const TProcObj *AProc, TValue &AOut)
  {
    const TRoutine *r = AProc->Routine;
    const TRoutine *sig = Fn->Type->Sig;
    TFrameGuard frame(AEx, r->FrameSize);
    TValue *f = frame.Base;
    // Self and the environment are bound before any argument runs.
    SetProcSelf(f, AProc);
    for (size_t i = 0; i < Args.size(); ++i) {
      // The slot comes from the called routine, while the mode and type come from the signature of
      // the call's type.
      TValue &slot = f[r->Params[i].Slot];
      const TParamDef &p = sig->Params[i];
      // scalars by their typed evaluation, as StoreValue would keep them
      if (p.Mode == TParamMode::Value || p.Mode == TParamMode::Const) {
        switch (p.Type->Kind) {
        case TTypeKind::Int:
        case TTypeKind::Enum: slot.I = Args[i]->EvalInt(AEx); continue;
        case TTypeKind::Float: slot.F = Args[i]->EvalFloat(AEx); continue;
        default: break;
        }
      }
      TValue v;
      Args[i]->Eval(AEx, v);
      StoreValue(slot, std::move(v), p.Type);
    }
    RunProcFrame(AEx, AProc, f, AOut, Pos);
  }
  void Eval(TExec &AEx, TValue &AOut) override { Call(AEx, AOut); }
  // Each typed evaluation runs the call into a temporary value and reads the matching field.
  int64_t EvalInt(TExec &AEx) override
  {
    TValue v;
    Call(AEx, v);
    return v.I;
  }
  double EvalFloat(TExec &AEx) override
  {
    TValue v;
    Call(AEx, v);
    return v.F;
  }
  bool EvalBool(TExec &AEx) override
  {
    TValue v;
    Call(AEx, v);
    return v.I != 0;
  }
  QString EvalStr(TExec &AEx) override
  {
    TValue v;
    Call(AEx, v);
    return v.S;
  }
};

} // namespace

namespace PasNodes {

TExpr *ProcRef(TProgramData &AP, const TSourcePos &APos, TPasType *AType, TRoutine *ARoutine, TExpr *ASelf,
               bool AVirtual, std::vector<TExpr *> ACells)
{
  return New<TProcRefNode>(AP, APos, AType, ARoutine, ASelf, AVirtual, std::move(ACells));
}

TExpr *ProcCall(TProgramData &AP, const TSourcePos &APos, TPasType *AResult, TExpr *AFn,
                std::vector<TExpr *> AArgs)
{
  return New<TProcCallNode>(AP, APos, AResult, AFn, std::move(AArgs));
}

} // namespace PasNodes

namespace PasNodesImpl {

void InvokeProc(TExec &AEx, const TProcObj *AProc, TValue *AArgs, int ACount, TValue &AResult,
                const TSourcePos &APos)
{
  const TRoutine *r = AProc->Routine;
  if (r->Native) {
    // A native routine gets the arguments as given, with Self passed as an instance pointer.
    PasNodes::Invoke(AEx, r, AArgs, ACount, AProc->Self.As<TInstance>(), AResult, APos);
    return;
  }
  TFrameGuard frame(AEx, r->FrameSize);
  // Only the first ACount parameters are filled, each by copying its argument.
  for (int i = 0; i < ACount; ++i)
    CopyAll(frame.Base[r->Params[size_t(i)].Slot], AArgs[i]);
  SetProcSelf(frame.Base, AProc);
  RunProcFrame(AEx, AProc, frame.Base, AResult, APos);
}

void SetProcSelf(TValue *AFrame, const TProcObj *AProc)
{
  const TRoutine *r = AProc->Routine;
  // A class method gets an integer Self computed by ClassSelf, and any other method gets the Self
  // reference.
  if (r->SelfSlot >= 0 && r->IsClassMethod)
    AFrame[r->SelfSlot].I = ClassSelf(r, AProc->Self.As<TInstance>());
  else if (r->SelfSlot >= 0)
    AFrame[r->SelfSlot].R = AProc->Self;
  // The environment slot holds the procedural value itself, because local cell access reads the
  // captured Cells through it.
  if (r->EnvSlot >= 0)
    AFrame[r->EnvSlot].R = TRef(const_cast<TProcObj *>(AProc));
}

void RunProcFrame(TExec &AEx, const TProcObj *AProc, TValue *AFrame, TValue &AResult, const TSourcePos &APos)
{
  const TRoutine *r = AProc->Routine;
  TValue *f = AFrame;
  // Aggregates are set up before boxing, so the boxes capture values that are already initialised.
  for (const auto &init : r->InitSlots)
    AEx.InitAggregate(f[init.first], init.second);
  BoxSlots(f, r);
  {
    TActivation act(AEx, f, r, APos);
    AEx.Step(r->Body);
    // After the body, OnCall is notified only when a run-control flag is set.
    if (AEx.Flags.load(std::memory_order_relaxed))
      AEx.OnCall(r, false);
  }
  // the frame is cleared next, so its result can be moved out
  if (r->ResultSlot >= 0)
    MoveAll(AResult, f[r->ResultSlot]);
}

} // namespace PasNodesImpl
