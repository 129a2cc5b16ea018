#pragma once

#include <QColor>
#include <QRect>
#include <QString>

#include <vector>

// Layout of the IDE's hand-painted editor tab strip, kept free of widgets.

inline constexpr int TabStripHeight = 22;
inline constexpr int TabArrowZone = 30;
inline constexpr int TabArrowSize = 15;
inline constexpr int TabPadding = 42;
inline constexpr int TabSlant = 10;

struct TTabLayout {
  std::vector<int> Lefts;  // per page; negative for tabs scrolled out to the left
  std::vector<int> Widths; // per page
  int BasePageIndex = 0;   // first visible tab
  int ActivePageIndex = 0;
};

struct TTabArrows {
  bool LeftActive = false;
  bool RightActive = false;
  bool Changed = false; // false with fewer than two pages: the flags keep their old values
};

// Lays the tabs out from ABase so that the active tab ends left of the arrow zone when it can.
// An active tab left of the first visible one becomes the first visible one, unless
// AActiveMayScrollOut is set (the arrows scrolled past it).
TTabLayout LayoutTabs(const std::vector<int> &AWidths, int AActive, int ABase, int AStripWidth,
                      bool AActiveMayScrollOut = false);

// Width of a tab whose caption is ACaptionWidth pixels wide.
int TabWidth(int ACaptionWidth, int AImageWidth);

// Index of the tab under AX, or -1 (also in the arrow zone).
int TabAtX(const TTabLayout &ALayout, int AX, int AStripWidth);

// Whether the arrows can scroll; AOld is kept with fewer than two pages.
TTabArrows TabArrowsState(const TTabLayout &ALayout, int AStripWidth, TTabArrows AOld);

QRect TabArrowLeftRect(int AStripWidth, int AStripHeight);
QRect TabArrowRightRect(int AStripWidth, int AStripHeight);

// First visible index after a press on the strip with the given arrow hover flags.
int ScrollByArrows(int ABase, const TTabArrows &AArrows, bool AHoveredLeft, bool AHoveredRight);

// Close box of a tab; right and bottom are exclusive.
QRect CloseBoxRect(int ATabLeft, int ATabWidth, int AStripHeight);

// Per byte, the integer part of a * (1 - f) + b * f, f clamped to 0..1.
QColor BlendColors(const QColor &A, const QColor &B, double AF);

// Image of a page by file kind: 28 project source, 26 ".dws"/".pas", 29 ".inc", else 6.
int TabImageIndex(bool AIsProjectSource, const QString &AFileName);

// Entry of the "Pages..." menu.
QString PagesMenuCaption(const QString &ACaption, const QString &AFileName);
