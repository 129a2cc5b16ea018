/*
 * Tests the IDE debugger's breakpoint and watch bookkeeping and one full debug run. Breakpoints
 * are kept sorted by source and line, with one entry per place, and their lines follow inserted or
 * deleted text. Watches are kept sorted by expression. The run test compiles a script, pauses on
 * an enabled breakpoint through the StateChanged signal, reads the position, call stack and watch
 * values there, and resumes.
 */
#include "scripting/ide/UDwsIdeDebugger.h"

#include <gtest/gtest.h>

#include <QObject>

namespace {

// Renders each breakpoint as "source:line", with a trailing '-' when disabled, in the debugger's
// own order, so comparisons check the order too.
QStringList Lines(const TDwsIdeDebugger &ADebugger)
{
  QStringList out;
  for (const TIdeBreakpoint &bp : ADebugger.Breakpoints())
    out << QStringLiteral("%1:%2%3").arg(bp.SourceName).arg(bp.Line).arg(bp.Enabled ? "" : "-");
  return out;
}

TEST(TDwsIdeDebugger, BreakpointsStaySortedAndUnique)
{
  TDwsIdeDebugger dbg;
  dbg.AddBreakpoint("UnitB", 4, true);
  dbg.AddBreakpoint(IdeMainModule, 9, true);
  dbg.AddBreakpoint("UnitB", 2, false);
  // Adding at an existing place returns that entry's index, 2, after the main module and UnitB:2.
  // The call only updates the enabled flag.
  EXPECT_EQ(dbg.AddBreakpoint("UnitB", 4, false), 2); // the same place: flag only
  EXPECT_EQ(Lines(dbg), QStringList({"*MainModule*:9", "UnitB:2-", "UnitB:4-"}));
  // A line without a breakpoint gives -1.
  EXPECT_EQ(dbg.FindBreakpoint("UnitB", 3), -1);
  dbg.RemoveBreakpoint("UnitB", 2);
  EXPECT_EQ(Lines(dbg), QStringList({"*MainModule*:9", "UnitB:4-"}));
}

// A positive Count inserts lines at First and a negative one deletes them. For example, deleting 3
// lines from 3 removes the breakpoints on 3 and 5, and 8 becomes 5. Inserting on a breakpoint's
// own line moves that breakpoint down.
TEST(TDwsIdeDebugger, ShiftFollowsEdits)
{
  struct TCase {
    const char *Name;
    int First, Count;
    QStringList Expected;
  };
  // Breakpoints of UnitA on 3 (disabled), 5 and 8; UnitB on 5 never moves.
  const TCase cases[] = {
      {"insert above", 1, 2, {"UnitA:5-", "UnitA:7", "UnitA:10", "UnitB:5"}},
      {"insert on the line", 5, 1, {"UnitA:3-", "UnitA:6", "UnitA:9", "UnitB:5"}},
      {"insert below", 9, 4, {"UnitA:3-", "UnitA:5", "UnitA:8", "UnitB:5"}},
      {"delete above", 1, -2, {"UnitA:1-", "UnitA:3", "UnitA:6", "UnitB:5"}},
      {"delete a breakpoint's line", 5, -1, {"UnitA:3-", "UnitA:7", "UnitB:5"}},
      {"delete across two", 3, -3, {"UnitA:5", "UnitB:5"}},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Name);
    TDwsIdeDebugger dbg;
    dbg.AddBreakpoint("UnitA", 3, false);
    dbg.AddBreakpoint("UnitA", 5, true);
    dbg.AddBreakpoint("UnitA", 8, true);
    dbg.AddBreakpoint("UnitB", 5, true);
    dbg.ShiftBreakpoints("UnitA", c.First, c.Count);
    EXPECT_EQ(Lines(dbg), c.Expected);
  }
}

TEST(TDwsIdeDebugger, WatchesSortedByExpression)
{
  TDwsIdeDebugger dbg;
  dbg.AddWatch("total");
  dbg.AddWatch("a");
  // AddWatch returns the position in sorted order: "m" lands between "a" and "total" at index 1.
  EXPECT_EQ(dbg.AddWatch("m"), 1);
  // Renaming index 0 ("a") to "z" moves it to the end.
  dbg.SetWatchExpression(0, "z");
  QStringList order;
  for (const TIdeWatch &w : dbg.Watches())
    order << w.Expression;
  EXPECT_EQ(order, QStringList({"m", "total", "z"}));
  // With no run active, updating leaves each watch without a value.
  dbg.UpdateWatches();
  EXPECT_FALSE(dbg.Watches().front().HasValue);
}

TEST(TDwsIdeDebugger, PausesAtAnEnabledBreakpointOnly)
{
  TPasEngine engine;
  auto program = engine.Compile("var s: Integer;\n"
                                "function Sq(x: Integer): Integer;\n"
                                "begin\n"
                                "  Result := x * x;\n"
                                "end;\n"
                                "var i: Integer;\n"
                                "begin\n"
                                "  for i := 1 to 3 do\n"
                                "    s := s + Sq(i);\n"
                                "  PrintLn(s);\n"
                                "end.\n");
  ASSERT_FALSE(program->HasErrors()) << program->MessagesText().toStdString();
  TDwsIdeDebugger dbg;
  dbg.AddBreakpoint(IdeMainModule, 10, false);
  dbg.AddBreakpoint(IdeMainModule, 4, true);
  dbg.AddWatch("x");
  QStringList seen;
  // The handler runs on each pause before BeginDebug returns; resuming inside it lets the run
  // continue to the next pause.
  QObject::connect(&dbg, &TDwsIdeDebugger::StateChanged, [&](TPasDebugState AState) {
    if (AState != TPasDebugState::Paused)
      return;
    const TSourcePos pos = dbg.CurrentPos();
    dbg.UpdateWatches();
    seen << QStringLiteral("%1:%2 %3 %4")
                .arg(pos.File)
                .arg(pos.Line)
                .arg(dbg.CallStack().front().Routine)
                .arg(dbg.Watches().front().Value);
    dbg.Resume();
  });
  QString output;
  const TPasRunResult result = dbg.BeginDebug(program, [&](const QString &AText) { output += AText; });
  EXPECT_TRUE(result.Ok());
  // x is 1, 2 and 3 on the three calls, and the output is 1 + 4 + 9 = 14.
  EXPECT_EQ(seen, QStringList({"*MainModule*:4 Sq 1", "*MainModule*:4 Sq 2", "*MainModule*:4 Sq 3"}));
  EXPECT_EQ(output.trimmed(), "14");
  // A finished run stays Done until EndDebug returns the debugger to Idle.
  EXPECT_EQ(dbg.State(), TPasDebugState::Done);
  dbg.EndDebug();
  EXPECT_EQ(dbg.State(), TPasDebugState::Idle);
}

} // namespace
