// The CXT and semicolon readers: any bytes load or fail with an exception; what loads is a
// consistent context whose CXT text reads back to the same incidence.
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
