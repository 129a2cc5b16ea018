/*
 * Tests a Pascal-like script engine from C++: host bindings that expose a C++ node tree to
 * scripts, run control (output sink, cancel, time limit, poll, debug hook), runtime faults, and a
 * file-system sandbox for units, includes and loaded files. The PasHost fixture builds three host
 * nodes, binds each declared TNode method to a lambda by "Class.Method" name, and runs scripts
 * with "uses UNodes" prepended. The PasFileSystem fixture builds a temporary tree of allowed and
 * forbidden folders with symlinks, then checks Resolve, ResolveNew and their use by an engine. The
 * tests mostly compare output and messages text with exact expected strings.
 */
#include "PasTest_support.h"
#include "core/KXFeedback.h"
#include "engine/PasLimits.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <future>
#include <thread>

namespace {

// A host-side tree the test unit exposes; the script never owns these nodes.
struct THostNode {
  // Scale multiplies its factor by this value, and Ids collects it from each kid.
  int Id = 0;
  QString Name;
  double X = 0;
  // These are non-owning pointers into the fixture's FNodes; GetKid bounds-checks its index
  // against this vector's size.
  std::vector<THostNode *> Kids;
};

// The unit only declares TNode. Each method is answered by a Bind under "TNode.<name>", except the
// Float overload of Scale, which names its binding through external 'TNode.ScaleFloat'. Kids is
// the default property, so r[1] and r.Kids[1] reach the same getter.
const char *const NodeUnit = R"(
type
  TNode = class
    constructor Create(Id: Integer; const Name: String = 'anon');
    function GetKid(Ind: Integer): TNode;
    function KidCount: Integer;
    function GetX: Float;
    procedure SetX(Val: Float);
    function GetName: String;
    function Scale(F: Integer): Integer; overload;
    function Scale(F: Float): Float; overload; external 'TNode.ScaleFloat';
    function Explode(const Msg: String): Integer;
    function Ids: array of Integer;
    property Kids[Ind: Integer]: TNode read GetKid; default;
    property X: Float read GetX write SetX;
    property Name: String read GetName;
  end;
function Root: TNode;
)";

// Each test gets a fresh engine and node tree; FCreated and FDestroyed count only nodes made by
// the script-side constructor.
class PasHost : public ::testing::Test {
protected:
  void SetUp() override
  {
    // Builds nodes with Id 0, 1, 2 and Names "n0", "n1", "n2".
    for (int i = 0; i < 3; ++i)
      FNodes.push_back(std::make_unique<THostNode>(THostNode{i, QStringLiteral("n%1").arg(i), 0, {}}));
    // Root (n0) has kids n1 and n2, so Root.KidCount is 2 and Root[1].Name is "n2".
    FNodes[0]->Kids = {FNodes[1].get(), FNodes[2].get()};
    TPasUnit &u = FEngine.AddUnit(QStringLiteral("UNodes"), QString::fromUtf8(NodeUnit));
    // Every binding recovers its node through this cast, so it relies on each TNode wrapper having
    // had its self set by Root, GetKid or Create.
    auto self = [](TPasCall &C) { return static_cast<THostNode *>(C.Self()); };
    u.Bind(QStringLiteral("Root"),
           [this](TPasCall &C) { C.ResultObject(QStringLiteral("TNode"), FNodes[0].get()); });
    // The Name argument is read at index 1 even when the script passes only the Id; the
    // "constructor with default parameter" case expects 'anon' there. SetSelf attaches the new
    // heap node to the script object.
    u.Bind(QStringLiteral("TNode.Create"), [this](TPasCall &C) {
      auto *n = new THostNode{int(C.ArgInt(0)), C.ArgStr(1), 0, {}};
      ++FCreated;
      C.SetSelf(n);
    });
    // Deletes a node once the script's TNode is released; the tests expect this both for an
    // explicit Free and at the end of a run.
    u.OnDestroy(QStringLiteral("TNode"), [this](void *AP) {
      ++FDestroyed;
      delete static_cast<THostNode *>(AP);
    });
    // The index is looked up by parameter name rather than position. For Root[7], with 2 kids,
    // Raise reaches the script as EHostError "Argument out of range".
    u.Bind(QStringLiteral("TNode.GetKid"), [self](TPasCall &C) {
      THostNode *n = self(C);
      const int64_t i = C.ArgInt(C.ArgIndex(QStringLiteral("Ind")));
      if (i < 0 || i >= int64_t(n->Kids.size()))
        C.Raise(QStringLiteral("Argument out of range"));
      C.ResultObject(QStringLiteral("TNode"), n->Kids[size_t(i)]);
    });
    u.Bind(QStringLiteral("TNode.KidCount"),
           [self](TPasCall &C) { C.ResultInt(int64_t(self(C)->Kids.size())); });
    u.Bind(QStringLiteral("TNode.GetX"), [self](TPasCall &C) { C.ResultFloat(self(C)->X); });
    u.Bind(QStringLiteral("TNode.SetX"), [self](TPasCall &C) { self(C)->X = C.ArgFloat(0); });
    u.Bind(QStringLiteral("TNode.GetName"), [self](TPasCall &C) { C.ResultStr(self(C)->Name); });
    // Root[1] is n2 with Id 2, so Scale(3) gives 6 and the Float overload Scale(0.5) gives 1.
    u.Bind(QStringLiteral("TNode.Scale"), [self](TPasCall &C) { C.ResultInt(self(C)->Id * C.ArgInt(0)); });
    u.Bind(QStringLiteral("TNode.ScaleFloat"),
           [self](TPasCall &C) { C.ResultFloat(self(C)->Id * C.ArgFloat(0)); });
    // An empty message throws a plain int, which the script sees as "Unknown host error"; any
    // other message throws std::runtime_error, and its text becomes the script error message.
    u.Bind(QStringLiteral("TNode.Explode"), [](TPasCall &C) -> void {
      if (C.ArgStr(0).isEmpty())
        throw 42; // not even a std::exception
      throw std::runtime_error(C.ArgStr(0).toStdString());
    });
    // For Root this returns [1, 2], so the array case prints length 2 and sum 3.
    u.Bind(QStringLiteral("TNode.Ids"), [self](TPasCall &C) {
      std::vector<int64_t> ids;
      for (THostNode *k : self(C)->Kids)
        ids.push_back(k->Id);
      C.ResultIntArray(ids);
    });
  }

  std::string Run(const char *ASource)
  {
    const TScriptOutcome r =
        RunScript(QStringLiteral("uses UNodes;\n") + QString::fromUtf8(ASource), &FEngine);
    return (r.Output + r.Messages).toStdString();
  }

  TPasEngine FEngine;
  std::vector<std::unique_ptr<THostNode>> FNodes;
  // Counters are read by the tests after Run returns, when the run has released its objects.
  int FCreated = 0, FDestroyed = 0;
};

TEST_F(PasHost, ClassesMethodsAndProperties)
{
  // Name labels the failure trace; Output is the expected output followed by any messages.
  const struct {
    const char *Name, *Source, *Output;
  } cases[] = {
      {"method and property", "var r := Root; PrintLn(r.KidCount); PrintLn(r.Name + r[1].Name);",
       "2\nn0n2\n"},
      {"indexed property by name", "PrintLn(Root.Kids[0].Name);", "n1\n"},
      {"write through setter", "Root[0].X := 2.5; Root[0].X := Root[0].X * 2; PrintLn(Root[0].X);", "5\n"},
      {"overloads pick by type", "var k := Root[1]; PrintLn(k.Scale(3)); PrintLn(k.Scale(0.5));", "6\n1\n"},
      {"identity of wrappers",
       "PrintLn(Root = Root); PrintLn(Root[0] = Root.Kids[0]); PrintLn(Root[0] = Root[1]);",
       "True\nTrue\nFalse\n"},
      {"array result", "var a := Root.Ids; PrintLn(Length(a)); PrintLn(a[0] + a[1]);", "2\n3\n"},
      {"host error is catchable",
       "try Root[7]; except on E: Exception do PrintLn(E.ClassName + ': ' + E.Message); end;",
       "EHostError: Argument out of range\n"},
      {"C++ exception becomes a script error",
       "try Root.Explode('bad'); except on E: Exception do PrintLn(E.Message); end;", "bad\n"},
      {"any C++ throw becomes a script error",
       "try Root.Explode(''); except on E: Exception do PrintLn(E.Message); end;", "Unknown host error\n"},
      {"uncaught host error ends the run at the call", "PrintLn(1);\nRoot[5].Name;\nPrintLn(2);",
       "1\nRuntime Error: Argument out of range [line: 3, column: 5]"},
      {"constructor with default parameter",
       "var n := TNode.Create(7); PrintLn(n.Name + IntToStr(n.Scale(2)));", "anon14\n"},
      {"script subclass without a host object",
       "type TMine = class(TNode) constructor Make; end; constructor TMine.Make; begin end;\n"
       "try TMine.Make.KidCount; except on E: Exception do PrintLn(E.Message); end;",
       "Object not instantiated\n"},
      {"script subclass calling the host constructor",
       "type TMine = class(TNode) constructor Make; end; constructor TMine.Make; begin inherited Create(9, "
       "'mine'); end;\n"
       "var m := TMine.Make; PrintLn(m.Name + ' ' + m.ClassName + ' ' + IntToStr(m.Scale(1)));",
       "mine TMine 9\n"},
      {"interface method answered by an inherited host method",
       "type IK = interface function KidCount: Integer; function Scale(F: Integer): Integer; end; "
       "TMine = class(TNode, IK) end;\n"
       "var k: IK := TMine.Create(3); PrintLn(k.KidCount); PrintLn(k.Scale(5));",
       "0\n15\n"},
  };
  for (const auto &c : cases) {
    // SCOPED_TRACE adds the case name to every failure reported in this iteration.
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(Run(c.Source), c.Output);
  }
}

// One node is freed explicitly and the other is left for the end of the run; both pass through the
// OnDestroy callback.
TEST_F(PasHost, HostObjectsMadeByScriptsAreReleased)
{
  EXPECT_EQ(Run("var a := TNode.Create(1, 'a'); var b := TNode.Create(2); b.Free; PrintLn(a.Name);"), "a\n");
  EXPECT_EQ(FCreated, 2);
  EXPECT_EQ(FDestroyed, 2);
}

TEST_F(PasHost, ObjectCyclesAreReleasedAtTheEnd)
{
  // a cycle between script objects holding a host object: the run's end still frees it
  EXPECT_EQ(Run("type T = class Other: T; N: TNode; end; var a := T.Create; var b := T.Create; a.Other := b; "
                "b.Other := a; a.N := TNode.Create(1);"),
            "");
  // Exactly one destroy is expected: the node held by one object of the a/b reference cycle.
  EXPECT_EQ(FDestroyed, 1);
}

// The built-in units' trees are made once and read by every compile, whichever thread it runs on.
TEST(PasEngine, CompilesOnSeveralThreadsAtOnce)
{
  // Round(Pi * 10) is 31 and High(Byte) is 255, so every thread must print "31,255".
  const QString source = QStringLiteral(
      "var s := TStringList.Create;\n"
      "try s.Add(Format('%d', [Round(Pi * 10)])); s.Add(IntToStr(High(Byte))); PrintLn(s.CommaText);\n"
      "finally s.Free; end;");
  // One engine is shared by four concurrent compiles; each thread runs its own compiled program.
  TPasEngine engine;
  std::vector<std::future<QString>> runs;
  for (int i = 0; i < 4; ++i)
    runs.push_back(std::async(std::launch::async, [&] {
      const auto program = engine.Compile(source);
      // Prepending the messages text makes any compile error fail the comparison.
      return program->MessagesText() + program->Run().Output;
    }));
  for (auto &r : runs)
    EXPECT_EQ(r.get().toStdString(), "31,255\n");
}

TEST(PasRunControl, OutputGoesToTheSinkAsItIsPrinted)
{
  TPasEngine engine;
  auto program = engine.Compile(
      QStringLiteral("Print('a'); PrintLn(1); raise Exception.Create('stop'); PrintLn('never');"));
  QStringList pieces;
  const TPasRunResult result = program->Run(nullptr, [&](const QString &AText) { pieces << AText; });
  EXPECT_EQ(pieces, (QStringList{QStringLiteral("a"), QStringLiteral("1\n")}));
  EXPECT_EQ(result.Output.toStdString(), "a1\n");
  EXPECT_EQ(result.MessagesText().toStdString(), "Runtime Error: stop [line: 1, column: 25]");
}

TEST(PasRunControl, ACancelFromAnotherThreadStopsAnEndlessLoop)
{
  TPasEngine engine;
  auto program = engine.Compile(QStringLiteral("var i := 0;\nwhile True do\n  Inc(i);"));
  ASSERT_FALSE(program->HasErrors());
  // Cancel on this object, called from the test thread, is how the running script is told to stop.
  TKXFeedback feedback;
  TPasRunControl control;
  control.SetFeedback(&feedback);
  // A run clears an earlier stop when it starts: stop it once its loop body has run.
  std::promise<void> looping;
  bool signalled = false;
  control.SetHook(
      [&](TPasDebugEvent, const TPasDebugContext &AContext) {
        if (!signalled && AContext.Pos().Line == 3) {
          signalled = true;
          looping.set_value();
        }
      },
      PasDebugStatement);
  TPasRunResult result;
  // The result is written on the runner thread and read only after join.
  std::thread runner([&] { result = program->Run(&control); });
  looping.get_future().wait();
  feedback.Cancel();
  runner.join();
  EXPECT_TRUE(result.Aborted);
  ASSERT_EQ(result.Messages.size(), 1u);
  EXPECT_EQ(result.Messages[0].Text.toStdString(), "Script aborted");
  EXPECT_GE(result.Messages[0].Pos.Line, 2); // the loop test or its body, whichever saw the flag
}

TEST(PasRunControl, ACancelIsSeenWithoutAHookOrAPoll)
{
  // Only the watchdog sees the cancel here, also when it watches nothing else (no memory limit).
  TPasEngine engine;
  auto program = engine.Compile(QStringLiteral("var i := 0;\nwhile True do\n  Inc(i);"));
  ASSERT_FALSE(program->HasErrors());
  // The same cancel must be seen with the default memory limit and with a limit of 0.
  for (const int64_t memoryLimit : {DefaultMemoryLimit(), int64_t(0)}) {
    SCOPED_TRACE(memoryLimit);
    TKXFeedback feedback;
    TPasRunControl control;
    control.SetFeedback(&feedback);
    control.SetMemoryLimit(memoryLimit);
    TPasRunResult result;
    std::thread runner([&] { result = program->Run(&control); });
    // There is no hook here to signal that the loop is running, so a short sleep gives the run
    // time to enter it before the cancel.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    feedback.Cancel();
    runner.join();
    EXPECT_TRUE(result.Aborted);
    ASSERT_EQ(result.Messages.size(), 1u);
    EXPECT_EQ(result.Messages[0].Text.toStdString(), "Script aborted");
    // Canceled before the run starts: it ends at its first statement.
    const auto quick = engine.Compile(QStringLiteral("PrintLn(1);"));
    // Nothing resets the feedback between the two runs, so this run starts already canceled and
    // prints nothing.
    const TPasRunResult none = quick->Run(&control);
    EXPECT_TRUE(none.Aborted);
    EXPECT_EQ(none.Output, QString());
  }
}

TEST(PasRunControl, TimeLimitEndsTheRunAndFinallyCannotHoldIt)
{
  TPasEngine engine;
  // Both the try body and the finally block loop forever, so only the time limit can end the run,
  // and it must also cut short the finally block.
  auto program = engine.Compile(QStringLiteral("try\n  while True do;\nfinally\n  while True do;\nend;"));
  ASSERT_FALSE(program->HasErrors());
  TPasRunControl control;
  control.SetTimeLimit(50);
  const TPasRunResult result = program->Run(&control);
  EXPECT_TRUE(result.Aborted);
  ASSERT_EQ(result.Messages.size(), 1u);
  EXPECT_EQ(result.Messages[0].Text.toStdString(), "Time limit exceeded");
  // the same control runs again cleanly
  auto quick = engine.Compile(QStringLiteral("PrintLn(1);"));
  // The control keeps its time limit, and this one-statement run must finish inside it with no
  // abort.
  EXPECT_TRUE(quick->Run(&control).Ok());
}

TEST(PasRunControl, PollRunsOnTheRunsThreadAndMayStopIt)
{
  TPasEngine engine;
  auto program = engine.Compile(QStringLiteral("var i := 0;\nwhile True do\n  Inc(i);"));
  ASSERT_FALSE(program->HasErrors());
  TKXFeedback feedback;
  TPasRunControl control;
  control.SetFeedback(&feedback);
  const auto runThread = std::this_thread::get_id();
  int polls = 0;
  bool otherThread = false;
  // The poll cancels on its third call; polls must still be 3 afterwards, so no poll runs once the
  // run has stopped.
  control.SetPoll(
      [&] {
        // Run is called from this test thread, so any poll arriving from another thread sets the
        // flag.
        otherThread |= std::this_thread::get_id() != runThread;
        if (++polls == 3)
          feedback.Cancel();
      },
      1);
  const TPasRunResult result = program->Run(&control);
  EXPECT_TRUE(result.Aborted);
  EXPECT_EQ(polls, 3);
  EXPECT_FALSE(otherThread);
  ASSERT_EQ(result.Messages.size(), 1u);
  EXPECT_EQ(result.Messages[0].Text.toStdString(), "Script aborted");

  // polling together with a time limit: the limit still ends the run
  feedback.ResetCanceled();
  control.SetPoll([&] { ++polls; }, 1);
  control.SetTimeLimit(30);
  // at(0) throws rather than reading past an empty message list.
  EXPECT_EQ(program->Run(&control).Messages.at(0).Text.toStdString(), "Time limit exceeded");
}

TEST(PasRunControl, FaultsEndTheRunWithAMessage)
{
  // Message holds the expected text after the "Runtime Error: " prefix that RunScript's messages
  // carry.
  const struct {
    const char *Name, *Source, *Message;
  } cases[] = {
      {"endless recursion", "procedure P(n: Integer); begin P(n + 1); end;\nP(0);",
       "Stack overflow [line: 1, column: 32]"},
      {"division by zero", "var z := 0;\nPrintLn(1 div z);", "Division by zero [line: 2, column: 11]"},
      {"float division by zero", "var z := 0.0;\nPrintLn(1 / z);", "Division by zero [line: 2, column: 11]"},
      {"index out of range", "var a: array of Integer;\nSetLength(a, 2);\na[2] := 1;",
       "Index 2 out of range [line: 3, column: 3]"},
      {"static array bounds", "var a: array [1..3] of Integer;\nPrintLn(a[0]);",
       "Index 0 out of range [line: 2, column: 11]"},
      {"string index", "var s := 'ab';\nPrintLn(s[3]);", "Index 3 out of range [line: 2, column: 11]"},
      {"nil object", "type T = class F: Integer; end;\nvar o: T;\nPrintLn(o.F);",
       "Object not instantiated [line: 3, column: 11]"},
      {"freed object",
       "type T = class procedure M; end;\nprocedure T.M; begin end;\nvar o := T.Create;\no.Free;\no.M;",
       "Object already destroyed [line: 5, column: 3]"},
      {"double free", "var o := TObject.Create;\no.Free;\no.Free;",
       "Object already destroyed [line: 3, column: 3]"},
      {"bad cast", "type A = class end; B = class end;\nvar o: TObject := A.Create;\nvar x := o as B;",
       "Cannot cast instance of type \"A\" to class \"B\" [line: 3, column: 12]"},
      {"huge array", "var a: array of Integer;\nSetLength(a, 1000000000000);",
       "Invalid array length 1000000000000 [line: 2, column: 1]"},
      {"float domain", "PrintLn(Sqrt(-1));", "Invalid floating point operation [line: 1, column: 9]"},
      {"round of infinity", "var z := 0.0;\nPrintLn(Round(Exp(1000)));",
       "Invalid floating point operation [line: 2, column: 9]"},
      {"uncaught script exception", "procedure P; begin raise Exception.Create('boom'); end;\nP;",
       "boom [line: 1, column: 20]"},
      {"abstract call", "type A = class procedure M; virtual; abstract; end;\nA.Create.M;",
       "Method \"A.M\" is abstract [line: 2, column: 10]"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    // Runs without a host engine, so only the built-in units are available.
    const TScriptOutcome r = RunScript(QString::fromUtf8(c.Source));
    // Positions point at the faulting operator: in "PrintLn(1 div z);", "div" starts at column 11,
    // and the float case's "/" sits in the same column.
    EXPECT_EQ(r.Messages.toStdString(), std::string("Runtime Error: ") + c.Message);
  }
}

TEST(PasRunControl, LongObjectChainsAreFreedWithoutDeepRecursion)
{
  // Builds a 300000-object chain linked through Next, drops it, then builds one linked through
  // dynamic arrays; each release must finish with no message.
  const TScriptOutcome r = RunScript(QStringLiteral(
      "type TNode = class Next: TNode; Items: array of TNode; end;\n"
      "var head: TNode := nil;\n"
      "for var i := 1 to 300000 do begin var n := TNode.Create; n.Next := head; head := n; end;\n"
      "head := nil;\n"
      "for var i := 1 to 300000 do begin var n := TNode.Create; n.Items.Add(head); head := n; end;\n"
      "PrintLn('done');"));
  EXPECT_EQ((r.Output + r.Messages).toStdString(), "done\n");
}

TEST(PasRunControl, FreeingAnObjectKeepsVarParametersValid)
{
  // The var parameter refers to a field of o, which P frees before writing 5 through it; the run
  // must end with no error and with o unassigned.
  const TScriptOutcome r =
      RunScript(QStringLiteral("type T = class F: Integer; end;\nvar o := T.Create;\n"
                               "procedure P(var x: Integer); begin o.Free; o := nil; x := 5; end;\n"
                               "P(o.F);\nPrintLn(Assigned(o));"));
  EXPECT_EQ((r.Output + r.Messages).toStdString(), "False\n");
}

TEST(PasDebugHook, SeesStatementsFramesAndLocals)
{
  TPasEngine engine;
  auto program =
      engine.Compile(QStringLiteral("var g := 5;\nfunction F(n: Integer): Integer;\nvar k: String;\nbegin\n  "
                                    "k := 'x';\n  Result := n * 2;\nend;\nPrintLn(F(3));"));
  ASSERT_FALSE(program->HasErrors());
  TPasRunControl control;
  std::vector<int> lines;
  std::vector<TPasFrameView> atLine6;
  int enters = 0;
  control.SetHook(
      [&](TPasDebugEvent AEvent, const TPasDebugContext &ACtx) {
        if (AEvent == PasDebugEnter) {
          ++enters;
          return;
        }
        if (AEvent != PasDebugStatement)
          return;
        lines.push_back(ACtx.Pos().Line);
        if (ACtx.Pos().Line == 6)
          atLine6 = ACtx.Frames();
      },
      PasDebugStatement | PasDebugEnter);
  const TPasRunResult result = program->Run(&control);
  EXPECT_EQ(result.Output.toStdString(), "6\n");
  EXPECT_EQ(lines, (std::vector<int>{1, 8, 5, 6}));
  EXPECT_GE(enters, 1);
  // Frames run innermost first: F, then the main program.
  ASSERT_EQ(atLine6.size(), 2u);
  EXPECT_EQ(atLine6[0].Routine.toStdString(), "F");
  ASSERT_EQ(atLine6[0].Locals.size(), 3u);
  EXPECT_EQ(atLine6[0].Locals[0], std::make_pair(QStringLiteral("n"), QStringLiteral("3")));
  EXPECT_EQ(atLine6[0].Locals[2], std::make_pair(QStringLiteral("k"), QStringLiteral("x")));
  EXPECT_EQ(atLine6[1].Pos.Line, 8);
  EXPECT_EQ(atLine6[1].Locals[0], std::make_pair(QStringLiteral("g"), QStringLiteral("5")));
}

} // namespace

namespace {

// Creates missing parent folders first. A failed ASSERT_TRUE only returns from this helper, so the
// test goes on running.
void WriteFile(const QString &APath, const QString &AText)
{
  QDir().mkpath(QFileInfo(APath).absolutePath());
  QFile f(APath);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(AText.toUtf8());
}

class PasFileSystem : public ::testing::Test {
protected:
  void SetUp() override
  {
    // Each test gets its own temporary folder, which is removed when FTemp is destroyed.
    ASSERT_TRUE(FTemp.isValid());
    const QString t = FTemp.path();
    // UMath prints at initialization and at finalization, which lets the unit test check the order
    // of both around the main program.
    WriteFile(t + QStringLiteral("/allowed/UMath.pas"),
              QStringLiteral("unit UMath;\ninterface\nfunction Twice(x: Integer): Integer;\nvar Counter: "
                             "Integer;\nimplementation\n"
                             "function Twice(x: Integer): Integer; begin Result := 2 * x; end;\n"
                             "initialization\n  Counter := 10;\n  PrintLn('init');\nfinalization\n  "
                             "PrintLn('final');\nend.\n"));
    WriteFile(t + QStringLiteral("/allowed/Sub/Inc.inc"), QStringLiteral("const FromInclude = 'included';"));
    WriteFile(t + QStringLiteral("/allowed/UBad.pas"),
              QStringLiteral("unit UBad;\ninterface\nimplementation\nvar x: Integer := 'a';\nend.\n"));
    // allowed2 begins with the same name as the allowed folder but is never registered, so a plain
    // prefix match must not admit it.
    WriteFile(t + QStringLiteral("/allowed2/x.pas"), QStringLiteral("x"));
    WriteFile(t + QStringLiteral("/secret.pas"), QStringLiteral("secret"));
    WriteFile(t + QStringLiteral("/outside/y.pas"), QStringLiteral("y"));
    // link.pas and linkdir point outside the allowed folder, while Sub/inner.pas points to a file
    // inside it.
    QFile::link(t + QStringLiteral("/secret.pas"), t + QStringLiteral("/allowed/link.pas"));
    QFile::link(t + QStringLiteral("/outside"), t + QStringLiteral("/allowed/linkdir"));
    QFile::link(t + QStringLiteral("/allowed/UMath.pas"), t + QStringLiteral("/allowed/Sub/inner.pas"));
    // Only this folder is registered; every other path in the tree lies outside it.
    FFs.AddPath(t + QStringLiteral("/allowed"));
  }

  QTemporaryDir FTemp;
  TPasFileSystem FFs;
};

// Resolve returns an empty string for a refusal. Names match case-insensitively and accept
// backslashes. Symlinks are judged by where they point, and folders and missing files are refused.
TEST_F(PasFileSystem, NamesCannotLeaveTheAllowedFolders)
{
  const QString t = FTemp.path();
  const struct {
    QString Name;
    bool Allowed;
  } cases[] = {
      {QStringLiteral("UMath.pas"), true},
      {QStringLiteral("umath.PAS"), true},
      {QStringLiteral("sub/inc.INC"), true},
      {QStringLiteral("Sub\\Inc.inc"), true},
      {QStringLiteral("Sub/inner.pas"), true},
      {t + QStringLiteral("/allowed/UMath.pas"), true},
      {QStringLiteral("../secret.pas"), false},
      {QStringLiteral("Sub/../../secret.pas"), false},
      {QStringLiteral("..\\secret.pas"), false},
      {QStringLiteral("../allowed2/x.pas"), false},
      {t + QStringLiteral("/allowed2/x.pas"), false},
      {t + QStringLiteral("/secret.pas"), false},
      {t + QStringLiteral("/allowed/../secret.pas"), false},
      {QStringLiteral("link.pas"), false},
      {QStringLiteral("linkdir/y.pas"), false},
      {QStringLiteral("Sub"), false},
      {QStringLiteral("missing.pas"), false},
      {QString(), false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name.toStdString());
    EXPECT_EQ(!FFs.Resolve(c.Name).isEmpty(), c.Allowed);
  }
}

TEST_F(PasFileSystem, NewFilesStayInTheAllowedFolders)
{
  const QString t = FTemp.path();
  // The canonical form is used because the temporary path may itself pass through symlinks;
  // expected results are built on it.
  const QString root = QFileInfo(t + QStringLiteral("/allowed")).canonicalFilePath();
  QDir().mkpath(t + QStringLiteral("/allowed/Folder.db"));
  // The dangling link points to a file that does not exist outside the allowed folder.
  QFile::link(t + QStringLiteral("/outside/none.db"), t + QStringLiteral("/allowed/dangling.db"));
  const struct {
    QString Name;
    QString Path; // relative to the allowed folder; empty: refused
  } cases[] = {
      {QStringLiteral("new.db"), QStringLiteral("new.db")},
      {QStringLiteral("sub/new.db"), QStringLiteral("Sub/new.db")},
      {QStringLiteral("Sub\\new.db"), QStringLiteral("Sub/new.db")},
      {QStringLiteral("umath.pas"), QStringLiteral("UMath.pas")},
      {t + QStringLiteral("/allowed/../allowed/new.db"), QStringLiteral("new.db")},
      {QStringLiteral("../new.db"), QString()},
      {QStringLiteral("Sub/../../new.db"), QString()},
      {t + QStringLiteral("/new.db"), QString()},
      {QStringLiteral("/new.db"), QString()},
      {QStringLiteral("linkdir/new.db"), QString()},
      {QStringLiteral("link.pas"), QString()},
      {QStringLiteral("dangling.db"), QString()},
      {QStringLiteral("Folder.db"), QString()},
      {QStringLiteral("missing/new.db"), QString()},
      {QStringLiteral("Sub/"), QString()},
      {QStringLiteral(".."), QString()},
      {QString(), QString()},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name.toStdString());
    // Expected paths take the case already on disk: "sub/new.db" resolves to "Sub/new.db", and
    // "umath.pas" to the existing "UMath.pas".
    EXPECT_EQ(FFs.ResolveNew(c.Name), c.Path.isEmpty() ? QString() : root + u'/' + c.Path);
  }
}

TEST_F(PasFileSystem, UnitsAndIncludesComeFromTheAllowedFolders)
{
  TPasEngine engine;
  // Assigns a copy of the fixture's file system to this engine, so later changes to FFs do not
  // reach it.
  engine.FileSystem() = FFs;
  const TScriptOutcome r = RunScript(
      QStringLiteral("uses UMath;\n{$I Sub/Inc.inc}\nPrintLn(Twice(Counter));\nPrintLn(FromInclude);"),
      &engine);
  EXPECT_EQ(r.Messages.toStdString(), "");
  // Initialization output comes before the main program and finalization output after it; Counter
  // is 10, so Twice prints 20.
  EXPECT_EQ(r.Output.toStdString(), "init\n20\nincluded\nfinal\n");

  const TScriptOutcome bad = RunScript(QStringLiteral("uses UBad;"), &engine);
  EXPECT_EQ(bad.Messages.toStdString(), "Syntax Error: Incompatible types: Cannot assign \"String\" to "
                                        "\"Integer\" [line: 4, column: 19, file: UBad]");

  // A path outside the allowed folder is reported the same way as a missing file.
  const TScriptOutcome escape = RunScript(QStringLiteral("{$I ../secret.pas}"), &engine);
  EXPECT_EQ(escape.Messages.toStdString(),
            "Syntax Error: Couldn't find file \"../secret.pas\" [line: 1, column: 1]");

  // An engine with no registered folders cannot find any file-based unit.
  TPasEngine noFolders;
  EXPECT_EQ(RunScript(QStringLiteral("uses UMath;"), &noFolders).Messages.toStdString(),
            "Syntax Error: Unit \"UMath\" not found [line: 1, column: 1]");
}

// A FIFO would block the compile and a device would be read without end: only regular files of
// a bounded size are read, and the refusal names the file and why.
TEST_F(PasFileSystem, UnitsIncludesAndLoadedFilesAreRegularFilesOfBoundedSize)
{
  const QString t = FTemp.path();
  // Creates a FIFO inside the allowed folder, so the name resolves and only the file-type check
  // can refuse it.
  ASSERT_EQ(mkfifo(QFile::encodeName(t + QStringLiteral("/allowed/Fifo.pas")).constData(), 0600), 0);
  {
    QFile huge(t + QStringLiteral("/allowed/huge.txt"));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    // The size is one byte over the limit that the expected message calls 64 MB.
    ASSERT_TRUE(huge.resize(TPasFileSystem::MaxTextBytes + 1)); // sparse: nothing is written
  }
  TPasEngine engine;
  engine.FileSystem() = FFs;
  TPasEngine devices;
  // Allowing /dev makes "zero" resolve to the /dev/zero device.
  devices.FileSystem().AddPath(QStringLiteral("/dev"));
  const struct {
    const char *Name;
    TPasEngine *Engine;
    QString Script;
    const char *Reason;
  } cases[] = {
      {"FIFO unit", &engine, QStringLiteral("uses Fifo;"), "It is not a regular file"},
      {"FIFO include", &engine, QStringLiteral("{$I Fifo.pas}"), "It is not a regular file"},
      {"FIFO loaded", &engine, QStringLiteral("TStringList.Create.LoadFromFile('Fifo.pas');"),
       "It is not a regular file"},
      {"device include", &devices, QStringLiteral("{$I zero}"), "It is not a regular file"},
      {"device loaded", &devices, QStringLiteral("TStringList.Create.LoadFromFile('zero');"),
       "It is not a regular file"},
      {"large file loaded", &engine, QStringLiteral("TStringList.Create.LoadFromFile('huge.txt');"),
       "It is larger than 64 MB"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    const TScriptOutcome r = RunScript(c.Script, c.Engine);
    // Both the common "Cannot read file" prefix and the specific reason must appear; on failure
    // the whole messages text is printed.
    EXPECT_NE(r.Messages.indexOf(QStringLiteral("Cannot read file \"")), -1) << r.Messages.toStdString();
    EXPECT_NE(r.Messages.indexOf(QString::fromLatin1(c.Reason)), -1) << r.Messages.toStdString();
  }
}

} // namespace
