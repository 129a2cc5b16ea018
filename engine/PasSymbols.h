#pragma once

// What the script IDE asks of the engine besides running: a compiled program's symbols, calls of
// its routines by name, and code suggestions for a place in a source.

#include "engine/PasHost.h"

#include <QVariantList>

enum class TPasSymbolCategory {
  Unknown,
  Unit,
  Type,
  Class,
  Record,
  Interface,
  Delegate,
  Function,
  Procedure,
  Method,
  Constructor,
  Destructor,
  Property,
  Enum,
  Element,
  Parameter,
  Variable,
  Const,
  ReservedWord,
  SpecialFunction
};

// The category's name as the IDE shows it: "Unknown", "Unit", ..., "SpecialFunction".
QString SymbolCategoryName(TPasSymbolCategory ACategory);

struct TPasSymbol {
  QString Name;
  TPasSymbolCategory Category = TPasSymbolCategory::Unknown;
  TSourcePos Pos;                  // the declaration; empty for built-in symbols
  QString Type;                    // "Integer", "array of String", a routine's "(v: Integer): String"
  QString ClassName;               // the symbol's kind as the engine names it, e.g. "TVariableSymbol"
  std::vector<TPasSymbol> Members; // a unit's own symbols
};

// The main module's symbols in declaration order; a used unit stands as one Unit symbol holding
// its symbols. Units visible without a uses clause are not listed.
const std::vector<TPasSymbol> &SymbolTable(const TPasProgram &AProgram);
// The symbol of that name (case ignored) in the table or its units; null when there is none.
const TPasSymbol *FindSymbol(const TPasProgram &AProgram, const QString &AName);
// True when AName is a routine the program declares (a Function or Procedure symbol).
bool IsFunctionName(const TPasProgram &AProgram, const QString &AName);
// One line per symbol (lines joined with "\n"): name, three blanks, class name, two blanks and
// the class name in parentheses; a unit is listed as its own symbols.
QString ViewSymbolsText(const TPasProgram &AProgram);

// Runs the units' initializations, calls the top-level routine AName with AArgs (converted to the
// parameters' types), then the finalizations; the main block does not run. An unknown name, a
// wrong argument count or a program with errors is reported in the result's messages and nothing
// runs. AResult, when given, receives a function's result as display text.
TPasRunResult CallByName(const TPasProgram &AProgram, const QString &AName, const QVariantList &AArgs = {},
                         TPasRunControl *AControl = nullptr, const TPasOutputSink &ASink = {},
                         QString *AResult = nullptr);

struct TPasSuggestion {
  QString Code; // the name the suggestion stands for
  TPasSymbolCategory Category = TPasSymbolCategory::Unknown;
  QString Caption; // "IntToStr(v: Integer): String", "Count: Integer", "begin"
  QString Insert;  // the text to put at the caret
};

// Suggestions at ALine and ACol (1-based; the caret stands before character ACol) of ASource,
// compiled as a main module by AEngine. After "expression." the members of its static type, after
// "Unit." the unit's members, otherwise every visible name from the innermost scope outwards, then
// reserved words and special functions. A word being typed at the caret is not a filter: the
// list is the same as before its first letter. Half-typed code around the caret is tolerated.
std::vector<TPasSuggestion> Suggestions(const TPasEngine &AEngine, const QString &ASource, int ALine,
                                        int ACol, const QString &AFile = {});
