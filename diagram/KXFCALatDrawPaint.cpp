#include "diagram/KXFCALatDraw.h"

#include "diagram/KXFCALatDrawPage.h"

#include <QFuture>
#include <QScopeGuard>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

#include <shared_mutex>
#include <unordered_map>
#include <unordered_set>

using namespace LatDraw;

namespace {

// A label that is a number, in a box of a width.
using TNumberLabel = std::pair<int64_t, double>;
struct TNumberLabelHash {
  size_t operator()(const TNumberLabel &AKey) const
  {
    return std::hash<int64_t>()(AKey.first) * 31 + std::hash<double>()(AKey.second);
  }
};

// Layouts of number labels shared by every drawer of the program: the same counts come back in
// every window, and a new window need not measure them again. A layout once stored stays for as
// long as the program runs, so pages of any drawer may point to it; the store stops growing at
// a bound, beyond which each drawer keeps its own.
class TSharedNumberLabels {
public:
  static TSharedNumberLabels &Instance()
  {
    static TSharedNumberLabels store;
    return store;
  }
  // Only labels of a finite em in a box of a finite width are shared.
  static bool Shareable(double AEm, double AWidth) { return std::isfinite(AEm) && std::isfinite(AWidth); }
  const TKXTextLayout *Find(int64_t ANumber, double AEm, double AWidth) const
  {
    std::shared_lock lock(FMutex);
    const auto found = FLayouts.find({ANumber, AEm, AWidth});
    return found != FLayouts.end() ? found->second.get() : nullptr;
  }
  // The layout stored for the label; null when the store is full.
  const TKXTextLayout *Store(int64_t ANumber, double AEm, double AWidth, TKXTextLayout &&ALayout)
  {
    std::unique_lock lock(FMutex);
    const TKey key{ANumber, AEm, AWidth};
    if (const auto found = FLayouts.find(key); found != FLayouts.end())
      return found->second.get();
    if (FLayouts.size() >= MaxLayouts)
      return nullptr;
    return FLayouts.emplace(key, std::make_unique<const TKXTextLayout>(std::move(ALayout))).first->second.get();
  }

private:
  static constexpr size_t MaxLayouts = 1 << 16;
  struct TKey {
    int64_t Number;
    double Em, Width;
    bool operator==(const TKey &) const = default;
  };
  struct THash {
    size_t operator()(const TKey &AKey) const
    {
      return (std::hash<int64_t>()(AKey.Number) * 31 + std::hash<double>()(AKey.Em)) * 31 +
             std::hash<double>()(AKey.Width);
    }
  };
  mutable std::shared_mutex FMutex;
  std::unordered_map<TKey, std::unique_ptr<const TKXTextLayout>, THash> FLayouts;
};

} // namespace

namespace LatDraw {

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

} // namespace LatDraw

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

std::shared_ptr<const TLatticeDrawer::TEdgeWalk> TLatticeDrawer::WalkEdges() const
{
  auto walk = std::make_shared<TEdgeWalk>();
  // The covers as positions in the concept list, found through the concepts' indices when
  // those are their positions; the walk then reads a few megabytes instead of every concept.
  const size_t n = FConcepts->size();
  constexpr size_t Run = 4096;
  TFillVector<size_t> firstChild(n + 1);
  std::vector<uint8_t> runIndexed((n + Run - 1) / Run);
  ForRuns(n, Run, [&](size_t AFirst, size_t ALast) {
    bool indexed = true;
    for (size_t i = AFirst; i < ALast; ++i) {
      if (i + PrefetchAhead < ALast)
        PrefetchConcept((*FConcepts)[i + PrefetchAhead].get());
      const TKXConcept &c = *(*FConcepts)[i];
      firstChild[i + 1] = c.Children.size();
      indexed = indexed && c.Index == int32_t(i);
    }
    runIndexed[AFirst / Run] = indexed;
  });
  firstChild[0] = 0;
  for (size_t i = 0; i < n; ++i)
    firstChild[i + 1] += firstChild[i];
  const bool indexed =
      std::all_of(runIndexed.begin(), runIndexed.end(), [](uint8_t AIndexed) { return AIndexed; });
  std::unordered_map<const TKXConcept *, int32_t> positions;
  if (!indexed)
    for (size_t i = 0; i < n; ++i)
      positions.emplace((*FConcepts)[i].get(), int32_t(i));
  auto position = [&](const TKXConcept *C) { return indexed ? C->Index : positions.at(C); };
  TFillVector<int32_t> children(firstChild[n]);
  // The walk's links are written by the threads that fill the covers too: fresh memory costs
  // most where it is first written.
  walk->resize(children.size());
  ForRuns(n, Run, [&](size_t AFirst, size_t ALast) {
    std::fill(walk->begin() + ptrdiff_t(firstChild[AFirst]), walk->begin() + ptrdiff_t(firstChild[ALast]),
              TEdgeLink{});
    for (size_t i = AFirst; i < ALast; ++i) {
      // The covers' indices are read from the covers themselves: those of a concept a little
      // ahead are asked for early, and that concept's list of covers earlier still.
      if (i + 2 * PrefetchAhead < ALast)
        PrefetchConcept((*FConcepts)[i + 2 * PrefetchAhead].get());
      if (i + PrefetchAhead < ALast)
        for (const TKXConcept *D : (*FConcepts)[i + PrefetchAhead]->Children)
          __builtin_prefetch(&D->Index);
      int32_t *out = children.data() + firstChild[i];
      for (const TKXConcept *D : (*FConcepts)[i]->Children)
        *out++ = position(D);
    }
  });
  WalkFromCovers(firstChild, children, position(FRootConcept), *walk);
  return walk;
}

void TLatticeDrawer::WalkFromCovers(std::span<const size_t> AStart, std::span<const int32_t> ACovers, int32_t ARoot,
                                    TEdgeWalk &AWalk)
{
  // The recursive walk's order, on an explicit stack: a deep lattice must not exhaust the call stack.
  struct TFrame {
    int32_t C;
    size_t Next;
  };
  std::vector<bool> used(AStart.size() - 1, false);
  size_t written = 0;
  std::vector<TFrame> stack{{ARoot, AStart[size_t(ARoot)]}};
  while (!stack.empty()) {
    TFrame &top = stack.back();
    if (top.Next >= AStart[size_t(top.C) + 1]) {
      stack.pop_back();
      continue;
    }
    const int32_t C = top.C, D = ACovers[top.Next++];
    if (written < AWalk.size())
      AWalk[written] = {C, D};
    else
      AWalk.push_back({C, D});
    ++written;
    if (!used[size_t(D)]) {
      used[size_t(D)] = true;
      stack.push_back({D, AStart[size_t(D)]});
    }
  }
  AWalk.resize(written);
}

TLatticeDrawer::TPage TLatticeDrawer::PreparePage()
{
  ++FExtentsVersion;
  TPage page;
  if (FSparePage) {
    page.Places = std::move(FSparePage->Places);
    page.LinkPens = std::move(FSparePage->LinkPens);
    page.Nodes = std::move(FSparePage->Nodes);
    page.Nodes.clear();
    FSparePage.reset();
  }
  if (!FConcepts || FConcepts->empty() || !FRootConcept)
    return page;
  const TLatticeDrawOpts &o = DrawOptions;
  const size_t n = FConcepts->size();
  // The walk, needed once for each lattice, goes on beside the nodes (when the layout has not
  // started it); it reads only what they leave alone.
  QFuture<std::shared_ptr<const TEdgeWalk>> walking;
  if (!FEdgeWalk)
    walking = FEdgeWalking.isValid() ? std::exchange(FEdgeWalking, {})
                                     : QtConcurrent::run([this] { return WalkEdges(); });
  // So is a first layout, which loads the fonts: a first page usually has new labels.
  QFuture<void> fontsLoaded;
  if (!FEdgeWalk)
    fontsLoaded = QtConcurrent::run([this] { FMeasurer.Measure(QStringLiteral("0"), 10, 100); });
  const auto waitForWalk = qScopeGuard([&] {
    if (fontsLoaded.isValid())
      fontsLoaded.waitForFinished();
    if (walking.isValid())
      walking.waitForFinished();
  });

  // Nodes back to front, all steps side by side but storing new layouts: label texts and their
  // cached layouts, new labels (each once) measured and stored, then the boxes.
  const size_t count = FConceptsTabOrder.size();
  page.Nodes.resize(count);
  // Each run keeps its own labels, made by the thread that works the run.
  constexpr size_t LabelRun = 4096;
  std::vector<std::vector<TNodeLabels>> runLabels((count + LabelRun - 1) / LabelRun);
  FMeasurer.Reserve(2 * n);
  const double em = o.FFontSize;
  using TLabelKey = std::pair<QString, double>;
  // Labels not cached yet, found by one run of nodes.
  struct TMisses {
    QSet<TLabelKey> Texts;
    std::unordered_set<TNumberLabel, TNumberLabelHash> Numbers;
  };
  TSharedNumberLabels &shared = TSharedNumberLabels::Instance();
  // The cached layouts of a run of nodes; labels not cached go to AMisses when given. A number
  // is looked up once a run for each width: most nodes share a few counts.
  auto findLayouts = [&](size_t AFirst, size_t ALast, TMisses *AMisses) {
    std::unordered_map<TNumberLabel, const TKXTextLayout *, TNumberLabelHash> numbers;
    auto find = [&](const QString &AText, int64_t ANumber, double ABoxWidth) {
      // A count's box fits it; a circle's number is cut like any word.
      const double width = ANumber >= 0 && !o.FIsSimpleDraw ? 0.0 : ABoxWidth;
      if (ANumber < 0) {
        const TKXTextLayout *found = FMeasurer.Find(AText, em, width);
        if (!found && AMisses)
          AMisses->Texts.insert({AText, width});
        return found;
      }
      const auto [at, added] = numbers.try_emplace({ANumber, width}, nullptr);
      if (added) {
        const TKXTextLayout *found = TSharedNumberLabels::Shareable(em, width) ? shared.Find(ANumber, em, width) : nullptr;
        if (!found)
          found = FMeasurer.Find(QString::number(ANumber), em, width);
        if (!found && AMisses)
          AMisses->Numbers.insert({ANumber, width});
        at->second = found;
      }
      return at->second;
    };
    const std::vector<TNodeLabels> &labels = runLabels[AFirst / LabelRun];
    for (size_t i = AFirst; i < ALast; ++i) {
      TNodeGeom &g = page.Nodes[i];
      const TNodeLabels &l = labels[i - AFirst];
      if (!g.UpperText)
        g.UpperText = find(l.Upper, l.UpperNumber, l.Width);
      if (l.HasLower && !g.LowerText)
        g.LowerText = find(l.Lower, l.LowerNumber, l.Width);
    }
  };
  std::vector<TMisses> runMisses((count + LabelRun - 1) / LabelRun);
  ForRuns(count, LabelRun, [&](size_t AFirst, size_t ALast) {
    std::vector<TNodeLabels> &labels = runLabels[AFirst / LabelRun];
    labels.reserve(ALast - AFirst);
    for (size_t i = AFirst; i < ALast; ++i) {
      if (i + PrefetchAhead < ALast)
        PrefetchConcept(Concept(FConceptsTabOrder[count - 1 - i - PrefetchAhead]));
      TNodeGeom &g = page.Nodes[i];
      g = TNodeGeom();
      g.Position = int(count - 1 - i);
      g.Index = FConceptsTabOrder[size_t(g.Position)];
      const TKXConcept &C = *Concept(g.Index);
      g.Kind = C.IsSelected ? int(kSelected) : int(C.InSubTree);
      labels.push_back(NodeLabels(C, g.Kind));
    }
    findLayouts(AFirst, ALast, &runMisses[AFirst / LabelRun]);
  });
  QSet<TLabelKey> missing;
  std::unordered_set<TNumberLabel, TNumberLabelHash> missingNumbers;
  for (const TMisses &misses : runMisses) {
    missing.unite(misses.Texts);
    missingNumbers.insert(misses.Numbers.begin(), misses.Numbers.end());
  }
  if (!missing.isEmpty() || !missingNumbers.empty()) {
    // Texts first, then the numbers, written out.
    std::vector<TLabelKey> keys(missing.begin(), missing.end());
    const size_t textCount = keys.size();
    const std::vector<TNumberLabel> numberKeys(missingNumbers.begin(), missingNumbers.end());
    for (const TNumberLabel &number : numberKeys)
      keys.emplace_back(QString::number(number.first), number.second);
    std::vector<TKXTextLayout> measured(keys.size());
    ForRuns(keys.size(), 16, [&](size_t AFirst, size_t ALast) {
      for (size_t i = AFirst; i < ALast; ++i)
        measured[i] = FMeasurer.Measure(keys[i].first, em, keys[i].second);
    });
    for (size_t i = 0; i < keys.size(); ++i) {
      const double width = keys[i].second;
      if (i >= textCount && TSharedNumberLabels::Shareable(em, width) &&
          shared.Store(numberKeys[i - textCount].first, em, width, std::move(measured[i])))
        continue;
      FMeasurer.Store(keys[i].first, em, width, std::move(measured[i]));
    }
    ForRuns(count, LabelRun, [&](size_t AFirst, size_t ALast) { findLayouts(AFirst, ALast, nullptr); });
  }
  // The boxes, and their bounds a run at a time: a union of boxes does not depend on its order.
  std::vector<QRectF> runBounds((count + LabelRun - 1) / LabelRun);
  ForRuns(count, LabelRun, [&](size_t AFirst, size_t ALast) {
    QRectF bounds;
    for (size_t i = AFirst; i < ALast; ++i) {
      if (i + PrefetchAhead < ALast)
        PrefetchConcept(Concept(page.Nodes[i + PrefetchAhead].Index));
      TNodeGeom &node = page.Nodes[i];
      PlaceNode(*Concept(node.Index), node);
      if (std::isfinite(node.UpperBox.left()) && std::isfinite(node.UpperBox.top()))
        bounds = bounds.united(node.UpperBox.united(node.LowerBox));
    }
    runBounds[AFirst / LabelRun] = bounds;
  });
  for (const QRectF &bounds : runBounds)
    page.NodeBounds = page.NodeBounds.united(bounds);

  enum { pPlain, pParents, pChildren, pLight };
  page.Pens = {TKXPen{Black, 1.0}, TKXPen{ColorToRgb(o.FCParentsHL), 2.0}, TKXPen{ColorToRgb(o.FCChildrenHL), 2.0},
               TKXPen{ColorToRgb(o.FCLightBorder), 1.0}};
  if (!FEdgeWalk)
    FEdgeWalk = walking.result();
  page.Links = FEdgeWalk;
  const TEdgeWalk &links = *page.Links;
  TFillVector<TConceptSubTreeMark> marks(n);
  page.Places.resize(n);
  ForRuns(n, 16384, [&](size_t AFirst, size_t ALast) {
    for (size_t i = AFirst; i < ALast; ++i) {
      if (i + PrefetchAhead < ALast)
        PrefetchConcept((*FConcepts)[i + PrefetchAhead].get());
      const TKXConcept &c = *(*FConcepts)[i];
      page.Places[i] = QPointF(c.x, c.y);
      marks[i] = c.InSubTree;
    }
  });
  page.LinkPens.resize(links.size());
  ForRuns(links.size(), 65536, [&](size_t AFirst, size_t ALast) {
    if (FReperVertex < 0) {
      std::fill(page.LinkPens.begin() + ptrdiff_t(AFirst), page.LinkPens.begin() + ptrdiff_t(ALast),
                uint8_t(pPlain));
      return;
    }
    for (size_t i = AFirst; i < ALast; ++i) {
      const TConceptSubTreeMark c = marks[size_t(links[i].From)], d = marks[size_t(links[i].To)];
      uint8_t pen = pLight;
      if ((c == STM_Reper || c == STM_Child) && d == STM_Child)
        pen = pChildren;
      else if ((d == STM_Reper || d == STM_Parent) && c == STM_Parent)
        pen = pParents;
      page.LinkPens[i] = pen;
    }
  });
  return page;
}

TLatticeDrawer::TNodeLabels TLatticeDrawer::NodeLabels(const TKXConcept &C, int AKind) const
{
  const TLatticeDrawOpts &o = DrawOptions;
  TNodeLabels labels;
  if (o.FIsSimpleDraw) {
    const QRectF r = SimpleNodeRect(C, AKind);
    // The number goes into the last ellipse drawn: the reper's inner one.
    labels.UpperNumber = int64_t(C.Index) + 1;
    labels.Width = AKind == STM_Reper ? r.width() - 2 : r.width();
    labels.HasLower = false;
    return labels;
  }
  TLatticeNodeRepr upperRepr = o.FNormalNodeAttrsRepr, lowerRepr = o.FNormalNodeObjsRepr;
  if (AKind == kSelected) {
    upperRepr = o.FSelectedNodeAttrsRepr;
    lowerRepr = o.FSelectedNodeObjsRepr;
  } else if (AKind == STM_Reper || AKind == STM_Parent || AKind == STM_Child) {
    upperRepr = o.FFilterNodeAttrsRepr;
    lowerRepr = o.FFilterNodeObjsRepr;
  }
  if (!LabelNumber(C, upperRepr, true, labels.UpperNumber))
    labels.Upper = LabelText(C, upperRepr, true);
  if (!LabelNumber(C, lowerRepr, false, labels.LowerNumber))
    labels.Lower = LabelText(C, lowerRepr, false);
  labels.Width = o.GenMaxAttrRect(C.x, C.y).Width;
  return labels;
}

QRectF TLatticeDrawer::SimpleNodeRect(const TKXConcept &C, int AKind) const
{
  const QRectF r = DrawOptions.GenMinNodeRect(C.x, C.y).ToQRectF();
  return AKind != kSelected && AKind != STM_Reper ? Shrunk(r, 1) : r;
}

void TLatticeDrawer::PlaceNode(TKXConcept &C, TNodeGeom &g) const
{
  const TLatticeDrawOpts &o = DrawOptions;
  const int kind = g.Kind;
  if (o.FIsSimpleDraw) {
    const QRectF r = SimpleNodeRect(C, kind);
    C.w = Single(r.width() / 2);
    C.uh = C.lh = Single(r.height() / 2);
    g.UpperBox = r;
    return;
  }
  const double boxHeight = o.GenMaxAttrRect(C.x, C.y).Height;
  const double aw = g.UpperText->Size.width(), ah = std::min(g.UpperText->Size.height(), boxHeight);
  const double ow = g.LowerText->Size.width(), oh = std::min(g.LowerText->Size.height(), boxHeight);
  const double quarter = double(YRange()) / 4;
  const float hw = Single(std::max(aw, ow) / 2 + 3);
  const float uh = Single(std::max(double(o.Min_nh), std::min(ah + 2, quarter)));
  const float lh = Single(std::max(double(o.Min_nh), std::min(oh + 2, quarter)));
  C.w = hw;
  C.uh = uh;
  C.lh = lh;

  const double x = C.x, y = C.y;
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
}

void TLatticeDrawer::PaintPage(IKXCanvas &ACan, const TPage &APage) const
{
  ACan.Clear(White);
  ACan.SetAntiAliased(DrawOptions.FIsAntiAliased);
  ACan.DrawRect({FrameGrey, 1.0}, QRectF(0, 0, XRange(), YRange()));
  // Raster canvases skip what lies outside them; files keep every shape.
  const bool cull = ACan.HasFeature(IKXCanvas::cfRaster);
  const QRectF visible = ACan.VisibleWorld().adjusted(-2, -2, 2, 2);
  for (size_t i = 0; i < APage.EdgeCount(); ++i) {
    const TPage::TEdge edge = APage.Edge(i);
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

void TLatticeDrawer::PaintNode(IKXCanvas &ACan, const TNodeGeom &AGeom) const
{
  const TLatticeDrawOpts &o = DrawOptions;
  // Fills of a node mostly hidden cost the pixels they cover: only those that show are filled.
  const QRect &shown = AGeom.ShownPixels;
  if (!shown.isEmpty()) {
    const double sx = double(o.FScale) / o.FScalingFactor.X, sy = double(o.FScale) / o.FScalingFactor.Y;
    ACan.ClipTo(QRectF(shown.left() / sx, shown.top() / sy, shown.width() / sx, shown.height() / sy));
  }
  const auto unclip = qScopeGuard([&] {
    if (!shown.isEmpty())
      ACan.ClipOff();
  });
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
