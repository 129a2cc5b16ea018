#pragma once

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

// A few worker threads kept for a whole computation: its parallel steps are many and short,
// and starting threads for each would cost more than some steps do. For() is called from one
// thread at a time.
class TWorkPool {
public:
  // At least one thread: the caller's own; AThreads - 1 workers beside it.
  explicit TWorkPool(unsigned AThreads);
  ~TWorkPool();
  TWorkPool(const TWorkPool &) = delete;
  TWorkPool &operator=(const TWorkPool &) = delete;

  unsigned Threads() const { return FThreads; }

  // Runs AFn(i, thread) for every i below ACount, in batches of at most AMaxBatch; alone when
  // ACount is below two batches of AMinPerThread. thread is below Threads(), and no two calls
  // with the same thread run at once. The first exception thrown stops the job and is
  // rethrown here once every worker has left it.
  template <class TFn>
  void For(size_t ACount, size_t AMinPerThread, TFn &&AFn, size_t AMaxBatch = 64)
  {
    if (FThreads == 1 || ACount < 2 * AMinPerThread) {
      for (size_t i = 0; i < ACount; i++)
        AFn(i, 0u);
      return;
    }
    FCount = ACount;
    FBatch = std::max<size_t>(1, std::min<size_t>(AMaxBatch, ACount / (size_t(FThreads) * 16)));
    FNext.store(0, std::memory_order_relaxed);
    FJob = [&AFn](size_t i, unsigned t) { AFn(i, t); };
    RunJob();
  }

private:
  void RunJob();
  void Run(unsigned t);
  void Work(unsigned t);

  const unsigned FThreads;
  std::vector<std::thread> FWorkers;
  std::mutex FMutex;
  std::condition_variable FWake, FDone;
  uint64_t FGeneration = 0;
  std::atomic<unsigned> FRunning{0}; // changed under FMutex, read without it while spinning
  std::atomic<uint64_t> FPosted{0};  // FGeneration, or all ones once stopping
  bool FOpen = false;
  bool FStop = false;
  std::function<void(size_t, unsigned)> FJob;
  std::exception_ptr FFailure;
  std::atomic<size_t> FNext{0};
  size_t FCount = 0, FBatch = 1;
};
