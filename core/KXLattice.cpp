/*
 * Builds and holds the concept lattice of a selected sub-context. Loaders install an initial
 * context, select all of it and apply the selection through ChangeContext, which regenerates only
 * when a lattice was generated before. Generate clears the concepts and runs the walk builder,
 * which fills Concepts, the cover link blocks, the position table and the stores; it then records
 * root and bottom and tells the listeners. Each concept keeps its extent and intent with cached
 * member counts, and it may live inside a block store, which decides how it is freed. Listeners
 * are copied before each notification.
 */
#include "core/KXLattice.h"

#include "core/KXFeedback.h"
#include "core/KXLatticeWalk.h"

#include <algorithm>
#include <charconv>
#include <utility>

namespace {

// Bit counting without a hardware instruction that a baseline build may lack.
int32_t MemberCount(const TIntSet &ASet)
{
  int32_t count = 0;
  // Each block hands four 64-bit words. Each word's bits are summed in pairs, then nibbles, then
  // bytes, and the multiply gathers the byte sums into the top byte: a word of 0xFF counts 8.
  ASet.ForEachBlock([&](int32_t, const uint64_t *ABits) {
    for (int k = 0; k < 4; k++) {
      uint64_t x = ABits[k];
      x -= (x >> 1) & 0x5555555555555555ull;
      x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
      x = (x + (x >> 4)) & 0x0f0f0f0f0f0f0f0full;
      count += int32_t((x * 0x0101010101010101ull) >> 56);
    }
  });
  return count;
}

std::string JoinIndices(const TIntSet &ASet)
{
  std::string text;
  AppendIndsText(text, ASet);
  return text;
}

template <typename TName>
std::string JoinNames(const TIntSet &ASet, TName AName)
{
  std::string text;
  bool first = true;
  for (int32_t v : ASet) {
    if (!first)
      text += ", ";
    first = false;
    text += AName(v);
  }
  return text;
}

} // namespace

// Digits go to a buffer on the stack and reach the string a few kilobytes at a time.
void AppendIndsText(std::string &AOut, const TIntSet &ASet)
{
  char buf[4096];
  char *at = buf;
  bool first = true;
  ForEachMember(ASet, [&](int32_t v) {
    // Flushes while fewer than 32 bytes are free: a separator and the up to 20 characters of an
    // int64 always fit, so to_chars never runs out of room.
    if (at > buf + sizeof buf - 32) {
      AOut.append(buf, size_t(at - buf));
      at = buf;
    }
    if (!first) {
      *at++ = ',';
      *at++ = ' ';
    }
    first = false;
    // Indices are shown 1-based (member 0 prints as "1"). Widening to int64 keeps INT32_MAX + 1
    // from overflowing.
    at = std::to_chars(at, buf + sizeof buf, int64_t(v) + 1).ptr;
  });
  AOut.append(buf, size_t(at - buf));
}

TKXConcept::TKXConcept(TKXLattice *ALat, TIntSet AObjs, TIntSet AAttrs)
  : Objs(std::move(AObjs)), Attrs(std::move(AAttrs)), FLattice(ALat), FObjsCount(MemberCount(Objs)),
    FAttrsCount(MemberCount(Attrs))
{}

TKXConcept::TKXConcept(TKXLattice *ALat, TIntSet AObjs, int32_t AObjsCount, TIntSet AAttrs,
                       int32_t AAttrsCount)
  : Objs(std::move(AObjs)), Attrs(std::move(AAttrs)), FLattice(ALat), FObjsCount(AObjsCount),
    FAttrsCount(AAttrsCount)
{}

std::unique_ptr<TKXConcept> TKXConcept::MakeIn(TKXBlockStore &AStore, TKXLattice *ALat, TIntSet AObjs,
                                               int32_t AObjsCount, TIntSet AAttrs, int32_t AAttrsCount)
{
  // Placement new into store room. FInStore tells the destroying delete not to free it; such room
  // goes only with its store.
  auto *made = new (AStore.Alloc(sizeof(TKXConcept)))
      TKXConcept(ALat, std::move(AObjs), AObjsCount, std::move(AAttrs), AAttrsCount);
  made->FInStore = true;
  return std::unique_ptr<TKXConcept>(made);
}

void TKXConcept::operator delete(TKXConcept *AConcept, std::destroying_delete_t)
{
  // Read before the destructor runs, since the object's fields are gone afterwards.
  const bool inStore = AConcept->FInStore;
  AConcept->~TKXConcept();
  if (!inStore)
    ::operator delete(AConcept);
}

std::unique_ptr<TKXConcept> TKXConcept::CreateTop(TKXLattice *ALat, const TKXContextBase &ACon)
{
  // The intent starts full and is intersected with every row, so a context without objects keeps
  // all attributes.
  TIntSet objs, attrs = ACon.FullAttrSet();
  objs.FillFromZero(ACon.ObjsCount());
  for (const TIntSet &row : ACon.Mat())
    attrs.Intersection(row);
  return std::make_unique<TKXConcept>(ALat, std::move(objs), std::move(attrs));
}

std::unique_ptr<TKXConcept> TKXConcept::CreateBottom(TKXLattice *ALat, const TKXContextBase &ACon)
{
  TIntSet objs;
  // A row with as many members as there are attributes holds every attribute.
  for (int32_t o = 0; o < ACon.ObjsCount(); o++)
    if (ACon.Mat()[size_t(o)].Count() == ACon.AttrsCount())
      objs.Include(o);
  return std::make_unique<TKXConcept>(ALat, std::move(objs), ACon.FullAttrSet());
}

TIntSet TKXConcept::NewAttrs() const
{
  // A concept without parents keeps its whole intent.
  TIntSet result = Attrs;
  for (const TKXConcept *parent : Parents)
    result.Difference(parent->Attrs);
  return result;
}

TIntSet TKXConcept::NewObjs() const
{
  TIntSet result = Objs;
  // A concept without children keeps its whole extent.
  for (const TKXConcept *child : Children)
    result.Difference(child->Objs);
  return result;
}

std::string TKXConcept::AttrsIndsToString() const
{
  return JoinIndices(Attrs);
}
std::string TKXConcept::ObjsIndsToString() const
{
  return JoinIndices(Objs);
}
std::string TKXConcept::NewAttrsIndsToString() const
{
  return JoinIndices(NewAttrs());
}
std::string TKXConcept::NewObjsIndsToString() const
{
  return JoinIndices(NewObjs());
}

std::string TKXConcept::AttrsNamesToString() const
{
  return JoinNames(Attrs, [this](int32_t a) { return FLattice->GetAttr(a); });
}

std::string TKXConcept::ObjsNamesToString() const
{
  return JoinNames(Objs, [this](int32_t o) { return FLattice->GetObj(o); });
}

std::string TKXConcept::NewAttrsNamesToString() const
{
  return JoinNames(NewAttrs(), [this](int32_t a) { return FLattice->GetAttr(a); });
}

std::string TKXConcept::NewObjsNamesToString() const
{
  return JoinNames(NewObjs(), [this](int32_t o) { return FLattice->GetObj(o); });
}

// FInitialContext is declared before FContext, so it exists when the sub-context is built over it.
TKXLattice::TKXLattice()
  : FInitialContext(std::make_unique<TKXContext>()),
    FContext(std::make_unique<TKXSubContext>(FInitialContext.get()))
{}

TKXLattice::~TKXLattice()
{
  Clear();
}

void TKXLattice::Clear()
{
  // Concepts go before the link blocks and the stores: their destructors run in store room, which
  // must still exist.
  Concepts.clear();
  FLinks.clear();
  FByPosition.reset();
  FStores.clear();
  FRoot = nullptr;
  FBottom = nullptr;
  // The ready flags are left as they are.
  FConceptsFound.store(0, std::memory_order_relaxed);
}

void TKXLattice::AddListener(IKXLatticeListener *AListener)
{
  // Null and already added listeners are ignored, so each is told at most once per change.
  if (AListener && std::find(FListeners.begin(), FListeners.end(), AListener) == FListeners.end())
    FListeners.push_back(AListener);
}

void TKXLattice::RemoveListener(IKXLatticeListener *AListener)
{
  std::erase(FListeners, AListener);
}

void TKXLattice::DoChange()
{
  // Iterates over a copy so a listener may remove itself or others. The membership check skips any
  // listener removed by an earlier one during this round.
  const std::vector<IKXLatticeListener *> told = FListeners;
  for (IKXLatticeListener *listener : told)
    if (std::find(FListeners.begin(), FListeners.end(), listener) != FListeners.end())
      listener->LatticeChanged(*this);
}

void TKXLattice::NotifyConceptsChanged()
{
  const std::vector<IKXLatticeListener *> told = FListeners;
  for (IKXLatticeListener *listener : told)
    if (std::find(FListeners.begin(), FListeners.end(), listener) != FListeners.end())
      listener->ConceptsChanged(*this);
}

void TKXLattice::InstallInitialContext(TKXContext &&ACon, TKXFeedback *AFeedback)
{
  *FInitialContext = std::move(ACon);
  // The sub-context is emptied and then refilled with every index before it is applied.
  FReadyInitialCon = true;
  FContext->Clear();
  FillFullSubs();
  ChangeContext(AFeedback);
}

void TKXLattice::LoadConFromFile(const std::string &Path, TContextFileType AConFileType,
                                 TKXFeedback *AFeedback)
{
  // Other file types return without changing anything.
  if (AConFileType != CFT_CXT && AConFileType != CFT_CSV)
    return;
  // Loads into a local first, so a throwing loader leaves the current context in place.
  TKXContext con;
  if (AConFileType == CFT_CXT)
    con.LoadFromCXT(Path);
  else
    con.LoadFromCSV(Path);
  InstallInitialContext(std::move(con), AFeedback);
}

// Query files are read as CXT.
void TKXLattice::LoadConFromQueryFile(const std::string &Path, TKXFeedback *AFeedback)
{
  LoadConFromFile(Path, CFT_CXT, AFeedback);
}

void TKXLattice::GenerateRandomContext(int32_t AObjsCount, int32_t AAttrsCount, double ADens,
                                       TKXFeedback *AFeedback)
{
  TKXContext con;
  con.GenerateRndContext(AObjsCount, AAttrsCount, ADens);
  InstallInitialContext(std::move(con), AFeedback);
}

void TKXLattice::LoadAsContext(const TKXContext &ACon, TKXFeedback *AFeedback)
{
  // Copies ACon because InstallInitialContext moves from its argument. Unlike the file loaders,
  // these two loaders free the concepts before installing.
  TKXContext con(ACon);
  Clear();
  InstallInitialContext(std::move(con), AFeedback);
}

void TKXLattice::LoadAsSubContext(const TKXContext &ACon, const TIntSet &AAttrsSet, const TIntSet &AObjsSet,
                                  TKXFeedback *AFeedback)
{
  TKXContext con;
  con.LoadAsSubContext(ACon, AAttrsSet, AObjsSet);
  Clear();
  InstallInitialContext(std::move(con), AFeedback);
}

void TKXLattice::SaveConToFile(const std::string &Path) const
{
  FInitialContext->SaveToFile(Path);
}

void TKXLattice::SaveLatToFile(const std::string &Path, TLatticeFileType ALatFileType,
                               const TKXFeedback *AFeedback) const
{
  if (ALatFileType == LFT_XGMML)
    SaveLatToXGMML(Path, AFeedback);
  else if (ALatFileType == LFT_EMF)
    SaveLatToEMF(Path);
}

void TKXLattice::ChangeContext(TKXFeedback *AFeedback)
{
  // Without an initial context, only the sub-context is emptied and no listener is told.
  if (!FReadyInitialCon) {
    FContext->Clear();
    return;
  }
  FContext->Update();
  ContextChanged(AFeedback);
}

void TKXLattice::ContextChanged(TKXFeedback *AFeedback)
{
  LatObjsCount = FContext->ObjsCount();
  LatAttrsCount = FContext->AttrsCount();
  // The sub-context counts as ready exactly when an initial context has been installed.
  FReadyCon = FReadyInitialCon;
  if (FReadyLat)
    Generate(AFeedback);
  DoChange();
}

void TKXLattice::FillFullSubs()
{
  // Appends to the lists as they stand; InstallInitialContext clears the sub-context before
  // calling this.
  for (int32_t a = 0; a < FInitialContext->AttrsCount(); a++)
    FContext->SubAttrsInds().push_back(a);
  for (int32_t o = 0; o < FInitialContext->ObjsCount(); o++)
    FContext->SubObjsInds().push_back(o);
}

void TKXLattice::Generate(TKXFeedback *AFeedback)
{
  Clear();
  LatObjsCount = FContext->ObjsCount();
  LatAttrsCount = FContext->AttrsCount();
  // Run sets this to the bottom concept's position in Concepts.
  int32_t bottom = 0;
  try {
    // The static empty procedure lets Run always receive a reference, even when there is no
    // feedback.
    static const TMyProgressProc noProgress;
    // The guard carries the feedback and the memory budget into the build; the texts label what is
    // being counted.
    const TKXWorkGuard guard(AFeedback, FMemoryBudget, "The lattice", "concepts");
    Concepts = KXWalk::TLatticeBuilder(this, *FContext, guard)
                   .Run(AFeedback ? AFeedback->ProgressProc() : noProgress, bottom, FLinks, FByPosition, FStores);
  } catch (...) {
    // The concepts are gone (a stop, the memory budget, a failing progress callback): holders of
    // concept references must hear of it.
    Clear();
    KXWalk::GiveBackFreedMemory(SIZE_MAX);
    DoChange();
    // FReadyLat is not changed, so a later context change still tries to regenerate.
    throw;
  }
  // After a successful build, the found count equals VertexCount.
  FConceptsFound.store(VertexCount(), std::memory_order_relaxed);
  // The walk lists the top concept first.
  FRoot = Concepts.front().get();
  FBottom = Concepts[size_t(bottom)].get();
  // From now on, context changes regenerate the lattice.
  FReadyLat = true;
  DoChange();
}

int32_t TKXLattice::FindConceptByAttr(int32_t AAttrInd) const
{
  const TKXConcept *best = nullptr;
  // The strict comparison keeps the first of equal Level. For example, with matching concepts at
  // levels 2, 1, 1 in list order, it picks the first level-1 concept.
  for (const auto &c : Concepts)
    if ((!best || c->Level < best->Level) && c->Attrs.Contains(AAttrInd))
      best = c.get();
  return best ? best->Index : -1;
}

int32_t TKXLattice::FindConceptByObj(int32_t AObjInd) const
{
  const TKXConcept *best = nullptr;
  // The strict comparison keeps the first concept among equal largest Levels.
  for (const auto &c : Concepts)
    if ((!best || c->Level > best->Level) && c->Objs.Contains(AObjInd))
      best = c.get();
  return best ? best->Index : -1;
}

std::string TKXLattice::AttrsSetToStrNames(const TIntSet &ASet) const
{
  return JoinNames(ASet, [this](int32_t a) { return GetAttr(a); });
}

std::string TKXLattice::GetObj(int32_t Ind) const
{
  // Ind is a sub-context index; the sub-context maps it to its initial element.
  return FContext->GetObj(Ind)->Name();
}

std::string TKXLattice::GetAttr(int32_t Ind) const
{
  return FContext->GetAttr(Ind)->Name();
}
