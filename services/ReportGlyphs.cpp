/*
 * Paints the report toolbar's icons: each function hands a drawing lambda to Glyph, which passes
 * it to PaintedIcon with size 16, so all coordinates lie within 0 to 16.
 */
#include "services/ReportGlyphs.h"

#include "services/PaintedIcon.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>

#include <vector>

namespace {

QIcon Glyph(const std::function<void(QPainter &)> &ADraw)
{
  return PaintedIcon(16, ADraw);
}

} // namespace

// With a bar, the letter drops from 14 to 12 pixels and its box from 16 to 13 rows, shifted up one
// to span -1 to 12, which leaves 12.5 to 15.5 for the bar.
QIcon LetterGlyph(const QString &AText, std::function<void(QFont &)> AStyle, const QColor &ABar)
{
  return Glyph([=](QPainter &p) {
    QFont font("Liberation Serif");
    font.setPixelSize(ABar.isValid() ? 12 : 14);
    font.setBold(true);
    if (AStyle)
      AStyle(font);
    p.setFont(font);
    p.setPen(QColor(30, 30, 30));
    p.drawText(QRectF(0, ABar.isValid() ? -1 : 0, 16, ABar.isValid() ? 13 : 16), Qt::AlignCenter, AText);
    if (ABar.isValid())
      p.fillRect(QRectF(1, 12.5, 14, 3), ABar);
  });
}

QIcon LinesGlyph(std::initializer_list<std::pair<double, double>> ALines)
{
  // The array behind an initializer_list ends with the call, so the pairs are copied into a vector
  // the lambda owns.
  std::vector<std::pair<double, double>> lines(ALines);
  return Glyph([lines](QPainter &p) {
    double y = 2.5;
    for (const auto &[x, w] : lines) {
      p.fillRect(QRectF(x, y, w, 1.6), QColor(40, 40, 60));
      y += 3;
    }
  });
}

QIcon ListGlyph(bool ANumbered)
{
  return Glyph([ANumbered](QPainter &p) {
    QFont font("Liberation Sans");
    font.setPixelSize(5);
    p.setFont(font);
    for (int i = 0; i < 3; ++i) {
      // Rows sit at 2.5, 7 and 11.5; the mark takes x 0 to 5 and the text bar runs from 6 to 15.
      const double y = 2.5 + i * 4.5;
      if (ANumbered) {
        p.setPen(QColor(40, 40, 60));
        p.drawText(QRectF(0, y - 2, 5, 6), Qt::AlignCenter, QString::number(i + 1));
      } else {
        // The pen is off so the 2.4-wide disc has no outline; its middle, y+1, lines up with the
        // bar's at y+0.8.
        p.setBrush(QColor(40, 40, 60));
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRectF(1, y - 0.2, 2.4, 2.4));
      }
      p.fillRect(QRectF(6, y, 9, 1.6), QColor(40, 40, 60));
    }
  });
}

QIcon IndentGlyph(bool AIncrease)
{
  return Glyph([AIncrease](QPainter &p) {
    // Rows 0 and 3 run the full 14 wide; rows 1 and 2 start at 7, leaving x 1 to 5 for the arrow.
    for (int i = 0; i < 4; ++i)
      p.fillRect(QRectF(i == 0 || i == 3 ? 1 : 7, 2.5 + i * 3.5, i == 0 || i == 3 ? 14 : 8, 1.6),
                 QColor(40, 40, 60));
    QPainterPath arrow;
    // The triangle spans y 5.5 to 10.5, beside the two short rows at 6 and 9.5, and points right
    // to increase and left to decrease.
    if (AIncrease) {
      arrow.moveTo(1, 5.5);
      arrow.lineTo(5, 8);
      arrow.lineTo(1, 10.5);
    } else {
      arrow.moveTo(5, 5.5);
      arrow.lineTo(1, 8);
      arrow.lineTo(5, 10.5);
    }
    p.fillPath(arrow, QColor(30, 90, 200));
  });
}

QIcon TableGlyph()
{
  return Glyph([](QPainter &p) {
    p.fillRect(QRectF(1.5, 2.5, 13, 3), QColor(120, 150, 210));
    p.setPen(QPen(QColor(40, 60, 110), 1));
    p.drawRect(QRectF(1.5, 2.5, 13, 11));
    p.drawLine(QPointF(1.5, 6.2), QPointF(14.5, 6.2));
    p.drawLine(QPointF(1.5, 9.9), QPointF(14.5, 9.9));
    p.drawLine(QPointF(5.8, 2.5), QPointF(5.8, 13.5));
    p.drawLine(QPointF(10.2, 2.5), QPointF(10.2, 13.5));
  });
}

QIcon PictureGlyph()
{
  return Glyph([](QPainter &p) {
    p.fillRect(QRectF(1.5, 2.5, 13, 11), QColor(200, 225, 250));
    QPainterPath hill;
    hill.moveTo(1.5, 13.5);
    hill.lineTo(6, 7);
    hill.lineTo(9, 10.5);
    hill.lineTo(11, 8.5);
    hill.lineTo(14.5, 13.5);
    p.fillPath(hill, QColor(60, 140, 70));
    p.setBrush(QColor(250, 200, 40));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(10, 3.5, 3, 3));
    // The frame is drawn last so its outline lies over the sky, hill and sun; the brush is cleared
    // first so the frame does not fill over them.
    p.setPen(QPen(QColor(60, 70, 90), 1));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(1.5, 2.5, 13, 11));
  });
}

QIcon SaveGlyph()
{
  return Glyph([](QPainter &p) {
    p.setPen(QPen(QColor(30, 50, 100), 1));
    p.setBrush(QColor(70, 110, 190));
    p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 1.5, 1.5);
    p.fillRect(QRectF(4, 2, 8, 5), QColor(235, 240, 250));
    p.fillRect(QRectF(4.5, 9.5, 7, 5), QColor(40, 60, 110));
  });
}

QIcon TitleGlyph()
{
  return Glyph([](QPainter &p) {
    p.fillRect(QRectF(1, 1.5, 14, 4), QColor(70, 110, 190));
    p.setPen(QPen(QColor(60, 70, 90), 1));
    p.drawRect(QRectF(1.5, 1.5, 13, 13));
    QFont font("Liberation Sans");
    font.setPixelSize(8);
    font.setBold(true);
    p.setFont(font);
    p.drawText(QRectF(1.5, 5.5, 13, 9), Qt::AlignCenter, "T");
  });
}

QIcon PrintGlyph()
{
  return Glyph([](QPainter &p) {
    p.setPen(QPen(QColor(60, 70, 90), 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(4.5, 1.5, 7, 5));
    p.setBrush(QColor(150, 160, 180));
    p.drawRoundedRect(QRectF(1.5, 6.5, 13, 6), 1, 1);
    p.setBrush(Qt::white);
    p.drawRect(QRectF(4.5, 10.5, 7, 4));
  });
}
