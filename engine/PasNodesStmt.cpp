/*
 * Statement nodes of the tree interpreter, and the PasNodes factories that build them, each
 * choosing the most specific node for its target and value kinds. Every node runs through Exec on
 * a TExec, which carries the frame slots FP, the pending flow value and the stack of exceptions
 * being handled. Flow nodes set that value, and blocks and loops test it. Script exceptions travel
 * as C++ TScriptThrow and are caught by the try nodes. In each assignment node the value is
 * computed before the target's place is looked up, so no pointer into storage is held while the
 * value's code runs.
 */
#include "engine/PasNodesImpl.h"

#include <exception>

using namespace PasNodesImpl;

namespace {

struct TBlockNode : TStmt {
  std::vector<TStmt *> Stmts;
  explicit TBlockNode(std::vector<TStmt *> AS) : Stmts(std::move(AS)) {}
  void Exec(TExec &AEx) override
  {
    // AEx.Step runs each statement in turn. A flow value set by any of them stops the block and
    // stays set for the enclosing nodes.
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
    // The result is discarded; the expression is evaluated only for its effects.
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

// local := local, for Integer and Float (the bits of either live in I).
struct TCopyLocal : TStmt {
  int Dst, Src;
  TCopyLocal(int ADst, int ASrc) : Dst(ADst), Src(ASrc) {}
  void Exec(TExec &AEx) override { AEx.FP[Dst].I = AEx.FP[Src].I; }
};

// An Integer, enumeration, Boolean or Float element of an array: stored through the array, which
// may keep it packed. AEval reads the value as the element's kind, AStore writes it.
template <auto AEval, auto AStore>
struct TAssignElem : TStmt {
  TIndexNode *T;
  TExpr *V;
  TAssignElem(TIndexNode *AT, TExpr *AV) : T(AT), V(AV) {}
  void Exec(TExec &AEx) override
  {
    // Bool elements store through SetInt, so true and false reach the array as 1 and 0.
    const auto v = (V->*AEval)(AEx);
    (T->*AStore)(AEx, v);
  }
};
using TAssignElemInt = TAssignElem<&TExpr::EvalInt, &TIndexNode::SetInt>;
using TAssignElemBool = TAssignElem<&TExpr::EvalBool, &TIndexNode::SetInt>;
using TAssignElemFloat = TAssignElem<&TExpr::EvalFloat, &TIndexNode::SetFloat>;

struct TAssignNode : TStmt {
  TExpr *T, *V;
  TAssignNode(TExpr *AT, TExpr *AV) : T(AT), V(AV) {}
  void Exec(TExec &AEx) override
  {
    // Dispatches on the target's kind: ordinals and Booleans go into I, floats into F, strings and
    // chars into S, and every other kind through StoreValue with the target's type.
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
    case TTypeKind::Class:
    case TTypeKind::Proc: { // an object or procedural reference: no string and nothing to copy
      TValue v;
      V->Eval(AEx, v);
      TValue *d = T->Ref(AEx);
      // I, R and K are copied one by one, with R moved out of the temporary.
      d->I = v.I;
      d->R = std::move(v.R);
      d->K = v.K;
      break;
    }
    default: {
      TValue v;
      V->Eval(AEx, v);
      StoreValue(*T->Ref(AEx), std::move(v), T->Type);
      break;
    }
    }
    // KeepAlive is reset only after the target has been written.
    AEx.KeepAlive.Reset();
  }
};

// An object or interface reference stored into a local, a global or a field of a local's object,
// without a call through the target's node; a local variable, or an element of an array held in a
// local or global variable, is read in place.
template <class TLoc>
struct TAssignObject : TStmt {
  TLoc L;
  TExpr *V;
  int Src = -1;              // the value's slot when it is a local variable
  TIndexNode *Elem = nullptr; // the value when it is an element of a local's or global's array
  TAssignObject(TLoc AL, TExpr *AV) : L(AL), V(AV)
  {
    // The fast source is picked once, at build time. It is either a local slot, or a class or
    // interface element of an array held in a local or global variable (VarKind not Other).
    if (auto *lv = dynamic_cast<TVarNode<TLocLocal> *>(AV))
      Src = lv->L.Slot;
    else if (auto *e = dynamic_cast<TIndexNode *>(AV); e && e->VarKind != TIndexNode::TArrVar::Other &&
                                                        (AV->Type->Kind == TTypeKind::Class ||
                                                         AV->Type->Kind == TTypeKind::Interface))
      Elem = e;
  }
  void Exec(TExec &AEx) override
  {
    // On the fast path R is copied, not moved, because the source variable keeps its own
    // reference, and KeepAlive is left as it is.
    if (Src >= 0 || Elem) {
      // the variable keeps the array alive, and storing runs no script code
      const TValue &v = Src >= 0 ? AEx.FP[Src] : *Elem->Ref(AEx);
      TValue *d = L.Get(AEx);
      d->I = v.I;
      d->R = v.R;
      d->K = v.K;
      return;
    }
    // Any other value is evaluated into a temporary whose R is moved into the target.
    TValue v;
    V->Eval(AEx, v);
    TValue *d = L.Get(AEx);
    d->I = v.I;
    d->R = std::move(v.R);
    d->K = v.K;
    AEx.KeepAlive.Reset();
  }
};

struct TAssignCharNode : TStmt {
  TStrIndexNode *T;
  TExpr *V;
  TAssignCharNode(TStrIndexNode *AT, TExpr *AV) : T(AT), V(AV) {}
  void Exec(TExec &AEx) override
  {
    // Value, index and string place are taken in that order. The index is 1-based, so i = 3 writes
    // S[2], and the value must be exactly one character.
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
  TIndexNode *Elem; // T when it is an array element
  TCompoundNode(TBinOp AOp, TExpr *AT, TExpr *AV) : Op(AOp), T(AT), V(AV), Elem(dynamic_cast<TIndexNode *>(AT)) {}
  void Exec(TExec &AEx) override
  {
    // A string target appends the value whatever the operator, after StringRoom is called with the
    // added length.
    switch (T->Type->Kind) {
    case TTypeKind::Str: {
      const QString v = V->EvalStr(AEx);
      TValue *p = T->Ref(AEx);
      StringRoom(AEx, Pos, p->S, v.size());
      p->S.append(v);
      break;
    }
    case TTypeKind::Float: {
      const double v = V->EvalFloat(AEx);
      // An array element is updated through With, which hands over the array and the index, so the
      // element is read and written in the array's own representation.
      if (Elem) {
        Elem->With(AEx, [&](TArrayObj *a, size_t k) { a->SetFloat(k, Apply(AEx, a->GetFloat(k), v)); });
        break;
      }
      TValue *p = T->Ref(AEx);
      p->F = Apply(AEx, p->F, v);
      break;
    }
    default: {
      const int64_t v = V->EvalInt(AEx);
      if (Elem) {
        Elem->With(AEx, [&](TArrayObj *a, size_t k) { a->SetInt(k, Apply(a->GetInt(k), v)); });
        break;
      }
      TValue *p = T->Ref(AEx);
      p->I = Apply(p->I, v);
      break;
    }
    }
    AEx.KeepAlive.Reset();
  }
  // Add, Sub and Mul act directly and any other operator divides, failing with EDivByZero when the
  // divisor is 0.0 or -0.0.
  double Apply(TExec &AEx, double AOld, double AV) const
  {
    switch (Op) {
    case TBinOp::Add: return AOld + AV;
    case TBinOp::Sub: return AOld - AV;
    case TBinOp::Mul: return AOld * AV;
    default:
      if (AV == 0)
        AEx.Fail(Pos, QStringLiteral("Division by zero"), QStringLiteral("EDivByZero"));
      return AOld / AV;
    }
  }
  // Add and Sub use WrapAdd and WrapSub, and any other operator uses WrapMul, so no integer
  // division happens here.
  int64_t Apply(int64_t AOld, int64_t AV) const
  {
    return Op == TBinOp::Add ? WrapAdd(AOld, AV) : Op == TBinOp::Sub ? WrapSub(AOld, AV) : WrapMul(AOld, AV);
  }
};

struct TAppendNode : TStmt {
  TExpr *T;
  std::vector<TExpr *> Parts;
  TAppendNode(TExpr *AT, std::vector<TExpr *> AParts) : T(AT), Parts(std::move(AParts)) {}
  void Exec(TExec &AEx) override
  {
    // The parts are added to the text the target had before any part was evaluated.
    QString old = T->EvalStr(AEx);
    QString added;
    for (TExpr *e : Parts) {
      const QString v = e->EvalStr(AEx);
      StringRoom(AEx, Pos, added, v.size());
      added += v;
    }
    TValue *p = T->Ref(AEx);
    // The target still shares old's data and size exactly when no part changed it. Otherwise old
    // plus the added text replaces whatever the parts wrote.
    if (p->S.constData() == old.constData() && p->S.size() == old.size()) {
      old = QString(); // unchanged: drop this share, so the append may grow the string in place
      StringRoom(AEx, Pos, p->S, added.size());
      p->S.append(added);
    } else {
      StringRoom(AEx, Pos, old, added.size());
      old.append(added);
      p->S = std::move(old);
    }
    AEx.KeepAlive.Reset();
  }
};

struct TWhileNode : TStmt {
  TExpr *C;
  TLoopBody Body;
  TWhileNode(TExpr *AC, TStmt *AB) : C(AC), Body(AB) {}
  void Exec(TExec &AEx) override
  {
    // The condition is tested before each pass, so a false condition skips the body. A null body
    // still evaluates the condition on every pass.
    while (C->EvalBool(AEx)) {
      if (AEx.Flags.load(std::memory_order_relaxed))
        AEx.OnStatement(this);
      if (Body) {
        Body.Run(AEx);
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
    // The body runs at least once and the loop ends when the condition becomes true. Body is run
    // without a null test.
    do {
      if (AEx.Flags.load(std::memory_order_relaxed))
        AEx.OnStatement(this);
      Body->Exec(AEx);
      if (LoopExit(AEx))
        return;
    } while (!C->EvalBool(AEx));
  }
};

// A counted loop. The variable is an ordinal slot, or (AsChar) a Char that holds each code as a
// one-letter string.
template <class TLoc, bool AsChar = false>
struct TForNode : TStmt {
  TLoc L;
  TExpr *From, *To;
  bool Down;
  TLoopBody Body;
  TForNode(TLoc AL, TExpr *AF, TExpr *AT, bool AD, TStmt *AB) : L(AL), From(AF), To(AT), Down(AD), Body(AB) {}
  void Exec(TExec &AEx) override
  {
    // From is evaluated before To, each only once, so the body cannot change the pass count
    // through them. An empty range (i > last, or i < last going down) runs nothing and leaves the
    // variable untouched.
    int64_t i = From->EvalInt(AEx);
    const int64_t last = To->EvalInt(AEx);
    if (Down ? i < last : i > last)
      return;
    for (;;) {
      if constexpr (AsChar)
        L.Get(AEx)->S = QString(QChar(char16_t(i)));
      else
        L.Get(AEx)->I = i;
      if (AEx.Flags.load(std::memory_order_relaxed))
        AEx.OnStatement(this);
      if (Body) {
        Body.Run(AEx);
        if (LoopExit(AEx))
          return;
      }
      // The end test comes before the step, so a last at the int64 limit ends the loop without
      // overflow. For 1 to 3 the variable takes 1, 2, 3 and keeps 3.
      if (i == last)
        return;
      i = Down ? i - 1 : i + 1;
    }
  }
};

// The place of any assignable expression, found through Ref on every access.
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
    // The collection is evaluated once. A string is walked by the characters of this copy, and an
    // array by index with n taken up front. A missing array reference counts as zero items.
    const size_t n = str ? size_t(c.S.size()) : (c.R ? c.R.As<TArrayObj>()->Size() : 0);
    for (size_t k = 0; k < n; ++k) {
      if (str) {
        Var->Ref(AEx)->S = QString(c.S[qsizetype(k)]);
      } else {
        auto *a = c.R.As<TArrayObj>();
        // The array's size is checked again on each pass, so an array shrunk by the body ends the
        // loop instead of being read past its end.
        if (k >= a->Size())
          return;
        TValue v;
        a->Get(k, v);
        StoreValue(*Var->Ref(AEx), std::move(v), Var->Type);
      }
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
    // Arms and their ranges are tried in order, and the first inclusive range holding the selector
    // runs. Strings compare with QString::compare, so "abc" falls within 'a'..'c'. With no match
    // the else statement runs, if there is one.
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
    // The handler's variable receives the object, which is also pushed on ExceptStack for a bare
    // raise. TPop pops it even when the handler itself throws.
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
    // Only TScriptThrow is caught here; other C++ exceptions pass through.
    try {
      Body->Exec(AEx);
      return;
    } catch (TScriptThrow &t) {
      caught = std::move(t.Obj);
    }
    // frames above this one were unwound by their guards
    auto *inst = caught.As<TInstance>();
    // Handlers are tried in order. One with no class takes anything; the others need an instance
    // whose class inherits from theirs, so a non-instance object reaches only classless handlers.
    for (auto &h : Handlers)
      if (!h.Class || (inst && inst->Class->InheritsFrom(h.Class)))
        return Run(AEx, caught, h.Body, h.Var);
    // With an else part, or with no handlers at all, the object goes to Else, which may be null.
    // Otherwise it is thrown again from this node's position.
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
    // After a normal body, a pending flow such as an exit is saved and cleared so the finally
    // block runs. A flow set inside the finally block replaces it; otherwise the saved one comes
    // back.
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
    // A bare raise throws again the innermost exception being handled, and fails when there is
    // none.
    if (!Obj) {
      if (AEx.ExceptStack.empty())
        AEx.Fail(Pos, QStringLiteral("No exception to raise again"));
      throw TScriptThrow{AEx.ExceptStack.back(), Pos};
    }
    TValue v;
    Obj->Eval(AEx, v);
    // A nil object fails with "Object not instantiated" instead of being raised.
    if (!v.R)
      AEx.Fail(Pos, QStringLiteral("Object not instantiated"));
    AEx.Raise(std::move(v.R), Pos);
  }
};

struct TFlowNode : TStmt {
  int Flow;
  explicit TFlowNode(int AF) : Flow(AF) {}
  // Only records the flow; enclosing blocks and loops act on it.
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
    // The message expression is evaluated only after the condition has failed.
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
    // The variable is cleared first, then value aggregates are rebuilt for VType by InitAggregate.
    p->Clear();
    if (VType->IsValueAggregate())
      AEx.InitAggregate(*p, VType);
  }
};

// Holds each value in its hidden variable while the body runs; records are held by reference, so
// the body changes the record itself. The holders let go on every exit.
struct TWithNode : TStmt {
  std::vector<std::pair<TExpr *, TExpr *>> Binds;
  TStmt *Body;
  bool Release;
  TWithNode(std::vector<std::pair<TExpr *, TExpr *>> AB, TStmt *ABody, bool ARelease)
    : Binds(std::move(AB)), Body(ABody), Release(ARelease)
  {}
  void Exec(TExec &AEx) override
  {
    // With Release set, each bound holder goes into held and is cleared by TRelease's destructor,
    // also when the body throws.
    std::vector<TValue *> held;
    struct TRelease {
      std::vector<TValue *> &Held;
      ~TRelease()
      {
        for (TValue *p : Held)
          p->Clear();
      }
    } release{held};
    // Bindings are evaluated in order, each value before its holder's place.
    for (auto &[holder, value] : Binds) {
      TValue v;
      value->Eval(AEx, v);
      TValue *p = holder->Ref(AEx);
      *p = std::move(v);
      if (Release)
        held.push_back(p);
    }
    if (Body)
      AEx.Step(Body);
  }
};

} // namespace

namespace PasNodesImpl {

const std::vector<TStmt *> *SilentBlockStmts(TStmt *AStmt)
{
  // Only a block marked Silent with at least one statement yields its list; every other statement
  // yields null.
  if (auto *b = dynamic_cast<TBlockNode *>(AStmt); b && b->Silent && !b->Stmts.empty())
    return &b->Stmts;
  return nullptr;
}

} // namespace PasNodesImpl

namespace PasNodes {

TStmt *With(TProgramData &AP, const TSourcePos &APos, std::vector<std::pair<TExpr *, TExpr *>> ABinds,
            TStmt *ABody, bool ARelease)
{
  return New<TWithNode>(AP, APos, nullptr, std::move(ABinds), ABody, ARelease);
}

TStmt *Block(TProgramData &AP, const TSourcePos &APos, std::vector<TStmt *> AStmts)
{
  // Blocks built here are always marked Silent, so BlockStatements sees through them.
  TStmt *b = New<TBlockNode>(AP, APos, nullptr, std::move(AStmts));
  b->Silent = true;
  return b;
}

const std::vector<TStmt *> *BlockStatements(TStmt *AStmt)
{
  return SilentBlockStmts(AStmt);
}

TStmt *ExprStmt(TProgramData &AP, TExpr *AExpr)
{
  // A call that CallStmt turns into its own statement node is used directly; any other expression
  // is evaluated and discarded.
  if (TStmt *call = CallStmt(AP, AExpr))
    return call;
  return New<TExprStmtNode>(AP, AExpr->Pos, nullptr, AExpr);
}

TStmt *Assign(TProgramData &AP, const TSourcePos &APos, TExpr *ATarget, TExpr *AValue)
{
  // The choice runs from most to least specific. A string index becomes a character store, and an
  // ordinal, Boolean or Float array element a typed element store. An Integer or Float local gets
  // a fused arithmetic, copy or typed store, and other Integer or Float places get whatever
  // NewForPlace builds. Object and procedural targets get a call or object store, and anything
  // else the general TAssignNode.
  if (auto *si = dynamic_cast<TStrIndexNode *>(ATarget))
    return New<TAssignCharNode>(AP, APos, nullptr, si, AValue);
  const TTypeKind k = ATarget->Type->Kind;
  if (auto *e = dynamic_cast<TIndexNode *>(ATarget)) {
    if (k == TTypeKind::Int || k == TTypeKind::Enum)
      return New<TAssignElemInt>(AP, APos, nullptr, e, AValue);
    if (k == TTypeKind::Bool)
      return New<TAssignElemBool>(AP, APos, nullptr, e, AValue);
    if (k == TTypeKind::Float)
      return New<TAssignElemFloat>(AP, APos, nullptr, e, AValue);
  }
  if (k == TTypeKind::Int || k == TTypeKind::Float) {
    if (auto *lv = dynamic_cast<TVarNode<TLocLocal> *>(ATarget)) {
      // For x := a + b with x and the expression of the same kind, the arithmetic node writes
      // straight into x's slot.
      if (auto *arith = dynamic_cast<TArithExpr *>(AValue); arith && AValue->Type->Kind == k)
        return arith->AssignToLocal(AP, APos, lv->L.Slot);
      if (auto *src = dynamic_cast<TVarNode<TLocLocal> *>(AValue))
        return New<TCopyLocal>(AP, APos, nullptr, lv->L.Slot, src->L.Slot);
      if (k == TTypeKind::Int)
        return New<TAssignIntLocal<TLocLocal>>(AP, APos, nullptr, lv->L, AValue);
      return New<TAssignFloatLocal<TLocLocal>>(AP, APos, nullptr, lv->L, AValue);
    }
    // NewForPlace may return null for a place it has no node for, which falls through to the later
    // choices.
    TStmt *store = k == TTypeKind::Int ? NewForPlace<TAssignIntLocal>(AP, APos, ATarget, AValue)
                                       : NewForPlace<TAssignFloatLocal>(AP, APos, ATarget, AValue);
    if (store)
      return store;
  }
  if (k == TTypeKind::Class || k == TTypeKind::Proc) {
    if (TStmt *call = AssignCallObject(AP, APos, ATarget, AValue))
      return call;
  }
  if (k == TTypeKind::Class || k == TTypeKind::Interface || k == TTypeKind::Proc)
    if (TStmt *store = NewForPlace<TAssignObject>(AP, APos, ATarget, AValue))
      return store;
  return New<TAssignNode>(AP, APos, nullptr, ATarget, AValue);
}

TStmt *CompoundAssign(TProgramData &AP, const TSourcePos &APos, TBinOp AOp, TExpr *ATarget, TExpr *AValue)
{
  return New<TCompoundNode>(AP, APos, nullptr, AOp, ATarget, AValue);
}

TStmt *AppendAssign(TProgramData &AP, const TSourcePos &APos, TExpr *ATarget, std::vector<TExpr *> AParts)
{
  return New<TAppendNode>(AP, APos, nullptr, ATarget, std::move(AParts));
}

TStmt *If(TProgramData &AP, const TSourcePos &APos, TExpr *ACond, TStmt *AThen, TStmt *AElse)
{
  // A Boolean arithmetic condition builds its own if node; any other condition goes through
  // TCondAny.
  if (auto *arith = dynamic_cast<TArithExpr *>(ACond); arith && ACond->Type->Kind == TTypeKind::Bool)
    return arith->IfThen(AP, APos, AThen, AElse);
  return New<TIfNode<TCondAny>>(AP, APos, nullptr, TCondAny{ACond}, AThen, AElse);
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
  // A Char loop variable always uses the general place so it can hold one-letter strings; local
  // and global variables get their slot types.
  if (AVar->Type->Kind == TTypeKind::Char)
    return New<TForNode<TLocAny, true>>(AP, APos, nullptr, TLocAny{AVar}, AFrom, ATo, ADown, ABody);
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

} // namespace PasNodes
