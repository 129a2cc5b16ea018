#include "KXFCALatDraw_support.h"

std::unique_ptr<TKXLattice> LatticeFromRows(const std::vector<std::string> &ARows, int AAttrs)
{
  const int attrs = AAttrs >= 0 ? AAttrs : ARows.empty() ? 0 : int(ARows.front().size());
  TKXContext context;
  context.GenerateStdObjsAttrs(int32_t(ARows.size()), attrs);
  for (size_t r = 0; r < ARows.size(); ++r)
    for (size_t c = 0; c < ARows[r].size(); ++c)
      context.SetElem(int32_t(r), int32_t(c), ARows[r][c] == 'X');
  auto lattice = std::make_unique<TKXLattice>();
  lattice->LoadAsContext(context);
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
