/*
 * Qt Test cases drive a TMDIIndepFCALattice window through the shared TLatticeWindowTests fixture.
 * Each test makes or opens a window, triggers its named actions, and checks the title, models,
 * status text, log lines and recorded progress calls. Context files are written with WriteFile.
 * File names and dialog results are queued in FDialogs before an action runs, and error prompts
 * are collected in FPrompts, whose count each test checks. After a rebuild, VerifyNoStaleConcepts
 * is called on the window.
 */
#include "LatticeWindowTests.h"

#include "components/KXDrawBox.h"
#include "core/KXBigFCA.h"
#include "diagram/KXFCALatDraw.h"
#include "platform/PropertyInspector.h"
#include "platform/QueuedPrompts.h"
#include "scripting/KXScriptBase.h"
#include "services/AppServices.h"
#include "windows/damDialogs.h"
#include "windows/FormIndepLattice.h"
#include "windows/FormMain.h"
#include "windows/FormSolverParams.h"
#include "windows/LatticeModels.h"
#include "windows/WindowServices.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMdiArea>
#include <QPushButton>
#include <QTableView>
#include <QTabWidget>
#include <QTimer>
#include <QTreeView>
#include <QtTest>

// Inherits the fixture privately, so its helpers (NewWindow, OpenedWindow, Main, FDir and the
// rest) are used unqualified inside the slots.
class TFormIndepLatticeTest : public QObject, private TLatticeWindowTests {
  Q_OBJECT

public:
  // Passes true to the fixture, where the diagram test class passes false.
  TFormIndepLatticeTest() : TLatticeWindowTests(true) {}

private slots:
  // Qt Test runs initTestCase once before the first test and cleanupTestCase once after the last,
  // and runs init and cleanup around every test function and data row; all four hand straight over
  // to the fixture.
  void initTestCase() { InitTestCase(); }
  void cleanupTestCase() { CleanupTestCase(); }
  void init() { Init(); }
  void cleanup() { Cleanup(); }

  // A fresh window, before any context is loaded: three tabs with Concepts current, a merged menu,
  // the initial scale text, the inspector seeded from the drawer and zero concepts in the status
  // bar.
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
    // These reports and editors are enabled even with no lattice yet, unlike the four actions
    // above.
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
    // Checks only the end of the status text, since the object and attribute parts may vary with
    // an empty context.
    QVERIFY(window->StatusText().endsWith("Concepts - 0"));
    // The page in pixels is known from the start, so the diagram scrolls.
    const TLatticeDrawOpts &o = window->LatDrawer().DrawOptions;
    QCOMPARE(window->PB->Size(), QSize(o.FMaxPixels.X, o.FMaxPixels.Y));
    QVERIFY(o.FMaxPixels.X > 190 && o.FMaxPixels.Y > 277);
  }

  // Each row gives the file name, its content and the filter index the open dialog returns; 1
  // reads CXT and 2 reads CSV, as the first rows show.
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

  // Every row must give the same 4 x 3 context with 8 concepts, and no prompt, whatever its name
  // or filter.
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
    // section(' ', 2) drops the first two space-separated fields of the log line, so only the
    // message after them is compared.
    QCOMPARE(LastLogLine().section(' ', 2), "Lattice \"" + caption + "\" loads context from " + path);
    QCOMPARE(window->StatusText(),
             QString("Objects - 4 (Selected - 4), Attributes - 3 (Selected - 3), Concepts - 8"));
    // Once the open returns, the build has finished, the main window is not busy and the taskbar
    // bar is back at 0.
    QVERIFY(!window->IsBuilding());
    QVERIFY(!Main().IsBusy());
    QCOMPARE(Main().TaskbarProgress().ProgressValue(), 0);
    VerifyNoStaleConcepts(*window);

    // A second file into the same window: the lattice of the new context, nothing of the old.
    window->LatDrawer().SetSelectedVertex(3);
    const QString other = WriteFile("other.cxt", "B\n\n2\n2\n\np\nq\nx\ny\nX.\n.X\n");
    // ActOpen takes its filter from the shared open-dialog settings, so the index is set before
    // the file is queued.
    WindowServices().damDialogs->OpenDMatrix.FilterIndex = 1;
    FDialogs->Files.push_back(other);
    window->Action("ActOpen")->trigger();
    QCOMPARE(window->Lattice().VertexCount(), 4);
    QCOMPARE(window->Models().Attrs->rowCount(), 2);
    QCOMPARE(window->LatDrawer().SelectedVertex(), -1);
    QCOMPARE(window->windowTitle(), "FCA Lattice from \"" + other + "\"");
    VerifyNoStaleConcepts(*window);
  }

  // Between steps 1 and 3 the bar follows the walk's share of its work.
  void openReportsProgressAtSteps1346()
  {
    TMDIIndepFCALattice *window = NewWindow();
    QVERIFY(window);
    // Records, in order, the begin and end, progress and status calls the open makes on the main
    // window while it is alive.
    TRecordingHost host(Main());
    WindowServices().damDialogs->OpenDMatrix.FilterIndex = 1;
    FDialogs->Files.push_back(WriteFile("small.cxt", SmallCXT));
    window->Action("ActOpen")->trigger();
    // The walk reports 30000 of 60000 between steps 1 and 3. That is 0.5, the same as 3 of 6, so
    // the bar never goes back. The count of concepts found reaches the status bar before that.
    QCOMPARE(
        host.Calls,
        (QStringList{"begin", "1 of 6", "status Concepts found - 8", "30000 of 60000", "3 of 6", "4 of 6",
                     "status Objects - 4 (Selected - 4), Attributes - 3 (Selected - 3), Concepts - 8",
                     "6 of 6", "end"}));
  }

  // SmallCXT gives 8 concepts. The generated 12 x 12 context gives 2^12 = 4096, enough for many
  // progress reports during the walk.
  void openProgressOnlyRises_data()
  {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("concepts");
    QTest::newRow("8 concepts") << QByteArray(SmallCXT) << 8;
    // Each object lacks one attribute: every set of attributes is an intent.
    QByteArray contranominal = "B\n\n12\n12\n\n";
    // Names o0 to o11 for the objects, then a0 to a11 for the attributes, since i % 12 restarts at
    // 12.
    for (int i = 0; i < 24; ++i)
      contranominal += (i < 12 ? "o" : "a") + QByteArray::number(i % 12) + "\n";
    // Thirteen characters per object row: '.' where a equals o, 'X' elsewhere, and a newline when
    // a reaches 12.
    for (int o = 0; o < 12; ++o)
      for (int a = 0; a <= 12; ++a)
        contranominal += a == 12 ? '\n' : a == o ? '.' : 'X';
    QTest::newRow("4096 concepts") << contranominal << 4096;
  }

  // Over a whole open the bar only rises and ends full; the walk reaches step 3 of 6 when it
  // has found every concept, not before, with the concepts found so far in the status bar.
  void openProgressOnlyRises()
  {
    QFETCH(QByteArray, text);
    QFETCH(int, concepts);
    TMDIIndepFCALattice *window = NewWindow();
    QVERIFY(window);
    TRecordingHost host(Main());
    WindowServices().damDialogs->OpenDMatrix.FilterIndex = 1;
    FDialogs->Files.push_back(WriteFile("context.cxt", text.constData()));
    window->Action("ActOpen")->trigger();
    QCOMPARE(window->Lattice().VertexCount(), concepts);
    const QString calls = host.Calls.join(", ");
    // last holds the previous fraction, found the latest "Concepts found" count, and walkEnded
    // becomes true at the first fraction of a half or more.
    double last = 0;
    int found = 0;
    bool walkEnded = false;
    for (const QString &call : host.Calls) {
      if (call.startsWith("status Concepts found - ")) {
        const int count = call.section(' ', -1).toInt();
        QVERIFY2(count >= found, qPrintable(calls));
        found = count;
        continue;
      }
      // Calls other than "n of m", such as begin, end or the final status, are skipped.
      const QStringList parts = call.split(" of ");
      if (parts.size() != 2)
        continue;
      const double fraction = parts[0].toDouble() / parts[1].toDouble();
      QVERIFY2(fraction >= last, qPrintable(calls));
      // The first fraction to reach a half must be exactly 0.5 with every concept already found.
      // For example, a first report of 0.55, or 0.5 with 4000 of 4096 found, fails here.
      if (fraction >= 0.5 && !walkEnded) {
        QVERIFY2(fraction == 0.5 && found == concepts, qPrintable(calls));
        walkEnded = true;
      }
      last = fraction;
    }
    // Also fails if no report ever reached a half, or the last one was below 6 of 6.
    QVERIFY2(walkEnded && last == 1.0, qPrintable(calls));
  }

  // A cancelled dialog and a missing file both leave the loaded lattice, caption and busy state as
  // they were; only the missing file raises a prompt, which names it.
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

  // Unchecking attribute row 2 rebuilds the lattice over the first two attributes only: 4
  // concepts, a two-column grid and "Selected - 2" in the status.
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
    // Unchecks the selected object row 0, so the sub-context keeps objects 1 to 3.
    window->Action("ActObjsSelUnCheck")->trigger();
    QCOMPARE(window->Lattice().SubObjs(), (std::vector<int32_t>{1, 2, 3}));
    // Over {o2, o3, o4} x {a, b}: {}, a, b, ab.
    QCOMPARE(window->Lattice().VertexCount(), 4);
    QCOMPARE(window->Lattice().RootConcept()->ObjsCount(), 3);
    // Inverting the check on the still-selected row 0 checks it again, giving back all four
    // objects.
    window->Action("ActObjsSelInvertCheck")->trigger();
    QCOMPARE(window->Lattice().SubObjs(), (std::vector<int32_t>{0, 1, 2, 3}));
    VerifyNoStaleConcepts(*window);

    // Unchecking everything leaves an empty selection, not a crash.
    window->VTAttrs->selectAll();
    // Every attribute row is selected, so all three are unchecked together.
    window->Action("ActAttrsSeUnlCheck")->trigger();
    QVERIFY(window->StatusText().contains("Attributes - 3 (Selected - 0)"));
    VerifyNoStaleConcepts(*window);
  }

  // A single-shot timer runs while the build is still going, and tries to close the window, open a
  // second file, uncheck an attribute and click. Every one of these must be refused or ignored.
  void nothingActsOnTheWindowDuringABuild()
  {
    TMDIIndepFCALattice *window = NewWindow();
    QVERIFY(window);
    bool ran = false;
    // Starts true, so the checks for false pass only if the timer really ran and the call returned
    // false.
    bool closed = true;
    bool secondOpen = true;
    std::vector<int32_t> subAttrs;
    // Runs inside the build, when its progress lets events through.
    QTimer::singleShot(0, window, [&] {
      ran = true;
      // A failing QVERIFY here returns from the lambda only, but the failure is still recorded for
      // the test.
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
    // The uncheck made during the build is ignored: all three attributes stay in the sub-context
    // and row 0 stays checked.
    QCOMPARE(subAttrs, (std::vector<int32_t>{0, 1, 2}));
    QVERIFY(window->Models().Attrs->IsChecked(0));
    QCOMPARE(window->Lattice().VertexCount(), 8);
    QCOMPARE(window->LatDrawer().SelectedVertex(), -1);
    QVERIFY(!window->IsBuilding());
    // CloseWindow leads to deletion later. The QPointer turns null once the window is gone, and
    // QTRY_VERIFY keeps processing events until it does.
    QPointer<TMDIIndepFCALattice> guard(window);
    QVERIFY(window->CloseWindow());
    QTRY_VERIFY(guard.isNull());
  }

  // The same stop is tried by the Esc key and by the stop button.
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
    // before the walk starts
    StopOnFirstProgress(*window, byEsc, asked);
    WindowServices().damDialogs->OpenDMatrix.FilterIndex = 1;
    FDialogs->Files.push_back(WriteFile("small.cxt", SmallCXT));
    window->Action("ActOpen")->trigger();
    // Set by the fixture helper once it has stopped the build.
    QVERIFY(asked);
    // A stopped build keeps none of its concepts. It only logs how far it got, with no prompt, and
    // the stop button is taken away.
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

  // Each row selects attribute rows and runs the query with or without them. It then expects the
  // new window's caption and the size of its context: an empty selection with the query keeps all
  // 4 objects, and without it gives an empty 0 x 0 context.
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
    // The sub-lattice opens as a new MDI child and becomes the active one.
    auto *sub = qobject_cast<TMDIIndepFCALattice *>(Main().ActiveChild());
    QVERIFY(sub && sub != window);
    QCOMPARE(sub->windowTitle(), caption);
    QCOMPARE(sub->Lattice().InitialContext().ObjsCount(), objects);
    QCOMPARE(sub->Lattice().InitialContext().AttrsCount(), attributes);
    QCOMPARE(sub->Models().Concepts->rowCount(), sub->Lattice().VertexCount());
    QCOMPARE(LastLogLine().section(' ', 2), "Lattice \"" + caption + "\" takes new context");
    // The new window holds a copy: it outlives the window it came from.
    const int concepts = sub->Lattice().VertexCount();
    // Closing the source and waiting for its deletion shows the new window keeps its own context
    // and lattice.
    QPointer<TMDIIndepFCALattice> source(window);
    QVERIFY(window->CloseWindow());
    QTRY_VERIFY(source.isNull());
    QCOMPARE(sub->Lattice().InitialContext().ObjsCount(), objects);
    QCOMPARE(sub->Lattice().VertexCount(), concepts);
  }

  // The query over all three attributes is refused: no child window is added and one prompt names
  // the attribute set.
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

  // PushResult queues the result the next dialog returns. The optional callback edits the dialog
  // before it is accepted.
  void newContextThroughTheParametersDialog()
  {
    TMDIIndepFCALattice *window = NewWindow();
    QVERIFY(window);
    // Rejected: nothing is made and the title stays bare.
    FDialogs->PushResult(QDialog::Rejected);
    window->Action("ActNewContext")->trigger();
    QCOMPARE(window->windowTitle(), QString("FCA Lattice"));
    // The editor's limits hold here too: too large a context is refused before anything is made.
    FDialogs->PushResult(QDialog::Accepted, [](QDialog &ADialog) {
      // Sets the first integer parameter of the dialog to 50,000,000, which must be refused with a
      // prompt before any context is made.
      dynamic_cast<TFrmSolverParams &>(ADialog).GetParams<TSPIntParam>(0).SetValue(50000000);
    });
    window->Action("ActNewContext")->trigger();
    QCOMPARE(window->windowTitle(), QString("FCA Lattice"));
    QCOMPARE(FPrompts->Asked().size(), size_t(1));
    QCOMPARE(FPrompts->Asked().back().Instruction,
             QString("The context is too large or has a negative size"));
    // Accepted unchanged gives a 10 x 10 context, and the window switches to the Context page.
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

  // With one attribute unchecked, the saved file still has all 3 attributes and 4 objects. Saving
  // writes the initial context, not the sub-context.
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
    // Reads the file back through a separate TKXContext, so the check does not rely on the
    // window's own state.
    QVERIFY(back.LoadFromCXT(saved.toStdString()));
    QCOMPARE(back.AttrsCount(), 3);
    QCOMPARE(back.ObjsCount(), 4);
    QVERIFY(back.GetElem(2, 2));
  }

  // Find, double click and grid marking, each checked through what the drawer or the grid model
  // reports afterwards.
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
    // The first concept found for attribute row 2 is the one whose intent is that attribute alone,
    // and the concept list's current row moves to it.
    QCOMPARE(found->Attrs, TIntSet({2}));
    QCOMPARE(window->VTConcepts->currentIndex().row(), window->Models().Concepts->RowOfConcept(found->Index));
    // An unchecked attribute cannot be found.
    TInitialElementsModel &attrs = *window->Models().Attrs;
    attrs.setData(attrs.index(2, 0), Qt::Unchecked, Qt::CheckStateRole);
    QVERIFY(!window->Action("ActFindAttr")->isEnabled());
    // A double click on a row selects its concept.
    const QModelIndex row = window->Models().Concepts->index(2, 0);
    emit window->VTConcepts->doubleClicked(row);
    // The model maps the row to a concept index through ConceptIndex, so the row number and the
    // vertex index may differ.
    QCOMPARE(window->LatDrawer().SelectedVertex(), window->Models().Concepts->ConceptIndex(2));
    // Marked attributes of the grid.
    window->GridTable->setCurrentIndex(window->Models().Grid->index(0, 1));
    window->Action("ActSelectAttrForPlus")->trigger();
    // The current grid column 1 becomes the marked attribute.
    QCOMPARE(window->Models().Grid->AttrPlus(), 1);
  }
};

// QTEST_MAIN generates main for this test class. The moc include is needed because a Q_OBJECT
// class is defined in this .cpp file.
QTEST_MAIN(TFormIndepLatticeTest)
#include "tst_FormIndepLattice.moc"
