/*
 * Bounds-checked access to an artifact's parent and child lists by index.
 */
#include "services/KXAABase.h"

namespace {

// The index must be below both the kept count and the list's real size; with a count of 3 and two
// entries, index 2 gives null.
TAABase *At(const TAAList &AList, int ACount, int AInd)
{
  return AInd >= 0 && AInd < ACount && size_t(AInd) < AList.size() ? AList[size_t(AInd)] : nullptr;
}

} // namespace

TAABase *TAABase::GetParentByInd(int AInd) const
{
  return At(FAAParents, FAAParentsCount, AInd);
}

TAABase *TAABase::GetChildByInd(int AInd) const
{
  return At(FAAChildren, FAAChildrenCount, AInd);
}
