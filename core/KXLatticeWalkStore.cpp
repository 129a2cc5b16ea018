#include "core/KXLatticeWalkParts.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

// The concept store: numbered places for the concepts found, arenas for their keys and cover
// lists, and the sharded table that finds a concept by its intent.

namespace KXWalk {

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

void TLatticeBuilder::PrefetchKey(uint64_t AHash) const
{
  const uintptr_t table = FShards[AHash >> 56].Current.load(std::memory_order_acquire);
  if (!table)
    return;
  const uint64_t slot = SlotAt(table, HomeOf(AHash, table)).load(std::memory_order_acquire);
  if (slot > MovedSlot && (slot & ~AddressBits) == TagOf(AHash))
    __builtin_prefetch(KeyIn(slot) - 2);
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
  std::unique_ptr<TSlotLine[]> old = std::exchange(AShard.Table, std::move(grown));
  AShard.Current.store(next, std::memory_order_release);
  if (old)
    Retire(std::move(old), size * sizeof(TSlot));
}

// Epochs: a thread that read the epoch after a table was replaced, between two tasks, finds the
// new table in every lookup after; the lookups before have ended.
void TLatticeBuilder::Retire(std::unique_ptr<TSlotLine[]> ATable, size_t ABytes)
{
  const uint64_t epoch = FEpoch.fetch_add(1, std::memory_order_acq_rel) + 1;
  TLock lock(FRetiredLock);
  FRetired.push_back(TRetired{std::move(ATable), ABytes, epoch});
  FRetiredCount.store(FRetired.size(), std::memory_order_relaxed);
}

void TLatticeBuilder::FreeRetired()
{
  std::unique_lock<std::mutex> lock(FRetiredLock, std::try_to_lock);
  if (!lock.owns_lock())
    return;
  uint64_t seen = UINT64_MAX;
  for (const auto &worker : FWorkers)
    seen = std::min(seen, worker->Seen.load(std::memory_order_acquire));
  size_t freed = 0;
  std::erase_if(FRetired, [&](const TRetired &ARetired) {
    if (ARetired.Epoch > seen)
      return false;
    freed += ARetired.Bytes;
    return true;
  });
  FRetiredCount.store(FRetired.size(), std::memory_order_relaxed);
  FBytes.fetch_sub(freed, std::memory_order_relaxed);
  FTableBytes.fetch_sub(freed, std::memory_order_relaxed);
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

} // namespace KXWalk
