/*
 * Tests the global generator, which GenStart opens and GenFinish closes. They cover a known check
 * value, seed reduction, the ranges of GenNext and GenBelow, whether draws are consumed,
 * uniformity over a small range, and failure after finishing. TGenScope pairs one GenStart with
 * one GenFinish, so each test leaves the generator closed even when an assertion returns early.
 */
#include "core/RndNum.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

struct TGenScope {
  explicit TGenScope(int32_t seed) { GenStart(seed); }
  ~TGenScope() { GenFinish(); }
};

} // namespace

TEST(RndNum, KnuthCheckValue)
{
  // Only the first 100 numbers of each batch of 1009 are handed out, so the 2010th batch
  // starts after 2009 * 100 draws.
  TGenScope gen(310952);
  for (int i = 0; i < 2009 * 100; i++)
    GenNext();
  EXPECT_EQ(GenNext(), 995235265);
}

TEST(RndNum, SeedsReduceModuloAndRepeat)
{
  auto first = [](int32_t seed) {
    TGenScope gen(seed);
    return GenNext();
  };
  EXPECT_EQ(first(17), first(17));
  // Seeds that differ by 1073741822 give the same first number, so the seed is reduced modulo that
  // value.
  EXPECT_EQ(first(5), first(5 + 1073741822));
  EXPECT_NE(first(5), first(6));
  // A negative seed keeps its sign after the reduction and still seeds a valid state.
  const int32_t v = first(-12345);
  EXPECT_GE(v, 0);
  EXPECT_LT(v, GenModulus);
}

TEST(RndNum, NumbersStayInRange)
{
  TGenScope gen(42);
  for (int i = 0; i < 5000; i++) {
    const int32_t v = GenNext();
    ASSERT_GE(v, 0);
    ASSERT_LT(v, GenModulus);
  }
}

TEST(RndNum, GenBelowRanges)
{
  TGenScope gen(7);
  EXPECT_EQ(GenBelow(0), 0);
  const struct {
    int64_t n;
  } rows[] = {{1},
              {2},
              {10},
              {1000},
              {GenModulus - 1},
              {GenModulus},
              {int64_t(1) << 31},
              {int64_t(3) << 40},
              {(int64_t(1) << 60) + 3},
              {INT64_MAX}};
  for (const auto &row : rows) {
    SCOPED_TRACE(row.n);
    for (int i = 0; i < 200; i++) {
      const int64_t v = GenBelow(row.n);
      ASSERT_GE(v, 0);
      ASSERT_LT(v, row.n);
    }
  }
  // A negative bound does not fail; the result still lies in [0, GenModulus), the same range as a
  // raw GenNext.
  const int64_t raw = GenBelow(-5);
  EXPECT_GE(raw, 0);
  EXPECT_LT(raw, GenModulus);
}

TEST(RndNum, WideDrawsReachHighValues)
{
  // A draw above 2^30 must not be confined to the low 30 bits.
  TGenScope gen(99);
  const int64_t n = int64_t(1) << 40;
  bool high = false;
  // Each draw below 2^40 lands in the upper half with probability about one half, so 50 misses in
  // a row would mean the high bits are never set.
  for (int i = 0; i < 50 && !high; i++)
    high = GenBelow(n) >= (int64_t(1) << 39);
  EXPECT_TRUE(high);
}

TEST(RndNum, GenBelowOneConsumesDrawsButGenBelowZeroDoesNot)
{
  int32_t afterOne, afterZero, plain;
  {
    TGenScope gen(2024);
    plain = GenNext();
  }
  {
    TGenScope gen(2024);
    EXPECT_EQ(GenBelow(0), 0);
    afterZero = GenNext();
  }
  {
    TGenScope gen(2024);
    EXPECT_EQ(GenBelow(1), 0);
    afterOne = GenNext();
  }
  // GenBelow(0) returns without drawing, so the next number matches the first number of a fresh
  // start with the same seed.
  EXPECT_EQ(afterZero, plain);
  // GenBelow(1) still takes a draw even though its only result is 0.
  EXPECT_NE(afterOne, plain);
}

TEST(RndNum, SmallRangeLooksUniform)
{
  TGenScope gen(1);
  int counts[6] = {};
  // 60000 draws over 6 values expect about 10000 each; the checks below allow 1000 either way.
  for (int i = 0; i < 60000; i++)
    counts[GenBelow(6)]++;
  for (int c : counts) {
    EXPECT_GT(c, 9000);
    EXPECT_LT(c, 11000);
  }
}

TEST(RndNum, DrawAfterFinishFailsCleanly)
{
  GenStart(3);
  GenFinish();
  // Once GenFinish has run, GenNext throws std::logic_error.
  EXPECT_THROW(GenNext(), std::logic_error);
}
