#pragma once

// The lattice walk behind TKXLattice::Generate; not for other callers. Its tasks and threads
// are in KXLatticeWalk.cpp, the concept store in KXLatticeWalkStore.cpp, the covers in
// KXLatticeWalkCovers.cpp and KXLatticeCovers.cpp, the list order and links in
// KXLatticeWalkLinks.cpp.

#include "core/KXLattice.h"
#include "core/KXLimits.h"
#include "core/KXWorkPool.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

namespace KXWalk {

struct TSlotLine;

// Whether the walk uses the processor's bit extract and count instructions when it has them
// (the default); off, it runs the portable code.
void UseBitInstructions(bool AUse);
// Whether it does now.
bool UsesBitInstructions();
// Returns freed pages to the system when AHeld bytes were in use: after a large walk what it
// no longer needs lies spread over the threads' heaps.
void GiveBackFreedMemory(size_t AHeld);

using TWord = uint64_t;
// An intent as the walk keeps it: the words of its bitset as 32-bit halves while a bitset is
// at most four words, else its ascending attributes (wide contexts have short intents).
using TKey = std::span<const uint32_t>;

// The sub-context in the two shapes the walk needs: attribute lists per object to count ranks,
// attribute bitsets per object to intersect rows.
struct TRows {
  int32_t N = 0, M = 0;
  int32_t W = 1;         // words of an attribute bitset
  bool DenseKeys = true; // W <= 4: intents are keyed by their bitsets
  std::vector<int32_t> Start;
  std::vector<int32_t> Attr;
  std::vector<TWord> Bits; // empty when no step of the walk can use it
  // Object bitsets per attribute (NW words each), kept only while they stay small.
  int32_t NW = 0;
  std::vector<TWord> ColBits;

  explicit TRows(const TKXContextBase &ACon);
  const TWord *Row(int32_t o) const { return Bits.data() + size_t(o) * size_t(W); }
  int32_t RowSize(int32_t o) const { return Start[size_t(o) + 1] - Start[size_t(o)]; }
  const TWord *Col(int32_t a) const { return ColBits.data() + size_t(a) * size_t(NW); }
};

// Keys are a few words: a plain loop beats a library call. The bottom's long key is shared.
inline bool SameKey(TKey A, TKey B)
{
  if (A.size() != B.size())
    return false;
  if (A.data() == B.data())
    return true;
  for (size_t i = 0; i < A.size(); i++)
    if (A[i] != B[i])
      return false;
  return true;
}

// Two values a round: a dense key is its bitset's words.
inline uint64_t HashKey(TKey AKey)
{
  uint64_t h = 0x9e3779b97f4a7c15ull;
  size_t i = 0;
  for (; i + 1 < AKey.size(); i += 2) {
    h = (h ^ (uint64_t(AKey[i]) | uint64_t(AKey[i + 1]) << 32)) * 0xff51afd7ed558ccdull;
    h ^= h >> 32;
  }
  if (i < AKey.size()) {
    h = (h ^ AKey[i]) * 0xff51afd7ed558ccdull;
    h ^= h >> 32;
  }
  return h;
}

// A lower cover found by the general cover computation: its extent and key lie in the item's
// buffers.
struct TCand {
  uint32_t ObjsAt, ObjsCount;
  uint32_t KeyAt, KeyLen;
};

// The lower covers of one concept; reused from concept to concept.
struct TItem {
  std::vector<TCand> Cands;
  std::vector<uint32_t> Keys;
  std::vector<int32_t> Objs;
};

// Per-thread work space of the general cover computation. Rank, Start, Fill and Used are
// indexed by attribute, Member by object; these are left zeroed between concepts.
struct TScratch {
  std::vector<int32_t> Rank, Start, Fill, Touched, Cols, Accepted, Group;
  std::vector<uint8_t> Used;
  std::vector<uint64_t> Order;
  std::vector<TWord> IntentWords;
  std::vector<uint32_t> Key;
  std::vector<TWord> Member; // bit f % 64 of plane f / 64: the object is in accepted cover f
  // Accepted covers beyond the planes: per object a chain of the covers holding it (-1 ends).
  std::vector<int32_t> Head, ChainNext, ChainCover;
  // Column bit path: the extent over all objects (zero between concepts), the candidate's
  // extent and the accepted ones over the extent's words.
  std::vector<TWord> ExtBits, CandBits, AccBits;
  std::vector<int32_t> Ext; // the extent of the concept walked
  // Attribute slots of the projected columns (-1 between concepts).
  std::vector<int32_t> Slot;
};

// Blocks of 2^k words that one thread frees and takes again, up to a few megabytes: a walk
// makes and drops a projection for almost every concept.
class TBlockCache {
public:
  // Blocks larger than this are never kept.
  static constexpr size_t KeptWords = size_t(1) << 16;
  // A block of at least AWords words; AClass tells its size when given back.
  std::unique_ptr<uint64_t[]> Take(size_t AWords, int &AClass);
  void Give(std::unique_ptr<uint64_t[]> ABlock, int AClass);

private:
  static constexpr int Classes = 24;
  std::vector<std::unique_ptr<uint64_t[]>> FFree[Classes];
  size_t FKept = 0;
};

// The columns of a walked concept cut to its extent: bit k of a column stands for the k-th
// object of the extent. Its lower covers' extents are kept in the same bits, so that each
// cover projects its own columns from them. One block holds it all: the extent, attributes
// and ranks, then the columns, then the covers.
struct TProjection {
  int32_t Words = 0;        // per column and per cover
  int32_t Size = 0;         // objects of the extent
  int32_t Count = 0;        // columns kept: attributes outside the intent met in the extent
  int32_t *Ext = nullptr;   // the extent, ascending
  int32_t *Attrs = nullptr; // the columns' attributes, ascending
  int32_t *Ranks = nullptr; // members of each column
  TWord *Cols = nullptr;
  TWord *Covers = nullptr;

  // Room for an extent of ASize objects and up to ACount columns and as many covers, charged
  // to AHeld while it lives.
  TProjection(int32_t ASize, int32_t ACount, std::atomic<size_t> &AHeld);
  TProjection(const TProjection &) = delete;
  TProjection &operator=(const TProjection &) = delete;
  ~TProjection();

  // The covers follow the Count columns kept.
  void PlaceCovers() { Covers = Cols + size_t(Count) * size_t(Words); }
  // Once ACovers covers are written: a block of its own gives the room past them back (a
  // projection lives until its last cover is walked).
  void Fit(size_t ACovers);

  // The cache of the thread running a walk's task, if any: blocks come from it and return to it.
  static thread_local TBlockCache *Cache;

private:
  struct TFree {
    void operator()(TWord *ABlock) const { std::free(ABlock); }
  };
  void Place(TWord *ABlock, int32_t ACount);

  std::unique_ptr<TWord[]> FBlock; // from the cache
  std::unique_ptr<TWord, TFree> FOwn; // too large for it: sized to the need
  int FClass = 0;
  size_t FIntWords = 0;
  int32_t FRoom = 0; // columns the ranks and attributes have room for
  std::atomic<size_t> &FHeld;
  size_t FCharged = 0;
};

// A concept found: made at once, with its lower covers once walked (stored after their count).
struct TFound {
  std::unique_ptr<TKXConcept> Concept;
  const uint32_t *Kids = nullptr;
  uint32_t KidsCount() const { return Kids ? Kids[-1] : 0; }
};

// Fixed places for concepts numbered as found, safe to fill from several threads: segments of
// 1K, 2K, ... 256K places, then 256K each, made when first needed.
class TFoundList {
public:
  TFoundList();
  ~TFoundList();
  TFound &operator[](uint32_t AId) const;
  // Makes the place of AId (ids come in rising order from one counter, guarded by the caller).
  void Prepare(uint32_t AId);
  void Clear();

private:
  static constexpr int Doubling = 9;
  static constexpr size_t Doubled = 1024 * ((size_t(1) << Doubling) - 1), Step = size_t(1024)
                                                                                 << (Doubling - 1);
  // Concept numbers stay below 2^31 (list indices are 32-bit signed).
  static constexpr size_t Segments = Doubling + ((size_t(1) << 31) - Doubled) / Step + 1;
  static void SegmentOf(uint32_t AId, size_t &ASeg, size_t &AAt);
  std::unique_ptr<std::unique_ptr<TFound[]>[]> FSegs;
  std::unique_ptr<std::atomic<TFound *>[]> FAt;
  std::mutex FGrow;
};

// Storage for keys and cover lists that never moves: chunks of up to 64K values, charged
// to a count of bytes held while they live.
class TArena {
public:
  explicit TArena(std::atomic<size_t> &AHeld) : FHeld(AHeld) {}
  TArena(const TArena &) = delete;
  TArena &operator=(const TArena &) = delete;
  ~TArena() { Clear(); }
  uint32_t *Alloc(size_t ACount);
  void Clear();

private:
  std::atomic<size_t> &FHeld;
  std::vector<std::unique_ptr<uint32_t[]>> FChunks;
  uint32_t *FAt = nullptr;
  size_t FLeft = 0, FBytes = 0;
};

// One concept to walk: its number, and the projection of the concept that found it with the
// index of its extent among that one's covers (none when it had to be found otherwise).
struct TTask {
  uint32_t Id = 0;
  const uint32_t *Key = nullptr; // its stored intent key
  std::shared_ptr<const TProjection> From;
  uint32_t Cover = 0;
  // Its share of the whole walk: the top holds it all, a concept walked splits its share among
  // the concepts it found new, and a concept that found none has its share done.
  uint64_t Share = 0;
};

// Each concept's lower covers are computed once, by the thread that found it, depth first
// with idle threads taking older work of others; equal intents meet in a hash table read
// without locks and sharded for adding. The list order is made afterwards from the covers alone: breadth
// first from the top, each concept's covers by falling extent size then smallest new attribute, which is the
// order the covers are computed in.
class TLatticeBuilder {
public:
  TLatticeBuilder(TKXLattice *ALat, const TKXContextBase &ACon, const TKXWorkGuard &AGuard);
  ~TLatticeBuilder();
  // The concepts in walk order and the index of the bottom. AProgress gets the share of the walk
  // done of ProgressSteps now and then, all of it only at the end, and the lattice's
  // ConceptsFound() the count found by then; the guard is checked after each call and before
  // linking. The concepts' cover lists lie in ALinks with the concepts by position in AByPosition,
  // the concepts and their sets in AStores.
  std::vector<std::unique_ptr<TKXConcept>> Run(const TMyProgressProc &AProgress, int32_t &ABottom,
                                               std::vector<TKXLinkBlock> &ALinks,
                                               std::unique_ptr<TKXConcept *[]> &AByPosition,
                                               std::vector<TKXBlockStore> &AStores);

private:
  struct TShard;
  struct TWorker;

  // The concept of intent AKey: its number, found or made; ANew tells which. A new one gets
  // the key stored in AArena (AStored) and no concept yet.
  uint32_t FindOrAdd(TKey AKey, uint64_t AHash, TWorker &AWorker, bool &ANew, const uint32_t *&AStored);
  // The same after a plain lookup (most covers are known already); AStored is set only for a
  // new one.
  uint32_t Claim(TKey AKey, uint64_t AHash, TWorker &AWorker, const uint32_t *&AStored);
  // Replaces the shard's table ASeen by one twice its size, unless another thread did.
  void Grow(TShard &AShard, uintptr_t ASeen);
  // A replaced table of ABytes: freed once every thread has been between two tasks since.
  void Retire(std::unique_ptr<TSlotLine[]> ATable, size_t ABytes);
  // Frees the retired tables no thread can still read (unless another thread is at it).
  void FreeRetired();
  // A number for a new concept, from the worker's block; the last one taken can go back.
  uint32_t NewId(TWorker &AWorker);
  void TakeBackId(TWorker &AWorker);
  // Concepts made so far.
  uint32_t FoundCount() const;
  uint32_t Find(TKey AKey, uint64_t AHash) const;
  void Prefetch(uint64_t AHash) const;
  // Asks for the key in the first slot of AHash when its tag matches (after Prefetch, so that
  // the keys of several lookups are on their way at once).
  void PrefetchKey(uint64_t AHash) const;
  // The key of the ascending attributes AAttrs.
  std::vector<uint32_t> KeyOfAttrs(const std::vector<int32_t> &AAttrs) const;
  // S.Key := the key of AKey's intent with the attributes of AGroup added; AWords is that
  // intent's bitset for dense keys.
  void GroupKey(TKey AKey, const TWord *AWords, std::span<const int32_t> AGroup, TScratch &S) const;
  // S.IntentWords := the bitset of a dense key (zero words for a list).
  void IntentWords(TKey AKey, TScratch &S) const;
  // Attributes of the intent AKey.
  int32_t KeyMembers(TKey AKey) const;

  void Walk(TTask &ATask, TWorker &AWorker);
  // The projection of a concept walked without one: from the rows of its extent, when its
  // columns take little room.
  std::shared_ptr<TProjection> ProjectFromRows(TKey AKey, TWorker &AWorker);
  // The same without asking whether it takes little room: S.Ext holds the extent.
  std::shared_ptr<TProjection> ProjectRows(TKey AKey, TWorker &AWorker);
  // Cuts := the words of cover ACover of AFrom; returns its members.
  int32_t CutsOf(const TProjection &AFrom, uint32_t ACover, TWorker &AWorker) const;
  // The projection of that cover (Cuts, ASize members), whose intent is AKey: cut from AFrom's
  // columns or made from its rows, whichever costs less.
  std::shared_ptr<TProjection> ProjectFrom(const TProjection &AFrom, int32_t ASize, TKey AKey, TWorker &AWorker);
  // S.Ext := the objects of the cover in Cuts.
  void ObjsOfCover(const TProjection &AFrom, int32_t ASize, TWorker &AWorker) const;
  void CoversOfProjection(const std::shared_ptr<TProjection> &AProj, TKey AKey, uint32_t AId,
                          TWorker &AWorker);
  void CoversInGeneral(TKey AKey, uint32_t AId, TWorker &AWorker);
  // The concept AId of intent AKey with the extent of ACount objects that AFill(add) adds in
  // ascending order.
  template <class TFill>
  void MakeConcept(uint32_t AId, TKey AKey, size_t ACount, TFill &&AFill, TWorker &AWorker);
  // The number of the cover AKey with that extent: made and queued when new.
  template <class TFill>
  uint32_t Cover(TKey AKey, uint64_t AHash, size_t ACount, TFill &&AFill, TWorker &AWorker);
  // The same for cover ACover of the projection AProj: a new one is queued with no concept yet,
  // made when walked from the extent its own projection lists.
  uint32_t CoverOf(TKey AKey, uint64_t AHash, TWorker &AWorker, const std::shared_ptr<TProjection> &AProj,
                   uint32_t ACover);
  // The bottom as a cover: the objects that have every attribute.
  uint32_t CoverBottom(TWorker &AWorker);
  void Finish(uint32_t AId, const std::vector<uint32_t> &AKids, TWorker &AWorker);

  void Work(unsigned AThread, const TMyProgressProc *AProgress);
  // The next task: the thread's own newest, else its shared newest, else another's oldest.
  // ABusy: whether the thread held a task before.
  bool NextTask(unsigned AThread, TTask &ATask, bool ABusy);
  // Queues the tasks of the concepts the worker found, some shared when others need work.
  void Publish(TWorker &AWorker);
  // An idle thread sleeps until tasks are shared, the walk ends or stops; AReporter wakes now and then.
  void WaitForTasks(TWorker &AWorker, bool AReporter);
  // Wakes up to AThreads sleeping threads.
  void WakeIdle(size_t AThreads);
  size_t Footprint() const;
  void Report(const TMyProgressProc &AProgress);
  // Tells the lattice AFound and AProgress ADone of ProgressSteps.
  void Tell(const TMyProgressProc &AProgress, int32_t ADone, uint32_t AFound);

  // Generic cover computation on the extent's rows or columns (KXLatticeCovers.cpp).
  void Covers(std::span<const int32_t> AExt, TKey AKey, TScratch &S, TItem &AItem) const;
  bool ColumnBitsPay(std::span<const int32_t> AExt, const TWord *AIntent, int32_t AIntentSize,
                     TScratch &S) const;
  void CoversByColumnBits(std::span<const int32_t> AExt, TKey AKey, const TWord *AIntent, TScratch &S,
                          TItem &AItem) const;
  template <class TFill>
  void Emit(TItem &AItem, TKey AKey, size_t ACount, TFill &&AFill) const;

  // AIds: numbers handed out.
  int32_t ListInOrder(uint32_t ABottom, size_t AIds, std::vector<std::unique_ptr<TKXConcept>> &AConcepts,
                      uint32_t *AStart, int32_t *AList);
  // Fills AByPosition and writes each concept's covers as positions into the links returned.
  std::vector<TKXLinkBlock> LinkPositions(std::vector<std::unique_ptr<TKXConcept>> &AConcepts,
                                          TKXConcept **AByPosition, const uint32_t *AStart, const int32_t *AList,
                                          int32_t ABottom);

  TKXLattice *FLat;
  const TRows R;
  const TKXWorkGuard &FGuard;
  TWorkPool *FPool = nullptr;
  int32_t FBottomSize = 0;
  std::vector<int32_t> FBottomObjs;
  // Every attribute: the bottom's intent, stored like found keys (after its number and length).
  std::vector<uint32_t> FFullKeyStore;
  TKey FFullKey;
  uint64_t FFullHash = 0;
  std::mutex FFullKeyLock;

  // A store for each thread's concepts: gone after the concepts in FFound.
  std::vector<TKXBlockStore> FStores;
  TFoundList FFound;
  std::unique_ptr<TShard[]> FShards;
  std::vector<std::unique_ptr<TWorker>> FWorkers;
  std::atomic<bool> FAbort{false};

  // What the threads write keeps off the lines that every step reads.
  alignas(64) std::atomic<int64_t> FPending{0};
  // Threads asleep in WaitForTasks, and the count of wake-ups given (under FIdleLock).
  alignas(64) std::atomic<uint32_t> FIdle{0};
  std::mutex FIdleLock;
  std::condition_variable FIdleWake;
  uint64_t FWakes = 0;
  // Concept numbers handed out in blocks (a block never spans two places of FFound's): some
  // numbers at the ends of blocks stay unused.
  static constexpr uint32_t IdBlock = 32;
  alignas(64) std::atomic<uint32_t> FIdCount{0};
  alignas(64) std::atomic<size_t> FBytes{0}; // held beside what the workers count
  std::atomic<size_t> FTableBytes{0};
  // Tables replaced while threads may still read them, with the epoch of their replacement.
  struct TRetired {
    std::unique_ptr<TSlotLine[]> Table;
    size_t Bytes;
    uint64_t Epoch;
  };
  alignas(64) std::atomic<uint64_t> FEpoch{0};
  std::atomic<size_t> FRetiredCount{0};
  std::mutex FRetiredLock;
  std::vector<TRetired> FRetired;
  uint32_t FNextReport = 64;
};

} // namespace KXWalk
