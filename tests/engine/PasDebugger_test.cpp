/*
 * Drives TPasDebugger through whole runs of small Pascal sources compiled under the file name
 * "main" and checks every pause it makes. BeginDebug runs the program to its end and returns only
 * then. Each pause reaches the test through OnStateChanged, whose handler reads CurrentPos,
 * CallStack, Locals and Evaluate and then gives the next command (StepInto, StepOver, StepOut,
 * Resume or EndDebug) before returning. RunSession turns this into a table of expected stops.
 * Other tests compare BreakpointableLines with the lines where a TPasRunControl statement hook
 * fires, and call Suspend and EndDebug while the program is running.
 */
#include "engine/PasDebugger.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <set>

namespace {

// Line numbers in the tables below count from this string's first line: 8 is the body of
// TFoo.Bump, 12 that of Inner, 18 to 22 the statements of Outer, and 26 the call of Outer in the
// main block.
const char *const Session = R"(var g: Integer;
type TFoo = class
  F: Integer;
  procedure Bump(n: Integer);
end;
procedure TFoo.Bump(n: Integer);
begin
  F := F + n;
end;
procedure Inner(a: Integer);
begin
  g := g + a;
end;
function Outer(x, y: Integer): Integer;
var t: String;
  o: TFoo;
begin
  t := 'hi';
  Inner(x);
  o := TFoo.Create;
  o.Bump(y);
  Result := x + y;
end;
begin
  g := 1;
  g := Outer(2, 3);
  OutputDebugString('done ' + IntToStr(g));
  PrintLn(g);
end.
)";

// The command a stop's handler gives once its checks are done; Reset ends the session with
// EndDebug instead of going on.
enum TCmd { Into, Over, Out, Go, Reset };

// One expected pause, listed in the order the run reaches them.
struct TStop {
  TCmd Then; // command given at this stop
  // The line CurrentPos must report at this pause.
  int Line;
  const char *Stack;                                               // StackText
  const char *Locals;                                              // "name: type = value" joined with "; "
  std::vector<std::pair<const char *, const char *>> Watches = {}; // expression and value text
};

// Compiles ASource as the file "main". A compile error is reported as a non-fatal test failure,
// and the program is returned anyway.
std::shared_ptr<TPasProgram> CompileMain(const QString &ASource)
{
  // One engine, built on the first call, compiles for every test that uses this helper; the units
  // test builds its own because it needs an extra search path.
  static TPasEngine engine;
  auto prog = engine.Compile(ASource, QStringLiteral("main"));
  EXPECT_FALSE(prog->HasErrors()) << prog->MessagesText().toStdString();
  return prog;
}

// Joins the paused frame's locals in the form TStop::Locals expects, in the order Locals returns
// them.
QString LocalsText(const TPasDebugger &ADbg)
{
  QStringList parts;
  for (const TPasVariable &v : ADbg.Locals())
    parts << v.Name + QStringLiteral(": ") + v.Type + QStringLiteral(" = ") + v.Value;
  return parts.join(QStringLiteral("; "));
}

// "Inner:12/Outer:19/main:26": each frame with the line it stands at, innermost first.
QString StackText(const TPasDebugger &ADbg)
{
  QStringList parts;
  for (const TPasCallFrame &f : ADbg.CallStack())
    parts << (f.Routine.isEmpty() ? QStringLiteral("main") : f.Routine) + u':' + QString::number(f.Pos.Line);
  return parts.join(u'/');
}

// Runs ASource with a breakpoint on ABreak and checks each stop of the table in turn.
TPasRunResult RunSession(const QString &ASource, int ABreak, const std::vector<TStop> &AStops,
                         QStringList *AMessages = nullptr)
{
  TPasDebugger dbg(CompileMain(ASource));
  // File names are matched regardless of case here: other tests pass "MAIN" and "Main" for the
  // same file.
  dbg.AddBreakpoint(QStringLiteral("main"), ABreak);
  // Index of the next expected stop, which also counts the stops reached so far.
  size_t next = 0;
  // Collects OutputDebugString texts when the caller asked for them.
  dbg.OnDebugMessage = [&](const QString &AMsg) {
    if (AMessages)
      *AMessages << AMsg;
  };
  // Called on every change of state; only Paused carries a stop to check.
  dbg.OnStateChanged = [&](TPasDebugState AState) {
    if (AState != TPasDebugState::Paused)
      return;
    // A pause the table does not list fails the test and ends the session, rather than leaving it
    // paused with no command.
    if (next >= AStops.size()) {
      ADD_FAILURE() << "unexpected stop at line " << dbg.CurrentPos().Line;
      dbg.EndDebug();
      return;
    }
    const TStop &s = AStops[next++];
    // next has already been incremented, so failures are labelled with the stop's 1-based number.
    SCOPED_TRACE(testing::Message() << "stop " << next);
    EXPECT_EQ(dbg.CurrentPos().Line, s.Line);
    EXPECT_EQ(StackText(dbg).toStdString(), s.Stack);
    EXPECT_EQ(LocalsText(dbg).toStdString(), s.Locals);
    // Each watch is evaluated in the paused frame and compared as the text Evaluate returns,
    // errors included.
    for (const auto &w : s.Watches)
      EXPECT_EQ(dbg.Evaluate(QString::fromUtf8(w.first)).toStdString(), w.second) << w.first;
    // The command is given from inside the handler; the pause it leads to arrives as another call
    // of this same handler.
    switch (s.Then) {
    case Into: dbg.StepInto(); break;
    case Over: dbg.StepOver(); break;
    case Out: dbg.StepOut(); break;
    case Go: dbg.Resume(); break;
    case Reset: dbg.EndDebug(); break;
    }
  };
  // Returns only once the program has finished or been ended, after every stop in the table has
  // been handled.
  TPasRunResult result = dbg.BeginDebug();
  // Fewer stops than rows means the run ended before reaching some of them.
  EXPECT_EQ(next, AStops.size());
  // Done holds after a normal end and after Reset alike; the second EndDebug then returns the
  // debugger to Idle.
  EXPECT_EQ(dbg.State(), TPasDebugState::Done);
  dbg.EndDebug();
  EXPECT_EQ(dbg.State(), TPasDebugState::Idle);
  return result;
}

// The rows chain like this: Into from 18 goes to 19; Into from 19 enters Inner; Out from Inner
// lands on 20, Outer's next statement; Over from 20 runs TFoo.Create without stopping; Into from
// 21 enters TFoo.Bump; two Outs come back first to 22 and then to main:27, after g got Outer's
// result 5.
TEST(PasDebugger, StepsThroughCallsAndMethods)
{
  const char *outer0 = "x: Integer = 2; y: Integer = 3; Result: Integer = 0; t: String = ''; o: TFoo = nil";
  const char *outer1 = "x: Integer = 2; y: Integer = 3; Result: Integer = 0; t: String = 'hi'; o: TFoo = nil";
  const char *outer2 =
      "x: Integer = 2; y: Integer = 3; Result: Integer = 0; t: String = 'hi'; o: TFoo = TFoo(F: 0)";
  const char *outer3 =
      "x: Integer = 2; y: Integer = 3; Result: Integer = 0; t: String = 'hi'; o: TFoo = TFoo(F: 3)";
  QStringList messages;
  const TPasRunResult r = RunSession(Session, 18,
                                     {
                                         {Into, 18, "Outer:18/main:26", outer0},
                                         {Into, 19, "Outer:19/main:26", outer1},
                                         {Out, 12, "Inner:12/Outer:19/main:26", "a: Integer = 2"},
                                         {Over, 20, "Outer:20/main:26", outer1},
                                         {Into, 21, "Outer:21/main:26", outer2},
                                         {Out, 8, "TFoo.Bump:8/Outer:21/main:26", "Self: TFoo = TFoo(F: 0); n: Integer = 3"},
                                         {Out, 22, "Outer:22/main:26", outer3},
                                         {Go, 27, "main:27", "g: Integer = 5"},
                                     },
                                     &messages);
  EXPECT_TRUE(r.Ok()) << r.MessagesText().toStdString();
  // Output holds only PrintLn text; the OutputDebugString text goes to OnDebugMessage instead, as
  // "done 5".
  EXPECT_EQ(r.Output, QStringLiteral("5\n"));
  EXPECT_EQ(messages, QStringList{QStringLiteral("done 5")});
}

// Step Out from a statement that is not the routine's last: it stops in the caller, after the
// call, not on the routine's next statement as Step Over would.
TEST(PasDebugger, StepOutLeavesTheWholeRoutine)
{
  const char *source = R"(procedure P;
begin
  PrintLn('a');
  PrintLn('b');
  PrintLn('c');
end;
begin
  P;
  PrintLn('d');
end.
)";
  const TPasRunResult r = RunSession(source, 3,
                                     {
                                         {Out, 3, "P:3/main:8", ""},
                                         {Go, 9, "main:9", ""},
                                     });
  EXPECT_TRUE(r.Ok()) << r.MessagesText().toStdString();
  EXPECT_EQ(r.Output, QStringLiteral("a\nb\nc\nd\n"));
}

// Objects show their class and fields at the top and only their class inside another value, so
// a cycle cannot recurse; their fields are also given one by one.
TEST(PasDebugger, ObjectsShowTheirFields)
{
  // Breakpoint 15 (n.Show in the main block) is reached before 8 (PrintLn inside Show). So seen
  // lists n first and then Show's Self, which is the same object.
  const char *source = R"(type TNode = class
  Name: String;
  Next: TNode;
  procedure Show;
end;
procedure TNode.Show;
begin
  PrintLn(Name);
end;
var n: TNode;
begin
  n := TNode.Create;
  n.Name := 'a';
  n.Next := n;
  n.Show;
end.
)";
  TPasDebugger dbg(CompileMain(source));
  dbg.AddBreakpoint(QStringLiteral("main"), 8);
  dbg.AddBreakpoint(QStringLiteral("main"), 15);
  QStringList seen;
  dbg.OnStateChanged = [&](TPasDebugState AState) {
    if (AState != TPasDebugState::Paused)
      return;
    for (const TPasVariable &v : dbg.Locals()) {
      QStringList fields;
      for (const TPasVariable &f : v.Fields)
        fields << f.Name + QStringLiteral(": ") + f.Type + QStringLiteral(" = ") + f.Value;
      // Builds "name = value {field: type = value; ...}" from the top value and its Fields list.
      seen << v.Name + QStringLiteral(" = ") + v.Value + QStringLiteral(" {") + fields.join(QStringLiteral("; ")) + u'}';
    }
    dbg.Resume();
  };
  EXPECT_TRUE(dbg.BeginDebug().Ok());
  // n.Next points to n itself. Inside n's value it shows only as (TNode), which keeps the text
  // finite.
  const QString node = QStringLiteral("TNode(Name: 'a'; Next: (TNode)) {Name: String = 'a'; Next: TNode = (TNode)}");
  EXPECT_EQ(seen, (QStringList{QStringLiteral("n = ") + node, QStringLiteral("Self = ") + node}));
}

TEST(PasDebugger, RecordMethodsNestedRoutinesAndVarParameters)
{
  const char *source = R"(type TVec = record
  X, Y: Integer;
  function Len2: Integer;
end;
function TVec.Len2: Integer;
begin
  Result := X * X + Y * Y;
end;
procedure Grow(var v: TVec; by: Integer);
  procedure Add;
  begin
    v.X := v.X + by;
  end;
begin
  Add;
  by := by * 10;
end;
var p: TVec;
begin
  p.X := 3; p.Y := 4;
  Grow(p, 2);
  PrintLn(p.Len2);
end.
)";
  // Breakpoint 7 is reached only from PrintLn(p.Len2), after Grow added 2 to X. Self is (5, 4) and
  // Len2 gives 25 + 16 = 41. X, Self.X and p.X all read 5, while Result is still 0.
  const TPasRunResult r =
      RunSession(source, 7,
                 {
                     {Go,
                      7,
                      "TVec.Len2:7/main:22",
                      "Self: TVec = (X: 5; Y: 4); Result: Integer = 0",
                      {{"X", "5"}, {"Y * 10", "40"}, {"Self.X + Result", "5"}, {"p.X", "5"}}},
                 });
  EXPECT_TRUE(r.Ok()) << r.MessagesText().toStdString();
  EXPECT_EQ(r.Output, QStringLiteral("41\n"));
  RunSession(
      source, 12,
      {
          {Out, 12, "Add:12/Grow:15/main:21", "", {{"v.X + by", "5"}, {"by", "2"}}},
          {Out, 16, "Grow:16/main:21", "v: TVec = (X: 5; Y: 4); by: Integer = 2", {{"v.X", "5"}, {"v.Len2", "41"}}},
          {Go, 22, "main:22", "p: TVec = (X: 5; Y: 4)", {{"p.Len2", "41"}, {"v", "Unknown name \"v\" (Exception)"}}},
      });
}

// Names from a caller's frame are not visible in the paused method: x belongs to Outer and fails,
// while F and Self.F resolve inside TFoo.Bump.
TEST(PasDebugger, BreakpointInAClassMethod)
{
  const TPasRunResult r =
      RunSession(Session, 8,
                 {
                     {Out, 8, "TFoo.Bump:8/Outer:21/main:26", "Self: TFoo = TFoo(F: 0); n: Integer = 3", {{"F", "0"}, {"Self.F + n", "3"}, {"x", "Unknown name \"x\" (Exception)"}}},
                     {Out, 22, "Outer:22/main:26",
                      "x: Integer = 2; y: Integer = 3; Result: Integer = 0; t: String = 'hi'; o: TFoo = TFoo(F: 3)",
                      {{"o.F", "3"}}},
                     {Go, 27, "main:27", "g: Integer = 5"},
                 });
  EXPECT_TRUE(r.Ok()) << r.MessagesText().toStdString();
}

TEST(PasDebugger, StepIntoPassesOverTheRuntimesOwnCode)
{
  const char *source = R"(var l: TList;
begin
  l := TList.Create;
  l.Add(l);
  try
    raise Exception.Create('x');
  except
    on E: Exception do
      PrintLn(E.Message);
  end;
end.
)";
  // Into never stops inside TList.Create, Add or Exception.Create. From the raise on 6 it goes
  // straight to 9, skipping the except and on lines. E is listed as a local of the main block from
  // the start and stays nil until the handler binds it. The Into given at 9 causes no further stop
  // because no statement follows it.
  const TPasRunResult r = RunSession(source, 3,
                                     {
                                         {Into, 3, "main:3", "l: TList = nil; E: Exception = nil"},
                                         {Into, 4, "main:4", "l: TList = TList(FItems: []); E: Exception = nil"},
                                         {Into, 5, "main:5", "l: TList = TList(FItems: [(TList)]); E: Exception = nil"},
                                         {Into, 6, "main:6", "l: TList = TList(FItems: [(TList)]); E: Exception = nil"},
                                         {Into, 9, "main:9",
                                          "l: TList = TList(FItems: [(TList)]); E: Exception = Exception(FMessage: 'x')",
                                          {{"E.Message", "'x'"}, {"l.Count", "1"}}},
                                     });
  EXPECT_EQ(r.Output, QStringLiteral("x\n"));
}

TEST(PasDebugger, StepOverSkipsCallsAndResetStopsTheRun)
{
  // Over from 19 runs Inner without stopping and pauses at 20. Reset there ends the run before
  // PrintLn on 28, so nothing is printed and the result reports Aborted.
  const TPasRunResult r = RunSession(Session, 19,
                                     {
                                         {Over, 19, "Outer:19/main:26",
                                          "x: Integer = 2; y: Integer = 3; Result: Integer = 0; "
                                          "t: String = 'hi'; o: TFoo = nil"},
                                         {Reset, 20, "Outer:20/main:26",
                                          "x: Integer = 2; y: Integer = 3; Result: Integer = 0; "
                                          "t: String = 'hi'; o: TFoo = nil"},
                                     });
  EXPECT_TRUE(r.Aborted);
  EXPECT_TRUE(r.Output.isEmpty());
}

TEST(PasDebugger, EvaluatesInThePausedFrame)
{
  const char *source = R"(type TRec = record A: Integer; S: String; end;
type TBox = class V: array of Integer; function Sum: Integer; end;
var r: TRec;
procedure Look(const s: String; b: TBox);
begin
  PrintLn(s);
end;
function TBox.Sum: Integer;
var x: Integer;
begin
  for x in V do
    Result := Result + x;
end;
function Boom(n: Integer): Integer;
begin
  if n > 0 then
    raise Exception.Create('bad ' + IntToStr(n));
  Result := n;
end;
procedure Note;
begin
  OutputDebugString('note');
end;
var b: TBox;
begin
  r.A := 7; r.S := 'it''s';
  b := TBox.Create;
  SetLength(b.V, 3);
  b.V[1] := 42;
  Look('x', b);
end.
)";
  TPasDebugger dbg(CompileMain(source));
  dbg.AddBreakpoint(QStringLiteral("MAIN"), 6);
  dbg.AddBreakpoint(QStringLiteral("MAIN"), 12); // inside TBox.Sum: evaluations do not stop there
  struct TWatch {
    const char *Expr, *Text;
  } watches[] = {
      {"s", "'x'"},
      {"b", "TBox(V: [0, 42, 0])"},
      {"b.V", "[0, 42, 0]"},
      {"b.V[1]", "42"},
      {"r", "(A: 7; S: 'it's')"},
      {"r.S", "'it's'"},
      {"nope", "Unknown name \"nope\" (Exception)"},
      {"b.V[3]", "Index 3 out of range (ERangeError)"},
      {"b.", "Syntax error in expression (Exception)"},
      {"b.V[1] * 2 + Length(b.V)", "87"},
      {"s + '!'", "'x!'"},
      {"(r.A > 5) and (s = 'x')", "True"},
      {"b.Sum", "42"},
      {"b.Sum + Boom(0)", "42"},
      {"Boom(2)", "bad 2 (Exception)"},
      {"IntToStr(r.A) + r.S", "'7it's'"},
      {"Note", "(no result)"},
      {"TBox.Create", "TBox(V: [])"},
      {"r.A := 1", "Expression expected (Exception)"},
      {"", "Expression expected (Exception)"},
  };
  // Breakpoint 12 is reached only through the b.Sum evaluations, so a single stop shows that
  // evaluations do not pause.
  int stops = 0;
  dbg.OnStateChanged = [&](TPasDebugState AState) {
    if (AState != TPasDebugState::Paused)
      return;
    ++stops;
    for (const TWatch &w : watches)
      EXPECT_EQ(dbg.Evaluate(QString::fromUtf8(w.Expr)).toStdString(), w.Text) << w.Expr;
    EXPECT_EQ(dbg.CurrentPos().Line, 6);
    EXPECT_EQ(StackText(dbg), QStringLiteral("Look:6/main:30"));
    dbg.Resume();
  };
  QStringList messages;
  // Note's OutputDebugString still reaches this handler during evaluation, which gives the one
  // "note" message.
  dbg.OnDebugMessage = [&](const QString &AText) { messages << AText; };
  // Before BeginDebug there is no paused frame to evaluate in, and the answer is "(no result)".
  EXPECT_EQ(dbg.Evaluate(QStringLiteral("r")), QStringLiteral("(no result)"));
  EXPECT_TRUE(dbg.BeginDebug().Ok());
  EXPECT_EQ(stops, 1);
  EXPECT_EQ(messages, QStringList{QStringLiteral("note")});
}

// The lines of AFile where the debug hook stops in a run of AProgram.
std::set<int> HookLines(const TPasProgram &AProgram, const QString &AFile)
{
  // Lines are gathered in a set, so a statement that runs many times counts once.
  std::set<int> seen;
  TPasRunControl control;
  // The hook is registered with the PasDebugStatement mask. The file is compared exactly, so AFile
  // must use the spelling that Pos reports.
  control.SetHook(
      [&](TPasDebugEvent, const TPasDebugContext &ACtx) {
        if (ACtx.Pos().File == AFile)
          seen.insert(ACtx.Pos().Line);
      },
      PasDebugStatement);
  // A plain run with the control attached and no TPasDebugger.
  EXPECT_TRUE(AProgram.Run(&control).Ok());
  return seen;
}

// Every statement runs at least once, so the hook and the breakpoints see each of them.
const char *const EveryStatement = R"(var i, n: Integer;
type TCounter = class
  FHits: Integer;
  property Hits: Integer read FHits write FHits;
  procedure Hit;
end;
procedure TCounter.Hit;
begin
  FHits := FHits + 1;
end;
function Clamp(v: Integer): Integer;
begin
  if v > 100 then
    Exit(100);
  Result := v;
end;
procedure P;
begin
  n := n + 1;
end;
var c: TCounter;
begin
  for i := 1 to 2 do
    P;
  if n = 2 then
    n := 3;
  if n = 0 then n := 5 else
    n := 6;
  while n > 5 do
    n := n - 1;
  repeat
    n := n + 1;
  until n > 6;
  for i := 8 to 9 do
    case i of
      8: n := n + 1;
    else
      n := n + 2;
    end;
  try
    n := n div (n - n);
  except
    on E: Exception do
      n := 11;
  end;
  try
    begin
      n := 12;
    end;
  finally
    Inc(n);
  end;
  var k := Clamp(n * 100) + Clamp(
    n);
  c := TCounter.Create;
  c.Hit;
  c.Hits := c.Hits + k;
  for i := 1 to 3 do begin
    if i = 2 then
      continue;
    if i = 3 then
      break;
  end;
  try
    raise Exception.Create('x');
  except
  end;
  PrintLn(n);
end.
)";

// Spin never returns. With EvaluateLimitMs at 30 its evaluation is cut off, and the paused run
// stays usable and resumes to its end.
TEST(PasDebugger, AnEndlessEvaluationFailsAndTheRunGoesOn)
{
  const char *source = R"(var n: Integer;
function Spin: Integer;
begin
  while True do
    Inc(n);
end;
begin
  n := 1;
  PrintLn(n);
end.
)";
  TPasDebugger dbg(CompileMain(source));
  dbg.EvaluateLimitMs = 30;
  dbg.AddBreakpoint(QStringLiteral("main"), 9);
  QStringList values;
  dbg.OnStateChanged = [&](TPasDebugState AState) {
    if (AState != TPasDebugState::Paused)
      return;
    // Spin's loop had already raised n above 1 when it was cut off, so the second watch reads
    // True.
    values << dbg.Evaluate(QStringLiteral("Spin")) << dbg.Evaluate(QStringLiteral("n > 1"));
    dbg.Resume();
  };
  const TPasRunResult r = dbg.BeginDebug();
  EXPECT_EQ(values, (QStringList{QStringLiteral("Evaluation timed out (Exception)"), QStringLiteral("True")}));
  EXPECT_TRUE(r.Ok()) << r.MessagesText().toStdString();
  EXPECT_NE(r.Output, QStringLiteral("1\n")); // Spin did run, as watches calling routines do
}

// The two functions get the file name in different case. A file the program does not contain has
// no breakpointable lines.
TEST(PasDebugger, BreakpointableLinesAreTheHookStops)
{
  auto prog = CompileMain(EveryStatement);
  const QList<int> lines = BreakpointableLines(*prog, QStringLiteral("Main"));
  EXPECT_EQ(std::set<int>(lines.begin(), lines.end()), HookLines(*prog, QStringLiteral("main")));
  EXPECT_TRUE(BreakpointableLines(*prog, QStringLiteral("other")).isEmpty());
}

TEST(PasDebugger, BreakpointsStopOnEveryKindOfStatement)
{
  auto prog = CompileMain(EveryStatement);
  const QList<int> lines = BreakpointableLines(*prog, QStringLiteral("main"));
  // The source ends with a newline, so the count of newlines is the number of its last line, 69.
  const int last = int(QString::fromUtf8(EveryStatement).count(u'\n'));
  TPasDebugger dbg(prog);
  // A breakpoint goes on every line, including lines with no statement; only the breakpointable
  // ones may stop.
  for (int line = 1; line <= last; ++line)
    dbg.AddBreakpoint(QStringLiteral("Main"), line);
  std::set<int> stops;
  dbg.OnStateChanged = [&](TPasDebugState AState) {
    if (AState != TPasDebugState::Paused)
      return;
    stops.insert(dbg.CurrentPos().Line);
    dbg.Resume();
  };
  const TPasRunResult r = dbg.BeginDebug();
  EXPECT_TRUE(r.Ok()) << r.MessagesText().toStdString();
  // n goes 2, 3, 6, 5, then 6 and 7 in the repeat, 8 and 10 in the case, 11 after the division by
  // zero, and 13 after the finally block.
  EXPECT_EQ(r.Output, QStringLiteral("13\n"));
  EXPECT_EQ(std::set<int>(lines.begin(), lines.end()), stops);
  // declarations, "begin", "end", "else", "except" and the second line of a statement hold none
  for (int line : {1, 2, 7, 8, 10, 11, 12, 22, 37, 39, 42, 45, 50, 52, 54, 66, 67, 69})
    EXPECT_FALSE(lines.contains(line)) << line;
}

const char *const MathUnit = R"(unit UMath;
interface
function Twice(x: Integer): Integer;
var Calls: Integer;
implementation
function Twice(x: Integer): Integer;
begin
  Inc(Calls);
  if x > 10 then
    Result := x
  else
    Result := 2 * x;
end;
initialization
  Calls := 0;
finalization
  Calls := -1;
end.
)";

TEST(PasDebugger, UnitsHaveTheirOwnBreakpointableLines)
{
  QTemporaryDir dir;
  // The unit is written to a temporary directory, which the engine then searches when compiling
  // "uses UMath".
  QFile unit(dir.filePath(QStringLiteral("UMath.pas")));
  ASSERT_TRUE(unit.open(QIODevice::WriteOnly));
  unit.write(MathUnit);
  unit.close();
  TPasEngine engine;
  engine.FileSystem().AddPath(dir.path());
  const char *source = R"(uses UMath;
begin
  PrintLn(Twice(4));
  PrintLn(Twice(20));
end.
)";
  std::shared_ptr<const TPasProgram> prog = engine.Compile(QString::fromUtf8(source), QStringLiteral("main"));
  ASSERT_FALSE(prog->HasErrors()) << prog->MessagesText().toStdString();
  const QList<int> lines = BreakpointableLines(*prog, QStringLiteral("umath"));
  EXPECT_EQ(std::set<int>(lines.begin(), lines.end()), HookLines(*prog, QStringLiteral("UMath")));
  // Only statement lines count, including those of the initialization and finalization sections;
  // the else on 11 and the begin and end lines do not.
  EXPECT_EQ(lines, (QList<int>{8, 9, 10, 12, 15, 17}));
  EXPECT_EQ(BreakpointableLines(*prog, QStringLiteral("main")), (QList<int>{3, 4}));

  TPasDebugger dbg(prog);
  dbg.AddBreakpoint(QStringLiteral("UMath"), 12);
  dbg.AddBreakpoint(QStringLiteral("main"), 4);
  QStringList stops;
  dbg.OnStateChanged = [&](TPasDebugState AState) {
    if (AState != TPasDebugState::Paused)
      return;
    QStringList locals;
    for (const TPasVariable &v : dbg.Locals())
      locals << (v.Unit.isEmpty() ? QString() : v.Unit + QStringLiteral("::")) + v.Name + u'=' + v.Value;
    stops << QStringLiteral("%1:%2 %3 %4 %5")
                 .arg(dbg.CurrentPos().File)
                 .arg(dbg.CurrentPos().Line)
                 .arg(StackText(dbg), locals.join(u','), dbg.Evaluate(QStringLiteral("Calls")));
    // At the second stop, main:4, StepInto enters Twice for 20 and stops on its first statement 8.
    // Inc has not run yet there, so Calls is still 1.
    if (stops.size() == 2)
      dbg.StepInto();
    else
      dbg.Resume();
  };
  EXPECT_TRUE(dbg.BeginDebug().Ok());
  EXPECT_EQ(stops, (QStringList{QStringLiteral("UMath:12 Twice:12/main:3 x=4,Result=0 1"),
                                QStringLiteral("main:4 main:4 UMath::Calls=1 1"),
                                QStringLiteral("UMath:8 Twice:8/main:4 x=20,Result=0 1")}));
}

TEST(PasDebugger, HugeArrayLocalsAreCut)
{
  // a is indexed from 0 and s from 1, so a[99] and s[100] are both the 100th element, and both cut
  // texts come out the same.
  const char *source = R"(var a: array of Integer;
var s: array [1..1000000] of Integer;
begin
  SetLength(a, 1000000);
  a[99] := 5;
  s[100] := 5;
  PrintLn(Length(a));
end.
)";
  TPasDebugger dbg(CompileMain(source));
  dbg.AddBreakpoint(QStringLiteral("main"), 7);
  QString text;
  dbg.OnStateChanged = [&](TPasDebugState AState) {
    if (AState != TPasDebugState::Paused)
      return;
    text = dbg.Locals().at(0).Value;
    EXPECT_EQ(dbg.Locals().at(1).Value, text);
    EXPECT_EQ(dbg.Evaluate(QStringLiteral("a")), text);
    EXPECT_EQ(dbg.Evaluate(QStringLiteral("s")), text);
    dbg.Resume();
  };
  EXPECT_TRUE(dbg.BeginDebug().Ok());
  EXPECT_TRUE(text.startsWith(QStringLiteral("[0, 0, ")));
  EXPECT_TRUE(text.endsWith(QStringLiteral(", 5, ...] (length 1000000)"))) << text.right(40).toStdString();
  // 100 elements are shown, with 99 commas between them plus one before the "...", and the 5 is
  // the last element shown.
  EXPECT_EQ(text.count(u','), 100);
}

TEST(PasDebugger, SuspendPausesARunningProgram)
{
  const char *source = R"(var i: Integer;
begin
  OutputDebugString('go');
  while i < 3 do
    i := i + 1;
end.
)";
  TPasDebugger dbg(CompileMain(source));
  std::vector<TPasDebugState> states;
  dbg.OnDebugMessage = [&](const QString &) { dbg.Suspend(); };
  dbg.OnStateChanged = [&](TPasDebugState AState) {
    states.push_back(AState);
    if (AState == TPasDebugState::Paused) {
      EXPECT_EQ(dbg.CurrentPos().Line, 4);
      dbg.Resume();
    }
  };
  EXPECT_TRUE(dbg.BeginDebug().Ok());
  EXPECT_EQ(states, (std::vector<TPasDebugState>{TPasDebugState::Running, TPasDebugState::Paused,
                                                 TPasDebugState::Running, TPasDebugState::Done}));
}

TEST(PasDebugger, EndWhileRunningStopsTheRunAndTheNextRunGoesOn)
{
  const char *source = R"(var i: Integer;
begin
  OutputDebugString('go');
  while True do
    i := i + 1;
end.
)";
  TPasDebugger dbg(CompileMain(source));
  // EndDebug while the program runs stops it: the result is Aborted with the single message
  // "Script aborted", and the state is Done.
  dbg.OnDebugMessage = [&](const QString &) { dbg.EndDebug(); };
  const TPasRunResult stopped = dbg.BeginDebug();
  EXPECT_TRUE(stopped.Aborted);
  ASSERT_EQ(stopped.Messages.size(), 1u);
  EXPECT_EQ(stopped.Messages[0].Text.toStdString(), "Script aborted");
  EXPECT_EQ(dbg.State(), TPasDebugState::Done);
  // The stop was for that run only.
  dbg.EndDebug();
  // The second run again ends from a pause; reaching that pause shows the earlier end did not
  // carry over.
  bool paused = false;
  dbg.OnDebugMessage = [&](const QString &) { dbg.Suspend(); };
  dbg.OnStateChanged = [&](TPasDebugState AState) {
    if (AState == TPasDebugState::Paused && !paused) {
      paused = true;
      dbg.EndDebug();
    }
  };
  EXPECT_TRUE(dbg.BeginDebug().Aborted);
  EXPECT_TRUE(paused);
}

} // namespace
