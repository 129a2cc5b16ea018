/*
 * Widget-free geometry for the editor tab strip. LayoutTabs turns tab widths into left edges
 * measured from a first visible tab. The hit-test, arrow-state and rectangle helpers read that
 * layout together with the strip width. The rightmost TabArrowZone pixels belong to the scroll
 * arrows, so hit tests and the fit check stop there.
 */
#include "scripting/ide/UDwsIdeTabStrip.h"

#include <QFileInfo>

#include <algorithm>

TTabLayout LayoutTabs(const std::vector<int> &AWidths, int AActive, int ABase, int AStripWidth,
                      bool AActiveMayScrollOut)
{
  TTabLayout layout;
  layout.Widths = AWidths;
  const int count = static_cast<int>(AWidths.size());
  layout.Lefts.assign(AWidths.size(), 0);
  if (count == 0) {
    layout.ActivePageIndex = AActive;
    layout.BasePageIndex = std::max(0, ABase);
    return layout;
  }
  const int active = std::clamp(AActive, 0, count - 1);
  int base = std::clamp(ABase, 0, count - 1);
  if (active < base && !AActiveMayScrollOut)
    base = active;
  const int limit = AStripWidth - TabArrowZone;
  // Each pass puts base at 0, later tabs to its right and earlier ones at negative offsets. It
  // then moves base one tab right until the active tab's right edge fits within limit. For
  // example, with widths 100,100,100, strip 230 (limit 200), active 2 and base 0, tab 2 first
  // spans 200..300, so base becomes 1 and tab 2 then spans 100..200 and fits.
  for (;;) {
    int left = 0;
    for (int i = base; i < count; ++i) {
      layout.Lefts[i] = left;
      left += AWidths[i];
    }
    left = 0;
    for (int i = base - 1; i >= 0; --i) {
      left -= AWidths[i];
      layout.Lefts[i] = left;
    }
    // Stopping once base reaches active means a tab wider than the strip still starts at 0 instead
    // of scrolling further.
    if (base >= active || layout.Lefts[active] + AWidths[active] <= limit)
      break;
    ++base;
  }
  layout.BasePageIndex = base;
  layout.ActivePageIndex = active;
  return layout;
}

int TabWidth(int ACaptionWidth, int AImageWidth)
{
  return ACaptionWidth + AImageWidth + TabPadding;
}

int TabAtX(const TTabLayout &ALayout, int AX, int AStripWidth)
{
  // A press in the arrow zone never selects a tab, even where a tab extends beneath the arrows.
  if (AX >= AStripWidth - TabArrowZone)
    return -1;
  const int count = static_cast<int>(ALayout.Lefts.size());
  for (int i = std::max(0, ALayout.BasePageIndex); i < count; ++i)
    if (ALayout.Lefts[i] <= AX && AX < ALayout.Lefts[i] + ALayout.Widths[i])
      return i;
  return -1;
}

TTabArrows TabArrowsState(const TTabLayout &ALayout, int AStripWidth, TTabArrows AOld)
{
  const int count = static_cast<int>(ALayout.Lefts.size());
  if (count < 2) {
    AOld.Changed = false;
    return AOld;
  }
  TTabArrows arrows;
  arrows.Changed = true;
  arrows.LeftActive = ALayout.BasePageIndex > 0;
  const int lastRight = ALayout.Lefts[count - 1] + ALayout.Widths[count - 1];
  // Right scrolling is offered while the last tab's right edge passes into the arrow zone and base
  // is not yet the last tab.
  arrows.RightActive = ALayout.BasePageIndex < count - 1 && lastRight > AStripWidth - TabArrowZone;
  return arrows;
}

QRect TabArrowLeftRect(int AStripWidth, int AStripHeight)
{
  const int top = (AStripHeight - TabArrowSize) / 2;
  return QRect(AStripWidth - TabArrowZone, top, TabArrowSize, TabArrowSize);
}

QRect TabArrowRightRect(int AStripWidth, int AStripHeight)
{
  const int top = (AStripHeight - TabArrowSize) / 2;
  return QRect(AStripWidth - TabArrowSize, top, TabArrowSize, TabArrowSize);
}

int ScrollByArrows(int ABase, const TTabArrows &AArrows, bool AHoveredLeft, bool AHoveredRight)
{
  if (AHoveredLeft && AArrows.LeftActive && ABase > 0)
    --ABase;
  if (AHoveredRight && AArrows.RightActive)
    ++ABase;
  return ABase;
}

QRect CloseBoxRect(int ATabLeft, int ATabWidth, int AStripHeight)
{
  const int right = ATabLeft + ATabWidth;
  const int top = (AStripHeight - 12) / 2 + 1;
  // Gives a 12x12 box whose right edge lies 14 pixels inside the tab's right edge; QPoint corners
  // are inclusive, hence the -1s.
  return QRect(QPoint(right - 26, top), QPoint(right - 14 - 1, top + 12 - 1));
}

QColor BlendColors(const QColor &A, const QColor &B, double AF)
{
  const double f = std::clamp(AF, 0.0, 1.0);
  // Truncates toward zero, e.g. mixing 0 and 255 at f=0.5 gives 127.
  auto mix = [f](int a, int b) { return static_cast<int>(a * (1.0 - f) + b * f); };
  return QColor(mix(A.red(), B.red()), mix(A.green(), B.green()), mix(A.blue(), B.blue()));
}

int TabImageIndex(bool AIsProjectSource, const QString &AFileName)
{
  if (AIsProjectSource)
    return 28;
  const QString ext = QFileInfo(AFileName).suffix().toLower();
  if (ext == QLatin1String("dws") || ext == QLatin1String("pas"))
    return 26;
  if (ext == QLatin1String("inc"))
    return 29;
  return 6;
}

QString PagesMenuCaption(const QString &ACaption, const QString &AFileName)
{
  return QStringLiteral("%1 (%2)").arg(ACaption, AFileName);
}
