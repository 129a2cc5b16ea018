/*
 * Tests text layout and the canvases that draw it. TKXTextMeasurer breaks text into lines within a
 * box, caches each layout by text, em and width, and hands out references to them.
 * TKXRecordingCanvas records device-space items so the world-to-device transform can be checked as
 * numbers. TKXPainterCanvas paints through a QPainter into a QImage, so anti-aliasing, clipping
 * and text are checked pixel by pixel, either against exact colours or against QPainter's own
 * drawing. Every painter canvas is used between Begin and End.
 */
#include "common/TestHome.h"
#include "platform/KXCanvas.h"
#include "platform/KXRecordingCanvas.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QtTest>

#include <algorithm>
#include <cmath>

class TKXCanvasTest : public QObject {
  Q_OBJECT

private slots:
  void LayoutWrapsWithinTheBox_data();
  void LayoutWrapsWithinTheBox();
  void LayoutScalesWithTheEm();
  void LayoutsOfAPassStayValid();
  void FindGivesOnlyWhatWasLaidOut();
  void MeasuredAndStoredIsWhatLayoutGives();
  void TransformMapsWorldToDevice();
  void PainterDrawsWhereTheTransformSays();
  void AntiAliasingFollowsTheSwitch();
  void TextIsCutAtItsBox();
  void ClipKeepsWhatItHolds();
  void TextMatchesThePainter();

private:
  // One measurer shared by every test function, so a layout may already be cached from an earlier
  // test; tests that need an empty cache build their own measurer.
  TKXTextMeasurer FMeasurer;
};

void TKXCanvasTest::LayoutWrapsWithinTheBox_data()
{
  QTest::addColumn<QString>("text");
  QTest::addColumn<double>("width");
  QTest::addColumn<int>("lines");
  QTest::addColumn<bool>("cut");
  QTest::newRow("empty") << QString() << 100.0 << 0 << false;
  QTest::newRow("short") << QStringLiteral("7") << 100.0 << 1 << false;
  QTest::newRow("two words, narrow") << QStringLiteral("alpha, beta") << 30.0 << 2 << false;
  QTest::newRow("names wrap between words") << QStringLiteral("age=young, sex=male, smoker") << 70.0 << 3 << false;
  // Width 40 at em 10 is too narrow for the alphabet, so the single line ends in an ellipsis.
  QTest::newRow("one long word is cut") << QStringLiteral("abcdefghijklmnopqrstuvwxyz") << 40.0 << 1 << true;
  QTest::newRow("a number wider than its box is cut") << QStringLiteral("1300") << 20.0 << 1 << true;
  // Expected lines are "a", the cut word alone, then "b": a cut word takes a line of its own.
  QTest::newRow("a long word among short ones") << QStringLiteral("a abcdefghijklmnopqrstuvwxyz b") << 40.0 << 3
                                                << true;
}

// Lines break between words and never inside one: a word too wide for the box is cut with an
// ellipsis on a line of its own.
void TKXCanvasTest::LayoutWrapsWithinTheBox()
{
  QFETCH(QString, text);
  QFETCH(double, width);
  QFETCH(int, lines);
  QFETCH(bool, cut);
  // Em 10 throughout, so only the width changes which lines come out.
  const TKXTextLayout &layout = FMeasurer.Layout(text, 10, width);
  QCOMPARE(int(layout.Lines.size()), lines);
  const QStringList words = text.split(' ', Qt::SkipEmptyParts);
  QStringList shown;
  bool anyCut = false;
  for (const TKXTextLine &line : layout.Lines) {
    QVERIFY(line.Width <= width + 1e-6);
    // One advance per UTF-16 unit of the line's text.
    QCOMPARE(int(line.Advances.size()), int(line.Text.size()));
    // U+2026 at the end marks a word cut to fit; the part before it must be a proper prefix of
    // some word in the text.
    if (line.Text.endsWith(QChar(0x2026))) {
      anyCut = true;
      const QString stem = line.Text.chopped(1);
      QVERIFY2(!stem.isEmpty(), qPrintable(line.Text));
      QVERIFY2(std::any_of(words.begin(), words.end(),
                           [&](const QString &AWord) { return AWord.size() > stem.size() && AWord.startsWith(stem); }),
               qPrintable(line.Text));
      // A cut line stands as "*" in the list, so the word-by-word check below only runs when
      // nothing was cut.
      shown << QStringLiteral("*");
    } else {
      shown << line.Text.split(' ', Qt::SkipEmptyParts);
    }
  }
  QCOMPARE(anyCut, cut);
  if (!cut)
    QCOMPARE(shown, words);
  QVERIFY(layout.Size.width() <= width + 1e-6);
}

// Doubling both em and width must give the same line breaks and exactly twice the size (tolerance
// 1e-6), so layout is linear in the em and not snapped to pixels.
void TKXCanvasTest::LayoutScalesWithTheEm()
{
  const QString text = QStringLiteral("1, 2, 3, 17, 42, 99");
  const TKXTextLayout small = FMeasurer.Layout(text, 10, 30);
  const TKXTextLayout large = FMeasurer.Layout(text, 20, 60);
  QCOMPARE(large.Lines.size(), small.Lines.size());
  QVERIFY(std::abs(large.Size.width() - 2 * small.Size.width()) < 1e-6);
  QVERIFY(std::abs(large.Size.height() - 2 * small.Size.height()) < 1e-6);
}

void TKXCanvasTest::LayoutsOfAPassStayValid()
{
  // Passes of more layouts than the cache keeps, each growing the table several times: every
  // layout handed out in a pass must stay readable until the next one starts.
  TKXTextMeasurer measurer(16);
  for (int pass = 0; pass < 3; ++pass) {
    // Reserve happens before the pass so that the 300 layouts handed out stay valid together, even
    // though the measurer was built with 16.
    measurer.Reserve(300);
    std::vector<const TKXTextLayout *> layouts;
    for (int i = 0; i < 300; ++i)
      layouts.push_back(&measurer.Layout(QString::number(pass * 1000 + i), 10, 100));
    for (int i = 0; i < 300; ++i) {
      QCOMPARE(layouts[size_t(i)]->Lines.size(), size_t(1));
      QCOMPARE(layouts[size_t(i)]->Lines[0].Text, QString::number(pass * 1000 + i));
    }
  }
}

// Find never lays anything out: it answers only for the exact text, em and width that Layout was
// called with.
void TKXCanvasTest::FindGivesOnlyWhatWasLaidOut()
{
  TKXTextMeasurer measurer;
  const QString text = QStringLiteral("12");
  QCOMPARE(measurer.Find(text, 10, 100), nullptr);
  const TKXTextLayout &layout = measurer.Layout(text, 10, 100);
  QCOMPARE(measurer.Find(text, 10, 100), &layout);
  QCOMPARE(measurer.Find(text, 10, 99), nullptr);
  QCOMPARE(measurer.Find(text, 11, 100), nullptr);
  QCOMPARE(measurer.Find(QStringLiteral("13"), 10, 100), nullptr);
}

void TKXCanvasTest::MeasuredAndStoredIsWhatLayoutGives()
{
  TKXTextMeasurer measurer;
  const QString text = QStringLiteral("alpha, beta, gamma");
  // Measure's result is handed to Store, and the stored layout is then what both Find and Layout
  // return.
  const TKXTextLayout &stored = measurer.Store(text, 10, 40, measurer.Measure(text, 10, 40));
  QCOMPARE(measurer.Find(text, 10, 40), &stored);
  QCOMPARE(&measurer.Layout(text, 10, 40), &stored);
  // A fresh measurer lays out the same text so the stored result can be compared against an
  // independent layout.
  TKXTextMeasurer other;
  const TKXTextLayout &laidOut = other.Layout(text, 10, 40);
  QCOMPARE(stored.Size, laidOut.Size);
  QCOMPARE(stored.Lines.size(), laidOut.Lines.size());
  for (size_t i = 0; i < stored.Lines.size(); ++i) {
    QCOMPARE(stored.Lines[i].Text, laidOut.Lines[i].Text);
    QCOMPARE(stored.Lines[i].Advances, laidOut.Lines[i].Advances);
  }
}

void TKXCanvasTest::TransformMapsWorldToDevice()
{
  TKXRecordingCanvas canvas(QSize(100, 100));
  // The mapping is device = zoom × (world + shift). With x zoom 2 and shift 10, world x 0 becomes
  // 20 and x 5 becomes 30. With y zoom 4 and shift −5, world y 5 becomes 0 and y 10 becomes 20.
  canvas.SetTransform(2, 4, 10, -5);
  canvas.DrawLine({0xff000000, 1.5}, QPointF(0, 5), QPointF(5, 10));
  canvas.FillRect(0xffff0000, {0xff000000, 1}, QRectF(1, 6, 2, 3));
  QCOMPARE(canvas.Items().size(), size_t(2));
  const auto &line = canvas.Items()[0];
  QCOMPARE(line.Rect.topLeft(), QPointF(20, 0));
  QCOMPARE(line.Rect.bottomRight(), QPointF(30, 20));
  // The pen width is scaled too: 1.5 becomes 3.
  QCOMPARE(line.Pen.Width, 3.0);
  // The rectangle (1, 6, 2, 3) maps to x 2×11 = 22, y 4×1 = 4, width 4, height 12.
  QCOMPARE(canvas.Items()[1].Rect, QRectF(22, 4, 4, 12));
  // VisibleWorld inverts the mapping over the 100×100 device: x runs from −10 to 100/2 − 10 = 40
  // and y from 5 to 100/4 + 5 = 30.
  QCOMPARE(canvas.VisibleWorld(), QRectF(-10, 5, 50, 25));
  // A transform that is not finite (a zoom of 0 shifted by its inverse) paints nothing.
  canvas.SetTransform(0, 0, qInf(), qInf());
  canvas.DrawLine({0xff000000, 1}, QPointF(0, 5), QPointF(5, 10));
  canvas.FillRect(0xffff0000, {0xff000000, 1}, QRectF(1, 6, 2, 3));
  canvas.DrawText(FMeasurer.Layout(QStringLiteral("x"), 10, 10), QRectF(0, 0, 10, 10), 0xff000000);
  // Still two items: the line, rectangle and text drawn under the infinite transform recorded
  // nothing.
  QCOMPARE(canvas.Items().size(), size_t(2));
}

void TKXCanvasTest::PainterDrawsWhereTheTransformSays()
{
  QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
  TKXPainterCanvas canvas(&image);
  canvas.Begin();
  // Zoom 2 with shift 5, so world (5, 5, 10, 10) covers device 20..40 and world y 30 becomes
  // device y 70.
  canvas.SetTransform(2, 2, 5, 5);
  canvas.Clear(0xffffffff);
  canvas.FillRect(0xffff0000, {0xff000000, 0.5}, QRectF(5, 5, 10, 10)); // device 20..40
  canvas.DrawLine({0xff0000ff, 2}, QPointF(0, 30), QPointF(40, 30));    // device y 70, 4 px wide
  canvas.End();
  QCOMPARE(image.pixel(30, 30), 0xffff0000u);
  QCOMPARE(image.pixel(50, 70), 0xff0000ffu);
  // Row 75 lies outside the 4 px line centred on y 70, so it stays white.
  QCOMPARE(image.pixel(50, 75), 0xffffffffu);
  QCOMPARE(image.pixel(5, 5), 0xffffffffu);
}

void TKXCanvasTest::AntiAliasingFollowsTheSwitch()
{
  for (bool aa : {false, true}) {
    QImage image(60, 60, QImage::Format_ARGB32_Premultiplied);
    TKXPainterCanvas canvas(&image);
    canvas.Begin();
    canvas.Clear(0xffffffff);
    canvas.SetAntiAliased(aa);
    canvas.DrawLine({0xff000000, 1}, QPointF(3, 5), QPointF(55, 31));
    canvas.End();
    bool grey = false;
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 60; ++x) {
        const int v = qRed(image.pixel(x, y));
        // A grey pixel is one whose red channel falls strictly between 40 and 215. A diagonal
        // one-pixel line produces such pixels only when anti-aliased; otherwise every pixel is
        // black or white.
        grey = grey || (v > 40 && v < 215);
      }
    QCOMPARE(grey, aa);
  }
}

void TKXCanvasTest::TextIsCutAtItsBox()
{
  // Small text goes through the glyph cache, large text through line images: both are cut.
  const struct {
    double Em;
    const char *Text;
    double Height;
  } rows[] = {{20, "MMMM MMMM MMMM MMMM", 12}, {100, "MMM", 60}};
  for (const auto &row : rows) {
    const double em = row.Em;
    QImage image(200, 100, QImage::Format_ARGB32_Premultiplied);
    TKXPainterCanvas canvas(&image);
    canvas.Begin();
    canvas.Clear(0xffffffff);
    const QRectF box(50, 20, 100, row.Height);
    canvas.DrawText(FMeasurer.Layout(QString::fromLatin1(row.Text), em, 100), box, 0xff000000);
    canvas.End();
    int inside = 0;
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 200; ++x) {
        const bool ink = qRed(image.pixel(x, y)) < 128;
        // Ink is allowed up to one pixel outside the box. Any ink farther out fails the row.
        if (ink && !box.adjusted(-1, -1, 1, 1).contains(QPointF(x, y)))
          QFAIL(qPrintable(QStringLiteral("em %1: ink outside the box at %2, %3").arg(em).arg(x).arg(y)));
        inside += ink;
      }
    // Requiring more than 50 inked pixels inside shows the text was drawn, not just clipped away
    // entirely.
    QVERIFY(inside > 50);
  }
}

// Within a clip the pixels are those of the whole drawing; beyond it nothing is drawn; and a
// painter lent to the canvas keeps its own clip.
void TKXCanvasTest::ClipKeepsWhatItHolds()
{
  const QRectF clip(10.3, 12.6, 23.1, 17.2); // world units; device is twice that
  // The same drawing is done three ways: unclipped, clipped on a canvas that owns its painter, and
  // clipped on a canvas given an already-clipped painter.
  auto draw = [&](IKXCanvas &ACanvas, bool AClip) {
    ACanvas.SetTransform(2, 2, 0, 0);
    ACanvas.Clear(0xffffffff);
    ACanvas.SetAntiAliased(true);
    if (AClip)
      ACanvas.ClipTo(clip);
    ACanvas.FillRect(0xffffc6cf, {0xff000000, 1.0}, QRectF(5.25, 7.7, 20.35, 14.45));
    ACanvas.DrawText(FMeasurer.Layout(QStringLiteral("42"), 8, 30), QRectF(14.2, 15.1, 30, 12), 0xff000000);
    if (AClip)
      ACanvas.ClipOff();
    ACanvas.FillRect(0xff0000ff, {0xff000000, 1.0}, QRectF(1, 1, 3, 3)); // after the clip: anywhere
  };
  QImage whole(100, 80, QImage::Format_ARGB32_Premultiplied);
  TKXPainterCanvas wholeCanvas(&whole);
  wholeCanvas.Begin();
  draw(wholeCanvas, false);
  wholeCanvas.End();
  // The clip in device pixels, widened to whole pixels: (20.6, 25.2, 46.2, 34.4) becomes QRect(20,
  // 25, 47, 35), rows 25..59. Pixels the clip only partly covers must still match the unclipped
  // drawing exactly.
  const QRect held = QRectF(clip.x() * 2, clip.y() * 2, clip.width() * 2, clip.height() * 2).toAlignedRect();
  // Device area of the blue square drawn after ClipOff: world (1, 1, 3, 3) at zoom 2 lies inside
  // 0..10.
  const QRect after(0, 0, 10, 10);

  QImage own(whole.size(), whole.format());
  TKXPainterCanvas ownCanvas(&own);
  ownCanvas.Begin();
  draw(ownCanvas, true);
  ownCanvas.End();
  // A lent painter whose own clip cuts the picture at x = 40.
  QImage lent(whole.size(), whole.format());
  lent.fill(Qt::white);
  QPainter painter(&lent);
  painter.setClipRect(QRect(0, 0, 40, 80));
  TKXPainterCanvas lentCanvas(&painter);
  lentCanvas.Begin();
  draw(lentCanvas, true);
  lentCanvas.End();
  // A second Begin/End on the same lent painter: the green band, device y 73..83, must still be
  // cut at x 40. This shows the canvas's ClipTo, ClipOff and End left the painter's own clip in
  // place.
  lentCanvas.Begin();
  lentCanvas.FillRect(0xff00ff00, {0xff00ff00, 1.0}, QRectF(0, 36.5, 50, 5)); // cut at x = 40 still
  lentCanvas.End();
  painter.end();

  int inked = 0;
  for (int y = 0; y < whole.height(); ++y)
    for (int x = 0; x < whole.width(); ++x) {
      const QPoint p(x, y);
      const QRgb white = 0xffffffff;
      const QRgb expected = held.contains(p) || after.contains(p) ? whole.pixel(p) : white;
      QCOMPARE(own.pixel(p), expected);
      // Rows below 60 cover the held area; rows from 74 on lie inside the green band. The rows in
      // between are not compared on the lent image.
      if (y < 60)
        QCOMPARE(lent.pixel(p), x < 40 ? expected : white);
      else if (y >= 74)
        QCOMPARE(lent.pixel(p), x < 40 ? 0xff00ff00u : white);
      inked += held.contains(p) && expected != white;
    }
  // More than 100 inked pixels inside the clip make sure the comparison covers real drawing, not
  // just a white background.
  QVERIFY(inked > 100);
}

// Text drawn by the canvas (shaped once and kept) gives the painter's own drawText pixels, at
// places anywhere between pixels, on and off the device, in every script.
void TKXCanvasTest::TextMatchesThePainter()
{
  const QString texts[] = {QStringLiteral("8124"),
                           QStringLiteral("AVA Wy, To."),
                           QStringLiteral("obj12, obj7"),
                           QString::fromUtf8("\u05e9\u05dc\u05d5\u05dd 12"),
                           QString::fromUtf8("caf\u00e9 \u4e2d\u6587"),
                           QString::fromUtf8("a\u0301b")};
  QImage drawn(160, 90, QImage::Format_ARGB32_Premultiplied), expected(drawn.size(), drawn.format());
  QImage white(drawn.size(), drawn.format());
  white.fill(Qt::white);
  TKXPainterCanvas canvas(&drawn);
  canvas.Begin();
  int inked = 0;
  for (int k = 0; k < 120; ++k) {
    const QString &text = texts[k % std::size(texts)];
    // The em cycles through 6 + 5.3 × (0..10), that is from 6 up to 59.
    const double em = 6 + k % 11 * 5.3;
    // Each centre wraps into x −20..180 and y −10..100, so some texts start off the 160×90 image
    // or overrun its edges.
    const QPointF centre(-20 + k * 1.618 * 97 / 64 - std::floor(k * 1.618 * 97 / 64 / 200) * 200,
                         -10 + k * 0.7071 * 61 / 64 - std::floor(k * 0.7071 * 61 / 64 / 110) * 110);
    const TKXTextLayout &layout = FMeasurer.Layout(text, em, 1000);
    // A 1000×400 box centred on the point; at width 1000 every sample text lays out on one line.
    const QRectF box(centre - QPointF(500, 200), QSizeF(1000, 400));
    canvas.Clear(0xffffffff);
    canvas.DrawText(layout, box, 0xff000000);
    expected.fill(Qt::white);
    QPainter painter(&expected);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QFont font = TKXTextMeasurer::BaseFont();
    // The em is in pixels, so the point size is em × 72 / dpi; for example, em 12 at 96 dpi gives
    // 9 pt.
    font.setPointSizeF(em * 72.0 / expected.logicalDpiY());
    painter.setFont(font);
    painter.setPen(Qt::black);
    const TKXTextLine &line = layout.Lines.front();
    // Text is centred in its box, so the line starts at centre minus half the layout size, offset
    // by the line's Left and Baseline.
    const QPointF origin = centre - QPointF(layout.Size.width() / 2, layout.Size.height() / 2) +
                           QPointF(line.Left, line.Baseline);
    // The reference is drawn at the origin rounded down to a multiple of 1/64 pixel. Exact
    // equality below therefore requires the canvas to place its text on that same grid.
    painter.drawText(QPointF(std::floor(origin.x() * 64) / 64, std::floor(origin.y() * 64) / 64), line.Text);
    painter.end();
    QVERIFY2(
        drawn == expected,
        qPrintable(QStringLiteral("%1 at %2, %3, em %4").arg(text).arg(centre.x()).arg(centre.y()).arg(em)));
    // Counts samples that left any ink on the image; more than 60 of the 120 must.
    inked += drawn != white;
  }
  canvas.End();
  QVERIFY(inked > 60);
}

int main(int argc, char **argv)
{
  // Constructed before the application, and therefore destroyed after it.
  TTestHome home;
  QApplication app(argc, argv);
  TKXCanvasTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "tst_KXCanvas.moc"
