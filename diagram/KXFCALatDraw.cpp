/*
 * Turns label styles into label texts and sets up a drawer for one lattice. Constructing a drawer
 * registers it with the lattice, attaches the lattice and resets the drawing options. Attaching
 * copies the lattice's counts and concept list, starts an identity drawing order and clears the
 * selection, the reper and every cached page or edge walk. A changed lattice is attached again and
 * laid out anew. Setting a destination canvas derives millimetres per pixel from the canvas's
 * resolution.
 */
#include "diagram/KXFCALatDraw.h"

#include "diagram/KXFCALatDrawPage.h"

using namespace LatDraw;

const char *const LatticeNodeReprNames[LatticeNodeReprCount] = {
    "None", "Count", "Indices", "Names", "New Count", "New Indices", "New Names"};

namespace LatDraw {

// Only the two count styles yield a number: upper takes the attribute counts, lower the object
// counts. Any other style returns false and leaves ANumber as it was.
bool LabelNumber(const TKXConcept &C, TLatticeNodeRepr ARepr, bool AUpper, int64_t &ANumber)
{
  if (ARepr == LNR_Count)
    ANumber = AUpper ? C.AttrsCount() : C.ObjsCount();
  else if (ARepr == LNR_NewCount)
    ANumber = AUpper ? C.NewAttrsCount() : C.NewObjsCount();
  else
    return false;
  return true;
}

QString LabelText(const TKXConcept &C, TLatticeNodeRepr ARepr, bool AUpper)
{
  int64_t number;
  // Count styles are settled first, so the switch below handles only the list styles; LNR_None and
  // unknown values give an empty string.
  if (LabelNumber(C, ARepr, AUpper, number))
    return QString::number(number);
  switch (ARepr) {
  case LNR_Indices: return QString::fromStdString(AUpper ? C.AttrsIndsToString() : C.ObjsIndsToString());
  case LNR_Names: return QString::fromStdString(AUpper ? C.AttrsNamesToString() : C.ObjsNamesToString());
  case LNR_NewIndices:
    return QString::fromStdString(AUpper ? C.NewAttrsIndsToString() : C.NewObjsIndsToString());
  case LNR_NewNames:
    return QString::fromStdString(AUpper ? C.NewAttrsNamesToString() : C.NewObjsNamesToString());
  default: return {};
  }
}

} // namespace LatDraw

void FillNodeReprNames(QStringList &AStrings)
{
  AStrings.clear();
  // The captions are listed in enum order, so a list index converts straight back to a
  // TLatticeNodeRepr.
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
  // Red sits in the low byte: 0x008000 gives qRgb(0, 128, 0), and 0x000080 gives qRgb(128, 0, 0).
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
  // A tie goes to whichever neighbour is even: 2.5 gives 2 and 3.5 gives 4; for -0.5 the floor is
  // -1, fmod gives -1, so the result is 0.
  return std::fmod(lower, 2.0) == 0 ? lower : lower + 1;
}

TLatticeDrawer::TLatticeDrawer(TKXLattice *ALattice) : FLattice(ALattice)
{
  // The lattice's change notices reach this drawer from here on, until the destructor removes it.
  FLattice->AddListener(this);
  AttachLattice();
  InitDraw();
}

TLatticeDrawer::~TLatticeDrawer()
{
  FLattice->RemoveListener(this);
}

void TLatticeDrawer::InitDraw()
{
  // A page of 190 by 277 model millimetres; FMaxCoords is set after InitParams so that it carries
  // these ranges.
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
  // A null sender changes nothing; otherwise the drawer switches to the sender and lays it out
  // without painting.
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
  // Without a ready lattice and a root, the drawing order and index arrays stay empty and there is
  // no root.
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
  // Cached pages and the edge walk describe the old concepts, so they are dropped; the version
  // bump makes the next paint draw anew.
  FSelectedVertex = -1;
  FReperVertex = -1;
  FPageCache = QImage();
  FLastPage.reset();
  FSparePage.reset();
  FPrepared.reset();
  FEdgeWalk.reset();
  FEdgeWalking = {};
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
  // 25.4 / dpi gives millimetres per device pixel, e.g. about 0.2646 at 96 dpi; a null canvas
  // keeps the old scale.
  DrawOptions.FScalingFactor = {Single(25.4 / AValue->DpiX()), Single(25.4 / AValue->DpiY())};
  DrawOptions.RecalcScale();
}
