/*
 * Drives the line diagram from the window. Repaint requests, mouse and timer events go to the
 * TLatticeDiagram, and zoom from the actions and the scale boxes goes through its ApplyScale. The
 * drawer's DrawOptions are copied into and out of the visual properties inspector. Every scale
 * change ends in ShowScaleText, which writes the resulting scale back into the box.
 */
#include "windows/FormIndepLattice.h"

#include "components/KXDrawBox.h"
#include "core/KXBigFCA.h"
#include "core/KXUtils.h"
#include "platform/KXCanvas.h"
#include "platform/PropertyInspector.h"
#include "diagram/KXFCALatDraw.h"
#include "windows/LatticeDiagram.h"

#include <QAction>
#include <QComboBox>
#include <QImage>
#include <QLocale>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

// Packs red into the lowest byte, green into the next and blue into the third, dropping alpha:
// QColor(255, 128, 0) gives 0x0080FF.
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
  FDiagram->UpdateView();
}

void TMDIIndepFCALattice::ScheduleUpdateView()
{
  FDiagram->ScheduleUpdateView();
}

// Nothing is drawn until the lattice is built.
void TMDIIndepFCALattice::RePaintPB()
{
  if (FLattice->ReadyLat())
    UpdateView();
}

// The close buttons follow the new current tab first. The drawer is enabled only while the diagram
// tab shows and no build runs; any other tab disables it.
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
  FDiagram->MouseDown(AButton, AShift, X, Y);
}

void TMDIIndepFCALattice::PBMouseMove(Qt::KeyboardModifiers AShift, int X, int Y)
{
  FDiagram->MouseMove(AShift, X, Y);
}

void TMDIIndepFCALattice::PBMouseUp()
{
  FDiagram->MouseUp();
}

void TMDIIndepFCALattice::PBTimerTimer()
{
  FDiagram->EdgeScroll();
}

void TMDIIndepFCALattice::PopupDiagPopup()
{
  // With a node under the mouse the menu offers to set the filter and ideal, otherwise to remove
  // it; "&&" shows as one "&".
  const int node = FDiagram->PickNodeUnderMouse();
  Action("ActSetFilter")->setText(node >= 0 ? "Set Filter && Ideal" : "Remove Filter && Ideal");
}

void TMDIIndepFCALattice::ActSetFilterExecute()
{
  if (FBuilding)
    return;
  FLatDrawer->SetReperVertex(FDiagram->NodeUnderMouse());
  UpdateView();
}

void TMDIIndepFCALattice::ActRedrawExecute()
{
  // A new layout needs a built lattice, so during a build or before one the action does nothing.
  if (FBuilding || !FLattice->ReadyLat())
    return;
  FLatDrawer->GenLayout();
  UpdateView();
}

void TMDIIndepFCALattice::ShowScaleText()
{
  // The scale as a percent with three decimals in the user's locale: FScale 1.5 shows as
  // "150.000%".
  CBScale->setEditText(QLocale().toString(double(FLatDrawer->DrawOptions.FScale) * 100, 'f', 3) + "%");
}

void TMDIIndepFCALattice::ActCoordsPlusExecute()
{
  // Plus and minus are not inverse: 1.0 becomes 1.25, then 1.0625.
  FDiagram->ApplyScale(double(FLatDrawer->DrawOptions.FScale) * 1.25);
  ShowScaleText();
}
void TMDIIndepFCALattice::ActCoordsMinusExecute()
{
  FDiagram->ApplyScale(double(FLatDrawer->DrawOptions.FScale) * 0.85);
  ShowScaleText();
}

void TMDIIndepFCALattice::ActCoordsWindowExecute()
{
  FDiagram->ApplyScale(FDiagram->FitScale());
  ShowScaleText();
}

void TMDIIndepFCALattice::CBScaleChange()
{
  const QSignalBlocker block(CBScale);
  QString text = CBScale->currentText();
  // Text from the first '(' on, every '%' and every space are dropped, so "150 % (fit)" reads as
  // 150 and gives scale 1.5. Text that does not parse, or a value outside 1 to 400, reapplies the
  // current scale, and ShowScaleText then overwrites the entry.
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
  FDiagram->ApplyScale(scale);
  ShowScaleText();
}

// Whole percents from 1 to 500 set FElemScale ("150" gives 1.5). Anything else ("12a", "600")
// keeps it and puts the current value back, rounded half to even (1.25 shows "125%"). Sizes are
// recalculated and the diagram repaints in both cases.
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
  // Choices are filled before any item index is set, since an index picks from this list.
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
  // Same order as IILat_Combos: normal, selected, filter and ideal, with attributes before objects
  // in each.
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
  // Ignored during a build. Every row is read back, not just the changed one.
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
    // A combo with no valid choice (-1 or past LatticeNodeReprCount) keeps its old style.
    if (index >= 0 && index < LatticeNodeReprCount)
      *reprs[i] = TLatticeNodeRepr(index);
  }
  o.FIsAntiAliased = IILat_AntiAlias->Checked();
  TColor *colors[4] = {&o.FCAttrsBK, &o.FCObjsBK, &o.FCChildrenHL, &o.FCParentsHL};
  for (int c = 0; c < 4; ++c)
    *colors[c] = ColorFromQColor(IILat_Colors[c]->Colour());
  // PB is sized from FMaxPixels only after RecalcScale has run on the new canvas size.
  PB->SetSize(QSize(o.FMaxPixels.X, o.FMaxPixels.Y));
  o.CalcLightColors();
  UpdateView();
}
