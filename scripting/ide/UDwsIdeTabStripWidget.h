#pragma once

#include "scripting/ide/UDwsIdeTabStrip.h"

#include <QIcon>
#include <QString>
#include <QWidget>

#include <vector>

class QMenu;

// One tab as the strip shows it.
struct TTabPage {
  QString Caption;
  QString FileName; // the tab's hint
  bool IsProjectSource = false;
};

// What the tab strip needs of the IDE window.
class ITabStripHost {
public:
  ITabStripHost() = default;
  ITabStripHost(const ITabStripHost &) = delete;
  ITabStripHost &operator=(const ITabStripHost &) = delete;
  virtual ~ITabStripHost() = default;

  virtual std::vector<TTabPage> TabPages() const = 0; // in tab order
  virtual int ActivePageIndex() const = 0;            // -1: none
  virtual void ActivatePage(int AIndex) = 0;
  // May ask to save and may be abandoned; the page then stays.
  virtual void CloseEditorPage(int AIndex) = 0;
  // Picture AIndex of "SmallImages"; a null icon draws nothing.
  virtual QIcon SmallImage(int AIndex) const = 0;
  // The "Pages..." submenu of the editors' context menu; may be null.
  virtual QMenu *PagesMenu() = 0;
};

// The hand-painted strip of editor tabs above the editor area ("imgTabs"): gradient tabs with a
// slanted right edge, file-kind pictures, close boxes and two scroll arrows when tabs overflow.
class TDwsIdeTabStripWidget : public QWidget {
  Q_OBJECT
public:
  explicit TDwsIdeTabStripWidget(ITabStripHost &AHost, QWidget *AParent = nullptr);

  // Lays the tabs out again and repaints; call after any change of pages or activation.
  void PaintTabs();
  // Rebuilds the host's "Pages..." submenu: "caption (file name)", the active page checked.
  void FillPagesMenu();

  int TabAtX(int AX) const;
  const TTabLayout &Layout() const { return FLayout; }
  int BasePageIndex() const { return FBasePageIndex; }
  int HoveredPageIndex() const { return FHoveredPageIndex; }
  bool HoveredCloseButton() const { return FHoveredCloseButton; }
  bool LeftArrowActive() const { return FArrows.LeftActive; }
  bool RightArrowActive() const { return FArrows.RightActive; }
  bool HoveredLeftArrow() const { return FHoveredLeftArrow; }
  bool HoveredRightArrow() const { return FHoveredRightArrow; }
  // Whether the last paint drew the arrows.
  bool ArrowsShown() const { return FArrowsShown; }

  QSize sizeHint() const override;

protected:
  void paintEvent(QPaintEvent *AEvent) override;
  void mouseMoveEvent(QMouseEvent *AEvent) override;
  void mousePressEvent(QMouseEvent *AEvent) override;
  void leaveEvent(QEvent *AEvent) override;
  void resizeEvent(QResizeEvent *AEvent) override;

private:
  void PaintTab(QPainter &APainter, int AIndex, const TTabPage &APage, bool AActive);
  void FillTabGradient(QPainter &APainter, int ALeft, int AWidth, const QColor &ATop, const QColor &ABottom);
  void PaintTabArrows(QPainter &APainter);
  void PaintArrow(QPainter &APainter, const QRect &ARect, bool ALeft, bool AActive, bool AHovered);
  void PaintCloseBox(QPainter &APainter, const QRect &ABox, bool AHot);

  ITabStripHost &FHost;
  std::vector<TTabPage> FPages; // as of the last layout
  TTabLayout FLayout;
  TTabArrows FArrows;
  int FBasePageIndex = 0;
  int FLaidOutActive = -1; // active index of the last layout
  int FHoveredPageIndex = -1;
  bool FHoveredCloseButton = false;
  bool FHoveredLeftArrow = false;
  bool FHoveredRightArrow = false;
  bool FArrowsShown = false;
  Qt::MouseButton FLastMouseButton = Qt::NoButton;
  QPoint FLastMouseXY;
};
