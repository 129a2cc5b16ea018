#include "core/KXWorkPool.h"

#include <chrono>

namespace {

// Waking a sleeping thread takes longer than many short steps of a job: between jobs the
// threads wait this long awake before they sleep.
constexpr std::chrono::microseconds AwakeFor{100};

// Spins until ADone() or AwakeFor has passed; returns ADone().
template <class TDone>
bool SpinUntil(TDone &&ADone)
{
  const auto until = std::chrono::steady_clock::now() + AwakeFor;
  for (;;) {
    for (int k = 0; k < 32; k++) {
      if (ADone())
        return true;
#if defined(__x86_64__) || defined(__i386__)
      __builtin_ia32_pause();
#endif
    }
    if (std::chrono::steady_clock::now() >= until)
      return ADone();
  }
}

} // namespace

TWorkPool::TWorkPool(unsigned AThreads) : FThreads(std::max(1u, AThreads))
{
  for (unsigned t = 1; t < FThreads; t++)
    FWorkers.emplace_back([this, t] { Work(t); });
}

TWorkPool::~TWorkPool()
{
  {
    std::lock_guard<std::mutex> lock(FMutex);
    FStop = true;
    FPosted.store(~uint64_t(0), std::memory_order_release);
  }
  FWake.notify_all();
  for (std::thread &th : FWorkers)
    th.join();
}

void TWorkPool::RunJob()
{
  {
    std::lock_guard<std::mutex> lock(FMutex);
    FOpen = true;
    FGeneration++;
    FPosted.store(FGeneration, std::memory_order_release);
  }
  FWake.notify_all();
  Run(0);
  // Workers that have not woken by now find the job closed: on a busy machine the caller
  // does not wait for threads that were never scheduled, only for those still working.
  {
    std::lock_guard<std::mutex> lock(FMutex);
    FOpen = false;
  }
  SpinUntil([this] { return FRunning.load(std::memory_order_acquire) == 0; });
  std::unique_lock<std::mutex> lock(FMutex);
  FDone.wait(lock, [this] { return FRunning == 0; });
  FJob = nullptr;
  if (FFailure)
    std::rethrow_exception(std::exchange(FFailure, nullptr));
}

// A failure (out of memory) stops the job and is rethrown by the caller's thread.
void TWorkPool::Run(unsigned t)
{
  try {
    for (size_t lo; (lo = FNext.fetch_add(FBatch, std::memory_order_relaxed)) < FCount;)
      for (size_t i = lo, hi = std::min(FCount, lo + FBatch); i < hi; i++)
        FJob(i, t);
  } catch (...) {
    FNext.store(FCount, std::memory_order_relaxed);
    std::lock_guard<std::mutex> lock(FMutex);
    if (!FFailure)
      FFailure = std::current_exception();
  }
}

void TWorkPool::Work(unsigned t)
{
  uint64_t seen = 0;
  for (;;) {
    SpinUntil([&] { return FPosted.load(std::memory_order_acquire) != seen; });
    {
      std::unique_lock<std::mutex> lock(FMutex);
      FWake.wait(lock, [&] { return FStop || FGeneration != seen; });
      if (FStop)
        return;
      seen = FGeneration;
      if (!FOpen)
        continue;
      FRunning++;
    }
    Run(t);
    std::lock_guard<std::mutex> lock(FMutex);
    if (--FRunning == 0)
      FDone.notify_one();
  }
}
