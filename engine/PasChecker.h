#pragma once

#include "engine/PasExec.h"

struct TAst;

// A unit the checker can load by name: its source and how its external routines are bound.
struct TUnitSource {
  QString Name;
  QString Text;
  // Text parsed once for every compile (ParseBuiltinUnit); compiles on several threads read it,
  // none changes it. Null: each compile parses Text.
  std::shared_ptr<TAst> Tree;
  bool Declarations = true; // a declaration list (host and built-in units), not a "unit" file
  bool Implicit = false;    // visible without a uses clause
  std::function<TNativeFn(const QString &AKey)> Natives;                     // may return an empty function
  std::function<std::function<void(void *)>(const QString &AClass)> Destroy; // may be empty
  // Routines without effects whose calls with constant arguments are constants (Pi, Sqrt); may be empty
  std::function<bool(const QString &AKey)> Constant;
};

// Asks a compilation for the suggestions where the name Marker stands in the source.
struct TSuggestProbe {
  QString Marker;
  bool Hit = false;
  std::vector<TPasSuggestion> Items;
};

struct TCompileEnv {
  std::vector<TUnitSource> Units;             // built-in and host units
  const TPasFileSystem *FileSystem = nullptr; // unit files and includes; may be null
  TSuggestProbe *Probe = nullptr;             // may be null
  TPasRunControl *Control = nullptr;          // its feedback's cancel stops the compile, Poll runs during it; may be null
};

// The syntax tree of a built-in unit's declarations (routines with bodies), for TUnitSource::Tree;
// null when the text has any message, so that compiles parse it and report them.
std::shared_ptr<TAst> ParseBuiltinUnit(const QString &AText, const QString &AName);

// The units and file system of an engine, for a compilation.
TCompileEnv EngineEnv(const TPasEngine &AEngine);

// Parses, resolves and type-checks a main module with the units it uses; all errors are
// collected in the result's Messages. Never null.
std::unique_ptr<TProgramData> CompileProgram(const QString &ASource, const QString &AFile,
                                             const TCompileEnv &AEnv);

// Checks AText as an expression where ARoutine's body runs (null: the main module) in a compiled
// program; the nodes and types it makes go into AOut. Null when it does not check, with the first
// error in AError.
TExpr *CheckExpression(const TProgramData &AProgram, const TRoutine *ARoutine, const QString &AText,
                       TProgramData &AOut, QString &AError);
