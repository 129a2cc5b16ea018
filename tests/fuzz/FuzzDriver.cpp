// Stand-in for libFuzzer where clang is not used: feeds every seed of a corpus folder, then
// a fixed number of random mutations of them (bit flips, byte edits, cuts, splices, repeats)
// to LLVMFuzzerTestOneInput. The random seed is fixed so a failure repeats.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

// Defined by the fuzz target built with this driver; main never reads its return value.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace {

using TBytes = std::vector<uint8_t>;

std::vector<TBytes> ReadCorpus(const std::filesystem::path &folder)
{
  // In name order, so that a run replays whatever order the file system lists them in.
  std::vector<std::filesystem::path> files;
  // With the error_code overload, a missing or unreadable folder gives an empty listing instead of
  // an exception. The empty seed pushed below then keeps seeds non-empty, which main needs for its
  // modulo.
  std::error_code ec;
  for (const auto &entry : std::filesystem::directory_iterator(folder, ec))
    if (entry.is_regular_file())
      files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  std::vector<TBytes> seeds;
  for (const auto &file : files) {
    std::ifstream in(file, std::ios::binary);
    seeds.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  if (seeds.empty())
    seeds.push_back({});
  return seeds;
}

TBytes Mutate(TBytes data, const std::vector<TBytes> &seeds, std::mt19937_64 &rng)
{
  // pick(n) returns an index in [0, n), or 0 when n is 0, so no case takes a modulo by zero.
  auto pick = [&](size_t n) { return n == 0 ? size_t(0) : size_t(rng() % n); };
  // Each input gets 1 to 8 edits. rng() % 7 yields 0 to 6, and the default branch handles 6.
  const int edits = 1 + int(rng() % 8);
  for (int e = 0; e < edits; ++e) {
    switch (rng() % 7) {
    case 0:
      if (!data.empty())
        data[pick(data.size())] ^= uint8_t(1u << (rng() % 8));
      break;
    case 1:
      if (!data.empty())
        data[pick(data.size())] = uint8_t(rng());
      break;
    case 2: data.insert(data.begin() + long(pick(data.size() + 1)), uint8_t(rng())); break;
    case 3:
      if (!data.empty()) {
        const size_t from = pick(data.size());
        // The cut length is at most data.size() - from, so it never runs past the end: with size
        // 10 and from 7, it removes 0 to 3 bytes.
        data.erase(data.begin() + long(from), data.begin() + long(from + pick(data.size() - from + 1)));
      }
      break;
    case 4: {
      const TBytes &other = seeds[pick(seeds.size())];
      if (!other.empty()) {
        const size_t from = pick(other.size());
        // len may be 0, which leaves data unchanged; the source may be the same seed that data was
        // copied from.
        const size_t len = pick(other.size() - from + 1);
        data.insert(data.begin() + long(pick(data.size() + 1)), other.begin() + long(from),
                    other.begin() + long(from + len));
      }
      break;
    }
    case 5:
      // Repeats a chunk of up to 64 bytes up to 15 times, adding at most 960 bytes per edit. It
      // runs only while data is under 65536 bytes, which bounds the growth.
      if (!data.empty() && data.size() < 1 << 16) {
        const size_t from = pick(data.size());
        const size_t len = 1 + pick(std::min<size_t>(data.size() - from, 64));
        TBytes chunk(data.begin() + long(from), data.begin() + long(from + len));
        for (int r = int(rng() % 16); r > 0; --r)
          data.insert(data.begin() + long(from), chunk.begin(), chunk.end());
      }
      break;
    default: {
      static const uint8_t interesting[] = {0, 0x7f, 0x80, 0xff, '-', '9', ';', '"', '\r', '\n', 'X'};
      if (!data.empty())
        data[pick(data.size())] = interesting[rng() % sizeof(interesting)];
      break;
    }
    }
  }
  return data;
}

} // namespace

int main(int argc, char **argv)
{
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s CORPUS_FOLDER [RUNS]\n", argv[0]);
    return 2;
  }
  const auto seeds = ReadCorpus(argv[1]);
  // A RUNS argument that atol cannot read gives 0, so only the seeds are run.
  const long runs = argc > 2 ? std::atol(argv[2]) : 10000;
  for (const TBytes &seed : seeds)
    LLVMFuzzerTestOneInput(seed.data(), seed.size());
  std::mt19937_64 rng(20261212);
  for (long i = 0; i < runs; ++i) {
    const TBytes input = Mutate(seeds[size_t(rng() % seeds.size())], seeds, rng);
    LLVMFuzzerTestOneInput(input.data(), input.size());
  }
  // Reached only if no call has aborted or crashed the process.
  std::printf("fuzz: %ld inputs from %zu seeds, no failure\n", runs, seeds.size());
  return 0;
}
