/*
 * Drives the draw box with synthetic mouse, wheel, key, focus and menu events sent straight to its
 * viewport, and checks offset clamping, wheel arithmetic, scroll-bar sync, buffer repaints and
 * middle-button panning. A hand-fired pan timer replaces the real one, so each test advances
 * panning tick by tick. WheelScrollAmount is also checked on its own, with the remainder it
 * carries between calls. Offsets are zero or negative: an 800x600 picture in a 200x100 client
 * ranges from (-600, -500) to (0, 0).
 */
#include "common/TestHome.h"
#include "components/KXDrawBox.h"

#include <QApplication>
#include <QScrollBar>
#include <QtTest>

namespace {

// Pan timer the test ticks by hand; Fire does nothing unless Start has been called since the last
// Stop, and Interval keeps the last requested period.
class TFakeTimer : public IKXPanTimer {
public:
  void Start(int AIntervalMs) override
  {
    FActive = true;
    Interval = AIntervalMs;
  }
  void Stop() override { FActive = false; }
  bool IsActive() const override { return FActive; }
  void Fire()
  {
    if (FActive && OnTimeout)
      OnTimeout();
  }
  int Interval = 0;

private:
  bool FActive = false;
};

// Sends the event synchronously, so the box has handled it when the call returns; AButtons is the
// set held after the event, hence empty on a release.
void Mouse(QWidget *AViewport, QEvent::Type AType, Qt::MouseButton AButton, QPoint APos,
           Qt::MouseButtons AButtons = Qt::NoButton)
{
  QMouseEvent event(AType, QPointF(APos), QPointF(AViewport->mapToGlobal(APos)), AButton, AButtons,
                    Qt::NoModifier);
  QApplication::sendEvent(AViewport, &event);
}

// Angle delta only, with an empty pixel delta, at a fixed point inside the viewport; 120 is one
// notch.
void Wheel(QWidget *AViewport, int ADelta, Qt::KeyboardModifiers AMods = Qt::NoModifier)
{
  QWheelEvent event(QPointF(10, 10), QPointF(AViewport->mapToGlobal(QPoint(10, 10))), QPoint(),
                    QPoint(0, ADelta), Qt::NoButton, AMods, Qt::NoScrollPhase, false);
  QApplication::sendEvent(AViewport, &event);
}

// A shown control with a fixed client area and a timer the test ticks.
struct TBox {
  // No border and no scroll bars, so the client area equals the widget size; three wheel lines
  // give the 54-pixel notch the tests expect, a line being one 18-pixel indent.
  TBox(QSize AClient = QSize(200, 100))
  {
    Box.SetBorderStyle(TBorderStyle::bsNone);
    Box.ScrollBarOptions().SetScrollBars(TScrollStyle::ssNone);
    auto timer = std::make_unique<TFakeTimer>();
    Timer = timer.get();
    Box.SetPanTimer(std::move(timer));
    Box.SetWheelScrollLines(3);
    Box.resize(AClient);
    Box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&Box));
  }
  QWidget *View() { return Box.viewport(); }
  TKXDrawBox Box;
  TFakeTimer *Timer;
};

} // namespace

class TKXDrawBoxTest : public QObject {
  Q_OBJECT

private slots:
  void NewControlDefaults();
  void OffsetsAreClamped_data();
  void OffsetsAreClamped();
  void WheelArithmetic_data();
  void WheelArithmetic();
  void WheelEventsScrollTheView();
  void SmallPictureDoesNotScroll();
  void ScrollBarsFollowAndMoveTheView();
  void BufferIsPaintedOncePerOffset();
  void ClickWithoutDragKeepsPanningFree();
  void DragThenReleaseEndsPanning();
  void WheelOrSecondClickEndsPanning();
  void EveryOtherWayEndsPanning_data();
  void EveryOtherWayEndsPanning();
  void FittingPictureDoesNotPan();
  void PanCursorFollowsThePointer_data();
  void PanCursorFollowsThePointer();
  void MarkerRegionSkipsFuchsia();
  void KeysDoNotScroll();
};

// Without TBox settings: default widget size, an 800x600 picture, and both bars shown because the
// picture exceeds the client area.
void TKXDrawBoxTest::NewControlDefaults()
{
  TKXDrawBox box;
  box.show();
  QVERIFY(QTest::qWaitForWindowExposed(&box));
  QCOMPARE(box.size(), QSize(200, 100));
  QCOMPARE(box.Size(), QSize(800, 600));
  QCOMPARE(box.OffsetXY(), QPoint(0, 0));
  QVERIFY(box.horizontalScrollBar()->isVisible());
  QVERIFY(box.verticalScrollBar()->isVisible());
  QCOMPARE(box.Margin(), 4);
  QCOMPARE(box.Indent(), 18u);
}

void TKXDrawBoxTest::OffsetsAreClamped_data()
{
  QTest::addColumn<QPoint>("request");
  QTest::addColumn<QPoint>("expected");
  // Each axis clamps to the range from client minus picture up to 0: 200 - 800 = -600 and 100 -
  // 600 = -500.
  QTest::newRow("positive gives zero") << QPoint(50, 7) << QPoint(0, 0);
  QTest::newRow("far left stops at the picture's end") << QPoint(-10000, -10000) << QPoint(-600, -500);
  QTest::newRow("inside") << QPoint(-123, -45) << QPoint(-123, -45);
}

void TKXDrawBoxTest::OffsetsAreClamped()
{
  QFETCH(QPoint, request);
  QFETCH(QPoint, expected);
  TBox t;
  QCOMPARE(t.Box.ClientWidth(), 200);
  QCOMPARE(t.Box.ClientHeight(), 100);
  t.Box.SetOffsetXY(request);
  QCOMPARE(t.Box.OffsetXY(), expected);
}

void TKXDrawBoxTest::WheelArithmetic_data()
{
  QTest::addColumn<QList<int>>("deltas");
  QTest::addColumn<int>("mods"); // 1 Shift, 2 Ctrl
  QTest::addColumn<QSize>("picture");
  QTest::addColumn<int>("lines");
  QTest::addColumn<QPoint>("total");
  const QSize big(800, 600), low(800, 50);
  // A 120 notch at three lines gives 3 × 18 = 54, positive for a positive delta.
  QTest::newRow("one notch, three lines") << QList<int>{120} << 0 << big << 3 << QPoint(0, 54);
  QTest::newRow("one notch toward the user") << QList<int>{-120} << 0 << big << 3 << QPoint(0, -54);
  // Ctrl scrolls a whole client extent per notch: 100 vertically, or 200 horizontally with Shift,
  // so -240 gives two widths, -400.
  QTest::newRow("ctrl: a client height") << QList<int>{120} << 2 << big << 3 << QPoint(0, 100);
  // Shift moves one indent per notch horizontally, not three lines.
  QTest::newRow("shift: horizontal, one indent") << QList<int>{120} << 1 << big << 3 << QPoint(18, 0);
  QTest::newRow("shift and ctrl: a client width") << QList<int>{-240} << 3 << big << 3 << QPoint(-400, 0);
  // A height of 50 fits the 100-pixel client, so the vertical wheel moves the horizontal axis
  // instead.
  QTest::newRow("nothing to scroll vertically: horizontal")
      << QList<int>{120} << 0 << low << 3 << QPoint(18, 0);
  // Lines -1 scrolls by pages: 240 is two notches, 2 × 100.
  QTest::newRow("page setting") << QList<int>{240} << 0 << big << -1 << QPoint(0, 200);
  // Part notches scale: 40 of 120 at three lines is one line, 18; horizontally it is a third of an
  // indent, kept in the rest until three such deltas add up to 18.
  QTest::newRow("40 units, three lines: one line") << QList<int>{40} << 0 << big << 3 << QPoint(0, 18);
  QTest::newRow("40 units horizontal: nothing yet") << QList<int>{40} << 1 << big << 3 << QPoint(0, 0);
  QTest::newRow("three 40s horizontal add up") << QList<int>{40, 40, 40} << 1 << big << 3 << QPoint(18, 0);
  // Eight deltas of 15 make 120, one notch at one line.
  QTest::newRow("touchpad 15s, one line")
      << QList<int>{15, 15, 15, 15, 15, 15, 15, 15} << 0 << big << 1 << QPoint(0, 18);
  // 100 horizontally stays below one indent; -20 reverses the direction, so the 100 is dropped and
  // -20 alone moves nothing.
  QTest::newRow("turning back drops the rest") << QList<int>{100, -20} << 1 << big << 3 << QPoint(0, 0);
}

void TKXDrawBoxTest::WheelArithmetic()
{
  QFETCH(QList<int>, deltas);
  QFETCH(int, mods);
  QFETCH(QSize, picture);
  QFETCH(int, lines);
  QFETCH(QPoint, total);
  // One rest is carried across the whole sequence; the totals of the split deltas depend on it.
  TWheelRest rest;
  QPoint sum;
  for (int d : deltas) {
    TWheelInput in;
    in.Delta = d;
    in.Shift = mods & 1;
    in.Ctrl = mods & 2;
    in.Client = QSize(200, 100);
    in.Picture = picture;
    in.Lines = lines;
    sum += WheelScrollAmount(in, rest);
  }
  QCOMPARE(sum, total);
}

void TKXDrawBoxTest::WheelEventsScrollTheView()
{
  TBox t;
  // From -300: +54 for a notch, +18 horizontally with Shift, -100 with Ctrl on a reverse notch.
  t.Box.SetOffsetXY(QPoint(-300, -300));
  Wheel(t.View(), 120);
  QCOMPARE(t.Box.OffsetXY(), QPoint(-300, -246));
  Wheel(t.View(), 120, Qt::ShiftModifier);
  QCOMPARE(t.Box.OffsetXY(), QPoint(-282, -246));
  Wheel(t.View(), -120, Qt::ControlModifier);
  QCOMPARE(t.Box.OffsetXY(), QPoint(-282, -346));
  // Twenty notches would be 1080 pixels; the offset stops at 0.
  for (int i = 0; i < 20; ++i)
    Wheel(t.View(), 120);
  QCOMPARE(t.Box.VPos(), 0);
}

void TKXDrawBoxTest::SmallPictureDoesNotScroll()
{
  TKXDrawBox box;
  box.SetBorderStyle(TBorderStyle::bsNone);
  box.resize(300, 300);
  // A 100x80 picture fits the 300x300 box, so both bars hide and the wheel cannot move the offset.
  box.SetSize(QSize(100, 80));
  box.show();
  QVERIFY(QTest::qWaitForWindowExposed(&box));
  QVERIFY(!box.horizontalScrollBar()->isVisible());
  QVERIFY(!box.verticalScrollBar()->isVisible());
  Wheel(box.viewport(), -360);
  QCOMPARE(box.OffsetXY(), QPoint(0, 0));
  // Always-visible bars are shown but stay disabled while nothing can scroll.
  box.ScrollBarOptions().SetAlwaysVisible(true);
  QVERIFY(box.horizontalScrollBar()->isVisible());
  QVERIFY(!box.horizontalScrollBar()->isEnabled());
  QVERIFY(box.verticalScrollBar()->isVisible());
  QVERIFY(!box.verticalScrollBar()->isEnabled());
}

void TKXDrawBoxTest::ScrollBarsFollowAndMoveTheView()
{
  TKXDrawBox box;
  box.SetBorderStyle(TBorderStyle::bsNone);
  box.show();
  QVERIFY(QTest::qWaitForWindowExposed(&box));
  QList<QPoint> scrolls;
  // OnScroll reports the change of offset, not the new offset.
  box.OnScroll = [&scrolls](TKXCustomDrawBox *, int dx, int dy) { scrolls.append(QPoint(dx, dy)); };
  box.SetOffsetXY(QPoint(-150, -70));
  // Bar values are the negated offsets.
  QCOMPARE(box.horizontalScrollBar()->value(), 150);
  QCOMPARE(box.verticalScrollBar()->value(), 70);
  box.horizontalScrollBar()->setValue(40); // the user drags the thumb
  QCOMPARE(box.OffsetXY(), QPoint(-40, -70));
  box.verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
  QCOMPARE(box.VPos(), -90); // one increment of 20
  // From (0,0) to (-150,-70); then bar value 40 moves x from -150 to -40 (+110); then a single
  // step of 20 moves y from -70 to -90.
  QCOMPARE(scrolls, (QList<QPoint>{{-150, -70}, {110, 0}, {0, -20}}));

  // With the bars hidden, the offset can still be set from code.
  box.ScrollBarOptions().SetScrollBars(TScrollStyle::ssNone);
  QVERIFY(!box.horizontalScrollBar()->isVisible());
  QVERIFY(!box.verticalScrollBar()->isVisible());
  box.SetOffsetXY(QPoint(-10, -10));
  QCOMPARE(box.OffsetXY(), QPoint(-10, -10)); // the view still moves
}

void TKXDrawBoxTest::BufferIsPaintedOncePerOffset()
{
  TBox t;
  QList<QPoint> calls;
  // The handler fills the buffer and records the offset it was asked to paint.
  t.Box.OnBufferUpdate = [&calls](TKXCustomDrawBox *, QImage &ABuffer, int x, int y) {
    ABuffer.fill(Qt::red);
    calls.append(QPoint(x, y));
  };
  t.Box.SetOffsetY(-40);
  t.Box.viewport()->repaint();
  t.Box.viewport()->repaint();
  // Two repaints at one offset paint the buffer only once.
  QCOMPARE(calls, QList<QPoint>{QPoint(0, -40)});
  QCOMPARE(t.Box.Buffer().size(), QSize(200, 100));
  // 0xffff0000 is opaque red as an ARGB pixel.
  QCOMPARE(t.Box.Buffer().pixel(5, 5), 0xffff0000u);
  t.Box.SetVSize(700); // no new picture: the size alone does not invalidate
  t.Box.viewport()->repaint();
  QCOMPARE(calls.size(), 1);
  // A resize changes the client area, so the buffer is repainted at the new size.
  t.Box.resize(250, 120);
  t.Box.viewport()->repaint();
  QCOMPARE(calls.size(), 2);
  QCOMPARE(t.Box.Buffer().size(), QSize(250, 120));
  // ManualUpdateBuffer paints at once, without waiting for a repaint.
  t.Box.ManualUpdateBuffer();
  QCOMPARE(calls.size(), 3);
}

void TKXDrawBoxTest::ClickWithoutDragKeepsPanningFree()
{
  TBox t;
  t.Box.SetOffsetXY(QPoint(-100, -100));
  const QPoint start(100, 50);
  // A middle press sets both panning states, starts the 20 ms timer and shows the marker.
  Mouse(t.View(), QEvent::MouseButtonPress, Qt::MiddleButton, start, Qt::MiddleButton);
  QCOMPARE(t.Box.States() & (tsWheelPanning | tsWheelScrolling), tsWheelPanning | tsWheelScrolling);
  QVERIFY(t.Timer->IsActive());
  QCOMPARE(t.Timer->Interval, 20);
  QVERIFY(t.Box.IsPanMarkerShown());
  // A release without moving keeps only wheel scrolling: free panning, steered by pointer moves
  // with no button held.
  Mouse(t.View(), QEvent::MouseButtonRelease, Qt::MiddleButton, start);
  QCOMPARE(t.Box.States() & (tsWheelPanning | tsWheelScrolling), TDrawBoxStates(tsWheelScrolling));

  // 30 pixels above the anchor, past the dead zone, upward.
  Mouse(t.View(), QEvent::MouseMove, Qt::NoButton, start - QPoint(0, 30));
  QCOMPARE(t.Box.ScrollDirections(), TScrollDirections(sdUp));
  QCOMPARE(t.Box.PanCursorName(), QStringLiteral("VT_MOVEN"));
  QList<int> positions;
  for (int i = 0; i < 6; ++i) {
    t.Timer->Fire();
    positions.append(t.Box.VPos());
  }
  // Each tick moves by the distance past the 8-pixel dead zone, 30 - 8 = 22, toward 0: -78, -56,
  // -34, -12, then the clamp stops it at 0.
  QCOMPARE(positions, (QList<int>{-78, -56, -34, -12, 0, 0}));
  QCOMPARE(t.Box.HPos(), -100);
  QVERIFY(t.Box.ScrollDirections() == TScrollDirections());
  // Reaching the edge clears the direction but not the panning.
  QVERIFY(t.Timer->IsActive()); // still panning, with nothing left to do upward
}

void TKXDrawBoxTest::DragThenReleaseEndsPanning()
{
  TBox t;
  const QPoint start(100, 50);
  Mouse(t.View(), QEvent::MouseButtonPress, Qt::MiddleButton, start, Qt::MiddleButton);
  // Moving the start-drag distance with the button held turns this into drag panning, so the
  // scrolling state is cleared.
  Mouse(t.View(), QEvent::MouseMove, Qt::NoButton, start + QPoint(QApplication::startDragDistance(), 0),
        Qt::MiddleButton);
  QCOMPARE(t.Box.States() & (tsWheelPanning | tsWheelScrolling), TDrawBoxStates(tsWheelPanning));
  Mouse(t.View(), QEvent::MouseMove, Qt::NoButton, start + QPoint(40, 0), Qt::MiddleButton);
  t.Timer->Fire();
  // 40 - 8 = 32 per tick; with the pointer right of the anchor, HPos drops by 32.
  QCOMPARE(t.Box.HPos(), -32);
  // A release after a drag ends panning entirely.
  Mouse(t.View(), QEvent::MouseButtonRelease, Qt::MiddleButton, start + QPoint(40, 0));
  QCOMPARE(t.Box.States() & (tsWheelPanning | tsWheelScrolling), TDrawBoxStates());
  QVERIFY(!t.Timer->IsActive());
  QVERIFY(!t.Box.IsPanMarkerShown());
  QVERIFY(t.Box.PanCursorName().isEmpty());
}

void TKXDrawBoxTest::WheelOrSecondClickEndsPanning()
{
  TBox t;
  t.Box.SetOffsetXY(QPoint(-100, -100));
  Mouse(t.View(), QEvent::MouseButtonPress, Qt::MiddleButton, QPoint(50, 50), Qt::MiddleButton);
  Mouse(t.View(), QEvent::MouseButtonRelease, Qt::MiddleButton, QPoint(50, 50));
  // The wheel first ends free panning, then scrolls as usual: -100 + 54 = -46.
  Wheel(t.View(), 120);
  QCOMPARE(t.Box.States() & (tsWheelPanning | tsWheelScrolling), TDrawBoxStates());
  QCOMPARE(t.Box.VPos(), -46); // the wheel scrolled after ending the panning

  Mouse(t.View(), QEvent::MouseButtonPress, Qt::MiddleButton, QPoint(50, 50), Qt::MiddleButton);
  Mouse(t.View(), QEvent::MouseButtonRelease, Qt::MiddleButton, QPoint(50, 50));
  // A second middle press during free panning ends it instead of starting again.
  Mouse(t.View(), QEvent::MouseButtonPress, Qt::MiddleButton, QPoint(60, 60), Qt::MiddleButton);
  QCOMPARE(t.Box.States() & (tsWheelPanning | tsWheelScrolling), TDrawBoxStates());
  QVERIFY(!t.Timer->IsActive());
}

void TKXDrawBoxTest::EveryOtherWayEndsPanning_data()
{
  QTest::addColumn<QString>("way");
  QTest::addColumn<bool>("held"); // middle button still held (dragging) or released (free)
  for (const bool held : {false, true})
    for (const char *way : {"right press", "left press", "context menu by mouse", "context menu by key",
                            "focus lost", "hidden"})
      QTest::newRow(qPrintable(QString(way) + (held ? ", dragging" : ", free"))) << QString(way) << held;
}

void TKXDrawBoxTest::EveryOtherWayEndsPanning()
{
  QFETCH(QString, way);
  QFETCH(bool, held);
  TBox t;
  int menus = 0;
  t.Box.setContextMenuPolicy(Qt::CustomContextMenu);
  t.Box.viewport()->setContextMenuPolicy(Qt::CustomContextMenu);
  // Both the box and its viewport could report a menu request; menus counts either.
  connect(&t.Box, &QWidget::customContextMenuRequested, this, [&menus] { ++menus; });
  connect(t.Box.viewport(), &QWidget::customContextMenuRequested, this, [&menus] { ++menus; });
  const QPoint start(50, 50);
  Mouse(t.View(), QEvent::MouseButtonPress, Qt::MiddleButton, start, Qt::MiddleButton);
  if (!held)
    Mouse(t.View(), QEvent::MouseButtonRelease, Qt::MiddleButton, start);
  QVERIFY(t.Timer->IsActive());
  if (way == "right press" || way == "left press") {
    const Qt::MouseButton button = way == "right press" ? Qt::RightButton : Qt::LeftButton;
    // While dragging, the middle button stays in the held set.
    Mouse(t.View(), QEvent::MouseButtonPress, button, start, button | (held ? Qt::MiddleButton : Qt::NoButton));
  } else if (way.startsWith("context menu")) {
    const bool mouse = way.endsWith("mouse");
    QContextMenuEvent event(mouse ? QContextMenuEvent::Mouse : QContextMenuEvent::Keyboard, start,
                            t.View()->mapToGlobal(start));
    // A mouse menu event goes to the viewport, a keyboard one to the box itself.
    QApplication::sendEvent(mouse ? t.View() : static_cast<QWidget *>(&t.Box), &event);
    // No menu request reaches either handler while panning is being ended.
    QCOMPARE(menus, 0);
  } else if (way == "focus lost") {
    QFocusEvent event(QEvent::FocusOut, Qt::PopupFocusReason);
    QApplication::sendEvent(&t.Box, &event);
  } else {
    t.Box.hide();
  }
  // Every way ends both states, stops the timer, hides the marker and releases the viewport's
  // mouse grab.
  QCOMPARE(t.Box.States() & (tsWheelPanning | tsWheelScrolling), TDrawBoxStates());
  QVERIFY(!t.Timer->IsActive());
  QVERIFY(!t.Box.IsPanMarkerShown());
  QVERIFY(QWidget::mouseGrabber() != t.View());
}

void TKXDrawBoxTest::FittingPictureDoesNotPan()
{
  TBox t;
  // 150x80 fits the 200x100 client on both axes.
  t.Box.SetSize(QSize(150, 80));
  Mouse(t.View(), QEvent::MouseButtonPress, Qt::MiddleButton, QPoint(50, 50), Qt::MiddleButton);
  QCOMPARE(t.Box.States() & (tsWheelPanning | tsWheelScrolling), TDrawBoxStates());
  QVERIFY(!t.Timer->IsActive());
  // The press is still recorded even though panning does not start.
  QVERIFY(t.Box.States() & tsMiddleButtonDown);
}

void TKXDrawBoxTest::PanCursorFollowsThePointer_data()
{
  QTest::addColumn<QSize>("picture");
  QTest::addColumn<QPoint>("move");
  QTest::addColumn<QString>("cursor");
  QTest::addColumn<int>("directions");
  const QSize both(800, 600), wide(800, 50), high(100, 600);
  // Inside the dead zone the cursor shows the axes that can scroll: both, only horizontal (a
  // height of 50 fits), or only vertical (a width of 100 fits).
  QTest::newRow("dead zone, both axes") << both << QPoint(7, -7) << "VT_MOVEALL" << 0;
  QTest::newRow("dead zone, wide only") << wide << QPoint(0, 0) << "VT_MOVEEW" << 0;
  QTest::newRow("dead zone, high only") << high << QPoint(0, 0) << "VT_MOVENS" << 0;
  QTest::newRow("north-west") << both << QPoint(-9, -9) << "VT_MOVENW" << int(sdLeft | sdUp);
  QTest::newRow("south-east") << both << QPoint(20, 9) << "VT_MOVESE" << int(sdRight | sdDown);
  QTest::newRow("west") << both << QPoint(-20, 3) << "VT_MOVEW" << int(sdLeft);
  // At exactly 8 pixels no scroll direction is set yet, though the cursor already points one way.
  QTest::newRow("edge of the dead zone: south") << both << QPoint(8, 8) << "VT_MOVES" << 0;
  // The cursor names only the scrollable axis, while ScrollDirections still carries the other
  // axis' component.
  QTest::newRow("wide only, left") << wide << QPoint(-30, 30) << "VT_MOVEW" << int(sdLeft | sdDown);
  QTest::newRow("high only, up") << high << QPoint(30, -30) << "VT_MOVEN" << int(sdRight | sdUp);
}

void TKXDrawBoxTest::PanCursorFollowsThePointer()
{
  QFETCH(QSize, picture);
  QFETCH(QPoint, move);
  QFETCH(QString, cursor);
  QFETCH(int, directions);
  TBox t;
  t.Box.SetSize(picture);
  const QPoint start(100, 50);
  Mouse(t.View(), QEvent::MouseButtonPress, Qt::MiddleButton, start, Qt::MiddleButton);
  Mouse(t.View(), QEvent::MouseButtonRelease, Qt::MiddleButton, start);
  Mouse(t.View(), QEvent::MouseMove, Qt::NoButton, start + move);
  QCOMPARE(t.Box.PanCursorName(), cursor);
  QCOMPARE(int(t.Box.ScrollDirections()), directions);
}

void TKXDrawBoxTest::MarkerRegionSkipsFuchsia()
{
  // X marks opaque black pixels and dots mark fuchsia ones, which BuildPanRegion leaves out of the
  // region.
  const char *rows[] = {"..XX.X", "XXXXXX", "......"};
  QImage image(6, 3, QImage::Format_ARGB32);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 6; ++x)
      image.setPixel(x, y, rows[y][x] == 'X' ? 0xff000000 : 0xffff00ff);
  const QRegion region = TKXCustomDrawBox::BuildPanRegion(image);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 6; ++x)
      QCOMPARE(region.contains(QPoint(x, y)), rows[y][x] == 'X');
  // The marker picture is opaque at its centre and fuchsia at its corner.
  const QRegion marker = TKXCustomDrawBox::BuildPanRegion(TKXCustomDrawBox::PanPicture("VT_MOVEALL"));
  QVERIFY(marker.contains(QPoint(16, 16)));
  QVERIFY(!marker.contains(QPoint(0, 0)));
}

void TKXDrawBoxTest::KeysDoNotScroll()
{
  TBox t;
  t.Box.SetOffsetXY(QPoint(-50, -50));
  QList<int> keys;
  t.Box.OnKeyDown = [&keys](TKXCustomDrawBox *, int AKey, Qt::KeyboardModifiers) { keys.append(AKey); };
  int actions = 0;
  // Keys reach both handlers, yet the offset never moves.
  t.Box.OnKeyAction = [&actions](TKXCustomDrawBox *, int &, Qt::KeyboardModifiers &, bool &) { ++actions; };
  QTest::keyClick(&t.Box, Qt::Key_Down);
  QTest::keyClick(&t.Box, Qt::Key_Right);
  QTest::keyClick(&t.Box, Qt::Key_PageDown);
  QCOMPARE(keys, (QList<int>{Qt::Key_Down, Qt::Key_Right, Qt::Key_PageDown}));
  QCOMPARE(actions, 3);
  QCOMPARE(t.Box.OffsetXY(), QPoint(-50, -50));
}

int main(int argc, char **argv)
{
  // Created before the application and destroyed after it, so the whole run sees the temporary
  // home.
  TTestHome home;
  QApplication app(argc, argv);
  TKXDrawBoxTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "tst_KXDrawBox.moc"
