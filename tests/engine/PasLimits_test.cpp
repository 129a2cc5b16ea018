#include "PasTest_support.h"
#include "core/KXFeedback.h"
#include "engine/PasLimits.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <pthread.h>

#include <algorithm>
#include <functional>
#include <string>

namespace {

// A recursive routine whose call sits ADepth statements deep (if, for, while and try in turn).
QString NestedRecursion(int ADepth)
{
  QString open, close;
  for (int k = 0; k < ADepth; ++k) {
    switch (k % 4) {
    case 0:
      open += QStringLiteral("if n > 0 then begin\n");
      close.prepend(QStringLiteral("end;\n"));
      break;
    case 1:
      open += QStringLiteral("for var i%1 := 1 to 1 do begin\n").arg(k);
      close.prepend(QStringLiteral("end;\n"));
      break;
    case 2:
      open += QStringLiteral("while n > 0 do begin\n");
      close.prepend(QStringLiteral("break; end;\n"));
      break;
    default:
      open += QStringLiteral("try\n");
      close.prepend(QStringLiteral("finally end;\n"));
      break;
    }
  }
  return QStringLiteral("procedure R(n: Integer);\nbegin\n") + open + QStringLiteral("R(n + 1);\n") + close +
         QStringLiteral("end;\nR(1);\n");
}

struct TFaultCase {
  const char *Name;
  QString Source;
  const char *Message;
  int64_t MemoryMb = 0; // 0: the default budget
  int MaxRecursion = 0; // 0: the default cap
  bool AtALine = true;  // false: a global's value, made before any statement runs
};

// Bytes the allocator hands out now, to see that a run's memory went back; 0 where unknown.
int64_t AllocatedBytes()
{
#if defined(__GLIBC__)
  const struct mallinfo2 info = mallinfo2();
  return int64_t(info.uordblks + info.hblkhd);
#else
  return 0;
#endif
}

// Runs ABody on a new thread with a stack of 256 KB and waits for it.
void OnSmallStack(std::function<void()> ABody)
{
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 256 * 1024);
  pthread_t thread;
  ASSERT_EQ(pthread_create(
                &thread, &attr,
                [](void *ABody) -> void * {
                  (*static_cast<std::function<void()> *>(ABody))();
                  return nullptr;
                },
                &ABody),
            0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

} // namespace

// Each script would end the program (native stack overflow, memory exhausted); each must end
// with its script error instead, and the same control then runs a script cleanly.
TEST(PasLimits, FaultScriptsEndWithAScriptError)
{
  const TFaultCase cases[] = {
      {"statements nested in a recursive routine", NestedRecursion(200), "Stack overflow"},
      {"recursion past the native stack",
       QStringLiteral("procedure P(n: Integer); begin P(n + 1); end;\nP(0);"), "Stack overflow", 0, 1 << 30},
      {"objects without end",
       QStringLiteral("type TNode = class Next: TNode; Data: array of Integer; end;\nvar head: TNode;\n"
                      "while True do begin\n  var n := TNode.Create;\n  SetLength(n.Data, 1000);\n"
                      "  n.Next := head;\n  head := n;\nend;"),
       "Memory limit exceeded (64 MB)", 64},
      {"strings without end",
       QStringLiteral("var a: array of String;\nvar s := StringOfChar('x', 1000);\n"
                      "while True do a.Add(s + IntToStr(Length(a)));"),
       "Memory limit exceeded (64 MB)", 64},
      {"one huge array",
       QStringLiteral("var a: array of array of Integer;\nSetLength(a, 30000000, 30000000);"),
       "Memory limit exceeded (64 MB)", 64},
      {"a string doubled without end", QStringLiteral("var s := 'x';\nwhile True do s := s + s;"),
       "Memory limit exceeded (64 MB)", 64},
      {"output without end", QStringLiteral("while True do Print(StringOfChar('x', 1000));"),
       "Memory limit exceeded (64 MB)", 64},
      {"a static array of static arrays too large",
       QStringLiteral("var a: array [0..30000000] of array [0..30000000] of Integer;\nPrintLn(1);"),
       "Memory limit exceeded (64 MB)", 64, 0, false},
      {"a count whose product overflows",
       QStringLiteral("PrintLn(Length(DupeString('ab', 4611686018427387904)));"),
       "Invalid count 4611686018427387904"},
  };
  TPasEngine engine;
  for (const TFaultCase &c : cases) {
    SCOPED_TRACE(c.Name);
    const auto program = engine.Compile(c.Source);
    ASSERT_FALSE(program->HasErrors()) << program->MessagesText().toStdString();
    TPasRunControl control;
    if (c.MemoryMb)
      control.SetMemoryLimit(c.MemoryMb << 20);
    if (c.MaxRecursion)
      control.SetMaxRecursion(c.MaxRecursion);
    const int64_t before = AllocatedBytes();
    {
      const TPasRunResult result = program->Run(&control);
      ASSERT_EQ(result.Messages.size(), 1u) << result.MessagesText().toStdString();
      EXPECT_EQ(result.Messages[0].Text.toStdString(), c.Message);
      EXPECT_EQ(result.Messages[0].Pos.Line > 0, c.AtALine);
    }
    // the run's memory went back (the allocator keeps some for itself)
    EXPECT_LT(AllocatedBytes() - before, int64_t(16) << 20);
    EXPECT_EQ(engine.Compile(QStringLiteral("PrintLn('goes on');"))->Run(&control).Output.toStdString(),
              "goes on\n");
  }
}

TEST(PasLimits, StackOverflowCanBeCaughtAndTheRunGoesOn)
{
  const TScriptOutcome out = RunScript(NestedRecursion(200).replace(
      QStringLiteral("R(1);\n"),
      QStringLiteral("try\n  R(1);\nexcept\n  on E: EStackOverflow do PrintLn(E.ClassName + ': ' + E.Message);\n"
                     "end;\nPrintLn('after');\n")));
  EXPECT_EQ(out.Messages.toStdString(), "");
  EXPECT_EQ(out.Output.toStdString(), "EStackOverflow: Stack overflow\nafter\n");
}

// A recursion bound set by the host counts active calls: exactly that many run, one more is a
// script error the script can catch, and the run goes on at the same depth afterwards.
TEST(PasLimits, RecursionBoundCountsCalls)
{
  const auto program = TPasEngine().Compile(QStringLiteral(
      "function D(n: Integer): Integer;\nbegin\n  if n <= 1 then Result := 1 else Result := D(n - 1) + 1;\nend;\n"
      "PrintLn(D(300));\n"
      "try\n  D(301);\nexcept\n  on E: Exception do PrintLn(E.Message);\nend;\n"
      "PrintLn(D(300));\nD(301);\n"));
  ASSERT_FALSE(program->HasErrors()) << program->MessagesText().toStdString();
  TPasRunControl control;
  control.SetMaxRecursion(300);
  const TPasRunResult result = program->Run(&control);
  EXPECT_EQ(result.Output.toStdString(), "300\nMaximal recursion exceeded (300 calls)\n300\n");
  ASSERT_EQ(result.Messages.size(), 1u);
  EXPECT_EQ(result.Messages[0].Text.toStdString(), "Maximal recursion exceeded (300 calls)");
}

// A run on a thread with a small stack stops in time too, and so does parsing there.
TEST(PasLimits, SmallStacksAreMeasured)
{
  std::string runMessage, compileMessage;
  OnSmallStack([&] {
    TPasEngine engine;
    const auto program = engine.Compile(NestedRecursion(40));
    if (!program->HasErrors()) {
      const TPasRunResult result = program->Run();
      runMessage = result.Messages.empty() ? "" : result.Messages[0].Text.toStdString();
    }
    const QString deep = QStringLiteral("var x := ") + QString(400, u'(') + u'1' + QString(400, u')') + u';';
    const auto parsed = engine.Compile(deep);
    compileMessage = parsed->Messages().empty() ? "" : parsed->Messages()[0].Text.toStdString();
  });
  EXPECT_EQ(runMessage, "Stack overflow");
  EXPECT_EQ(compileMessage, "Nesting too deep");
}

// Long built-ins look at the stop flag while they work: a stop asked for just before the
// statement ends the run at that statement, not at the next one.
TEST(PasLimits, LongBuiltinsAnswerStop)
{
  const struct {
    const char *Name;
    const char *Setup; // line 1
    const char *Work;  // line 2
  } cases[] = {
      {"sorting numbers", "var a: array of Integer; SetLength(a, 2000000);", "a.Sort;"},
      {"sorting strings", "var a: array of String; SetLength(a, 400000);", "a.Sort;"},
      {"copying an array", "var a: array of Integer; SetLength(a, 2000000);", "var b := Copy(a);"},
      {"replacing in a string", "var s := StringOfChar('x', 2000000);",
       "s := StringReplace(s, 'x', 'yy', [rfReplaceAll]);"},
  };
  TPasEngine engine;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    const auto program = engine.Compile(QString::fromUtf8(c.Setup) + u'\n' + QString::fromUtf8(c.Work) +
                                        QStringLiteral("\nPrintLn('done');"));
    ASSERT_FALSE(program->HasErrors()) << program->MessagesText().toStdString();
    TKXFeedback feedback;
    TPasRunControl control;
    control.SetFeedback(&feedback);
    control.SetHook(
        [&](TPasDebugEvent, const TPasDebugContext &AContext) {
          if (AContext.Pos().Line == 2)
            feedback.Cancel();
        },
        PasDebugStatement);
    const TPasRunResult result = program->Run(&control);
    ASSERT_EQ(result.Messages.size(), 1u);
    EXPECT_EQ(result.Messages[0].Text.toStdString(), "Script aborted");
    EXPECT_EQ(result.Messages[0].Pos.Line, 2);
  }
}

class PasCompileLimits : public ::testing::Test {
protected:
  void SetUp() override
  {
    ASSERT_TRUE(FDir.isValid());
    FEngine.FileSystem().AddPath(FDir.path());
  }
  void Write(const QString &AName, const QByteArray &AText)
  {
    QFile f(QDir(FDir.path()).filePath(AName));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(AText);
  }
  QString FirstError(const QString &ASource, TPasRunControl *AControl = nullptr)
  {
    const auto program = FEngine.Compile(ASource, {}, AControl);
    for (const TPasMessage &m : program->Messages())
      if (m.Kind == TMsgKind::Error)
        return m.Text;
    return QString();
  }

  QTemporaryDir FDir;
  TPasEngine FEngine;
};

TEST_F(PasCompileLimits, SourcesAndIncludesAreBounded)
{
  // four includes of itself per level: 4^16 files without a bound on their number
  Write(QStringLiteral("self.inc"), "{$I self.inc}{$I self.inc}{$I self.inc}{$I self.inc}\n");
  const auto selfish = FEngine.Compile(QStringLiteral("{$I self.inc}\nPrintLn(1);"));
  EXPECT_TRUE(selfish->HasErrors());
  EXPECT_LT(selfish->Messages().size(), 10u) << "reported once, not for every copy";
  // four includes of the next level per level: 4^8 files, within the nesting bound
  for (int level = 0; level < 8; ++level)
    Write(QStringLiteral("l%1.inc").arg(level),
          QStringLiteral("{$I l%1.inc}").arg(level + 1).repeated(4).toUtf8());
  Write(QStringLiteral("l8.inc"), "x := x + 1;\n");
  EXPECT_EQ(FirstError(QStringLiteral("var x := 0;\n{$I l0.inc}\nPrintLn(x);")).toStdString(),
            "Too many includes (more than 1000)");

  Write(QStringLiteral("huge.inc"), QByteArray(4'500'000, ' '));
  EXPECT_EQ(FirstError(QStringLiteral("{$I huge.inc}\nPrintLn(1);")).toStdString(),
            "Source too large (more than 4000000 characters)");
  Write(QStringLiteral("Huge.pas"),
        "unit Huge;\ninterface\nimplementation\n" + QByteArray(20'000'000, ' ') + "end.");
  EXPECT_EQ(FirstError(QStringLiteral("uses Huge;\nPrintLn(1);")).toStdString(),
            "Source too large (more than 4000000 characters)");
  EXPECT_EQ(FirstError(QString(4'000'001, u' ')).toStdString(),
            "Source too large (more than 4000000 characters)");

  // many small includes within the bounds still compile
  Write(QStringLiteral("one.inc"), "PrintLn(1);\n");
  QString many;
  for (int i = 0; i < 200; ++i)
    many += QStringLiteral("{$I one.inc}\n");
  EXPECT_EQ(FirstError(many), QString());
}

// Values of records and static arrays are made and copied by recursion over their type.
TEST_F(PasCompileLimits, CompileMemoryIsBounded)
{
  // some 100 MB of tokens and tree against a budget of 8 MB
  const QString source = QStringLiteral("var x := 0;\n") + QStringLiteral("x := x + 1;\n").repeated(150000);
  TPasRunControl control;
  control.SetMemoryLimit(8 << 20);
  const auto program = FEngine.Compile(source, {}, &control);
  ASSERT_EQ(program->Messages().size(), 1u) << program->MessagesText().toStdString();
  EXPECT_EQ(program->Messages()[0].Text.toStdString(), "Memory limit exceeded (8 MB)");
  EXPECT_TRUE(program->HasErrors());
  // the same source within the default budget
  EXPECT_EQ(FirstError(source), QString());
}

TEST_F(PasCompileLimits, TypesNestByValueWithinTheBound)
{
  for (const char *kind : {"array [0..0] of T%1", "record X: T%1; end"}) {
    SCOPED_TRACE(kind);
    QString source = QStringLiteral("type T0 = Integer;\n");
    for (int i = 1; i <= 2000; ++i)
      source +=
          QStringLiteral("type T%1 = ").arg(i) + QString::fromLatin1(kind).arg(i - 1) + QStringLiteral(";\n");
    source += QStringLiteral("var x: T2000;\nPrintLn(1);");
    EXPECT_EQ(FirstError(source).toStdString(), "Type nesting too deep");
    // dynamic arrays hold references: a record may nest in itself through one
    EXPECT_EQ(FirstError(QStringLiteral("type TR = record A: array of TR; end;\nvar r: TR;")), QString());
  }
}

TEST_F(PasCompileLimits, CompileCanBeStopped)
{
  QString source;
  for (int i = 0; i < 30000; ++i)
    source += QStringLiteral("x := x + 1;\n");
  source.prepend(QStringLiteral("var x := 0;\n"));
  TKXFeedback feedback;
  TPasRunControl control;
  control.SetFeedback(&feedback);
  // The stop flag left from an earlier canceled run does not stop a compile once the cancel is
  // reset.
  control.Flags.fetch_or(TPasRunControl::FlagAbort);
  int polls = 0;
  control.SetPoll(
      [&] {
        if (++polls == 2)
          feedback.Cancel();
      },
      1);
  EXPECT_EQ(FirstError(source, &control).toStdString(), "Compilation stopped");
  EXPECT_EQ(polls, 2);
  // Without a poll the compile still sees the cancel; reset, it compiles to the end.
  control.SetPoll({}, 0);
  EXPECT_EQ(FirstError(source, &control).toStdString(), "Compilation stopped");
  feedback.ResetCanceled();
  EXPECT_EQ(FirstError(source, &control).toStdString(), "");
}

namespace {

QString Repeated(const QString &AText, int ACount)
{
  QString out;
  out.reserve(AText.size() * ACount);
  for (int i = 0; i < ACount; ++i)
    out += AText;
  return out;
}

QString UnusedVariables(int ACount)
{
  QString s;
  for (int i = 0; i < ACount; ++i)
    s += QStringLiteral("var v%1: Integer;\n").arg(i);
  return s;
}

QString ElseIfChain(int ABranches)
{
  QString s = QStringLiteral("var x := %1;\nif x = 0 then PrintLn(0)\n").arg(ABranches - 1);
  for (int i = 1; i < ABranches; ++i)
    s += QStringLiteral("else if x = %1 then PrintLn(%1)\n").arg(i);
  return s + QStringLiteral("else PrintLn('none');\n");
}

std::string Line(int AValue)
{
  return std::to_string(AValue) + '\n';
}

QString NestedRoutines(int ADepth)
{
  QString s;
  for (int i = 0; i < ADepth; ++i)
    s += QStringLiteral("procedure P%1;\n").arg(i);
  return s + Repeated(QStringLiteral("begin end;\n"), ADepth) + QStringLiteral("P0;\n");
}

QString NestedCopies(int ADepth)
{
  return QStringLiteral("var s := 'abcdef';\nPrintLn(") + Repeated(QStringLiteral("Copy("), ADepth) +
         u's' + Repeated(QStringLiteral(", 1, 5)"), ADepth) + QStringLiteral(");\n");
}

} // namespace

#if defined(PAS_TEST_SHALLOW_STACK)
constexpr int ChainLength = 200; // the compiler still descends once per link, on a 1 MB stack here
#else
constexpr int ChainLength = 10000;
#endif

// Sources that once crashed the compiler, took time exponential in their depth, or were refused
// although ordinary compilers take them.
TEST(PasLimits, LongAndDeepSourcesCompile)
{
  const struct {
    const char *Name;
    QString Source;
    std::string Output;  // of the run when it compiles
    const char *Message; // the first error otherwise
  } cases[] = {
      {"an else-if chain", ElseIfChain(ChainLength), Line(ChainLength - 1), ""},
      {"an expression of many terms",
       QStringLiteral("var x := 1;\nPrintLn(x") + Repeated(QStringLiteral(" + x"), ChainLength - 1) +
           QStringLiteral(");"),
       Line(ChainLength), ""},
      {"a long member chain",
       QStringLiteral("type TNode = class Next: TNode; V: Integer; end;\nvar n := TNode.Create;\n"
                      "n.Next := n;\nn.V := 7;\nPrintLn(n") +
           Repeated(QStringLiteral(".Next"), ChainLength) + QStringLiteral(".V);"),
       "7\n", ""},
      {"a string of many parts",
       QStringLiteral("var s := ''") + Repeated(QStringLiteral(" + 'ab'"), ChainLength) +
           QStringLiteral(";\nPrintLn(Length(s));"),
       Line(2 * ChainLength), ""},
      {"Copy nested 30 deep", NestedCopies(30), "abcde\n", ""},
      {"40,000 nested routine declarations", NestedRoutines(40000), "", "Nesting too deep"},
      {"routines nested within the bound", NestedRoutines(400), "", ""},
  };
  TPasEngine engine;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    const auto program = engine.Compile(c.Source);
    const std::vector<TPasMessage> &messages = program->Messages();
    const auto error = std::find_if(messages.begin(), messages.end(),
                                    [](const TPasMessage &m) { return m.Kind == TMsgKind::Error; });
    EXPECT_EQ(error == messages.end() ? std::string() : error->Text.toStdString(), c.Message);
    if (!program->HasErrors()) {
      const TPasRunResult result = program->Run();
      EXPECT_EQ(result.MessagesText().toStdString(), "");
      EXPECT_EQ(result.Output.toStdString(), c.Output);
    }
  }
}

// A record cannot hold itself by value, as its value would be endless.
TEST(PasLimits, RecordsThatHoldThemselvesAreRefused)
{
  const struct {
    const char *Name;
    const char *Source;
    int Col; // of the error on line 1; 0: compiles
  } cases[] = {
      {"fields of its own type", "type TNode = record Left, Right: TNode; end;", 34},
      {"a static array of itself", "type TNode = record A: array [0..1] of TNode; end;", 30},
      {"static arrays of static arrays", "type TNode = record A: array [0..1] of array [1..2] of TNode; end;",
       30},
      {"an inner record holding the outer", "type TNode = record Inner: record X: TNode; end; end;", 38},
      {"a dynamic array of itself", "type TNode = record A: array of TNode; end;", 0},
      {"a class var of its own type", "type TNode = record class var Last: TNode; X: Integer; end;", 0},
      {"a class holding itself", "type TNode = class Next: TNode; end;", 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    const TScriptOutcome out =
        RunScript(QString::fromUtf8(c.Source) + QStringLiteral("\nvar n: TNode;\nPrintLn('made');"));
    if (c.Col == 0) {
      EXPECT_EQ(out.Messages.toStdString(), "");
      EXPECT_EQ(out.Output.toStdString(), "made\n");
    } else {
      EXPECT_EQ(out.Messages.toStdString(),
                QStringLiteral("Syntax Error: Type \"TNode\" is not completely defined [line: 1, column: %1]")
                    .arg(c.Col)
                    .toStdString());
    }
  }
}

// However many faults a source has, a compile reports a bounded number of messages.
TEST(PasLimits, MessagesAreCapped)
{
  const struct {
    const char *Name;
    QString Source;
    size_t MaxMessages;
    const char *Last; // the last error
  } cases[] = {
      {"unknown names", Repeated(QStringLiteral("x;\n"), 100000), 51, "Too many errors"},
      {"syntax errors", Repeated(QStringLiteral("begin ) end;\n"), 100000), 51, "Too many errors"},
      {"unused variables",
       QStringLiteral("procedure P;\n") + UnusedVariables(5000) + QStringLiteral("begin end;\nPrintLn(1);"),
       1000, ""},
  };
  TPasEngine engine;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    const auto program = engine.Compile(c.Source);
    const std::vector<TPasMessage> &messages = program->Messages();
    EXPECT_LE(messages.size(), c.MaxMessages);
    EXPECT_GT(messages.size(), 0u);
    QString last;
    for (const TPasMessage &m : messages)
      if (m.Kind == TMsgKind::Error)
        last = m.Text;
    EXPECT_EQ(last.toStdString(), c.Last);
  }
}

// Recursion goes as deep as the native stack allows, whatever thread runs the script, and past it
// ends with a script error the script can catch.
TEST(PasLimits, RecursionIsBoundedByTheStackOnly)
{
#if defined(PAS_TEST_SHALLOW_STACK)
  GTEST_SKIP() << "ThreadSanitizer gives scripts a shallow stack";
#endif
  const QString source = QStringLiteral(
      "function Depth(n: Integer): Integer;\nbegin\n  if n = 0 then Result := 0 else Result := Depth(n - 1) + 1;\n"
      "end;\nPrintLn(Depth(10000));\n"
      "var reached := 0;\nprocedure Down(n: Integer); begin reached := n; Down(n + 1); end;\n"
      "try Down(0); except on E: Exception do PrintLn(E.Message); end;\nPrintLn(reached > 10000);\n");
  std::string onMain, onSmall;
  {
    const TScriptOutcome out = RunScript(source);
    onMain = (out.Messages + out.Output).toStdString();
  }
  OnSmallStack([&] {
    const TScriptOutcome out = RunScript(source);
    onSmall = (out.Messages + out.Output).toStdString();
  });
  EXPECT_EQ(onMain, "10000\nStack overflow\nTrue\n");
  EXPECT_EQ(onSmall, onMain);
}
