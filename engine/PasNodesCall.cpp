#include "engine/PasNodesActivation.h"

#include <exception>
#include <new>

using namespace PasNodesImpl;

namespace {

// The entry hook and stop checks, then the body, each statement checked as usual.
[[gnu::noinline]] void RunBodyChecked(TExec &AEx, const TRoutine *AR)
{
  AEx.OnCall(AR, true);
  TLoopBody{AR->Body, AR->BodyStmts}.Run(AEx);
}

// Runs the body of a fast call in its frame AFrame, arguments and Self bound. The stop flags are
// read once on entry; when none is set, the first statement runs without a second look at them.
[[gnu::always_inline]] inline void RunFastBody(TExec &AEx, TValue *AFrame, const TRoutine *AR,
                                               const TSourcePos &ACallPos)
{
  TActivation act(AEx, AFrame, AR, ACallPos, TActivation::TUnchecked{});
  if (AEx.Flags.load(std::memory_order_relaxed)) [[unlikely]]
    RunBodyChecked(AEx, AR);
  else
    TLoopBody{AR->Body, AR->BodyStmts}.RunEntered(AEx);
  if (AEx.Flags.load(std::memory_order_relaxed))
    AEx.OnCall(AR, false);
}

// Whether every slot of AR's frame is a parameter passed by value, a variable or the result of
// type Integer, enumeration, Boolean or Float (nothing hidden, boxed or captured).
bool ScalarSlotsOnly(const TRoutine *AR)
{
  if (AR->SelfSlot >= 0 || AR->EnvSlot >= 0 || !AR->BoxedSlots.empty() || !AR->InitSlots.empty())
    return false;
  for (const TParamDef &p : AR->Params)
    if (p.ByRef())
      return false;
  std::vector<bool> seen(size_t(std::max(AR->FrameSize, 0)), false);
  for (const TLocalInfo &l : AR->Locals) {
    if (l.Slot < 0 || l.Slot >= AR->FrameSize || l.Boxed || !l.Type)
      return false;
    switch (l.Type->Kind) {
    case TTypeKind::Int:
    case TTypeKind::Enum:
    case TTypeKind::Bool:
    case TTypeKind::Float: break;
    default: return false;
    }
    seen[size_t(l.Slot)] = true;
  }
  return std::find(seen.begin(), seen.end(), false) == seen.end();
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
  if (AP.Type->IsValueAggregate() && AP.Mode == TParamMode::Value) {
    TValue v;
    AArg->Eval(AEx, v);
    StoreValue(ASlot, std::move(v), AP.Type);
    return;
  }
  AArg->Eval(AEx, ASlot); // the slot of a new frame is clear, like a fresh value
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
    int64_t classSelf = 0; // a class method's class
    const TRoutine *target = R;
    if (NewClass && NewClass->IsRecord) {
      TValue rec;
      AEx.InitAggregate(rec, NewClass->Type);
      selfRef = std::move(rec.R);
    } else if (NewClass) {
      TClassInfo *cls = NewClass;
      if (Self) {
        cls = reinterpret_cast<TClassInfo *>(intptr_t(Self->EvalInt(AEx)));
        if (!cls)
          AEx.Fail(Pos, QStringLiteral("Class reference is nil"));
        if (Virtual && R->VmtIndex >= 0)
          target = cls->Vmt[size_t(R->VmtIndex)];
      }
      if (cls->IsForward)
        AEx.Fail(Pos, QStringLiteral("Class \"%1\" is not defined").arg(cls->Name));
      selfRef = AEx.NewInstance(cls);
      inst = selfRef.As<TInstance>();
      // a constructor that raises destroys its object and lets the exception go on
      try {
        auto result = Invoke(AEx, target, selfRef, inst, AGet);
        CallOverride(AEx, inst, AEx.Prog.AfterConstruction, Pos);
        return result;
      } catch (const TScriptThrow &) {
        if (!inst->Destroyed)
          DestroyAfterFailure(AEx, inst);
        throw;
      }
    } else if (Self && R->Owner && R->Owner->IsInterface) {
      TValue tmp;
      auto *ref = ValueAt(AEx, Self, tmp)->R.As<TIntfObj>();
      if (!ref)
        AEx.Fail(Pos, QStringLiteral("Interface is nil"));
      selfRef = ref->Obj;
      inst = CheckedInstance(AEx, selfRef, Pos);
      target = (*ref->Table)[size_t(R->VmtIndex)];
    } else if (Self && R->IsClassMethod) {
      classSelf = Self->EvalInt(AEx);
      if (!classSelf)
        AEx.Fail(Pos, QStringLiteral("Class reference is nil"));
      if (Virtual && R->VmtIndex >= 0)
        target = reinterpret_cast<TClassInfo *>(intptr_t(classSelf))->Vmt[size_t(R->VmtIndex)];
    } else if (Self && R->Owner && R->Owner->IsRecord) {
      // a record method works on the record itself: records are changed in place, never moved
      TValue tmp;
      selfRef = ValueAt(AEx, Self, tmp)->R;
      if (!selfRef)
        AEx.Fail(Pos, QStringLiteral("Record not initialized"));
    } else if (Self) {
      TValue tmp;
      selfRef = ValueAt(AEx, Self, tmp)->R;
      inst = CheckedInstance(AEx, selfRef, Pos);
      if (Virtual && R->VmtIndex >= 0)
        target = inst->Class->Vmt[size_t(R->VmtIndex)];
      if (target->IsDestructor && Virtual) // not an inherited destructor
        CallOverride(AEx, inst, AEx.Prog.BeforeDestruction, Pos);
    }
    return Invoke(AEx, target, std::move(selfRef), inst, AGet, classSelf);
  }

  void DestroyAfterFailure(TExec &AEx, TInstance *AInst)
  {
    TRef keep(AInst);
    for (TRoutine *r : AInst->Class->Vmt)
      if (r->IsDestructor && r->Body) {
        TValue res;
        PasNodes::Invoke(AEx, r, nullptr, 0, AInst, res, Pos);
        break;
      }
    ReleaseInstance(AEx, AInst);
  }

  // Runs ATarget for a resolved self: binds the arguments, calls, and hands the result to AGet.
  template <class TGet>
  auto Invoke(TExec &AEx, const TRoutine *target, TRef selfRef, TInstance *inst, TGet &AGet,
              int64_t classSelf = 0)
  {
    if (target->IsAbstract && !target->Body && !target->Native)
      AEx.Fail(Pos, QStringLiteral("Method \"%1\" is abstract").arg(target->QualifiedName()),
               QStringLiteral("EAbstractError"));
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
        arr.As<TArrayObj>()->Get(size_t(k), box->V);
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
      return AGet(AEx, f[Args.size()], selfRef); // a constructor's result is selfRef
    }
    if (target->Level > 1) {
      TValue *link = AEx.FP;
      for (int d = 0; d < LinkWalk; ++d)
        link = link[0].P;
      f[0].P = link;
    }
    if (target->SelfSlot >= 0 && target->IsClassMethod)
      f[target->SelfSlot].I = classSelf;
    else if (target->SelfSlot >= 0)
      f[target->SelfSlot].R = selfRef;
    for (const auto &init : target->InitSlots)
      AEx.InitAggregate(f[init.first], init.second);
    BoxSlots(f, target);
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
      if (box && k < arr->Size())
        arr->Set(k, box->V);
    }
  }

  void Eval(TExec &AEx, TValue &AOut) override
  {
    // the result slot is cleared with its frame, so the value is moved out
    Call(AEx, [&](TExec &, TValue &ARes, TRef &ASelf) {
      if (NewClass) {
        AOut.R = ASelf;
        return 0;
      }
      MoveAll(AOut, ARes);
      return 0;
    });
  }
  int64_t EvalInt(TExec &AEx) override
  {
    return Call(AEx, [](TExec &, TValue &ARes, TRef &) { return ARes.I; });
  }
  bool EvalBool(TExec &AEx) override
  {
    return Call(AEx, [](TExec &, TValue &ARes, TRef &) { return ARes.I != 0; });
  }
  double EvalFloat(TExec &AEx) override
  {
    return Call(AEx, [](TExec &, TValue &ARes, TRef &) { return ARes.F; });
  }
  QString EvalStr(TExec &AEx) override
  {
    return Call(AEx, [](TExec &, TValue &ARes, TRef &) { return std::move(ARes.S); });
  }
};

// How a fast call binds one argument: scalars by their kind, a local variable of the caller read
// in place; anything else through BindArg.
enum class TBindOp : uint8_t { Int, IntLocal, Float, FloatLocal, Bool, Str, StrLocal, ValueLocal, Other };

struct TBind {
  TExpr *Arg;
  int Slot; // the parameter's slot in the new frame
  TBindOp Op;
  int Src; // the caller's slot, for the Local kinds
};

TBind BindFor(const TParamDef &AP, TExpr *AArg)
{
  auto *local = dynamic_cast<TVarNode<TLocLocal> *>(AArg);
  const int src = local ? local->L.Slot : -1;
  switch (AP.Type->Kind) {
  case TTypeKind::Int:
  case TTypeKind::Enum: return {AArg, AP.Slot, local ? TBindOp::IntLocal : TBindOp::Int, src};
  case TTypeKind::Float: return {AArg, AP.Slot, local ? TBindOp::FloatLocal : TBindOp::Float, src};
  case TTypeKind::Bool: return {AArg, AP.Slot, TBindOp::Bool, -1};
  case TTypeKind::Str:
  case TTypeKind::Char: return {AArg, AP.Slot, local ? TBindOp::StrLocal : TBindOp::Str, src};
  default:
    // what the variable's Eval gives; a record or static array passed by value is copied instead
    if (local && !(AP.Type->IsValueAggregate() && AP.Mode == TParamMode::Value))
      return {AArg, AP.Slot, TBindOp::ValueLocal, src};
    return {AArg, AP.Slot, TBindOp::Other, -1};
  }
}

// The arguments of a call whose parameters are all passed by value, bound by their kinds.
struct TFastArgs {
  std::vector<TExpr *> Args;
  std::vector<TBind> Binds; // one per argument, read without chasing pointers
  TFastArgs(const TRoutine *AR, std::vector<TExpr *> AArgs) : Args(std::move(AArgs))
  {
    for (size_t i = 0; i < Args.size(); ++i)
      Binds.push_back(BindFor(AR->Params[i], Args[i]));
  }

  // Evaluates the arguments into the parameter slots of AFrame, which is not active yet: a
  // local of the caller is still at AEx.FP.
  [[gnu::always_inline]] void BindArgs(TExec &AEx, const TRoutine *ATarget, TValue *AFrame)
  {
    const TBind *b = Binds.data(), *end = b + Binds.size();
    for (; b != end; ++b) {
      TValue &slot = AFrame[b->Slot];
      // Integers first, without the jump table: most arguments are
      if (b->Op == TBindOp::IntLocal) {
        slot.I = AEx.FP[b->Src].I;
        continue;
      }
      if (b->Op == TBindOp::Int) {
        slot.I = b->Arg->EvalInt(AEx);
        continue;
      }
      switch (b->Op) {
      case TBindOp::IntLocal:
      case TBindOp::Int: break;
      case TBindOp::FloatLocal: slot.F = AEx.FP[b->Src].F; break;
      case TBindOp::Float: slot.F = b->Arg->EvalFloat(AEx); break;
      case TBindOp::Bool: slot.I = b->Arg->EvalBool(AEx); break;
      case TBindOp::Str: slot.S = b->Arg->EvalStr(AEx); break;
      case TBindOp::StrLocal: slot.S = AEx.FP[b->Src].S; break;
      case TBindOp::ValueLocal: CopyAll(slot, AEx.FP[b->Src]); break;
      case TBindOp::Other: BindArg(AEx, slot, ATarget->Params[size_t(b - Binds.data())], b->Arg); break;
      }
    }
  }
};

// A call of a plain routine whose parameters are all passed by value: the common case of
// recursive and helper functions and of methods, bound without the general argument machinery.
struct TFastCallNode : TExpr, TFastArgs {
  TRoutine *R;
  TExpr *Self;
  bool Virtual;
  TFastCallNode(TRoutine *AR, std::vector<TExpr *> AArgs, TExpr *ASelf, bool AVirtual)
    : TFastArgs(AR, std::move(AArgs)), R(AR), Self(ASelf), Virtual(AVirtual)
  {
    if (auto *l = dynamic_cast<TVarNode<TLocLocal> *>(ASelf)) {
      SelfAt = TSelfAt::Local;
      SelfVar = l->L.Slot;
    } else if (auto *g = dynamic_cast<TVarNode<TLocGlobal> *>(ASelf)) {
      SelfAt = TSelfAt::Global;
      SelfVar = g->L.Slot;
    } else if (auto *fv = dynamic_cast<TLocalFieldNode *>(ASelf)) {
      SelfAt = TSelfAt::LocalField;
      SelfField = fv;
    }
  }

  enum TSelfKind { NoSelf, ObjectSelf, RecordSelf, InterfaceSelf } SelfKind = NoSelf;
  TCallNode *General = nullptr; // interface calls: for a method that is not a script routine
  // Where an object Self is when it is a local, a global or a field of a local's object: read in
  // place, without a call through its node.
  enum class TSelfAt : uint8_t { Other, Local, Global, LocalField } SelfAt = TSelfAt::Other;
  int SelfVar = -1;
  TLocalFieldNode *SelfField = nullptr;

  // A plain routine of ours (no self, no aggregate locals, no boxes, a body) is called on the
  // shortest path once a first call has seen it; PlainBody is the body that was checked.
  TStmt *PlainBody = nullptr;
  bool ScalarFrame = false; // its frame holds scalars only (ScalarSlotsOnly)

  template <class TGet>
  auto RunPlain(TExec &AEx, TGet &AGet)
  {
    if (ScalarFrame)
      return RunPlainIn<TScalarFrameGuard>(AEx, AGet);
    return RunPlainIn<TFrameGuard>(AEx, AGet);
  }
  template <class TGuard, class TGet>
  [[gnu::always_inline]] auto RunPlainIn(TExec &AEx, TGet &AGet)
  {
    TGuard frame(AEx, R->FrameSize);
    TValue *f = frame.Base;
    BindArgs(AEx, R, f);
    RunFastBody(AEx, f, R, Pos);
    return AGet(f[R->ResultSlot]);
  }

  // The object or record Self stands for, when it is not in a variable the node reads in place.
  [[gnu::noinline]] TRef OtherSelf(TExec &AEx)
  {
    TValue tmp;
    if (SelfKind == RecordSelf)
      return ValueAt(AEx, Self, tmp)->R;
    return Address(AEx, Self, tmp)->R;
  }

  template <class TGet>
  [[gnu::always_inline]] auto Call(TExec &AEx, TGet &&AGet)
  {
    if (PlainBody && PlainBody == R->Body)
      return RunPlain(AEx, AGet);
    if (SelfKind == InterfaceSelf)
      return CallInterface(AEx, AGet);
    if (SelfKind == NoSelf)
      return Run(AEx, R, nullptr, AGet);
    const TRef *self;
    switch (SelfAt) {
    case TSelfAt::Local: self = &AEx.FP[SelfVar].R; break;
    case TSelfAt::Global: self = &AEx.Globals[SelfVar].R; break;
    case TSelfAt::LocalField: self = &SelfField->At(AEx).R; break;
    default: return CallOther(AEx, AGet);
    }
    return CallOn(AEx, *self, AGet);
  }

  // Self when it is not in a variable the node reads in place.
  template <class TGet>
  [[gnu::noinline]] auto CallOther(TExec &AEx, TGet &AGet)
  {
    const TRef self = OtherSelf(AEx);
    return CallOn(AEx, self, AGet);
  }

  template <class TGet>
  [[gnu::always_inline]] auto CallOn(TExec &AEx, const TRef &ASelf, TGet &AGet)
  {
    const TRoutine *r = R;
    const TRef *self = &ASelf;
    if (SelfKind == RecordSelf) {
      // a record method works on the record itself: records are changed in place, never moved
      if (!*self)
        AEx.Fail(Pos, QStringLiteral("Record not initialized"));
    } else {
      TInstance *inst = CheckedInstance(AEx, *self, Pos);
      if (Virtual)
        r = inst->Class->Vmt[size_t(R->VmtIndex)];
    }
    return Run(AEx, r, self, AGet);
  }

  template <class TGet>
  [[gnu::noinline]] auto CallInterface(TExec &AEx, TGet &AGet)
  {
    // an interface in a local or a global is read in place; its object goes into the new frame
    // before anything else runs, so no temporary reference is needed
    if (SelfAt == TSelfAt::Local || SelfAt == TSelfAt::Global) {
      const TValue &v = SelfAt == TSelfAt::Local ? AEx.FP[SelfVar] : AEx.Globals[SelfVar];
      return CallOnInterface(AEx, v.R.As<TIntfObj>(), AGet);
    }
    TValue tmp;
    return CallOnInterface(AEx, ValueAt(AEx, Self, tmp)->R.As<TIntfObj>(), AGet);
  }

  template <class TGet>
  [[gnu::always_inline]] auto CallOnInterface(TExec &AEx, const TIntfObj *ARef, TGet &AGet)
  {
    if (!ARef)
      AEx.Fail(Pos, QStringLiteral("Interface is nil"));
    TInstance *inst = CheckedInstance(AEx, ARef->Obj, Pos);
    const TRoutine *r = (*ARef->Table)[size_t(R->VmtIndex)];
    if (r->Native || !r->Body)
      return CallGeneral(AEx, r, ARef->Obj, inst, AGet);
    return Run(AEx, r, &ARef->Obj, AGet);
  }

  // Runs r with Self (null when r has no Self slot) copied into its frame before the arguments
  // are bound: a value Self is read from may change while they are.
  template <class TGet>
  [[gnu::always_inline]] auto Run(TExec &AEx, const TRoutine *r, const TRef *ASelf, TGet &AGet)
  {
    if (!r->PlainFrame)
      return RunFull(AEx, r, ASelf, AGet);
    TFrameGuard frame(AEx, r->FrameSize);
    TValue *f = frame.Base;
    if (r->SelfSlot >= 0)
      f[r->SelfSlot].R = *ASelf;
    BindArgs(AEx, r, f);
    if (r == R && SelfKind == NoSelf && PlainBody != r->Body) {
      PlainBody = r->Body;
      ScalarFrame = ScalarSlotsOnly(r);
    }
    RunFastBody(AEx, f, r, Pos);
    return AGet(f[r->ResultSlot]);
  }

  // Kept out of the fast path, whose size decides what the compiler inlines there.
  template <class TGet>
  [[gnu::noinline]] auto CallGeneral(TExec &AEx, const TRoutine *ATarget, TRef ASelf, TInstance *AInst,
                                     TGet &AGet)
  {
    auto get = [&](TExec &, TValue &ARes, TRef &) { return AGet(ARes); };
    return General->Invoke(AEx, ATarget, std::move(ASelf), AInst, get);
  }

  // A target that is abstract, has no body yet, or needs aggregate locals or boxes set up.
  template <class TGet>
  [[gnu::noinline]] auto RunFull(TExec &AEx, const TRoutine *ATarget, const TRef *ASelf, TGet &AGet)
  {
    if (ATarget->IsAbstract && !ATarget->Body)
      AEx.Fail(Pos, QStringLiteral("Method \"%1\" is abstract").arg(ATarget->QualifiedName()),
               QStringLiteral("EAbstractError"));
    TFrameGuard frame(AEx, ATarget->FrameSize);
    TValue *f = frame.Base;
    if (ATarget->SelfSlot >= 0)
      f[ATarget->SelfSlot].R = *ASelf;
    BindArgs(AEx, ATarget, f);
    for (const auto &init : ATarget->InitSlots)
      AEx.InitAggregate(f[init.first], init.second);
    BoxSlots(f, ATarget);
    {
      TActivation act(AEx, f, ATarget, Pos);
      if (!ATarget->Body)
        AEx.Fail(Pos, QStringLiteral("Routine \"%1\" has no body").arg(ATarget->QualifiedName()));
      AEx.Step(ATarget->Body);
      if (AEx.Flags.load(std::memory_order_relaxed))
        AEx.OnCall(ATarget, false);
    }
    return AGet(f[ATarget->ResultSlot]);
  }
  void Eval(TExec &AEx, TValue &AOut) override
  {
    if (R->ResultSlot < 0) {
      Call(AEx, [](TValue &) { return 0; });
      return;
    }
    Call(AEx, [&](TValue &ARes) {
      MoveAll(AOut, ARes);
      return 0;
    });
  }
  int64_t EvalInt(TExec &AEx) override
  {
    return Call(AEx, [](TValue &ARes) { return ARes.I; });
  }
  bool EvalBool(TExec &AEx) override
  {
    return Call(AEx, [](TValue &ARes) { return ARes.I != 0; });
  }
  double EvalFloat(TExec &AEx) override
  {
    return Call(AEx, [](TValue &ARes) { return ARes.F; });
  }
  QString EvalStr(TExec &AEx) override
  {
    return Call(AEx, [](TValue &ARes) { return std::move(ARes.S); });
  }
};

// A call of a TFastCallNode as a statement: the result, if any, is dropped with the frame.
struct TFastCallStmt : TStmt {
  TFastCallNode *Call;
  explicit TFastCallStmt(TFastCallNode *ACall) : Call(ACall) {}
  void Exec(TExec &AEx) override
  {
    Call->Call(AEx, [](TValue &) { return 0; });
  }
};

// A constructor called on a class named in the source (TNode.Create(...)) whose parameters are
// all passed by value: the object is made and the body run without the general call's set-up.
// Anything else (a frame that needs set-up, a body not checked yet, a class not defined) goes
// the general way.
struct TFastNewNode : TExpr, TFastArgs {
  TRoutine *R;
  TClassInfo *Class;
  TCallNode *General;
  TFastNewNode(TRoutine *AR, std::vector<TExpr *> AArgs, TClassInfo *AClass, TCallNode *AGeneral)
    : TFastArgs(AR, std::move(AArgs)), R(AR), Class(AClass), General(AGeneral)
  {}
  void Eval(TExec &AEx, TValue &AOut) override
  {
    const TRoutine *r = R;
    if (!r->PlainFrame || Class->IsForward) {
      General->Eval(AEx, AOut);
      return;
    }
    TRef obj = AEx.NewInstance(Class);
    auto *inst = obj.As<TInstance>();
    // a constructor that raises destroys its object and lets the exception go on
    try {
      {
        TFrameGuard frame(AEx, r->FrameSize);
        TValue *f = frame.Base;
        BindArgs(AEx, r, f);
        f[r->SelfSlot].R = obj;
        RunFastBody(AEx, f, r, Pos);
      }
      CallOverride(AEx, inst, AEx.Prog.AfterConstruction, Pos);
    } catch (const TScriptThrow &) {
      if (!inst->Destroyed)
        General->DestroyAfterFailure(AEx, inst);
      throw;
    }
    AOut.R = std::move(obj);
  }
};

// An object reference a fast call returns, stored into a local, a global or a field of a
// local's object: the result moves from the callee's frame to the target, with no temporary.
template <class TLoc>
struct TAssignCallObject : TStmt {
  TLoc L;
  TFastCallNode *Call;
  TAssignCallObject(TLoc AL, TFastCallNode *ACall) : L(AL), Call(ACall) {}
  void Exec(TExec &AEx) override
  {
    // the target is found after the call, as for any assignment, with the caller's frame back
    Call->Call(AEx, [&](TValue &ARes) {
      TValue *d = L.Get(AEx);
      d->I = ARes.I;
      d->R = std::move(ARes.R);
      d->K = ARes.K;
      return 0;
    });
    AEx.KeepAlive.Reset();
  }
};

} // namespace

namespace PasNodesImpl {

TStmt *CallStmt(TProgramData &AP, TExpr *AExpr)
{
  if (auto *call = dynamic_cast<TFastCallNode *>(AExpr))
    return New<TFastCallStmt>(AP, AExpr->Pos, nullptr, call);
  return nullptr;
}

TStmt *AssignCallObject(TProgramData &AP, const TSourcePos &APos, TExpr *ATarget, TExpr *AValue)
{
  auto *call = dynamic_cast<TFastCallNode *>(AValue);
  if (!call || call->R->ResultSlot < 0)
    return nullptr;
  return NewForPlace<TAssignCallObject>(AP, APos, ATarget, call);
}

void BoxSlotsOf(TValue *AFrame, const TRoutine *AR)
{
  for (int slot : AR->BoxedSlots) {
    auto *box = new TBox;
    CopyAll(box->V, AFrame[slot]);
    AFrame[slot].Clear();
    AFrame[slot].R = TRef(box);
  }
}

} // namespace PasNodesImpl

namespace PasNodes {

TExpr *Call(TProgramData &AP, const TSourcePos &APos, TRoutine *ARoutine, std::vector<TExpr *> AArgs,
            TExpr *ASelf, bool AVirtual, TClassInfo *ANewClass, int ALinkWalk)
{
  TPasType *type = ANewClass ? ANewClass->Type : ARoutine->Result;
  bool fast = !ANewClass && !ARoutine->Native && !ARoutine->IsExternal && !ARoutine->IsClassMethod &&
              ARoutine->Level == 1 &&
              !ARoutine->IsConstructor && !ARoutine->IsDestructor &&
              (ASelf != nullptr) == (ARoutine->SelfSlot >= 0) && AArgs.size() == ARoutine->Params.size();
  for (const TParamDef &p : ARoutine->Params)
    fast = fast && !p.ByRef();
  const bool intf = ARoutine->Owner && ARoutine->Owner->IsInterface;
  if (fast) {
    auto *node = New<TFastCallNode>(AP, APos, type, ARoutine, AArgs, ASelf, AVirtual && ARoutine->VmtIndex >= 0);
    if (ASelf)
      node->SelfKind = intf                                           ? TFastCallNode::InterfaceSelf
                       : ARoutine->Owner && ARoutine->Owner->IsRecord ? TFastCallNode::RecordSelf
                                                                      : TFastCallNode::ObjectSelf;
    if (intf)
      node->General = New<TCallNode>(AP, APos, type, ARoutine, std::move(AArgs), ASelf, AVirtual, nullptr);
    return node;
  }
  bool fastNew = ANewClass && !ANewClass->IsRecord && !ASelf && ARoutine->IsConstructor && !ARoutine->Native &&
                 !ARoutine->IsExternal && ARoutine->Level == 1 && ARoutine->SelfSlot >= 0 &&
                 AArgs.size() == ARoutine->Params.size();
  for (const TParamDef &p : ARoutine->Params)
    fastNew = fastNew && !p.ByRef();
  if (fastNew) {
    auto *general = New<TCallNode>(AP, APos, type, ARoutine, AArgs, ASelf, AVirtual, ANewClass);
    return New<TFastNewNode>(AP, APos, type, ARoutine, std::move(AArgs), ANewClass, general);
  }
  auto *node = New<TCallNode>(AP, APos, type, ARoutine, std::move(AArgs), ASelf, AVirtual, ANewClass);
  node->LinkWalk = ALinkWalk;
  for (size_t i = 0; i < node->Args.size() && i < ARoutine->Params.size(); ++i)
    if (ARoutine->Params[i].ByRef() && dynamic_cast<TIndexNode *>(node->Args[i]) &&
        static_cast<TIndexNode *>(node->Args[i])->Arr->Type->Kind == TTypeKind::DynArray)
      node->Boxed.push_back(int(i));
  return node;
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
  if (ARoutine->SelfSlot >= 0 && ARoutine->IsClassMethod)
    f[ARoutine->SelfSlot].I = ClassSelf(ARoutine, ASelf);
  else if (ARoutine->SelfSlot >= 0 && ASelf)
    f[ARoutine->SelfSlot].R = TRef(ASelf);
  for (const auto &init : ARoutine->InitSlots)
    AEx.InitAggregate(f[init.first], init.second);
  BoxSlots(f, ARoutine);
  {
    TActivation act(AEx, f, ARoutine, APos);
    if (ARoutine->Body)
      AEx.Step(ARoutine->Body);
  }
  if (ARoutine->ResultSlot >= 0)
    CopyAll(AResult, f[ARoutine->ResultSlot]);
}

} // namespace PasNodes
