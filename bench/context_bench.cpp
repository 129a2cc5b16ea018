// Sparse set algebra and context loading. Run: build/bench/context_bench [--benchmark_filter=...]
#include "core/KXBigFCA.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

// Values are drawn with replacement, so count is the number of draws, and two draws can give the
// same value.
TIntSet RandomSet(std::mt19937 &rng, int32_t range, int32_t count)
{
  TIntSet s;
  for (int32_t i = 0; i < count; ++i)
    s.Include(int32_t(rng() % uint32_t(range)));
  return s;
}

void BM_Intersection(benchmark::State &state)
{
  // A fixed seed gives the same two sets in every run. Both sets come from one generator, so a and
  // b differ.
  std::mt19937 rng(1);
  const TIntSet a = RandomSet(rng, 8192, int32_t(state.range(0)));
  const TIntSet b = RandomSet(rng, 8192, int32_t(state.range(0)));
  for (auto _ : state) {
    // Intersection changes c in place, so each pass starts from a fresh copy of a. The copy's cost
    // is part of the timing.
    TIntSet c = a;
    c.Intersection(b);
    benchmark::DoNotOptimize(c.Count());
  }
}
BENCHMARK(BM_Intersection)->Arg(100)->Arg(4000);

void BM_Subset(benchmark::State &state)
{
  std::mt19937 rng(2);
  TIntSet a = RandomSet(rng, 8192, 4000);
  // b is a with 8191 added, so a is a subset of b and the check has to go through all of a.
  TIntSet b = a;
  b.Include(8191);
  for (auto _ : state)
    benchmark::DoNotOptimize(a.Subset(b));
}
BENCHMARK(BM_Subset);

void BM_IncludeAscending(benchmark::State &state)
{
  for (auto _ : state) {
    TIntSet s;
    // Values 0, 3, …, 8121 are added in rising order: 2708 inserts per pass.
    for (int32_t i = 0; i < 8124; i += 3)
      s.Include(i);
    benchmark::DoNotOptimize(s.Count());
  }
}
BENCHMARK(BM_IncludeAscending);

void BM_LoadMushroom(benchmark::State &state)
{
  const std::string path = BAXEL_SOURCE_DIR "/../shared/data/mushroom.cxt";
  for (auto _ : state) {
    TKXContext con;
    try {
      con.LoadFromCXT(path);
    } catch (const std::exception &e) {
      // After SkipWithError the loop has to be left, so break follows at once.
      state.SkipWithError(e.what());
      break;
    }
    benchmark::DoNotOptimize(con.ObjsCount());
  }
}
BENCHMARK(BM_LoadMushroom)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
