/*
 * Supplies the IDE's defaults: the editor highlighter factory and fonts chosen by operating system
 * version, debugger evaluation as a free function, and display names for the engine's suggestion
 * categories looked up by ordinal.
 */
#include "scripting/ide/UDwsIdeDefs.h"

#include "scripting/ide/UDwsIdeDebugger.h"

TSynDWSSynIdeLook::TSynDWSSynIdeLook(QObject *AOwner) : QsciLexerPascal(AOwner)
{}

TDwsIdeOptions DefaultIdeOptions(int AMajorVersion)
{
  TDwsIdeOptions options;
  // Each call makes a new highlighter owned by AOwner, so every editor gets its own.
  options.EditorHighlighterClass = [](QObject *AOwner) -> QsciLexer * {
    return new TSynDWSSynIdeLook(AOwner);
  };
  // For example, version 5 gives "Courier New" at 10 and version 10 gives "Consolas" at 11.
  options.EditorFontName = AMajorVersion < 6 ? QStringLiteral("Courier New") : QStringLiteral("Consolas");
  options.EditorFontSize = AMajorVersion < 6 ? 10 : 11;
  return options;
}

QString DebuggerEvaluate(const TDwsIdeDebugger &ADebugger, const QString &AExpression)
{
  return ADebugger.Evaluate(AExpression);
}

const std::array<const char *, SuggestionCategoryCount> SuggestionCategoryNames = {
    "Unknown",  "Unit",      "Type",     "Class",       "Record",       "Interface",      "Delegate",
    "Function", "Procedure", "Method",   "Constructor", "Destructor",   "Property",       "Enum",
    "Element",  "Parameter", "Variable", "Const",       "ReservedWord", "SpecialFunction"};

QString SuggestionCategoryName(int ACategory)
{
  // Negative or too-large ordinals fall back to the first name instead of indexing out of range.
  if (ACategory < 0 || ACategory >= SuggestionCategoryCount)
    return QString::fromLatin1(SuggestionCategoryNames[0]);
  return QString::fromLatin1(SuggestionCategoryNames[static_cast<size_t>(ACategory)]);
}
