/*
 * Helpers run scripts on the engine and check them, and build the same scripts with Free Pascal to
 * compare. RunScript compiles first and runs only when there are no errors, joining compile and
 * run messages into one string. ExpectOutputs and ExpectErrors loop over case tables under
 * SCOPED_TRACE. On the fpc side, StartFpc writes a prelude plus the source into a temporary folder
 * and starts the compiler without waiting. FinishFpc waits for it and runs the built program.
 * ExpectFpcOutputs overlaps these for up to three jobs.
 */
#include "PasTest_support.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>

#include <gtest/gtest.h>

TScriptOutcome RunScript(const QString &ASource, TPasEngine *AEngine, TPasRunControl *AControl)
{
  TPasEngine local;
  // A local engine stands in when AEngine is null, so every call without one compiles on a fresh
  // engine.
  TPasEngine &engine = AEngine ? *AEngine : local;
  auto program = engine.Compile(ASource);
  TScriptOutcome out;
  out.Messages = program->MessagesText();
  // On compile errors the run is skipped and Output stays empty.
  if (program->HasErrors())
    return out;
  const TPasRunResult result = program->Run(AControl);
  out.Output = result.Output;
  if (!result.Messages.empty())
    out.Messages += (out.Messages.isEmpty() ? QString() : QStringLiteral("\n")) + result.MessagesText();
  return out;
}

bool NeedsDeepStack(const QString &ASource)
{
  // MultilineOption makes ^ and $ match at each line, so the marker must fill a line of its own.
  static const QRegularExpression marker(QStringLiteral("^//[ \\t]*needs: deep stack[ \\t]*$"),
                                         QRegularExpression::MultilineOption);
  return marker.match(ASource).hasMatch();
}

QString ExpectedOutput(const QString &ASource)
{
  // one blank after the colon belongs to the marker; more are the line's own indent
  static const QRegularExpression expect(QStringLiteral("//[ \\t]*expect: ?([^\\n]*)$"),
                                         QRegularExpression::MultilineOption);
  QString out;
  for (auto m = expect.globalMatch(ASource); m.hasNext();) {
    QString line = m.next().captured(1);
    // Trailing blanks are dropped. '// expect:   x  ' yields '  x': the optional blank after the
    // colon is the marker's, and the other two are kept as indent.
    while (!line.isEmpty() && line.back().isSpace())
      line.chop(1);
    out += line + u'\n';
  }
  return out;
}

void ExpectOutputs(const TOutputCase *ACases, size_t ACount, TPasEngine *AEngine)
{
  for (size_t i = 0; i < ACount; ++i) {
    SCOPED_TRACE(ACases[i].Name);
    const TScriptOutcome r = RunScript(QString::fromUtf8(ACases[i].Source), AEngine);
    EXPECT_EQ(r.Messages.toStdString(), "");
    EXPECT_EQ(r.Output.toStdString(), ACases[i].Output);
  }
}

void ExpectErrors(const TErrorCase *ACases, size_t ACount, TPasEngine *AEngine)
{
  for (size_t i = 0; i < ACount; ++i) {
    const TErrorCase &c = ACases[i];
    SCOPED_TRACE(c.Name);
    TPasEngine local;
    // ASSERT_TRUE returns from this function, so a case that compiles cleanly stops the remaining
    // cases.
    auto program = (AEngine ? *AEngine : local).Compile(QString::fromUtf8(c.Source));
    ASSERT_TRUE(program->HasErrors());
    const TPasMessage &m = program->Messages().front();
    EXPECT_EQ(m.Text.toStdString(), c.Message);
    EXPECT_EQ(m.Pos.Line, c.Line);
    EXPECT_EQ(m.Pos.Col, c.Col);
  }
}

bool FpcAvailable()
{
  return !QStandardPaths::findExecutable(QStringLiteral("fpc")).isEmpty();
}

namespace {

// One fpc build and run in a folder of its own.
struct TFpcJob {
  QTemporaryDir Dir;
  QProcess Process;
  QString Output, Error;
  bool Built = false;
};

void StartFpc(TFpcJob &AJob, const QString &ASource)
{
  // The PrintLn overloads let the shared programs compile under fpc. The Boolean overload prints
  // True/False through BoolToStr(b, True), matching the dialect's output.
  static const char *prelude =
      "{$mode delphi}{$H+}\nprogram t;\nuses SysUtils, StrUtils, Math, Variants, Classes;\n"
      "procedure PrintLn(const s: string); overload; begin WriteLn(s); end;\n"
      "procedure PrintLn(i: Int64); overload; begin WriteLn(i); end;\n"
      "procedure PrintLn(b: Boolean); overload; begin WriteLn(BoolToStr(b, True)); end;\n"
      "procedure Print(const s: string); overload; begin Write(s); end;\n"
      "procedure Print(i: Int64); overload; begin Write(i); end;\n";
  QFile f(AJob.Dir.filePath(QStringLiteral("t.pas")));
  // On a failed write Error is set, and FinishFpc then returns without waiting.
  if (!AJob.Dir.isValid() || !f.open(QIODevice::WriteOnly)) {
    AJob.Error = QStringLiteral("cannot write the program");
    return;
  }
  f.write(prelude);
  f.write(ASource.toUtf8());
  f.close();
  // Merged channels let a failed compile's diagnostics be read back with readAll into Error.
  AJob.Process.setProcessChannelMode(QProcess::MergedChannels);
  AJob.Process.setWorkingDirectory(AJob.Dir.path()); // fpc keeps its linker script in the current folder
  // -v0e limits messages to errors, and -FE puts the executable t in the job's folder.
  AJob.Process.start(QStringLiteral("fpc"), {QStringLiteral("-Mdelphi"), QStringLiteral("-v0e"),
                                             QStringLiteral("-FE") + AJob.Dir.path(), f.fileName()});
}

void FinishFpc(TFpcJob &AJob)
{
  if (!AJob.Error.isEmpty())
    return;
  // a process that ended while another was waited for is finished already
  const bool ended = AJob.Process.state() == QProcess::NotRunning || AJob.Process.waitForFinished(60000);
  if (!ended || AJob.Process.exitStatus() != QProcess::NormalExit || AJob.Process.exitCode() != 0) {
    AJob.Error = QString::fromUtf8(AJob.Process.readAll());
    return;
  }
  QProcess run;
  run.start(AJob.Dir.filePath(QStringLiteral("t")), {});
  // A nonzero exit or a timeout discards the program's output.
  if (!run.waitForFinished(60000) || run.exitCode() != 0) {
    AJob.Error = QStringLiteral("the program failed");
    return;
  }
  AJob.Output = QString::fromUtf8(run.readAllStandardOutput());
}

} // namespace

QString RunFpc(const QString &ASource, QString &AError)
{
  TFpcJob job;
  StartFpc(job, ASource);
  FinishFpc(job);
  AError = job.Error;
  return job.Output;
}

void ExpectFpcOutputs(const TOutputCase *ACases, size_t ACount)
{
  if (!FpcAvailable())
    GTEST_SKIP() << "fpc is not installed";
  // a few compilers at a time: the cases of one table cost about one compile
  constexpr size_t Parallel = 3;
  std::vector<std::unique_ptr<TFpcJob>> jobs;
  for (size_t i = 0; i < ACount; ++i)
    jobs.push_back(std::make_unique<TFpcJob>());
  // After starting job i, job i+1-3 is finished, so at most three compile at once. With 5 cases:
  // start 0, 1, 2, then finish 0; start 3 and finish 1; start 4 and finish 2; the tail loop then
  // runs from 3.
  for (size_t i = 0; i < ACount; ++i) {
    StartFpc(*jobs[i], QString::fromUtf8(ACases[i].Source));
    if (i + 1 >= Parallel)
      FinishFpc(*jobs[i + 1 - Parallel]);
  }
  for (size_t i = ACount > Parallel ? ACount - Parallel + 1 : 0; i < ACount; ++i)
    FinishFpc(*jobs[i]);
  // Results are compared only after all jobs finish, each under its own case name.
  for (size_t i = 0; i < ACount; ++i) {
    SCOPED_TRACE(ACases[i].Name);
    EXPECT_EQ(jobs[i]->Error.toStdString(), "");
    EXPECT_EQ(jobs[i]->Output.toStdString(), ACases[i].Output);
  }
}
