// Concept lattice of a real context: load, Generate, the rule walk with its text lines, the
// approximate implication basis (200000 samples) and the XGMML output. Run: build/bench/lattice_bench FILE (a
// .cxt or a .cxt.gz), or build/bench/lattice_bench --sparse N M CROSSES SEED for N objects by M attributes
// with CROSSES crosses drawn from a generator seeded with SEED. Prints one "name value" pair a line. With
// --generate-only last it stops after Generate (profiling).
#include "core/KXBigFCA.h"
#include "core/KXFCAUtils.h"

#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <vector>

namespace {

double Seconds(std::chrono::steady_clock::time_point AFrom)
{
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - AFrom).count();
}

// Unpacks a .gz file with the gzip tool into a temporary file.
std::string Unpacked(const std::string &APath, const std::filesystem::path &ATemp)
{
  if (APath.size() < 3 || APath.compare(APath.size() - 3, 3, ".gz") != 0)
    return APath;
  const std::string out = (ATemp / "context.cxt").string();
  const std::string command = "gzip -dc '" + APath + "' > '" + out + "'";
  if (std::system(command.c_str()) != 0)
    throw std::runtime_error("cannot unpack " + APath);
  return out;
}

// ACrosses distinct cells of an AObjs x AAttrs context, the same for the same seed.
TKXContext SparseContext(int32_t AObjs, int32_t AAttrs, int64_t ACrosses, uint64_t ASeed)
{
  TKXContext con;
  con.GenerateStdObjsAttrs(AObjs, AAttrs);
  ACrosses = std::min(ACrosses, int64_t(AObjs) * AAttrs);
  std::mt19937_64 rng(ASeed);
  for (int64_t placed = 0; placed < ACrosses;) {
    const auto o = int32_t(rng() % uint64_t(AObjs)), a = int32_t(rng() % uint64_t(AAttrs));
    if (!con.GetElem(o, a)) {
      con.SetElem(o, a, true);
      placed++;
    }
  }
  return con;
}

} // namespace

int main(int argc, char **argv)
{
  std::vector<std::string> args(argv + 1, argv + argc);
  const bool generateOnly = !args.empty() && args.back() == "--generate-only";
  if (generateOnly)
    args.pop_back();
  const bool sparse = args.size() == 5 && args[0] == "--sparse";
  if (args.size() != 1 && !sparse) {
    std::cerr << "usage: lattice_bench FILE.cxt[.gz] [--generate-only]\n"
                 "       lattice_bench --sparse N M CROSSES SEED [--generate-only]\n";
    return 2;
  }
  try {
    const std::filesystem::path temp =
        std::filesystem::temp_directory_path() / ("lattice_bench_" + std::to_string(::getpid()));
    std::filesystem::create_directories(temp);

    TKXLattice lat;
    auto t = std::chrono::steady_clock::now();
    if (sparse)
      lat.LoadAsContext(
          SparseContext(std::stoi(args[1]), std::stoi(args[2]), std::stoll(args[3]), std::stoull(args[4])));
    else
      lat.LoadConFromFile(Unpacked(args[0], temp), CFT_CXT);
    const double load = Seconds(t);

    t = std::chrono::steady_clock::now();
    lat.Generate();
    const double generate = Seconds(t);
    size_t covers = 0;
    for (const auto &c : lat.Concepts)
      covers += c->Children.size();

    if (generateOnly) {
      std::filesystem::remove_all(temp);
      std::printf("concepts %d\ncovers %zu\ngenerate_s %.3f\n", lat.VertexCount(), covers, generate);
      return 0;
    }

    t = std::chrono::steady_clock::now();
    size_t rules = 0, textBytes = 0;
    WriteAssociationRules(lat, 1, true, ".", "\r\n", [&](std::string_view AText, size_t ALines) {
      rules += ALines;
      textBytes += AText.size();
    });
    const double rulesTime = Seconds(t);

    // The lattice window's default iteration count.
    t = std::chrono::steady_clock::now();
    size_t implications = 0;
    ApproxImplicationBasis(
        lat.FormalContext(), [&](const TImplication &) { implications++; }, 200000);
    const double implicationsTime = Seconds(t);

    t = std::chrono::steady_clock::now();
    const std::string xgmml = (temp / "lattice.xml").string();
    lat.SaveLatToXGMML(xgmml);
    const double xgmmlTime = Seconds(t);
    const auto xgmmlBytes = std::filesystem::file_size(xgmml);
    std::filesystem::remove_all(temp);

    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("objects %d\nattributes %d\n", lat.ObjsCount(), lat.AttrsCount());
    std::printf("concepts %d\ncovers %zu\n", lat.VertexCount(), covers);
    std::printf("rules %zu\nrule_text_mb %.1f\nimplications %zu\nxgmml_mb %.1f\n", rules,
                double(textBytes) / 1e6, implications, double(xgmmlBytes) / 1e6);
    std::printf("load_s %.3f\ngenerate_s %.3f\nrules_s %.3f\nimplications_s %.3f\nxgmml_s %.3f\n", load,
                generate, rulesTime, implicationsTime, xgmmlTime);
    std::printf("peak_mb %.1f\n", double(usage.ru_maxrss) / 1024.0);
  } catch (const std::exception &e) {
    std::cerr << "error: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
