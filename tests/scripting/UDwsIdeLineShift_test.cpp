/*
 * Tests the pure functions that carry breakpoint line numbers and per-line executable flags
 * through inserted or deleted lines. Breakpoints on deleted lines are dropped. Flag vectors are
 * resized to the new line count.
 */
#include "scripting/ide/UDwsIdeLineShift.h"

#include <gtest/gtest.h>

namespace {

TEST(LineShift, BreakpointsFollowEdits)
{
  const std::vector<int> breakpoints{2, 5, 6, 9};
  const struct {
    const char *Name;
    bool Insert;
    int First, Count;
    std::vector<int> Want;
  } cases[] = {
      {"two lines above", true, 1, 2, {4, 7, 8, 11}},
      {"insert at a breakpoint moves it", true, 5, 1, {2, 6, 7, 10}},
      {"insert below all", true, 10, 3, {2, 5, 6, 9}},
      {"delete above", false, 1, 1, {1, 4, 5, 8}},
      {"deleted lines drop their breakpoints", false, 5, 2, {2, 7}},
      {"delete between keeps neighbours apart", false, 3, 2, {2, 3, 4, 7}},
      {"delete to the end", false, 6, 10, {2, 5}},
      {"delete below all", false, 10, 2, {2, 5, 6, 9}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    const auto lines = c.Insert ? LinesAfterInsert(breakpoints, c.First, c.Count)
                                : LinesAfterDelete(breakpoints, c.First, c.Count);
    EXPECT_EQ(lines, c.Want);
  }
}

// Flags are indexed by line number, so index 0 is padding. The result has LineCount + 1 entries,
// where LineCount is the line count after the edit. Inserted lines get false, and a deletion
// running past the flags is cut to the new size.
TEST(LineShift, ExecutableFlagsFollowEdits)
{
  // Lines 1..4, executable: 2 and 4.
  const std::vector<bool> flags{false, false, true, false, true};
  const struct {
    const char *Name;
    bool Insert;
    int First, Count, LineCount;
    std::vector<bool> Want;
  } cases[] = {
      {"insert before line 2", true, 2, 1, 5, {false, false, false, true, false, true}},
      {"insert at the end", true, 5, 2, 6, {false, false, true, false, true, false, false}},
      {"delete line 2", false, 2, 1, 3, {false, false, false, true}},
      {"delete lines 3 and 4", false, 3, 2, 2, {false, false, true}},
      {"delete past the flags", false, 4, 9, 3, {false, false, true, false}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    const auto got = c.Insert ? FlagsAfterInsert(flags, c.First, c.Count, c.LineCount)
                              : FlagsAfterDelete(flags, c.First, c.Count, c.LineCount);
    EXPECT_EQ(got, c.Want);
  }
}

} // namespace
