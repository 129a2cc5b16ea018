#pragma once

#include "core/KXBigFCA.h"

#include <cstdint>
#include <cstdlib>

// Aborts unless ACon's names, rows and crosses agree with its counts.
inline void CheckConsistent(const TKXContext &ACon)
{
  if (int32_t(ACon.Objects().size()) != ACon.ObjsCount() ||
      int32_t(ACon.Attributes().size()) != ACon.AttrsCount() ||
      int32_t(ACon.Mat().size()) != ACon.ObjsCount())
    std::abort();
  for (const TIntSet &row : ACon.Mat())
    for (int32_t a : row)
      if (a < 0 || a >= ACon.AttrsCount())
        std::abort();
}
