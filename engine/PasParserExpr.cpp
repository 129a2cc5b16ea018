/*
 * Parses expressions by precedence: ParseExpr enters ParseBinary at the loosest level. Each level
 * reads operands from the next tighter one, and the tightest reads factors. ParsePostfix then
 * extends them with member access, indexing and calls. Parentheses and unary operators count
 * toward MaxNesting. Operator and postfix chains count links toward MaxChain instead, so a long
 * flat "a + b + c ..." does not exhaust the nesting limit.
 */
#include "engine/PasParser.h"

#include "engine/PasParserImpl.h"

#include <iterator>

using namespace PasParserImpl;

// Used for "[...]" literals: "[1, 3..5]" gives two kids, the second a Range at its lower bound.
void TPasParser::ParseValueList(TAst &AList)
{
  do {
    auto lo = ParseExpr();
    if (AcceptSym("..")) {
      auto range = Node(TAstKind::Range);
      range->Pos = lo->Pos;
      range->Kids.push_back(std::move(lo));
      range->Kids.push_back(ParseExpr());
      AList.Kids.push_back(std::move(range));
    } else {
      AList.Kids.push_back(std::move(lo));
    }
  } while (AcceptSym(","));
}

TAstPtr TPasParser::ParseExpr()
{
  TDepthGuard guard{FDepth};
  Deeper();
  return ParseBinary(0);
}

namespace {

// Binary operators by precedence, loosest first: relational, additive, multiplicative.
struct TOperatorLevel {
  // Each list ends with nullptr, so a level holds at most six of each kind.
  const char *Syms[7];
  const char *Words[7];
};
// and sits on the multiplicative level and or on the additive one, so "a = 1 and b = 2" reads as
// "(a = (1 and b)) = 2".
const TOperatorLevel OperatorLevels[] = {
    {{"=", "<>", "<", ">", "<=", ">=", nullptr}, {"in", "is", nullptr}},
    {{"+", "-", nullptr}, {"or", "xor", nullptr}},
    {{"*", "/", nullptr}, {"div", "mod", "and", "shl", "shr", "as", nullptr}},
};
constexpr int OperatorLevelCount = int(std::size(OperatorLevels));

} // namespace

TAstPtr TPasParser::ParseOperand(int ALevel)
{
  return ALevel + 1 < OperatorLevelCount ? ParseBinary(ALevel + 1) : ParseFactor();
}

// One precedence level, left-associative.
TAstPtr TPasParser::ParseBinary(int ALevel)
{
  const TOperatorLevel &level = OperatorLevels[ALevel];
  auto left = ParseOperand(ALevel);
  // Each further operator is one link: "a - b - c" builds Binary(Binary(a, b), c) with two links.
  TChainDepth chain{FChain};
  for (;;) {
    QString op;
    // Symbols are tried before words; Op keeps the symbol text or the lower-cased word.
    for (const char *const *sym = level.Syms; *sym && op.isEmpty(); ++sym)
      if (IsSym(*sym))
        op = Cur().Text;
    for (const char *const *word = level.Words; *word && op.isEmpty(); ++word)
      if (IsKw(*word))
        op = Cur().Lower;
    if (op.isEmpty())
      return left;
    auto b = Node(TAstKind::Binary);
    b->Op = op;
    ++FPos;
    Link(chain.Links);
    b->Kids.push_back(std::move(left));
    b->Kids.push_back(ParseOperand(ALevel));
    left = std::move(b);
  }
}

void TPasParser::ParseSignature(TAst &ANode)
{
  if (AcceptKw("function"))
    ANode.Flags |= AstFunction;
  else
    ExpectKw("procedure");
  ParseParamsAndResult(ANode);
}

void TPasParser::ParseParamsAndResult(TAst &ANode)
{
  ANode.Kids.push_back(ParseParams());
  if (ANode.Has(AstFunction)) {
    ExpectSym(":");
    ANode.Kids.push_back(ParseType());
  } else {
    ANode.Kids.push_back(Node(TAstKind::Empty));
  }
}

TAstPtr TPasParser::ParseFactor()
{
  TDepthGuard guard{FDepth};
  Deeper();
  const TToken &t = Cur();
  // An anonymous method is a signature followed directly by a body, with no name and no ";".
  if (IsKw("function") || IsKw("procedure")) { // an anonymous method
    auto r = Node(TAstKind::AnonRoutine);
    ParseSignature(*r);
    r->Kids.push_back(ParseRoutineBody());
    return r;
  }
  // A unary operator takes a whole factor with its postfix parts, so "-a.b * c" is "(-(a.b)) * c"
  // and "not a = b" is "(not a) = b".
  if (IsKw("not") || IsSym("-") || IsSym("+") || IsSym("@")) {
    auto u = Node(TAstKind::Unary);
    u->Op = t.Kind == TTokKind::Ident ? t.Lower : t.Text;
    ++FPos;
    u->Kids.push_back(ParseFactor());
    return u;
  }
  TAstPtr base;
  switch (t.Kind) {
  case TTokKind::Int:
    base = Node(TAstKind::IntLit);
    base->Int = t.Int;
    ++FPos;
    return ParsePostfix(std::move(base));
  // A float literal takes no postfix, unlike integers and strings.
  case TTokKind::Float:
    base = Node(TAstKind::FloatLit);
    base->Float = t.Float;
    ++FPos;
    return base;
  case TTokKind::Str:
    base = Node(TAstKind::StrLit);
    base->Texts().Str = t.Str;
    ++FPos;
    return ParsePostfix(std::move(base));
  case TTokKind::Eof: Fail(QStringLiteral("Expression expected"));
  default: break;
  }
  if (AcceptSym("(")) {
    base = ParseExpr();
    ExpectSym(")");
    return ParsePostfix(std::move(base));
  }
  if (IsSym("[")) {
    base = Node(TAstKind::Bracket);
    ++FPos;
    if (!IsSym("]"))
      ParseValueList(*base);
    ExpectSym("]");
    return ParsePostfix(std::move(base));
  }
  if (IsKw("nil")) {
    ++FPos;
    return Node(TAstKind::NilLit);
  }
  if (IsKw("inherited")) {
    base = Node(TAstKind::Inherited);
    ++FPos;
    if (Cur().Kind == TTokKind::Ident && !IsReserved(Cur().Lower))
      base->Name = ExpectIdent();
    if (AcceptSym("(")) {
      base->Flags |= AstParens;
      ParseArgs(*base, ")");
    }
    return ParsePostfix(std::move(base));
  }
  // true and false arrive as names and become a BoolLit with Int 1 or 0.
  if (t.Kind == TTokKind::Ident && (t.Lower == u"true" || t.Lower == u"false")) {
    base = Node(TAstKind::BoolLit);
    base->Int = t.Lower == u"true";
    ++FPos;
    return base;
  }
  if (t.Kind != TTokKind::Ident || IsReserved(t.Lower))
    Fail(QStringLiteral("Expression expected"));
  base = Node(TAstKind::Name);
  base->Name = t.Text;
  ++FPos;
  return ParsePostfix(std::move(base));
}

void TPasParser::ParseArgs(TAst &ACall, const char *ACloser, bool AFormatFirst)
{
  if (AcceptSym(ACloser))
    return;
  ACall.Kids.push_back(AFormatFirst ? ParseFormatted() : ParseExpr());
  while (AcceptSym(","))
    ACall.Kids.push_back(ParseExpr());
  ExpectSym(ACloser);
}

// "value:width" or "value:width:decimals", as Str's first argument takes them.
TAstPtr TPasParser::ParseFormatted()
{
  // "Str(X:8:2, S)" gives a Formatted node with kids X, 8 and 2; a third ":" is left unread.
  TAstPtr value = ParseExpr();
  if (!IsSym(":"))
    return value;
  auto f = Node(TAstKind::Formatted);
  f->Pos = value->Pos;
  f->Kids.push_back(std::move(value));
  for (int i = 0; i < 2 && AcceptSym(":"); ++i)
    f->Kids.push_back(ParseExpr());
  return f;
}

TAstPtr TPasParser::ParsePostfix(TAstPtr ABase)
{
  TChainDepth chain{FChain};
  for (;;) {
    // Every ".", "[" or "(" counts a link. "a.b[1](x)" builds Call(Index(Member(a), 1), x).
    if (IsSym(".") || IsSym("[") || IsSym("("))
      Link(chain.Links);
    if (IsSym(".") && Peek().Kind == TTokKind::Ident) {
      auto m = Node(TAstKind::Member);
      ++FPos;
      m->Pos = Cur().Pos;
      m->Name = Cur().Text;
      ++FPos;
      m->Kids.push_back(std::move(ABase));
      ABase = std::move(m);
    } else if (IsSym("[")) {
      auto idx = Node(TAstKind::Index);
      ++FPos;
      idx->Kids.push_back(std::move(ABase));
      ParseArgs(*idx, "]");
      ABase = std::move(idx);
    } else if (IsSym("(")) {
      auto call = Node(TAstKind::Call);
      call->Pos = ABase->Pos;
      call->Flags |= AstParens;
      ++FPos;
      // Only a bare name spelled Str in any case gets a formatted first argument; "System.Str" is
      // a Member and does not.
      const bool str = ABase->Kind == TAstKind::Name && ABase->Name.compare(u"Str", Qt::CaseInsensitive) == 0;
      call->Kids.push_back(std::move(ABase));
      ParseArgs(*call, ")", str);
      ABase = std::move(call);
    } else {
      return ABase;
    }
  }
}
