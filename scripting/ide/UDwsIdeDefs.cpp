#include "UDwsIdeDefs.h"

#include "engine/PasDebugger.h"

const std::array<const char *, SuggestionCategoryCount> SuggestionCategoryNames = {
    "Unknown",  "Unit",      "Type",     "Class",       "Record",       "Interface",      "Delegate",
    "Function", "Procedure", "Method",   "Constructor", "Destructor",   "Property",       "Enum",
    "Element",  "Parameter", "Variable", "Const",       "ReservedWord", "SpecialFunction"};

QString SuggestionCategoryName(int ACategory)
{
  if (ACategory < 0 || ACategory >= SuggestionCategoryCount)
    return QString::fromLatin1(SuggestionCategoryNames[0]);
  return QString::fromLatin1(SuggestionCategoryNames[static_cast<size_t>(ACategory)]);
}

QString DebuggerEvaluate(const TPasDebugger *ADebugger, const QString &AExpression)
{
  if (!ADebugger || ADebugger->State() != TPasDebugState::Paused)
    return QStringLiteral("(no result)");
  return ADebugger->Evaluate(AExpression);
}
