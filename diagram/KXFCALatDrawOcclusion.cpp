#include "diagram/KXFCALatDraw.h"

#include "diagram/KXFCALatDrawPage.h"

#include <QThread>
#include <QtConcurrent/QtConcurrentMap>

#include <bit>

using namespace LatDraw;

namespace {

// Pixels that shapes in front paint opaquely: what lies beneath them cannot show. A pixel
// counts only when it is wholly inside one opaque shape, so anti-aliased borders never do.
class TCoverMask {
public:
  // Rows go in blocks: a block's word has the bits covered in all its rows, so that a question
  // over many rows reads a word a block. Bands of rows worked side by side must be whole blocks.
  static constexpr int BlockRows = 8;

  explicit TCoverMask(QSize ASize)
    : FWidth(std::max(0, ASize.width())), FHeight(std::max(0, ASize.height())), FWords((FWidth + 63) / 64),
      FBits(size_t(FWords) * size_t(FHeight), 0),
      FBlocks(size_t(FWords) * size_t((FHeight + BlockRows - 1) / BlockRows), 0)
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
    auto full = [&](const uint64_t *ARow) {
      if ((ARow[first] & head) != head || (ARow[last] & tail) != tail)
        return false;
      for (int w = first + 1; w < last; ++w)
        if (ARow[w] != ~0ULL)
          return false;
      return true;
    };
    auto row = [&](int y) { return FBits.data() + size_t(y) * size_t(FWords); };
    int y = r.top();
    for (; y <= r.bottom() && y % BlockRows != 0; ++y)
      if (!full(row(y)))
        return false;
    for (; y + BlockRows - 1 <= r.bottom(); y += BlockRows)
      if (!full(FBlocks.data() + size_t(y / BlockRows) * size_t(FWords)))
        return false;
    for (; y <= r.bottom(); ++y)
      if (!full(row(y)))
        return false;
    return true;
  }
  // The bounds of the pixels of ARect within the mask that are not covered; empty when none.
  QRect UncoveredBounds(const QRect &ARect) const
  {
    const QRect r = ARect.intersected(Bounds());
    if (r.isEmpty())
      return {};
    const int first = r.left() / 64, last = r.right() / 64;
    int top = -1, bottom = -1, left = r.right() + 1, right = -1;
    for (int y = r.top(); y <= r.bottom(); ++y) {
      const uint64_t *row = FBits.data() + size_t(y) * size_t(FWords);
      for (int w = first; w <= last; ++w) {
        const uint64_t open = ~row[w] & WordBits(r, w);
        if (!open)
          continue;
        if (top < 0)
          top = y;
        bottom = y;
        left = std::min(left, 64 * w + std::countr_zero(open));
        right = std::max(right, 64 * w + 63 - std::countl_zero(open));
      }
    }
    return top < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
  }
  void Cover(const QRect &ARect)
  {
    const QRect r = ARect.intersected(Bounds());
    if (r.isEmpty())
      return;
    const int first = r.left() / 64, last = r.right() / 64;
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int w = first; w <= last; ++w)
        FBits[size_t(y) * size_t(FWords) + size_t(w)] |= WordBits(r, w);
    for (int block = r.top() / BlockRows; block <= r.bottom() / BlockRows; ++block)
      for (int w = first; w <= last; ++w) {
        uint64_t all = ~0ULL;
        for (int y = block * BlockRows, end = std::min(FHeight, y + BlockRows); y < end; ++y)
          all &= FBits[size_t(y) * size_t(FWords) + size_t(w)];
        FBlocks[size_t(block) * size_t(FWords) + size_t(w)] = all;
      }
  }
  // How deep each pixel lies among the covered ones, in whole pixels along rows, columns and
  // diagonals: for a covered pixel the distance to the nearest one not covered, for one not
  // covered 1 less the distance to the nearest covered one. The outside counts as covered:
  // nothing is drawn there, so a stroke reaching out of the mask shows nothing more. The depths
  // reach AMargin pixels beyond the mask on every side, rows from the top left of that margin.
  TFillVector<int16_t> Depths(int AMargin) const
  {
    // An exact two-sweep transform for each kind at once, over a grid with a border of a pixel.
    constexpr int Far = 32000;
    const int outerW = FWidth + 2 * AMargin, outerH = FHeight + 2 * AMargin;
    const int w = outerW + 2, h = outerH + 2;
    TFillVector<int16_t> in(size_t(w) * size_t(h)), out(in.size());
    auto covered = [&](int x, int y) {
      x -= AMargin;
      y -= AMargin;
      return x < 0 || y < 0 || x >= FWidth || y >= FHeight || At(x, y);
    };
    const size_t up = size_t(w);
    // The border counts as covered and deep.
    ForRuns(size_t(h), 64, [&](size_t AFirst, size_t ALast) {
      for (int y = int(AFirst); y < int(ALast); ++y)
        for (int x = 0; x < w; ++x) {
          const size_t i = size_t(y) * up + size_t(x);
          const bool border = x == 0 || y == 0 || x == w - 1 || y == h - 1;
          const bool c = border || covered(x - 1, y - 1);
          in[i] = c ? Far : 0;
          out[i] = c ? 0 : Far;
        }
    });
    // A row takes the least of itself and its neighbours in the row before, plus one, for all its
    // pixels at once; then the neighbour before in the row, plus one, pixel by pixel.
    const int inner = w - 2;
    auto fromRow = [inner](int16_t *ARow, const int16_t *ANear) {
      for (int x = 0; x < inner; ++x)
        ARow[x] = std::min(ARow[x], int16_t(std::min({ANear[x - 1], ANear[x], ANear[x + 1]}) + 1));
    };
    // The two transforms side by side.
    std::vector<int16_t *> grids{in.data(), out.data()};
    QtConcurrent::blockingMap(grids, [&](int16_t *a) {
      for (int y = 1; y < h - 1; ++y) {
        int16_t *row = a + size_t(y) * up + 1;
        fromRow(row, row - up);
        for (int x = 0; x < inner; ++x)
          row[x] = std::min(row[x], int16_t(row[x - 1] + 1));
      }
      for (int y = h - 2; y >= 1; --y) {
        int16_t *row = a + size_t(y) * up + 1;
        fromRow(row, row + up);
        for (int x = inner - 1; x >= 0; --x)
          row[x] = std::min(row[x], int16_t(row[x + 1] + 1));
      }
    });
    const int16_t *a = in.data(), *b = out.data();
    TFillVector<int16_t> depth(size_t(outerW) * size_t(outerH));
    ForRuns(size_t(outerH), 64, [&](size_t AFirst, size_t ALast) {
      for (int y = int(AFirst); y < int(ALast); ++y)
        for (int x = 0; x < outerW; ++x) {
          const size_t i = size_t(y + 1) * up + size_t(x + 1);
          depth[size_t(y) * size_t(outerW) + size_t(x)] = covered(x, y) ? a[i] : int16_t(1 - b[i]);
        }
    });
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
  std::vector<uint64_t> FBits;   // a bit a pixel, set where covered; rows start on whole words
  std::vector<uint64_t> FBlocks; // a word for each block of rows and word of a row
};

} // namespace

// The steps of VisiblePart, over one page and one rectangle of page pixels.
class TLatticeDrawer::TOcclusion {
public:
  // Whether the scale and the rectangle can be worked; else the page shows as it is.
  static bool Workable(double AScaleX, double AScaleY, const QRect &ARect);
  TOcclusion(const TLatticeDrawer &ADrawer, const TPage &APage, const QRect &ARect, double AScaleX, double AScaleY);
  // Each node's question, and for each band of rows the nodes that reach into it.
  void AskNodes();
  // Covers the mask from the front, band by band, noting what shows of each node in each band.
  void HideNodesFromTheFront();
  // The nodes that show in some band, in the page's order, cut to what shows of them.
  void KeepNodesThatShow(TPage &AOut) const;
  // The edges cut to their pieces not hidden by nodes; all of them when the pens reach too far.
  void KeepEdgesThatShow(TPage &AOut);

private:
  // What shows of a node in a band: the flags and the bounds of the pixels not hidden.
  enum { sNode = 1, sUpperText = 2, sLowerText = 4 };
  struct TAnswer {
    uint32_t Node;
    uint8_t Shows;
    QRect Open;
  };
  // A concept's place in pixels for the edges that end there.
  struct TEnd {
    QPointF Pixel;
    uint8_t Outside = 0; // a bit for each side of the padded mask it lies beyond
    bool Deep = false;   // inside the mask and deeper than the walk's threshold
    double Reach = 0;    // how far around the pixels stay deeper than the threshold
  };

  static bool Finite(const QRectF &r);
  static QRectF Reach(const QRectF &r, double d) { return r.normalized().adjusted(-d, -d, d, d); }
  QRectF Pixels(const QRectF &AWorld) const;
  QRect Inner(const QRectF &APixels) const;
  QRect Question(const QRectF &APixels) const;
  QRect TextQuestion(const TKXTextLayout *AText, const QRectF &ABox) const;
  bool NodeFinite(const TNodeGeom &node) const;
  QRect NodeQuestion(const TNodeGeom &node) const;
  void NodeCovers(const TNodeGeom &node, QRect (&ACover)[2]) const;
  void LabelQuestions(const TNodeGeom &node, QRect &AUpper, QRect &ALower) const;
  void AnswerBand(size_t ABand);

  double WidestPen() const;
  // How deep inside the hidden pixels a point lies: negative outside them, by the distance to
  // them. Asked at every step of every edge's walk.
  int DepthAt(QPointF p) const
  {
    const int x = int(std::floor(p.x())) + FMargin, y = int(std::floor(p.y())) + FMargin;
    if (x < 0 || y < 0 || x >= FOuterW || y >= FOuterH)
      return 0;
    return int(FDepths[size_t(y) * size_t(FOuterW) + size_t(x)]);
  }
  void FindEnds();
  bool LeftOut(const TEdgeLink &ALink) const;
  void WalkEdge(const TPage::TEdge &edge, std::vector<TPage::TEdge> &AOut) const;

  const TLatticeDrawOpts &FOpts;
  const TPage &FPage;
  const QRect FRect;
  const double FSx, FSy; // page pixels a unit of the layout
  TCoverMask FMask;
  const QRectF FBounds;
  // A node's pixels reach its widest pen's half width and a pixel of smoothing beyond its boxes.
  const double FNodeReach;
  // The two boxes of a node meet; their outlines' fills, half the thinnest pen wide, cover the
  // seam when they reach a pixel beyond it.
  const bool FSeamCovered;
  // A label lies within its node's box, which its box's inset cannot turn inside out while
  // labelled boxes are at least 2 high (the least of a quarter of the page's height and a
  // label's height), so where the node does not show its labels do not either; else one band
  // asks everything.
  const bool FLabelsInsideNode;
  int FBandHeight = 1;
  size_t FBandTotal = 0;
  TFillVector<QRect> FBoxes;
  TFillVector<uint8_t> FFiniteNodes;
  std::vector<std::vector<std::vector<uint32_t>>> FInBand; // run, band, nodes
  std::vector<std::vector<TAnswer>> FAnswers;              // band, nodes from the front

  double FEdgeReach = 0, FStep = 1;
  int FDeepEnough = 0, FMargin = 0, FOuterW = 0, FOuterH = 0;
  TFillVector<int16_t> FDepths;
  QRectF FPadded;
  TFillVector<TEnd> FEnds;
};

TLatticeDrawer::TPage TLatticeDrawer::VisiblePart(const TPage &APage, const QRect &ARect) const
{
  const double sx = double(DrawOptions.FScale) / DrawOptions.FScalingFactor.X;
  const double sy = double(DrawOptions.FScale) / DrawOptions.FScalingFactor.Y;
  if (!TOcclusion::Workable(sx, sy, ARect))
    return APage;
  TOcclusion pass(*this, APage, ARect, sx, sy);
  pass.AskNodes();
  pass.HideNodesFromTheFront();
  TPage out;
  pass.KeepNodesThatShow(out);
  pass.KeepEdgesThatShow(out);
  return out;
}

bool TLatticeDrawer::TOcclusion::Workable(double AScaleX, double AScaleY, const QRect &ARect)
{
  const QRect sane(-(1 << 26), -(1 << 26), 1 << 27, 1 << 27);
  return AScaleX > 0 && AScaleY > 0 && std::isfinite(AScaleX) && std::isfinite(AScaleY) && !ARect.isEmpty() && sane.contains(ARect);
}

TLatticeDrawer::TOcclusion::TOcclusion(const TLatticeDrawer &ADrawer, const TPage &APage, const QRect &ARect,
                                       double AScaleX, double AScaleY)
  : FOpts(ADrawer.DrawOptions), FPage(APage), FRect(ARect), FSx(AScaleX), FSy(AScaleY), FMask(ARect.size()),
    FBounds(FMask.Bounds()), FNodeReach(std::max(AScaleX, AScaleY) + 2), FSeamCovered(0.5 * std::min(AScaleX, AScaleY) >= 1),
    FLabelsInsideNode(ADrawer.DrawOptions.FIsSimpleDraw || double(ADrawer.YRange()) / 4 >= 2)
{}

bool TLatticeDrawer::TOcclusion::Finite(const QRectF &r)
{
  return std::isfinite(r.left()) && std::isfinite(r.top()) && std::isfinite(r.width()) &&
         std::isfinite(r.height());
}

QRectF TLatticeDrawer::TOcclusion::Pixels(const QRectF &AWorld) const
{
  return QRectF(AWorld.left() * FSx - FRect.left(), AWorld.top() * FSy - FRect.top(), AWorld.width() * FSx,
                AWorld.height() * FSy);
}

// The whole pixels a pixel in from the border of a shape drawn opaquely over that rectangle.
QRect TLatticeDrawer::TOcclusion::Inner(const QRectF &APixels) const
{
  if (!(APixels.width() > 2 && APixels.height() > 2))
    return {};
  const QRectF r = APixels.adjusted(1, 1, -1, -1).intersected(FBounds);
  if (r.isEmpty())
    return {};
  const int left = int(std::ceil(r.left())), top = int(std::ceil(r.top()));
  const int right = int(std::floor(r.right())), bottom = int(std::floor(r.bottom()));
  return right > left && bottom > top ? QRect(left, top, right - left, bottom - top) : QRect();
}

// What the pass asks of a node, in whole pixels of the mask; an empty question needs no
// answer: nothing of it can show.
QRect TLatticeDrawer::TOcclusion::Question(const QRectF &APixels) const
{
  const QRectF r = APixels.intersected(FBounds);
  return r.isEmpty() ? QRect() : r.toAlignedRect();
}

// A label's ink: its lines centred in the box, a glyph's overhang and a pixel of smoothing
// around them, within the box it is cut at.
QRect TLatticeDrawer::TOcclusion::TextQuestion(const TKXTextLayout *AText, const QRectF &ABox) const
{
  if (!AText || AText->Lines.empty())
    return QRect();
  const QSizeF size(AText->Size.width() * FSx, AText->Size.height() * FSy);
  const QRectF block(ABox.center() - QPointF(size.width() / 2, size.height() / 2), size);
  return Question(Reach(block, AText->Em * FSy / 8 + 2).intersected(Reach(ABox, 2)));
}

bool TLatticeDrawer::TOcclusion::NodeFinite(const TNodeGeom &node) const
{
  return Finite(Pixels(node.UpperBox.united(node.LowerBox))) && Finite(Pixels(node.UpperBox)) &&
         Finite(Pixels(node.LowerBox));
}

// All a node may paint; holds what it hides and its labels' questions.
QRect TLatticeDrawer::TOcclusion::NodeQuestion(const TNodeGeom &node) const
{
  return Question(Reach(Pixels(node.UpperBox.united(node.LowerBox)), FNodeReach));
}

// What a node hides: the inside of its boxes.
void TLatticeDrawer::TOcclusion::NodeCovers(const TNodeGeom &node, QRect (&ACover)[2]) const
{
  const QRectF upper = Pixels(node.UpperBox), lower = Pixels(node.LowerBox);
  if (FOpts.FIsSimpleDraw) {
    // The ellipse holds the rectangle of half its sides times the square root of one half.
    const double k = (1 - std::sqrt(0.5)) / 2;
    ACover[0] = Inner(upper.adjusted(upper.width() * k, upper.height() * k, -upper.width() * k, -upper.height() * k));
  } else if (FSeamCovered && upper.left() == lower.left() && upper.width() == lower.width() &&
             std::abs(upper.bottom() - lower.top()) <= 0.5) {
    ACover[0] = Inner(Pixels(node.UpperBox.united(node.LowerBox)));
  } else {
    ACover[0] = Inner(upper);
    ACover[1] = Inner(lower);
  }
}

void TLatticeDrawer::TOcclusion::LabelQuestions(const TNodeGeom &node, QRect &AUpper, QRect &ALower) const
{
  if (FOpts.FIsSimpleDraw) {
    AUpper = TextQuestion(node.UpperText, Pixels(node.UpperBox));
    ALower = QRect();
    return;
  }
  AUpper = TextQuestion(node.UpperText, Pixels(Shrunk(node.UpperBox, node.TextInset)));
  ALower = TextQuestion(node.LowerText, Pixels(Shrunk(node.LowerBox, node.TextInset)));
}

// The mask grows by every node's inside in turn from the front, whether the node shows or not
// (one that does not hides nothing more), so bands of rows are worked side by side, each asking
// and covering only its own rows; a question is answered yes when every band says so. Each
// node's question is found once, side by side, and each run of nodes lists for every band those
// of its nodes that reach into the band, so that a band passes over its own nodes only. Nodes
// that are not finite are drawn whatever lies in front.
void TLatticeDrawer::TOcclusion::AskNodes()
{
  const int rows = FRect.height();
  const int bandCount =
      FLabelsInsideNode ? std::clamp(rows / 32, 1, 2 * std::clamp(QThread::idealThreadCount(), 1, 16)) : 1;
  FBandHeight = ((rows + bandCount - 1) / bandCount + TCoverMask::BlockRows - 1) / TCoverMask::BlockRows *
                TCoverMask::BlockRows;
  FBandTotal = size_t((rows + FBandHeight - 1) / FBandHeight);
  FBoxes.resize(FPage.Nodes.size());
  FFiniteNodes.resize(FPage.Nodes.size());
  constexpr size_t BoxRun = 16384;
  FInBand.resize((FBoxes.size() + BoxRun - 1) / BoxRun);
  ForRuns(FBoxes.size(), BoxRun, [&](size_t AFirst, size_t ALast) {
    std::vector<std::vector<uint32_t>> &lists = FInBand[AFirst / BoxRun];
    lists.resize(FBandTotal);
    for (size_t i = AFirst; i < ALast; ++i) {
      FFiniteNodes[i] = NodeFinite(FPage.Nodes[i]);
      FBoxes[i] = FFiniteNodes[i] ? NodeQuestion(FPage.Nodes[i]) : QRect();
      const QRect &box = FBoxes[i];
      if (box.isEmpty())
        continue;
      const size_t last = std::min(FBandTotal - 1, size_t(box.bottom() / FBandHeight));
      for (size_t b = size_t(box.top() / FBandHeight); b <= last; ++b)
        lists[b].push_back(uint32_t(i));
    }
  });
}

void TLatticeDrawer::TOcclusion::HideNodesFromTheFront()
{
  FAnswers.resize(FBandTotal);
  ForRuns(FAnswers.size(), 1, [&](size_t ABand, size_t) { AnswerBand(ABand); });
}

void TLatticeDrawer::TOcclusion::AnswerBand(size_t ABand)
{
  const int rows = FRect.height();
  const int top = int(ABand) * FBandHeight, bottom = std::min(rows, top + FBandHeight) - 1;
  const QRect band(0, top, FRect.width(), bottom - top + 1);
  auto covered = [&](const QRect &r) { return r.isEmpty() || FMask.Covers(r.intersected(band)); };
  // From the front: the last run first, each from its end.
  for (size_t run = FInBand.size(); run-- > 0;) {
    const std::vector<uint32_t> &nodes = FInBand[run][ABand];
    for (auto at = nodes.rbegin(); at != nodes.rend(); ++at) {
      const uint32_t i = *at;
      const QRect &box = FBoxes[i];
      // Where it does not show, it hides nothing more either.
      if (covered(box))
        continue;
      const QRect open = FMask.UncoveredBounds(box.intersected(band));
      const TNodeGeom &node = FPage.Nodes[i];
      QRect upper, lower, cover[2];
      LabelQuestions(node, upper, lower);
      FAnswers[ABand].push_back(
          {i, uint8_t(sNode | (covered(upper) ? 0 : sUpperText) | (covered(lower) ? 0 : sLowerText)), open});
      NodeCovers(node, cover);
      for (const QRect &r : cover)
        if (!r.isEmpty())
          FMask.Cover(r.intersected(band));
    }
  }
}

// Each band lists its nodes from the back, so cursors from the ends of the lists meet the nodes
// in their order.
void TLatticeDrawer::TOcclusion::KeepNodesThatShow(TPage &AOut) const
{
  std::vector<size_t> cursors(FAnswers.size());
  for (size_t b = 0; b < FAnswers.size(); ++b)
    cursors[b] = FAnswers[b].size();
  size_t answered = 0;
  for (const auto &band : FAnswers)
    answered += band.size();
  AOut.Nodes.reserve(answered + std::count(FFiniteNodes.begin(), FFiniteNodes.end(), 0));
  for (size_t i = 0; i < FPage.Nodes.size(); ++i) {
    if (!FFiniteNodes[i]) {
      AOut.Nodes.push_back(FPage.Nodes[i]);
      continue;
    }
    const QRect &box = FBoxes[i];
    if (box.isEmpty())
      continue;
    uint8_t shows = 0;
    QRect open;
    const size_t lastBand = std::min(FAnswers.size() - 1, size_t(box.bottom() / FBandHeight));
    for (size_t b = size_t(box.top() / FBandHeight); b <= lastBand; ++b)
      if (size_t &at = cursors[b]; at > 0 && FAnswers[b][at - 1].Node == i) {
        --at;
        shows |= FAnswers[b][at].Shows;
        open |= FAnswers[b][at].Open;
      }
    if (!(shows & sNode))
      continue;
    AOut.Nodes.push_back(FPage.Nodes[i]);
    TNodeGeom &node = AOut.Nodes.back();
    // A node partly hidden paints only around what shows of it.
    if (open != box)
      node.ShownPixels = open.translated(FRect.topLeft());
    if (!(shows & sUpperText))
      node.UpperText = nullptr;
    if (!(shows & sLowerText))
      node.LowerText = nullptr;
  }
}

double TLatticeDrawer::TOcclusion::WidestPen() const
{
  double widest = 0;
  if (FPage.Links) {
    bool used[std::tuple_size_v<decltype(FPage.Pens)>] = {};
    for (uint8_t pen : FPage.LinkPens)
      used[pen] = true;
    for (size_t k = 0; k < FPage.Pens.size(); ++k)
      if (used[k])
        widest = std::max(widest, FPage.Pens[k].Width);
  }
  for (const TPage::TEdge &edge : FPage.Edges)
    widest = std::max(widest, edge.Pen.Width);
  return widest;
}

// Edges lie beneath every node. An edge is left out where it runs so deep inside the hidden
// pixels that its stroke cannot reach out of them, and cut at such points, so no pixel that
// shows changes. The walk along it leaps where the hidden pixels are deep.
void TLatticeDrawer::TOcclusion::KeepEdgesThatShow(TPage &AOut)
{
  FEdgeReach = WidestPen() / 2 * std::max(FSx, FSy) + 2;
  if (!std::isfinite(FEdgeReach) || FEdgeReach > 10000) {
    AOut.Links = FPage.Links;
    AOut.Places = FPage.Places;
    AOut.LinkPens = FPage.LinkPens;
    AOut.Pens = FPage.Pens;
    AOut.Edges = FPage.Edges;
    return;
  }
  FStep = std::max(1.0, FEdgeReach / 2);
  FDeepEnough = int(std::ceil(FEdgeReach + FStep)) + 3;
  // Depths over the whole padded mask, so that the walk finds the outside hidden as well.
  FMargin = std::min(int(std::ceil(FEdgeReach)) + 2, 256);
  FOuterW = FRect.width() + 2 * FMargin;
  FOuterH = FRect.height() + 2 * FMargin;
  FDepths = FMask.Depths(FMargin);
  FPadded = Reach(FBounds, FEdgeReach);
  FindEnds();
  // Runs of edges walked side by side, their pieces joined in the edges' order.
  constexpr size_t Run = 2048;
  std::vector<std::vector<TPage::TEdge>> runs((FPage.EdgeCount() + Run - 1) / Run);
  ForRuns(FPage.EdgeCount(), Run, [&](size_t AFirst, size_t ALast) {
    std::vector<TPage::TEdge> &pieces = runs[AFirst / Run];
    for (size_t i = AFirst; i < ALast; ++i)
      if (!FPage.Links || !LeftOut((*FPage.Links)[i]))
        WalkEdge(FPage.Edge(i), pieces);
  });
  size_t total = 0;
  for (const auto &pieces : runs)
    total += pieces.size();
  AOut.Edges.reserve(total);
  for (const auto &pieces : runs)
    AOut.Edges.insert(AOut.Edges.end(), pieces.begin(), pieces.end());
}

void TLatticeDrawer::TOcclusion::WalkEdge(const TPage::TEdge &edge, std::vector<TPage::TEdge> &AOut) const
{
  const QPointF a(edge.From.x() * FSx - FRect.left(), edge.From.y() * FSy - FRect.top());
  const QPointF b(edge.To.x() * FSx - FRect.left(), edge.To.y() * FSy - FRect.top());
  if (!std::isfinite(a.x()) || !std::isfinite(a.y()) || !std::isfinite(b.x()) || !std::isfinite(b.y())) {
    AOut.push_back(edge);
    return;
  }
  double t0, t1;
  if (!ClipRange(FPadded, a, b, t0, t1))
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
    AOut.push_back(
        {from <= 0 ? edge.From : edge.From + world * from, to >= 1 ? edge.To : edge.From + world * to, edge.Pen});
  };
  // A piece runs from the hidden point before the part that shows to the hidden point after it.
  double lastHidden = 0, shownFrom = -1;
  for (double s = 0;; s = std::min(length, s)) {
    const int d = DepthAt(start + unit * s);
    // Leaps stay within the pixels as deep as the present one, give or take the threshold:
    // hidden ones so that all they pass is hidden, shown ones so that no hidden run is missed.
    double advance;
    if (d > FDeepEnough) {
      if (shownFrom >= 0)
        piece(shownFrom, toT(s));
      shownFrom = -1;
      lastHidden = toT(s);
      advance = std::max(FStep, double(d - FDeepEnough));
    } else {
      if (shownFrom < 0)
        shownFrom = lastHidden;
      advance = std::max(FStep, double(FDeepEnough - d));
    }
    if (s >= length)
      break;
    s += advance;
  }
  if (shownFrom >= 0)
    piece(shownFrom, 1);
}

// Linked edges share their ends: each concept's place in pixels and its depth are found once.
// Most edges then need no walk: those beyond one side of the mask, and those that lie wholly
// within the deep pixels around their two ends, where the walk would find nothing to show.
void TLatticeDrawer::TOcclusion::FindEnds()
{
  FEnds.resize(FPage.Links ? FPage.Places.size() : 0);
  ForRuns(FEnds.size(), 16384, [&](size_t AFirst, size_t ALast) {
    for (size_t i = AFirst; i < ALast; ++i) {
      TEnd &end = FEnds[i];
      end = TEnd();
      end.Pixel = QPointF(FPage.Places[i].x() * FSx - FRect.left(), FPage.Places[i].y() * FSy - FRect.top());
      if (!std::isfinite(end.Pixel.x()) || !std::isfinite(end.Pixel.y()))
        continue;
      end.Outside = uint8_t((end.Pixel.x() < FPadded.left()) | (end.Pixel.x() > FPadded.right()) << 1 |
                            (end.Pixel.y() < FPadded.top()) << 2 | (end.Pixel.y() > FPadded.bottom()) << 3);
      if (!(end.Pixel.x() >= 0 && end.Pixel.y() >= 0 && end.Pixel.x() < FRect.width() &&
            end.Pixel.y() < FRect.height()))
        continue;
      // A point r away lies in a pixel at most r + 1 pixels away along rows, columns or diagonals.
      end.Reach = DepthAt(end.Pixel) - FDeepEnough - 1;
      end.Deep = end.Reach > 0;
    }
  });
}

bool TLatticeDrawer::TOcclusion::LeftOut(const TEdgeLink &ALink) const
{
  const TEnd &a = FEnds[size_t(ALink.From)], &b = FEnds[size_t(ALink.To)];
  // Both beyond one side: it does not come within reach of the mask.
  if (a.Outside & b.Outside)
    return true;
  if (!a.Deep || !b.Deep)
    return false;
  // Depths change by at most one from a pixel to the next, so every point within Reach of an
  // end lies deeper than the threshold, and the walk's samples on the edge are all hidden.
  const QPointF span = b.Pixel - a.Pixel;
  const double reach = a.Reach + b.Reach - 1e-6;
  return reach > 0 && reach * reach >= QPointF::dotProduct(span, span);
}
