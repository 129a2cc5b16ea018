#pragma once

#include "engine/PasHost.h"

#include <QString>

// ThreadSanitizer gives scripts a 1 MB stack of their own (its shadow call stack is fixed).
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define PAS_TEST_SHALLOW_STACK 1
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define PAS_TEST_SHALLOW_STACK 1
#endif

// Output of a script run, or its first compile or run message as text.
struct TScriptOutcome {
  QString Output;
  QString Messages; // compile messages (errors stop the run) then run messages, one per line
};

// Compiles and runs ASource with AEngine (a fresh engine when null).
TScriptOutcome RunScript(const QString &ASource, TPasEngine *AEngine = nullptr,
                         TPasRunControl *AControl = nullptr);

// True for a script marked "// needs: deep stack", which recurses past a shallow stack.
bool NeedsDeepStack(const QString &ASource);

// The text of the "// expect:" lines of a script, one output line each.
QString ExpectedOutput(const QString &ASource);

struct TOutputCase {
  const char *Name;
  const char *Source;
  const char *Output;
};

// Runs each case on AEngine (a fresh engine when null) and expects no messages and exactly its
// output.
void ExpectOutputs(const TOutputCase *ACases, size_t ACount, TPasEngine *AEngine = nullptr);

struct TErrorCase {
  const char *Name;
  const char *Source;
  const char *Message; // the first message's bare text
  int Line, Col;
};

// Compiles each case with AEngine (a fresh engine when null) and expects its first message at its
// line and column.
void ExpectErrors(const TErrorCase *ACases, size_t ACount, TPasEngine *AEngine = nullptr);

// Free Pascal's Delphi mode, to compare outputs where the dialects agree; false when fpc is
// not installed.
bool FpcAvailable();
// Builds ASource (declarations and a main block, no program header) with "fpc -Mdelphi" behind
// Print and PrintLn overloads for strings, integers and booleans, runs it and returns its output.
// On failure the result is empty and AError says why.
QString RunFpc(const QString &ASource, QString &AError);
// Runs each case with fpc and expects its output; skips the calling test when fpc is missing.
void ExpectFpcOutputs(const TOutputCase *ACases, size_t ACount);
