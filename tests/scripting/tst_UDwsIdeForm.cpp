/*
 * Drives the script IDE window through its actions, its debugger signals and the program's run
 * monitor, then checks what the window shows and what it writes to disk and to the settings. Each
 * test builds a TIdeFixture, which supplies a private home, queued answers for prompts and file
 * dialogs, and an engine whose search path holds the scripts folder. The test then opens a form on
 * that engine and fills the project page with SetSource. When the debugger pauses, the test's
 * checks and follow-up actions run from a zero-delay timer, so they happen in the window's event
 * loop while the run waits. Results are read back once the triggering action has returned.
 */
#include "common/QueuedDialogs.h"
#include "common/TestHome.h"
#include "ReportListRows.h"
#include "core/KXUtils.h"
#include "engine/PasHost.h"
#include "platform/IniFile.h"
#include "platform/QueuedPrompts.h"
#include "scripting/ide/UDwsIdeCallStackFrame.h"
#include "scripting/ide/UDwsIdeCodeProposalForm.h"
#include "scripting/ide/UDwsIdeConfig.h"
#include "scripting/ide/UDwsIdeDebugger.h"
#include "scripting/ide/UDwsIdeForm.h"
#include "scripting/ide/UDwsIdeLocalVariablesFrame.h"
#include "scripting/ide/UDwsIdeScript.h"
#include "scripting/KXSynEditSearchTools.h"
#include "scripting/ScriptRunMonitor.h"
#include "scripting/ScriptServices.h"
#include "scripting/ide/UDwsIdeWatchesFrame.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

#include <sys/stat.h>

namespace {

// Sq's body is line 3.
const char *const SquareSum = R"(function Sq(x: Integer): Integer;
begin
  Result := x * x;
end;
procedure Hello;
begin
  PrintLn('hi');
end;
var i, s: Integer;
begin
  s := 0;
  for i := 1 to 3 do
    s := s + Sq(i);
  PrintLn(s);
end.
)";

// This loop runs long enough that queued timer callbacks fire while it is still going.
// closeDuringARunAsksFirst relies on this to find the debugger in the Running state.
const char *const LongLoop = R"(var i, s: Integer;
begin
  for i := 1 to 100000000 do
    s := s + 1;
end.
)";

// Returns column 0 of each top-level row, in row order. Child rows are not visited, and an empty
// tree gives an empty list.
QStringList Names(const QTreeWidget &AList)
{
  QStringList names;
  for (int i = 0; i < AList.topLevelItemCount(); ++i)
    names << AList.topLevelItem(i)->text(0);
  return names;
}

// Returns the instruction text of every prompt asked so far, in the order asked, so a test can
// compare the whole sequence of questions at once.
QStringList Instructions(const TQueuedPrompts &APrompts)
{
  QStringList asked;
  for (const auto &record : APrompts.Asked())
    asked << record.Instruction;
  return asked;
}

// Returns the raw bytes, with no line-end conversion. A file that cannot be opened gives an empty
// array, so it compares equal to an empty file.
QByteArray FileBytes(const QString &AName)
{
  QFile file(AName);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// WriteOnly truncates an existing file. A failed open is recorded as a test failure and returns
// before anything is written.
void WriteFile(const QString &AName, const QByteArray &AData)
{
  QFile file(AName);
  QVERIFY(file.open(QIODevice::WriteOnly));
  file.write(AData);
}

// A home of its own with the scripts folder, answered prompts and dialogs, and an engine.
struct TIdeFixture {
  // Gives the test its own documents path, under which the scripts folder is created.
  TTestHome Home;
  TQueuedPrompts Prompts;
  // Declared after Prompts, so the override is built once the queue exists and is destroyed before
  // it.
  TPromptsOverride PromptsInUse{Prompts};
  TQueuedDialogs Dialogs;
  // Declared after Dialogs for the same reason: members are built in declaration order and
  // destroyed in reverse.
  TModalDialogsOverride DialogsInUse{Dialogs};
  // Forms from Open keep a pointer to this engine. Tests declare their form after the fixture, so
  // the form is destroyed first.
  TPasEngine Engine;
  // Ends with a slash, so file names are appended directly. The window title check removes that
  // slash with chopped(1).
  QString Scripts;

  // Clears the settings first, so a working project or window placement saved by an earlier test
  // does not reopen here.
  TIdeFixture()
  {
    AppSettings().Clear();
    Scripts = Home.DocumentsPath() + QStringLiteral("/QuandelScripts/");
    // The folder must exist before it joins the engine's path and before tests write files into
    // it.
    QDir().mkpath(Scripts);
    // SetScript refuses an engine with no paths, as scriptIsRequired shows, so the scripts folder
    // is added here before any Open.
    Engine.FileSystem().AddPath(Scripts);
  }

  // Builds a new form with default options and attaches the engine before returning it. Two calls
  // give two separate forms, so state passes between them only through settings and files.
  std::unique_ptr<TDwsIdeForm> Open()
  {
    auto form = std::make_unique<TDwsIdeForm>(DefaultIdeOptions(6));
    form->SetScript(&Engine);
    return form;
  }
};

// Replaces the whole text of the project source page, which leaves the page modified. If no such
// page exists, QVERIFY records a failure and returns without touching any editor.
void SetSource(TDwsIdeForm &AForm, const QString &AText)
{
  const int index = AForm.FindProjectSourcePage();
  QVERIFY(index >= 0);
  AForm.PageAt(index)->Editor()->setText(AText);
}

// The program's run monitor, with a hook after each of its polls.
struct TMonitorDriver : IScriptRunMonitor {
  // The program's own monitor. Every call below is passed on to it, so its window, Stop button and
  // run list behave as they do in the program.
  TScriptRunMonitor Real{0};
  // Runs after each poll has reached Real, so the hook sees the window state that poll produced.
  // Left empty, polls only pass through.
  std::function<void()> OnPoll;
  // Counts RunStarted calls, so a test can require that exactly one run went under the monitor.
  int Started = 0;
  void RunStarted(IScriptRun &ARun) override
  {
    ++Started;
    Real.RunStarted(ARun);
  }
  // Real polls first, then the hook runs, so an action taken in the hook applies to a run that has
  // just been polled.
  void RunPoll(IScriptRun &ARun) override
  {
    Real.RunPoll(ARun);
    if (OnPoll)
      OnPoll();
  }
  // Passing the end on lets Real clear its run list, which timedRunsCanBeStopped checks is empty
  // afterwards.
  void RunEnded(IScriptRun &ARun) override { Real.RunEnded(ARun); }
};

} // namespace

// Qt Test runs each private slot as one case. A slot ending in _data feeds the slot of the same
// name once per row.
class TDwsIdeFormTest : public QObject {
  Q_OBJECT

private slots:
  void debugSessionStopsStepsAndFinishes()
  {
    TIdeFixture fx;
    auto form = fx.Open();
    SetSource(*form, SquareSum);
    TEditorPage *source = form->PageAt(form->FindProjectSourcePage());
    source->AddBreakpoint(3, true);
    TDwsIdeDebugger &debugger = form->DwsIde_GetDebugger();

    QStringList locals, watchesAfterStep;
    QString stack, status;
    int markedLine = 0, stops = 0;
    bool buildEnabled = true, stepEnabled = false;
    // StateChanged fires from inside the running script, so the handler only schedules the work.
    // Anything that reads or acts on the form runs in the timer callback.
    connect(&debugger, &TDwsIdeDebugger::StateChanged, this, [&](TPasDebugState AState) {
      if (AState != TPasDebugState::Paused)
        return;
      // Act as the user does: from the window's event loop while the run waits.
      QTimer::singleShot(0, form.get(), [&] {
        // Counts the pauses reached. The first and second pauses take different branches, and the
        // final count proves no third pause happened.
        ++stops;
        if (stops == 1) {
          // Action enabled states and the status panels change only in UpdateStatus, so it is
          // called before they are read.
          form->UpdateStatus();
          locals = Names(*form->LocalVariablesFrame()->ListView1());
          stack = form->CallStackFrame()->memCallStack()->toPlainText();
          status = form->StatusPanel(3)->text();
          markedLine = source->CurrentLine();
          buildEnabled = form->Action("actBuild")->isEnabled();
          stepEnabled = form->Action("actStepOver")->isEnabled();
          // Added while paused, so it is first evaluated at the next stop: Sq(4) + 1 = 16 + 1 =
          // 17.
          debugger.AddWatch(QStringLiteral("Sq(4) + 1"));
          // Step Over pauses again, which reaches the second branch through the same StateChanged
          // handler.
          form->Action("actStepOver")->trigger();
        } else if (stops == 2) {
          // Each watch row reads as expression, bar, value.
          watchesAfterStep = ReportListRows(*form->WatchesFrame()->lvWatches());
          // Clearing breakpoints before resuming keeps Sq(2) and Sq(3) from stopping, so stops
          // stays at 2.
          form->Action("actClearAllBreakpoints")->trigger();
          form->Action("actRun")->trigger(); // resumes
        }
      });
    });
    // trigger returns only when the run has ended; both paused callbacks run inside it, which is
    // why the checks below read the finished state.
    form->Action("actRun")->trigger();

    QCOMPARE(stops, 2);
    QCOMPARE(markedLine, 3);
    QCOMPARE(status, QStringLiteral("Paused"));
    QCOMPARE(locals, (QStringList{"x", "Result"}));
    QCOMPARE(stack, QStringLiteral("Sq (line 3)\nMain program (line 13)"));
    QVERIFY(!buildEnabled);
    QVERIFY(stepEnabled);
    QCOMPARE(watchesAfterStep, QStringList{"Sq(4) + 1|17"});
    QVERIFY2(form->memOutputWindow()->toPlainText().contains(QStringLiteral("STD: 14")),
             qPrintable(form->memOutputWindow()->toPlainText()));
    QCOMPARE(form->StatusPanel(3)->text(), QStringLiteral("Program completed"));
    QCOMPARE(debugger.State(), TPasDebugState::Idle);
    // -1 means no line is marked once the run has ended.
    QCOMPARE(source->CurrentLine(), -1);
    QCOMPARE(fx.Prompts.Asked().size(), size_t(0));
  }

  // While a run is paused nothing else may start: Build, a second run, a run without the
  // debugger and a function run are refused; Run resumes.
  void refusedWhileARunIsActive()
  {
    TIdeFixture fx;
    auto form = fx.Open();
    SetSource(*form, SquareSum);
    form->PageAt(form->FindProjectSourcePage())->AddBreakpoint(3, true);
    TDwsIdeDebugger &debugger = form->DwsIde_GetDebugger();
    QStringList enabled;
    // Starts at -1, so a callback that never ran cannot match the compared values.
    int messagesDuringPause = -1, messagesAfterBuild = -1;
    QString outputDuringPause;
    int stops = 0;
    connect(&debugger, &TDwsIdeDebugger::StateChanged, this, [&](TPasDebugState AState) {
      if (AState != TPasDebugState::Paused)
        return;
      QTimer::singleShot(0, form.get(), [&] {
        // A later pause is resumed at once. With the breakpoint removed below none is expected,
        // and stops staying 1 confirms that.
        if (++stops > 1) {
          debugger.Resume();
          return;
        }
        form->UpdateStatus();
        for (const char *name : {"actBuild", "actRun", "actRunWithoutDebugging", "actRunFunctionMethodAtCursor"})
          if (form->Action(QLatin1String(name))->isEnabled())
            enabled << QLatin1String(name);
        // The message count is taken before and after Build; equal counts show the refused build
        // listed nothing.
        messagesDuringPause = form->lbMessages()->count();
        form->Action("actBuild")->trigger();
        messagesAfterBuild = form->lbMessages()->count();
        // Both refused runs are tried while paused. Empty output right after shows neither printed
        // anything.
        form->Action("actRunWithoutDebugging")->trigger();
        form->RunFunctionByName(QStringLiteral("Hello"), false);
        outputDuringPause = form->memOutputWindow()->toPlainText();
        // Editing while paused keeps the running program.
        form->ActivePage()->Editor()->insert(QStringLiteral(" "));
        // Without this removal the resumed loop would stop again at Sq(2).
        form->PageAt(form->FindProjectSourcePage())->RemoveBreakpoint(3);
        // Run during a pause resumes the paused program rather than starting a new one.
        form->Action("actRun")->trigger();
      });
    });
    form->Action("actRun")->trigger();
    QCOMPARE(stops, 1);
    QCOMPARE(enabled, QStringList{"actRun"});
    QCOMPARE(messagesAfterBuild, messagesDuringPause);
    QCOMPARE(outputDuringPause, QString());
    // Exactly one line of output shows that only the resumed run printed.
    QCOMPARE(form->memOutputWindow()->toPlainText(), QStringLiteral("STD: 14"));
    QCOMPARE(fx.Prompts.Asked().size(), size_t(0));
    // The edit made during the run takes effect afterwards.
    QVERIFY(!form->IsProgramCompiled());
  }

  // Program Reset at the first pause ends the run before PrintLn is reached. The output stays
  // empty, no question is asked, and the status still reads Program completed.
  void programResetEndsThePausedRun()
  {
    TIdeFixture fx;
    auto form = fx.Open();
    SetSource(*form, SquareSum);
    form->PageAt(form->FindProjectSourcePage())->AddBreakpoint(3, true);
    TDwsIdeDebugger &debugger = form->DwsIde_GetDebugger();
    connect(&debugger, &TDwsIdeDebugger::StateChanged, this, [&](TPasDebugState AState) {
      if (AState == TPasDebugState::Paused)
        QTimer::singleShot(0, form.get(), [&] {
          form->UpdateStatus();
          // A failure here returns only from the lambda. The reset below is then skipped and the
          // run stays paused.
          QVERIFY(form->Action("actProgramReset")->isEnabled());
          form->Action("actProgramReset")->trigger();
        });
    });
    form->Action("actRun")->trigger();
    QCOMPARE(debugger.State(), TPasDebugState::Idle);
    QCOMPARE(form->memOutputWindow()->toPlainText(), QString());
    QCOMPARE(form->StatusPanel(3)->text(), QStringLiteral("Program completed"));
    QCOMPARE(Instructions(fx.Prompts), QStringList());
    // After the run the breakpoint keeps its picture of an enabled breakpoint.
    QCOMPARE(form->PageAt(form->FindProjectSourcePage())->GutterImage(3), int(TEditorPage::giBreakpoint));
  }

  // Paused in a unit whose page is not open: its page opens with the paused line marked.
  void pauseInAClosedUnitOpensIt()
  {
    TIdeFixture fx;
    WriteFile(fx.Scripts + QStringLiteral("UStep.pas"),
              "unit UStep;\ninterface\nprocedure Step;\nimplementation\nprocedure Step;\nbegin\n"
              "  PrintLn('step');\nend;\nend.\n");
    auto form = fx.Open();
    SetSource(*form, "uses UStep;\nbegin\n  Step;\nend.\n");
    form->PageAt(form->FindProjectSourcePage())->AddBreakpoint(3, true);
    TDwsIdeDebugger &debugger = form->DwsIde_GetDebugger();
    int stops = 0, unitLine = -1;
    bool unitActive = false;
    connect(&debugger, &TDwsIdeDebugger::StateChanged, this, [&](TPasDebugState AState) {
      if (AState != TPasDebugState::Paused)
        return;
      QTimer::singleShot(0, form.get(), [&] {
        // At the first stop, Trace Into enters Step in the unit, which causes the second pause.
        if (++stops == 1) {
          form->Action("actTraceInto")->trigger();
          return;
        }
        // FindPageByUnitName gives -1 when no page opened, so unitActive stays false and unitLine
        // stays -1.
        const int unit = form->FindPageByUnitName(QStringLiteral("UStep"));
        unitActive = unit >= 0 && form->ActivePageIndex() == unit;
        unitLine = unit >= 0 ? form->PageAt(unit)->CurrentLine() : -1;
        debugger.Resume();
      });
    });
    form->Action("actRun")->trigger();
    QCOMPARE(stops, 2);
    QVERIFY(unitActive);
    QCOMPARE(unitLine, 7);
  }

  // Open Project writes the breakpoints and watches of the project being left.
  void openProjectSavesTheProjectLeft()
  {
    TIdeFixture fx;
    auto form = fx.Open();
    const QString first = fx.Scripts + QStringLiteral("First.dwsproj");
    SetSource(*form, SquareSum);
    // Queues the answer to the Save As file dialog, so First.dwsproj is written with no
    // breakpoints or watches yet.
    fx.Dialogs.Files.push_back(TQueuedDialogs::TFile{first});
    form->Action("actSaveProjectAs")->trigger();
    const QString second = fx.Scripts + QStringLiteral("Second.dwsproj");
    TProjectConfig empty;
    // SaveProjectConfigFile returns an empty string on success.
    QCOMPARE(SaveProjectConfigFile(second, empty), QString());
    WriteFile(fx.Scripts + QStringLiteral("Second.dws"), "begin end.\n");

    // The breakpoint and watch are added after First was saved, so only the save made by Open
    // Project can put them into First.
    form->PageAt(form->FindProjectSourcePage())->AddBreakpoint(3, true);
    form->DwsIde_GetDebugger().AddWatch(QStringLiteral("s"));
    fx.Dialogs.Files.push_back(TQueuedDialogs::TFile{second});
    form->Action("actOpenProject")->trigger();
    QCOMPARE(form->ProjectFileName(), second);

    TProjectConfig saved;
    QString error;
    // Loading First back shows what Open Project wrote for the project it left.
    QVERIFY2(LoadProjectConfigFile(first, saved, error), qPrintable(error));
    QCOMPARE(saved.Breakpoints.size(), size_t(1));
    QCOMPARE(saved.Breakpoints[0].LineNum, 3);
    QCOMPARE(saved.Watches, std::vector<QString>{"s"});
  }

  // The edit keys belong to the editor: elsewhere the focused pane keeps its own.
  void editKeysStayInTheEditor()
  {
    TIdeFixture fx;
    auto form = fx.Open();
    // The window must be shown and active before key clicks reach the focused widget.
    form->show();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    SetSource(*form, SquareSum);
    form->memOutputWindow()->setPlainText(QStringLiteral("STD: 14"));
    form->pcBottomWindows()->setCurrentWidget(form->memOutputWindow());
    form->memOutputWindow()->setFocus();
    QCOMPARE(QApplication::focusWidget(), form->memOutputWindow());
    // Ctrl+A in the output pane selects the output text and leaves the editor's selection alone.
    QTest::keyClick(form->memOutputWindow(), Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(form->memOutputWindow()->textCursor().selectedText(), QStringLiteral("STD: 14"));
    QVERIFY(!form->ActiveEditor()->hasSelectedText());
    form->ActiveEditor()->setFocus();
    // Once the editor has focus, the same key selects the editor's whole text.
    QTest::keyClick(form->ActiveEditor(), Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(form->ActiveEditor()->selectedText(), form->ActiveEditor()->text());
  }

  void runtimeErrorIsShownAtItsLine()
  {
    TIdeFixture fx;
    auto form = fx.Open();
    SetSource(*form, "var a: array of Integer;\nbegin\n  PrintLn(1);\n  PrintLn(a[5]);\nend.");
    form->Action("actRun")->trigger();
    QCOMPARE(form->StatusPanel(3)->text(), QStringLiteral("Errors"));
    QCOMPARE(form->ActivePage()->CurrentLine(), 4);
    QCOMPARE(fx.Prompts.Asked().size(), size_t(1));
    QCOMPARE(fx.Prompts.Asked()[0].Title, QStringLiteral("Error"));
    QCOMPARE(form->memOutputWindow()->toPlainText(), QStringLiteral("STD: 1"));
    QCOMPARE(form->DwsIde_GetDebugger().State(), TPasDebugState::Idle);
  }

  // Printed text leaves the Messages tab in front; a debug message brings Output forward.
  void outputLines()
  {
    TIdeFixture fx;
    auto form = fx.Open();
    // Print adds no line end, so 'a' and 'b' share one output line, followed by 'c'.
    SetSource(*form, "begin\n  Print('a');\n  PrintLn('b');\n  PrintLn('c');\nend.");
    form->Action("actRun")->trigger();
    QCOMPARE(form->memOutputWindow()->toPlainText(), QStringLiteral("STD: ab\nSTD: c"));
    QCOMPARE(form->pcBottomWindows()->currentIndex(), 0);
    // Clearing the output lets the next check see only the debug-string line.
    form->Action("actClearOutputWindow")->trigger();
    SetSource(*form, "begin\n  OutputDebugString('here');\nend.");
    form->Action("actRun")->trigger();
    QCOMPARE(form->memOutputWindow()->toPlainText(), QStringLiteral("ODS: here"));
    // The debug message switched the bottom tabs to index 1.
    QCOMPARE(form->pcBottomWindows()->currentIndex(), 1);
  }

  // ReadLn reads the process's standard input in the IDE; here a queue stands in for it.
  void readLnTakesTheInput_data()
  {
    // Both ways of running must read input through the same hook.
    QTest::addColumn<QString>("action");
    QTest::newRow("with the debugger") << QStringLiteral("actRun");
    QTest::newRow("without the debugger") << QStringLiteral("actRunWithoutDebugging");
  }

  void readLnTakesTheInput()
  {
    QFETCH(QString, action);
    TIdeFixture fx;
    auto form = fx.Open();
    QStringList input{QStringLiteral("hello")};
    // Replaces the debugger's input reader. Once the queue is empty it returns false, and the
    // second ReadLn leaves s empty, as the expected 'then []' shows.
    form->DwsIde_GetDebugger().ReadInput = [&input](QString &ALine) {
      if (input.isEmpty())
        return false;
      ALine = input.takeFirst();
      return true;
    };
    SetSource(*form, "var s: String;\nbegin\n  ReadLn(s);\n  PrintLn('got ' + s);\n  ReadLn(s);\n"
                     "  PrintLn('then [' + s + ']');\nend.");
    form->Action(action)->trigger();
    // QTRY_COMPARE keeps processing events until the text matches or time runs out, so output that
    // arrives after trigger returns is still caught.
    QTRY_COMPARE(form->memOutputWindow()->toPlainText(), QStringLiteral("STD: got hello\nSTD: then []"));
  }

  void runFunctionAtCursor()
  {
    TIdeFixture fx;
    auto form = fx.Open();
    SetSource(*form, SquareSum);
    // The program is built before any routine is run by name.
    form->Action("actBuild")->trigger();
    QVERIFY(form->IsProgramCompiled());

    form->RunFunctionByName(QStringLiteral("Hello"), false);
    QCOMPARE(form->memOutputWindow()->toPlainText(), QStringLiteral("STD: hi"));
    // After a function run, the status reports how long it took.
    QVERIFY(form->StatusPanel(3)->text().startsWith(QStringLiteral("Completed in ")));

    // A routine with parameters: refused before any question, and the action is off on its name.
    form->RunFunctionByName(QStringLiteral("Sq"), true);
    // The refusal is the only question asked; no confirmation came before it.
    QCOMPARE(Instructions(fx.Prompts),
             QStringList{"Function/method \"Sq\" takes arguments and cannot be run from here"});
    // The output is unchanged, so Sq was not run.
    QCOMPARE(form->memOutputWindow()->toPlainText(), QStringLiteral("STD: hi"));
    // Row 0, column 10 falls inside the name Sq in "function Sq", so the action is off for this
    // routine that takes a parameter.
    form->ActiveEditor()->setCursorPosition(0, 10);
    form->UpdateStatus();
    QVERIFY(!form->Action("actRunFunctionMethodAtCursor")->isEnabled());

    // The caret on "Hello" (line 5), asked first.
    form->ActiveEditor()->setCursorPosition(4, 12);
    // Row 4, column 12 lies in "Hello" on the procedure line. After UpdateStatus the action is on.
    form->UpdateStatus();
    QVERIFY(form->Action("actRunFunctionMethodAtCursor")->isEnabled());
    // Answers Yes to the "Run function/method" question that the action asks first.
    fx.Prompts.Push(TQueuedPrompts::Button(MR_Yes));
    form->Action("actRunFunctionMethodAtCursor")->trigger();
    QCOMPARE(Instructions(fx.Prompts).last(), QStringLiteral("Run function/method \"Hello\"?"));
    // A second "hi" shows Hello ran once more after the Yes.
    QCOMPARE(form->memOutputWindow()->toPlainText(), QStringLiteral("STD: hi\nSTD: hi"));
  }

  // Runs without the debugger go under the program's run monitor: the Stop of its window and
  // Program Reset both end an endless loop, and the window is free again afterwards.
  void timedRunsCanBeStopped_data()
  {
    // Whether to run the Spin routine by name or the whole program without the debugger.
    QTest::addColumn<bool>("function");
    // Whether to stop through Program Reset or through the Stop button of the monitor's window.
    QTest::addColumn<bool>("reset");
    QTest::newRow("run without debugging, Stop") << false << false;
    QTest::newRow("run without debugging, Program Reset") << false << true;
    QTest::newRow("run function, Stop") << true << false;
    QTest::newRow("run function, Program Reset") << true << true;
  }

  // Spin loops forever. Each row stops it in a different way, then checks there was one monitored
  // run, no runs left, status Script aborted, no prompts, and that Run Without Debugging is
  // enabled again.
  void timedRunsCanBeStopped()
  {
    QFETCH(bool, function);
    QFETCH(bool, reset);
    TIdeFixture fx;
    TScriptServices services;
    // Services are overridden only while this object lives, which covers the whole test.
    TScriptServicesOverride servicesInUse(services);
    auto form = fx.Open();
    SetSource(*form, "procedure Spin;\nbegin\n  while True do ;\nend;\nbegin\n  PrintLn('a');\n  Spin;\nend.\n");
    // The program is compiled before the monitor is installed, so the compile does not go through
    // the driver.
    QVERIFY(form->CompileProgram(true));
    TMonitorDriver monitor;
    // Installed after the compile, so the run started below is the only one the driver counts.
    services.ScriptRunMonitor = &monitor;
    bool stopped = false, resetEnabled = false;
    // Polls keep coming until the run ends, so stopped limits the hook to one action.
    monitor.OnPoll = [&] {
      if (stopped)
        return;
      if (reset) {
        form->UpdateStatus();
        resetEnabled = form->Action("actProgramReset")->isEnabled();
        form->Action("actProgramReset")->trigger();
        stopped = true;
      } else if (monitor.Real.Window() && monitor.Real.Window()->isVisible()) {
        monitor.Real.StopButton()->click();
        stopped = true;
      }
    };
    if (function)
      form->RunFunctionByName(QStringLiteral("Spin"), false);
    else
      form->Action("actRunWithoutDebugging")->trigger();

    QVERIFY(stopped);
    // resetEnabled is only read on reset rows, so it stays false for the Stop rows.
    QCOMPARE(resetEnabled, reset);
    QCOMPARE(monitor.Started, 1);
    QVERIFY(monitor.Real.Runs().empty());
    QVERIFY(!form->IsRunActive());
    QCOMPARE(form->StatusPanel(3)->text(), QStringLiteral("Script aborted"));
    QCOMPARE(fx.Prompts.Asked().size(), size_t(0));
    // The main program prints 'a' before calling Spin. Spin prints nothing, so a function run
    // leaves the output empty.
    QCOMPARE(form->memOutputWindow()->toPlainText(), function ? QString() : QStringLiteral("STD: a"));
    form->UpdateStatus();
    QVERIFY(form->Action("actRunWithoutDebugging")->isEnabled());
  }

  // Maps each non-empty shortcut to the first action that holds it; a second holder fails with
  // both names. Ctrl+F9 must belong to actBuild.
  void noTwoActionsShareAKey()
  {
    TIdeFixture fx;
    auto form = fx.Open();
    QHash<QKeySequence, QString> owner;
    for (QAction *action : form->actions()) {
      if (action->shortcut().isEmpty())
        continue;
      QVERIFY2(!owner.contains(action->shortcut()),
               qPrintable(owner.value(action->shortcut()) + " and " + action->objectName()));
      owner.insert(action->shortcut(), action->objectName());
    }
    QCOMPARE(owner.value(QKeySequence(Qt::CTRL | Qt::Key_F9)), QStringLiteral("actBuild"));
  }

  void compileErrorIsListedAndShown()
  {
    TIdeFixture fx;
    auto form = fx.Open();
    SetSource(*form, "begin\n  Foo;\nend.\n");
    form->Action("actBuild")->trigger();
    QVERIFY(!form->IsProgramCompiled());
    QCOMPARE(form->StatusPanel(3)->text(), QStringLiteral("Error(s)"));
    QCOMPARE(form->lbMessages()->item(0)->text(), QStringLiteral("Compile started"));
    QCOMPARE(form->lbMessages()->item(form->lbMessages()->count() - 1)->text(),
             QStringLiteral("Compile complete - error(s)"));
    QCOMPARE(fx.Prompts.Asked().size(), size_t(1));
    QCOMPARE(fx.Prompts.Asked()[0].Title, QStringLiteral("Error"));
    QCOMPARE(form->ActivePage()->CurrentLine(), 2);

    // Fixed, the build succeeds and the executable lines are marked.
    SetSource(*form, "begin\n  PrintLn(1);\nend.\n");
    form->Action("actBuild")->trigger();
    QCOMPARE(form->StatusPanel(3)->text(), QStringLiteral("Compiled"));
    QVERIFY(form->ActivePage()->IsExecutableLine(2));
    form->Action("actRunWithoutDebugging")->trigger();
    QCOMPARE(form->memOutputWindow()->toPlainText(), QStringLiteral("STD: 1"));
    // After a run without the debugger, the status ends with the time taken in ms.
    QVERIFY(form->StatusPanel(3)->text().endsWith(QStringLiteral(" ms")));
  }

  void messagesAndStatusLeadToTheSource()
  {
    TIdeFixture fx;
    auto form = fx.Open();
    SetSource(*form, SquareSum);
    // The new unit becomes page 1 and active; ActivatePage(0) returns to the project source.
    form->NewUnit();
    form->ActivePage()->Editor()->setText(QStringLiteral("unit Unit1;\ninterface\nimplementation\nend."));
    form->ActivatePage(0);
    // Twenty lines of forty x characters each, so the position set next exists.
    form->ActiveEditor()->setText(QStringLiteral("%1\n").arg(QString(40, u'x')).repeated(20));
    // Zero-based row 11, column 33 shows as 12: 34 in the padded status panel.
    form->ActiveEditor()->setCursorPosition(11, 33);
    form->UpdateStatus();
    QCOMPARE(form->StatusPanel(0)->text(), QStringLiteral("     12: 34 "));
    QCOMPARE(form->StatusPanel(1)->text(), QStringLiteral("Modified"));
    QCOMPARE(form->StatusPanel(2)->text(), QStringLiteral("Insert"));
    form->ActiveEditor()->setOverwriteMode(true);
    form->UpdateStatus();
    QCOMPARE(form->StatusPanel(2)->text(), QStringLiteral("Overwrite"));
    // Triggered twice, read-only mode is switched on and then back off.
    form->Action("actToggleReadOnly")->trigger();
    form->UpdateStatus();
    QCOMPARE(form->StatusPanel(2)->text(), QStringLiteral("Read Only"));
    form->Action("actToggleReadOnly")->trigger();

    // An error in the source: double clicking its message brings the page and line back.
    SetSource(*form, "begin\n  PrintLn(1);\n  Nope;\nend.");
    form->Action("actBuild")->trigger();
    // Moving to the unit page means the double click must bring page 0 back.
    form->ActivatePage(1);
    QListWidget *messages = form->lbMessages();
    QListWidgetItem *error = messages->item(1);
    QVERIFY2(error->text().contains(QStringLiteral("Nope")), qPrintable(error->text()));
    form->ActivePage()->MarkCurrentLine(-1, 1);
    messages->setCurrentItem(error);
    // Emitting the signal directly stands in for a mouse double click on the item.
    emit messages->itemDoubleClicked(error);
    QCOMPARE(form->ActivePageIndex(), 0);
    // The error line is 3 in one-based numbering.
    QCOMPARE(form->ActivePage()->CurrentLine(), 3);
    // The caret moved away from the marked line: the double click brings it back all the same.
    form->ActiveEditor()->setCursorPosition(0, 0);
    emit messages->itemDoubleClicked(error);
    int caretLine = -1, caretIndex = -1;
    form->ActiveEditor()->getCursorPosition(&caretLine, &caretIndex);
    QCOMPARE(caretLine, 2);
    // Status lines carry no position.
    form->ActivatePage(1);
    // Item 0 is Compile started, which carries no position, so the active page stays 1.
    messages->setCurrentItem(messages->item(0));
    emit messages->itemDoubleClicked(messages->item(0));
    QCOMPARE(form->ActivePageIndex(), 1);
  }

  // View Symbols is off until a build succeeds. It then shows the symbols as one prompt titled Dws
  // Ide, in which each name is followed by spaces.
  void viewSymbolsListsTheProgram()
  {
    TIdeFixture fx;
    auto form = fx.Open();
    SetSource(*form, SquareSum);
    form->UpdateStatus();
    QVERIFY(!form->Action("actViewSymbols")->isEnabled());
    form->Action("actBuild")->trigger();
    form->UpdateStatus();
    QVERIFY(form->Action("actViewSymbols")->isEnabled());
    form->Action("actViewSymbols")->trigger();
    QCOMPARE(fx.Prompts.Asked().size(), size_t(1));
    const QString text = fx.Prompts.Asked()[0].Instruction;
    QVERIFY2(text.contains(QStringLiteral("Sq   ")) && text.contains(QStringLiteral("Hello   ")), qPrintable(text));
    QCOMPARE(fx.Prompts.Asked()[0].Title, QStringLiteral("Dws Ide"));
  }

  void searchGoesThroughTheSharedService()
  {
    TIdeFixture fx;
    TDMSynSearch search;
    TScriptServices services;
    // The form reaches search through the shared services, so this instance is the one it uses.
    services.DMSynSearch = &search;
    TScriptServicesOverride servicesInUse(services);
    auto form = fx.Open();
    SetSource(*form, SquareSum);
    // Lower-case search text that selects "PrintLn" shows the match ignores letter case.
    search.gsSearchText = QStringLiteral("println");
    form->UpdateStatus();
    form->Action("actSearchNext")->trigger();
    QCOMPARE(form->ActiveEditor()->selectedText(), QStringLiteral("PrintLn"));
    int line = 0, col = 0;
    form->ActiveEditor()->getCursorPosition(&line, &col);
    QCOMPARE(line, 6);
  }

  void openFileSkipsOpenPages()
  {
    TIdeFixture fx;
    const QString name = fx.Scripts + QStringLiteral("Lib.pas");
    WriteFile(name, "unit Lib;\r\n");
    auto form = fx.Open();
    fx.Dialogs.Files.push_back(TQueuedDialogs::TFile{name});
    // The dialog's answer opens Lib.pas beside the project page, giving two pages.
    form->Action("actOpenFile")->trigger();
    QCOMPARE(form->PageCount(), 2);
    QCOMPARE(fx.Dialogs.Requests[0].Title, QStringLiteral("Open Editor File"));
    QVERIFY(fx.Dialogs.Requests[0].Multi);
    QCOMPARE(fx.Dialogs.Requests[0].Directory, fx.Scripts);
    form->ActivatePage(0);
    // The folder part is upper-cased while the file name stays lower-case. The count staying 2
    // shows that neither this path nor the exact path opens a second page.
    fx.Dialogs.Files.push_back(TQueuedDialogs::TFile{name.toUpper().replace("LIB.PAS", "lib.pas")});
    form->Action("actOpenFile")->trigger();
    fx.Dialogs.Files.push_back(TQueuedDialogs::TFile{name});
    form->Action("actOpenFile")->trigger();
    QCOMPARE(form->PageCount(), 2);
  }

  // Each row: the answers to the questions, in order, and what the close asks and does.
  void closeQuestionOrder()
  {
    TIdeFixture fx;
    {
      // A new project that was never written asks for a name; Cancel keeps the window open.
      auto form = fx.Open();
      form->show();
      // An empty file entry answers the save dialog as cancelled.
      fx.Dialogs.Files.push_back(TQueuedDialogs::TFile{});
      // The never-written project asks for a name. Cancelling it makes close return false.
      QVERIFY(!form->close());
      QCOMPARE(fx.Dialogs.Requests.size(), 1);
      QCOMPARE(fx.Dialogs.Requests[0].Title, QStringLiteral("Save Project File"));
      // Escape, wherever the focus is, neither asks nor closes.
      for (QWidget *focus : std::initializer_list<QWidget *>{form->memOutputWindow(), form->ActiveEditor()}) {
        focus->setFocus();
        QTest::keyClick(focus, Qt::Key_Escape);
        QCOMPARE(fx.Dialogs.Requests.size(), 1);
        QVERIFY(form->isVisible());
      }
      // Close All leaves no project: the window closes without a question.
      form->Action("actFileCloseAll")->trigger();
      // After Close All there is nothing to save, so close succeeds and the dialog count stays 1.
      QVERIFY(form->close());
      QCOMPARE(fx.Dialogs.Requests.size(), 1);
    }
    {
      // A written project: each modified page is asked about; Cancel keeps the window and file.
      auto form = fx.Open();
      form->show();
      const QString project = fx.Scripts + QStringLiteral("Saved.dwsproj");
      SetSource(*form, "begin end.\n");
      fx.Dialogs.Files.push_back(TQueuedDialogs::TFile{project});
      form->Action("actSaveProjectAs")->trigger();
      QVERIFY(QFile::exists(project));
      // Kept so the cancelled close can be shown to leave the project file as it was.
      const QByteArray written = FileBytes(project);
      SetSource(*form, "begin PrintLn(2); end.");
      // Cancel answers the question about the changed source page.
      fx.Prompts.Push(TQueuedPrompts::Cancel());
      QVERIFY(!form->close());
      QCOMPARE(Instructions(fx.Prompts).last(), QStringLiteral("File \"Saved.dws\" has changed. Save it now?"));
      QCOMPARE(FileBytes(project), written);
      // Yes saves the page, and the close then goes through.
      fx.Prompts.Push(TQueuedPrompts::Button(MR_Yes));
      QVERIFY(form->close());
      // The page is written with a CRLF line end added.
      QCOMPARE(FileBytes(fx.Scripts + QStringLiteral("Saved.dws")), QByteArray("begin PrintLn(2); end.\r\n"));
    }
  }

  void closeDuringARunAsksFirst()
  {
    TIdeFixture fx;
    auto form = fx.Open();
    form->show();
    TDwsIdeDebugger &debugger = form->DwsIde_GetDebugger();
    SetSource(*form, "begin\n  PrintLn(1);\nend.\n");
    form->PageAt(form->FindProjectSourcePage())->AddBreakpoint(2, true);
    // Paused: No keeps the window open and the run paused.
    bool stillPaused = false, stillOpen = false;
    connect(&debugger, &TDwsIdeDebugger::StateChanged, this, [&](TPasDebugState AState) {
      if (AState == TPasDebugState::Paused)
        QTimer::singleShot(0, form.get(), [&] {
          // No answers "Abandon debugging?", so close must leave both the window and the paused
          // run as they were.
          fx.Prompts.Push(TQueuedPrompts::Button(MR_No));
          form->close();
          stillPaused = debugger.IsPaused();
          stillOpen = form->isVisible();
          // Resuming lets the run finish, so the trigger below returns.
          debugger.Resume();
        });
    });
    form->Action("actRun")->trigger();
    QVERIFY(stillPaused);
    QVERIFY(stillOpen);
    QCOMPARE(Instructions(fx.Prompts), QStringList{"Abandon debugging?"});
    // Disconnecting keeps the paused handler from acting on the second run.
    disconnect(&debugger, nullptr, this, nullptr);

    // Running (not paused): Yes ends the run, then the close goes on with its next question.
    form->ClearBreakpoints();
    SetSource(*form, LongLoop);
    bool askedWhileRunning = false;
    // The inner timer is queued from the outer one, so it fires on a later pass of the events the
    // debugger processes while the loop runs, when State reads Running.
    QTimer::singleShot(0, form.get(), [&] {
      // The debugger keeps the events flowing while the script runs.
      QTimer::singleShot(0, form.get(), [&] {
        askedWhileRunning = debugger.State() == TPasDebugState::Running;
        // Yes abandons the run, and the empty file entry then cancels the save dialog that the
        // close asks next.
        fx.Prompts.Push(TQueuedPrompts::Button(MR_Yes));
        fx.Dialogs.Files.push_back(TQueuedDialogs::TFile{});
        form->close();
      });
    });
    form->Action("actRun")->trigger();
    QVERIFY(askedWhileRunning);
    QCOMPARE(debugger.State(), TPasDebugState::Idle);
    // The dialog request shows the close went on after the run had ended. The cancelled dialog
    // leaves the window visible.
    QTRY_COMPARE(fx.Dialogs.Requests.size(), 1); // the close went on after the run had ended
    QCOMPARE(Instructions(fx.Prompts).last(), QStringLiteral("Abandon debugging?"));
    QVERIFY(form->isVisible());
  }

  void placementAndWorkingProjectPersist()
  {
    TIdeFixture fx;
    const QString project = fx.Scripts + QStringLiteral("Work.dwsproj");
    {
      auto form = fx.Open();
      // The placement set here is what the second form must restore.
      form->setGeometry(100, 120, 800, 600);
      SetSource(*form, "begin\n  PrintLn(1);\nend.\n");
      form->NewUnit();
      form->ActivePage()->Editor()->setText(QStringLiteral("unit Unit1;\ninterface\nimplementation\nend.\n"));
      form->PageAt(form->FindProjectSourcePage())->AddBreakpoint(2, false);
      form->DwsIde_GetDebugger().AddWatch(QStringLiteral("1 + 1"));
      fx.Dialogs.Files.push_back(TQueuedDialogs::TFile{project});
      fx.Prompts.Push(TQueuedPrompts::Button(MR_Yes)); // Work.dws has changed
      // Saving writes the project with both pages, the breakpoint and the watch. The form is then
      // destroyed at the end of the block.
      QVERIFY(form->SaveProjectAsDialog());
    }
    // These settings are the ones the first form left behind.
    TIniFile &ini = AppSettings();
    QCOMPARE(ini.ReadString("DwsIdeForm", "WorkingProjectFileName", {}), project);
    QCOMPARE(ini.ReadInteger("DwsIdeForm", "w", 0), 800);
    QCOMPARE(ini.ReadInteger("DwsIdeForm", "h", 0), 600);

    auto form = fx.Open();
    QCOMPARE(form->ProjectFileName(), project);
    QCOMPARE(form->size(), QSize(800, 600));
    QCOMPARE(form->PageCount(), 2);
    QCOMPARE(form->PageAt(0)->FileName(), fx.Scripts + QStringLiteral("Work.dws"));
    QCOMPARE(form->PageAt(1)->FileName(), fx.Scripts + QStringLiteral("Unit1.pas"));
    // The unit page was active when the project was saved, so it is active again.
    QCOMPARE(form->ActivePageIndex(), 1);
    // The breakpoint added with false reads back as state 2.
    QCOMPARE(form->PageAt(0)->BreakpointState(2), 2);
    QCOMPARE(form->DwsIde_GetDebugger().Watches().size(), size_t(1));
    form->UpdateStatus();
    // The title holds the folder in native separators, without the trailing slash.
    QCOMPARE(form->windowTitle(), QStringLiteral("Work.dwsproj  (%1)").arg(QDir::toNativeSeparators(
                                                                       fx.Scripts.chopped(1))));
  }

  // Project1.dws and Unit1.pas already exist, so new names step on to Project2, then Unit2 and
  // Unit3. Include files count separately and start at IncludeFile1.
  void newNamesAvoidFilesOnDisk()
  {
    TIdeFixture fx;
    WriteFile(fx.Scripts + QStringLiteral("Project1.dws"), "begin PrintLn('kept'); end.\r\n");
    WriteFile(fx.Scripts + QStringLiteral("Unit1.pas"), "unit Unit1;\r\n");
    auto form = fx.Open();
    QCOMPARE(form->ProjectFileName(), fx.Scripts + QStringLiteral("Project2.dwsproj"));
    // The star marks the new project page as modified.
    QCOMPARE(form->ActivePage()->Caption(), QStringLiteral("Project2 *"));
    form->NewUnit();
    QCOMPARE(form->ActivePage()->FileName(), fx.Scripts + QStringLiteral("Unit2.pas"));
    form->NewUnit();
    QCOMPARE(form->ActivePage()->FileName(), fx.Scripts + QStringLiteral("Unit3.pas"));
    form->NewIncludeFile();
    QCOMPARE(form->ActivePage()->FileName(), fx.Scripts + QStringLiteral("IncludeFile1.inc"));
  }

  // The settings name a project whose content cannot be read. Opening falls back to a new
  // Project1, and Open Project on the same file shows one Error prompt and keeps Project1. After
  // Close All and close, the bad file still holds its original bytes.
  void unreadableProjectIsNeverOverwritten()
  {
    TIdeFixture fx;
    const QString bad = fx.Scripts + QStringLiteral("Bad.dwsproj");
    // The content stops part way through and gives a non-numeric page index.
    WriteFile(bad, "<ProjectConfig><EditorPages><ActivePageIndex>x</ActivePageIndex>");
    AppSettings().WriteString("DwsIdeForm", "WorkingProjectFileName", bad);
    {
      auto form = fx.Open();
      QCOMPARE(form->ProjectFileName(), fx.Scripts + QStringLiteral("Project1.dwsproj"));
      // Open Project with it changes nothing either.
      fx.Dialogs.Files.push_back(TQueuedDialogs::TFile{bad});
      form->Action("actOpenProject")->trigger();
      QCOMPARE(form->ProjectFileName(), fx.Scripts + QStringLiteral("Project1.dwsproj"));
      QCOMPARE(fx.Prompts.Asked().size(), size_t(1));
      QCOMPARE(fx.Prompts.Asked()[0].Title, QStringLiteral("Error"));
      form->Action("actFileCloseAll")->trigger();
      QVERIFY(form->close());
    }
    QCOMPARE(FileBytes(bad), QByteArray("<ProjectConfig><EditorPages><ActivePageIndex>x</ActivePageIndex>"));
  }

  // A project someone sent may name any path as a page: only its own folder and the scripts
  // folder are read, nothing blocks or fills the memory, and the refused pages are named.
  void projectPagesStayInTheirFolders()
  {
    TIdeFixture fx;
    QVERIFY(QDir().mkpath(fx.Scripts + QStringLiteral("sub")));
    WriteFile(fx.Scripts + QStringLiteral("sub/U.pas"), "unit U;\ninterface\nimplementation\nend.\n");
    WriteFile(fx.Scripts + QStringLiteral("Sent.dws"), "begin end.\n");
    // A FIFO named like a unit: reading it would wait for a writer, so it must be refused without
    // being opened for reading.
    QCOMPARE(mkfifo(QFile::encodeName(fx.Scripts + QStringLiteral("Fifo.pas")).constData(), 0600), 0);
    // Enough parent steps to climb from the scripts folder to the file system root.
    const QString deep = QStringLiteral("../../../../../../../../../../../..");
    TProjectConfig sent;
    // Pages listed in this order, so the refusal message keeps the same order.
    sent.EditorPages = {{"Sent", "Sent.dws"},
                        {"hostname", deep + "/etc/hostname"},
                        {"zero", deep + "/dev/zero"},
                        {"Fifo", "Fifo.pas"},
                        {"U", "sub/U.pas"}};
    const QString project = fx.Scripts + QStringLiteral("Sent.dwsproj");
    QCOMPARE(SaveProjectConfigFile(project, sent), QString());
    auto form = fx.Open();
    fx.Dialogs.Files.push_back(TQueuedDialogs::TFile{project});
    form->Action("actOpenProject")->trigger();

    QCOMPARE(form->ProjectFileName(), project);
    QStringList opened;
    for (int i = 0; i < form->PageCount(); ++i)
      opened << QFileInfo(form->PageAt(i)->FileName()).fileName();
    // Only the page in the project's folder and the one in its subfolder open.
    QCOMPARE(opened, (QStringList{"Sent.dws", "U.pas"}));
    // All refused pages are reported together in one prompt, each with its reason.
    QCOMPARE(Instructions(fx.Prompts),
             QStringList{"Pages of \"" + project + "\" were not opened:\n" + "The page \"" + deep +
                         "/etc/hostname\" lies outside the project's folder and the scripts folder\n" +
                         "The page \"" + deep +
                         "/dev/zero\" lies outside the project's folder and the scripts folder\n" +
                         "The page \"Fifo.pas\" is not a regular file"});
  }

  void filesAreUtf8()
  {
    TIdeFixture fx;
    const QString name = fx.Scripts + QStringLiteral("Text.pas");
    // Non-ASCII UTF-8 bytes followed by a CRLF line end.
    WriteFile(name, "// \xc3\x84 \xe2\x82\xac\r\n");
    auto form = fx.Open();
    fx.Dialogs.Files.push_back(TQueuedDialogs::TFile{name});
    form->Action("actOpenFile")->trigger();
    // The editor shows the text without the CRLF that ends the file.
    QCOMPARE(form->ActivePage()->Editor()->text(), QString::fromUtf8("// \xc3\x84 \xe2\x82\xac"));
    // The appended line is saved in the same encoding.
    form->ActivePage()->Editor()->append(QString::fromUtf8("\n// \xce\xa9"));
    form->UpdateStatus();
    form->Action("actFileSave")->trigger();
    // Bytes are compared exactly: the encoding is unchanged and every line ends in CRLF.
    QCOMPARE(FileBytes(name), QByteArray("// \xc3\x84 \xe2\x82\xac\r\n// \xce\xa9\r\n"));
  }

  // The full stop opens suggestions built from the editors' text; no file is written.
  void suggestionsReadTheEditors()
  {
    TIdeFixture fx;
    auto form = fx.Open();
    form->show();
    // The new unit is never saved, so suggestions can only come from the editor's text.
    form->NewUnit();
    form->ActivePage()->Editor()->setText(QStringLiteral(
        "unit Unit1;\ninterface\nfunction Fresh: Integer;\nimplementation\nfunction Fresh: Integer;\n"
        "begin\n  Result := 1;\nend;\nend.\n"));
    form->ActivatePage(form->FindProjectSourcePage());
    SetSource(*form, "uses Unit1;\nbegin\n  Unit1.\nend.\n");
    // Row 2, column 8 is just after "Unit1." on the program's third line.
    form->ActiveEditor()->setCursorPosition(2, 8);
    form->CodeSuggestion(*form->ActivePage());
    QStringList entries;
    QListWidget *list = form->CodeProposalForm()->ListBox1();
    for (int i = 0; i < list->count(); ++i)
      entries << list->item(i)->text();
    QVERIFY2(entries.join(u'\n').contains(QStringLiteral("Fresh")), qPrintable(entries.join(u'\n')));
    // No file was written, and the project page is still modified.
    QVERIFY(!QFile::exists(fx.Scripts + QStringLiteral("Unit1.pas")));
    QVERIFY(!QFile::exists(fx.Scripts + QStringLiteral("Project1.dws")));
    QVERIFY(form->PageAt(0)->IsModified());
    QCOMPARE(fx.Prompts.Asked().size(), size_t(0));
  }

  // The proposal at the caret: at a line end, before a blank, right before a symbol and inside
  // a call not yet closed.
  void suggestionsAtTheCaret_data()
  {
    QTest::addColumn<QString>("line");
    // The bar marks the caret column and is removed before the line is inserted.
    QTest::newRow("line end") << "  p.|";
    QTest::newRow("before a blank") << "  p.| ";
    QTest::newRow("right before a symbol") << "  PrintLn(p.|);";
    QTest::newRow("unclosed call") << "  PrintLn(p.|";
    QTest::newRow("half-typed member") << "  PrintLn(p.|X);";
  }

  void suggestionsAtTheCaret()
  {
    QFETCH(QString, line);
    TIdeFixture fx;
    auto form = fx.Open();
    form->show();
    // The bar's index becomes the caret column in the unbarred line.
    const int col = int(line.indexOf(u'|'));
    SetSource(*form, QStringLiteral("type TPoint = record X, Y: Float; end;\nvar p: TPoint;\nbegin\n%1\nend.\n")
                         .arg(QString(line).remove(u'|')));
    // Zero-based row 3 is the fourth source line, where the test line is placed.
    form->ActiveEditor()->setCursorPosition(3, col);
    form->Action("actCodeProposalInvoke")->trigger();
    QStringList entries;
    QListWidget *list = form->CodeProposalForm()->ListBox1();
    for (int i = 0; i < list->count(); ++i)
      entries << list->item(i)->text();
    // Both record fields must be proposed whatever follows the caret.
    QCOMPARE(entries, (QStringList{"Variable\tX: Float", "Variable\tY: Float"}));
  }

  // Typing on after a full stop: every character reaches the editor while the proposal follows.
  void typingThroughTheProposal()
  {
    TIdeFixture fx;
    auto form = fx.Open();
    form->show();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    SetSource(*form, "type TPoint = record X, Y: Float; end;\nvar p: TPoint;\nbegin\n\nend.\n");
    QsciScintilla *editor = form->ActiveEditor();
    editor->setFocus();
    editor->setCursorPosition(3, 0);
    const QString typed = QStringLiteral("  p.X := 1.5;");
    bool proposed = false;
    for (const QChar c : typed) {
      // One character per click, so the proposal can open and follow between keys.
      QTest::keyClicks(editor, QString(c));
      // The user's pace: queued work runs between keys.
      QCoreApplication::processEvents();
      // True if the proposal was seen at any point while typing.
      proposed = proposed || form->CodeProposalForm()->isVisible();
    }
    QVERIFY(proposed);
    // text(3) includes the line's newline.
    QCOMPARE(editor->text(3), typed + u'\n');
  }

  // Whatever kind of script the program runs compiles in the IDE; host routines of units that
  // have no data here fail only when called.
  void everyScriptUnitCompiles_data()
  {
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("output");
    // Each row gives a source and its exact output; "!" marks a row that must fail when run.
    QTest::newRow("layout") << "uses ULattice;\nvar L := TLattice.Create;\nPrintLn('ok');" << "ok\n";
    QTest::newRow("report") << "uses ULatticeProp, URep, Classes;\nvar s := TStringList.Create;\n"
                               "s.Add('a');\nPrintLn(s.Count);\nif False then TTextRep.Create.AddNL('x');"
                            << "1\n";
    QTest::newRow("data") << "uses System.Data;\nvar db := TDataBase.Create('SQLite', ['t.db']);\n"
                             "db.Exec('CREATE TABLE T(a)');\nPrintLn('made');"
                          << "made\n";
    // The script compiles, but calling the host routine is expected to fail at run time.
    QTest::newRow("a report routine without its host") << "uses URep;\nTTextRep.Create('r').AddNL('x');"
                                                        << "!";
  }

  // Builds the script object on a bare home and checks its search paths are the home and its "DWS
  // Script Files" folder. Every row must compile; "!" rows must fail when run, and the others must
  // print exactly their output.
  void everyScriptUnitCompiles()
  {
    QFETCH(QString, source);
    QFETCH(QString, output);
    TTestHome home;
    TDwsIdeScript script(home.Path());
    QCOMPARE(script.Engine().FileSystem().Paths(), (QStringList{home.Path(), home.Path() + "/DWS Script Files"}));
    const auto program = script.Engine().Compile(source);
    QVERIFY2(!program->HasErrors(), qPrintable(program->MessagesText()));
    const TPasRunResult result = program->Run();
    if (output == QLatin1String("!")) {
      QVERIFY(!result.Ok());
      return;
    }
    QVERIFY2(result.Ok(), qPrintable(result.MessagesText()));
    QCOMPARE(result.Output, output);
  }

  void scriptIsRequired()
  {
    TIdeFixture fx;
    // The fixture is still needed here for its scripts folder and cleared settings.
    TDwsIdeForm form(DefaultIdeOptions(6));
    QVERIFY_THROWS_EXCEPTION(EDwsIde, form.SetScript(nullptr));
    TPasEngine pathless;
    // An engine with no search paths is refused in the same way as a null engine.
    QVERIFY_THROWS_EXCEPTION(EDwsIde, form.SetScript(&pathless));
    // The scripts folder is added once, whatever its letter case.
    TPasEngine engine;
    // The folder is added in upper case, so SetScript must match it regardless of letter case.
    engine.FileSystem().AddPath(fx.Scripts.toUpper());
    form.SetScript(&engine);
    // One path means SetScript did not add the folder a second time.
    QCOMPARE(engine.FileSystem().Paths().size(), 1);
  }
};

// Expands to a main that creates the application and runs every slot of the class.
QTEST_MAIN(TDwsIdeFormTest)
#include "tst_UDwsIdeForm.moc"
