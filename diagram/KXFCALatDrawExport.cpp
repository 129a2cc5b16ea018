#include "diagram/KXFCALatDraw.h"

#include "diagram/KXFCALatDrawPage.h"
#include "platform/EmfWriter.h"
#include "platform/SafeSave.h"

#include <QGuiApplication>
#include <QScreen>

#include <optional>

using namespace LatDraw;

void TLatticeDrawer::DrawDetachedPage(const std::function<QPointF(QSizeF)> &AResolutionFor,
                                      const std::function<IKXCanvas &(QSize, QPointF)> &ACanvasFor)
{
  // The pass must not disturb the screen: destination, shift and the derived options return.
  const TLatticeDrawOpts saved = DrawOptions;
  IKXCanvas *savedCanvas = FCanvas;
  const int savedX = LastXShift, savedY = LastYShift;

  const TPage page = PreparePage();
  // The page and every node box, also where a node reaches past the page's frame; a node placed
  // far off the page is not worth a picture many times its size.
  const QRectF frame(0, 0, XRange(), YRange());
  QRectF content = frame;
  for (const TNodeGeom &node : page.Nodes) {
    const QRectF box = node.UpperBox.united(node.LowerBox).adjusted(-2, -2, 2, 2); // with the widest pen
    if (std::isfinite(box.left()) && std::isfinite(box.top()) && std::isfinite(box.right()) &&
        std::isfinite(box.bottom()))
      content = content.united(box);
  }
  content = content.intersected(frame.adjusted(-frame.width() / 2, -frame.height() / 2, frame.width() / 2,
                                               frame.height() / 2));
  const double zoom = DrawOptions.FScale;
  const QPointF dpi = AResolutionFor(QSizeF(content.width() * zoom / 25.4, content.height() * zoom / 25.4));

  DrawOptions.FScalingFactor = {Single(25.4 / dpi.x()), Single(25.4 / dpi.y())};
  DrawOptions.RecalcScale();
  const TLatticeDrawOpts &o = DrawOptions;
  const double sx = double(o.FScale) / o.FScalingFactor.X, sy = double(o.FScale) / o.FScalingFactor.Y;
  auto pixel = [](double AValue) { return int(std::clamp(AValue, -1e9, 1e9)); };
  const int left = std::min(0, pixel(std::floor(content.left() * sx)));
  const int top = std::min(0, pixel(std::floor(content.top() * sy)));
  const int right = std::max(o.FMaxPixels.X, pixel(std::ceil(content.right() * sx)));
  const int bottom = std::max(o.FMaxPixels.Y, pixel(std::ceil(content.bottom() * sy)));
  IKXCanvas &canvas = ACanvasFor(QSize(right - left, bottom - top), dpi);
  FCanvas = &canvas;
  DrawOptions.FIsAntiAliased = true;
  DrawOptions.SetOriginFromPixels({-left, -top});
  canvas.Begin();
  canvas.SetTransform(sx, sy, -left / sx, -top / sy);
  PaintPage(canvas, page);
  canvas.End();

  DrawOptions = saved;
  FCanvas = savedCanvas;
  LastXShift = savedX;
  LastYShift = savedY;
}

QByteArray TLatticeDrawer::AsEMF()
{
  // The screen is the reference device; without one, the usual 96 dots per inch.
  double dpiX = 96, dpiY = 96;
  if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
      app && app->primaryScreen()) {
    dpiX = app->primaryScreen()->logicalDotsPerInchX();
    dpiY = app->primaryScreen()->logicalDotsPerInchY();
  }
  std::optional<TEmfWriter> writer;
  std::optional<TKXEmfCanvas> canvas;
  DrawDetachedPage([&](QSizeF) { return QPointF(dpiX, dpiY); },
                   [&](QSize ASize, QPointF) -> IKXCanvas & {
                     writer.emplace(ASize, dpiX, dpiY);
                     return canvas.emplace(*writer);
                   });
  return writer->Finish();
}

QImage TLatticeDrawer::AsImage(double ADpi, qint64 AMaxPixels)
{
  auto resolution = [&](QSizeF AInches) {
    // The picture's pixels at a resolution, with the pixel each side may take when rounded.
    auto pixels = [&](double ADots) {
      return (AInches.width() * ADots + 2) * (AInches.height() * ADots + 2);
    };
    double dpi = ADpi;
    if (pixels(dpi) > double(AMaxPixels) && pixels(dpi) > 0)
      dpi *= std::sqrt(double(AMaxPixels) / pixels(dpi));
    // Whole dots per inch survive the image's dots per metre unchanged, so the canvas reports
    // the resolution the page was measured at.
    dpi = std::max(std::floor(dpi), 1.0);
    while (dpi > 1 && pixels(dpi) > double(AMaxPixels))
      --dpi;
    return QPointF(dpi, dpi);
  };
  QImage image;
  std::optional<TKXPainterCanvas> canvas;
  DrawDetachedPage(resolution, [&](QSize ASize, QPointF ADpi) -> IKXCanvas & {
    image = QImage(ASize.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    const int dotsPerMetre = int(std::lround(ADpi.x() / 0.0254));
    image.setDotsPerMeterX(dotsPerMetre);
    image.setDotsPerMeterY(dotsPerMetre);
    image.fill(Qt::white);
    return canvas.emplace(&image);
  });
  canvas.reset();
  return image;
}

bool TLatticeDrawer::SaveToEMF(const QString &APath, QString *AError)
{
  const QString error = SaveFileAtomically(APath, AsEMF());
  if (AError)
    *AError = error;
  return error.isEmpty();
}
