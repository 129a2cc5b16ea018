/*
 * Drives the IDE's local-variables, watches and call-stack frames against a real debugger run and
 * checks the rows they show. Each data-driven case compiles a script and sets one breakpoint. At
 * the first pause it redraws all three frames, takes a snapshot of them and resumes. After the run
 * the frames must be empty or marked as not accessible. Watch editing answers its dialogs from
 * queued prompts, so each action can be checked for its prompt, for the resulting list in both the
 * debugger and the tree, and for how many change signals it sent. Shortcuts and the popup menu are
 * checked on a shown window.
 */
#include "common/TestHome.h"
#include "ReportListRows.h"
#include "platform/QueuedPrompts.h"
#include "scripting/ide/UDwsIdeCallStackFrame.h"
#include "scripting/ide/UDwsIdeDebugger.h"
#include "scripting/ide/UDwsIdeDefs.h"
#include "scripting/ide/UDwsIdeLocalVariablesFrame.h"
#include "scripting/ide/UDwsIdeWatchesFrame.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

namespace {

// Minimal IDE host that owns the debugger every frame reaches through the IDwsIde interface.
class TTestIde final : public IDwsIde {
public:
  TDwsIdeDebugger &DwsIde_GetDebugger() override { return Debugger; }
  // Public member, so the three frames in TFrames and the test body all work on this one debugger.
  TDwsIdeDebugger Debugger;
};

const char *const SquareSum = R"(function Sq(x: Integer): Integer;
begin
  Result := x * x;
end;
var i, s: Integer;
begin
  s := 0;
  for i := 1 to 3 do
    s := s + Sq(i);
  PrintLn(s);
end.
)";

const char *const Joined = R"(function Join(a: String; n: Integer): String;
var t: String;
begin
  t := a + IntToStr(n);
  Result := t;
end;
procedure Outer;
begin
  PrintLn(Join('ab', 2));
end;
var g: String;
begin
  g := 'top';
  Outer;
  PrintLn(g);
end.
)";

// Bark only reads Name, so Age keeps its default 0; the 150-element array checks how long arrays
// are cut short in the display.
const char *const Dog = R"(type TDog = class
  Name: String;
  Age: Integer;
  procedure Bark(n: Integer);
end;
procedure TDog.Bark(n: Integer);
begin
  PrintLn(Name);
end;
var d: TDog; a: array of Integer;
begin
  d := TDog.Create; SetLength(a, 150);
  d.Name := 'Rex';
  d.Bark(2);
end.
)";

// Members initialise in declaration order, so Ide exists before each frame takes a reference to
// it.
struct TFrames {
  TTestIde Ide;
  TDwsIdeLocalVariablesFrame Locals{Ide};
  TDwsIdeWatchesFrame Watches{Ide};
  TDwsIdeCallStackFrame Stack{Ide};

  // The frames show debugger state only after this call, so every check of their contents follows
  // a Redraw.
  void Redraw()
  {
    Locals.Redraw();
    Watches.Redraw();
    Stack.Redraw();
  }
};

} // namespace

class TDwsIdeFramesTest : public QObject {
  Q_OBJECT

private slots:
  // Expected rows use the "name|value" form that ReportListRows produces, and an indented name
  // marks a child row such as an object field. A watch row that ends in "|" stands for a failed
  // evaluation whose message text is not fixed.
  void framesShowThePausedRun_data()
  {
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("line");
    QTest::addColumn<QStringList>("watches");
    QTest::addColumn<QStringList>("locals");
    QTest::addColumn<QStringList>("watchRows");
    QTest::addColumn<QString>("stack");
    QTest::addColumn<QString>("output");

    QTest::newRow("in a routine: parameter, then Result")
        << SquareSum << 3 << QStringList{"x", "s"} << QStringList{"x|1", "Result|0"}
        << QStringList{"s|0", "x|1"} << "Sq (line 3)\nMain program (line 9)"
        << "14\n";
    // "nope" names nothing in scope, so its watch row is expected to carry some debugger message
    // after the bar.
    QTest::newRow("two parameters, Result, a local; strings quoted")
        << Joined << 5 << QStringList{"t", "nope", "n"}
        << QStringList{"a|'ab'", "n|2", "Result|''", "t|'ab2'"} << QStringList{"n|2", "nope|", "t|'ab2'"}
        << "Join (line 5)\nOuter (line 9)\nMain program (line 14)"
        << "ab2\ntop\n";
    QTest::newRow("in the main program: globals")
        << Joined << 15 << QStringList{"g"} << QStringList{"g|'top'"} << QStringList{"g|'top'"}
        << "Main program (line 15)"
        << "ab2\ntop\n";
    QTest::newRow("in a method: Self and its fields")
        << Dog << 8 << QStringList{} << QStringList{"Self|TDog(Name: 'Rex'; Age: 0)", "  Name|'Rex'", "  Age|0", "n|2"}
        << QStringList{} << "TDog.Bark (line 8)\nMain program (line 14)"
        << "Rex\n";
    // The array shows its first 100 elements (32 + 32 + 32 + 4 zeros), then "..." and the real
    // length.
    QTest::newRow("objects and cut arrays in the main program")
        << Dog << 14 << QStringList{}
        << QStringList{"d|TDog(Name: 'Rex'; Age: 0)", "  Name|'Rex'", "  Age|0",
                       "a|[0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "
                       "0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "
                       "0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, "
                       "0, 0, 0, 0, ...] (length 150)"}
        << QStringList{} << "Main program (line 14)"
        << "Rex\n";
  }

  void framesShowThePausedRun()
  {
    QFETCH(QString, source);
    QFETCH(int, line);
    QFETCH(QStringList, watches);
    QFETCH(QStringList, locals);
    QFETCH(QStringList, watchRows);
    QFETCH(QString, stack);
    QFETCH(QString, output);

    TPasEngine engine;
    auto program = engine.Compile(source);
    QVERIFY2(!program->HasErrors(), qPrintable(program->MessagesText()));
    TFrames frames;
    TDwsIdeDebugger &debugger = frames.Ide.Debugger;
    debugger.AddBreakpoint(IdeMainModule, line, true);
    for (const QString &w : watches)
      debugger.AddWatch(w);

    QStringList seenLocals, seenWatches;
    QString seenStack;
    int stops = 0;
    // The breakpoint in Sq is hit once per loop pass, so only the first pause is captured. Every
    // pause resumes, which lets the run go on to its end.
    connect(&debugger, &TDwsIdeDebugger::StateChanged, this, [&](TPasDebugState AState) {
      if (AState != TPasDebugState::Paused)
        return;
      if (stops++ == 0) {
        frames.Redraw();
        seenLocals = ReportListRows(*frames.Locals.ListView1());
        seenWatches = ReportListRows(*frames.Watches.lvWatches());
        seenStack = frames.Stack.memCallStack()->toPlainText();
      }
      debugger.Resume();
    });
    // The run finishes inside this call: the pauses are handled by the handler above, and the
    // returned result carries the full printed output.
    const TPasRunResult result = debugger.BeginDebug(program, {});
    QVERIFY(stops > 0);
    QCOMPARE(seenLocals, locals);
    // A failed evaluation shows the debugger's message; only its presence matters here.
    for (qsizetype i = 0; i < seenWatches.size(); ++i)
      if (watchRows[i].endsWith(u'|'))
        QVERIFY2(seenWatches[i].startsWith(watchRows[i]) && seenWatches[i].size() > watchRows[i].size(),
                 qPrintable(seenWatches[i]));
      else
        QCOMPARE(seenWatches[i], watchRows[i]);
    // The loop above only walks the rows that were seen, so the row counts are compared
    // separately.
    QCOMPARE(seenWatches.size(), watchRows.size());
    QCOMPARE(seenStack, stack);
    QCOMPARE(result.Output, output);

    // After the run, a redraw must clear locals and the stack, and every watch must fall back to
    // "[Process not accessible]".
    frames.Redraw();
    QCOMPARE(frames.Locals.ListView1()->topLevelItemCount(), 0);
    QCOMPARE(frames.Stack.memCallStack()->toPlainText(), QString());
    for (const QString &row : ReportListRows(*frames.Watches.lvWatches()))
      QVERIFY2(row.endsWith(QStringLiteral("|[Process not accessible]")), qPrintable(row));
  }

  // Paused in the main program, a unit's globals stand under the unit's name, apart from the
  // program's own.
  void unitGlobalsStandUnderTheirUnit()
  {
    // The unit goes into a temporary folder that is added to the engine's search path, so "uses
    // UCount" can find it.
    QTemporaryDir dir;
    QFile unit(dir.filePath(QStringLiteral("UCount.pas")));
    QVERIFY(unit.open(QIODevice::WriteOnly));
    unit.write("unit UCount;\ninterface\nvar Count: Integer;\nprocedure Bump;\nimplementation\n"
               "procedure Bump;\nbegin\n  Inc(Count);\nend;\nend.\n");
    unit.close();
    TPasEngine engine;
    engine.FileSystem().AddPath(dir.path());
    auto program = engine.Compile("uses UCount;\nvar g: Integer;\nbegin\n  g := 1;\n  Bump;\n  PrintLn(g);\nend.\n");
    QVERIFY2(!program->HasErrors(), qPrintable(program->MessagesText()));
    TFrames frames;
    TDwsIdeDebugger &debugger = frames.Ide.Debugger;
    debugger.AddBreakpoint(IdeMainModule, 6, true);
    QStringList seen;
    connect(&debugger, &TDwsIdeDebugger::StateChanged, this, [&](TPasDebugState AState) {
      if (AState != TPasDebugState::Paused)
        return;
      frames.Redraw();
      seen = ReportListRows(*frames.Locals.ListView1());
      debugger.Resume();
    });
    QVERIFY(debugger.BeginDebug(program, {}).Ok());
    // The unit shows as a header row with an empty value, and its globals are indented beneath it.
    QCOMPARE(seen, (QStringList{"g|1", "UCount|", "  Count|1"}));
  }

  // With no run, locals and stack stay empty but a watch still gets a row marked as not
  // accessible.
  void framesAreEmptyWithoutARun()
  {
    TFrames frames;
    frames.Ide.Debugger.AddWatch(QStringLiteral("x"));
    frames.Redraw();
    QCOMPARE(frames.Locals.ListView1()->topLevelItemCount(), 0);
    QCOMPARE(frames.Stack.memCallStack()->toPlainText(), QString());
    QCOMPARE(ReportListRows(*frames.Watches.lvWatches()), QStringList{"x|[Process not accessible]"});
  }

  // Each step: "add:TEXT", "edit:ROW:TEXT", "delete:ROW", "cancel-add", "cancel-edit:ROW".
  void watchActions_data()
  {
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("expressions");
    QTest::addColumn<int>("changes");

    QTest::newRow("adds keep the list sorted")
        << QStringList{"add:b", "add:A", "add:c"} << QStringList{"A", "b", "c"} << 3;
    QTest::newRow("an empty text is added too") << QStringList{"add:"} << QStringList{""} << 1;
    QTest::newRow("delete removes exactly the focused watch")
        << QStringList{"add:a", "add:b", "add:c", "delete:1"} << QStringList{"a", "c"} << 4;
    QTest::newRow("edit resorts") << QStringList{"add:a", "add:b", "edit:0:z"} << QStringList{"b", "z"} << 3;
    // Cancelled prompts leave the list alone and send no WatchesChanged, so only the add counts.
    QTest::newRow("cancel changes nothing")
        << QStringList{"add:a", "cancel-add", "cancel-edit:0"} << QStringList{"a"} << 1;
    // Row -1 clears the current item, which must disable both delete and edit; running them then
    // changes nothing.
    QTest::newRow("no focused row: edit and delete do nothing")
        << QStringList{"add:a", "delete:-1", "edit:-1:z"} << QStringList{"a"} << 1;
  }

  void watchActions()
  {
    QFETCH(QStringList, steps);
    QFETCH(QStringList, expressions);
    QFETCH(int, changes);
    TQueuedPrompts prompts;
    TPromptsOverride use(prompts);
    TFrames frames;
    QSignalSpy changed(&frames.Watches, &TDwsIdeWatchesFrame::WatchesChanged);
    QTreeWidget &list = *frames.Watches.lvWatches();
    for (const QString &step : steps) {
      // Steps split on ':', so an added text cannot contain a colon. For "edit:0:z" row is 0 and
      // the new text is parts[2].
      const QStringList parts = step.split(u':');
      const int row = parts.size() > 1 ? parts[1].toInt() : -1;
      // The prompt count is recorded so an edit with no focused row can be shown to open no
      // prompt.
      const size_t asked = prompts.Asked().size();
      if (parts[0] == QLatin1String("add")) {
        prompts.Push(TQueuedPrompts::Text(parts[1]));
        frames.Watches.actAddWatchExecute();
        QCOMPARE(prompts.Asked().back().Title, QStringLiteral("Add Watch"));
        QCOMPARE(prompts.Asked().back().Instruction, QStringLiteral("Enter watch expression"));
        QCOMPARE(prompts.Asked().back().Text, QString());
      } else if (parts[0] == QLatin1String("cancel-add")) {
        prompts.Push(TQueuedPrompts::Cancel());
        frames.Watches.actAddWatchExecute();
      } else {
        list.setCurrentItem(row >= 0 ? list.topLevelItem(row) : nullptr);
        QCOMPARE(frames.Watches.actDeleteWatch()->isEnabled(), row >= 0);
        QCOMPARE(frames.Watches.actEditWatch()->isEnabled(), row >= 0);
        // Taken before the edit because the edit prompt must open filled with the current text.
        const QString before = row >= 0 ? list.topLevelItem(row)->text(0) : QString();
        if (parts[0] == QLatin1String("delete")) {
          frames.Watches.actDeleteWatchExecute();
        } else {
          // A reply is queued only when a row is focused, since no prompt is expected otherwise.
          if (row >= 0)
            prompts.Push(parts[0] == QLatin1String("edit") ? TQueuedPrompts::Text(parts.value(2))
                                                           : TQueuedPrompts::Cancel());
          frames.Watches.actEditWatchExecute();
          if (row >= 0) {
            QCOMPARE(prompts.Asked().back().Title, QStringLiteral("Edit watch"));
            QCOMPARE(prompts.Asked().back().Instruction, QStringLiteral("Edit Expression"));
            QCOMPARE(prompts.Asked().back().Text, before);
          } else {
            QCOMPARE(prompts.Asked().size(), asked);
          }
        }
      }
    }
    // The debugger's watch list and the tree must both end in the same sorted order.
    QStringList kept;
    for (const TIdeWatch &w : frames.Ide.Debugger.Watches())
      kept << w.Expression;
    QCOMPARE(kept, expressions);
    QStringList shown;
    for (int i = 0; i < list.topLevelItemCount(); ++i)
      shown << list.topLevelItem(i)->text(0);
    QCOMPARE(shown, expressions);
    QCOMPARE(changed.count(), changes);
  }

  void watchKeysAndMenu()
  {
    TQueuedPrompts prompts;
    TPromptsOverride use(prompts);
    TFrames frames;
    TDwsIdeWatchesFrame &w = frames.Watches;
    // Each action carries a Ctrl shortcut that the key clicks below rely on.
    QCOMPARE(w.actAddWatch()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_A));
    QCOMPARE(w.actDeleteWatch()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_D));
    QCOMPARE(w.actEditWatch()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_E));
    QStringList menu;
    for (const QAction *a : w.WatchWindowPopupMenu()->actions())
      menu << a->text();
    QCOMPARE(menu, (QStringList{"Add Watch", "Delete Watch", "Edit Watch"}));

    // The window must be active for the shortcuts on the list to fire.
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    w.lvWatches()->setFocus();
    prompts.Push(TQueuedPrompts::Text(QStringLiteral("k")));
    QTest::keyClick(w.lvWatches(), Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(frames.Ide.Debugger.Watches().size(), size_t(1));
    // Delete acts on the current item, so the one added watch is selected first.
    w.lvWatches()->setCurrentItem(w.lvWatches()->topLevelItem(0));
    QTest::keyClick(w.lvWatches(), Qt::Key_D, Qt::ControlModifier);
    QCOMPARE(frames.Ide.Debugger.Watches().size(), size_t(0));
  }

private:
  TTestHome FHome;
};

QTEST_MAIN(TDwsIdeFramesTest)
#include "tst_UDwsIdeFrames.moc"
