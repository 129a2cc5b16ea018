#include "diagram/KXFCALatDraw.h"

#include "diagram/KXFCALatDrawPage.h"

#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cstdint>
#include <deque>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

using namespace LatDraw;

namespace {

// Sums wrap as 32-bit integers do; the stored layout values are 32-bit.
int32_t WrapAdd(int32_t a, int32_t b)
{
  return int32_t(uint32_t(a) + uint32_t(b));
}

// A concept's place in its level's order, as one number: the upper value, then the lower one.
struct TLevelKey {
  int64_t Key;
  int32_t Concept; // position in the concept list
};

TLevelKey LevelKey(int32_t AUpper, int32_t ALower, int32_t AConcept)
{
  return {int64_t(AUpper) * (int64_t(1) << 32) + (int64_t(ALower) - INT32_MIN), AConcept};
}

// One partition step of the level sort over [lo, hi]: middle pivot taken before partitioning,
// equal keys exchanged. Afterwards [lo, j] and [i, hi] are left to sort; what lies between them
// is in place.
void PartitionLevel(std::vector<TLevelKey> &AList, int lo, int hi, int &i, int &j)
{
  i = lo;
  j = hi;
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
}

// The in-place quicksort whose tie order the layout depends on: recursion on the left part and
// a loop on the right.
void QuickSortLevel(std::vector<TLevelKey> &AList, int lo, int hi)
{
  int i, j;
  do {
    PartitionLevel(AList, lo, hi, i, j);
    if (lo < j)
      QuickSortLevel(AList, lo, j);
    lo = i;
  } while (i < hi);
}

// The same order with large parts sorted side by side: a part's order depends on nothing but its
// keys, so the first partition steps split the level into parts that are then sorted at once.
void SortLevel(std::vector<TLevelKey> &AList)
{
  constexpr int SidePart = 4096;
  std::vector<std::pair<int, int>> split{{0, int(AList.size()) - 1}}, parts;
  while (!split.empty()) {
    const auto [lo, hi] = split.back();
    split.pop_back();
    if (lo >= hi)
      continue;
    if (hi - lo < SidePart) {
      parts.emplace_back(lo, hi);
      continue;
    }
    int i, j;
    PartitionLevel(AList, lo, hi, i, j);
    split.emplace_back(lo, j);
    split.emplace_back(i, hi);
  }
  if (parts.size() == 1) {
    QuickSortLevel(AList, parts[0].first, parts[0].second);
    return;
  }
  QtConcurrent::blockingMap(parts, [&AList](const std::pair<int, int> &APart) {
    QuickSortLevel(AList, APart.first, APart.second);
  });
}

// The covers of a concept list as positions in it, side by side in flat arrays: the concepts'
// lower covers and upper covers, each in its concept's order.
struct TCoverPositions {
  std::vector<size_t> ChildStart, ParentStart; // a concept's first cover; one more at the end
  std::vector<int32_t> Children, Parents;
};

TCoverPositions CoverPositions(const std::vector<std::unique_ptr<TKXConcept>> &AConcepts)
{
  const size_t n = AConcepts.size();
  constexpr size_t Run = 4096;
  TCoverPositions g;
  g.ChildStart.resize(n + 1);
  g.ParentStart.resize(n + 1);
  std::vector<uint8_t> runIndexed((n + Run - 1) / Run);
  ForRuns(n, Run, [&](size_t AFirst, size_t ALast) {
    bool indexed = true;
    for (size_t i = AFirst; i < ALast; ++i) {
      if (i + PrefetchAhead < ALast)
        PrefetchConcept(AConcepts[i + PrefetchAhead].get());
      const TKXConcept &c = *AConcepts[i];
      g.ChildStart[i + 1] = c.Children.size();
      g.ParentStart[i + 1] = c.Parents.size();
      indexed = indexed && c.Index == int32_t(i);
    }
    runIndexed[AFirst / Run] = indexed;
  });
  g.ChildStart[0] = g.ParentStart[0] = 0;
  for (size_t i = 0; i < n; ++i) {
    g.ChildStart[i + 1] += g.ChildStart[i];
    g.ParentStart[i + 1] += g.ParentStart[i];
  }
  // Positions through the concepts' indices when those are their positions.
  const bool indexed = std::all_of(runIndexed.begin(), runIndexed.end(), [](uint8_t AIndexed) { return AIndexed; });
  std::unordered_map<const TKXConcept *, int32_t> positions;
  if (!indexed)
    for (size_t i = 0; i < n; ++i)
      positions.emplace(AConcepts[i].get(), int32_t(i));
  auto position = [&](const TKXConcept *C) { return indexed ? C->Index : positions.at(C); };
  g.Children.resize(g.ChildStart[n]);
  g.Parents.resize(g.ParentStart[n]);
  ForRuns(n, Run, [&](size_t AFirst, size_t ALast) {
    for (size_t i = AFirst; i < ALast; ++i) {
      // The covers' indices of a concept a little ahead are asked for early, and that concept
      // earlier still.
      if (i + 2 * PrefetchAhead < ALast)
        PrefetchConcept(AConcepts[i + 2 * PrefetchAhead].get());
      if (i + PrefetchAhead < ALast) {
        const TKXConcept &ahead = *AConcepts[i + PrefetchAhead];
        for (const TKXConcept *D : ahead.Children)
          __builtin_prefetch(&D->Index);
        for (const TKXConcept *P : ahead.Parents)
          __builtin_prefetch(&P->Index);
      }
      const TKXConcept &c = *AConcepts[i];
      int32_t *out = g.Children.data() + g.ChildStart[i];
      for (const TKXConcept *D : c.Children)
        *out++ = position(D);
      out = g.Parents.data() + g.ParentStart[i];
      for (const TKXConcept *P : c.Parents)
        *out++ = position(P);
    }
  });
  return g;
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
  const std::vector<std::unique_ptr<TKXConcept>> &concepts = *FConcepts;
  ForRuns(concepts.size(), 16384, [&](size_t AFirst, size_t ALast) {
    for (size_t i = AFirst; i < ALast; ++i) {
      if (i + PrefetchAhead < ALast)
        __builtin_prefetch(&concepts[i + PrefetchAhead]->x, 1);
      TKXConcept &c = *concepts[i];
      if (c.x > ax)
        c.x = ax;
      if (c.x < 0)
        c.x = 0;
      if (c.y > ay)
        c.y = ay;
      if (c.y < 0)
        c.y = 0;
    }
  });
}

void TLatticeDrawer::GenLayoutSimple()
{
  if (!FRootConcept || !FConcepts)
    return;
  ++FPictureVersion;
  // The passes read the covers as positions in flat arrays instead of going from concept to
  // concept, and the concepts are written once at the end: the same values and places.
  const std::vector<std::unique_ptr<TKXConcept>> &concepts = *FConcepts;
  const size_t n = concepts.size();
  const auto rootAt = std::find_if(concepts.begin(), concepts.end(),
                                   [this](const std::unique_ptr<TKXConcept> &C) { return C.get() == FRootConcept; });
  if (rootAt == concepts.end())
    return;
  const auto covers = std::make_shared<const TCoverPositions>(CoverPositions(concepts));
  const TCoverPositions &g = *covers;
  // The edge walk of a new lattice reads the same covers: it goes on beside the layout.
  if (!FEdgeWalk && !FEdgeWalking.isValid())
    FEdgeWalking = QtConcurrent::run([covers, root = int32_t(rootAt - concepts.begin())] {
      auto walk = std::make_shared<TEdgeWalk>();
      walk->resize(covers->Children.size());
      WalkFromCovers(covers->ChildStart, covers->Children, root, *walk);
      return std::shared_ptr<const TEdgeWalk>(std::move(walk));
    });
  std::vector<int32_t> level(n, 0), indexOnLevel(n, 0), upper(n, 0), lower(n, 0);

  int32_t maxLevel = 0;
  std::deque<int32_t> queue{int32_t(rootAt - concepts.begin())};
  while (!queue.empty()) {
    const int32_t C = queue.front();
    queue.pop_front();
    for (size_t k = g.ChildStart[size_t(C)]; k < g.ChildStart[size_t(C) + 1]; ++k) {
      const int32_t D = g.Children[k];
      if (level[size_t(D)] < level[size_t(C)] + 1) {
        level[size_t(D)] = level[size_t(C)] + 1;
        maxLevel = std::max(maxLevel, level[size_t(D)]);
        queue.push_back(D);
      }
    }
  }
  const int L = maxLevel + 1;

  std::vector<std::vector<int32_t>> levels(static_cast<size_t>(L));
  for (size_t i = 0; i < n; ++i) {
    auto &list = levels[size_t(level[i])];
    indexOnLevel[i] = int32_t(list.size());
    list.push_back(int32_t(i));
  }

  std::vector<TLevelKey> keys;
  for (int j = 1; j < L; ++j) {
    auto &list = levels[size_t(j)];
    for (int32_t C : list) {
      int32_t sum = 0;
      for (size_t k = g.ParentStart[size_t(C)]; k < g.ParentStart[size_t(C) + 1]; ++k)
        sum = WrapAdd(sum, indexOnLevel[size_t(g.Parents[k])]);
      upper[size_t(C)] = sum;
    }
    for (int32_t C : list)
      for (size_t k = g.ChildStart[size_t(C)]; k < g.ChildStart[size_t(C) + 1]; ++k)
        upper[size_t(g.Children[k])] = WrapAdd(upper[size_t(g.Children[k])], upper[size_t(C)]);
    for (int32_t C : list) {
      int32_t sum = 0;
      for (size_t k = g.ChildStart[size_t(C)]; k < g.ChildStart[size_t(C) + 1]; ++k)
        sum = WrapAdd(sum, upper[size_t(g.Children[k])]);
      lower[size_t(C)] = sum;
    }
    if (list.size() > 1) {
      keys.clear();
      for (int32_t C : list)
        keys.push_back(LevelKey(upper[size_t(C)], lower[size_t(C)], C));
      SortLevel(keys);
      for (size_t p = 0; p < list.size(); ++p)
        list[p] = keys[p].Concept;
    }
    for (size_t p = 0; p < list.size(); ++p)
      indexOnLevel[size_t(list[p])] = int32_t(p);
  }

  const double xRange = XRange(), yRange = YRange();
  const int64_t e = int64_t(RoundHalfEven(yRange / (2.0 * L)));
  const double shift = xRange / 30;
  ForRuns(n, 4096, [&](size_t AFirst, size_t ALast) {
    for (size_t i = AFirst; i < ALast; ++i) {
      if (i + PrefetchAhead < ALast)
        __builtin_prefetch(&concepts[i + PrefetchAhead]->Level, 1);
      TKXConcept &c = *concepts[i];
      c.Level = level[i];
      c.IndexOnLevel = indexOnLevel[i];
      c.UpperValue = upper[i];
      c.LowerValue = lower[i];
      c.y = float(e + 2 * e * c.Level);
      const double m = double(levels[size_t(c.Level)].size());
      const double s = c.Level % 2 ? shift : -shift;
      c.x = float(RoundHalfEven(xRange / (2 * m) + xRange * c.IndexOnLevel / m) + s);
    }
  });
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
