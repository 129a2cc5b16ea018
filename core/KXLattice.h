#pragma once

// The concept lattice of a sub-context and its concepts. Generate's walk lies in
// KXLatticeWalk*.cpp and KXLatticeCovers.cpp.

#include "core/KXBigFCA.h"
#include "core/KXBlockStore.h"
#include "core/KXFeedback.h"
#include "core/KXLatticeListener.h"
#include "core/KXLimits.h"

#include <atomic>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <vector>

enum TLatticeFileType { LFT_XGMML, LFT_EMF };
enum TConceptSubTreeMark { STM_Undef, STM_Reper, STM_Parent, STM_Child, STM_NotInSubTree };

class TKXLattice;
class TKXConcept;
namespace KXWalk {
class TLatticeBuilder;
}

// A block of a lattice's cover lists: concept numbers, and the concepts they stand for.
struct TKXLinkBlock {
  TKXConcept *const *Concepts = nullptr;
  std::unique_ptr<uint32_t[]> Numbers;
};

// A concept's upper or lower covers in list order: a view into the links its lattice holds.
class TKXConceptLinks {
public:
  // Yields the concepts themselves.
  class iterator {
  public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = TKXConcept *;
    using difference_type = std::ptrdiff_t;
    using pointer = TKXConcept *const *;
    using reference = TKXConcept *;

    iterator() = default;
    iterator(const uint32_t *AAt, TKXConcept *const *AConcepts) : FAt(AAt), FConcepts(AConcepts) {}
    TKXConcept *operator*() const { return FConcepts[*FAt]; }
    TKXConcept *operator[](difference_type AInd) const { return FConcepts[FAt[AInd]]; }
    iterator &operator++()
    {
      ++FAt;
      return *this;
    }
    iterator operator++(int) { return iterator(FAt++, FConcepts); }
    iterator &operator--()
    {
      --FAt;
      return *this;
    }
    iterator operator--(int) { return iterator(FAt--, FConcepts); }
    iterator &operator+=(difference_type ASteps)
    {
      FAt += ASteps;
      return *this;
    }
    iterator &operator-=(difference_type ASteps)
    {
      FAt -= ASteps;
      return *this;
    }
    friend iterator operator+(iterator AIt, difference_type ASteps) { return AIt += ASteps; }
    friend iterator operator+(difference_type ASteps, iterator AIt) { return AIt += ASteps; }
    friend iterator operator-(iterator AIt, difference_type ASteps) { return AIt -= ASteps; }
    friend difference_type operator-(const iterator &A, const iterator &B) { return A.FAt - B.FAt; }
    friend bool operator==(const iterator &A, const iterator &B) { return A.FAt == B.FAt; }
    friend auto operator<=>(const iterator &A, const iterator &B) { return A.FAt <=> B.FAt; }

  private:
    const uint32_t *FAt = nullptr;
    TKXConcept *const *FConcepts = nullptr;
  };
  using const_iterator = iterator;

  TKXConceptLinks() = default;
  // ACount numbers of ABlock from AFirst on; the block must not move.
  TKXConceptLinks(const TKXLinkBlock *ABlock, uint32_t AFirst, uint32_t ACount)
    : FBlock(ABlock), FFirst(AFirst), FCount(ACount)
  {}

  iterator begin() const { return FBlock ? iterator(FBlock->Numbers.get() + FFirst, FBlock->Concepts) : iterator(); }
  iterator end() const { return begin() + std::ptrdiff_t(FCount); }
  size_t size() const { return FCount; }
  bool empty() const { return FCount == 0; }
  TKXConcept *operator[](size_t AInd) const { return FBlock->Concepts[FBlock->Numbers[FFirst + AInd]]; }

private:
  const TKXLinkBlock *FBlock = nullptr;
  uint32_t FFirst = 0;
  uint32_t FCount = 0;
};

// A formal concept of a lattice's sub-context. Extent and intent are fixed when it is made;
// the model sets the covers and Index, the other fields belong to the layout, the drawer and
// scripts.
class TKXConcept {
public:
  // Empty extent, intent and covers.
  explicit TKXConcept(TKXLattice *ALat) : FLattice(ALat) {}
  // Takes the two sets over as extent and intent.
  TKXConcept(TKXLattice *ALat, TIntSet AObjs, TIntSet AAttrs);
  // The same with the sets' member counts known (not counted again).
  TKXConcept(TKXLattice *ALat, TIntSet AObjs, int32_t AObjsCount, TIntSet AAttrs, int32_t AAttrsCount);
  TKXConcept(const TKXConcept &) = delete;
  TKXConcept &operator=(const TKXConcept &) = delete;
  // The same made in AStore, which must outlive it.
  static std::unique_ptr<TKXConcept> MakeIn(TKXBlockStore &AStore, TKXLattice *ALat, TIntSet AObjs,
                                            int32_t AObjsCount, TIntSet AAttrs, int32_t AAttrsCount);
  // Gives the room back unless a store holds it.
  static void operator delete(TKXConcept *AConcept, std::destroying_delete_t);
  // All objects; the attributes every object has (all attributes when there is no object).
  static std::unique_ptr<TKXConcept> CreateTop(TKXLattice *ALat, const TKXContextBase &ACon);
  // All attributes; the objects that have every attribute.
  static std::unique_ptr<TKXConcept> CreateBottom(TKXLattice *ALat, const TKXContextBase &ACon);

  TKXLattice *Lattice() const { return FLattice; }
  int32_t ObjsCount() const { return FObjsCount; }
  int32_t AttrsCount() const { return FAttrsCount; }

  // Equal extents (concept identity).
  bool IsEqual(const TKXConcept &Other) const { return Objs == Other.Objs; }
  // Other lies below this concept or is it.
  bool Contains(const TKXConcept &Other) const { return Other.Objs.Subset(Objs); }
  // Attributes introduced here: the intent minus the intents of the upper covers.
  int32_t NewAttrsCount() const { return NewAttrs().Count(); }
  // Objects introduced here: the extent minus the extents of the lower covers.
  int32_t NewObjsCount() const { return NewObjs().Count(); }
  TIntSet NewAttrs() const;
  TIntSet NewObjs() const;

  // 1-based indices or names joined by ", "; empty text for an empty set. Names come from
  // the lattice's sub-context.
  std::string AttrsIndsToString() const;
  std::string ObjsIndsToString() const;
  std::string AttrsNamesToString() const;
  std::string ObjsNamesToString() const;
  std::string NewAttrsIndsToString() const;
  std::string NewObjsIndsToString() const;
  std::string NewAttrsNamesToString() const;
  std::string NewObjsNamesToString() const;

  const TIntSet Objs;
  const TIntSet Attrs;
  TKXConceptLinks Children;
  TKXConceptLinks Parents;
  // The two flags side by side: lattices hold millions of concepts.
  bool IsUsed = false;
  bool IsSelected = false;

private:
  bool FInStore = false; // beside the flags: no room of its own

public:
  int32_t Level = 0;
  int32_t Index = 0;
  int32_t IndexOnLevel = 0;
  TConceptSubTreeMark InSubTree = STM_Undef;
  int32_t UpperValue = 0;
  int32_t LowerValue = 0;
  float x = 0;
  float y = 0;
  float w = 0;
  float uh = 0;
  float lh = 0;
  double III = 0;

private:
  TKXLattice *FLattice;
  int32_t FObjsCount = 0;
  int32_t FAttrsCount = 0;
};

// The concept lattice of a sub-context of an initial context. Owns both contexts and the
// concepts; Children, Parents and Index link concepts without owning them.
class TKXLattice {
public:
  TKXLattice();
  ~TKXLattice();
  TKXLattice(const TKXLattice &) = delete;
  TKXLattice &operator=(const TKXLattice &) = delete;

  // Frees every concept; the ready flags stay.
  void Clear();

  // Loaders replace the initial context, select all of it and apply it (regenerating when a
  // lattice was generated before, with AFeedback as Generate's). A failed load throws and changes
  // nothing.
  void LoadConFromFile(const std::string &Path, TContextFileType AConFileType,
                       TKXFeedback *AFeedback = nullptr);
  void LoadConFromQueryFile(const std::string &Path, TKXFeedback *AFeedback = nullptr);
  void GenerateRandomContext(int32_t AObjsCount, int32_t AAttrsCount, double ADens,
                             TKXFeedback *AFeedback = nullptr);
  void LoadAsContext(const TKXContext &ACon, TKXFeedback *AFeedback = nullptr);
  void LoadAsSubContext(const TKXContext &ACon, const TIntSet &AAttrsSet, const TIntSet &AObjsSet,
                        TKXFeedback *AFeedback = nullptr);

  // The initial context (not the selection) as CXT; throws std::runtime_error on failure.
  void SaveConToFile(const std::string &Path) const;
  // LFT_XGMML writes the graph; LFT_EMF is the drawer's job and writes nothing here.
  void SaveLatToFile(const std::string &Path, TLatticeFileType ALatFileType,
                     const TKXFeedback *AFeedback = nullptr) const;
  // Streams the XGMML graph into the file; throws std::runtime_error when it cannot be written.
  // A cancel (EKXStopped) leaves the old file as it was.
  void SaveLatToXGMML(const std::string &Path, const TKXFeedback *AFeedback = nullptr) const;
  // Streams the XGMML graph. AFeedback (may be null) gets the concepts done as progress (nodes,
  // then edges: twice the concept count in all) and is checked every few thousand concepts; a
  // cancel throws EKXStopped.
  void WriteXGMML(std::ostream &AOut, const TKXFeedback *AFeedback = nullptr) const;
  // The XGMML graph as text.
  std::string AsXML() const;

  // Applies a changed initial context or selection; regenerates a generated lattice.
  void ChangeContext(TKXFeedback *AFeedback = nullptr);
  // Appends every initial attribute, then every initial object, to the index lists.
  void FillFullSubs();
  // Computes every concept and its covers, then tells the listeners. The order is the top-down
  // breadth-first walk's: concepts by discovery, children by falling extent size and then by
  // smallest new attribute, parents in walk order. AFeedback (may be null) gets the share of the
  // walk done now and then, in ProgressSteps steps: it only rises and is whole only when the walk
  // has ended; ConceptsFound() tells the concepts found by each call. On a failure the lattice is
  // left empty, the listeners are told and the failure propagates: EKXStopped once AFeedback is
  // canceled (from the progress callback or another thread), EKXMemoryBudget before the build
  // would hold more than MemoryBudget().
  void Generate(TKXFeedback *AFeedback = nullptr);
  // Generate's progress maximum: the whole walk.
  static constexpr int32_t ProgressSteps = 10000;
  // Concepts a running Generate had found at its last progress call; then VertexCount().
  int32_t ConceptsFound() const { return FConceptsFound.load(std::memory_order_relaxed); }
  // Bytes Generate may hold; 0 (the default) takes a share of the memory available when it
  // starts (DefaultMemoryBudget).
  size_t MemoryBudget() const { return FMemoryBudget; }
  void SetMemoryBudget(size_t ABytes) { FMemoryBudget = ABytes; }

  // Index of the concept with the smallest Level whose intent holds AAttrInd (first in list
  // order among equals), -1 when none.
  int32_t FindConceptByAttr(int32_t AAttrInd) const;
  // Index of the concept with the largest Level whose extent holds AObjInd, -1 when none.
  int32_t FindConceptByObj(int32_t AObjInd) const;
  // Names of the sub-context attributes in ASet, ascending, joined by ", ".
  std::string AttrsSetToStrNames(const TIntSet &ASet) const;
  // Name of the initial element behind a sub-context index; std::out_of_range when invalid.
  std::string GetObj(int32_t Ind) const;
  std::string GetAttr(int32_t Ind) const;
  std::string Objects(int32_t Ind) const { return GetObj(Ind); }
  std::string Attributes(int32_t Ind) const { return GetAttr(Ind); }

  // Kept for callers; they have no effect.
  void LoadLatFromFile(const std::string &) {}
  void SaveLatToEMF(const std::string &) const {}
  void ResetInitialContext() {}
  void ReorderLevels() {}
  void ResortConcepts() {}
  void UpdateSubInds(const TIntArr &) {}

  TKXContext &InitialContext() { return *FInitialContext; }
  const TKXContext &InitialContext() const { return *FInitialContext; }
  TKXSubContext &FormalContext() { return *FContext; }
  const TKXSubContext &FormalContext() const { return *FContext; }
  TKXConcept *RootConcept() const { return FRoot; }
  TKXConcept *BottomConcept() const { return FBottom; }
  int32_t VertexCount() const { return int32_t(Concepts.size()); }
  int32_t ObjsCount() const { return LatObjsCount; }
  int32_t AttrsCount() const { return LatAttrsCount; }
  std::vector<int32_t> &SubObjs() { return FContext->SubObjsInds(); }
  const std::vector<int32_t> &SubObjs() const { return FContext->SubObjsInds(); }
  std::vector<int32_t> &SubAttrs() { return FContext->SubAttrsInds(); }
  const std::vector<int32_t> &SubAttrs() const { return FContext->SubAttrsInds(); }
  bool ReadyInitCon() const { return FReadyInitialCon; }
  bool ReadyCon() const { return FReadyCon; }
  bool ReadyLat() const { return FReadyLat; }
  // Listeners are told in the order they were added. Not owned: each removes itself before it
  // goes; one may remove itself while it is told.
  void AddListener(IKXLatticeListener *AListener);
  void RemoveListener(IKXLatticeListener *AListener);
  // Tells the listeners that concepts' places or values were written in place.
  void NotifyConceptsChanged();

  std::vector<std::unique_ptr<TKXConcept>> Concepts;
  int32_t LatObjsCount = 0;
  int32_t LatAttrsCount = 0;

private:
  friend class KXWalk::TLatticeBuilder;
  void InstallInitialContext(TKXContext &&ACon, TKXFeedback *AFeedback);
  void ContextChanged(TKXFeedback *AFeedback);
  void DoChange();

  std::vector<IKXLatticeListener *> FListeners;
  std::atomic<int32_t> FConceptsFound{0};
  size_t FMemoryBudget = 0;
  std::unique_ptr<TKXContext> FInitialContext;
  std::unique_ptr<TKXSubContext> FContext;
  // The concepts' Children and Parents lists: list positions in blocks that never move, and the
  // concepts by position (not Concepts: callers may reorder that).
  std::vector<TKXLinkBlock> FLinks;
  std::unique_ptr<TKXConcept *[]> FByPosition;
  // The concepts and their packed sets (gone after Concepts).
  std::vector<TKXBlockStore> FStores;
  TKXConcept *FRoot = nullptr;
  TKXConcept *FBottom = nullptr;
  bool FReadyCon = false;
  bool FReadyLat = false;
  bool FReadyInitialCon = false;
};
