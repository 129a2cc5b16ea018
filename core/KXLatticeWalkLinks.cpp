#include "core/KXLatticeWalkParts.h"

#include <algorithm>
#include <bit>

// The list order of the concepts found and their cover links, made from the cover lists.

namespace KXWalk {

// Breadth first over the covers from the top, a level at a time: a concept not listed before
// is claimed by the smallest (position, cover) of the level that reaches it, and the level's
// new concepts are listed in that order, as the serial walk would list them. Once a level's
// covers are numbered, its concepts move to their places with their covers as list indices
// (AStart, AList). Returns the bottom's place.
int32_t TLatticeBuilder::ListInOrder(uint32_t ABottom, size_t AIds,
                                     std::vector<std::unique_ptr<TKXConcept>> &AConcepts, uint32_t *AStart,
                                     int32_t *AList)
{
  const size_t n = AIds;
  constexpr size_t Chunk = 512;
  auto index = std::make_unique_for_overwrite<int32_t[]>(n);
  auto order = std::make_unique_for_overwrite<uint32_t[]>(n);
  FPool->For(n, 4096, [&](size_t c, unsigned) { index[c] = -1; });
  // Listed concepts also as bits: small enough to stay in every core's cache.
  auto isListed = std::make_unique<std::atomic<uint64_t>[]>((n + 63) / 64);
  order[0] = 0;
  // A chunk's covers not listed before, in its order; the bit Won marks those it claimed.
  constexpr uint64_t Won = uint64_t(1) << 63;
  std::vector<std::vector<uint64_t>> owned;
  // A chunk's covers by range: places in its lists, range r's from At[r] to At[r + 1].
  struct TByRange {
    std::vector<uint32_t> Places, At;
    void swap(TByRange &AOther)
    {
      Places.swap(AOther.Places);
      At.swap(AOther.At);
    }
  };
  std::vector<TByRange> byRange;
  std::vector<size_t> at;
  index[0] = 0;
  isListed[0].store(1, std::memory_order_relaxed);
  size_t from = 0, listed = 1;
  // Places and cover lists lie scattered over the heap: they are asked for ahead.
  auto ahead = [&](size_t AAt, size_t AEnd) {
    if (AAt + 8 < AEnd)
      __builtin_prefetch(&FFound[order[AAt + 8]]);
    if (AAt + 4 < AEnd)
      __builtin_prefetch(FFound[order[AAt + 4]].Kids);
  };
  auto place = [&](size_t ABegin, size_t AEnd) {
    for (size_t k = ABegin; k < AEnd; k++) {
      ahead(k, AEnd);
      TFound &f = FFound[order[k]];
      for (uint32_t e = 0, count = f.KidsCount(); e < count; e++)
        AList[AStart[k] + e] = index[f.Kids[e]];
      AConcepts[k] = std::move(f.Concept);
    }
  };
  while (from < listed) {
    const size_t count = listed - from, chunks = (count + Chunk - 1) / Chunk;
    // Claims are settled by ranges of concept numbers, a thread each: each chunk also lists
    // its covers by range.
    const size_t parts = chunks > 1 && n >= 4096 ? FPool->Threads() : 1;
    const int shift = int(std::bit_width((n + parts - 1) / parts - 1));
    const size_t ranges = ((n - 1) >> shift) + 1;
    if (owned.size() < chunks) {
      owned.resize(chunks);
      byRange.resize(chunks);
    }
    FPool->For(chunks, 1, [&](size_t ch, unsigned) {
      // Filled through lists of its own: the chunks' list headers lie side by side, and
      // threads writing them at once would fight over their lines.
      std::vector<uint64_t> mine;
      mine.swap(owned[ch]);
      mine.clear();
      for (size_t p = ch * Chunk, end = std::min(count, p + Chunk); p < end; p++) {
        ahead(from + p, from + end);
        const TFound &f = FFound[order[from + p]];
        const uint32_t kids = f.KidsCount();
        AStart[from + p + 1] = kids;
        for (uint32_t j = 0; j < kids; j++) {
          const uint32_t c = f.Kids[j];
          if (isListed[c / 64].load(std::memory_order_relaxed) >> (c % 64) & 1)
            continue;
          mine.push_back(c);
        }
      }
      TByRange sorted;
      sorted.swap(byRange[ch]);
      sorted.At.assign(ranges + 1, 0);
      for (uint64_t c : mine)
        sorted.At[(c >> shift) + 1]++;
      for (size_t r = 0; r < ranges; r++)
        sorted.At[r + 1] += sorted.At[r];
      sorted.Places.resize(mine.size());
      for (size_t e = 0; e < mine.size(); e++)
        sorted.Places[sorted.At[mine[e] >> shift]++] = uint32_t(e);
      for (size_t r = ranges; r > 0; r--)
        sorted.At[r] = sorted.At[r - 1];
      sorted.At[0] = 0;
      byRange[ch].swap(sorted);
      owned[ch].swap(mine);
    });
    // Each thread takes the covers in one range of numbers, reading the chunks in order: the
    // first to reach a cover, the smallest (position, cover), claims it.
    FPool->For(ranges, ranges > 1 ? 1 : 2, [&](size_t r, unsigned) {
      for (size_t ch = 0; ch < chunks; ch++) {
        const TByRange &sorted = byRange[ch];
        for (uint32_t k = sorted.At[r]; k < sorted.At[r + 1]; k++) {
          uint64_t &cover = owned[ch][sorted.Places[k]];
          const uint32_t c = uint32_t(cover);
          if (!(isListed[c / 64].load(std::memory_order_relaxed) >> (c % 64) & 1)) {
            isListed[c / 64].fetch_or(uint64_t(1) << (c % 64), std::memory_order_relaxed);
            cover |= Won;
          }
        }
      }
    });
    FPool->For(chunks, 1, [&](size_t ch, unsigned) {
      std::vector<uint64_t> &mine = owned[ch];
      size_t kept = 0;
      for (uint64_t cover : mine)
        if (cover & Won)
          mine[kept++] = cover & ~Won;
      mine.resize(kept);
    });
    for (size_t k = from; k < listed; k++)
      AStart[k + 1] += AStart[k];
    at.assign(chunks + 1, listed);
    for (size_t ch = 0; ch < chunks; ch++)
      at[ch + 1] = at[ch] + owned[ch].size();
    FPool->For(chunks, 1, [&](size_t ch, unsigned) {
      size_t k = at[ch];
      for (uint64_t c : owned[ch]) {
        order[k] = uint32_t(c);
        index[c] = int32_t(k++);
      }
    });
    // Every cover of the level is listed now.
    FPool->For(chunks, 1, [&](size_t ch, unsigned) {
      place(from + ch * Chunk, from + std::min(count, (ch + 1) * Chunk));
    });
    from = listed;
    listed = at[chunks];
  }
  if (index[ABottom] < 0) {
    index[ABottom] = int32_t(listed);
    order[listed] = ABottom;
    AStart[listed + 1] = AStart[listed];
    place(listed, listed + 1);
  }
  return index[ABottom];
}

// Children come from the lists in order. Each concept's parents are counted, placed in any
// order and sorted by position, so each Parents list keeps the walk's order with every cover
// read twice in all. Concepts whose walk found no cover get the bottom as their last child, and
// it gets them as its last parents. The lists of a batch of concepts share a block of the links
// returned: blocks of the size of the heap's holes, not one block as large as all. Covers are
// list positions, half the room of pointers.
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
  auto left = std::make_unique<std::atomic<uint32_t>[]>(n);
  auto at = std::make_unique_for_overwrite<uint32_t[]>(n + 1);
  auto parents = std::make_unique_for_overwrite<uint32_t[]>(std::max<uint32_t>(start[n], 1));
  constexpr size_t Batch = 1024;
  const size_t batches = (n + Batch - 1) / Batch;
  FPool->For(batches, 4, [&](size_t b, unsigned) {
    for (uint32_t e = start[b * Batch], end = start[std::min(n, (b + 1) * Batch)]; e < end; e++)
      left[size_t(list[e])].fetch_add(1, std::memory_order_relaxed);
    for (size_t c = b * Batch, end = std::min(n, (b + 1) * Batch); c < end; c++)
      AByPosition[c] = AConcepts[c].get();
  });
  at[0] = 0;
  for (size_t c = 0; c < n; c++)
    at[c + 1] = at[c] + left[c].load(std::memory_order_relaxed);
  FPool->For(batches, 4, [&](size_t b, unsigned) {
    for (size_t i = b * Batch, end = std::min(n, (b + 1) * Batch); i < end; i++)
      for (uint32_t e = start[i]; e < start[i + 1]; e++) {
        const size_t c = size_t(list[e]);
        parents[at[c] + left[c].fetch_sub(1, std::memory_order_relaxed) - 1] = uint32_t(i);
      }
  });
  // The views keep the addresses of the blocks: the vector is made at its size and only moved whole.
  std::vector<TKXLinkBlock> links(batches);
  FPool->For(batches, 4, [&](size_t b, unsigned) {
    const size_t first = b * Batch, end = std::min(n, (b + 1) * Batch);
    const auto lateFrom = std::lower_bound(late.begin(), late.end(), int32_t(first));
    const auto lateTo = std::lower_bound(lateFrom, late.end(), int32_t(end));
    const bool hasBottom = size_t(ABottom) >= first && size_t(ABottom) < end;
    const size_t size = (start[end] - start[first]) + size_t(lateTo - lateFrom) + (at[end] - at[first]) +
                        (hasBottom ? late.size() : 0);
    TKXLinkBlock &block = links[b];
    block.Concepts = AByPosition;
    block.Numbers = std::make_unique_for_overwrite<uint32_t[]>(std::max<size_t>(size, 1));
    uint32_t *const numbers = block.Numbers.get();
    uint32_t *out = numbers;
    auto nextLate = lateFrom;
    for (size_t c = first; c < end; c++) {
      if (c + 8 < end)
        // Concepts lie scattered over the heap: their lines are asked for ahead.
        __builtin_prefetch(AConcepts[c + 8].get(), 1);
      TKXConcept &node = *AConcepts[c];
      node.Index = int32_t(c);
      uint32_t *const kids = out;
      for (uint32_t e = start[c]; e < start[c + 1]; e++)
        *out++ = uint32_t(list[e]);
      if (nextLate != lateTo && *nextLate == int32_t(c)) {
        *out++ = uint32_t(ABottom);
        ++nextLate;
      }
      node.Children = TKXConceptLinks(&block, uint32_t(kids - numbers), uint32_t(out - kids));
      uint32_t *from = parents.get() + at[c], *to = parents.get() + at[c + 1];
      std::sort(from, to);
      uint32_t *const ups = out;
      out = std::copy(from, to, out);
      if (int32_t(c) == ABottom)
        for (int32_t p : late)
          *out++ = uint32_t(p);
      node.Parents = TKXConceptLinks(&block, uint32_t(ups - numbers), uint32_t(out - ups));
    }
  });
  return links;
}

} // namespace KXWalk
