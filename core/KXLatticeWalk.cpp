#include "core/KXLatticeWalk.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
#include <deque>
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
    ACon.Mat()[size_t(o)].ForEachBlock([&](int32_t ANode, const uint64_t *ABits) {
      for (int w = 0; w < 4; w++)
        for (uint64_t bits = ABits[w]; bits; bits &= bits - 1) {
          const int64_t a = int64_t(ANode) * 256 + w * 64 + std::countr_zero(bits);
          if (a >= 0 && a < M)
            Attr.push_back(int32_t(a));
        }
    });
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

namespace {

constexpr size_t ShardCount = 256;
// Words of projected columns a concept walked without a projection may take.
constexpr size_t ProjectionCap = size_t(1) << 19;

#if defined(__x86_64__)
const bool HasBitInstructions = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("popcnt") != 0 && __builtin_cpu_supports("bmi2") != 0;
}();
#else
const bool HasBitInstructions = false;
#endif
bool BitInstructions = HasBitInstructions;

// Columns are a few words: a plain loop beats a library call.
inline bool SameWords(const TWord *A, const TWord *B, int32_t AWords)
{
  for (int32_t w = 0; w < AWords; w++)
    if (A[w] != B[w])
      return false;
  return true;
}

// Members of a word: the processor's count when it has one (the portable count is a call).
inline int CountBits(uint64_t AWord)
{
#if defined(__x86_64__)
  if (BitInstructions) {
    uint64_t out;
    asm("popcntq %1, %0" : "=r"(out) : "r"(AWord));
    return int(out);
  }
#endif
  return std::popcount(AWord);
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

// A nonzero word of a cover's extent: where its members go in the projected column.
struct TCut {
  int32_t Word;
  int32_t At; // first bit in the projected column
  int32_t Count;
  TWord Mask;
};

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

// The C library grows a heap by what each request lacks, and each step takes the process's
// memory map lock that every other thread's page faults wait for. While a large walk runs,
// heaps grow in steps of a few megabytes (untouched pages cost nothing) and keep as much
// at their tops when memory is freed.
class TLargeHeapSteps {
public:
  explicit TLargeHeapSteps(bool AOn) : FOn(AOn)
  {
#if defined(__GLIBC__)
    if (FOn)
      mallopt(M_TOP_PAD, 16 << 20);
#endif
  }
  ~TLargeHeapSteps()
  {
#if defined(__GLIBC__)
    // The library's own default.
    if (FOn)
      mallopt(M_TOP_PAD, 0);
#endif
  }
  TLargeHeapSteps(const TLargeHeapSteps &) = delete;
  TLargeHeapSteps &operator=(const TLargeHeapSteps &) = delete;

private:
  const bool FOn;
};

// Task lists and a growing table are held for a few hundred cycles: a plain mutex does.
using TLock = std::lock_guard<std::mutex>;

} // namespace

void UseBitInstructions(bool AUse)
{
  BitInstructions = AUse && HasBitInstructions;
}

bool UsesBitInstructions()
{
  return BitInstructions;
}

void GiveBackFreedMemory(size_t AHeld)
{
#if defined(__GLIBC__)
  if (AHeld >= (size_t(256) << 20))
    malloc_trim(0);
#else
  (void)AHeld;
#endif
}

TProjection::TProjection(int32_t ASize, int32_t ACount, std::atomic<size_t> &AHeld)
  : Words((ASize + 63) / 64), Size(ASize), FHeld(AHeld)
{
  const size_t ints = size_t(ASize) + 2 * size_t(ACount), columns = 2 * size_t(ACount) * size_t(Words);
  const size_t total = (ints + 1) / 2 + columns;
  if (Cache)
    FBlock = Cache->Take(total, FClass);
  else {
    FBlock = std::make_unique_for_overwrite<TWord[]>(std::max<size_t>(1, total));
    FClass = -1;
  }
  Cols = FBlock.get();
  Covers = Cols + size_t(ACount) * size_t(Words);
  Ext = reinterpret_cast<int32_t *>(Covers + size_t(ACount) * size_t(Words));
  Attrs = Ext + ASize;
  Ranks = Attrs + ACount;
  FCharged = sizeof(TProjection) + 64 + (FClass >= 0 ? size_t(1) << FClass : total) * sizeof(TWord);
  FHeld.fetch_add(FCharged, std::memory_order_relaxed);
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

TFoundList::~TFoundList() = default;

TFoundList::TFoundList()
  : FSegs(std::make_unique<std::unique_ptr<TFound[]>[]>(Segments)),
    FAt(std::make_unique<std::atomic<TFound *>[]>(Segments))
{}

void TFoundList::SegmentOf(uint32_t AId, size_t &ASeg, size_t &AAt)
{
  if (AId < Doubled) {
    const uint64_t q = uint64_t(AId) / 1024 + 1;
    ASeg = size_t(std::bit_width(q)) - 1;
    AAt = size_t(AId) - 1024 * ((size_t(1) << ASeg) - 1);
    return;
  }
  ASeg = Doubling + (AId - Doubled) / Step;
  AAt = (AId - Doubled) % Step;
}

void TFoundList::Clear()
{
  for (size_t seg = 0; seg < Segments; seg++) {
    FAt[seg].store(nullptr, std::memory_order_relaxed);
    FSegs[seg].reset();
  }
}

TFound &TFoundList::operator[](uint32_t AId) const
{
  size_t seg, at;
  SegmentOf(AId, seg, at);
  return FAt[seg].load(std::memory_order_acquire)[at];
}

void TFoundList::Prepare(uint32_t AId)
{
  size_t seg, at;
  SegmentOf(AId, seg, at);
  if (FAt[seg].load(std::memory_order_acquire))
    return;
  TLock lock(FGrow);
  if (!FSegs[seg]) {
    FSegs[seg] = std::make_unique<TFound[]>(seg < Doubling ? size_t(1024) << seg : Step);
    FAt[seg].store(FSegs[seg].get(), std::memory_order_release);
  }
}

void TArena::Clear()
{
  FHeld.fetch_sub(FBytes, std::memory_order_relaxed);
  FChunks.clear();
  FAt = nullptr;
  FLeft = FBytes = 0;
}

uint32_t *TArena::Alloc(size_t ACount)
{
  if (ACount > FLeft) {
    // Chunks double from 1K values to 64K: small walks hold little.
    const size_t size =
        std::max<size_t>(ACount, std::min<size_t>(size_t(1) << 16, size_t(1024) << FChunks.size()));
    FChunks.push_back(std::make_unique_for_overwrite<uint32_t[]>(size));
    FAt = FChunks.back().get();
    FLeft = size;
    FBytes += size * sizeof(uint32_t);
    FHeld.fetch_add(size * sizeof(uint32_t), std::memory_order_relaxed);
  }
  uint32_t *out = FAt;
  FAt += ACount;
  FLeft -= ACount;
  return out;
}

// A slot holds the address of a concept's stored key (its number and length before it) with
// 16 bits of the key's hash above it, or 0. Keys are added without a lock: a slot is set once,
// from 0, after its key is stored. A grown table replaces the current one: its empty slots are
// closed first, so that nothing is added to it after its keys moved; old tables stay for
// readers still in them. Tables start on a 64-byte boundary: a table's address with the log of its
// size in the low six bits is one word, read at once.
using TSlot = std::atomic<uint64_t>;
constexpr uint64_t AddressBits = (uint64_t(1) << 48) - 1;

inline uint64_t TagOf(uint64_t AHash)
{
  return (AHash >> 40 & 0xffff) << 48;
}

inline const uint32_t *KeyIn(uint64_t ASlot)
{
  return reinterpret_cast<const uint32_t *>(ASlot & AddressBits);
}

// The key of slot ASlot when it is AKey (ATag: the tag of AKey's hash), else null.
inline const uint32_t *KeyHeld(uint64_t ASlot, uint64_t ATag, TKey AKey)
{
  if ((ASlot & ~AddressBits) != ATag)
    return nullptr;
  const uint32_t *key = KeyIn(ASlot);
  return key[-1] == AKey.size() && SameKey(TKey(key, AKey.size()), AKey) ? key : nullptr;
}

struct alignas(64) TSlotLine {
  TSlot Slots[8];
};

inline TSlot &SlotAt(uintptr_t ATable, size_t AIndex)
{
  return reinterpret_cast<TSlotLine *>(ATable & ~uintptr_t(63))[AIndex >> 3].Slots[AIndex & 7];
}

// A slot emptied for good: its table is being replaced.
constexpr uint64_t MovedSlot = 1;

inline size_t MaskOf(uintptr_t ATable)
{
  return (size_t(1) << (ATable & 63)) - 1;
}

// A key's first slot in ATable: the hash's bits just below the shard's, so that in tables of up
// to 2^16 slots it is the top of the tag and a grown table places keys without reading them.
inline size_t HomeOf(uint64_t AHash, uintptr_t ATable)
{
  return size_t(AHash >> (56 - (ATable & 63))) & MaskOf(ATable);
}

struct TLatticeBuilder::TShard {
  // Read by every lookup: kept off the lock's line.
  alignas(64) std::atomic<uintptr_t> Current{0};
  // Taken to replace the table (keys are added without it).
  alignas(64) std::mutex Lock;
  std::vector<std::unique_ptr<TSlotLine[]>> Tables;
};

// A thread's own tasks (taken from the back; others take from the front) and work space.
// Its counts have a line of their own: each thread adds to its own, and only the progress
// reports read them all.
struct TLatticeBuilder::TWorker {
  TWorker() : KeyStore(Held), KidStore(Held) {}

  alignas(64) std::atomic<size_t> Held{0}; // stores and projections (may wrap: only the sum counts)
  std::atomic<size_t> Made{0};             // bytes of the concepts made
  std::atomic<uint32_t> Walked{0}, Found{0};
  std::atomic<uint64_t> Done{0}; // shares of the walk done
  // What other threads take from: off the lines that only this thread writes.
  alignas(64) std::mutex Lock;
  std::atomic<size_t> SharedCount{0}; // of Tasks, changed under Lock
  std::deque<TTask> Tasks;            // others take the oldest
  alignas(64) TBlockCache Cache;
  // Numbers for new concepts come in blocks: threads fill places of their own.
  uint32_t NextId = 0, EndId = 0;
  size_t Covers = 0;           // in the lists of the concepts walked
  std::vector<TTask> Own;      // taken by this thread alone, newest last
  std::vector<TTask> NewTasks; // found by the concept walked, queued when it is done
  TScratch S;
  TItem Item;
  TArena KeyStore, KidStore;
  std::vector<uint32_t> Kids;
  std::vector<int32_t> Objs, Groups;
  std::vector<uint32_t> GroupAt, CoverRank, RankStart;
  std::vector<uint64_t> Order, Hashes;
  std::vector<uint32_t> Keys;
  std::vector<uint8_t> Used;
  std::vector<TCut> Cuts;
};

TLatticeBuilder::TLatticeBuilder(TKXLattice *ALat, const TKXContextBase &ACon, const TKXWorkGuard &AGuard)
  : FLat(ALat), R(ACon), FGuard(AGuard), FShards(std::make_unique<TShard[]>(ShardCount))
{}

TLatticeBuilder::~TLatticeBuilder()
{
  // Tasks left by a stop hold projections charged to any worker: all go before the workers.
  for (const auto &worker : FWorkers) {
    worker->Tasks.clear();
    worker->Own.clear();
    worker->NewTasks.clear();
  }
}

uint32_t TLatticeBuilder::NewId(TWorker &AWorker)
{
  if (AWorker.NextId == AWorker.EndId) {
    AWorker.NextId = FIdCount.fetch_add(IdBlock, std::memory_order_relaxed);
    AWorker.EndId = AWorker.NextId + IdBlock;
    FFound.Prepare(AWorker.NextId);
  }
  AWorker.Found.store(AWorker.Found.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
  return AWorker.NextId++;
}

void TLatticeBuilder::TakeBackId(TWorker &AWorker)
{
  AWorker.NextId--;
  AWorker.Found.store(AWorker.Found.load(std::memory_order_relaxed) - 1, std::memory_order_relaxed);
}

uint32_t TLatticeBuilder::FoundCount() const
{
  uint32_t found = 0;
  for (const auto &worker : FWorkers)
    found += worker->Found.load(std::memory_order_relaxed);
  return found;
}

void TLatticeBuilder::Prefetch(uint64_t AHash) const
{
  if (const uintptr_t table = FShards[AHash >> 56].Current.load(std::memory_order_acquire))
    __builtin_prefetch(&SlotAt(table, HomeOf(AHash, table)));
}

uint32_t TLatticeBuilder::Find(TKey AKey, uint64_t AHash) const
{
  const uintptr_t table = FShards[AHash >> 56].Current.load(std::memory_order_acquire);
  if (!table)
    return UINT32_MAX;
  const size_t mask = MaskOf(table);
  const uint64_t tag = TagOf(AHash);
  for (size_t s = HomeOf(AHash, table), probes = 0; probes <= mask; s = (s + 1) & mask, probes++) {
    const uint64_t slot = SlotAt(table, s).load(std::memory_order_acquire);
    // A table being replaced may lack what its successor has: the caller adds the key then.
    if (slot == 0 || slot == MovedSlot)
      return UINT32_MAX;
    if (const uint32_t *key = KeyHeld(slot, tag, AKey))
      return key[-2];
  }
  return UINT32_MAX;
}

void TLatticeBuilder::Grow(TShard &AShard, uintptr_t ASeen)
{
  TLock lock(AShard.Lock);
  const uintptr_t table = AShard.Current.load(std::memory_order_relaxed);
  if (table != ASeen)
    return;
  const size_t size = table ? MaskOf(table) + 1 : 0;
  const int bits = size ? int(std::countr_zero(size)) + 1 : 4;
  const size_t count = size_t(1) << bits;
  auto grown = std::make_unique<TSlotLine[]>(count / 8);
  const uintptr_t next = reinterpret_cast<uintptr_t>(grown.get()) | uintptr_t(bits);
  for (size_t s = 0; s < size; s++) {
    // Empty slots are closed to adding; keys added before move along.
    uint64_t slot = SlotAt(table, s).load(std::memory_order_acquire);
    if (slot == 0 && SlotAt(table, s).compare_exchange_strong(slot, MovedSlot, std::memory_order_acq_rel))
      continue;
    size_t t;
    if (bits <= 16)
      t = size_t(slot >> (64 - bits));
    else {
      const uint32_t *key = KeyIn(slot);
      t = HomeOf(HashKey(TKey(key, key[-1])), next);
    }
    for (;; t = (t + 1) & (count - 1))
      if (SlotAt(next, t).load(std::memory_order_relaxed) == 0) {
        SlotAt(next, t).store(slot, std::memory_order_relaxed);
        break;
      }
  }
  FBytes.fetch_add(count * sizeof(TSlot), std::memory_order_relaxed);
  FTableBytes.fetch_add(count * sizeof(TSlot), std::memory_order_relaxed);
  AShard.Tables.push_back(std::move(grown));
  AShard.Current.store(next, std::memory_order_release);
}

uint32_t TLatticeBuilder::FindOrAdd(TKey AKey, uint64_t AHash, TWorker &AWorker, bool &ANew,
                                    const uint32_t *&AStored)
{
  ANew = false;
  // The bottom's key is stored once, for whichever thread adds it first.
  std::unique_lock<std::mutex> full;
  if (AKey.data() == FFullKey.data())
    full = std::unique_lock<std::mutex>(FFullKeyLock);
  TShard &shard = FShards[AHash >> 56];
  const uint64_t tag = TagOf(AHash);
  uint32_t *key = nullptr; // stored once, kept over retries
  uint32_t id = 0;
  for (;;) {
    // Shards fill alike: a table grows when the concepts numbered so far would fill three
    // quarters of it, or when a key has to go far from its place.
    const uintptr_t table = shard.Current.load(std::memory_order_acquire);
    const size_t size = table ? MaskOf(table) + 1 : 0;
    if (size_t(FIdCount.load(std::memory_order_relaxed)) / ShardCount * 5 / 4 + 8 >= size * 3 / 4) {
      Grow(shard, table);
      continue;
    }
    const size_t mask = size - 1;
    bool moved = false;
    size_t s = HomeOf(AHash, table);
    for (size_t probes = 0; probes < 64; s = (s + 1) & mask, probes++) {
      TSlot &slot = SlotAt(table, s);
      uint64_t seen = slot.load(std::memory_order_acquire);
      if (seen == 0) {
        if (!key) {
          id = NewId(AWorker);
          if (AKey.data() == FFullKey.data())
            key = FFullKeyStore.data() + 2;
          else {
            key = AWorker.KeyStore.Alloc(AKey.size() + 2) + 2;
            std::copy(AKey.begin(), AKey.end(), key);
          }
          key[-2] = id;
          key[-1] = uint32_t(AKey.size());
        }
        if (slot.compare_exchange_strong(seen, tag | reinterpret_cast<uint64_t>(key),
                                         std::memory_order_acq_rel, std::memory_order_acquire)) {
          ANew = true;
          AStored = key;
          return id;
        }
      }
      if (seen == MovedSlot) {
        moved = true;
        break;
      }
      if (const uint32_t *held = KeyHeld(seen, tag, AKey)) {
        // Another thread added it meanwhile: the number taken goes back.
        if (key)
          TakeBackId(AWorker);
        return held[-2];
      }
    }
    if (moved) {
      // The thread replacing the table holds the lock until the new one is out.
      TLock wait(shard.Lock);
      continue;
    }
    Grow(shard, table);
  }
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

int32_t TLatticeBuilder::KeyMembers(TKey AKey) const
{
  if (!R.DenseKeys)
    return int32_t(AKey.size());
  int32_t count = 0;
  for (uint32_t half : AKey)
    count += CountBits(half);
  return count;
}

void TLatticeBuilder::IntentWords(TKey AKey, TScratch &S) const
{
  S.IntentWords.assign(size_t(R.W), 0);
  if (R.DenseKeys)
    std::memcpy(S.IntentWords.data(), AKey.data(), size_t(R.W) * sizeof(TWord));
}

void TLatticeBuilder::GroupKey(TKey AKey, const TWord *AWords, std::span<const int32_t> AGroup,
                               TScratch &S) const
{
  if (R.DenseKeys) {
    TWord y[4];
    std::memcpy(y, AWords, size_t(R.W) * sizeof(TWord));
    for (int32_t a : AGroup)
      y[a / 64] |= TWord(1) << (a % 64);
    S.Key.resize(size_t(R.W) * 2);
    std::memcpy(S.Key.data(), y, size_t(R.W) * sizeof(TWord));
    return;
  }
  S.Key.resize(AKey.size() + AGroup.size());
  std::merge(AKey.begin(), AKey.end(), AGroup.begin(), AGroup.end(), S.Key.begin(),
             [](auto a, auto b) { return int64_t(a) < int64_t(b); });
}

// FPending counts the tasks in shared lists and the busy threads: a thread is busy while it
// holds a task or has tasks of its own, and only busy threads make tasks. A thread that takes
// a shared task while idle turns busy in the same step, so the count reaches zero only when no
// task is left anywhere.
void TLatticeBuilder::Publish(TWorker &AWorker)
{
  std::vector<TTask> &own = AWorker.Own;
  for (TTask &task : AWorker.NewTasks)
    own.push_back(std::move(task));
  AWorker.NewTasks.clear();
  // Other threads take work from the shared list only: when it has run dry, the older half of
  // the thread's own tasks (those nearest the top, with the most below them) go there.
  if (own.size() < 2 || AWorker.SharedCount.load(std::memory_order_relaxed) != 0)
    return;
  const size_t half = own.size() / 2;
  // Counted before they can be taken.
  FPending.fetch_add(int64_t(half), std::memory_order_acq_rel);
  {
    TLock lock(AWorker.Lock);
    for (size_t k = 0; k < half; k++)
      AWorker.Tasks.push_back(std::move(own[k]));
    AWorker.SharedCount.store(AWorker.Tasks.size(), std::memory_order_relaxed);
  }
  own.erase(own.begin(), own.begin() + std::ptrdiff_t(half));
}

bool TLatticeBuilder::NextTask(unsigned AThread, TTask &ATask, bool ABusy)
{
  // A shared task taken by a busy thread no longer counts; one taken by an idle thread stands
  // for the thread turning busy.
  const int64_t taken = ABusy ? 1 : 0;
  auto takeShared = [&](TWorker &AFrom, bool AOldest) {
    TLock lock(AFrom.Lock);
    if (AFrom.Tasks.empty())
      return false;
    ATask = std::move(AOldest ? AFrom.Tasks.front() : AFrom.Tasks.back());
    if (AOldest)
      AFrom.Tasks.pop_front();
    else
      AFrom.Tasks.pop_back();
    AFrom.SharedCount.store(AFrom.Tasks.size(), std::memory_order_relaxed);
    FPending.fetch_sub(taken, std::memory_order_acq_rel);
    return true;
  };
  TWorker &own = *FWorkers[AThread];
  if (!own.Own.empty()) {
    ATask = std::move(own.Own.back());
    own.Own.pop_back();
    return true;
  }
  if (takeShared(own, false))
    return true;
  for (size_t k = 1; k < FWorkers.size(); k++)
    if (takeShared(*FWorkers[(AThread + k) % FWorkers.size()], true))
      return true;
  return false;
}

template <class TFill>
uint32_t TLatticeBuilder::Cover(TKey AKey, uint64_t AHash, size_t ACount, TFill &&AFill, TWorker &AWorker,
                                const std::shared_ptr<TProjection> &AProj, uint32_t ACover)
{
  // Most covers are known already: a plain lookup first (the bottom's key is added under a lock).
  const uint32_t seen = Find(AKey, AHash);
  if (seen != UINT32_MAX)
    return seen;
  bool isNew = false;
  const uint32_t *stored = nullptr;
  const uint32_t id = FindOrAdd(AKey, AHash, AWorker, isNew, stored);
  if (!isNew)
    return id;
  AWorker.Objs.resize(ACount);
  AFill(AWorker.Objs.data());
  TIntSet objs = TIntSet::FromSorted(AWorker.Objs);
  TIntSet attrs;
  if (R.DenseKeys) {
    TWord words[4];
    std::memcpy(words, AKey.data(), size_t(R.W) * sizeof(TWord));
    attrs = TIntSet::FromBits(std::span<const uint64_t>(words, size_t(R.W)));
  } else
    // Signed and unsigned views of one integer type may alias.
    attrs = TIntSet::FromSorted(
        std::span<const int32_t>(reinterpret_cast<const int32_t *>(AKey.data()), AKey.size()));
  // Each allocation counted with a malloc header.
  AWorker.Made.store(AWorker.Made.load(std::memory_order_relaxed) + sizeof(TKXConcept) + 16 +
                         objs.HeapBytes() + attrs.HeapBytes() + 32 + sizeof(TFound),
                     std::memory_order_relaxed);
  FFound[id].Concept = std::make_unique<TKXConcept>(FLat, std::move(objs), int32_t(ACount), std::move(attrs),
                                                    KeyMembers(AKey));
  AWorker.NewTasks.push_back(TTask{id, stored, AProj, ACover});
  return id;
}

uint32_t TLatticeBuilder::CoverBottom(TWorker &AWorker)
{
  return Cover(
      FFullKey, FFullHash, FBottomObjs.size(),
      [&](int32_t *AOut) { std::copy(FBottomObjs.begin(), FBottomObjs.end(), AOut); }, AWorker, nullptr, 0);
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

std::shared_ptr<TProjection> TLatticeBuilder::ProjectFrom(const TProjection &AFrom, uint32_t ACover,
                                                          TWorker &AWorker)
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
  auto proj = std::make_shared<TProjection>(size, AFrom.Count, AWorker.Held);
  int32_t *ext = proj->Ext;
  for (const TCut &cut : cuts)
    for (TWord bits = cut.Mask; bits; bits &= bits - 1)
      *ext++ = AFrom.Ext[size_t(cut.Word) * 64 + size_t(std::countr_zero(bits))];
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
  TScratch &S = AWorker.S;
  const std::vector<int32_t> &ext = S.Ext;
  const int32_t n = int32_t(ext.size());
  const int32_t words = (n + 63) / 64;
  const int64_t intentSize = KeyMembers(AKey);
  int64_t rowWork = -int64_t(n) * intentSize;
  for (int32_t o : ext)
    rowWork += R.RowSize(o);
  if (std::min<int64_t>(R.M - intentSize, rowWork) * words > int64_t(ProjectionCap))
    return nullptr;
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
  std::vector<int32_t> &groups = AWorker.Groups;
  std::vector<uint32_t> &groupAt = AWorker.GroupAt, &coverRank = AWorker.CoverRank;
  groups.clear();
  groupAt.assign(1, 0);
  coverRank.clear();
  size_t accepted = 0;
  for (size_t t = 0; t < count; t++) {
    const uint32_t g = uint32_t(order[t]);
    if (used[g])
      continue;
    const int32_t r = p.Ranks[g];
    const TWord *col = p.Cols + size_t(g) * size_t(words);
    bool inside = false;
    if (words == 1) {
      // Most extents fit a word: no early way out, no branch to mispredict.
      const TWord bits = col[0];
      for (size_t f = 0; f < accepted; f++)
        inside |= (bits & ~p.Covers[f]) == 0;
    } else
      for (size_t f = 0; f < accepted && !inside; f++) {
        const TWord *acc = p.Covers + f * size_t(words);
        int32_t w = 0;
        while (w < words && (col[w] & ~acc[w]) == 0)
          w++;
        inside = w == words;
      }
    if (inside)
      continue;
    groups.push_back(p.Attrs[g]);
    for (size_t u = t + 1; u < count && order[u] >> 32 == order[t] >> 32; u++) {
      const uint32_t a = uint32_t(order[u]);
      if (!used[a] && SameWords(p.Cols + size_t(a) * size_t(words), col, words)) {
        used[a] = 1;
        groups.push_back(p.Attrs[a]);
      }
    }
    groupAt.push_back(uint32_t(groups.size()));
    coverRank.push_back(uint32_t(r));
    std::copy(col, col + words, p.Covers + accepted * size_t(words));
    accepted++;
  }
  TScratch &S = AWorker.S;
  IntentWords(AKey, S);
  std::vector<uint32_t> &kids = AWorker.Kids;
  kids.clear();
  // The covers' keys first, so that their table slots are on their way while others are
  // looked up.
  std::vector<uint32_t> &keys = AWorker.Keys;
  std::vector<uint64_t> &hashes = AWorker.Hashes;
  keys.clear();
  hashes.clear();
  const std::span<const int32_t> allGroups(groups);
  for (size_t f = 0; f < accepted; f++) {
    GroupKey(AKey, S.IntentWords.data(), allGroups.subspan(groupAt[f], groupAt[f + 1] - groupAt[f]), S);
    hashes.push_back(HashKey(S.Key));
    Prefetch(hashes.back());
    groupAt[f] = uint32_t(keys.size());
    keys.insert(keys.end(), S.Key.begin(), S.Key.end());
  }
  groupAt[accepted] = uint32_t(keys.size());
  for (size_t f = 0; f < accepted; f++) {
    const TWord *cover = p.Covers + f * size_t(words);
    kids.push_back(Cover(
        TKey(keys.data() + groupAt[f], groupAt[f + 1] - groupAt[f]), hashes[f], coverRank[f],
        [&](int32_t *AOut) {
          for (int32_t w = 0; w < words; w++)
            for (TWord bits = cover[w]; bits; bits &= bits - 1)
              *AOut++ = p.Ext[size_t(w) * 64 + size_t(std::countr_zero(bits))];
        },
        AWorker, AProj, uint32_t(f)));
  }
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
        [&](int32_t *AOut) { std::copy_n(item.Objs.data() + cand.ObjsAt, cand.ObjsCount, AOut); }, AWorker,
        nullptr, 0));
  }
  // Large buffers from the top levels are not kept for the rest of the walk.
  if (item.Objs.capacity() > (size_t(1) << 16))
    std::vector<int32_t>().swap(item.Objs);
  Finish(AId, kids, AWorker);
}

void TLatticeBuilder::Walk(const TTask &ATask, TWorker &AWorker)
{
  const TFound &found = FFound[ATask.Id];
  const TKey key(ATask.Key, ATask.Key[-1]);
  const int32_t size = found.Concept->ObjsCount();
  if (size == FBottomSize + 1) {
    // Only the bottom lies below.
    AWorker.Kids.assign(1, CoverBottom(AWorker));
    Finish(ATask.Id, AWorker.Kids, AWorker);
    return;
  }
  std::shared_ptr<TProjection> proj;
  if (ATask.From)
    proj = ProjectFrom(*ATask.From, ATask.Cover, AWorker);
  else {
    std::vector<int32_t> &ext = AWorker.S.Ext;
    ext.clear();
    ForEachMember(found.Concept->Objs, [&](int32_t o) { ext.push_back(o); });
    if (ext.empty()) {
      AWorker.Kids.clear();
      Finish(ATask.Id, AWorker.Kids, AWorker);
      return;
    }
    proj = ProjectFromRows(key, AWorker);
  }
  if (proj)
    CoversOfProjection(proj, key, ATask.Id, AWorker);
  else
    CoversInGeneral(key, ATask.Id, AWorker);
}

size_t TLatticeBuilder::Footprint() const
{
  size_t bytes =
      FBytes.load(std::memory_order_relaxed) + size_t(FIdCount.load(std::memory_order_relaxed)) * 8;
  for (const auto &worker : FWorkers)
    bytes += worker->Held.load(std::memory_order_relaxed) + worker->Made.load(std::memory_order_relaxed);
  return bytes;
}

// The whole walk in shares: ProgressSteps steps of 2^40 shares each.
constexpr int ShareShift = 40;
constexpr uint64_t WholeWalk = uint64_t(TKXLattice::ProgressSteps) << ShareShift;

void TLatticeBuilder::Tell(const TMyProgressProc &AProgress, int32_t ADone, uint32_t AFound)
{
  FFoundTold = AFound;
  FLat->FConceptsFound.store(int32_t(AFound), std::memory_order_relaxed);
  AProgress(ADone, TKXLattice::ProgressSteps);
}

// Progress at fixed counts of concepts walked (doubling to 65536, then every 65536), each call
// followed by a check: a stop asked in the call ends the build with the count it was given.
// Each thread's shares done only grow, so their sum read by one thread does too; it reaches the
// whole only when the last concept is walked, which is left to the final call.
void TLatticeBuilder::Report(const TMyProgressProc &AProgress)
{
  uint32_t walked = 0;
  for (const auto &worker : FWorkers)
    walked += worker->Walked.load(std::memory_order_relaxed);
  while (AProgress && walked >= FNextReport) {
    // A number taken and given back counts for a moment: the count told never falls.
    const uint32_t found = std::max(FoundCount(), FFoundTold);
    if (FNextReport >= found)
      break;
    uint64_t done = 0;
    for (const auto &worker : FWorkers)
      done += worker->Done.load(std::memory_order_relaxed);
    Tell(AProgress, int32_t(std::min(done, WholeWalk - 1) >> ShareShift), found);
    FGuard.Check(Footprint(), int64_t(found));
    FNextReport = FNextReport < (1u << 16) ? FNextReport * 2 : FNextReport + (1u << 16);
  }
  FGuard.Check(Footprint(), int64_t(FoundCount()));
}

void TLatticeBuilder::Work(unsigned AThread, const TMyProgressProc *AProgress)
{
  TWorker &worker = *FWorkers[AThread];
  TTask task;
  struct TCacheUse {
    explicit TCacheUse(TBlockCache &ACache) { TProjection::Cache = &ACache; }
    ~TCacheUse() { TProjection::Cache = nullptr; }
  } cacheUse(worker.Cache);
  try {
    bool busy = false;
    // The reporting thread reads every thread's counts: every few steps is often enough.
    for (unsigned step = 0;; step++) {
      if (FAbort.load(std::memory_order_relaxed))
        return;
      if (AProgress && step % 8 == 0)
        Report(*AProgress);
      if (NextTask(AThread, task, busy)) {
        busy = true;
        Walk(task, worker);
        task.From.reset();
        // The concept's share goes to those it found new, the rest of the division is done.
        const size_t found = worker.NewTasks.size();
        const uint64_t each = found ? task.Share / found : 0;
        for (TTask &next : worker.NewTasks)
          next.Share = each;
        worker.Done.store(worker.Done.load(std::memory_order_relaxed) + task.Share - each * found,
                          std::memory_order_relaxed);
        worker.Walked.store(worker.Walked.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
        Publish(worker);
        continue;
      }
      if (busy) {
        busy = false;
        FPending.fetch_sub(1, std::memory_order_acq_rel);
      }
      if (FPending.load(std::memory_order_acquire) == 0)
        return;
      std::this_thread::yield();
    }
  } catch (...) {
    FAbort.store(true);
    throw;
  }
}

std::vector<std::unique_ptr<TKXConcept>> TLatticeBuilder::Run(const TMyProgressProc &AProgress,
                                                              int32_t &ABottom)
{
  TWorkPool pool(std::max(1u, std::min(8u, std::thread::hardware_concurrency())));
  FPool = &pool;
  std::vector<int32_t> attrs(size_t(R.M));
  for (int32_t a = 0; a < R.M; a++)
    attrs[size_t(a)] = a;
  FFullKeyStore = KeyOfAttrs(attrs);
  FFullKeyStore.insert(FFullKeyStore.begin(), {0, uint32_t(FFullKeyStore.size())});
  FFullKey = TKey(FFullKeyStore).subspan(2);
  FFullHash = HashKey(FFullKey);
  // The top's intent: the attributes of every row.
  std::vector<int32_t> column(size_t(R.M), 0);
  for (int32_t a : R.Attr)
    column[size_t(a)]++;
  std::erase_if(attrs, [&](int32_t a) { return column[size_t(a)] != R.N; });
  for (int32_t o = 0; o < R.N; o++)
    if (R.RowSize(o) == R.M)
      FBottomObjs.push_back(o);
  FBottomSize = int32_t(FBottomObjs.size());
  for (unsigned t = 0; t < pool.Threads(); t++) {
    FWorkers.push_back(std::make_unique<TWorker>());
    TScratch &s = FWorkers.back()->S;
    s.Rank.assign(size_t(R.M), 0);
    s.Start.assign(size_t(R.M), 0);
    s.Fill.assign(size_t(R.M), 0);
    s.Used.assign(size_t(R.M), 0);
    s.Slot.assign(size_t(R.M), -1);
  }
  {
    const std::vector<uint32_t> topKey = KeyOfAttrs(attrs);
    TWorker &first = *FWorkers.front();
    Cover(
        TKey(topKey), HashKey(topKey), size_t(R.N),
        [&](int32_t *AOut) {
          for (int32_t o = 0; o < R.N; o++)
            AOut[o] = o;
        },
        first, nullptr, 0);
    // The top waits in a shared list, counted as such.
    FPending.store(1);
    first.NewTasks.front().Share = WholeWalk;
    first.Tasks.push_back(std::move(first.NewTasks.front()));
    first.SharedCount.store(1);
    first.NewTasks.clear();
  }
  FGuard.Check(Footprint(), int64_t(FoundCount()));
  {
    const TLargeHeapSteps heapSteps(R.Attr.size() >= (size_t(1) << 17));
    pool.For(
        pool.Threads(), 1, [&](size_t, unsigned t) { Work(t, t == 0 ? &AProgress : nullptr); }, 1);
  }
  // Counts passed while the caller's thread had already left the walk.
  Report(AProgress);
  // The empty bottom is reached only from one-object concepts; when the walk never met it,
  // it comes last.
  uint32_t bottom = Find(FFullKey, FFullHash);
  if (bottom == UINT32_MAX) {
    bottom = CoverBottom(*FWorkers.front());
    FWorkers.front()->NewTasks.clear();
  }
  // Keys and the table are done with: their room serves what follows.
  for (auto &worker : FWorkers)
    worker->KeyStore.Clear();
  FShards.reset();
  FBytes.fetch_sub(FTableBytes.exchange(0), std::memory_order_relaxed);
  GiveBackFreedMemory(Footprint());
  const size_t n = FoundCount();
  if (AProgress)
    Tell(AProgress, TKXLattice::ProgressSteps, uint32_t(n));
  // The cover links to come: a pointer each way, and the lists they are made from.
  size_t covers = 0;
  for (const auto &worker : FWorkers)
    covers += worker->Covers;
  FGuard.Check(Footprint() + covers * (2 * sizeof(TKXConcept *) + sizeof(int32_t)) + n * 24, int64_t(n));
  // The lists are written by the threads that fill them, not cleared first.
  auto start = std::make_unique_for_overwrite<uint32_t[]>(n + 1);
  auto list = std::make_unique_for_overwrite<int32_t[]>(std::max<size_t>(covers, 1));
  start[0] = 0;
  std::vector<std::unique_ptr<TKXConcept>> concepts(n);
  ABottom = ListInOrder(bottom, FIdCount.load(), concepts, start.get(), list.get());
  // Only the cover lists are needed from here on.
  FFound.Clear();
  for (const auto &worker : FWorkers)
    FBytes.fetch_add(worker->Made.load(), std::memory_order_relaxed);
  FWorkers.clear();
  GiveBackFreedMemory(Footprint());
  LinkPointers(concepts, start.get(), list.get(), ABottom);
  return concepts;
}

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
// it gets them as its last parents.
void TLatticeBuilder::LinkPointers(std::vector<std::unique_ptr<TKXConcept>> &AConcepts,
                                   const uint32_t *AStart, const int32_t *AList, int32_t ABottom)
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
  FPool->For(batches, 4, [&](size_t b, unsigned) {
    for (size_t c = b * Batch, end = std::min(n, (b + 1) * Batch); c < end; c++) {
      if (c + 8 < end) {
        // Concepts lie scattered over the heap: their lines are asked for ahead.
        const TKXConcept &ahead = *AConcepts[c + 8];
        __builtin_prefetch(&ahead.Index, 1);
        __builtin_prefetch(&ahead.Children, 1);
        __builtin_prefetch(&ahead.Parents, 1);
      }
      TKXConcept &node = *AConcepts[c];
      node.Index = int32_t(c);
      node.Children.resize(start[c + 1] - start[c]);
      for (uint32_t e = start[c]; e < start[c + 1]; e++)
        node.Children[e - start[c]] = AConcepts[size_t(list[e])].get();
      uint32_t *from = parents.get() + at[c], *to = parents.get() + at[c + 1];
      std::sort(from, to);
      node.Parents.reserve(size_t(to - from) + (int32_t(c) == ABottom ? late.size() : 0));
      for (; from < to; from++)
        node.Parents.push_back(AConcepts[*from].get());
    }
  });
  for (int32_t p : late) {
    AConcepts[size_t(p)]->Children.push_back(AConcepts[size_t(ABottom)].get());
    AConcepts[size_t(ABottom)]->Parents.push_back(AConcepts[size_t(p)].get());
  }
}

} // namespace KXWalk
