#pragma once

#include <QObject>
#include <QPoint>

#include <functional>
#include <memory>

class QImage;
class QTimer;
class TKXDrawBox;
class TKXLattice;
class TKXPainterCanvas;
class TLatticeDrawer;

// Grows or shrinks ABox's scroll range to ADrawer's page and every node box drawn (ABoxesKnown:
// the boxes were measured by a paint, so they may be asked), keeping what is in view and setting
// the drawer's origin. AOutside holds the pixels drawn left of and above the page; false when the
// range was right already.
bool FitScrollRange(const TKXLattice &ALattice, TLatticeDrawer &ADrawer, TKXDrawBox &ABox, bool ABoxesKnown,
                    QPoint &AOutside);

// The line diagram of a lattice window: wires the drawer to the drawing control (paints, size,
// scrolling, mouse) and keeps the mouse state (selection, dragging, edge scrolling) and the zoom.
// Acts on nothing while its window is busy.
class TLatticeDiagram : public QObject {
  Q_OBJECT

public:
  // Wires ABox to ADrawer, which must outlive this object; ABusy is the window's busy flag.
  TLatticeDiagram(TKXLattice &ALattice, TLatticeDrawer &ADrawer, TKXDrawBox &ABox, const bool &ABusy,
                  QObject *AParent);
  // Unwires the control, which may still paint while Qt frees it.
  ~TLatticeDiagram() override;

  // Repaints the control's buffer now; the scroll range then covers everything drawn.
  void UpdateView();
  // UpdateView once the events waiting now are handled; requests until then share it.
  void ScheduleUpdateView();
  // Draws the diagram into ABuffer (the control's or another), scrolled by the shifts.
  void BufferUpdate(QImage &ABuffer, int AXShift, int AYShift);

  // Mouse events in client pixels of the control. A left click selects the node under it (and
  // may drag it); with Shift it sets the filter and ideal's node.
  void MouseDown(Qt::MouseButton AButton, Qt::KeyboardModifiers AShift, int X, int Y);
  void MouseMove(Qt::KeyboardModifiers AShift, int X, int Y);
  void MouseUp();
  // Scrolls while a held mouse is near an edge; run by EdgeTimer.
  void EdgeScroll();
  QTimer *EdgeTimer() const { return FEdgeTimer; }
  // The node under the mouse when PickNodeUnderMouse last looked (-1: none).
  int NodeUnderMouse() const { return FNodeUnderMouse; }
  int PickNodeUnderMouse();
  // The lattice was rebuilt: no node is held any more.
  void LatticeChanged();

  // Sets the zoom within sane bounds and resizes the control.
  void ApplyScale(double AScale);
  // The zoom that shows the whole page in the control.
  double FitScale() const;

  // Pixels of the drawing left of and above the page, which the scroll range includes.
  QPoint DrawnOutside() const { return FOutside; }

  // Called after every left click without Shift, the selection changed or not.
  std::function<void()> OnNodeClicked;

private:
  // Grows or shrinks the control's scroll range to the page and every node box drawn; false
  // when it was right already.
  bool UpdateScrollRange();
  // While the left button is held the pointer stays within the control's client area: a pointer
  // outside is moved back to the nearest client pixel, which X and Y then give.
  void ConfinePointer(int &X, int &Y) const;

  TKXLattice &FLattice;
  TLatticeDrawer &FDrawer;
  TKXDrawBox &FBox;
  const bool &FBusy;
  std::unique_ptr<TKXPainterCanvas> FCanvas; // over the control's buffer
  QTimer *FEdgeTimer;
  int FDx = 0, FDy = 0, FMx = 0, FMy = 0;
  int FNodeUnderMouse = -1;
  bool FDragging = false; // a left press without Shift took a node; until the release
  bool FUpdatePending = false;
  bool FConfined = false; // the left button is held
  QPoint FOutside;        // see DrawnOutside
};
