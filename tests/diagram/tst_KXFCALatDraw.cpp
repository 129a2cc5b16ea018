/*
 * Tests a lattice diagram drawer by painting small generated lattices. The target is either a
 * recording canvas, which lists drawing calls as items of kinds such as line, rectangle, ellipse,
 * text and clear, or a QImage painter canvas whose pixels are compared. Helpers in the anonymous
 * namespace build lattices from cross tables, make a drawer with light colours and a layout, pick
 * items out of a recording and count differing pixels. Many tests paint the same drawer on a
 * cached TKXPainterCanvas and on TUncachedCanvas at one shift, so an incremental or cached picture
 * must match a plain full pass within a colour tolerance. The ChangeCases table and ChangeFixture
 * feed three data-driven tests that apply one change after a paint, after a scroll step or after
 * PreparePicture; other tests check metafile records, exported images and label text.
 */
#include "KXFCALatDraw_support.h"
#include "common/FileSizeLimit.h"
#include "common/ContextRows.h"
#include "common/TestHome.h"
#include "platform/KXRecordingCanvas.h"
#include "diagram/KXFCALatDraw.h"

#include <QGuiApplication>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <array>
#include <cmath>
#include <functional>
#include <set>

namespace {

using TItem = TKXRecordingCanvas::TItem;

// Expected colours as whole ARGB values, alpha included, since items and pixels are compared as
// complete QRgb numbers.
constexpr QRgb Black = 0xff000000;
constexpr QRgb Blue = 0xff0000ff;
constexpr QRgb Maroon = 0xff800000; // children highlight
constexpr QRgb Green = 0xff008000;  // parents highlight
constexpr QRgb Light = 0xff999999;
constexpr QRgb AttrsBk = 0xffffc6cf;
constexpr QRgb ObjsBk = 0xffd5ff93;
constexpr QRgb Floral = 0xfffffaf0;

// The contranominal scale of three objects; concepts {}, {a}, {b}, {c}, {a,b}, {a,c}, {b,c}, {a,b,c}.
std::unique_ptr<TKXLattice> Boolean3()
{
  // Row i has a '.' only at position i, so each object lacks exactly one attribute, the pattern
  // the comment above calls contranominal.
  return LatticeFromRows({".XX", "X.X", "XX."});
}

// The contranominal scale of eight: 256 concepts, up to 70 on a level, so that nodes hide one
// another, their labels and most of the edges beneath them.
std::unique_ptr<TKXLattice> Contranominal8()
{
  // Rows start full of 'X' and the loop clears the diagonal, the same pattern as Boolean3 at size
  // 8: 2^8 = 256 concepts, and the middle level holds C(8,4) = 70 of them.
  std::vector<std::string> rows(8, std::string(8, 'X'));
  for (size_t i = 0; i < rows.size(); ++i)
    rows[i][i] = '.';
  return LatticeFromRows(rows);
}

// A drawer ready to paint: light colours computed, layout done.
std::unique_ptr<TLatticeDrawer> Drawer(TKXLattice *ALattice)
{
  // Light colours are computed before any paint because the highlight tests compare against Light,
  // and the layout gives each concept the x and y that the helpers below read.
  auto drawer = std::make_unique<TLatticeDrawer>(ALattice);
  drawer->DrawOptions.CalcLightColors();
  drawer->GenLayout();
  return drawer;
}

// Matches the line's top-left to C's centre and its bottom-right to D's centre exactly, so
// direction counts: a line recorded from D to C is not found and the result is null.
const TItem *LineBetween(const TKXRecordingCanvas &ACanvas, const TKXConcept &C, const TKXConcept &D)
{
  for (const TItem &item : ACanvas.Items())
    if (item.Kind == TKXRecordingCanvas::rkLine && item.Rect.topLeft() == QPointF(C.x, C.y) &&
        item.Rect.bottomRight() == QPointF(D.x, D.y))
      return &item;
  return nullptr;
}

// The shapes drawn for one node: the items between the previous node's last text and its own.
std::vector<TItem> ShapesAround(const TKXRecordingCanvas &ACanvas, const TKXConcept &C)
{
  // Goes by containment, not by paint order: it keeps filled rectangles and ellipses whose
  // rectangle contains the point half the upper height above the node's centre. Brushes 0 and
  // opaque white are skipped. Results keep canvas order, so the first one is the earliest painted.
  std::vector<TItem> out;
  for (const TItem &item : ACanvas.Items())
    if ((item.Kind == TKXRecordingCanvas::rkRect || item.Kind == TKXRecordingCanvas::rkEllipse) &&
        item.Brush != 0 && item.Brush != 0xffffffff && item.Rect.contains(QPointF(C.x, C.y - C.uh / 2)))
      out.push_back(item);
  return out;
}

bool Finite(const TItem &AItem)
{
  // Checks both the rectangle and the origin; a NaN or infinite value in any of the six numbers
  // makes the item non-finite.
  const QRectF &r = AItem.Rect;
  return std::isfinite(r.x()) && std::isfinite(r.y()) && std::isfinite(r.width()) &&
         std::isfinite(r.height()) && std::isfinite(AItem.Origin.x()) && std::isfinite(AItem.Origin.y());
}

// The cover pairs as lines, in the order of the recursive walk from the top that enters each
// concept's lower covers at its first visit.
std::vector<std::pair<QPointF, QPointF>> WalkFromTheTop(const TKXLattice &ALattice)
{
  std::vector<std::pair<QPointF, QPointF>> out;
  std::set<const TKXConcept *> seen;
  // Depth-first from RootConcept: each cover pair is emitted while its upper end is visited, but a
  // child is entered only the first time seen.insert reports it new, so each concept's covers are
  // listed once, in walk order.
  std::function<void(const TKXConcept *)> visit = [&](const TKXConcept *C) {
    for (const TKXConcept *D : C->Children) {
      out.push_back({QPointF(C->x, C->y), QPointF(D->x, D->y)});
      if (seen.insert(D).second)
        visit(D);
    }
  };
  visit(ALattice.RootConcept());
  return out;
}

int Distance(QRgb a, QRgb b)
{
  // Sum of absolute channel differences with alpha ignored, from 0 to 765; Black against Blue
  // gives 255.
  return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b));
}

// Paints without the page cache: the plain pass that the cached one must match.
class TUncachedCanvas : public TKXPainterCanvas {
public:
  using TKXPainterCanvas::TKXPainterCanvas;
  // Reporting no feature at all keeps the drawer from using anything optional on this canvas,
  // which the class comment ties to the page cache being off.
  bool HasFeature(TFeature) const override { return false; }
};

// Pixels of two pictures of one size whose colours are further apart than ATolerance.
int CountDiffering(const QImage &a, const QImage &b, int ATolerance)
{
  // Reads b at every coordinate of a, so b must be at least as large; only distances strictly
  // above ATolerance count.
  int n = 0;
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      n += Distance(a.pixel(x, y), b.pixel(x, y)) > ATolerance;
  return n;
}

int CountRecords(const QByteArray &AData, uint32_t AType)
{
  int n = 0;
  // Walks length-prefixed records: each head holds a little-endian 32-bit type and a 32-bit size
  // that includes the 8-byte head itself, so pos += size lands on the next head. The loop runs
  // only while a whole head fits.
  for (qsizetype pos = 0; pos + 8 <= AData.size();) {
    const uint32_t type = qFromLittleEndian<uint32_t>(AData.constData() + pos);
    const uint32_t size = qFromLittleEndian<uint32_t>(AData.constData() + pos + 4);
    n += type == AType;
    // A size under 8 would not move past the head (0 would repeat the same record forever), so the
    // scan ends there after counting it.
    if (size < 8)
      break;
    pos += size;
  }
  return n;
}

} // namespace

// QTest::qExec runs these private slots, and each name_data slot fills the rows for the slot of
// that name.
class TLatticeDrawerTest : public QObject {
  Q_OBJECT

private slots:
  void EdgePens_data();
  void EdgePens();
  void EdgesFollowTheWalkFromTheTop_data();
  void EdgesFollowTheWalkFromTheTop();
  void FullNodeShapes_data();
  void FullNodeShapes();
  void SimpleNodeShapesAndHitBoxes();
  void LabelsShowTheirStyles_data();
  void LabelsShowTheirStyles();
  void LongLabelsStayWithinTheirBounds();
  void UngeneratedLatticeDrawsThePageOnly();
  void OffscreenPixels();
  void CachedPageMatchesThePlainPass();
  void EveryChangeShowsAfterAScrollStep_data();
  void EveryChangeShowsAfterAScrollStep();
  void APreparedPictureGivesWayToEveryChange_data();
  void APreparedPictureGivesWayToEveryChange();
  void NodeBoxBoundsFollowEveryChange_data();
  void NodeBoxBoundsFollowEveryChange();
  void StaleCheckFindsAnUnannouncedChange();
  void HiddenShapesLeftOutKeepThePicture_data();
  void HiddenShapesLeftOutKeepThePicture();
  void PartialRedrawMatchesAFullOne_data();
  void PartialRedrawMatchesAFullOne();
  void NonFiniteCoordinatesAreNeverPainted();
  void MetafileIsDrawnAlsoWhenDisabled();
  void MetafileReadsBack();
  void PictureAtPrintResolution();
  void PictureShowsEveryNode_data();
  void PictureShowsEveryNode();
  void LabelsAreNeverBrokenInsideAWord_data();
  void LabelsAreNeverBrokenInsideAWord();
  void NumberLabelsSharedBetweenDrawersKeepTheirOwnSize();
};

void TLatticeDrawerTest::EdgePens_data()
{
  // Each row names a cover pair of Boolean3 and the pen it must get with the given reper. Pairs
  // below the reper get Maroon at width 2, a pair from an ancestor into the reper gets Green at
  // width 2, pairs touching an outsider get Light at width 1, and with no reper a line is Black at
  // width 1.
  QTest::addColumn<int>("reper");
  QTest::addColumn<int>("from");
  QTest::addColumn<int>("to");
  QTest::addColumn<uint>("color");
  QTest::addColumn<double>("width");
  QTest::newRow("no reper") << -1 << 0 << 1 << uint(Black) << 1.0;
  QTest::newRow("reper to lower cover") << 3 << 3 << 5 << uint(Maroon) << 2.0;
  QTest::newRow("descendant to descendant") << 3 << 5 << 7 << uint(Maroon) << 2.0;
  QTest::newRow("ancestor to reper") << 3 << 0 << 3 << uint(Green) << 2.0;
  QTest::newRow("ancestor to an outsider") << 3 << 0 << 1 << uint(Light) << 1.0;
  QTest::newRow("outsider to descendant") << 3 << 1 << 5 << uint(Light) << 1.0;
}

void TLatticeDrawerTest::EdgePens()
{
  QFETCH(int, reper);
  QFETCH(int, from);
  QFETCH(int, to);
  QFETCH(uint, color);
  QFETCH(double, width);
  auto lattice = Boolean3();
  auto drawer = Drawer(lattice.get());
  // -1 clears the reper, the "no reper" row.
  drawer->SetReperVertex(reper);
  TKXRecordingCanvas canvas; // one pixel a millimetre
  drawer->DrawToCanvas(&canvas, 0, 0);
  // A missing line fails at QVERIFY before the pointer is used.
  const TItem *line = LineBetween(canvas, *lattice->Concepts[size_t(from)], *lattice->Concepts[size_t(to)]);
  QVERIFY(line);
  QCOMPARE(uint(line->Pen.Color), color);
  QCOMPARE(line->Pen.Width, width);
  // firstNode is the index of the first text item; if no text were drawn it stays -1 and the
  // ordering check fails. The 12 lines come from Boolean3's eight concepts with three covers each:
  // 8 × 3 / 2 = 12.
  int lines = 0, firstNode = -1, lastLine = -1;
  for (int i = 0; i < int(canvas.Items().size()); ++i) {
    const TItem &item = canvas.Items()[size_t(i)];
    if (item.Kind == TKXRecordingCanvas::rkLine) {
      ++lines;
      lastLine = i;
    } else if (item.Kind == TKXRecordingCanvas::rkText && firstNode < 0) {
      firstNode = i;
    }
  }
  QCOMPARE(lines, 12);           // every cover pair once
  QVERIFY(lastLine < firstNode); // edges before nodes
}

void TLatticeDrawerTest::EdgesFollowTheWalkFromTheTop_data()
{
  // rebuilt loads Boolean3's context into the painted lattice and generates it again; shuffled
  // swaps two concept pointers so vector slots no longer follow generation order.
  QTest::addColumn<bool>("rebuilt");
  QTest::addColumn<bool>("shuffled");
  QTest::newRow("as generated") << false << false;
  QTest::newRow("lattice generated anew after a paint") << true << false;
  QTest::newRow("indices not positions") << false << true;
}

void TLatticeDrawerTest::EdgesFollowTheWalkFromTheTop()
{
  QFETCH(bool, rebuilt);
  QFETCH(bool, shuffled);
  auto lattice = Contranominal8();
  // Only the slots swap; each concept keeps its position and covers, so the drawing order has to
  // come from the covers, not from the Concepts vector.
  if (shuffled)
    std::swap(lattice->Concepts[1], lattice->Concepts[200]);
  auto drawer = Drawer(lattice.get());
  TKXRecordingCanvas canvas;
  if (rebuilt) {
    drawer->DrawToCanvas(&canvas, 0, 0);
    auto other = Boolean3();
    // The drawer keeps the same lattice pointer, so the next paint must use the new 8 concepts and
    // 12 covers and no edge of the 256-concept lattice drawn before.
    lattice->LoadAsContext(other->InitialContext());
    lattice->Generate();
    // Reset empties the recording so that only the second paint is compared.
    canvas.Reset();
  }
  drawer->DrawToCanvas(&canvas, 0, 0);
  std::vector<std::pair<QPointF, QPointF>> lines;
  for (const TItem &item : canvas.Items())
    if (item.Kind == TKXRecordingCanvas::rkLine)
      lines.push_back({item.Rect.topLeft(), item.Rect.bottomRight()});
  const auto expected = WalkFromTheTop(*lattice);
  // Each of the 256 concepts of the 8-cube has 8 covers in all: 256 × 8 / 2 = 1024 lines.
  QCOMPARE(lines.size(), rebuilt ? size_t(12) : size_t(1024));
  // Vector equality, so edges must come in exactly the walk's order, not merely as the same set.
  QVERIFY(lines == expected);
}

void TLatticeDrawerTest::FullNodeShapes_data()
{
  QTest::addColumn<int>("selected");
  QTest::addColumn<int>("reper");
  QTest::addColumn<int>("node");
  QTest::addColumn<QList<uint>>("pens"); // outline colours of the node's upper-half shapes
  QTest::addColumn<double>("grow");      // how far the upper box reaches beyond the node's extent
  QTest::newRow("plain") << -1 << -1 << 2 << QList<uint>{Black} << 0.0;
  // The selected row grows the outer box by 2 mm sideways and, through the check below, 2 mm
  // upward. The reper row gets two outlines, Green painted first, grown 1 mm sideways and 2 mm up.
  QTest::newRow("selected") << 2 << -1 << 2 << QList<uint>{Blue} << 2.0;
  QTest::newRow("reper") << -1 << 2 << 2 << QList<uint>{Green, Maroon} << 1.0;
  QTest::newRow("ancestor") << -1 << 2 << 0 << QList<uint>{Green} << 0.0;
  QTest::newRow("descendant") << -1 << 2 << 4 << QList<uint>{Maroon} << 0.0;
  QTest::newRow("outside") << -1 << 2 << 1 << QList<uint>{Light} << 0.0;
}

void TLatticeDrawerTest::FullNodeShapes()
{
  QFETCH(int, selected);
  QFETCH(int, reper);
  QFETCH(int, node);
  QFETCH(QList<uint>, pens);
  QFETCH(double, grow);
  auto lattice = Boolean3();
  auto drawer = Drawer(lattice.get());
  drawer->SetSelectedVertex(selected);
  drawer->SetReperVertex(reper);
  TKXRecordingCanvas canvas;
  drawer->DrawToCanvas(&canvas, 0, 0);
  // The paint has given the node nonzero extents, so the probe point half the upper height above
  // its centre lies inside the upper box.
  const TKXConcept &c = *lattice->Concepts[size_t(node)];
  QVERIFY(c.w > 3 && c.uh >= 8 && c.lh >= 8);
  QList<uint> got;
  for (const TItem &item : ShapesAround(canvas, c)) {
    QCOMPARE(item.Kind, TKXRecordingCanvas::rkRect);
    // Whatever the highlight, each upper-half shape keeps the upper label background; only its pen
    // changes.
    QCOMPARE(item.Brush, AttrsBk);
    got.append(item.Pen.Color);
  }
  QCOMPARE(got, pens);
  // Each row expects at least one pen, so after the list compare passes front() has an element:
  // the first painted, outermost box.
  const TItem outer = ShapesAround(canvas, c).front();
  // With c.x = 50, w = 10 and the selected row's grow of 2, left is 50 - 10 - 2 = 38 and top is y
  // - uh - 2.
  QCOMPARE(outer.Rect.top(), double(c.y) - double(c.uh) - (grow > 0 ? 2 : 0));
  QCOMPARE(outer.Rect.left(), double(c.x) - double(c.w) - grow);
  // Only the selected node's outline is 2 wide; the reper's double outline stays at 1.
  QCOMPARE(outer.Pen.Width, selected == node ? 2.0 : 1.0);
}

void TLatticeDrawerTest::SimpleNodeShapesAndHitBoxes()
{
  auto lattice = Boolean3();
  auto drawer = Drawer(lattice.get());
  drawer->DrawOptions.FIsSimpleDraw = true;
  drawer->SetSelectedVertex(1);
  drawer->SetReperVertex(2);
  TKXRecordingCanvas canvas;
  drawer->DrawToCanvas(&canvas, 0, 0);
  struct TRow {
    int Node;
    float Half;
    QList<uint> Pens;
  };
  // Half is the circle's radius in millimetres, and w, uh and lh all equal it: 8 for the selected
  // and reper nodes, 7 for the rest. Circles are ellipses filled Floral.
  const TRow rows[] = {
      {1, 8, {Blue}}, {2, 8, {Green, Maroon}}, {0, 7, {Green}}, {6, 7, {Maroon}}, {3, 7, {Black}}};
  for (const TRow &row : rows) {
    const TKXConcept &c = *lattice->Concepts[size_t(row.Node)];
    QCOMPARE(c.w, row.Half);
    QCOMPARE(c.uh, row.Half);
    QCOMPARE(c.lh, row.Half);
    QList<uint> pens;
    for (const TItem &item : ShapesAround(canvas, c)) {
      QCOMPARE(item.Kind, TKXRecordingCanvas::rkEllipse);
      QCOMPARE(item.Brush, Floral);
      pens.append(item.Pen.Color);
    }
    QCOMPARE(pens, row.Pens);
    // The hit box reaches exactly Half millimetres from the centre (pixels are millimetres here).
    const int edge = int(std::ceil(double(c.x) + row.Half)), cy = int(std::lround(c.y));
    QCOMPARE(drawer->VertexUnderMouse(edge - 1, cy), row.Node);
    QVERIFY(drawer->VertexUnderMouse(edge, cy) != row.Node);
  }
  // In circle mode each node carries Index + 1 as text, so Boolean3's eight concepts must yield an
  // "8".
  bool numbered = false;
  for (const TItem &item : canvas.Items())
    numbered = numbered || (item.Kind == TKXRecordingCanvas::rkText && item.Text == QLatin1String("8"));
  QVERIFY(numbered);
}

void TLatticeDrawerTest::LabelsShowTheirStyles_data()
{
  QTest::addColumn<int>("upper");
  QTest::addColumn<int>("lower");
  QTest::addColumn<bool>("simple");
  QTest::newRow("counts") << int(LNR_Count) << int(LNR_Count) << false;
  QTest::newRow("new counts") << int(LNR_NewCount) << int(LNR_NewCount) << false;
  QTest::newRow("count over new names") << int(LNR_Count) << int(LNR_NewNames) << false;
  QTest::newRow("indices over new count") << int(LNR_Indices) << int(LNR_NewCount) << false;
  QTest::newRow("new indices over new names") << int(LNR_NewIndices) << int(LNR_NewNames) << false;
  QTest::newRow("circles") << int(LNR_Count) << int(LNR_Count) << true;
}

// Every label shows its style's text, when its layout is measured first and when it is cached.
void TLatticeDrawerTest::LabelsShowTheirStyles()
{
  QFETCH(int, upper);
  QFETCH(int, lower);
  QFETCH(bool, simple);
  auto lattice = Boolean3();
  auto drawer = Drawer(lattice.get());
  drawer->DrawOptions.FNormalNodeAttrsRepr = TLatticeNodeRepr(upper);
  drawer->DrawOptions.FNormalNodeObjsRepr = TLatticeNodeRepr(lower);
  drawer->DrawOptions.FIsSimpleDraw = simple;
  QStringList expected;
  // ConceptLabelTexts gives the text each style should show; empty labels draw nothing and are
  // removed, and sorting makes the compare independent of paint order.
  for (const auto &c : lattice->Concepts) {
    QString upperText, lowerText;
    ConceptLabelTexts(*c, TLatticeNodeRepr(upper), TLatticeNodeRepr(lower), upperText, lowerText);
    if (simple)
      expected << QString::number(c->Index + 1);
    else
      expected << upperText << lowerText;
  }
  expected.removeAll(QString());
  expected.sort();
  // A fresh recording each pass keeps the items of the first, measuring paint apart from those of
  // the second.
  for (int pass = 0; pass < 2; ++pass) {
    TKXRecordingCanvas canvas;
    drawer->DrawToCanvas(&canvas, 0, 0);
    QStringList drawn;
    for (const TItem &item : canvas.Items())
      if (item.Kind == TKXRecordingCanvas::rkText)
        drawn << item.Text;
    drawn.sort();
    QCOMPARE(drawn, expected);
  }
}

void TLatticeDrawerTest::LongLabelsStayWithinTheirBounds()
{
  // One object with 80 attributes, so a single concept carries a very long name label.
  auto lattice = LatticeFromRows({std::string(80, 'X')});
  auto drawer = Drawer(lattice.get());
  drawer->DrawOptions.FNormalNodeAttrsRepr = LNR_Names;
  TKXRecordingCanvas canvas;
  drawer->DrawToCanvas(&canvas, 0, 0);
  const TKXConcept &c = *lattice->Concepts[0];
  // w is the box's half-width (left edge is x - w), held between 10 and 19 mm, so the names wrap
  // instead of widening the box. uh is exactly 277 / 4 = 69.25 mm, a quarter of the page height.
  QVERIFY(c.w > 10);
  QVERIFY(c.w <= 19.0f);
  QCOMPARE(c.uh, 277.0f / 4);
  QVERIFY(c.lh > 8 && c.lh < 20); // one line of the count
  int lines = 0;
  for (const TItem &item : canvas.Items())
    lines += item.Kind == TKXRecordingCanvas::rkText;
  // More than four text items shows that the names were split over several lines.
  QVERIFY(lines > 4);
}

void TLatticeDrawerTest::UngeneratedLatticeDrawsThePageOnly()
{
  // A lattice never generated has no concepts; the paint still clears and draws the 190 × 277 mm
  // page frame in grey, two items in all.
  TKXLattice lattice;
  TLatticeDrawer drawer(&lattice);
  TKXRecordingCanvas canvas;
  drawer.DrawToCanvas(&canvas, 0, 0);
  QCOMPARE(canvas.Items().size(), size_t(2));
  QCOMPARE(canvas.Items()[0].Kind, TKXRecordingCanvas::rkClear);
  QCOMPARE(canvas.Items()[1].Rect, QRectF(0, 0, 190, 277));
  QCOMPARE(canvas.Items()[1].Pen.Color, 0xff808080u);
}

void TLatticeDrawerTest::OffscreenPixels()
{
  auto lattice = Boolean3();
  auto drawer = Drawer(lattice.get());
  drawer->DrawOptions.FIsAntiAliased = true;
  // At 96 dpi, 800 × 1100 pixels cover about 211.7 × 291 mm, enough for the whole page.
  QImage image(800, 1100, QImage::Format_ARGB32_Premultiplied);
  image.setDotsPerMeterX(3780); // 96 dots per inch
  image.setDotsPerMeterY(3780);
  TKXPainterCanvas canvas(&image);
  drawer->DrawToCanvas(&canvas, 0, 0);
  // An environment variable naming a folder makes the test keep the picture for inspection.
  if (const QByteArray keep = qgetenv("BAXEL_KEEP_PICTURES"); !keep.isEmpty())
    image.save(QString::fromLocal8Bit(keep) + "/diagram_screen.png");
  // k converts millimetres to pixels at 96 dpi, about 3.78, so 185 mm lands on pixel 699.
  const double k = 96 / 25.4;
  auto at = [&](double xmm, double ymm) { return image.pixel(int(xmm * k), int(ymm * k)); };
  const TKXConcept &top = *lattice->Concepts[0], &a = *lattice->Concepts[1];
  // Away from every text: the page, the frame, the middle of an edge and box corners.
  QCOMPARE(at(185, 5), 0xffffffffu);
  // Pixel (378, 0) lies on the frame's top line; 60 leaves room for anti-aliased grey.
  QVERIFY(Distance(image.pixel(int(100 * k), 0), 0xff808080) < 60);
  // Midway along the edge from the top to concept 1; 150 allows for an anti-aliased thin line.
  const double mx = (top.x + a.x) / 2, my = (top.y + a.y) / 2;
  QVERIFY2(Distance(at(mx, my), Black) < 150, qPrintable(QString::number(at(mx, my), 16)));
  // One millimetre inside the upper box's top-left corner.
  QCOMPARE(at(a.x - a.w + 1, a.y - a.uh + 1), AttrsBk);
  // 1.5 mm inside the lower box's bottom-right corner.
  QCOMPARE(at(a.x + a.w - 1.5, a.y + a.lh - 1.5), ObjsBk);
  // 3 mm left of the box on its centre row: page white, outside any box.
  QCOMPARE(at(a.x - a.w - 3, a.y - 1), 0xffffffffu);
}

void TLatticeDrawerTest::CachedPageMatchesThePlainPass()
{
  auto lattice = Boolean3();
  auto drawer = Drawer(lattice.get());
  drawer->DrawOptions.FIsAntiAliased = true;
  drawer->SetReperVertex(3);
  // Same size and format, so CountDiffering compares the two pictures pixel by pixel.
  QImage cached(300, 200, QImage::Format_ARGB32_Premultiplied), plain(cached.size(), cached.format());
  TKXPainterCanvas cachedCanvas(&cached);
  TUncachedCanvas plainCanvas(&plain);
  // Fewer than 20 pixels may differ by more than 30, which allows for rounding between the cached
  // and plain paths.
  auto differing = [&] { return CountDiffering(cached, plain, 30); };
  // From the origin, then a scroll of 5 and 10 pixels between the second and third shifts, then a
  // jump far down the page.
  const QPoint shifts[] = {{0, 0}, {-120, -300}, {-125, -310}, {-400, -700}};
  for (QPoint shift : shifts) {
    drawer->DrawToCanvas(&cachedCanvas, shift.x(), shift.y());
    drawer->DrawToCanvas(&plainCanvas, shift.x(), shift.y());
    QVERIFY2(differing() < 20,
             qPrintable(QStringLiteral("shift %1, %2: %3").arg(shift.x()).arg(shift.y()).arg(differing())));
  }
  // Changes are seen at the next paint; the cache draws only the places that changed, which
  // must give the same picture.
  const std::function<void()> changes[] = {
      [&] {
        // The drawer does not see this direct write until PictureChanged announces it.
        lattice->Concepts[3]->x -= 20;
        drawer->PictureChanged();
      },
      [&] { drawer->SetSelectedVertex(6); },
      [&] { drawer->SetReperVertex(-1); },
      [&] { drawer->SetSelectedVertex(1); },
  };
  // Each change builds on the ones before; both canvases paint at the same shift, so only the way
  // of painting differs.
  for (const auto &change : changes) {
    change();
    drawer->DrawToCanvas(&cachedCanvas, -120, -300);
    drawer->DrawToCanvas(&plainCanvas, -120, -300);
    QVERIFY2(differing() < 20, qPrintable(QString::number(differing())));
  }
}

namespace {

using TChange = std::function<void(TLatticeDrawer &, TKXLattice &)>;

// One data row: its tag and the change it makes to a drawer and its lattice.
struct TChangeCase {
  const char *Name;
  TChange Change;
};

// Every kind of change of what the diagram shows, starting from ChangeFixture's state.
const TChangeCase ChangeCases[] = {
    {"selection", [](TLatticeDrawer &d, TKXLattice &) { d.SetSelectedVertex(6); }},
    {"selection cleared", [](TLatticeDrawer &d, TKXLattice &) { d.DeSelectAllVertices(); }},
    {"filter", [](TLatticeDrawer &d, TKXLattice &) { d.SetReperVertex(5); }},
    {"filter cleared", [](TLatticeDrawer &d, TKXLattice &) { d.SetReperVertex(-1); }},
    {"drawing order", [](TLatticeDrawer &d, TKXLattice &) { d.MoveToTabPosition(0, 2); }},
    {"x", [](TLatticeDrawer &d, TKXLattice &) { d.SetVXcoords(3, d.VXcoords(3) - 20); }},
    {"y", [](TLatticeDrawer &d, TKXLattice &) { d.SetVYcoords(3, d.VYcoords(3) + 15); }},
    {"layout", [](TLatticeDrawer &d, TKXLattice &) { d.GenLayout(); }},
    {"bounds", [](TLatticeDrawer &d, TKXLattice &) { d.UpdateCoordsBounds(60, d.YRange()); }},
    {"lattice generated again", [](TLatticeDrawer &, TKXLattice &l) { l.Generate(); }},
    {"written directly and announced",
     [](TLatticeDrawer &d, TKXLattice &l) {
       // A direct write followed by PictureChanged; the unannounced write is covered by
       // StaleCheckFindsAnUnannouncedChange.
       l.Concepts[7]->y -= 25;
       d.PictureChanged();
     }},
    {"page range", [](TLatticeDrawer &d, TKXLattice &) { d.SetXRange(120); }},
    {"zoom", [](TLatticeDrawer &d, TKXLattice &) { d.DrawOptions.SetScale(0.6f); }},
    {"upper label colour", [](TLatticeDrawer &d, TKXLattice &) { d.DrawOptions.FCAttrsBK = 0x00C000; }},
    {"lower label colour", [](TLatticeDrawer &d, TKXLattice &) { d.DrawOptions.FCObjsBK = 0xC00000; }},
    {"highlight colour", [](TLatticeDrawer &d, TKXLattice &) { d.DrawOptions.FCParentsHL = 0x00FFFF; }},
    {"label style",
     [](TLatticeDrawer &d, TKXLattice &) { d.DrawOptions.FNormalNodeAttrsRepr = LNR_Indices; }},
    {"selected label style",
     [](TLatticeDrawer &d, TKXLattice &) { d.DrawOptions.FSelectedNodeObjsRepr = LNR_None; }},
    {"font size", [](TLatticeDrawer &d, TKXLattice &) { d.DrawOptions.FFontSize = 16; }},
    {"circles", [](TLatticeDrawer &d, TKXLattice &) { d.DrawOptions.FIsSimpleDraw = true; }},
    {"smoothing off", [](TLatticeDrawer &d, TKXLattice &) { d.DrawOptions.FIsAntiAliased = false; }},
};

// Boolean3 at half size, anti-aliased, with a selection, a filter and node 2 lying over node 1.
std::unique_ptr<TLatticeDrawer> ChangeFixture(TKXLattice *ALattice)
{
  // Node 2's x is set 6 mm right of node 1's; per the fixture's comment its box then lies over
  // node 1's, so any change to either touches both.
  auto drawer = Drawer(ALattice);
  drawer->DrawOptions.FIsAntiAliased = true;
  drawer->DrawOptions.SetScale(0.5f);
  drawer->SetVXcoords(2, drawer->VXcoords(1) + 6);
  drawer->SetReperVertex(3);
  drawer->SetSelectedVertex(1);
  return drawer;
}

} // namespace

void TLatticeDrawerTest::EveryChangeShowsAfterAScrollStep_data()
{
  // One row per ChangeCases entry, carrying its index; the other two change tests reuse these
  // rows.
  QTest::addColumn<int>("row");
  for (int i = 0; i < int(std::size(ChangeCases)); ++i)
    QTest::newRow(ChangeCases[i].Name) << i;
}

void TLatticeDrawerTest::EveryChangeShowsAfterAScrollStep()
{
  QFETCH(int, row);
  auto lattice = Boolean3();
  auto drawer = ChangeFixture(lattice.get());
  QImage cached(400, 560, QImage::Format_ARGB32_Premultiplied), plain(cached.size(), cached.format());
  TKXPainterCanvas cachedCanvas(&cached);
  TUncachedCanvas plainCanvas(&plain);
  // The second paint at (-3, -5) leaves a picture scrolled from the first; before keeps that view
  // so the change can be shown to matter.
  drawer->DrawToCanvas(&cachedCanvas, 0, 0);
  drawer->DrawToCanvas(&cachedCanvas, -3, -5);
  const QImage before = cached.copy();
  ChangeCases[row].Change(*drawer, *lattice);
  // A scroll step of one pixel back: the picture must show the change all the same.
  drawer->DrawToCanvas(&cachedCanvas, -2, -5);
  drawer->DrawToCanvas(&plainCanvas, -2, -5);
  const int differing = CountDiffering(cached, plain, 30);
  QVERIFY2(differing < 20, qPrintable(QString::number(differing)));
  // A plain paint at the old shift must differ from before by more than 20 pixels; otherwise the
  // change would be invisible and the match above would prove nothing.
  drawer->DrawToCanvas(&plainCanvas, -3, -5);
  QVERIFY2(CountDiffering(before, plain, 30) > 20, "the change shows nothing in the view");
}

void TLatticeDrawerTest::APreparedPictureGivesWayToEveryChange_data()
{
  EveryChangeShowsAfterAScrollStep_data();
}

void TLatticeDrawerTest::APreparedPictureGivesWayToEveryChange()
{
  QFETCH(int, row);
  // Two identical fixtures: unchanged is only prepared, drawer is only painted, so extents from
  // PreparePicture can be set against those from a paint.
  auto lattice = Boolean3(), unchangedLattice = Boolean3();
  auto drawer = ChangeFixture(lattice.get()), unchanged = ChangeFixture(unchangedLattice.get());
  QImage cached(400, 560, QImage::Format_ARGB32_Premultiplied), plain(cached.size(), cached.format());
  TKXPainterCanvas cachedCanvas(&cached);
  TUncachedCanvas plainCanvas(&plain);
  // Measured ahead, the nodes have the extents a paint gives them, and the paint shows that page.
  unchanged->PreparePicture();
  drawer->DrawToCanvas(&plainCanvas, -3, -5);
  const QImage before = plain.copy();
  // Offsets must agree exactly, node by node.
  for (int i = 0; i < lattice->VertexCount(); ++i) {
    QCOMPARE(unchanged->NodeWOffset(i), drawer->NodeWOffset(i));
    QCOMPARE(unchanged->NodeUHOffset(i), drawer->NodeUHOffset(i));
    QCOMPARE(unchanged->NodeLHOffset(i), drawer->NodeLHOffset(i));
  }
  // After PreparePicture, unchanged's paint must give the same picture as the plain paint of its
  // twin.
  unchanged->DrawToCanvas(&cachedCanvas, -3, -5);
  QVERIFY(CountDiffering(cached, before, 30) < 20);
  // Measured ahead and changed before the paint: the paint shows the change.
  drawer->PreparePicture();
  ChangeCases[row].Change(*drawer, *lattice);
  drawer->DrawToCanvas(&cachedCanvas, -3, -5);
  drawer->DrawToCanvas(&plainCanvas, -3, -5);
  const int differing = CountDiffering(cached, plain, 30);
  QVERIFY2(differing < 20, qPrintable(QString::number(differing)));
  QVERIFY2(CountDiffering(before, plain, 30) > 20, "the change shows nothing in the view");
}

void TLatticeDrawerTest::NodeBoxBoundsFollowEveryChange_data()
{
  EveryChangeShowsAfterAScrollStep_data();
}

// The bounds a scroll range is fitted to, asked before and after each change (and the paint that
// measures the boxes anew), are those of the boxes the concepts hold.
void TLatticeDrawerTest::NodeBoxBoundsFollowEveryChange()
{
  QFETCH(int, row);
  auto lattice = Boolean3();
  auto drawer = ChangeFixture(lattice.get());
  QImage image(400, 560, QImage::Format_ARGB32_Premultiplied);
  TKXPainterCanvas canvas(&image);
  // Unequal x and y scales make swapped axes show in the numbers, and the margin is added on all
  // four sides.
  const double sx = 1.7, sy = 2.3, margin = 2;
  auto widened = [&] {
    // Starts from the box {0, 0, 10, 10} and only widens it; read does the same by hand. A node at
    // x = 50 with w = 8 gives a right edge of (50 + 8 + 2) × 1.7 = 102.
    std::array<double, 4> b{0, 0, 10, 10};
    drawer->WidenToNodeBoxes(sx, sy, margin, b[0], b[1], b[2], b[3]);
    return b;
  };
  auto read = [&] {
    std::array<double, 4> b{0, 0, 10, 10};
    for (int c = 0; c < drawer->ConceptCount(); ++c) {
      const double x = drawer->VXcoords(c), y = drawer->VYcoords(c), w = drawer->NodeWOffset(c) + margin;
      b[0] = std::min(b[0], (x - w) * sx);
      b[1] = std::min(b[1], (y - drawer->NodeUHOffset(c) - margin) * sy);
      b[2] = std::max(b[2], (x + w) * sx);
      b[3] = std::max(b[3], (y + drawer->NodeLHOffset(c) + margin) * sy);
    }
    return b;
  };
  // Compared after a paint, right after the change with no paint between, and after the paint that
  // measures the boxes anew.
  drawer->DrawToCanvas(&canvas, 0, 0);
  QCOMPARE(widened(), read());
  ChangeCases[row].Change(*drawer, *lattice);
  QCOMPARE(widened(), read());
  drawer->DrawToCanvas(&canvas, 0, 0);
  QCOMPARE(widened(), read());
}

void TLatticeDrawerTest::StaleCheckFindsAnUnannouncedChange()
{
  auto lattice = Boolean3();
  auto drawer = ChangeFixture(lattice.get());
  QImage cached(400, 560, QImage::Format_ARGB32_Premultiplied), plain(cached.size(), cached.format());
  TKXPainterCanvas cachedCanvas(&cached);
  TUncachedCanvas plainCanvas(&plain);
  // The check is static, shared by all drawers; it is switched off before the count is compared,
  // so a failing compare cannot leave it on.
  TLatticeDrawer::SetStaleCheck(true);
  drawer->DrawToCanvas(&cachedCanvas, 0, 0);
  // A change made through a setter between scroll steps is announced and counts as no stale
  // picture.
  drawer->SetSelectedVertex(6);
  drawer->DrawToCanvas(&cachedCanvas, -1, 0);
  drawer->DrawToCanvas(&cachedCanvas, -2, 0);
  QCOMPARE(TLatticeDrawer::StalePictures(), 0);
  // A direct write with no PictureChanged: the next paint finds exactly one stale picture.
  lattice->Concepts[3]->x -= 20;
  drawer->DrawToCanvas(&cachedCanvas, -3, 0);
  const int stale = TLatticeDrawer::StalePictures();
  TLatticeDrawer::SetStaleCheck(false);
  QCOMPARE(stale, 1);
  // That paint still shows the write, matching a plain paint.
  drawer->DrawToCanvas(&plainCanvas, -3, 0);
  QVERIFY(CountDiffering(cached, plain, 30) < 20);
}

void TLatticeDrawerTest::PartialRedrawMatchesAFullOne_data()
{
  QTest::addColumn<bool>("simple");
  QTest::addColumn<float>("zoom");
  QTest::addColumn<QPoint>("shift");
  // Labels drawn as glyphs; larger ones are drawn as pictures placed to the nearest pixel.
  for (float zoom : {0.7f, 1.0f, 1.3f})
    for (QPoint shift : {QPoint(0, 0), QPoint(-33, -77), QPoint(-700, -900)})
      for (bool simple : {false, true})
        QTest::addRow("%s, zoom %g, shift %d %d", simple ? "circles" : "boxes", double(zoom), shift.x(),
                      shift.y())
            << simple << zoom << shift;
}

void TLatticeDrawerTest::PartialRedrawMatchesAFullOne()
{
  QFETCH(bool, simple);
  QFETCH(float, zoom);
  QFETCH(QPoint, shift);
  // Labels lie partly beneath their neighbours, so the places drawn again after a selection
  // change cut through labels drawn before.
  auto partLattice = Contranominal8(), fullLattice = Contranominal8();
  auto part = Drawer(partLattice.get()), full = Drawer(fullLattice.get());
  // Both drawers get the same options, so their pictures can differ only in how they were painted.
  for (TLatticeDrawer *drawer : {part.get(), full.get()}) {
    drawer->DrawOptions.FIsAntiAliased = true;
    drawer->DrawOptions.FIsSimpleDraw = simple;
    drawer->DrawOptions.SetScale(zoom);
  }
  QImage partImage(800, 600, QImage::Format_ARGB32_Premultiplied),
      fullImage(partImage.size(), partImage.format());
  TKXPainterCanvas partCanvas(&partImage), fullCanvas(&fullImage);
  part->DrawToCanvas(&partCanvas, shift.x(), shift.y());
  // The selection hops among the 256 concepts; part paints only after each change, while full
  // drops its picture and paints whole.
  for (int selected : {90, 37, 130, 5, 200, 91}) {
    part->SetSelectedVertex(selected);
    part->DrawToCanvas(&partCanvas, shift.x(), shift.y());
    full->SetSelectedVertex(selected);
    // Switching the mode back and forth drops the cached picture.
    full->SetHiddenShapesSkipped(false);
    full->SetHiddenShapesSkipped(true);
    full->DrawToCanvas(&fullCanvas, shift.x(), shift.y());
    const int differing = CountDiffering(partImage, fullImage, 30);
    // Zero pixels over the tolerance: stricter than the cache tests.
    QVERIFY2(differing == 0, qPrintable(QStringLiteral("selected %1: %2").arg(selected).arg(differing)));
  }
}

void TLatticeDrawerTest::HiddenShapesLeftOutKeepThePicture_data()
{
  QTest::addColumn<bool>("simple");
  QTest::addColumn<float>("zoom");
  QTest::addColumn<int>("selected");
  QTest::addColumn<int>("reper");
  QTest::addColumn<QPoint>("shift");
  QTest::newRow("boxes") << false << 1.0f << -1 << -1 << QPoint(0, 0);
  QTest::newRow("boxes, selection and reper") << false << 1.0f << 37 << 100 << QPoint(-20, -150);
  QTest::newRow("boxes, thin outlines") << false << 0.4f << 37 << -1 << QPoint(0, 0);
  QTest::newRow("boxes, large labels") << false << 2.5f << 200 << 60 << QPoint(-700, -900);
  QTest::newRow("circles") << true << 1.0f << -1 << -1 << QPoint(0, -100);
  QTest::newRow("circles, selection and reper") << true << 1.5f << 5 << 120 << QPoint(-100, -500);
}

void TLatticeDrawerTest::HiddenShapesLeftOutKeepThePicture()
{
  QFETCH(bool, simple);
  QFETCH(float, zoom);
  QFETCH(int, selected);
  QFETCH(int, reper);
  QFETCH(QPoint, shift);
  auto lattice = Contranominal8();
  auto drawer = Drawer(lattice.get());
  drawer->DrawOptions.FIsAntiAliased = true;
  drawer->DrawOptions.FIsSimpleDraw = simple;
  drawer->DrawOptions.SetScale(zoom);
  drawer->SetSelectedVertex(selected);
  drawer->SetReperVertex(reper);
  // A fresh drawer skips hidden shapes unless told otherwise.
  QVERIFY(drawer->HiddenShapesSkipped());
  QImage skipped(800, 600, QImage::Format_ARGB32_Premultiplied), plain(skipped.size(), skipped.format());
  TKXPainterCanvas skippedCanvas(&skipped), plainCanvas(&plain);
  // Cut edges may differ by a rounding in their last bits; a shape left out wrongly differs
  // by far more.
  auto compare = [&](const std::function<void()> &AChange) {
    for (bool skip : {true, false}) {
      drawer->SetHiddenShapesSkipped(skip);
      drawer->DrawToCanvas(skip ? &skippedCanvas : &plainCanvas, shift.x(), shift.y());
      if (AChange) {
        AChange();
        drawer->DrawToCanvas(skip ? &skippedCanvas : &plainCanvas, shift.x(), shift.y());
        AChange();
      }
    }
    if (const QByteArray keep = qgetenv("BAXEL_KEEP_PICTURES"); !keep.isEmpty()) {
      skipped.save(QString::fromLocal8Bit(keep) + "/hidden_skipped_" + QTest::currentDataTag() + ".png");
      plain.save(QString::fromLocal8Bit(keep) + "/hidden_plain_" + QTest::currentDataTag() + ".png");
    }
    return CountDiffering(skipped, plain, 30);
  };
  QCOMPARE(compare({}), 0);
  // Drawn again only where the selection changed; the change is undone between the passes.
  bool changed = false;
  QCOMPARE(compare([&] {
             // The first call selects 90 if nothing was selected and clears the selection
             // otherwise; the second restores the row's selection. With selected 37 the calls set
             // -1, then 37.
             drawer->SetSelectedVertex(changed ? selected : (selected < 0 ? 90 : -1));
             changed = !changed;
           }),
           0);
}

void TLatticeDrawerTest::NonFiniteCoordinatesAreNeverPainted()
{
  auto lattice = Boolean3();
  auto drawer = Drawer(lattice.get());
  // Concept 2 gets a NaN x and concept 5 an infinite y.
  lattice->Concepts[2]->x = std::nanf("");
  lattice->Concepts[5]->y = INFINITY;
  for (bool simple : {false, true}) {
    drawer->DrawOptions.FIsSimpleDraw = simple;
    TKXRecordingCanvas canvas;
    drawer->DrawToCanvas(&canvas, 0, 0);
    for (const TItem &item : canvas.Items())
      QVERIFY(Finite(item));
    // Over 15 items still appear, so only the shapes touching the bad coordinates are dropped, not
    // the whole picture.
    QVERIFY(canvas.Items().size() > 15);
  }
  // The metafile of the same drawer, made with the same bad coordinates, must hold exactly one
  // record of type 14.
  const QByteArray emf = drawer->AsEMF();
  QVERIFY(CountRecords(emf, 14) == 1);
  // A zoom of 0 maps nothing anywhere: the page is cleared and nothing else is painted.
  drawer->DrawOptions.SetScale(0);
  TKXRecordingCanvas canvas;
  drawer->DrawToCanvas(&canvas, 0, 0);
  // Only the clear item remains.
  QCOMPARE(canvas.Items().size(), size_t(1));
  QImage image(50, 50, QImage::Format_ARGB32_Premultiplied);
  TKXPainterCanvas painter(&image);
  drawer->DrawToCanvas(&painter, -5, -5);
  // The centre pixel stays white and no vertex is hit at zoom 0.
  QCOMPARE(image.pixel(25, 25), 0xffffffffu);
  QCOMPARE(drawer->VertexUnderMouse(25, 25), -1);
}

void TLatticeDrawerTest::MetafileIsDrawnAlsoWhenDisabled()
{
  auto lattice = Boolean3();
  auto drawer = Drawer(lattice.get());
  // A 500 × 500 screen at 96 dpi shifted by (-30, -40): the destination and shift that Redraw
  // later reuses.
  TKXRecordingCanvas screen(QSize(500, 500), 96);
  drawer->DrawToCanvas(&screen, -30, -40);
  drawer->Disable();
  const QByteArray emf = drawer->AsEMF();
  // Boolean3 has 12 cover pairs, and each gives one record of type 54.
  QCOMPARE(CountRecords(emf, 54), 12);  // every edge
  QVERIFY(CountRecords(emf, 84) >= 16); // two labels a node
  // The header's bounds are the page at 96 dots per inch unless the screen says otherwise.
  QVERIFY(qFromLittleEndian<int32_t>(emf.constData() + 16) > 0);
  // Anti-aliasing is still off after the metafile export.
  QVERIFY(!drawer->DrawOptions.FIsAntiAliased);
  drawer->Enable();
  screen.Reset();
  drawer->Redraw(); // the screen destination and its shift came back
  QVERIFY(!screen.Items().empty());
  const TKXConcept &top = *lattice->Concepts[0];
  // Top's centre in screen pixels is mm × 96 / 25.4 minus the shift; x = 95 mm gives 359.06 - 30,
  // rounded to 329.
  const int px = int(std::lround(top.x * 96 / 25.4 - 30)), py = int(std::lround(top.y * 96 / 25.4 - 40));
  QCOMPARE(drawer->VertexUnderMouse(px, py), 0);
  QTemporaryDir dir;
  QVERIFY(drawer->SaveToEMF(dir.filePath("diagram.emf")));
  QCOMPARE(QFileInfo(dir.filePath("diagram.emf")).size(), qint64(emf.size()));
  QString error;
  // Saving into a folder that does not exist fails, and the error begins with the quoted path.
  QVERIFY(!drawer->SaveToEMF(dir.filePath("missing/diagram.emf"), &error));
  QVERIFY2(error.startsWith("Cannot write file \"" + dir.filePath("missing/diagram.emf") + "\". "),
           qPrintable(error));
  // A disk that fills midway keeps the file saved before.
  {
    // While limit lives, writing past 100 bytes fails, so this save over the existing file must
    // fail and leave the earlier file at its old size.
    TFileSizeLimit limit(100);
    QVERIFY(!drawer->SaveToEMF(dir.filePath("diagram.emf"), &error));
  }
  QVERIFY2(error.contains("File too large"), qPrintable(error));
  QCOMPARE(QFileInfo(dir.filePath("diagram.emf")).size(), qint64(emf.size()));
}

void TLatticeDrawerTest::MetafileReadsBack()
{
  // Both converters are looked up on the executable path; the test is skipped if either is
  // missing.
  const QString emf2svg = QStandardPaths::findExecutable("emf2svg-conv");
  const QString rsvg = QStandardPaths::findExecutable("rsvg-convert");
  if (emf2svg.isEmpty() || rsvg.isEmpty())
    QSKIP("emf2svg-conv or rsvg-convert is not installed");
  auto lattice = Boolean3();
  auto drawer = Drawer(lattice.get());
  drawer->SetSelectedVertex(5);
  drawer->SetReperVertex(2);
  QTemporaryDir dir;
  QVERIFY(drawer->SaveToEMF(dir.filePath("d.emf")));
  // Round trip: EMF to SVG, then SVG to PNG on a white background.
  QCOMPARE(QProcess::execute(emf2svg, {"-i", dir.filePath("d.emf"), "-o", dir.filePath("d.svg")}), 0);
  QCOMPARE(QProcess::execute(rsvg, {"-b", "white", "-o", dir.filePath("d.png"), dir.filePath("d.svg")}), 0);
  const QImage png(dir.filePath("d.png"));
  QVERIFY(!png.isNull());
  if (const QByteArray keep = qgetenv("BAXEL_KEEP_PICTURES"); !keep.isEmpty())
    png.save(QString::fromLocal8Bit(keep) + "/diagram_emf.png");
  // Pixels within distance 10 of each box fill; more than 1000 of each show that the boxes
  // survived the conversion.
  int attrs = 0, objs = 0;
  for (int y = 0; y < png.height(); ++y)
    for (int x = 0; x < png.width(); ++x) {
      attrs += Distance(png.pixel(x, y), AttrsBk) < 10;
      objs += Distance(png.pixel(x, y), ObjsBk) < 10;
    }
  QVERIFY(attrs > 1000);
  QVERIFY(objs > 1000);
}

void TLatticeDrawerTest::PictureShowsEveryNode_data()
{
  QTest::addColumn<float>("x");
  QTest::addColumn<float>("y");
  // Places the node on the page's corners or 10 mm past its left edge.
  QTest::newRow("top left corner") << 0.0f << 0.0f;
  QTest::newRow("bottom right corner") << 190.0f << 277.0f;
  QTest::newRow("past the left edge") << -10.0f << 100.0f;
}

// A node at or past the page's frame shows whole in the picture, as much of it as in the middle.
void TLatticeDrawerTest::PictureShowsEveryNode()
{
  QFETCH(float, x);
  QFETCH(float, y);
  auto lattice = LatticeFromRows({"X"});
  auto drawer = Drawer(lattice.get());
  drawer->DrawOptions.FNormalNodeAttrsRepr = LNR_Names;
  auto boxPixels = [&](float AX, float AY) {
    drawer->SetVXcoords(0, AX);
    drawer->SetVYcoords(0, AY);
    // The whole page at 96 dpi, about 190 × 96 / 25.4 ≈ 718 pixels wide.
    const QImage image = drawer->AsImage(96);
    int n = 0;
    for (int py = 0; py < image.height(); ++py)
      for (int px = 0; px < image.width(); ++px)
        n += Distance(image.pixel(px, py), AttrsBk) < 10 || Distance(image.pixel(px, py), ObjsBk) < 10;
    return std::pair(n, image.size());
  };
  // The middle of the page, at (95, 138), gives the reference count.
  const auto [middle, pageSize] = boxPixels(95, 138);
  QVERIFY(middle > 1000);
  QVERIFY(std::abs(pageSize.width() - 190 * 96 / 25.4) < 3);
  const auto [edge, size] = boxPixels(x, y);
  // Anti-aliased edges fall on other pixels; a box cut at the frame would lose a half or more.
  QVERIFY2(std::abs(edge - middle) < middle / 20, qPrintable(QString("%1 of %2").arg(edge).arg(middle)));
  // For the node to show whole, the image grows beyond the page in at least one direction.
  QVERIFY(size.width() > pageSize.width() || size.height() > pageSize.height());
}

void TLatticeDrawerTest::LabelsAreNeverBrokenInsideAWord_data()
{
  QTest::addColumn<bool>("simple");
  QTest::addColumn<int>("repr");
  QTest::addColumn<float>("xRange");
  QTest::addColumn<bool>("cut");
  // Rows give the label style, the x range and whether an ellipsis must appear.
  QTest::newRow("names wider than the label box") << false << int(LNR_Names) << 60.0f << true;
  QTest::newRow("a count wider than the label box: the box fits it") << false << int(LNR_Count) << 40.0f
                                                                     << false;
  QTest::newRow("numbers wider than their circles") << true << int(LNR_Count) << 190.0f << true;
}

// Every line drawn is whole words of its label, or the start of one cut with an ellipsis.
void TLatticeDrawerTest::LabelsAreNeverBrokenInsideAWord()
{
  QFETCH(bool, simple);
  QFETCH(int, repr);
  QFETCH(float, xRange);
  QFETCH(bool, cut);
  // Attribute names a diagram of real data has, 130 objects under them; or 256 numbered circles.
  auto named = std::make_unique<TKXLattice>();
  // 130 objects, each having all three attributes.
  named->LoadAsContext(ContextFromRows(QStringList(130, QStringLiteral("XXX")),
                                       {"age=young", "sex=female", "spectacles=hypermetrope"}));
  named->Generate();
  auto numbered = Contranominal8();
  TKXLattice &lattice = simple ? *numbered : *named;
  auto drawer = Drawer(&lattice);
  drawer->SetXRange(xRange);
  drawer->DrawOptions.RecalcElementsScale();
  drawer->DrawOptions.FIsSimpleDraw = simple;
  drawer->DrawOptions.FNormalNodeAttrsRepr = TLatticeNodeRepr(repr);
  drawer->DrawOptions.FNormalNodeObjsRepr = LNR_Count;
  QStringList labels;
  // Words of every label any style could draw here: upper, lower and the Index + 1 number, split
  // on spaces and commas.
  for (const auto &c : lattice.Concepts) {
    QString upper, lower;
    ConceptLabelTexts(*c, TLatticeNodeRepr(repr), LNR_Count, upper, lower);
    labels << upper << lower << QString::number(c->Index + 1);
  }
  QStringList words;
  for (const QString &label : labels)
    words << label.split(QRegularExpression("[ ,]+"), Qt::SkipEmptyParts);
  TKXRecordingCanvas canvas;
  drawer->DrawToCanvas(&canvas, 0, 0);
  int texts = 0, cuts = 0;
  for (const TItem &item : canvas.Items()) {
    if (item.Kind != TKXRecordingCanvas::rkText)
      continue;
    ++texts;
    // U+2026 marks a cut; what precedes it must be a proper prefix of some word.
    if (item.Text.endsWith(QChar(0x2026))) {
      ++cuts;
      const QString stem = item.Text.chopped(1);
      QVERIFY2(std::any_of(words.begin(), words.end(),
                           [&](const QString &AWord) { return AWord.size() > stem.size() && AWord.startsWith(stem); }),
               qPrintable(item.Text));
      continue;
    }
    for (const QString &word : item.Text.split(QRegularExpression("[ ,]+"), Qt::SkipEmptyParts))
      QVERIFY2(words.contains(word), qPrintable(item.Text));
  }
  QVERIFY(texts > 0);
  // Whether any cut appeared must match the row.
  QCOMPARE(cuts > 0, cut);
}

int main(int argc, char **argv)
{
  // home is made before the application, so it is destroyed after it.
  TTestHome home;
  QGuiApplication app(argc, argv);
  TLatticeDrawerTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "tst_KXFCALatDraw.moc"

void TLatticeDrawerTest::PictureAtPrintResolution()
{
  auto lattice = Boolean3();
  auto drawer = Drawer(lattice.get());
  TKXRecordingCanvas screen(QSize(500, 500), 96);
  drawer->DrawToCanvas(&screen, -30, -40);
  drawer->Disable();
  // A copy of the options, compared after the export to check that AsImage left them as they were.
  const TLatticeDrawOpts before = drawer->DrawOptions;
  const QImage image = drawer->AsImage(300);
  // The whole page of 190 x 277 mm, at 300 dots per inch.
  QCOMPARE(qRound(image.dotsPerMeterX() * 0.0254), 300);
  // 190 mm at 300 dpi is about 2244 pixels wide, and 277 mm about 3272 pixels tall.
  QVERIFY(std::abs(image.width() - 190 * 300 / 25.4) < 3);
  QVERIFY(std::abs(image.height() - 277 * 300 / 25.4) < 3);
  const double k = 300 / 25.4;
  auto at = [&](double xmm, double ymm) { return image.pixel(int(xmm * k), int(ymm * k)); };
  const TKXConcept &a = *lattice->Concepts[1];
  QCOMPARE(at(a.x - a.w + 1, a.y - a.uh + 1), AttrsBk);
  QCOMPARE(at(a.x + a.w - 1, a.y + a.lh - 1), ObjsBk);
  QCOMPARE(at(185, 5), 0xffffffffu);
  // The screen's options and destination stay.
  QVERIFY(drawer->DrawOptions == before);
  drawer->Enable();
  screen.Reset();
  drawer->Redraw();
  QVERIFY(!screen.Items().empty());

  // A picture that would be too large is drawn at a lower resolution instead.
  const QImage small = drawer->AsImage(300, 100000);
  QVERIFY(qint64(small.width()) * small.height() <= 100000);
  QVERIFY(small.width() > 100);
  QVERIFY(qRound(small.dotsPerMeterX() * 0.0254) < 300);
}

void TLatticeDrawerTest::NumberLabelsSharedBetweenDrawersKeepTheirOwnSize()
{
  // Count labels are measured once for every drawer of the program. A drawer with another font
  // size gets labels of its own size, and still draws them after the first drawer and its
  // lattice are gone.
  auto first = Contranominal8();
  auto second = Contranominal8();
  auto a = Drawer(first.get());
  auto b = Drawer(second.get());
  // b's labels are set in a font 1.5 times the size of a's.
  b->DrawOptions.FFontSize = a->DrawOptions.FFontSize * 1.5f;
  auto texts = [](TLatticeDrawer &ADrawer) {
    TKXRecordingCanvas canvas;
    // Each call announces a change, then paints on a new recording and keeps only the text items.
    ADrawer.PictureChanged();
    ADrawer.DrawToCanvas(&canvas, 0, 0);
    std::vector<TItem> out;
    for (const TItem &item : canvas.Items())
      if (item.Kind == TKXRecordingCanvas::rkText)
        out.push_back(item);
    return out;
  };
  const std::vector<TItem> ofA = texts(*a), ofB = texts(*b);
  QCOMPARE(ofA.size(), ofB.size());
  // More than 256 texts: each of the 256 concepts has at least one label.
  QVERIFY(ofA.size() > 256);
  for (size_t i = 0; i < ofA.size(); ++i) {
    QCOMPARE(ofB[i].Text, ofA[i].Text);
    // Same text, with Em exactly 1.5 times as large up to a relative error of 1e-6.
    QVERIFY2(std::abs(ofB[i].Em - 1.5 * ofA[i].Em) < 1e-6 * ofB[i].Em, qPrintable(ofB[i].Text));
  }
  // With a and its lattice destroyed, b's texts must come out identical in text, origin and size.
  a.reset();
  first.reset();
  const std::vector<TItem> again = texts(*b);
  QCOMPARE(again.size(), ofB.size());
  for (size_t i = 0; i < again.size(); ++i) {
    QCOMPARE(again[i].Text, ofB[i].Text);
    QCOMPARE(again[i].Origin, ofB[i].Origin);
    QCOMPARE(again[i].Em, ofB[i].Em);
  }
}
