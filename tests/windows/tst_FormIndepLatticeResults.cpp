/*
 * Qt Test cases for the result and export actions of the independent lattice window: association
 * rules, the implication basis, saving the lattice and sending parts of the window to a report.
 * Each case opens a window through the TLatticeWindowTests fixture and queues the answers that
 * dialogs and prompts will get (AnswerParams, FDialogs->Files, FPrompts->Push). It then triggers a
 * named action and inspects the tabs of PagesConMain, the written files, the status calls seen by
 * TRecordingHost and the log. The window starts with three fixed tabs, so the first result tab
 * sits at index 3. Stopped or failed runs must leave Main() not busy.
 */
#include "LatticeWindowTests.h"

#include "core/KXBigFCA.h"
#include "platform/QueuedPrompts.h"
#include "services/AppServices.h"
#include "services/FormReport.h"
#include "windows/damDialogs.h"
#include "windows/FormIndepLattice.h"
#include "windows/FormMain.h"
#include "windows/FormSolverParams.h"
#include "windows/LatticeModels.h"
#include "windows/WindowServices.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <Qsci/qsciscintilla.h>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QTextTable>
#include <QTimer>
#include <QTreeView>
#include <QtTest>

class TFormIndepLatticeResultsTest : public QObject, private TLatticeWindowTests {
  Q_OBJECT

public:
  TFormIndepLatticeResultsTest() : TLatticeWindowTests(true) {}

private slots:
  void initTestCase() { InitTestCase(); }
  void cleanupTestCase() { CleanupTestCase(); }
  void init() { Init(); }
  void cleanup() { Cleanup(); }

  // Each row gives the action and the first value for its parameters dialog (minimum support for
  // rules, iteration count for the basis). It also gives whether indices replace names, the
  // expected tab caption and the expected editor lines.
  void resultsToTab_data()
  {
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("indices");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QStringList>("lines");
    // What the status bar says during the run (nothing without progress).
    QTest::addColumn<QString>("message");
    // The small context has four objects: supp 0.7500 is 3 of 4, and {a} -> {a, b} has conf 0.25 /
    // 0.75 = 0.3333. A minimum support of 1 drops the rules whose conclusion no object has.
    QTest::newRow("rules, names") << "ActAssRules" << 1 << false << "Association rules"
                                  << QStringList{"{} -> {a}  (supp: 0.7500, conf: 0.7500)",
                                                 "{} -> {b}  (supp: 0.5000, conf: 0.5000)",
                                                 "{} -> {c}  (supp: 0.5000, conf: 0.5000)",
                                                 "{a} -> {a, b}  (supp: 0.2500, conf: 0.3333)",
                                                 "{a} -> {a, c}  (supp: 0.2500, conf: 0.3333)",
                                                 "{b} -> {a, b}  (supp: 0.2500, conf: 0.5000)",
                                                 "{b} -> {b, c}  (supp: 0.2500, conf: 0.5000)",
                                                 "{c} -> {a, c}  (supp: 0.2500, conf: 0.5000)",
                                                 "{c} -> {b, c}  (supp: 0.2500, conf: 0.5000)"}
                                  << QString("Writing association rules");
    // With a minimum support of 0, the rules towards {1, 2, 3}, held by no object, appear with
    // supp and conf 0, and a, b, c print as 1, 2, 3.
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
                       "{3} -> {2, 3}  (supp: 0.2500, conf: 0.5000)"}
        << QString("Writing association rules");
    // A minimum support of 5 exceeds the four objects, so the editor is empty; splitting an empty
    // text yields one empty string.
    QTest::newRow("rules above every extent") << "ActAssRules" << 5 << false << "Association rules"
                                              << QStringList{""} << QString("Writing association rules");
    // Every attribute set of the small context is closed.
    QTest::newRow("basis of a context without implications")
        << "ActImplBasisAppr" << 2000 << false << "Implications Basis" << QStringList{""}
        << QString("Finding implications");
    // With no iterations no progress is reported, hence the empty message.
    QTest::newRow("basis of no iterations")
        << "ActImplBasisAppr" << 0 << false << "Implications Basis" << QStringList{""} << QString("");
  }

  void resultsToTab()
  {
    QFETCH(QString, action);
    QFETCH(int, count);
    QFETCH(bool, indices);
    QFETCH(QString, caption);
    QFETCH(QStringList, lines);
    QFETCH(QString, message);
    TMDIIndepFCALattice *window = OpenedWindow(WriteFile("small.cxt", SmallCXT));
    QVERIFY(window);
    // Collects in Calls the begin, status and end calls that the runs make through Main().
    TRecordingHost host(Main());
    // A second run replaces the first one's tab.
    for (int run = 1; run <= 2; ++run) {
      // The parameters dialog gets the row's values and no file output, so the result goes to a
      // tab.
      AnswerParams(count, indices, false);
      window->Action(action)->trigger();
      // Processes pending deleteLater calls, so a tab replaced by the second run is gone before
      // the tabs are counted.
      QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
      QCOMPARE(FDialogs->Shown.back(), QString("FrmSolverParams"));
      // Three fixed tabs plus one result tab after either run shows that the second run replaced
      // the first tab; the new tab is made current.
      QCOMPARE(window->PagesConMain->count(), 4);
      QCOMPARE(window->PagesConMain->currentIndex(), 3);
      QCOMPARE(window->PagesConMain->tabText(3), caption);
      QsciScintilla *editor = ResultEditor(*window, 3);
      QVERIFY(editor);
      QCOMPARE(editor->text().split('\n'), lines);
      // A tab made by a run must not get the custom context menu that AddResultTab with true gives
      // in resultTextToReport.
      QVERIFY(editor->contextMenuPolicy() != Qt::CustomContextMenu);
    }
    QCOMPARE(host.Calls.first(), QString("begin"));
    QCOMPARE(host.Calls.last(), QString("end"));
    const QStringList status = host.Calls.filter(QRegularExpression("^status "));
    // The progress message must appear exactly when the row names one; for example, it is absent
    // for the basis of 0 iterations.
    QCOMPARE(status.contains("status " + message), !message.isEmpty());
    // Then the window's own status again.
    QVERIFY(!status.isEmpty());
    // The final status call restores the window's own status text, so the run's progress text does
    // not stay.
    QCOMPARE(status.last(), "status " + window->StatusText());
    QVERIFY(!Main().IsBusy());
  }

  void resultsGoWhenTheLatticeChanges()
  {
    TMDIIndepFCALattice *window = OpenedWindow(WriteFile("small.cxt", SmallCXT));
    QVERIFY(window);
    // A rules tab and a basis tab, plus the script tab added below, give 3 + 3 = 6 tabs.
    for (const char *action : {"ActAssRules", "ActImplBasisAppr"}) {
      AnswerParams(1, false, false);
      window->Action(action)->trigger();
    }
    QPointer<QsciScintilla> script = window->AddResultTab("Script output", true);
    QCOMPARE(window->PagesConMain->count(), 6);
    // Another context: the rules and the basis of the old one go, other sheets stay.
    WindowServices().damDialogs->OpenDMatrix.FilterIndex = 1;
    FDialogs->Files.push_back(WriteFile("other.cxt", "B\n\n2\n2\n\np\nq\nx\ny\nX.\n.X\n"));
    // The open dialog answers with filter 1 and the queued path. Afterwards 6 - 2 = 4 tabs remain,
    // with the script tab moved up to index 3.
    window->Action("ActOpen")->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(window->PagesConMain->count(), 4);
    QCOMPARE(window->PagesConMain->widget(3), script.data());
    // So does a sub-context chosen with the checks.
    AnswerParams(1, false, false);
    window->Action("ActAssRules")->trigger();
    QCOMPARE(window->PagesConMain->count(), 5);
    // Selecting the first attribute row and triggering ActAttrsSeUnlCheck changes the sub-context,
    // which drops the new rules tab (5 back to 4).
    window->VTAttrs->selectionModel()->select(window->Models().Attrs->index(0, 0),
                                              QItemSelectionModel::Select | QItemSelectionModel::Rows);
    window->Action("ActAttrsSeUnlCheck")->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(window->PagesConMain->count(), 4);
  }

  void theParametersDialogs()
  {
    TMDIIndepFCALattice *window = NewWindow();
    QVERIFY(window);
    QStringList seen;
    // Replaces running the dialog. Each parameters dialog records its title and every parameter as
    // name|caption|value|hint, and the hook never accepts it.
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
    // The rules dialog asks for MinSupp and the basis dialog for IterCount; both ask for IsIndices
    // and IsFile, the three values AnswerParams fills in elsewhere.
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
    // A new window has no context, yet each action still adds a tab with an empty editor, giving 3
    // + 2 = 5 tabs.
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
    // With indices on, the implication that resultsToFile prints as {} -> {b} appears as {} ->
    // {2}.
    AnswerParams(1000, true, false);
    window->Action("ActImplBasisAppr")->trigger();
    QsciScintilla *editor = ResultEditor(*window, 3);
    QVERIFY(editor);
    const QStringList lines = editor->text().split('\n');
    // What is found before the empty premise depends on the samples.
    QCOMPARE(lines.last(), QString("{} -> {2}"));
    // Earlier lines may vary or repeat, but each must be one of the two accepted implications.
    for (const QString &line : lines)
      QVERIFY2(line == "{} -> {2}" || line == "{1} -> {1,2}", qPrintable(line));
  }

  void resultsToFile_data()
  {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("expected");
    // Every line, the last included, ends with CRLF.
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
    // The small context has no implications, so the file must end up empty, not holding the older
    // text.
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
    // The file is filled first with a text longer than any result, so an exact compare fails
    // unless writing truncates it.
    const QString path = WriteFile(
        "out.txt", "an older text, longer than any result of this test, which must not be left behind\r\n");
    QVERIFY(!path.isEmpty());
    // Uses minimum support 1 for rules or 1000 iterations for the basis, with output to a file.
    AnswerParams(action == "ActAssRules" ? 1 : 1000, false, true);
    FDialogs->Files.push_back(path);
    window->Action(action)->trigger();
    // The queued path answers the save dialog, which must be titled Save text file and default to
    // txt.
    QCOMPARE(FDialogs->Requests.back().Title, QString("Save text file"));
    QCOMPARE(FDialogs->Requests.back().DefaultSuffix, QString("txt"));
    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QByteArray bytes = written.readAll();
    // For impl.cxt only the end is fixed, because the implications found before it depend on the
    // samples.
    if (file == "impl.cxt")
      QVERIFY(bytes.endsWith(expected));
    else
      QCOMPARE(bytes, expected);
    // File output adds no tab and raises no prompt.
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
    // No folder named missing exists under FDir, so creating the file fails and exactly one
    // prompt, naming out.txt, is expected.
    FDialogs->Files.push_back(FDir.filePath("missing/out.txt"));
    window->Action("ActAssRules")->trigger();
    QCOMPARE(window->PagesConMain->count(), 3);
    QCOMPARE(FPrompts->Asked().size(), size_t(1));
    QVERIFY(FPrompts->Asked()[0].Instruction.contains("out.txt"));
    // The failed run must still release the main window's busy state.
    QVERIFY(!Main().IsBusy());
  }

  void aRunStops_data()
  {
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("toFile");
    QTest::addColumn<bool>("byEsc");
    QTest::addColumn<QString>("logged");
    // Rows cover both actions, tab and file output, and Esc and the Stop button; the stop lands
    // before any line is made, so the log always counts 0.
    QTest::newRow("rules to a tab, Esc") << "ActAssRules" << false << true << "Stopped after 0 rules";
    QTest::newRow("rules to a file, Stop button") << "ActAssRules" << true << false << "Stopped after 0 rules";
    QTest::newRow("basis to a tab, Stop button")
        << "ActImplBasisAppr" << false << false << "Stopped after 0 implications";
    QTest::newRow("basis to a file, Esc") << "ActImplBasisAppr" << true << true << "Stopped after 0 implications";
  }

  void aRunStops()
  {
    QFETCH(QString, action);
    QFETCH(bool, toFile);
    QFETCH(bool, byEsc);
    QFETCH(QString, logged);
    TMDIIndepFCALattice *window = OpenedWindow(WriteFile("impl.cxt", ImplCXT));
    QVERIFY(window);
    const char *const old = "an older file, kept when the run stops\r\n";
    const QString path = WriteFile("out.txt", old);
    // The trigger must set this, proving that the stop hook ran during the run.
    bool asked = false;
    // before any line is made
    StopOnFirstProgress(*window, byEsc, asked);
    AnswerParams(action == "ActAssRules" ? 0 : 1000, false, toFile);
    if (toFile)
      FDialogs->Files.push_back(path);
    window->Action(action)->trigger();
    QVERIFY(asked);
    // The log's last line must end with the row's stop count, such as ": Stopped after 0 rules",
    // and a stop raises no prompt.
    QVERIFY2(LastLogLine().endsWith(": " + logged), qPrintable(LastLogLine()));
    QVERIFY(FPrompts->Asked().empty());
    // Neither a tab nor a file holds a part of the lines.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(window->PagesConMain->count(), 3);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The output file must still hold exactly its older text.
    QCOMPARE(file.readAll(), QByteArray(old));
    QVERIFY(!window->IsBuilding());
    QVERIFY(!Main().IsBusy());
    // Once stopped, the window is no longer building, the main window is not busy and its Stop
    // button is removed.
    QVERIFY(!Main().findChild<QPushButton *>("BtnStopBuild"));
    // The window runs again, to the end.
    AnswerParams(1000, false, false);
    // A fresh basis run must then finish, ending with {} -> {b} in tab 3, so the stop left the
    // window able to run again.
    window->Action("ActImplBasisAppr")->trigger();
    QCOMPARE(window->PagesConMain->count(), 4);
    QCOMPARE(ResultEditor(*window, 3)->text().split('\n').last(), QString("{} -> {b}"));
  }

  void resultTabsClose()
  {
    TMDIIndepFCALattice *window = NewWindow();
    QVERIFY(window);
    QTabBar *bar = window->PagesConMain->tabBar();
    // Two result tabs follow the three fixed ones, at indices 3 and 4.
    QPointer<QsciScintilla> first = window->AddResultTab("One", false);
    QPointer<QsciScintilla> second = window->AddResultTab("Two", true);
    QCOMPARE(window->PagesConMain->count(), 5);
    // The fixed tabs carry no close button.
    for (int i = 0; i < 3; ++i)
      QVERIFY(!bar->tabButton(i, QTabBar::RightSide));
    window->PagesConMain->setCurrentIndex(4);
    // Both result tabs have a close button, but with tab 4 current only its button is visible.
    QVERIFY(!bar->tabButton(3, QTabBar::RightSide)->isVisibleTo(bar));
    QVERIFY(bar->tabButton(4, QTabBar::RightSide)->isVisibleTo(bar));
    // The fixed tabs stay.
    for (int i = 0; i < 3; ++i)
      emit window->PagesConMain->tabCloseRequested(i);
    QCOMPARE(window->PagesConMain->count(), 5);
    // Closing tab 3 works even though its button is hidden. After the deferred delete its editor
    // is destroyed, and "Two" moves to index 3.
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
    // Filter 1 writes XGMML, which must start with an XML declaration and equal AsXML byte for
    // byte. Filter 2 writes an enhanced metafile, checked by its first four bytes and by the four
    // bytes at offset 40.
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
    // Calling the slot directly on a window with no lattice must also do nothing, so no save
    // dialog is requested.
    empty->ActSaveLatExecute();
    QCOMPARE(FDialogs->Requests.size(), 0);

    TMDIIndepFCALattice *window = OpenedWindow(WriteFile("small.cxt", SmallCXT));
    QVERIFY(window);
    QVERIFY(window->Action("ActSaveLat")->isEnabled());
    const QString path = FDir.filePath("lattice.out");
    // The save dialog's filter index chooses the format that is written.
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
    // An empty answer to the dialog writes nothing, so the removed file stays absent and no prompt
    // appears.
    QVERIFY(!QFile::exists(path));
    QCOMPARE(FPrompts->Asked().size(), size_t(0));
    // A file that cannot be written is reported.
    FDialogs->Files.push_back(FDir.filePath("missing/lattice.out"));
    window->Action("ActSaveLat")->trigger();
    QCOMPARE(FPrompts->Asked().size(), size_t(1));
    // The failure prompt uses the error icon.
    QCOMPARE(FPrompts->Asked()[0].Icon, TPromptIcon::Error);
  }

  void aLatticeSaveStops()
  {
    TMDIIndepFCALattice *window = OpenedWindow(WriteFile("small.cxt", SmallCXT));
    QVERIFY(window);
    const QString path = WriteFile("lattice.xml", "old content");
    // byEsc is false, so the save is stopped through the Stop button at its first progress step.
    bool asked = false;
    // before any concept is written
    StopOnFirstProgress(*window, false, asked);
    WindowServices().damDialogs->SaveDGraph.FilterIndex = 1;
    FDialogs->Files.push_back(path);
    TRecordingHost host(Main());
    window->Action("ActSaveLat")->trigger();
    QVERIFY(asked);
    const QStringList status = host.Calls.filter(QRegularExpression("^status "));
    // There must be exactly two status calls: the save's message, then the window's own status.
    QCOMPARE(status, QStringList({"status Writing the lattice", "status " + window->StatusText()}));
    QVERIFY2(LastLogLine().endsWith(": Stopped after 0 concepts"), qPrintable(LastLogLine()));
    QVERIFY(FPrompts->Asked().empty());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The stopped save leaves the earlier content of lattice.xml in place.
    QCOMPARE(file.readAll(), QByteArray("old content"));
    QVERIFY(!window->IsBuilding());
    QVERIFY(!Main().IsBusy());
    QVERIFY(!Main().findChild<QPushButton *>("BtnStopBuild"));
  }

  void reportsNeedAReport()
  {
    TMDIIndepFCALattice *window = OpenedWindow(WriteFile("small.cxt", SmallCXT));
    QVERIFY(window);
    QsciScintilla *editor = window->AddResultTab("Result", true);
    editor->setText("selected");
    editor->selectAll();
    // Opens the editor's popup so that ActSynEdRepAsText has an editor with selected text to send.
    window->PopUpSynEdPopup(editor);
    TMDIReport *report = Main().ActReportsExecute();
    QVERIFY(report);
    report->GetEditor()->setPlainText("kept");
    for (const char *action : {"ActConRepAsMat", "ActConRepAsXML", "ActLatRepAsXML", "ActLatRepAsPictVector",
                               "ActSynEdRepAsText"}) {
      // Each action asks which report to use, and answering Cancel must leave the report's text as
      // "kept".
      FPrompts->Push(TQueuedPrompts::Cancel());
      window->Action(action)->trigger();
      QCOMPARE(ReportText(*report), QString("kept"));
    }
    QCOMPARE(FPrompts->Asked().size(), size_t(5));
    // There is one prompt per action, and the first is a SelectItem choice.
    QCOMPARE(FPrompts->Asked()[0].Kind, TQueuedPrompts::TKind::SelectItem);
  }

  void reportsReceiveTheWindowsParts()
  {
    TMDIIndepFCALattice *window = OpenedWindow(WriteFile("small.cxt", SmallCXT));
    QVERIFY(window);
    TMDIReport *report = Main().ActReportsExecute();
    QVERIFY(report);
    QTextDocument *doc = report->GetEditor()->document();
    // Queues an answer choosing item 0 for the next prompt that asks for a report.
    auto pick = [this] { FPrompts->Push(TQueuedPrompts::Index(0)); };

    pick();
    window->Action("ActConRepAsMat")->trigger();
    QTextCursor at(doc);
    // The table starts at the second block of the report, past the first one.
    at.movePosition(QTextCursor::NextBlock);
    QTextTable *table = at.currentTable();
    QVERIFY(table);
    // The small context has four objects and three attributes, as the quarter supports and a, b, c
    // show. The table adds two rows and one column, and its top-left cell holds the window title.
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
    // The vector picture is the document's last character, an image format named after the window
    // title, and the image is stored as a resource under that name.
    const QTextImageFormat picture = end.charFormat().toImageFormat();
    QVERIFY(picture.isValid());
    QCOMPARE(picture.name(), window->windowTitle());
    const QImage image = doc->resource(QTextDocument::ImageResource, QUrl(picture.name())).value<QImage>();
    // Drawn at print resolution, shown at the diagram's size on the screen.
    QCOMPARE(qRound(image.dotsPerMeterX() * 0.0254), 300);
    // At 0.0254 m per inch, 11811 dots per meter gives 300 dpi. At 96 logical dpi, a 3000-pixel
    // image is shown 3000 * 96 / 300 = 960 wide.
    QVERIFY(image.width() > picture.width());
    QCOMPARE(qRound(picture.width()), qRound(image.width() * report->GetEditor()->logicalDpiX() / 300.0));
  }

  void resultTextToReport()
  {
    TMDIIndepFCALattice *window = NewWindow();
    QVERIFY(window);
    QsciScintilla *editor = window->AddResultTab("Result", true);
    // A tab made with AddResultTab and true uses the custom context menu.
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
    // The report was still asked for once.
    QCOMPARE(FPrompts->Asked().size(), size_t(1));
    editor->setSelection(1, 0, 1, 10);
    FPrompts->Push(TQueuedPrompts::Index(0));
    window->Action("ActSynEdRepAsText")->trigger();
    QCOMPARE(ReportText(*report), QString("Rules: {c} -> {d}"));
    // The menu was last opened on an editor that is gone: nothing happens.
    QsciScintilla *other = window->AddResultTab("Other", true);
    window->PopUpSynEdPopup(other);
    // Closes the tab of the editor the popup was last opened on, then flushes the deferred delete
    // so that editor is destroyed.
    emit window->PagesConMain->tabCloseRequested(window->PagesConMain->indexOf(other));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    window->Action("ActSynEdRepAsText")->trigger();
    // The count stays at 2 from the two earlier runs, so no report is even asked for.
    QCOMPARE(FPrompts->Asked().size(), size_t(2));
  }
};

QTEST_MAIN(TFormIndepLatticeResultsTest)
#include "tst_FormIndepLatticeResults.moc"
