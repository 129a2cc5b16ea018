/*
 * A scrollable drawing surface backed by an off-screen image, with middle-button panning and wheel
 * scrolling. The owner paints into the buffer through OnBufferUpdate whenever it is invalid, and
 * paintEvent copies it to the viewport. The offsets FHPos and FVPos are zero or negative and are
 * clamped by ApplyOffset; UpdateBar shows their negation on the scroll bars, and scrollContentsBy
 * feeds bar moves back as offsets. Panning runs BeginPanning (marker window, mouse grab, timer),
 * then mouse moves that set pointer and directions, then PanStep on each tick, and finally
 * EndPanning, which undoes it all. Wheel deltas go through WheelScrollAmount, which keeps leftover
 * units in FWheelRest from one event to the next.
 */
#include "components/KXDrawBox.h"

#include <QApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>
#include <QWheelEvent>

#include <cmath>
#include <cstdlib>

namespace {

// Pixels of this colour are left out of the marker's shape; BuildPanRegion ignores the alpha byte
// when comparing against it.
constexpr QRgb Fuchsia = 0xffff00ff;
// Pixels around the pan start point where no direction is set; PanStep also subtracts it from the
// pointer's distance, so speed starts at zero at its edge.
constexpr int PanDeadZone = 8;
constexpr int PanIntervalMs = 20;
// Wheel units per scroll step; Qt reports one notch of a standard wheel as an angle delta of 120.
constexpr int WheelNotch = 120;

// Leftover units are discarded whenever the mode changes, so a remainder from line scrolling never
// counts toward a page step.
enum TWheelMode { wmHorizontal, wmLines, wmPages };

// Default timer behind the IKXPanTimer interface; SetPanTimer accepts any other implementation.
class TQtPanTimer : public IKXPanTimer {
public:
  TQtPanTimer()
  {
    // OnTimeout is tested on each tick because SetPanTimer assigns it after construction.
    QObject::connect(&FTimer, &QTimer::timeout, &FTimer, [this] {
      if (OnTimeout)
        OnTimeout();
    });
  }
  void Start(int AIntervalMs) override { FTimer.start(AIntervalMs); }
  void Stop() override { FTimer.stop(); }
  bool IsActive() const override { return FTimer.isActive(); }

private:
  QTimer FTimer;
};

// The marker shown at the start point while panning: a tool window shaped by its picture.
class TPanMarker : public QWidget {
public:
  // Tool-tip window flags keep the marker above other windows without taking focus. Its mask clips
  // it to the picture's non-fuchsia pixels, so only the round marker shows.
  TPanMarker(QWidget *AOwner, QImage AImage)
    : QWidget(AOwner, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus),
      FImage(std::move(AImage))
  {
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Mouse events pass through the marker, so moves over it still reach the viewport that holds
    // the grab.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    resize(FImage.size());
    setMask(TKXCustomDrawBox::BuildPanRegion(FImage));
  }

protected:
  void paintEvent(QPaintEvent *) override
  {
    QPainter painter(this);
    painter.drawImage(0, 0, FImage);
  }

private:
  QImage FImage;
};

// Arrow heads around the centre, one per direction letter of the name's tail ("N", "NE", "EW", "ALL").
std::vector<QPointF> Directions(const QString &AName)
{
  // The tail follows "VT_MOVE"; for example "VT_MOVENE" gives "NE".
  const QString tail = AName.mid(QStringLiteral("VT_MOVE").size());
  if (tail == QLatin1String("ALL"))
    return {{0, -1}, {1, 0}, {0, 1}, {-1, 0}};
  // "EW" and "NS" are listed here because summing their letters would cancel to a null vector.
  if (tail == QLatin1String("EW"))
    return {{1, 0}, {-1, 0}};
  if (tail == QLatin1String("NS"))
    return {{0, -1}, {0, 1}};
  // Letters are summed and normalised: "NE" gives (1, -1), which becomes about (0.707, -0.707), a
  // single diagonal arrow. Other letters are ignored, and a null sum gives no arrows.
  QPointF d;
  for (QChar c : tail) {
    if (c == 'N')
      d.ry() -= 1;
    else if (c == 'S')
      d.ry() += 1;
    else if (c == 'E')
      d.rx() += 1;
    else if (c == 'W')
      d.rx() -= 1;
  }
  if (d.isNull())
    return {};
  return {d / std::hypot(d.x(), d.y())};
}

} // namespace

QPoint WheelScrollAmount(const TWheelInput &AInput, TWheelRest &ARest)
{
  // Scrolling is horizontal when the picture fits vertically or Shift is held.
  const bool horizontal = AInput.Client.height() >= AInput.Picture.height() || AInput.Shift;
  const TWheelMode mode = horizontal ? wmHorizontal : (AInput.Ctrl || AInput.Lines < 0 ? wmPages : wmLines);
  // Computed in long long so a large Delta times Lines cannot overflow int.
  const long long units = mode == wmLines ? (long long)AInput.Delta * AInput.Lines : AInput.Delta;
  // A reversal of direction drops the leftover, so earlier units in the other direction never
  // swallow the first notch back.
  if (ARest.Mode != mode || (ARest.Units != 0 && units != 0 && (ARest.Units > 0) != (units > 0)))
    ARest.Units = 0;
  ARest.Mode = mode;
  const long long total = ARest.Units + units;
  const long long steps = total / WheelNotch;
  // Division truncates toward zero, so the rest keeps the sign of the total: -150 gives one step
  // back and a rest of -30.
  ARest.Units = int(total - steps * WheelNotch);
  long long amount;
  if (horizontal)
    amount = AInput.Ctrl ? (long long)AInput.Client.width() * steps : steps * AInput.Indent;
  else if (mode == wmPages)
    amount = (long long)AInput.Client.height() * steps;
  else
    amount = steps * AInput.Indent;
  // Bounded to ±2^30 so the int result, and the offset sums made from it, cannot overflow.
  const int bounded = int(std::clamp(amount, -(1LL << 30), 1LL << 30));
  return horizontal ? QPoint(bounded, 0) : QPoint(0, bounded);
}

TScrollBarOptions::TScrollBarOptions(TKXCustomDrawBox *AOwner) : FOwner(AOwner)
{}

// The increments are copied straight into the fields without notification, so the owner is told
// once more at the end.
void TScrollBarOptions::Assign(const TScrollBarOptions &ASource)
{
  SetAlwaysVisible(ASource.FAlwaysVisible);
  FIncrementX = ASource.FIncrementX;
  SetScrollBars(ASource.FScrollBars);
  SetScrollBarStyle(ASource.FScrollBarStyle);
  FIncrementY = ASource.FIncrementY;
  if (FOwner)
    FOwner->ScrollBarsChanged();
}

// Notifies the owner only on a real change; the increment setters below notify every time.
void TScrollBarOptions::SetAlwaysVisible(bool AValue)
{
  if (FAlwaysVisible == AValue)
    return;
  FAlwaysVisible = AValue;
  if (FOwner)
    FOwner->ScrollBarsChanged();
}

void TScrollBarOptions::SetScrollBars(TScrollStyle AValue)
{
  if (FScrollBars == AValue)
    return;
  FScrollBars = AValue;
  if (FOwner)
    FOwner->ScrollBarsChanged();
}

void TScrollBarOptions::SetHorizontalIncrement(int AValue)
{
  // Clamped into 1..10000, so 0 becomes 1 and the bar never gets a zero single step.
  FIncrementX = qBound(1, AValue, 10000);
  if (FOwner)
    FOwner->ScrollBarsChanged();
}

void TScrollBarOptions::SetVerticalIncrement(int AValue)
{
  FIncrementY = qBound(1, AValue, 10000);
  if (FOwner)
    FOwner->ScrollBarsChanged();
}

// The system's wheel-lines setting is read once, here. tsWindowCreating frames the setup, and the
// pan timer is installed before any event can start a pan.
TKXCustomDrawBox::TKXCustomDrawBox(QWidget *AParent)
  : QAbstractScrollArea(AParent), FScrollBarOptions(std::make_unique<TScrollBarOptions>(this)),
    FWheelLines(QApplication::wheelScrollLines())
{
  ChangeStates(tsWindowCreating, {});
  SetPanTimer(std::make_unique<TQtPanTimer>());
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
  viewport()->setAttribute(Qt::WA_NoSystemBackground);
  viewport()->setMouseTracking(true);
  setFocusPolicy(Qt::StrongFocus);
  SetBorderStyle(TBorderStyle::bsSingle);
  resize(200, 100);
  ChangeStates(tsUseThemes, tsWindowCreating);
  UpdateScrollBars(true);
}

TKXCustomDrawBox::~TKXCustomDrawBox()
{
  // Releases a possible mouse grab and deletes the marker window before the widget goes away.
  EndPanning();
}

int TKXCustomDrawBox::ClientWidth() const
{
  return viewport()->width();
}

int TKXCustomDrawBox::ClientHeight() const
{
  return viewport()->height();
}

bool TKXCustomDrawBox::IsPanMarkerShown() const
{
  return FPanningWindow && FPanningWindow->isVisible();
}

// The new timer must not be null, since it is dereferenced at once. The first tick while
// tsScrollPending is set restarts the timer at FAutoScrollInterval and moves to tsScrolling; every
// tick then runs PanStep.
void TKXCustomDrawBox::SetPanTimer(std::unique_ptr<IKXPanTimer> ATimer)
{
  if (FPanTimer)
    FPanTimer->Stop();
  FPanTimer = std::move(ATimer);
  FPanTimer->OnTimeout = [this] {
    if (FStates & tsScrollPending) {
      QToolTip::hideText();
      FPanTimer->Start(FAutoScrollInterval);
      ChangeStates(tsScrolling, tsScrollPending);
    }
    PanStep();
  };
}

void TKXCustomDrawBox::SetBorderStyle(TBorderStyle AValue)
{
  FBorderStyle = AValue;
  setFrameStyle(AValue == TBorderStyle::bsSingle ? QFrame::StyledPanel | QFrame::Sunken : QFrame::NoFrame);
}

// The handler runs only when a bit really enters or leaves, but it receives the full sets passed
// in. It runs before FStates changes, so it still sees the old states.
void TKXCustomDrawBox::ChangeStates(TDrawBoxStates AEnter, TDrawBoxStates ALeave)
{
  if (OnStateChange && ((AEnter & ~FStates) || (ALeave & FStates)))
    OnStateChange(this, AEnter, ALeave);
  FStates = (FStates | AEnter) & ~ALeave;
}

void TKXCustomDrawBox::SetHSize(int AValue)
{
  if (AValue == FHSize)
    return;
  FHSize = AValue;
  UpdateHorizontalScrollBar(true);
}

void TKXCustomDrawBox::SetVSize(int AValue)
{
  if (AValue == FVSize)
    return;
  FVSize = AValue;
  UpdateVerticalScrollBar(true);
}

// Sets both sizes and then updates both bars once, rather than twice through SetHSize and
// SetVSize.
void TKXCustomDrawBox::SetSize(QSize AValue)
{
  if (AValue == QSize(FHSize, FVSize))
    return;
  FHSize = AValue.width();
  FVSize = AValue.height();
  UpdateScrollBars(true);
}

void TKXCustomDrawBox::SetOffsetX(int AValue)
{
  ApplyOffset(QPoint(AValue, FVPos));
}

void TKXCustomDrawBox::SetOffsetY(int AValue)
{
  ApplyOffset(QPoint(FHPos, AValue));
}

void TKXCustomDrawBox::SetOffsetXY(QPoint AValue)
{
  ApplyOffset(AValue);
}

// Keeps each offset within [client − size, 0]. Example: a client 200 wide with FHSize 500 allows
// -300..0, so -400 becomes -300 and 10 becomes 0. When the picture is smaller than the client, the
// offset is 0. It returns false, without repainting, when nothing moves. Otherwise it invalidates
// the buffer, updates only the bar of the axis that changed, reports the deltas and repaints
// synchronously.
bool TKXCustomDrawBox::ApplyOffset(QPoint AValue)
{
  int x = AValue.x(), y = AValue.y();
  if (x < ClientWidth() - FHSize)
    x = ClientWidth() - FHSize;
  if (x > 0)
    x = 0;
  if (y < ClientHeight() - FVSize)
    y = ClientHeight() - FVSize;
  if (y > 0)
    y = 0;
  if (x == FHPos && y == FVPos)
    return false;
  const int oldX = FHPos, oldY = FVPos;
  FHPos = x;
  FVPos = y;
  FIsBufValid = false;
  QToolTip::hideText();
  if (x != oldX)
    UpdateHorizontalScrollBar(true);
  if (y != oldY)
    UpdateVerticalScrollBar(true);
  NotifyScroll(x - oldX, y - oldY);
  viewport()->repaint();
  return true;
}

void TKXCustomDrawBox::NotifyScroll(int ADeltaX, int ADeltaY)
{
  if (OnScroll)
    OnScroll(this, ADeltaX, ADeltaY);
}

// The handler may change the key code and modifiers through the references and clear doDefault;
// the result says whether it was left set.
bool TKXCustomDrawBox::NotifyKeyAction(int &ACharCode, Qt::KeyboardModifiers &AShift)
{
  bool doDefault = true;
  if (OnKeyAction)
    OnKeyAction(this, ACharCode, AShift, doDefault);
  return doDefault;
}

// Sets one bar from the options and sizes; a bar value is the negated offset, so FHPos -120 shows
// as 120. FUpdatingBars is saved and restored so that the range and value changes here do not come
// back through scrollContentsBy or resizeEvent.
void TKXCustomDrawBox::UpdateBar(Qt::Orientation AOrientation)
{
  const bool horizontal = AOrientation == Qt::Horizontal;
  const TScrollStyle style = FScrollBarOptions->ScrollBars();
  const bool wanted = style == TScrollStyle::ssBoth ||
                      style == (horizontal ? TScrollStyle::ssHorizontal : TScrollStyle::ssVertical);
  QScrollBar *bar = horizontal ? horizontalScrollBar() : verticalScrollBar();
  auto setPolicy = [this, horizontal](Qt::ScrollBarPolicy APolicy) {
    if (horizontal && horizontalScrollBarPolicy() != APolicy)
      setHorizontalScrollBarPolicy(APolicy);
    else if (!horizontal && verticalScrollBarPolicy() != APolicy)
      setVerticalScrollBarPolicy(APolicy);
  };
  const bool was = FUpdatingBars;
  FUpdatingBars = true;
  // With no bar on this axis, the range collapses and the offset is re-clamped by ApplyOffset.
  if (!wanted) {
    setPolicy(Qt::ScrollBarAlwaysOff);
    bar->setRange(0, 0);
    FUpdatingBars = was;
    if (horizontal)
      SetOffsetX(FHPos);
    else
      SetOffsetY(FVPos);
    return;
  }
  const int client = horizontal ? ClientWidth() : ClientHeight();
  const int size = horizontal ? FHSize : FVSize;
  const bool always = FScrollBarOptions->AlwaysVisible();
  if (client < size || always) {
    setPolicy(always ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
    // The range covers the hidden part of the picture, and one page is one client length. An
    // always-visible bar is disabled when nothing is hidden.
    bar->setRange(0, std::max(0, size - client));
    bar->setPageStep(std::max(1, client));
    bar->setSingleStep(horizontal ? FScrollBarOptions->HorizontalIncrement()
                                  : FScrollBarOptions->VerticalIncrement());
    bar->setValue(-(horizontal ? FHPos : FVPos));
    bar->setEnabled(client < size);
  } else {
    setPolicy(Qt::ScrollBarAsNeeded);
    bar->setRange(0, 0);
  }
  FUpdatingBars = was;
  // The offset follows the bar's own clamped value, so a picture that shrank pulls the offset back
  // into range.
  if (horizontal)
    SetOffsetX(-bar->value());
  else
    SetOffsetY(-bar->value());
  // A policy change resizes the viewport from inside Qt's own layout pass; the resize only noted
  // it, and the bars are brought up to date once that pass is over (a few rounds at most).
  if (!was && FBarsPending && FBarRounds < 3) {
    FBarsPending = false;
    ++FBarRounds;
    UpdateScrollBars(true);
    --FBarRounds;
  }
}

void TKXCustomDrawBox::UpdateHorizontalScrollBar(bool)
{
  UpdateBar(Qt::Horizontal);
}

void TKXCustomDrawBox::UpdateVerticalScrollBar(bool)
{
  UpdateBar(Qt::Vertical);
}

void TKXCustomDrawBox::UpdateScrollBars(bool ADoRepaint)
{
  UpdateHorizontalScrollBar(ADoRepaint);
  UpdateVerticalScrollBar(ADoRepaint);
}

void TKXCustomDrawBox::ScrollBarsChanged()
{
  UpdateScrollBars(true);
}

// QAbstractScrollArea calls this when the user moves a bar; calls caused by UpdateBar itself are
// ignored.
void TKXCustomDrawBox::scrollContentsBy(int dx, int dy)
{
  if (FUpdatingBars)
    return;
  if (dx)
    SetOffsetX(-horizontalScrollBar()->value());
  if (dy)
    SetOffsetY(-verticalScrollBar()->value());
}

// Redraws the buffer and repaints immediately, instead of waiting for a paint to find the buffer
// invalid.
void TKXCustomDrawBox::ManualUpdateBuffer()
{
  ResizeBuffer();
  if (OnBufferUpdate)
    OnBufferUpdate(this, FImgBuf, FHPos, FVPos);
  FIsBufValid = true;
  viewport()->repaint();
}

// A new buffer is made only when the viewport size changes, and it starts filled with the
// palette's Base colour; an empty viewport gives a null image.
void TKXCustomDrawBox::ResizeBuffer()
{
  const QSize size = viewport()->size();
  if (FImgBuf.size() == size)
    return;
  FImgBuf = size.isEmpty() ? QImage() : QImage(size, QImage::Format_ARGB32_Premultiplied);
  if (!FImgBuf.isNull())
    FImgBuf.fill(palette().color(QPalette::Base));
}

// OnBufferUpdate runs only when the buffer was invalidated by a scroll, a resize or a new buffer.
// OnPaint runs after this painter has ended, so its handler can open its own painter on the
// viewport.
void TKXCustomDrawBox::paintEvent(QPaintEvent *)
{
  ResizeBuffer();
  if (!FIsBufValid) {
    if (OnBufferUpdate)
      OnBufferUpdate(this, FImgBuf, FHPos, FVPos);
    FIsBufValid = true;
  }
  QPainter painter(viewport());
  painter.drawImage(0, 0, FImgBuf);
  painter.end();
  if (OnPaint)
    OnPaint(this);
}

void TKXCustomDrawBox::resizeEvent(QResizeEvent *AEvent)
{
  QAbstractScrollArea::resizeEvent(AEvent);
  ResizeBuffer();
  FIsBufValid = false;
  // During UpdateBar the resize is only noted; the bars are redone at the end of that call.
  if (FUpdatingBars)
    FBarsPending = true;
  else
    UpdateScrollBars(true);
  if (OnResize)
    OnResize(this);
}

// Any wheel turn ends a pan. The vertical delta is used, and the horizontal one only when the
// vertical is zero.
void TKXCustomDrawBox::wheelEvent(QWheelEvent *AEvent)
{
  EndPanning();
  TWheelInput input;
  input.Delta = AEvent->angleDelta().y() ? AEvent->angleDelta().y() : AEvent->angleDelta().x();
  input.Shift = AEvent->modifiers() & Qt::ShiftModifier;
  input.Ctrl = AEvent->modifiers() & Qt::ControlModifier;
  input.Client = QSize(ClientWidth(), ClientHeight());
  input.Picture = QSize(FHSize, FVSize);
  input.Indent = int(FIndent);
  input.Lines = FWheelLines;
  const QPoint amount = WheelScrollAmount(input, FWheelRest);
  if (amount.x())
    SetOffsetX(FHPos + amount.x());
  if (amount.y())
    SetOffsetY(FVPos + amount.y());
  AEvent->accept();
}

// The start point of a pan is kept in FLastClickPos. A middle click starts a pan only when the
// picture is larger than the client on some axis; a middle click during a pan ends it.
void TKXCustomDrawBox::mousePressEvent(QMouseEvent *AEvent)
{
  // Any other button ends a pan, and does nothing else.
  if (IsPanActive() && AEvent->button() != Qt::MiddleButton) {
    EndPanning();
    AEvent->accept();
    return;
  }
  const QPoint pos = AEvent->position().toPoint();
  if (AEvent->button() == Qt::LeftButton)
    ChangeStates(tsLeftButtonDown, {});
  if (AEvent->button() == Qt::MiddleButton)
    ChangeStates(tsMiddleButtonDown, {});
  if (OnMouseDown)
    OnMouseDown(this, AEvent->button(), AEvent->modifiers(), pos.x(), pos.y());
  // Focus is taken on click only when the focus policy includes tab focus.
  if (focusPolicy() & Qt::TabFocus)
    setFocus(Qt::MouseFocusReason);
  if (AEvent->button() == Qt::MiddleButton) {
    if (!IsPanActive() && (FHSize > ClientWidth() || FVSize > ClientHeight())) {
      FLastClickPos = pos;
      BeginPanning(pos);
    } else {
      EndPanning();
    }
  }
  AEvent->accept();
}

// After a middle press with no real drag, tsWheelScrolling is still set: the release keeps the pan
// running until a later click. After a drag it ends the pan. Either way OnMouseUp is not called.
void TKXCustomDrawBox::mouseReleaseEvent(QMouseEvent *AEvent)
{
  const QPoint pos = AEvent->position().toPoint();
  if (AEvent->button() == Qt::LeftButton)
    ChangeStates({}, tsLeftButtonDown);
  if (AEvent->button() == Qt::MiddleButton) {
    ChangeStates({}, tsMiddleButtonDown);
    if (IsPanActive()) {
      if (FStates & tsWheelScrolling)
        ChangeStates({}, tsWheelPanning);
      else
        EndPanning();
      return;
    }
  }
  if (OnMouseUp)
    OnMouseUp(this, AEvent->button(), AEvent->modifiers(), pos.x(), pos.y());
}

// FPointer is what PanStep reads on its next tick. Moving past the drag distance clears
// tsWheelScrolling, which turns the pan into one that ends on release. OnMouseMove still fires
// during a pan.
void TKXCustomDrawBox::mouseMoveEvent(QMouseEvent *AEvent)
{
  const QPoint pos = AEvent->position().toPoint();
  if (IsPanActive()) {
    FPointer = pos;
    if ((FStates & tsWheelPanning) && (FStates & tsWheelScrolling)) {
      const int threshold = QApplication::startDragDistance();
      if (std::abs(pos.x() - FLastClickPos.x()) >= threshold ||
          std::abs(pos.y() - FLastClickPos.y()) >= threshold)
        ChangeStates({}, tsWheelScrolling);
    }
    TrackPanDirections(pos.x(), pos.y());
    UpdatePanCursor(pos.x(), pos.y());
  }
  if (OnMouseMove)
    OnMouseMove(this, AEvent->modifiers(), pos.x(), pos.y());
}

void TKXCustomDrawBox::mouseDoubleClickEvent(QMouseEvent *AEvent)
{
  const QPoint pos = AEvent->position().toPoint();
  if (OnDblClick)
    OnDblClick(this, AEvent->button(), AEvent->modifiers(), pos.x(), pos.y());
}

void TKXCustomDrawBox::keyPressEvent(QKeyEvent *AEvent)
{
  // Keys never scroll this control; the owner sees them first.
  if (OnKeyDown)
    OnKeyDown(this, AEvent->key(), AEvent->modifiers());
  int code = AEvent->key();
  Qt::KeyboardModifiers shift = AEvent->modifiers();
  NotifyKeyAction(code, shift);
  AEvent->accept();
}

void TKXCustomDrawBox::enterEvent(QEnterEvent *AEvent)
{
  QAbstractScrollArea::enterEvent(AEvent);
  FIsMouseOver = true;
  if (OnMouseEnter)
    OnMouseEnter(this);
}

// The timer is stopped here only when no pan is running, since panning drives the same timer.
void TKXCustomDrawBox::leaveEvent(QEvent *AEvent)
{
  FIsMouseOver = false;
  ChangeStates({}, tsHint);
  if (!IsPanActive()) {
    FPanTimer->Stop();
    ChangeStates({}, tsScrolling | tsScrollPending);
  }
  QAbstractScrollArea::leaveEvent(AEvent);
  if (OnMouseLeave)
    OnMouseLeave(this);
}

// During a pan a context-menu request only ends the pan and is consumed. Losing focus or hiding
// always ends it, so no grab outlives the widget's visibility.
bool TKXCustomDrawBox::event(QEvent *AEvent)
{
  switch (AEvent->type()) {
  case QEvent::ContextMenu:
    if (IsPanActive()) {
      EndPanning();
      AEvent->accept();
      return true;
    }
    break;
  case QEvent::FocusOut:
  case QEvent::Hide:
    EndPanning();
    break;
  default:
    break;
  }
  return QAbstractScrollArea::event(AEvent);
}

// Context-menu requests that arrive at the viewport get the same treatment as those in event.
bool TKXCustomDrawBox::viewportEvent(QEvent *AEvent)
{
  if (AEvent->type() == QEvent::ContextMenu && IsPanActive()) {
    EndPanning();
    AEvent->accept();
    return true;
  }
  return QAbstractScrollArea::viewportEvent(AEvent);
}

// True both while the button is held and in the click-and-release mode.
bool TKXCustomDrawBox::IsPanActive() const
{
  return FStates & (tsWheelPanning | tsWheelScrolling);
}

// Example: start (100, 100) and pointer (90, 120) give dx -10, beyond -8, so left, and dy 20, so
// down.
TScrollDirections TKXCustomDrawBox::PanDirections(int x, int y) const
{
  TScrollDirections result;
  if (!IsPanActive())
    return result;
  const int dx = x - FLastClickPos.x(), dy = y - FLastClickPos.y();
  if (dx < -PanDeadZone)
    result |= sdLeft;
  if (dx > PanDeadZone)
    result |= sdRight;
  if (dy < -PanDeadZone)
    result |= sdUp;
  if (dy > PanDeadZone)
    result |= sdDown;
  return result;
}

void TKXCustomDrawBox::TrackPanDirections(int x, int y)
{
  FScrollDirections = PanDirections(x, y);
}

// The marker shows arrows only for axes that can scroll and is centred on the start point, being
// 32 pixels square. Any earlier marker is deleted first. The grab keeps moves coming from outside
// the viewport.
void TKXCustomDrawBox::BeginPanning(QPoint AStart)
{
  FPanTimer->Stop();
  ChangeStates(tsWheelPanning | tsWheelScrolling, {});
  FPointer = AStart;
  const bool h = FHSize > ClientWidth(), v = FVSize > ClientHeight();
  const QString marker = h && v ? QStringLiteral("VT_MOVEALL")
                         : h    ? QStringLiteral("VT_MOVEEW")
                                : QStringLiteral("VT_MOVENS");
  delete FPanningWindow;
  FPanningWindow = new TPanMarker(this, PanPicture(marker));
  FPanningWindow->move(viewport()->mapToGlobal(AStart) - QPoint(16, 16));
  FPanningWindow->show();
  setFocus(Qt::MouseFocusReason);
  viewport()->grabMouse();
  FPanTimer->Start(PanIntervalMs);
}

void TKXCustomDrawBox::EndPanning()
{
  if (!IsPanActive())
    return;
  FPanTimer->Stop();
  viewport()->releaseMouse();
  ChangeStates({}, tsWheelPanning | tsWheelScrolling);
  delete FPanningWindow;
  FPanningWindow = nullptr;
  FPanCursorName.clear();
  FScrollDirections = {};
  viewport()->unsetCursor();
}

// Speed grows with the distance past the dead zone: a pointer 30 pixels above the start adds 22 to
// FVPos on each tick. A direction bit is cleared once its edge is reached (checked before the
// step), so scrolling that way stops until the next mouse move sets it again.
void TKXCustomDrawBox::PanStep()
{
  if (!IsPanActive())
    return;
  const int cx = FPointer.x(), cy = FPointer.y();
  const int x0 = FLastClickPos.x(), y0 = FLastClickPos.y();
  int dx = 0, dy = 0;
  if (FScrollDirections & sdUp) {
    dy = y0 - cy - PanDeadZone;
    if (FVPos == 0)
      FScrollDirections &= ~TScrollDirections(sdUp);
  } else if (FScrollDirections & sdDown) {
    dy = y0 - cy + PanDeadZone;
    if (ClientHeight() - FVPos == FVSize)
      FScrollDirections &= ~TScrollDirections(sdDown);
  }
  if (FScrollDirections & sdLeft) {
    dx = x0 - cx - PanDeadZone;
    if (FHPos == 0)
      FScrollDirections &= ~TScrollDirections(sdLeft);
  } else if (FScrollDirections & sdRight) {
    dx = x0 - cx + PanDeadZone;
    if (ClientWidth() - FHPos == FHSize)
      FScrollDirections &= ~TScrollDirections(sdRight);
  }
  if (dx || dy)
    ApplyOffset(QPoint(FHPos + dx, FVPos + dy));
  viewport()->update();
}

// Inside the dead zone the cursor shows every axis that can scroll; outside it, it points the way
// the pointer lies. The cursor is rebuilt only when its name changes, and its hot spot is the
// picture's centre.
void TKXCustomDrawBox::UpdatePanCursor(int x, int y)
{
  const bool h = FHSize > ClientWidth(), v = FVSize > ClientHeight();
  const int dx = x - FLastClickPos.x(), dy = y - FLastClickPos.y();
  QString name;
  if (std::abs(dx) < PanDeadZone && std::abs(dy) < PanDeadZone) {
    name = h && v ? QStringLiteral("VT_MOVEALL")
           : h    ? QStringLiteral("VT_MOVEEW")
                  : QStringLiteral("VT_MOVENS");
  } else if (h && v) {
    if (dx < -PanDeadZone)
      name = dy < -PanDeadZone  ? QStringLiteral("VT_MOVENW")
             : dy > PanDeadZone ? QStringLiteral("VT_MOVESW")
                                : QStringLiteral("VT_MOVEW");
    else if (dx > PanDeadZone)
      name = dy < -PanDeadZone  ? QStringLiteral("VT_MOVENE")
             : dy > PanDeadZone ? QStringLiteral("VT_MOVESE")
                                : QStringLiteral("VT_MOVEE");
    else
      name = dy < 0 ? QStringLiteral("VT_MOVEN") : QStringLiteral("VT_MOVES");
  } else if (h) {
    name = dx < 0 ? QStringLiteral("VT_MOVEW") : QStringLiteral("VT_MOVEE");
  } else {
    name = dy < 0 ? QStringLiteral("VT_MOVEN") : QStringLiteral("VT_MOVES");
  }
  if (name == FPanCursorName)
    return;
  FPanCursorName = name;
  viewport()->setCursor(QCursor(QPixmap::fromImage(PanPicture(name, false)), 16, 16));
}

// Collects each row's runs of non-fuchsia pixels as one-pixel-high rectangles; their union is the
// marker's window mask.
QRegion TKXCustomDrawBox::BuildPanRegion(const QImage &AImage)
{
  Q_ASSERT_X(!AImage.isNull(), "BuildPanRegion", "Invalid wheel panning image.");
  QRegion region;
  const QImage image = AImage.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y) {
    const QRgb *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
    int x = 0;
    while (x < image.width()) {
      while (x < image.width() && (row[x] | 0xff000000) == Fuchsia)
        ++x;
      const int start = x;
      while (x < image.width() && (row[x] | 0xff000000) != Fuchsia)
        ++x;
      if (x > start)
        region += QRect(start, y, x - start, 1);
    }
  }
  return region;
}

// In marker mode the background is fuchsia and drawing is not antialiased, because blended edge
// pixels would not match fuchsia and would show as a fringe. Cursor pictures use a transparent
// background with white-outlined, antialiased arrows.
QImage TKXCustomDrawBox::PanPicture(const QString &AName, bool AMarker)
{
  QImage image(32, 32, QImage::Format_ARGB32);
  image.fill(AMarker ? Fuchsia : 0x00000000);
  QPainter painter(&image);
  const QPointF centre(15.5, 15.5);
  if (AMarker) {
    // Hard edges: the marker's shape comes from its fuchsia pixels.
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::white);
    painter.drawEllipse(QRectF(1, 1, 29, 29));
  } else {
    painter.setRenderHint(QPainter::Antialiasing);
  }
  // A width of 0.0 is Qt's cosmetic pen, always one device pixel wide.
  painter.setPen(QPen(AMarker ? Qt::black : Qt::white, AMarker ? 0.0 : 1.5));
  painter.setBrush(Qt::black);
  // Each arrow has its tip 13 pixels from the centre and its base 6 pixels out, 10 pixels wide
  // across the direction.
  for (const QPointF &d : Directions(AName)) {
    const QPointF perp(-d.y(), d.x());
    QPainterPath arrow;
    arrow.moveTo(centre + d * 13);
    arrow.lineTo(centre + d * 6 + perp * 5);
    arrow.lineTo(centre + d * 6 - perp * 5);
    arrow.closeSubpath();
    painter.drawPath(arrow);
  }
  painter.drawEllipse(centre, 2.5, 2.5);
  return image;
}

TKXDrawBox::TKXDrawBox(QWidget *AParent) : TKXCustomDrawBox(AParent)
{
  // The plain box differs from its base only in starting with a margin of 4.
  SetMargin(4);
}
