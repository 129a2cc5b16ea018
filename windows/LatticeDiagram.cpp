#include "windows/LatticeDiagram.h"

#include "components/KXDrawBox.h"
#include "core/KXBigFCA.h"
#include "platform/KXCanvas.h"
#include "diagram/KXFCALatDraw.h"

#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

// Zoom limits of the buttons and fit to window: the scale box takes 1 % to 400 %, the buttons
// may go further but never to a page whose pixel size overflows the scrolling arithmetic.
constexpr double MinScale = 0.01;
constexpr double MaxScale = 20.0;
constexpr double MaxPagePixels = 200000.0;

} // namespace

TLatticeDiagram::TLatticeDiagram(TKXLattice &ALattice, TLatticeDrawer &ADrawer, TKXDrawBox &ABox,
                                 const bool &ABusy, QObject *AParent)
  : QObject(AParent), FLattice(ALattice), FDrawer(ADrawer), FBox(ABox), FBusy(ABusy),
    FEdgeTimer(new QTimer(this))
{
  FEdgeTimer->setObjectName("PBTimer");
  FEdgeTimer->setInterval(100);
  connect(FEdgeTimer, &QTimer::timeout, this, &TLatticeDiagram::EdgeScroll);
  FBox.OnBufferUpdate = [this](TKXCustomDrawBox *, QImage &ABuffer, int AX, int AY) {
    BufferUpdate(ABuffer, AX, AY);
  };
  FBox.OnResize = [this](TKXCustomDrawBox *) {
    FDrawer.SetCanvasSize(FBox.ClientWidth(), FBox.ClientHeight());
  };
  FBox.OnScroll = [this](TKXCustomDrawBox *, int, int) {
    FDrawer.DrawOptions.SetOriginFromPixels({FBox.HPos() + FOutside.x(), FBox.VPos() + FOutside.y()});
  };
  FBox.OnMouseDown = [this](TKXCustomDrawBox *, Qt::MouseButton AButton, Qt::KeyboardModifiers AShift, int X,
                            int Y) { MouseDown(AButton, AShift, X, Y); };
  FBox.OnMouseMove = [this](TKXCustomDrawBox *, Qt::KeyboardModifiers AShift, int X, int Y) {
    MouseMove(AShift, X, Y);
  };
  FBox.OnMouseUp = [this](TKXCustomDrawBox *, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
    MouseUp();
  };

  // The drawer takes its pixels per millimetre from its destination, which lives as long as the
  // control's buffer; every paint goes there.
  FCanvas = std::make_unique<TKXPainterCanvas>(&FBox.Buffer());
  FDrawer.SetDestinationCanvas(FCanvas.get());
  // The buffer has no pixels before the first paint; an image of the same kind gives its density.
  const QImage probe(1, 1, QImage::Format_ARGB32_Premultiplied);
  FDrawer.DrawOptions.FScalingFactor = {float(25.4 / probe.logicalDpiX()), float(25.4 / probe.logicalDpiY())};
  FDrawer.DrawOptions.RecalcScale();
  FDrawer.SetCanvasSize(FBox.ClientWidth(), FBox.ClientHeight());
  FBox.SetSize(QSize(FDrawer.DrawOptions.FMaxPixels.X, FDrawer.DrawOptions.FMaxPixels.Y));
}

TLatticeDiagram::~TLatticeDiagram()
{
  FBox.OnBufferUpdate = nullptr;
  FBox.OnMouseDown = nullptr;
  FBox.OnMouseMove = nullptr;
  FBox.OnMouseUp = nullptr;
  FBox.OnResize = nullptr;
  FBox.OnScroll = nullptr;
  FEdgeTimer->stop();
}

void TLatticeDiagram::UpdateView()
{
  // The node boxes are measured before the paint, so that the scroll range fits them and a new
  // picture is drawn once, for the view it ends in. A paint that measures them itself may find
  // that they reach past the range: the view is then painted once more.
  if (!FBusy)
    FDrawer.PreparePicture();
  UpdateScrollRange();
  FBox.ManualUpdateBuffer();
  if (UpdateScrollRange())
    FBox.ManualUpdateBuffer();
}

bool TLatticeDiagram::UpdateScrollRange()
{
  return FitScrollRange(FLattice, FDrawer, FBox, !FBusy, FOutside);
}

bool FitScrollRange(const TKXLattice &ALattice, TLatticeDrawer &ADrawer, TKXDrawBox &ABox, bool ABoxesKnown,
                    QPoint &AOutside)
{
  const TLatticeDrawOpts &o = ADrawer.DrawOptions;
  const double sx = double(o.FScale) / o.FScalingFactor.X, sy = double(o.FScale) / o.FScalingFactor.Y;
  double left = 0, top = 0, right = o.FMaxPixels.X, bottom = o.FMaxPixels.Y;
  // The boxes are drawn up to 2 mm beyond the node's extents.
  if (ABoxesKnown && !ADrawer.IsDisabled() && ALattice.ReadyLat() && std::isfinite(sx) && std::isfinite(sy))
    ADrawer.WidenToNodeBoxes(sx, sy, 2.0, left, top, right, bottom);
  // A node placed absurdly far away (by a script) must not make the range overflow.
  const auto pixels = [](double AValue) { return int(std::ceil(std::clamp(AValue, 0.0, MaxPagePixels))); };
  const int margin = left < 0 || top < 0 ? 4 : 0;
  const QPoint outside(left < 0 ? pixels(-left) + margin : 0, top < 0 ? pixels(-top) + margin : 0);
  const QSize size(outside.x() + std::max(o.FMaxPixels.X, pixels(right)),
                   outside.y() + std::max(o.FMaxPixels.Y, pixels(bottom)));
  if (outside == AOutside && size == ABox.Size())
    return false;
  // What is in view stays in view.
  const QPoint offset = ABox.OffsetXY() + AOutside - outside;
  AOutside = outside;
  ABox.SetSize(size);
  ABox.SetOffsetXY(offset);
  ADrawer.DrawOptions.SetOriginFromPixels({ABox.HPos() + AOutside.x(), ABox.VPos() + AOutside.y()});
  return true;
}

void TLatticeDiagram::ScheduleUpdateView()
{
  // A large diagram takes long to paint: the moves and clicks that queue up meanwhile share the
  // next paint instead of each asking for one.
  if (FUpdatePending)
    return;
  FUpdatePending = true;
  QTimer::singleShot(0, this, [this] {
    FUpdatePending = false;
    UpdateView();
  });
}

void TLatticeDiagram::BufferUpdate(QImage &ABuffer, int AXShift, int AYShift)
{
  if (FBusy || FDrawer.IsDisabled()) {
    ABuffer.fill(Qt::white);
    return;
  }
  AXShift += FOutside.x();
  AYShift += FOutside.y();
  if (&ABuffer == &FBox.Buffer()) {
    FDrawer.DrawToCanvas(FCanvas.get(), AXShift, AYShift);
    return;
  }
  TKXPainterCanvas canvas(&ABuffer);
  FDrawer.DrawToCanvas(&canvas, AXShift, AYShift);
  FDrawer.SetDestinationCanvas(FCanvas.get());
}

void TLatticeDiagram::MouseDown(Qt::MouseButton AButton, Qt::KeyboardModifiers AShift, int X, int Y)
{
  if (FBusy)
    return;
  // The middle button pans the control, which keeps its release to itself.
  if (AButton != Qt::MiddleButton)
    FEdgeTimer->start();
  if (AButton != Qt::LeftButton)
    return;
  FConfined = true;
  if (AShift & Qt::ShiftModifier) {
    const int reper = FDrawer.VertexUnderMouse(X, Y);
    if (reper != FDrawer.ReperVertex()) {
      FDrawer.SetReperVertex(reper);
      ScheduleUpdateView();
    }
    return;
  }
  const int previous = FDrawer.SelectedVertex();
  FDrawer.DeSelectAllVertices();
  const int hit = FDrawer.VertexUnderMouseWithOffset(X, Y, FMx, FMy, FDx, FDy);
  FDrawer.SetSelectedVertex(hit);
  FDragging = hit >= 0;
  if (FDrawer.SelectedVertex() != previous)
    ScheduleUpdateView();
  if (OnNodeClicked)
    OnNodeClicked();
}

void TLatticeDiagram::MouseMove(Qt::KeyboardModifiers AShift, int X, int Y)
{
  if (FBusy || !FLattice.ReadyLat())
    return;
  ConfinePointer(X, Y);
  const int selected = FDrawer.SelectedVertex();
  if (FDragging && !(AShift & Qt::ShiftModifier) && selected >= 0) {
    const int nx = std::clamp(X - FDx, 1, std::max(1, FDrawer.Width() - 1));
    const int ny = std::clamp(Y - FDy, 1, std::max(1, FDrawer.Height() - 1));
    if (nx == FMx && ny == FMy)
      return;
    FMx = nx;
    FMy = ny;
    const TLatticeDrawOpts &o = FDrawer.DrawOptions;
    FDrawer.SetVXcoords(selected, float(nx) * o.FScalingFactor.X / o.FScale - o.FOrigin.X);
    FDrawer.SetVYcoords(selected, float(ny) * o.FScalingFactor.Y / o.FScale - o.FOrigin.Y);
    ScheduleUpdateView();
    return;
  }
  FMx = X;
  FMy = Y;
  if (!FDrawer.DrawOptions.FIsShowHints)
    return;
  QString hint;
  if (const TKXConcept *c = FDrawer.ConceptUnderMouse(X, Y))
    hint = "Attrs: " + QString::fromStdString(c->AttrsNamesToString()) +
           "\r\n\r\nObjs: " + QString::fromStdString(c->ObjsNamesToString());
  FBox.viewport()->setToolTip(hint);
}

void TLatticeDiagram::ConfinePointer(int &X, int &Y) const
{
  if (!FConfined || !(QGuiApplication::mouseButtons() & Qt::LeftButton))
    return;
  const int x = std::clamp(X, 0, std::max(0, FBox.ClientWidth() - 1));
  const int y = std::clamp(Y, 0, std::max(0, FBox.ClientHeight() - 1));
  if (x == X && y == Y)
    return;
  X = x;
  Y = y;
  QCursor::setPos(FBox.viewport()->mapToGlobal(QPoint(x, y)));
}

void TLatticeDiagram::MouseUp()
{
  FEdgeTimer->stop();
  FDragging = false;
  FConfined = false;
  if (!FBusy)
    ScheduleUpdateView();
}

void TLatticeDiagram::EdgeScroll()
{
  if (FBusy)
    return;
  QPoint offset = FBox.OffsetXY();
  bool moved = false;
  if (FBox.ClientWidth() < FBox.HSize()) {
    if (FMx < 7) {
      offset.rx() += FBox.HSize() / 64;
      moved = true;
    } else if (FMx > FBox.ClientWidth() - 7) {
      offset.rx() -= FBox.HSize() / 64;
      moved = true;
    }
  }
  if (FBox.ClientHeight() < FBox.VSize()) {
    if (FMy < 7) {
      offset.ry() += FBox.VSize() / 64;
      moved = true;
    } else if (FMy > FBox.ClientHeight() - 7) {
      offset.ry() -= FBox.VSize() / 64;
      moved = true;
    }
  }
  if (moved)
    FBox.SetOffsetXY(offset);
}

int TLatticeDiagram::PickNodeUnderMouse()
{
  FNodeUnderMouse = FBusy ? -1 : FDrawer.VertexUnderMouse(FMx, FMy);
  return FNodeUnderMouse;
}

void TLatticeDiagram::LatticeChanged()
{
  FNodeUnderMouse = -1;
  FDragging = false;
}

void TLatticeDiagram::ApplyScale(double AScale)
{
  TLatticeDrawOpts &o = FDrawer.DrawOptions;
  const double page = std::max(
      {double(o.FMaxCoords.X) / o.FScalingFactor.X, double(o.FMaxCoords.Y) / o.FScalingFactor.Y, 1.0});
  double scale = std::clamp(AScale, MinScale, std::min(MaxScale, MaxPagePixels / page));
  if (!std::isfinite(scale))
    scale = o.FScale;
  o.SetScale(float(scale));
  FBox.SetSize(QSize(o.FMaxPixels.X, o.FMaxPixels.Y));
  UpdateView();
}

double TLatticeDiagram::FitScale() const
{
  const TLatticeDrawOpts &o = FDrawer.DrawOptions;
  const double w = std::max(1, FBox.ClientWidth());
  const double h = std::max(1, FBox.ClientHeight());
  const double W = std::max(1, o.FMaxPixels.X);
  const double H = std::max(1, o.FMaxPixels.Y);
  return (w / h > W / H ? h / H : w / W) * double(o.FScale);
}
