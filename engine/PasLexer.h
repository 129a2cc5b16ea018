#pragma once

#include <QSet>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

// A place in a source text; File is empty for the main module.
struct TSourcePos {
  QString File;
  int Line = 0;
  int Col = 0;
};

enum class TTokKind { Eof, Ident, Int, Float, Str, Sym };

struct TToken {
  TTokKind Kind = TTokKind::Eof;
  QString Text;  // identifier as written, or the symbol ("(", ":=", "..")
  QString Lower; // identifier folded to lower case; empty for other kinds
  int64_t Int = 0;
  double Float = 0;
  QString Str;
  TSourcePos Pos;
};

enum class TMsgKind { Hint, Warning, Error, RuntimeError };

// A compiler or run message; Text holds the bare message, ToString the displayed form.
struct TPasMessage {
  TMsgKind Kind = TMsgKind::Error;
  QString Text;
  TSourcePos Pos;
  QString ToString() const; // e.g. "Syntax Error: Unknown name "Foo" [line: 3, column: 5]"
};

class TMemoryBudget;

// The error of a compile or run that passed its memory budget.
QString MemoryLimitMessage(int64_t ALimit);

// Reads the text of an included file by name; false when it is not found or not allowed, with
// AError set when there is more to say than that the file was not found.
using TIncludeReader =
    std::function<bool(const QString &AName, QString &AText, QString &AFile, QString &AError)>;

// Turns a source text into tokens, handling comments, conditional defines and includes.
class TPasLexer {
public:
  // ABudget (may be null) ends the scan with an error once it is spent.
  TPasLexer(const QString &AText, const QString &AFile, std::vector<TPasMessage> &AMessages,
            TIncludeReader AIncludes = {}, TMemoryBudget *ABudget = nullptr);
  // All tokens of the text (and its includes), ending with one Eof token.
  std::vector<TToken> Tokenize();

private:
  void Scan(const QString &AText, const QString &AFile, int ADepth, std::vector<TToken> &AOut);
  void Directive(const QString &ABody, const TSourcePos &APos, int ADepth, std::vector<TToken> &AOut);
  bool Active() const;
  void Error(const TSourcePos &APos, const QString &AText);

  QString FText;
  QString FFile;
  std::vector<TPasMessage> &FMessages;
  TIncludeReader FIncludes;
  TMemoryBudget *FBudget;
  QSet<QString> FDefines;
  std::vector<std::pair<bool, bool>> FConds; // (this branch active, some branch taken)
  bool FStop = false;                        // an include passed a bound: the rest is not read
};
