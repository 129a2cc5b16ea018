/*
 * Tests the tab strip's geometry functions. LayoutTabs picks the first visible tab (the base) and
 * gives each tab a left edge relative to it, moving the base so the active tab ends before the
 * scroll arrows at the strip's right end. The other functions hit-test x positions, decide which
 * arrows are active and where they are drawn, move the base on arrow clicks, and size, colour and
 * label the tabs.
 */
#include "scripting/ide/UDwsIdeTabStrip.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// One layout case: tab widths, active tab, starting base and strip width, with the expected base
// and left edges.
struct LayoutCase {
  const char *Name;
  std::vector<int> Widths;
  int Active;
  int Base;
  int StripWidth;
  int WantBase;
  std::vector<int> WantLefts;
};

TEST(TabStrip, LayoutScrollsTheActiveTabIntoView)
{
  // Lefts are relative to the base tab, which sits at 0. With five 100-wide tabs, a 330 strip and
  // tab 4 active, base 1 would end the active tab at 400, past the arrows at 300, so base 2 is
  // chosen and the tab ends at 300. A single tab wider than the room becomes the base itself.
  const LayoutCase cases[] = {
      {"all fit", {100, 100}, 1, 0, 400, 0, {0, 100}},
      {"last of many ends left of the arrows",
       {100, 100, 100, 100, 100},
       4,
       0,
       330,
       2,
       {-200, -100, 0, 100, 200}},
      {"active before the base comes first", {100, 100, 100, 100}, 0, 3, 330, 0, {0, 100, 200, 300}},
      {"base beyond the count is lowered", {100, 100}, 1, 5, 400, 1, {-100, 0}},
      {"negative active is the first page", {100, 100}, -1, 0, 400, 0, {0, 100}},
      {"wide active tab stops at itself", {100, 500}, 1, 0, 330, 1, {-100, 0}},
      {"ends exactly at the limit", {150, 150}, 1, 0, 330, 0, {0, 150}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    const TTabLayout layout = LayoutTabs(c.Widths, c.Active, c.Base, c.StripWidth);
    EXPECT_EQ(layout.BasePageIndex, c.WantBase);
    EXPECT_EQ(layout.Lefts, c.WantLefts);
  }
}

TEST(TabStrip, ArrowsMayScrollPastTheActiveTab)
{
  // With the extra flag the base may stay past the active tab (2 with tab 0 active). It is still
  // raised when the active tab would end past the arrows: base 0 ends tab 3 at 400, so base 1 is
  // used.
  const TTabLayout layout = LayoutTabs({100, 100, 100, 100}, 0, 2, 330, true);
  EXPECT_EQ(layout.BasePageIndex, 2);
  EXPECT_EQ(layout.Lefts, (std::vector<int>{-200, -100, 0, 100}));
  // Scrolling back left still stops where the active tab would leave on the right.
  EXPECT_EQ(LayoutTabs({100, 100, 100, 100}, 3, 0, 330, true).BasePageIndex, 1);
}

TEST(TabStrip, TabAtX)
{
  const TTabLayout layout = LayoutTabs({100, 100, 100, 100}, 3, 0, 330);
  ASSERT_EQ(layout.BasePageIndex, 1);
  const struct {
    int X;
    int Want;
  } cases[] = {{0, 1}, {99, 1}, {100, 2}, {250, 3}, {299, 3}, {300, -1}, {329, -1}, {-5, -1}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.X);
    EXPECT_EQ(TabAtX(layout, c.X, 330), c.Want);
  }
  EXPECT_EQ(TabAtX(LayoutTabs({}, 0, 0, 330), 10, 330), -1);
}

TEST(TabStrip, Arrows)
{
  const TTabArrows old{true, true, false};
  const struct {
    const char *Name;
    std::vector<int> Widths;
    int Active;
    int Base;
    bool Changed, Left, Right;
  } cases[] = {
      {"one tab keeps the old flags", {500}, 0, 0, false, true, true},
      {"two that fit show none", {100, 100}, 1, 0, true, false, false},
      {"overflow to the right", {200, 200, 200}, 0, 0, true, false, true},
      {"scrolled to the end", {200, 200, 200}, 2, 0, true, true, false},
      {"in the middle", {200, 200, 200}, 1, 0, true, true, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    const TTabLayout layout = LayoutTabs(c.Widths, c.Active, c.Base, 330);
    const TTabArrows arrows = TabArrowsState(layout, 330, old);
    EXPECT_EQ(arrows.Changed, c.Changed);
    EXPECT_EQ(arrows.LeftActive, c.Left);
    EXPECT_EQ(arrows.RightActive, c.Right);
  }
  // The two 15-pixel arrows fill the last 30 pixels of the strip, the left one from 300 and the
  // right one from 315.
  EXPECT_EQ(TabArrowLeftRect(330, TabStripHeight), QRect(300, 3, 15, 15));
  EXPECT_EQ(TabArrowRightRect(330, TabStripHeight), QRect(315, 3, 15, 15));
}

TEST(TabStrip, ArrowClicksStopAtTheFirstTab)
{
  const struct {
    const char *Name;
    int Base;
    TTabArrows Arrows;
    bool HoverLeft, HoverRight;
    int Want;
  } cases[] = {
      {"left scrolls back", 2, {true, false, true}, true, false, 1},
      {"left at the first tab", 0, {true, false, true}, true, false, 0},
      {"inactive left", 2, {false, false, true}, true, false, 2},
      {"right scrolls on", 0, {false, true, true}, false, true, 1},
      {"inactive right", 0, {false, false, true}, false, true, 0},
      {"nothing hovered", 1, {true, true, true}, false, false, 1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(ScrollByArrows(c.Base, c.Arrows, c.HoverLeft, c.HoverRight), c.Want);
  }
}

TEST(TabStrip, PaintingHelpers)
{
  // The close box is a 12-pixel square; the rectangle is built from two inclusive corner points,
  // 194..205.
  EXPECT_EQ(CloseBoxRect(100, 120, TabStripHeight), QRect(QPoint(194, 6), QPoint(205, 17)));
  EXPECT_EQ(TabWidth(50, 16), 108);

  // The factor is clamped to 0..1. Half of 0 and 255 truncates to 127.
  EXPECT_EQ(BlendColors(QColor(0, 0, 0), QColor(255, 255, 255), 0.5), QColor(127, 127, 127));
  EXPECT_EQ(BlendColors(QColor(10, 20, 30), QColor(200, 100, 0), -1), QColor(10, 20, 30));
  EXPECT_EQ(BlendColors(QColor(10, 20, 30), QColor(200, 100, 0), 3), QColor(200, 100, 0));

  const struct {
    bool Project;
    const char *File;
    int Want;
  } images[] = {{true, "/s/P.dws", 28},  {false, "/s/P.dws", 26},    {false, "/s/U.PAS", 26},
                {false, "/s/I.Inc", 29}, {false, "/s/notes.txt", 6}, {false, "/s/noext", 6}};
  for (const auto &c : images) {
    SCOPED_TRACE(c.File);
    EXPECT_EQ(TabImageIndex(c.Project, QString::fromLatin1(c.File)), c.Want);
  }
  EXPECT_EQ(PagesMenuCaption("Unit1", "/s/Unit1.pas"), "Unit1 (/s/Unit1.pas)");
}

} // namespace
