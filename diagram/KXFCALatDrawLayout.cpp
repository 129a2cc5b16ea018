#include "diagram/KXFCALatDraw.h"

#include "diagram/KXFCALatDrawPage.h"

#include <cstdint>
#include <deque>

namespace {

// Sums wrap as 32-bit integers do; the stored layout values are 32-bit.
int32_t WrapAdd(int32_t a, int32_t b)
{
  return int32_t(uint32_t(a) + uint32_t(b));
}

// A concept's place in its level's order, as one number: the upper value, then the lower one.
struct TLevelKey {
  int64_t Key;
  TKXConcept *Concept;
};

TLevelKey LevelKey(TKXConcept *C)
{
  return {int64_t(C->UpperValue) * (int64_t(1) << 32) + (int64_t(C->LowerValue) - INT32_MIN), C};
}

// The in-place quicksort whose tie order the layout depends on: middle pivot taken before
// partitioning, equal keys exchanged, recursion on the left part and a loop on the right. The
// keys sit beside the concepts, so comparing reads no concept.
void QuickSortLevel(std::vector<TLevelKey> &AList, int lo, int hi)
{
  int i;
  do {
    i = lo;
    int j = hi;
    const int64_t pivot = AList[size_t(lo + (hi - lo) / 2)].Key;
    do {
      while (AList[size_t(i)].Key < pivot)
        ++i;
      while (AList[size_t(j)].Key > pivot)
        --j;
      if (i <= j) {
        if (i != j)
          std::swap(AList[size_t(i)], AList[size_t(j)]);
        ++i;
        --j;
      }
    } while (i <= j);
    if (lo < j)
      QuickSortLevel(AList, lo, j);
    lo = i;
  } while (i < hi);
}

} // namespace

void TLatticeDrawer::ClearLayoutInfo()
{
  if (!FConcepts)
    return;
  for (const auto &c : *FConcepts) {
    c->Level = 0;
    c->IndexOnLevel = 0;
    c->UpperValue = 0;
    c->LowerValue = 0;
  }
}

void TLatticeDrawer::UpdateCoordsBounds(float ax, float ay)
{
  if (!FConcepts)
    return;
  ++FPictureVersion;
  for (const auto &c : *FConcepts) {
    if (c->x > ax)
      c->x = ax;
    if (c->x < 0)
      c->x = 0;
    if (c->y > ay)
      c->y = ay;
    if (c->y < 0)
      c->y = 0;
  }
}

void TLatticeDrawer::GenLayoutSimple()
{
  if (!FRootConcept || !FConcepts)
    return;
  ++FPictureVersion;
  ClearLayoutInfo();

  FRootConcept->Level = 0;
  int maxLevel = 0;
  std::deque<TKXConcept *> queue{FRootConcept};
  while (!queue.empty()) {
    TKXConcept *C = queue.front();
    queue.pop_front();
    for (TKXConcept *D : C->Children)
      if (D->Level < C->Level + 1) {
        D->Level = C->Level + 1;
        maxLevel = std::max(maxLevel, D->Level);
        queue.push_back(D);
      }
  }
  const int L = maxLevel + 1;

  std::vector<std::vector<TKXConcept *>> levels(static_cast<size_t>(L));
  const double xRange = XRange(), yRange = YRange();
  const int64_t e = int64_t(RoundHalfEven(yRange / (2.0 * L)));
  for (const auto &c : *FConcepts) {
    auto &list = levels[size_t(c->Level)];
    c->IndexOnLevel = int32_t(list.size());
    list.push_back(c.get());
    c->y = float(e + 2 * e * c->Level);
  }

  std::vector<TLevelKey> keys;
  for (int j = 1; j < L; ++j) {
    auto &list = levels[size_t(j)];
    for (TKXConcept *C : list) {
      int32_t sum = 0;
      for (const TKXConcept *P : C->Parents)
        sum = WrapAdd(sum, P->IndexOnLevel);
      C->UpperValue = sum;
    }
    for (TKXConcept *C : list)
      for (TKXConcept *D : C->Children)
        D->UpperValue = WrapAdd(D->UpperValue, C->UpperValue);
    for (TKXConcept *C : list) {
      int32_t sum = 0;
      for (const TKXConcept *D : C->Children)
        sum = WrapAdd(sum, D->UpperValue);
      C->LowerValue = sum;
    }
    if (list.size() > 1) {
      keys.clear();
      for (TKXConcept *C : list)
        keys.push_back(LevelKey(C));
      QuickSortLevel(keys, 0, int(keys.size()) - 1);
      for (size_t p = 0; p < list.size(); ++p)
        list[p] = keys[p].Concept;
    }
    for (size_t p = 0; p < list.size(); ++p)
      list[p]->IndexOnLevel = int32_t(p);
  }

  const double shift = xRange / 30;
  for (const auto &c : *FConcepts) {
    const double n = double(levels[size_t(c->Level)].size());
    const double s = c->Level % 2 ? shift : -shift;
    c->x = float(RoundHalfEven(xRange / (2 * n) + xRange * c->IndexOnLevel / n) + s);
  }
  UpdateCoordsBounds(XRange(), YRange());
}

void TLatticeDrawer::GenLayoutByScript(ILatticeLayoutScript &ADMDWS, const QString &AScript)
{
  // Every way out counts as a change: a failed script may have moved concepts before it stopped.
  struct TChanged {
    uint64_t &Version;
    ~TChanged() { ++Version; }
  } changed{FPictureVersion};
  ADMDWS.SetLayoutData(FLattice, FConcepts, SelectedConcept(), XRange(), YRange());
  ClearLayoutInfo();
  ADMDWS.PrepareForExecution();
  try {
    ADMDWS.ExecuteScript(AScript);
  } catch (...) {
    ADMDWS.FinalizeAfterExecution();
    throw;
  }
  ADMDWS.FinalizeAfterExecution();
}
