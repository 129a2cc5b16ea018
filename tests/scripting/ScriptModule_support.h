#pragma once

#include "scripting/KXDWSBase.h"

// A module without units of its own: the plain engine.
class TTestModule : public TDMDWSBase
{
public:
  void PrepareForExecution() override {}
  void FinalizeAfterExecution() override {}
};
