// The CXT and semicolon readers: any bytes load or fail with an exception; what loads is a
// consistent context whose CXT text reads back to the same incidence.
#include "core/KXBigFCA.h"
#include "core/KXContextFiles.h"

#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace {

void CheckConsistent(const TKXContext &con)
{
  if (int32_t(con.Objects().size()) != con.ObjsCount() ||
      int32_t(con.Attributes().size()) != con.AttrsCount() || int32_t(con.Mat().size()) != con.ObjsCount())
    std::abort();
  for (const TIntSet &row : con.Mat())
    for (int32_t a : row)
      if (a < 0 || a >= con.AttrsCount())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  const std::string bytes(reinterpret_cast<const char *>(data), size);
  const std::string text = DecodeText(bytes);
  for (int kind = 0; kind < 2; ++kind) {
    TKXContext con;
    try {
      if (kind == 0)
        ParseCXT(text, con);
      else
        ParseCSV(text, con);
    } catch (const std::runtime_error &) {
      continue;
    }
    CheckConsistent(con);
    TKXContext back;
    ParseCXT(DecodeText(FormatCXT(con)), back);
    CheckConsistent(back);
    if (back.Mat() != con.Mat())
      std::abort();
  }
  return 0;
}
