#include "windows/KXFCALatDraw.h"

#include "platform/EmfWriter.h"
#include "services/KXUtilsUI.h"

#include <QFile>
#include <QGuiApplication>
#include <QRegion>
#include <QScreen>
#include <QThread>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <cmath>
#include <deque>
#include <optional>

const char *const LatticeNodeReprNames[LatticeNodeReprCount] = {
    "None", "Count", "Indices", "Names", "New Count", "New Indices", "New Names"};

namespace {

constexpr QRgb White = 0xffffffff;
constexpr QRgb Black = 0xff000000;
constexpr QRgb FrameGrey = 0xff808080;
constexpr QRgb FloralWhite = 0xfffffaf0;
constexpr TColor SelectionBlue = 0xFF0000; // TColor: blue in the high byte

QString LabelText(const TKXConcept &C, TLatticeNodeRepr ARepr, bool AUpper)
{
  switch (ARepr) {
  case LNR_None: return {};
  case LNR_Count: return QString::number(AUpper ? C.AttrsCount() : C.ObjsCount());
  case LNR_Indices: return QString::fromStdString(AUpper ? C.AttrsIndsToString() : C.ObjsIndsToString());
  case LNR_Names: return QString::fromStdString(AUpper ? C.AttrsNamesToString() : C.ObjsNamesToString());
  case LNR_NewCount: return QString::number(AUpper ? C.NewAttrsCount() : C.NewObjsCount());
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
  return int32_t(uint32_t(a) + uint32_t(b));
}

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
    const TKXConcept *pivot = AList[size_t(lo + (hi - lo) / 2)];
    do {
      while (CompareLevelOrder(AList[size_t(i)], pivot) < 0)
        ++i;
      while (CompareLevelOrder(AList[size_t(j)], pivot) > 0)
        --j;
      if (i <= j) {
        if (i != j)
          std::swap(AList[size_t(i)], AList[size_t(j)]);
        ++i;
        --j;
      }
    } while (i <= j);
    if (lo < j)
      QuickSortLevel(AList, lo, j);
    lo = i;
  } while (i < hi);
}

// The parameter range [t0, t1] of the segment from a to b that lies in the rectangle
// (Liang-Barsky); false when nothing of it is inside.
bool ClipRange(const QRectF &ARect, QPointF a, QPointF b, double &t0, double &t1)
{
  const double dx = b.x() - a.x(), dy = b.y() - a.y();
  t0 = 0;
  t1 = 1;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {a.x() - ARect.left(), ARect.right() - a.x(), a.y() - ARect.top(),
                       ARect.bottom() - a.y()};
  for (int i = 0; i < 4; ++i) {
    if (p[i] == 0) {
      if (q[i] < 0)
        return false;
      continue;
    }
    const double t = q[i] / p[i];
    if (p[i] < 0)
      t0 = std::max(t0, t);
    else
      t1 = std::min(t1, t);
    if (t0 > t1)
      return false;
  }
  return t0 <= t1; // false when not finite
}

// Cuts the segment to the rectangle; false when nothing of it is inside.
bool ClipSegment(const QRectF &ARect, QPointF &a, QPointF &b)
{
  double t0, t1;
  if (!ClipRange(ARect, a, b, t0, t1))
    return false;
  const QPointF from = a, d = b - a;
  a = from + d * t0;
  b = from + d * t1;
  return true;
}

// Pixels that shapes in front paint opaquely: what lies beneath them cannot show. A pixel
// counts only when it is wholly inside one opaque shape, so anti-aliased borders never do.
class TCoverMask {
public:
  explicit TCoverMask(QSize ASize)
    : FWidth(std::max(0, ASize.width())), FHeight(std::max(0, ASize.height())), FWords((FWidth + 63) / 64),
      FBits(size_t(FWords) * size_t(FHeight), 0)
  {}
  QRect Bounds() const { return QRect(0, 0, FWidth, FHeight); }
  bool At(int x, int y) const { return FBits[size_t(y) * size_t(FWords) + size_t(x / 64)] >> (x % 64) & 1; }
  // True when every pixel of ARect within the mask is covered.
  bool Covers(const QRect &ARect) const
  {
    const QRect r = ARect.intersected(Bounds());
    if (r.isEmpty())
      return true;
    const int first = r.left() / 64, last = r.right() / 64;
    const uint64_t head = WordBits(r, first), tail = WordBits(r, last);
    for (int y = r.top(); y <= r.bottom(); ++y) {
      const uint64_t *row = FBits.data() + size_t(y) * size_t(FWords);
      if ((row[first] & head) != head || (row[last] & tail) != tail)
        return false;
      for (int w = first + 1; w < last; ++w)
        if (row[w] != ~0ULL)
          return false;
    }
    return true;
  }
  void Cover(const QRect &ARect)
  {
    const QRect r = ARect.intersected(Bounds());
    const int first = r.left() / 64, last = r.right() / 64;
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int w = first; w <= last; ++w)
        FBits[size_t(y) * size_t(FWords) + size_t(w)] |= WordBits(r, w);
  }
  // How deep each pixel lies among the covered ones, in whole pixels along rows, columns and
  // diagonals: for a covered pixel the distance to the nearest one not covered (the outside
  // counts as not covered), for one not covered 1 less the distance to the nearest covered one.
  std::vector<int16_t> Depths() const
  {
    // An exact two-sweep transform for each kind at once, over a grid with a border of a pixel.
    constexpr int Far = 32000;
    const int w = FWidth + 2, h = FHeight + 2;
    std::vector<int16_t> in(size_t(w) * size_t(h), 0), out(in.size(), Far);
    for (int y = 0; y < FHeight; ++y)
      for (int x = 0; x < FWidth; ++x) {
        const size_t i = size_t(y + 1) * size_t(w) + size_t(x + 1);
        in[i] = At(x, y) ? Far : 0;
        out[i] = At(x, y) ? 0 : Far;
      }
    int16_t *a = in.data(), *b = out.data();
    const size_t up = size_t(w);
    for (int y = 1; y < h - 1; ++y)
      for (size_t i = size_t(y) * up + 1, end = i + size_t(w - 2); i < end; ++i) {
        a[i] =
            int16_t(std::min<int>(a[i], std::min({a[i - 1], a[i - up - 1], a[i - up], a[i - up + 1]}) + 1));
        b[i] =
            int16_t(std::min<int>(b[i], std::min({b[i - 1], b[i - up - 1], b[i - up], b[i - up + 1]}) + 1));
      }
    for (int y = h - 2; y >= 1; --y)
      for (size_t i = size_t(y) * up + size_t(w - 2), end = i - size_t(w - 2); i > end; --i) {
        a[i] =
            int16_t(std::min<int>(a[i], std::min({a[i + 1], a[i + up + 1], a[i + up], a[i + up - 1]}) + 1));
        b[i] =
            int16_t(std::min<int>(b[i], std::min({b[i + 1], b[i + up + 1], b[i + up], b[i + up - 1]}) + 1));
      }
    std::vector<int16_t> depth(size_t(FWidth) * size_t(FHeight));
    for (int y = 0; y < FHeight; ++y)
      for (int x = 0; x < FWidth; ++x) {
        const size_t i = size_t(y + 1) * up + size_t(x + 1);
        depth[size_t(y) * size_t(FWidth) + size_t(x)] = At(x, y) ? a[i] : int16_t(1 - b[i]);
      }
    return depth;
  }

private:
  // The bits of word AWord of a row that lie within the columns of r.
  static uint64_t WordBits(const QRect &r, int AWord)
  {
    const int from = std::max(r.left() - 64 * AWord, 0), to = std::min(r.right() - 64 * AWord, 63);
    return (to == 63 ? ~0ULL : (1ULL << (to + 1)) - 1) & ~((1ULL << from) - 1);
  }
  int FWidth, FHeight, FWords;
  std::vector<uint64_t> FBits; // a bit a pixel, set where covered; rows start on whole words
};

QRectF Shrunk(const QRectF &r, double d)
{
  return r.adjusted(d, d, -d, -d);
}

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

bool StaleCheck = false;
int StaleCount = 0;

} // namespace

void FillNodeReprNames(QStringList &AStrings)
{
  AStrings.clear();
  for (const char *name : LatticeNodeReprNames)
    AStrings.append(QString::fromLatin1(name));
}

void ConceptLabelTexts(const TKXConcept &AConcept, TLatticeNodeRepr AUpper, TLatticeNodeRepr ALower,
                       QString &AUpperText, QString &ALowerText)
{
  AUpperText = LabelText(AConcept, AUpper, true);
  ALowerText = LabelText(AConcept, ALower, false);
}

QRgb ColorToRgb(TColor AColor)
{
  return qRgb(int(AColor & 0xff), int((AColor >> 8) & 0xff), int((AColor >> 16) & 0xff));
}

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

void TLatticeDrawOpts::CalcLightColors()
{
  FCLightAttrBK = LightenColor(FCAttrsBK, 40);
  FCLightObjsBK = LightenColor(FCObjsBK, 40);
  FCLightBorder = LightenColor(0, 40);
}

void TLatticeDrawOpts::SetScale(float AScale)
{
  if (AScale == FScale)
    return;
  // The origin is a pixel offset seen at the old zoom; keep that pixel offset.
  if (AScale != 0 && std::isfinite(AScale)) {
    FOrigin.X = Single(double(FOrigin.X) * FScale / AScale);
    FOrigin.Y = Single(double(FOrigin.Y) * FScale / AScale);
  }
  FScale = AScale;
  RecalcScale();
}

void TLatticeDrawOpts::RecalcScale()
{
  auto pixels = [](double range, double factor, double scale) {
    const double v = range / factor * scale;
    return std::isfinite(v) ? int32_t(std::clamp(std::trunc(v), -2147483647.0, 2147483646.0)) + 1 : 1;
  };
  FMaxPixels.X = pixels(FMaxCoords.X, FScalingFactor.X, FScale);
  FMaxPixels.Y = pixels(FMaxCoords.Y, FScalingFactor.Y, FScale);
}

void TLatticeDrawOpts::RecalcElementsScale()
{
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
  FOrigin.X = Single(double(NewPoint.X) * FScalingFactor.X / FScale);
  FOrigin.Y = Single(double(NewPoint.Y) * FScalingFactor.Y / FScale);
}

TFloatRect TLatticeDrawOpts::GenMinNodeRect(float x, float y) const
{
  return {Single(double(x) - Min_nw), Single(double(y) - Min_nw), Single(2.0 * Min_nw), Single(2.0 * Min_nw)};
}

TFloatRect TLatticeDrawOpts::GenMaxAttrRect(float x, float y) const
{
  return {Single(double(x) - Max_nw), Single(double(y) - Max_nh), Max_nw, Single(2.0 * Max_nh)};
}

TFloatRect TLatticeDrawOpts::GenMaxObjsRect(float x, float y) const
{
  return {Single(double(x) - Max_nw), y, Max_nw, Single(2.0 * Max_nh)};
}

// ---------------------------------------------------------------------------------------------

enum { kSelected = -1 };

struct TLatticeDrawer::TNodeGeom {
  int Index = -1;    // of the concept
  int Position = -1; // in the drawing order
  int Kind = STM_Undef;
  QRectF UpperBox, LowerBox; // simple mode: the ellipse in UpperBox
  double TextInset = 1;
  // Layouts live in the measurer, which gets no new entry until the page is drawn; null where
  // a label cannot show.
  const TKXTextLayout *UpperText = nullptr;
  const TKXTextLayout *LowerText = nullptr;
  bool operator==(const TNodeGeom &) const = default;
};

struct TLatticeDrawer::TPage {
  struct TEdge {
    QPointF From, To;
    TKXPen Pen;
    bool operator==(const TEdge &) const = default;
  };
  std::vector<TEdge> Edges;     // in the order of the walk from the top
  std::vector<TNodeGeom> Nodes; // back to front
  bool operator==(const TPage &) const = default;
};

TLatticeDrawer::TLatticeDrawer(TKXLattice *ALattice) : FLattice(ALattice)
{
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
  DrawOptions.FCChildrenHL = 0x000080;
  DrawOptions.FCParentsHL = 0x008000;
  DrawOptions.FCAttrsBK = 0xCFC6FF;
  DrawOptions.FCObjsBK = 0x93FFD5;
}

void TLatticeDrawer::InitScale(int AWidthInPixels, int AHeightInPixels)
{
  DrawOptions.FMaxPixels = {AWidthInPixels, AHeightInPixels};
}

void TLatticeDrawer::LatticeChanged(TKXLattice *ASender)
{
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
  if (FLattice->ReadyLat() && FLattice->RootConcept()) {
    FRootConcept = FLattice->RootConcept();
    const int n = int(FConcepts->size());
    FConceptsTabOrder.resize(size_t(n));
    FTabIndex.resize(size_t(n));
    for (int i = 0; i < n; ++i)
      FConceptsTabOrder[size_t(i)] = FTabIndex[size_t(i)] = i;
  } else {
    FRootConcept = nullptr;
  }
  FSelectedVertex = -1;
  FReperVertex = -1;
  FPageCache = QImage();
  FLastPage.reset();
  ++FPictureVersion;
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
    auto page = fresh ? std::move(fresh) : std::make_unique<TPage>(PreparePage());
    const double sx = double(opts.FScale) / opts.FScalingFactor.X,
                 sy = double(opts.FScale) / opts.FScalingFactor.Y;
    QRectF content(0, 0, XRange(), YRange());
    for (const TNodeGeom &node : page->Nodes)
      if (std::isfinite(node.UpperBox.left()) && std::isfinite(node.UpperBox.top()))
        content = content.united(node.UpperBox.united(node.LowerBox));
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

QRegion TLatticeDrawer::ChangedRegion(const TPage &AOld, const TPage &ANew, double sx, double sy) const
{
  const QRect everything(-(1 << 28), -(1 << 28), 1 << 29, 1 << 29);
  if (AOld.Edges.size() != ANew.Edges.size() || AOld.Nodes.size() != ANew.Nodes.size())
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
  for (size_t i = 0; i < ANew.Edges.size(); ++i) {
    const TPage::TEdge &a = AOld.Edges[i], &b = ANew.Edges[i];
    if (a.From == b.From && a.To == b.To && a.Pen == b.Pen)
      continue;
    dirty += pixels(QRectF(a.From, a.To).normalized(), a.Pen.Width / 2);
    dirty += pixels(QRectF(b.From, b.To).normalized(), b.Pen.Width / 2);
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

void TLatticeDrawer::DrawAll(IKXCanvas &ACan, int x, int y)
{
  const TPage page = PreparePage();
  ACan.Begin();
  const TLatticeDrawOpts &o = DrawOptions;
  const double sx = double(o.FScale) / o.FScalingFactor.X, sy = double(o.FScale) / o.FScalingFactor.Y;
  ACan.SetTransform(sx, sy, x / sx, y / sy);
  PaintPage(ACan, page);
  ACan.End();
}

TLatticeDrawer::TPage TLatticeDrawer::PreparePage()
{
  TPage page;
  if (!FConcepts || FConcepts->empty() || !FRootConcept)
    return page;
  const TLatticeDrawOpts &o = DrawOptions;
  const TKXPen plain{Black, 1.0}, parents{ColorToRgb(o.FCParentsHL), 2.0},
      children{ColorToRgb(o.FCChildrenHL), 2.0}, light{ColorToRgb(o.FCLightBorder), 1.0};
  size_t edges = 0;
  for (const auto &c : *FConcepts) {
    c->IsUsed = false;
    edges += c->Children.size();
  }
  page.Edges.reserve(edges);
  // The recursive walk's order, on an explicit stack: a deep lattice must not exhaust the call stack.
  struct TFrame {
    TKXConcept *C;
    size_t Next;
  };
  std::vector<TFrame> stack{{FRootConcept, 0}};
  while (!stack.empty()) {
    TFrame &top = stack.back();
    if (top.Next >= top.C->Children.size()) {
      stack.pop_back();
      continue;
    }
    const TKXConcept *C = top.C;
    TKXConcept *D = C->Children[top.Next++];
    const TKXPen *pen;
    if (FReperVertex < 0)
      pen = &plain;
    else if ((C->InSubTree == STM_Reper || C->InSubTree == STM_Child) && D->InSubTree == STM_Child)
      pen = &children;
    else if ((D->InSubTree == STM_Reper || D->InSubTree == STM_Parent) && C->InSubTree == STM_Parent)
      pen = &parents;
    else
      pen = &light;
    page.Edges.push_back({QPointF(C->x, C->y), QPointF(D->x, D->y), *pen});
    if (!D->IsUsed) {
      D->IsUsed = true;
      stack.push_back({D, 0});
    }
  }
  for (const auto &c : *FConcepts)
    c->IsUsed = false;

  FMeasurer.Reserve(2 * FConcepts->size());
  page.Nodes.reserve(FConceptsTabOrder.size());
  for (int p = int(FConceptsTabOrder.size()) - 1; p >= 0; --p) {
    page.Nodes.push_back(NodeGeometry(Concept(FConceptsTabOrder[size_t(p)])));
    page.Nodes.back().Index = FConceptsTabOrder[size_t(p)];
    page.Nodes.back().Position = p;
  }
  return page;
}

TLatticeDrawer::TNodeGeom TLatticeDrawer::NodeGeometry(TKXConcept *C)
{
  const TLatticeDrawOpts &o = DrawOptions;
  TNodeGeom g;
  g.Kind = C->IsSelected ? int(kSelected) : int(C->InSubTree);
  const int kind = g.Kind;

  if (o.FIsSimpleDraw) {
    QRectF r = o.GenMinNodeRect(C->x, C->y).ToQRectF();
    if (kind != kSelected && kind != STM_Reper)
      r = Shrunk(r, 1);
    C->w = Single(r.width() / 2);
    C->uh = C->lh = Single(r.height() / 2);
    g.UpperBox = r;
    // The number goes into the last ellipse drawn: the reper's inner one.
    const double textWidth = kind == STM_Reper ? r.width() - 2 : r.width();
    g.UpperText = &FMeasurer.Layout(QString::number(C->Index + 1), o.FFontSize, textWidth);
    return g;
  }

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
  g.UpperText = &FMeasurer.Layout(upperText, o.FFontSize, box.Width);
  g.LowerText = &FMeasurer.Layout(lowerText, o.FFontSize, box.Width);
  const double boxHeight = box.Height;
  const double aw = g.UpperText->Size.width(), ah = std::min(g.UpperText->Size.height(), boxHeight);
  const double ow = g.LowerText->Size.width(), oh = std::min(g.LowerText->Size.height(), boxHeight);
  const double quarter = double(YRange()) / 4;
  const float hw = Single(std::max(aw, ow) / 2 + 3);
  const float uh = Single(std::max(double(o.Min_nh), std::min(ah + 2, quarter)));
  const float lh = Single(std::max(double(o.Min_nh), std::min(oh + 2, quarter)));
  C->w = hw;
  C->uh = uh;
  C->lh = lh;

  const double x = C->x, y = C->y;
  if (kind == kSelected) {
    g.UpperBox = QRectF(x - hw - 2, y - uh - 2, 2.0 * hw + 4, uh + 2.0);
    g.LowerBox = QRectF(x - hw - 2, y, 2.0 * hw + 4, lh + 2.0);
  } else if (kind == STM_Reper) {
    g.UpperBox = QRectF(x - hw - 1, y - uh - 2, 2.0 * hw + 2, uh + 2.0);
    g.LowerBox = QRectF(x - hw - 1, y, 2.0 * hw + 2, lh + 2.0);
    g.TextInset = 2;
  } else {
    g.UpperBox = QRectF(x - hw, y - uh, 2.0 * hw, uh);
    g.LowerBox = QRectF(x - hw, y, 2.0 * hw, lh);
  }
  return g;
}

void TLatticeDrawer::PaintPage(IKXCanvas &ACan, const TPage &APage) const
{
  ACan.Clear(White);
  ACan.SetAntiAliased(DrawOptions.FIsAntiAliased);
  ACan.DrawRect({FrameGrey, 1.0}, QRectF(0, 0, XRange(), YRange()));
  // Raster canvases skip what lies outside them; files keep every shape.
  const bool cull = ACan.HasFeature(IKXCanvas::cfRaster);
  const QRectF visible = ACan.VisibleWorld().adjusted(-2, -2, 2, 2);
  for (const TPage::TEdge &edge : APage.Edges) {
    if (!cull) {
      ACan.DrawLine(edge.Pen, edge.From, edge.To);
      continue;
    }
    // Only the visible piece: a band of a picture then strokes a few pixels, not the whole line.
    QPointF a = edge.From, b = edge.To;
    if (ClipSegment(visible, a, b))
      ACan.DrawLine(edge.Pen, a, b);
  }
  for (const TNodeGeom &node : APage.Nodes)
    if (!cull || node.UpperBox.united(node.LowerBox).intersects(visible))
      PaintNode(ACan, node);
}

TLatticeDrawer::TPage TLatticeDrawer::VisiblePart(const TPage &APage, const QRect &ARect) const
{
  const TLatticeDrawOpts &o = DrawOptions;
  const double sx = double(o.FScale) / o.FScalingFactor.X, sy = double(o.FScale) / o.FScalingFactor.Y;
  const QRect sane(-(1 << 26), -(1 << 26), 1 << 27, 1 << 27);
  if (!(sx > 0 && sy > 0 && std::isfinite(sx) && std::isfinite(sy)) || ARect.isEmpty() ||
      !sane.contains(ARect))
    return APage;
  auto finite = [](const QRectF &r) {
    return std::isfinite(r.left()) && std::isfinite(r.top()) && std::isfinite(r.width()) &&
           std::isfinite(r.height());
  };
  auto pixels = [&](const QRectF &AWorld) {
    return QRectF(AWorld.left() * sx - ARect.left(), AWorld.top() * sy - ARect.top(), AWorld.width() * sx,
                  AWorld.height() * sy);
  };
  TCoverMask mask(ARect.size());
  const QRectF bounds(mask.Bounds());
  // The whole pixels a pixel in from the border of a shape drawn opaquely over that rectangle.
  auto inner = [&](const QRectF &APixels) -> QRect {
    if (!(APixels.width() > 2 && APixels.height() > 2))
      return {};
    const QRectF r = APixels.adjusted(1, 1, -1, -1).intersected(bounds);
    if (r.isEmpty())
      return {};
    const int left = int(std::ceil(r.left())), top = int(std::ceil(r.top()));
    const int right = int(std::floor(r.right())), bottom = int(std::floor(r.bottom()));
    return right > left && bottom > top ? QRect(left, top, right - left, bottom - top) : QRect();
  };

  // Nodes from the front: each hides what lies wholly within the inside of its boxes. A node's
  // pixels reach its widest pen's half width and a pixel of smoothing beyond its boxes.
  enum { nfShown = 1, nfNoUpperText = 2, nfNoLowerText = 4 };
  const double nodeReach = std::max(sx, sy) + 2;
  // The two boxes of a node meet; their outlines' fills, half the thinnest pen wide, cover the
  // seam when they reach a pixel beyond it.
  const bool seamCovered = 0.5 * std::min(sx, sy) >= 1;
  auto hidden = [&](const QRectF &APixels) {
    const QRectF r = APixels.intersected(bounds);
    return r.isEmpty() || mask.Covers(r.toAlignedRect());
  };
  auto reach = [](const QRectF &r, double d) { return r.normalized().adjusted(-d, -d, d, d); };
  // A label's ink: its lines centred in the box, a glyph's overhang and a pixel of smoothing
  // around them, within the box it is cut at.
  auto textHidden = [&](const TKXTextLayout *AText, const QRectF &ABox) {
    if (!AText || AText->Lines.empty())
      return true;
    const QSizeF size(AText->Size.width() * sx, AText->Size.height() * sy);
    const QRectF block(ABox.center() - QPointF(size.width() / 2, size.height() / 2), size);
    return hidden(reach(block, AText->Em * sy / 8 + 2).intersected(reach(ABox, 2)));
  };
  std::vector<uint8_t> flags(APage.Nodes.size(), 0);
  for (size_t i = APage.Nodes.size(); i-- > 0;) {
    const TNodeGeom &node = APage.Nodes[i];
    const QRectF upper = pixels(node.UpperBox), lower = pixels(node.LowerBox);
    const QRectF box = pixels(node.UpperBox.united(node.LowerBox));
    if (!finite(box) || !finite(upper) || !finite(lower)) {
      flags[i] = nfShown;
      continue;
    }
    if (hidden(reach(box, nodeReach)))
      continue;
    flags[i] = nfShown;
    const double inset = node.TextInset;
    if (o.FIsSimpleDraw) {
      if (textHidden(node.UpperText, upper))
        flags[i] |= nfNoUpperText;
      // The ellipse holds the rectangle of half its sides times the square root of one half.
      const double k = (1 - std::sqrt(0.5)) / 2;
      mask.Cover(inner(
          upper.adjusted(upper.width() * k, upper.height() * k, -upper.width() * k, -upper.height() * k)));
      continue;
    }
    if (textHidden(node.UpperText, pixels(Shrunk(node.UpperBox, inset))))
      flags[i] |= nfNoUpperText;
    if (textHidden(node.LowerText, pixels(Shrunk(node.LowerBox, inset))))
      flags[i] |= nfNoLowerText;
    if (seamCovered && upper.left() == lower.left() && upper.width() == lower.width() &&
        std::abs(upper.bottom() - lower.top()) <= 0.5) {
      mask.Cover(inner(box));
    } else {
      mask.Cover(inner(upper));
      mask.Cover(inner(lower));
    }
  }
  TPage out;
  for (size_t i = 0; i < APage.Nodes.size(); ++i) {
    if (!(flags[i] & nfShown))
      continue;
    out.Nodes.push_back(APage.Nodes[i]);
    if (flags[i] & nfNoUpperText)
      out.Nodes.back().UpperText = nullptr;
    if (flags[i] & nfNoLowerText)
      out.Nodes.back().LowerText = nullptr;
  }

  // Edges lie beneath every node. An edge is left out where it runs so deep inside the hidden
  // pixels that its stroke cannot reach out of them, and cut at such points, so no pixel that
  // shows changes. The walk along it leaps where the hidden pixels are deep.
  double widest = 0;
  for (const TPage::TEdge &edge : APage.Edges)
    widest = std::max(widest, edge.Pen.Width);
  const double edgeReach = widest / 2 * std::max(sx, sy) + 2;
  if (!std::isfinite(edgeReach) || edgeReach > 10000) {
    out.Edges = APage.Edges;
    return out;
  }
  const double step = std::max(1.0, edgeReach / 2);
  const int deepEnough = int(std::ceil(edgeReach + step)) + 3;
  const std::vector<int16_t> depths = mask.Depths();
  // How deep inside the hidden pixels a point lies: negative outside them, by the distance to them.
  auto depthAt = [&](QPointF p) {
    const int x = int(std::floor(p.x())), y = int(std::floor(p.y()));
    if (x < 0 || y < 0 || x >= ARect.width() || y >= ARect.height())
      return 0;
    return int(depths[size_t(y) * size_t(ARect.width()) + size_t(x)]);
  };
  const QRectF padded = reach(bounds, edgeReach);
  auto walk = [&](const TPage::TEdge &edge, std::vector<TPage::TEdge> &AOut) {
    const QPointF a(edge.From.x() * sx - ARect.left(), edge.From.y() * sy - ARect.top());
    const QPointF b(edge.To.x() * sx - ARect.left(), edge.To.y() * sy - ARect.top());
    if (!std::isfinite(a.x()) || !std::isfinite(a.y()) || !std::isfinite(b.x()) || !std::isfinite(b.y())) {
      AOut.push_back(edge);
      return;
    }
    double t0, t1;
    if (!ClipRange(padded, a, b, t0, t1))
      return;
    // The walk runs over the part within reach of the mask, in pixels from its start.
    const QPointF start = a + (b - a) * t0, span = (b - a) * (t1 - t0);
    const double length = std::hypot(span.x(), span.y());
    if (!std::isfinite(length)) {
      AOut.push_back(edge);
      return;
    }
    const QPointF unit = length > 0 ? span / length : QPointF();
    auto toT = [&](double s) { return length > 0 ? t0 + (t1 - t0) * (s / length) : t0; };
    auto piece = [&](double from, double to) {
      const QPointF world = edge.To - edge.From;
      AOut.push_back({from <= 0 ? edge.From : edge.From + world * from,
                      to >= 1 ? edge.To : edge.From + world * to, edge.Pen});
    };
    // A piece runs from the hidden point before the part that shows to the hidden point after it.
    double lastHidden = 0, shownFrom = -1;
    for (double s = 0;; s = std::min(length, s)) {
      const int d = depthAt(start + unit * s);
      // Leaps stay within the pixels as deep as the present one, give or take the threshold:
      // hidden ones so that all they pass is hidden, shown ones so that no hidden run is missed.
      double advance;
      if (d > deepEnough) {
        if (shownFrom >= 0)
          piece(shownFrom, toT(s));
        shownFrom = -1;
        lastHidden = toT(s);
        advance = std::max(step, double(d - deepEnough));
      } else {
        if (shownFrom < 0)
          shownFrom = lastHidden;
        advance = std::max(step, double(deepEnough - d));
      }
      if (s >= length)
        break;
      s += advance;
    }
    if (shownFrom >= 0)
      piece(shownFrom, 1);
  };
  // Runs of edges walked side by side, their pieces joined in the edges' order.
  constexpr size_t Run = 2048;
  std::vector<std::vector<TPage::TEdge>> runs((APage.Edges.size() + Run - 1) / Run);
  std::vector<size_t> firsts(runs.size());
  for (size_t r = 0; r < runs.size(); ++r)
    firsts[r] = r * Run;
  QtConcurrent::blockingMap(firsts, [&](size_t AFirst) {
    std::vector<TPage::TEdge> &pieces = runs[AFirst / Run];
    for (size_t i = AFirst; i < std::min(APage.Edges.size(), AFirst + Run); ++i)
      walk(APage.Edges[i], pieces);
  });
  size_t total = 0;
  for (const auto &pieces : runs)
    total += pieces.size();
  out.Edges.reserve(total);
  for (const auto &pieces : runs)
    out.Edges.insert(out.Edges.end(), pieces.begin(), pieces.end());
  return out;
}

void TLatticeDrawer::PaintNode(IKXCanvas &ACan, const TNodeGeom &AGeom) const
{
  const TLatticeDrawOpts &o = DrawOptions;
  const int kind = AGeom.Kind;
  const QRgb parents = ColorToRgb(o.FCParentsHL), children = ColorToRgb(o.FCChildrenHL);
  TKXPen pen{Black, 1.0};
  if (kind == kSelected)
    pen = {ColorToRgb(SelectionBlue), 2.0};
  else if (kind == STM_Reper || kind == STM_Parent)
    pen = {parents, 1.0};
  else if (kind == STM_Child)
    pen = {children, 1.0};
  else if (kind == STM_NotInSubTree && !o.FIsSimpleDraw)
    pen = {ColorToRgb(o.FCLightBorder), 1.0};

  if (o.FIsSimpleDraw) {
    QRectF r = AGeom.UpperBox;
    ACan.FillEllipse(FloralWhite, pen, r);
    if (kind == STM_Reper) {
      r = Shrunk(r, 1);
      ACan.FillEllipse(FloralWhite, {children, 1.0}, r);
    }
    if (AGeom.UpperText)
      ACan.DrawText(*AGeom.UpperText, r, Black);
    return;
  }

  const QRgb attrsBk = ColorToRgb(o.FCAttrsBK), objsBk = ColorToRgb(o.FCObjsBK);
  ACan.FillRect(attrsBk, pen, AGeom.UpperBox);
  if (kind == STM_Reper)
    ACan.FillRect(attrsBk, {children, 1.0}, Shrunk(AGeom.UpperBox, 1));
  ACan.FillRect(objsBk, pen, AGeom.LowerBox);
  if (kind == STM_Reper)
    ACan.FillRect(objsBk, {children, 1.0}, Shrunk(AGeom.LowerBox, 1));
  if (AGeom.UpperText)
    ACan.DrawText(*AGeom.UpperText, Shrunk(AGeom.UpperBox, AGeom.TextInset), Black);
  if (AGeom.LowerText)
    ACan.DrawText(*AGeom.LowerText, Shrunk(AGeom.LowerBox, AGeom.TextInset), Black);
}

// ---------------------------------------------------------------------------------------------

TKXConcept *TLatticeDrawer::SelectedConcept() const
{
  return FSelectedVertex >= 0 ? Concept(FSelectedVertex) : nullptr;
}

void TLatticeDrawer::SetSelectedVertex(int AValue)
{
  ++FPictureVersion;
  const int n = ConceptCount();
  FSelectedVertex = AValue >= 0 && AValue < n && int(FTabIndex.size()) == n ? AValue : -1;
  if (FConcepts)
    for (const auto &c : *FConcepts)
      c->IsSelected = false;
  if (FSelectedVertex >= 0) {
    MoveToTabPosition(0, FSelectedVertex);
    Concept(FSelectedVertex)->IsSelected = true;
  }
}

void TLatticeDrawer::MoveToTabPosition(int APos, int AInd)
{
  const int n = int(FTabIndex.size());
  if (APos < 0 || APos >= n || AInd < 0 || AInd >= n)
    return;
  const int oldPos = FTabIndex[size_t(AInd)];
  if (oldPos == APos)
    return;
  ++FPictureVersion;
  const int other = FConceptsTabOrder[size_t(APos)];
  FConceptsTabOrder[size_t(APos)] = AInd;
  FTabIndex[size_t(AInd)] = APos;
  FConceptsTabOrder[size_t(oldPos)] = other;
  FTabIndex[size_t(other)] = oldPos;
}

void TLatticeDrawer::SetReperVertex(int AValue)
{
  ++FPictureVersion;
  const int n = ConceptCount();
  FReperVertex = AValue >= 0 && AValue < n && int(FTabIndex.size()) == n ? AValue : -1;
  if (FReperVertex < 0) {
    if (FConcepts)
      for (const auto &c : *FConcepts)
        c->InSubTree = STM_Undef;
    return;
  }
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
  Concept(AInd)->x = AValue > XRange() ? XRange() : AValue;
  ++FPictureVersion;
}

void TLatticeDrawer::SetVYcoords(int AInd, float AValue)
{
  Concept(AInd)->y = AValue > YRange() ? YRange() : AValue;
  ++FPictureVersion;
}

// ---------------------------------------------------------------------------------------------

void TLatticeDrawer::DrawDetachedPage(double ADpiX, double ADpiY,
                                      const std::function<IKXCanvas &(QSize)> &ACanvasFor)
{
  // The pass must not disturb the screen: destination, shift and the derived options return.
  const TLatticeDrawOpts saved = DrawOptions;
  IKXCanvas *savedCanvas = FCanvas;
  const int savedX = LastXShift, savedY = LastYShift;

  DrawOptions.FScalingFactor = {Single(25.4 / ADpiX), Single(25.4 / ADpiY)};
  DrawOptions.RecalcScale();
  IKXCanvas &canvas = ACanvasFor(QSize(DrawOptions.FMaxPixels.X, DrawOptions.FMaxPixels.Y));
  DrawOptions.FIsAntiAliased = true;
  SetDestinationCanvas(&canvas);
  DrawOptions.SetOriginFromPixels({0, 0});
  DrawAll(canvas, 0, 0);

  DrawOptions = saved;
  FCanvas = savedCanvas;
  LastXShift = savedX;
  LastYShift = savedY;
}

QByteArray TLatticeDrawer::AsEMF()
{
  // The screen is the reference device; without one, the usual 96 dots per inch.
  double dpiX = 96, dpiY = 96;
  if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
      app && app->primaryScreen()) {
    dpiX = app->primaryScreen()->logicalDotsPerInchX();
    dpiY = app->primaryScreen()->logicalDotsPerInchY();
  }
  std::optional<TEmfWriter> writer;
  std::optional<TKXEmfCanvas> canvas;
  DrawDetachedPage(dpiX, dpiY, [&](QSize ASize) -> IKXCanvas & {
    writer.emplace(ASize, dpiX, dpiY);
    return canvas.emplace(*writer);
  });
  return writer->Finish();
}

QImage TLatticeDrawer::AsImage(double ADpi, qint64 AMaxPixels)
{
  // The page's size in inches follows from its pixels at the options' present resolution.
  const double inchesX = DrawOptions.FMaxPixels.X * double(DrawOptions.FScalingFactor.X) / 25.4;
  const double inchesY = DrawOptions.FMaxPixels.Y * double(DrawOptions.FScalingFactor.Y) / 25.4;
  double dpi = ADpi;
  const double pixels = inchesX * inchesY * dpi * dpi;
  if (pixels > double(AMaxPixels) && pixels > 0)
    dpi *= std::sqrt(double(AMaxPixels) / pixels);
  // Whole dots per inch survive the image's dots per metre unchanged, so the canvas reports
  // the resolution the page was measured at.
  dpi = std::max(std::floor(dpi), 1.0);
  QImage image;
  std::optional<TKXPainterCanvas> canvas;
  DrawDetachedPage(dpi, dpi, [&](QSize ASize) -> IKXCanvas & {
    image = QImage(ASize.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    const int dotsPerMetre = int(std::lround(dpi / 0.0254));
    image.setDotsPerMeterX(dotsPerMetre);
    image.setDotsPerMeterY(dotsPerMetre);
    image.fill(Qt::white);
    return canvas.emplace(&image);
  });
  canvas.reset();
  return image;
}

bool TLatticeDrawer::SaveToEMF(const QString &APath)
{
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
  ++FPictureVersion;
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
  ++FPictureVersion;
  ClearLayoutInfo();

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
  const int64_t e = int64_t(RoundHalfEven(yRange / (2.0 * L)));
  for (const auto &c : *FConcepts) {
    auto &list = levels[size_t(c->Level)];
    c->IndexOnLevel = int32_t(list.size());
    list.push_back(c.get());
    c->y = float(e + 2 * e * c->Level);
  }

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
  // Every way out counts as a change: a failed script may have moved concepts before it stopped.
  struct TChanged {
    uint64_t &Version;
    ~TChanged() { ++Version; }
  } changed{FPictureVersion};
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
