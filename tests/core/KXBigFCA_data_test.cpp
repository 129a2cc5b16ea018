#include "KXBigFCA_support.h"

#include "core/KXBigFCA.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

namespace {

// FNV-1a over every order fact of a lattice: each concept's extent, intent, children and parents.
uint64_t LatticeHash(const TKXLattice &ALat)
{
  uint64_t h = 0xcbf29ce484222325ull;
  auto mix = [&](int64_t v) {
    for (int b = 0; b < 8; b++, v >>= 8)
      h = (h ^ uint64_t(v & 0xff)) * 0x100000001b3ull;
  };
  for (const auto &c : ALat.Concepts) {
    mix(-1);
    ForEachMember(c->Objs, mix);
    mix(-2);
    ForEachMember(c->Attrs, mix);
    mix(-3);
    for (const TKXConcept *ch : c->Children)
      mix(ch->Index);
    mix(-4);
    for (const TKXConcept *pa : c->Parents)
      mix(pa->Index);
  }
  return h;
}

// The shared data folder's file AName, looked for beside the source tree and each folder above
// it (a worktree lies deeper than the main tree); empty when there is none.
std::filesystem::path SharedData(const char *AName)
{
  for (std::filesystem::path dir = std::filesystem::path(BAXEL_TEST_DATA).lexically_normal();
       dir.has_relative_path(); dir = dir.parent_path()) {
    const std::filesystem::path candidate = dir / "shared" / "data" / AName;
    if (std::filesystem::exists(candidate))
      return candidate;
  }
  return {};
}

} // namespace

TEST(TKXLattice, MushroomLatticeKeepsEveryOrderFact)
{
  const std::filesystem::path path = SharedData("mushroom.cxt");
  if (path.empty())
    GTEST_SKIP() << "mushroom.cxt is not there";
  TKXLattice lat;
  lat.LoadConFromFile(path.string(), CFT_CXT);
  lat.Generate();
  EXPECT_EQ(lat.VertexCount(), 238710);
  EXPECT_EQ(LatticeHash(lat), 11988202911433950704ull);
}
