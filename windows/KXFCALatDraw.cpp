/*
 * Draws a concept lattice as lines between parents and children plus a two-part box (or a small
 * circle) per concept, onto any IKXCanvas. TLatticeDrawOpts converts between page coordinates and
 * pixels: page units per pixel are 25.4 over dots per inch, so the page is in millimetres, and
 * zoom and origin are applied on top. TLatticeDrawer attaches to a lattice and keeps a tab order
 * of concepts that decides which nodes paint on top and which win hit tests. It marks the
 * selection and the reper vertex with its parents and children, and lays concepts out either by
 * levels or through a script. Raster canvases are served from a cached page image, keyed by the
 * options and a hash of the picture state; other canvases and EMF export are drawn directly.
 */
#include "windows/KXFCALatDraw.h"

#include "platform/EmfWriter.h"
#include "services/KXUtilsUI.h"

#include <QFile>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>

// One display name per node label representation, in table order; FillNodeReprNames copies them
// into a string list.
const char *const LatticeNodeReprNames[LatticeNodeReprCount] = {"None",  "Count",     "Indices",  "Names",
                                                                "New Count", "New Indices", "New Names"};

namespace {

// Qt ARGB values with full alpha, unlike TColor values, which keep red in the low byte (see
// ColorToRgb).
constexpr QRgb White = 0xffffffff;
constexpr QRgb Black = 0xff000000;
constexpr QRgb FrameGrey = 0xff808080;
constexpr QRgb FloralWhite = 0xfffffaf0;
constexpr TColor SelectionBlue = 0xFF0000;  // TColor: blue in the high byte
// The page cache covers the view and this many view sizes around it on every side.
constexpr int CacheMargin = 1;

// Text for one half of a node: AUpper picks the attribute side, shown in the upper box, otherwise
// the object side. LNR_None and any value outside the switch give empty text.
QString LabelText(const TKXConcept &C, TLatticeNodeRepr ARepr, bool AUpper)
{
  switch (ARepr) {
  case LNR_None:
    return {};
  case LNR_Count:
    return QString::number(AUpper ? C.AttrsCount() : C.ObjsCount());
  case LNR_Indices:
    return QString::fromStdString(AUpper ? C.AttrsIndsToString() : C.ObjsIndsToString());
  case LNR_Names:
    return QString::fromStdString(AUpper ? C.AttrsNamesToString() : C.ObjsNamesToString());
  case LNR_NewCount:
    return QString::number(AUpper ? C.NewAttrsCount() : C.NewObjsCount());
  case LNR_NewIndices:
    return QString::fromStdString(AUpper ? C.NewAttrsIndsToString() : C.NewObjsIndsToString());
  case LNR_NewNames:
    return QString::fromStdString(AUpper ? C.NewAttrsNamesToString() : C.NewObjsNamesToString());
  }
  return {};
}

// Sums wrap as 32-bit integers do; the stored layout values are 32-bit.
int32_t WrapAdd(int32_t a, int32_t b)
{
  // Adding as unsigned avoids signed overflow, e.g. INT32_MAX + 1 gives INT32_MIN.
  return int32_t(uint32_t(a) + uint32_t(b));
}

// Ascending by UpperValue, then LowerValue; the differences are taken in 64 bits so that e.g.
// INT32_MIN - 1 cannot overflow.
int CompareLevelOrder(const TKXConcept *a, const TKXConcept *b)
{
  const int64_t upper = int64_t(a->UpperValue) - b->UpperValue;
  if (upper != 0)
    return upper < 0 ? -1 : 1;
  const int64_t lower = int64_t(a->LowerValue) - b->LowerValue;
  return lower < 0 ? -1 : lower > 0 ? 1 : 0;
}

// The in-place quicksort whose tie order the layout depends on: middle pivot taken before
// partitioning, equal keys exchanged, recursion on the left part and a loop on the right.
void QuickSortLevel(std::vector<TKXConcept *> &AList, int lo, int hi)
{
  int i;
  do {
    i = lo;
    int j = hi;
    // The pivot is a pointer read once, so later swaps move elements without changing the keys
    // being compared against.
    const TKXConcept *pivot = AList[size_t(lo + (hi - lo) / 2)];
    do {
      while (CompareLevelOrder(AList[size_t(i)], pivot) < 0)
        ++i;
      while (CompareLevelOrder(AList[size_t(j)], pivot) > 0)
        --j;
      // i == j means both scans stopped on one element equal to the pivot; the self-swap is
      // skipped, but both indices still move so the partition loop ends.
      if (i <= j) {
        if (i != j)
          std::swap(AList[size_t(i)], AList[size_t(j)]);
        ++i;
        --j;
      }
    } while (i <= j);
    // Only the left part recurses; the right part [i, hi] becomes the next round of the outer
    // loop.
    if (lo < j)
      QuickSortLevel(AList, lo, j);
    lo = i;
  } while (i < hi);
}

// Insets every side by d, e.g. d = 1 turns a 16 by 16 rectangle into 14 by 14.
QRectF Shrunk(const QRectF &r, double d)
{
  return r.adjusted(d, d, -d, -d);
}

// Narrows to the float precision in which coordinates and options are stored.
float Single(double v)
{
  return float(v);
}

int RoundToInt(double v)
{
  if (!std::isfinite(v))
    return 0;
  return int(std::clamp(RoundHalfEven(v), -2147483648.0, 2147483647.0));
}

// Folds v into h using shifts of h, so the result depends on both the values and the order in
// which they are mixed.
uint64_t Mix(uint64_t h, uint64_t v)
{
  h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
  return h;
}

// The raw bit pattern, so that any change in a coordinate, even 0 to -0, changes the stamp; memcpy
// reads the float without aliasing it.
uint64_t Bits(float f)
{
  uint32_t b;
  std::memcpy(&b, &f, 4);
  return b;
}

}  // namespace

// Replaces the list contents with the names in table order.
void FillNodeReprNames(QStringList &AStrings)
{
  AStrings.clear();
  for (const char *name : LatticeNodeReprNames)
    AStrings.append(QString::fromLatin1(name));
}

// The upper text uses the attribute representation, the lower text the object representation.
void ConceptLabelTexts(const TKXConcept &AConcept, TLatticeNodeRepr AUpper, TLatticeNodeRepr ALower,
                       QString &AUpperText, QString &ALowerText)
{
  AUpperText = LabelText(AConcept, AUpper, true);
  ALowerText = LabelText(AConcept, ALower, false);
}

// TColor keeps red in the low byte, green in the next and blue in the third; the top byte is
// ignored. For example, 0x008000 gives green 0x80.
QRgb ColorToRgb(TColor AColor)
{
  return qRgb(int(AColor & 0xff), int((AColor >> 8) & 0xff), int((AColor >> 16) & 0xff));
}

// Exact halves go to the even neighbour: 2.5 gives 2, and -2.5 has floor -3 and difference 0.5, so
// the odd -3 steps to -2.
double RoundHalfEven(double AValue)
{
  const double lower = std::floor(AValue);
  const double diff = AValue - lower;
  if (diff < 0.5)
    return lower;
  if (diff > 0.5)
    return lower + 1;
  return std::fmod(lower, 2.0) == 0 ? lower : lower + 1;
}

// At FElemScale 1, RecalcElementsScale gives these same sizes except the maxima, which it derives
// from FMaxCoords instead.
void TLatticeDrawOpts::InitParams()
{
  FScalingFactor = {1, 1};
  FScale = 1;
  FElemScale = 1;
  FFontSize = 10;
  Def_nw = 16;
  Def_nh = 36;
  Max_nw = 32;
  Max_nh = 64;
  Min_nw = 8;
  Min_nh = 8;
}

// The light colours are derived once here and do not follow later changes to the base colours on
// their own.
void TLatticeDrawOpts::CalcLightColors()
{
  FCLightAttrBK = LightenColor(FCAttrsBK, 40);
  FCLightObjsBK = LightenColor(FCObjsBK, 40);
  FCLightBorder = LightenColor(0, 40);
}

void TLatticeDrawOpts::SetScale(float AScale)
{
  // An unchanged scale returns early, leaving origin and page pixels alone; a zero or non-finite
  // scale is still stored, but the origin is not rescaled.
  if (AScale == FScale)
    return;
  // The origin is a pixel offset seen at the old zoom; keep that pixel offset.
  if (AScale != 0 && std::isfinite(AScale)) {
    // Example: origin 10 at scale 1 becomes 5 at scale 2, and both give a pixel offset of 10 units
    // of factor.
    FOrigin.X = Single(double(FOrigin.X) * FScale / AScale);
    FOrigin.Y = Single(double(FOrigin.Y) * FScale / AScale);
  }
  FScale = AScale;
  RecalcScale();
}

void TLatticeDrawOpts::RecalcScale()
{
  // Page size in pixels is range / factor * scale, truncated, plus one. For example, 190 at 96 dpi
  // (factor 0.2646) and scale 1 gives 718.1, so 719. A non-finite result, e.g. from a zero factor,
  // gives 1, and the clamp keeps the +1 inside int32.
  auto pixels = [](double range, double factor, double scale) {
    const double v = range / factor * scale;
    return std::isfinite(v) ? int32_t(std::clamp(std::trunc(v), -2147483647.0, 2147483646.0)) + 1 : 1;
  };
  FMaxPixels.X = pixels(FMaxCoords.X, FScalingFactor.X, FScale);
  FMaxPixels.Y = pixels(FMaxCoords.Y, FScalingFactor.Y, FScale);
}

void TLatticeDrawOpts::RecalcElementsScale()
{
  // Font and node sizes follow FElemScale; the maximum half width is a fifth of the page width and
  // the maximum half height a quarter of its height, e.g. 38 and 69.25 on a 190 by 277 page.
  const double es = FElemScale;
  FFontSize = Single(10 * es);
  Def_nw = Single(16 * es);
  Def_nh = Single(36 * es);
  Max_nw = Single(double(FMaxCoords.X) / 5 * es);
  Max_nh = Single(double(FMaxCoords.Y) / 4 * es);
  Min_nw = Single(8 * es);
  Min_nh = Single(8 * es);
}

float TLatticeDrawOpts::CoordXFromPixelXF(double afx) const
{
  // Inverse of PixelXFromCoordXF: pixels times factor over scale, minus the origin.
  return Single(afx * FScalingFactor.X / FScale - FOrigin.X);
}

float TLatticeDrawOpts::CoordYFromPixelYF(double afy) const
{
  return Single(afy * FScalingFactor.Y / FScale - FOrigin.Y);
}

TFloatPoint TLatticeDrawOpts::CoordsFromPixelsF(TFloatPoint AFP) const
{
  return {CoordXFromPixelXF(AFP.X), CoordYFromPixelYF(AFP.Y)};
}

float TLatticeDrawOpts::PixelXFromCoordXF(double acx) const
{
  // (coordinate + origin) / factor * scale, e.g. coordinate 10, origin 0, factor 0.25 and scale 2
  // give 80 pixels.
  return Single((acx + FOrigin.X) / FScalingFactor.X * FScale);
}

float TLatticeDrawOpts::PixelYFromCoordYF(double acy) const
{
  return Single((acy + FOrigin.Y) / FScalingFactor.Y * FScale);
}

TFloatPoint TLatticeDrawOpts::PixelsFromCoordsF(TFloatPoint ACP) const
{
  return {PixelXFromCoordXF(ACP.X), PixelYFromCoordYF(ACP.Y)};
}

void TLatticeDrawOpts::SetOriginFromPixels(TIntPoint NewPoint)
{
  // Converts a pixel shift into page units at the current factor and zoom, so the pixel/coordinate
  // conversions agree with the shifted drawing.
  FOrigin.X = Single(double(NewPoint.X) * FScalingFactor.X / FScale);
  FOrigin.Y = Single(double(NewPoint.Y) * FScalingFactor.Y / FScale);
}

TFloatRect TLatticeDrawOpts::GenMinNodeRect(float x, float y) const
{
  // A square centred on (x, y); both sides come from Min_nw.
  return {Single(double(x) - Min_nw), Single(double(y) - Min_nw), Single(2.0 * Min_nw), Single(2.0 * Min_nw)};
}

TFloatRect TLatticeDrawOpts::GenMaxAttrRect(float x, float y) const
{
  // DrawNode uses only this box's Width, to wrap label text, and its Height, to cap the text
  // height.
  return {Single(double(x) - Max_nw), Single(double(y) - Max_nh), Max_nw, Single(2.0 * Max_nh)};
}

TFloatRect TLatticeDrawOpts::GenMaxObjsRect(float x, float y) const
{
  return {Single(double(x) - Max_nw), y, Max_nw, Single(2.0 * Max_nh)};
}

// ---------------------------------------------------------------------------------------------

TLatticeDrawer::TLatticeDrawer(TKXLattice *ALattice) : FLattice(ALattice)
{
  // Replaces the lattice's change callback. The destructor clears it through FLattice, so the
  // lattice last attached must still exist when the drawer is destroyed.
  FLattice->SetOnChange([this](TKXLattice *ASender) { LatticeChanged(ASender); });
  AttachLattice();
  InitDraw();
}

TLatticeDrawer::~TLatticeDrawer()
{
  FLattice->SetOnChange({});
}

void TLatticeDrawer::InitDraw()
{
  // The page ranges are set before FMaxCoords copies them; FMaxPixels is only filled later by
  // InitScale or RecalcScale.
  SetXRange(190.0f);
  SetYRange(277.0f);
  DrawOptions.InitParams();
  DrawOptions.FMaxCoords = {XRange(), YRange()};
  DrawOptions.FIsDirEdges = false;
  DrawOptions.FIsShowHints = false;
  DrawOptions.FNormalNodeAttrsRepr = LNR_Count;
  DrawOptions.FNormalNodeObjsRepr = LNR_Count;
  DrawOptions.FSelectedNodeAttrsRepr = LNR_Count;
  DrawOptions.FSelectedNodeObjsRepr = LNR_Count;
  DrawOptions.FFilterNodeAttrsRepr = LNR_Count;
  DrawOptions.FFilterNodeObjsRepr = LNR_Count;
  // These are TColor values: children in dark red, parents in dark green.
  DrawOptions.FCChildrenHL = 0x000080;
  DrawOptions.FCParentsHL = 0x008000;
  DrawOptions.FCAttrsBK = 0xCFC6FF;
  DrawOptions.FCObjsBK = 0x93FFD5;
}

void TLatticeDrawer::InitScale(int AWidthInPixels, int AHeightInPixels)
{
  // RecalcScale overwrites this, e.g. on the next SetDestinationCanvas.
  DrawOptions.FMaxPixels = {AWidthInPixels, AHeightInPixels};
}

void TLatticeDrawer::LatticeChanged(TKXLattice *ASender)
{
  // A null sender is ignored; otherwise the drawer re-attaches, which resets the tab order,
  // selection, reper and cache, and then lays out again.
  if (!ASender)
    return;
  FLattice = ASender;
  AttachLattice();
  GenLayout();
}

void TLatticeDrawer::AttachLattice()
{
  FLatObjsCount = FLattice->FormalContext().ObjsCount();
  FLatAttrsCount = FLattice->FormalContext().AttrsCount();
  FConcepts = &FLattice->Concepts;
  FConceptsTabOrder.clear();
  FTabIndex.clear();
  // The tab order is built only for a ready lattice with a root; otherwise it stays empty, and
  // SetSelectedVertex and SetReperVertex then reject every index.
  if (FLattice->ReadyLat() && FLattice->RootConcept()) {
    FRootConcept = FLattice->RootConcept();
    const int n = int(FConcepts->size());
    FConceptsTabOrder.resize(size_t(n));
    FTabIndex.resize(size_t(n));
    // FConceptsTabOrder[p] is the concept at position p and FTabIndex[i] is the position of
    // concept i; the two start as the identity and stay inverse permutations.
    for (int i = 0; i < n; ++i)
      FConceptsTabOrder[size_t(i)] = FTabIndex[size_t(i)] = i;
  } else {
    FRootConcept = nullptr;
  }
  FSelectedVertex = -1;
  FReperVertex = -1;
  // A null image forces the next raster draw to rebuild the cache.
  FPageCache = QImage();
}

void TLatticeDrawer::SetCanvasSize(int x, int y)
{
  w = x;
  h = y;
}

std::string TLatticeDrawer::AsXML() const
{
  return FLattice->AsXML();
}

void TLatticeDrawer::SetDestinationCanvas(IKXCanvas *AValue)
{
  FCanvas = AValue;
  // A null canvas only clears the destination; otherwise page units per pixel are 25.4 / dpi, e.g.
  // 0.2646 at 96 dpi, and the page size in pixels is recomputed.
  if (!AValue)
    return;
  DrawOptions.FScalingFactor = {Single(25.4 / AValue->DpiX()), Single(25.4 / AValue->DpiY())};
  DrawOptions.RecalcScale();
}

void TLatticeDrawer::DrawToCanvas(IKXCanvas *ACan, int x, int y)
{
  if (FIsDisabled || !ACan)
    return;
  SetDestinationCanvas(ACan);
  LastXShift = x;
  LastYShift = y;
  // Hit tests map pixels through the origin: it follows the shift and zoom of what is shown.
  DrawOptions.SetOriginFromPixels({x, y});
  // Canvases without the raster feature are drawn in full on every call.
  if (!ACan->HasFeature(IKXCanvas::cfRaster)) {
    DrawAll(*ACan, x, y);
    return;
  }

  // Raster destinations get a cached picture of the page around the view, so that scrolling
  // copies pixels instead of drawing the diagram again.
  const QSize device = ACan->DeviceSize();
  // A shift of (x, y) puts page pixel (-x, -y) at the device's top-left, e.g. a shift of (-100,
  // -50) on an 800 by 600 device gives the view (100, 50, 800, 600).
  const QRect view(-x, -y, device.width(), device.height());  // page pixels
  TLatticeDrawOpts opts = DrawOptions;
  // The origin is left out of the cache key because scrolling changes only the origin, while the
  // cached image is always drawn in page pixels.
  opts.FOrigin = {};
  const uint64_t stamp = PictureStamp();
  const bool same = !FPageCache.isNull() && opts == FPageCacheOpts && stamp == FPageCacheStamp;
  const QRect page(0, 0, std::max(1, DrawOptions.FMaxPixels.X), std::max(1, DrawOptions.FMaxPixels.Y));
  // Content may reach beyond the page (labels, script coordinates): the cache grows with the view.
  auto wanted = [&] {
    // For the example view, around is (-700, -550, 2400 by 1800). The result stays within the page
    // widened by one view size on each side, yet always covers the view itself.
    const QRect around = view.adjusted(-CacheMargin * view.width(), -CacheMargin * view.height(),
                                       CacheMargin * view.width(), CacheMargin * view.height());
    const QRect bounded = page.adjusted(-view.width(), -view.height(), view.width(), view.height());
    return around.intersected(bounded.united(view));
  };
  // The cache is rebuilt when options or picture state differ or the view has left the cached
  // area; otherwise it is only copied.
  if (!same || !FPageCacheRect.contains(view)) {
    const QRect rect = wanted();
    // The image memory is reused when the size matches; DrawPage clears it to white anyway.
    if (FPageCache.size() != rect.size())
      FPageCache = QImage(rect.size(), QImage::Format_ARGB32_Premultiplied);
    // Dots per metre are dpi / 0.0254, e.g. 96 dpi gives 3780, so the image carries the
    // destination's resolution.
    const double dpmX = ACan->DpiX() / 0.0254, dpmY = ACan->DpiY() / 0.0254;
    FPageCache.setDotsPerMeterX(int(std::lround(dpmX)));
    FPageCache.setDotsPerMeterY(int(std::lround(dpmY)));
    TKXPainterCanvas cache(&FPageCache);
    // A shift of minus the rectangle's corner puts page pixel rect.topLeft() at the image origin.
    DrawAll(cache, -rect.left(), -rect.top());
    SetDestinationCanvas(ACan);
    FPageCacheRect = rect;
    FPageCacheOpts = opts;
    FPageCacheOpts.FScalingFactor = DrawOptions.FScalingFactor;
    FPageCacheOpts.FMaxPixels = DrawOptions.FMaxPixels;
    FPageCacheStamp = stamp;
  }
  ACan->Begin();
  // The cache's page position plus the shift gives its device position.
  ACan->DrawImage(FPageCacheRect.topLeft() + QPoint(x, y), FPageCache);
  ACan->End();
}

// Hashes the picture state that the options do not cover: the identity of the concept list and
// root, selection and reper, the concept count, each concept's coordinates, flags and identity,
// and the tab order that decides overlap.
uint64_t TLatticeDrawer::PictureStamp() const
{
  uint64_t h = Mix(0, uint64_t(reinterpret_cast<uintptr_t>(FConcepts)));
  h = Mix(h, uint64_t(reinterpret_cast<uintptr_t>(FRootConcept)));
  h = Mix(h, uint64_t(uint32_t(FSelectedVertex)));
  h = Mix(h, uint64_t(uint32_t(FReperVertex)));
  h = Mix(h, FConcepts ? FConcepts->size() : 0);
  if (FConcepts)
    for (const auto &c : *FConcepts) {
      // Both 32-bit coordinate patterns are packed into one 64-bit value.
      h = Mix(h, Bits(c->x) << 32 | Bits(c->y));
      h = Mix(h, uint64_t(c->IsSelected) << 8 | uint64_t(c->InSubTree));
      h = Mix(h, uint64_t(reinterpret_cast<uintptr_t>(c.get())));
    }
  for (int p : FConceptsTabOrder)
    h = Mix(h, uint64_t(uint32_t(p)));
  return h;
}

void TLatticeDrawer::Redraw()
{
  // Nothing happens while disabled or before a first canvas has been set; otherwise the last shift
  // is repeated.
  if (FIsDisabled || !FCanvas)
    return;
  DrawToCanvas(FCanvas, LastXShift, LastYShift);
}

void TLatticeDrawer::DrawAll(IKXCanvas &ACan, int x, int y)
{
  ACan.Begin();
  const TLatticeDrawOpts &o = DrawOptions;
  // Pixels per page unit are scale / factor, e.g. 3.78 at scale 1 and 96 dpi; the pixel shift is
  // passed divided by these, that is in page units.
  const double sx = double(o.FScale) / o.FScalingFactor.X, sy = double(o.FScale) / o.FScalingFactor.Y;
  ACan.SetTransform(sx, sy, x / sx, y / sy);
  DrawPage(ACan);
  ACan.End();
}

void TLatticeDrawer::DrawPage(IKXCanvas &ACan)
{
  // After the frame of the XRange by YRange page, edges are drawn before nodes so that boxes cover
  // the line ends; without a root only the frame is drawn.
  ACan.Clear(White);
  ACan.SetAntiAliased(DrawOptions.FIsAntiAliased);
  ACan.DrawRect({FrameGrey, 1.0}, QRectF(0, 0, XRange(), YRange()));
  if (!FConcepts || FConcepts->empty() || !FRootConcept)
    return;
  DrawEdges(ACan);
  DrawNodes(ACan);
}

struct TLatticeDrawer::TPens
{
  TKXPen Plain, Parents, Children, Light;
};

void TLatticeDrawer::DrawEdges(IKXCanvas &ACan)
{
  const TLatticeDrawOpts &o = DrawOptions;
  const TPens pens{{Black, 1.0},
                   {ColorToRgb(o.FCParentsHL), 2.0},
                   {ColorToRgb(o.FCChildrenHL), 2.0},
                   {ColorToRgb(o.FCLightBorder), 1.0}};
  // IsUsed marks concepts whose children have already been queued for walking; it is cleared
  // before the walk and again after it.
  for (const auto &c : *FConcepts)
    c->IsUsed = false;
  // Lines are culled against the visible area, widened by the thickest pen.
  const QRectF visible = ACan.VisibleWorld().adjusted(-2, -2, 2, 2);
  if (FRootConcept) {
    // An explicit stack: a deep lattice must not exhaust the call stack. The order of lines
    // is the recursive walk's.
    struct TFrame
    {
      TKXConcept *C;
      size_t Next;
    };
    std::vector<TFrame> stack{{FRootConcept, 0}};
    while (!stack.empty()) {
      TFrame &top = stack.back();
      // A finished frame is popped; otherwise each step draws one edge and descends depth-first
      // into a child not yet reached. Every edge from a reached parent is drawn, but each concept
      // other than the root is pushed at most once.
      if (top.Next >= top.C->Children.size()) {
        stack.pop_back();
        continue;
      }
      TKXConcept *C = top.C;
      TKXConcept *D = C->Children[top.Next++];
      DrawEdge(ACan, C, D, pens, visible);
      if (!D->IsUsed) {
        D->IsUsed = true;
        stack.push_back({D, 0});
      }
    }
  }
  for (const auto &c : *FConcepts)
    c->IsUsed = false;
}

void TLatticeDrawer::DrawEdge(IKXCanvas &ACan, const TKXConcept *C, const TKXConcept *D, const TPens &APens,
                              const QRectF &AVisible) const
{
  const QPointF a(C->x, C->y), b(D->x, D->y);
  // The edge is skipped only when its bounding box lies wholly outside the visible area.
  if (std::max(a.x(), b.x()) < AVisible.left() || std::min(a.x(), b.x()) > AVisible.right() ||
      std::max(a.y(), b.y()) < AVisible.top() || std::min(a.y(), b.y()) > AVisible.bottom())
    return;
  const TKXPen *pen;
  // Without a reper, every edge is plain. Edges from the reper or a child to a child take the
  // children colour, edges from a parent to the reper or a parent take the parents colour, and all
  // other edges are light.
  if (FReperVertex < 0)
    pen = &APens.Plain;
  else if ((C->InSubTree == STM_Reper || C->InSubTree == STM_Child) && D->InSubTree == STM_Child)
    pen = &APens.Children;
  else if ((D->InSubTree == STM_Reper || D->InSubTree == STM_Parent) && C->InSubTree == STM_Parent)
    pen = &APens.Parents;
  else
    pen = &APens.Light;
  ACan.DrawLine(*pen, a, b);
}

void TLatticeDrawer::DrawNodes(IKXCanvas &ACan)
{
  const QRectF visible = ACan.VisibleWorld();
  // Painted from the last tab position to the first, so position 0 ends up on top;
  // VertexUnderMouse scans the opposite way, so the topmost node wins a hit.
  for (int p = int(FConceptsTabOrder.size()) - 1; p >= 0; --p)
    DrawNode(ACan, Concept(FConceptsTabOrder[size_t(p)]), visible);
}

void TLatticeDrawer::DrawNode(IKXCanvas &ACan, TKXConcept *C, const QRectF &AVisible)
{
  const TLatticeDrawOpts &o = DrawOptions;
  enum { kSelected = -1 };
  // Selection wins over any subtree mark.
  const int kind = C->IsSelected ? int(kSelected) : int(C->InSubTree);
  const QRgb parents = ColorToRgb(o.FCParentsHL), children = ColorToRgb(o.FCChildrenHL);
  const TKXPen selectionPen{ColorToRgb(SelectionBlue), 2.0};

  // Simple mode draws a circle from GenMinNodeRect, shrunk by 1 except for selected and reper
  // nodes, labelled with the 1-based index; the reper gets a second ring in the children colour
  // inside its parents-coloured ring.
  if (o.FIsSimpleDraw) {
    QRectF r = o.GenMinNodeRect(C->x, C->y).ToQRectF();
    if (kind != kSelected && kind != STM_Reper)
      r = Shrunk(r, 1);
    // Half sizes are stored before the visibility test, so hit tests also use them for nodes that
    // were off screen.
    C->w = Single(r.width() / 2);
    C->uh = C->lh = Single(r.height() / 2);
    if (!r.intersects(AVisible.adjusted(-2, -2, 2, 2)))
      return;
    TKXPen pen{Black, 1.0};
    if (kind == kSelected)
      pen = selectionPen;
    else if (kind == STM_Reper || kind == STM_Parent)
      pen = {parents, 1.0};
    else if (kind == STM_Child)
      pen = {children, 1.0};
    ACan.FillEllipse(FloralWhite, pen, r);
    if (kind == STM_Reper) {
      r = Shrunk(r, 1);
      ACan.FillEllipse(FloralWhite, {children, 1.0}, r);
    }
    ACan.DrawText(FMeasurer.Layout(QString::number(C->Index + 1), o.FFontSize, r.width()), r, Black);
    return;
  }

  // Selected nodes use the selected representations, any subtree member including the reper uses
  // the filter ones, and everything else uses the normal ones.
  TLatticeNodeRepr upperRepr = o.FNormalNodeAttrsRepr, lowerRepr = o.FNormalNodeObjsRepr;
  if (kind == kSelected) {
    upperRepr = o.FSelectedNodeAttrsRepr;
    lowerRepr = o.FSelectedNodeObjsRepr;
  } else if (kind == STM_Reper || kind == STM_Parent || kind == STM_Child) {
    upperRepr = o.FFilterNodeAttrsRepr;
    lowerRepr = o.FFilterNodeObjsRepr;
  }
  QString upperText, lowerText;
  ConceptLabelTexts(*C, upperRepr, lowerRepr, upperText, lowerText);
  const TFloatRect box = o.GenMaxAttrRect(C->x, C->y);
  const TKXTextLayout &upper = FMeasurer.Layout(upperText, o.FFontSize, box.Width);
  const TKXTextLayout &lower = FMeasurer.Layout(lowerText, o.FFontSize, box.Width);
  const double boxHeight = box.Height;
  // Text heights are capped at the box height. Half heights then lie between Min_nh and a quarter
  // of YRange, e.g. text 12 high gives max(8, min(14, 69.25)) = 14; the half width is half the
  // wider text plus 3.
  const double aw = upper.Size.width(), ah = std::min(upper.Size.height(), boxHeight);
  const double ow = lower.Size.width(), oh = std::min(lower.Size.height(), boxHeight);
  const double quarter = double(YRange()) / 4;
  const float hw = Single(std::max(aw, ow) / 2 + 3);
  const float uh = Single(std::max(double(o.Min_nh), std::min(ah + 2, quarter)));
  const float lh = Single(std::max(double(o.Min_nh), std::min(oh + 2, quarter)));
  C->w = hw;
  C->uh = uh;
  C->lh = lh;

  const double x = C->x, y = C->y;
  QRectF upperBox, lowerBox;
  // Selected boxes grow by 2 on each side and reper boxes by 1 horizontally, and both grow by 2
  // away from the centre line y; the two halves always meet at y.
  if (kind == kSelected) {
    upperBox = QRectF(x - hw - 2, y - uh - 2, 2.0 * hw + 4, uh + 2.0);
    lowerBox = QRectF(x - hw - 2, y, 2.0 * hw + 4, lh + 2.0);
  } else if (kind == STM_Reper) {
    upperBox = QRectF(x - hw - 1, y - uh - 2, 2.0 * hw + 2, uh + 2.0);
    lowerBox = QRectF(x - hw - 1, y, 2.0 * hw + 2, lh + 2.0);
  } else {
    upperBox = QRectF(x - hw, y - uh, 2.0 * hw, uh);
    lowerBox = QRectF(x - hw, y, 2.0 * hw, lh);
  }
  // The node is culled against the visible area widened by the 2-unit thickest pen.
  if (!upperBox.united(lowerBox).intersects(AVisible.adjusted(-2, -2, 2, 2)))
    return;
  const QRgb attrsBk = ColorToRgb(o.FCAttrsBK), objsBk = ColorToRgb(o.FCObjsBK);
  double textInset = 1;
  // The reper gets a double border, parents colour outside and children colour inside, with the
  // text inset by 2 to clear both.
  if (kind == STM_Reper) {
    ACan.FillRect(attrsBk, {parents, 1.0}, upperBox);
    ACan.FillRect(attrsBk, {children, 1.0}, Shrunk(upperBox, 1));
    ACan.FillRect(objsBk, {parents, 1.0}, lowerBox);
    ACan.FillRect(objsBk, {children, 1.0}, Shrunk(lowerBox, 1));
    textInset = 2;
  } else {
    TKXPen pen{Black, 1.0};
    if (kind == kSelected)
      pen = selectionPen;
    else if (kind == STM_Parent)
      pen = {parents, 1.0};
    else if (kind == STM_Child)
      pen = {children, 1.0};
    else if (kind == STM_NotInSubTree)
      pen = {ColorToRgb(o.FCLightBorder), 1.0};
    ACan.FillRect(attrsBk, pen, upperBox);
    ACan.FillRect(objsBk, pen, lowerBox);
  }
  ACan.DrawText(upper, Shrunk(upperBox, textInset), Black);
  ACan.DrawText(lower, Shrunk(lowerBox, textInset), Black);
}

// ---------------------------------------------------------------------------------------------

TKXConcept *TLatticeDrawer::SelectedConcept() const
{
  // Null when nothing is selected.
  return FSelectedVertex >= 0 ? Concept(FSelectedVertex) : nullptr;
}

void TLatticeDrawer::SetSelectedVertex(int AValue)
{
  const int n = ConceptCount();
  // An index out of range, or a tab order that is not built, clears the selection.
  FSelectedVertex = AValue >= 0 && AValue < n && int(FTabIndex.size()) == n ? AValue : -1;
  if (FConcepts)
    for (const auto &c : *FConcepts)
      c->IsSelected = false;
  if (FSelectedVertex >= 0) {
    // The selection takes tab position 0, so it paints on top and is hit first.
    MoveToTabPosition(0, FSelectedVertex);
    Concept(FSelectedVertex)->IsSelected = true;
  }
}

// Swaps two tab positions: the concept at APos takes AInd's old position. For example, order
// [0,1,2] with concept 2 moved to position 0 becomes [2,1,0], and FTabIndex is updated to match.
// Out-of-range arguments are ignored.
void TLatticeDrawer::MoveToTabPosition(int APos, int AInd)
{
  const int n = int(FTabIndex.size());
  if (APos < 0 || APos >= n || AInd < 0 || AInd >= n)
    return;
  const int oldPos = FTabIndex[size_t(AInd)];
  if (oldPos == APos)
    return;
  const int other = FConceptsTabOrder[size_t(APos)];
  FConceptsTabOrder[size_t(APos)] = AInd;
  FTabIndex[size_t(AInd)] = APos;
  FConceptsTabOrder[size_t(oldPos)] = other;
  FTabIndex[size_t(other)] = oldPos;
}

void TLatticeDrawer::SetReperVertex(int AValue)
{
  const int n = ConceptCount();
  FReperVertex = AValue >= 0 && AValue < n && int(FTabIndex.size()) == n ? AValue : -1;
  // An invalid index clears the reper and resets every concept to STM_Undef.
  if (FReperVertex < 0) {
    if (FConcepts)
      for (const auto &c : *FConcepts)
        c->InSubTree = STM_Undef;
    return;
  }
  // k is the next free tab position. The reper goes to position 0 when nothing is selected, to 1
  // behind the selection otherwise, and stays where it is when it is the selection; its relatives
  // then fill the following positions in discovery order.
  int k;
  if (FSelectedVertex < 0) {
    MoveToTabPosition(0, FReperVertex);
    k = 1;
  } else if (FReperVertex == FSelectedVertex) {
    k = 1;
  } else {
    MoveToTabPosition(1, FReperVertex);
    k = 2;
  }
  for (const auto &c : *FConcepts)
    c->InSubTree = STM_NotInSubTree;
  TKXConcept *reper = Concept(FReperVertex);
  reper->InSubTree = STM_Reper;
  MarkParents(reper, k);
  MarkChildren(reper, k);
}

void TLatticeDrawer::MarkParents(TKXConcept *C, int &k)
{
  // Walks upward recursively; an ancestor already marked STM_Parent is skipped, so each one is
  // given a tab position only once, and the selected concept keeps its own position.
  for (TKXConcept *P : C->Parents) {
    if (P->InSubTree == STM_Parent)
      continue;
    P->InSubTree = STM_Parent;
    if (!P->IsSelected)
      MoveToTabPosition(k++, P->Index);
    MarkParents(P, k);
  }
}

void TLatticeDrawer::MarkChildren(TKXConcept *C, int &k)
{
  // Mirror of MarkParents for descendants, marking them STM_Child.
  for (TKXConcept *D : C->Children) {
    if (D->InSubTree == STM_Child)
      continue;
    D->InSubTree = STM_Child;
    if (!D->IsSelected)
      MoveToTabPosition(k++, D->Index);
    MarkChildren(D, k);
  }
}

int TLatticeDrawer::VertexUnderMouse(int x, int y) const
{
  // The pixel is mapped to page coordinates, and the open box from x - w to x + w and y - uh to y
  // + lh is tested in tab order; the first hit is returned, or -1 when none.
  const float px = DrawOptions.CoordXFromPixelXF(x);
  const float py = DrawOptions.CoordYFromPixelYF(y);
  for (int p = 0; p < int(FConceptsTabOrder.size()); ++p) {
    const int i = FConceptsTabOrder[size_t(p)];
    const TKXConcept *c = Concept(i);
    const double vx = c->x, vy = c->y;
    const double W = NodeWOffset(i), U = NodeUHOffset(i), D = NodeLHOffset(i);
    if (vx - W < px && px < vx + W && vy - U < py && py < vy + D)
      return i;
  }
  return -1;
}

int TLatticeDrawer::VertexUnderMouseWithOffset(int x, int y, int &mx, int &my, int &dx, int &dy) const
{
  const int i = VertexUnderMouse(x, y);
  if (i < 0)
    return i;
  // mx and my are the hit node's centre in pixels, and dx and dy the offset of (x, y) from it; all
  // four stay untouched when nothing is hit.
  mx = RoundToInt(DrawOptions.PixelXFromCoordXF(Concept(i)->x));
  my = RoundToInt(DrawOptions.PixelYFromCoordYF(Concept(i)->y));
  dx = x - mx;
  dy = y - my;
  return i;
}

TKXConcept *TLatticeDrawer::ConceptUnderMouse(int x, int y) const
{
  const int i = VertexUnderMouse(x, y);
  return i >= 0 ? Concept(i) : nullptr;
}

float TLatticeDrawer::NodeWOffset(int AInd) const
{
  // Zero means DrawNode has not sized the node yet, so the default half size is used.
  const float v = Concept(AInd)->w;
  return v == 0 ? DrawOptions.Def_nw : v;
}

float TLatticeDrawer::NodeUHOffset(int AInd) const
{
  const float v = Concept(AInd)->uh;
  return v == 0 ? DrawOptions.Def_nh : v;
}

float TLatticeDrawer::NodeLHOffset(int AInd) const
{
  const float v = Concept(AInd)->lh;
  return v == 0 ? DrawOptions.Def_nh : v;
}

void TLatticeDrawer::SetVXcoords(int AInd, float AValue)
{
  // Values above the range are clamped to it; negative values are kept.
  Concept(AInd)->x = AValue > XRange() ? XRange() : AValue;
}

void TLatticeDrawer::SetVYcoords(int AInd, float AValue)
{
  Concept(AInd)->y = AValue > YRange() ? YRange() : AValue;
}

// ---------------------------------------------------------------------------------------------

QByteArray TLatticeDrawer::AsEMF()
{
  // The screen is the reference device; without one, the usual 96 dots per inch.
  double dpiX = 96, dpiY = 96;
  if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance()); app && app->primaryScreen()) {
    dpiX = app->primaryScreen()->logicalDotsPerInchX();
    dpiY = app->primaryScreen()->logicalDotsPerInchY();
  }
  // The pass must not disturb the screen: destination, shift and the derived options return.
  const TLatticeDrawOpts saved = DrawOptions;
  IKXCanvas *savedCanvas = FCanvas;
  const int savedX = LastXShift, savedY = LastYShift;

  // The factor comes from the screen's dots per inch, so the metafile's pixel size matches the
  // page at the current zoom.
  DrawOptions.FScalingFactor = {Single(25.4 / dpiX), Single(25.4 / dpiY)};
  DrawOptions.RecalcScale();
  TEmfWriter writer(QSize(DrawOptions.FMaxPixels.X, DrawOptions.FMaxPixels.Y), dpiX, dpiY);
  TKXEmfCanvas canvas(writer);
  // Anti-aliasing is forced for the export only; the saved options restore the previous setting.
  DrawOptions.FIsAntiAliased = true;
  SetDestinationCanvas(&canvas);
  // A zero origin exports the whole page from its top-left rather than the scrolled view.
  DrawOptions.SetOriginFromPixels({0, 0});
  DrawAll(canvas, 0, 0);

  DrawOptions = saved;
  FCanvas = savedCanvas;
  LastXShift = savedX;
  LastYShift = savedY;
  return writer.Finish();
}

bool TLatticeDrawer::SaveToEMF(const QString &APath)
{
  // Returns false when the file cannot be opened, when the write is short or when the flush fails;
  // opening truncates any existing file.
  const QByteArray data = AsEMF();
  QFile file(APath);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
    return false;
  return file.write(data) == data.size() && file.flush();
}

// ---------------------------------------------------------------------------------------------

void TLatticeDrawer::ClearLayoutInfo()
{
  if (!FConcepts)
    return;
  // Resets the level data that both layouts fill in; coordinates are left as they are.
  for (const auto &c : *FConcepts) {
    c->Level = 0;
    c->IndexOnLevel = 0;
    c->UpperValue = 0;
    c->LowerValue = 0;
  }
}

void TLatticeDrawer::UpdateCoordsBounds(float ax, float ay)
{
  if (!FConcepts)
    return;
  // Each coordinate is clamped to the upper bound first and then to 0, so a negative bound yields
  // 0.
  for (const auto &c : *FConcepts) {
    if (c->x > ax)
      c->x = ax;
    if (c->x < 0)
      c->x = 0;
    if (c->y > ay)
      c->y = ay;
    if (c->y < 0)
      c->y = 0;
  }
}

void TLatticeDrawer::GenLayoutSimple()
{
  if (!FRootConcept || !FConcepts)
    return;
  ClearLayoutInfo();

  // A concept is queued again whenever a longer path raises its level, so Level becomes the
  // longest chain from the root: with root to A to B and root to B, B gets 1 and then 2. Concepts
  // the root does not reach keep level 0.
  FRootConcept->Level = 0;
  int maxLevel = 0;
  std::deque<TKXConcept *> queue{FRootConcept};
  while (!queue.empty()) {
    TKXConcept *C = queue.front();
    queue.pop_front();
    for (TKXConcept *D : C->Children)
      if (D->Level < C->Level + 1) {
        D->Level = C->Level + 1;
        maxLevel = std::max(maxLevel, D->Level);
        queue.push_back(D);
      }
  }
  const int L = maxLevel + 1;

  std::vector<std::vector<TKXConcept *>> levels(static_cast<size_t>(L));
  const double xRange = XRange(), yRange = YRange();
  // Levels are spaced 2e apart with e = yRange / (2L) rounded, e.g. 277 with 3 levels gives e = 46
  // and y = 46, 138 and 230.
  const int64_t e = int64_t(RoundHalfEven(yRange / (2.0 * L)));
  for (const auto &c : *FConcepts) {
    auto &list = levels[size_t(c->Level)];
    c->IndexOnLevel = int32_t(list.size());
    list.push_back(c.get());
    c->y = float(e + 2 * e * c->Level);
  }

  // Levels are handled top-down, so parents' positions are final. UpperValue sums the parents'
  // positions, and each child accumulates its parents' UpperValue on this level. LowerValue sums
  // those child values and breaks ties in the sort. A child's accumulated value is overwritten
  // when its own level is reached, and level 0 is never reordered.
  for (int j = 1; j < L; ++j) {
    auto &list = levels[size_t(j)];
    for (TKXConcept *C : list) {
      int32_t sum = 0;
      for (const TKXConcept *P : C->Parents)
        sum = WrapAdd(sum, P->IndexOnLevel);
      C->UpperValue = sum;
    }
    for (TKXConcept *C : list)
      for (TKXConcept *D : C->Children)
        D->UpperValue = WrapAdd(D->UpperValue, C->UpperValue);
    for (TKXConcept *C : list) {
      int32_t sum = 0;
      for (const TKXConcept *D : C->Children)
        sum = WrapAdd(sum, D->UpperValue);
      C->LowerValue = sum;
    }
    if (list.size() > 1)
      QuickSortLevel(list, 0, int(list.size()) - 1);
    for (size_t p = 0; p < list.size(); ++p)
      list[p]->IndexOnLevel = int32_t(p);
  }

  // Each level's n concepts get evenly spaced centres xRange / (2n) + xRange * i / n. For example,
  // 190 with n = 2 gives 47.5 and 142.5, rounded to 48 and 142. Odd levels then shift right and
  // even levels left by xRange / 30, and everything is clamped into the page.
  const double shift = xRange / 30;
  for (const auto &c : *FConcepts) {
    const double n = double(levels[size_t(c->Level)].size());
    const double s = c->Level % 2 ? shift : -shift;
    c->x = float(RoundHalfEven(xRange / (2 * n) + xRange * c->IndexOnLevel / n) + s);
  }
  UpdateCoordsBounds(XRange(), YRange());
}

void TLatticeDrawer::GenLayoutByScript(ILatticeLayoutScript &ADMDWS, const QString &AScript)
{
  // The script gets the lattice, concepts, selection and page size. FinalizeAfterExecution runs
  // whether the script succeeds or throws, and the exception is rethrown; coordinates set by the
  // script are not clamped here.
  ADMDWS.SetLayoutData(FLattice, FConcepts, SelectedConcept(), XRange(), YRange());
  ClearLayoutInfo();
  ADMDWS.PrepareForExecution();
  try {
    ADMDWS.ExecuteScript(AScript);
  } catch (...) {
    ADMDWS.FinalizeAfterExecution();
    throw;
  }
  ADMDWS.FinalizeAfterExecution();
}
