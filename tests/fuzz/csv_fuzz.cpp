// The semicolon reader on any bytes: it loads or fails with an exception; what loads is a
// consistent context, and its CSV text loads again.
#include "core/KXBigFCA.h"
#include "core/KXContextFiles.h"
#include "ContextCheck.h"

#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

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
