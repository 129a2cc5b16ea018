// The JSON reader on any text: what it reads is nested no deeper than the limit, as deep as the
// text's brackets say, and its bounded text stays within the bound and reads back to the value.
#include "platform/JsonReader.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  const std::string_view text(reinterpret_cast<const char *>(data), size);
  const TJsonRead read = ReadJson(text);
  const int textDepth = JsonTextDepth(text);
  if (read.Status == TJsonRead::TooDeep)
    return textDepth > JsonMaxDepth ? 0 : (std::abort(), 0);
  if (!read)
    return 0;
  if (JsonValueDepth(read.Value) != textDepth)
    std::abort();
  for (const int indent : {-1, 2}) {
    bool truncated = false;
    const std::string small = JsonDumpBounded(read.Value, indent, 64, &truncated);
    if (small.size() > 64 || (!truncated && small != read.Value.dump(indent)))
      std::abort();
    // Each byte of the text gives at most a token, a line break and its indent.
    const std::size_t room = size * std::size_t(2 * textDepth + 8) + 64;
    const std::string full = JsonDumpBounded(read.Value, indent, room, &truncated);
    if (truncated)
      std::abort();
    const TJsonRead again = ReadJson(full);
    if (!again || again.Value != read.Value)
      std::abort();
  }
  return 0;
}
