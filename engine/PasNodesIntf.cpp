/*
 * An interface value is a TIntfObj that holds an object reference, the object's method table for
 * that interface, and the run it was made in. Each wrapper adds one to the instance's IntfRefs
 * count. When a wrapper goes and the count falls to zero, a reference-counted live object is
 * queued on Released and the release flag is set, as long as the run is still going.
 * DestroyReleased later runs the object's destructor and releases it. The nodes convert an object
 * to an interface and back, and test whether an object supports an interface.
 */
#include "engine/PasNodesImpl.h"

using namespace PasNodesImpl;

TIntfObj::~TIntfObj()
{
  auto *inst = Obj.As<TInstance>();
  if (inst && --inst->IntfRefs == 0 && inst->Class->RefCounted && !inst->Destroyed && Ex && Ex->Running) {
    Ex->Released.push_back(Obj);
    Ex->Flags.fetch_or(TPasRunControl::FlagRelease, std::memory_order_relaxed);
  }
}

void TExec::DestroyReleased()
{
  // The flag is cleared first. A release caused by a destructor below pushes onto Released, which
  // this same loop still drains.
  Flags.fetch_and(~TPasRunControl::FlagRelease, std::memory_order_relaxed);
  while (!Released.empty()) {
    TRef obj = std::move(Released.back());
    Released.pop_back();
    auto *inst = obj.As<TInstance>();
    if (inst->Destroyed || inst->IntfRefs > 0) // taken as an interface again meanwhile
      continue;
    // Errors point at the current call's position, or at the class declaration when no call is
    // active.
    const TSourcePos pos = CallStack.empty() ? inst->Class->Pos : *CallStack.back().CallPos;
    // Only the first destructor in the VMT that has a body is run.
    for (TRoutine *r : inst->Class->Vmt)
      if (r->IsDestructor && r->Body) {
        TValue res;
        PasNodes::Invoke(*this, r, nullptr, 0, inst, res, pos);
        break;
      }
    ReleaseInstance(*this, inst);
  }
}

namespace {

// For an interface-typed expression, this unwraps the object. AHold keeps the object alive while
// the caller uses the raw pointer. A nil interface gives null.
TInstance *ObjectOf(TExec &AEx, TExpr *AE, TRef &AHold)
{
  TValue v;
  AE->Eval(AEx, v);
  if (AE->Type->Kind == TTypeKind::Interface) {
    auto *ref = v.R.As<TIntfObj>();
    AHold = ref ? ref->Obj : TRef();
  } else {
    AHold = std::move(v.R);
  }
  return AHold.As<TInstance>();
}

TRef MakeIntf(TExec &AEx, const TRef &AObj, const std::vector<TRoutine *> *ATable)
{
  auto *ref = new TIntfObj;
  TRef out(ref);
  ref->Obj = AObj;
  ref->Table = ATable;
  ref->Ex = &AEx;
  // Paired with the decrement in ~TIntfObj.
  ++AObj.As<TInstance>()->IntfRefs;
  return out;
}

struct TToIntfNode : TExpr {
  TExpr *E;
  bool Check;
  TToIntfNode(TExpr *AE, bool ACheck) : E(AE), Check(ACheck) {}
  void Eval(TExec &AEx, TValue &AOut) override
  {
    TRef obj;
    TInstance *inst = ObjectOf(AEx, E, obj);
    if (!inst) {
      AOut.R.Reset();
      return;
    }
    if (inst->Destroyed)
      AEx.Fail(Pos, QStringLiteral("Object already destroyed"));
    // The table is null when the class does not implement the target interface.
    const auto *table = inst->Class->InterfaceTable(Type->Class);
    if (!table) {
      if (Check)
        AEx.Fail(Pos, QStringLiteral("Interface \"%1\" not supported by \"%2\"")
                          .arg(Type->Class->Name, inst->Class->Name));
      AOut.R.Reset();
      return;
    }
    AOut.R = MakeIntf(AEx, obj, table);
  }
};

struct TIntfObjectNode : TExpr {
  TExpr *E;
  explicit TIntfObjectNode(TExpr *AE) : E(AE) {}
  void Eval(TExec &AEx, TValue &AOut) override
  {
    TValue v;
    E->Eval(AEx, v);
    auto *ref = v.R.As<TIntfObj>();
    AOut.R = ref ? ref->Obj : TRef();
  }
};

struct TSupportsNode : TExpr {
  TExpr *E;
  TClassInfo *Intf;
  TExpr *Out;
  TSupportsNode(TExpr *AE, TClassInfo *AIntf, TExpr *AOut) : E(AE), Intf(AIntf), Out(AOut) {}
  bool EvalBool(TExec &AEx) override
  {
    TRef obj;
    TInstance *inst = ObjectOf(AEx, E, obj);
    // A nil or destroyed object gives false without failing.
    const auto *table = inst && !inst->Destroyed ? inst->Class->InterfaceTable(Intf) : nullptr;
    // When there is an output variable, it receives the new interface, or nil when the object does
    // not support it.
    if (Out) {
      TRef value = table ? MakeIntf(AEx, obj, table) : TRef();
      Out->Ref(AEx)->R = std::move(value);
    }
    return table != nullptr;
  }
  int64_t EvalInt(TExec &AEx) override { return EvalBool(AEx); }
  void Eval(TExec &AEx, TValue &AOut) override { AOut.I = EvalBool(AEx); }
};

} // namespace

namespace PasNodes {

TExpr *ToIntf(TProgramData &AP, const TSourcePos &APos, TPasType *AType, TExpr *AE, bool ACheck)
{
  return New<TToIntfNode>(AP, APos, AType, AE, ACheck);
}

TExpr *IntfObject(TProgramData &AP, const TSourcePos &APos, TPasType *AObjType, TExpr *AIntf)
{
  return New<TIntfObjectNode>(AP, APos, AObjType, AIntf);
}

TExpr *Supports(TProgramData &AP, const TSourcePos &APos, TPasType *ABool, TExpr *AE, TClassInfo *AIntf,
                TExpr *AOut)
{
  return New<TSupportsNode>(AP, APos, ABool, AE, AIntf, AOut);
}

} // namespace PasNodes
