/*
 * Builds the node for a binary operator from the kind of its operands. Integer and Float operands
 * go to the specialized factories of PasNodesArith.h, split into arithmetic, comparison, equality
 * and order groups, which use ClassifyOperand and OperandSlot to read locals and constants in
 * place. Strings, Booleans, references and variants get the generic nodes defined here, which
 * evaluate both operands through virtual calls on every run. The variant node works out the
 * operation at run time from the kinds of its two values.
 */
#include "engine/PasNodesArith.h"

using namespace PasNodesImpl;

namespace {

// String operators: + runs through EvalStr and the comparisons through EvalBool, ordered by
// QString::compare on UTF-16 code units.
struct TStrBin : TExpr {
  TBinOp Op;
  TExpr *L, *R;
  TStrBin(TBinOp AOp, TExpr *AL, TExpr *AR) : Op(AOp), L(AL), R(AR) {}
  QString EvalStr(TExec &AEx) override
  {
    QString a = L->EvalStr(AEx);
    const QString b = R->EvalStr(AEx);
    // The left string and the length to be added go to StringRoom before the append, so the size
    // check runs before any memory grows.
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

// Boolean operators. And and Or short-circuit: the right operand is not evaluated when the left
// one already decides the result.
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
    // Both sides become 0 or 1, so false orders before true: with a true and b false, Gt gives 1 >
    // 0, true. Xor is the same test as Ne.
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

// Reference equality: Equal is true for = and false for <>, and the result compares the R fields
// of both values.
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
  // Tries the cases in order, each returning once it applies: text when either side is a string,
  // identity for objects or two empties, Integer arithmetic when both sides are Integer or
  // Boolean, then Float. An operator that a case does not handle falls through to the next case.
  void Compute(TExec &AEx, TValue &AOut)
  {
    TValue a, b;
    L->Eval(AEx, a);
    R->Eval(AEx, b);
    const bool cmp = Op >= TBinOp::Eq;
    if (a.K == TVK::Str || b.K == TVK::Str) {
      const QString x = VariantToStr(a), y = VariantToStr(b);
      // Only + and the comparisons are decided on text; other operators go on with the original
      // values.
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
    // Objects and empty values support only = and <> here, equal when kind and reference both
    // match, so an Integer against an object is unequal; other operators fall through.
    if (a.K == TVK::Obj || b.K == TVK::Obj || (a.K == TVK::Empty && b.K == TVK::Empty)) {
      if (Op == TBinOp::Eq || Op == TBinOp::Ne) {
        AOut.K = TVK::Bool;
        AOut.I = (a.R == b.R && a.K == b.K) == (Op == TBinOp::Eq);
        return;
      }
    }
    // / is left to the Float case, so 7 / 2 gives 3.5 even on two Integers.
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
        // A divisor of -1 is handled by negation through WrapSub, since the minimum Int64 divided
        // by -1 overflows in C++; x mod -1 is always 0.
        AOut.I = y == -1 ? (Op == TBinOp::Mod ? 0 : WrapSub(0, x)) : (Op == TBinOp::Mod ? x % y : x / y);
        return;
      case TBinOp::And:
        AOut.I = x & y;
        // And, Or and Xor stay Boolean only when both operands are Boolean; a Boolean with an
        // Integer gives an Integer.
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
      // The shift count uses its low six bits: a count of 65 shifts by 1.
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
    // Anything left is converted to Float, which VariantToFloat may reject; div, mod or and with a
    // Float operand reach the failure at the end.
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
    // An Integer result counts as a truth value too: nonzero is true.
    if (v.K != TVK::Bool && v.K != TVK::Int)
      AEx.Fail(Pos, QStringLiteral("Variant is not a Boolean"));
    return v.I != 0;
  }
};

} // namespace

namespace PasNodesImpl {

// The tests run in this order. An Integer-to-Float conversion counts as LocalIntAsFloat only in a
// Float operation and only when it wraps a local variable directly, so the slot can be read as an
// Integer and converted in place.
TOpKind ClassifyOperand(TExpr *AE, bool AFloat)
{
  if (dynamic_cast<TConstNode *>(AE))
    return TOpKind::Const;
  if (dynamic_cast<TVarNode<TLocLocal> *>(AE))
    return TOpKind::Local;
  if (dynamic_cast<TLocalFieldNode *>(AE))
    return TOpKind::LocalField;
  if (auto *conv = dynamic_cast<TIntToFloatNode *>(AE);
      conv && AFloat && dynamic_cast<TVarNode<TLocLocal> *>(conv->E))
    return TOpKind::LocalIntAsFloat;
  return TOpKind::Any;
}

// Precondition: AE has one of the two shapes that ClassifyOperand reports as Local or
// LocalIntAsFloat.
int OperandSlot(TExpr *AE)
{
  if (auto *v = dynamic_cast<TVarNode<TLocLocal> *>(AE))
    return v->L.Slot;
  return static_cast<TVarNode<TLocLocal> *>(static_cast<TIntToFloatNode *>(AE)->E)->L.Slot;
}

} // namespace PasNodesImpl

namespace PasNodes {

// Float = and <> use a factory of their own, apart from the ordering comparisons. A Ref operation
// with any operator other than = builds the <> test, and any kind not listed gets the variant
// node.
TExpr *Binary(TProgramData &AP, const TSourcePos &APos, TPasType *AType, TBinOp AOp, TOperand AKind,
              TExpr *AL, TExpr *AR)
{
  switch (AKind) {
  case TOperand::Int:
    return IsComparison(AOp) ? IntCompare(AP, APos, AType, AOp, AL, AR)
                             : IntArith(AP, APos, AType, AOp, AL, AR);
  case TOperand::Float:
    if (AOp == TBinOp::Eq || AOp == TBinOp::Ne)
      return FloatEquality(AP, APos, AType, AOp, AL, AR);
    return IsComparison(AOp) ? FloatOrder(AP, APos, AType, AOp, AL, AR)
                             : FloatArith(AP, APos, AType, AOp, AL, AR);
  case TOperand::Str: return New<TStrBin>(AP, APos, AType, AOp, AL, AR);
  case TOperand::Bool: return New<TBoolBin>(AP, APos, AType, AOp, AL, AR);
  case TOperand::Ref: return New<TRefBin>(AP, APos, AType, AOp == TBinOp::Eq, AL, AR);
  default: return New<TVariantBin>(AP, APos, AType, AOp, AL, AR);
  }
}

} // namespace PasNodes
