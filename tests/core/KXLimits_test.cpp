/*
 * Checks the limit helpers: MemoryText's rendering of byte counts, the singular or plural noun in
 * stop messages, and the order in which TKXWorkGuard::Check tests the cancel flag and then the
 * budget.
 */
#include "core/KXLimits.h"

#include "core/KXFeedback.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>

TEST(KXLimits, Messages)
{
  struct TCase {
    size_t Bytes;
    const char *Text;
  };
  // Whole kilobytes are truncated ((1<<20)-1 bytes is 1023 KB); 3<<29 bytes shows as 1.5 GB.
  const TCase sizes[] = {{0, "0 KB"},       {64 << 10, "64 KB"},           {(1 << 20) - 1, "1023 KB"},
                         {1 << 20, "1 MB"}, {size_t(512) << 20, "512 MB"}, {size_t(3) << 29, "1.5 GB"}};
  for (const TCase &c : sizes)
    EXPECT_EQ(MemoryText(c.Bytes), c.Text);
  // A count of 1 drops the final "s" of the noun.
  EXPECT_STREQ(EKXStopped(1, "concepts").what(), "Stopped after 1 concept");
  EXPECT_STREQ(EKXStopped(0, "concepts").what(), "Stopped after 0 concepts");
  EXPECT_STREQ(EKXMemoryBudget("The lattice", size_t(2) << 20, 12, "concepts").what(),
               "The lattice needs more memory than 2 MB (12 concepts found so far)");
}

TEST(KXLimits, GuardChecksTheStopFlagFirstThenTheBudget)
{
  TKXFeedback feedback;
  const TKXWorkGuard guard(&feedback, 1000, "The lattice", "concepts");
  EXPECT_NO_THROW(guard.Check(1000, 5));
  EXPECT_THROW(guard.Check(1001, 5), EKXMemoryBudget);
  guard.Hold(600);
  // Held bytes count too: 600 held plus 401 checked exceeds 1000.
  EXPECT_THROW(guard.Check(401, 5), EKXMemoryBudget);
  feedback.Cancel();
  // Once cancelled, the stop wins over both a check within budget and one far over it.
  EXPECT_THROW(guard.Check(0, 5), EKXStopped);
  EXPECT_THROW(guard.Check(5000, 5), EKXStopped);
  // No budget given: a share of the machine's memory, never nothing.
  EXPECT_GT(TKXWorkGuard(nullptr, 0, "x", "y").Budget(), size_t(0));
  EXPECT_GT(DefaultMemoryBudget(), size_t(0));
}
