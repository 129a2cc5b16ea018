#pragma once

#include "services/FormBaseChild.h"

#include <QPoint>
#include <QRect>

#include <functional>
#include <memory>

class QAction;
class QDockWidget;
class QMenu;
class QModelIndex;
class QTableView;
class QToolBar;
class QTreeView;
class TBinConModel;
class TBinConNamesModel;
class TKXContext;
enum class TCellEdit;

// The size and filling of a new context.
struct TNewContextParams {
  int ObjsCount = 10;
  int AttrsCount = 10;
  bool IsFilled = true;
  double Density = 0.15;
};

// Whether a new context of AParams may be made: counts from 0 to a million, at most 5e7 filled
// cells; otherwise a warning says so and the result is false.
bool CheckNewContextSize(const TNewContextParams &AParams);

// The binary context editor: a grid of objects by attributes over the window's own context,
// with lists of the objects and attributes beside it. Grid coordinates below are those the user
// sees: row 0 holds the attribute headers, column 0 the object headers, cell (c, r) with c, r >= 1
// the incidence of object r-1 and attribute c-1.
class TFrmEditBinCon : public TMDIChildBase {
  Q_OBJECT
public:
  // Receives a copy of the context to build a lattice window from.
  using TLatticeBuilder = std::function<void(TKXContext ACon)>;

  explicit TFrmEditBinCon(QWidget *AParent = nullptr);
  ~TFrmEditBinCon() override;

  // The edited context, owned by the window and never replaced; edit it through Model().
  TKXContext &Con() const { return *FCon; }
  TBinConModel *Model() const { return FModel; }
  QTableView *Grid() const { return FGrid; }
  QTreeView *AttrsList() const { return FVTAttrs; }
  QTreeView *ObjsList() const { return FVTObjs; }
  QDockWidget *SidePanel() const { return FDPObjAttrs; }
  QToolBar *EditBar() const { return FBarEdit; }
  QMenu *GridPopup() const { return FPopupConGrid; }
  // The pop-up menu of the attribute list (Qt::Horizontal) or the object list.
  QMenu *ListPopupMenu(Qt::Orientation AKind) const
  {
    return AKind == Qt::Vertical ? FPopupObjs : FPopupAttrs;
  }
  // Where "Build lattice..." hands the context; without one the action only checks the context.
  void SetLatticeBuilder(TLatticeBuilder ABuilder) { FLatticeBuilder = std::move(ABuilder); }

  // The selection as a rectangle of grid coordinates; the current cell when nothing is selected.
  QRect SelectionRect() const;
  // The current cell in grid coordinates; without one, 1 on each axis that has elements and 0
  // ("none") on one that has not.
  QPoint CurrentCell() const;
  // The grid cell at the last double click or header click; (-1, -1) outside the cells.
  QPoint GridClickedCell() const { return FGridClickedCell; }
  // "Objects - n (Selected - k), Attributes - m (Selected - j)".
  QString StatusText() const;

  // Applies AEdit to the selection's data cells; marks the window modified when there were any.
  void EditSelection(TCellEdit AEdit);
  // Asks for a new name of the object (Qt::Vertical) or attribute (Qt::Horizontal) AIndex.
  void RenameUI(Qt::Orientation AKind, int AIndex);
  // Selects the whole row (Qt::Vertical) or column of element AIndex and scrolls it into view.
  void ShowInGrid(Qt::Orientation AKind, int AIndex);
  // Removes element AIndex; false when out of range.
  bool DeleteElement(Qt::Orientation AKind, int AIndex);

  void ActNewContextExecute();
  void ActConOpenExecute();
  // Writes the context as CXT to a chosen file; false when cancelled or failed.
  bool ActConSaveExecute();
  void ActBuildLatticeExecute();
  void ActCopyAllExecute();
  void ActMoveModeSwitchExecute(bool AChecked);

  void GetCloseQuestion(QString &AText) override;
  int SideBarIInd() override;
  int SideBarCategory() override;
  // Also refuses when the Yes answer's save was cancelled or failed.
  bool CheckCanClose() override;
  bool IsSupportClipboard() override;
  bool IsSelectionExsist() override;
  QMenu *MainMenuItem() override;
  QMenu *MenuTaskPanes() override;
  QMenu *MenuToolbars() override;
  void SelectionCopy() override;
  void Save() override;
  void UpdateSB() override;
  void FormCreate() override;

protected:
  bool eventFilter(QObject *AWatched, QEvent *AEvent) override;

private:
  // Asks for the size and filling of a new context, starting from AParams; false when cancelled.
  static bool AskNewContext(TNewContextParams &AParams);
  void BuildActions();
  void BuildGrid();
  void BuildSidePanel();
  QTreeView *NewList(TBinConNamesModel *AModel, const QString &AName);
  void BuildMenus();
  void UpdateGrid();
  void UpdateDeleteActions();
  void InsertAt(Qt::Orientation AKind, bool AAfter);
  void GridConDblClick(const QModelIndex &AIndex);
  void HeaderDblClick(Qt::Orientation AKind, int ASection);
  void GridConFixedCellClick(Qt::Orientation AKind, int ASection);
  void HeaderMoved(Qt::Orientation AKind, int AOldVisual, int ANewVisual);
  QMenu *NewListPopup(Qt::Orientation AKind, const QString &ASuffix);
  void ListPopup(Qt::Orientation AKind, const QPoint &APos);
  void ResetSelection();

  std::unique_ptr<TKXContext> FCon;
  TBinConModel *FModel = nullptr;
  TBinConNamesModel *FAttrsModel = nullptr;
  TBinConNamesModel *FObjsModel = nullptr;
  QTableView *FGrid = nullptr;
  QTreeView *FVTAttrs = nullptr;
  QTreeView *FVTObjs = nullptr;
  QDockWidget *FDPObjAttrs = nullptr;
  QToolBar *FBarEdit = nullptr;
  QMenu *FPopupConGrid = nullptr;
  QMenu *FPopupAttrs = nullptr;
  QMenu *FPopupObjs = nullptr;
  // The list node under the last list pop-up menu; -1 over empty space.
  int FPopupIndex = -1;
  QMenu *FSubMenuForMM = nullptr;
  QMenu *FSubMTaskPanes = nullptr;
  QMenu *FSubMToolbars = nullptr;
  QPoint FGridClickedCell{-1, -1};
  // A header clicked while the other axis has no elements (so no cell can be current).
  QPoint FHeaderCell;
  bool FSaveFailed = false;
  TLatticeBuilder FLatticeBuilder;
};
