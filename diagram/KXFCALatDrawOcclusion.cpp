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
  const double nodeReach = std::max(sx, sy) + 2;
  // The two boxes of a node meet; their outlines' fills, half the thinnest pen wide, cover the
  // seam when they reach a pixel beyond it.
  const bool seamCovered = 0.5 * std::min(sx, sy) >= 1;
  auto reach = [](const QRectF &r, double d) { return r.normalized().adjusted(-d, -d, d, d); };
  // What the pass asks of a node, in whole pixels of the mask; an empty question needs no
  // answer: nothing of it can show.
  auto question = [&](const QRectF &APixels) {
    const QRectF r = APixels.intersected(bounds);
    return r.isEmpty() ? QRect() : r.toAlignedRect();
  };
  // A label's ink: its lines centred in the box, a glyph's overhang and a pixel of smoothing
  // around them, within the box it is cut at.
  auto textQuestion = [&](const TKXTextLayout *AText, const QRectF &ABox) {
    if (!AText || AText->Lines.empty())
      return QRect();
    const QSizeF size(AText->Size.width() * sx, AText->Size.height() * sy);
    const QRectF block(ABox.center() - QPointF(size.width() / 2, size.height() / 2), size);
    return question(reach(block, AText->Em * sy / 8 + 2).intersected(reach(ABox, 2)));
  };
  auto nodeFinite = [&](const TNodeGeom &node) {
    return finite(pixels(node.UpperBox.united(node.LowerBox))) && finite(pixels(node.UpperBox)) &&
           finite(pixels(node.LowerBox));
  };
  // All a node may paint; holds what it hides and its labels' questions.
  auto nodeQuestion = [&](const TNodeGeom &node) {
    return question(reach(pixels(node.UpperBox.united(node.LowerBox)), nodeReach));
  };
  // What a node hides: the inside of its boxes.
  auto nodeCovers = [&](const TNodeGeom &node, QRect (&ACover)[2]) {
    const QRectF upper = pixels(node.UpperBox), lower = pixels(node.LowerBox);
    if (o.FIsSimpleDraw) {
      // The ellipse holds the rectangle of half its sides times the square root of one half.
      const double k = (1 - std::sqrt(0.5)) / 2;
      ACover[0] =
          inner(upper.adjusted(upper.width() * k, upper.height() * k, -upper.width() * k, -upper.height() * k));
    } else if (seamCovered && upper.left() == lower.left() && upper.width() == lower.width() &&
               std::abs(upper.bottom() - lower.top()) <= 0.5) {
      ACover[0] = inner(pixels(node.UpperBox.united(node.LowerBox)));
    } else {
      ACover[0] = inner(upper);
      ACover[1] = inner(lower);
    }
  };
  // The labels' questions. A label lies within its node's box, which its box's inset cannot turn
  // inside out while labelled boxes are at least 2 high (the least of a quarter of the page's
  // height and a label's height), so where the node does not show its labels do not either;
  // else one band asks everything.
  const bool labelsInsideNode = o.FIsSimpleDraw || double(YRange()) / 4 >= 2;
  auto labelQuestions = [&](const TNodeGeom &node, QRect &AUpper, QRect &ALower) {
    if (o.FIsSimpleDraw) {
      AUpper = textQuestion(node.UpperText, pixels(node.UpperBox));
      ALower = QRect();
      return;
    }
    AUpper = textQuestion(node.UpperText, pixels(Shrunk(node.UpperBox, node.TextInset)));
    ALower = textQuestion(node.LowerText, pixels(Shrunk(node.LowerBox, node.TextInset)));
  };

  // The mask grows by every node's inside in turn from the front, whether the node shows or not
  // (one that does not hides nothing more), so bands of rows are worked side by side, each
  // asking and covering only its own rows; a question is answered yes when every band says so.
  enum { sNode = 1, sUpperText = 2, sLowerText = 4 }; // what shows in a band
  const int rows = ARect.height();
  const int bandCount =
      labelsInsideNode ? std::clamp(rows / 32, 1, 2 * std::clamp(QThread::idealThreadCount(), 1, 16)) : 1;
  const int bandHeight = ((rows + bandCount - 1) / bandCount + TCoverMask::BlockRows - 1) /
                         TCoverMask::BlockRows * TCoverMask::BlockRows;
  // Each node's question found once, side by side, and each run of nodes lists for every band
  // those of its nodes that reach into the band, so that a band passes over its own nodes only.
  // Nodes that are not finite are drawn whatever lies in front.
  const size_t bandTotal = size_t((rows + bandHeight - 1) / bandHeight);
  TFillVector<QRect> boxes(APage.Nodes.size());
  TFillVector<uint8_t> finiteNodes(APage.Nodes.size());
  constexpr size_t BoxRun = 16384;
  std::vector<std::vector<std::vector<uint32_t>>> inBand((boxes.size() + BoxRun - 1) / BoxRun);
  ForRuns(boxes.size(), BoxRun, [&](size_t AFirst, size_t ALast) {
    std::vector<std::vector<uint32_t>> &lists = inBand[AFirst / BoxRun];
    lists.resize(bandTotal);
    for (size_t i = AFirst; i < ALast; ++i) {
      finiteNodes[i] = nodeFinite(APage.Nodes[i]);
      boxes[i] = finiteNodes[i] ? nodeQuestion(APage.Nodes[i]) : QRect();
      const QRect &box = boxes[i];
      if (box.isEmpty())
        continue;
      const size_t last = std::min(bandTotal - 1, size_t(box.bottom() / bandHeight));
      for (size_t b = size_t(box.top() / bandHeight); b <= last; ++b)
        lists[b].push_back(uint32_t(i));
    }
  });
  // What shows of a node in a band: the flags and the bounds of the pixels not hidden.
  struct TAnswer {
    uint32_t Node;
    uint8_t Shows;
    QRect Open;
  };
  std::vector<std::vector<TAnswer>> answers(bandTotal);
  ForRuns(answers.size(), 1, [&](size_t ABand, size_t) {
    const int top = int(ABand) * bandHeight, bottom = std::min(rows, top + bandHeight) - 1;
    const QRect band(0, top, ARect.width(), bottom - top + 1);
    auto covered = [&](const QRect &r) { return r.isEmpty() || mask.Covers(r.intersected(band)); };
    // From the front: the last run first, each from its end.
    for (size_t run = inBand.size(); run-- > 0;) {
      const std::vector<uint32_t> &nodes = inBand[run][ABand];
      for (auto at = nodes.rbegin(); at != nodes.rend(); ++at) {
        const uint32_t i = *at;
        const QRect &box = boxes[i];
        // Where it does not show, it hides nothing more either.
        if (covered(box))
          continue;
        const QRect open = mask.UncoveredBounds(box.intersected(band));
        const TNodeGeom &node = APage.Nodes[i];
        QRect upper, lower, cover[2];
        labelQuestions(node, upper, lower);
        answers[ABand].push_back(
            {i, uint8_t(sNode | (covered(upper) ? 0 : sUpperText) | (covered(lower) ? 0 : sLowerText)),
             open});
        nodeCovers(node, cover);
        for (const QRect &r : cover)
          if (!r.isEmpty())
            mask.Cover(r.intersected(band));
      }
    }
  });
  // What shows in some band. Each band lists its nodes from the back, so cursors from the ends
  // of the lists meet the nodes in their order.
  std::vector<size_t> cursors(answers.size());
  for (size_t b = 0; b < answers.size(); ++b)
    cursors[b] = answers[b].size();
  TPage out;
  size_t answered = 0;
  for (const auto &band : answers)
    answered += band.size();
  out.Nodes.reserve(answered + std::count(finiteNodes.begin(), finiteNodes.end(), 0));
  for (size_t i = 0; i < APage.Nodes.size(); ++i) {
    if (!finiteNodes[i]) {
      out.Nodes.push_back(APage.Nodes[i]);
      continue;
    }
    const QRect &box = boxes[i];
    if (box.isEmpty())
      continue;
    uint8_t shows = 0;
    QRect open;
    const size_t lastBand = std::min(answers.size() - 1, size_t(box.bottom() / bandHeight));
    for (size_t b = size_t(box.top() / bandHeight); b <= lastBand; ++b)
      if (size_t &at = cursors[b]; at > 0 && answers[b][at - 1].Node == i) {
        --at;
        shows |= answers[b][at].Shows;
        open |= answers[b][at].Open;
      }
    if (!(shows & sNode))
      continue;
    out.Nodes.push_back(APage.Nodes[i]);
    TNodeGeom &node = out.Nodes.back();
    // A node partly hidden paints only around what shows of it.
    if (open != box)
      node.ShownPixels = open.translated(ARect.topLeft());
    if (!(shows & sUpperText))
      node.UpperText = nullptr;
    if (!(shows & sLowerText))
      node.LowerText = nullptr;
  }

  // Edges lie beneath every node. An edge is left out where it runs so deep inside the hidden
  // pixels that its stroke cannot reach out of them, and cut at such points, so no pixel that
  // shows changes. The walk along it leaps where the hidden pixels are deep.
  double widest = 0;
  if (APage.Links) {
    bool used[std::tuple_size_v<decltype(APage.Pens)>] = {};
    for (uint8_t pen : APage.LinkPens)
      used[pen] = true;
    for (size_t k = 0; k < APage.Pens.size(); ++k)
      if (used[k])
        widest = std::max(widest, APage.Pens[k].Width);
  }
  for (const TPage::TEdge &edge : APage.Edges)
    widest = std::max(widest, edge.Pen.Width);
  const double edgeReach = widest / 2 * std::max(sx, sy) + 2;
  if (!std::isfinite(edgeReach) || edgeReach > 10000) {
    out.Links = APage.Links;
    out.Places = APage.Places;
    out.LinkPens = APage.LinkPens;
    out.Pens = APage.Pens;
    out.Edges = APage.Edges;
    return out;
  }
  const double step = std::max(1.0, edgeReach / 2);
  const int deepEnough = int(std::ceil(edgeReach + step)) + 3;
  // Depths over the whole padded mask, so that the walk finds the outside hidden as well.
  const int margin = std::min(int(std::ceil(edgeReach)) + 2, 256);
  const int outerW = ARect.width() + 2 * margin, outerH = ARect.height() + 2 * margin;
  const TFillVector<int16_t> depths = mask.Depths(margin);
  // How deep inside the hidden pixels a point lies: negative outside them, by the distance to them.
  auto depthAt = [&](QPointF p) {
    const int x = int(std::floor(p.x())) + margin, y = int(std::floor(p.y())) + margin;
    if (x < 0 || y < 0 || x >= outerW || y >= outerH)
      return 0;
    return int(depths[size_t(y) * size_t(outerW) + size_t(x)]);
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
  // Linked edges share their ends: each concept's place in pixels and its depth are found once.
  // Most edges then need no walk: those beyond one side of the mask, and those that lie wholly
  // within the deep pixels around their two ends, where the walk would find nothing to show.
  struct TEnd {
    QPointF Pixel;
    uint8_t Outside = 0; // a bit for each side of the padded mask it lies beyond
    bool Deep = false;   // inside the mask and deeper than the walk's threshold
    double Reach = 0;    // how far around the pixels stay deeper than the threshold
  };
  TFillVector<TEnd> ends(APage.Links ? APage.Places.size() : 0);
  ForRuns(ends.size(), 16384, [&](size_t AFirst, size_t ALast) {
    for (size_t i = AFirst; i < ALast; ++i) {
      TEnd &end = ends[i];
      end = TEnd();
      end.Pixel = QPointF(APage.Places[i].x() * sx - ARect.left(), APage.Places[i].y() * sy - ARect.top());
      if (!std::isfinite(end.Pixel.x()) || !std::isfinite(end.Pixel.y()))
        continue;
      end.Outside = uint8_t((end.Pixel.x() < padded.left()) | (end.Pixel.x() > padded.right()) << 1 |
                            (end.Pixel.y() < padded.top()) << 2 | (end.Pixel.y() > padded.bottom()) << 3);
      if (!(end.Pixel.x() >= 0 && end.Pixel.y() >= 0 && end.Pixel.x() < ARect.width() &&
            end.Pixel.y() < ARect.height()))
        continue;
      // A point r away lies in a pixel at most r + 1 pixels away along rows, columns or diagonals.
      end.Reach = depthAt(end.Pixel) - deepEnough - 1;
      end.Deep = end.Reach > 0;
    }
  });
  auto leftOut = [&](const TEdgeLink &ALink) {
    const TEnd &a = ends[size_t(ALink.From)], &b = ends[size_t(ALink.To)];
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
  };
  // Runs of edges walked side by side, their pieces joined in the edges' order.
  constexpr size_t Run = 2048;
  std::vector<std::vector<TPage::TEdge>> runs((APage.EdgeCount() + Run - 1) / Run);
  ForRuns(APage.EdgeCount(), Run, [&](size_t AFirst, size_t ALast) {
    std::vector<TPage::TEdge> &pieces = runs[AFirst / Run];
    for (size_t i = AFirst; i < ALast; ++i)
      if (!APage.Links || !leftOut((*APage.Links)[i]))
        walk(APage.Edge(i), pieces);
  });
  size_t total = 0;
  for (const auto &pieces : runs)
    total += pieces.size();
  out.Edges.reserve(total);
  for (const auto &pieces : runs)
    out.Edges.insert(out.Edges.end(), pieces.begin(), pieces.end());
  return out;
}
