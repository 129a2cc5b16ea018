#include "core/KXLatticeWalkParts.h"

#include <algorithm>

// The list order of the concepts found and their cover links, made from the cover lists.

namespace KXWalk {

// Breadth first over the covers from the top: a concept not listed before is listed when the
// first (position, cover) reaches it, as the serial walk would list it, and each concept's covers
// are written as list indices (AStart, AList) as it is passed. One thread: the pass reads each
// cover once, and threads would have to agree on every level's claims. Returns the bottom's place.
int32_t TLatticeBuilder::ListInOrder(uint32_t ABottom, size_t AIds,
                                     std::vector<std::unique_ptr<TKXConcept>> &AConcepts, uint32_t *AStart,
                                     int32_t *AList)
{
  const size_t n = AIds;
  auto index = std::make_unique_for_overwrite<int32_t[]>(n);
  std::fill_n(index.get(), n, -1);
  auto order = std::make_unique_for_overwrite<uint32_t[]>(n);
  order[0] = 0;
  index[0] = 0;
  size_t listed = 1;
  for (size_t k = 0; k < listed; k++) {
    // Places and cover lists lie scattered over the heap: they are asked for ahead.
    if (k + 8 < listed)
      __builtin_prefetch(&FFound[order[k + 8]]);
    if (k + 4 < listed)
      __builtin_prefetch(FFound[order[k + 4]].Kids);
    TFound &f = FFound[order[k]];
    const uint32_t kids = f.KidsCount();
    int32_t *const out = AList + AStart[k];
    for (uint32_t e = 0; e < kids; e++) {
      const uint32_t c = f.Kids[e];
      if (index[c] < 0) {
        index[c] = int32_t(listed);
        order[listed++] = c;
      }
      out[e] = index[c];
    }
    AStart[k + 1] = AStart[k] + kids;
    AConcepts[k] = std::move(f.Concept);
  }
  // The bottom comes last when no cover reaches it.
  if (index[ABottom] < 0) {
    index[ABottom] = int32_t(listed);
    AStart[listed + 1] = AStart[listed];
    AConcepts[listed] = std::move(FFound[ABottom].Concept);
  }
  return index[ABottom];
}

// Children come from the lists in order. Each concept's parents are counted and then written
// by one pass over the lists in order, so each Parents list keeps the walk's order without a
// sort, with every cover read twice in all. Concepts whose walk found no cover get the bottom as
// their last child, and it gets them as its last parents. The lists of a batch of concepts share
// a block of the links returned: blocks of the size of the heap's holes, not one block as large
// as all. Covers are list positions, half the room of pointers.
std::vector<TKXLinkBlock> TLatticeBuilder::LinkPositions(std::vector<std::unique_ptr<TKXConcept>> &AConcepts,
                                                         TKXConcept **AByPosition, const uint32_t *AStart,
                                                         const int32_t *AList, int32_t ABottom)
{
  const size_t n = AConcepts.size();
  const uint32_t *start = AStart;
  const int32_t *list = AList;
  std::vector<int32_t> late;
  for (size_t i = 0; i < n; i++)
    if (int32_t(i) != ABottom && start[i] == start[i + 1])
      late.push_back(int32_t(i));
  auto isLate = [&](size_t AConcept) {
    return int32_t(AConcept) != ABottom && start[AConcept] == start[AConcept + 1];
  };
  auto parents = std::make_unique<uint32_t[]>(n);
  for (uint32_t e = 0; e < start[n]; e++)
    parents[size_t(list[e])]++;
  constexpr size_t Batch = 1024;
  const size_t batches = (n + Batch - 1) / Batch;
  // The views keep the addresses of the blocks: the vector is made at its size and only moved whole.
  std::vector<TKXLinkBlock> links(batches);
  // Each concept's next parent goes to place[c] of its block: children first, then parents.
  auto place = std::make_unique_for_overwrite<uint32_t[]>(n);
  for (size_t b = 0; b < batches; b++) {
    uint32_t size = 0;
    for (size_t c = b * Batch, end = std::min(n, (b + 1) * Batch); c < end; c++) {
      size += start[c + 1] - start[c] + (isLate(c) ? 1 : 0);
      place[c] = size;
      size += parents[c] + (int32_t(c) == ABottom ? uint32_t(late.size()) : 0);
    }
    links[b].Concepts = AByPosition;
    links[b].Numbers = std::make_unique_for_overwrite<uint32_t[]>(std::max<size_t>(size, 1));
  }
  for (size_t i = 0; i < n; i++)
    for (uint32_t e = start[i]; e < start[i + 1]; e++) {
      const size_t c = size_t(list[e]);
      links[c / Batch].Numbers[place[c]++] = uint32_t(i);
    }
  FPool->For(batches, 4, [&](size_t b, unsigned) {
    TKXLinkBlock &block = links[b];
    uint32_t *const numbers = block.Numbers.get();
    uint32_t *out = numbers;
    for (size_t c = b * Batch, end = std::min(n, (b + 1) * Batch); c < end; c++) {
      if (c + 8 < end)
        // Concepts lie scattered over the heap: their lines are asked for ahead.
        __builtin_prefetch(AConcepts[c + 8].get(), 1);
      TKXConcept &node = *AConcepts[c];
      AByPosition[c] = &node;
      node.Index = int32_t(c);
      uint32_t *const kids = out;
      for (uint32_t e = start[c]; e < start[c + 1]; e++)
        *out++ = uint32_t(list[e]);
      if (isLate(c))
        *out++ = uint32_t(ABottom);
      node.Children = TKXConceptLinks(&block, uint32_t(kids - numbers), uint32_t(out - kids));
      uint32_t *const ups = out;
      out += parents[c];
      if (int32_t(c) == ABottom)
        for (int32_t p : late)
          *out++ = uint32_t(p);
      node.Parents = TKXConceptLinks(&block, uint32_t(ups - numbers), uint32_t(out - ups));
    }
  });
  return links;
}

} // namespace KXWalk
