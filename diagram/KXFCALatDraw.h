#pragma once

#include "core/KXBigFCA.h"
#include "platform/KXCanvas.h"

#include <QByteArray>
#include <QFuture>
#include <QImage>
#include <QRegion>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

// Style of a node's upper (intent) or lower (extent) label.
enum TLatticeNodeRepr : uint8_t {
  LNR_None,
  LNR_Count,
  LNR_Indices,
  LNR_Names,
  LNR_NewCount,
  LNR_NewIndices,
  LNR_NewNames,
};
constexpr int LatticeNodeReprCount = 7;
extern const char *const LatticeNodeReprNames[LatticeNodeReprCount];

// Clears AStrings and adds the seven captions, so that an item's index is the style's value.
void FillNodeReprNames(QStringList &AStrings);
// The label texts of AConcept in the two styles.
void ConceptLabelTexts(const TKXConcept &AConcept, TLatticeNodeRepr AUpper, TLatticeNodeRepr ALower,
                       QString &AUpperText, QString &ALowerText);

using TColor = uint32_t; // 0x00BBGGRR
// The opaque ARGB value of a TColor.
QRgb ColorToRgb(TColor AColor);
// Rounds to the nearest integer, halves to the even neighbour.
double RoundHalfEven(double AValue);

struct TFloatPoint {
  float X = 0, Y = 0;
  bool operator==(const TFloatPoint &) const = default;
};
struct TIntPoint {
  int32_t X = 0, Y = 0;
  bool operator==(const TIntPoint &) const = default;
};
struct TFloatRect {
  float Left = 0, Top = 0, Width = 0, Height = 0;
  bool operator==(const TFloatRect &) const = default;
  QRectF ToQRectF() const { return QRectF(Left, Top, Width, Height); }
};

// Drawing options: page ranges and zoom in model millimetres, colours, label styles, node sizes.
// Floats are computed in double precision and stored as singles.
struct TLatticeDrawOpts {
  bool FIsObjsFull = false;
  bool FIsAttrsFull = false;
  bool IsObjsShowList = false;
  bool IsAttrsShowList = false;
  TLatticeNodeRepr FNormalNodeAttrsRepr = LNR_None;
  TLatticeNodeRepr FNormalNodeObjsRepr = LNR_None;
  TLatticeNodeRepr FSelectedNodeAttrsRepr = LNR_None;
  TLatticeNodeRepr FSelectedNodeObjsRepr = LNR_None;
  TLatticeNodeRepr FFilterNodeAttrsRepr = LNR_None;
  TLatticeNodeRepr FFilterNodeObjsRepr = LNR_None;
  bool FIsObjsShowCount = false;
  bool FIsAttrsShowCount = false;
  bool FIsDirEdges = false;
  TColor FCAttrsBK = 0;
  TColor FCObjsBK = 0;
  TColor FCLightAttrBK = 0;
  TColor FCLightObjsBK = 0;
  TColor FCChildrenHL = 0;
  TColor FCParentsHL = 0;
  TColor FCLightBorder = 0;
  float FFontSize = 0;
  bool FIsSimpleDraw = false;
  bool FIsShowHints = false;
  bool FIsAntiAliased = false;
  TFloatPoint FMaxCoords;
  float FScale = 0;
  TFloatPoint FScalingFactor;
  float FElemScale = 0;
  TFloatPoint FOrigin;
  float FUnit = 0;
  TIntPoint FMaxPixels;
  float Def_nw = 0;
  float Def_nh = 0;
  float Max_nw = 0;
  float Max_nh = 0;
  float Min_nw = 0;
  float Min_nh = 0;

  bool operator==(const TLatticeDrawOpts &) const = default;

  // Scaling factor, zoom, element scale, font size and node sizes to their defaults.
  void InitParams();
  // The light colours: the colours mixed with white at 40 %.
  void CalcLightColors();
  // Nothing when AScale is the present zoom; otherwise the zoom and the page in pixels follow.
  // The origin keeps its pixel value, so a pixel maps to what is drawn there at the new zoom.
  void SetScale(float AScale);
  // FMaxPixels from the page ranges, the scaling factor and the zoom.
  void RecalcScale();
  // Font and node sizes from the element scale; the two maxima follow the page ranges.
  void RecalcElementsScale();
  // Device pixel to model millimetres and back.
  float CoordXFromPixelXF(double afx) const;
  float CoordYFromPixelYF(double afy) const;
  TFloatPoint CoordsFromPixelsF(TFloatPoint AFP) const;
  float PixelXFromCoordXF(double acx) const;
  float PixelYFromCoordYF(double acy) const;
  TFloatPoint PixelsFromCoordsF(TFloatPoint ACP) const;
  // The origin from the drawing control's offsets (zero or negative pixels).
  void SetOriginFromPixels(TIntPoint NewPoint);
  void SetOriginFromPixelsF(TFloatPoint) {}
  // The square of a simple node centred on (x, y).
  TFloatRect GenMinNodeRect(float x, float y) const;
  // The box within which an upper label is measured.
  TFloatRect GenMaxAttrRect(float x, float y) const;
  TFloatRect GenMaxObjsRect(float x, float y) const;
};

// What the layout script host offers the drawer (the script module of the lattice units).
class ILatticeLayoutScript {
public:
  ILatticeLayoutScript() = default;
  virtual ~ILatticeLayoutScript() = default;
  ILatticeLayoutScript(const ILatticeLayoutScript &) = delete;
  ILatticeLayoutScript &operator=(const ILatticeLayoutScript &) = delete;
  // The module's data fields: lattice, concept list, focused concept (may be null), ranges.
  virtual void SetLayoutData(TKXLattice *ALat, std::vector<std::unique_ptr<TKXConcept>> *AConcepts,
                             TKXConcept *AFocused, float AXRange, float AYRange) = 0;
  virtual void PrepareForExecution() = 0;
  // May throw; FinalizeAfterExecution runs all the same.
  virtual void ExecuteScript(const QString &AScript) = 0;
  virtual void FinalizeAfterExecution() = 0;
};

namespace LatDraw {
template <typename T>
struct TUnsetAllocator;
}

// Binds one lattice: lays it out, paints its line diagram on any canvas, keeps the selected and
// the reper node, answers which node lies under a pixel and writes the diagram as a metafile.
// Listens to its lattice while it lives.
class TLatticeDrawer : public IKXLatticeListener {
public:
  explicit TLatticeDrawer(TKXLattice *ALattice);
  ~TLatticeDrawer() override;
  TLatticeDrawer(const TLatticeDrawer &) = delete;
  TLatticeDrawer &operator=(const TLatticeDrawer &) = delete;

  void InitDraw();
  void InitScale(int AWidthInPixels, int AHeightInPixels);
  // A rebuilt lattice: re-attach (selection and reper cleared) and lay out; no painting.
  void LatticeChanged(TKXLattice *ASender);
  void LatticeChanged(TKXLattice &ALattice) override { LatticeChanged(&ALattice); }
  // Concepts written in place are drawn anew at the next paint.
  void ConceptsChanged(TKXLattice &) override { PictureChanged(); }
  void AttachLattice();
  void Enable() { FIsDisabled = false; }
  void Disable() { FIsDisabled = true; }
  bool IsDisabled() const { return FIsDisabled; }
  void SetCanvasSize(int x, int y);
  int Width() const { return w; }
  int Height() const { return h; }
  std::string AsXML() const;

  // The canvas is not owned and must outlive its use as destination.
  void SetDestinationCanvas(IKXCanvas *AValue);
  // Paints the page shifted by the pixel offsets (x, y); nothing while disabled.
  void DrawToCanvas(IKXCanvas *ACan, int x, int y);
  // Paints again on the last destination with the last shift; nothing while disabled or
  // before any destination was given.
  void Redraw();
  // Measures the page as the next paint draws it, which sets the concepts' extents (NodeWOffset,
  // NodeUHOffset, NodeLHOffset), and keeps it for that paint unless the picture changes first;
  // nothing while disabled or when the picture shown is up to date.
  void PreparePicture();
  // Whether raster pictures leave out the shapes and pieces of edges that nodes in front hide
  // (on by default); off gives the plain picture to compare with.
  bool HiddenShapesSkipped() const { return FSkipHidden; }
  void SetHiddenShapesSkipped(bool AValue);
  // Says that concepts' places or label texts were changed other than through this drawer
  // (scripts write concepts directly); the next paint draws them. The drawer's own setters,
  // layouts and lattice changes need no call, and options are compared on every paint.
  void PictureChanged() { ++FPictureVersion; }
  // Test aid for all drawers: each paint that would show the cached picture prepares the page
  // anew as well; when that differs, the paint counts a stale picture and draws anew.
  static void SetStaleCheck(bool AOn);
  // Stale pictures found since the check was switched on.
  static int StalePictures();

  int SelectedVertex() const { return FSelectedVertex; }
  // -1 or a concept index; values at or beyond the concept count (and negative ones) give -1.
  void SetSelectedVertex(int AValue);
  void DeSelectAllVertices() { SetSelectedVertex(-1); }
  TKXConcept *SelectedConcept() const;
  int ReperVertex() const { return FReperVertex; }
  // Marks the reper with its ancestors and descendants and brings them to the front.
  void SetReperVertex(int AValue);
  // Puts concept AInd at drawing position APos; the concept there takes AInd's old position.
  void MoveToTabPosition(int APos, int AInd);
  // The concept index at a drawing position (0 is the front).
  int TabOrder(int APos) const { return FConceptsTabOrder[size_t(APos)]; }
  const TIntArr &TabOrderArray() const { return FConceptsTabOrder; }
  const TIntArr &TabIndexArray() const { return FTabIndex; }

  // The frontmost concept whose node box strictly contains the client pixel, or -1.
  int VertexUnderMouse(int x, int y) const;
  // As VertexUnderMouse; on a hit also the node centre in pixels and the grip offset.
  int VertexUnderMouseWithOffset(int x, int y, int &mx, int &my, int &dx, int &dy) const;
  TKXConcept *ConceptUnderMouse(int x, int y) const;

  // The page at the present zoom as an Enhanced Metafile, widened to show every node box, drawn
  // anti-aliased also while the drawer is disabled. The destination and its shift stay as they were.
  QByteArray AsEMF();
  // Writes AsEMF to APath, replacing the file in one step; false when it cannot be written, with
  // AError (when given) naming the file and the reason; the old file then stays.
  bool SaveToEMF(const QString &APath, QString *AError = nullptr);
  // The same drawing as AsEMF as a white-backed picture at ADpi (lowered so that the picture
  // stays within AMaxPixels pixels); its dots per metre tell the resolution.
  QImage AsImage(double ADpi, qint64 AMaxPixels = 64LL * 1024 * 1024);

  void GenLayout() { GenLayoutSimple(); }
  // The layered layout: levels by longest cover chains, rows, barycentre-like ordering, columns.
  void GenLayoutSimple();
  void ClearLayoutInfo();
  // Clamps every x into [0, ax] and y into [0, ay].
  void UpdateCoordsBounds(float ax, float ay);
  // Lays out with a script; coordinates stay as the script leaves them.
  void GenLayoutByScript(ILatticeLayoutScript &ADMDWS, const QString &AScript);

  float NodeWOffset(int AInd) const;
  float NodeUHOffset(int AInd) const;
  float NodeLHOffset(int AInd) const;
  // Widens the bounds (pixels at the scales sx, sy) to every node box of a concept with a finite
  // place, each box AMargin layout units beyond the node's extents.
  void WidenToNodeBoxes(double sx, double sy, double AMargin, double &ALeft, double &ATop, double &ARight,
                        double &ABottom) const;
  // The same, each box scaled as it is found.
  void WidenToNodeBoxesScaled(double sx, double sy, double AMargin, double &ALeft, double &ATop, double &ARight,
                              double &ABottom) const;
  float VXcoords(int AInd) const { return Concept(AInd)->x; }
  float VYcoords(int AInd) const { return Concept(AInd)->y; }
  // Larger values are lowered to the range; smaller ones are stored as they are.
  void SetVXcoords(int AInd, float AValue);
  void SetVYcoords(int AInd, float AValue);
  float XRange() const { return DrawOptions.FMaxCoords.X; }
  void SetXRange(float AValue) { DrawOptions.FMaxCoords.X = AValue; }
  float YRange() const { return DrawOptions.FMaxCoords.Y; }
  void SetYRange(float AValue) { DrawOptions.FMaxCoords.Y = AValue; }
  int ConceptCount() const { return FConcepts ? int(FConcepts->size()) : 0; }
  TKXConcept *RootConcept() const { return FRootConcept; }

  TLatticeDrawOpts DrawOptions;

private:
  struct TNodeGeom;
  struct TPage;
  TKXConcept *Concept(int AInd) const { return (*FConcepts)[size_t(AInd)].get(); }
  void DrawAll(IKXCanvas &ACan, int x, int y);
  // Draws the whole page with every node box anti-aliased, at the resolution AResolutionFor gives
  // for its size in inches, on the canvas ACanvasFor makes for its pixel size at that resolution;
  // destination, shift and options stay as they were.
  void DrawDetachedPage(const std::function<QPointF(QSizeF)> &AResolutionFor,
                        const std::function<IKXCanvas &(QSize, QPointF)> &ACanvasFor);
  // Everything a pass draws, measured and in drawing order; sets the concepts' extents.
  TPage PreparePage();
  // The page PreparePicture kept when it still shows the picture for AOpts, else a new one.
  std::unique_ptr<TPage> PreparedPage(const TLatticeDrawOpts &AOpts);
  // A link of the walk from the top: the positions of a concept and of one of its lower covers.
  struct TEdgeLink {
    int32_t From, To;
  };
  using TEdgeWalk = std::vector<TEdgeLink, LatDraw::TUnsetAllocator<TEdgeLink>>;
  // Every cover pair in the order of the walk from the top; kept in FEdgeWalk for the lattice
  // attached. Reads the concepts' covers and indices only.
  std::shared_ptr<const TEdgeWalk> WalkEdges() const;
  // The walk from ARoot over the lower covers given as positions (those of c from AStart[c] to
  // AStart[c + 1] in ACovers), written over AWalk from its start; AWalk ends as long as the walk.
  static void WalkFromCovers(std::span<const size_t> AStart, std::span<const int32_t> ACovers, int32_t ARoot,
                             TEdgeWalk &AWalk);
  // A node's label texts and the width they are laid out in; a simple node has no lower label.
  struct TNodeLabels {
    QString Upper, Lower;
    int64_t UpperNumber = -1, LowerNumber = -1; // when not negative, the text is this number
    double Width = 0;
    bool HasLower = true;
  };
  TNodeLabels NodeLabels(const TKXConcept &C, int AKind) const;
  // The ellipse of a simple node.
  QRectF SimpleNodeRect(const TKXConcept &C, int AKind) const;
  // The boxes of a node whose layouts are known; sets the concept's extents.
  void PlaceNode(TKXConcept &C, TNodeGeom &g) const;
  // Draws a prepared page; reads nothing else, so bands of one picture may be drawn at once.
  void PaintPage(IKXCanvas &ACan, const TPage &APage) const;
  void PaintNode(IKXCanvas &ACan, const TNodeGeom &AGeom) const;
  // What of a prepared page shows within ARect (page pixels) on a raster drawn only within it:
  // nodes wholly hidden by nodes in front left out, edges cut to their pieces not hidden by nodes.
  TPage VisiblePart(const TPage &APage, const QRect &ARect) const;
  class TOcclusion; // VisiblePart's steps
  // Draws the parts (pixels of FPageCache, which shows ARect of the page) in bands side by side.
  void RenderPageCache(const TPage &APage, const QRect &ARect, const QRegion &AParts, double ADpiX,
                       double ADpiY);
  // The page pixels where two prepared pages differ.
  QRegion ChangedRegion(const TPage &AOld, const TPage &ANew, double sx, double sy) const;
  void MarkParents(TKXConcept *C, int &k);
  void MarkChildren(TKXConcept *C, int &k);

  TKXLattice *FLattice;
  int32_t FLatObjsCount = 0;
  int32_t FLatAttrsCount = 0;
  std::vector<std::unique_ptr<TKXConcept>> *FConcepts = nullptr;
  TIntArr FConceptsTabOrder;
  TIntArr FTabIndex;
  TKXConcept *FRootConcept = nullptr;
  int FSelectedVertex = -1;
  IKXCanvas *FCanvas = nullptr;
  int w = 0, h = 0;
  int LastXShift = 0, LastYShift = 0;
  bool FIsDisabled = false;
  int FReperVertex = -1;
  bool FSkipHidden = true;

  TKXTextMeasurer FMeasurer;
  // The page at the present zoom, or the part of it around the view when the page is large.
  QImage FPageCache;
  QRect FPageCacheRect;    // in page pixels
  QRect FPageCacheContent; // where anything is drawn, in page pixels
  TLatticeDrawOpts FPageCacheOpts;
  // Bumped by every change of what is drawn besides the options, so that a scroll step checks
  // one number instead of every concept.
  uint64_t FPictureVersion = 0;
  uint64_t FPageCacheVersion = 0;
  std::unique_ptr<TPage> FLastPage; // what FPageCache shows
  std::unique_ptr<TPage> FSparePage; // the page before, whose storage the next page reuses
  std::unique_ptr<TPage> FPrepared;  // measured ahead of the next paint (PreparePicture)
  TLatticeDrawOpts FPreparedOpts;
  uint64_t FPreparedVersion = 0;
  // Bumped by every page measured, which sets the concepts' extents.
  uint64_t FExtentsVersion = 0;
  // What WidenToNodeBoxes found last, in layout units, and for what: a scroll range fitted again
  // to the same picture need not read every concept again.
  struct TBoxBounds {
    uint64_t PictureVersion = 0, ExtentsVersion = 0;
    double Margin = 0, DefaultWidth = 0, DefaultHeight = 0;
    double Left = 0, Top = 0, Right = 0, Bottom = 0;
    bool Known = false;
  };
  mutable TBoxBounds FBoxBounds;
  std::shared_ptr<const TEdgeWalk> FEdgeWalk; // null until needed
  // The walk started by a layout of a new lattice from the covers it read; taken by the next page.
  QFuture<std::shared_ptr<const TEdgeWalk>> FEdgeWalking;
};
