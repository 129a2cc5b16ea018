/*
 * Recursive-descent parser that turns a token vector ending in an Eof token into a TAst tree for a
 * program, a unit or a bare declaration list. Cur, Peek, IsKw and IsSym look at tokens without
 * consuming them; the Accept calls consume on a match, and the Expect calls fail otherwise. Every
 * error goes through FailAt, which records a message and throws TFail. ParseStatementList catches
 * it, skips ahead with Sync and goes on, unless FFatal has been set by too deep nesting, too many
 * errors or a spent memory budget.
 */
#include "engine/PasParser.h"

#include "engine/PasLimits.h"
#include "engine/PasParserImpl.h"

using namespace PasParserImpl;

namespace {

// Names in this list cannot be identifiers. Words such as break, continue, exit and on are not
// here and are recognised only by position.
const char *const Reserved[] = {"and",          "array",       "as",
                                "begin",        "case",        "class",
                                "const",        "constructor", "destructor",
                                "div",          "do",          "downto",
                                "else",         "end",         "except",
                                "finalization", "finally",     "for",
                                "function",     "if",          "implementation",
                                "in",           "inherited",   "initialization",
                                "interface",    "is",          "mod",
                                "nil",          "not",         "of",
                                "or",           "procedure",   "program",
                                "property",     "raise",       "record",
                                "repeat",       "set",         "shl",
                                "shr",          "then",        "to",
                                "try",          "type",        "unit",
                                "until",        "uses",        "var",
                                "while",        "with",        "xor"};

// Each ender list ends with nullptr. TopEnders is empty, so a top-level list runs to Eof, and it
// is also recognised by its address.
const char *const BlockEnders[] = {"end", nullptr};
const char *const TopEnders[] = {nullptr};
const char *const RepeatEnders[] = {"until", nullptr};
const char *const TryEnders[] = {"except", "finally", nullptr};
const char *const UnitSectionEnders[] = {"implementation", "initialization", "finalization", "end", nullptr};
const char *const InitEnders[] = {"finalization", "end", nullptr};

} // namespace

bool PasParserImpl::IsReserved(const QString &ALower)
{
  for (const char *w : Reserved)
    if (ALower == QLatin1String(w))
      return true;
  return false;
}

TPasParser::TPasParser(std::vector<TToken> ATokens, std::vector<TPasMessage> &AMessages, TMemoryBudget *ABudget)
  : FToks(std::move(ATokens)), FMessages(AMessages), FBudget(ABudget)
{
  // A trailing Eof token is guaranteed, so Peek's clamp to the last index always lands on Eof.
  if (FToks.empty() || FToks.back().Kind != TTokKind::Eof)
    FToks.push_back(TToken{});
}

const TToken &TPasParser::Peek(int AOffset) const
{
  // Offsets past the end read the final Eof; Peek(5) on the last token still returns Eof.
  const size_t k = std::min(FPos + size_t(AOffset), FToks.size() - 1);
  return FToks[k];
}

bool TPasParser::IsKw(const char *AWord) const
{
  // Keywords are identifiers matched by their lowercase form, so BEGIN and Begin both match;
  // symbols must match their exact text.
  return Cur().Kind == TTokKind::Ident && Cur().Lower == QLatin1String(AWord);
}

bool TPasParser::IsSym(const char *ASym) const
{
  return Cur().Kind == TTokKind::Sym && Cur().Text == QLatin1String(ASym);
}

bool TPasParser::AcceptKw(const char *AWord)
{
  if (!IsKw(AWord))
    return false;
  ++FPos;
  return true;
}

bool TPasParser::AcceptSym(const char *ASym)
{
  if (!IsSym(ASym))
    return false;
  ++FPos;
  return true;
}

void TPasParser::ExpectKw(const char *AWord)
{
  if (!AcceptKw(AWord))
    Fail(QStringLiteral("%1 expected").arg(QString::fromLatin1(AWord).toUpper()));
}

void TPasParser::ExpectSym(const char *ASym)
{
  if (!AcceptSym(ASym))
    Fail(QStringLiteral("\"%1\" expected").arg(QLatin1String(ASym)));
}

QString TPasParser::ExpectIdent()
{
  // Reserved words are rejected, and the identifier is returned in its original spelling.
  if (Cur().Kind != TTokKind::Ident || IsReserved(Cur().Lower))
    Fail(QStringLiteral("Name expected"));
  return FToks[FPos++].Text;
}

QString TPasParser::ExpectDottedIdent()
{
  QString name = ExpectIdent();
  // A dot is consumed only when an identifier follows, so "System.Classes" becomes one name and a
  // trailing "." is left for the caller.
  while (IsSym(".") && Peek().Kind == TTokKind::Ident) {
    ++FPos;
    name += u'.' + ExpectIdent();
  }
  return name;
}

void TPasParser::Fail(const QString &AText)
{
  FailAt(Cur().Pos, AText);
}

void TPasParser::Deeper()
{
  // the stack test covers threads whose stack is too small for the full nesting
  if (++FDepth > MaxNesting || StackExhausted(StackFloor())) {
    FFatal = true;
    Fail(QStringLiteral("Nesting too deep"));
  }
}

void TPasParser::Link(int &ALinks)
{
  // Counts one more link in the caller's chain and in FChain. Passing MaxChain, or reaching the
  // stack floor, makes parsing fatal.
  ++ALinks;
  if (++FChain > MaxChain || StackExhausted(StackFloor())) {
    FFatal = true;
    Fail(QStringLiteral("Nesting too deep"));
  }
}

void TPasParser::FailAt(const TSourcePos &APos, const QString &AText)
{
  // Up to MaxErrors messages are kept; the next error records "Too many errors" and makes parsing
  // fatal. Either way TFail is thrown, so FailAt never returns.
  if (FErrors < MaxErrors) {
    FMessages.push_back({TMsgKind::Error, AText, APos});
  } else {
    FMessages.push_back({TMsgKind::Error, QStringLiteral("Too many errors"), APos});
    FFatal = true;
  }
  ++FErrors;
  throw TFail{};
}

TAstPtr TPasParser::Node(TAstKind AKind)
{
  // The budget is checked before each node is made, and a spent budget is fatal. The node takes
  // the current token's position, which callers may overwrite.
  if (FBudget && FBudget->Spent()) {
    FFatal = true;
    Fail(MemoryLimitMessage(FBudget->Limit()));
  }
  auto n = std::make_unique<TAst>();
  n->Kind = AKind;
  n->Pos = Cur().Pos;
  return n;
}

// Skips to just after the next ";" (or up to a token that ends a block) after an error.
void TPasParser::Sync()
{
  static const char *const stops[] = {"end",     "else",           "until",          "except",
                                      "finally", "implementation", "initialization", "finalization",
                                      "begin"};
  const size_t start = FPos;
  while (Cur().Kind != TTokKind::Eof) {
    if (AcceptSym(";"))
      return;
    // Stop keywords count only after at least one token has been skipped. An error raised at such
    // a keyword still moves past it, so ParseStatementList cannot fail on the same token forever.
    if (FPos != start)
      for (const char *s : stops)
        if (IsKw(s))
          return;
    ++FPos;
  }
}

TAstPtr TPasParser::ParseProgram()
{
  auto prog = Node(TAstKind::Program);
  auto block = Node(TAstKind::Block);
  try {
    // The program header is optional, and an error in it is skipped with Sync before the body is
    // parsed.
    if (AcceptKw("program")) {
      prog->Name = ExpectIdent();
      ExpectSym(";");
    }
  } catch (const TFail &) {
    Sync();
  }
  try {
    // Only fatal errors escape the statement list, and the program node is still returned with
    // whatever was parsed.
    ParseStatementList(*block, TopEnders, true);
  } catch (const TFail &) {
  }
  prog->Kids.push_back(std::move(block));
  return prog;
}

TAstPtr TPasParser::ParseUnit()
{
  auto unit = Node(TAstKind::Unit);
  // A unit always gets four blocks, for interface, implementation, initialization and finalization
  // in that order, even when a section is absent.
  for (int i = 0; i < 4; ++i)
    unit->Kids.push_back(Node(TAstKind::Block));
  try {
    ExpectKw("unit");
    unit->Name = ExpectDottedIdent();
    ExpectSym(";");
    // The interface keyword is optional, and FInterface is true only while its section is parsed.
    AcceptKw("interface");
    FInterface = true;
    ParseStatementList(*unit->Kids[0], UnitSectionEnders, true);
    FInterface = false;
    if (AcceptKw("implementation"))
      ParseStatementList(*unit->Kids[1], UnitSectionEnders, true);
    if (AcceptKw("initialization"))
      ParseStatementList(*unit->Kids[2], InitEnders, false);
    if (AcceptKw("finalization"))
      ParseStatementList(*unit->Kids[3], BlockEnders, false);
    ExpectKw("end");
    ExpectSym(".");
  } catch (const TFail &) {
  }
  return unit;
}

TAstPtr TPasParser::ParseDeclarations(bool ANoBodies)
{
  // FNoBodies is stored for the routines parsed below.
  FNoBodies = ANoBodies;
  auto block = Node(TAstKind::Block);
  try {
    ParseStatementList(*block, TopEnders, true);
  } catch (const TFail &) {
  }
  return block;
}

void TPasParser::ParseStatementList(TAst &ABlock, const char *const *AEnders, bool AAllowDecls)
{
  for (;;) {
    // A fatal error stops every level of statement list, since each catch rethrows it.
    if (FFatal)
      throw TFail{};
    if (Cur().Kind == TTokKind::Eof)
      return;
    // An ender ends the list without being consumed, leaving it for the caller's Expect.
    for (const char *const *e = AEnders; *e; ++e)
      if (IsKw(*e))
        return;
    try {
      if (AAllowDecls && ParseDeclaration(ABlock))
        continue;
      if (AEnders == TopEnders && IsKw("begin")) { // the final "begin ... end." of a program
        auto blk = ParseBlock();
        ABlock.Kids.push_back(std::move(blk));
        // A "." after the block ends the program, and a ";" after it is optional.
        if (AcceptSym("."))
          return;
        AcceptSym(";");
        continue;
      }
      ABlock.Kids.push_back(ParseStatement());
      // A missing ";" is allowed only before Eof or one of this list's enders.
      if (!AcceptSym(";")) {
        bool atEnd = Cur().Kind == TTokKind::Eof;
        for (const char *const *e = AEnders; *e; ++e)
          atEnd = atEnd || IsKw(*e);
        if (!atEnd)
          Fail(QStringLiteral("\";\" expected"));
      }
    } catch (const TFail &) {
      if (FFatal)
        throw;
      Sync();
    }
  }
}

bool TPasParser::ParseDeclaration(TAst &AOut)
{
  if (AcceptKw("var")) {
    ParseVarSection(AOut);
    return true;
  }
  if (AcceptKw("const")) {
    ParseConstSection(AOut);
    return true;
  }
  if (AcceptKw("type")) {
    ParseTypeSection(AOut);
    return true;
  }
  // Uses names may be dotted and are separated by commas.
  if (IsKw("uses")) {
    auto uses = Node(TAstKind::Uses);
    ++FPos;
    do
      uses->Names << ExpectDottedIdent();
    while (AcceptSym(","));
    ExpectSym(";");
    AOut.Kids.push_back(std::move(uses));
    return true;
  }
  // class counts as a routine prefix only before procedure, function or operator, and is consumed
  // only then.
  if (IsKw("procedure") || IsKw("function") || IsKw("constructor") || IsKw("destructor") ||
      (IsKw("class") &&
       (Peek().Lower == u"procedure" || Peek().Lower == u"function" || Peek().Lower == u"operator"))) {
    const bool cls = AcceptKw("class");
    AOut.Kids.push_back(ParseRoutine(false, cls));
    return true;
  }
  // Nothing is consumed when no declaration starts here.
  return false;
}

TAstPtr TPasParser::ParseBlock()
{
  auto b = Node(TAstKind::Block);
  ExpectKw("begin");
  ParseStatementList(*b, BlockEnders, false);
  ExpectKw("end");
  return b;
}

TAstPtr TPasParser::ParseStatement()
{
  TDepthGuard guard{FDepth};
  Deeper();
  // A token that ends a statement yields an Empty node without being consumed, so "begin ; end"
  // and "if c then else" parse.
  if (IsSym(";") || IsKw("end") || IsKw("else") || IsKw("until") || IsKw("except") || IsKw("finally"))
    return Node(TAstKind::Empty);
  if (IsKw("begin"))
    return ParseBlock();
  if (IsKw("if"))
    return ParseIf();
  if (IsKw("case"))
    return ParseCase();
  if (IsKw("for"))
    return ParseFor();
  if (IsKw("try"))
    return ParseTry();
  if (IsKw("while")) {
    auto s = Node(TAstKind::While);
    ++FPos;
    s->Kids.push_back(ParseExpr());
    ExpectKw("do");
    s->Kids.push_back(ParseStatement());
    return s;
  }
  if (IsKw("with")) {
    auto s = Node(TAstKind::With);
    ++FPos;
    do
      s->Kids.push_back(ParseExpr());
    while (AcceptSym(","));
    ExpectKw("do");
    s->Kids.push_back(ParseStatement());
    return s;
  }
  if (IsKw("repeat")) {
    auto s = Node(TAstKind::Repeat);
    ++FPos;
    auto body = Node(TAstKind::Block);
    ParseStatementList(*body, RepeatEnders, false);
    ExpectKw("until");
    // The condition is stored before the body, even though the body comes first in the source.
    s->Kids.push_back(ParseExpr());
    s->Kids.push_back(std::move(body));
    return s;
  }
  if (IsKw("raise")) {
    auto s = Node(TAstKind::Raise);
    ++FPos;
    // The raised expression is optional; without it the node has no kids.
    if (!IsSym(";") && !IsKw("end") && !IsKw("else") && Cur().Kind != TTokKind::Eof)
      s->Kids.push_back(ParseExpr());
    return s;
  }
  if (IsKw("var")) {
    ++FPos;
    return ParseVarDecl(true);
  }
  if (IsKw("const")) {
    ++FPos;
    auto decl = Node(TAstKind::ConstDecl);
    decl->Name = ExpectIdent();
    decl->Kids.push_back(AcceptSym(":") ? ParseType() : Node(TAstKind::Empty));
    // An inline constant takes "=" or ":=", and a missing type is stored as an Empty node.
    if (!AcceptSym("="))
      ExpectSym(":=");
    decl->Kids.push_back(ParseExpr());
    return decl;
  }
  if (IsKw("break") || IsKw("continue")) {
    auto s = Node(IsKw("break") ? TAstKind::Break : TAstKind::Continue);
    ++FPos;
    return s;
  }
  // exit is a statement only before ";", "(", end, else or Eof; anywhere else it is parsed as an
  // expression.
  if (IsKw("exit") && (Peek().Text == u";" || Peek().Text == u"(" || Peek().Lower == u"end" ||
                       Peek().Lower == u"else" || Peek().Kind == TTokKind::Eof)) {
    auto s = Node(TAstKind::Exit);
    ++FPos;
    if (AcceptSym("(")) {
      if (!IsSym(")"))
        s->Kids.push_back(ParseExpr());
      ExpectSym(")");
    }
    return s;
  }
  const TSourcePos pos = Cur().Pos;
  auto e = ParseExpr();
  // Assignment nodes keep the operator text, so ":=" and the compound forms share one kind.
  static const char *const assignOps[] = {":=", "+=", "-=", "*=", "/="};
  for (const char *op : assignOps)
    if (IsSym(op)) {
      auto s = Node(TAstKind::Assign);
      // The node keeps the position where the target began, not that of the operator.
      s->Pos = pos;
      s->Op = QLatin1String(op);
      ++FPos;
      s->Kids.push_back(std::move(e));
      s->Kids.push_back(ParseExpr());
      return s;
    }
  auto s = Node(TAstKind::ExprStmt);
  s->Pos = pos;
  s->Kids.push_back(std::move(e));
  return s;
}

TAstPtr TPasParser::ParseIf()
{
  // "else if" continues a chain of one level instead of nesting a statement
  TChainDepth chain{FChain};
  auto s = Node(TAstKind::If);
  TAst *last = s.get();
  for (;;) {
    ExpectKw("if");
    last->Kids.push_back(ParseExpr());
    ExpectKw("then");
    last->Kids.push_back(ParseStatement());
    if (!AcceptKw("else"))
      return s;
    if (!IsKw("if")) {
      last->Kids.push_back(ParseStatement());
      return s;
    }
    Link(chain.Links);
    last->Kids.push_back(Node(TAstKind::If));
    // For "if a then x else if b then y else z" the tree is If(a, x, If(b, y, z)). Each else-if is
    // filled by this loop rather than by a new call, so it adds a chain link instead of nesting
    // depth.
    last = last->Kids.back().get();
  }
}

TAstPtr TPasParser::ParseCase()
{
  auto s = Node(TAstKind::Case);
  ExpectKw("case");
  s->Kids.push_back(ParseExpr());
  ExpectKw("of");
  while (!IsKw("end") && !IsKw("else")) {
    if (Cur().Kind == TTokKind::Eof)
      Fail(QStringLiteral("END expected"));
    auto arm = Node(TAstKind::CaseArm);
    ParseValueList(*arm);
    ExpectSym(":");
    arm->Kids.push_back(ParseStatement());
    s->Kids.push_back(std::move(arm));
    // Arms are separated by ";", and an arm without one ends the arm list.
    if (!AcceptSym(";"))
      break;
  }
  if (IsKw("else")) {
    auto e = Node(TAstKind::CaseElse);
    ++FPos;
    // The else part is a statement list that runs up to end.
    ParseStatementList(*e, BlockEnders, false);
    s->Kids.push_back(std::move(e));
  }
  ExpectKw("end");
  return s;
}

TAstPtr TPasParser::ParseFor()
{
  auto s = Node(TAstKind::For);
  ExpectKw("for");
  if (AcceptKw("var"))
    s->Flags |= AstInline;
  s->Name = ExpectIdent();
  if (AcceptSym(":"))
    ParseType(); // the loop variable's type follows from its bounds
  if (AcceptKw("in")) {
    // A for-in keeps the For node with its kind changed, with the collection and body as kids; a
    // counted for has start, end and body.
    s->Kind = TAstKind::ForIn;
    s->Kids.push_back(ParseExpr());
    ExpectKw("do");
    s->Kids.push_back(ParseStatement());
    return s;
  }
  ExpectSym(":=");
  s->Kids.push_back(ParseExpr());
  if (AcceptKw("downto"))
    s->Flags |= AstDownto;
  else
    ExpectKw("to");
  s->Kids.push_back(ParseExpr());
  ExpectKw("do");
  s->Kids.push_back(ParseStatement());
  return s;
}

TAstPtr TPasParser::ParseTry()
{
  // The node starts as a try-except and becomes a try-finally when finally follows the body.
  auto s = Node(TAstKind::TryExcept);
  ExpectKw("try");
  auto body = Node(TAstKind::Block);
  ParseStatementList(*body, TryEnders, false);
  s->Kids.push_back(std::move(body));
  if (AcceptKw("finally")) {
    s->Kind = TAstKind::TryFinally;
    auto fin = Node(TAstKind::Block);
    ParseStatementList(*fin, BlockEnders, false);
    s->Kids.push_back(std::move(fin));
    ExpectKw("end");
    return s;
  }
  ExpectKw("except");
  if (IsKw("on")) {
    while (IsKw("on")) {
      auto h = Node(TAstKind::OnHandler);
      ++FPos;
      // In "on E: EError do", a ":" after the name marks a variable; the name is read and the ":"
      // skipped.
      if (Peek().Text == u":") {
        h->Name = ExpectIdent();
        ++FPos;
      }
      auto type = Node(TAstKind::TypeName);
      type->Name = ExpectDottedIdent();
      h->Kids.push_back(std::move(type));
      ExpectKw("do");
      h->Kids.push_back(ParseStatement());
      s->Kids.push_back(std::move(h));
      if (!AcceptSym(";"))
        break;
    }
    if (IsKw("else")) {
      auto e = Node(TAstKind::ExceptElse);
      ++FPos;
      ParseStatementList(*e, BlockEnders, false);
      s->Kids.push_back(std::move(e));
    }
  } else {
    // Without any "on", the whole except part is one statement list kept as ExceptAll.
    auto all = Node(TAstKind::ExceptAll);
    ParseStatementList(*all, BlockEnders, false);
    s->Kids.push_back(std::move(all));
  }
  ExpectKw("end");
  return s;
}
