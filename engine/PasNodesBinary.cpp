#include "engine/PasNodesImpl.h"

#include <cmath>

using namespace PasNodesImpl;

namespace {

// Operand access for the specialized operator nodes: a local slot or a constant is read in
// place, saving one virtual call per operand on the hot paths.
struct TOpAny {
  TExpr *E;
  int64_t I(TExec &AEx) const { return E->EvalInt(AEx); }
  double F(TExec &AEx) const { return E->EvalFloat(AEx); }
};
struct TOpLocal {
  int Slot;
  int64_t I(TExec &AEx) const { return AEx.FP[Slot].I; }
  double F(TExec &AEx) const { return AEx.FP[Slot].F; }
};
struct TOpConst {
  int64_t IV;
  double FV;
  int64_t I(TExec &) const { return IV; }
  double F(TExec &) const { return FV; }
};
struct TOpLocalField {
  TLocalFieldNode *N;
  int64_t I(TExec &AEx) const { return N->At(AEx).I; }
  double F(TExec &AEx) const { return N->At(AEx).F; }
};
struct TOpLocalIntAsFloat {
  int Slot;
  int64_t I(TExec &AEx) const { return AEx.FP[Slot].I; }
  double F(TExec &AEx) const { return double(AEx.FP[Slot].I); }
};

// The comparison operators on two values of one type; false for any other operator.
template <TBinOp OP, class T>
bool Compare(T a, T b)
{
  if constexpr (OP == TBinOp::Eq)
    return a == b;
  else if constexpr (OP == TBinOp::Ne)
    return a != b;
  else if constexpr (OP == TBinOp::Lt)
    return a < b;
  else if constexpr (OP == TBinOp::Gt)
    return a > b;
  else if constexpr (OP == TBinOp::Le)
    return a <= b;
  else if constexpr (OP == TBinOp::Ge)
    return a >= b;
  else
    return false;
}

// local := a binary operator, which runs as a direct (inlined) call instead of a virtual one.
template <class TBin, bool Float>
struct TAssignArith final : TStmt {
  int Slot;
  TBin *B;
  TAssignArith(int ASlot, TBin *AB) : Slot(ASlot), B(AB) {}
  void Exec(TExec &AEx) override
  {
    if constexpr (Float) {
      const double v = B->Compute(AEx);
      AEx.FP[Slot].F = v;
    } else {
      const int64_t v = B->Compute(AEx);
      AEx.FP[Slot].I = v;
    }
  }
};

// The comparison of a binary operator node, tested without a virtual call.
template <class TBin>
struct TCondOf {
  TBin *B;
  bool Test(TExec &AEx) const { return B->Test(AEx); }
};

// What the Integer and Float operator nodes share: the operands, the comparison, and the
// statements that compute them in place. TDerived::Compute gives the arithmetic result.
template <class TDerived, bool Float, TBinOp OP, class TA, class TB>
struct TArithBin : TArithExpr {
  TA L;
  TB R;
  TArithBin(TA AL, TB AR) : L(AL), R(AR) {}
  TStmt *AssignToLocal(TProgramData &AP, const TSourcePos &APos, int ASlot) override
  {
    return New<TAssignArith<TDerived, Float>>(AP, APos, nullptr, ASlot, static_cast<TDerived *>(this));
  }
  TStmt *IfThen(TProgramData &AP, const TSourcePos &APos, TStmt *AThen, TStmt *AElse) override
  {
    return New<TIfNode<TCondOf<TDerived>>>(AP, APos, nullptr, TCondOf<TDerived>{static_cast<TDerived *>(this)},
                                           AThen, AElse);
  }
  bool EvalBool(TExec &AEx) override { return Test(AEx); }
  bool Test(TExec &AEx)
  {
    if constexpr (Float) {
      const double a = L.F(AEx);
      const double b = R.F(AEx);
      return Compare<OP>(a, b);
    } else {
      const int64_t a = L.I(AEx);
      const int64_t b = R.I(AEx);
      return Compare<OP>(a, b);
    }
  }
};

template <TBinOp OP, class TA, class TB>
struct TIntBin final : TArithBin<TIntBin<OP, TA, TB>, false, OP, TA, TB> {
  using TArithBin<TIntBin, false, OP, TA, TB>::TArithBin;
  int64_t EvalInt(TExec &AEx) override { return Compute(AEx); }
  int64_t Compute(TExec &AEx)
  {
    const int64_t a = this->L.I(AEx);
    const int64_t b = this->R.I(AEx);
    if constexpr (OP == TBinOp::Add)
      return WrapAdd(a, b);
    else if constexpr (OP == TBinOp::Sub)
      return WrapSub(a, b);
    else if constexpr (OP == TBinOp::Mul)
      return WrapMul(a, b);
    else if constexpr (OP == TBinOp::IntDiv || OP == TBinOp::Mod) {
      if (b == 0)
        AEx.Fail(this->Pos, QStringLiteral("Division by zero"), QStringLiteral("EDivByZero"));
      if (b == -1)
        return OP == TBinOp::IntDiv ? WrapSub(0, a) : 0;
      return OP == TBinOp::IntDiv ? a / b : a % b;
    } else if constexpr (OP == TBinOp::And)
      return a & b;
    else if constexpr (OP == TBinOp::Or)
      return a | b;
    else if constexpr (OP == TBinOp::Xor)
      return a ^ b;
    else if constexpr (OP == TBinOp::Shl)
      return int64_t(uint64_t(a) << (b & 63));
    else if constexpr (OP == TBinOp::Shr)
      return int64_t(uint64_t(a) >> (b & 63));
    else
      return 0;
  }
};

template <TBinOp OP, class TA, class TB>
struct TFloatBin final : TArithBin<TFloatBin<OP, TA, TB>, true, OP, TA, TB> {
  using TArithBin<TFloatBin, true, OP, TA, TB>::TArithBin;
  double EvalFloat(TExec &AEx) override { return Compute(AEx); }
  double Compute(TExec &AEx)
  {
    const double a = this->L.F(AEx);
    const double b = this->R.F(AEx);
    if constexpr (OP == TBinOp::Add)
      return a + b;
    else if constexpr (OP == TBinOp::Sub)
      return a - b;
    else if constexpr (OP == TBinOp::Mul)
      return a * b;
    else if constexpr (OP == TBinOp::Div) {
      if (b == 0)
        AEx.Fail(this->Pos, QStringLiteral("Division by zero"), QStringLiteral("EDivByZero"));
      return a / b;
    } else
      return 0;
  }
};

struct TStrBin : TExpr {
  TBinOp Op;
  TExpr *L, *R;
  TStrBin(TBinOp AOp, TExpr *AL, TExpr *AR) : Op(AOp), L(AL), R(AR) {}
  QString EvalStr(TExec &AEx) override
  {
    QString a = L->EvalStr(AEx);
    const QString b = R->EvalStr(AEx);
    StringRoom(AEx, Pos, a, b.size());
    a += b;
    return a;
  }
  bool EvalBool(TExec &AEx) override
  {
    const int c = QString::compare(L->EvalStr(AEx), R->EvalStr(AEx));
    switch (Op) {
    case TBinOp::Eq: return c == 0;
    case TBinOp::Ne: return c != 0;
    case TBinOp::Lt: return c < 0;
    case TBinOp::Gt: return c > 0;
    case TBinOp::Le: return c <= 0;
    default: return c >= 0;
    }
  }
};

struct TBoolBin : TExpr {
  TBinOp Op;
  TExpr *L, *R;
  TBoolBin(TBinOp AOp, TExpr *AL, TExpr *AR) : Op(AOp), L(AL), R(AR) {}
  bool EvalBool(TExec &AEx) override
  {
    switch (Op) {
    case TBinOp::And: return L->EvalBool(AEx) && R->EvalBool(AEx);
    case TBinOp::Or: return L->EvalBool(AEx) || R->EvalBool(AEx);
    default: break;
    }
    const int a = L->EvalBool(AEx), b = R->EvalBool(AEx);
    switch (Op) {
    case TBinOp::Xor:
    case TBinOp::Ne: return a != b;
    case TBinOp::Eq: return a == b;
    case TBinOp::Lt: return a < b;
    case TBinOp::Gt: return a > b;
    case TBinOp::Le: return a <= b;
    default: return a >= b;
    }
  }
};

struct TRefBin : TExpr {
  bool Equal;
  TExpr *L, *R;
  TRefBin(bool AEqual, TExpr *AL, TExpr *AR) : Equal(AEqual), L(AL), R(AR) {}
  bool EvalBool(TExec &AEx) override
  {
    TValue a, b;
    L->Eval(AEx, a);
    R->Eval(AEx, b);
    return (a.R == b.R) == Equal;
  }
};

struct TVariantBin : TExpr {
  TBinOp Op;
  TExpr *L, *R;
  TVariantBin(TBinOp AOp, TExpr *AL, TExpr *AR) : Op(AOp), L(AL), R(AR) {}
  void Compute(TExec &AEx, TValue &AOut)
  {
    TValue a, b;
    L->Eval(AEx, a);
    R->Eval(AEx, b);
    const bool cmp = Op >= TBinOp::Eq;
    if (a.K == TVK::Str || b.K == TVK::Str) {
      const QString x = VariantToStr(a), y = VariantToStr(b);
      if (Op == TBinOp::Add && !cmp) {
        StringRoom(AEx, Pos, QString(), x.size() + y.size());
        AOut.S = x + y;
        AOut.K = TVK::Str;
        return;
      }
      if (cmp) {
        const int c = QString::compare(x, y);
        AOut.K = TVK::Bool;
        AOut.I = Op == TBinOp::Eq   ? c == 0
                 : Op == TBinOp::Ne ? c != 0
                 : Op == TBinOp::Lt ? c < 0
                 : Op == TBinOp::Gt ? c > 0
                 : Op == TBinOp::Le ? c <= 0
                                    : c >= 0;
        return;
      }
    }
    if (a.K == TVK::Obj || b.K == TVK::Obj || (a.K == TVK::Empty && b.K == TVK::Empty)) {
      if (Op == TBinOp::Eq || Op == TBinOp::Ne) {
        AOut.K = TVK::Bool;
        AOut.I = (a.R == b.R && a.K == b.K) == (Op == TBinOp::Eq);
        return;
      }
    }
    if ((a.K == TVK::Int || a.K == TVK::Bool) && (b.K == TVK::Int || b.K == TVK::Bool) && Op != TBinOp::Div) {
      const int64_t x = a.I, y = b.I;
      AOut.K = TVK::Int;
      switch (Op) {
      case TBinOp::Add: AOut.I = WrapAdd(x, y); return;
      case TBinOp::Sub: AOut.I = WrapSub(x, y); return;
      case TBinOp::Mul: AOut.I = WrapMul(x, y); return;
      case TBinOp::IntDiv:
      case TBinOp::Mod:
        if (y == 0)
          AEx.Fail(Pos, QStringLiteral("Division by zero"), QStringLiteral("EDivByZero"));
        AOut.I = y == -1 ? (Op == TBinOp::Mod ? 0 : WrapSub(0, x)) : (Op == TBinOp::Mod ? x % y : x / y);
        return;
      case TBinOp::And:
        AOut.I = x & y;
        AOut.K = a.K == TVK::Bool && b.K == TVK::Bool ? TVK::Bool : TVK::Int;
        return;
      case TBinOp::Or:
        AOut.I = x | y;
        AOut.K = a.K == TVK::Bool && b.K == TVK::Bool ? TVK::Bool : TVK::Int;
        return;
      case TBinOp::Xor:
        AOut.I = x ^ y;
        AOut.K = a.K == TVK::Bool && b.K == TVK::Bool ? TVK::Bool : TVK::Int;
        return;
      case TBinOp::Shl: AOut.I = int64_t(uint64_t(x) << (y & 63)); return;
      case TBinOp::Shr: AOut.I = int64_t(uint64_t(x) >> (y & 63)); return;
      default: break;
      }
      AOut.K = TVK::Bool;
      AOut.I = Op == TBinOp::Eq   ? x == y
               : Op == TBinOp::Ne ? x != y
               : Op == TBinOp::Lt ? x < y
               : Op == TBinOp::Gt ? x > y
               : Op == TBinOp::Le ? x <= y
                                  : x >= y;
      return;
    }
    const double x = VariantToFloat(AEx, a, Pos), y = VariantToFloat(AEx, b, Pos);
    AOut.K = TVK::Float;
    switch (Op) {
    case TBinOp::Add: AOut.F = x + y; return;
    case TBinOp::Sub: AOut.F = x - y; return;
    case TBinOp::Mul: AOut.F = x * y; return;
    case TBinOp::Div:
      if (y == 0)
        AEx.Fail(Pos, QStringLiteral("Division by zero"), QStringLiteral("EDivByZero"));
      AOut.F = x / y;
      return;
    case TBinOp::Eq:
    case TBinOp::Ne:
    case TBinOp::Lt:
    case TBinOp::Gt:
    case TBinOp::Le:
    case TBinOp::Ge:
      AOut.K = TVK::Bool;
      AOut.I = Op == TBinOp::Eq   ? x == y
               : Op == TBinOp::Ne ? x != y
               : Op == TBinOp::Lt ? x < y
               : Op == TBinOp::Gt ? x > y
               : Op == TBinOp::Le ? x <= y
                                  : x >= y;
      return;
    default: AEx.Fail(Pos, QStringLiteral("Invalid variant operation"));
    }
  }
  void Eval(TExec &AEx, TValue &AOut) override
  {
    if (Type->Kind == TTypeKind::Bool) {
      AOut.I = EvalBool(AEx);
      return;
    }
    Compute(AEx, AOut);
  }
  bool EvalBool(TExec &AEx) override
  {
    TValue v;
    Compute(AEx, v);
    if (v.K != TVK::Bool && v.K != TVK::Int)
      AEx.Fail(Pos, QStringLiteral("Variant is not a Boolean"));
    return v.I != 0;
  }
};

enum class TOpKind { Any, Local, Const, LocalIntAsFloat, LocalField };

TOpKind Classify(TExpr *AE, bool AFloat)
{
  if (auto *c = dynamic_cast<TConstNode *>(AE))
    return (void)c, TOpKind::Const;
  if (dynamic_cast<TVarNode<TLocLocal> *>(AE))
    return TOpKind::Local;
  if (dynamic_cast<TLocalFieldNode *>(AE))
    return TOpKind::LocalField;
  if (auto *conv = dynamic_cast<TIntToFloatNode *>(AE);
      conv && AFloat && dynamic_cast<TVarNode<TLocLocal> *>(conv->E))
    return TOpKind::LocalIntAsFloat;
  return TOpKind::Any;
}

int LocalSlot(TExpr *AE)
{
  if (auto *v = dynamic_cast<TVarNode<TLocLocal> *>(AE))
    return v->L.Slot;
  return static_cast<TVarNode<TLocLocal> *>(static_cast<TIntToFloatNode *>(AE)->E)->L.Slot;
}

template <template <TBinOp, class, class> class T, TBinOp OP, class TA>
TExpr *MakeRight(TProgramData &AP, const TSourcePos &APos, TPasType *AType, TA AL, TExpr *AR, bool AFloat)
{
  switch (Classify(AR, AFloat)) {
  case TOpKind::Local: return New<T<OP, TA, TOpLocal>>(AP, APos, AType, AL, TOpLocal{LocalSlot(AR)});
  case TOpKind::Const: {
    auto *c = static_cast<TConstNode *>(AR);
    return New<T<OP, TA, TOpConst>>(AP, APos, AType, AL, TOpConst{c->V.I, c->V.F});
  }
  case TOpKind::LocalIntAsFloat:
    return New<T<OP, TA, TOpLocalIntAsFloat>>(AP, APos, AType, AL, TOpLocalIntAsFloat{LocalSlot(AR)});
  case TOpKind::LocalField:
    return New<T<OP, TA, TOpLocalField>>(AP, APos, AType, AL, TOpLocalField{static_cast<TLocalFieldNode *>(AR)});
  default: return New<T<OP, TA, TOpAny>>(AP, APos, AType, AL, TOpAny{AR});
  }
}

template <template <TBinOp, class, class> class T, TBinOp OP>
TExpr *MakeOp(TProgramData &AP, const TSourcePos &APos, TPasType *AType, TExpr *AL, TExpr *AR, bool AFloat)
{
  switch (Classify(AL, AFloat)) {
  case TOpKind::Local: return MakeRight<T, OP>(AP, APos, AType, TOpLocal{LocalSlot(AL)}, AR, AFloat);
  case TOpKind::Const: {
    auto *c = static_cast<TConstNode *>(AL);
    return MakeRight<T, OP>(AP, APos, AType, TOpConst{c->V.I, c->V.F}, AR, AFloat);
  }
  case TOpKind::LocalIntAsFloat:
    return MakeRight<T, OP>(AP, APos, AType, TOpLocalIntAsFloat{LocalSlot(AL)}, AR, AFloat);
  case TOpKind::LocalField:
    return MakeRight<T, OP>(AP, APos, AType, TOpLocalField{static_cast<TLocalFieldNode *>(AL)}, AR, AFloat);
  default: return MakeRight<T, OP>(AP, APos, AType, TOpAny{AL}, AR, AFloat);
  }
}

template <template <TBinOp, class, class> class T>
TExpr *MakeTyped(TProgramData &AP, const TSourcePos &APos, TPasType *AType, TBinOp AOp, TExpr *AL, TExpr *AR,
                 bool AFloat)
{
  switch (AOp) {
  case TBinOp::Add: return MakeOp<T, TBinOp::Add>(AP, APos, AType, AL, AR, AFloat);
  case TBinOp::Sub: return MakeOp<T, TBinOp::Sub>(AP, APos, AType, AL, AR, AFloat);
  case TBinOp::Mul: return MakeOp<T, TBinOp::Mul>(AP, APos, AType, AL, AR, AFloat);
  case TBinOp::Div: return MakeOp<T, TBinOp::Div>(AP, APos, AType, AL, AR, AFloat);
  case TBinOp::IntDiv: return MakeOp<T, TBinOp::IntDiv>(AP, APos, AType, AL, AR, AFloat);
  case TBinOp::Mod: return MakeOp<T, TBinOp::Mod>(AP, APos, AType, AL, AR, AFloat);
  case TBinOp::And: return New<T<TBinOp::And, TOpAny, TOpAny>>(AP, APos, AType, TOpAny{AL}, TOpAny{AR});
  case TBinOp::Or: return New<T<TBinOp::Or, TOpAny, TOpAny>>(AP, APos, AType, TOpAny{AL}, TOpAny{AR});
  case TBinOp::Xor: return New<T<TBinOp::Xor, TOpAny, TOpAny>>(AP, APos, AType, TOpAny{AL}, TOpAny{AR});
  case TBinOp::Shl: return New<T<TBinOp::Shl, TOpAny, TOpAny>>(AP, APos, AType, TOpAny{AL}, TOpAny{AR});
  case TBinOp::Shr: return New<T<TBinOp::Shr, TOpAny, TOpAny>>(AP, APos, AType, TOpAny{AL}, TOpAny{AR});
  case TBinOp::Eq: return MakeOp<T, TBinOp::Eq>(AP, APos, AType, AL, AR, AFloat);
  case TBinOp::Ne: return MakeOp<T, TBinOp::Ne>(AP, APos, AType, AL, AR, AFloat);
  case TBinOp::Lt: return MakeOp<T, TBinOp::Lt>(AP, APos, AType, AL, AR, AFloat);
  case TBinOp::Gt: return MakeOp<T, TBinOp::Gt>(AP, APos, AType, AL, AR, AFloat);
  case TBinOp::Le: return MakeOp<T, TBinOp::Le>(AP, APos, AType, AL, AR, AFloat);
  default: return MakeOp<T, TBinOp::Ge>(AP, APos, AType, AL, AR, AFloat);
  }
}

} // namespace

namespace PasNodes {

TExpr *Binary(TProgramData &AP, const TSourcePos &APos, TPasType *AType, TBinOp AOp, TOperand AKind,
              TExpr *AL, TExpr *AR)
{
  switch (AKind) {
  case TOperand::Int: return MakeTyped<TIntBin>(AP, APos, AType, AOp, AL, AR, false);
  case TOperand::Float: return MakeTyped<TFloatBin>(AP, APos, AType, AOp, AL, AR, true);
  case TOperand::Str: return New<TStrBin>(AP, APos, AType, AOp, AL, AR);
  case TOperand::Bool: return New<TBoolBin>(AP, APos, AType, AOp, AL, AR);
  case TOperand::Ref: return New<TRefBin>(AP, APos, AType, AOp == TBinOp::Eq, AL, AR);
  default: return New<TVariantBin>(AP, APos, AType, AOp, AL, AR);
  }
}

} // namespace PasNodes
