/*
 * Paints the IDE's small images in code. Each helper in the anonymous namespace hands a drawing
 * lambda to PaintedIcon with a 16-pixel side, and DwsIdeSmallImage maps an image index to one of
 * those pictures. Several indexes share a picture, and an index with no case yields a null icon.
 */
#include "scripting/ide/UDwsIdeImages.h"

#include "services/PaintedIcon.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// Side in pixels of every image; all coordinates below are in this 16 by 16 space.
constexpr int Size = 16;

// A white sheet with its top-right corner cut off, from (10,1) to (13,4), and three bars standing
// for text lines, the last one shorter.
QIcon Page(const QColor &AColour)
{
  return PaintedIcon(Size, [AColour](QPainter &P) {
    QPainterPath path;
    path.moveTo(3, 1);
    path.lineTo(10, 1);
    path.lineTo(13, 4);
    path.lineTo(13, 15);
    path.lineTo(3, 15);
    path.closeSubpath();
    // darker(160) divides the colour's brightness by 1.6, so the outline stays a shade of the fill
    // colour.
    P.setPen(QPen(AColour.darker(160), 1));
    P.setBrush(Qt::white);
    P.drawPath(path);
    P.fillRect(QRectF(5, 6, 6, 1.5), AColour);
    P.fillRect(QRectF(5, 9, 6, 1.5), AColour);
    P.fillRect(QRectF(5, 12, 4, 1.5), AColour);
  });
}

QIcon Folder(const QColor &AColour)
{
  return PaintedIcon(Size, [AColour](QPainter &P) {
    P.setPen(QPen(AColour.darker(160), 1));
    P.setBrush(AColour);
    // The half-pixel offsets centre the 1-pixel pen on whole pixels, so the edges draw crisp; the
    // second rectangle is the folder's tab.
    P.drawRect(QRectF(1.5, 4.5, 13, 9));
    P.drawRect(QRectF(1.5, 2.5, 5, 2));
  });
}

QIcon Disk(const QColor &AColour)
{
  return PaintedIcon(Size, [AColour](QPainter &P) {
    P.setPen(QPen(AColour.darker(170), 1));
    P.setBrush(AColour);
    P.drawRect(QRectF(1.5, 1.5, 13, 13));
    P.fillRect(QRectF(4, 2, 8, 5), Qt::white);
    P.fillRect(QRectF(5, 10, 6, 4.5), QColor(220, 220, 220));
  });
}

// A radius of 5 gives a 10-pixel dot and a radius of 2 a small one.
QIcon Dot(const QColor &AFill, const QColor &AEdge, double ARadius)
{
  return PaintedIcon(Size, [=](QPainter &P) {
    P.setPen(QPen(AEdge, 1.2));
    P.setBrush(AFill);
    P.drawEllipse(QPointF(8, 8), ARadius, ARadius);
  });
}

// Draws onto a painter it is given rather than returning an icon, so the arrow can be laid over
// another shape, as in case 15. The shaft runs from x 2 to 8 and the head ends at (14,8).
void Arrow(QPainter &P, const QColor &AColour)
{
  QPainterPath path;
  path.moveTo(2, 6);
  path.lineTo(8, 6);
  path.lineTo(8, 2.5);
  path.lineTo(14, 8);
  path.lineTo(8, 13.5);
  path.lineTo(8, 10);
  path.lineTo(2, 10);
  path.closeSubpath();
  P.setPen(QPen(AColour.darker(150), 1));
  P.setBrush(AColour);
  P.drawPath(path);
}

QIcon Triangle(const QColor &AColour, bool AFilled)
{
  return PaintedIcon(Size, [=](QPainter &P) {
    QPainterPath path;
    path.moveTo(4, 2);
    path.lineTo(13, 8);
    path.lineTo(4, 14);
    path.closeSubpath();
    P.setPen(QPen(AColour.darker(140), 1.5));
    // When not filled, only the outline shows, through a transparent brush.
    P.setBrush(AFilled ? AColour : QColor(Qt::transparent));
    P.drawPath(path);
  });
}

QIcon Step(bool AInto)
{
  return PaintedIcon(Size, [=](QPainter &P) {
    P.setPen(QPen(QColor(0, 90, 200), 1.6));
    P.setBrush(Qt::NoBrush);
    if (AInto) {
      P.drawLine(QPointF(8, 2), QPointF(8, 11));
      P.drawLine(QPointF(5, 8), QPointF(8, 11));
      P.drawLine(QPointF(11, 8), QPointF(8, 11));
    } else {
      // Angles are in sixteenths of a degree: starting at 180 degrees with a span of -180 draws
      // clockwise over the top, from the left side to the right.
      P.drawArc(QRectF(3, 3, 10, 10), 180 * 16, -180 * 16);
      P.drawLine(QPointF(13, 8), QPointF(11, 6));
      P.drawLine(QPointF(13, 8), QPointF(14.5, 5.5));
    }
    // The dot under both shapes is filled in the pen colour.
    P.setBrush(QColor(0, 90, 200));
    P.drawEllipse(QPointF(8, 13.5), 1.5, 1.5);
  });
}

} // namespace

QIcon DwsIdeSmallImage(int AIndex)
{
  const QColor red(210, 30, 30);
  const QColor blue(40, 110, 220);
  switch (AIndex) {
  case 0: // open file
    return Folder(QColor(240, 200, 80));
  case 10: // open project
    return Folder(QColor(120, 200, 120));
  case 3: // exit
    return PaintedIcon(Size, [=](QPainter &P) { Arrow(P, red); });
  case 1: // close other pages
  case 2: // close page
    return PaintedIcon(Size, [](QPainter &P) {
      P.setPen(QPen(QColor(170, 40, 40), 2));
      P.drawLine(QPointF(4, 4), QPointF(12, 12));
      P.drawLine(QPointF(12, 4), QPointF(4, 12));
    });
  // Each file kind shares its picture with an action index: 7 with 26, 5 with 29, and 9 with 28.
  case 6:
    return Page(QColor(120, 120, 120));
  case 7:
  case 26:
    return Page(blue);
  case 5:
  case 29:
    return Page(QColor(220, 130, 20));
  case 9:
  case 28:
    return Page(QColor(30, 150, 60));
  case 8: // save
    return Disk(QColor(70, 110, 190));
  case 4: // save project as
    return Disk(QColor(60, 160, 80));
  case 11:
    return Triangle(QColor(30, 150, 60), false);
  case 12:
    return Dot(red, red.darker(150), 5);
  case 13:
    return Dot(QColor(60, 170, 60), QColor(30, 120, 30), 2);
  case 14:
    return Dot(QColor(235, 235, 235), red, 5);
  case 15:
    // A red breakpoint dot with a yellow arrow drawn over it.
    return PaintedIcon(Size, [=](QPainter &P) {
      P.setPen(QPen(red.darker(150), 1.2));
      P.setBrush(red);
      P.drawEllipse(QPointF(8, 8), 6, 6);
      Arrow(P, QColor(250, 250, 120));
    });
  case 16:
    return PaintedIcon(Size, [=](QPainter &P) { Arrow(P, blue); });
  case 17:
    return Step(true);
  case 18:
    return Step(false);
  case 19:
    return PaintedIcon(Size, [=](QPainter &P) {
      P.setPen(QPen(red.darker(150), 1));
      P.setBrush(red);
      P.drawEllipse(QPointF(7, 7), 4.5, 4.5);
      P.setPen(QPen(Qt::black, 1.6));
      P.drawLine(QPointF(9, 9), QPointF(15, 15));
      P.drawLine(QPointF(15, 9), QPointF(9, 15));
    });
  case 20:
    return Triangle(QColor(30, 150, 60), true);
  case 21:
    return PaintedIcon(Size, [=](QPainter &P) { Arrow(P, QColor(30, 150, 60)); });
  // Unlisted indexes, such as 22 to 25, 27, anything above 29 or below 0, give a null QIcon.
  default:
    return {};
  }
}
