#include "PasTest_support.h"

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
