/*
 * Checks that TWorkPool::For runs every index of a job exactly once, hands each callback a thread
 * slot below Threads(), and never lets two concurrent callbacks share a slot. The helper tracks
 * hits per index and busy counts per slot with atomics. The tests run it over jobs of many sizes,
 * many short jobs in a row, a pool asked for zero threads, and a job whose callback throws.
 */
#include "core/KXWorkPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Runs one job and checks that every index ran once, on a thread slot below Threads() that no
// other call held at the same time.
void ExpectEveryIndexOnce(TWorkPool &APool, size_t ACount, size_t AMinPerThread, size_t AMaxBatch)
{
  std::vector<std::atomic<int>> hits(ACount);
  // One busy counter per slot, sized from Threads(), so a slot at or above Threads() has to be
  // rejected before it is used as an index.
  std::vector<std::atomic<int>> busy(APool.Threads());
  std::atomic<bool> sharedSlot{false}, badSlot{false};
  APool.For(
      ACount, AMinPerThread,
      [&](size_t i, unsigned t) {
        if (t >= APool.Threads()) {
          badSlot = true;
          return;
        }
        // A nonzero value from fetch_add means another callback with the same slot had not yet
        // left, so the slot was shared.
        if (busy[t].fetch_add(1) != 0)
          sharedSlot = true;
        hits[i].fetch_add(1);
        busy[t].fetch_sub(1);
      },
      AMaxBatch);
  EXPECT_FALSE(badSlot);
  EXPECT_FALSE(sharedSlot);
  for (size_t i = 0; i < ACount; i++)
    ASSERT_EQ(hits[i].load(), 1) << "index " << i;
}

} // namespace

TEST(TWorkPool, EveryIndexRunsOnceInJobsOfAnySize)
{
  struct TCase {
    unsigned Threads;
    size_t Count, MinPerThread, MaxBatch;
  };
  // The cases cover a single thread, an empty job, a single index, fewer indices than threads,
  // batches of one, and a count one past MinPerThread.
  const TCase cases[] = {
      {1, 1000, 1, 64}, {4, 0, 1, 64},    {4, 1, 1, 64},     {4, 3, 2, 64},
      {4, 1000, 1, 1},  {4, 1000, 1, 64}, {8, 100000, 1, 8}, {3, 4097, 4096, 64},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE("threads " + std::to_string(c.Threads) + ", count " + std::to_string(c.Count));
    TWorkPool pool(c.Threads);
    EXPECT_EQ(pool.Threads(), c.Threads);
    ExpectEveryIndexOnce(pool, c.Count, c.MinPerThread, c.MaxBatch);
  }
}

TEST(TWorkPool, ManyShortJobsInARowOnOnePool)
{
  TWorkPool pool(4);
  for (int job = 0; job < 2000; job++)
    ExpectEveryIndexOnce(pool, size_t(job % 37) + 2, 1, 1);
}

TEST(TWorkPool, NoThreadsAsksForTheCallersOwn)
{
  TWorkPool pool(0);
  EXPECT_EQ(pool.Threads(), 1u);
  ExpectEveryIndexOnce(pool, 100, 1, 64);
}

TEST(TWorkPool, AFailureReachesTheCallerAndThePoolStaysUsable)
{
  for (unsigned threads : {1u, 4u}) {
    SCOPED_TRACE("threads " + std::to_string(threads));
    TWorkPool pool(threads);
    std::atomic<size_t> ran{0};
    EXPECT_THROW(pool.For(10000, 1,
                          [&](size_t i, unsigned) {
                            ran++;
                            if (i == 5000)
                              throw std::runtime_error("item failed");
                          }),
                 std::runtime_error);
    // Fewer than all 10000 indices ran, so the failure stopped the job before it reached every
    // index.
    EXPECT_LT(ran.load(), size_t(10000));
    // After the throw, the same pool must still run a full job correctly.
    ExpectEveryIndexOnce(pool, 10000, 1, 64);
  }
}
