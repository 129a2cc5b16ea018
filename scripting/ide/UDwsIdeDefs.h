#pragma once

#include <Qsci/qscilexerpascal.h>

#include <QRect>
#include <QString>

#include <array>
#include <functional>

class TDwsIdeDebugger;

// What the debugger frames see of the IDE window.
class IDwsIde {
public:
  IDwsIde() = default;
  IDwsIde(const IDwsIde &) = delete;
  IDwsIde &operator=(const IDwsIde &) = delete;
  virtual ~IDwsIde() = default;
  // The window's debugger; lives as long as the window.
  virtual TDwsIdeDebugger &DwsIde_GetDebugger() = 0;
};

// The highlighter of the IDE's editors: the script language's Pascal highlighter, unchanged.
class TSynDWSSynIdeLook : public QsciLexerPascal {
  Q_OBJECT
public:
  explicit TSynDWSSynIdeLook(QObject *AOwner = nullptr);
};

// Makes the highlighter of a new editor, owned by AOwner; empty: editors without highlighting.
using TEditorHighlighterClass = std::function<QsciLexer *(QObject *AOwner)>;

struct TDwsIdeOptions {
  TEditorHighlighterClass EditorHighlighterClass;
  QString EditorFontName; // empty: "Courier New" at 10, whatever the size
  int EditorFontSize = 10;
};

// Default options by the operating system's major version (below 6: "Courier New" 10, else
// "Consolas" 11), both with TSynDWSSynIdeLook.
TDwsIdeOptions DefaultIdeOptions(int AMajorVersion);

struct TIDESettingsRec {
  QRect FormRect;
  int RightPanelWidth = 261;
  int BottomPanelHeight = 107;
};

// The value of AExpression in the debugger's paused run as display text (strings in single
// quotes); "(no result)" when nothing is paused, the error text when it cannot be evaluated.
QString DebuggerEvaluate(const TDwsIdeDebugger &ADebugger, const QString &AExpression);

// Kinds of the engine's code suggestions, by ordinal.
inline constexpr int SuggestionCategoryCount = 20;
extern const std::array<const char *, SuggestionCategoryCount> SuggestionCategoryNames;

// The name of a suggestion category; "Unknown" for an ordinal out of range.
QString SuggestionCategoryName(int ACategory);

enum TCodeSuggestionMode { csAutoComplete, csCodeProposal };
