#include "PasTest_support.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

TScriptOutcome RunScript(const QString &ASource, TPasEngine *AEngine, TPasRunControl *AControl)
{
  TPasEngine local;
  TPasEngine &engine = AEngine ? *AEngine : local;
  auto program = engine.Compile(ASource);
  TScriptOutcome out;
  out.Messages = program->MessagesText();
  if (program->HasErrors())
    return out;
  const TPasRunResult result = program->Run(AControl);
  out.Output = result.Output;
  if (!result.Messages.empty())
    out.Messages += (out.Messages.isEmpty() ? QString() : QStringLiteral("\n")) + result.MessagesText();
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

QString RunFpc(const QString &ASource, QString &AError)
{
  static const char *prelude =
      "{$mode delphi}{$H+}\nprogram t;\nuses SysUtils;\n"
      "procedure PrintLn(const s: string); overload; begin WriteLn(s); end;\n"
      "procedure PrintLn(i: Int64); overload; begin WriteLn(i); end;\n"
      "procedure PrintLn(b: Boolean); overload; begin WriteLn(BoolToStr(b, True)); end;\n"
      "procedure Print(const s: string); overload; begin Write(s); end;\n"
      "procedure Print(i: Int64); overload; begin Write(i); end;\n";
  QTemporaryDir dir;
  QFile f(dir.filePath(QStringLiteral("t.pas")));
  if (!dir.isValid() || !f.open(QIODevice::WriteOnly)) {
    AError = QStringLiteral("cannot write the program");
    return {};
  }
  f.write(prelude);
  f.write(ASource.toUtf8());
  f.close();
  QProcess fpc;
  fpc.setProcessChannelMode(QProcess::MergedChannels);
  fpc.start(QStringLiteral("fpc"), {QStringLiteral("-Mdelphi"), QStringLiteral("-v0e"),
                                    QStringLiteral("-FE") + dir.path(), f.fileName()});
  if (!fpc.waitForFinished(60000) || fpc.exitCode() != 0) {
    AError = QString::fromUtf8(fpc.readAll());
    return {};
  }
  QProcess run;
  run.start(dir.filePath(QStringLiteral("t")), {});
  if (!run.waitForFinished(60000) || run.exitCode() != 0) {
    AError = QStringLiteral("the program failed");
    return {};
  }
  return QString::fromUtf8(run.readAllStandardOutput());
}

void ExpectFpcOutputs(const TOutputCase *ACases, size_t ACount)
{
  if (!FpcAvailable())
    GTEST_SKIP() << "fpc is not installed";
  for (size_t i = 0; i < ACount; ++i) {
    SCOPED_TRACE(ACases[i].Name);
    QString error;
    const QString out = RunFpc(QString::fromUtf8(ACases[i].Source), error);
    EXPECT_EQ(error.toStdString(), "");
    EXPECT_EQ(out.toStdString(), ACases[i].Output);
  }
}
