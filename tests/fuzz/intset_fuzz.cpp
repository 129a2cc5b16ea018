// The "INT1" and raw set streams: any input loads or fails with "CRC error", and what loads
// keeps its invariants and survives a round trip.
#include "core/mksetint.h"

#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  std::istringstream in(std::string(reinterpret_cast<const char *>(data), size));
  TIntSet set;
  try {
    set.LoadFromStream(in);
  } catch (const ESetOfInteger &) {
    if (!set.IsEmpty())
      std::abort();
    return 0;
  }
  const auto &blocks = set.Blocks();
  for (size_t i = 0; i < blocks.size(); ++i)
    if (blocks[i].Empty() || (i > 0 && blocks[i - 1].Node >= blocks[i].Node))
      std::abort();
  std::ostringstream out;
  set.SaveToStream(out);
  std::istringstream again(out.str());
  TIntSet copy;
  copy.LoadFromStream(again);
  if (!(copy == set) || copy.Count() != int32_t(set.ExportAsArray().size()))
    std::abort();
  return 0;
}
