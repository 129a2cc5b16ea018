// The whole script pipeline on any text: compile (lexer, parser, checker) and, when that passes,
// run with recursion bounded only by the native stack. Each input has a budget, so that a run of
// many covers them: the compile a time, the run a fixed number of statements (so that a run
// replays alike), a small memory budget, and as a last resort a time limit. Script errors are
// results, never crashes.
#include "core/KXFeedback.h"
#include "engine/PasHost.h"

#include <chrono>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  static TPasEngine engine;
  const QString source = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
  TKXFeedback compileBudget;
  TPasRunControl compile;
  compile.SetFeedback(&compileBudget);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(250);
  compile.SetPoll(
      [&compileBudget, deadline] {
        if (std::chrono::steady_clock::now() >= deadline)
          compileBudget.Cancel();
      },
      10);
  const auto program = engine.Compile(source, {}, &compile);
  if (program->HasErrors())
    return 0;
  TPasRunControl control;
  control.SetTimeLimit(500);
  control.SetMaxRecursion(1 << 30);
  // Room for every kind of value; a string doubled in a loop reaches it in a few statements.
  control.SetMemoryLimit(32 << 20);
  TKXFeedback runBudget;
  control.SetFeedback(&runBudget);
  int statements = 0;
  control.SetHook(
      [&](TPasDebugEvent, const TPasDebugContext &) {
        if (++statements == 20000)
          runBudget.Cancel();
      },
      PasDebugStatement);
  const TPasRunResult result = program->Run(&control);
  (void)result.MessagesText();
  return 0;
}
