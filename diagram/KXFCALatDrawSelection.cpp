/*
 * Keeps the selection, the reper vertex and the tab order of the lattice's concepts consistent,
 * and answers which node box lies under a mouse point and how far all boxes reach.
 * FConceptsTabOrder lists concept indices by tab position and FTabIndex is its inverse, and
 * MoveToTabPosition keeps the two inverse. The selected concept sits at position 0, and the reper
 * with its ancestors and descendants follows. Hit testing scans in that order. Each setter here
 * bumps FPictureVersion, which makes the cached box bounds in FBoxBounds stale.
 */
#include "diagram/KXFCALatDraw.h"

#include "diagram/KXFCALatDrawPage.h"

#include <limits>

using namespace LatDraw;

TKXConcept *TLatticeDrawer::SelectedConcept() const
{
  return FSelectedVertex >= 0 ? Concept(FSelectedVertex) : nullptr;
}

void TLatticeDrawer::SetSelectedVertex(int AValue)
{
  ++FPictureVersion;
  const int n = ConceptCount();
  // An index is accepted only if it lies in 0..n-1 and FTabIndex covers exactly n concepts;
  // anything else, such as -1 or n, clears the selection.
  FSelectedVertex = AValue >= 0 && AValue < n && int(FTabIndex.size()) == n ? AValue : -1;
  if (FConcepts)
    for (const auto &c : *FConcepts)
      c->IsSelected = false;
  if (FSelectedVertex >= 0) {
    MoveToTabPosition(0, FSelectedVertex);
    Concept(FSelectedVertex)->IsSelected = true;
  }
}

// Swaps AInd with the concept that holds APos. Example: order [2,0,1] with inverse [1,2,0]; moving
// concept 1 to position 0 gives order [1,0,2] and inverse [1,0,2]. Out-of-range arguments, or a
// concept already at APos, change nothing and leave the version as it is.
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
  // k is the next free tab position. With no selection the reper takes 0; if the reper is the
  // selection it already holds 0; otherwise it takes 1, behind the selection.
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

// Depth-first walk over all ancestors, giving each unselected one the next position. k is passed
// by reference, so MarkChildren numbers on after the ancestors. An ancestor reached again through
// another parent is already STM_Parent and is skipped, so each is moved once.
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

// A box spans x±W and from y-U to y+D, with open edges, so a point exactly on a border misses.
// Scanning in tab order returns the earliest-placed concept where boxes overlap. The result is a
// concept index or -1.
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

// On a hit, also gives the vertex centre in rounded pixels and the mouse's offset from it. On a
// miss the out parameters are left untouched.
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

// A stored size of 0 means the default from DrawOptions; the upper and lower heights both fall
// back to Def_nh.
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

void TLatticeDrawer::WidenToNodeBoxes(double sx, double sy, double AMargin, double &ALeft, double &ATop,
                                      double &ARight, double &ABottom) const
{
  // The least and greatest in layout units, scaled after: scaling by a positive factor keeps the
  // order, so the bounds are those of the scaled boxes.
  if (!(sx > 0 && sy > 0 && std::isfinite(sx) && std::isfinite(sy))) {
    // A factor that is not positive and finite cannot reuse the unscaled cache.
    WidenToNodeBoxesScaled(sx, sy, AMargin, ALeft, ATop, ARight, ABottom);
    return;
  }
  // The cache is rebuilt when the picture or extents version, the margin or either default size
  // differs from what it was built with.
  TBoxBounds &b = FBoxBounds;
  const TLatticeDrawOpts &o = DrawOptions;
  if (!b.Known || b.PictureVersion != FPictureVersion || b.ExtentsVersion != FExtentsVersion ||
      b.Margin != AMargin || b.DefaultWidth != o.Def_nw || b.DefaultHeight != o.Def_nh) {
    constexpr double Inf = std::numeric_limits<double>::infinity();
    // With no finite vertex the cached bounds stay at ±infinity, and the min/max below then leave
    // the caller's bounds unchanged.
    double left = Inf, top = Inf, right = -Inf, bottom = -Inf;
    WidenToNodeBoxesScaled(1, 1, AMargin, left, top, right, bottom);
    b = {FPictureVersion, FExtentsVersion, AMargin, o.Def_nw, o.Def_nh, left, top, right, bottom, true};
  }
  ALeft = std::min(ALeft, b.Left * sx);
  ATop = std::min(ATop, b.Top * sy);
  ARight = std::max(ARight, b.Right * sx);
  ABottom = std::max(ABottom, b.Bottom * sy);
}

void TLatticeDrawer::WidenToNodeBoxesScaled(double sx, double sy, double AMargin, double &ALeft, double &ATop,
                                            double &ARight, double &ABottom) const
{
  // Runs side by side, each from the bounds given; least and greatest do not depend on the order.
  constexpr size_t Run = 16384;
  const size_t n = size_t(ConceptCount());
  struct TBounds {
    double Left, Top, Right, Bottom;
  };
  std::vector<TBounds> runs((n + Run - 1) / Run, TBounds{ALeft, ATop, ARight, ABottom});
  ForRuns(n, Run, [&](size_t AFirst, size_t ALast) {
    TBounds &b = runs[AFirst / Run];
    for (size_t i = AFirst; i < ALast; ++i) {
      if (i + PrefetchAhead < ALast)
        __builtin_prefetch(&Concept(int(i + PrefetchAhead))->x);
      const int c = int(i);
      const double x = VXcoords(c), y = VYcoords(c);
      if (!std::isfinite(x) || !std::isfinite(y))
        continue;
      const double w = NodeWOffset(c) + AMargin;
      b.Left = std::min(b.Left, (x - w) * sx);
      b.Right = std::max(b.Right, (x + w) * sx);
      b.Top = std::min(b.Top, (y - NodeUHOffset(c) - AMargin) * sy);
      b.Bottom = std::max(b.Bottom, (y + NodeLHOffset(c) + AMargin) * sy);
    }
  });
  for (const TBounds &b : runs) {
    ALeft = std::min(ALeft, b.Left);
    ATop = std::min(ATop, b.Top);
    ARight = std::max(ARight, b.Right);
    ABottom = std::max(ABottom, b.Bottom);
  }
}

void TLatticeDrawer::SetVXcoords(int AInd, float AValue)
{
  // Values above XRange() are clamped to it, while smaller ones, negatives included, are kept as
  // given.
  Concept(AInd)->x = AValue > XRange() ? XRange() : AValue;
  ++FPictureVersion;
}

void TLatticeDrawer::SetVYcoords(int AInd, float AValue)
{
  Concept(AInd)->y = AValue > YRange() ? YRange() : AValue;
  ++FPictureVersion;
}
