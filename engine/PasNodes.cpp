#include "engine/PasNodes.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <new>

namespace {

constexpr int64_t MaxArrayLength = 32'000'000;
constexpr qsizetype MaxStringLength = 256 * 1024 * 1024;

[[noreturn]] void StringTooLong(TExec &AEx, const TSourcePos &APos)
{
  AEx.Fail(APos, QStringLiteral("String too long"));
}

template <class T, class... A>
T *New(TProgramData &AP, const TSourcePos &APos, TPasType *AType, A &&...AArgs)
{
  auto node = std::make_unique<T>(std::forward<A>(AArgs)...);
  node->Pos = APos;
  if constexpr (std::is_base_of_v<TExpr, T>)
    node->Type = AType;
  T *raw = node.get();
  AP.Nodes.push_back(std::move(node));
  return raw;
}

inline int64_t WrapAdd(int64_t a, int64_t b)
{
  return int64_t(uint64_t(a) + uint64_t(b));
}
inline int64_t WrapSub(int64_t a, int64_t b)
{
  return int64_t(uint64_t(a) - uint64_t(b));
}
inline int64_t WrapMul(int64_t a, int64_t b)
{
  return int64_t(uint64_t(a) * uint64_t(b));
}

void CopyAll(TValue &ADst, const TValue &ASrc)
{
  ADst.I = ASrc.I;
  ADst.S = ASrc.S;
  ADst.R = ASrc.R;
  ADst.K = ASrc.K;
}

TVK KindOf(const TPasType *AType)
{
  switch (AType->Kind) {
  case TTypeKind::Int:
  case TTypeKind::Enum: return TVK::Int;
  case TTypeKind::Float: return TVK::Float;
  case TTypeKind::Bool: return TVK::Bool;
  case TTypeKind::Str:
  case TTypeKind::Char: return TVK::Str;
  case TTypeKind::Class:
  case TTypeKind::ClassRef:
  case TTypeKind::Nil: return TVK::Obj;
  case TTypeKind::Array:
  case TTypeKind::DynArray: return TVK::Arr;
  case TTypeKind::Record: return TVK::Rec;
  default: return TVK::Empty;
  }
}

TInstance *CheckedInstance(TExec &AEx, const TValue &AV, const TSourcePos &APos)
{
  auto *inst = AV.R.As<TInstance>();
  if (!inst)
    AEx.Fail(APos, QStringLiteral("Object not instantiated"));
  if (inst->Destroyed)
    AEx.Fail(APos, QStringLiteral("Object already destroyed"));
  return inst;
}

// The value an expression stands for, addressed directly when it is a variable.
TValue *Address(TExec &AEx, TExpr *AE, TValue &ATmp)
{
  if (TValue *p = AE->Ref(AEx))
    return p;
  AE->Eval(AEx, ATmp);
  return &ATmp;
}

[[noreturn]] void IndexError(TExec &AEx, const TSourcePos &APos, int64_t AIndex)
{
  AEx.Fail(APos, QStringLiteral("Index %1 out of range").arg(AIndex), QStringLiteral("ERangeError"));
}

// ---- leaves -----------------------------------------------------------------------------

struct TConstNode : TExpr {
  TValue V;
  explicit TConstNode(const TValue &AV) { CopyAll(V, AV); }
  void Eval(TExec &, TValue &AOut) override { CopyAll(AOut, V); }
  int64_t EvalInt(TExec &) override { return V.I; }
  double EvalFloat(TExec &) override { return V.F; }
  bool EvalBool(TExec &) override { return V.I != 0; }
  QString EvalStr(TExec &) override { return V.S; }
  bool IsConst() const override { return true; }
};

template <class TLoc>
struct TVarNode : TExpr {
  TLoc L;
  explicit TVarNode(TLoc AL) : L(AL) {}
  void Eval(TExec &AEx, TValue &AOut) override { CopyAll(AOut, *L.Get(AEx)); }
  int64_t EvalInt(TExec &AEx) override { return L.Get(AEx)->I; }
  double EvalFloat(TExec &AEx) override { return L.Get(AEx)->F; }
  bool EvalBool(TExec &AEx) override { return L.Get(AEx)->I != 0; }
  QString EvalStr(TExec &AEx) override { return L.Get(AEx)->S; }
  TValue *Ref(TExec &AEx) override { return L.Get(AEx); }
  bool IsLValue() const override { return true; }
};

struct TLocLocal {
  int Slot;
  TValue *Get(TExec &AEx) const { return AEx.FP + Slot; }
};
struct TLocGlobal {
  int Slot;
  TValue *Get(TExec &AEx) const { return AEx.Globals + Slot; }
};
struct TLocLocalRef {
  int Slot;
  TValue *Get(TExec &AEx) const { return AEx.FP[Slot].P; }
};
struct TLocOuter {
  int Slot, Depth;
  bool ByRef;
  TValue *Get(TExec &AEx) const
  {
    TValue *f = AEx.FP;
    for (int d = 0; d < Depth; ++d)
      f = f[0].P;
    return ByRef ? f[Slot].P : f + Slot;
  }
};

// A node that reads one stored value: TDerived::At(AEx, ATmp) finds it (ATmp may hold a
// temporary container), and every typed evaluation reads it from there.
template <class TDerived>
struct TStoredValueExpr : TExpr {
  TValue &Stored(TExec &AEx, TValue &ATmp) { return static_cast<TDerived *>(this)->At(AEx, ATmp); }
  void Eval(TExec &AEx, TValue &AOut) override
  {
    TValue tmp;
    CopyAll(AOut, Stored(AEx, tmp));
  }
  int64_t EvalInt(TExec &AEx) override
  {
    TValue tmp;
    return Stored(AEx, tmp).I;
  }
  double EvalFloat(TExec &AEx) override
  {
    TValue tmp;
    return Stored(AEx, tmp).F;
  }
  bool EvalBool(TExec &AEx) override
  {
    TValue tmp;
    return Stored(AEx, tmp).I != 0;
  }
  QString EvalStr(TExec &AEx) override
  {
    TValue tmp;
    return Stored(AEx, tmp).S;
  }
};

struct TFieldNode : TStoredValueExpr<TFieldNode> {
  TExpr *Obj;
  int Idx;
  TFieldNode(TExpr *AObj, int AIdx) : Obj(AObj), Idx(AIdx) {}
  TValue &At(TExec &AEx, TValue &ATmp)
  {
    TValue *p = Address(AEx, Obj, ATmp);
    return CheckedInstance(AEx, *p, Pos)->Fields[size_t(Idx)];
  }
  TValue *Ref(TExec &AEx) override
  {
    TValue tmp;
    TValue *p = Address(AEx, Obj, tmp);
    TInstance *inst = CheckedInstance(AEx, *p, Pos);
    // an assignment stores before any script code runs, so a variable keeps the object alive
    if (AEx.NeedKeep || p == &tmp)
      AEx.KeepAlive = p->R;
    return &inst->Fields[size_t(Idx)];
  }
  bool IsLValue() const override { return true; }
};

struct TRecFieldNode : TStoredValueExpr<TRecFieldNode> {
  TExpr *Rec;
  int Idx;
  TRecFieldNode(TExpr *ARec, int AIdx) : Rec(ARec), Idx(AIdx) {}
  TValue &At(TExec &AEx, TValue &ATmp)
  {
    TValue *p = Address(AEx, Rec, ATmp);
    auto *r = p->R.As<TRecordObj>();
    if (!r)
      AEx.Fail(Pos, QStringLiteral("Record not initialized"));
    return r->Fields[size_t(Idx)];
  }
  TValue *Ref(TExec &AEx) override
  {
    TValue tmp;
    TValue *p = Address(AEx, Rec, tmp);
    auto *r = p->R.As<TRecordObj>();
    if (!r)
      AEx.Fail(Pos, QStringLiteral("Record not initialized"));
    if (AEx.NeedKeep || p == &tmp)
      AEx.KeepAlive = p->R;
    return &r->Fields[size_t(Idx)];
  }
  bool IsLValue() const override { return Rec->IsLValue(); }
};

struct TIndexNode : TStoredValueExpr<TIndexNode> {
  TExpr *Arr, *Idx;
  int64_t Low;
  TIndexNode(TExpr *AArr, TExpr *AIdx, int64_t ALow) : Arr(AArr), Idx(AIdx), Low(ALow) {}
  TValue &At(TExec &AEx, TValue &ATmp)
  {
    const int64_t i = Idx->EvalInt(AEx);
    TValue *p = Address(AEx, Arr, ATmp);
    auto *a = p->R.As<TArrayObj>();
    const uint64_t k = uint64_t(i) - uint64_t(Low);
    if (!a || k >= a->Items.size())
      IndexError(AEx, Pos, i);
    return a->Items[size_t(k)];
  }
  TValue *Ref(TExec &AEx) override
  {
    const int64_t i = Idx->EvalInt(AEx);
    TValue tmp;
    TValue *p = Address(AEx, Arr, tmp);
    auto *a = p->R.As<TArrayObj>();
    const uint64_t k = uint64_t(i) - uint64_t(Low);
    if (!a || k >= a->Items.size())
      IndexError(AEx, Pos, i);
    if (AEx.NeedKeep || p == &tmp)
      AEx.KeepAlive = p->R;
    return &a->Items[size_t(k)];
  }
  bool IsLValue() const override { return Arr->Type->Kind == TTypeKind::DynArray || Arr->IsLValue(); }
  // The array and position of the element, for var arguments that must be written back.
  bool Locate(TExec &AEx, TRef &AArr, int64_t &AK)
  {
    const int64_t i = Idx->EvalInt(AEx);
    TValue tmp;
    TValue *p = Address(AEx, Arr, tmp);
    auto *a = p->R.As<TArrayObj>();
    const uint64_t k = uint64_t(i) - uint64_t(Low);
    if (!a || k >= a->Items.size())
      IndexError(AEx, Pos, i);
    AArr = p->R;
    AK = int64_t(k);
    return true;
  }
};

struct TStrIndexNode : TExpr {
  TExpr *Str, *Idx;
  TStrIndexNode(TExpr *AStr, TExpr *AIdx) : Str(AStr), Idx(AIdx) {}
  QString EvalStr(TExec &AEx) override
  {
    const int64_t i = Idx->EvalInt(AEx);
    TValue tmp;
    TValue *p = Address(AEx, Str, tmp);
    if (i < 1 || i > p->S.size())
      IndexError(AEx, Pos, i);
    return QString(p->S[qsizetype(i - 1)]);
  }
};

// ---- operators --------------------------------------------------------------------------

struct TNegNode : TExpr {
  TExpr *E;
  explicit TNegNode(TExpr *AE) : E(AE) {}
  int64_t EvalInt(TExec &AEx) override { return WrapSub(0, E->EvalInt(AEx)); }
  double EvalFloat(TExec &AEx) override { return -E->EvalFloat(AEx); }
};

struct TNotNode : TExpr {
  TExpr *E;
  explicit TNotNode(TExpr *AE) : E(AE) {}
  int64_t EvalInt(TExec &AEx) override { return ~E->EvalInt(AEx); }
  bool EvalBool(TExec &AEx) override { return !E->EvalBool(AEx); }
};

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

template <TBinOp OP, class TA, class TB>
struct TIntBin : TExpr {
  TA L;
  TB R;
  TIntBin(TA AL, TB AR) : L(AL), R(AR) {}
  int64_t EvalInt(TExec &AEx) override
  {
    const int64_t a = L.I(AEx);
    const int64_t b = R.I(AEx);
    if constexpr (OP == TBinOp::Add)
      return WrapAdd(a, b);
    else if constexpr (OP == TBinOp::Sub)
      return WrapSub(a, b);
    else if constexpr (OP == TBinOp::Mul)
      return WrapMul(a, b);
    else if constexpr (OP == TBinOp::IntDiv || OP == TBinOp::Mod) {
      if (b == 0)
        AEx.Fail(Pos, QStringLiteral("Division by zero"), QStringLiteral("EDivByZero"));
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
  bool EvalBool(TExec &AEx) override
  {
    const int64_t a = L.I(AEx);
    const int64_t b = R.I(AEx);
    return Compare<OP>(a, b);
  }
};

template <TBinOp OP, class TA, class TB>
struct TFloatBin : TExpr {
  TA L;
  TB R;
  TFloatBin(TA AL, TB AR) : L(AL), R(AR) {}
  double EvalFloat(TExec &AEx) override
  {
    const double a = L.F(AEx);
    const double b = R.F(AEx);
    if constexpr (OP == TBinOp::Add)
      return a + b;
    else if constexpr (OP == TBinOp::Sub)
      return a - b;
    else if constexpr (OP == TBinOp::Mul)
      return a * b;
    else if constexpr (OP == TBinOp::Div) {
      if (b == 0)
        AEx.Fail(Pos, QStringLiteral("Division by zero"), QStringLiteral("EDivByZero"));
      return a / b;
    } else
      return 0;
  }
  bool EvalBool(TExec &AEx) override
  {
    const double a = L.F(AEx);
    const double b = R.F(AEx);
    return Compare<OP>(a, b);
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
    if (b.size() > MaxStringLength - a.size())
      StringTooLong(AEx, Pos);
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

double VariantToFloat(TExec &AEx, const TValue &AV, const TSourcePos &APos)
{
  switch (AV.K) {
  case TVK::Int:
  case TVK::Bool: return double(AV.I);
  case TVK::Float: return AV.F;
  case TVK::Empty: return 0;
  case TVK::Str: {
    bool ok = false;
    const double d = AV.S.trimmed().toDouble(&ok);
    if (!ok)
      AEx.Fail(APos, QStringLiteral("Could not convert variant \"%1\" to a number").arg(AV.S),
               QStringLiteral("EConvertError"));
    return d;
  }
  default:
    AEx.Fail(APos, QStringLiteral("Could not convert variant to a number"), QStringLiteral("EConvertError"));
  }
}

int64_t VariantToInt(TExec &AEx, const TValue &AV, const TSourcePos &APos)
{
  switch (AV.K) {
  case TVK::Int:
  case TVK::Bool: return AV.I;
  case TVK::Empty: return 0;
  case TVK::Str: {
    bool ok = false;
    const int64_t v = AV.S.trimmed().toLongLong(&ok);
    if (!ok)
      AEx.Fail(APos, QStringLiteral("Could not convert variant \"%1\" to an integer").arg(AV.S),
               QStringLiteral("EConvertError"));
    return v;
  }
  default: {
    const double d = VariantToFloat(AEx, AV, APos);
    if (!(std::fabs(d) < 9.2e18))
      AEx.Fail(APos, QStringLiteral("Could not convert variant to an integer"),
               QStringLiteral("EConvertError"));
    return int64_t(std::nearbyint(d));
  }
  }
}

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
        if (y.size() > MaxStringLength - x.size())
          StringTooLong(AEx, Pos);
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

// ---- conversions ------------------------------------------------------------------------

struct TIntToFloatNode : TExpr {
  TExpr *E;
  explicit TIntToFloatNode(TExpr *AE) : E(AE) {}
  double EvalFloat(TExec &AEx) override { return double(E->EvalInt(AEx)); }
};

struct TToVariantNode : TExpr {
  TExpr *E;
  explicit TToVariantNode(TExpr *AE) : E(AE) {}
  void Eval(TExec &AEx, TValue &AOut) override
  {
    if (E->Type->Kind == TTypeKind::Variant) {
      E->Eval(AEx, AOut);
      return;
    }
    E->Eval(AEx, AOut);
    AOut.K = KindOf(E->Type);
    if (AOut.K == TVK::Obj && !AOut.R)
      AOut.K = TVK::Empty;
  }
};

struct TFromVariantNode : TExpr {
  TExpr *E;
  explicit TFromVariantNode(TExpr *AE) : E(AE) {}
  int64_t EvalInt(TExec &AEx) override
  {
    TValue v;
    E->Eval(AEx, v);
    return VariantToInt(AEx, v, Pos);
  }
  double EvalFloat(TExec &AEx) override
  {
    TValue v;
    E->Eval(AEx, v);
    return VariantToFloat(AEx, v, Pos);
  }
  bool EvalBool(TExec &AEx) override
  {
    TValue v;
    E->Eval(AEx, v);
    if (v.K == TVK::Str) {
      if (v.S.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
      if (v.S.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    }
    return VariantToInt(AEx, v, Pos) != 0;
  }
  QString EvalStr(TExec &AEx) override
  {
    TValue v;
    E->Eval(AEx, v);
    return VariantToStr(v);
  }
  void Eval(TExec &AEx, TValue &AOut) override
  {
    switch (Type->Kind) {
    case TTypeKind::Int:
    case TTypeKind::Enum: AOut.I = EvalInt(AEx); return;
    case TTypeKind::Float: AOut.F = EvalFloat(AEx); return;
    case TTypeKind::Bool: AOut.I = EvalBool(AEx); return;
    case TTypeKind::Str:
    case TTypeKind::Char: AOut.S = EvalStr(AEx); return;
    default: break;
    }
    TValue v;
    E->Eval(AEx, v);
    if (v.K != TVK::Empty && v.K != KindOf(Type))
      AEx.Fail(Pos, QStringLiteral("Could not convert variant to %1").arg(Type->Display()),
               QStringLiteral("EConvertError"));
    if (Type->Kind == TTypeKind::Class && v.R && !v.R.As<TInstance>()->Class->InheritsFrom(Type->Class))
      AEx.Fail(Pos, QStringLiteral("Could not convert variant to %1").arg(Type->Display()),
               QStringLiteral("EConvertError"));
    AOut.R = v.R;
  }
};

// ---- calls ------------------------------------------------------------------------------

struct TFrameGuard {
  TExec &Ex;
  TValue *Base;
  int Size;
  TValue *SavedTop, *SavedEnd;
  TFrameGuard(TExec &AEx, int ASize) : Ex(AEx), Size(ASize)
  {
    Base = AEx.PushFrame(ASize, SavedTop, SavedEnd);
  }
  ~TFrameGuard() { Ex.PopFrame(Base, Size, SavedTop, SavedEnd); }
};

struct TActivation {
  TExec &Ex;
  TValue *SavedFP;
  const TRoutine *R;
  TActivation(TExec &AEx, TValue *AFrame, const TRoutine *AR, const TSourcePos &ACallPos)
    : Ex(AEx), SavedFP(AEx.FP), R(AR)
  {
    AEx.CheckDepth(ACallPos);
    AEx.CallStack.push_back({AR, AFrame, &ACallPos});
    AEx.FP = AFrame;
    if (AEx.Flags.load(std::memory_order_relaxed)) {
      try {
        AEx.OnCall(AR, true);
      } catch (...) {
        Undo();
        throw;
      }
    }
  }
  void Undo()
  {
    Ex.FP = SavedFP;
    Ex.CallStack.pop_back();
    --Ex.Depth;
  }
  ~TActivation()
  {
    Undo();
    Ex.Flow = TExec::FlowNone;
  }
};

void ReleaseInstance(TExec &AEx, TInstance *AInst)
{
  if (AInst->Destroyed)
    return;
  AInst->Destroyed = true;
  if (AInst->External && AInst->Class) {
    for (TClassInfo *c = AInst->Class; c && AInst->OwnsExternal; c = c->Parent)
      if (c->OnDestroy) {
        c->OnDestroy(AInst->External);
        break;
      }
    AInst->OwnsExternal = false;
    AEx.Instances.Wrappers.remove(AInst->External);
    AInst->External = nullptr;
  }
  // cleared in place: a var parameter may still point into these fields
  for (TValue &f : AInst->Fields) {
    TValue old;
    std::swap(old.R, f.R);
    old.S.swap(f.S);
    f.I = 0;
  }
}

// Evaluates an argument into a parameter slot of a frame that is not active yet.
void BindArg(TExec &AEx, TValue &ASlot, const TParamDef &AP, TExpr *AArg)
{
  if (AP.ByRef()) {
    AEx.NeedKeep = true;
    ASlot.P = AArg->Ref(AEx);
    AEx.NeedKeep = false;
    ASlot.R = std::move(AEx.KeepAlive);
    return;
  }
  switch (AP.Type->Kind) {
  case TTypeKind::Int:
  case TTypeKind::Enum: ASlot.I = AArg->EvalInt(AEx); return;
  case TTypeKind::Bool: ASlot.I = AArg->EvalBool(AEx); return;
  case TTypeKind::Float: ASlot.F = AArg->EvalFloat(AEx); return;
  case TTypeKind::Str:
  case TTypeKind::Char: ASlot.S = AArg->EvalStr(AEx); return;
  default: break;
  }
  TValue v;
  AArg->Eval(AEx, v);
  if (AP.Type->IsValueAggregate() && AP.Mode == TParamMode::Value)
    StoreValue(ASlot, std::move(v), AP.Type);
  else
    CopyAll(ASlot, v);
}

struct TCallNode : TExpr {
  TRoutine *R;
  std::vector<TExpr *> Args;
  TExpr *Self;
  bool Virtual;
  TClassInfo *NewClass;
  int LinkWalk = -1;
  std::vector<int> Boxed; // argument positions that are dynamic array elements passed by reference

  TCallNode(TRoutine *AR, std::vector<TExpr *> AArgs, TExpr *ASelf, bool AVirtual, TClassInfo *ANew)
    : R(AR), Args(std::move(AArgs)), Self(ASelf), Virtual(AVirtual), NewClass(ANew)
  {}

  template <class TGet>
  auto Call(TExec &AEx, TGet &&AGet)
  {
    TRef selfRef;
    TInstance *inst = nullptr;
    const TRoutine *target = R;
    if (NewClass) {
      if (NewClass->IsForward)
        AEx.Fail(Pos, QStringLiteral("Class \"%1\" is not defined").arg(NewClass->Name));
      selfRef = AEx.NewInstance(NewClass);
      inst = selfRef.As<TInstance>();
    } else if (Self) {
      TValue sv;
      Self->Eval(AEx, sv);
      inst = CheckedInstance(AEx, sv, Pos);
      selfRef = std::move(sv.R);
      if (Virtual && R->VmtIndex >= 0)
        target = inst->Class->Vmt[size_t(R->VmtIndex)];
    }
    if (target->IsAbstract && !target->Body && !target->Native)
      AEx.Fail(Pos, QStringLiteral("Method \"%1\" is abstract").arg(target->QualifiedName()));
    const bool native = bool(target->Native);
    const int size = native ? int(Args.size()) + 1 : target->FrameSize;
    TFrameGuard frame(AEx, size);
    TValue *f = frame.Base;
    std::vector<std::pair<TRef, int64_t>> writeBack;
    for (size_t i = 0; i < Args.size(); ++i) {
      const TParamDef &p = target->Params[i];
      TValue &slot = f[native ? int(i) : p.Slot];
      if (!Boxed.empty() && std::find(Boxed.begin(), Boxed.end(), int(i)) != Boxed.end()) {
        TRef arr;
        int64_t k = 0;
        static_cast<TIndexNode *>(Args[i])->Locate(AEx, arr, k);
        auto box = new TBox;
        slot.R = TRef(box);
        CopyAll(box->V, arr.As<TArrayObj>()->Items[size_t(k)]);
        slot.P = &box->V;
        writeBack.emplace_back(std::move(arr), k);
        continue;
      }
      BindArg(AEx, slot, p, Args[i]);
    }
    if (native) {
      TActivation act(AEx, f, target, Pos);
      TNativeCall call{AEx, f, int(Args.size()), f[Args.size()], inst, Pos, target};
      try {
        target->Native(call);
      } catch (const TScriptThrow &) {
        throw;
      } catch (const TScriptAbort &) {
        throw;
      } catch (const std::bad_alloc &) {
        AEx.Fail(Pos, QStringLiteral("Out of memory"));
      } catch (const std::exception &e) {
        AEx.Fail(Pos, QString::fromUtf8(e.what()));
      } catch (...) {
        AEx.Fail(Pos, QStringLiteral("Unknown host error"));
      }
      if (!writeBack.empty())
        WriteBack(f, writeBack);
      if (NewClass)
        return AGet(AEx, TValue{}, selfRef);
      return AGet(AEx, f[Args.size()], selfRef);
    }
    if (target->Level > 1) {
      TValue *link = AEx.FP;
      for (int d = 0; d < LinkWalk; ++d)
        link = link[0].P;
      f[0].P = link;
    }
    if (target->SelfSlot >= 0)
      f[target->SelfSlot].R = selfRef;
    for (const auto &init : target->InitSlots)
      AEx.InitAggregate(f[init.first], init.second);
    {
      TActivation act(AEx, f, target, Pos);
      if (!target->Body)
        AEx.Fail(Pos, QStringLiteral("Routine \"%1\" has no body").arg(target->QualifiedName()));
      AEx.Step(target->Body);
      if (AEx.Flags.load(std::memory_order_relaxed))
        AEx.OnCall(target, false);
    }
    if (target->IsDestructor && inst)
      ReleaseInstance(AEx, inst);
    if (!writeBack.empty())
      WriteBack(f, writeBack);
    if (NewClass)
      return AGet(AEx, TValue{}, selfRef);
    return AGet(AEx, target->ResultSlot >= 0 ? f[target->ResultSlot] : f[0], selfRef);
  }

  void WriteBack(TValue *AFrame, std::vector<std::pair<TRef, int64_t>> &AList)
  {
    size_t w = 0;
    for (int i : Boxed) {
      auto *arr = AList[w].first.As<TArrayObj>();
      const size_t k = size_t(AList[w].second);
      ++w;
      auto *box = AFrame[R->Native ? i : R->Params[size_t(i)].Slot].R.As<TBox>();
      if (box && k < arr->Items.size())
        CopyAll(arr->Items[k], box->V);
    }
  }

  void Eval(TExec &AEx, TValue &AOut) override
  {
    Call(AEx, [&](TExec &, const TValue &ARes, TRef &ASelf) {
      if (NewClass) {
        AOut.R = ASelf;
        return 0;
      }
      CopyAll(AOut, ARes);
      return 0;
    });
  }
  int64_t EvalInt(TExec &AEx) override
  {
    return Call(AEx, [](TExec &, const TValue &ARes, TRef &) { return ARes.I; });
  }
  bool EvalBool(TExec &AEx) override
  {
    return Call(AEx, [](TExec &, const TValue &ARes, TRef &) { return ARes.I != 0; });
  }
  double EvalFloat(TExec &AEx) override
  {
    return Call(AEx, [](TExec &, const TValue &ARes, TRef &) { return ARes.F; });
  }
  QString EvalStr(TExec &AEx) override
  {
    return Call(AEx, [](TExec &, const TValue &ARes, TRef &) { return ARes.S; });
  }
};

// A call of a plain routine whose parameters are all scalars passed by value: the common case
// of recursive and helper functions, bound without the general argument machinery.
struct TFastCallNode : TExpr {
  TRoutine *R;
  std::vector<TExpr *> Args;
  TExpr *Self;
  bool Virtual;
  std::vector<std::pair<int, TTypeKind>>
      Binds; // slot and kind of each parameter, read without chasing pointers
  TFastCallNode(TRoutine *AR, std::vector<TExpr *> AArgs, TExpr *ASelf, bool AVirtual)
    : R(AR), Args(std::move(AArgs)), Self(ASelf), Virtual(AVirtual)
  {
    for (const TParamDef &p : R->Params)
      Binds.emplace_back(p.Slot, p.Type->Kind);
  }

  template <class TGet>
  auto Call(TExec &AEx, TGet &&AGet)
  {
    const TRoutine *r = R;
    TRef self;
    if (Self) {
      TValue tmp;
      TValue *p = Address(AEx, Self, tmp);
      TInstance *inst = CheckedInstance(AEx, *p, Pos);
      if (Virtual)
        r = inst->Class->Vmt[size_t(R->VmtIndex)];
      self = p->R;
    }
    return Run(AEx, r, std::move(self), AGet);
  }

  template <class TGet>
  auto Run(TExec &AEx, const TRoutine *R, TRef &&ASelf, TGet &AGet)
  {
    if (R->IsAbstract && !R->Body)
      AEx.Fail(Pos, QStringLiteral("Method \"%1\" is abstract").arg(R->QualifiedName()));
    TFrameGuard frame(AEx, R->FrameSize);
    TValue *f = frame.Base;
    if (R->SelfSlot >= 0)
      f[R->SelfSlot].R = std::move(ASelf);
    for (size_t i = 0; i < Args.size(); ++i) {
      TValue &slot = f[Binds[i].first];
      switch (Binds[i].second) {
      case TTypeKind::Float: slot.F = Args[i]->EvalFloat(AEx); break;
      case TTypeKind::Bool: slot.I = Args[i]->EvalBool(AEx); break;
      case TTypeKind::Str:
      case TTypeKind::Char: slot.S = Args[i]->EvalStr(AEx); break;
      default: slot.I = Args[i]->EvalInt(AEx); break;
      }
    }
    for (const auto &init : R->InitSlots)
      AEx.InitAggregate(f[init.first], init.second);
    {
      TActivation act(AEx, f, R, Pos);
      if (!R->Body)
        AEx.Fail(Pos, QStringLiteral("Routine \"%1\" has no body").arg(R->QualifiedName()));
      AEx.Step(R->Body);
      if (AEx.Flags.load(std::memory_order_relaxed))
        AEx.OnCall(R, false);
    }
    return AGet(f[R->ResultSlot]);
  }
  void Eval(TExec &AEx, TValue &AOut) override
  {
    if (R->ResultSlot < 0) {
      Call(AEx, [](const TValue &) { return 0; });
      return;
    }
    Call(AEx, [&](const TValue &ARes) {
      CopyAll(AOut, ARes);
      return 0;
    });
  }
  int64_t EvalInt(TExec &AEx) override
  {
    return Call(AEx, [](const TValue &ARes) { return ARes.I; });
  }
  bool EvalBool(TExec &AEx) override
  {
    return Call(AEx, [](const TValue &ARes) { return ARes.I != 0; });
  }
  double EvalFloat(TExec &AEx) override
  {
    return Call(AEx, [](const TValue &ARes) { return ARes.F; });
  }
  QString EvalStr(TExec &AEx) override
  {
    return Call(AEx, [](const TValue &ARes) { return ARes.S; });
  }
};

struct TIsNode : TExpr {
  TExpr *Obj;
  TClassInfo *Class;
  TIsNode(TExpr *AObj, TClassInfo *AC) : Obj(AObj), Class(AC) {}
  bool EvalBool(TExec &AEx) override
  {
    TValue v;
    Obj->Eval(AEx, v);
    auto *inst = v.R.As<TInstance>();
    return inst && inst->Class->InheritsFrom(Class);
  }
};

struct TAsNode : TExpr {
  TExpr *Obj;
  TClassInfo *Class;
  TAsNode(TExpr *AObj, TClassInfo *AC) : Obj(AObj), Class(AC) {}
  void Eval(TExec &AEx, TValue &AOut) override
  {
    TValue v;
    Obj->Eval(AEx, v);
    auto *inst = v.R.As<TInstance>();
    if (inst && !inst->Class->InheritsFrom(Class))
      AEx.Fail(Pos, QStringLiteral("Cannot cast instance of type \"%1\" to class \"%2\"")
                        .arg(inst->Class->Name, Class->Name));
    AOut.R = v.R;
  }
};

struct TArrayLitNode : TExpr {
  std::vector<TExpr *> Items;
  explicit TArrayLitNode(std::vector<TExpr *> AItems) : Items(std::move(AItems)) {}
  void Eval(TExec &AEx, TValue &AOut) override
  {
    auto *arr = new TArrayObj;
    TRef ref(arr);
    arr->Items.resize(Items.size());
    for (size_t i = 0; i < Items.size(); ++i) {
      TValue v;
      Items[i]->Eval(AEx, v);
      StoreValue(arr->Items[i], std::move(v), Type->Elem);
    }
    AOut.R = std::move(ref);
  }
};

struct TInSetNode : TExpr {
  TOperand Kind;
  TExpr *Value;
  std::vector<std::pair<TExpr *, TExpr *>> Ranges;
  TInSetNode(TOperand AK, TExpr *AV, std::vector<std::pair<TExpr *, TExpr *>> AR)
    : Kind(AK), Value(AV), Ranges(std::move(AR))
  {}
  bool EvalBool(TExec &AEx) override
  {
    if (Kind == TOperand::Str) {
      const QString v = Value->EvalStr(AEx);
      for (auto &r : Ranges) {
        if (!r.second) {
          if (v == r.first->EvalStr(AEx))
            return true;
        } else if (QString::compare(v, r.first->EvalStr(AEx)) >= 0 &&
                   QString::compare(v, r.second->EvalStr(AEx)) <= 0) {
          return true;
        }
      }
      return false;
    }
    const int64_t v = Value->EvalInt(AEx);
    for (auto &r : Ranges) {
      if (!r.second) {
        if (v == r.first->EvalInt(AEx))
          return true;
      } else if (v >= r.first->EvalInt(AEx) && v <= r.second->EvalInt(AEx)) {
        return true;
      }
    }
    return false;
  }
};

TArrayObj *ArrayOf(TValue &AV)
{
  return AV.R.As<TArrayObj>();
}

TArrayObj *EnsureArray(TValue &AV)
{
  if (!AV.R)
    AV.R = TRef(new TArrayObj);
  return AV.R.As<TArrayObj>();
}

bool ValueLess(const TValue &A, const TValue &B, TTypeKind AKind)
{
  switch (AKind) {
  case TTypeKind::Float: return A.F < B.F || (std::isnan(B.F) && !std::isnan(A.F)); // NaN last: a total order
  case TTypeKind::Str:
  case TTypeKind::Char: return QString::compare(A.S, B.S) < 0;
  default: return A.I < B.I;
  }
}

bool ValueEqual(const TValue &A, const TValue &B, const TPasType *AType)
{
  switch (AType->Kind) {
  case TTypeKind::Float: return A.F == B.F;
  case TTypeKind::Str:
  case TTypeKind::Char: return A.S == B.S;
  case TTypeKind::Int:
  case TTypeKind::Enum:
  case TTypeKind::Bool: return A.I == B.I;
  case TTypeKind::Variant: return A.K == B.K && A.I == B.I && A.S == B.S && A.R == B.R;
  default: return A.R == B.R;
  }
}

struct TBuiltinNode : TExpr {
  TBuiltin Which;
  std::vector<TExpr *> Args;
  TPasType *ArgType;
  TBuiltinNode(TBuiltin AW, std::vector<TExpr *> AArgs, TPasType *AT)
    : Which(AW), Args(std::move(AArgs)), ArgType(AT)
  {}

  int64_t CheckLength(TExec &AEx, int64_t ALen)
  {
    if (ALen < 0 || ALen > MaxArrayLength)
      AEx.Fail(Pos, QStringLiteral("Invalid array length %1").arg(ALen), QStringLiteral("ERangeError"));
    return ALen;
  }
  void Resize(TExec &AEx, TValue &AArr, int64_t ALen)
  {
    CheckLength(AEx, ALen);
    TArrayObj *a = EnsureArray(AArr);
    const size_t old = a->Items.size();
    a->Items.resize(size_t(ALen));
    TPasType *elem = ArgType->Elem;
    if (elem->IsValueAggregate())
      for (size_t i = old; i < a->Items.size(); ++i)
        AEx.InitAggregate(a->Items[i], elem);
  }
  TValue *ArrRef(TExec &AEx)
  {
    TValue *p = Args[0]->Ref(AEx);
    if (!p)
      AEx.Fail(Pos, QStringLiteral("Array is not assignable"));
    return p;
  }

  int64_t EvalInt(TExec &AEx) override
  {
    switch (Which) {
    case TBuiltin::Length:
      if (ArgType->IsString())
        return Args[0]->EvalStr(AEx).size();
      if (ArgType->Kind == TTypeKind::Array)
        return ArgType->High - ArgType->Low + 1;
      {
        TValue tmp;
        TValue *p = Address(AEx, Args[0], tmp);
        return p->R ? int64_t(ArrayOf(*p)->Items.size()) : 0;
      }
    case TBuiltin::High:
      if (ArgType->Kind == TTypeKind::Array)
        return ArgType->High;
      if (ArgType->IsString())
        return Args[0]->EvalStr(AEx).size();
      {
        TValue tmp;
        TValue *p = Address(AEx, Args[0], tmp);
        return (p->R ? int64_t(ArrayOf(*p)->Items.size()) : 0) - 1;
      }
    case TBuiltin::Low: return ArgType->Kind == TTypeKind::Array ? ArgType->Low : ArgType->IsString() ? 1 : 0;
    case TBuiltin::Ord:
      if (ArgType->IsString()) {
        const QString s = Args[0]->EvalStr(AEx);
        if (s.isEmpty())
          return 0;
        if (s.size() >= 2 && s[0].isHighSurrogate() && s[1].isLowSurrogate())
          return QChar::surrogateToUcs4(s[0], s[1]);
        return s[0].unicode();
      }
      return Args[0]->EvalInt(AEx);
    case TBuiltin::Succ: return WrapAdd(Args[0]->EvalInt(AEx), 1);
    case TBuiltin::Pred: return WrapSub(Args[0]->EvalInt(AEx), 1);
    case TBuiltin::AbsInt: {
      const int64_t v = Args[0]->EvalInt(AEx);
      return v < 0 ? WrapSub(0, v) : v;
    }
    case TBuiltin::SqrInt: {
      const int64_t v = Args[0]->EvalInt(AEx);
      return WrapMul(v, v);
    }
    case TBuiltin::MinInt: {
      const int64_t a = Args[0]->EvalInt(AEx), b = Args[1]->EvalInt(AEx);
      return a < b ? a : b;
    }
    case TBuiltin::MaxInt: {
      const int64_t a = Args[0]->EvalInt(AEx), b = Args[1]->EvalInt(AEx);
      return a > b ? a : b;
    }
    case TBuiltin::ArrIndexOf: {
      TValue item;
      Args[1]->Eval(AEx, item);
      const int64_t from = Args.size() > 2 ? Args[2]->EvalInt(AEx) : 0;
      TValue tmp;
      TValue *p = Address(AEx, Args[0], tmp);
      if (TArrayObj *a = ArrayOf(*p))
        for (size_t i = size_t(std::max<int64_t>(from, 0)); i < a->Items.size(); ++i)
          if (ValueEqual(a->Items[i], item, ArgType->Elem))
            return int64_t(i);
      return -1;
    }
    case TBuiltin::ArrAdd: {
      TValue item;
      Args[1]->Eval(AEx, item);
      TValue *p = ArrRef(AEx);
      TArrayObj *a = EnsureArray(*p);
      CheckLength(AEx, int64_t(a->Items.size()) + 1);
      a->Items.emplace_back();
      StoreValue(a->Items.back(), std::move(item), ArgType->Elem);
      return int64_t(a->Items.size()) - 1;
    }
    default: {
      TValue v;
      Eval(AEx, v);
      return v.I;
    }
    }
  }
  bool EvalBool(TExec &AEx) override
  {
    if (Which == TBuiltin::Assigned) {
      TValue v;
      Args[0]->Eval(AEx, v);
      return bool(v.R);
    }
    return EvalInt(AEx) != 0;
  }
  double EvalFloat(TExec &AEx) override
  {
    switch (Which) {
    case TBuiltin::AbsFloat: return std::fabs(Args[0]->EvalFloat(AEx));
    case TBuiltin::SqrFloat: {
      const double v = Args[0]->EvalFloat(AEx);
      return v * v;
    }
    case TBuiltin::MinFloat: return std::min(Args[0]->EvalFloat(AEx), Args[1]->EvalFloat(AEx));
    case TBuiltin::MaxFloat: return std::max(Args[0]->EvalFloat(AEx), Args[1]->EvalFloat(AEx));
    default: {
      TValue v;
      Eval(AEx, v);
      return v.F;
    }
    }
  }
  QString EvalStr(TExec &AEx) override
  {
    switch (Which) {
    case TBuiltin::Chr: {
      const int64_t c = Args[0]->EvalInt(AEx);
      if (c < 0 || c > 0x10FFFF)
        AEx.Fail(Pos, QStringLiteral("Invalid character code %1").arg(c), QStringLiteral("ERangeError"));
      const char32_t cp = char32_t(c);
      return QString::fromUcs4(&cp, 1);
    }
    case TBuiltin::Succ:
    case TBuiltin::Pred: {
      const QString s = Args[0]->EvalStr(AEx);
      const int c = (s.isEmpty() ? 0 : s[0].unicode()) + (Which == TBuiltin::Succ ? 1 : -1);
      return QString(QChar(char16_t(c & 0xFFFF)));
    }
    case TBuiltin::ClassName: {
      TValue v;
      Args[0]->Eval(AEx, v);
      return CheckedInstance(AEx, v, Pos)->Class->Name;
    }
    default: {
      TValue v;
      Eval(AEx, v);
      return v.S;
    }
    }
  }
  void Eval(TExec &AEx, TValue &AOut) override
  {
    switch (Which) {
    case TBuiltin::Inc:
    case TBuiltin::Dec: {
      const int64_t by = Args.size() > 1 ? Args[1]->EvalInt(AEx) : 1;
      TValue *p = ArrRef(AEx);
      p->I = Which == TBuiltin::Inc ? WrapAdd(p->I, by) : WrapSub(p->I, by);
      return;
    }
    case TBuiltin::SetLength:
    case TBuiltin::ArrSetLength: {
      const int64_t n = Args[1]->EvalInt(AEx);
      TValue *p = ArrRef(AEx);
      if (ArgType->IsString()) {
        p->S.resize(qsizetype(CheckLength(AEx, n)), QChar(u' '));
        return;
      }
      Resize(AEx, *p, n);
      return;
    }
    case TBuiltin::ArrClear: {
      TValue *p = ArrRef(AEx);
      if (TArrayObj *a = ArrayOf(*p))
        a->Items.clear();
      return;
    }
    case TBuiltin::ArrDelete: {
      const int64_t i = Args[1]->EvalInt(AEx);
      const int64_t n = Args.size() > 2 ? Args[2]->EvalInt(AEx) : 1;
      TValue *p = ArrRef(AEx);
      TArrayObj *a = ArrayOf(*p);
      const int64_t size = a ? int64_t(a->Items.size()) : 0;
      if (i < 0 || i >= size)
        IndexError(AEx, Pos, i);
      if (n < 0 || n > size - i)
        AEx.Fail(Pos, QStringLiteral("Invalid count %1").arg(n), QStringLiteral("ERangeError"));
      a->Items.erase(a->Items.begin() + i, a->Items.begin() + i + n);
      return;
    }
    case TBuiltin::ArrInsert: {
      const int64_t i = Args[1]->EvalInt(AEx);
      TValue item;
      Args[2]->Eval(AEx, item);
      TValue *p = ArrRef(AEx);
      TArrayObj *a = EnsureArray(*p);
      if (i < 0 || i > int64_t(a->Items.size()))
        IndexError(AEx, Pos, i);
      CheckLength(AEx, int64_t(a->Items.size()) + 1);
      TValue slot;
      StoreValue(slot, std::move(item), ArgType->Elem);
      a->Items.insert(a->Items.begin() + i, std::move(slot));
      return;
    }
    case TBuiltin::ArrSort: {
      TValue tmp;
      TValue *p = Address(AEx, Args[0], tmp);
      if (TArrayObj *a = ArrayOf(*p)) {
        const TTypeKind k = ArgType->Elem->Kind;
        if (k == TTypeKind::Int || k == TTypeKind::Enum || k == TTypeKind::Bool || k == TTypeKind::Float) {
          // numbers sort as plain machine values; equal numbers are indistinguishable, so order is the same
          std::vector<int64_t> ints;
          std::vector<double> floats;
          for (const TValue &v : a->Items)
            k == TTypeKind::Float ? floats.push_back(v.F) : ints.push_back(v.I);
          std::sort(ints.begin(), ints.end());
          std::sort(floats.begin(), floats.end(),
                    [](double x, double y) { return x < y || (std::isnan(y) && !std::isnan(x)); });
          for (size_t i = 0; i < a->Items.size(); ++i)
            k == TTypeKind::Float ? void(a->Items[i].F = floats[i]) : void(a->Items[i].I = ints[i]);
        } else {
          std::stable_sort(a->Items.begin(), a->Items.end(),
                           [k](const TValue &x, const TValue &y) { return ValueLess(x, y, k); });
        }
      }
      return;
    }
    case TBuiltin::ArrReverse: {
      TValue tmp;
      TValue *p = Address(AEx, Args[0], tmp);
      if (TArrayObj *a = ArrayOf(*p))
        std::reverse(a->Items.begin(), a->Items.end());
      return;
    }
    case TBuiltin::CopyArray: {
      TValue tmp;
      TValue *p = Address(AEx, Args[0], tmp);
      TArrayObj *a = ArrayOf(*p);
      const int64_t size = a ? int64_t(a->Items.size()) : 0;
      int64_t from = Args.size() > 1 ? Args[1]->EvalInt(AEx) : 0;
      int64_t count = Args.size() > 2 ? Args[2]->EvalInt(AEx) : size;
      from = std::clamp<int64_t>(from, 0, size);
      count = std::clamp<int64_t>(count, 0, size - from);
      auto *out = new TArrayObj;
      AOut.R = TRef(out);
      for (int64_t i = 0; i < count; ++i) {
        out->Items.emplace_back();
        TValue v;
        CopyAll(v, a->Items[size_t(from + i)]);
        StoreValue(out->Items.back(), std::move(v), ArgType->Elem);
      }
      return;
    }
    case TBuiltin::StrInsert: {
      const QString what = Args[0]->EvalStr(AEx);
      const int64_t at = Args[2]->EvalInt(AEx);
      TValue *p = Args[1]->Ref(AEx);
      const int64_t k = std::clamp<int64_t>(at, 1, p->S.size() + 1);
      p->S.insert(qsizetype(k - 1), what);
      return;
    }
    case TBuiltin::StrDelete: {
      const int64_t at = Args[1]->EvalInt(AEx);
      const int64_t n = Args[2]->EvalInt(AEx);
      TValue *p = Args[0]->Ref(AEx);
      if (at >= 1 && at <= p->S.size() && n > 0)
        p->S.remove(qsizetype(at - 1), qsizetype(std::min<int64_t>(n, p->S.size() - at + 1)));
      return;
    }
    case TBuiltin::Free: {
      TValue v;
      Args[0]->Eval(AEx, v);
      auto *inst = v.R.As<TInstance>();
      if (!inst)
        return;
      if (inst->Destroyed)
        AEx.Fail(Pos, QStringLiteral("Object already destroyed"));
      // the destructor is virtual: call the most derived Destroy if the script declared one
      const TRoutine *dtor = nullptr;
      for (TRoutine *r : inst->Class->Vmt)
        if (r->IsDestructor && r->Body) {
          dtor = r;
          break;
        }
      if (dtor) {
        TValue res;
        PasNodes::Invoke(AEx, dtor, nullptr, 0, inst, res, Pos);
      }
      ReleaseInstance(AEx, inst);
      return;
    }
    default: break;
    }
    switch (Type->Kind) {
    case TTypeKind::Float: AOut.F = EvalFloat(AEx); return;
    case TTypeKind::Str:
    case TTypeKind::Char: AOut.S = EvalStr(AEx); return;
    case TTypeKind::Bool: AOut.I = EvalBool(AEx); return;
    case TTypeKind::Void: AOut.I = EvalInt(AEx); return;
    default: AOut.I = EvalInt(AEx); return;
    }
  }
};

// ---- statements -------------------------------------------------------------------------

struct TBlockNode : TStmt {
  std::vector<TStmt *> Stmts;
  explicit TBlockNode(std::vector<TStmt *> AS) : Stmts(std::move(AS)) {}
  void Exec(TExec &AEx) override
  {
    for (TStmt *s : Stmts) {
      AEx.Step(s);
      if (AEx.Flow)
        return;
    }
  }
};

struct TExprStmtNode : TStmt {
  TExpr *E;
  explicit TExprStmtNode(TExpr *AE) : E(AE) {}
  void Exec(TExec &AEx) override
  {
    TValue v;
    E->Eval(AEx, v);
  }
};

template <class TLoc>
struct TAssignIntLocal : TStmt {
  TLoc L;
  TExpr *V;
  TAssignIntLocal(TLoc AL, TExpr *AV) : L(AL), V(AV) {}
  void Exec(TExec &AEx) override
  {
    const int64_t v = V->EvalInt(AEx);
    L.Get(AEx)->I = v;
  }
};

template <class TLoc>
struct TAssignFloatLocal : TStmt {
  TLoc L;
  TExpr *V;
  TAssignFloatLocal(TLoc AL, TExpr *AV) : L(AL), V(AV) {}
  void Exec(TExec &AEx) override
  {
    const double v = V->EvalFloat(AEx);
    L.Get(AEx)->F = v;
  }
};

struct TAssignNode : TStmt {
  TExpr *T, *V;
  TAssignNode(TExpr *AT, TExpr *AV) : T(AT), V(AV) {}
  void Exec(TExec &AEx) override
  {
    switch (T->Type->Kind) {
    case TTypeKind::Int:
    case TTypeKind::Enum: {
      const int64_t v = V->EvalInt(AEx);
      T->Ref(AEx)->I = v;
      break;
    }
    case TTypeKind::Bool: {
      const bool v = V->EvalBool(AEx);
      T->Ref(AEx)->I = v;
      break;
    }
    case TTypeKind::Float: {
      const double v = V->EvalFloat(AEx);
      T->Ref(AEx)->F = v;
      break;
    }
    case TTypeKind::Str:
    case TTypeKind::Char: {
      QString v = V->EvalStr(AEx);
      T->Ref(AEx)->S = std::move(v);
      break;
    }
    default: {
      TValue v;
      V->Eval(AEx, v);
      StoreValue(*T->Ref(AEx), std::move(v), T->Type);
      break;
    }
    }
    AEx.KeepAlive.Reset();
  }
};

struct TAssignCharNode : TStmt {
  TStrIndexNode *T;
  TExpr *V;
  TAssignCharNode(TStrIndexNode *AT, TExpr *AV) : T(AT), V(AV) {}
  void Exec(TExec &AEx) override
  {
    const QString c = V->EvalStr(AEx);
    const int64_t i = T->Idx->EvalInt(AEx);
    TValue *p = T->Str->Ref(AEx);
    if (i < 1 || i > p->S.size())
      IndexError(AEx, Pos, i);
    if (c.size() != 1)
      AEx.Fail(Pos, QStringLiteral("A single character expected"));
    p->S[qsizetype(i - 1)] = c[0];
    AEx.KeepAlive.Reset();
  }
};

struct TCompoundNode : TStmt {
  TBinOp Op;
  TExpr *T, *V;
  TCompoundNode(TBinOp AOp, TExpr *AT, TExpr *AV) : Op(AOp), T(AT), V(AV) {}
  void Exec(TExec &AEx) override
  {
    switch (T->Type->Kind) {
    case TTypeKind::Str: {
      const QString v = V->EvalStr(AEx);
      TValue *p = T->Ref(AEx);
      if (v.size() > MaxStringLength - p->S.size())
        StringTooLong(AEx, Pos);
      p->S.append(v);
      break;
    }
    case TTypeKind::Float: {
      const double v = V->EvalFloat(AEx);
      TValue *p = T->Ref(AEx);
      switch (Op) {
      case TBinOp::Add: p->F += v; break;
      case TBinOp::Sub: p->F -= v; break;
      case TBinOp::Mul: p->F *= v; break;
      default:
        if (v == 0)
          AEx.Fail(Pos, QStringLiteral("Division by zero"), QStringLiteral("EDivByZero"));
        p->F /= v;
        break;
      }
      break;
    }
    default: {
      const int64_t v = V->EvalInt(AEx);
      TValue *p = T->Ref(AEx);
      p->I = Op == TBinOp::Add ? WrapAdd(p->I, v) : Op == TBinOp::Sub ? WrapSub(p->I, v) : WrapMul(p->I, v);
      break;
    }
    }
    AEx.KeepAlive.Reset();
  }
};

struct TIfNode : TStmt {
  TExpr *C;
  TStmt *Then, *Else;
  TIfNode(TExpr *AC, TStmt *AT, TStmt *AE) : C(AC), Then(AT), Else(AE) {}
  void Exec(TExec &AEx) override
  {
    if (C->EvalBool(AEx)) {
      if (Then)
        AEx.Step(Then);
    } else if (Else) {
      AEx.Step(Else);
    }
  }
};

// Handles break/continue after a loop body; true when the loop must end.
inline bool LoopExit(TExec &AEx)
{
  if (!AEx.Flow)
    return false;
  if (AEx.Flow == TExec::FlowContinue) {
    AEx.Flow = TExec::FlowNone;
    return false;
  }
  if (AEx.Flow == TExec::FlowBreak)
    AEx.Flow = TExec::FlowNone;
  return true;
}

struct TWhileNode : TStmt {
  TExpr *C;
  TStmt *Body;
  TWhileNode(TExpr *AC, TStmt *AB) : C(AC), Body(AB) {}
  void Exec(TExec &AEx) override
  {
    while (C->EvalBool(AEx)) {
      if (AEx.Flags.load(std::memory_order_relaxed))
        AEx.OnStatement(this);
      if (Body) {
        AEx.Step(Body);
        if (LoopExit(AEx))
          return;
      }
    }
  }
};

struct TRepeatNode : TStmt {
  TExpr *C;
  TStmt *Body;
  TRepeatNode(TExpr *AC, TStmt *AB) : C(AC), Body(AB) {}
  void Exec(TExec &AEx) override
  {
    do {
      if (AEx.Flags.load(std::memory_order_relaxed))
        AEx.OnStatement(this);
      Body->Exec(AEx);
      if (LoopExit(AEx))
        return;
    } while (!C->EvalBool(AEx));
  }
};

template <class TLoc>
struct TForNode : TStmt {
  TLoc L;
  TExpr *From, *To;
  bool Down;
  TStmt *Body;
  TForNode(TLoc AL, TExpr *AF, TExpr *AT, bool AD, TStmt *AB) : L(AL), From(AF), To(AT), Down(AD), Body(AB) {}
  void Exec(TExec &AEx) override
  {
    int64_t i = From->EvalInt(AEx);
    const int64_t last = To->EvalInt(AEx);
    if (Down ? i < last : i > last)
      return;
    for (;;) {
      L.Get(AEx)->I = i;
      if (AEx.Flags.load(std::memory_order_relaxed))
        AEx.OnStatement(this);
      if (Body) {
        Body->Exec(AEx);
        if (LoopExit(AEx))
          return;
      }
      if (i == last)
        return;
      i = Down ? i - 1 : i + 1;
    }
  }
};

struct TLocAny {
  TExpr *E;
  TValue *Get(TExec &AEx) const { return E->Ref(AEx); }
};

struct TForInNode : TStmt {
  TExpr *Var, *Coll;
  TStmt *Body;
  TForInNode(TExpr *AV, TExpr *AC, TStmt *AB) : Var(AV), Coll(AC), Body(AB) {}
  void Exec(TExec &AEx) override
  {
    TValue c;
    Coll->Eval(AEx, c);
    const bool str = Coll->Type->IsString();
    const size_t n = str ? size_t(c.S.size()) : (c.R ? c.R.As<TArrayObj>()->Items.size() : 0);
    for (size_t k = 0; k < n; ++k) {
      if (str) {
        Var->Ref(AEx)->S = QString(c.S[qsizetype(k)]);
      } else {
        auto *a = c.R.As<TArrayObj>();
        if (k >= a->Items.size())
          return;
        TValue v;
        CopyAll(v, a->Items[k]);
        StoreValue(*Var->Ref(AEx), std::move(v), Var->Type);
      }
      if (AEx.Flags.load(std::memory_order_relaxed))
        AEx.OnStatement(this);
      if (Body) {
        Body->Exec(AEx);
        if (LoopExit(AEx))
          return;
      }
    }
  }
};

struct TCaseNode : TStmt {
  TOperand Kind;
  TExpr *Sel;
  std::vector<TCaseArm> Arms;
  TStmt *Else;
  TCaseNode(TOperand AK, TExpr *AS, std::vector<TCaseArm> AA, TStmt *AE)
    : Kind(AK), Sel(AS), Arms(std::move(AA)), Else(AE)
  {}
  void Exec(TExec &AEx) override
  {
    if (Kind == TOperand::Str) {
      const QString v = Sel->EvalStr(AEx);
      for (auto &arm : Arms)
        for (auto &r : arm.Ranges)
          if (QString::compare(v, r.first.S) >= 0 && QString::compare(v, r.second.S) <= 0)
            return AEx.Step(arm.Body);
    } else {
      const int64_t v = Sel->EvalInt(AEx);
      for (auto &arm : Arms)
        for (auto &r : arm.Ranges)
          if (v >= r.first.I && v <= r.second.I)
            return AEx.Step(arm.Body);
    }
    if (Else)
      AEx.Step(Else);
  }
};

struct TTryExceptNode : TStmt {
  TStmt *Body;
  std::vector<THandler> Handlers;
  TStmt *Else;
  TTryExceptNode(TStmt *AB, std::vector<THandler> AH, TStmt *AE) : Body(AB), Handlers(std::move(AH)), Else(AE)
  {}
  void Run(TExec &AEx, TRef AObj, TStmt *AStmt, TExpr *AVar)
  {
    if (AVar)
      AVar->Ref(AEx)->R = AObj;
    AEx.ExceptStack.push_back(AObj);
    struct TPop {
      TExec &Ex;
      ~TPop() { Ex.ExceptStack.pop_back(); }
    } pop{AEx};
    if (AStmt)
      AEx.Step(AStmt);
  }
  void Exec(TExec &AEx) override
  {
    TRef caught;
    try {
      Body->Exec(AEx);
      return;
    } catch (TScriptThrow &t) {
      caught = std::move(t.Obj);
    }
    // frames above this one were unwound by their guards
    auto *inst = caught.As<TInstance>();
    for (auto &h : Handlers)
      if (!h.Class || (inst && inst->Class->InheritsFrom(h.Class)))
        return Run(AEx, caught, h.Body, h.Var);
    if (Else || Handlers.empty())
      return Run(AEx, caught, Else, nullptr);
    throw TScriptThrow{caught, Pos};
  }
};

struct TTryFinallyNode : TStmt {
  TStmt *Body, *Fin;
  TTryFinallyNode(TStmt *AB, TStmt *AF) : Body(AB), Fin(AF) {}
  void Exec(TExec &AEx) override
  {
    try {
      Body->Exec(AEx);
    } catch (...) {
      const int flow = AEx.Flow;
      AEx.Flow = TExec::FlowNone;
      Fin->Exec(AEx);
      AEx.Flow = flow;
      throw;
    }
    const int flow = AEx.Flow;
    AEx.Flow = TExec::FlowNone;
    Fin->Exec(AEx);
    if (!AEx.Flow)
      AEx.Flow = flow;
  }
};

struct TRaiseNode : TStmt {
  TExpr *Obj;
  explicit TRaiseNode(TExpr *AO) : Obj(AO) {}
  void Exec(TExec &AEx) override
  {
    if (!Obj) {
      if (AEx.ExceptStack.empty())
        AEx.Fail(Pos, QStringLiteral("No exception to raise again"));
      throw TScriptThrow{AEx.ExceptStack.back(), Pos};
    }
    TValue v;
    Obj->Eval(AEx, v);
    if (!v.R)
      AEx.Fail(Pos, QStringLiteral("Object not instantiated"));
    AEx.Raise(std::move(v.R), Pos);
  }
};

struct TFlowNode : TStmt {
  int Flow;
  explicit TFlowNode(int AF) : Flow(AF) {}
  void Exec(TExec &AEx) override { AEx.Flow = Flow; }
};

struct TAssertNode : TStmt {
  TExpr *C, *M;
  TAssertNode(TExpr *AC, TExpr *AM) : C(AC), M(AM) {}
  void Exec(TExec &AEx) override
  {
    if (C->EvalBool(AEx))
      return;
    QString msg = QStringLiteral("Assertion failed");
    if (M)
      msg += QStringLiteral(": ") + M->EvalStr(AEx);
    AEx.Fail(Pos, msg, QStringLiteral("EAssertionFailed"));
  }
};

struct TInitVarNode : TStmt {
  TExpr *Var;
  TPasType *VType;
  TInitVarNode(TExpr *AV, TPasType *AT) : Var(AV), VType(AT) {}
  void Exec(TExec &AEx) override
  {
    TValue *p = Var->Ref(AEx);
    p->Clear();
    if (VType->IsValueAggregate())
      AEx.InitAggregate(*p, VType);
  }
};

template <class TLoc>
TExpr *MakeVar(TProgramData &AP, const TSourcePos &APos, TPasType *AType, TLoc ALoc)
{
  return New<TVarNode<TLoc>>(AP, APos, AType, ALoc);
}

} // namespace

// ---- TExpr defaults ---------------------------------------------------------------------

void TExpr::Eval(TExec &AEx, TValue &AOut)
{
  switch (Type->Kind) {
  case TTypeKind::Int:
  case TTypeKind::Enum: AOut.I = EvalInt(AEx); return;
  case TTypeKind::Bool: AOut.I = EvalBool(AEx); return;
  case TTypeKind::Float: AOut.F = EvalFloat(AEx); return;
  case TTypeKind::Str:
  case TTypeKind::Char: AOut.S = EvalStr(AEx); return;
  default: AEx.Fail(Pos, QStringLiteral("Internal error: no evaluation"));
  }
}

int64_t TExpr::EvalInt(TExec &AEx)
{
  TValue v;
  Eval(AEx, v);
  return v.I;
}

double TExpr::EvalFloat(TExec &AEx)
{
  TValue v;
  Eval(AEx, v);
  return v.F;
}

bool TExpr::EvalBool(TExec &AEx)
{
  TValue v;
  Eval(AEx, v);
  return v.I != 0;
}

QString TExpr::EvalStr(TExec &AEx)
{
  TValue v;
  Eval(AEx, v);
  return v.S;
}

TValue *TExpr::Ref(TExec &)
{
  return nullptr;
}

// ---- factories --------------------------------------------------------------------------

namespace PasNodes {

TExpr *Const(TProgramData &AP, const TSourcePos &APos, TPasType *AType, const TValue &AValue)
{
  return New<TConstNode>(AP, APos, AType, AValue);
}

TExpr *Var(TProgramData &AP, const TSourcePos &APos, TPasType *AType, const TVarPlace &APlace)
{
  switch (APlace.Where) {
  case TVarPlace::Global: return MakeVar(AP, APos, AType, TLocGlobal{APlace.Slot});
  case TVarPlace::Local:
    if (APlace.ByRef)
      return MakeVar(AP, APos, AType, TLocLocalRef{APlace.Slot});
    return MakeVar(AP, APos, AType, TLocLocal{APlace.Slot});
  default: return MakeVar(AP, APos, AType, TLocOuter{APlace.Slot, APlace.Depth, APlace.ByRef});
  }
}

TExpr *Field(TProgramData &AP, const TSourcePos &APos, TPasType *AType, TExpr *AObj, int AIndex)
{
  return New<TFieldNode>(AP, APos, AType, AObj, AIndex);
}

TExpr *RecField(TProgramData &AP, const TSourcePos &APos, TPasType *AType, TExpr *ARec, int AIndex)
{
  return New<TRecFieldNode>(AP, APos, AType, ARec, AIndex);
}

TExpr *Index(TProgramData &AP, const TSourcePos &APos, TPasType *AType, TExpr *AArr, TExpr *AIdx,
             int64_t ALow)
{
  return New<TIndexNode>(AP, APos, AType, AArr, AIdx, ALow);
}

TExpr *StrIndex(TProgramData &AP, const TSourcePos &APos, TPasType *ACharType, TExpr *AStr, TExpr *AIdx)
{
  return New<TStrIndexNode>(AP, APos, ACharType, AStr, AIdx);
}

TExpr *Neg(TProgramData &AP, const TSourcePos &APos, TExpr *AExpr)
{
  return New<TNegNode>(AP, APos, AExpr->Type, AExpr);
}

TExpr *Not(TProgramData &AP, const TSourcePos &APos, TExpr *AExpr)
{
  return New<TNotNode>(AP, APos, AExpr->Type, AExpr);
}

enum class TOpKind { Any, Local, Const, LocalIntAsFloat };

TOpKind Classify(TExpr *AE, bool AFloat)
{
  if (auto *c = dynamic_cast<TConstNode *>(AE))
    return (void)c, TOpKind::Const;
  if (dynamic_cast<TVarNode<TLocLocal> *>(AE))
    return TOpKind::Local;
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

TExpr *IntToFloat(TProgramData &AP, TExpr *AExpr, TPasType *AFloat)
{
  if (AExpr->IsConst()) {
    TValue v;
    v.F = double(static_cast<TConstNode *>(AExpr)->V.I);
    return New<TConstNode>(AP, AExpr->Pos, AFloat, v);
  }
  return New<TIntToFloatNode>(AP, AExpr->Pos, AFloat, AExpr);
}

TExpr *ToVariant(TProgramData &AP, TExpr *AExpr, TPasType *AVariant)
{
  return New<TToVariantNode>(AP, AExpr->Pos, AVariant, AExpr);
}

TExpr *FromVariant(TProgramData &AP, TExpr *AExpr, TPasType *ATarget)
{
  return New<TFromVariantNode>(AP, AExpr->Pos, ATarget, AExpr);
}

TExpr *Call(TProgramData &AP, const TSourcePos &APos, TRoutine *ARoutine, std::vector<TExpr *> AArgs,
            TExpr *ASelf, bool AVirtual, TClassInfo *ANewClass, int ALinkWalk)
{
  TPasType *type = ANewClass ? ANewClass->Type : ARoutine->Result;
  bool fast = !ANewClass && !ARoutine->Native && !ARoutine->IsExternal && ARoutine->Level == 1 &&
              !ARoutine->IsConstructor && !ARoutine->IsDestructor &&
              (ASelf != nullptr) == (ARoutine->SelfSlot >= 0) && AArgs.size() == ARoutine->Params.size();
  for (const TParamDef &p : ARoutine->Params) {
    const TTypeKind k = p.Type->Kind;
    fast = fast && !p.ByRef() &&
           (k == TTypeKind::Int || k == TTypeKind::Enum || k == TTypeKind::Bool || k == TTypeKind::Float ||
            k == TTypeKind::Str || k == TTypeKind::Char);
  }
  if (fast)
    return New<TFastCallNode>(AP, APos, type, ARoutine, std::move(AArgs), ASelf,
                              AVirtual && ARoutine->VmtIndex >= 0);
  auto *node = New<TCallNode>(AP, APos, type, ARoutine, std::move(AArgs), ASelf, AVirtual, ANewClass);
  node->LinkWalk = ALinkWalk;
  for (size_t i = 0; i < node->Args.size() && i < ARoutine->Params.size(); ++i)
    if (ARoutine->Params[i].ByRef() && dynamic_cast<TIndexNode *>(node->Args[i]) &&
        static_cast<TIndexNode *>(node->Args[i])->Arr->Type->Kind == TTypeKind::DynArray)
      node->Boxed.push_back(int(i));
  return node;
}

TExpr *Is(TProgramData &AP, const TSourcePos &APos, TPasType *ABool, TExpr *AObj, TClassInfo *AClass)
{
  return New<TIsNode>(AP, APos, ABool, AObj, AClass);
}

TExpr *As(TProgramData &AP, const TSourcePos &APos, TPasType *AType, TExpr *AObj, TClassInfo *AClass)
{
  return New<TAsNode>(AP, APos, AType, AObj, AClass);
}

TExpr *ArrayLit(TProgramData &AP, const TSourcePos &APos, TPasType *AType, std::vector<TExpr *> AItems)
{
  return New<TArrayLitNode>(AP, APos, AType, std::move(AItems));
}

TExpr *InSet(TProgramData &AP, const TSourcePos &APos, TPasType *ABool, TOperand AKind, TExpr *AValue,
             std::vector<std::pair<TExpr *, TExpr *>> ARanges)
{
  return New<TInSetNode>(AP, APos, ABool, AKind, AValue, std::move(ARanges));
}

TExpr *Builtin(TProgramData &AP, const TSourcePos &APos, TPasType *AType, TBuiltin AWhich,
               std::vector<TExpr *> AArgs, TPasType *AArgType)
{
  return New<TBuiltinNode>(AP, APos, AType, AWhich, std::move(AArgs), AArgType);
}

TStmt *Block(TProgramData &AP, const TSourcePos &APos, std::vector<TStmt *> AStmts)
{
  TStmt *b = New<TBlockNode>(AP, APos, nullptr, std::move(AStmts));
  b->Silent = true;
  return b;
}

TStmt *ExprStmt(TProgramData &AP, TExpr *AExpr)
{
  return New<TExprStmtNode>(AP, AExpr->Pos, nullptr, AExpr);
}

TStmt *Assign(TProgramData &AP, const TSourcePos &APos, TExpr *ATarget, TExpr *AValue)
{
  if (auto *si = dynamic_cast<TStrIndexNode *>(ATarget))
    return New<TAssignCharNode>(AP, APos, nullptr, si, AValue);
  const TTypeKind k = ATarget->Type->Kind;
  if (k == TTypeKind::Int || k == TTypeKind::Float) {
    if (auto *lv = dynamic_cast<TVarNode<TLocLocal> *>(ATarget)) {
      if (k == TTypeKind::Int)
        return New<TAssignIntLocal<TLocLocal>>(AP, APos, nullptr, lv->L, AValue);
      return New<TAssignFloatLocal<TLocLocal>>(AP, APos, nullptr, lv->L, AValue);
    }
    if (auto *gv = dynamic_cast<TVarNode<TLocGlobal> *>(ATarget)) {
      if (k == TTypeKind::Int)
        return New<TAssignIntLocal<TLocGlobal>>(AP, APos, nullptr, gv->L, AValue);
      return New<TAssignFloatLocal<TLocGlobal>>(AP, APos, nullptr, gv->L, AValue);
    }
  }
  return New<TAssignNode>(AP, APos, nullptr, ATarget, AValue);
}

TStmt *CompoundAssign(TProgramData &AP, const TSourcePos &APos, TBinOp AOp, TExpr *ATarget, TExpr *AValue)
{
  return New<TCompoundNode>(AP, APos, nullptr, AOp, ATarget, AValue);
}

TStmt *If(TProgramData &AP, const TSourcePos &APos, TExpr *ACond, TStmt *AThen, TStmt *AElse)
{
  return New<TIfNode>(AP, APos, nullptr, ACond, AThen, AElse);
}

TStmt *While(TProgramData &AP, const TSourcePos &APos, TExpr *ACond, TStmt *ABody)
{
  return New<TWhileNode>(AP, APos, nullptr, ACond, ABody);
}

TStmt *Repeat(TProgramData &AP, const TSourcePos &APos, TExpr *ACond, TStmt *ABody)
{
  return New<TRepeatNode>(AP, APos, nullptr, ACond, ABody);
}

TStmt *For(TProgramData &AP, const TSourcePos &APos, TExpr *AVar, TExpr *AFrom, TExpr *ATo, bool ADown,
           TStmt *ABody)
{
  if (auto *lv = dynamic_cast<TVarNode<TLocLocal> *>(AVar))
    return New<TForNode<TLocLocal>>(AP, APos, nullptr, lv->L, AFrom, ATo, ADown, ABody);
  if (auto *gv = dynamic_cast<TVarNode<TLocGlobal> *>(AVar))
    return New<TForNode<TLocGlobal>>(AP, APos, nullptr, gv->L, AFrom, ATo, ADown, ABody);
  return New<TForNode<TLocAny>>(AP, APos, nullptr, TLocAny{AVar}, AFrom, ATo, ADown, ABody);
}

TStmt *ForIn(TProgramData &AP, const TSourcePos &APos, TExpr *AVar, TExpr *AColl, TStmt *ABody)
{
  return New<TForInNode>(AP, APos, nullptr, AVar, AColl, ABody);
}

TStmt *Case(TProgramData &AP, const TSourcePos &APos, TOperand AKind, TExpr *ASel,
            std::vector<TCaseArm> AArms, TStmt *AElse)
{
  return New<TCaseNode>(AP, APos, nullptr, AKind, ASel, std::move(AArms), AElse);
}

TStmt *TryExcept(TProgramData &AP, const TSourcePos &APos, TStmt *ABody, std::vector<THandler> AHandlers,
                 TStmt *AElse)
{
  return New<TTryExceptNode>(AP, APos, nullptr, ABody, std::move(AHandlers), AElse);
}

TStmt *TryFinally(TProgramData &AP, const TSourcePos &APos, TStmt *ABody, TStmt *AFinally)
{
  return New<TTryFinallyNode>(AP, APos, nullptr, ABody, AFinally);
}

TStmt *Raise(TProgramData &AP, const TSourcePos &APos, TExpr *AObj)
{
  return New<TRaiseNode>(AP, APos, nullptr, AObj);
}

TStmt *Flow(TProgramData &AP, const TSourcePos &APos, int AFlow)
{
  return New<TFlowNode>(AP, APos, nullptr, AFlow);
}

TStmt *Assert(TProgramData &AP, const TSourcePos &APos, TExpr *ACond, TExpr *AMessage)
{
  return New<TAssertNode>(AP, APos, nullptr, ACond, AMessage);
}

TStmt *InitVar(TProgramData &AP, const TSourcePos &APos, TExpr *AVar, TPasType *AType)
{
  return New<TInitVarNode>(AP, APos, nullptr, AVar, AType);
}

void Invoke(TExec &AEx, const TRoutine *ARoutine, TValue *AArgs, int ACount, TInstance *ASelf,
            TValue &AResult, const TSourcePos &APos)
{
  const bool native = bool(ARoutine->Native);
  const int size = native ? ACount + 1 : ARoutine->FrameSize;
  TFrameGuard frame(AEx, size);
  TValue *f = frame.Base;
  for (int i = 0; i < ACount; ++i)
    CopyAll(f[native ? i : ARoutine->Params[size_t(i)].Slot], AArgs[i]);
  if (native) {
    TActivation act(AEx, f, ARoutine, APos);
    TNativeCall call{AEx, f, ACount, f[ACount], ASelf, APos, ARoutine};
    ARoutine->Native(call);
    CopyAll(AResult, f[ACount]);
    return;
  }
  if (ARoutine->SelfSlot >= 0 && ASelf)
    f[ARoutine->SelfSlot].R = TRef(ASelf);
  for (const auto &init : ARoutine->InitSlots)
    AEx.InitAggregate(f[init.first], init.second);
  {
    TActivation act(AEx, f, ARoutine, APos);
    if (ARoutine->Body)
      AEx.Step(ARoutine->Body);
  }
  if (ARoutine->ResultSlot >= 0)
    CopyAll(AResult, f[ARoutine->ResultSlot]);
}

} // namespace PasNodes
