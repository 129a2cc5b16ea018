/*
 * Generates the lattice of the shared mushroom context and checks its concept count and a hash of
 * every extent, intent and cover link; the test is skipped when the data file cannot be found.
 */
#include "KXBigFCA_support.h"
#include "common/SharedData.h"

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
  // Feeds all eight bytes of v into the hash, low byte first.
  auto mix = [&](int64_t v) {
    for (int b = 0; b < 8; b++, v >>= 8)
      h = (h ^ uint64_t(v & 0xff)) * 0x100000001b3ull;
  };
  for (const auto &c : ALat.Concepts) {
    // The negative markers never equal a member or index, so an extent {1} with intent {} hashes
    // unlike an extent {} with intent {1}.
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

} // namespace

TEST(TKXLattice, MushroomLatticeKeepsEveryOrderFact)
{
  const std::filesystem::path path = SharedDataFile("mushroom.cxt");
  if (path.empty())
    GTEST_SKIP() << "mushroom.cxt is not there";
  TKXLattice lat;
  lat.LoadConFromFile(path.string(), CFT_CXT);
  lat.Generate();
  EXPECT_EQ(lat.VertexCount(), 238710);
  EXPECT_EQ(LatticeHash(lat), 11988202911433950704ull);
}
