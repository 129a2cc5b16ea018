#include "diagram/KXFCALatDraw.h"

#include "diagram/KXFCALatDrawPage.h"
#include "platform/EmfWriter.h"
#include "platform/SafeSave.h"

#include <QGuiApplication>
#include <QScreen>

#include <optional>

using namespace LatDraw;

void TLatticeDrawer::DrawDetachedPage(double ADpiX, double ADpiY,
                                      const std::function<IKXCanvas &(QSize)> &ACanvasFor)
{
  // The pass must not disturb the screen: destination, shift and the derived options return.
  const TLatticeDrawOpts saved = DrawOptions;
  IKXCanvas *savedCanvas = FCanvas;
  const int savedX = LastXShift, savedY = LastYShift;

  DrawOptions.FScalingFactor = {Single(25.4 / ADpiX), Single(25.4 / ADpiY)};
  DrawOptions.RecalcScale();
  IKXCanvas &canvas = ACanvasFor(QSize(DrawOptions.FMaxPixels.X, DrawOptions.FMaxPixels.Y));
  DrawOptions.FIsAntiAliased = true;
  SetDestinationCanvas(&canvas);
  DrawOptions.SetOriginFromPixels({0, 0});
  DrawAll(canvas, 0, 0);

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
  DrawDetachedPage(dpiX, dpiY, [&](QSize ASize) -> IKXCanvas & {
    writer.emplace(ASize, dpiX, dpiY);
    return canvas.emplace(*writer);
  });
  return writer->Finish();
}

QImage TLatticeDrawer::AsImage(double ADpi, qint64 AMaxPixels)
{
  // The page's size in inches follows from its pixels at the options' present resolution.
  const double inchesX = DrawOptions.FMaxPixels.X * double(DrawOptions.FScalingFactor.X) / 25.4;
  const double inchesY = DrawOptions.FMaxPixels.Y * double(DrawOptions.FScalingFactor.Y) / 25.4;
  double dpi = ADpi;
  const double pixels = inchesX * inchesY * dpi * dpi;
  if (pixels > double(AMaxPixels) && pixels > 0)
    dpi *= std::sqrt(double(AMaxPixels) / pixels);
  // Whole dots per inch survive the image's dots per metre unchanged, so the canvas reports
  // the resolution the page was measured at.
  dpi = std::max(std::floor(dpi), 1.0);
  QImage image;
  std::optional<TKXPainterCanvas> canvas;
  DrawDetachedPage(dpi, dpi, [&](QSize ASize) -> IKXCanvas & {
    image = QImage(ASize.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    const int dotsPerMetre = int(std::lround(dpi / 0.0254));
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
