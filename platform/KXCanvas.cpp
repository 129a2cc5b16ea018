#include "platform/KXCanvas.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPainter>
#include <QGlyphRun>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

// Text is measured at this pixel size and scaled: unhinted outlines scale linearly, so one
// measurement serves every zoom and every back-end.
constexpr int RefPx = 200;
// The painter caches glyphs up to this pixel size and draws larger ones as paths.
constexpr double MaxGlyphCachePx = 64;
constexpr int TextImageMargin = 2;
// Beyond this a line image would take more memory than drawing the paths takes time.
constexpr double MaxTextImagePx = 400;
// Device coordinates beyond this are cut so that back-ends never overflow their integers.
constexpr double MaxDevice = 1 << 28;

bool Finite(QPointF p)
{
  return std::isfinite(p.x()) && std::isfinite(p.y());
}

bool Finite(const QRectF &r)
{
  return std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width()) &&
         std::isfinite(r.height());
}

double Bound(double v)
{
  return std::clamp(v, -MaxDevice, MaxDevice);
}

QPointF Bound(QPointF p)
{
  return {Bound(p.x()), Bound(p.y())};
}

QRectF Bound(const QRectF &r)
{
  const QPointF a = Bound(r.topLeft());
  const QPointF b = Bound(r.bottomRight());
  return QRectF(a, b);
}

} // namespace

size_t qHash(const TKXTextMeasurer::TKey &AKey, size_t ASeed)
{
  return qHashMulti(ASeed, AKey.Text, AKey.Em, AKey.Width);
}

TKXTextMeasurer::TKXTextMeasurer(qsizetype AMaxCached)
  : FMaxCached(std::max<qsizetype>(1, AMaxCached)), FLimit(FMaxCached)
{}

TKXTextMeasurer::~TKXTextMeasurer() = default;

QFont TKXTextMeasurer::BaseFont()
{
  QFont font(QStringLiteral("Arial"));
  font.setHintingPreference(QFont::PreferNoHinting);
  font.setStyleStrategy(QFont::PreferAntialias);
  return font;
}

const TKXTextLayout &TKXTextMeasurer::Layout(const QString &AText, double AEm, double ABoxWidth)
{
  TKey key{AText, AEm, ABoxWidth};
  auto it = FCache.constFind(key);
  if (it != FCache.constEnd())
    return **it;
  return Store(AText, AEm, ABoxWidth, DoLayout(AText, AEm, ABoxWidth));
}

const TKXTextLayout &TKXTextMeasurer::Store(const QString &AText, double AEm, double ABoxWidth,
                                            TKXTextLayout &&ALayout)
{
  // Within a pass the cache may pass the bound: clearing it would leave earlier results dangling.
  if (FCache.size() >= FLimit)
    FCache.clear();
  return **FCache.insert(TKey{AText, AEm, ABoxWidth}, std::make_shared<const TKXTextLayout>(std::move(ALayout)));
}

const TKXTextLayout *TKXTextMeasurer::Find(const QString &AText, double AEm, double ABoxWidth) const
{
  auto it = FCache.constFind(TKey{AText, AEm, ABoxWidth});
  return it != FCache.constEnd() ? it->get() : nullptr;
}

void TKXTextMeasurer::Reserve(size_t ACount)
{
  const qsizetype count = qsizetype(std::min<size_t>(ACount, size_t(1) << 40));
  if (FCache.size() >= FMaxCached)
    FCache.clear();
  FLimit = std::max(FMaxCached, FCache.size() + count);
}

TKXTextLayout TKXTextMeasurer::DoLayout(const QString &AText, double AEm, double ABoxWidth) const
{
  TKXTextLayout result;
  result.Em = AEm;
  if (AText.isEmpty() || !(AEm > 0) || !std::isfinite(AEm))
    return result;
  const double k = AEm / RefPx;
  QFont font = BaseFont();
  font.setPixelSize(RefPx);
  QTextOption option;
  option.setUseDesignMetrics(true);
  // Lines break between words only; a word wider than the box is cut with an ellipsis.
  option.setWrapMode(QTextOption::WordWrap);
  QTextLayout layout(AText, font);
  layout.setTextOption(option);
  const bool bounded = std::isfinite(ABoxWidth) && ABoxWidth > 0;
  const double width = bounded ? ABoxWidth / k : 1e9;
  layout.beginLayout();
  double y = 0;
  for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
    line.setLineWidth(width);
    line.setPosition(QPointF(0, y));
    y += line.height();
  }
  layout.endLayout();

  // A line's text and advances in world units, trailing spaces left out.
  auto lineOf = [k](const QTextLine &ALine, const QString &AFrom) {
    TKXTextLine out;
    int len = ALine.textLength();
    const int start = ALine.textStart();
    while (len > 0 && AFrom.at(start + len - 1).isSpace())
      --len;
    out.Text = AFrom.mid(start, len);
    double x0 = ALine.cursorToX(start);
    for (int c = 0; c < len; ++c) {
      const double x1 = ALine.cursorToX(start + c + 1);
      out.Advances.push_back(std::max(0.0, x1 - x0) * k);
      x0 = std::max(x0, x1);
    }
    for (double a : out.Advances)
      out.Width += a;
    out.Ascent = ALine.ascent() * k;
    out.Descent = ALine.descent() * k;
    out.Baseline = (ALine.y() + ALine.ascent()) * k;
    return out;
  };
  const QFontMetricsF metrics(font);
  double blockWidth = 0;
  for (int i = 0; i < layout.lineCount(); ++i) {
    const QTextLine line = layout.lineAt(i);
    TKXTextLine out = lineOf(line, AText);
    // A word wider than the box overflows its line (whose positions stop at the box): cut it.
    // The metrics round a little otherwise than the layout: narrower until the cut line fits.
    bool tooWide = bounded && line.naturalTextWidth() > width;
    for (double room = width; tooWide; room *= 0.97) {
      const QString cut = metrics.elidedText(AText.mid(line.textStart(), line.textLength()).trimmed(),
                                             Qt::ElideRight, room);
      QTextLayout single(cut, font);
      QTextOption noWrap = option;
      noWrap.setWrapMode(QTextOption::NoWrap);
      single.setTextOption(noWrap);
      single.beginLayout();
      QTextLine only = single.createLine();
      only.setLineWidth(1e9);
      only.setPosition(QPointF(0, line.y()));
      single.endLayout();
      out = lineOf(only, cut);
      tooWide = out.Width > ABoxWidth && !out.Text.isEmpty();
      if (tooWide && room < 1) { // not even the ellipsis fits
        out.Text.clear();
        out.Advances.clear();
        out.Width = 0;
        tooWide = false;
      }
    }
    blockWidth = std::max(blockWidth, out.Width);
    result.Lines.push_back(std::move(out));
  }
  for (TKXTextLine &line : result.Lines)
    line.Left = (blockWidth - line.Width) / 2;
  result.Size = QSizeF(blockWidth, y * k);
  return result;
}

void IKXCanvas::SetTransform(double AScaleX, double AScaleY, double AOffsetX, double AOffsetY)
{
  FScaleX = AScaleX;
  FScaleY = AScaleY;
  FOffsetX = AOffsetX;
  FOffsetY = AOffsetY;
}

QPointF IKXCanvas::ToDevice(QPointF APoint) const
{
  return {(APoint.x() + FOffsetX) * FScaleX, (APoint.y() + FOffsetY) * FScaleY};
}

QRectF IKXCanvas::ToDevice(const QRectF &ARect) const
{
  return QRectF(ToDevice(ARect.topLeft()), QSizeF(ARect.width() * FScaleX, ARect.height() * FScaleY));
}

QRectF IKXCanvas::VisibleWorld() const
{
  const QSize size = DeviceSize();
  return QRectF(-FOffsetX, -FOffsetY, size.width() / FScaleX, size.height() / FScaleY);
}

bool IKXCanvas::DeviceShape(const QRectF &ARect, const TKXPen &APen, QRectF &ARectOut, TKXPen &APenOut) const
{
  const QRectF r = ToDevice(ARect);
  const double width = APen.Width * FScaleX;
  if (!Finite(r) || !std::isfinite(width))
    return false;
  ARectOut = Bound(r);
  APenOut = {APen.Color, Bound(width)};
  return true;
}

// Checked after the transform: a coordinate or a transform that is not finite paints nothing.
void IKXCanvas::DrawLine(const TKXPen &APen, QPointF AFrom, QPointF ATo)
{
  QRectF r;
  TKXPen pen;
  if (DeviceShape(QRectF(AFrom, ATo), APen, r, pen))
    DoLine(pen, r.topLeft(), r.bottomRight());
}

void IKXCanvas::DrawRect(const TKXPen &APen, const QRectF &ARect)
{
  QRectF r;
  TKXPen pen;
  if (DeviceShape(ARect, APen, r, pen))
    DoRect(r, 0, &pen);
}

void IKXCanvas::FillRect(QRgb ABrush, const TKXPen &APen, const QRectF &ARect)
{
  QRectF r;
  TKXPen pen;
  if (DeviceShape(ARect, APen, r, pen))
    DoRect(r, ABrush, &pen);
}

void IKXCanvas::FillEllipse(QRgb ABrush, const TKXPen &APen, const QRectF &ARect)
{
  QRectF r;
  TKXPen pen;
  if (DeviceShape(ARect, APen, r, pen))
    DoEllipse(r, ABrush, &pen);
}

void IKXCanvas::ClipTo(const QRectF &ARect)
{
  const QRectF device = ToDevice(ARect);
  if (Finite(device)) {
    const QRect pixels = Bound(device).toAlignedRect();
    DoClip(&pixels);
  }
}

void IKXCanvas::DrawText(const TKXTextLayout &ALayout, const QRectF &ABox, QRgb AColor)
{
  const QRectF device = ToDevice(ABox);
  const double em = ALayout.Em * FScaleY;
  if (ALayout.Lines.empty() || !Finite(device) || !std::isfinite(em) || !std::isfinite(FScaleX))
    return;
  const QRectF clip = Bound(device);
  if (clip.isEmpty())
    return;
  const QPointF topLeft = ABox.center() - QPointF(ALayout.Size.width() / 2, ALayout.Size.height() / 2);
  for (const TKXTextLine &line : ALayout.Lines) {
    const QPointF origin = ToDevice(topLeft + QPointF(line.Left, line.Baseline));
    if (!Finite(origin) || origin.y() - line.Ascent * FScaleY > clip.bottom() ||
        origin.y() + line.Descent * FScaleY < clip.top())
      continue;
    TKXTextLine scaled = line;
    for (double &a : scaled.Advances)
      a *= FScaleX;
    scaled.Width *= FScaleX;
    scaled.Ascent *= FScaleY;
    scaled.Descent *= FScaleY;
    DoText(scaled, Bound(origin), em, AColor, clip);
  }
}

TKXPainterCanvas::TKXPainterCanvas(QPaintDevice *ADevice)
  : FDevice(ADevice), FPainter(nullptr), FExternal(false), FFont(TKXTextMeasurer::BaseFont())
{}

TKXPainterCanvas::TKXPainterCanvas(QPainter *APainter)
  : FDevice(APainter->device()), FPainter(APainter), FExternal(true), FFont(TKXTextMeasurer::BaseFont())
{}

TKXPainterCanvas::~TKXPainterCanvas() = default;

double TKXPainterCanvas::DpiX() const
{
  return FDevice->logicalDpiX();
}

double TKXPainterCanvas::DpiY() const
{
  return FDevice->logicalDpiY();
}

QSize TKXPainterCanvas::DeviceSize() const
{
  return QSize(FDevice->width(), FDevice->height());
}

void TKXPainterCanvas::Begin()
{
  FPenValid = false;
  if (FExternal) {
    FPainter->save();
    return;
  }
  FOwnPainter = std::make_unique<QPainter>(FDevice);
  FPainter = FOwnPainter.get();
}

void TKXPainterCanvas::End()
{
  if (FExternal) {
    DoClip(nullptr);
    FPainter->restore();
    return;
  }
  FOwnPainter.reset();
  FPainter = nullptr;
}

void TKXPainterCanvas::DoClip(const QRect *ADevice)
{
  if (!FExternal) {
    // A painter of its own has no clip but this one.
    if (ADevice)
      FPainter->setClipRect(*ADevice);
    else
      FPainter->setClipping(false);
    return;
  }
  // An outside painter keeps its own clip within.
  if (FClipSaved) {
    FPainter->restore();
    FClipSaved = false;
    FPenValid = false;
  }
  if (ADevice) {
    FPainter->save();
    FClipSaved = true;
    FPainter->setClipRect(*ADevice, Qt::IntersectClip);
  }
}

void TKXPainterCanvas::DrawImage(QPoint APos, const QImage &AImage)
{
  FPainter->drawImage(APos, AImage);
}

void TKXPainterCanvas::DoClear(QRgb AColor)
{
  FPainter->save();
  FPainter->setCompositionMode(QPainter::CompositionMode_Source);
  FPainter->fillRect(QRect(QPoint(0, 0), DeviceSize()), QColor::fromRgba(AColor));
  FPainter->restore();
}

void TKXPainterCanvas::DoSetAntiAliased(bool AOn)
{
  FPainter->setRenderHint(QPainter::Antialiasing, AOn);
  FPainter->setRenderHint(QPainter::TextAntialiasing, true);
}

void TKXPainterCanvas::SetPen(const TKXPen *APen)
{
  // Lines come in long runs of one pen; a pen change costs the painter more than a short line.
  const TKXPen wanted = APen ? *APen : TKXPen{0, -1};
  if (FPenValid && wanted == FPen)
    return;
  FPen = wanted;
  FPenValid = true;
  if (!APen)
    FPainter->setPen(Qt::NoPen);
  else
    FPainter->setPen(
        QPen(QColor::fromRgba(APen->Color), APen->Width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
}

void TKXPainterCanvas::DoLine(const TKXPen &APen, QPointF AFrom, QPointF ATo)
{
  SetPen(&APen);
  FPainter->drawLine(QLineF(AFrom, ATo));
}

void TKXPainterCanvas::DoRect(const QRectF &ARect, QRgb ABrush, const TKXPen *APen)
{
  // The outline as fills: the same mitred frame as a stroke, drawn several times faster.
  const QRectF r = ARect.normalized();
  if (!APen || APen->Width <= 0) {
    if (ABrush)
      FPainter->fillRect(r, QColor::fromRgba(ABrush));
    return;
  }
  const double h = APen->Width / 2;
  const QRectF outer = r.adjusted(-h, -h, h, h), inner = r.adjusted(h, h, -h, -h);
  const QColor pen = QColor::fromRgba(APen->Color);
  if (ABrush) {
    FPainter->fillRect(outer, pen);
    if (inner.width() > 0 && inner.height() > 0)
      FPainter->fillRect(inner, QColor::fromRgba(ABrush));
    return;
  }
  if (inner.width() <= 0 || inner.height() <= 0) {
    FPainter->fillRect(outer, pen);
    return;
  }
  FPainter->fillRect(QRectF(outer.left(), outer.top(), outer.width(), 2 * h), pen);
  FPainter->fillRect(QRectF(outer.left(), inner.bottom(), outer.width(), 2 * h), pen);
  FPainter->fillRect(QRectF(outer.left(), inner.top(), 2 * h, inner.height()), pen);
  FPainter->fillRect(QRectF(inner.right(), inner.top(), 2 * h, inner.height()), pen);
}

void TKXPainterCanvas::DoEllipse(const QRectF &ARect, QRgb ABrush, const TKXPen *APen)
{
  SetPen(APen);
  FPainter->setBrush(ABrush ? QBrush(QColor::fromRgba(ABrush)) : QBrush(Qt::NoBrush));
  FPainter->drawEllipse(ARect);
  FPainter->setBrush(Qt::NoBrush);
}

void TKXPainterCanvas::DoText(const TKXTextLine &ALine, QPointF AOrigin, double AEm, QRgb AColor,
                              const QRectF &AClip)
{
  if (AEm < 0.5)
    return;
  const double pointSize = AEm * 72.0 / FDevice->logicalDpiY();
  if (FFont.pointSizeF() != pointSize)
    FFont.setPointSizeF(pointSize);
  const bool inside = AOrigin.x() >= AClip.left() && AOrigin.x() + ALine.Width <= AClip.right() &&
                      AOrigin.y() - ALine.Ascent >= AClip.top() &&
                      AOrigin.y() + ALine.Descent <= AClip.bottom();
  if (!inside) {
    FPainter->save();
    FPainter->setClipRect(AClip, Qt::IntersectClip);
  }
  FPenValid = FPenValid && inside; // restore() brings back an older pen
  if (AEm > MaxGlyphCachePx && AEm <= MaxTextImagePx) {
    // Beyond this size the painter draws every glyph as a path; a line drawn once into an
    // image and copied is many times faster, placed to the nearest pixel.
    const QImage &image = TextImage(ALine, AEm, AColor);
    // floor(v + 0.5), not lround: the same pixel whatever whole-pixel shift the device has.
    const QPoint at(int(std::floor(AOrigin.x() + 0.5)) - TextImageMargin,
                    int(std::floor(AOrigin.y() - ALine.Ascent + 0.5)) - TextImageMargin);
    FPainter->drawImage(at, image);
  } else {
    FPainter->setPen(QColor::fromRgba(AColor));
    FPenValid = false;
    // The painter keeps glyph positions in 64ths of a pixel, cut towards zero: below zero that
    // is a 64th further right (or down) than above it, so a label cut by the device's left or
    // top edge would be drawn off by a subpixel step or a pixel compared with the same label on
    // a device shifted by whole pixels. Rounding down to 64ths first keeps every shift alike.
    const QPointF origin(std::floor(AOrigin.x() * 64) / 64, std::floor(AOrigin.y() * 64) / 64);
    if (const TShapedLine *shaped = Shaped(ALine.Text)) {
      for (const QGlyphRun &run : shaped->Runs)
        FPainter->drawGlyphRun(origin - QPointF(0, shaped->Ascent), run);
    } else {
      FPainter->setFont(FFont);
      FPainter->drawText(origin, ALine.Text);
    }
  }
  if (!inside)
    FPainter->restore();
}

const TKXPainterCanvas::TShapedLine *TKXPainterCanvas::Shaped(const QString &AText)
{
  // Lines with breaks or tabs are left to the painter, which lays them out otherwise.
  for (QChar c : AText)
    if (c.unicode() < 0x20 || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
      return nullptr;
  if (FShapedSize != FFont.pointSizeF() || FShaped.size() > 4096) {
    FShaped.clear();
    FShapedSize = FFont.pointSizeF();
  }
  auto it = FShaped.constFind(AText);
  if (it != FShaped.constEnd())
    return &*it;
  // The text laid out as the painter lays out what it draws: the font as the device sees it, one
  // line of any length.
  QTextLayout layout(AText, FFont, FDevice);
  layout.beginLayout();
  const QTextLine line = layout.createLine();
  layout.endLayout();
  TShapedLine shaped;
  if (line.isValid()) {
    shaped.Ascent = line.ascent();
    shaped.Runs = layout.glyphRuns();
  }
  return &*FShaped.insert(AText, std::move(shaped));
}

const QImage &TKXPainterCanvas::TextImage(const TKXTextLine &ALine, double AEm, QRgb AColor)
{
  const QString key =
      ALine.Text + QChar(0) + QString::number(AEm, 'g', 10) + QChar(0) + QString::number(AColor, 16);
  auto it = FTextImages.constFind(key);
  if (it != FTextImages.constEnd())
    return *it;
  if (FTextImages.size() > 2048)
    FTextImages.clear();
  const int width = int(std::ceil(ALine.Width)) + 2 * TextImageMargin;
  const int height = int(std::ceil(ALine.Ascent + ALine.Descent)) + 2 * TextImageMargin;
  QImage image(std::max(1, width), std::max(1, height), QImage::Format_ARGB32_Premultiplied);
  image.setDotsPerMeterX(int(std::lround(FDevice->logicalDpiX() / 0.0254)));
  image.setDotsPerMeterY(int(std::lround(FDevice->logicalDpiY() / 0.0254)));
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHints(FPainter->renderHints());
  painter.setRenderHint(QPainter::TextAntialiasing, true);
  painter.setFont(FFont);
  painter.setPen(QColor::fromRgba(AColor));
  painter.drawText(QPointF(TextImageMargin, TextImageMargin + ALine.Ascent), ALine.Text);
  painter.end();
  return *FTextImages.insert(key, image);
}
