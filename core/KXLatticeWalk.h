#pragma once

// The lattice walk behind TKXLattice::Generate; not for other callers.

#include "core/KXBigFCA.h"
#include "core/KXLimits.h"
#include "core/KXWorkPool.h"

#include <cstdint>
#include <atomic>
#include <memory>
#include <span>
#include <vector>

namespace KXWalk {

using TWord = uint64_t;
// An intent as the walk keeps it: the words of its bitset as 32-bit halves while a bitset is
// at most four words, else its ascending attributes (wide contexts have short intents).
using TKey = std::span<const uint32_t>;

// The sub-context in the two shapes the walk needs: attribute lists per object to count ranks,
// attribute bitsets per object to intersect rows.
struct TRows {
  int32_t N = 0, M = 0;
  int32_t W = 1; // words of an attribute bitset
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

inline uint64_t HashKey(TKey AKey)
{
  uint64_t h = 0x9e3779b97f4a7c15ull;
  for (uint32_t k : AKey) {
    h = (h ^ k) * 0xff51afd7ed558ccdull;
    h ^= h >> 32;
  }
  return h;
}

// A lower cover found for one concept: a concept listed before the round, or a new one whose
// extent and key lie in the owning item's buffers.
struct TCand {
  int32_t Existing;
  uint32_t ObjsAt, ObjsCount;
  uint32_t KeyAt, KeyLen;
  uint64_t Hash;
};

// The lower covers of one concept of a round; reused from round to round.
struct TItem {
  std::vector<TCand> Cands;
  std::vector<uint32_t> Keys; // of the new candidates but the bottom
  std::vector<int32_t> Objs;
};

// TCand::KeyAt of a bottom candidate: its key is the builder's, not copied to every item.
constexpr uint32_t FullKeyAt = UINT32_MAX;

// Per-thread work space of Covers. Rank, Start, Fill and Used are indexed by attribute, Member
// by object; these are left zeroed between concepts.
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
};

// The top-down breadth-first walk with the same result as computing each concept's lower
// covers in turn and appending unseen ones: covers of a round of concepts are computed in
// parallel, then linked in list order. Concepts are found by intent (equal intents, equal
// extents) through a hash table instead of a scan of the list.
class TLatticeBuilder {
public:
  TLatticeBuilder(TKXLattice *ALat, const TKXContextBase &ACon, const TKXWorkGuard &AGuard)
    : FLat(ALat), R(ACon), FGuard(AGuard)
  {}
  // The concepts in walk order and the index of the bottom. AProgress gets the concepts walked
  // and found after each round; the guard is checked before every round and before linking.
  std::vector<std::unique_ptr<TKXConcept>> Run(const TMyProgressProc &AProgress, int32_t &ABottom);

private:
  int32_t Find(TKey AKey, uint64_t AHash) const;
  void Reserve(size_t ACount);
  void Store(int32_t AIndex, uint64_t AHash);
  void Place(uint64_t AEntry, uint64_t AHash);
  int32_t Add(TKey AKey, const int32_t *AObjs, size_t ACount);
  // The key of the ascending attributes AAttrs.
  std::vector<uint32_t> KeyOfAttrs(const std::vector<int32_t> &AAttrs) const;
  // S.Key := the key of AKey's intent with the attributes of S.Group added; AWords is that
  // intent's bitset for dense keys.
  void GroupKey(TKey AKey, const TWord *AWords, TScratch &S) const;
  void Covers(int32_t AIndex, TScratch &S, TItem &AItem) const;
  bool ColumnBitsPay(std::span<const int32_t> AExt, const TWord *AIntent, int32_t AIntentSize,
                     TScratch &S) const;
  void CoversByColumnBits(std::span<const int32_t> AExt, TKey AKey, const TWord *AIntent, TScratch &S,
                          TItem &AItem) const;
  template <class TFill>
  void Emit(TItem &AItem, TKey AKey, size_t ACount, TFill &&AFill) const;
  // Makes concept AIndex with the sorted extent AObjs and the intent of AKey.
  void MakeConcept(int32_t AIndex, std::span<const int32_t> AObjs, TKey AKey);
  size_t Footprint(const std::vector<TScratch> &AScratch, const std::vector<TItem> &AItems) const;
  void LinkRound(size_t AFirst, size_t ACount, std::vector<TItem> &AItems);
  void LinkPointers(int32_t ABottom);
  TKey KeyOf(const TItem &AItem, const TCand &ACand) const
  {
    return ACand.KeyAt == FullKeyAt ? TKey(FFullKey) : TKey(AItem.Keys.data() + ACand.KeyAt, ACand.KeyLen);
  }
  TKey KeyOf(int32_t i) const
  {
    return TKey(FIntents.data() + FIntentAt[size_t(i)], FIntentAt[size_t(i) + 1] - FIntentAt[size_t(i)]);
  }

  TKXLattice *FLat;
  const TRows R;
  const TKXWorkGuard &FGuard;
  TWorkPool *FPool = nullptr;
  int32_t FBottomSize = 0;
  // Concepts are made when found; their packed extents are all the walk keeps of them.
  std::atomic<size_t> FConceptBytes{0};
  // Children of walked concept i: FChildList[FChildStart[i] .. FChildStart[i + 1]).
  std::vector<uint32_t> FChildStart;
  std::vector<int32_t> FChildList;
  // Intent keys of concept i: FIntents[FIntentAt[i] .. FIntentAt[i + 1]).
  std::vector<uint32_t> FIntents;
  std::vector<uint64_t> FIntentAt{0};
  std::vector<uint32_t> FFullKey; // every attribute: the bottom's intent
  uint64_t FFullHash = 0;
  // Open addressing: the concept index in the low half, the hash's high half above it.
  std::vector<uint64_t> FTable;
  size_t FMask = 0;
  std::vector<std::unique_ptr<TKXConcept>> FConcepts;
  // Round linking state, kept to reuse its storage.
  std::vector<uint32_t> FFirstOrd, FCandSlot, FFreshAt, FFreshRank;
  std::vector<uint64_t> FFreshKeyAt;
  std::vector<uint64_t> FRoundTable;
};

} // namespace KXWalk
