/*
 * Paints the editor tab strip and turns mouse input into host calls. PaintTabs alone re-reads
 * pages from the host and recomputes FLayout and FArrows, then schedules a repaint. paintEvent
 * only draws from that cached state. Mouse moves track hover over tabs, close boxes and arrows.
 * Presses activate or close tabs or scroll by the hovered arrow, and a right click rebuilds the
 * host's Pages menu.
 */
#include "scripting/ide/UDwsIdeTabStripWidget.h"

#include <QAction>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

namespace {

constexpr int TabImageSize = 16;

} // namespace

TDwsIdeTabStripWidget::TDwsIdeTabStripWidget(ITabStripHost &AHost, QWidget *AParent)
    : QWidget(AParent), FHost(AHost)
{
  setObjectName(QStringLiteral("imgTabs"));
  setFixedHeight(TabStripHeight);
  setMouseTracking(true);
  setAttribute(Qt::WA_OpaquePaintEvent);
}

QSize TDwsIdeTabStripWidget::sizeHint() const
{
  return QSize(200, TabStripHeight);
}

void TDwsIdeTabStripWidget::PaintTabs()
{
  FPages = FHost.TabPages();
  std::vector<int> widths;
  widths.reserve(FPages.size());
  for (const TTabPage &page : FPages)
    widths.push_back(::TabWidth(fontMetrics().horizontalAdvance(page.Caption), TabImageSize));
  // A newly activated tab is scrolled into view; otherwise the arrows may scroll past it.
  const int active = FHost.ActivePageIndex();
  // FLaidOutActive starts at -1, so the first layout always treats the active tab as newly
  // activated.
  FLayout = LayoutTabs(widths, active, FBasePageIndex, width(), active == FLaidOutActive);
  FLaidOutActive = active;
  // Base is written back so the next layout and ScrollByArrows start from the clamped, scrolled
  // value.
  FBasePageIndex = FLayout.BasePageIndex;
  FArrows = TabArrowsState(FLayout, width(), FArrows);
  // Drops a hover index that points past the new page list, e.g. after the last tab was closed.
  if (FHoveredPageIndex >= int(FPages.size()))
    FHoveredPageIndex = -1;
  update();
}

int TDwsIdeTabStripWidget::TabAtX(int AX) const
{
  return ::TabAtX(FLayout, AX, width());
}

void TDwsIdeTabStripWidget::paintEvent(QPaintEvent *)
{
  QPainter p(this);
  p.fillRect(rect(), palette().color(QPalette::Button));
  FArrowsShown = false;
  const int count = int(FPages.size());
  // Nothing but the background is drawn without pages; LayoutTabs clamped the active index, so it
  // is valid whenever count is nonzero.
  if (count == 0 || int(FLayout.Lefts.size()) != count)
    return;
  const int active = FLayout.ActivePageIndex;
  // Inactive tabs are drawn right to left, so each one's slanted edge overlaps the tab to its
  // right; the active tab is drawn last, on top.
  for (int i = count - 1; i >= 0; --i)
    if (i != active)
      PaintTab(p, i, FPages[size_t(i)], false);
  PaintTab(p, active, FPages[size_t(active)], true);
  PaintTabArrows(p);
}

void TDwsIdeTabStripWidget::PaintTab(QPainter &APainter, int AIndex, const TTabPage &APage, bool AActive)
{
  const int left = FLayout.Lefts[size_t(AIndex)];
  const int tabWidth = FLayout.Widths[size_t(AIndex)];
  const int right = left + tabWidth;
  const int h = height();
  // Tabs wholly outside the widget, including those scrolled out left with negative lefts, are
  // skipped.
  if (right <= 0 || left >= width())
    return;
  const QColor window = palette().color(QPalette::Base);
  const QColor face = palette().color(QPalette::Button);
  const QColor shadow = palette().color(QPalette::Dark);
  const bool hovered = AIndex == FHoveredPageIndex;
  // The active tab fades to the base colour, a hovered inactive tab to the button face, and the
  // others to a half mix of face and dark.
  const QColor bottom = AActive ? window : hovered ? face : BlendColors(face, shadow, 0.5);
  FillTabGradient(APainter, left, tabWidth, window, bottom);

  FHost.SmallImage(TabImageIndex(APage.IsProjectSource, APage.FileName))
      .paint(&APainter, QRect(left + 4, (h - TabImageSize) / 2, TabImageSize, TabImageSize));

  const QRect box = CloseBoxRect(left, tabWidth, h);
  // The caption runs from just after the 16-pixel image to just before the close box and is elided
  // to fit.
  const QRect text(QPoint(left + 4 + TabImageSize + 4, 0), QPoint(box.left() - 1, h - 1));
  APainter.setPen(palette().color(QPalette::ButtonText));
  APainter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                    fontMetrics().elidedText(APage.Caption, Qt::ElideRight, text.width()));

  PaintCloseBox(APainter, box, hovered && FHoveredCloseButton);

  APainter.setPen(shadow);
  const int slant = right - TabSlant;
  if (AActive) {
    // The active tab's outline has no bottom edge: the baseline is drawn only left of the tab and
    // right of its slant, so it stays open under the tab.
    APainter.drawLine(0, h - 1, left, h - 1);
    const QPoint outline[] = {{left, h - 1}, {left, 0}, {slant, 0}, {slant + h, h}};
    APainter.drawPolyline(outline, 4);
    APainter.drawLine(slant + h, h - 1, width(), h - 1);
  } else {
    const QPoint outline[] = {{left, h}, {left, 0}, {slant, 0}, {slant + h, h}};
    APainter.drawPolyline(outline, 4);
  }
}

void TDwsIdeTabStripWidget::FillTabGradient(QPainter &APainter, int ALeft, int AWidth, const QColor &ATop,
                                            const QColor &ABottom)
{
  const int h = height();
  // Row d takes the blend at d/h, so the top row is pure ATop and the last row is nearly ABottom;
  // with h=22, row 11 is a half-and-half mix.
  const double step = h > 0 ? 1.0 / h : 1.0;
  // The right edge slants outwards by one pixel per row.
  for (int d = 0; d < h; ++d)
    APainter.fillRect(QRect(ALeft, d, AWidth - TabSlant + d, 1), BlendColors(ATop, ABottom, d * step));
}

void TDwsIdeTabStripWidget::PaintCloseBox(QPainter &APainter, const QRect &ABox, bool AHot)
{
  APainter.save();
  APainter.setRenderHint(QPainter::Antialiasing, true);
  if (AHot) {
    APainter.setPen(Qt::NoPen);
    APainter.setBrush(QColor(232, 17, 35));
    APainter.drawRoundedRect(QRectF(ABox).adjusted(0.5, 0.5, -0.5, -0.5), 2, 2);
  }
  APainter.setPen(QPen(AHot ? QColor(Qt::white) : palette().color(QPalette::Dark), 1.5));
  // The cross is inset 3.5 pixels from each side, leaving a 5-pixel square inside the 12-pixel
  // box.
  const QRectF cross = QRectF(ABox).adjusted(3.5, 3.5, -3.5, -3.5);
  APainter.drawLine(cross.topLeft(), cross.bottomRight());
  APainter.drawLine(cross.topRight(), cross.bottomLeft());
  APainter.restore();
}

void TDwsIdeTabStripWidget::PaintTabArrows(QPainter &APainter)
{
  if (FPages.size() < 2 || (!FArrows.LeftActive && !FArrows.RightActive))
    return;
  PaintArrow(APainter, TabArrowLeftRect(width(), height()), true, FArrows.LeftActive, FHoveredLeftArrow);
  PaintArrow(APainter, TabArrowRightRect(width(), height()), false, FArrows.RightActive, FHoveredRightArrow);
  FArrowsShown = true;
}

void TDwsIdeTabStripWidget::PaintArrow(QPainter &APainter, const QRect &ARect, bool ALeft, bool AActive,
                                       bool AHovered)
{
  APainter.save();
  APainter.fillRect(ARect, AHovered && AActive ? palette().color(QPalette::Midlight) : palette().color(QPalette::Button));
  APainter.setPen(palette().color(QPalette::Dark));
  APainter.drawRect(ARect.adjusted(0, 0, -1, -1));
  const QColor ink = !AActive   ? palette().color(QPalette::Mid)
                     : AHovered ? palette().color(QPalette::Highlight)
                                : palette().color(QPalette::ButtonText);
  APainter.setRenderHint(QPainter::Antialiasing, true);
  APainter.setPen(Qt::NoPen);
  APainter.setBrush(ink);
  const QPointF c = QRectF(ARect).center();
  const double dx = ALeft ? -2.5 : 2.5;
  // dx sets the direction: the tip sits 2.5 pixels from the centre toward the arrow's side, and
  // the 8-pixel-tall base sits 2.5 pixels the other way.
  const QPointF triangle[] = {{c.x() + dx, c.y()}, {c.x() - dx, c.y() - 4}, {c.x() - dx, c.y() + 4}};
  APainter.drawPolygon(triangle, 3);
  APainter.restore();
}

void TDwsIdeTabStripWidget::mouseMoveEvent(QMouseEvent *AEvent)
{
  const QPoint pos = AEvent->position().toPoint();
  const int hovered = TabAtX(pos.x());
  const bool tabChanged = hovered != FHoveredPageIndex;
  if (tabChanged) {
    FHoveredPageIndex = hovered;
    QToolTip::hideText();
    // Hides the tooltip shown for the previous tab; the new tooltip is the hovered page's file
    // name, or empty when off any tab.
    setToolTip(hovered >= 0 && hovered < int(FPages.size()) ? FPages[size_t(hovered)].FileName : QString());
  }
  bool closeChanged = false;
  // Off any tab the close-hover flag keeps its last value; PaintTab reads it only together with a
  // matching hovered index.
  if (hovered >= 0) {
    const bool overClose =
        CloseBoxRect(FLayout.Lefts[size_t(hovered)], FLayout.Widths[size_t(hovered)], height()).contains(pos);
    closeChanged = overClose != FHoveredCloseButton;
    FHoveredCloseButton = overClose;
  }
  const bool left = FArrows.LeftActive && TabArrowLeftRect(width(), height()).contains(pos);
  const bool right = FArrows.RightActive && TabArrowRightRect(width(), height()).contains(pos);
  const bool arrowChanged = left != FHoveredLeftArrow || right != FHoveredRightArrow;
  FHoveredLeftArrow = left;
  FHoveredRightArrow = right;
  // A change of tab or close-box hover needs a full relayout and repaint; a change of arrow hover
  // alone repaints only the arrow zone.
  if (tabChanged || closeChanged)
    PaintTabs();
  else if (arrowChanged)
    update(QRect(width() - TabArrowZone, 0, TabArrowZone, height()));
}

void TDwsIdeTabStripWidget::leaveEvent(QEvent *)
{
  if (FHoveredPageIndex >= 0) {
    FHoveredPageIndex = -1;
    PaintTabs();
  }
}

void TDwsIdeTabStripWidget::mousePressEvent(QMouseEvent *AEvent)
{
  FLastMouseButton = AEvent->button();
  FLastMouseXY = AEvent->position().toPoint();
  // A press on a tab activates it first. Inside its close box the page is then asked to close, and
  // PaintTabs shows whether it actually went away.
  if (const int tab = TabAtX(FLastMouseXY.x()); tab >= 0) {
    const bool inClose =
        CloseBoxRect(FLayout.Lefts[size_t(tab)], FLayout.Widths[size_t(tab)], height()).contains(FLastMouseXY);
    FHost.ActivatePage(tab);
    if (inClose) {
      FHost.CloseEditorPage(tab);
      PaintTabs();
      return;
    }
  }
  // The strip's own context menu has no entries: a right click only rebuilds "Pages...".
  if (FLastMouseButton == Qt::RightButton)
    FillPagesMenu();
  // Scrolling uses the hover flags from the last mouse move, not the press position; e.g. with the
  // right arrow hovered and active, base 2 becomes 3.
  const int base = ScrollByArrows(FBasePageIndex, FArrows, FHoveredLeftArrow, FHoveredRightArrow);
  if (base != FBasePageIndex)
    FBasePageIndex = base;
  PaintTabs();
}

void TDwsIdeTabStripWidget::resizeEvent(QResizeEvent *)
{
  PaintTabs();
}

void TDwsIdeTabStripWidget::FillPagesMenu()
{
  QMenu *menu = FHost.PagesMenu();
  if (!menu)
    return;
  // The menu is rebuilt from scratch each time, and each entry activates the page index it had
  // when the menu was built.
  menu->clear();
  const std::vector<TTabPage> pages = FHost.TabPages();
  const int active = FHost.ActivePageIndex();
  for (int i = 0; i < int(pages.size()); ++i) {
    QAction *entry = menu->addAction(PagesMenuCaption(pages[size_t(i)].Caption, pages[size_t(i)].FileName));
    entry->setData(i);
    entry->setCheckable(true);
    entry->setChecked(i == active);
    connect(entry, &QAction::triggered, this, [this, i] { FHost.ActivatePage(i); });
  }
}
