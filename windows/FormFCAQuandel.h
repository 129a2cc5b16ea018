#pragma once

#include "services/FormBaseChild.h"

#include <QPoint>
#include <QString>

#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTabWidget;
class QTableView;
class QTreeView;
class QDockWidget;
class QToolBar;
class QsciScintilla;
class TContextGridModel;
class TInspectorItem;
class TKXDrawBox;
class TKXFeedback;
class TKXLattice;
class TKXPainterCanvas;
class TLatticeDrawer;
class TMDIIndepFCALattice;
class TNodeMembersModel;
class TPropertyInspector;
class TQueryRulesModel;
class TXMLReportsDB;
class TXMLRules;

// The report query window ("Quandel Query"): the query's rules, the context the external indexer
// makes of them over a folder of XML case reports, and its line diagram, one step sheet each;
// beside them one report and one rule at a time. Context objects are reports named by uuid and
// attribute i is query entry i. While the indexer runs or reports load the window refuses to
// close and its Stop action ends the run.
class TMDIQuandelQuery : public TMDIChildBase {
  Q_OBJECT

public:
  explicit TMDIQuandelQuery(QWidget *AParent = nullptr);
  ~TMDIQuandelQuery() override;

  TXMLRules &Rules() const { return *FRules; }
  TXMLReportsDB &Reports() const { return *FReports; }
  TKXLattice &Lattice() const { return *FLattice; }
  TLatticeDrawer &LatDrawer() const { return *FLatDrawer; }
  TQueryRulesModel &RulesModel() const { return *FRulesModel; }
  TNodeMembersModel &RepsModel() const { return *FRepsModel; }
  TNodeMembersModel &NodeRulesModel() const { return *FNodeRulesModel; }
  int CurSheet() const { return FCurSheet; }
  // True while the indexer runs or reports load.
  bool IsRunning() const { return FRunning; }

  bool IsSupportClipboard() override;
  QMenu *MenuTaskPanes() override;
  QMenu *MenuToolbars() override;
  bool CheckCanClose() override;
  void UpdateSB() override;
  // The status text of UpdateSB.
  QString StatusText() const;

  // Steps and actions.
  void ActNextStepExecute();
  void ActForwardExecute();
  void ActBackExecute();
  void ActFileOpenExecute();
  void ActFileSaveExecute();
  // Loads AFolder (the reports folder setting, else the folder chooser, when empty).
  void ActBaseOpenExecute(const QString &AFolder = {});
  void ActBaseReindexExecute();
  void ActBaseLoginExecute();
  void ActShowOntologyExecute();
  TMDIIndepFCALattice *ActLatNewWinExecute();
  void ActRedrawExecute();
  void ActRepFindExecute();
  void ActRepFindNextExecute(bool AForward = true);
  // The memo the Find actions search: the query memo when it has the focus, else the report.
  QsciScintilla *FindEditor() const;

  void SelectReport(int AIndex);
  void SelectRule(int AIndex);
  // Builds the sub-context from the ticked query rules.
  void ApplyRulesSelection();
  void UpdateContextGrid();
  void UpdateRulesViews();
  void UpdateStepActions();
  void ShowCurrentReport();
  void ShowCurrentRule();
  void LoadLatticeInspector();
  void InspLatticeChange();
  // A click on the context grid's cell (grid row and column, headers at 0).
  void GridCellSelected(int ARow, int AColumn);

  // Line diagram events (client pixels of PB).
  void PBMouseDown(Qt::MouseButton AButton, Qt::KeyboardModifiers AShift, int X, int Y);
  void PBMouseMove(Qt::KeyboardModifiers AShift, int X, int Y);
  void UpdateView();

  QTabWidget *TabCon1;
  QTableView *NXGridRules;
  QsciScintilla *MemoXML;
  QTableView *GridTable;
  TKXDrawBox *PB;
  QLabel *img1;
  QDockWidget *DPLattice;
  QDockWidget *DPNode;
  QDockWidget *DPNodeProps;
  QDockWidget *DPReport;
  QDockWidget *DPRule;
  TPropertyInspector *InspLattice;
  TPropertyInspector *InspEdit;
  TPropertyInspector *InspRep;
  TPropertyInspector *InspRule;
  QTreeView *VTRules;
  QTreeView *VTReps;
  QLineEdit *EditCurrentReport;
  QsciScintilla *MemoReport;
  QComboBox *cbRulesEditorList;
  QLabel *LabelRuleChanged;
  QToolBar *TBFile;
  QToolBar *TBView;
  QMenu *SubMTaskPanes;
  QMenu *SubMToolbars;

  Qt::KeyboardModifiers mstate;
  int dx = 0, dy = 0, mx = 0, my = 0;

private:
  enum { SheetRules, SheetGrid, SheetHasse };
  class TRun;

  void CreateActions();
  void CreateSheets();
  void CreateDocks();
  void CreateToolbars();
  void SetSheet(int AIndex);
  // Runs the indexer; false when it could not start (another operation runs).
  bool GenerateContext();
  void FillNodeTrees(int AConcept);
  QString ObjectText(int32_t AObj) const;
  QString AttributeText(int32_t AAttr) const;
  int ReportOfObject(int32_t AObj) const;
  int RuleOfAttribute(int32_t AAttr) const;
  void ShowPersons(const QString &APersons);
  void LogEvent(const QString &AText) const;

  std::unique_ptr<TXMLRules> FRules;
  std::unique_ptr<TXMLReportsDB> FReports;
  std::unique_ptr<TKXLattice> FLattice;
  std::unique_ptr<TLatticeDrawer> FLatDrawer;
  std::unique_ptr<TKXPainterCanvas> FPBCanvas;
  TQueryRulesModel *FRulesModel;
  TContextGridModel *FGridModel;
  TNodeMembersModel *FRepsModel;
  TNodeMembersModel *FNodeRulesModel;
  int FCurSheet = 0;
  bool FRunning = false;
  // The feedback of the run under way, which Stop cancels; null when none runs.
  TKXFeedback *FRunFeedback = nullptr;
  bool FDragging = false;
  // The query changed since the indexer made the context: the next step runs it again.
  bool FQueryChanged = false;
  TInspectorItem *FIIDirEdges = nullptr;
  TInspectorItem *FIIStyles[4] = {};
  TInspectorItem *FIIColours[4] = {};
  TInspectorItem *FIIPersons = nullptr;
  // Pixels of the line diagram drawn left of and above its page, inside the scroll range.
  QPoint FPBOutside;
};
