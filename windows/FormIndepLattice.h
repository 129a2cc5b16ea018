#pragma once

#include "core/KXLatticeListener.h"
#include "scripting/KXScriptBase.h"
#include "services/FormBaseChild.h"

#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class TDMDWSBase;
class QComboBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QsciScintilla;
class QTabWidget;
class QTableView;
class QTimer;
class QToolBar;
class QTreeView;
class QDockWidget;
class TInspectorItem;
class TIntSet;
class TKXConcept;
class TKXContext;
class TKXDrawBox;
class TKXLattice;
class TLatticeDiagram;
class TLatticeDrawer;
class TLatticeModels;
class TPropertyInspector;

// The lattice window ("FCA Lattice"): one context, its concept lattice and line diagram, with
// the context grid, the diagram and the concept list on three tabs and four panels around them.
// Owns its lattice and the drawer bound to it. While a lattice is being built the window takes
// no user input, refuses to close (the host is busy) and starts no second build.
class TMDIIndepFCALattice : public TMDIChildBase, private IKXLatticeListener {
  Q_OBJECT

public:
  explicit TMDIIndepFCALattice(QWidget *AParent = nullptr);
  ~TMDIIndepFCALattice() override;

  TKXLattice &Lattice() const { return *FLattice; }
  TLatticeDrawer &LatDrawer() const { return *FLatDrawer; }
  TLatticeModels &Models() const { return *FModels; }
  TLatticeDiagram &Diagram() const { return *FDiagram; }
  // True while a build (load, new context, sub-context change) runs in this window.
  bool IsBuilding() const { return FBuilding; }

  // Copies ACon (or only the attributes and objects in the two sets, when both are given) as
  // the initial context and builds its lattice. The caller keeps the arguments.
  void SetContext(const TKXContext &ACon, const TIntSet *AAttrsSet = nullptr,
                  const TIntSet *AObjsSet = nullptr);
  // Reads a context file (AFilterIndex 1: CXT, 2: CSV, whatever the extension) and builds it.
  // False when another build runs (nothing changes), when the file cannot be read (nothing
  // changes, the failure is reported) or when the build fails (reported).
  bool OpenContext(const QString &AFileName, int AFilterIndex);
  // Writes the initial context as CXT; false after reporting a failure.
  bool SaveContext(const QString &AFileName);

  // Object and attribute lists refilled from the initial context, every row checked.
  void FillVTs();
  // Grid size, concept list, panels, layout, status line and diagram follow the sub-context.
  void UpdateContextGrid();
  // One row per concept, in list order.
  void UpdateConceptsList();
  // The selected concept's sizes, names and neighbours, while the navigator is visible.
  void UpdateNavigator();
  // Shows AC (none: empties) in the concept properties panel; ARow is its concept-list row or -1.
  void ViewConcept(const TKXConcept *AC, int ARow = -1);
  // Shows the drawer's selected concept in the panels.
  void ViewCurrentConcept();
  // The visual properties inspector shows the drawer's options.
  void InitLineDiagramParams();
  // Repaints the diagram's buffer.
  void UpdateView();
  // UpdateView once the events waiting now are handled; requests until then share it.
  void ScheduleUpdateView();
  void RePaintPB();

  int SideBarIInd() override;
  int SideBarCategory() override;
  QMenu *MainMenuItem() override;
  QMenu *MenuTaskPanes() override;
  QMenu *MenuToolbars() override;
  void UpdateSB() override;
  // The status line text of UpdateSB.
  QString StatusText() const;

  // Actions.
  void ActOpenExecute();
  void ActSaveExecute();
  void ActNewContextExecute();
  void ActRedrawExecute();
  void ActSetFilterExecute();
  void ActCoordsPlusExecute();
  void ActCoordsMinusExecute();
  void ActCoordsWindowExecute();
  void ActFindAttrExecute();
  void ActFindObjExecute();
  void ActSimpleAttrsQueryExecute();
  void ActSimpleAttrsNonQueryExecute();
  void ActConceptsResetExecute();
  void ActSelectAttrForPlusExecute();
  void ActSelectAttrForMinusExecute();
  // Rules and implications: parameters, then a file or a new result tab.
  void ActAssRulesExecute();
  void ActImplBasisApprExecute();
  // The lattice as an XGMML graph or the diagram as an Enhanced Metafile, by the filter chosen;
  // nothing while no lattice is built.
  void ActSaveLatExecute();
  // Script runs against the built lattice (nothing without one): a text report in a new tab, the
  // concepts' property III, the diagram's layout. Each lets the user choose a stored script of
  // its kind; messages go to the script editor window, which is shown afterwards.
  void ActCCIndsExecute();
  void ActConceptsPropExecute();
  void ActRedrawByScriptExecute();
  // Reports: each asks for a report window first and does nothing without one.
  void ActConRepAsMatExecute();
  void ActConRepAsXMLExecute();
  void ActLatRepAsXMLExecute();
  void ActLatRepAsPictVectorExecute();
  void ActSynEdRepAsTextExecute();

  // Adds a closable tab captioned ACaption whose sheet is a new result editor, and returns the
  // editor (freed when its tab closes). With AWithReportMenu its context menu is PopUpSynEd.
  // The tab is not made the current one.
  QsciScintilla *AddResultTab(const QString &ACaption, bool AWithReportMenu);
  // Closes tab AIndex and frees its sheet, unless it is one of the three fixed tabs.
  void PagesConMainTabClose(int AIndex);
  // PopUpSynEd opens on AEditor: "Text to report..." will take its selection.
  void PopUpSynEdPopup(QsciScintilla *AEditor);

  // Line diagram events (client pixels of PB).
  void PBMouseDown(Qt::MouseButton AButton, Qt::KeyboardModifiers AShift, int X, int Y);
  void PBMouseMove(Qt::KeyboardModifiers AShift, int X, int Y);
  void PBMouseUp();
  void PBTimerTimer();
  void PopupDiagPopup();
  // Take the scale boxes' texts (run when an entry is committed).
  void CBScaleChange();
  void CBElemScaleChange();
  // Takes every visual property from the inspector.
  void InspLatticeChange();

  // Parts, named as the form names them.
  QTabWidget *PagesConMain;
  TKXDrawBox *PB;
  QTableView *GridTable;
  QTreeView *VTConcepts;
  QTreeView *VTAttrs;
  QTreeView *VTObjs;
  QTreeView *VTNodeAttrs;
  QTreeView *VTNodeObjs;
  QLabel *HeaderCurIntent;
  QLabel *HeaderCurExtent;
  QLabel *HeaderCurIntentNames;
  QLabel *HeaderCurExtentNames;
  QListWidget *HeaderParents;
  QListWidget *HeaderChildren;
  QComboBox *CBScale;
  QComboBox *CBElemScale;
  TPropertyInspector *InspLattice;
  QDockWidget *DPLatNav;
  QDockWidget *DPInitObjAttrs;
  QDockWidget *DPVisual;
  QDockWidget *DPNode;
  QToolBar *BarFile;
  QToolBar *BarCoords;
  QTimer *PBTimer;
  QMenu *PopupDiag;
  QMenu *PopupContext;
  QMenu *PopupAttrs;
  QMenu *PopupObjs;
  QMenu *PopUpSynEd;

private:
  // The three fixed tabs; result tabs follow them.
  static constexpr int TabContext = 0;
  static constexpr int TabLineDiagram = 1;
  static constexpr int TabConcepts = 2;
  // Result tabs computed from the lattice carry their caption in this property.
  static constexpr const char *LatticeResultProperty = "LatticeResult";

  // Closes the tabs computed from the lattice (rules, bases): they no longer describe it.
  void CloseLatticeResults();

  class TBuild;
  friend class TBuild;

  void CreateActions();
  void CreateParts();
  void CreateDocks();
  void CreateToolbars();
  void CreateMenus();
  void CreateInspector();

  // Generate, lists, grid and diagram, with progress at steps 1, 3, 4 and 6 of 6. A loader
  // regenerates a lattice that existed before it, so AGenerate is false then: a second Generate
  // of a large context would only cost time and give the same lattice.
  void BuildSequence(const TBuild &ABuild, bool AGenerate);
  void LatticeChanged();
  void LatticeChanged(TKXLattice &) override { LatticeChanged(); }
  void ChecksChanged(bool AAttrs);
  void RestoreChecks(bool AAttrs);
  void ApplyCheckAction(bool AAttrs, int AOp);
  void FindElement(bool AAttrs);
  void UpdateFindActions();
  void BuildSublattice(bool AWith);
  void SelectConceptRow(int ARow);
  void SelectNeighbour(QListWidgetItem *AItem);
  void ShowScaleText();
  void TabChanged(int AIndex);
  // The close button shows on the current tab only, and only when that tab may close.
  void UpdateTabCloseButtons();
  bool IsFixedTab(int AIndex) const;
  // The shared flow of the rule and the implication action.
  void RunResults(bool ARules);
  // Inits AModule with the script editor's messages and lets the user choose a script of kind
  // AType; the id, or -1 (cancelled, no store, or busy).
  int ChooseScript(TScriptType AType, TDMDWSBase &AModule);
  // Runs ARun with the window busy (no input, no closing, no second run); then shows the script
  // editor window, or the run's errors when that window is not shown automatically. False when
  // the run could not start because something else runs.
  template <class F>
  bool RunScript(TDMDWSBase &AModule, F ARun);
  void UpdateScriptActions();
  // Asks for a report window and, when one is picked, runs AAdd on its editor and refreshes it.
  template <class F>
  void AddToReport(F AAdd);
  // Runs AWork, reporting a failure as the platform's default handler would; false on failure.
  bool Guarded(const std::function<void()> &AWork);

  std::unique_ptr<TKXLattice> FLattice;
  std::unique_ptr<TLatticeDrawer> FLatDrawer;
  TLatticeModels *FModels;
  TLatticeDiagram *FDiagram = nullptr;
  QMenu *FSubMenuForMM;
  QMenu *FSubMTaskPanes;
  QMenu *FSubMToolbars;
  bool FBuilding = false;
  bool FRestoringChecks = false;
  bool FLayoutFresh = false;
  QPointer<QsciScintilla> FSynEdTarget; // the result editor PopUpSynEd was opened on
  // The sub-context lists of the lattice as it stands, restored when a check change cannot be
  // applied.
  std::vector<int32_t> FAppliedAttrs;
  std::vector<int32_t> FAppliedObjs;
  // Inspector rows.
  TInspectorItem *IILat_SpinMaxX = nullptr;
  TInspectorItem *IILat_SpinMaxY = nullptr;
  TInspectorItem *IILat_DirEdge = nullptr;
  TInspectorItem *IILat_CheckShowHints = nullptr;
  TInspectorItem *IILat_SpinFontSize = nullptr;
  TInspectorItem *IILat_CheckComplexDraw = nullptr;
  TInspectorItem *IILat_Combos[6] = {};
  TInspectorItem *IILat_AntiAlias = nullptr;
  TInspectorItem *IILat_Colors[4] = {};
};
