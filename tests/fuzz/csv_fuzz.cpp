// The semicolon reader on any bytes: it loads or fails with an exception; what loads is a
// consistent context, and its CSV text loads again.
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
  TKXContext con;
  try {
    ParseCSV(DecodeText(bytes), con);
  } catch (const std::runtime_error &) {
    return 0;
  }
  CheckConsistent(con);
  TKXContext back;
  try {
    ParseCSV(DecodeText(FormatCSV(con)), back);
  } catch (const std::runtime_error &) {
    std::abort();
  }
  CheckConsistent(back);
  return 0;
}
