#pragma once

#include "engine/PasAst.h"

// Builds the syntax tree of a main module or a unit. Errors go to the message list; parsing
// goes on after an error at the next statement, so several errors are reported at once.
class TPasParser {
public:
  // ABudget (may be null) stops the parse with an error once it is spent.
  TPasParser(std::vector<TToken> ATokens, std::vector<TPasMessage> &AMessages, TMemoryBudget *ABudget = nullptr);
  // A main module: optional "program X;", then declarations and statements mixed. Never null.
  TAstPtr ParseProgram();
  // A unit file: "unit U; interface ... implementation ... [initialization] [finalization] end."
  TAstPtr ParseUnit();
  // A declaration list without a unit header; with ANoBodies routines are declarations only.
  TAstPtr ParseDeclarations(bool ANoBodies);

  // Statements, expressions, types and routines nested in one another.
  static constexpr int MaxNesting = 500;
  // Errors reported before the parser gives up with "Too many errors".
  static constexpr int MaxErrors = 50;
  // True when parsing stopped early (too many errors, nesting too deep): what follows was not read.
  bool GaveUp() const { return FFatal; }
  // Links of flat chains ("a + b + c", "a.b.c", "else if") along one path of the tree: each is a
  // level of the tree that later stages walk, though no nesting in the source.
  static constexpr int MaxChain = 20000;

private:
  struct TFail {};
  const TToken &Cur() const { return FToks[FPos]; }
  const TToken &Peek(int AOffset = 1) const;
  bool IsKw(const char *AWord) const;
  bool IsSym(const char *ASym) const;
  bool AcceptKw(const char *AWord);
  bool AcceptSym(const char *ASym);
  void ExpectKw(const char *AWord);
  void ExpectSym(const char *ASym);
  QString ExpectIdent();
  QString ExpectDottedIdent();
  [[noreturn]] void Fail(const QString &AText);
  [[noreturn]] void FailAt(const TSourcePos &APos, const QString &AText);
  TAstPtr Node(TAstKind AKind);
  // One level deeper; fails with "Nesting too deep" past the limit.
  void Deeper();
  // One more link of a chain; fails with "Nesting too deep" past MaxChain.
  void Link(int &ALinks);
  void Sync();

  void ParseStatementList(TAst &ABlock, const char *const *AEnders, bool AAllowDecls);
  bool ParseDeclaration(TAst &AOut);
  TAstPtr ParseStatement();
  TAstPtr ParseBlock();
  TAstPtr ParseVarDecl(bool AInline);
  void ParseVarSection(TAst &AOut);
  void ParseConstSection(TAst &AOut);
  void ParseTypeSection(TAst &AOut);
  TAstPtr ParseRoutine(bool AInClass, bool AClassMethod);
  TAstPtr ParseParams();
  // The parameters and, for a function (ANode flagged AstFunction), ": type", as ANode's next two
  // kids (an empty kid for a procedure).
  void ParseParamsAndResult(TAst &ANode);
  // "function" or "procedure" as ANode's flag, then ParseParamsAndResult.
  void ParseSignature(TAst &ANode);
  TAstPtr ParseRoutineBody();
  TAstPtr ParseType();
  TAstPtr ParseClassType();
  TAstPtr ParseRecordType();
  TAstPtr ParseVariantPart(); // a record's "case Tag: T of 0: (...); 1: (...)"
  TAstPtr ParseInterfaceType();
  // Members of a class or record up to and including its "end".
  void ParseMembers(TAst &AType);
  TAstPtr ParseProperty();
  TAstPtr ParseIf();
  TAstPtr ParseCase();
  TAstPtr ParseFor();
  TAstPtr ParseTry();

  TAstPtr ParseExpr();
  // Binary operators of precedence level ALevel and tighter (0 relational, 1 additive,
  // 2 multiplicative).
  TAstPtr ParseBinary(int ALevel);
  TAstPtr ParseOperand(int ALevel);
  TAstPtr ParseFactor();
  TAstPtr ParsePostfix(TAstPtr ABase);
  void ParseArgs(TAst &ACall, const char *ACloser, bool AFormatFirst = false);
  TAstPtr ParseFormatted();
  // "a, b..c, d": values and ranges separated by commas, each added to AList's kids.
  void ParseValueList(TAst &AList);
  // The value of a typed constant or variable: "(1, 2)" or "(X: 1; Y: 2)" give an array or a
  // record, anything else is an expression.
  TAstPtr ParseInitializer();
  bool AtAggregate() const; // "(" opens a list with "," or ";" or "Name:" at its top level

  std::vector<TToken> FToks;
  size_t FPos = 0;
  std::vector<TPasMessage> &FMessages;
  TMemoryBudget *FBudget;
  int FDepth = 0;
  int FChain = 0;
  int FErrors = 0;
  bool FFatal = false;
  bool FNoBodies = false;
  bool FInterface = false; // routine headers of a unit interface are forward declarations
};
