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
  bool first = true;
  int32_t last = 0;
  set.ForEachBlock([&](int32_t ANode, const uint64_t *ABits) {
    if ((ABits[0] | ABits[1] | ABits[2] | ABits[3]) == 0 || (!first && last >= ANode))
      std::abort();
    first = false;
    last = ANode;
  });
  const TIntArr members = set.ExportAsArray();
  if (!(TIntSet::FromSorted(members) == set))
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
