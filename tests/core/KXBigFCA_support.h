#pragma once

#include "common/ContextRows.h"
#include "core/KXBigFCA.h"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

// A lattice as plain data, to compare implementations without sharing their types.
struct TPlainConcept {
  TIntSet Objs, Attrs;
  std::vector<int32_t> Children, Parents;
};
using TPlainLattice = std::vector<TPlainConcept>;

// A lattice generated over a copy of a context.
struct TGenerated {
  TKXLattice Lat;
  explicit TGenerated(const TKXContext &ACon)
  {
    Lat.LoadAsContext(ACon);
    Lat.Generate();
  }
};

// A context of the given size, each cell set with probability ADens.
TKXContext RandomContext(std::mt19937 &ARng, int32_t AObjs, int32_t AAttrs, double ADens);

// The lattice's concepts with covers as indices.
TPlainLattice PlainOf(const TKXLattice &ALat);
// The top-down walk written step by step as the slow reference: ranks, groups of equal columns,
// candidates dropped inside larger ones, a linear search for equal extents.
TPlainLattice ReferenceWalk(const TKXContextBase &ACon);
// The lower covers of one concept (extent, intent) as the walk computes them, in its order.
std::vector<std::pair<TIntSet, TIntSet>> ReferenceCovers(const TKXContextBase &ACon, const TIntSet &AObjs,
                                                         const TIntSet &AAttrs);
// Every concept by closing every attribute set, covers by comparing extents; unordered.
TPlainLattice BruteForceLattice(const TKXContextBase &ACon);
// Puts the concepts of an unordered lattice into the walk's order, derived from the lattice
// alone: breadth first from the top, children by falling extent size then smallest new
// attribute, parents in walk order, the empty bottom's exception applied.
TPlainLattice WalkOrderOf(const TPlainLattice &AUnordered, int32_t AAttrsCount);
// A readable difference of two lattices, empty when equal.
std::string LatticeDifference(const TPlainLattice &AExpected, const TPlainLattice &AActual);
