#include "core/KXLatticeWalkParts.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

// Lower covers from the columns of a concept cut to its extent (projections); concepts whose
// columns would take too much room go to the general computation of KXLatticeCovers.cpp.

namespace KXWalk {

namespace {

// Words of projected columns a concept walked without a projection may take.
constexpr size_t ProjectionCap = size_t(1) << 19;

// A cover is projected from its rows when cutting its parent's columns costs more than
// RowsStep steps per member of its rows (the rows' steps scatter bits, a cut's extract them):
// looked at only when the cut costs over RowsFirstLook steps per member.
constexpr size_t RowsStep = 2, RowsFirstLook = 8;

// Columns are a few words: a plain loop beats a library call.
inline bool SameWords(const TWord *A, const TWord *B, int32_t AWords)
{
  for (int32_t w = 0; w < AWords; w++)
    if (A[w] != B[w])
      return false;
  return true;
}

// The bits of AValue at the members of AMask, packed low.
template <bool Fast>
inline __attribute__((always_inline)) uint64_t Extract(uint64_t AValue, uint64_t AMask)
{
#if defined(__x86_64__)
  if constexpr (Fast) {
    uint64_t out;
    asm("pextq %2, %1, %0" : "=r"(out) : "r"(AValue), "r"(AMask));
    return out;
  }
#endif
  uint64_t out = 0;
  for (int k = 0; AMask; AMask &= AMask - 1, k++)
    out |= ((AValue >> std::countr_zero(AMask)) & 1) << k;
  return out;
}

// Fills ATo's columns with those of AFrom cut to the cover (ACuts) that are neither empty nor
// full, with their attributes and ranks.
template <bool Fast>
inline __attribute__((always_inline)) void CutColumns(const TProjection &AFrom, const TCut *ACuts,
                                                      size_t ACutCount, TProjection &ATo)
{
  const int32_t fromWords = AFrom.Words, n = ATo.Size;
  int32_t kept = 0;
  if (ACutCount == 1) {
    // The cover's members lie in one word (small extents): one extract a column.
    const int32_t at = ACuts[0].Word;
    const TWord mask = ACuts[0].Mask;
    for (int32_t i = 0; i < AFrom.Count; i++) {
      const TWord bits = Extract<Fast>(AFrom.Cols[size_t(i) * size_t(fromWords) + size_t(at)], mask);
      const int32_t rank = __builtin_popcountll(bits);
      if (rank == 0 || rank == n)
        continue;
      ATo.Cols[kept] = bits;
      ATo.Attrs[kept] = AFrom.Attrs[i];
      ATo.Ranks[kept] = rank;
      kept++;
    }
    ATo.Count = kept;
    return;
  }
  // Column by column: each column's words are read and its cut written in order (a cut at a
  // time over all columns would stride through the whole block once per cut).
  const int32_t words = ATo.Words;
  for (int32_t i = 0; i < AFrom.Count; i++) {
    const TWord *in = AFrom.Cols + size_t(i) * size_t(fromWords);
    TWord *out = ATo.Cols + size_t(kept) * size_t(words);
    TWord acc = 0;
    int32_t at = 0, w = 0, rank = 0;
    for (size_t c = 0; c < ACutCount; c++) {
      const TWord bits = Extract<Fast>(in[ACuts[c].Word], ACuts[c].Mask);
      rank += __builtin_popcountll(bits);
      acc |= bits << at;
      at += ACuts[c].Count;
      if (at >= 64) {
        out[w++] = acc;
        at -= 64;
        acc = at ? bits >> (ACuts[c].Count - at) : 0;
      }
    }
    if (at)
      out[w] = acc;
    // An empty or full column is written over by the next.
    if (rank == 0 || rank == n)
      continue;
    ATo.Attrs[kept] = AFrom.Attrs[i];
    ATo.Ranks[kept] = rank;
    kept++;
  }
  ATo.Count = kept;
}

#if defined(__x86_64__)
__attribute__((target("popcnt,bmi2"))) void CutColumnsFast(const TProjection &AFrom, const TCut *ACuts,
                                                           size_t ACutCount, TProjection &ATo)
{
  CutColumns<true>(AFrom, ACuts, ACutCount, ATo);
}
#endif

// The objects of the cover ACuts (positions in AFrom's extent), ascending: a gather a member
// while members are few per word.
inline int32_t *ObjsOfCuts(const int32_t *AFrom, const TCut *ACuts, size_t ACount, int32_t *AOut)
{
  for (size_t c = 0; c < ACount; c++)
    for (TWord bits = ACuts[c].Mask; bits; bits &= bits - 1)
      *AOut++ = AFrom[size_t(ACuts[c].Word) * 64 + size_t(std::countr_zero(bits))];
  return AOut;
}

#if defined(__x86_64__)
const bool HasCompress = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx512f") != 0;
}();

// The same: words of many members are compressed sixteen positions at a time (masked loads and
// stores touch no position outside the extent or the output).
__attribute__((target("avx512f,popcnt"))) int32_t *ObjsOfCutsCompress(const int32_t *AFrom, const TCut *ACuts,
                                                                     size_t ACount, int32_t *AOut)
{
  for (size_t c = 0; c < ACount; c++) {
    const TCut &cut = ACuts[c];
    const int32_t *in = AFrom + size_t(cut.Word) * 64;
    if (cut.Count < 8) {
      for (TWord bits = cut.Mask; bits; bits &= bits - 1)
        *AOut++ = in[std::countr_zero(bits)];
      continue;
    }
    for (int q = 0; q < 4; q++) {
      const auto k = __mmask16(cut.Mask >> (16 * q));
      if (!k)
        continue;
      const __m512i kept = _mm512_maskz_compress_epi32(k, _mm512_maskz_loadu_epi32(k, in + 16 * q));
      const int n = __builtin_popcount(k);
      _mm512_mask_storeu_epi32(AOut, __mmask16((1u << n) - 1), kept);
      AOut += n;
    }
  }
  return AOut;
}
#endif

// ARanks[i] = members of column i.
void CountColumns(const TWord *ACols, size_t ACount, int32_t AWords, int32_t *ARanks)
{
  for (size_t i = 0; i < ACount; i++) {
    int32_t rank = 0;
    for (int32_t w = 0; w < AWords; w++)
      rank += CountBits(ACols[i * size_t(AWords) + size_t(w)]);
    ARanks[i] = rank;
  }
}

} // namespace

TProjection::TProjection(int32_t ASize, int32_t ACount, std::atomic<size_t> &AHeld)
  : Words((ASize + 63) / 64), Size(ASize), FHeld(AHeld)
{
  FIntWords = (size_t(ASize) + 2 * size_t(ACount) + 1) / 2;
  const size_t total = FIntWords + 2 * size_t(ACount) * size_t(Words);
  size_t room = total;
  if (Cache && total <= TBlockCache::KeptWords) {
    FBlock = Cache->Take(total, FClass);
    room = size_t(1) << FClass;
    Place(FBlock.get(), ACount);
  } else {
    FOwn.reset(static_cast<TWord *>(std::malloc(std::max<size_t>(1, total) * sizeof(TWord))));
    if (!FOwn)
      throw std::bad_alloc();
    FClass = -1;
    Place(FOwn.get(), ACount);
  }
  FCharged = sizeof(TProjection) + 64 + room * sizeof(TWord);
  FHeld.fetch_add(FCharged, std::memory_order_relaxed);
}

void TProjection::Place(TWord *ABlock, int32_t ACount)
{
  FRoom = ACount;
  Ext = reinterpret_cast<int32_t *>(ABlock);
  Attrs = Ext + Size;
  Ranks = Attrs + ACount;
  Cols = ABlock + FIntWords;
  Covers = Cols + size_t(ACount) * size_t(Words);
}

void TProjection::Fit(size_t ACovers)
{
  if (!FOwn)
    return;
  const size_t need = FIntWords + (size_t(Count) + ACovers) * size_t(Words);
  const size_t charged = sizeof(TProjection) + 64 + need * sizeof(TWord);
  if (charged >= FCharged)
    return;
  auto *block = static_cast<TWord *>(std::realloc(FOwn.get(), std::max<size_t>(1, need) * sizeof(TWord)));
  if (!block)
    return;
  (void)FOwn.release();
  FOwn.reset(block);
  Place(block, FRoom);
  PlaceCovers();
  FHeld.fetch_sub(FCharged - charged, std::memory_order_relaxed);
  FCharged = charged;
}

TProjection::~TProjection()
{
  FHeld.fetch_sub(FCharged, std::memory_order_relaxed);
  if (Cache && FClass >= 0)
    Cache->Give(std::move(FBlock), FClass);
}

thread_local TBlockCache *TProjection::Cache = nullptr;

std::unique_ptr<uint64_t[]> TBlockCache::Take(size_t AWords, int &AClass)
{
  AClass = std::max(4, int(std::bit_width(std::max<size_t>(AWords, 1) - 1)));
  if (AClass < Classes && !FFree[AClass].empty()) {
    std::unique_ptr<uint64_t[]> block = std::move(FFree[AClass].back());
    FFree[AClass].pop_back();
    FKept -= size_t(1) << AClass;
    return block;
  }
  return std::make_unique_for_overwrite<uint64_t[]>(size_t(1) << AClass);
}

void TBlockCache::Give(std::unique_ptr<uint64_t[]> ABlock, int AClass)
{
  if (AClass >= Classes || FKept + (size_t(1) << AClass) > KeptWords)
    return;
  FKept += size_t(1) << AClass;
  FFree[AClass].push_back(std::move(ABlock));
}

uint32_t TLatticeBuilder::CoverBottom(TWorker &AWorker)
{
  return Cover(
      FFullKey, FFullHash, FBottomObjs.size(),
      [&](auto &&AAdd) {
        for (int32_t o : FBottomObjs)
          AAdd(o);
      },
      AWorker);
}

void TLatticeBuilder::Finish(uint32_t AId, const std::vector<uint32_t> &AKids, TWorker &AWorker)
{
  TFound &found = FFound[AId];
  if (!AKids.empty()) {
    AWorker.Covers += AKids.size();
    uint32_t *kids = AWorker.KidStore.Alloc(AKids.size() + 1) + 1;
    kids[-1] = uint32_t(AKids.size());
    std::copy(AKids.begin(), AKids.end(), kids);
    found.Kids = kids;
  }
}

int32_t TLatticeBuilder::CutsOf(const TProjection &AFrom, uint32_t ACover, TWorker &AWorker) const
{
  const TWord *cover = AFrom.Covers + size_t(ACover) * size_t(AFrom.Words);
  std::vector<TCut> &cuts = AWorker.Cuts;
  cuts.clear();
  int32_t size = 0;
  for (int32_t w = 0; w < AFrom.Words; w++)
    if (cover[w]) {
      const int32_t count = CountBits(cover[w]);
      cuts.push_back(TCut{w, size, count, cover[w]});
      size += count;
    }
  return size;
}

namespace {

int32_t *ObjsOfCutsAny(const int32_t *AFrom, const TCut *ACuts, size_t ACount, int32_t *AOut)
{
#if defined(__x86_64__)
  if (BitInstructions && HasCompress)
    return ObjsOfCutsCompress(AFrom, ACuts, ACount, AOut);
#endif
  return ObjsOfCuts(AFrom, ACuts, ACount, AOut);
}

} // namespace

void TLatticeBuilder::ObjsOfCover(const TProjection &AFrom, int32_t ASize, TWorker &AWorker) const
{
  AWorker.S.Ext.resize(size_t(ASize));
  ObjsOfCutsAny(AFrom.Ext, AWorker.Cuts.data(), AWorker.Cuts.size(), AWorker.S.Ext.data());
}

std::shared_ptr<TProjection> TLatticeBuilder::ProjectFrom(const TProjection &AFrom, int32_t ASize, TKey AKey,
                                                          TWorker &AWorker)
{
  const std::vector<TCut> &cuts = AWorker.Cuts;
  // Cutting costs a step per column and word of the cover: a cover of few members in many
  // words of a wide parent is cheaper to project from its objects' rows.
  const size_t cutWork = size_t(AFrom.Count) * cuts.size();
  const std::vector<int32_t> &ext = AWorker.S.Ext;
  bool extReady = false;
  if (cutWork > RowsFirstLook * size_t(ASize)) {
    ObjsOfCover(AFrom, ASize, AWorker);
    extReady = true;
    size_t rowWork = 0;
    for (int32_t o : ext)
      rowWork += size_t(R.RowSize(o));
    if (RowsStep * rowWork + size_t(AFrom.Count) * size_t((ASize + 63) / 64) < cutWork)
      return ProjectRows(AKey, AWorker);
  }
  auto proj = std::make_shared<TProjection>(ASize, AFrom.Count, AWorker.Held);
  if (extReady)
    std::copy(ext.begin(), ext.end(), proj->Ext);
  else
    ObjsOfCutsAny(AFrom.Ext, cuts.data(), cuts.size(), proj->Ext);
#if defined(__x86_64__)
  if (BitInstructions)
    CutColumnsFast(AFrom, cuts.data(), cuts.size(), *proj);
  else
#endif
    CutColumns<false>(AFrom, cuts.data(), cuts.size(), *proj);
  return proj;
}

std::shared_ptr<TProjection> TLatticeBuilder::ProjectFromRows(TKey AKey, TWorker &AWorker)
{
  const std::vector<int32_t> &ext = AWorker.S.Ext;
  const int64_t n = int64_t(ext.size()), words = (n + 63) / 64;
  const int64_t intentSize = KeyMembers(AKey);
  int64_t rowWork = -n * intentSize;
  for (int32_t o : ext)
    rowWork += R.RowSize(o);
  if (std::min<int64_t>(R.M - intentSize, rowWork) * words > int64_t(ProjectionCap))
    return nullptr;
  return ProjectRows(AKey, AWorker);
}

std::shared_ptr<TProjection> TLatticeBuilder::ProjectRows(TKey AKey, TWorker &AWorker)
{
  TScratch &S = AWorker.S;
  const std::vector<int32_t> &ext = S.Ext;
  const int32_t n = int32_t(ext.size());
  const int32_t words = (n + 63) / 64;
  int32_t *slot = S.Slot.data();
  std::vector<int32_t> &attrs = S.Touched;
  attrs.clear();
  // Dense keys always come with row bitsets.
  if (R.DenseKeys) {
    IntentWords(AKey, S);
    TWord met[4] = {0, 0, 0, 0};
    for (int32_t o : ext)
      for (int32_t w = 0; w < R.W; w++)
        met[w] |= R.Row(o)[w];
    for (int32_t w = 0; w < R.W; w++)
      for (TWord bits = met[w] & ~S.IntentWords[size_t(w)]; bits; bits &= bits - 1)
        attrs.push_back(w * 64 + std::countr_zero(bits));
  } else {
    // Intent attributes are marked so that the rows' lists skip them.
    for (uint32_t a : AKey)
      slot[a] = -2;
    for (int32_t o : ext)
      for (int32_t k = R.Start[size_t(o)], e = R.Start[size_t(o) + 1]; k < e; k++) {
        const int32_t a = R.Attr[size_t(k)];
        if (slot[a] == -1) {
          slot[a] = 0;
          attrs.push_back(a);
        }
      }
    std::sort(attrs.begin(), attrs.end());
  }
  for (size_t i = 0; i < attrs.size(); i++)
    slot[attrs[i]] = int32_t(i);
  auto proj = std::make_shared<TProjection>(n, int32_t(attrs.size()), AWorker.Held);
  std::copy(ext.begin(), ext.end(), proj->Ext);
  std::copy(attrs.begin(), attrs.end(), proj->Attrs);
  proj->Count = int32_t(attrs.size());
  TWord *cols = proj->Cols;
  std::fill(cols, cols + attrs.size() * size_t(words), TWord(0));
  for (int32_t k = 0; k < n; k++) {
    const int32_t o = ext[size_t(k)];
    for (int32_t e = R.Start[size_t(o)], end = R.Start[size_t(o) + 1]; e < end; e++) {
      const int32_t s = slot[R.Attr[size_t(e)]];
      if (s >= 0)
        cols[size_t(s) * size_t(words) + size_t(k / 64)] |= TWord(1) << (k % 64);
    }
  }
  for (int32_t a : attrs)
    slot[a] = -1;
  if (!R.DenseKeys)
    for (uint32_t a : AKey)
      slot[a] = -1;
  CountColumns(cols, attrs.size(), words, proj->Ranks);
  attrs.clear();
  // Columns full on the extent belong to the intent: none here, as the intent is closed.
  return proj;
}

// The walk's rule on projected columns: groups of equal columns by falling rank, then smallest
// attribute; a group is a cover unless its column lies inside a cover accepted before.
void TLatticeBuilder::CoversOfProjection(const std::shared_ptr<TProjection> &AProj, TKey AKey, uint32_t AId,
                                         TWorker &AWorker)
{
  TProjection &p = *AProj;
  const int32_t n = p.Size, words = p.Words;
  const size_t count = size_t(p.Count);
  p.PlaceCovers();
  std::vector<uint64_t> &order = AWorker.Order;
  order.resize(count);
  if (size_t(n) <= 4 * count + 64) {
    // Ranks lie below the extent's size: counted by rank, falling, columns in attribute order.
    std::vector<uint32_t> &from = AWorker.RankStart;
    from.assign(size_t(n) + 2, 0);
    for (size_t i = 0; i < count; i++)
      from[size_t(n - p.Ranks[i]) + 1]++;
    for (size_t r = 1; r < from.size(); r++)
      from[r] += from[r - 1];
    for (size_t i = 0; i < count; i++)
      order[from[size_t(n - p.Ranks[i])]++] = uint64_t(uint32_t(n - p.Ranks[i])) << 32 | uint32_t(i);
  } else {
    for (size_t i = 0; i < count; i++)
      order[i] = uint64_t(uint32_t(n - p.Ranks[i])) << 32 | uint32_t(i);
    std::sort(order.begin(), order.end());
  }
  std::vector<uint8_t> &used = AWorker.Used;
  used.assign(count, 0);
  TScratch &S = AWorker.S;
  IntentWords(AKey, S);
  // Each cover's key is made as it is accepted, so that its table slot is on its way while the
  // rule goes on.
  std::vector<int32_t> &group = AWorker.Groups;
  std::vector<uint32_t> &keys = AWorker.Keys, &keyAt = AWorker.KeyAt;
  std::vector<uint64_t> &hashes = AWorker.Hashes;
  keys.clear();
  keyAt.assign(1, 0);
  hashes.clear();
  const size_t denseLength = size_t(R.W) * 2;
  size_t accepted = 0;
  for (size_t t = 0; t < count; t++) {
    const uint32_t g = uint32_t(order[t]);
    if (used[g])
      continue;
    const TWord *col = p.Cols + size_t(g) * size_t(words);
    bool inside = false;
    if (words == 1) {
      // Most extents fit a word: no early way out, no branch to mispredict.
      const TWord bits = col[0];
      for (size_t f = 0; f < accepted; f++)
        inside |= (bits & ~p.Covers[f]) == 0;
    } else if (accepted) {
      // Only the words that hold the column's members need a look.
      int32_t lo = 0, hi = words;
      while (col[lo] == 0)
        lo++;
      while (col[hi - 1] == 0)
        hi--;
      for (size_t f = 0; f < accepted && !inside; f++) {
        const TWord *acc = p.Covers + f * size_t(words);
        int32_t w = lo;
        while (w < hi && (col[w] & ~acc[w]) == 0)
          w++;
        inside = w == hi;
      }
    }
    if (inside)
      continue;
    group.assign(1, p.Attrs[g]);
    for (size_t u = t + 1; u < count && order[u] >> 32 == order[t] >> 32; u++) {
      const uint32_t a = uint32_t(order[u]);
      if (!used[a] && SameWords(p.Cols + size_t(a) * size_t(words), col, words)) {
        used[a] = 1;
        group.push_back(p.Attrs[a]);
      }
    }
    std::copy(col, col + words, p.Covers + accepted * size_t(words));
    accepted++;
    const size_t at = keys.size();
    if (R.DenseKeys) {
      // The intent's words with the group's bits.
      TWord y[4];
      std::memcpy(y, S.IntentWords.data(), size_t(R.W) * sizeof(TWord));
      for (int32_t a : group)
        y[a / 64] |= TWord(1) << (a % 64);
      keys.resize(at + denseLength);
      std::memcpy(keys.data() + at, y, size_t(R.W) * sizeof(TWord));
    } else {
      GroupKey(AKey, S.IntentWords.data(), group, S);
      keys.insert(keys.end(), S.Key.begin(), S.Key.end());
    }
    keyAt.push_back(uint32_t(keys.size()));
    hashes.push_back(HashKey(TKey(keys.data() + at, keys.size() - at)));
    Prefetch(hashes.back());
  }
  // The covers' walks need no room for more.
  p.Fit(accepted);
  // Then the keys those slots point to, all before the first lookup waits for one.
  if (accepted > 1)
    for (size_t f = 0; f < accepted; f++)
      PrefetchKey(hashes[f]);
  std::vector<uint32_t> &kids = AWorker.Kids;
  kids.clear();
  for (size_t f = 0; f < accepted; f++)
    kids.push_back(
        CoverOf(TKey(keys.data() + keyAt[f], keyAt[f + 1] - keyAt[f]), hashes[f], AWorker, AProj, uint32_t(f)));
  Finish(AId, kids, AWorker);
}

void TLatticeBuilder::CoversInGeneral(TKey AKey, uint32_t AId, TWorker &AWorker)
{
  TItem &item = AWorker.Item;
  Covers(AWorker.S.Ext, AKey, AWorker.S, item);
  std::vector<uint32_t> &kids = AWorker.Kids;
  kids.clear();
  for (const TCand &cand : item.Cands) {
    const TKey key(item.Keys.data() + cand.KeyAt, cand.KeyLen);
    kids.push_back(Cover(
        key, HashKey(key), cand.ObjsCount,
        [&](auto &&AAdd) {
          for (uint32_t k = 0; k < cand.ObjsCount; k++)
            AAdd(item.Objs[cand.ObjsAt + k]);
        },
        AWorker));
  }
  // Large buffers from the top levels are not kept for the rest of the walk.
  if (item.Objs.capacity() > (size_t(1) << 16))
    std::vector<int32_t>().swap(item.Objs);
  Finish(AId, kids, AWorker);
}

} // namespace KXWalk
