/*
 * Runs a three-step query window: rules on the first sheet, the context they produce on the
 * second, and the drawn lattice on the third, with the step actions moving between them. From the
 * rules sheet an external indexer turns the query into a CXT file. That file is read, checked
 * against the query, and loaded into the window's lattice object. The next step generates the
 * lattice there, and the drawer paints it onto PB's buffer. Report loading, reindexing and context
 * generation each run inside a TRun, which disables the window's other actions, sends progress to
 * the host and blocks closing until it ends.
 */
#include "windows/FormFCAQuandel.h"

#include "components/KXDrawBox.h"
#include "core/KXBigFCA.h"
#include "core/KXContextFiles.h"
#include "core/KXFeedback.h"
#include "core/KXUtils.h"
#include "platform/IniFile.h"
#include "platform/KXCanvas.h"
#include "platform/PropertyInspector.h"
#include "services/AppServices.h"
#include "services/BusyScope.h"
#include "services/FolderSettings.h"
#include "services/KXLogs.h"
#include "services/KXUtilsUI.h"
#include "services/MainHost.h"
#include "windows/FormIndepLattice.h"
#include "diagram/KXFCALatDraw.h"
#include "windows/KXXMLReports.h"
#include "windows/KXXMLRules.h"
#include "windows/LatticeModels.h"
#include "windows/QuandelModels.h"
#include "windows/WindowServices.h"
#include "windows/damDialogs.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QDockWidget>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QSplitter>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTableView>
#include <QToolBar>
#include <QTreeView>
#include <QVBoxLayout>
#include <Qsci/qscilexerxml.h>
#include <Qsci/qsciscintilla.h>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

// Seconds the indexer may run when the settings hold no other value.
constexpr int DefaultIndexerTimeoutSec = 300;

// Built anew from the current settings on each call. Without folder settings the folders fall back
// to the relative names DB and Indexer. The timeout is raised to at least one second and turned
// into milliseconds: a stored 0 gives 1000, the default 300 gives 300000.
TQueryFolders QueryFolders()
{
  TQueryFolders folders;
  const TFolderSettings *settings = Services().Folders;
  folders.ReportsFolder = settings ? settings->GetXMLDBFolder() : QStringLiteral("DB");
  folders.IndexerFolder = settings ? settings->GetIndexerFolder() : QStringLiteral("Indexer");
  folders.EditorFolder = AppDataFolder() + QStringLiteral("RulesEditor");
  TIniFile *ini = Services().SettingsStorage;
  const int seconds =
      ini ? ini->ReadInteger(QStringLiteral("Indexer"), QStringLiteral("Timeout"), DefaultIndexerTimeoutSec)
          : DefaultIndexerTimeoutSec;
  folders.IndexerTimeoutMs = std::max(1, seconds) * 1000;
  return folders;
}

} // namespace

// One long run of the window (indexer, reindex, report loading): the host is busy, the window's
// actions wait except Stop, and the window refuses to close until it ends.
class TMDIQuandelQuery::TRun {
public:
  // Does nothing when a run is already under way, or when a host exists and refuses the busy
  // scope; Started() then stays false and the caller must return. Without a host the run starts
  // with no busy scope, and progress goes nowhere.
  explicit TRun(TMDIQuandelQuery &AWindow) : FWindow(AWindow)
  {
    if (AWindow.FRunning || (MainHost() && !FBusy.emplace().Started()))
      return;
    FStarted = true;
    AWindow.FRunning = true;
    FFeedback.SetProgressProc([this](int32_t ACurrent, int32_t AMaximum) {
      if (FBusy)
        FBusy->Progress(ACurrent, AMaximum);
    });
    AWindow.FRunFeedback = &FFeedback;
    // Only the window's direct child actions that are enabled right now are switched off and
    // remembered. The destructor restores exactly those and leaves already disabled ones as they
    // were.
    for (QAction *action : AWindow.findChildren<QAction *>(Qt::FindDirectChildrenOnly))
      if (action->objectName() != QLatin1String("ActStop") && action->isEnabled()) {
        action->setEnabled(false);
        FDisabled.push_back(action);
      }
    AWindow.Action("ActStop")->setEnabled(true);
  }
  // A run that never started touches nothing, so a refused nested run cannot end the outer run's
  // state early.
  ~TRun()
  {
    if (!FStarted)
      return;
    for (QAction *action : FDisabled)
      action->setEnabled(true);
    FWindow.Action("ActStop")->setEnabled(false);
    FWindow.FRunFeedback = nullptr;
    FWindow.FRunning = false;
  }
  TRun(const TRun &) = delete;
  TRun &operator=(const TRun &) = delete;

  bool Started() const { return FStarted; }
  // Progress on the host's bar; canceled by the window's Stop.
  TKXFeedback *Feedback() { return &FFeedback; }

private:
  TMDIQuandelQuery &FWindow;
  std::optional<TBusyScope> FBusy;
  TKXFeedback FFeedback;
  std::vector<QAction *> FDisabled;
  bool FStarted = false;
};

// Rules, reports and the lattice exist before the models and drawer that hold on to them, and PB
// is first used after the Create calls. Drawing scale is millimetres per pixel, taken from the
// logical DPI of a 1 x 1 image; 96 DPI gives 25.4 / 96, about 0.265. A failure to load the common
// rules is shown, and construction goes on.
TMDIQuandelQuery::TMDIQuandelQuery(QWidget *AParent)
  : TMDIChildBase(AParent), FRules(std::make_unique<TXMLRules>()),
    FReports(std::make_unique<TXMLReportsDB>()), FLattice(std::make_unique<TKXLattice>())
{
  setObjectName("MDIQuandelQuery");
  setWindowTitle("Quandel Query");
  resize(1100, 700);
  FLatDrawer = std::make_unique<TLatticeDrawer>(FLattice.get());
  FRules->SetFolders(QueryFolders());
  FRulesModel = new TQueryRulesModel(*FRules, this);
  FGridModel = new TContextGridModel(*FLattice, this);
  FRepsModel = new TNodeMembersModel(
      "Objects", [this](int32_t AObj) { return ObjectText(AObj); }, this);
  FNodeRulesModel = new TNodeMembersModel(
      "Attributes", [this](int32_t AAttr) { return AttributeText(AAttr); }, this);
  CreateActions();
  CreateSheets();
  CreateDocks();
  CreateToolbars();

  FPBCanvas = std::make_unique<TKXPainterCanvas>(&PB->Buffer());
  FLatDrawer->SetDestinationCanvas(FPBCanvas.get());
  const QImage probe(1, 1, QImage::Format_ARGB32_Premultiplied);
  FLatDrawer->DrawOptions.FScalingFactor = {float(25.4 / probe.logicalDpiX()),
                                            float(25.4 / probe.logicalDpiY())};
  FLatDrawer->DrawOptions.RecalcScale();
  FLatDrawer->SetCanvasSize(PB->ClientWidth(), PB->ClientHeight());
  PB->SetSize(QSize(FLatDrawer->DrawOptions.FMaxPixels.X, FLatDrawer->DrawOptions.FMaxPixels.Y));

  SetSheet(SheetRules);
  ShowCurrentReport();
  LoadLatticeInspector();
  try {
    FRules->LoadCommon();
  } catch (const std::exception &e) {
    ShowErrorMsg(QString::fromStdString(e.what()), "Error");
  }
  UpdateRulesViews();
}

// PB's callbacks are cleared first so no event reaches the drawer or lattice while they are
// destroyed. The drawer goes before the lattice, whose raw pointer it was given.
TMDIQuandelQuery::~TMDIQuandelQuery()
{
  PB->OnBufferUpdate = nullptr;
  PB->OnMouseDown = nullptr;
  PB->OnMouseMove = nullptr;
  PB->OnResize = nullptr;
  PB->OnScroll = nullptr;
  FLatDrawer.reset();
  FLattice.reset();
}

QMenu *TMDIQuandelQuery::MenuTaskPanes()
{
  return SubMTaskPanes;
}

QMenu *TMDIQuandelQuery::MenuToolbars()
{
  return SubMToolbars;
}

bool TMDIQuandelQuery::IsSupportClipboard()
{
  return true;
}

bool TMDIQuandelQuery::CheckCanClose()
{
  // A running TRun blocks closing before the base class asks its own question.
  return !FRunning && TMDIChildBase::CheckCanClose();
}

QString TMDIQuandelQuery::StatusText() const
{
  return QStringLiteral("Reports - %1, Rules - %2 (In query - %3, Selected - %4)")
      .arg(FReports->Count())
      .arg(FRules->Count())
      .arg(FRules->CountInQuery())
      .arg(FRules->SubInds().size());
}

void TMDIQuandelQuery::UpdateSB()
{
  if (IMainHost *host = MainHost())
    host->SetItemCountText(StatusText());
}

void TMDIQuandelQuery::SetSheet(int AIndex)
{
  TabCon1->setCurrentIndex(AIndex);
  FCurSheet = AIndex;
  UpdateStepActions();
}

// Next and forward stay enabled before the lattice sheet, back after the rules sheet. The text
// rows follow the rules, context and lattice sheets, and clamping keeps the index within 0 to 2.
// On the lattice sheet Open is disabled and its texts are empty.
void TMDIQuandelQuery::UpdateStepActions()
{
  Action("ActNextStep")->setEnabled(FCurSheet < SheetHasse);
  Action("ActForward")->setEnabled(FCurSheet < SheetHasse);
  Action("ActBack")->setEnabled(FCurSheet > SheetRules);
  QAction *open = Action("ActFileOpen");
  QAction *save = Action("ActFileSave");
  const char *const texts[3][4] = {
      {"Open Rules ...", "Open Rules Editor Dialog ...", "Save Rules ...",
       "Save Rules as Query XML File ..."},
      {"Open Context ...", "Open Context from File ...", "Save Context ...", "Save Context as CXT File ..."},
      {"", "", "Save Lattice ...", "Save Lattice as Graph or Picture ..."}};
  const auto &t = texts[std::clamp(FCurSheet, 0, 2)];
  open->setEnabled(FCurSheet < SheetHasse);
  open->setText(t[0]);
  open->setToolTip(t[1]);
  save->setText(t[2]);
  save->setToolTip(t[3]);
}

void TMDIQuandelQuery::ActForwardExecute()
{
  if (FCurSheet < SheetHasse)
    SetSheet(FCurSheet + 1);
}

void TMDIQuandelQuery::ActBackExecute()
{
  if (FCurSheet > SheetRules)
    SetSheet(FCurSheet - 1);
}

void TMDIQuandelQuery::LogEvent(const QString &AText) const
{
  if (TLogManager *log = Services().LogManager)
    log->AddEvent(AText);
}

// Returns false only when the run could not start. Once started it returns true whether or not a
// context was made, after showing any error itself, so ActNextStepExecute moves on to the grid
// sheet either way.
bool TMDIQuandelQuery::GenerateContext()
{
  TRun run(*this);
  if (!run.Started())
    return false;
  // Folders are read again so settings changed since the window opened take effect.
  FRules->SetFolders(QueryFolders());
  QString error;
  if (!FRules->GenContext(run.Feedback())) {
    error = FRules->LastError();
  } else {
    // Read into a context of our own first: the lattice changes only when the result fits.
    try {
      const QString path = FRules->ContextPath();
      TKXContext con;
      ParseCXT(DecodeText(ReadFileBytes(path.toStdString())), con);
      // There must be one attribute per query entry: 5 attributes against 4 entries throws, and
      // the lattice keeps its old context.
      if (con.AttrsCount() != FRules->CountInQuery())
        throw std::runtime_error("The indexer's context has " + std::to_string(con.AttrsCount()) +
                                 " attributes but the query has " + std::to_string(FRules->CountInQuery()) +
                                 " entries");
      // The i-th attribute takes the name of the i-th rule in the query.
      for (int i = 0; i < con.AttrsCount(); ++i)
        con.Attributes()[size_t(i)]->SetName(FRules->GetRuleInQuery(i)->Name.toStdString());
      FLattice->LoadAsContext(con, run.Feedback());
      // Cleared only on success, so after a failure the next step runs the indexer again.
      FQueryChanged = false;
      LogEvent("Query \"" + windowTitle() + "\" generates context from " + QDir::toNativeSeparators(path));
    } catch (const std::exception &e) {
      error = QString::fromStdString(e.what());
    }
  }
  if (!error.isEmpty())
    ShowErrorMsg(error, "Error");
  return true;
}

// Ignored during a run. On the rules sheet a context is made only when none is loaded or the query
// changed. On the grid sheet the lattice is generated when a context is ready; the window then
// moves to the lattice sheet and redraws, even when no context was ready or generation failed.
void TMDIQuandelQuery::ActNextStepExecute()
{
  if (FRunning)
    return;
  if (FCurSheet == SheetRules) {
    if (!FLattice->ReadyInitCon() || FQueryChanged) {
      // The indexer would make a context of no attributes from an empty query.
      if (FRules->CountInQuery() == 0) {
        ShowErrorMsg("There is no query to run.", "Next Step",
                     "The query holds no rules: open a query with \"Open Rules ...\" that can be read.");
        return;
      }
      if (!GenerateContext())
        return;
    }
    ApplyRulesSelection();
    UpdateContextGrid();
    SetSheet(SheetGrid);
  } else if (FCurSheet == SheetGrid) {
    if (FLattice->ReadyCon()) {
      // busy is captured by reference in the progress callback and outlives Generate, which runs
      // inside this block.
      const auto busy = StartBusy();
      if (!busy)
        return;
      try {
        TKXFeedback feedback([&busy](int32_t ACur, int32_t AMax) { busy->Progress(ACur, AMax); });
        FLattice->Generate(&feedback);
      } catch (const std::exception &e) {
        ShowErrorMsg(QString::fromStdString(e.what()), "Error");
      }
    }
    SetSheet(SheetHasse);
    ActRedrawExecute();
  }
}

// On the rules sheet, the external rules editor runs until it exits and the query then counts as
// changed; rules are reloaded and views refreshed even after an error. On the grid sheet, a chosen
// file replaces the context, and reports are cleared only when that load succeeds.
void TMDIQuandelQuery::ActFileOpenExecute()
{
  if (FRunning)
    return;
  if (FCurSheet == SheetRules) {
    try {
      FRules->SetFolders(QueryFolders());
      FRules->PrepareForEdit();
      RunSilverlightAppAndWait(QDir(QCoreApplication::applicationDirPath()).filePath("Rules_Editor.xap"));
      FQueryChanged = true;
      UpdateContextGrid();
      UpdateSB();
      FRules->LoadCommon();
    } catch (const std::exception &e) {
      ShowErrorMsg(QString::fromStdString(e.what()), "Error");
    }
    UpdateRulesViews();
  } else if (FCurSheet == SheetGrid && WindowServices().damDialogs) {
    TFileDialog &dialog = WindowServices().damDialogs->OpenDMatrix;
    if (!dialog.Execute())
      return;
    try {
      // Dialog filter indices start at 1 and file types at 0, so the first filter gives type 0.
      FLattice->LoadConFromFile(dialog.FileName.toStdString(), TContextFileType(dialog.FilterIndex - 1));
    } catch (const std::exception &e) {
      ShowErrorMsg(QString::fromStdString(e.what()), "Error");
      return;
    }
    FReports->Clear();
    UpdateContextGrid();
    SetSheet(SheetGrid);
  }
}

void TMDIQuandelQuery::ActFileSaveExecute()
{
  if (FRunning || !WindowServices().damDialogs)
    return;
  try {
    // Short-circuiting opens a save dialog only for the sheet it belongs to. The grid sheet also
    // needs a loaded context, and the lattice sheet saves nothing here.
    if (FCurSheet == SheetRules && WindowServices().damDialogs->SaveDRules.Execute())
      FRules->SaveQuery(WindowServices().damDialogs->SaveDRules.FileName);
    else if (FCurSheet == SheetGrid && FLattice->ReadyInitCon() &&
             WindowServices().damDialogs->SaveDMatrix.Execute())
      FLattice->SaveConToFile(WindowServices().damDialogs->SaveDMatrix.FileName.toStdString());
  } catch (const std::exception &e) {
    ShowErrorMsg(QString::fromStdString(e.what()), "Error");
  }
}

// An empty AFolder means the configured reports folder. Only if that is empty too does a dialog
// ask, starting from the stored PathXMLDB.
void TMDIQuandelQuery::ActBaseOpenExecute(const QString &AFolder)
{
  QString folder = AFolder.isEmpty() ? QueryFolders().ReportsFolder : AFolder;
  if (folder.isEmpty()) {
    TFolderDialog dialog;
    dialog.Title = "Select XML reports folder:";
    if (TIniFile *ini = Services().SettingsStorage)
      dialog.Folder = ini->ReadString("Paths", "PathXMLDB", {});
    if (!dialog.Execute())
      return;
    folder = dialog.Folder;
  }
  {
    TRun run(*this);
    if (!run.Started())
      return;
    BeginWaitCursor();
    try {
      FReports->Load(folder, run.Feedback());
    } catch (const std::exception &e) {
      EndWaitCursor();
      ShowErrorMsg(QString::fromStdString(e.what()), "Error");
    }
    EndWaitCursor();
  }
  SelectReport(0);
  FRepsModel->Refresh();
  UpdateSB();
}

void TMDIQuandelQuery::ActBaseReindexExecute()
{
  TRun run(*this);
  if (!run.Started())
    return;
  FRules->SetFolders(QueryFolders());
  if (!FRules->Reindex(run.Feedback()))
    ShowErrorMsg(FRules->LastError(), "Error");
}

void TMDIQuandelQuery::ActBaseLoginExecute()
{
  // Shows the image file chosen through the context open dialog in img1.
  if (WindowServices().damDialogs && WindowServices().damDialogs->OpenDMatrix.Execute())
    img1->setPixmap(QPixmap(WindowServices().damDialogs->OpenDMatrix.FileName));
}

void TMDIQuandelQuery::ActShowOntologyExecute()
{
  // Unlike the rules editor, this launch does not wait for the program to exit.
  RunSilverlightApp(QDir(QCoreApplication::applicationDirPath()).filePath("GraphEditor.xap"));
}

// Returns null while a run is under way or before any context is loaded. Otherwise it creates a
// new lattice window, names it after this one and gives it the initial context.
TMDIIndepFCALattice *TMDIQuandelQuery::ActLatNewWinExecute()
{
  if (FRunning || !FLattice->ReadyInitCon())
    return nullptr;
  auto *window = CreateChild<TMDIIndepFCALattice>();
  window->Rename("Lattice for query \"" + windowTitle() + "\"");
  window->SetContext(FLattice->InitialContext());
  return window;
}
