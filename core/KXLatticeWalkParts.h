#pragma once

// What the files of the lattice walk share (KXLatticeWalk*.cpp); not for other callers.

#include "core/KXLatticeWalk.h"

#include <bit>
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

namespace KXWalk {

constexpr size_t ShardCount = 256;

// Whether the walk uses the processor's bit instructions now (UseBitInstructions).
extern bool BitInstructions;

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

// A nonzero word of a cover's extent: where its members go in the projected column.
struct TCut {
  int32_t Word;
  int32_t At; // first bit in the projected column
  int32_t Count;
  TWord Mask;
};

// Task lists and a growing table are held for a few hundred cycles: a plain mutex does.
using TLock = std::lock_guard<std::mutex>;

// A slot of the concept table (KXLatticeWalkStore.cpp tells what it holds).
using TSlot = std::atomic<uint64_t>;

struct alignas(64) TSlotLine {
  TSlot Slots[8];
};

struct TLatticeBuilder::TShard {
  // Read by every lookup: kept off the lock's line.
  alignas(64) std::atomic<uintptr_t> Current{0};
  // Taken to replace the table (keys are added without it).
  alignas(64) std::mutex Lock;
  std::unique_ptr<TSlotLine[]> Table; // the current one; those replaced are retired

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
  // The table epoch seen between two tasks, where the thread holds no table (all ones once it has left).
  std::atomic<uint64_t> Seen{0};
  // What other threads take from: off the lines that only this thread writes.
  alignas(64) std::mutex Lock;
  std::atomic<size_t> SharedCount{0}; // of Tasks, changed under Lock
  std::deque<TTask> Tasks;            // others take the oldest
  alignas(64) TBlockCache Cache;
  // Numbers for new concepts come in blocks: threads fill places of their own.
  uint32_t NextId = 0, EndId = 0;
  TKXBlockStore *Store = nullptr; // holds the concepts it makes
  size_t Covers = 0;           // in the lists of the concepts walked
  std::vector<TTask> Own;      // taken by this thread alone, newest last
  std::vector<TTask> NewTasks; // found by the concept walked, queued when it is done
  TScratch S;
  TItem Item;
  TArena KeyStore, KidStore;
  std::vector<uint32_t> Kids;
  std::vector<int32_t> Groups;
  std::vector<uint32_t> KeyAt, RankStart;
  std::vector<uint64_t> Order, Hashes;
  std::vector<uint32_t> Keys;
  std::vector<uint8_t> Used;
  std::vector<TCut> Cuts;
};

template <class TFill>
void TLatticeBuilder::MakeConcept(uint32_t AId, TKey AKey, size_t ACount, TFill &&AFill, TWorker &AWorker)
{
  TIntSetAscending extent(ACount);
  extent.AddAll(AFill);
  TIntSet objs = extent.Finish(AWorker.Store);
  TIntSet attrs;
  if (R.DenseKeys) {
    TWord words[4];
    std::memcpy(words, AKey.data(), size_t(R.W) * sizeof(TWord));
    attrs = TIntSet::FromBits(std::span<const uint64_t>(words, size_t(R.W)), AWorker.Store);
  } else
    // Signed and unsigned views of one integer type may alias.
    attrs = TIntSet::FromSorted(
        std::span<const int32_t>(reinterpret_cast<const int32_t *>(AKey.data()), AKey.size()), AWorker.Store);
  AWorker.Made.store(AWorker.Made.load(std::memory_order_relaxed) + sizeof(TKXConcept) + objs.HeapBytes() +
                         attrs.HeapBytes() + sizeof(TFound),
                     std::memory_order_relaxed);
  FFound[AId].Concept = TKXConcept::MakeIn(*AWorker.Store, FLat, std::move(objs), int32_t(ACount), std::move(attrs),
                                           KeyMembers(AKey));
}

inline uint32_t TLatticeBuilder::Claim(TKey AKey, uint64_t AHash, TWorker &AWorker, const uint32_t *&AStored)
{
  // The bottom's key is added under a lock.
  const uint32_t seen = Find(AKey, AHash);
  if (seen != UINT32_MAX)
    return seen;
  bool isNew = false;
  const uint32_t *stored = nullptr;
  const uint32_t id = FindOrAdd(AKey, AHash, AWorker, isNew, stored);
  if (isNew)
    AStored = stored;
  return id;
}

template <class TFill>
uint32_t TLatticeBuilder::Cover(TKey AKey, uint64_t AHash, size_t ACount, TFill &&AFill, TWorker &AWorker)
{
  const uint32_t *stored = nullptr;
  const uint32_t id = Claim(AKey, AHash, AWorker, stored);
  if (stored) {
    MakeConcept(id, AKey, ACount, AFill, AWorker);
    AWorker.NewTasks.push_back(TTask{id, stored, nullptr, 0});
  }
  return id;
}

inline uint32_t TLatticeBuilder::CoverOf(TKey AKey, uint64_t AHash, TWorker &AWorker,
                                         const std::shared_ptr<TProjection> &AProj, uint32_t ACover)
{
  const uint32_t *stored = nullptr;
  const uint32_t id = Claim(AKey, AHash, AWorker, stored);
  if (stored)
    AWorker.NewTasks.push_back(TTask{id, stored, AProj, ACover});
  return id;
}

} // namespace KXWalk
