#pragma once

#include "core/KXBigFCA.h"

#include <memory>
#include <string>
#include <vector>

// A generated lattice of the context drawn as rows of 'X' (has) and '.' (has not), one row per
// object; AAttrs gives the attribute count when there are no rows to tell it.
std::unique_ptr<TKXLattice> LatticeFromRows(const std::vector<std::string> &ARows, int AAttrs = -1);
// The staircase context: object i has the first i of AObjs attributes; a chain of AObjs + 1 concepts.
std::unique_ptr<TKXLattice> ChainLattice(int AObjs);
