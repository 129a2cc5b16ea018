/*
 * Runs a standalone FCA lattice window. It loads, saves, generates or takes a formal context and
 * builds the lattice from it. It shows the attributes, objects, concepts, context grid, line
 * diagram and a navigator. Each build is wrapped in a TBuild, which marks the window busy,
 * disables the drawer, sets the memory budget and offers a stop; its destructor refreshes the
 * views. Throwing work runs inside Guarded, which logs or shows the error and reports whether it
 * succeeded. The window listens to the lattice, so each change arrives in LatticeChanged. Check
 * changes in the element lists either change the context or are undone while a build cannot start.
 */
#include "windows/FormIndepLattice.h"

#include "services/AppServices.h"
#include "components/KXDrawBox.h"
#include "core/KXBigFCA.h"
#include "core/KXFCAUtils.h"
#include "platform/KXCanvas.h"
#include "platform/PropertyInspector.h"
#include "scripting/FormDWSEditor.h"
#include "scripting/KXDWSLattice.h"
#include "services/ModalDialogs.h"
#include "services/PlainMessage.h"
#include "windows/FormEditBinCon.h"
#include "scripting/KXDWSLatticeProps.h"
#include "scripting/ScriptTextEdit.h"
#include "services/FormReport.h"
#include "services/KXLogs.h"
#include "services/MainHost.h"
#include "platform/IniFile.h"
#include "services/KXUtilsUI.h"
#include "services/SideBar.h"
#include "windows/FormSolverParams.h"
#include "diagram/KXFCALatDraw.h"
#include "windows/LatticeDiagram.h"
#include "windows/LatticeModels.h"
#include "windows/LatticeResults.h"
#include "windows/WindowBusy.h"
#include "windows/WindowServices.h"
#include "windows/WindowStop.h"
#include "windows/damArt.h"
#include "windows/damDialogs.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QMdiArea>
#include <QLocale>
#include <QMenuBar>
#include <QMouseEvent>
#include <Qsci/qsciscintilla.h>
#include <QPainter>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <cmath>
#include <optional>
#include <utility>

namespace {

std::vector<int> SelectedRows(QTreeView *AView)
{
  // Only row numbers are kept, one per selected row, and they are sorted ascending whatever the
  // selection order.
  std::vector<int> rows;
  for (const QModelIndex &index : AView->selectionModel()->selectedRows())
    rows.push_back(index.row());
  std::sort(rows.begin(), rows.end());
  return rows;
}

// Bytes a build may hold: "MemoryBudgetMB" in the "Lattice" section of "Settings.ini"; 0 or none
// leaves the core's share of the available memory.
size_t BuildMemoryBudget()
{
  const TIniFile *settings = Services().SettingsStorage;
  const int mb = settings ? settings->ReadInteger("Lattice", "MemoryBudgetMB", 0) : 0;
  // Megabytes are shifted to bytes, so 256 gives 268435456. Zero, negative or absent values give
  // 0.
  return mb > 0 ? size_t(mb) << 20 : 0;
}

// The walk's ACurrent of AMaximum on the build's bar, which the walk takes from step 1 to step 3
// of 6: the bar only rises, and reaches step 3 when the walk ends.
std::pair<int, int> WalkOnBuildBar(int32_t ACurrent, int32_t AMaximum)
{
  // A maximum of at least 1 keeps the bar valid when the walk reports 0, and current is clamped
  // into [0, maximum].
  int64_t maximum = std::max<int64_t>(AMaximum, 1);
  int64_t current = std::clamp<int64_t>(ACurrent, 0, maximum);
  // Six times the walk's maximum must stay an int.
  while (6 * maximum > INT_MAX) {
    maximum /= 2;
    current /= 2;
  }
  // Current 0 lands on step 1 and current equal to maximum lands on step 3. For example, 50 of 100
  // gives 200 of 600, which is step 2.
  return {int(maximum + 2 * current), int(6 * maximum)};
}

} // namespace

// A build of the lattice: the window busy, the drawer off until the lattice is whole again, and
// a way to stop it.
class TMDIIndepFCALattice::TBuild {
public:
  // When the busy state does not start, nothing else is set up, and the destructor then does
  // nothing either.
  explicit TBuild(TMDIIndepFCALattice &AWindow) : FWindow(AWindow), FBusy(AWindow, AWindow.FBuilding)
  {
    if (!FBusy.Started())
      return;
    AWindow.FLatDrawer->Disable();
    AWindow.FLattice->SetMemoryBudget(BuildMemoryBudget());
    // The stop control is built over FFeedback, which the lattice's work is given.
    FStop.emplace(FFeedback);
  }
  ~TBuild()
  {
    if (!FBusy.Started())
      return;
    // The stop control goes before FBuilding is cleared and the views are refreshed.
    FStop.reset();
    // The view is brought up to date as for an idle window.
    FWindow.FBuilding = false;
    const int tab = FWindow.PagesConMain->currentIndex();
    FWindow.TabChanged(tab);
    // On the line diagram the tab's change has brought the view up to date already.
    if (tab != TabLineDiagram)
      FWindow.UpdateView();
  }
  TBuild(const TBuild &) = delete;
  TBuild &operator=(const TBuild &) = delete;

  bool Started() const { return FBusy.Started(); }
  void Progress(int ACurrent, int AMaximum) const { FBusy.Progress(ACurrent, AMaximum); }
  // The build's feedback for the lattice: progress on the bar, canceled by Stop. With
  // AConcepts (for Generate) the walk's progress goes from step 1 to step 3 of the build and
  // the concepts found so far show in the status bar.
  TKXFeedback *Feedback(bool AConcepts = false) const
  {
    if (!AConcepts)
      FFeedback.SetProgressProc(FBusy.ProgressProc());
    else
      FFeedback.SetProgressProc([this](int32_t ACurrent, int32_t AMaximum) {
        if (MainHost())
          MainHost()->SetItemCountText(
              QStringLiteral("Concepts found - %1").arg(FWindow.FLattice->ConceptsFound()));
        const auto [current, maximum] = WalkOnBuildBar(ACurrent, AMaximum);
        FBusy.Progress(current, maximum);
      });
    return &FFeedback;
  }

private:
  // The window whose lattice, drawer and tabs the build works on.
  TMDIIndepFCALattice &FWindow;
  TWindowBusy FBusy;
  // Set up for each step of the build by Feedback.
  mutable TKXFeedback FFeedback;
  // Engaged only when the busy state started.
  std::optional<TWindowStop> FStop;
};

TMDIIndepFCALattice::TMDIIndepFCALattice(QWidget *AParent)
  : TMDIChildBase(AParent), FLattice(std::make_unique<TKXLattice>())
{
  setObjectName("MDIIndepFCALattice");
  setWindowTitle("FCA Lattice");
  resize(1100, 700);
  // The drawer, the lists and then the window's panels follow the lattice, in that order.
  FLatDrawer = std::make_unique<TLatticeDrawer>(FLattice.get());
  FModels = new TLatticeModels(*FLattice, this);
  // The window is a listener, so lattice changes come back through LatticeChanged.
  FLattice->AddListener(this);

  // Actions come first, since the parts, docks, toolbars, menus and inspector that follow may
  // refer to them.
  CreateActions();
  CreateParts();
  CreateDocks();
  CreateToolbars();
  CreateMenus();
  CreateInspector();

  InitLineDiagramParams();
  // Starts with the drawer's selected concept, if any, and the Concepts tab, whose views are
  // brought up to date by TabChanged.
  ViewCurrentConcept();
  PagesConMain->setCurrentIndex(TabConcepts);
  TabChanged(TabConcepts);
  UpdateFindActions();
}

TMDIIndepFCALattice::~TMDIIndepFCALattice()
{
  // The views and the control may still paint while Qt frees them: they must find neither the
  // models nor the drawer nor the lattice.
  FLattice->RemoveListener(this);
  // The diagram is deleted here and PBTimer forgotten, before the models and lattice go.
  delete FDiagram;
  FDiagram = nullptr;
  PBTimer = nullptr;
  // Each view lets go of its model before FModels is deleted.
  for (QAbstractItemView *view : std::initializer_list<QAbstractItemView *>{
           VTAttrs, VTObjs, VTConcepts, VTNodeAttrs, VTNodeObjs, GridTable})
    view->setModel(nullptr);
  delete FModels;
  // The drawer goes before the lattice it was made with.
  FLatDrawer.reset();
  FLattice.reset();
}

int TMDIIndepFCALattice::SideBarIInd()
{
  return TMDIChildBase::SideBarIInd();
}
int TMDIIndepFCALattice::SideBarCategory()
{
  return 1;
}
QMenu *TMDIIndepFCALattice::MainMenuItem()
{
  return FSubMenuForMM;
}
QMenu *TMDIIndepFCALattice::MenuTaskPanes()
{
  return FSubMTaskPanes;
}
QMenu *TMDIIndepFCALattice::MenuToolbars()
{
  return FSubMToolbars;
}

QString TMDIIndepFCALattice::StatusText() const
{
  const TKXLattice &lat = *FLattice;
  // Initial counts are paired with the formal context's counts as the selected ones, for example
  // "Objects - 10 (Selected - 4)".
  return QStringLiteral("Objects - %1 (Selected - %2), Attributes - %3 (Selected - %4), Concepts - %5")
      .arg(lat.InitialContext().ObjsCount())
      .arg(lat.FormalContext().ObjsCount())
      .arg(lat.InitialContext().AttrsCount())
      .arg(lat.FormalContext().AttrsCount())
      .arg(lat.VertexCount());
}

void TMDIIndepFCALattice::UpdateSB()
{
  TMDIChildBase::UpdateSB();
  if (MainHost())
    MainHost()->SetItemCountText(StatusText());
}

bool TMDIIndepFCALattice::Guarded(const std::function<void()> &AWork)
{
  // Returns true only when AWork returns normally. A stop is only logged, a memory budget error is
  // logged and shown, and any other error is only shown. The specific handlers come first, so they
  // take their exceptions before the general ones can.
  try {
    AWork();
    return true;
  } catch (const EKXStopped &e) {
    LogEvent("Lattice \"" + windowTitle() + "\": " + QString::fromStdString(e.what()));
  } catch (const EKXMemoryBudget &e) {
    LogEvent("Lattice \"" + windowTitle() + "\": " + QString::fromStdString(e.what()));
    ShowErrorMsg(QString::fromStdString(e.what()), "Error");
  } catch (const std::exception &e) {
    ShowErrorMsg(QString::fromStdString(e.what()), "Error");
  } catch (...) {
    ShowErrorMsg("Unknown error", "Error");
  }
  return false;
}

void TMDIIndepFCALattice::BuildSequence(const TBuild &ABuild, bool AGenerate)
{
  // The steps are 1 before generating, 3 after the walk, 4 after the lists are filled, and 6 at
  // the end. Generate runs only when AGenerate is true.
  ABuild.Progress(1, 6);
  if (AGenerate)
    FLattice->Generate(ABuild.Feedback(true));
  ABuild.Progress(3, 6);
  FillVTs();
  ABuild.Progress(4, 6);
  UpdateContextGrid();
  ABuild.Progress(6, 6);
}

void TMDIIndepFCALattice::ActOpenExecute()
{
  if (FBuilding || !WindowServices().damDialogs)
    return;
  TFileDialog &dialog = WindowServices().damDialogs->OpenDMatrix;
  if (!dialog.Execute())
    return;
  OpenContext(dialog.FileName, dialog.FilterIndex);
}

bool TMDIIndepFCALattice::OpenContext(const QString &AFileName, int AFilterIndex)
{
  TBuild build(*this);
  if (!build.Started())
    return false;
  // Filter index 2 means CSV, and every other index means CXT.
  const TContextFileType kind = AFilterIndex == 2 ? CFT_CSV : CFT_CXT;
  // Read before loading, so Generate is asked for only when no lattice was ready before the load.
  const bool generated = FLattice->ReadyLat();
  if (!Guarded([&] { FLattice->LoadConFromFile(AFileName.toStdString(), kind, build.Feedback()); }))
    return false;
  // The window is renamed once the load succeeds, even if the build that follows fails.
  Rename("FCA Lattice from \"" + AFileName + "\"");
  if (!Guarded([&] { BuildSequence(build, !generated); }))
    return false;
  LogEvent("Lattice \"" + windowTitle() + "\" loads context from " + AFileName);
  return true;
}

bool TMDIIndepFCALattice::SaveContext(const QString &AFileName)
{
  return Guarded([&] { FLattice->SaveConToFile(AFileName.toStdString()); });
}

void TMDIIndepFCALattice::ActSaveExecute()
{
  if (FBuilding || !WindowServices().damDialogs)
    return;
  TFileDialog &dialog = WindowServices().damDialogs->SaveDMatrix;
  if (dialog.Execute())
    SaveContext(dialog.FileName);
}

void TMDIIndepFCALattice::ActNewContextExecute()
{
  if (FBuilding)
    return;
  // The fill check and density default to true and 0.15, on a 10 by 10 context.
  TFrmSolverParams dialog(this);
  TSPIntParam *objs =
      dialog.AddIntegerParam("ObjsCount", "Objects Count", "Number of objects in context", 10);
  TSPIntParam *attrs =
      dialog.AddIntegerParam("AttrsCount", "Attributes Count", "Number of attributes in context", 10);
  TSPCheckParam *filled = dialog.AddCheckParam("IsFilled", "Fill context", QString(), true);
  TSPFloatParam *density = dialog.AddFloatParam("Density", "Density of context", "Density of context", 0.15);
  if (ModalDialogs().Exec(dialog) != QDialog::Accepted)
    return;
  // Negative counts make no context; the generator takes them as empty.
  const int32_t objsCount = std::max(0, objs->Value());
  const int32_t attrsCount = std::max(0, attrs->Value());
  // With filling off, the density given to the generator is 0. The size check still gets the
  // entered density and the fill flag.
  const double dens = filled->Value() ? density->Value() : 0;
  // The size check runs before the build, so a rejected size never makes the window busy.
  if (!CheckNewContextSize({objsCount, attrsCount, filled->Value(), density->Value()}))
    return;
  TBuild build(*this);
  if (!build.Started())
    return;
  const bool generated = FLattice->ReadyLat();
  if (!Guarded([&] { FLattice->GenerateRandomContext(objsCount, attrsCount, dens, build.Feedback()); }))
    return;
  Rename(QStringLiteral("FCA Lattice from handmade context(%1 x %2)").arg(objsCount).arg(attrsCount));
  if (Guarded([&] { BuildSequence(build, !generated); }))
    LogEvent("Lattice \"" + windowTitle() + "\" generate initial context");
  // The Context tab opens once the random context is made, whether or not the build succeeded.
  PagesConMain->setCurrentIndex(TabContext);
  GridTable->setFocus();
}

void TMDIIndepFCALattice::SetContext(const TKXContext &ACon, const TIntSet *AAttrsSet,
                                     const TIntSet *AObjsSet)
{
  TBuild build(*this);
  if (!build.Started())
    return;
  const bool generated = FLattice->ReadyLat();
  const bool loaded = Guarded([&] {
    // A sub-context is taken only when both sets are given; otherwise the whole context is loaded.
    if (AAttrsSet && AObjsSet)
      FLattice->LoadAsSubContext(ACon, *AAttrsSet, *AObjsSet, build.Feedback());
    else
      FLattice->LoadAsContext(ACon, build.Feedback());
  });
  if (!loaded)
    return;
  if (Guarded([&] { BuildSequence(build, !generated); }))
    LogEvent("Lattice \"" + windowTitle() + "\" takes new context");
}

void TMDIIndepFCALattice::BuildSublattice(bool AWith)
{
  if (FBuilding || !FLattice->ReadyInitCon())
    return;
  const TKXContext &con = FLattice->InitialContext();
  TIntSet selected;
  for (int row : SelectedRows(VTAttrs))
    selected.Include(row);
  // These are the objects having all the selected attributes. With AWith false their complement is
  // used: for five objects with common {1, 3}, the negation is {0, 2, 4}.
  TIntSet objs = con.GenCommonObjs(selected);
  // Only the closure reports an empty object set; the negation may go on empty.
  if (AWith && objs.IsEmpty()) {
    ShowPlainMessage("Empty set of objects with attributes " +
                     QString::fromStdString(IntSetToShortText(selected)));
    return;
  }
  if (!AWith) {
    TIntSet all;
    all.FillFromZero(con.ObjsCount());
    all.Difference(objs);
    objs = std::move(all);
  }
  // The new window takes just the attributes that occur in the chosen objects.
  const TIntSet attrs = con.GenOccurringAttrs(objs);
  auto *window = CreateChild<TMDIIndepFCALattice>();
  window->Rename((AWith ? "Sublattice - Closure of " : "Sublattice - Negation of closure of ") +
                 QString::fromStdString(IntSetToShortText(attrs)));
  window->SetContext(con, &attrs, &objs);
}

void TMDIIndepFCALattice::ActSimpleAttrsQueryExecute()
{
  BuildSublattice(true);
}
void TMDIIndepFCALattice::ActSimpleAttrsNonQueryExecute()
{
  BuildSublattice(false);
}

void TMDIIndepFCALattice::LatticeChanged()
{
  // Nothing below may keep a concept of the lattice that was: rows are indices looked up again,
  // the selected concept's lists are emptied (by the models, told first) and the navigator
  // shows no concept.
  if (FDiagram)
    FDiagram->LatticeChanged();
  // Rules and bases belong to the lattice they came from.
  CloseLatticeResults();
  // Tells the next UpdateContextGrid that the layout is already new.
  FLayoutFresh = true;
  // The applied sub-lists are kept so that RestoreChecks can put the checks back.
  FAppliedAttrs = FLattice->SubAttrs();
  FAppliedObjs = FLattice->SubObjs();
  Action("ActSaveLat")->setEnabled(FLattice->ReadyLat());
  UpdateScriptActions();
  ViewConcept(nullptr);
  UpdateNavigator();
  UpdateFindActions();
}

void TMDIIndepFCALattice::ChecksChanged(bool AAttrs)
{
  // Checks set by RestoreChecks itself must not start another change.
  if (FRestoringChecks)
    return;
  TBuild build(*this);
  // When a build cannot start, for example while one is running, the checks return to the applied
  // ones.
  if (!build.Started()) {
    RestoreChecks(AAttrs);
    return;
  }
  Guarded([&] {
    FLattice->ChangeContext(build.Feedback(true));
    UpdateContextGrid();
  });
  UpdateFindActions();
}

void TMDIIndepFCALattice::RestoreChecks(bool AAttrs)
{
  TInitialElementsModel *model = AAttrs ? FModels->Attrs : FModels->Objs;
  const std::vector<int32_t> &applied = AAttrs ? FAppliedAttrs : FAppliedObjs;
  FRestoringChecks = true;
  // Every row is unchecked, then only the applied ones are checked again, and the lattice's
  // sub-list is set back to applied.
  std::vector<int> all(size_t(model->rowCount()));
  for (size_t i = 0; i < all.size(); ++i)
    all[i] = int(i);
  model->SetChecks(all, CO_Uncheck);
  model->SetChecks(std::vector<int>(applied.begin(), applied.end()), CO_Check);
  FRestoringChecks = false;
  (AAttrs ? FLattice->SubAttrs() : FLattice->SubObjs()) = applied;
}

void TMDIIndepFCALattice::ApplyCheckAction(bool AAttrs, int AOp)
{
  const std::vector<int> rows = SelectedRows(AAttrs ? VTAttrs : VTObjs);
  // No selected row changes no check, and must not cost a rebuild.
  if (FBuilding || rows.empty())
    return;
  (AAttrs ? FModels->Attrs : FModels->Objs)->SetChecks(rows, TCheckOp(AOp));
}

void TMDIIndepFCALattice::FillVTs()
{
  FModels->FillVTs();
  UpdateFindActions();
}

void TMDIIndepFCALattice::UpdateFindActions()
{
  for (bool attrs : {true, false}) {
    QTreeView *view = attrs ? VTAttrs : VTObjs;
    TInitialElementsModel *model = attrs ? FModels->Attrs : FModels->Objs;
    const QModelIndex current = view->currentIndex();
    // Find is enabled only for a current row whose check is set.
    Action(attrs ? "ActFindAttr" : "ActFindObj")
        ->setEnabled(current.isValid() && model->IsChecked(current.row()));
  }
}

void TMDIIndepFCALattice::FindElement(bool AAttrs)
{
  if (FBuilding)
    return;
  const QModelIndex current = (AAttrs ? VTAttrs : VTObjs)->currentIndex();
  if (!current.isValid())
    return;
  // The current row is an initial element. Its position in the sub-list is the element's index in
  // the formal context, and that index finds the concept.
  const std::vector<int32_t> &subs = AAttrs ? FLattice->SubAttrs() : FLattice->SubObjs();
  const auto found = std::find(subs.begin(), subs.end(), int32_t(current.row()));
  if (found == subs.end())
    return;
  // For example, subs {2, 5, 7} and current row 5 give sub 1.
  const int32_t sub = int32_t(found - subs.begin());
  const int32_t target = AAttrs ? FLattice->FindConceptByAttr(sub) : FLattice->FindConceptByObj(sub);
  // Nothing happens when no concept is found or it is already selected.
  if (target < 0 || target == FLatDrawer->SelectedVertex())
    return;
  FLatDrawer->SetSelectedVertex(target);
  ViewCurrentConcept();
  UpdateView();
}

void TMDIIndepFCALattice::ActFindAttrExecute()
{
  FindElement(true);
}
void TMDIIndepFCALattice::ActFindObjExecute()
{
  FindElement(false);
}

void TMDIIndepFCALattice::UpdateConceptsList()
{
  FModels->Concepts->UpdateConceptsList();
}

void TMDIIndepFCALattice::UpdateContextGrid()
{
  // Refreshes the grid, concepts and current concept, lays the diagram out unless it is fresh, and
  // then sizes PB to the drawer's maximum pixels.
  FModels->Grid->UpdateContextGrid();
  UpdateConceptsList();
  ViewCurrentConcept();
  // The lattice's change has just laid the diagram out; a second layout of a large lattice
  // would only cost time and give the same places.
  if (!FLayoutFresh)
    FLatDrawer->GenLayout();
  FLayoutFresh = false;
  PB->SetSize(QSize(FLatDrawer->DrawOptions.FMaxPixels.X, FLatDrawer->DrawOptions.FMaxPixels.Y));
  UpdateSB();
  UpdateView();
}

void TMDIIndepFCALattice::ViewConcept(const TKXConcept *AC, int ARow)
{
  // The node lists follow AC first, and the concepts view's current row is cleared even when AC is
  // null.
  FModels->NodeAttrs->ViewConcept(AC);
  FModels->NodeObjs->ViewConcept(AC);
  VTConcepts->selectionModel()->clearCurrentIndex();
  if (!AC)
    return;
  // ARow is used when given; otherwise the row is looked up, and -1 leaves no row current.
  const int row = ARow >= 0 ? ARow : FModels->Concepts->RowOfConcept(AC->Index);
  if (row < 0)
    return;
  const QModelIndex index = FModels->Concepts->index(row, 0);
  VTConcepts->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                                           QItemSelectionModel::Rows);
  VTConcepts->scrollTo(index);
}

void TMDIIndepFCALattice::ViewCurrentConcept()
{
  ViewConcept(FLatDrawer->SelectedConcept());
  UpdateNavigator();
}

void TMDIIndepFCALattice::UpdateNavigator()
{
  // A hidden navigator is not updated.
  if (!DPLatNav->isVisible())
    return;
  const TNavigatorView view = NavigatorView(FLatDrawer->SelectedConcept());
  HeaderParents->clear();
  HeaderChildren->clear();
  if (!view.HasConcept) {
    // Nothing of a concept that is no longer selected (or no longer exists) stays on show.
    HeaderCurIntent->setText("Intent");
    HeaderCurExtent->setText("Extent");
    for (QLabel *label : {HeaderCurIntentNames, HeaderCurExtentNames}) {
      label->clear();
      label->setToolTip(QString());
    }
    return;
  }
  HeaderCurIntent->setText(view.IntentCaption);
  HeaderCurExtent->setText(view.ExtentCaption);
  HeaderCurIntentNames->setText(view.IntentNames);
  HeaderCurExtentNames->setText(view.ExtentNames);
  HeaderCurIntentNames->setToolTip(view.IntentNames);
  HeaderCurExtentNames->setToolTip(view.ExtentNames);
  HeaderParents->addItems(view.Parents);
  HeaderChildren->addItems(view.Children);
}

void TMDIIndepFCALattice::SelectNeighbour(QListWidgetItem *AItem)
{
  if (FBuilding || !AItem)
    return;
  // The neighbour is found from the item's text, and a negative result means none.
  const int32_t target = NeighbourConcept(*FLattice, AItem->text());
  if (target < 0)
    return;
  FLatDrawer->SetSelectedVertex(target);
  UpdateView();
  ViewCurrentConcept();
}

void TMDIIndepFCALattice::SelectConceptRow(int ARow)
{
  if (FBuilding)
    return;
  // A negative index means the row stands for no concept.
  const int32_t target = FModels->Concepts->ConceptIndex(ARow);
  if (target < 0)
    return;
  FLatDrawer->SetSelectedVertex(target);
  UpdateView();
  // ARow is passed on so that the row is not looked up again.
  ViewConcept(FLatDrawer->SelectedConcept(), ARow);
  UpdateNavigator();
}

void TMDIIndepFCALattice::ActConceptsResetExecute()
{
  if (FBuilding)
    return;
  FModels->Concepts->ResetProperties();
}

void TMDIIndepFCALattice::ActSelectAttrForPlusExecute()
{
  // The grid's current column becomes the plus attribute.
  if (GridTable->currentIndex().isValid())
    FModels->Grid->SetAttrPlus(GridTable->currentIndex().column());
}

void TMDIIndepFCALattice::ActSelectAttrForMinusExecute()
{
  // The grid's current column becomes the minus attribute.
  if (GridTable->currentIndex().isValid())
    FModels->Grid->SetAttrMinus(GridTable->currentIndex().column());
}
