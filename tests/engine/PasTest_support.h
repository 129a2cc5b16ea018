#pragma once

#include "engine/PasHost.h"

#include <QString>

// Output of a script run, or its first compile or run message as text.
struct TScriptOutcome {
  QString Output;
  QString Messages; // compile messages (errors stop the run) then run messages, one per line
};

// Compiles and runs ASource with AEngine (a fresh engine when null).
TScriptOutcome RunScript(const QString &ASource, TPasEngine *AEngine = nullptr,
                         TPasRunControl *AControl = nullptr);

struct TOutputCase {
  const char *Name;
  const char *Source;
  const char *Output;
};

// Runs each case on a fresh engine and expects no messages and exactly its output.
void ExpectOutputs(const TOutputCase *ACases, size_t ACount);
