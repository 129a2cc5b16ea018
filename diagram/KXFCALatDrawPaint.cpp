#include "diagram/KXFCALatDraw.h"

#include "diagram/KXFCALatDrawPage.h"

using namespace LatDraw;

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
