#include "core/KXLatticeWalkParts.h"

#include <algorithm>
#include <bit>
#include <chrono>
#include <cstdlib>
#if defined(__GLIBC__)
#include <malloc.h>
#endif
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

#if defined(__x86_64__)
const bool HasBitInstructions = [] {
  __builtin_cpu_init();
  return __builtin_cpu_supports("popcnt") != 0 && __builtin_cpu_supports("bmi2") != 0;
}();
#else
const bool HasBitInstructions = false;
#endif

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

} // namespace

bool BitInstructions = HasBitInstructions;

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
  WakeIdle(half);
}

bool TLatticeBuilder::NextTask(unsigned AThread, TTask &ATask, bool ABusy)
{
  // A shared task taken by a busy thread no longer counts; one taken by an idle thread stands
  // for the thread turning busy.
  const int64_t taken = ABusy ? 1 : 0;
  auto takeShared = [&](TWorker &AFrom, bool AOldest) {
    // A list seen empty is not locked: a thread that finds none at all checks again before it sleeps.
    if (AFrom.SharedCount.load(std::memory_order_relaxed) == 0)
      return false;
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

// Sleeping, not spinning or yielding: on a busy machine those take time from the threads that
// work. Either a thread that shares tasks or ends the walk sees this one counted in FIdle, or
// this one sees what it did (each side stores, then fences, then reads the other's).
void TLatticeBuilder::WaitForTasks(TWorker &AWorker, bool AReporter)
{
  std::unique_lock<std::mutex> lock(FIdleLock);
  FIdle.fetch_add(1, std::memory_order_relaxed);
  std::atomic_thread_fence(std::memory_order_seq_cst);
  bool ready = FPending.load(std::memory_order_relaxed) == 0 || FAbort.load(std::memory_order_relaxed);
  for (size_t k = 0; k < FWorkers.size() && !ready; k++)
    ready = FWorkers[k]->SharedCount.load(std::memory_order_relaxed) != 0;
  if (!ready) {
    // Asleep, the thread holds no table.
    AWorker.Seen.store(UINT64_MAX, std::memory_order_release);
    const uint64_t wakes = FWakes;
    const auto woken = [&] { return FWakes != wakes; };
    // The reporting thread also tells progress and sees a stop asked.
    if (AReporter)
      FIdleWake.wait_for(lock, std::chrono::milliseconds(1), woken);
    else
      FIdleWake.wait(lock, woken);
  }
  FIdle.fetch_sub(1, std::memory_order_relaxed);
}

void TLatticeBuilder::WakeIdle(size_t AThreads)
{
  std::atomic_thread_fence(std::memory_order_seq_cst);
  if (AThreads == 0 || FIdle.load(std::memory_order_relaxed) == 0)
    return;
  {
    TLock lock(FIdleLock);
    FWakes++;
  }
  if (AThreads >= FWorkers.size())
    FIdleWake.notify_all();
  else
    for (size_t k = 0; k < AThreads; k++)
      FIdleWake.notify_one();
}

void TLatticeBuilder::Walk(TTask &ATask, TWorker &AWorker)
{
  const TKey key(ATask.Key, ATask.Key[-1]);
  std::shared_ptr<TProjection> proj;
  if (ATask.From) {
    // A cover of a projection: the concept is made now from the extent listed for its own
    // projection (or, with only the bottom below, for itself).
    const TProjection &from = *ATask.From;
    const int32_t size = CutsOf(from, ATask.Cover, AWorker);
    const int32_t *objs = nullptr;
    if (size == FBottomSize + 1) {
      ObjsOfCover(from, size, AWorker);
      objs = AWorker.S.Ext.data();
    } else {
      proj = ProjectFrom(from, size, key, AWorker);
      objs = proj->Ext;
    }
    MakeConcept(
        ATask.Id, key, size_t(size),
        [&](auto &&AAdd) {
          for (int32_t k = 0; k < size; k++)
            AAdd(objs[k]);
        },
        AWorker);
    // The last cover walked of a concept frees its projection before making its own covers.
    ATask.From.reset();
    if (!proj) {
      AWorker.Kids.assign(1, CoverBottom(AWorker));
      Finish(ATask.Id, AWorker.Kids, AWorker);
      return;
    }
    CoversOfProjection(proj, key, ATask.Id, AWorker);
    return;
  }
  const TFound &found = FFound[ATask.Id];
  if (found.Concept->ObjsCount() == FBottomSize + 1) {
    // Only the bottom lies below.
    AWorker.Kids.assign(1, CoverBottom(AWorker));
    Finish(ATask.Id, AWorker.Kids, AWorker);
    return;
  }
  std::vector<int32_t> &ext = AWorker.S.Ext;
  ext.clear();
  ForEachMember(found.Concept->Objs, [&](int32_t o) { ext.push_back(o); });
  if (ext.empty()) {
    AWorker.Kids.clear();
    Finish(ATask.Id, AWorker.Kids, AWorker);
    return;
  }
  proj = ProjectFromRows(key, AWorker);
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
  // A thread that has left holds no table.
  struct TLeave {
    explicit TLeave(std::atomic<uint64_t> &ASeen) : Seen(ASeen) {}
    ~TLeave() { Seen.store(UINT64_MAX, std::memory_order_release); }
    std::atomic<uint64_t> &Seen;
  } leave(worker.Seen);
  try {
    bool busy = false;
    // The reporting thread reads every thread's counts: every few steps is often enough.
    for (unsigned step = 0;; step++) {
      // Between two tasks: no table is held. Replaced tables are freed now and then.
      worker.Seen.store(FEpoch.load(std::memory_order_acquire), std::memory_order_release);
      if (step % 64 == 0 && FRetiredCount.load(std::memory_order_relaxed) != 0)
        FreeRetired();
      if (FAbort.load(std::memory_order_relaxed))
        return;
      if (AProgress && (step % 8 == 0 || !busy))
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
        // The last busy thread ends the walk for the sleeping ones.
        if (FPending.fetch_sub(1, std::memory_order_acq_rel) == 1)
          WakeIdle(FWorkers.size());
      }
      if (FPending.load(std::memory_order_acquire) == 0)
        return;
      WaitForTasks(worker, AProgress != nullptr);
    }
  } catch (...) {
    FAbort.store(true);
    WakeIdle(FWorkers.size());
    throw;
  }
}

std::vector<std::unique_ptr<TKXConcept>> TLatticeBuilder::Run(const TMyProgressProc &AProgress, int32_t &ABottom,
                                                              std::vector<TKXLinkBlock> &ALinks,
                                                              std::unique_ptr<TKXConcept *[]> &AByPosition,
                                                              std::vector<TKXBlockStore> &AStores)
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
  FStores.resize(pool.Threads());
  for (unsigned t = 0; t < pool.Threads(); t++) {
    FWorkers.push_back(std::make_unique<TWorker>());
    FWorkers.back()->Store = &FStores[t];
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
        [&](auto &&AAdd) {
          for (int32_t o = 0; o < R.N; o++)
            AAdd(o);
        },
        first);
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
  FRetired.clear();
  FBytes.fetch_sub(FTableBytes.exchange(0), std::memory_order_relaxed);
  GiveBackFreedMemory(Footprint());
  const size_t n = FoundCount();
  if (AProgress)
    Tell(AProgress, TKXLattice::ProgressSteps, uint32_t(n));
  // The cover links to come: a position each way, the lists they are made from and the concepts
  // by position.
  size_t covers = 0;
  for (const auto &worker : FWorkers)
    covers += worker->Covers;
  FGuard.Check(Footprint() + covers * (2 * sizeof(uint32_t) + sizeof(int32_t)) + n * (24 + sizeof(TKXConcept *)),
               int64_t(n));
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
  AByPosition = std::make_unique_for_overwrite<TKXConcept *[]>(std::max<size_t>(n, 1));
  ALinks = LinkPositions(concepts, AByPosition.get(), start.get(), list.get(), ABottom);
  AStores = std::move(FStores);
  return concepts;
}

} // namespace KXWalk
