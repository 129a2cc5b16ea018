#include "core/KXLatticeWalk.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <thread>
#include <utility>

namespace KXWalk {

TRows::TRows(const TKXContextBase &ACon) : N(ACon.ObjsCount()), M(ACon.AttrsCount())
{
  W = std::max(1, (M + 63) / 64);
  DenseKeys = W <= 4;
  Start.resize(size_t(N) + 1);
  int32_t maxRow = 0;
  for (int32_t o = 0; o < N; o++) {
    Start[size_t(o)] = int32_t(Attr.size());
    for (int32_t a : ACon.Mat()[size_t(o)])
      if (a >= 0 && a < M)
        Attr.push_back(a);
    maxRow = std::max(maxRow, int32_t(Attr.size()) - Start[size_t(o)]);
  }
  Start[size_t(N)] = int32_t(Attr.size());
  // Row bitsets serve intents of at least W members or rows of at most four words: a wide
  // sparse context keeps the lists alone (intents lie inside rows).
  if (W <= 4 || maxRow >= W) {
    Bits.assign(size_t(N) * size_t(W), 0);
    for (int32_t o = 0; o < N; o++)
      for (int32_t k = Start[size_t(o)]; k < Start[size_t(o) + 1]; k++)
        Bits[size_t(o) * size_t(W) + size_t(Attr[size_t(k)] / 64)] |= TWord(1) << (Attr[size_t(k)] % 64);
  }
  if (size_t(M) * size_t((N + 63) / 64) <= (size_t(1) << 23)) {
    NW = (N + 63) / 64;
    ColBits.assign(size_t(M) * size_t(NW), 0);
    for (int32_t o = 0; o < N; o++)
      for (int32_t k = Start[size_t(o)]; k < Start[size_t(o) + 1]; k++)
        ColBits[size_t(Attr[size_t(k)]) * size_t(NW) + size_t(o / 64)] |= TWord(1) << (o % 64);
  }
}

constexpr uint64_t EmptySlot = ~uint64_t(0);

int32_t TLatticeBuilder::Find(TKey AKey, uint64_t AHash) const
{
  const uint32_t tag = uint32_t(AHash >> 32);
  for (size_t s = AHash & FMask;; s = (s + 1) & FMask) {
    const uint64_t slot = FTable[s];
    if (slot == EmptySlot)
      return -1;
    const int32_t i = int32_t(uint32_t(slot));
    if (uint32_t(slot >> 32) == tag && SameKey(KeyOf(i), AKey))
      return i;
  }
}

// Grows the table to hold ACount concepts at half load; entries are placed again in parallel.
void TLatticeBuilder::Reserve(size_t ACount)
{
  if (ACount * 2 <= FTable.size())
    return;
  size_t size = std::max<size_t>(1024, FTable.size());
  while (ACount * 2 > size)
    size *= 2;
  std::vector<uint64_t> old(size, EmptySlot);
  old.swap(FTable);
  FMask = FTable.size() - 1;
  FPool->For(old.size(), 4096, [&](size_t s, unsigned) {
    if (old[s] != EmptySlot)
      Place(old[s], HashKey(KeyOf(int32_t(uint32_t(old[s])))));
  });
}

// Lists concept AIndex, whose intent is stored, in a table with room for it; safe from several
// threads at once.
void TLatticeBuilder::Store(int32_t AIndex, uint64_t AHash)
{
  Place((AHash >> 32) << 32 | uint32_t(AIndex), AHash);
}

void TLatticeBuilder::Place(uint64_t AEntry, uint64_t AHash)
{
  for (size_t s = AHash & FMask;; s = (s + 1) & FMask) {
    std::atomic_ref<uint64_t> slot(FTable[s]);
    uint64_t expected = EmptySlot;
    if (slot.load(std::memory_order_relaxed) == EmptySlot &&
        slot.compare_exchange_strong(expected, AEntry, std::memory_order_relaxed))
      return;
  }
}

int32_t TLatticeBuilder::Add(TKey AKey, const int32_t *AObjs, size_t ACount)
{
  const int32_t idx = int32_t(FConcepts.size());
  FIntents.insert(FIntents.end(), AKey.begin(), AKey.end());
  FIntentAt.push_back(FIntents.size());
  FConcepts.emplace_back();
  MakeConcept(idx, std::span<const int32_t>(AObjs, ACount), KeyOf(idx));
  Reserve(FConcepts.size());
  Store(idx, HashKey(AKey));
  return idx;
}

std::vector<uint32_t> TLatticeBuilder::KeyOfAttrs(const std::vector<int32_t> &AAttrs) const
{
  if (!R.DenseKeys)
    return std::vector<uint32_t>(AAttrs.begin(), AAttrs.end());
  std::vector<uint32_t> key(size_t(R.W) * 2, 0);
  for (int32_t a : AAttrs)
    key[size_t(a / 32)] |= uint32_t(1) << (a % 32);
  return key;
}

void TLatticeBuilder::MakeConcept(int32_t AIndex, std::span<const int32_t> AObjs, TKey AKey)
{
  TIntSet objs = TIntSet::FromSorted(AObjs);
  TIntSet attrs;
  if (R.DenseKeys) {
    TWord words[4];
    std::memcpy(words, AKey.data(), size_t(R.W) * sizeof(TWord));
    attrs = TIntSet::FromBits(std::span<const uint64_t>(words, size_t(R.W)));
  } else
    // Signed and unsigned views of one integer type may alias.
    attrs = TIntSet::FromSorted(std::span<const int32_t>(reinterpret_cast<const int32_t *>(AKey.data()), AKey.size()));
  // Each allocation counted with a malloc header.
  const size_t bytes = sizeof(TKXConcept) + 16 + objs.HeapBytes() + attrs.HeapBytes() + 32;
  FConcepts[size_t(AIndex)] = std::make_unique<TKXConcept>(FLat, std::move(objs), std::move(attrs));
  FConcepts[size_t(AIndex)]->Index = AIndex;
  FConceptBytes.fetch_add(bytes, std::memory_order_relaxed);
}

// An estimate of what the walk holds now and of the cover links it will make from FChildList
// (a pointer each way).
size_t TLatticeBuilder::Footprint(const std::vector<TScratch> &AScratch,
                                  const std::vector<TItem> &AItems) const
{
  auto bytesOf = [](const auto &AVector) { return AVector.capacity() * sizeof(AVector[0]); };
  size_t bytes = FConceptBytes.load() + bytesOf(FIntents) + bytesOf(FIntentAt) + bytesOf(FTable) +
                 bytesOf(FConcepts) +
                 bytesOf(FChildStart) + bytesOf(FChildList) + FChildList.size() * 2 * sizeof(TKXConcept *) +
                 bytesOf(FRoundTable) + bytesOf(FCandSlot) + bytesOf(FFreshRank) + bytesOf(FFreshKeyAt);
  for (const TScratch &s : AScratch)
    bytes += bytesOf(s.Ext) + bytesOf(s.Cols) + bytesOf(s.Member) + bytesOf(s.ChainNext) * 2 + bytesOf(s.Head);
  for (const TItem &item : AItems)
    bytes += bytesOf(item.Cands) + bytesOf(item.Keys) + bytesOf(item.Objs);
  return bytes;
}

// Links the covers of concepts AFirst.. in list order. Candidates not listed before the round
// meet in a concurrent table that keeps the smallest ordinal of equal ones, so the first in
// walk order becomes the new concept, as in the serial walk.
void TLatticeBuilder::LinkRound(size_t AFirst, size_t ACount, std::vector<TItem> &AItems)
{
  FFirstOrd.resize(ACount + 1);
  size_t pending = 0;
  for (size_t i = 0; i < ACount; i++) {
    FFirstOrd[i] = uint32_t(pending);
    pending += AItems[i].Cands.size();
  }
  FFirstOrd[ACount] = uint32_t(pending);
  auto itemOf = [&](uint32_t AOrd) {
    return size_t(std::upper_bound(FFirstOrd.begin(), FFirstOrd.begin() + long(ACount) + 1, AOrd) -
                  FFirstOrd.begin()) -
           1;
  };
  size_t tableSize = 64;
  while (tableSize < pending * 2)
    tableSize *= 2;
  FRoundTable.assign(tableSize, 0);
  FCandSlot.assign(pending, UINT32_MAX);
  const size_t mask = tableSize - 1;
  FPool->For(ACount, 64, [&](size_t i, unsigned) {
    const TItem &item = AItems[i];
    for (size_t c = 0; c < item.Cands.size(); c++) {
      if (item.Cands[c].Existing >= 0)
        continue;
      const uint64_t ord = FFirstOrd[i] + c;
      const TKey in = KeyOf(item, item.Cands[c]);
      for (size_t sl = item.Cands[c].Hash & mask;; sl = (sl + 1) & mask) {
        std::atomic_ref<uint64_t> slot(FRoundTable[sl]);
        uint64_t v = slot.load(std::memory_order_acquire);
        if (v == 0 && slot.compare_exchange_strong(v, ord + 1, std::memory_order_acq_rel)) {
          FCandSlot[ord] = uint32_t(sl);
          break;
        }
        // A slot once taken keeps candidates of one intent only; its ordinal only falls.
        const size_t j = itemOf(uint32_t(v - 1));
        const TKey other = KeyOf(AItems[j], AItems[j].Cands[v - 1 - FFirstOrd[j]]);
        if (SameKey(other, in)) {
          while (v > ord + 1 && !slot.compare_exchange_weak(v, ord + 1, std::memory_order_acq_rel))
            ;
          FCandSlot[ord] = uint32_t(sl);
          break;
        }
      }
    }
  });
  // New concepts in walk order: counted per item, numbered by prefix sums.
  auto isFresh = [&](uint32_t AOrd) {
    return FCandSlot[AOrd] != UINT32_MAX && FRoundTable[FCandSlot[AOrd]] == AOrd + 1;
  };
  FFreshAt.assign(ACount, 0);
  FFreshKeyAt.assign(ACount, 0);
  FFreshRank.resize(pending);
  FPool->For(ACount, 64, [&](size_t i, unsigned) {
    uint32_t count = 0;
    uint64_t keys = 0;
    for (uint32_t ord = FFirstOrd[i]; ord < FFirstOrd[i + 1]; ord++)
      if (isFresh(ord)) {
        FFreshRank[ord] = count++;
        keys += AItems[i].Cands[ord - FFirstOrd[i]].KeyLen;
      }
    FFreshAt[i] = count;
    FFreshKeyAt[i] = keys;
  });
  uint32_t fresh = 0;
  uint64_t keys = FIntents.size();
  for (size_t i = 0; i < ACount; i++) {
    fresh += std::exchange(FFreshAt[i], fresh);
    keys += std::exchange(FFreshKeyAt[i], keys);
  }
  const size_t base = FConcepts.size();
  FIntents.resize(keys);
  FIntentAt.resize(base + fresh + 1);
  FIntentAt[base + fresh] = keys;
  FConcepts.resize(base + fresh);
  Reserve(base + fresh);
  const size_t listed = FChildList.size();
  for (size_t i = 0; i < ACount; i++)
    FChildStart.push_back(uint32_t(listed + FFirstOrd[i]));
  FChildList.resize(listed + pending);
  // A candidate seen first in the round is the concept numbered for the smallest ordinal of
  // its slot.
  FPool->For(ACount, 64, [&](size_t i, unsigned) {
    const TItem &item = AItems[i];
    int32_t *children = FChildList.data() + listed + FFirstOrd[i];
    for (size_t c = 0; c < item.Cands.size(); c++) {
      if (item.Cands[c].Existing >= 0) {
        children[c] = item.Cands[c].Existing;
        continue;
      }
      const uint32_t first = uint32_t(FRoundTable[FCandSlot[FFirstOrd[i] + c]] - 1);
      const size_t j = first >= FFirstOrd[i] ? i : itemOf(first);
      children[c] = int32_t(base + FFreshAt[j] + FFreshRank[first]);
    }
    size_t f = base + FFreshAt[i];
    uint64_t at = FFreshKeyAt[i];
    for (uint32_t ord = FFirstOrd[i]; ord < FFirstOrd[i + 1]; ord++)
      if (isFresh(ord)) {
        const TCand &cand = item.Cands[ord - FFirstOrd[i]];
        const TKey key = KeyOf(item, cand);
        std::copy(key.begin(), key.end(), FIntents.begin() + long(at));
        FIntentAt[f] = at;
        at += key.size();
        MakeConcept(int32_t(f), std::span<const int32_t>(item.Objs.data() + cand.ObjsAt, cand.ObjsCount), key);
        Store(int32_t(f), cand.Hash);
        f++;
      }
  });
}

// Parents are filled by ranges of the child while every thread scans the index lists in list
// order, so each Parents list keeps the walk's order; the bottom's late parents come last.
void TLatticeBuilder::LinkPointers(int32_t ABottom)
{
  const size_t n = FConcepts.size();
  // The bottom added after the walk was never walked: no children.
  while (FChildStart.size() < n + 1)
    FChildStart.push_back(uint32_t(FChildList.size()));
  const uint32_t *start = FChildStart.data();
  const int32_t *list = FChildList.data();
  std::vector<int32_t> late;
  for (size_t i = 0; i < n; i++)
    if (int32_t(i) != ABottom && start[i] == start[i + 1])
      late.push_back(int32_t(i));
  const unsigned parts = n >= 4096 ? FPool->Threads() : 1;
  FPool->For(parts, parts > 1 ? 1 : 2, [&](size_t t, unsigned) {
    const int32_t lo = int32_t(n * t / parts), hi = int32_t(n * (t + 1) / parts);
    std::vector<int32_t> count(size_t(hi - lo), 0);
    for (size_t e = 0; e < FChildList.size(); e++)
      if (list[e] >= lo && list[e] < hi)
        count[size_t(list[e] - lo)]++;
    for (int32_t c = lo; c < hi; c++)
      FConcepts[size_t(c)]->Parents.reserve(size_t(count[size_t(c - lo)]) + (c == ABottom ? late.size() : 0));
    for (size_t i = 0; i < n; i++)
      for (uint32_t e = start[i]; e < start[i + 1]; e++)
        if (list[e] >= lo && list[e] < hi)
          FConcepts[size_t(list[e])]->Parents.push_back(FConcepts[i].get());
  });
  for (int32_t p : late)
    FConcepts[size_t(ABottom)]->Parents.push_back(FConcepts[size_t(p)].get());
  std::vector<uint8_t> isLate(n, 0);
  for (int32_t p : late)
    isLate[size_t(p)] = 1;
  FPool->For(n, 1024, [&](size_t i, unsigned) {
    TKXConcept &c = *FConcepts[i];
    c.Children.reserve(start[i + 1] - start[i] + isLate[i]);
    for (uint32_t e = start[i]; e < start[i + 1]; e++)
      c.Children.push_back(FConcepts[size_t(list[e])].get());
    if (isLate[i])
      c.Children.push_back(FConcepts[size_t(ABottom)].get());
  });
}

std::vector<std::unique_ptr<TKXConcept>> TLatticeBuilder::Run(const TMyProgressProc &AProgress,
                                                              int32_t &ABottom)
{
  TWorkPool pool(std::max(1u, std::min(8u, std::thread::hardware_concurrency())));
  FPool = &pool;
  std::vector<int32_t> attrs(size_t(R.M));
  for (int32_t a = 0; a < R.M; a++)
    attrs[size_t(a)] = a;
  FFullKey = KeyOfAttrs(attrs);
  FFullHash = HashKey(FFullKey);
  // The top's intent: the attributes of every row.
  std::vector<int32_t> column(size_t(R.M), 0);
  for (int32_t a : R.Attr)
    column[size_t(a)]++;
  std::erase_if(attrs, [&](int32_t a) { return column[size_t(a)] != R.N; });
  std::vector<int32_t> bottomObjs;
  for (int32_t o = 0; o < R.N; o++)
    if (R.RowSize(o) == R.M)
      bottomObjs.push_back(o);
  FBottomSize = int32_t(bottomObjs.size());
  {
    std::vector<int32_t> all(size_t(R.N));
    for (int32_t o = 0; o < R.N; o++)
      all[size_t(o)] = o;
    Add(KeyOfAttrs(attrs), all.data(), all.size());
  }
  std::vector<TScratch> scratch(pool.Threads());
  for (TScratch &s : scratch) {
    s.Rank.assign(size_t(R.M), 0);
    s.Start.assign(size_t(R.M), 0);
    s.Fill.assign(size_t(R.M), 0);
    s.Used.assign(size_t(R.M), 0);
  }
  std::vector<TItem> items;
  const size_t maxRound = 8192;
  // Rounds of large extents are cut short: the extents of a round's new covers are held raw
  // until the round is linked.
  const size_t maxRoundObjs = std::max<size_t>(size_t(1) << 20, size_t(R.N) * 4);
  for (size_t k = 0; k < FConcepts.size();) {
    FGuard.Check(Footprint(scratch, items), int64_t(FConcepts.size()));
    size_t count = 0;
    for (size_t objs = 0; k + count < FConcepts.size() && count < maxRound && objs < maxRoundObjs; count++)
      objs += size_t(FConcepts[k + count]->ObjsCount());
    if (items.size() < count)
      items.resize(count);
    // Small batches: the cost of a concept varies with its extent by orders of magnitude.
    FPool->For(
        count, 1, [&](size_t i, unsigned t) { Covers(int32_t(k + i), scratch[t], items[i]); }, 8);
    LinkRound(k, count, items);
    // Item buffers are reused from round to round; large ones from the top levels are not
    // kept for the rest of the walk.
    for (size_t i = 0; i < count; i++)
      if (items[i].Objs.capacity() > 256)
        std::vector<int32_t>().swap(items[i].Objs);
    k += count;
    if (AProgress)
      AProgress(int32_t(k), int32_t(FConcepts.size()));
  }
  FGuard.Check(Footprint(scratch, items), int64_t(FConcepts.size()));
  // The bottom with an empty extent is reached only from one-object concepts; when the walk
  // never met it, it comes last.
  ABottom = Find(FFullKey, FFullHash);
  if (ABottom < 0)
    ABottom = Add(FFullKey, bottomObjs.data(), bottomObjs.size());
  // Only the child lists are needed from here on: the cover links are the largest part left.
  std::vector<TItem>().swap(items);
  std::vector<TScratch>().swap(scratch);
  for (auto *buffer : {&FIntentAt, &FTable, &FRoundTable, &FFreshKeyAt})
    std::vector<uint64_t>().swap(*buffer);
  for (auto *buffer : {&FIntents, &FFirstOrd, &FCandSlot, &FFreshAt, &FFreshRank})
    std::vector<uint32_t>().swap(*buffer);
  LinkPointers(ABottom);
  return std::move(FConcepts);
}

} // namespace KXWalk
