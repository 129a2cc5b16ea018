#include "services/AppServices.h"
#include "WindowFixture_support.h"
#include "common/TestHome.h"
#include "components/KXDrawBox.h"
#include "core/KXBigFCA.h"
#include "core/KXUtils.h"
#include "platform/PropertyInspector.h"
#include "platform/QueuedPrompts.h"
#include "platform/SqliteDb.h"
#include "scripting/FormDWSEditor.h"
#include "scripting/FormScriptSelect.h"
#include "scripting/KXDWSBase.h"
#include "scripting/KXScriptBase.h"
#include "scripting/ScriptServices.h"
#include "services/FormLogs.h"
#include "services/KXLogs.h"
#include "services/FormReport.h"
#include "windows/FormIndepLattice.h"
#include "windows/FormMain.h"
#include "windows/FormSolverParams.h"
#include "diagram/KXFCALatDraw.h"
#include "windows/LatticeDiagram.h"
#include "windows/LatticeModels.h"
#include "windows/Program.h"
#include "windows/WindowServices.h"
#include "windows/damDialogs.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTabBar>
#include <QTextTable>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>
#include <QCursor>
#include <QPainter>
#include <QtTest>
#include <Qsci/qsciscintilla.h>

#include <memory>

namespace {

//    a b c
// o1 X X .
// o2 X . X
// o3 . X X
// o4 X . .
// Concepts: {}, a, b, c, ab, ac, bc, abc.
// 15 objects each with an attribute of its own and one of five shared by three: 22 concepts, the
// 15 single objects on the second level below the top.
QByteArray WideCXT()
{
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
    row[15 + i / 3] = 'X';
    text += row + "\n";
  }
  return text;
}

const char *const SmallCXT = "B\n\n4\n3\n\no1\no2\no3\no4\na\nb\nc\nXX.\nX.X\n.XX\nX..\n";
// Both objects have b, and a brings b.
const char *const ImplCXT = "B\n\n2\n2\n\no1\no2\na\nb\nXX\n.X\n";
const char *const SmallCSV = ";a;b;c\no1;1;1;0\no2;1;0;1\no3;0;1;1\no4;1;0;0\n";

// Passes everything on to the main window and writes down the progress and status texts.
class TRecordingHost final : public IMainHost {
public:
  explicit TRecordingHost(TFrmMain &AMain) : FMain(AMain) { Services().MainHost = this; }
  ~TRecordingHost() override { Services().MainHost = &FMain; }

  QStringList Calls;

  QMdiArea *ChildArea() override { return FMain.ChildArea(); }
  QMenuBar *MainMenuBar() override { return FMain.MainMenuBar(); }
  void UpdateCopyPaste() override { FMain.UpdateCopyPaste(); }
  void SetItemCountText(const QString &AText) override
  {
    Calls << "status " + AText;
    FMain.SetItemCountText(AText);
  }
  bool BeginProcess() override
  {
    Calls << "begin";
    return FMain.BeginProcess();
  }
  void DrawProgress(int ACurrent, int AMaximum) override
  {
    Calls << QStringLiteral("%1 of %2").arg(ACurrent).arg(AMaximum);
    FMain.DrawProgress(ACurrent, AMaximum);
  }
  void EndProcess() override
  {
    Calls << "end";
    FMain.EndProcess();
  }
  bool IsBusy() const override { return FMain.IsBusy(); }
  TChildActivation *Activation() override { return FMain.Activation(); }

private:
  TFrmMain &FMain;
};

// Chooses the queued ids instead of showing the selection dialog; loads like the real chooser.
class TQueuedChooser final : public IScriptChooser {
public:
  std::deque<int> Ids; // -1: the user cancelled
  std::vector<TScriptType> Kinds;
  std::optional<int> Choose(TScriptBase &, TScriptType AType, TDMDWSBase *) override
  {
    Kinds.push_back(AType);
    const int id = Ids.empty() ? -1 : Ids.front();
    if (!Ids.empty())
      Ids.pop_front();
    return id < 0 ? std::optional<int>() : std::optional<int>(id);
  }
  void LoadIntoEditor(int AId) override { TScriptChooser().LoadIntoEditor(AId); }
};

// Stops every run at its first poll, after AtPoll (when set) acted as the user meanwhile.
class TStopAtOnce final : public IScriptRunMonitor {
public:
  std::function<void()> AtPoll;
  int Polls = 0;
  void RunStarted(IScriptRun &) override {}
  void RunPoll(IScriptRun &AModule) override
  {
    ++Polls;
    if (AtPoll)
      AtPoll();
    AModule.Abort();
  }
  void RunEnded(IScriptRun &) override {}
};

} // namespace

class TFormIndepLatticeTest : public QObject {
  Q_OBJECT

private:
  TTestHome FHome;
  QTemporaryDir FDir;
  std::unique_ptr<TWindowFixture> FFixture;
  TQueuedPrompts *FPrompts = nullptr;
  TQueuedDialogs *FDialogs = nullptr;

  TFrmMain &Main() { return FFixture->Main(); }

  QString WriteFile(const QString &AName, const char *AText)
  {
    const QString path = FDir.filePath(AName);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
      return {};
    file.write(AText);
    return path;
  }

  // A new lattice window made through the main window's "Local artifacts".
  TMDIIndepFCALattice *NewWindow()
  {
    Main().Action("ActIndepLattice")->trigger();
    return qobject_cast<TMDIIndepFCALattice *>(Main().ActiveChild());
  }

  TMDIIndepFCALattice *OpenedWindow(const QString &APath, int AFilterIndex = 1)
  {
    TMDIIndepFCALattice *window = NewWindow();
    if (!window)
      return nullptr;
    WindowServices().damDialogs->OpenDMatrix.FilterIndex = AFilterIndex;
    FDialogs->Files.push_back(APath);
    window->Action("ActOpen")->trigger();
    return window;
  }

  // The small context's window maximized in a large main window, its line diagram shown.
  TMDIIndepFCALattice *SmallDiagramMaximized()
  {
    TMDIIndepFCALattice *window = OpenedWindow(WriteFile("small.cxt", SmallCXT));
    if (!window)
      return nullptr;
    Main().resize(1600, 1000);
    window->SubWindow()->showMaximized();
    window->PagesConMain->setCurrentIndex(1);
    QApplication::processEvents();
    return window;
  }

  // The next parameters dialog is filled in with these values (by position) and accepted.
  void AnswerParams(int ACount, bool AIndices, bool AToFile)
  {
    FDialogs->PushResult(QDialog::Accepted, [=](QDialog &ADialog) {
      auto &params = dynamic_cast<TFrmSolverParams &>(ADialog);
      params.GetParams<TSPIntParam>(0).SetValue(ACount);
      params.GetParams<TSPCheckParam>(1).SetValue(AIndices);
      params.GetParams<TSPCheckParam>(2).SetValue(AToFile);
    });
  }

  QsciScintilla *ResultEditor(TMDIIndepFCALattice &AWindow, int AIndex)
  {
    return qobject_cast<QsciScintilla *>(AWindow.PagesConMain->widget(AIndex));
  }

  QString ReportText(TMDIReport &AReport) { return AReport.GetEditor()->toPlainText(); }

  // Stores a script of kind AType and queues it as the next choice; the store then uses AChooser.
  int QueueScript(TQueuedChooser &AChooser, TScriptType AType, const QString &ACaption, const QString &AText)
  {
    TSQLScript script;
    script.SType = AType;
    script.Caption = ACaption;
    script.Script = AText;
    const int id = int(ScriptServices().ScriptDB->AddSQLScript(script));
    AChooser.Ids.push_back(id);
    ScriptServices().ScriptDB->SetChooser(&AChooser);
    return id;
  }

  QString LastLogLine()
  {
    const QString text = Services().LogManager->FrmLog()->RVViewLog()->toPlainText().trimmed();
    return text.section('\n', -1);
  }

  // Every list, the drawer and the panels show the lattice as it is now.
  void VerifyNoStaleConcepts(TMDIIndepFCALattice &AWindow)
  {
    const TKXLattice &lat = AWindow.Lattice();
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
    if (!AWindow.LatDrawer().SelectedConcept()) {
      QCOMPARE(AWindow.Models().NodeAttrs->rowCount() + AWindow.Models().NodeObjs->rowCount(), 0);
      QCOMPARE(AWindow.HeaderCurIntentNames->text() + AWindow.HeaderCurExtentNames->text(), QString());
      QCOMPARE(AWindow.HeaderParents->count() + AWindow.HeaderChildren->count(), 0);
    }
  }

  // The pixel at the centre of concept AIndex's node in the diagram's client area.
  QPoint NodeCentre(TMDIIndepFCALattice &AWindow, int AIndex)
  {
    const TLatticeDrawOpts &o = AWindow.LatDrawer().DrawOptions;
    const TKXConcept &c = *AWindow.Lattice().Concepts[size_t(AIndex)];
    return QPoint(int(std::lround(o.PixelXFromCoordXF(c.x))), int(std::lround(o.PixelYFromCoordYF(c.y))));
  }

private slots:
  void initTestCase()
  {
    QVERIFY(KXUtilsInitialize());
    // Every paint of every window checks that the cached diagram is not stale.
    TLatticeDrawer::SetStaleCheck(true);
  }

  void cleanupTestCase() { TLatticeDrawer::SetStaleCheck(false); }

  void init()
  {
    FFixture = std::make_unique<TWindowFixture>();
    FPrompts = &FFixture->Prompts();
    FDialogs = &FFixture->Dialogs();
    FFixture->StartProgram();
  }

  void cleanup()
  {
    FFixture.reset();
    const int stale = TLatticeDrawer::StalePictures();
    TLatticeDrawer::SetStaleCheck(true);
    QCOMPARE(stale, 0);
  }

  void windowParts()
  {
    TMDIIndepFCALattice *window = NewWindow();
    QVERIFY(window);
    QCOMPARE(window->windowTitle(), QString("FCA Lattice"));
    QCOMPARE(window->PagesConMain->count(), 3);
    QCOMPARE(window->PagesConMain->tabText(0), QString("Context"));
    QCOMPARE(window->PagesConMain->tabText(1), QString("Line Diagram"));
    QCOMPARE(window->PagesConMain->tabText(2), QString("Concepts"));
    QCOMPARE(window->PagesConMain->currentIndex(), 2);
    QCOMPARE(window->MainMenuItem()->title(), QString("Concept lattice"));
    QVERIFY(window->IsMenuMerged());
    QCOMPARE(window->Action("ActOpen")->text(), QString("Open Context ..."));
    QCOMPARE(window->Action("ActOpen")->toolTip(), QString("Open Context from File ..."));
    // Scripts and saving wait for a lattice.
    for (const char *name : {"ActCCInds", "ActRedrawByScript", "ActSaveLat", "ActConceptsProp"})
      QVERIFY2(!window->Action(name)->isEnabled(), name);
    for (const char *name : {"ActAssRules", "ActImplBasisAppr", "ActConRepAsMat", "ActConRepAsXML",
                             "ActLatRepAsXML", "ActLatRepAsPictVector", "ActSynEdRepAsText"})
      QVERIFY2(window->Action(name)->isEnabled(), name);
    QCOMPARE(window->CBScale->currentText(), QString("100"));
    QCOMPARE(window->CBElemScale->currentText(), QString("100"));
    // The inspector starts from the drawer's options.
    QCOMPARE(window->InspLattice->ItemByName("IILat_SpinMaxX")->AsFloat(),
             double(window->LatDrawer().DrawOptions.FMaxCoords.X));
    QCOMPARE(window->InspLattice->ItemByName("IILat_ComboAttrs")->ItemIndex(),
             int(window->LatDrawer().DrawOptions.FNormalNodeAttrsRepr));
    QVERIFY(window->StatusText().endsWith("Concepts - 0"));
    // The page in pixels is known from the start, so the diagram scrolls.
    const TLatticeDrawOpts &o = window->LatDrawer().DrawOptions;
    QCOMPARE(window->PB->Size(), QSize(o.FMaxPixels.X, o.FMaxPixels.Y));
    QVERIFY(o.FMaxPixels.X > 190 && o.FMaxPixels.Y > 277);
  }

  void openContext_data()
  {
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("filterIndex");
    QTest::newRow("CXT") << "small.cxt" << QByteArray(SmallCXT) << 1;
    // The filter decides the reader, not the extension.
    QTest::newRow("CSV named .cxt") << "small-csv.cxt" << QByteArray(SmallCSV) << 2;
    QTest::newRow("CXT named .csv") << "small-cxt.csv" << QByteArray(SmallCXT) << 1;
    // The content decides when the file starts as CXT, whatever the filter says.
    QTest::newRow("CXT with the CSV filter") << "small.cxt" << QByteArray(SmallCXT) << 2;
  }

  void openContext()
  {
    QFETCH(QString, fileName);
    QFETCH(QByteArray, text);
    QFETCH(int, filterIndex);
    const QString path = WriteFile(fileName, text.constData());
    TMDIIndepFCALattice *window = OpenedWindow(path, filterIndex);
    QVERIFY(window);
    QCOMPARE(FPrompts->Asked().size(), size_t(0));
    QCOMPARE(window->Lattice().VertexCount(), 8);
    QCOMPARE(window->Models().Concepts->rowCount(), 8);
    QCOMPARE(window->Models().Attrs->rowCount(), 3);
    QCOMPARE(window->Models().Objs->rowCount(), 4);
    QCOMPARE(window->Models().Grid->rowCount(), 4);
    QCOMPARE(window->Models().Grid->columnCount(), 3);
    const QString caption = "FCA Lattice from \"" + path + "\"";
    QCOMPARE(window->windowTitle(), caption);
    QCOMPARE(LastLogLine().section(' ', 2), "Lattice \"" + caption + "\" loads context from " + path);
    QCOMPARE(window->StatusText(),
             QString("Objects - 4 (Selected - 4), Attributes - 3 (Selected - 3), Concepts - 8"));
    QVERIFY(!window->IsBuilding());
    QVERIFY(!Main().IsBusy());
    QCOMPARE(Main().TaskbarProgress().ProgressValue(), 0);
    VerifyNoStaleConcepts(*window);

    // A second file into the same window: the lattice of the new context, nothing of the old.
    window->LatDrawer().SetSelectedVertex(3);
    const QString other = WriteFile("other.cxt", "B\n\n2\n2\n\np\nq\nx\ny\nX.\n.X\n");
    WindowServices().damDialogs->OpenDMatrix.FilterIndex = 1;
    FDialogs->Files.push_back(other);
    window->Action("ActOpen")->trigger();
    QCOMPARE(window->Lattice().VertexCount(), 4);
    QCOMPARE(window->Models().Attrs->rowCount(), 2);
    QCOMPARE(window->LatDrawer().SelectedVertex(), -1);
    QCOMPARE(window->windowTitle(), "FCA Lattice from \"" + other + "\"");
    VerifyNoStaleConcepts(*window);
  }

  // Between steps 1 and 3 the bar follows the walk: concepts walked of those found so far.
  void openReportsProgressAtSteps1346()
  {
    TMDIIndepFCALattice *window = NewWindow();
    QVERIFY(window);
    TRecordingHost host(Main());
    WindowServices().damDialogs->OpenDMatrix.FilterIndex = 1;
    FDialogs->Files.push_back(WriteFile("small.cxt", SmallCXT));
    window->Action("ActOpen")->trigger();
    QCOMPARE(
        host.Calls,
        (QStringList{"begin", "1 of 6", "status Concepts found - 8", "10000 of 10000", "3 of 6", "4 of 6",
                     "status Objects - 4 (Selected - 4), Attributes - 3 (Selected - 3), Concepts - 8",
                     "6 of 6", "end"}));
  }

  void cancelledOrFailedOpenChangesNothing()
  {
    const QString path = WriteFile("small.cxt", SmallCXT);
    TMDIIndepFCALattice *window = OpenedWindow(path);
    QVERIFY(window);
    const QString caption = window->windowTitle();
    FDialogs->Files.push_back(QString()); // cancel
    window->Action("ActOpen")->trigger();
    QCOMPARE(window->windowTitle(), caption);
    FDialogs->Files.push_back(FDir.filePath("missing.cxt"));
    window->Action("ActOpen")->trigger();
    QCOMPARE(window->windowTitle(), caption);
    QCOMPARE(FPrompts->Asked().size(), size_t(1));
    QVERIFY(FPrompts->Asked()[0].Instruction.contains("missing.cxt"));
    QCOMPARE(window->Lattice().VertexCount(), 8);
    QVERIFY(!Main().IsBusy());
    VerifyNoStaleConcepts(*window);
  }

  void checkBoxesRebuildTheSubContext()
  {
    TMDIIndepFCALattice *window = OpenedWindow(WriteFile("small.cxt", SmallCXT));
    QVERIFY(window);
    window->PagesConMain->setCurrentIndex(1);
    // A concept selected and marked before the change must be forgotten with the old lattice.
    window->LatDrawer().SetSelectedVertex(7);
    window->LatDrawer().SetReperVertex(6);
    window->ViewCurrentConcept();
    QVERIFY(window->Models().NodeAttrs->rowCount() > 0);

    TInitialElementsModel &attrs = *window->Models().Attrs;
    QVERIFY(attrs.setData(attrs.index(2, 0), Qt::Unchecked, Qt::CheckStateRole));
    QCOMPARE(window->Lattice().VertexCount(), 4);
    QCOMPARE(window->LatDrawer().SelectedVertex(), -1);
    QCOMPARE(window->LatDrawer().ReperVertex(), -1);
    QCOMPARE(window->Models().Grid->columnCount(), 2);
    QCOMPARE(window->StatusText(),
             QString("Objects - 4 (Selected - 4), Attributes - 3 (Selected - 2), Concepts - 4"));
    VerifyNoStaleConcepts(*window);

    // The actions on selected rows do what clicking their boxes does.
    window->VTObjs->selectionModel()->select(window->Models().Objs->index(0, 0),
                                             QItemSelectionModel::Select | QItemSelectionModel::Rows);
    window->Action("ActObjsSelUnCheck")->trigger();
    QCOMPARE(window->Lattice().SubObjs(), (std::vector<int32_t>{1, 2, 3}));
    // Over {o2, o3, o4} x {a, b}: {}, a, b, ab.
    QCOMPARE(window->Lattice().VertexCount(), 4);
    QCOMPARE(window->Lattice().RootConcept()->ObjsCount(), 3);
    window->Action("ActObjsSelInvertCheck")->trigger();
    QCOMPARE(window->Lattice().SubObjs(), (std::vector<int32_t>{0, 1, 2, 3}));
    VerifyNoStaleConcepts(*window);

    // Unchecking everything leaves an empty selection, not a crash.
    window->VTAttrs->selectAll();
    window->Action("ActAttrsSeUnlCheck")->trigger();
    QVERIFY(window->StatusText().contains("Attributes - 3 (Selected - 0)"));
    VerifyNoStaleConcepts(*window);
  }

  void nothingActsOnTheWindowDuringABuild()
  {
    TMDIIndepFCALattice *window = NewWindow();
    QVERIFY(window);
    bool ran = false;
    bool closed = true;
    bool secondOpen = true;
    std::vector<int32_t> subAttrs;
    // Runs inside the build, when its progress lets events through.
    QTimer::singleShot(0, window, [&] {
      ran = true;
      QVERIFY(window->IsBuilding());
      closed = window->CloseWindow();
      secondOpen = window->OpenContext(WriteFile("other.cxt", SmallCXT), 1);
      TInitialElementsModel &attrs = *window->Models().Attrs;
      attrs.setData(attrs.index(0, 0), Qt::Unchecked, Qt::CheckStateRole);
      subAttrs = window->Lattice().SubAttrs();
      QTest::mouseClick(window->VTAttrs->viewport(), Qt::LeftButton);
      window->PBMouseDown(Qt::LeftButton, Qt::NoModifier, 10, 10);
    });
    WindowServices().damDialogs->OpenDMatrix.FilterIndex = 1;
    FDialogs->Files.push_back(WriteFile("small.cxt", SmallCXT));
    window->Action("ActOpen")->trigger();
    QVERIFY(ran);
    QVERIFY(!closed);
    QVERIFY(!secondOpen);
    QCOMPARE(subAttrs, (std::vector<int32_t>{0, 1, 2}));
    QVERIFY(window->Models().Attrs->IsChecked(0));
    QCOMPARE(window->Lattice().VertexCount(), 8);
    QCOMPARE(window->LatDrawer().SelectedVertex(), -1);
    QVERIFY(!window->IsBuilding());
    QPointer<TMDIIndepFCALattice> guard(window);
    QVERIFY(window->CloseWindow());
    QTRY_VERIFY(guard.isNull());
  }

  void aBuildStops_data()
  {
    QTest::addColumn<bool>("byEsc");
    QTest::newRow("Esc") << true;
    QTest::newRow("Stop button") << false;
  }

  void aBuildStops()
  {
    QFETCH(bool, byEsc);
    TMDIIndepFCALattice *window = NewWindow();
    QVERIFY(window);
    bool asked = false;
    // Runs when the build's first progress lets events through, before the walk starts.
    QTimer::singleShot(0, window, [&] {
      QVERIFY(window->IsBuilding());
      if (byEsc)
        QTest::keyClick(window->VTAttrs, Qt::Key_Escape);
      else {
        auto *stop = Main().findChild<QPushButton *>("BtnStopBuild");
        QVERIFY(stop);
        QVERIFY(!stop->isHidden());
        QTest::mouseClick(stop, Qt::LeftButton);
      }
      asked = true;
    });
    WindowServices().damDialogs->OpenDMatrix.FilterIndex = 1;
    FDialogs->Files.push_back(WriteFile("small.cxt", SmallCXT));
    window->Action("ActOpen")->trigger();
    QVERIFY(asked);
    QCOMPARE(window->Lattice().VertexCount(), 0);
    QVERIFY(LastLogLine().endsWith(": Stopped after 1 concept"));
    QVERIFY(FPrompts->Asked().empty());
    QVERIFY(!window->IsBuilding());
    QVERIFY(!Main().IsBusy());
    QVERIFY(!Main().findChild<QPushButton *>("BtnStopBuild"));
    VerifyNoStaleConcepts(*window);
    // The same window builds again.
    FDialogs->Files.push_back(WriteFile("other.cxt", SmallCXT));
    window->Action("ActOpen")->trigger();
    QCOMPARE(window->Lattice().VertexCount(), 8);
    VerifyNoStaleConcepts(*window);
  }

  void sublattices_data()
  {
    QTest::addColumn<bool>("with");
    QTest::addColumn<QList<int>>("selected");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("objects");
    QTest::addColumn<int>("attributes");
    QTest::newRow("with a") << true << QList<int>{0} << "Sublattice - Closure of {1,2,3}" << 3 << 3;
    QTest::newRow("with nothing: all objects")
        << true << QList<int>{} << "Sublattice - Closure of {1,2,3}" << 4 << 3;
    QTest::newRow("without a") << false << QList<int>{0} << "Sublattice - Negation of closure of {2,3}" << 1
                               << 2;
    QTest::newRow("without nothing: empty")
        << false << QList<int>{} << "Sublattice - Negation of closure of {}" << 0 << 0;
  }

  void sublattices()
  {
    QFETCH(bool, with);
    QFETCH(QList<int>, selected);
    QFETCH(QString, caption);
    QFETCH(int, objects);
    QFETCH(int, attributes);
    TMDIIndepFCALattice *window = OpenedWindow(WriteFile("small.cxt", SmallCXT));
    QVERIFY(window);
    for (int row : selected)
      window->VTAttrs->selectionModel()->select(window->Models().Attrs->index(row, 0),
                                                QItemSelectionModel::Select | QItemSelectionModel::Rows);
    window->Action(with ? "ActSimpleAttrsQuery" : "ActSimpleAttrsNonQuery")->trigger();
    auto *sub = qobject_cast<TMDIIndepFCALattice *>(Main().ActiveChild());
    QVERIFY(sub && sub != window);
    QCOMPARE(sub->windowTitle(), caption);
    QCOMPARE(sub->Lattice().InitialContext().ObjsCount(), objects);
    QCOMPARE(sub->Lattice().InitialContext().AttrsCount(), attributes);
    QCOMPARE(sub->Models().Concepts->rowCount(), sub->Lattice().VertexCount());
    QCOMPARE(LastLogLine().section(' ', 2), "Lattice \"" + caption + "\" takes new context");
    // The new window holds a copy: it outlives the window it came from.
    const int concepts = sub->Lattice().VertexCount();
    QPointer<TMDIIndepFCALattice> source(window);
    QVERIFY(window->CloseWindow());
    QTRY_VERIFY(source.isNull());
    QCOMPARE(sub->Lattice().InitialContext().ObjsCount(), objects);
    QCOMPARE(sub->Lattice().VertexCount(), concepts);
  }

  void sublatticeOfNoObjectsIsRefused()
  {
    // No object has all three attributes.
    TMDIIndepFCALattice *window = OpenedWindow(WriteFile("small.cxt", SmallCXT));
    QVERIFY(window);
    window->VTAttrs->selectAll();
    const int children = Main().ChildArea()->subWindowList().size();
    window->Action("ActSimpleAttrsQuery")->trigger();
    QCOMPARE(Main().ChildArea()->subWindowList().size(), children);
    QCOMPARE(FPrompts->Asked().size(), size_t(1));
    QCOMPARE(FPrompts->Asked()[0].Instruction, QString("Empty set of objects with attributes {1,2,3}"));
  }

  void conceptNumbersAreNeverCut()
  {
    TMDIIndepFCALattice *window = NewWindow();
    QVERIFY(window);
    QFont large = window->VTConcepts->font();
    large.setPixelSize(60);
    window->VTConcepts->setFont(large);
    TKXContext con;
    con.GenerateStdObjsAttrs(6, 6);
    for (int32_t i = 0; i < 6; ++i)
      for (int32_t j = 0; j < 6; ++j)
        con.SetElem(i, j, i != j);
    window->SetContext(con);
    const int concepts = window->VTConcepts->model()->rowCount();
    QCOMPARE(concepts, 64);
    QVERIFY(window->VTConcepts->columnWidth(0) >
            window->VTConcepts->fontMetrics().horizontalAdvance(QString::number(concepts)));
  }

  void newContextThroughTheParametersDialog()
  {
    TMDIIndepFCALattice *window = NewWindow();
    QVERIFY(window);
    FDialogs->PushResult(QDialog::Rejected);
    window->Action("ActNewContext")->trigger();
    QCOMPARE(window->windowTitle(), QString("FCA Lattice"));
    // The editor's limits hold here too: too large a context is refused before anything is made.
    FDialogs->PushResult(QDialog::Accepted, [](QDialog &ADialog) {
      dynamic_cast<TFrmSolverParams &>(ADialog).GetParams<TSPIntParam>(0).SetValue(50000000);
    });
    window->Action("ActNewContext")->trigger();
    QCOMPARE(window->windowTitle(), QString("FCA Lattice"));
    QCOMPARE(FPrompts->Asked().size(), size_t(1));
    QCOMPARE(FPrompts->Asked().back().Instruction,
             QString("The context is too large or has a negative size"));
    FDialogs->PushResult(QDialog::Accepted);
    window->Action("ActNewContext")->trigger();
    QCOMPARE(window->windowTitle(), QString("FCA Lattice from handmade context(10 x 10)"));
    QCOMPARE(window->Lattice().InitialContext().ObjsCount(), 10);
    QCOMPARE(window->Lattice().InitialContext().AttrsCount(), 10);
    QVERIFY(window->Lattice().VertexCount() >= 1);
    QCOMPARE(window->PagesConMain->currentIndex(), 0);
    QCOMPARE(LastLogLine().section(' ', 2),
             QString("Lattice \"FCA Lattice from handmade context(10 x 10)\" generate initial context"));
    VerifyNoStaleConcepts(*window);

    // A file opened into it names the window after the file.
    const QString path = WriteFile("small.cxt", SmallCXT);
    WindowServices().damDialogs->OpenDMatrix.FilterIndex = 1;
    FDialogs->Files.push_back(path);
    window->Action("ActOpen")->trigger();
    QCOMPARE(window->windowTitle(), "FCA Lattice from \"" + path + "\"");
  }

  void saveContextWritesTheInitialContext()
  {
    TMDIIndepFCALattice *window = OpenedWindow(WriteFile("small.cxt", SmallCXT));
    QVERIFY(window);
    window->VTAttrs->selectionModel()->select(window->Models().Attrs->index(0, 0),
                                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
    window->Action("ActAttrsSeUnlCheck")->trigger();
    const QString saved = FDir.filePath("saved.cxt");
    FDialogs->Files.push_back(saved);
    window->Action("ActSave")->trigger();
    TKXContext back;
    QVERIFY(back.LoadFromCXT(saved.toStdString()));
    QCOMPARE(back.AttrsCount(), 3);
    QCOMPARE(back.ObjsCount(), 4);
    QVERIFY(back.GetElem(2, 2));
  }

  void scaleBoxes_data()
  {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("scale");
    QTest::addColumn<QString>("shown");
    QTest::newRow("150") << "150" << 1.5 << "150.000%";
    QTest::newRow("above 400 keeps") << "450" << 1.0 << "100.000%";
    QTest::newRow("remark ignored") << "200 (large)" << 2.0 << "200.000%";
    QTest::newRow("not a number keeps") << "big" << 1.0 << "100.000%";
  }

  void scaleBoxes()
  {
    QFETCH(QString, typed);
    QFETCH(double, scale);
    QFETCH(QString, shown);
    QLocale::setDefault(QLocale::c());
    TMDIIndepFCALattice *window = OpenedWindow(WriteFile("small.cxt", SmallCXT));
    QVERIFY(window);
    QLineEdit *edit = window->CBScale->lineEdit();
    edit->setText(typed);
    // Typing alone changes nothing; the entry counts once committed.
    QCOMPARE(window->LatDrawer().DrawOptions.FScale, 1.0f);
    emit edit->editingFinished();
    QCOMPARE(double(window->LatDrawer().DrawOptions.FScale), scale);
    QCOMPARE(window->CBScale->currentText(), shown);
    QCOMPARE(window->PB->HSize(), window->LatDrawer().DrawOptions.FMaxPixels.X);
  }

  void elementScaleAndZoomBounds()
  {
    TMDIIndepFCALattice *window = OpenedWindow(WriteFile("small.cxt", SmallCXT));
    QVERIFY(window);
    QLineEdit *edit = window->CBElemScale->lineEdit();
    for (const char *typed : {"0", "600"}) {
      edit->setText(typed);
      emit edit->editingFinished();
      QCOMPARE(window->LatDrawer().DrawOptions.FElemScale, 1.0f);
      QCOMPARE(window->CBElemScale->currentText(), QString("100%"));
    }
    edit->setText("150");
    emit edit->editingFinished();
    QCOMPARE(window->LatDrawer().DrawOptions.FElemScale, 1.5f);
    QCOMPARE(window->CBElemScale->currentText(), QString("150%"));

    // The Scale box follows the zoom buttons.
    const auto shownScale = [window] {
      return QLocale().toString(double(window->LatDrawer().DrawOptions.FScale) * 100, 'f', 3) + "%";
    };
    const QString before = window->CBScale->currentText();
    window->Action("ActCoordsMinus")->trigger();
    QCOMPARE(window->CBScale->currentText(), shownScale());
    QVERIFY(window->CBScale->currentText() != before);
    for (int i = 0; i < 200; ++i)
      window->Action("ActCoordsPlus")->trigger();
    QVERIFY(window->LatDrawer().DrawOptions.FScale <= 20.0f);
    QVERIFY(window->LatDrawer().DrawOptions.FMaxPixels.X < 1000000);
    QCOMPARE(window->CBScale->currentText(), shownScale());
    for (int i = 0; i < 400; ++i)
      window->Action("ActCoordsMinus")->trigger();
    QVERIFY(window->LatDrawer().DrawOptions.FScale >= 0.01f);
    QVERIFY(window->LatDrawer().DrawOptions.FMaxPixels.X >= 1);
    QCOMPARE(window->CBScale->currentText(), shownScale());
    window->PagesConMain->setCurrentIndex(1);
    window->Action("ActCoordsWindow")->trigger();
    const TLatticeDrawOpts &o = window->LatDrawer().DrawOptions;
    QVERIFY(o.FMaxPixels.X <= window->PB->ClientWidth() + 1 &&
            o.FMaxPixels.Y <= window->PB->ClientHeight() + 1);
    QVERIFY(window->CBScale->currentText().endsWith('%'));
  }

  void diagramMouse()
  {
    TMDIIndepFCALattice *window = OpenedWindow(WriteFile("small.cxt", SmallCXT));
    QVERIFY(window);
    window->resize(900, 700);
    window->PagesConMain->setCurrentIndex(1);
    TLatticeDrawer &drawer = window->LatDrawer();
    const QPoint top = NodeCentre(*window, 0);
    QCOMPARE(drawer.VertexUnderMouse(top.x(), top.y()), 0);

    // Shift-click sets the filter and ideal without selecting; on empty space it removes it.
    window->PBMouseDown(Qt::LeftButton, Qt::ShiftModifier, top.x(), top.y());
    window->PBMouseUp();
    QCOMPARE(drawer.ReperVertex(), 0);
    QCOMPARE(drawer.SelectedVertex(), -1);
    window->PBMouseDown(Qt::LeftButton, Qt::ShiftModifier, 1, 1);
    window->PBMouseUp();
    QCOMPARE(drawer.ReperVertex(), -1);

    // A right press neither selects nor drags, but runs the edge timer until released.
    window->PBMouseDown(Qt::RightButton, Qt::NoModifier, top.x(), top.y());
    QVERIFY(window->PBTimer->isActive());
    QCOMPARE(drawer.SelectedVertex(), -1);
    window->PBMouseUp();
    QVERIFY(!window->PBTimer->isActive());
    // Its context menu takes the release; the timer stops all the same. A middle press pans instead.
    window->PBMouseDown(Qt::RightButton, Qt::NoModifier, top.x(), top.y());
    emit window->PB->customContextMenuRequested(top);
    window->PopupDiag->close();
    QVERIFY(!window->PBTimer->isActive());
    window->PBMouseDown(Qt::MiddleButton, Qt::NoModifier, top.x(), top.y());
    QVERIFY(!window->PBTimer->isActive());

    // A click selects and the panels follow.
    const QPoint bottom = NodeCentre(*window, 7);
    window->PBMouseDown(Qt::LeftButton, Qt::NoModifier, bottom.x(), bottom.y());
    window->PBMouseUp();
    QCOMPARE(drawer.SelectedVertex(), 7);
    QCOMPARE(window->Models().NodeAttrs->rowCount(), 3);
    QCOMPARE(window->HeaderCurIntent->text(), QString("Intent (3)"));
    QCOMPARE(window->HeaderParents->count(), 3);

    // The context menu names the action after what lies under the mouse.
    window->PBMouseMove(Qt::NoModifier, bottom.x(), bottom.y());
    window->PopupDiagPopup();
    QCOMPARE(window->Action("ActSetFilter")->iconText(), QString("Set Filter & Ideal"));
    window->Action("ActSetFilter")->trigger();
    QCOMPARE(drawer.ReperVertex(), 7);
    window->PBMouseMove(Qt::NoModifier, 1, 1);
    window->PopupDiagPopup();
    QCOMPARE(window->Action("ActSetFilter")->iconText(), QString("Remove Filter & Ideal"));

    // With hints on, the hint names the intent, an empty line, then the extent.
    window->InspLattice->ItemByName("IILat_CheckShowHints")->SetChecked(true);
    window->InspLatticeChange();
    window->PBMouseMove(Qt::NoModifier, top.x(), top.y());
    QCOMPARE(window->PB->viewport()->toolTip(), QString("Attrs: \r\n\r\nObjs: o1, o2, o3, o4"));
    window->PBMouseMove(Qt::NoModifier, 1, 1);
    QCOMPARE(window->PB->viewport()->toolTip(), QString());

    // Near an edge, the timer scrolls the view toward it.
    window->PB->SetOffsetXY(QPoint(-100, -100));
    const QPoint offset = window->PB->OffsetXY();
    window->PBMouseMove(Qt::NoModifier, 2, 2);
    window->PBTimerTimer();
    QVERIFY(window->PB->HPos() > offset.x() || window->PB->VPos() > offset.y());

    // A neighbour in the navigator selects that concept.
    const QString label = window->HeaderParents->item(0)->text();
    emit window->HeaderParents->itemClicked(window->HeaderParents->item(0));
    QCOMPARE(drawer.SelectedVertex(), label.toInt() - 1);
  }

  void dragMovesTheNodeWithinTheView()
  {
    TMDIIndepFCALattice *window = SmallDiagramMaximized();
    QVERIFY(window);
    const QPoint top = NodeCentre(*window, 0);
    QVERIFY2(top.x() + 30 < window->PB->ClientWidth() && top.y() + 40 < window->PB->ClientHeight(),
             "the top node is visible");
    QTest::mousePress(window->PB->viewport(), Qt::LeftButton, Qt::NoModifier, top);
    QCOMPARE(window->LatDrawer().SelectedVertex(), 0);
    QTest::mouseMove(window->PB->viewport(), top + QPoint(30, 40));
    QCOMPARE(NodeCentre(*window, 0), top + QPoint(30, 40));
    // Never closer than a pixel to the top left of the view.
    QTest::mouseMove(window->PB->viewport(), QPoint(-200, -200));
    const QPoint clamped = NodeCentre(*window, 0);
    QVERIFY(clamped.x() >= 0 && clamped.y() >= 0 && clamped.x() <= 1 && clamped.y() <= 1);
    QTest::mouseRelease(window->PB->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(-200, -200));
    QVERIFY(!window->PBTimer->isActive());
  }

  void leftDragKeepsThePointerInTheView()
  {
    TMDIIndepFCALattice *window = SmallDiagramMaximized();
    QVERIFY(window);
    QWidget *view = window->PB->viewport();
    const QPoint last(window->PB->ClientWidth() - 1, window->PB->ClientHeight() - 1);
    const QPoint top = NodeCentre(*window, 0);
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, top);
    // Moves past an edge put the pointer back on the nearest pixel of the view.
    const struct {
      QPoint To, Kept;
    } moves[] = {
        {QPoint(-50, 20), QPoint(0, 20)},
        {last + QPoint(80, 90), last},
        {QPoint(30, -10), QPoint(30, 0)},
    };
    for (const auto &move : moves) {
      QTest::mouseMove(view, move.To);
      QCOMPARE(view->mapFromGlobal(QCursor::pos()), move.Kept);
    }
    // Inside the view the pointer goes where the user takes it.
    const QPoint kept = QCursor::pos();
    QTest::mouseMove(view, QPoint(40, 50));
    QCOMPARE(QCursor::pos(), kept);
    // Released, the pointer is free again.
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, QPoint(40, 50));
    QTest::mouseMove(view, QPoint(-50, 20));
    QCOMPARE(view->mapFromGlobal(QCursor::pos()), QPoint(-50, 20));
  }

  void focusedGridCellKeepsItsColours()
  {
    TMDIIndepFCALattice *window = OpenedWindow(WriteFile("small.cxt", SmallCXT));
    QVERIFY(window);
    const QModelIndex cell = window->GridTable->model()->index(0, 0);
    const auto colourAt = [&](QStyle::State AState) {
      QStyleOptionViewItem option;
      option.initFrom(window->GridTable->viewport());
      option.rect = QRect(0, 0, 40, 22);
      option.state |= AState;
      option.showDecorationSelected = true;
      QImage image(40, 22, QImage::Format_RGB32);
      image.fill(Qt::white);
      QPainter painter(&image);
      window->GridTable->itemDelegate()->paint(&painter, option, cell);
      painter.end();
      return QColor(image.pixel(8, 11));
    };
    const QColor highlight = window->GridTable->palette().color(QPalette::Highlight);
    QCOMPARE(colourAt(QStyle::State_Selected), highlight);
    QCOMPARE(colourAt(QStyle::State_Selected | QStyle::State_HasFocus), colourAt(QStyle::State_HasFocus));
  }

  // The current cell is bold only while the grid has the focus.
  void gridCurrentCellIsBoldOnlyWithTheFocus()
  {
    TMDIIndepFCALattice *window = OpenedWindow(WriteFile("small.cxt", SmallCXT));
    QVERIFY(window);
    auto *grid = qobject_cast<TContextGridModel *>(window->GridTable->model());
    QVERIFY(grid);
    const QModelIndex cell = grid->index(1, 0);
    QVERIFY(!cell.data().toString().isEmpty());
    const auto render = [&](QStyle::State AState) {
      QStyleOptionViewItem option;
      option.initFrom(window->GridTable->viewport());
      option.rect = QRect(0, 0, 110, 22);
      option.state = QStyle::State_Enabled | AState;
      QImage image(110, 22, QImage::Format_RGB32);
      image.fill(Qt::white);
      QPainter painter(&image);
      window->GridTable->itemDelegate()->paint(&painter, option, cell);
      return image;
    };
    grid->SetFocusedCell(grid->index(2, 0));
    const QImage plain = render({});
    grid->SetFocusedCell(cell);
    QCOMPARE(render({}), plain);
    QVERIFY(render(QStyle::State_HasFocus) != plain);
  }

  void nodesOutsideThePageCanBeScrolledTo()
  {
    TMDIIndepFCALattice *window = OpenedWindow(WriteFile("small.cxt", SmallCXT));
    QVERIFY(window);
    window->resize(600, 500);
    window->PagesConMain->setCurrentIndex(1);
    QApplication::processEvents();
    TLatticeDrawer &drawer = window->LatDrawer();
    const TLatticeDrawOpts &o = drawer.DrawOptions;
    QCOMPARE(window->Diagram().DrawnOutside(), QPoint());
    // A node left of and above the page, as a script or a wide level may put it.
    drawer.SetVXcoords(0, -40);
    drawer.SetVYcoords(0, -30);
    window->UpdateView();
    const QPoint outside = window->Diagram().DrawnOutside();
    QVERIFY(outside.x() > 40 * o.FScale / o.FScalingFactor.X &&
            outside.y() > 30 * o.FScale / o.FScalingFactor.Y);
    QVERIFY(window->PB->HSize() >= o.FMaxPixels.X + outside.x());
    QVERIFY(window->PB->VSize() >= o.FMaxPixels.Y + outside.y());
    // Scrolled to the top left, the node is in view and can be picked.
    window->PB->SetOffsetXY(QPoint(0, 0));
    const QPoint centre = NodeCentre(*window, 0);
    QVERIFY(centre.x() > 0 && centre.y() > 0);
    QCOMPARE(drawer.VertexUnderMouse(centre.x(), centre.y()), 0);
    // The page's own top left is still where the view can reach it, beyond what sticks out.
    window->PB->SetOffsetXY(QPoint(-outside.x(), -outside.y()));
    QCOMPARE(o.PixelXFromCoordXF(0), 0.0f);
    // Back on the page, the range is the page again.
    drawer.SetVXcoords(0, 20);
    drawer.SetVYcoords(0, 20);
    window->UpdateView();
    QCOMPARE(window->Diagram().DrawnOutside(), QPoint());
    QCOMPARE(window->PB->HPos() <= 0 && window->PB->VPos() <= 0, true);
  }

  void everyNodeBoxCanBeScrolledTo_data()
  {
    QTest::addColumn<double>("scale");
    for (double scale : {0.1, 0.25, 0.5, 1.0, 2.0, 4.0})
      QTest::newRow(qPrintable(QStringLiteral("zoom %1").arg(scale))) << scale;
  }

  void everyNodeBoxCanBeScrolledTo()
  {
    QFETCH(double, scale);
    TMDIIndepFCALattice *window = OpenedWindow(WriteFile("wide.cxt", WideCXT().constData()));
    QVERIFY(window);
    window->resize(600, 500);
    window->PagesConMain->setCurrentIndex(1);
    QApplication::processEvents();
    QCOMPARE(window->Lattice().VertexCount(), 22);
    window->Diagram().ApplyScale(scale);
    const TLatticeDrawer &drawer = window->LatDrawer();
    const TLatticeDrawOpts &o = drawer.DrawOptions;
    TKXDrawBox &box = *window->PB;
    // At the range's top left no box starts left of or above the view; at its bottom right none
    // ends beyond it.
    const QPoint ends[2] = {QPoint(0, 0), QPoint(std::min(0, box.ClientWidth() - box.HSize()),
                                                 std::min(0, box.ClientHeight() - box.VSize()))};
    for (const QPoint &end : ends) {
      box.SetOffsetXY(end);
      for (int i = 0; i < drawer.ConceptCount(); ++i) {
        const double x = drawer.VXcoords(i), y = drawer.VYcoords(i);
        const double w = drawer.NodeWOffset(i);
        const QRectF node(QPointF(o.PixelXFromCoordXF(x - w), o.PixelYFromCoordYF(y - drawer.NodeUHOffset(i))),
                          QPointF(o.PixelXFromCoordXF(x + w), o.PixelYFromCoordYF(y + drawer.NodeLHOffset(i))));
        const QString where = QStringLiteral("node %1 at (%2, %3)").arg(i).arg(node.left()).arg(node.top());
        if (end.isNull())
          QVERIFY2(node.left() >= -0.5 && node.top() >= -0.5, qPrintable(where));
        else
          QVERIFY2(node.right() <= box.ClientWidth() + 0.5 && node.bottom() <= box.ClientHeight() + 0.5,
                   qPrintable(where));
      }
    }
  }

  void conceptListAndFind()
  {
    TMDIIndepFCALattice *window = OpenedWindow(WriteFile("small.cxt", SmallCXT));
    QVERIFY(window);
    // Find the first concept holding attribute c.
    window->VTAttrs->setCurrentIndex(window->Models().Attrs->index(2, 0));
    QVERIFY(window->Action("ActFindAttr")->isEnabled());
    window->Action("ActFindAttr")->trigger();
    const TKXConcept *found = window->LatDrawer().SelectedConcept();
    QVERIFY(found);
    QCOMPARE(found->Attrs, TIntSet({2}));
    QCOMPARE(window->VTConcepts->currentIndex().row(), window->Models().Concepts->RowOfConcept(found->Index));
    // An unchecked attribute cannot be found.
    TInitialElementsModel &attrs = *window->Models().Attrs;
    attrs.setData(attrs.index(2, 0), Qt::Unchecked, Qt::CheckStateRole);
    QVERIFY(!window->Action("ActFindAttr")->isEnabled());
    // A double click on a row selects its concept.
    const QModelIndex row = window->Models().Concepts->index(2, 0);
    emit window->VTConcepts->doubleClicked(row);
    QCOMPARE(window->LatDrawer().SelectedVertex(), window->Models().Concepts->ConceptIndex(2));
    // Marked attributes of the grid.
    window->GridTable->setCurrentIndex(window->Models().Grid->index(0, 1));
    window->Action("ActSelectAttrForPlus")->trigger();
    QCOMPARE(window->Models().Grid->AttrPlus(), 1);
  }

  void resultsToTab_data()
  {
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("indices");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("rules, names") << "ActAssRules" << 1 << false << "Association rules"
                                  << QStringList{"{} -> {a}  (supp: 0.7500, conf: 0.7500)",
                                                 "{} -> {b}  (supp: 0.5000, conf: 0.5000)",
                                                 "{} -> {c}  (supp: 0.5000, conf: 0.5000)",
                                                 "{a} -> {a, b}  (supp: 0.2500, conf: 0.3333)",
                                                 "{a} -> {a, c}  (supp: 0.2500, conf: 0.3333)",
                                                 "{b} -> {a, b}  (supp: 0.2500, conf: 0.5000)",
                                                 "{b} -> {b, c}  (supp: 0.2500, conf: 0.5000)",
                                                 "{c} -> {a, c}  (supp: 0.2500, conf: 0.5000)",
                                                 "{c} -> {b, c}  (supp: 0.2500, conf: 0.5000)"};
    QTest::newRow("rules, indices, every support")
        << "ActAssRules" << 0 << true << "Association rules"
        << QStringList{"{} -> {1}  (supp: 0.7500, conf: 0.7500)",
                       "{} -> {2}  (supp: 0.5000, conf: 0.5000)",
                       "{} -> {3}  (supp: 0.5000, conf: 0.5000)",
                       "{1} -> {1, 2}  (supp: 0.2500, conf: 0.3333)",
                       "{1} -> {1, 3}  (supp: 0.2500, conf: 0.3333)",
                       "{1, 2} -> {1, 2, 3}  (supp: 0.0000, conf: 0.0000)",
                       "{1, 3} -> {1, 2, 3}  (supp: 0.0000, conf: 0.0000)",
                       "{2} -> {1, 2}  (supp: 0.2500, conf: 0.5000)",
                       "{2} -> {2, 3}  (supp: 0.2500, conf: 0.5000)",
                       "{2, 3} -> {1, 2, 3}  (supp: 0.0000, conf: 0.0000)",
                       "{3} -> {1, 3}  (supp: 0.2500, conf: 0.5000)",
                       "{3} -> {2, 3}  (supp: 0.2500, conf: 0.5000)"};
    QTest::newRow("rules above every extent")
        << "ActAssRules" << 5 << false << "Association rules" << QStringList{""};
    // Every attribute set of the small context is closed.
    QTest::newRow("basis of a context without implications")
        << "ActImplBasisAppr" << 2000 << false << "Implications Basis" << QStringList{""};
    QTest::newRow("basis of no iterations")
        << "ActImplBasisAppr" << 0 << false << "Implications Basis" << QStringList{""};
  }

  void resultsToTab()
  {
    QFETCH(QString, action);
    QFETCH(int, count);
    QFETCH(bool, indices);
    QFETCH(QString, caption);
    QFETCH(QStringList, lines);
    TMDIIndepFCALattice *window = OpenedWindow(WriteFile("small.cxt", SmallCXT));
    QVERIFY(window);
    TRecordingHost host(Main());
    for (int run = 1; run <= 2; ++run) {
      AnswerParams(count, indices, false);
      window->Action(action)->trigger();
      QCOMPARE(FDialogs->Shown.back(), QString("FrmSolverParams"));
      QCOMPARE(window->PagesConMain->count(), 3 + run);
      QCOMPARE(window->PagesConMain->currentIndex(), 2 + run);
      QCOMPARE(window->PagesConMain->tabText(2 + run), caption);
      QsciScintilla *editor = ResultEditor(*window, 2 + run);
      QVERIFY(editor);
      QCOMPARE(editor->text().split('\n'), lines);
      QVERIFY(editor->contextMenuPolicy() != Qt::CustomContextMenu);
    }
    QCOMPARE(host.Calls.first(), QString("begin"));
    QCOMPARE(host.Calls.last(), QString("end"));
    QVERIFY(!Main().IsBusy());
  }

  void theParametersDialogs()
  {
    TMDIIndepFCALattice *window = NewWindow();
    QVERIFY(window);
    QStringList seen;
    FDialogs->OnExec = [&seen](QDialog &ADialog) {
      auto &params = dynamic_cast<TFrmSolverParams &>(ADialog);
      seen << ADialog.windowTitle();
      for (int i = 0; i < params.ParamCount(); ++i)
        seen << QString::fromStdString(params.GetParams(i)->ParamName()) + "|" +
                    params.GetParams(i)->Caption() + "|" + params.GetParams(i)->ValueAsString() + "|" +
                    params.GetParams(i)->Hint();
    };
    window->Action("ActAssRules")->trigger();
    window->Action("ActImplBasisAppr")->trigger();
    QCOMPARE(
        seen,
        QStringList({"Parameters (Association rules)", "MinSupp|Minimum support|1|Minimum support (absolute)",
                     "IsIndices|Output indices|False|Output indices of Attributes/Objects",
                     "IsFile|Output to file|False|Write rules to file instead of editor", "Parameters",
                     "IterCount|Iterations Count|200000|Count of iterations of algorithm",
                     "IsIndices|Output indices|False|Output indices of Attributes/Objects",
                     "IsFile|Output to file|False|Write rules to file instead of editor"}));
    // Both dialogs were cancelled: no tab.
    QCOMPARE(window->PagesConMain->count(), 3);
  }

  void resultsWithoutALatticeGiveAnEmptyTab()
  {
    TMDIIndepFCALattice *window = NewWindow();
    QVERIFY(window);
    for (const char *action : {"ActAssRules", "ActImplBasisAppr"}) {
      AnswerParams(1, false, false);
      window->Action(action)->trigger();
      QsciScintilla *editor = ResultEditor(*window, window->PagesConMain->count() - 1);
      QVERIFY(editor);
      QCOMPARE(editor->text(), QString());
    }
    QCOMPARE(window->PagesConMain->count(), 5);
  }

  void basisFindsTheImplications()
  {
    TMDIIndepFCALattice *window = OpenedWindow(WriteFile("impl.cxt", ImplCXT));
    QVERIFY(window);
    AnswerParams(1000, true, false);
    window->Action("ActImplBasisAppr")->trigger();
    QsciScintilla *editor = ResultEditor(*window, 3);
    QVERIFY(editor);
    const QStringList lines = editor->text().split('\n');
    // What is found before the empty premise depends on the samples.
    QCOMPARE(lines.last(), QString("{} -> {2}"));
    for (const QString &line : lines)
      QVERIFY2(line == "{} -> {2}" || line == "{1} -> {1,2}", qPrintable(line));
  }

  void resultsToFile_data()
  {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("rules") << "ActAssRules"
                           << "small.cxt"
                           << QByteArray("{} -> {a}  (supp: 0.7500, conf: 0.7500)\r\n"
                                         "{} -> {b}  (supp: 0.5000, conf: 0.5000)\r\n"
                                         "{} -> {c}  (supp: 0.5000, conf: 0.5000)\r\n"
                                         "{a} -> {a, b}  (supp: 0.2500, conf: 0.3333)\r\n"
                                         "{a} -> {a, c}  (supp: 0.2500, conf: 0.3333)\r\n"
                                         "{b} -> {a, b}  (supp: 0.2500, conf: 0.5000)\r\n"
                                         "{b} -> {b, c}  (supp: 0.2500, conf: 0.5000)\r\n"
                                         "{c} -> {a, c}  (supp: 0.2500, conf: 0.5000)\r\n"
                                         "{c} -> {b, c}  (supp: 0.2500, conf: 0.5000)\r\n");
    QTest::newRow("an empty basis") << "ActImplBasisAppr"
                                    << "small.cxt" << QByteArray();
    QTest::newRow("basis") << "ActImplBasisAppr"
                           << "impl.cxt" << QByteArray("{} -> {b}\r\n");
  }

  void resultsToFile()
  {
    QFETCH(QString, action);
    QFETCH(QString, file);
    QFETCH(QByteArray, expected);
    TMDIIndepFCALattice *window = OpenedWindow(WriteFile(file, file == "impl.cxt" ? ImplCXT : SmallCXT));
    QVERIFY(window);
    const QString path = WriteFile(
        "out.txt", "an older text, longer than any result of this test, which must not be left behind\r\n");
    QVERIFY(!path.isEmpty());
    AnswerParams(action == "ActAssRules" ? 1 : 1000, false, true);
    FDialogs->Files.push_back(path);
    window->Action(action)->trigger();
    QCOMPARE(FDialogs->Requests.back().Title, QString("Save text file"));
    QCOMPARE(FDialogs->Requests.back().DefaultSuffix, QString("txt"));
    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QByteArray bytes = written.readAll();
    if (file == "impl.cxt")
      QVERIFY(bytes.endsWith(expected));
    else
      QCOMPARE(bytes, expected);
    QCOMPARE(window->PagesConMain->count(), 3);
    QCOMPARE(FPrompts->Asked().size(), size_t(0));
  }

  void resultsToFileCancelledOrFailed()
  {
    TMDIIndepFCALattice *window = OpenedWindow(WriteFile("small.cxt", SmallCXT));
    QVERIFY(window);
    // A cancelled save dialog: no file, no tab.
    AnswerParams(1, false, true);
    FDialogs->Files.push_back(QString());
    window->Action("ActAssRules")->trigger();
    QCOMPARE(window->PagesConMain->count(), 3);
    QCOMPARE(FDialogs->Requests.back().Title, QString("Save text file"));
    QCOMPARE(FPrompts->Asked().size(), size_t(0));
    // A file that cannot be created is reported.
    AnswerParams(1, false, true);
    FDialogs->Files.push_back(FDir.filePath("missing/out.txt"));
    window->Action("ActAssRules")->trigger();
    QCOMPARE(window->PagesConMain->count(), 3);
    QCOMPARE(FPrompts->Asked().size(), size_t(1));
    QVERIFY(FPrompts->Asked()[0].Instruction.contains("out.txt"));
    QVERIFY(!Main().IsBusy());
  }

  void resultTabsClose()
  {
    TMDIIndepFCALattice *window = NewWindow();
    QVERIFY(window);
    QTabBar *bar = window->PagesConMain->tabBar();
    QPointer<QsciScintilla> first = window->AddResultTab("One", false);
    QPointer<QsciScintilla> second = window->AddResultTab("Two", true);
    QCOMPARE(window->PagesConMain->count(), 5);
    for (int i = 0; i < 3; ++i)
      QVERIFY(!bar->tabButton(i, QTabBar::RightSide));
    window->PagesConMain->setCurrentIndex(4);
    QVERIFY(!bar->tabButton(3, QTabBar::RightSide)->isVisibleTo(bar));
    QVERIFY(bar->tabButton(4, QTabBar::RightSide)->isVisibleTo(bar));
    // The fixed tabs stay.
    for (int i = 0; i < 3; ++i)
      emit window->PagesConMain->tabCloseRequested(i);
    QCOMPARE(window->PagesConMain->count(), 5);
    emit window->PagesConMain->tabCloseRequested(3);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!first);
    QVERIFY(second);
    QCOMPARE(window->PagesConMain->count(), 4);
    QCOMPARE(window->PagesConMain->tabText(3), QString("Two"));
  }

  void saveLattice_data()
  {
    QTest::addColumn<int>("filter");
    QTest::addColumn<QByteArray>("start");
    QTest::newRow("XGMML") << 1 << QByteArray("<?xml");
    QTest::newRow("Enhanced metafile") << 2 << QByteArray("\x01\x00\x00\x00", 4);
  }

  void saveLattice()
  {
    QFETCH(int, filter);
    QFETCH(QByteArray, start);
    TMDIIndepFCALattice *empty = NewWindow();
    QVERIFY(empty);
    QVERIFY(!empty->Action("ActSaveLat")->isEnabled());
    empty->ActSaveLatExecute();
    QCOMPARE(FDialogs->Requests.size(), 0);

    TMDIIndepFCALattice *window = OpenedWindow(WriteFile("small.cxt", SmallCXT));
    QVERIFY(window);
    QVERIFY(window->Action("ActSaveLat")->isEnabled());
    const QString path = FDir.filePath("lattice.out");
    WindowServices().damDialogs->SaveDGraph.FilterIndex = filter;
    FDialogs->Files.push_back(path);
    window->Action("ActSaveLat")->trigger();
    QCOMPARE(FDialogs->Requests.back().Title, QString("Save Lattice"));
    QFile saved(path);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    const QByteArray bytes = saved.readAll();
    QVERIFY(bytes.startsWith(start));
    if (filter == 1)
      QCOMPARE(bytes, QByteArray::fromStdString(window->Lattice().AsXML()));
    else
      QCOMPARE(bytes.mid(40, 4), QByteArray(" EMF"));
    // A cancelled dialog writes nothing.
    QVERIFY(QFile::remove(path));
    FDialogs->Files.push_back(QString());
    window->Action("ActSaveLat")->trigger();
    QVERIFY(!QFile::exists(path));
    QCOMPARE(FPrompts->Asked().size(), size_t(0));
    // A file that cannot be written is reported.
    FDialogs->Files.push_back(FDir.filePath("missing/lattice.out"));
    window->Action("ActSaveLat")->trigger();
    QCOMPARE(FPrompts->Asked().size(), size_t(1));
    QCOMPARE(FPrompts->Asked()[0].Icon, TPromptIcon::Error);
  }

  void reportsNeedAReport()
  {
    TMDIIndepFCALattice *window = OpenedWindow(WriteFile("small.cxt", SmallCXT));
    QVERIFY(window);
    QsciScintilla *editor = window->AddResultTab("Result", true);
    editor->setText("selected");
    editor->selectAll();
    window->PopUpSynEdPopup(editor);
    TMDIReport *report = Main().ActReportsExecute();
    QVERIFY(report);
    report->GetEditor()->setPlainText("kept");
    for (const char *action : {"ActConRepAsMat", "ActConRepAsXML", "ActLatRepAsXML", "ActLatRepAsPictVector",
                               "ActSynEdRepAsText"}) {
      FPrompts->Push(TQueuedPrompts::Cancel());
      window->Action(action)->trigger();
      QCOMPARE(ReportText(*report), QString("kept"));
    }
    QCOMPARE(FPrompts->Asked().size(), size_t(5));
    QCOMPARE(FPrompts->Asked()[0].Kind, TQueuedPrompts::TKind::SelectItem);
  }

  void reportsReceiveTheWindowsParts()
  {
    TMDIIndepFCALattice *window = OpenedWindow(WriteFile("small.cxt", SmallCXT));
    QVERIFY(window);
    TMDIReport *report = Main().ActReportsExecute();
    QVERIFY(report);
    QTextDocument *doc = report->GetEditor()->document();
    auto pick = [this] { FPrompts->Push(TQueuedPrompts::Index(0)); };

    pick();
    window->Action("ActConRepAsMat")->trigger();
    QTextCursor at(doc);
    at.movePosition(QTextCursor::NextBlock);
    QTextTable *table = at.currentTable();
    QVERIFY(table);
    QCOMPARE(table->rows(), 4 + 2);
    QCOMPARE(table->columns(), 3 + 1);
    QCOMPARE(table->cellAt(0, 0).firstCursorPosition().block().text(), window->windowTitle());

    const QString before = ReportText(*report);
    pick();
    window->Action("ActConRepAsXML")->trigger();
    const QString context =
        QString::fromStdString(window->Lattice().FormalContext().AsXML()).replace("\r\n", "\n");
    QCOMPARE(ReportText(*report), before + context);

    const QString withContext = ReportText(*report);
    pick();
    window->Action("ActLatRepAsXML")->trigger();
    QCOMPARE(ReportText(*report),
             withContext + QString::fromStdString(window->Lattice().AsXML()).replace("\r\n", "\n"));

    pick();
    window->Action("ActLatRepAsPictVector")->trigger();
    QTextCursor end(doc);
    end.movePosition(QTextCursor::End);
    const QTextImageFormat picture = end.charFormat().toImageFormat();
    QVERIFY(picture.isValid());
    QCOMPARE(picture.name(), window->windowTitle());
    const QImage image = doc->resource(QTextDocument::ImageResource, QUrl(picture.name())).value<QImage>();
    // Drawn at print resolution, shown at the diagram's size on the screen.
    QCOMPARE(qRound(image.dotsPerMeterX() * 0.0254), 300);
    QVERIFY(image.width() > picture.width());
    QCOMPARE(qRound(picture.width()), qRound(image.width() * report->GetEditor()->logicalDpiX() / 300.0));
  }

  void resultTextToReport()
  {
    TMDIIndepFCALattice *window = NewWindow();
    QVERIFY(window);
    QsciScintilla *editor = window->AddResultTab("Result", true);
    QCOMPARE(editor->contextMenuPolicy(), Qt::CustomContextMenu);
    editor->setText("{a} -> {b}\n{c} -> {d}");
    TMDIReport *report = Main().ActReportsExecute();
    QVERIFY(report);
    report->GetEditor()->setPlainText("Rules: ");
    // Nothing selected: an empty text.
    window->PopUpSynEdPopup(editor);
    FPrompts->Push(TQueuedPrompts::Index(0));
    window->Action("ActSynEdRepAsText")->trigger();
    QCOMPARE(ReportText(*report), QString("Rules: "));
    QCOMPARE(FPrompts->Asked().size(), size_t(1));
    editor->setSelection(1, 0, 1, 10);
    FPrompts->Push(TQueuedPrompts::Index(0));
    window->Action("ActSynEdRepAsText")->trigger();
    QCOMPARE(ReportText(*report), QString("Rules: {c} -> {d}"));
    // The menu was last opened on an editor that is gone: nothing happens.
    QsciScintilla *other = window->AddResultTab("Other", true);
    window->PopUpSynEdPopup(other);
    emit window->PagesConMain->tabCloseRequested(window->PagesConMain->indexOf(other));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    window->Action("ActSynEdRepAsText")->trigger();
    QCOMPARE(FPrompts->Asked().size(), size_t(2));
  }

  void scriptActionsNeedALattice()
  {
    TQueuedChooser chooser;
    ScriptServices().ScriptDB->SetChooser(&chooser);
    TMDIIndepFCALattice *window = NewWindow();
    for (const char *name : {"ActCCInds", "ActConceptsProp", "ActRedrawByScript"}) {
      QVERIFY2(!window->Action(name)->isEnabled(), name);
      window->Action(name)->setEnabled(true); // even when triggered, nothing runs
      window->Action(name)->trigger();
    }
    QVERIFY(chooser.Kinds.empty());
    QCOMPARE(window->PagesConMain->count(), 3);
    window = OpenedWindow(WriteFile("small.cxt", SmallCXT));
    for (const char *name : {"ActCCInds", "ActConceptsProp", "ActRedrawByScript"})
      QVERIFY2(window->Action(name)->isEnabled(), name);
  }

  void indicesScriptWritesANewTab()
  {
    TMDIIndepFCALattice *window = OpenedWindow(WriteFile("small.cxt", SmallCXT));
    TQueuedChooser chooser;
    QueueScript(chooser, ST_LatticeTextPro, "Extent sizes", R"(uses ULatticeProp, URep;
var L := TLattice.Create;
var list := TStringList.Create;
for var i := 0 to L.ConceptsCount - 1 do
  list.Add(IntToStr(L[i].ObjsCount) + ' objects');
list.Sort;
var rep := TTextRep.Create;
for var i := 0 to list.Count - 1 do
  rep.AddNL(list[i]);
PrintLn('done');)");
    chooser.Ids.push_back(-1);
    window->Action("ActCCInds")->trigger();
    QCOMPARE(chooser.Kinds, std::vector<TScriptType>{ST_LatticeTextPro});
    QCOMPARE(window->PagesConMain->count(), 4);
    QCOMPARE(window->PagesConMain->tabText(3), QString("Extent sizes"));
    QCOMPARE(window->PagesConMain->currentIndex(), 3);
    QCOMPARE(
        ResultEditor(*window, 3)->text(),
        QString("0 objects\n1 objects\n1 objects\n1 objects\n2 objects\n2 objects\n3 objects\n4 objects"));
    // The editor window shows the script with its output and time; the log has the run.
    QVERIFY(ScriptServices().FrmDWSScript->isVisible());
    QCOMPARE(ScriptServices().FrmDWSScript->CurrentScript()->Caption, QString("Extent sizes"));
    const QString messages = ScriptServices().FrmDWSScript->MsgEdit()->Text();
    QVERIFY2(messages.startsWith("done\nElapsed Time: "), qPrintable(messages));
    QVERIFY(LastLogLine().contains(" was executed. Elapsed Time: "));
    QVERIFY(!window->IsBuilding());
    // A cancelled choice adds nothing.
    window->Action("ActCCInds")->trigger();
    QCOMPARE(window->PagesConMain->count(), 4);
  }

  void conceptsPropertyScriptSetsIII()
  {
    TMDIIndepFCALattice *window = OpenedWindow(WriteFile("small.cxt", SmallCXT));
    window->PagesConMain->setCurrentIndex(0);
    TQueuedChooser chooser;
    QueueScript(chooser, ST_ConceptsProp, "Half extent", R"(uses ULattice;
var L := TLattice.Create;
for var i := 0 to L.ConceptsCount - 1 do
  L[i].III := L[i].ObjsCount / 2 + L.XRange * 0;)");
    window->Action("ActConceptsProp")->trigger();
    QCOMPARE(chooser.Kinds, std::vector<TScriptType>{ST_ConceptsProp});
    for (const auto &c : window->Lattice().Concepts)
      QCOMPARE(c->III, c->Objs.Count() / 2.0);
    QCOMPARE(window->PagesConMain->currentIndex(), 2);
    const int row = window->Models().Concepts->RowOfConcept(0);
    QCOMPARE(window->Models().Concepts->index(row, 3).data().toDouble(), 2.0);
  }

  void layoutScriptPlacesTheNodes()
  {
    TMDIIndepFCALattice *window = OpenedWindow(WriteFile("small.cxt", SmallCXT));
    TQueuedChooser chooser;
    QueueScript(chooser, ST_LatticeDraw, "Diagonal", R"(uses ULattice;
var L := TLattice.Create;
for var i := 0 to L.ConceptsCount - 1 do begin
  L[i].x := 10 + 5 * i;
  L[i].y := 20 + L[i].AttrsCount * 30;
  L[i].Level := L[i].AttrsCount;
end;)");
    window->Action("ActRedrawByScript")->trigger();
    QCOMPARE(chooser.Kinds, std::vector<TScriptType>{ST_LatticeDraw});
    for (const auto &c : window->Lattice().Concepts) {
      QCOMPARE(c->x, float(10 + 5 * c->Index));
      QCOMPARE(c->y, float(20 + c->Attrs.Count() * 30));
      QCOMPARE(c->Level, c->Attrs.Count());
    }
    QCOMPARE(window->PagesConMain->currentIndex(), 1);
  }

  void scriptMovesShowInTheDiagram_data()
  {
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("unit");
    QTest::newRow("concept properties") << "ActConceptsProp" << int(ST_ConceptsProp) << "ULattice";
    QTest::newRow("text report") << "ActCCInds" << int(ST_LatticeTextPro) << "ULatticeProp";
  }

  void scriptMovesShowInTheDiagram()
  {
    QFETCH(QString, action);
    QFETCH(int, kind);
    QFETCH(QString, unit);
    TMDIIndepFCALattice *window = OpenedWindow(WriteFile("small.cxt", SmallCXT));
    window->PagesConMain->setCurrentIndex(1);
    TQueuedChooser chooser;
    QueueScript(chooser, TScriptType(kind), "Move", "uses " + unit + R"(;
var L := TLattice.Create;
for var i := 0 to L.ConceptsCount - 1 do
  L[i].x := 10 + 5 * i;)");
    window->Action(action)->trigger();
    QCOMPARE(window->Lattice().Concepts[1]->x, 15.0f);
    window->PagesConMain->setCurrentIndex(1);
    window->PB->SetOffsetY(window->PB->VPos() - 1);
    QCOMPARE(TLatticeDrawer::StalePictures(), 0);
  }

  void failedScriptRunIsReported_data()
  {
    QTest::addColumn<bool>("autoLoad");
    QTest::addColumn<QString>("script");
    QTest::newRow("run-time error, editor shown")
        << true << "uses ULattice;\nvar L := TLattice.Create;\nL[99].x := 1;";
    QTest::newRow("run-time error, no editor")
        << false << "uses ULattice;\nvar L := TLattice.Create;\nL[99].x := 1;";
    QTest::newRow("compile error, no editor") << false << "uses ULattice;\nvar L := TLattice.Create(;";
  }

  void failedScriptRunIsReported()
  {
    QFETCH(bool, autoLoad);
    QFETCH(QString, script);
    TMDIIndepFCALattice *window = OpenedWindow(WriteFile("small.cxt", SmallCXT));
    TQueuedChooser chooser;
    QueueScript(chooser, ST_LatticeDraw, "Broken", script);
    ScriptServices().ScriptDB->SetIsAutoLoadScriptViewer(autoLoad);
    if (!autoLoad)
      FPrompts->Push(TQueuedPrompts::Button(MR_OK));
    window->Action("ActRedrawByScript")->trigger();
    ScriptServices().ScriptDB->SetIsAutoLoadScriptViewer(true);
    const QString messages = ScriptServices().FrmDWSScript->MsgEdit()->Text();
    QVERIFY2(messages.contains("Error"), qPrintable(messages));
    if (autoLoad) {
      QVERIFY(FPrompts->Asked().empty());
      QVERIFY(ScriptServices().FrmDWSScript->isVisible());
    } else {
      QCOMPARE(FPrompts->Asked().size(), size_t(1));
      QCOMPARE(FPrompts->Asked()[0].Instruction, QString("ScriptError"));
      QVERIFY(FPrompts->Asked()[0].Content.contains("Error"));
    }
    QVERIFY(!window->IsBuilding());
  }

  void unreadableScriptStoreIsReported_data()
  {
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("autoLoad");
    QTest::newRow("indices, loading the choice") << "ActCCInds" << int(ST_LatticeTextPro) << true;
    QTest::newRow("indices, reading the caption") << "ActCCInds" << int(ST_LatticeTextPro) << false;
    QTest::newRow("concept properties") << "ActConceptsProp" << int(ST_ConceptsProp) << true;
    QTest::newRow("layout") << "ActRedrawByScript" << int(ST_LatticeDraw) << true;
  }

  void unreadableScriptStoreIsReported()
  {
    QFETCH(QString, action);
    QFETCH(int, kind);
    QFETCH(bool, autoLoad);
    TMDIIndepFCALattice *window = OpenedWindow(WriteFile("small.cxt", SmallCXT));
    TQueuedChooser chooser;
    QueueScript(chooser, TScriptType(kind), "Any", "PrintLn(1);");
    ScriptServices().ScriptDB->SetIsAutoLoadScriptViewer(autoLoad);
    {
      // Another program holds the file: it cannot even be read.
      TSqliteDb other(ScriptServices().ScriptDB->DBClient().FileName(), TSqliteDb::TOpenMode::ReadWrite);
      other.Exec("BEGIN EXCLUSIVE");
      window->Action(action)->trigger();
      other.Exec("ROLLBACK");
    }
    ScriptServices().ScriptDB->SetIsAutoLoadScriptViewer(true);
    QCOMPARE(FPrompts->Asked().size(), size_t(1));
    QCOMPARE(FPrompts->Asked()[0].Icon, TPromptIcon::Error);
    QVERIFY2(FPrompts->Asked()[0].Instruction.contains("locked"),
             qPrintable(FPrompts->Asked()[0].Instruction));
    QCOMPARE(window->PagesConMain->count(), 3);
    QCOMPARE(window->Lattice().Concepts[0]->III, 0.0);
    QVERIFY(!window->IsBuilding());
  }

  void endlessScriptCanBeStopped()
  {
    TMDIIndepFCALattice *window = OpenedWindow(WriteFile("small.cxt", SmallCXT));
    TQueuedChooser chooser;
    QueueScript(chooser, ST_ConceptsProp, "Forever",
                "uses ULattice;\nvar L := TLattice.Create;\nwhile True do\n  L[0].III := L[0].III + 1;");
    TStopAtOnce stopper;
    IScriptRunMonitor *saved = ScriptServices().ScriptRunMonitor;
    ScriptServices().ScriptRunMonitor = &stopper;
    window->Action("ActConceptsProp")->trigger();
    ScriptServices().ScriptRunMonitor = saved;
    QVERIFY(ScriptServices().FrmDWSScript->MsgEdit()->Text().startsWith("Runtime Error: Script aborted"));
    QVERIFY(!window->IsBuilding());
    QCOMPARE(window->PagesConMain->currentIndex(), 2);
  }

  void scriptRunsKeepTheirWindowOpen_data()
  {
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("closeMain"); // else the lattice window itself
    const std::pair<const char *, TScriptType> runs[] = {{"ActCCInds", ST_LatticeTextPro},
                                                         {"ActConceptsProp", ST_ConceptsProp},
                                                         {"ActRedrawByScript", ST_LatticeDraw}};
    for (const auto &[action, kind] : runs) {
      QTest::addRow("%s, main window closed", action) << QString(action) << int(kind) << true;
      QTest::addRow("%s, lattice window closed", action) << QString(action) << int(kind) << false;
    }
  }

  void scriptRunsKeepTheirWindowOpen()
  {
    QFETCH(QString, action);
    QFETCH(int, kind);
    QFETCH(bool, closeMain);
    TMDIIndepFCALattice *window = OpenedWindow(WriteFile("small.cxt", SmallCXT));
    QVERIFY(window);
    const QPointer<TMDIIndepFCALattice> alive(window);
    TQueuedChooser chooser;
    QueueScript(chooser, TScriptType(kind), "Forever", "while True do ;");
    bool closed = true;
    bool busy = false;
    TStopAtOnce stopper;
    // The user closes while the script runs; a window freed now would be freed under the script.
    stopper.AtPoll = [&] {
      busy = Main().IsBusy();
      closed = closeMain ? Main().close() : window->CloseWindow();
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    IScriptRunMonitor *saved = ScriptServices().ScriptRunMonitor;
    ScriptServices().ScriptRunMonitor = &stopper;
    window->Action(action)->trigger();
    ScriptServices().ScriptRunMonitor = saved;
    QVERIFY(stopper.Polls > 0);
    QVERIFY(busy);
    QVERIFY(!closed);
    QVERIFY(alive);
    QVERIFY(Main().isVisible());
    QVERIFY(!window->IsBuilding());
    QVERIFY(!Main().IsBusy());
  }

  void visualPropertiesReachTheDrawer()
  {
    TMDIIndepFCALattice *window = NewWindow();
    QVERIFY(window);
    TPropertyInspector &insp = *window->InspLattice;
    insp.ItemByName("IILat_SpinMaxX")->SetFloat(400);
    insp.ItemByName("IILat_CheckComplexDraw")->SetChecked(false);
    insp.ItemByName("IILat_ComboObjs")->SetItemIndex(LNR_Names);
    insp.ItemByName("IILat_HLParents")->SetColour(QColor(10, 20, 30));
    window->InspLatticeChange();
    const TLatticeDrawOpts &o = window->LatDrawer().DrawOptions;
    QCOMPARE(o.FMaxCoords.X, 400.0f);
    QVERIFY(o.FIsSimpleDraw);
    QCOMPARE(o.FNormalNodeObjsRepr, LNR_Names);
    QCOMPARE(o.FCParentsHL, TColor(10 | (20 << 8) | (30 << 16)));
    QCOMPARE(window->PB->HSize(), o.FMaxPixels.X);
  }
};

QTEST_MAIN(TFormIndepLatticeTest)
#include "tst_FormIndepLattice.moc"
