// Feeds arbitrary text to the script compiler (lexer, parser and checker); nothing is run. Each
// input has a compile budget, so that one slow input cannot hold up a run of many: past it the
// compile ends as "Compilation stopped", which is a result like any other.
#include "core/KXFeedback.h"
#include "engine/PasHost.h"

#include <chrono>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  if (size > 64 * 1024)
    return 0;
  static TPasEngine engine;
  const QString source = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
  TKXFeedback budget;
  TPasRunControl control;
  control.SetFeedback(&budget);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(250);
  control.SetPoll(
      [&budget, deadline] {
        if (std::chrono::steady_clock::now() >= deadline)
          budget.Cancel();
      },
      10);
  auto program = engine.Compile(source, {}, &control);
  (void)program->MessagesText();
  return 0;
}
