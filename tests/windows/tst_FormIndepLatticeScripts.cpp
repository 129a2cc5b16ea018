/*
 * Tests the three script actions of the independent lattice window: text report, concept
 * properties and redraw by script. A queued chooser stands in for the user's script choice. Each
 * test opens a lattice built from a small context file written to disk, queues a script of one
 * kind, triggers the action, then checks the tabs, concept fields, editor messages, prompts and
 * the building flag. ScriptServices is shared by every test, so tests that swap its run monitor or
 * the store's auto-load flag put them back right after the trigger. The private fixture base
 * supplies the setup and teardown the Qt test slots call.
 */
#include "LatticeWindowTests.h"

#include "components/KXDrawBox.h"
#include "core/KXBigFCA.h"
#include "diagram/KXFCALatDraw.h"
#include "platform/QueuedPrompts.h"
#include "platform/SqliteDb.h"
#include "scripting/FormDWSEditor.h"
#include "scripting/KXDWSBase.h"
#include "scripting/KXScriptBase.h"
#include "scripting/ScriptServices.h"
#include "services/AppServices.h"
#include "windows/FormIndepLattice.h"
#include "windows/FormMain.h"
#include "windows/LatticeDiagram.h"
#include "windows/LatticeModels.h"

#include <QAction>
#include <QLabel>
#include <Qsci/qsciscintilla.h>
#include <QTabWidget>
#include <QtTest>

class TFormIndepLatticeScriptsTest : public QObject, private TLatticeWindowTests {
  Q_OBJECT

public:
  TFormIndepLatticeScriptsTest() : TLatticeWindowTests(true) {}

private slots:
  // Qt Test calls initTestCase and cleanupTestCase once around all slots, and init and cleanup
  // around each slot; all four only forward to the fixture.
  void initTestCase() { InitTestCase(); }
  void cleanupTestCase() { CleanupTestCase(); }
  void init() { Init(); }
  void cleanup() { Cleanup(); }

  // A window without a lattice keeps all three actions off. Even forced on and triggered, none of
  // them reaches the script choice. Opening a context turns them on.
  void scriptActionsNeedALattice()
  {
    TQueuedChooser chooser;
    // Registering the chooser on the script store sends any choice request from the window to the
    // queue, where the request is recorded in Kinds.
    ScriptServices().ScriptDB->SetChooser(&chooser);
    TMDIIndepFCALattice *window = NewWindow();
    for (const char *name : {"ActCCInds", "ActConceptsProp", "ActRedrawByScript"}) {
      QVERIFY2(!window->Action(name)->isEnabled(), name);
      window->Action(name)->setEnabled(true); // even when triggered, nothing runs
      window->Action(name)->trigger();
    }
    // Kinds lists each script type the window asked for, so an empty list means no trigger got as
    // far as choosing a script. The tab count of 3 shows no result tab was added either.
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
    // The id queued after the script is -1. The second trigger below consumes it as a cancelled
    // choice.
    chooser.Ids.push_back(-1);
    window->Action("ActCCInds")->trigger();
    QCOMPARE(chooser.Kinds, std::vector<TScriptType>{ST_LatticeTextPro});
    QCOMPARE(window->PagesConMain->count(), 4);
    QCOMPARE(window->PagesConMain->tabText(3), QString("Extent sizes"));
    QCOMPARE(window->PagesConMain->currentIndex(), 3);
    // The script sorts its lines as text. Every count here is one digit, so text order equals
    // numeric order: eight concepts whose extents hold 0 to 4 objects.
    QCOMPARE(
        ResultEditor(*window, 3)->text(),
        QString("0 objects\n1 objects\n1 objects\n1 objects\n2 objects\n2 objects\n3 objects\n4 objects"));
    // The editor window shows the script with its output and time; the log has the run.
    QVERIFY(ScriptServices().FrmDWSScript->isVisible());
    QCOMPARE(ScriptServices().FrmDWSScript->CurrentScript()->Caption, QString("Extent sizes"));
    const QString messages = ScriptServices().FrmDWSScript->MsgEdit()->Text();
    // The script's PrintLn output comes first and the elapsed-time line follows it, so the message
    // text must start with both in that order.
    QVERIFY2(messages.startsWith("done\nElapsed Time: "), qPrintable(messages));
    QVERIFY(LastLogLine().contains(" was executed. Elapsed Time: "));
    // The building flag must be cleared once the run ends, or later lattice work in this window
    // would be refused.
    QVERIFY(!window->IsBuilding());
    // A cancelled choice adds nothing.
    window->Action("ActCCInds")->trigger();
    QCOMPARE(window->PagesConMain->count(), 4);
  }

  void conceptsPropertyScriptSetsIII()
  {
    TMDIIndepFCALattice *window = OpenedWindow(WriteFile("small.cxt", SmallCXT));
    // Starting from tab 0 makes the switch to tab 2 after the run observable.
    window->PagesConMain->setCurrentIndex(0);
    TQueuedChooser chooser;
    // The script adds XRange times zero, so the property is read without changing the value; each
    // III becomes half the object count.
    QueueScript(chooser, ST_ConceptsProp, "Half extent", R"(uses ULattice;
var L := TLattice.Create;
for var i := 0 to L.ConceptsCount - 1 do
  L[i].III := L[i].ObjsCount / 2 + L.XRange * 0;)");
    window->Action("ActConceptsProp")->trigger();
    QCOMPARE(chooser.Kinds, std::vector<TScriptType>{ST_ConceptsProp});
    for (const auto &c : window->Lattice().Concepts)
      QCOMPARE(c->III, c->Objs.Count() / 2.0);
    QCOMPARE(window->PagesConMain->currentIndex(), 2);
    // RowOfConcept maps concept 0 to its model row. Column 3 shows III, here 2.0, which is half of
    // that concept's 4 objects.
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
      // The script's loop index is the concept's Index. Concept 3, for example, must land at x =
      // 10 + 5 * 3 = 25 and, with 2 attributes, at y = 20 + 2 * 30 = 80.
      QCOMPARE(c->x, float(10 + 5 * c->Index));
      QCOMPARE(c->y, float(20 + c->Attrs.Count() * 30));
      QCOMPARE(c->Level, c->Attrs.Count());
    }
    // A layout run leaves the diagram on tab 1 current.
    QCOMPARE(window->PagesConMain->currentIndex(), 1);
  }

  // The two kinds that are not layout scripts may still move nodes. Each row names the unit that
  // script kind imports.
  void scriptMovesShowInTheDiagram_data()
  {
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("unit");
    QTest::newRow("concept properties") << "ActConceptsProp" << int(ST_ConceptsProp) << "ULattice";
    QTest::newRow("text report") << "ActCCInds" << int(ST_LatticeTextPro) << "ULatticeProp";
  }

  // After a non-layout script moves the nodes, the diagram must redraw from the new positions, not
  // keep pictures drawn before the run.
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
    // The script sets concept 1 to x = 10 + 5 * 1 = 15.
    QCOMPARE(window->Lattice().Concepts[1]->x, 15.0f);
    window->PagesConMain->setCurrentIndex(1);
    // Scrolling by one pixel forces a repaint. Once it has happened, no picture may still be
    // stale.
    window->PB->SetOffsetY(window->PB->VPos() - 1);
    QCOMPARE(TLatticeDrawer::StalePictures(), 0);
  }

  // The run-time rows index concept 99, which the small lattice does not have. The compile row
  // leaves a parenthesis open.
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
    // Without the viewer the error comes as a prompt, so one OK answer is queued for it.
    if (!autoLoad)
      FPrompts->Push(TQueuedPrompts::Button(MR_OK));
    window->Action("ActRedrawByScript")->trigger();
    // The shared flag is put back before any check, because a failing QVERIFY returns at once and
    // would leave it set for later tests.
    ScriptServices().ScriptDB->SetIsAutoLoadScriptViewer(true);
    const QString messages = ScriptServices().FrmDWSScript->MsgEdit()->Text();
    QVERIFY2(messages.contains("Error"), qPrintable(messages));
    if (autoLoad) {
      // With the editor shown, the error appears only in its message pane and no prompt is raised.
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

  // Every row must end in exactly one error prompt that mentions the lock, with no tab added,
  // concept 0's III untouched and the building flag cleared.
  void unreadableScriptStoreIsReported()
  {
    QFETCH(QString, action);
    QFETCH(int, kind);
    QFETCH(bool, autoLoad);
    TMDIIndepFCALattice *window = OpenedWindow(WriteFile("small.cxt", SmallCXT));
    TQueuedChooser chooser;
    // The script never runs. What matters is that reading the store fails while the action is
    // handled.
    QueueScript(chooser, TScriptType(kind), "Any", "PrintLn(1);");
    ScriptServices().ScriptDB->SetIsAutoLoadScriptViewer(autoLoad);
    {
      // Another program holds the file: it cannot even be read.
      TSqliteDb other(ScriptServices().ScriptDB->DBClient().FileName(), TSqliteDb::TOpenMode::ReadWrite);
      // An exclusive transaction on a second connection to the same database file blocks the
      // window's reads for as long as it lasts.
      other.Exec("BEGIN EXCLUSIVE");
      window->Action(action)->trigger();
      // Rolling back inside the block, and closing the second connection at the brace, frees the
      // file before the checks and the next tests.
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
    // The loop never ends by itself, so only the run monitor can end it.
    QueueScript(chooser, ST_ConceptsProp, "Forever",
                "uses ULattice;\nvar L := TLattice.Create;\nwhile True do\n  L[0].III := L[0].III + 1;");
    TStopAtOnce stopper;
    // The saved monitor is put back right after the trigger, before any check can return early.
    IScriptRunMonitor *saved = ScriptServices().ScriptRunMonitor;
    ScriptServices().ScriptRunMonitor = &stopper;
    window->Action("ActConceptsProp")->trigger();
    ScriptServices().ScriptRunMonitor = saved;
    // The stop shows as a run-time abort in the editor's messages. The property action still
    // switches to tab 2 and clears the building flag.
    QVERIFY(ScriptServices().FrmDWSScript->MsgEdit()->Text().startsWith("Runtime Error: Script aborted"));
    QVERIFY(!window->IsBuilding());
    QCOMPARE(window->PagesConMain->currentIndex(), 2);
  }

  void scriptRunsKeepTheirWindowOpen_data()
  {
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("closeMain"); // else the lattice window itself
    // Each of the three actions gets one row for closing the main window and one for closing the
    // lattice window, six rows in all.
    const std::pair<const char *, TScriptType> runs[] = {{"ActCCInds", ST_LatticeTextPro},
                                                         {"ActConceptsProp", ST_ConceptsProp},
                                                         {"ActRedrawByScript", ST_LatticeDraw}};
    for (const auto &[action, kind] : runs) {
      QTest::addRow("%s, main window closed", action) << QString(action) << int(kind) << true;
      QTest::addRow("%s, lattice window closed", action) << QString(action) << int(kind) << false;
    }
  }

  // While a script runs, closing either the main window or the lattice window must be refused. The
  // lattice window must survive, and the busy state must end with the run.
  void scriptRunsKeepTheirWindowOpen()
  {
    QFETCH(QString, action);
    QFETCH(int, kind);
    QFETCH(bool, closeMain);
    TMDIIndepFCALattice *window = OpenedWindow(WriteFile("small.cxt", SmallCXT));
    QVERIFY(window);
    // The QPointer turns null if the window is deleted, so a window freed during the run shows up
    // as a failed check, not as a crash later.
    const QPointer<TMDIIndepFCALattice> alive(window);
    TQueuedChooser chooser;
    QueueScript(chooser, TScriptType(kind), "Forever", "while True do ;");
    // Both flags start at the opposite of what is expected, so the checks fail if AtPoll never
    // runs.
    bool closed = true;
    bool busy = false;
    TStopAtOnce stopper;
    // The user closes while the script runs; a window freed now would be freed under the script.
    stopper.AtPoll = [&] {
      busy = Main().IsBusy();
      closed = closeMain ? Main().close() : window->CloseWindow();
      // Flushing deferred deletes at once would destroy any window a close had scheduled for
      // deletion while the script is still inside it.
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    IScriptRunMonitor *saved = ScriptServices().ScriptRunMonitor;
    ScriptServices().ScriptRunMonitor = &stopper;
    window->Action(action)->trigger();
    ScriptServices().ScriptRunMonitor = saved;
    // Polls > 0 proves the close attempts really happened during the run.
    QVERIFY(stopper.Polls > 0);
    QVERIFY(busy);
    QVERIFY(!closed);
    QVERIFY(alive);
    QVERIFY(Main().isVisible());
    QVERIFY(!window->IsBuilding());
    QVERIFY(!Main().IsBusy());
  }
};

QTEST_MAIN(TFormIndepLatticeScriptsTest)
#include "tst_FormIndepLatticeScripts.moc"
