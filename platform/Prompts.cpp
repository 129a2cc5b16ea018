#include "Prompts.h"

#include "WidgetPrompts.h"

namespace {
IPrompts *CurrentPrompts = nullptr;
}

IPrompts &Prompts()
{
  if (CurrentPrompts)
    return *CurrentPrompts;
  static TWidgetPrompts widgetPrompts;
  return widgetPrompts;
}

TPromptsOverride::TPromptsOverride(IPrompts &APrompts) : FPrevious(CurrentPrompts)
{
  CurrentPrompts = &APrompts;
}

TPromptsOverride::~TPromptsOverride()
{
  CurrentPrompts = FPrevious;
}
