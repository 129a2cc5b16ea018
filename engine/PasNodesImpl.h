#pragma once

// Shared by the files that define the node kinds: limits, value helpers and the nodes that
// more than one factory recognises. Not part of the engine's interface.

#include "engine/PasNodes.h"

namespace PasNodesImpl {

constexpr int64_t MaxArrayLength = 32'000'000;
constexpr qsizetype MaxStringLength = 256 * 1024 * 1024;

[[noreturn]] void StringTooLong(TExec &AEx, const TSourcePos &APos);

// Before appending AAdd characters to ADst: the length bound, and the memory budget when the
// append must allocate.
inline void StringRoom(TExec &AEx, const TSourcePos &APos, const QString &ADst, qsizetype AAdd)
{
  if (AAdd > MaxStringLength - ADst.size())
    StringTooLong(AEx, APos);
  if (AAdd > ADst.capacity() - ADst.size() || !ADst.isDetached())
    AEx.NeedMemory(int64_t(ADst.size() + AAdd) * int64_t(sizeof(QChar)), APos);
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

// Moves a value out of a slot that is about to be cleared.
inline void MoveAll(TValue &ADst, TValue &ASrc)
{
  ADst.I = ASrc.I;
  if (!ASrc.S.isNull() || !ADst.S.isNull())
    ADst.S = std::move(ASrc.S);
  ADst.R = std::move(ASrc.R);
  ADst.K = ASrc.K;
}

inline TVK KindOf(const TPasType *AType)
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

[[noreturn]] void NoInstance(TExec &AEx, const TInstance *AInst, const TSourcePos &APos);

[[gnu::always_inline]] inline TInstance *CheckedInstance(TExec &AEx, const TRef &AR, const TSourcePos &APos)
{
  auto *inst = AR.As<TInstance>();
  if (!inst || inst->Destroyed) [[unlikely]]
    NoInstance(AEx, inst, APos);
  return inst;
}

inline TInstance *CheckedInstance(TExec &AEx, const TValue &AV, const TSourcePos &APos)
{
  return CheckedInstance(AEx, AV.R, APos);
}

// The value an expression stands for, addressed directly when it is a variable.
inline TValue *Address(TExec &AEx, TExpr *AE, TValue &ATmp)
{
  if (TValue *p = AE->Ref(AEx))
    return p;
  AE->Eval(AEx, ATmp);
  return &ATmp;
}

// Like Address, but reads anything other than a plain variable into ATmp, so that no owner of
// a temporary is kept alive past the caller's use.
inline TValue *ValueAt(TExec &AEx, TExpr *AE, TValue &ATmp)
{
  if (AE->IsVar)
    return AE->Ref(AEx);
  AE->Eval(AEx, ATmp);
  return &ATmp;
}

[[noreturn]] void IndexError(TExec &AEx, const TSourcePos &APos, int64_t AIndex);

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

// Moves the values of the slots an anonymous method captures into boxes of their own.
void BoxSlotsOf(TValue *AFrame, const TRoutine *AR);
inline void BoxSlots(TValue *AFrame, const TRoutine *AR)
{
  if (!AR->BoxedSlots.empty())
    BoxSlotsOf(AFrame, AR);
}

// A call frame on the run's frame stack, popped (and cleared) when the guard goes.
struct TFrameGuard {
  TExec &Ex;
  TValue *Base;
  int Size;
  [[gnu::always_inline]] TFrameGuard(TExec &AEx, int ASize) : Ex(AEx), Base(AEx.PushFrame(ASize)), Size(ASize) {}
  [[gnu::always_inline]] ~TFrameGuard() { Ex.PopFrame(Base, Size); }
};

// A TFrameGuard for a frame whose slots all hold Integer, enumeration, Boolean or Float values.
struct TScalarFrameGuard {
  TExec &Ex;
  TValue *Base;
  int Size;
  [[gnu::always_inline]] TScalarFrameGuard(TExec &AEx, int ASize) : Ex(AEx), Base(AEx.PushFrame(ASize)), Size(ASize)
  {}
  [[gnu::always_inline]] ~TScalarFrameGuard() { Ex.PopScalarFrame(Base, Size); }
};

// Integer and Float operators: an assignment of one to a local slot, or an if on a comparison,
// can compute it in place.
struct TArithExpr : TExpr {
  virtual TStmt *AssignToLocal(TProgramData &AP, const TSourcePos &APos, int ASlot) = 0;
  virtual TStmt *IfThen(TProgramData &AP, const TSourcePos &APos, TStmt *AThen, TStmt *AElse) = 0;
};

// The condition of an if statement: any Boolean expression, or one the node type knows.
struct TCondAny {
  TExpr *C;
  bool Test(TExec &AEx) const { return C->EvalBool(AEx); }
};

template <class TCond>
struct TIfNode final : TStmt {
  TCond C;
  TStmt *Then, *Else;
  TIfNode(TCond AC, TStmt *AT, TStmt *AE) : C(AC), Then(AT), Else(AE) {}
  void Exec(TExec &AEx) override
  {
    if (C.Test(AEx)) {
      if (Then)
        AEx.Step(Then);
    } else if (Else) {
      AEx.Step(Else);
    }
  }
};

// The statements of a silent block, or null for any other statement (or an empty block).
const std::vector<TStmt *> *SilentBlockStmts(TStmt *AStmt);

// A loop or routine body: the statements of a block body run in place, saving the block's own
// step. The block is silent, so the debug hook and the stop checks see the same statements.
struct TLoopBody {
  TStmt *Body = nullptr;
  const std::vector<TStmt *> *Stmts = nullptr;
  TLoopBody() = default;
  explicit TLoopBody(TStmt *AB) : Body(AB), Stmts(SilentBlockStmts(AB)) {}
  TLoopBody(TStmt *AB, const std::vector<TStmt *> *AStmts) : Body(AB), Stmts(AStmts) {}
  explicit operator bool() const { return Body != nullptr; }
  [[gnu::always_inline]] void Run(TExec &AEx) const
  {
    if (!Stmts) {
      AEx.Step(Body);
      return;
    }
    for (TStmt *s : *Stmts) {
      AEx.Step(s);
      if (AEx.Flow)
        return;
    }
  }
  // Like Run, for a routine body just entered with the stop flags seen clear: its first statement
  // runs without the per-statement check.
  [[gnu::always_inline]] void RunEntered(TExec &AEx) const
  {
    if (!Stmts) {
      Body->Exec(AEx);
      return;
    }
    TStmt *const *s = Stmts->data();
    TStmt *const *end = s + Stmts->size();
    (*s)->Exec(AEx);
    while (++s != end && !AEx.Flow)
      AEx.Step(*s);
  }
};

// A call used as a statement, run without a place for its result; null when AExpr is not a call
// that can.
TStmt *CallStmt(TProgramData &AP, TExpr *AExpr);
// An object reference returned by a call stored into a local, a global or a field of a local's
// object without a temporary; null when AValue is not a call that can, or ATarget no such place.
TStmt *AssignCallObject(TProgramData &AP, const TSourcePos &APos, TExpr *ATarget, TExpr *AValue);

// Calls the routine of a procedural value with evaluated arguments.
void InvokeProc(TExec &AEx, const TProcObj *AProc, TValue *AArgs, int ACount, TValue &AResult,
                const TSourcePos &APos);
// Stores what the routine of a procedural value needs of it into AFrame: its Self, and the value
// itself for an anonymous method (whose captured cells it holds).
void SetProcSelf(TValue *AFrame, const TProcObj *AProc);
// Runs the script routine of a procedural value in AFrame, whose parameters and Self are bound.
void RunProcFrame(TExec &AEx, const TProcObj *AProc, TValue *AFrame, TValue &AResult, const TSourcePos &APos);

double VariantToFloat(TExec &AEx, const TValue &AV, const TSourcePos &APos);
int64_t VariantToInt(TExec &AEx, const TValue &AV, const TSourcePos &APos);
// Marks an instance destroyed, runs the host clean-up and clears its fields in place.
void ReleaseInstance(TExec &AEx, TInstance *AInst);
// Runs AInst's override of ABase, a virtual of TObject, when it has one.
void CallOverride(TExec &AEx, TInstance *AInst, const TRoutine *ABase, const TSourcePos &APos);

struct TConstNode final : TExpr {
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
struct TVarNode final : TExpr {
  TLoc L;
  explicit TVarNode(TLoc AL) : L(AL) { IsVar = true; }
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
struct TLocCell {
  int Slot, Index;
  TValue *Get(TExec &AEx) const { return &AEx.FP[Slot].R.As<TProcObj>()->Cells[size_t(Index)]; }
};
template <class TLoc>
struct TLocBoxed {
  TLoc L;
  TValue *Get(TExec &AEx) const { return &L.Get(AEx)->R.template As<TBox>()->V; }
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

// A field of the object or record held in a local slot (Self, a parameter, a local), reached
// without a call through the variable's node.
struct TLocalFieldNode final : TExpr {
  int Slot, Idx;
  bool Record;
  TLocalFieldNode(int ASlot, int AIdx, bool ARecord) : Slot(ASlot), Idx(AIdx), Record(ARecord) {}
  // The field, or null when the object is nil or destroyed, or the record is not set up.
  TValue *Find(TExec &AEx) const
  {
    THeap *h = AEx.FP[Slot].R.Get();
    if (!h)
      return nullptr;
    if (Record)
      return &static_cast<TRecordObj *>(h)->Fields[size_t(Idx)];
    auto *inst = static_cast<TInstance *>(h);
    return inst->Destroyed ? nullptr : &inst->Fields()[size_t(Idx)];
  }
  TValue &At(TExec &AEx)
  {
    if (TValue *p = Find(AEx))
      return *p;
    Missing(AEx);
  }
  [[noreturn]] void Missing(TExec &AEx);
  void Eval(TExec &AEx, TValue &AOut) override { CopyAll(AOut, At(AEx)); }
  int64_t EvalInt(TExec &AEx) override { return At(AEx).I; }
  double EvalFloat(TExec &AEx) override { return At(AEx).F; }
  bool EvalBool(TExec &AEx) override { return At(AEx).I != 0; }
  QString EvalStr(TExec &AEx) override { return At(AEx).S; }
  TValue *Ref(TExec &AEx) override
  {
    TValue &f = At(AEx);
    if (AEx.NeedKeep) // a var argument: the call may replace the variable's object
      AEx.KeepAlive = AEx.FP[Slot].R;
    return &f;
  }
  bool IsLValue() const override { return true; }
};

// An assignment target that is a TLocalFieldNode.
struct TLocField {
  TLocalFieldNode *N;
  TValue *Get(TExec &AEx) const { return &N->At(AEx); }
};

// A TNode<TLoc> statement for a target that is a local, a global or a field of a local's object,
// made with the target's place and AArgs; null for any other target.
template <template <class> class TNode, class... TArgs>
TStmt *NewForPlace(TProgramData &AP, const TSourcePos &APos, TExpr *ATarget, TArgs... AArgs)
{
  if (auto *lv = dynamic_cast<TVarNode<TLocLocal> *>(ATarget))
    return New<TNode<TLocLocal>>(AP, APos, nullptr, lv->L, AArgs...);
  if (auto *gv = dynamic_cast<TVarNode<TLocGlobal> *>(ATarget))
    return New<TNode<TLocGlobal>>(AP, APos, nullptr, gv->L, AArgs...);
  if (auto *fv = dynamic_cast<TLocalFieldNode *>(ATarget))
    return New<TNode<TLocField>>(AP, APos, nullptr, TLocField{fv}, AArgs...);
  return nullptr;
}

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

// An element of an array. Scalar elements are read and written through the array's typed
// accessors (a packed array stays packed); Ref, which needs the element as a value, unpacks it.
struct TIndexNode final : TExpr {
  TExpr *Arr, *Idx;
  int64_t Low;
  // Where the array variable is, when it is a local or a global: read in place, without a call
  // through its node and without a temporary.
  enum class TArrVar : uint8_t { Other, Local, Global } VarKind = TArrVar::Other;
  int VarSlot = -1;
  TIndexNode(TExpr *AArr, TExpr *AIdx, int64_t ALow) : Arr(AArr), Idx(AIdx), Low(ALow)
  {
    if (auto *l = dynamic_cast<TVarNode<TLocLocal> *>(AArr)) {
      VarKind = TArrVar::Local;
      VarSlot = l->L.Slot;
    } else if (auto *g = dynamic_cast<TVarNode<TLocGlobal> *>(AArr)) {
      VarKind = TArrVar::Global;
      VarSlot = g->L.Slot;
    }
  }
  TValue *Var(TExec &AEx) const { return (VarKind == TArrVar::Local ? AEx.FP : AEx.Globals) + VarSlot; }
  // The array that AArrValue holds, checked to have element AIndex, whose position goes to AK.
  TArrayObj *ArrayFor(TExec &AEx, TValue *AArrValue, int64_t AIndex, size_t &AK)
  {
    auto *a = AArrValue->R.As<TArrayObj>();
    const uint64_t k = uint64_t(AIndex) - uint64_t(Low);
    if (!a || k >= a->Size())
      IndexError(AEx, Pos, AIndex);
    AK = size_t(k);
    return a;
  }
  // Calls AUse(array, position) on the element; the array lives at least as long as the call.
  template <class F>
  [[gnu::always_inline]] auto With(TExec &AEx, F AUse)
  {
    size_t k = 0;
    if (VarKind != TArrVar::Other) {
      const int64_t i = Idx->EvalInt(AEx);
      TArrayObj *a = ArrayFor(AEx, Var(AEx), i, k);
      return AUse(a, k);
    }
    const int64_t i = Idx->EvalInt(AEx);
    TValue tmp;
    TValue *p = Address(AEx, Arr, tmp);
    TArrayObj *a = ArrayFor(AEx, p, i, k);
    return AUse(a, k);
  }
  void Eval(TExec &AEx, TValue &AOut) override
  {
    With(AEx, [&](TArrayObj *a, size_t k) { a->Get(k, AOut); });
  }
  int64_t EvalInt(TExec &AEx) override
  {
    return With(AEx, [](TArrayObj *a, size_t k) { return a->GetInt(k); });
  }
  double EvalFloat(TExec &AEx) override
  {
    return With(AEx, [](TArrayObj *a, size_t k) { return a->GetFloat(k); });
  }
  bool EvalBool(TExec &AEx) override
  {
    return With(AEx, [](TArrayObj *a, size_t k) { return a->GetInt(k) != 0; });
  }
  QString EvalStr(TExec &AEx) override
  {
    return With(AEx, [](TArrayObj *a, size_t k) { return a->Boxed()[k].S; });
  }
  void SetInt(TExec &AEx, int64_t AV)
  {
    With(AEx, [AV](TArrayObj *a, size_t k) { a->SetInt(k, AV); });
  }
  void SetFloat(TExec &AEx, double AV)
  {
    With(AEx, [AV](TArrayObj *a, size_t k) { a->SetFloat(k, AV); });
  }
  TValue *Ref(TExec &AEx) override
  {
    size_t k = 0;
    if (VarKind != TArrVar::Other) {
      const int64_t i = Idx->EvalInt(AEx);
      TValue *p = Var(AEx);
      TArrayObj *a = ArrayFor(AEx, p, i, k);
      if (AEx.NeedKeep)
        AEx.KeepAlive = p->R;
      return &a->Boxed()[k];
    }
    const int64_t i = Idx->EvalInt(AEx);
    TValue tmp;
    TValue *p = Address(AEx, Arr, tmp);
    TArrayObj *a = ArrayFor(AEx, p, i, k);
    if (AEx.NeedKeep || p == &tmp)
      AEx.KeepAlive = p->R;
    return &a->Boxed()[k];
  }
  bool IsLValue() const override { return Arr->Type->Kind == TTypeKind::DynArray || Arr->IsLValue(); }
  // The array and position of the element, for var arguments that must be written back.
  bool Locate(TExec &AEx, TRef &AArr, int64_t &AK)
  {
    const int64_t i = Idx->EvalInt(AEx);
    TValue tmp;
    TValue *p = Address(AEx, Arr, tmp);
    size_t k = 0;
    ArrayFor(AEx, p, i, k);
    AArr = p->R;
    AK = int64_t(k);
    return true;
  }
};

struct TStrIndexNode final : TExpr {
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

struct TIntToFloatNode final : TExpr {
  TExpr *E;
  explicit TIntToFloatNode(TExpr *AE) : E(AE) {}
  double EvalFloat(TExec &AEx) override { return double(E->EvalInt(AEx)); }
};

} // namespace PasNodesImpl
