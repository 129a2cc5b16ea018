#pragma once

// The Integer and Float operator nodes, specialized by operator and by how each operand is read.
// Each group of operators is instantiated in a file of its own, so that no one file carries all
// the combinations. Not part of the engine's interface.

#include "engine/PasNodesImpl.h"

namespace PasNodesImpl {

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

constexpr bool IsComparison(TBinOp AOp)
{
  return AOp >= TBinOp::Eq;
}

// The comparison operators on two values of one type.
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
  else
    return a >= b;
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

// local := any Integer or Float expression; what an operator that is no arithmetic falls back to.
struct TAssignNumberToLocal final : TStmt {
  int Slot;
  bool Float;
  TExpr *E;
  TAssignNumberToLocal(int ASlot, bool AFloat, TExpr *AE) : Slot(ASlot), Float(AFloat), E(AE) {}
  void Exec(TExec &AEx) override
  {
    if (Float) {
      const double v = E->EvalFloat(AEx);
      AEx.FP[Slot].F = v;
    } else {
      const int64_t v = E->EvalInt(AEx);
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
// statements that compute them in place. TDerived::Compute gives the arithmetic result. Only a
// comparison makes its own if statement, and only arithmetic its own assignment.
template <class TDerived, bool Float, TBinOp OP, class TA, class TB>
struct TArithBin : TArithExpr {
  TA L;
  TB R;
  TArithBin(TA AL, TB AR) : L(AL), R(AR) {}
  TStmt *AssignToLocal(TProgramData &AP, const TSourcePos &APos, int ASlot) override
  {
    if constexpr (IsComparison(OP))
      return New<TAssignNumberToLocal>(AP, APos, nullptr, ASlot, Float, this);
    else
      return New<TAssignArith<TDerived, Float>>(AP, APos, nullptr, ASlot, static_cast<TDerived *>(this));
  }
  TStmt *IfThen(TProgramData &AP, const TSourcePos &APos, TStmt *AThen, TStmt *AElse) override
  {
    if constexpr (IsComparison(OP))
      return New<TIfNode<TCondOf<TDerived>>>(AP, APos, nullptr,
                                             TCondOf<TDerived>{static_cast<TDerived *>(this)}, AThen, AElse);
    else
      return New<TIfNode<TCondAny>>(AP, APos, nullptr, TCondAny{this}, AThen, AElse);
  }
  bool EvalBool(TExec &AEx) override
  {
    if constexpr (IsComparison(OP))
      return Test(AEx);
    else
      return static_cast<TDerived *>(this)->Compute(AEx) != 0;
  }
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
    if constexpr (IsComparison(OP)) {
      return this->Test(AEx);
    } else {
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
  }
};

template <TBinOp OP, class TA, class TB>
struct TFloatBin final : TArithBin<TFloatBin<OP, TA, TB>, true, OP, TA, TB> {
  using TArithBin<TFloatBin, true, OP, TA, TB>::TArithBin;
  double EvalFloat(TExec &AEx) override { return Compute(AEx); }
  double Compute(TExec &AEx)
  {
    if constexpr (IsComparison(OP)) {
      return this->Test(AEx);
    } else {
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
  }
};

enum class TOpKind { Any, Local, Const, LocalIntAsFloat, LocalField };

TOpKind ClassifyOperand(TExpr *AE, bool AFloat);
int OperandSlot(TExpr *AE);

template <template <TBinOp, class, class> class T, TBinOp OP, class TA>
TExpr *MakeRight(TProgramData &AP, const TSourcePos &APos, TPasType *AType, TA AL, TExpr *AR, bool AFloat)
{
  switch (ClassifyOperand(AR, AFloat)) {
  case TOpKind::Local: return New<T<OP, TA, TOpLocal>>(AP, APos, AType, AL, TOpLocal{OperandSlot(AR)});
  case TOpKind::Const: {
    auto *c = static_cast<TConstNode *>(AR);
    return New<T<OP, TA, TOpConst>>(AP, APos, AType, AL, TOpConst{c->V.I, c->V.F});
  }
  case TOpKind::LocalIntAsFloat:
    if constexpr (std::is_same_v<T<OP, TA, TOpAny>, TFloatBin<OP, TA, TOpAny>>)
      return New<T<OP, TA, TOpLocalIntAsFloat>>(AP, APos, AType, AL, TOpLocalIntAsFloat{OperandSlot(AR)});
    else
      break;
  case TOpKind::LocalField:
    return New<T<OP, TA, TOpLocalField>>(AP, APos, AType, AL,
                                         TOpLocalField{static_cast<TLocalFieldNode *>(AR)});
  case TOpKind::Any: break;
  }
  return New<T<OP, TA, TOpAny>>(AP, APos, AType, AL, TOpAny{AR});
}

// The node for OP with each operand read the cheapest way its kind allows.
template <template <TBinOp, class, class> class T, TBinOp OP>
TExpr *MakeOp(TProgramData &AP, const TSourcePos &APos, TPasType *AType, TExpr *AL, TExpr *AR)
{
  constexpr bool Float = std::is_same_v<T<OP, TOpAny, TOpAny>, TFloatBin<OP, TOpAny, TOpAny>>;
  switch (ClassifyOperand(AL, Float)) {
  case TOpKind::Local: return MakeRight<T, OP>(AP, APos, AType, TOpLocal{OperandSlot(AL)}, AR, Float);
  case TOpKind::Const: {
    auto *c = static_cast<TConstNode *>(AL);
    return MakeRight<T, OP>(AP, APos, AType, TOpConst{c->V.I, c->V.F}, AR, Float);
  }
  case TOpKind::LocalIntAsFloat:
    if constexpr (Float)
      return MakeRight<T, OP>(AP, APos, AType, TOpLocalIntAsFloat{OperandSlot(AL)}, AR, Float);
    else
      break;
  case TOpKind::LocalField:
    return MakeRight<T, OP>(AP, APos, AType, TOpLocalField{static_cast<TLocalFieldNode *>(AL)}, AR, Float);
  case TOpKind::Any: break;
  }
  return MakeRight<T, OP>(AP, APos, AType, TOpAny{AL}, AR, Float);
}

// One factory per group of operators, each in its own file.
TExpr *IntArith(TProgramData &AP, const TSourcePos &APos, TPasType *AType, TBinOp AOp, TExpr *AL, TExpr *AR);
TExpr *IntCompare(TProgramData &AP, const TSourcePos &APos, TPasType *AType, TBinOp AOp, TExpr *AL,
                  TExpr *AR);
TExpr *FloatArith(TProgramData &AP, const TSourcePos &APos, TPasType *AType, TBinOp AOp, TExpr *AL,
                  TExpr *AR);
TExpr *FloatEquality(TProgramData &AP, const TSourcePos &APos, TPasType *AType, TBinOp AOp, TExpr *AL,
                     TExpr *AR);
TExpr *FloatOrder(TProgramData &AP, const TSourcePos &APos, TPasType *AType, TBinOp AOp, TExpr *AL,
                  TExpr *AR);

} // namespace PasNodesImpl
