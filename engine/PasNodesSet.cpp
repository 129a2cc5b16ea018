/*
 * Builds and evaluates the tree nodes for Pascal-style sets of ordinals 0 to 255. Each set is held
 * as four 64-bit words, where bit i&63 of word i>>6 marks member i. Literals and binary operators
 * build fresh words and store them through StoreWords. Include and Exclude change the target's own
 * words when its object has a single reference, and work on a copy otherwise. An empty set is kept
 * as no object at all, and Word reads a missing object as zero words, so every node treats an
 * absent reference as the empty set.
 */
#include "engine/PasNodesImpl.h"

#include <bit>

using namespace PasNodesImpl;

namespace {

const TSetObj *SetOf(const TValue &AV)
{
  return AV.R.As<TSetObj>();
}

// Returns word AI of the set, or 0 when there is no object, which is how an empty set reads.
uint64_t Word(const TSetObj *AS, int AI)
{
  return AS ? AS->W[AI] : 0;
}

// A set value is absent when empty, so that empty sets compare and store without an object.
void StoreWords(TValue &AOut, const uint64_t (&AW)[4])
{
  if (!(AW[0] | AW[1] | AW[2] | AW[3])) {
    AOut.R.Reset();
    return;
  }
  // The words are copied into a new object, which the TRef assigned to AOut.R then owns.
  auto *s = new TSetObj;
  std::copy(std::begin(AW), std::end(AW), s->W);
  AOut.R = TRef(s);
}

struct TSetLitNode : TExpr {
  std::vector<std::pair<TExpr *, TExpr *>> Items;
  explicit TSetLitNode(std::vector<std::pair<TExpr *, TExpr *>> AItems) : Items(std::move(AItems)) {}
  void Eval(TExec &AEx, TValue &AOut) override
  {
    uint64_t w[4] = {0, 0, 0, 0};
    for (auto &[lo, hi] : Items) {
      // Bounds are clamped to 0..255. An element above 255 gives a range whose start is past its
      // end, so it adds nothing. For [3..5] bits 3 to 5 of w[0] are set, and for 70 bit 6 of w[1].
      const int64_t a = std::max<int64_t>(lo->EvalInt(AEx), 0);
      const int64_t b = std::min<int64_t>(hi ? hi->EvalInt(AEx) : a, 255);
      for (int64_t i = a; i <= b; ++i)
        w[i >> 6] |= uint64_t(1) << (i & 63);
    }
    StoreWords(AOut, w);
  }
};

struct TSetOpNode : TExpr {
  TBinOp Op;
  TExpr *L, *R;
  TSetOpNode(TBinOp AOp, TExpr *AL, TExpr *AR) : Op(AOp), L(AL), R(AR) {}
  void Eval(TExec &AEx, TValue &AOut) override
  {
    // A node typed Boolean is a comparison and answers through EvalBool. Otherwise Add gives
    // union, Sub gives difference and any other operator gives intersection.
    if (Type->Kind == TTypeKind::Bool) {
      AOut.I = EvalBool(AEx);
      return;
    }
    TValue a, b;
    L->Eval(AEx, a);
    R->Eval(AEx, b);
    const TSetObj *x = SetOf(a), *y = SetOf(b);
    uint64_t w[4];
    for (int i = 0; i < 4; ++i)
      w[i] = Op == TBinOp::Add   ? Word(x, i) | Word(y, i)
             : Op == TBinOp::Sub ? Word(x, i) & ~Word(y, i)
                                 : Word(x, i) & Word(y, i);
    StoreWords(AOut, w);
  }
  bool EvalBool(TExec &AEx) override
  {
    TValue a, b;
    L->Eval(AEx, a);
    R->Eval(AEx, b);
    const TSetObj *x = SetOf(a), *y = SetOf(b);
    // One pass over the words finds equality, subset (no bit of x outside y) and superset. Le
    // answers subset, and every operator other than Eq, Ne and Le answers superset.
    bool eq = true, sub = true, sup = true;
    for (int i = 0; i < 4; ++i) {
      const uint64_t p = Word(x, i), q = Word(y, i);
      eq = eq && p == q;
      sub = sub && (p & ~q) == 0;
      sup = sup && (q & ~p) == 0;
    }
    switch (Op) {
    case TBinOp::Eq: return eq;
    case TBinOp::Ne: return !eq;
    case TBinOp::Le: return sub;
    default: return sup;
    }
  }
};

struct TSetInNode : TExpr {
  TExpr *Ord, *Set;
  TSetInNode(TExpr *AOrd, TExpr *ASet) : Ord(AOrd), Set(ASet) {}
  bool EvalBool(TExec &AEx) override
  {
    const int64_t i = Ord->EvalInt(AEx);
    TValue tmp;
    const TValue *s = Address(AEx, Set, tmp);
    const TSetObj *set = SetOf(*s);
    return set && set->Has(i);
  }
};

struct TSetIncludeNode : TExpr {
  TExpr *Set, *Ord;
  bool Include;
  TSetIncludeNode(TExpr *ASet, TExpr *AOrd, bool AInclude) : Set(ASet), Ord(AOrd), Include(AInclude) {}
  void Eval(TExec &AEx, TValue &) override
  {
    const int64_t i = Ord->EvalInt(AEx);
    TValue *p = Set->Ref(AEx);
    // Include of an element outside 0..255 fails with ERangeError, while Exclude of one returns
    // with the set unchanged.
    if (i < 0 || i > 255) {
      if (Include)
        AEx.Fail(Pos, QStringLiteral("Set element %1 out of range").arg(i), QStringLiteral("ERangeError"));
      return;
    }
    const uint64_t bit = uint64_t(1) << (i & 63);
    auto *s = p->R.As<TSetObj>();
    // An object with one reference belongs only to this variable and is changed in place. A shared
    // one is copied through StoreWords, so other holders keep their words.
    if (s && s->Refs == 1) {
      if (Include)
        s->W[i >> 6] |= bit;
      else
        s->W[i >> 6] &= ~bit;
      // Removing the last member drops the object, keeping the rule that an empty set has none.
      if (!Include && !(s->W[0] | s->W[1] | s->W[2] | s->W[3]))
        p->R.Reset();
      return;
    }
    uint64_t w[4];
    for (int k = 0; k < 4; ++k)
      w[k] = Word(s, k);
    if (Include)
      w[i >> 6] |= bit;
    else
      w[i >> 6] &= ~bit;
    StoreWords(*p, w);
  }
};

// Walks the members of a set in ascending order; the set is taken once, before the first pass.
struct TForInSetNode : TStmt {
  TExpr *Var, *Set;
  TStmt *Body;
  TForInSetNode(TExpr *AVar, TExpr *ASet, TStmt *ABody) : Var(AVar), Set(ASet), Body(ABody) {}
  void Exec(TExec &AEx) override
  {
    TValue v;
    Set->Eval(AEx, v);
    const TSetObj *s = SetOf(v);
    if (!s)
      return;
    const bool chr = Var->Type->Kind == TTypeKind::Char;
    for (int k = 0; k < 4; ++k)
      for (uint64_t w = s->W[k]; w; w &= w - 1) {
        const int i = k * 64 + std::countr_zero(w);
        // The variable's place is looked up again on each pass. A Char variable receives the
        // member as a one-letter string.
        TValue *dst = Var->Ref(AEx);
        if (chr)
          dst->S = QString(QChar(i));
        else
          dst->I = i;
        // OnStatement runs only while some flag is set, so an ordinary pass costs one relaxed
        // atomic load.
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

} // namespace

namespace PasNodes {

TExpr *SetLit(TProgramData &AP, const TSourcePos &APos, TPasType *AType,
              std::vector<std::pair<TExpr *, TExpr *>> AItems)
{
  return New<TSetLitNode>(AP, APos, AType, std::move(AItems));
}

TExpr *SetOp(TProgramData &AP, const TSourcePos &APos, TPasType *AType, TBinOp AOp, TExpr *AL, TExpr *AR)
{
  return New<TSetOpNode>(AP, APos, AType, AOp, AL, AR);
}

TExpr *SetIn(TProgramData &AP, const TSourcePos &APos, TPasType *ABool, TExpr *AOrd, TExpr *ASet)
{
  return New<TSetInNode>(AP, APos, ABool, AOrd, ASet);
}

TExpr *SetInclude(TProgramData &AP, const TSourcePos &APos, TPasType *AVoid, TExpr *ASet, TExpr *AOrd,
                  bool AInclude)
{
  return New<TSetIncludeNode>(AP, APos, AVoid, ASet, AOrd, AInclude);
}

TStmt *ForInSet(TProgramData &AP, const TSourcePos &APos, TExpr *AVar, TExpr *ASet, TStmt *ABody)
{
  return New<TForInSetNode>(AP, APos, nullptr, AVar, ASet, ABody);
}

} // namespace PasNodes
