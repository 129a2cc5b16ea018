#include "engine/PasNodesImpl.h"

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
    TRef ref(new TProcObj);
    auto *p = ref.As<TProcObj>();
    p->Routine = R;
    if (Self) {
      TValue sv;
      Self->Eval(AEx, sv);
      if (R->Owner && !R->Owner->IsRecord) {
        TInstance *inst = CheckedInstance(AEx, sv, Pos);
        if (Virtual && R->VmtIndex >= 0)
          p->Routine = inst->Class->Vmt[size_t(R->VmtIndex)];
      }
      p->Self = std::move(sv.R);
    }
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
    TValue fv;
    Fn->Eval(AEx, fv);
    const auto *p = fv.R.As<TProcObj>();
    if (!p)
      AEx.Fail(Pos, QStringLiteral("Procedural variable not assigned"));
    const TRoutine *sig = Fn->Type->Sig;
    if (!p->Routine->Native) {
      // script routines: arguments go straight into the new frame, with no list of their own
      const TRoutine *r = p->Routine;
      TFrameGuard frame(AEx, r->FrameSize);
      for (size_t i = 0; i < Args.size(); ++i) {
        TValue v;
        Args[i]->Eval(AEx, v);
        StoreValue(frame.Base[r->Params[i].Slot], std::move(v), sig->Params[i].Type);
      }
      RunProcFrame(AEx, p, frame.Base, AOut, Pos);
      return;
    }
    std::vector<TValue> args(Args.size());
    for (size_t i = 0; i < Args.size(); ++i) {
      TValue v;
      Args[i]->Eval(AEx, v);
      StoreValue(args[i], std::move(v), sig->Params[i].Type);
    }
    InvokeProc(AEx, p, args.data(), int(args.size()), AOut, Pos);
  }
  void Eval(TExec &AEx, TValue &AOut) override { Call(AEx, AOut); }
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
