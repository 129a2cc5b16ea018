#include "scripting/ide/UDwsIdeDefs.h"

#include "scripting/ide/UDwsIdeDebugger.h"

TSynDWSSynIdeLook::TSynDWSSynIdeLook(QObject *AOwner) : QsciLexerPascal(AOwner)
{}

TDwsIdeOptions DefaultIdeOptions(int AMajorVersion)
{
  TDwsIdeOptions options;
  options.EditorHighlighterClass = [](QObject *AOwner) -> QsciLexer * {
    return new TSynDWSSynIdeLook(AOwner);
  };
  options.EditorFontName = AMajorVersion < 6 ? QStringLiteral("Courier New") : QStringLiteral("Consolas");
  options.EditorFontSize = AMajorVersion < 6 ? 10 : 11;
  return options;
}

QString DebuggerEvaluate(const TDwsIdeDebugger &ADebugger, const QString &AExpression)
{
  return ADebugger.Evaluate(AExpression);
}
