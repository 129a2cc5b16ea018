#pragma once

#include <QList>
#include <QTreeWidget>

class TMDIChildBase;
class TMDIReport;

// Side-bar categories, in display order; a child's SideBarCategory returns one of them.
enum : int { SBCatEditors = 0, SBCatVisualizers = 1, SBCatReports = 2, SBCatLogs = 3, SBCatCount = 4 };

// The category-buttons control of the "Windows" panel: one collapsible group per category, one
// button per open child window. A button only refers to its window; a destroyed window drops its
// button, so a button never points at a freed window.
class TCategoryButtons : public QTreeWidget {
  Q_OBJECT
public:
  explicit TCategoryButtons(QWidget *AParent = nullptr);

  // The group item of category ACategory (0..SBCatCount-1).
  QTreeWidgetItem *Category(int ACategory) const;
  // The windows of the buttons of ACategory, in button order.
  QList<TMDIChildBase *> Windows(int ACategory) const;
  // The button standing for AWindow, or none.
  QTreeWidgetItem *ButtonOf(const TMDIChildBase *AWindow) const;
  // The window whose button lies at APos (viewport coordinates), or none.
  TMDIChildBase *WindowAt(const QPoint &APos) const;
  // The window of a button item, or none for a group item.
  static TMDIChildBase *WindowOf(const QTreeWidgetItem *AItem);
  // The window images, indexed by a child's SideBarIInd; an index out of range shows no image.
  void SetImages(const QList<QIcon> &AImages);
  QIcon Image(int AIndex) const;
  // The fill of a button occupying ARect: white, or 230, 230, 230 when selected, shading down.
  static QBrush ButtonGradient(const QRect &ARect, bool ASelected);
  enum class TDropPlace { Above, On, Below };
  // Whether ADragged may be dropped at APlace of ATarget: only among the buttons of its own
  // category, or onto its category's header.
  static bool DropAllowed(const QTreeWidgetItem *ADragged, const QTreeWidgetItem *ATarget, TDropPlace APlace);

signals:
  // A button was clicked.
  void ButtonClicked(TMDIChildBase *AWindow);
  // A context menu was asked for at AGlobalPos; AWindow is the window under the mouse or none.
  void ContextPopup(const QPoint &AGlobalPos, TMDIChildBase *AWindow);

protected:
  // Buttons may be reordered by dragging, but only within their own category.
  void dropEvent(QDropEvent *AEvent) override;

private:
  QList<QIcon> FImages;
  void DropButtonsOf(const QObject *AWindow);
  friend void SideBarAddWindow(TMDIChildBase *AChild);
};

// Puts AControl in the services in use as the control the routines below work on.
void SideBarInit(TCategoryButtons *AControl);
// The control given to SideBarInit, or none (also after it was destroyed).
TCategoryButtons *SideBarControl();
// Adds a button for AChild to its category (call once the window is fully constructed).
void SideBarAddWindow(TMDIChildBase *AChild);
// Removes the first button of AChild; nothing happens when it has none.
void SideBarRemoveWindow(TMDIChildBase *AChild);
// Refreshes caption and image of AChild's button; nothing happens when it has none.
void SideBarUpdateWindow(TMDIChildBase *AChild);
// Lets the user pick one of the open report windows; none when there is none or the user cancels.
TMDIReport *SideBarSelectReport();
