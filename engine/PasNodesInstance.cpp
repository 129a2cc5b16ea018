#include "engine/PasNodesImpl.h"

#include <utility>

// The lifecycle of a script object: the checks of a reference, the overrides called around
// construction and destruction, and the release of what it holds.

namespace PasNodesImpl {

void NoInstance(TExec &AEx, const TInstance *AInst, const TSourcePos &APos)
{
  if (!AInst)
    AEx.Fail(APos, QStringLiteral("Object not instantiated"));
  AEx.Fail(APos, QStringLiteral("Object already destroyed"));
}

void CallOverride(TExec &AEx, TInstance *AInst, const TRoutine *ABase, const TSourcePos &APos)
{
  if (!ABase || AInst->Destroyed)
    return;
  const auto &vmt = AInst->Class->Vmt;
  const size_t slot = size_t(ABase->VmtIndex);
  if (slot < vmt.size() && vmt[slot] != ABase && AInst->Class->InheritsFrom(ABase->Owner)) {
    TValue res;
    TRef keep(AInst);
    PasNodes::Invoke(AEx, vmt[slot], nullptr, 0, AInst, res, APos);
  }
}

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
  for (TValue &f : AInst->Fields()) {
    TValue old;
    std::swap(old.R, f.R);
    old.S.swap(f.S);
    f.I = 0;
  }
}

} // namespace PasNodesImpl
