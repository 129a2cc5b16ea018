#include "engine/PasDebugger.h"

#include <gtest/gtest.h>

#include <set>

namespace {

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

enum TCmd { Into, Over, Out, Go, Reset };

struct TStop {
  TCmd Then; // command given at this stop
  int Line;
  const char *Stack;                                               // call stack joined with "/"
  const char *Locals;                                              // "name: type = value" joined with "; "
  std::vector<std::pair<const char *, const char *>> Watches = {}; // expression and value text
};

std::shared_ptr<TPasProgram> CompileMain(const QString &ASource)
{
  static TPasEngine engine;
  auto prog = engine.Compile(ASource, QStringLiteral("main"));
  EXPECT_FALSE(prog->HasErrors()) << prog->MessagesText().toStdString();
  return prog;
}

QString LocalsText(const TPasDebugger &ADbg)
{
  QStringList parts;
  for (const TPasVariable &v : ADbg.Locals())
    parts << v.Name + QStringLiteral(": ") + v.Type + QStringLiteral(" = ") + v.Value;
  return parts.join(QStringLiteral("; "));
}

// Runs ASource with a breakpoint on ABreak and checks each stop of the table in turn.
TPasRunResult RunSession(const QString &ASource, int ABreak, const std::vector<TStop> &AStops,
                         QStringList *AMessages = nullptr)
{
  TPasDebugger dbg(CompileMain(ASource));
  dbg.AddBreakpoint(QStringLiteral("main"), ABreak);
  size_t next = 0;
  dbg.OnDebugMessage = [&](const QString &AMsg) {
    if (AMessages)
      *AMessages << AMsg;
  };
  dbg.OnStateChanged = [&](TPasDebugState AState) {
    if (AState != TPasDebugState::Paused)
      return;
    if (next >= AStops.size()) {
      ADD_FAILURE() << "unexpected stop at line " << dbg.CurrentPos().Line;
      dbg.EndDebug();
      return;
    }
    const TStop &s = AStops[next++];
    SCOPED_TRACE(testing::Message() << "stop " << next);
    EXPECT_EQ(dbg.CurrentPos().Line, s.Line);
    EXPECT_EQ(dbg.CallStack().join(u'/').toStdString(), s.Stack);
    EXPECT_EQ(LocalsText(dbg).toStdString(), s.Locals);
    for (const auto &w : s.Watches)
      EXPECT_EQ(dbg.Evaluate(QString::fromUtf8(w.first)).toStdString(), w.second) << w.first;
    switch (s.Then) {
    case Into: dbg.StepInto(); break;
    case Over: dbg.StepOver(); break;
    case Out: dbg.StepOut(); break;
    case Go: dbg.Resume(); break;
    case Reset: dbg.EndDebug(); break;
    }
  };
  TPasRunResult result = dbg.BeginDebug();
  EXPECT_EQ(next, AStops.size());
  EXPECT_EQ(dbg.State(), TPasDebugState::Done);
  dbg.EndDebug();
  EXPECT_EQ(dbg.State(), TPasDebugState::Idle);
  return result;
}

TEST(PasDebugger, StepsThroughCallsAndMethods)
{
  const char *outer0 = "x: Integer = 2; y: Integer = 3; Result: Integer = 0; t: String = ''; o: TFoo = nil";
  const char *outer1 = "x: Integer = 2; y: Integer = 3; Result: Integer = 0; t: String = 'hi'; o: TFoo = nil";
  const char *outer2 =
      "x: Integer = 2; y: Integer = 3; Result: Integer = 0; t: String = 'hi'; o: TFoo = (TFoo)";
  QStringList messages;
  const TPasRunResult r = RunSession(Session, 18,
                                     {
                                         {Into, 18, "Outer", outer0},
                                         {Into, 19, "Outer", outer1},
                                         {Out, 12, "Inner/Outer", "a: Integer = 2"},
                                         {Over, 20, "Outer", outer1},
                                         {Into, 21, "Outer", outer2},
                                         {Out, 8, "TFoo.Bump/Outer", "n: Integer = 3"},
                                         {Out, 22, "Outer", outer2},
                                         {Go, 27, "", "g: Integer = 5"},
                                     },
                                     &messages);
  EXPECT_TRUE(r.Ok()) << r.MessagesText().toStdString();
  EXPECT_EQ(r.Output, QStringLiteral("5\n"));
  EXPECT_EQ(messages, QStringList{QStringLiteral("done 5")});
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
  const TPasRunResult r =
      RunSession(source, 7,
                 {
                     {Go,
                      7,
                      "TVec.Len2",
                      "Result: Integer = 0",
                      {{"X", "5"}, {"Y * 10", "40"}, {"Self.X + Result", "5"}, {"p.X", "5"}}},
                 });
  EXPECT_TRUE(r.Ok()) << r.MessagesText().toStdString();
  EXPECT_EQ(r.Output, QStringLiteral("41\n"));
  RunSession(
      source, 12,
      {
          {Out, 12, "Add/Grow", "", {{"v.X + by", "5"}, {"by", "2"}}},
          {Out, 16, "Grow", "v: TVec = (X: 5; Y: 4); by: Integer = 2", {{"v.X", "5"}, {"v.Len2", "41"}}},
          {Go, 22, "", "p: TVec = (X: 5; Y: 4)", {{"p.Len2", "41"}, {"v", "Unknown name \"v\" (Exception)"}}},
      });
}

TEST(PasDebugger, StepOverSkipsCallsAndResetStopsTheRun)
{
  const TPasRunResult r = RunSession(Session, 19,
                                     {
                                         {Over, 19, "Outer",
                                          "x: Integer = 2; y: Integer = 3; Result: Integer = 0; "
                                          "t: String = 'hi'; o: TFoo = nil"},
                                         {Reset, 20, "Outer",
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
      {"b", "(TBox)"},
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
      {"TBox.Create", "(TBox)"},
      {"r.A := 1", "Expression expected (Exception)"},
      {"", "Expression expected (Exception)"},
  };
  int stops = 0;
  dbg.OnStateChanged = [&](TPasDebugState AState) {
    if (AState != TPasDebugState::Paused)
      return;
    ++stops;
    for (const TWatch &w : watches)
      EXPECT_EQ(dbg.Evaluate(QString::fromUtf8(w.Expr)).toStdString(), w.Text) << w.Expr;
    EXPECT_EQ(dbg.CurrentPos().Line, 6);
    EXPECT_EQ(dbg.CallStack(), QStringList{QStringLiteral("Look")});
    dbg.Resume();
  };
  QStringList messages;
  dbg.OnDebugMessage = [&](const QString &AText) { messages << AText; };
  EXPECT_EQ(dbg.Evaluate(QStringLiteral("r")), QStringLiteral("(no result)"));
  EXPECT_TRUE(dbg.BeginDebug().Ok());
  EXPECT_EQ(stops, 1);
  EXPECT_EQ(messages, QStringList{QStringLiteral("note")});
}

TEST(PasDebugger, BreakpointableLinesAreTheHookStops)
{
  // Every statement runs, so the hook sees each of them.
  const char *source = R"(var i, n: Integer;
procedure P;
begin
  n := n + 1;
end;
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
    PrintLn(n);
  end;
end.
)";
  auto prog = CompileMain(source);
  std::set<int> seen;
  TPasRunControl control;
  control.SetHook([&](TPasDebugEvent, const TPasDebugContext &ACtx) { seen.insert(ACtx.Pos().Line); },
                  PasDebugStatement);
  EXPECT_TRUE(prog->Run(&control).Ok());
  const QList<int> lines = BreakpointableLines(*prog, QStringLiteral("Main"));
  EXPECT_EQ(std::set<int>(lines.begin(), lines.end()), seen);
  EXPECT_TRUE(BreakpointableLines(*prog, QStringLiteral("other")).isEmpty());
}

TEST(PasDebugger, HugeArrayLocalsAreCut)
{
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
  EXPECT_TRUE(text.endsWith(QStringLiteral(", 5, ...]"))) << text.right(20).toStdString();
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

} // namespace
