/*
 * Supports the lattice window tests with sample contexts in CXT and CSV text and three small test
 * doubles. One double records host calls while passing them on to the main window. Another answers
 * script choices from a queue, and the third cancels a run at its first poll. TLatticeWindowTests
 * makes a fresh fixture for each test in Init, then either starts the program or builds a
 * standalone host. Cleanup frees both and then checks that no stale diagram picture was drawn. The
 * helpers queue file names and dialog answers in the fixture before triggering the window action
 * that will ask for them.
 */
#include "LatticeWindowTests.h"

#include "core/KXBigFCA.h"
#include "core/KXUtils.h"
#include "diagram/KXFCALatDraw.h"
#include "scripting/FormScriptSelect.h"
#include "services/FormLogs.h"
#include "services/FormReport.h"
#include "services/KXLogs.h"
#include "windows/FormIndepLattice.h"
#include "windows/FormMain.h"
#include "windows/FormSolverParams.h"
#include "windows/LatticeDiagram.h"
#include "windows/LatticeModels.h"
#include "windows/WindowServices.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTabWidget>
#include <QTextEdit>
#include <QTreeView>
#include <QtTest>
#include <Qsci/qsciscintilla.h>

#include <cmath>

// CXT layout: "B", a blank line, the object count, the attribute count, a blank line, the object
// names, the attribute names, then one row per object with X marking incidence.
const char *const SmallCXT = "B\n\n4\n3\n\no1\no2\no3\no4\na\nb\nc\nXX.\nX.X\n.XX\nX..\n";
const char *const ImplCXT = "B\n\n2\n2\n\no1\no2\na\nb\nXX\n.X\n";
const char *const SmallCSV = ";a;b;c\no1;1;1;0\no2;1;0;1\no3;0;1;1\no4;1;0;0\n";

QByteArray WideCXT()
{
  // 15 objects and 20 attributes: a1..a15 followed by b1..b5.
  QByteArray text = "B\n\n15\n20\n\n";
  for (int i = 1; i <= 15; ++i)
    text += "o" + QByteArray::number(i) + "\n";
  for (int i = 1; i <= 15; ++i)
    text += "a" + QByteArray::number(i) + "\n";
  for (int j = 1; j <= 5; ++j)
    text += "b" + QByteArray::number(j) + "\n";
  for (int i = 0; i < 15; ++i) {
    QByteArray row(20, '.');
    row[i] = 'X';
    // Row i sets its own column i and shared column 15 + i/3, so objects 0-2 share b1 and 12-14
    // share b5. For example, i = 7 sets column 17, which is b3.
    row[15 + i / 3] = 'X';
    text += row + "\n";
  }
  return text;
}

TRecordingHost::TRecordingHost(TFrmMain &AMain) : FMain(AMain)
{
  // Takes the main host slot for its lifetime. The destructor puts the main window back rather
  // than any earlier host.
  Services().MainHost = this;
}

TRecordingHost::~TRecordingHost()
{
  Services().MainHost = &FMain;
}

QMdiArea *TRecordingHost::ChildArea()
{
  return FMain.ChildArea();
}

QMenuBar *TRecordingHost::MainMenuBar()
{
  return FMain.MainMenuBar();
}

void TRecordingHost::UpdateCopyPaste()
{
  FMain.UpdateCopyPaste();
}

void TRecordingHost::SetItemCountText(const QString &AText)
{
  // Each recorded call is logged and then forwarded, so the main window still shows it.
  Calls << "status " + AText;
  FMain.SetItemCountText(AText);
}

bool TRecordingHost::BeginProcess()
{
  Calls << "begin";
  return FMain.BeginProcess();
}

void TRecordingHost::DrawProgress(int ACurrent, int AMaximum)
{
  // Logged as, for example, "3 of 10".
  Calls << QStringLiteral("%1 of %2").arg(ACurrent).arg(AMaximum);
  FMain.DrawProgress(ACurrent, AMaximum);
}

void TRecordingHost::EndProcess()
{
  Calls << "end";
  FMain.EndProcess();
}

bool TRecordingHost::IsBusy() const
{
  return FMain.IsBusy();
}

TChildActivation *TRecordingHost::Activation()
{
  return FMain.Activation();
}

std::optional<int> TQueuedChooser::Choose(TScriptBase &, TScriptType AType, TDMDWSBase *)
{
  Kinds.push_back(AType);
  // The kind is recorded even when the queue is empty. An empty queue or a queued -1 gives
  // nullopt, which stands for the user cancelling.
  const int id = Ids.empty() ? -1 : Ids.front();
  if (!Ids.empty())
    Ids.pop_front();
  return id < 0 ? std::optional<int>() : std::optional<int>(id);
}

void TQueuedChooser::LoadIntoEditor(int AId)
{
  // Loads through a fresh TScriptChooser, so editor loading matches the real chooser.
  TScriptChooser().LoadIntoEditor(AId);
}

void TStopAtOnce::RunPoll(IScriptRun &AModule)
{
  ++Polls;
  if (AtPoll)
    AtPoll();
  // Cancel follows AtPoll on every poll, so whatever AtPoll did happens before the run stops.
  AModule.Feedback().Cancel();
}

void TLatticeWindowTests::InitTestCase()
{
  // Initialization must succeed, and the stale-picture check stays on for the whole class.
  QVERIFY(KXUtilsInitialize());
  TLatticeDrawer::SetStaleCheck(true);
}

void TLatticeWindowTests::CleanupTestCase()
{
  TLatticeDrawer::SetStaleCheck(false);
}

void TLatticeWindowTests::Init()
{
  // A new fixture for each test. FPrompts and FDialogs point into it and stay valid only until
  // Cleanup resets it.
  FFixture = std::make_unique<TWindowFixture>();
  FPrompts = &FFixture->Prompts();
  FDialogs = &FFixture->Dialogs();
  if (FWithProgram)
    FFixture->StartProgram();
  else
    FHost = std::make_unique<TStandaloneHost>();
}

void TLatticeWindowTests::Cleanup()
{
  // The host goes before the fixture because its services override sits over the fixture's.
  FHost.reset();
  FFixture.reset();
  // The count is read and the check re-armed before QCOMPARE, which returns on failure and would
  // skip any later line.
  const int stale = TLatticeDrawer::StalePictures();
  TLatticeDrawer::SetStaleCheck(true);
  QCOMPARE(stale, 0);
}

QMainWindow &TLatticeWindowTests::Frame()
{
  if (FHost)
    return FHost->Frame();
  return Main();
}

QString TLatticeWindowTests::WriteFile(const QString &AName, const char *AText)
{
  const QString path = FDir.filePath(AName);
  QFile file(path);
  // Returns an empty path only when the file cannot be opened. The write itself is not checked.
  if (!file.open(QIODevice::WriteOnly))
    return {};
  file.write(AText);
  return path;
}

TMDIIndepFCALattice *TLatticeWindowTests::NewWindow()
{
  if (FHost)
    return CreateChild<TMDIIndepFCALattice>();
  // With the program, the window comes from the main window's action and is taken as the active
  // child. qobject_cast gives null if that child is not a lattice window.
  Main().Action("ActIndepLattice")->trigger();
  return qobject_cast<TMDIIndepFCALattice *>(Main().ActiveChild());
}

TMDIIndepFCALattice *TLatticeWindowTests::OpenedWindow(const QString &APath, int AFilterIndex)
{
  TMDIIndepFCALattice *window = NewWindow();
  if (!window)
    return nullptr;
  // The filter index and the queued path must be set before the trigger, because the Open action
  // reads both from the dialog queue at once.
  WindowServices().damDialogs->OpenDMatrix.FilterIndex = AFilterIndex;
  FDialogs->Files.push_back(APath);
  window->Action("ActOpen")->trigger();
  return window;
}

TMDIIndepFCALattice *TLatticeWindowTests::SmallDiagramMaximized()
{
  TMDIIndepFCALattice *window = OpenedWindow(WriteFile("small.cxt", SmallCXT));
  if (!window)
    return nullptr;
  // The frame is resized before maximizing so the child fills the large area. Page 1 holds the
  // diagram, and processEvents lets layout and painting run.
  Frame().resize(1600, 1000);
  window->SubWindow()->showMaximized();
  window->PagesConMain->setCurrentIndex(1);
  QApplication::processEvents();
  return window;
}

void TLatticeWindowTests::AnswerParams(int ACount, bool AIndices, bool AToFile)
{
  // Captures by value because the lambda runs later, when the dialog is executed. Parameters are
  // filled by position: 0 is the count, 1 the indices flag, 2 the to-file flag.
  FDialogs->PushResult(QDialog::Accepted, [=](QDialog &ADialog) {
    auto &params = dynamic_cast<TFrmSolverParams &>(ADialog);
    params.GetParams<TSPIntParam>(0).SetValue(ACount);
    params.GetParams<TSPCheckParam>(1).SetValue(AIndices);
    params.GetParams<TSPCheckParam>(2).SetValue(AToFile);
  });
}

QsciScintilla *TLatticeWindowTests::ResultEditor(TMDIIndepFCALattice &AWindow, int AIndex)
{
  return qobject_cast<QsciScintilla *>(AWindow.PagesConMain->widget(AIndex));
}

QString TLatticeWindowTests::ReportText(TMDIReport &AReport)
{
  return AReport.GetEditor()->toPlainText();
}

int TLatticeWindowTests::QueueScript(TQueuedChooser &AChooser, TScriptType AType, const QString &ACaption,
                                     const QString &AText)
{
  TSQLScript script;
  script.SType = AType;
  script.Caption = ACaption;
  script.Script = AText;
  // The store's id is narrowed to int, queued, and the chooser is installed again on every call.
  const int id = int(ScriptServices().ScriptDB->AddSQLScript(script));
  AChooser.Ids.push_back(id);
  ScriptServices().ScriptDB->SetChooser(&AChooser);
  return id;
}

QString TLatticeWindowTests::LastLogLine()
{
  // trimmed drops trailing newlines, so the last section is the last non-empty log line.
  const QString text = Services().LogManager->FrmLog()->RVViewLog()->toPlainText().trimmed();
  return text.section('\n', -1);
}

void TLatticeWindowTests::VerifyNoStaleConcepts(TMDIIndepFCALattice &AWindow)
{
  const TKXLattice &lat = AWindow.Lattice();
  // Every view must agree with the lattice's vertex count, and every stored index must stay below
  // it.
  QCOMPARE(AWindow.Models().Concepts->rowCount(), lat.VertexCount());
  QCOMPARE(AWindow.LatDrawer().ConceptCount(), lat.VertexCount());
  QVERIFY(AWindow.LatDrawer().SelectedVertex() < lat.VertexCount());
  QVERIFY(AWindow.LatDrawer().ReperVertex() < lat.VertexCount());
  QVERIFY(AWindow.Diagram().NodeUnderMouse() < lat.VertexCount());
  for (int row = 0; row < AWindow.Models().Concepts->rowCount(); ++row) {
    const int32_t index = AWindow.Models().Concepts->ConceptIndex(row);
    QVERIFY(index >= 0 && index < lat.VertexCount());
  }
  for (QListWidget *list : {AWindow.HeaderParents, AWindow.HeaderChildren})
    for (int i = 0; i < list->count(); ++i)
      QVERIFY(NeighbourConcept(lat, list->item(i)->text()) >= 0);
  // With no concept selected, every detail panel must be empty.
  if (!AWindow.LatDrawer().SelectedConcept()) {
    QCOMPARE(AWindow.Models().NodeAttrs->rowCount() + AWindow.Models().NodeObjs->rowCount(), 0);
    QCOMPARE(AWindow.HeaderCurIntentNames->text() + AWindow.HeaderCurExtentNames->text(), QString());
    QCOMPARE(AWindow.HeaderParents->count() + AWindow.HeaderChildren->count(), 0);
  }
}

QPoint TLatticeWindowTests::NodeCentre(TMDIIndepFCALattice &AWindow, int AIndex)
{
  const TLatticeDrawOpts &o = AWindow.LatDrawer().DrawOptions;
  const TKXConcept &c = *AWindow.Lattice().Concepts[size_t(AIndex)];
  // Concept coordinates are turned into client pixels through the draw options and rounded to the
  // nearest pixel.
  return QPoint(int(std::lround(o.PixelXFromCoordXF(c.x))), int(std::lround(o.PixelYFromCoordYF(c.y))));
}

void TLatticeWindowTests::StopOnFirstProgress(TMDIIndepFCALattice &AWindow, bool AByEsc, bool &AAsked)
{
  // A zero-delay timer fires when the build first lets events through. QVERIFY failing inside the
  // lambda only leaves the lambda. AAsked is captured by reference and must outlive the timer.
  QTimer::singleShot(0, &AWindow, [&AWindow, AByEsc, &AAsked, this] {
    QVERIFY(AWindow.IsBuilding());
    if (AByEsc)
      QTest::keyClick(AWindow.VTAttrs, Qt::Key_Escape);
    else {
      auto *stop = Main().findChild<QPushButton *>("BtnStopBuild");
      QVERIFY(stop);
      QVERIFY(!stop->isHidden());
      QTest::mouseClick(stop, Qt::LeftButton);
    }
    AAsked = true;
  });
}
