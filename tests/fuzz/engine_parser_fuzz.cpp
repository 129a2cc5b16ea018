// Feeds arbitrary text to the script compiler (lexer, parser and checker); nothing is run.
#include "engine/PasHost.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  if (size > 64 * 1024)
    return 0;
  static TPasEngine engine;
  const QString source = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
  auto program = engine.Compile(source);
  (void)program->MessagesText();
  return 0;
}
