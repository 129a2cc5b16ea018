#include "PasTest_support.h"
#include "engine/PasLimits.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <pthread.h>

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
      QStringLiteral("try\n  R(1);\nexcept\n  on E: Exception do PrintLn(E.Message);\n"
                     "end;\nPrintLn('after');\n")));
  EXPECT_EQ(out.Messages.toStdString(), "");
  EXPECT_EQ(out.Output.toStdString(), "Stack overflow\nafter\n");
}

// A run on a thread with a small stack stops in time too, and so does parsing there.
TEST(PasLimits, SmallStacksAreMeasured)
{
  std::string runMessage, compileMessage;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, 256 * 1024);
  std::function<void()> body = [&] {
    TPasEngine engine;
    const auto program = engine.Compile(NestedRecursion(40));
    if (!program->HasErrors()) {
      const TPasRunResult result = program->Run();
      runMessage = result.Messages.empty() ? "" : result.Messages[0].Text.toStdString();
    }
    const QString deep = QStringLiteral("var x := ") + QString(400, u'(') + u'1' + QString(400, u')') + u';';
    const auto parsed = engine.Compile(deep);
    compileMessage = parsed->Messages().empty() ? "" : parsed->Messages()[0].Text.toStdString();
  };
  pthread_t thread;
  ASSERT_EQ(pthread_create(
                &thread, &attr,
                [](void *ABody) -> void * {
                  (*static_cast<std::function<void()> *>(ABody))();
                  return nullptr;
                },
                &body),
            0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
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
    TPasRunControl control;
    control.SetHook(
        [&](TPasDebugEvent, const TPasDebugContext &AContext) {
          if (AContext.Pos().Line == 2)
            control.Abort();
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
  TPasRunControl control;
  control.Abort(); // left from an earlier run: a new compile starts with it cleared
  int polls = 0;
  control.SetPoll(
      [&] {
        if (++polls == 2)
          control.Abort();
      },
      1);
  EXPECT_EQ(FirstError(source, &control).toStdString(), "Compilation stopped");
  EXPECT_EQ(polls, 2);
}
