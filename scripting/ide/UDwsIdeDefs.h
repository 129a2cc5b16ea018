#pragma once

#include <QString>

#include <array>

class TPasDebugger;

// Kinds of the engine's code suggestions, by ordinal.
inline constexpr int SuggestionCategoryCount = 20;
extern const std::array<const char *, SuggestionCategoryCount> SuggestionCategoryNames;

// The name of a suggestion category; "Unknown" for an ordinal out of range.
QString SuggestionCategoryName(int ACategory);

enum TCodeSuggestionMode { csAutoComplete, csCodeProposal };

// What the debugger frames need of the IDE window.
class IDwsIde {
public:
  IDwsIde() = default;
  virtual ~IDwsIde() = default;
  IDwsIde(const IDwsIde &) = delete;
  IDwsIde &operator=(const IDwsIde &) = delete;

  // The debugger of the current run, or null when there is none.
  virtual const TPasDebugger *DwsDebugger() const = 0;
};

// The value of AExpression in the debugger's paused run, as display text; "(no result)" without
// a debugger or a pause.
QString DebuggerEvaluate(const TPasDebugger *ADebugger, const QString &AExpression);
