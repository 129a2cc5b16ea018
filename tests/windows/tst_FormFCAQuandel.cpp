/*
 * Qt Test suite that drives the Quandel query window from outside, the way a user would. Before
 * each test, init fills a temporary folder with two parts: an idx folder holding a copied indexer
 * fixture, a mode word in fixture.txt and a prepared context, and a db folder holding three XML
 * reports. It then starts the program through a TWindowFixture and points the settings at both
 * folders. Each test opens a window from the "Query artifact" menu and steps it from sheet 0
 * (reports and rules) to sheet 1 (context from the indexer) to sheet 2 (lattice). The tests check
 * models, inspectors, log text and the prompts and dialogs that the fixture records.
 */
#include "WindowFixture_support.h"
#include "common/TestHome.h"
#include "core/KXBigFCA.h"
#include "core/KXUtils.h"
#include "platform/IniFile.h"
#include "platform/PropertyInspector.h"
#include "platform/QueuedPrompts.h"
#include "services/AppServices.h"
#include "services/FormLogs.h"
#include "services/KXLogs.h"
#include "scripting/KXSynEditSearchTools.h"
#include "scripting/ScriptServices.h"
#include "components/KXDrawBox.h"
#include "windows/FormFCAQuandel.h"
#include "windows/FormIndepLattice.h"
#include "windows/FormMain.h"
#include "diagram/KXFCALatDraw.h"
#include "windows/KXXMLReports.h"
#include "windows/KXXMLRules.h"
#include "windows/Program.h"
#include "windows/QuandelModels.h"

#include <QAction>
#include <QComboBox>
#include <QDockWidget>
#include <Qsci/qsciscintilla.h>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <cmath>
#include <memory>

namespace {

// Three ontology items, of which only c1 and t1 are query rules. So the rules grid shows three
// rows, and only two of them are in the query, numbered 1 (Arms) and 2 (Knife) in queryrules
// order.
const char *const Query = "<ontology>"
                          "<term id=\"t1\" name=\"Knife\"><w><e>knife</e></w></term>"
                          "<termcluster id=\"c1\" name=\"Arms\"><m><e name=\"a\" id=\"1\"/></m></termcluster>"
                          "<temporalattribute id=\"d1\" name=\"Night\"/>"
                          "</ontology>"
                          "<queryrules><r id=\"c1\"/><r id=\"t1\"/></queryrules>";

// Objects in another order than the reports load (by file name): they map by uuid.
//     Arms Knife
// U3   X    .
// U1   X    X
// U2   .    X
const char *const Result = "B\n\n3\n2\n\nU3\nU1\nU2\nq1\nq2\nX.\nXX\n.X\n";

// Wraps ABody in a case element with the given uuid and a fixed time of 14:25:03, which
// reportsAndRules checks against the inspector.
QByteArray Report(const QByteArray &AUuid, const QByteArray &ABody)
{
  return "<case uuid=\"" + AUuid + "\" language=\"en\"><Datetime>2013-05-17 14:25:03</Datetime>" + ABody +
         "</case>";
}

} // namespace

// One test object runs every test; init and cleanup give each test a new program while FDir stays
// the same for all of them.
class TFormFCAQuandelTest : public QObject {
  Q_OBJECT

private:
  TTestHome FHome;
  // Kept across tests, so init overwrites each fixture file and any test that checks for a file's
  // absence removes it first.
  QTemporaryDir FDir;
  // Built in init and reset in cleanup, so no window or prompt record outlives its test.
  std::unique_ptr<TWindowFixture> FFix;

  TFrmMain &Main() { return FFix->Main(); }
  QString Idx(const QString &AName) const { return FDir.filePath("idx/" + AName); }

  // QVERIFY returns only from this helper when the open fails; the test is marked failed but the
  // caller goes on.
  static void Write(const QString &APath, const QByteArray &AData)
  {
    QFile file(APath);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(AData);
  }

  // A new window through the "Query artifact" drop-down, with the query as the editor's last output.
  TMDIQuandelQuery *NewWindow(const QByteArray &AQuery = Query)
  {
    // The window takes its query from output.xml in this folder; with an empty AQuery nothing is
    // written, and the file that init removed stays absent.
    const QString editor = AppDataFolder() + "RulesEditor";
    QDir().mkpath(editor);
    if (!AQuery.isEmpty())
      Write(editor + "/output.xml", AQuery);
    auto *button = Main().findChild<QToolButton *>("TBIQueryArtifact");
    auto *entry = button ? button->menu()->findChild<QAction *>("TBIQuandelQuery") : nullptr;
    // Returns null rather than failing when the menu entry is missing or disabled, leaving the
    // QVERIFY to the caller.
    if (!entry || !entry->isEnabled())
      return nullptr;
    entry->trigger();
    // The triggered action makes the new window the active MDI child, which is cast back here.
    return qobject_cast<TMDIQuandelQuery *>(Main().ActiveChild());
  }

  // The instructions of the prompts shown with AIcon, in order.
  QStringList Shown(TPromptIcon AIcon) const
  {
    QStringList result;
    // Keeps the fixture's order of asking, so later checks can compare the full list or take the
    // last entry.
    for (const auto &asked : FFix->Prompts().Asked())
      if (asked.Icon == AIcon)
        result << asked.Instruction;
    return result;
  }
  QStringList ErrorsShown() const { return Shown(TPromptIcon::Error); }
  QStringList WarningsShown() const { return Shown(TPromptIcon::Warning); }

  QString LogText() const { return Services().LogManager->FrmLog()->RVViewLog()->toPlainText(); }

  // Converts the concept's layout coordinates to pixels through the drawer's options and rounds to
  // the nearest pixel, giving a point that mouse events can hit.
  QPoint NodeCentre(TMDIQuandelQuery &AWindow, int AIndex)
  {
    const TLatticeDrawOpts &o = AWindow.LatDrawer().DrawOptions;
    const TKXConcept &c = *AWindow.Lattice().Concepts[size_t(AIndex)];
    return QPoint(int(std::lround(o.PixelXFromCoordXF(c.x))), int(std::lround(o.PixelYFromCoordYF(c.y))));
  }

  // A window with the reports loaded, the context made and the lattice generated.
  TMDIQuandelQuery *GeneratedWindow()
  {
    TMDIQuandelQuery *window = NewWindow();
    if (!window)
      return nullptr;
    // The first step builds the context from the indexer and moves to sheet 1; the second builds
    // the lattice on sheet 2.
    window->ActBaseOpenExecute();
    window->Action("ActNextStep")->trigger();
    window->Action("ActNextStep")->trigger();
    return window;
  }

private slots:
  void initTestCase() { QVERIFY(KXUtilsInitialize()); }

  void init()
  {
    QVERIFY(QDir().mkpath(FDir.filePath("idx")));
    QVERIFY(QDir().mkpath(FDir.filePath("db")));
    // QFile::copy fails when the target exists, so a copy left by an earlier test is removed
    // first.
    QFile::remove(Idx("indexer"));
    QVERIFY(QFile::copy(BAXEL_INDEXER_FIXTURE, Idx("indexer")));
    // Mode "result" is the successful run; tests for other outcomes overwrite this file before
    // opening a window.
    Write(Idx("fixture.txt"), "result");
    Write(Idx("prepared.cxt"), Result);
    // Each report has two Object entries and the content "text of" plus its uuid, the text later
    // read back from MemoReport.
    for (const char *uuid : {"U1", "U2", "U3"})
      Write(FDir.filePath(QString("db/%1.xml").arg(uuid)),
            Report(
                uuid,
                "<Object type=\"person\">Ann</Object><Object type=\"nickname\">Bo</Object><Content>text of " +
                    QByteArray(uuid) + "</Content>"));
    // Drops the query left by a previous test, so NewWindow({}) really opens a window with no
    // query.
    QFile::remove(AppDataFolder() + "RulesEditor/output.xml");
    FFix = std::make_unique<TWindowFixture>();
    FFix->StartProgram();
    // Reports are read from the db folder and the indexer is run from the idx folder, both inside
    // FDir.
    Services().SettingsStorage->WriteString("Paths", "PathXMLDB", FDir.filePath("db"));
    Services().SettingsStorage->WriteString("Paths", "PathIndexer", FDir.filePath("idx"));
  }

  void cleanup() { FFix.reset(); }

  void freshWindow()
  {
    // No query and no reports: every count is zero and no report is current ("? : 0").
    TMDIQuandelQuery *window = NewWindow({});
    QVERIFY(window);
    QCOMPARE(window->windowTitle(), QString("Quandel Query"));
    QCOMPARE(window->StatusText(), QString("Reports - 0, Rules - 0 (In query - 0, Selected - 0)"));
    QCOMPARE(window->EditCurrentReport->text(), QString("? : 0"));
    QCOMPARE(window->NXGridRules->model()->rowCount(), 0);
    QCOMPARE(window->CurSheet(), 0);
    QCOMPARE(window->Action("ActFileOpen")->text(), QString("Open Rules ..."));
    QVERIFY(!window->Action("ActBack")->isEnabled());
    // Back is disabled on sheet 0, and triggering it anyway leaves the sheet unchanged.
    window->Action("ActBack")->trigger();
    QCOMPARE(window->CurSheet(), 0);
    // Forward still moves through sheets 1 and 2 without data, and the tab widget follows
    // CurSheet.
    for (int sheet = 1; sheet <= 2; ++sheet) {
      window->Action("ActForward")->trigger();
      QCOMPARE(window->CurSheet(), sheet);
      QCOMPARE(window->TabCon1->currentIndex(), sheet);
    }
    QVERIFY(!window->Action("ActForward")->isEnabled());
    QVERIFY(!window->Action("ActNextStep")->isEnabled());
    QVERIFY(!window->Action("ActFileOpen")->isEnabled());
    QCOMPARE(window->Action("ActFileSave")->text(), QString("Save Lattice ..."));
    // On the last sheet a further Forward keeps the window on sheet 2.
    window->Action("ActForward")->trigger();
    QCOMPARE(window->CurSheet(), 2);
  }

  void reportsAndRules()
  {
    TMDIQuandelQuery *window = NewWindow();
    QVERIFY(window);
    QCOMPARE(window->NXGridRules->model()->rowCount(), 3);
    TQueryRulesModel &rules = window->RulesModel();
    // Row 0 is t1 (query entry 2) and row 1 is c1 (entry 1). Row 2, Night, is not in queryrules,
    // so its entry is 0.
    QCOMPARE(rules.data(rules.index(0, TQueryRulesModel::ColIndex)).toInt(), 2);
    QCOMPARE(rules.data(rules.index(1, TQueryRulesModel::ColType)).toString(), QString("Term Cluster"));
    QCOMPARE(rules.data(rules.index(2, TQueryRulesModel::ColIndex)).toInt(), 0);
    // A rule outside the query has a disabled query checkbox, and setData refuses to tick it.
    QVERIFY(!(rules.flags(rules.index(2, TQueryRulesModel::ColQuery)) & Qt::ItemIsEnabled));
    QVERIFY(!rules.setData(rules.index(2, TQueryRulesModel::ColQuery), Qt::Checked, Qt::CheckStateRole));
    QVERIFY(!(rules.flags(rules.index(0, TQueryRulesModel::ColIndex)) & Qt::ItemIsEditable));

    window->Action("ActBaseOpen")->trigger();
    // Three reports load, and both rules in the query start out selected.
    QCOMPARE(window->StatusText(), QString("Reports - 3, Rules - 3 (In query - 2, Selected - 2)"));
    QCOMPARE(window->EditCurrentReport->text(), QString("1 : 3"));
    QCOMPARE(window->MemoReport->text(), QString("text of U1"));
    // The locale's long time, less its zone: a report's time has none.
    const QString time = QLocale().toString(QTime(14, 25, 3), QLocale::LongFormat);
    // Drops the text after the last space of the locale's long time, which is the zone part.
    QCOMPARE(window->InspRep->ItemByName("Time")->Text(), time.left(time.lastIndexOf(' ')));
    // The third child of the node that holds Id; both Object entries of the report appear under
    // it.
    TInspectorItem *persons = window->InspRep->ItemByName("Id")->Parent()->Child(2);
    QCOMPARE(persons->ChildCount(), 2);
    QCOMPARE(persons->Child(1)->Caption(), QString("Person 2"));
    QCOMPARE(persons->Child(1)->Text(), QString("Bo"));
    // Report navigation is bounded: Back is off at report 1, and after two Forwards Forward is off
    // at report 3.
    QVERIFY(!window->Action("ActRepBack")->isEnabled());
    window->Action("ActRepForward")->trigger();
    window->Action("ActRepForward")->trigger();
    QCOMPARE(window->EditCurrentReport->text(), QString("3 : 3"));
    QVERIFY(!window->Action("ActRepForward")->isEnabled());
    QVERIFY(window->Action("ActRepBack")->isEnabled());

    // Selecting a cell in column 4 of row 2 makes rule 2 current; the rule inspector and the
    // editor's combo follow it.
    window->NXGridRules->setCurrentIndex(rules.index(2, 4));
    QCOMPARE(window->Rules().CurrentRule(), 2);
    QCOMPARE(window->InspRule->ItemByName("Name")->Text(), QString("Night"));
    QCOMPARE(window->cbRulesEditorList->currentIndex(), 2);
  }

  void workflow()
  {
    TMDIQuandelQuery *window = NewWindow();
    QVERIFY(window);
    window->ActBaseOpenExecute();
    window->Action("ActNextStep")->trigger();
    // The indexer step from sheet 0 must finish without any error prompt.
    QCOMPARE(ErrorsShown(), QStringList());
    QCOMPARE(window->CurSheet(), 1);
    QFile args(Idx("args.txt"));
    QVERIFY(args.open(QIODevice::ReadOnly));
    // The fixture records its arguments: the canonical idx path followed by a newline, and
    // separately the absolute db path with no newline.
    QCOMPARE(QString(args.readAll()), QDir(FDir.filePath("idx")).canonicalPath() + "\n");
    QFile dbPath(Idx("DBPath.txt"));
    QVERIFY(dbPath.open(QIODevice::ReadOnly));
    QCOMPARE(QString(dbPath.readAll()), QDir(FDir.filePath("db")).absolutePath());
    QVERIFY(LogText().contains("Query \"Quandel Query\" generates context from " + Idx("result.cxt")));

    QAbstractItemModel *grid = window->GridTable->model();
    QCOMPARE(grid->rowCount(), 3);
    QCOMPARE(grid->columnCount(), 2);
    QCOMPARE(grid->headerData(0, Qt::Horizontal).toString(), QString("1: Arms"));
    QCOMPARE(grid->headerData(1, Qt::Horizontal).toString(), QString("2: Knife"));
    // Row 1 is object U3, the third report loaded; column 2 is query entry 2, rule t1.
    window->GridTable->setCurrentIndex(grid->index(0, 1));
    QCOMPARE(window->Reports().CurrentReport(), 2);
    QCOMPARE(window->Rules().CurrentRule(), 0);
    QCOMPARE(window->MemoReport->text(), QString("text of U3"));

    // Unticking Arms drops its column at once; ticking brings it back in its place.
    TQueryRulesModel &rules = window->RulesModel();
    // Unticking returns true and rebuilds the grid at once. Knife moves to column 1, and only the
    // Selected count drops to 1.
    QVERIFY(rules.setData(rules.index(1, TQueryRulesModel::ColQuery), Qt::Unchecked, Qt::CheckStateRole));
    QCOMPARE(grid->columnCount(), 1);
    QCOMPARE(grid->headerData(0, Qt::Horizontal).toString(), QString("1: Knife"));
    QCOMPARE(window->StatusText(), QString("Reports - 3, Rules - 3 (In query - 2, Selected - 1)"));
    // With Arms gone, column 0 now maps to rule 0 (Knife).
    window->GridTable->setCurrentIndex(grid->index(1, 0));
    QCOMPARE(window->Rules().CurrentRule(), 0);
    QVERIFY(rules.setData(rules.index(1, TQueryRulesModel::ColQuery), Qt::Checked, Qt::CheckStateRole));
    QCOMPARE(grid->columnCount(), 2);
    QCOMPARE(grid->headerData(0, Qt::Horizontal).toString(), QString("1: Arms"));

    // Objects U3{Arms}, U1{Arms,Knife} and U2{Knife} give four concepts: the top, {U3,U1}/{Arms},
    // {U1,U2}/{Knife} and {U1}/{Arms,Knife}.
    window->Action("ActNextStep")->trigger();
    QCOMPARE(window->CurSheet(), 2);
    QVERIFY(window->Lattice().ReadyLat());
    QCOMPARE(window->Lattice().VertexCount(), 4);
  }

  void diagramMouse()
  {
    TMDIQuandelQuery *window = GeneratedWindow();
    QVERIFY(window);
    QVERIFY(window->Lattice().ReadyLat());
    TKXLattice &lat = window->Lattice();
    // The concept holding only U1 ({U1}, {Arms, Knife}): the bottom.
    int bottom = -1;
    // Only the bottom concept has exactly one object, so the last match is that concept.
    for (int i = 0; i < lat.VertexCount(); ++i)
      if (lat.Concepts[size_t(i)]->Objs.Count() == 1)
        bottom = i;
    QVERIFY(bottom >= 0);
    const QPoint centre = NodeCentre(*window, bottom);
    // Clicking the node's centre selects it and fills the two side models with its reports and
    // rules.
    window->PBMouseDown(Qt::LeftButton, Qt::NoModifier, centre.x(), centre.y());
    QCOMPARE(window->LatDrawer().SelectedVertex(), bottom);
    QCOMPARE(window->RepsModel().rowCount(), 1);
    QCOMPARE(window->RepsModel().data(window->RepsModel().index(0, 1)).toString(), QString("U1"));
    QCOMPARE(window->NodeRulesModel().rowCount(), 2);
    QCOMPARE(window->NodeRulesModel().data(window->NodeRulesModel().index(1, 1)).toString(),
             QString("Knife"));

    // A pointer position far past the drawing's right edge is clamped to the last pixel column.
    // Afterwards the concept's x is still a whole number.
    window->PBMouseMove(Qt::NoModifier, window->LatDrawer().Width() + 500, centre.y());
    QCOMPARE(window->mx, window->LatDrawer().Width() - 1);
    const float x = lat.Concepts[size_t(bottom)]->x;
    QCOMPARE(x, std::round(x));

    // In this layout a click near the bottom-left corner hits no node, so the selection and both
    // side models are cleared.
    window->PBMouseDown(Qt::LeftButton, Qt::NoModifier, 1, window->LatDrawer().Height() - 2);
    QCOMPARE(window->LatDrawer().SelectedVertex(), -1);
    QCOMPARE(window->RepsModel().rowCount(), 0);
    QCOMPARE(window->NodeRulesModel().rowCount(), 0);
  }

  void nodesAtThePageEdgeCanBeScrolledTo()
  {
    TMDIQuandelQuery *window = GeneratedWindow();
    QVERIFY(window);
    TLatticeDrawer &drawer = window->LatDrawer();
    const TLatticeDrawOpts &o = drawer.DrawOptions;
    // The layout puts the first node of a wide level at the page's left edge, half its box outside.
    drawer.SetVXcoords(0, 0);
    drawer.SetVYcoords(0, 0);
    window->UpdateView();
    window->PB->SetOffsetXY(QPoint(0, 0));
    // The box's left and top edges, derived from the node's offsets, must map to non-negative
    // pixels with the scroll offset at zero. That keeps the whole node on the page.
    const double left = o.PixelXFromCoordXF(drawer.VXcoords(0) - drawer.NodeWOffset(0));
    const double top = o.PixelYFromCoordYF(drawer.VYcoords(0) - drawer.NodeUHOffset(0));
    QVERIFY2(left >= 0 && top >= 0, qPrintable(QStringLiteral("%1, %2").arg(left).arg(top)));
    const QPoint centre = NodeCentre(*window, 0);
    window->PBMouseDown(Qt::LeftButton, Qt::NoModifier, centre.x(), centre.y());
    QCOMPARE(drawer.SelectedVertex(), 0);
  }

  void latticeNewWindow()
  {
    TMDIQuandelQuery *window = GeneratedWindow();
    QVERIFY(window);
    TMDIIndepFCALattice *lattice = window->ActLatNewWinExecute();
    QVERIFY(lattice);
    QCOMPARE(lattice->windowTitle(), QString("Lattice for query \"Quandel Query\""));
    QCOMPARE(lattice->Lattice().InitialContext().ObjsCount(), 3);
    QCOMPARE(QString::fromStdString(lattice->Lattice().InitialContext().Attributes()[1]->Name()),
             QString("Knife"));
  }

  void indexerFailures_data()
  {
    QTest::addColumn<QByteArray>("mode");
    QTest::addColumn<QByteArray>("prepared");
    QTest::addColumn<QString>("error");
    // Each row sets the fixture's mode, an optional replacement context and a fragment of the
    // error text to expect.
    QTest::newRow("error.txt shown as it is") << QByteArray("error") << QByteArray() << "bad <b>term</b>";
    QTest::newRow("non-zero exit") << QByteArray("exit") << QByteArray() << "exit code 3";
    QTest::newRow("broken context") << QByteArray("broken") << QByteArray() << "declares";
    // This context has one object and one attribute, while the query has two selected rules.
    QTest::newRow("attribute count differs") << QByteArray("result") << QByteArray("B\n\n1\n1\n\nU1\nq1\nX\n")
                                             << "1 attributes but the query has 2";
  }

  void indexerFailures()
  {
    QFETCH(QByteArray, mode);
    QFETCH(QByteArray, prepared);
    QFETCH(QString, error);
    Write(Idx("fixture.txt"), mode);
    Write(Idx("prepared-error.txt"), "bad <b>term</b>");
    if (!prepared.isEmpty())
      Write(Idx("prepared.cxt"), prepared);
    TMDIQuandelQuery *window = NewWindow();
    QVERIFY(window);
    // The indexer runs even though the reports were never opened; each failure yields exactly one
    // error, no context and no log line.
    window->Action("ActNextStep")->trigger();
    const QStringList errors = ErrorsShown();
    QCOMPARE(errors.size(), 1);
    QVERIFY2(errors[0].contains(error), qPrintable(errors[0]));
    QVERIFY(!window->Lattice().ReadyInitCon());
    // The window stays on sheet 1 after the failure, so Back below returns to sheet 0 before
    // trying again.
    QCOMPARE(window->CurSheet(), 1);
    QVERIFY(!LogText().contains("generates context"));

    // A later good run is not spoiled by what the failed one left behind.
    Write(Idx("fixture.txt"), "result");
    Write(Idx("prepared.cxt"), Result);
    window->Action("ActBack")->trigger();
    window->Action("ActNextStep")->trigger();
    // The good rerun adds no error and leaves the context ready.
    QCOMPARE(ErrorsShown().size(), 1);
    QVERIFY(window->Lattice().ReadyInitCon());
  }

  void longReportIsShownInPart()
  {
    const QByteArray line(99, 'w');
    QByteArray body;
    // 40000 lines of 100 bytes make 4,000,000 characters, so at most 999,999 may be shown.
    for (int i = 0; i < 40000; ++i)
      body += line + '\n';
    Write(FDir.filePath("db/U1.xml"), Report("U1", "<Content>" + body + "</Content>"));
    TMDIQuandelQuery *window = NewWindow();
    QVERIFY(window);
    window->Action("ActBaseOpen")->trigger();
    QCOMPARE(window->EditCurrentReport->text(), QString("1 : 3"));
    const QString shown = window->MemoReport->text();
    QVERIFY2(shown.size() < body.size() / 4, qPrintable(QString::number(shown.size())));
    QVERIFY(shown.startsWith(QString::fromLatin1(line + '\n' + line)));
    // The note starts after a blank line, and everything before it is a prefix of the body. If
    // 60,000 characters came first, the note would give 3,940,000 in the locale's format.
    const qsizetype left = body.size() - shown.indexOf("\n\n[");
    QVERIFY2(shown.endsWith(QString("[The report goes on for %1 more characters, not shown here.]")
                                .arg(QLocale().toString(qlonglong(left)))),
             qPrintable(shown.right(100)));
    // The next report is shown whole, so the cut applies only to the long one.
    window->Action("ActRepForward")->trigger();
    QCOMPARE(window->MemoReport->text(), QString("text of U2"));
  }

  void findKeysWhileTheReportHasTheFocus_data()
  {
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<bool>("fromEnd");
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("tip");
    QTest::newRow("F3") << int(Qt::NoModifier) << false << "ActRepFindNext" << "Find Next (F3)";
    // "text of U1" is 10 characters long, so column 10 puts the cursor at the end for the backward
    // search.
    QTest::newRow("Shift+F3") << int(Qt::ShiftModifier) << true << "ActRepFindPrev" << "Find Previous (Shift+F3)";
  }

  void findKeysWhileTheReportHasTheFocus()
  {
    QFETCH(int, modifiers);
    QFETCH(bool, fromEnd);
    QFETCH(QString, action);
    QFETCH(QString, tip);
    TMDIQuandelQuery *window = NewWindow();
    QVERIFY(window);
    QCOMPARE(window->Action(action)->toolTip(), tip);
    QCOMPARE(window->Action("ActRepFind")->toolTip(), QString("Find Text (Ctrl+F)"));
    window->ActBaseOpenExecute();
    window->DPReport->show();
    QCOMPARE(window->MemoReport->text(), QString("text of U1"));
    window->MemoReport->setCursorPosition(0, fromEnd ? 10 : 0);
    window->MemoReport->setFocus();
    // Keys go to the focus widget only while the main window is active, so the test waits for that
    // first.
    QVERIFY(QTest::qWaitForWindowActive(&Main()));
    QCOMPARE(QApplication::focusWidget(), window->MemoReport);
    ScriptServices().DMSynSearch->gsSearchText = "U1";
    QTest::keyClick(window->MemoReport, Qt::Key_F3, Qt::KeyboardModifiers(modifiers));
    QCOMPARE(window->MemoReport->selectedText(), QString("U1"));
    // The fixture answers the Ctrl+F dialog with Rejected; the check is that exactly one dialog
    // was shown.
    FFix->Dialogs().PushResult(QDialog::Rejected);
    QTest::keyClick(window->MemoReport, Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(FFix->Dialogs().Shown.size(), 1);
  }

  void nextStepRefusesWithoutAQuery()
  {
    // Removed first because FDir persists: a file left by an earlier test would hide whether the
    // indexer ran.
    QFile::remove(Idx("args.txt"));
    // Truncated XML: opening the window already shows one error, and the window has no query.
    TMDIQuandelQuery *window = NewWindow("<ontology><term id=\"t1\"");
    QVERIFY(window);
    QCOMPARE(ErrorsShown().size(), 1);
    window->Action("ActNextStep")->trigger();
    QCOMPARE(ErrorsShown().size(), 2);
    QCOMPARE(ErrorsShown().back(), QString("There is no query to run."));
    QCOMPARE(window->CurSheet(), 0);
    // The refusal comes before the indexer starts, so the fixture never writes its arguments file.
    QVERIFY(!QFile::exists(Idx("args.txt")));
  }

  void secondRunWhileTheFirstRunsSaysWhy()
  {
    Write(Idx("fixture.txt"), "hang");
    TMDIQuandelQuery *first = NewWindow();
    TMDIQuandelQuery *second = NewWindow();
    QVERIFY(first && second && first != second);
    // Starts as true so that a close which never runs cannot pass the check.
    bool mainClosed = true;
    // Runs inside the first window's wait.
    QTimer::singleShot(0, first, [&] {
      second->Action("ActNextStep")->trigger();
      mainClosed = Main().close();
      first->Action("ActStop")->trigger();
    });
    first->Action("ActNextStep")->trigger();
    QCOMPARE(second->CurSheet(), 0);
    QVERIFY(!second->Lattice().ReadyInitCon());
    QVERIFY(!mainClosed);
    // Both warnings are shown in order: first the refused second run, then the refused close of
    // the main window.
    QCOMPARE(WarningsShown(), (QStringList{"Another operation is running.",
                                           "BAXEL cannot close while an operation is running."}));
  }

  void closeRefusedWhileIndexerRuns()
  {
    Write(Idx("fixture.txt"), "hang");
    TMDIQuandelQuery *window = NewWindow();
    QVERIFY(window);
    bool closed = true;
    bool running = false;
    // Runs inside the wait, from the progress that keeps the window painted.
    QTimer::singleShot(0, window, [&] {
      running = window->IsRunning();
      closed = window->CloseWindow();
      // While running, the window refuses to close and Next Step is disabled; Stop ends the wait.
      QVERIFY(!window->Action("ActNextStep")->isEnabled());
      window->Action("ActStop")->trigger();
    });
    window->Action("ActNextStep")->trigger();
    QVERIFY(running);
    QVERIFY(!closed);
    QVERIFY(!window->IsRunning());
    // Stopping counts as a failed run with a "cancelled" error. The actions are then restored, and
    // the window can close.
    QVERIFY(ErrorsShown().value(0).contains("cancelled"));
    QVERIFY(window->Action("ActFileOpen")->isEnabled());
    QVERIFY(!window->Action("ActStop")->isEnabled());
    QVERIFY(window->CloseWindow());
  }
};

// The class declares Q_OBJECT in a .cpp file, so its moc output must be included after QTEST_MAIN.
QTEST_MAIN(TFormFCAQuandelTest)
#include "tst_FormFCAQuandel.moc"
