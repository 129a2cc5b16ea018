/*
 * Helpers that build test lattices from rows of 'X' and '.', generating the concepts before
 * returning.
 */
#include "KXFCALatDraw_support.h"

#include "common/ContextRows.h"

std::unique_ptr<TKXLattice> LatticeFromRows(const std::vector<std::string> &ARows, int AAttrs)
{
  auto lattice = std::make_unique<TKXLattice>();
  lattice->LoadAsContext(ContextFromRows(ARows, AAttrs));
  lattice->Generate();
  return lattice;
}

std::unique_ptr<TKXLattice> ChainLattice(int AObjs)
{
  std::vector<std::string> rows;
  for (int i = 0; i < AObjs; ++i)
    rows.push_back(std::string(size_t(i), 'X') + std::string(size_t(AObjs - i), '.'));
  return LatticeFromRows(rows, AObjs);
}
