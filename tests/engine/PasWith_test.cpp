/*
 * Checks the with statement of the script engine: which names the with values supply, how they
 * hide each other and the program's own names, and what happens when the body is left early. One
 * table of expected output goes through both the engine helper and the Free Pascal helper. Other
 * tests cover compile errors with their positions, the warning for a member found in two with
 * values, the statements the debugger stops on, and completion inside a with body.
 */
#include "PasTest_support.h"

#include "engine/PasDebugger.h"
#include "engine/PasSymbols.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// In the first case, with r, TopLeft sends X and Y to TopLeft, the last value, and Name to r.
// BottomRight.Y becomes 10 * 2 = 20, so the nested with prints box 30. In the third case, the
// items' Count hides the local Count, which stays 100, and Bump raises items[1] from 1 to 6
// through a var parameter.
const TOutputCase WithCases[] = {
    {"records, nested records and several values",
     "type TPoint = record X, Y: Integer; end;\n"
     "  TRect = record TopLeft, BottomRight: TPoint; Name: String; end;\n"
     "var p: TPoint; r: TRect;\n"
     "begin\n"
     "  with p do begin X := 3; Y := 4; end;\n"
     "  PrintLn(p.X * 10 + p.Y);\n"
     "  with r, TopLeft do begin X := 1; Y := 2; Name := 'box'; BottomRight.X := 10; end;\n"
     "  with r.BottomRight do Y := X * 2;\n"
     "  with r do with BottomRight do PrintLn(Name + ' ' + IntToStr(X + Y));\n"
     "  PrintLn(r.TopLeft.X + r.TopLeft.Y);\n"
     "end.",
     "34\nbox 30\n3\n"},
    {"objects: fields, methods, properties and a temporary object",
     "type TShape = class\n"
     "  FName: String; Area: Integer;\n"
     "  procedure Show;\n"
     "  function Twice: Integer;\n"
     "  property Name: String read FName write FName;\n"
     "end;\n"
     "procedure TShape.Show; begin PrintLn(Name + ' ' + IntToStr(Area)); end;\n"
     "function TShape.Twice: Integer; begin Result := 2 * Area; end;\n"
     "var s: TShape;\n"
     "begin\n"
     "  s := TShape.Create;\n"
     "  with s do begin Name := 'square'; Area := 16; Show; PrintLn(Twice); end;\n"
     "  with TShape.Create do try Name := 'tmp'; Area := 1; Show; finally Free; end;\n"
     "  s.Free;\n"
     "end.",
     "square 16\n32\ntmp 1\n"},
    {"array elements, var parameters and members hiding locals",
     "type TItem = record Key: String; Count: Integer; end;\n"
     "procedure Bump(var it: TItem; n: Integer);\n"
     "begin\n"
     "  with it do Count := Count + n;\n"
     "end;\n"
     "var items: array of TItem; i, Count: Integer;\n"
     "begin\n"
     "  SetLength(items, 3); Count := 100;\n"
     "  for i := 0 to 2 do with items[i] do begin Key := Chr(Ord('a') + i); Count := i; end;\n"
     "  Bump(items[1], 5);\n"
     "  for i := 0 to 2 do with items[i] do PrintLn(Key + IntToStr(Count));\n"
     "  PrintLn(Count);\n"
     "end.",
     "a0\nb6\nc2\n100\n"},
};

TEST(PasWith, Outputs)
{
  ExpectOutputs(WithCases, std::size(WithCases));
}

// Uses the same table as Outputs, so an expectation changed there must also hold for this helper.
TEST(PasWith, AgreesWithFreePascal)
{
  ExpectFpcOutputs(WithCases, std::size(WithCases));
}

TEST(PasWith, ExitsAndExceptionsLeaveTheBody)
{
  // Find(1) stops at N = 4, the first multiple of 4, and its finally frees c before Find returns,
  // so gone 4 prints ahead of 4. The closure case prints 10 because it reads X from p: 5 doubled.
  const TOutputCase cases[] = {
      {"exit, break and an exception inside the body",
       "type TC = class N: Integer; destructor Destroy; override; end;\n"
       "destructor TC.Destroy; begin PrintLn('gone ' + IntToStr(N)); inherited; end;\n"
       "function Find(AFrom: Integer): Integer;\n"
       "var i: Integer; c: TC;\n"
       "begin\n"
       "  Result := -1; c := TC.Create;\n"
       "  try\n"
       "    for i := AFrom to 10 do with c do begin N := i; if N mod 4 = 0 then begin Result := N; Exit; "
       "end; end;\n"
       "  finally c.Free; end;\n"
       "end;\n"
       "var r: Integer;\n"
       "begin\n"
       "  PrintLn(Find(1));\n"
       "  try with TC.Create do begin N := 7; raise Exception.Create('stop ' + IntToStr(N)); end;\n"
       "  except on E: Exception do PrintLn(E.Message); end;\n"
       "end.",
       "gone 4\n4\nstop 7\n"},
      {"an anonymous method in the body reads the value",
       "type TP = record X: Integer; end; TIntFn = reference to function: Integer;\n"
       "procedure Run;\n"
       "var p: TP; f: TIntFn;\n"
       "begin\n"
       "  p.X := 5;\n"
       "  with p do f := function: Integer begin Result := X * 2; end;\n"
       "  PrintLn(f());\n"
       "end;\n"
       "begin Run; end.",
       "10\n"},
  };
  ExpectOutputs(cases, std::size(cases));
}

TEST(PasWith, Errors)
{
  // Positions point at the token in error. Column 6 is the i in with i, and column 11 is Z. Column
  // 32 is the X of X := 7: reading X from GetP's result passes, but assigning to it does not.
  const TErrorCase cases[] = {
      {"a value that has no members", "var i: Integer;\nwith i do PrintLn(1);",
       "Record, object or interface expected, found \"Integer\"", 2, 6},
      {"a name neither member nor variable",
       "type TP = record X: Integer; end;\nvar p: TP;\nwith p do Z := 1;", "Unknown name \"Z\"", 3, 11},
      {"a field of a function result",
       "type TP = record X: Integer; end;\nfunction GetP: TP; begin Result.X := 1; end;\n"
       "with GetP do begin PrintLn(X); X := 7; end;",
       "Cannot assign to this expression", 3, 32},
      {"a method needing an instance through a class reference",
       "type TC = class procedure M; end;\nprocedure TC.M; begin end;\nvar k: class of TC;\nk := TC;\n"
       "with k do M;",
       "Method \"M\" needs an instance", 5, 11},
  };
  ExpectErrors(cases, std::size(cases));
}

TEST(PasWith, AmbiguousMemberIsAWarning)
{
  TPasEngine engine;
  // M exists only in TB, so only N, found in both TA and TB, draws the warning. b is the last with
  // value, so b.N is set and the run prints 2.
  auto prog =
      engine.Compile(QStringLiteral("type TA = record N: Integer; end; TB = record N, M: Integer; end;\n"
                                    "var a: TA; b: TB;\n"
                                    "with a, b do begin\n"
                                    "  M := 1;\n"
                                    "  N := 2;\n"
                                    "end;\n"
                                    "PrintLn(b.N);"));
  ASSERT_FALSE(prog->HasErrors());
  ASSERT_EQ(prog->Messages().size(), 1u);
  const TPasMessage &m = prog->Messages().front();
  EXPECT_EQ(m.Kind, TMsgKind::Warning);
  EXPECT_EQ(m.Text.toStdString(), "\"N\" is a member of more than one \"with\" value; the last one is used");
  EXPECT_EQ(m.Pos.Line, 5);
  EXPECT_EQ(m.Pos.Col, 3);
  EXPECT_EQ(prog->Run().Output, QStringLiteral("2\n"));
}

TEST(PasWith, DebuggerStopsInTheBody)
{
  const char *source = R"(type TP = record X, Y: Integer; end;
var p: TP;
begin
  with p do
  begin
    X := 1;
    Y := X + 1;
  end;
  PrintLn(p.Y);
end.
)";
  TPasEngine engine;
  auto prog = engine.Compile(QString::fromUtf8(source), QStringLiteral("main"));
  ASSERT_FALSE(prog->HasErrors()) << prog->MessagesText().toStdString();
  // Records the line of every event; the hook is given PasDebugStatement, so the events are
  // statement stops.
  std::vector<int> stops;
  TPasRunControl control;
  control.SetHook([&](TPasDebugEvent, const TPasDebugContext &ACtx) { stops.push_back(ACtx.Pos().Line); },
                  PasDebugStatement);
  const TPasRunResult r = prog->Run(&control);
  EXPECT_EQ(r.Output, QStringLiteral("2\n"));
  // The run stops at the with line and at both assignments, but not at the begin or end lines
  // around them.
  EXPECT_EQ(stops, (std::vector<int>{4, 6, 7, 9}));
  const QList<int> lines = BreakpointableLines(*prog, QStringLiteral("main"));
  // Compared as sets, the lines that take a breakpoint must be exactly the lines the run stopped
  // on.
  EXPECT_EQ(std::set<int>(lines.begin(), lines.end()), std::set<int>(stops.begin(), stops.end()));
}

TEST(PasWith, SuggestionsInTheBodyListTheMembers)
{
  TPasEngine engine;
  const QString source = QStringLiteral("type TP = record Left, Top: Integer; end;\n"
                                        "var p: TP; q: Integer;\n"
                                        "begin\n"
                                        "  with p do\n"
                                        "    \n"
                                        "end.");
  const auto items = Suggestions(engine, source, 5, 5);
  ASSERT_GE(items.size(), 2u);
  // p's fields come first, in declaration order, ahead of other visible names such as q.
  EXPECT_EQ(items[0].Caption.toStdString(), "Left: Integer");
  EXPECT_EQ(items[1].Caption.toStdString(), "Top: Integer");
}

} // namespace
