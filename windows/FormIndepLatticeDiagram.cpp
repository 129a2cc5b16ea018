#include "windows/FormIndepLattice.h"

#include "components/KXDrawBox.h"
#include "core/KXBigFCA.h"
#include "core/KXUtils.h"
#include "platform/KXCanvas.h"
#include "platform/PropertyInspector.h"
#include "diagram/KXFCALatDraw.h"

#include <QAction>
#include <QComboBox>
#include <QImage>
#include <QLocale>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

// Zoom limits of the buttons and fit to window: the scale box takes 1 % to 400 %, the buttons
// may go further but never to a page whose pixel size overflows the scrolling arithmetic.
constexpr double MinScale = 0.01;
constexpr double MaxScale = 20.0;
constexpr double MaxPagePixels = 200000.0;
TColor ColorFromQColor(const QColor &AColor)
{
  return TColor(AColor.red()) | (TColor(AColor.green()) << 8) | (TColor(AColor.blue()) << 16);
}

QColor QColorFromColor(TColor AColor)
{
  return QColor::fromRgb(ColorToRgb(AColor));
}
} // namespace

void TMDIIndepFCALattice::UpdateView()
{
  PB->ManualUpdateBuffer();
}

void TMDIIndepFCALattice::ScheduleUpdateView()
{
  // A large diagram takes long to paint: the moves and clicks that queue up meanwhile share the
  // next paint instead of each asking for one.
  if (FUpdatePending)
    return;
  FUpdatePending = true;
  QTimer::singleShot(0, this, [this] {
    FUpdatePending = false;
    UpdateView();
  });
}

void TMDIIndepFCALattice::RePaintPB()
{
  if (FLattice->ReadyLat())
    UpdateView();
}

void TMDIIndepFCALattice::BufferUpdate(QImage &ABuffer, int AXShift, int AYShift)
{
  if (FBuilding || FLatDrawer->IsDisabled()) {
    ABuffer.fill(Qt::white);
    return;
  }
  if (&ABuffer == &PB->Buffer()) {
    FLatDrawer->DrawToCanvas(FPBCanvas.get(), AXShift, AYShift);
    return;
  }
  TKXPainterCanvas canvas(&ABuffer);
  FLatDrawer->DrawToCanvas(&canvas, AXShift, AYShift);
  FLatDrawer->SetDestinationCanvas(FPBCanvas.get());
}

void TMDIIndepFCALattice::TabChanged(int AIndex)
{
  UpdateTabCloseButtons();
  if (AIndex == TabLineDiagram && !FBuilding) {
    FLatDrawer->Enable();
    UpdateView();
  } else {
    FLatDrawer->Disable();
  }
}

void TMDIIndepFCALattice::PBMouseDown(Qt::MouseButton AButton, Qt::KeyboardModifiers AShift, int X, int Y)
{
  if (FBuilding)
    return;
  mstate = AShift;
  // The middle button pans the control, which keeps its release to itself.
  if (AButton != Qt::MiddleButton)
    PBTimer->start();
  if (AButton != Qt::LeftButton)
    return;
  if (AShift & Qt::ShiftModifier) {
    const int reper = FLatDrawer->VertexUnderMouse(X, Y);
    if (reper != FLatDrawer->ReperVertex()) {
      FLatDrawer->SetReperVertex(reper);
      ScheduleUpdateView();
    }
    return;
  }
  const int previous = FLatDrawer->SelectedVertex();
  FLatDrawer->DeSelectAllVertices();
  const int hit = FLatDrawer->VertexUnderMouseWithOffset(X, Y, mx, my, dx, dy);
  FLatDrawer->SetSelectedVertex(hit);
  FDragging = hit >= 0;
  if (FLatDrawer->SelectedVertex() != previous)
    ScheduleUpdateView();
  ViewCurrentConcept();
}

void TMDIIndepFCALattice::PBMouseMove(Qt::KeyboardModifiers AShift, int X, int Y)
{
  if (FBuilding || !FLattice->ReadyLat())
    return;
  const int selected = FLatDrawer->SelectedVertex();
  if (FDragging && !(AShift & Qt::ShiftModifier) && selected >= 0) {
    const int nx = std::clamp(X - dx, 1, std::max(1, FLatDrawer->Width() - 1));
    const int ny = std::clamp(Y - dy, 1, std::max(1, FLatDrawer->Height() - 1));
    if (nx == mx && ny == my)
      return;
    mx = nx;
    my = ny;
    const TLatticeDrawOpts &o = FLatDrawer->DrawOptions;
    FLatDrawer->SetVXcoords(selected, float(nx) * o.FScalingFactor.X / o.FScale - o.FOrigin.X);
    FLatDrawer->SetVYcoords(selected, float(ny) * o.FScalingFactor.Y / o.FScale - o.FOrigin.Y);
    ScheduleUpdateView();
    return;
  }
  mx = X;
  my = Y;
  if (!FLatDrawer->DrawOptions.FIsShowHints)
    return;
  QString hint;
  if (const TKXConcept *c = FLatDrawer->ConceptUnderMouse(X, Y))
    hint = "Attrs: " + QString::fromStdString(c->AttrsNamesToString()) +
           "\r\n\r\nObjs: " + QString::fromStdString(c->ObjsNamesToString());
  PB->viewport()->setToolTip(hint);
}

void TMDIIndepFCALattice::PBMouseUp()
{
  PBTimer->stop();
  FDragging = false;
  if (!FBuilding)
    ScheduleUpdateView();
}

void TMDIIndepFCALattice::PBTimerTimer()
{
  if (FBuilding)
    return;
  QPoint offset = PB->OffsetXY();
  bool moved = false;
  if (PB->ClientWidth() < PB->HSize()) {
    if (mx < 7) {
      offset.rx() += PB->HSize() / 64;
      moved = true;
    } else if (mx > PB->ClientWidth() - 7) {
      offset.rx() -= PB->HSize() / 64;
      moved = true;
    }
  }
  if (PB->ClientHeight() < PB->VSize()) {
    if (my < 7) {
      offset.ry() += PB->VSize() / 64;
      moved = true;
    } else if (my > PB->ClientHeight() - 7) {
      offset.ry() -= PB->VSize() / 64;
      moved = true;
    }
  }
  if (moved)
    PB->SetOffsetXY(offset);
}

void TMDIIndepFCALattice::PopupDiagPopup()
{
  NodeUnderMouse = FBuilding ? -1 : FLatDrawer->VertexUnderMouse(mx, my);
  Action("ActSetFilter")->setText(NodeUnderMouse >= 0 ? "Set Filter && Ideal" : "Remove Filter && Ideal");
}

void TMDIIndepFCALattice::ActSetFilterExecute()
{
  if (FBuilding)
    return;
  FLatDrawer->SetReperVertex(NodeUnderMouse);
  UpdateView();
}

void TMDIIndepFCALattice::ActRedrawExecute()
{
  if (FBuilding || !FLattice->ReadyLat())
    return;
  FLatDrawer->GenLayout();
  UpdateView();
}

void TMDIIndepFCALattice::ApplyScale(double AScale)
{
  TLatticeDrawOpts &o = FLatDrawer->DrawOptions;
  const double page = std::max(
      {double(o.FMaxCoords.X) / o.FScalingFactor.X, double(o.FMaxCoords.Y) / o.FScalingFactor.Y, 1.0});
  double scale = std::clamp(AScale, MinScale, std::min(MaxScale, MaxPagePixels / page));
  if (!std::isfinite(scale))
    scale = o.FScale;
  o.SetScale(float(scale));
  PB->SetSize(QSize(o.FMaxPixels.X, o.FMaxPixels.Y));
  UpdateView();
}

void TMDIIndepFCALattice::ShowScaleText()
{
  CBScale->setEditText(QLocale().toString(double(FLatDrawer->DrawOptions.FScale) * 100, 'f', 3) + "%");
}

void TMDIIndepFCALattice::ActCoordsPlusExecute()
{
  ApplyScale(double(FLatDrawer->DrawOptions.FScale) * 1.25);
}
void TMDIIndepFCALattice::ActCoordsMinusExecute()
{
  ApplyScale(double(FLatDrawer->DrawOptions.FScale) * 0.85);
}

void TMDIIndepFCALattice::ActCoordsWindowExecute()
{
  const TLatticeDrawOpts &o = FLatDrawer->DrawOptions;
  const double w = std::max(1, PB->ClientWidth());
  const double h = std::max(1, PB->ClientHeight());
  const double W = std::max(1, o.FMaxPixels.X);
  const double H = std::max(1, o.FMaxPixels.Y);
  ApplyScale((w / h > W / H ? h / H : w / W) * double(o.FScale));
  ShowScaleText();
}

void TMDIIndepFCALattice::CBScaleChange()
{
  const QSignalBlocker block(CBScale);
  QString text = CBScale->currentText();
  text = text.left(text.indexOf('(') >= 0 ? text.indexOf('(') : text.size());
  text.remove('%');
  text.remove(' ');
  if (text.isEmpty())
    return;
  bool ok = false;
  double value = QLocale().toDouble(text, &ok);
  if (!ok)
    value = -1;
  value = double(float(value));
  const double scale = value < 1 || value > 400 ? double(FLatDrawer->DrawOptions.FScale) : value / 100;
  ApplyScale(scale);
  ShowScaleText();
}

void TMDIIndepFCALattice::CBElemScaleChange()
{
  const QSignalBlocker block(CBElemScale);
  QString text = CBElemScale->currentText();
  text.remove('%');
  text.remove(' ');
  if (text.isEmpty())
    return;
  bool ok = false;
  int value = text.toInt(&ok);
  if (!ok)
    value = -1;
  TLatticeDrawOpts &o = FLatDrawer->DrawOptions;
  if (value < 1 || value > 500)
    value = int(RoundHalfEven(double(o.FElemScale) * 100));
  else
    o.FElemScale = float(value / 100.0);
  CBElemScale->setEditText(QString::number(value) + "%");
  o.RecalcElementsScale();
  UpdateView();
}

void TMDIIndepFCALattice::InitLineDiagramParams()
{
  const TLatticeDrawOpts &o = FLatDrawer->DrawOptions;
  QStringList styles;
  FillNodeReprNames(styles);
  InspLattice->BeginUpdate();
  for (TInspectorItem *combo : IILat_Combos)
    combo->SetChoices(styles);
  IILat_SpinMaxX->SetFloat(o.FMaxCoords.X);
  IILat_SpinMaxY->SetFloat(o.FMaxCoords.Y);
  IILat_DirEdge->SetChecked(o.FIsDirEdges);
  IILat_CheckShowHints->SetChecked(o.FIsShowHints);
  IILat_SpinFontSize->SetInteger(int(std::lround(o.FFontSize)));
  IILat_CheckComplexDraw->SetChecked(!o.FIsSimpleDraw);
  const TLatticeNodeRepr reprs[6] = {o.FNormalNodeAttrsRepr,   o.FNormalNodeObjsRepr,
                                     o.FSelectedNodeAttrsRepr, o.FSelectedNodeObjsRepr,
                                     o.FFilterNodeAttrsRepr,   o.FFilterNodeObjsRepr};
  for (int i = 0; i < 6; ++i)
    IILat_Combos[i]->SetItemIndex(int(reprs[i]));
  IILat_AntiAlias->SetChecked(o.FIsAntiAliased);
  const TColor colors[4] = {o.FCAttrsBK, o.FCObjsBK, o.FCChildrenHL, o.FCParentsHL};
  for (int c = 0; c < 4; ++c)
    IILat_Colors[c]->SetColour(QColorFromColor(colors[c]));
  InspLattice->EndUpdate();
}

void TMDIIndepFCALattice::InspLatticeChange()
{
  if (FBuilding)
    return;
  TLatticeDrawOpts &o = FLatDrawer->DrawOptions;
  o.FMaxCoords = {float(IILat_SpinMaxX->AsFloat()), float(IILat_SpinMaxY->AsFloat())};
  o.RecalcScale();
  o.FIsDirEdges = IILat_DirEdge->Checked();
  o.FIsShowHints = IILat_CheckShowHints->Checked();
  o.FFontSize = float(IILat_SpinFontSize->AsInteger());
  o.FIsSimpleDraw = !IILat_CheckComplexDraw->Checked();
  TLatticeNodeRepr *reprs[6] = {&o.FNormalNodeAttrsRepr,  &o.FNormalNodeObjsRepr,  &o.FSelectedNodeAttrsRepr,
                                &o.FSelectedNodeObjsRepr, &o.FFilterNodeAttrsRepr, &o.FFilterNodeObjsRepr};
  for (int i = 0; i < 6; ++i) {
    const int index = IILat_Combos[i]->ItemIndex();
    if (index >= 0 && index < LatticeNodeReprCount)
      *reprs[i] = TLatticeNodeRepr(index);
  }
  o.FIsAntiAliased = IILat_AntiAlias->Checked();
  TColor *colors[4] = {&o.FCAttrsBK, &o.FCObjsBK, &o.FCChildrenHL, &o.FCParentsHL};
  for (int c = 0; c < 4; ++c)
    *colors[c] = ColorFromQColor(IILat_Colors[c]->Colour());
  PB->SetSize(QSize(o.FMaxPixels.X, o.FMaxPixels.Y));
  o.CalcLightColors();
  UpdateView();
}
