#include "core/mksetint.h"

#include <gtest/gtest.h>

TEST(TIntSet, Smoke)
{
  TIntSet s{255, 256, -1};
  EXPECT_EQ(s.Count(), 3);
}
