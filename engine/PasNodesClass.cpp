/*
 * Class references are kept as the integer value of a TClassInfo pointer, so a nil reference is 0.
 * ClassRef makes a constant node holding that integer. ClassOp builds a node that takes an object
 * or a class reference and gives one of three results: the class or its parent as a reference, an
 * inheritance test, or the class name.
 */
#include "engine/PasNodesImpl.h"

using namespace PasNodesImpl;

namespace {

TClassInfo *ClassOfRef(int64_t AI)
{
  return reinterpret_cast<TClassInfo *>(intptr_t(AI));
}

int64_t RefOfClass(const TClassInfo *AC)
{
  return int64_t(reinterpret_cast<intptr_t>(AC));
}

struct TClassOpNode : TExpr {
  TClassOp Op;
  TExpr *A, *B;
  TClassOpNode(TClassOp AOp, TExpr *AA, TExpr *AB) : Op(AOp), A(AA), B(AB) {}
  // An operand of class type is an object, so it is checked as a live instance and its class is
  // taken. Any other operand is read as a class reference, and a nil one fails.
  TClassInfo *Class(TExec &AEx, TExpr *AE)
  {
    if (AE->Type->Kind == TTypeKind::Class) {
      TValue v;
      AE->Eval(AEx, v);
      return CheckedInstance(AEx, v, Pos)->Class;
    }
    TClassInfo *c = ClassOfRef(AE->EvalInt(AEx));
    if (!c)
      AEx.Fail(Pos, QStringLiteral("Class reference is nil"));
    return c;
  }
  int64_t EvalInt(TExec &AEx) override
  {
    TClassInfo *c = Class(AEx, A);
    // When Parent is null the result is the nil reference 0.
    return RefOfClass(Op == TClassOp::Parent ? c->Parent : c);
  }
  bool EvalBool(TExec &AEx) override
  {
    TClassInfo *c = Class(AEx, A);
    TClassInfo *base = ClassOfRef(B->EvalInt(AEx));
    // A nil reference on the right gives false instead of failing.
    return base && c->InheritsFrom(base);
  }
  QString EvalStr(TExec &AEx) override { return Class(AEx, A)->Name; }
};

} // namespace

namespace PasNodes {

TExpr *ClassRef(TProgramData &AP, const TSourcePos &APos, TClassInfo *AClass)
{
  TValue v;
  v.I = RefOfClass(AClass);
  return Const(AP, APos, AClass->RefType, v);
}

TExpr *ClassOp(TProgramData &AP, const TSourcePos &APos, TPasType *AType, TClassOp AOp, TExpr *AObj,
               TExpr *AOther)
{
  return New<TClassOpNode>(AP, APos, AType, AOp, AObj, AOther);
}

} // namespace PasNodes
