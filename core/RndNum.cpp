/*
 * A lagged subtractive generator: each new value is the difference of the values KK and LL places
 * back, reduced with a mask. GenStart seeds the state and allocates a batch buffer, GenNext serves
 * values from it through a cursor, and GenFinish frees it. Each refill fills a QualityBatch-long
 * batch, but the cursor walks only its first KK values.
 */
#include "core/RndNum.h"

#include <array>
#include <chrono>
#include <stdexcept>
#include <vector>

namespace {

constexpr int KK = 100; // long lag
constexpr int LL = 37;  // short lag
constexpr int32_t MM = GenModulus;
constexpr int TT = 70;
constexpr int QualityBatch = 1009;
constexpr int SeedLength = KK + KK - 1;

std::array<int32_t, KK> GenState{};
std::vector<int32_t> GenBuffer;
// Both cells hold -1: a cursor on them makes the next draw refill (or fail when idle).
int32_t IdleCell = -1;
int32_t SeededCell = -1;
const int32_t *GenCursor = &IdleCell;

inline int32_t GenSubMod(int32_t x, int32_t y)
{
  return (x - y) & (MM - 1);
}

// Writes n values to aa, where n is at least KK. The first KK are the current state and the rest
// follow the recurrence; the state then moves on past the end of aa.
void GenFillArray(int32_t *aa, int n)
{
  int i, j;
  for (j = 0; j < KK; j++)
    aa[j] = GenState[j];
  for (; j < n; j++)
    aa[j] = GenSubMod(aa[j - KK], aa[j - LL]);
  for (i = 0; i < LL; i++, j++)
    GenState[i] = GenSubMod(aa[j - KK], aa[j - LL]);
  for (; i < KK; i++, j++)
    GenState[i] = GenSubMod(aa[j - KK], GenState[i - LL]);
}

void GenSeed(int32_t seed)
{
  std::array<int32_t, SeedLength> x{};
  int32_t ss = (seed + 2) & (MM - 2);
  for (int j = 0; j < KK; j++) {
    x[j] = ss;
    ss <<= 1;
    if (ss >= MM)
      ss -= MM - 2;
  }
  x[1]++;
  ss = seed & (MM - 1);
  int t = TT - 1;
  while (t) {
    for (int j = KK - 1; j > 0; j--) {
      x[j + j] = x[j];
      x[j + j - 1] = 0;
    }
    for (int j = KK + KK - 2; j >= KK; j--) {
      x[j - (KK - LL)] = GenSubMod(x[j - (KK - LL)], x[j]);
      x[j - KK] = GenSubMod(x[j - KK], x[j]);
    }
    if (ss & 1) {
      for (int j = KK; j > 0; j--)
        x[j] = x[j - 1];
      x[0] = x[KK];
      x[LL] = GenSubMod(x[LL], x[KK]);
    }
    if (ss)
      ss >>= 1;
    else
      t--;
  }
  for (int j = 0; j < LL; j++)
    GenState[j + KK - LL] = x[j];
  for (int j = LL; j < KK; j++)
    GenState[j - LL] = x[j];
  // Ten throwaway fills of x move the fresh state past its first values.
  for (int j = 0; j < 10; j++)
    GenFillArray(x.data(), SeedLength);
  // The next draw refills from the new state instead of finishing an older batch.
  GenCursor = &SeededCell;
}

int32_t GenRefill()
{
  if (GenBuffer.empty())
    throw std::logic_error("random draw outside GenStart/GenFinish");
  GenFillArray(GenBuffer.data(), QualityBatch);
  // A -1 after the first KK values stops GenNext there, so only those are used from each batch.
  GenBuffer[KK] = -1;
  GenCursor = &GenBuffer[1];
  return GenBuffer[0];
}

} // namespace

void GenStart(int32_t seed)
{
  if (GenBuffer.empty())
    GenBuffer.resize(QualityBatch);
  if (seed == -1) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count();
    // Clearing the sign bit keeps the time-based seed non-negative.
    seed = int32_t(uint64_t(ms) & 0x7fffffffu);
  }
  GenSeed(seed % (MM - 2));
}

void GenFinish()
{
  std::vector<int32_t>().swap(GenBuffer);
  GenCursor = &IdleCell;
}

int32_t GenNext()
{
  if (*GenCursor >= 0)
    return *GenCursor++;
  return GenRefill();
}

int64_t GenBelow(int64_t n)
{
  if (n == 0)
    return 0;
  if (n < 0)
    return GenNext();
  if (n < MM) {
    // The largest multiple of n not above MM - 1. Draws at or above it are redrawn so that r % n
    // is uniform; with n = 6, each remainder keeps the same number of accepted values.
    const int32_t limit = int32_t(n) * ((MM - 1) / int32_t(n));
    int32_t r;
    do
      r = GenNext();
    while (r >= limit);
    return r % n;
  }
  // Wide draw: 60 bits from two numbers, 63 from three above 2^60; the same rejection keeps it
  // uniform and the limit is never 0.
  const int bits = n <= (int64_t(1) << 60) ? 60 : 63;
  const uint64_t top = (uint64_t(1) << bits) - 1;
  const uint64_t limit = uint64_t(n) * (top / uint64_t(n));
  uint64_t r;
  do {
    r = uint64_t(GenNext()) << 30 | uint64_t(GenNext());
    if (bits == 63)
      r = r << 3 | uint64_t(GenNext() & 7);
  } while (r >= limit);
  return int64_t(r % uint64_t(n));
}
