/*
 * A ruler widget bound to one QTextEdit. It derives page geometry from the editor's wrap width and
 * millimetre margins, and draws the page, a centimetre scale, tab stops and the current
 * paragraph's indent handles. A left-button press picks a handle with HandleAt, moves only record
 * the x for a dotted guide line, and release calls Drop. Drop either changes the margins through
 * SetMargins and MarginsChanged or sets indents on the selected paragraphs. Positions come from
 * TextLeft, which follows the editor's viewport and horizontal scroll.
 */
#include "services/ReportRuler.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>

#include <algorithm>
#include <cmath>

namespace {

// Default tab distance. It is also written into the document, so the editor's tabs land on the
// ruler's tab marks.
constexpr double TabWidthCm = 1.27;
// Smallest page body, in millimetres, that the margins may leave.
constexpr double MinBodyMm = 20;
// Smallest line width, in pixels, that the indents may leave between left and right.
constexpr double MinLineWidth = 20;
constexpr int RulerHeight = 24;
// Pixels from a handle within which a press still grabs it.
constexpr double HandleReach = 5;

} // namespace

TReportRuler::TReportRuler(QTextEdit *AEditor, const QMarginsF &AMargins, QWidget *AParent)
  : QWidget(AParent), FEditor(AEditor), FMargins(AMargins)
{
  setObjectName("RVRuler1");
  setMouseTracking(false);
  // Example: at 96 dpi (3.78 px/mm), a 643 px wrap width with 20 mm margins gives 170 + 40 = 210
  // mm. This stays fixed, and later margin changes alter the wrap width instead.
  FPageWidthMm = FEditor->lineWrapColumnOrWidth() / PixelsPerMm() + AMargins.left() + AMargins.right();
  QTextOption option = FEditor->document()->defaultTextOption();
  option.setTabStopDistance(TabWidth());
  FEditor->document()->setDefaultTextOption(option);
  // The indent handles follow the paragraph at the cursor, and TextLeft shifts with scrolling, so
  // both repaint the ruler.
  connect(FEditor, &QTextEdit::cursorPositionChanged, this, qOverload<>(&QWidget::update));
  connect(FEditor->horizontalScrollBar(), &QScrollBar::valueChanged, this, qOverload<>(&QWidget::update));
}

QSize TReportRuler::sizeHint() const
{
  return QSize(FEditor->lineWrapColumnOrWidth(), RulerHeight);
}

double TReportRuler::PixelsPerMm() const
{
  return FEditor->logicalDpiX() / 25.4;
}

double TReportRuler::TabWidth() const
{
  return TabWidthCm * 10 * PixelsPerMm();
}

double TReportRuler::TextLeft() const
{
  const QWidget *top = window();
  // Both origins are mapped to the window so the viewport's left edge can be expressed in ruler x,
  // less the horizontal scroll.
  const int viewport = FEditor->viewport()->mapTo(top, QPoint(0, 0)).x();
  return viewport - mapTo(top, QPoint(0, 0)).x() - FEditor->horizontalScrollBar()->value();
}

double TReportRuler::TextWidth() const
{
  return FEditor->lineWrapColumnOrWidth();
}

void TReportRuler::SetMargins(const QMarginsF &AMargins)
{
  // Negative margins become 0. If the pair leaves less than MinBodyMm, both shrink in proportion:
  // with a 210 mm page and margins of 150 and 100, the scale is 190/250 = 0.76, giving 114 and 76.
  QMarginsF margins(std::max(0.0, AMargins.left()), std::max(0.0, AMargins.top()),
                    std::max(0.0, AMargins.right()), std::max(0.0, AMargins.bottom()));
  const double spare = FPageWidthMm - MinBodyMm;
  if (margins.left() + margins.right() > spare) {
    const double scale = spare / (margins.left() + margins.right());
    margins.setLeft(margins.left() * scale);
    margins.setRight(margins.right() * scale);
  }
  FMargins = margins;
  const double body = FPageWidthMm - margins.left() - margins.right();
  // The body width in pixels becomes the editor's wrap width.
  FEditor->setLineWrapColumnOrWidth(int(std::lround(body * PixelsPerMm())));
  update();
}

double TReportRuler::HandleX(THandle AHandle) const
{
  const QTextBlockFormat block = FEditor->textCursor().blockFormat();
  const double margin = FEditor->document()->documentMargin();
  const double left = TextLeft();
  switch (AHandle) {
  case RH_LeftMargin: return left;
  case RH_RightMargin: return left + TextWidth();
  // Indents are measured inside the document margin. The first-line handle adds the text indent,
  // which is relative to the left margin.
  case RH_FirstIndent: return left + margin + block.leftMargin() + block.textIndent();
  case RH_LeftIndent: return left + margin + block.leftMargin();
  case RH_RightIndent: return left + TextWidth() - margin - block.rightMargin();
  case RH_None: break;
  }
  return 0;
}

TReportRuler::THandle TReportRuler::HandleAt(const QPointF &APos) const
{
  // The first-line indent is dragged in the upper half, the left and right ones in the lower;
  // margins in either. The nearest handle wins, an indent before a margin at equal distance.
  const bool upper = APos.y() < height() / 2.0;
  const THandle upperHandles[] = {RH_FirstIndent, RH_LeftMargin, RH_RightMargin};
  const THandle lowerHandles[] = {RH_LeftIndent, RH_RightIndent, RH_LeftMargin, RH_RightMargin};
  THandle found = RH_None;
  double nearest = HandleReach;
  auto consider = [&](THandle AHandle) {
    const double distance = std::abs(APos.x() - HandleX(AHandle));
    if (distance < nearest || (distance == nearest && found == RH_None)) {
      nearest = distance;
      found = AHandle;
    }
  };
  if (upper)
    for (THandle handle : upperHandles)
      consider(handle);
  else
    for (THandle handle : lowerHandles)
      consider(handle);
  return found;
}

void TReportRuler::mousePressEvent(QMouseEvent *AEvent)
{
  if (AEvent->button() != Qt::LeftButton)
    return;
  FDragging = HandleAt(AEvent->position());
  FDragX = AEvent->position().x();
}

void TReportRuler::mouseMoveEvent(QMouseEvent *AEvent)
{
  // Mouse tracking is off, so moves arrive only while a button is held; without a grabbed handle
  // they are ignored.
  if (FDragging == RH_None)
    return;
  FDragX = AEvent->position().x();
  update();
}

void TReportRuler::mouseReleaseEvent(QMouseEvent *AEvent)
{
  if (AEvent->button() != Qt::LeftButton || FDragging == RH_None)
    return;
  Drop(AEvent->position().x());
  FDragging = RH_None;
  update();
}

void TReportRuler::Drop(double AX)
{
  const double ppm = PixelsPerMm();
  if (FDragging == RH_LeftMargin || FDragging == RH_RightMargin) {
    QMarginsF margins = FMargins;
    // The drop's distance from the handle is turned into millimetres and added; dragging the left
    // margin 38 px right at 3.78 px/mm adds about 10 mm.
    if (FDragging == RH_LeftMargin)
      margins.setLeft(FMargins.left() + (AX - HandleX(RH_LeftMargin)) / ppm);
    else
      margins.setRight(FMargins.right() + (HandleX(RH_RightMargin) - AX) / ppm);
    // Each margin is clamped so the pair leaves MinBodyMm, and SetMargins then applies its own
    // limits and the new width.
    const double spare = FPageWidthMm - MinBodyMm;
    margins.setLeft(std::clamp(margins.left(), 0.0, spare - margins.right()));
    margins.setRight(std::clamp(margins.right(), 0.0, spare - margins.left()));
    SetMargins(margins);
    emit MarginsChanged(FMargins);
    return;
  }

  const double lineStart = TextLeft() + FEditor->document()->documentMargin();
  const double lineWidth = TextWidth() - 2 * FEditor->document()->documentMargin();
  const QTextBlockFormat current = FEditor->textCursor().blockFormat();
  double left = current.leftMargin();
  double first = left + current.textIndent();
  double right = current.rightMargin();
  // Indents are in pixels from the line start. Each is clamped so at least MinLineWidth pixels
  // remain between the larger of the left and first-line indents and the right one.
  const double room = lineWidth - MinLineWidth;
  switch (FDragging) {
  case RH_FirstIndent: first = std::clamp(AX - lineStart, 0.0, room - right); break;
  case RH_LeftIndent: left = std::clamp(AX - lineStart, 0.0, room - right); break;
  case RH_RightIndent:
    right = std::clamp(lineStart + lineWidth - AX, 0.0, room - std::max(left, first));
    break;
  default: return;
  }
  left = std::round(left);
  first = std::round(first);
  right = std::round(right);

  QTextCursor cursor = FEditor->textCursor();
  QTextDocument *doc = FEditor->document();
  // Every paragraph from the selection start's to the selection end's gets the same three values
  // inside one edit block, so the change undoes as one step. The text indent is stored relative to
  // the left margin.
  const QTextBlock last = doc->findBlock(cursor.selectionEnd());
  cursor.beginEditBlock();
  for (QTextBlock block = doc->findBlock(cursor.selectionStart()); block.isValid(); block = block.next()) {
    QTextBlockFormat format = block.blockFormat();
    format.setLeftMargin(left);
    format.setTextIndent(first - left);
    format.setRightMargin(right);
    QTextCursor(block).setBlockFormat(format);
    if (block == last)
      break;
  }
  cursor.endEditBlock();
}

void TReportRuler::paintEvent(QPaintEvent *)
{
  QPainter p(this);
  const double ppm = PixelsPerMm();
  const double textLeft = TextLeft();
  // The page's left edge lies one left margin before the text, and the page stays FPageWidthMm
  // wide.
  const double pageLeft = textLeft - FMargins.left() * ppm;
  const double pageRight = pageLeft + FPageWidthMm * ppm;
  const QRectF band(0, 3, width(), height() - 8);
  p.fillRect(rect(), palette().window());
  p.fillRect(QRectF(pageLeft, band.top(), pageRight - pageLeft, band.height()), QColor(190, 190, 190));
  p.fillRect(QRectF(textLeft, band.top(), TextWidth(), band.height()), Qt::white);

  // Centimetres counted from the left margin, half centimetres as short ticks.
  QFont font = p.font();
  font.setPixelSize(8);
  p.setFont(font);
  p.setPen(QColor(60, 60, 60));
  // Steps of 5 mm from the text's left edge cover the whole page. Even steps other than 0 show the
  // centimetre number, taken as an absolute value so the margin side counts outward (step -4 is
  // labelled 2); odd steps get a short tick.
  const int firstHalf = int(std::floor((pageLeft - textLeft) / (5 * ppm)));
  const int lastHalf = int(std::ceil((pageRight - textLeft) / (5 * ppm)));
  for (int half = firstHalf; half <= lastHalf; ++half) {
    const double x = textLeft + half * 5 * ppm;
    if (half % 2 == 0 && half != 0)
      p.drawText(QRectF(x - 10, band.top(), 20, band.height()), Qt::AlignCenter,
                 QString::number(std::abs(half / 2)));
    else if (half % 2 != 0)
      p.drawLine(QPointF(x, band.center().y() - 1.5), QPointF(x, band.center().y() + 1.5));
  }
  const double lineStart = textLeft + FEditor->document()->documentMargin();
  p.setPen(QColor(120, 120, 120));
  // Tab marks start one tab after the line start, inside the document margin, and stop at the
  // text's right edge.
  for (double x = lineStart + TabWidth(); x < textLeft + TextWidth(); x += TabWidth())
    p.drawLine(QPointF(x, band.bottom()), QPointF(x, band.bottom() + 2));

  auto triangle = [&](double AX, bool ADown) {
    QPainterPath path;
    const double y = ADown ? 0 : height() - 1;
    const double tip = ADown ? 6 : height() - 7;
    path.moveTo(AX - 4, y);
    path.lineTo(AX + 4, y);
    path.lineTo(AX, tip);
    path.closeSubpath();
    p.setPen(QColor(60, 60, 60));
    p.setBrush(QColor(230, 230, 230));
    p.drawPath(path);
  };
  // The first-line handle hangs from the top, and the left and right handles rise from the bottom,
  // matching the halves HandleAt searches.
  triangle(HandleX(RH_FirstIndent), true);
  triangle(HandleX(RH_LeftIndent), false);
  triangle(HandleX(RH_RightIndent), false);
  if (FDragging != RH_None) {
    p.setPen(QPen(Qt::black, 1, Qt::DotLine));
    p.drawLine(QPointF(FDragX, 0), QPointF(FDragX, height()));
  }
}
