/*
 * Paints every program icon in code. Helper routines draw shared shapes (a folded sheet, text
 * lines, a grid, a lattice, an LED, a plus) in the icon's own pixel coordinates, and Tool and
 * Small wrap PaintedIcon at 24 and 16 pixels. The constructor fills ilTools by enum index, paints
 * AppIcon at 32 pixels, sets three ilSmallGlyphs slots, and fills ilWindows in order. Slots it
 * does not assign stay null icons.
 */
#include "windows/damArt.h"

#include "services/PaintedIcon.h"

#include <QPainter>
#include <QPainterPath>

namespace {

const QColor Ink(40, 50, 70);
const QColor Paper(250, 250, 252);
const QColor Blue(50, 100, 190);

// A page with its top-right corner folded, drawn with the Ink outline and the given fill.
void Sheet(QPainter &p, QRectF ARect, const QColor &AFill = Paper)
{
  QPainterPath path;
  // The fold is 30% of the width. For a width of 11 it is 3.3, so the outline cuts from (right -
  // 3.3, top) to (right, top + 3.3).
  const double fold = ARect.width() * 0.3;
  path.moveTo(ARect.topLeft());
  path.lineTo(ARect.right() - fold, ARect.top());
  path.lineTo(ARect.right(), ARect.top() + fold);
  path.lineTo(ARect.bottomRight());
  path.lineTo(ARect.bottomLeft());
  path.closeSubpath();
  p.setPen(QPen(Ink, 1));
  p.setBrush(AFill);
  p.drawPath(path);
}

void TextLines(QPainter &p, double AX, double AY, double AW, int ACount, double AStep,
               const QColor &AColour = Ink)
{
  for (int i = 0; i < ACount; ++i)
    p.fillRect(QRectF(AX, AY + i * AStep, i == ACount - 1 ? AW * 0.6 : AW, 1.2), AColour);
}

// Draws a filled outline, then ARows - 1 and ACols - 1 evenly spaced inner lines. Three rows over
// a height of 15 put lines at top + 5 and top + 10.
void Grid(QPainter &p, QRectF ARect, int ARows, int ACols)
{
  p.setPen(QPen(Ink, 1));
  p.setBrush(Paper);
  p.drawRect(ARect);
  for (int r = 1; r < ARows; ++r) {
    const double y = ARect.top() + ARect.height() * r / ARows;
    p.drawLine(QPointF(ARect.left(), y), QPointF(ARect.right(), y));
  }
  for (int c = 1; c < ACols; ++c) {
    const double x = ARect.left() + ARect.width() * c / ACols;
    p.drawLine(QPointF(x, ARect.top()), QPointF(x, ARect.bottom()));
  }
}

void Lattice(QPainter &p, double AScale)
{
  // Four nodes form a diamond in a 16-unit frame. AScale 0.75 shrinks it to about 12 pixels inside
  // a 24-pixel tool icon.
  const QPointF nodes[] = {{8, 2.5}, {3.5, 8}, {12.5, 8}, {8, 13.5}};
  p.setPen(QPen(Ink, 1));
  // The Ink pen is set before save and so outlasts restore. The Blue brush and the scale are set
  // after save and are undone by it.
  p.save();
  p.scale(AScale, AScale);
  p.drawLine(nodes[0], nodes[1]);
  p.drawLine(nodes[0], nodes[2]);
  p.drawLine(nodes[1], nodes[3]);
  p.drawLine(nodes[2], nodes[3]);
  p.setBrush(Blue);
  for (const QPointF &n : nodes)
    p.drawEllipse(n, 2, 2);
  p.restore();
}

void Led(QPainter &p, const QColor &AColour)
{
  // Centring the gradient above and left of the circle's centre (8, 8) puts the light spot
  // off-centre, with the darker colour at the rim.
  QRadialGradient glow(QPointF(6.5, 6), 7);
  glow.setColorAt(0, AColour.lighter(170));
  glow.setColorAt(1, AColour.darker(120));
  p.setPen(QPen(AColour.darker(180), 1));
  p.setBrush(glow);
  p.drawEllipse(QRectF(2.5, 2.5, 11, 11));
}

void Plus(QPainter &p, QPointF ACentre, double ASize, const QColor &AColour)
{
  // Two 2.4-thick bars of length ASize cross at ACentre.
  p.fillRect(QRectF(ACentre.x() - ASize / 2, ACentre.y() - 1.2, ASize, 2.4), AColour);
  p.fillRect(QRectF(ACentre.x() - 1.2, ACentre.y() - ASize / 2, 2.4, ASize), AColour);
}

QIcon Tool(const std::function<void(QPainter &)> &ADraw)
{
  return PaintedIcon(24, ADraw);
}
QIcon Small(const std::function<void(QPainter &)> &ADraw)
{
  return PaintedIcon(16, ADraw);
}

} // namespace

TdamArt::TdamArt()
{
  // The list is sized first so every enum index below is a valid slot.
  ilTools.resize(TIToolCount);
  ilTools[TICut] = Tool([](QPainter &p) {
    p.setPen(QPen(Ink, 1.6));
    p.drawLine(QPointF(7, 3), QPointF(15, 15));
    p.drawLine(QPointF(17, 3), QPointF(9, 15));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(190, 40, 40), 1.8));
    p.drawEllipse(QPointF(7, 18.5), 3.3, 3.3);
    p.drawEllipse(QPointF(17, 18.5), 3.3, 3.3);
  });
  ilTools[TICopy] = Tool([](QPainter &p) {
    Sheet(p, QRectF(3.5, 2.5, 11, 14));
    Sheet(p, QRectF(9.5, 7.5, 11, 14));
    TextLines(p, 11.5, 12, 6.5, 3, 2.8);
  });
  ilTools[TIPaste] = Tool([](QPainter &p) {
    p.setPen(QPen(QColor(110, 70, 30), 1));
    p.setBrush(QColor(200, 150, 90));
    p.drawRoundedRect(QRectF(3.5, 4.5, 13, 17), 1.5, 1.5);
    p.setBrush(QColor(160, 160, 170));
    p.drawRect(QRectF(7.5, 2.5, 5, 4));
    Sheet(p, QRectF(10.5, 9.5, 10, 12));
    TextLines(p, 12.5, 13.5, 6, 3, 2.6);
  });
  ilTools[TINewArtifact] = Tool([](QPainter &p) {
    Sheet(p, QRectF(4.5, 2.5, 13, 18));
    Lattice(p, 0.75);
    Plus(p, QPointF(18, 18), 8, QColor(40, 150, 60));
  });
  ilTools[TIBinCon] = Tool([](QPainter &p) {
    Grid(p, QRectF(3.5, 4.5, 17, 15), 3, 4);
    p.setPen(QPen(Blue, 1.6));
    p.drawLine(QPointF(5.5, 6.5), QPointF(8.5, 9.5));
    p.drawLine(QPointF(8.5, 6.5), QPointF(5.5, 9.5));
    p.drawLine(QPointF(14.5, 11.5), QPointF(17.5, 14.5));
    p.drawLine(QPointF(17.5, 11.5), QPointF(14.5, 14.5));
  });
  ilTools[TIQuery] = Tool([](QPainter &p) {
    p.setPen(QPen(Ink, 2));
    p.setBrush(QColor(210, 230, 250));
    p.drawEllipse(QPointF(10, 10), 6, 6);
    p.setPen(QPen(QColor(110, 70, 30), 3.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(14.5, 14.5), QPointF(20.5, 20.5));
  });
  ilTools[TIOpen] = Tool([](QPainter &p) {
    p.setPen(QPen(QColor(150, 110, 20), 1));
    p.setBrush(QColor(240, 200, 90));
    p.drawRect(QRectF(2.5, 6.5, 18, 14));
    p.drawRect(QRectF(2.5, 4.5, 7, 3));
    QPainterPath lid;
    lid.moveTo(5, 10.5);
    lid.lineTo(22.5, 10.5);
    lid.lineTo(19.5, 20.5);
    lid.lineTo(2.5, 20.5);
    lid.closeSubpath();
    p.setBrush(QColor(250, 220, 120));
    p.drawPath(lid);
  });
  ilTools[TIReport] = Tool([](QPainter &p) {
    Sheet(p, QRectF(4.5, 2.5, 15, 19));
    p.fillRect(QRectF(7, 6, 7, 2), Blue);
    TextLines(p, 7, 10.5, 10, 4, 2.7);
  });
  ilTools[TILogin] = Tool([](QPainter &p) {
    p.setPen(Qt::NoPen);
    p.setBrush(Blue);
    p.drawEllipse(QPointF(12, 8), 4.5, 4.5);
    p.drawRoundedRect(QRectF(4, 14, 16, 8), 4, 4);
  });
  ilTools[TIScript] = Tool([](QPainter &p) {
    Sheet(p, QRectF(3.5, 2.5, 17, 19));
    QFont font("Liberation Mono");
    font.setPixelSize(9);
    font.setBold(true);
    p.setFont(font);
    p.setPen(QColor(40, 120, 60));
    p.drawText(QRectF(3.5, 7, 17, 12), Qt::AlignCenter, "{ }");
  });
  ilTools[TIOptions] = Tool([](QPainter &p) {
    p.setPen(QPen(Ink, 3.2, Qt::SolidLine, Qt::RoundCap));
    // Eight teeth at 45° steps. Each is drawn inside its own save/restore, so the translations and
    // rotations do not pile up.
    for (int i = 0; i < 8; ++i) {
      p.save();
      p.translate(12, 12);
      p.rotate(i * 45);
      p.drawLine(QPointF(0, 6.5), QPointF(0, 9));
      p.restore();
    }
    p.setPen(QPen(Ink, 1));
    p.setBrush(QColor(160, 170, 185));
    p.drawEllipse(QPointF(12, 12), 7, 7);
    p.setBrush(Paper);
    p.drawEllipse(QPointF(12, 12), 2.8, 2.8);
  });
  ilTools[TIAbout] = Tool([](QPainter &p) {
    p.setPen(Qt::NoPen);
    p.setBrush(Blue);
    p.drawEllipse(QPointF(12, 12), 9.5, 9.5);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(12, 7.2), 1.7, 1.7);
    p.drawRoundedRect(QRectF(10.5, 10.5, 3, 8.5), 1, 1);
  });
  ilTools[TIExit] = Tool([](QPainter &p) {
    p.setPen(QPen(QColor(190, 40, 40), 2.4, Qt::SolidLine, Qt::RoundCap));
    // Qt arc angles are in sixteenths of a degree. Starting at 120° and spanning 300° ends at 60°,
    // which leaves a gap at the top for the line below.
    p.drawArc(QRectF(4.5, 5, 15, 15), 120 * 16, 300 * 16);
    p.drawLine(QPointF(12, 3), QPointF(12, 11));
  });
  ilTools[TITile] = Tool([](QPainter &p) { Grid(p, QRectF(3.5, 3.5, 17, 17), 2, 2); });
  ilTools[TICascade] = Tool([](QPainter &p) {
    for (int i = 0; i < 3; ++i) {
      p.setPen(QPen(Ink, 1));
      p.setBrush(Paper);
      // Each window is offset 4 pixels down and right, and later ones are drawn over earlier ones.
      // Each gets a 2.5-high blue title bar.
      const QRectF r(3.5 + i * 4, 3.5 + i * 4, 11, 9);
      p.drawRect(r);
      p.fillRect(QRectF(r.left(), r.top(), r.width(), 2.5), Blue);
    }
  });
  ilTools[TISessNew] = Tool([](QPainter &p) {
    Sheet(p, QRectF(4.5, 2.5, 13, 18), QColor(255, 250, 225));
    Plus(p, QPointF(18, 18), 8, QColor(40, 150, 60));
  });
  // This shares the Open icon, so it must come after ilTools[TIOpen] is painted.
  ilTools[TISessLoad] = ilTools[TIOpen];
  ilTools[TISessDefault] = Tool([](QPainter &p) {
    QPainterPath roof;
    roof.moveTo(2.5, 12);
    roof.lineTo(12, 3);
    roof.lineTo(21.5, 12);
    roof.closeSubpath();
    p.setPen(QPen(Ink, 1));
    p.setBrush(QColor(190, 70, 50));
    p.drawPath(roof);
    p.setBrush(QColor(255, 240, 180));
    p.drawRect(QRectF(5.5, 12, 13, 9.5));
    p.fillRect(QRectF(10, 15, 4, 6.5), Blue);
  });
  ilTools[TISessSave] = Tool([](QPainter &p) {
    p.setPen(QPen(QColor(30, 50, 100), 1));
    p.setBrush(Blue);
    p.drawRoundedRect(QRectF(3.5, 3.5, 17, 17), 2, 2);
    p.fillRect(QRectF(7, 4, 10, 6), Paper);
    p.fillRect(QRectF(7.5, 13.5, 9, 7), QColor(30, 50, 100));
  });

  // A lattice like Lattice's, but drawn at scale 2 on a rounded square with light lines and yellow
  // nodes. Its bottom node sits at 13 instead of 13.5.
  AppIcon = PaintedIcon(32, [](QPainter &p) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(40, 70, 140));
    p.drawRoundedRect(QRectF(1, 1, 30, 30), 6, 6);
    p.scale(2, 2);
    p.translate(0, 0.5);
    const QPointF nodes[] = {{8, 2.5}, {3.5, 8}, {12.5, 8}, {8, 13}};
    p.setPen(QPen(QColor(230, 235, 250), 1.2));
    p.drawLine(nodes[0], nodes[1]);
    p.drawLine(nodes[0], nodes[2]);
    p.drawLine(nodes[1], nodes[3]);
    p.drawLine(nodes[2], nodes[3]);
    p.setBrush(QColor(250, 200, 60));
    for (const QPointF &n : nodes)
      p.drawEllipse(n, 1.8, 1.8);
  });

  // The size 19 makes index 18 (SGLedBusy) valid; every slot other than the three set below stays
  // null.
  ilSmallGlyphs.resize(19);
  ilSmallGlyphs[SGSession] = Small([](QPainter &p) {
    p.setPen(QPen(Ink, 1));
    p.setBrush(QColor(255, 240, 180));
    p.drawRect(QRectF(2.5, 3.5, 11, 9));
    p.fillRect(QRectF(2.5, 3.5, 11, 2.5), QColor(200, 150, 40));
  });
  ilSmallGlyphs[SGLedIdle] = Small([](QPainter &p) { Led(p, QColor(40, 170, 60)); });
  ilSmallGlyphs[SGLedBusy] = Small([](QPainter &p) { Led(p, QColor(215, 50, 40)); });

  // Unlike the other lists, this one has no index constants, so the order of these four entries
  // sets their indices 0 to 3.
  ilWindows = {
      Small([](QPainter &p) { Grid(p, QRectF(1.5, 2.5, 13, 11), 3, 3); }),
      Small([](QPainter &p) {
        Sheet(p, QRectF(2.5, 1.5, 11, 13));
        TextLines(p, 4.5, 5, 7, 3, 2.6);
      }),
      Small([](QPainter &p) { Lattice(p, 1.0); }),
      Small([](QPainter &p) {
        p.setPen(QPen(Ink, 1));
        p.setBrush(QColor(235, 250, 235));
        p.drawRect(QRectF(1.5, 1.5, 13, 13));
        TextLines(p, 4, 4, 8.5, 4, 2.6, QColor(40, 110, 50));
      }),
  };
}
