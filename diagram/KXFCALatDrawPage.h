#pragma once

// What the drawer's source files share: a prepared page and small helpers. Not for other users.

#include "diagram/KXFCALatDraw.h"

#include <QPointF>
#include <QRectF>

#include <algorithm>
#include <cmath>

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

} // namespace LatDraw
