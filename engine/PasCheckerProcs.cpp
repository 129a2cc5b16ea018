/*
 * Checks procedural types, the values that fill them and calls made through them. ProcType and
 * AnonMethod each build a TRoutine, owned by P.Routines, that serves as the signature of a new
 * Proc type. RoutineValue picks a named routine that matches an expected procedural type and binds
 * Self for methods. ProcCall checks the arguments against a signature and builds the call.
 */
#include "engine/PasCheckerImpl.h"

#include <algorithm>

namespace PasCheckerImpl {

TPasType *TChecker::ProcType(TAst *A)
{
  auto sig = std::make_unique<TRoutine>();
  TRoutine *r = sig.get();
  P.Routines.push_back(std::move(sig));
  r->Name = QStringLiteral("procedural type");
  r->Pos = A->Pos;
  r->Defined = true;
  // Signatures are parsed at level 1; var and out parameters are rejected only after Signature has
  // built them.
  Signature(r, A, false, 1);
  for (const TParamDef &p : r->Params)
    if (p.ByRef())
      Error(A->Pos, QStringLiteral("Parameter \"%1\" of a procedural type cannot be var or out").arg(p.Name));
  TPasType *t = NewType(TTypeKind::Proc);
  t->Sig = r;
  return t;
}

TExpr *TChecker::RoutineValue(TRes &&R, TPasType *AType, const TSourcePos &APos)
{
  TRoutine *match = nullptr;
  // The loop has no break, so when several overloads match, the last one in R.Rs is used;
  // constructors and destructors never qualify.
  for (TRoutine *r : R.Rs) {
    TPasType probe;
    probe.Kind = TTypeKind::Proc;
    probe.Sig = r;
    if (!r->IsConstructor && !r->IsDestructor && SameType(&probe, AType))
      match = r;
  }
  if (!match) // perhaps a call gives the procedural value
    return nullptr;
  // A routine with no owner above level 1 is nested inside another routine and is refused as a
  // value.
  if (!match->Owner && match->Level > 1) {
    Error(APos, QStringLiteral("Local routine \"%1\" cannot be used as a value").arg(R.Name));
    return Bad(APos);
  }
  TExpr *self = match->IsClassMethod ? nullptr : R.E;
  if (match->Owner && !match->IsClassMethod && !self) {
    // A method named without an instance takes Self from the nearest enclosing context that has
    // one, so inside a method "OnClick := Handler" binds the current object.
    TRoutineCtx *c = FCtx;
    while (c && !c->SelfSym)
      c = c->Outer;
    if (!c) {
      Error(APos, QStringLiteral("Method \"%1\" needs an instance").arg(R.Name));
      return Bad(APos);
    }
    self = VarExpr(c->SelfSym, APos);
  }
  return PasNodes::ProcRef(P, APos, AType, match, self, R.Virtual);
}

TExpr *TChecker::AnonMethod(TAst *A, TPasType *AExpect)
{
  auto owned = std::make_unique<TRoutine>();
  TRoutine *r = owned.get();
  P.Routines.push_back(std::move(owned));
  r->Name = QStringLiteral("anonymous method");
  r->Pos = A->Pos;
  r->Defined = true;
  Signature(r, A, false, Level() + 1);
  // The environment slot is reserved in the frame right after the parameters.
  r->EnvSlot = r->FrameSize++;
  TPasType *type = NewType(TTypeKind::Proc);
  type->Sig = r;
  // Reusing the expected type when it matches makes the value's type identical to the target's.
  if (AExpect && AExpect->Kind == TTypeKind::Proc && SameType(type, AExpect))
    type = AExpect; // otherwise the assignment reports the mismatch
  TRoutineCtx *ctx = Body(r, A->Kid(2), nullptr, true);
  // each captured variable's box, as the enclosing routine reaches it
  std::vector<TExpr *> cells;
  for (TSym *s : ctx->Cells)
    cells.push_back(VarExpr(s, A->Pos, true));
  return PasNodes::ProcRef(P, A->Pos, type, r, nullptr, false, std::move(cells));
}

TExpr *TChecker::ProcCall(TExpr *AFn, TAst *ACall, const TSourcePos &APos)
{
  const TRoutine *sig = AFn->Type->Sig;
  std::vector<TAst *> asts = CallArgs(ACall);
  // The counts must match exactly: a two-parameter signature called with one argument reports
  // "More arguments expected".
  if (asts.size() != sig->Params.size()) {
    Error(APos, asts.size() < sig->Params.size() ? QStringLiteral("More arguments expected")
                                                 : QStringLiteral("Too many arguments"));
    return Bad(APos);
  }
  std::vector<TExpr *> args;
  for (size_t i = 0; i < asts.size(); ++i) {
    TPasType *t = sig->Params[i].Type;
    // Each argument is checked with its parameter type as a hint, then converted to that type; a
    // signature without a result gives a call of type FVoid.
    args.push_back(Convert(Expr(asts[i], t), t, asts[i]->Pos));
  }
  return PasNodes::ProcCall(P, APos, sig->Result ? sig->Result : FVoid, AFn, std::move(args));
}

} // namespace PasCheckerImpl
