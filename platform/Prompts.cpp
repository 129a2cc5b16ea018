/*
 * Keeps the prompts in use in one file-level pointer, which each TPromptsOverride swaps in and
 * restores. Without an override, a function-static TQueuedPrompts is used.
 */
#include "platform/Prompts.h"

#include "platform/QueuedPrompts.h"

namespace {
IPrompts *CurrentPrompts = nullptr;
}

IPrompts &Prompts()
{
  if (CurrentPrompts)
    return *CurrentPrompts;
  static TQueuedPrompts unanswered;
  return unanswered;
}

TPromptsOverride::TPromptsOverride(IPrompts &APrompts) : FPrevious(CurrentPrompts)
{
  CurrentPrompts = &APrompts;
}

TPromptsOverride::~TPromptsOverride()
{
  CurrentPrompts = FPrevious;
}
