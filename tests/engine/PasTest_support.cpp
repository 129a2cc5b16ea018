#include "PasTest_support.h"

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

void ExpectOutputs(const TOutputCase *ACases, size_t ACount)
{
  for (size_t i = 0; i < ACount; ++i) {
    SCOPED_TRACE(ACases[i].Name);
    const TScriptOutcome r = RunScript(QString::fromUtf8(ACases[i].Source));
    EXPECT_EQ(r.Messages.toStdString(), "");
    EXPECT_EQ(r.Output.toStdString(), ACases[i].Output);
  }
}
