#include "diagram/KXFCALatDraw.h"

#include "diagram/KXFCALatDrawPage.h"

#include <QRegion>
#include <QThread>
#include <QtConcurrent/QtConcurrentMap>

using namespace LatDraw;

namespace {

bool StaleCheck = false;
int StaleCount = 0;

} // namespace

void TLatticeDrawer::DrawToCanvas(IKXCanvas *ACan, int x, int y)
{
  if (FIsDisabled || !ACan)
    return;
  SetDestinationCanvas(ACan);
  LastXShift = x;
  LastYShift = y;
  // Hit tests map pixels through the origin: it follows the shift and zoom of what is shown.
  DrawOptions.SetOriginFromPixels({x, y});
  if (!ACan->HasFeature(IKXCanvas::cfRaster)) {
    DrawAll(*ACan, x, y);
    return;
  }

  // Raster destinations get a cached picture of the page, so that a scroll step copies pixels
  // instead of drawing the diagram again. It is drawn anew when anything it shows changed, and
  // only where it changed when the rest stayed as it was.
  const QSize device = ACan->DeviceSize();
  const QRect view(-x, -y, device.width(), device.height()); // page pixels
  TLatticeDrawOpts opts = DrawOptions;
  opts.FOrigin = {};
  bool same = !FPageCache.isNull() && opts == FPageCacheOpts && FPictureVersion == FPageCacheVersion;
  std::unique_ptr<TPage> fresh;
  if (same && StaleCheck && FLastPage) {
    fresh = std::make_unique<TPage>(PreparePage());
    if (!(*fresh == *FLastPage)) {
      ++StaleCount;
      same = false;
    }
  }
  if (!same || !FPageCacheRect.contains(view.intersected(FPageCacheContent))) {
    std::unique_ptr<TPage> page = fresh ? std::move(fresh) : PreparedPage(opts);
    const double sx = double(opts.FScale) / opts.FScalingFactor.X,
                 sy = double(opts.FScale) / opts.FScalingFactor.Y;
    const QRectF content = QRectF(0, 0, XRange(), YRange()).united(page->NodeBounds);
    const QRect contentPx =
        QRectF(content.left() * sx, content.top() * sy, content.width() * sx, content.height() * sy)
            .toAlignedRect()
            .adjusted(-4, -4, 4, 4)
            .intersected(QRect(-(1 << 28), -(1 << 28), 1 << 29, 1 << 29));
    // The whole drawing when it is small enough, else the view and one view around it.
    constexpr qint64 Budget = 16 << 20;
    QRect rect = contentPx;
    if (qint64(rect.width()) * rect.height() > Budget)
      rect = view.adjusted(-view.width(), -view.height(), view.width(), view.height()).intersected(contentPx);
    rect = rect.united(view.intersected(contentPx));
    if (rect.isEmpty())
      rect = QRect(view.topLeft(), QSize(1, 1));
    QRegion parts(QRect(QPoint(0, 0), rect.size()));
    if (FLastPage && !FPageCache.isNull() && opts == FPageCacheOpts && rect == FPageCacheRect &&
        contentPx == FPageCacheContent) {
      const QRegion dirty = ChangedRegion(*FLastPage, *page, sx, sy).translated(-rect.topLeft()) & parts;
      if (dirty.boundingRect().width() * qint64(dirty.boundingRect().height()) <
          qint64(rect.width()) * rect.height() / 2)
        parts = dirty;
    }
    const QRect changed = parts.boundingRect().translated(rect.topLeft());
    const TPage shown = FSkipHidden ? VisiblePart(*page, changed) : TPage();
    RenderPageCache(FSkipHidden ? shown : *page, rect, parts, ACan->DpiX(), ACan->DpiY());
    FSparePage = std::move(FLastPage);
    FLastPage = std::move(page);
    FPageCacheRect = rect;
    FPageCacheContent = contentPx;
    FPageCacheOpts = opts;
    FPageCacheVersion = FPictureVersion;
  }
  ACan->Begin();
  if (!FPageCacheRect.contains(view))
    ACan->Clear(White);
  ACan->DrawImage(FPageCacheRect.topLeft() + QPoint(x, y), FPageCache);
  ACan->End();
}

void TLatticeDrawer::PreparePicture()
{
  if (FIsDisabled)
    return;
  TLatticeDrawOpts opts = DrawOptions;
  opts.FOrigin = {};
  if ((FLastPage && opts == FPageCacheOpts && FPictureVersion == FPageCacheVersion) ||
      (FPrepared && opts == FPreparedOpts && FPictureVersion == FPreparedVersion))
    return;
  FPrepared = std::make_unique<TPage>(PreparePage());
  FPreparedOpts = opts;
  FPreparedVersion = FPictureVersion;
}

std::unique_ptr<TLatticeDrawer::TPage> TLatticeDrawer::PreparedPage(const TLatticeDrawOpts &AOpts)
{
  std::unique_ptr<TPage> page = std::move(FPrepared);
  if (page && AOpts == FPreparedOpts && FPictureVersion == FPreparedVersion)
    return page;
  return std::make_unique<TPage>(PreparePage());
}

QRegion TLatticeDrawer::ChangedRegion(const TPage &AOld, const TPage &ANew, double sx, double sy) const
{
  const QRect everything(-(1 << 28), -(1 << 28), 1 << 29, 1 << 29);
  if (AOld.EdgeCount() != ANew.EdgeCount() || AOld.Nodes.size() != ANew.Nodes.size())
    return everything;
  // A shape's pixels reach its pen's half width and one pixel of smoothing beyond its geometry.
  auto pixels = [sx, sy, &everything](const QRectF &AWorld, double AReach) {
    const QRectF r(AWorld.left() * sx, AWorld.top() * sy, AWorld.width() * sx, AWorld.height() * sy);
    if (!std::isfinite(r.left()) || !std::isfinite(r.top()) || !std::isfinite(r.width()) ||
        !std::isfinite(r.height()))
      return QRect();
    const double reach = AReach * std::max(sx, sy) + 2;
    return r.adjusted(-reach, -reach, reach, reach).toAlignedRect().intersected(everything);
  };
  QRegion dirty;
  auto edgeChanged = [&](const TPage::TEdge &a, const TPage::TEdge &b) {
    if (a.From == b.From && a.To == b.To && a.Pen == b.Pen)
      return;
    dirty += pixels(QRectF(a.From, a.To).normalized(), a.Pen.Width / 2);
    dirty += pixels(QRectF(b.From, b.To).normalized(), b.Pen.Width / 2);
  };
  if (AOld.Links && AOld.Links == ANew.Links && AOld.Places.size() == ANew.Places.size()) {
    // The same links: only those whose ends moved or whose pen changed are looked at.
    std::vector<uint8_t> moved(ANew.Places.size());
    ForRuns(moved.size(), 16384, [&](size_t AFirst, size_t ALast) {
      for (size_t i = AFirst; i < ALast; ++i)
        moved[i] = !(AOld.Places[i] == ANew.Places[i]);
    });
    const TEdgeWalk &links = *ANew.Links;
    constexpr size_t Run = 65536;
    std::vector<std::vector<size_t>> changed((links.size() + Run - 1) / Run);
    ForRuns(links.size(), Run, [&](size_t AFirst, size_t ALast) {
      for (size_t i = AFirst; i < ALast; ++i)
        if (moved[size_t(links[i].From)] || moved[size_t(links[i].To)] ||
            !(AOld.Pens[AOld.LinkPens[i]] == ANew.Pens[ANew.LinkPens[i]]))
          changed[AFirst / Run].push_back(i);
    });
    for (const std::vector<size_t> &run : changed)
      for (size_t i : run)
        edgeChanged(AOld.Edge(i), ANew.Edge(i));
  } else {
    for (size_t i = 0; i < ANew.EdgeCount(); ++i)
      edgeChanged(AOld.Edge(i), ANew.Edge(i));
  }
  // Nodes by concept: a node that changed or moved in the drawing order is drawn anew with all
  // that overlaps it.
  std::vector<const TNodeGeom *> old(ANew.Nodes.size(), nullptr);
  for (const TNodeGeom &node : AOld.Nodes)
    if (node.Index >= 0 && size_t(node.Index) < old.size())
      old[size_t(node.Index)] = &node;
  for (size_t p = 0; p < ANew.Nodes.size(); ++p) {
    const TNodeGeom &b = ANew.Nodes[p];
    const TNodeGeom *a = b.Index >= 0 && size_t(b.Index) < old.size() ? old[size_t(b.Index)] : nullptr;
    if (!a)
      return everything;
    if (a->Position == b.Position && a->Kind == b.Kind && a->UpperBox == b.UpperBox &&
        a->LowerBox == b.LowerBox && a->UpperText == b.UpperText && a->LowerText == b.LowerText)
      continue;
    dirty += pixels(a->UpperBox.united(a->LowerBox), 1.0);
    dirty += pixels(b.UpperBox.united(b.LowerBox), 1.0);
  }
  if (dirty.rectCount() > 64)
    return dirty.boundingRect();
  return dirty;
}

void TLatticeDrawer::RenderPageCache(const TPage &APage, const QRect &ARect, const QRegion &AParts,
                                     double ADpiX, double ADpiY)
{
  if (FPageCache.size() != ARect.size())
    FPageCache = QImage(ARect.size(), QImage::Format_ARGB32_Premultiplied);
  const int dpmX = int(std::lround(ADpiX / 0.0254)), dpmY = int(std::lround(ADpiY / 0.0254));
  FPageCache.setDotsPerMeterX(dpmX);
  FPageCache.setDotsPerMeterY(dpmY);
  uchar *bits = FPageCache.bits();
  const qsizetype stride = FPageCache.bytesPerLine();
  const int depth = FPageCache.depth() / 8;
  const TLatticeDrawOpts &o = DrawOptions;
  const double sx = double(o.FScale) / o.FScalingFactor.X, sy = double(o.FScale) / o.FScalingFactor.Y;
  // Horizontal bands of each part, each with its own painter; the page is only read. More
  // bands than threads keep every thread busy: the middle levels hold most nodes and lines.
  const int bands = 3 * std::clamp(QThread::idealThreadCount(), 1, 8);
  std::vector<QRect> pieces;
  for (const QRect &part : AParts) {
    // Every piece looks at every shape once, so small parts stay whole.
    const int wanted = qint64(part.width()) * part.height() < (256 << 10) ? 1 : bands;
    const int bandHeight = std::max(16, (part.height() + wanted - 1) / wanted);
    for (int top = part.top(); top <= part.bottom(); top += bandHeight)
      pieces.push_back(QRect(part.left(), top, part.width(), std::min(bandHeight, part.bottom() + 1 - top)));
  }
  auto paint = [&](const QRect &piece) {
    QImage band(bits + stride * piece.top() + depth * piece.left(), piece.width(), piece.height(), stride,
                FPageCache.format());
    band.setDotsPerMeterX(dpmX);
    band.setDotsPerMeterY(dpmY);
    TKXPainterCanvas canvas(&band);
    canvas.Begin();
    canvas.SetTransform(sx, sy, -(ARect.left() + piece.left()) / sx, -(ARect.top() + piece.top()) / sy);
    PaintPage(canvas, APage);
    canvas.End();
  };
  // Qt 6 draws text on images in any thread; each piece has its own painter and font.
  QtConcurrent::blockingMap(pieces, paint);
}

void TLatticeDrawer::SetStaleCheck(bool AOn)
{
  StaleCheck = AOn;
  StaleCount = 0;
}

int TLatticeDrawer::StalePictures()
{
  return StaleCount;
}

void TLatticeDrawer::SetHiddenShapesSkipped(bool AValue)
{
  if (AValue == FSkipHidden)
    return;
  FSkipHidden = AValue;
  FPageCache = QImage();
  FLastPage.reset();
}

void TLatticeDrawer::Redraw()
{
  if (FIsDisabled || !FCanvas)
    return;
  DrawToCanvas(FCanvas, LastXShift, LastYShift);
}
