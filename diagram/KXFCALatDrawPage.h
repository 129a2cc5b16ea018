#pragma once

// What the drawer's source files share: a prepared page and small helpers. Not for other users.

#include "diagram/KXFCALatDraw.h"

#include <QPointF>
#include <QRectF>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <type_traits>

namespace LatDraw {

// Leaves new elements unwritten: fresh memory costs most where it is first written, so big
// arrays are better first written by the threads that fill them, side by side.
template <typename T>
struct TUnsetAllocator : std::allocator<T> {
  template <typename U>
  struct rebind {
    using other = TUnsetAllocator<U>;
  };
  TUnsetAllocator() = default;
  template <typename U>
  TUnsetAllocator(const TUnsetAllocator<U> &) noexcept
  {}
  template <typename U>
  void construct(U *) noexcept
  {
    static_assert(std::is_trivially_destructible_v<U> && std::is_trivially_copyable_v<U>);
  }
  template <typename U, typename... A>
  void construct(U *APlace, A &&...AArgs)
  {
    std::construct_at(APlace, std::forward<A>(AArgs)...);
  }
};
// A vector of plain values whose resize leaves the new ones to be written before they are read.
template <typename T>
using TFillVector = std::vector<T, TUnsetAllocator<T>>;

} // namespace LatDraw

struct TLatticeDrawer::TNodeGeom {
  int Index = -1;    // of the concept
  int Position = -1; // in the drawing order
  int Kind = STM_Undef;
  QRectF UpperBox, LowerBox; // simple mode: the ellipse in UpperBox
  double TextInset = 1;
  // Page pixels beyond which nothing it paints shows (nodes in front hide the rest); empty
  // when not known.
  QRect ShownPixels;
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
  // The edges in the order of the walk from the top: the links between concepts with their
  // places and a pen for each link, or (Links null) drawn as listed in Edges.
  std::shared_ptr<const TEdgeWalk> Links;
  LatDraw::TFillVector<QPointF> Places;   // of the concepts, by position
  LatDraw::TFillVector<uint8_t> LinkPens; // into Pens, one a link
  std::array<TKXPen, 4> Pens;
  std::vector<TEdge> Edges;
  LatDraw::TFillVector<TNodeGeom> Nodes; // back to front
  // The united boxes of the nodes whose boxes start at a finite place; null when there is none.
  QRectF NodeBounds;

  size_t EdgeCount() const { return Links ? Links->size() : Edges.size(); }
  TEdge Edge(size_t i) const
  {
    if (!Links)
      return Edges[i];
    const TEdgeLink &link = (*Links)[i];
    return {Places[size_t(link.From)], Places[size_t(link.To)], Pens[LinkPens[i]]};
  }
  bool operator==(const TPage &AOther) const
  {
    if (EdgeCount() != AOther.EdgeCount() || Nodes != AOther.Nodes)
      return false;
    for (size_t i = 0; i < EdgeCount(); ++i)
      if (!(Edge(i) == AOther.Edge(i)))
        return false;
    return true;
  }
};

namespace LatDraw {

enum { kSelected = -1 }; // a node's kind when selected, beside the TConceptSubTreeMark values

constexpr QRgb White = 0xffffffff;
constexpr QRgb Black = 0xff000000;
constexpr QRgb FrameGrey = 0xff808080;
constexpr QRgb FloralWhite = 0xfffffaf0;
constexpr TColor SelectionBlue = 0xFF0000; // TColor: blue in the high byte

inline QRectF Shrunk(const QRectF &r, double d)
{
  return r.adjusted(d, d, -d, -d);
}

inline float Single(double v)
{
  return float(v);
}

inline int RoundToInt(double v)
{
  if (!std::isfinite(v))
    return 0;
  return int(std::clamp(RoundHalfEven(v), -2147483648.0, 2147483647.0));
}

// The parameter range [t0, t1] of the segment from a to b that lies in the rectangle
// (Liang-Barsky); false when nothing of it is inside.
bool ClipRange(const QRectF &ARect, QPointF a, QPointF b, double &t0, double &t1);
// Cuts the segment to the rectangle; false when nothing of it is inside.
bool ClipSegment(const QRectF &ARect, QPointF &a, QPointF &b);

// The label of a concept in a style that writes a number (the count styles): that number.
bool LabelNumber(const TKXConcept &C, TLatticeNodeRepr ARepr, bool AUpper, int64_t &ANumber);
// The label of a concept in a style.
QString LabelText(const TKXConcept &C, TLatticeNodeRepr ARepr, bool AUpper);

// Concepts are objects of their own: asking early for the fields a pass reads (covers, marks,
// place, counts) hides most of the wait for memory when passes run over many of them.
inline void PrefetchConcept(const TKXConcept *C)
{
  __builtin_prefetch(&C->Children);
  __builtin_prefetch(&C->InSubTree);
  __builtin_prefetch(reinterpret_cast<const char *>(&C->InSubTree) + 64);
}
// How many concepts ahead a pass asks for.
constexpr size_t PrefetchAhead = 8;

// Calls AWork(first, last) on the runs of ARun items out of ACount, side by side. A single run
// is worked here: a busy machine may be slow to hand it to a thread.
template <typename F>
void ForRuns(size_t ACount, size_t ARun, F &&AWork)
{
  if (ACount <= ARun) {
    if (ACount > 0)
      AWork(size_t(0), ACount);
    return;
  }
  std::vector<size_t> firsts;
  for (size_t first = 0; first < ACount; first += ARun)
    firsts.push_back(first);
  QtConcurrent::blockingMap(firsts, [&](size_t AFirst) { AWork(AFirst, std::min(ACount, AFirst + ARun)); });
}

} // namespace LatDraw
