#pragma once

#include <cstdint>

// Knuth's lagged Fibonacci generator (ran_array with the 2002 ran_start), one state for the
// whole program. Draws are made only between GenStart and GenFinish.

constexpr int32_t GenModulus = 1 << 30;

// Allocates the batch buffer when missing and seeds: -1 takes the millisecond clock, any other
// seed is reduced modulo 2^30 - 2 (keeping its sign).
void GenStart(int32_t seed);
// Releases the batch buffer; a later draw without GenStart throws std::logic_error.
void GenFinish();
// Next number in 0..2^30-1.
int32_t GenNext();
// 0 for n = 0, a raw GenNext for n < 0, else a uniform number in 0..n-1. Sizes of 2^30 and
// more are drawn from two (above 2^60 three) numbers, so every n terminates.
int64_t GenBelow(int64_t n);
