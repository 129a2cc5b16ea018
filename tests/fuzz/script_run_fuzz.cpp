// The whole script pipeline on any text: compile (lexer, parser, checker) and, when that passes,
// run under a memory budget, with recursion bounded only by the native stack, stopped after a
// fixed number of statements (so that a run replays alike) or, as a last resort, by the time
// limit. Script errors are results, never crashes.
#include "engine/PasHost.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  static TPasEngine engine;
  const QString source = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
  const auto program = engine.Compile(source);
  if (program->HasErrors())
    return 0;
  TPasRunControl control;
  control.SetTimeLimit(2000);
  control.SetMaxRecursion(1 << 30);
  control.SetMemoryLimit(256 << 20);
  int statements = 0;
  control.SetHook(
      [&](TPasDebugEvent, const TPasDebugContext &) {
        if (++statements == 20000)
          control.Abort();
      },
      PasDebugStatement);
  const TPasRunResult result = program->Run(&control);
  (void)result.MessagesText();
  return 0;
}
