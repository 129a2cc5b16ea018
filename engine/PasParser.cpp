#include "engine/PasParser.h"

#include <iterator>

namespace {

constexpr int MaxErrors = 50;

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
                                "while",        "xor"};

bool IsReserved(const QString &ALower)
{
  for (const char *w : Reserved)
    if (ALower == QLatin1String(w))
      return true;
  return false;
}

// Leaves one level of nesting when the scope ends (entered with Deeper()).
struct TDepthGuard {
  int &Depth;
  ~TDepthGuard() { --Depth; }
};

// Counts the links of an operator or postfix chain as nesting, so a long flat chain cannot build
// a tree deeper than later stages can walk; undone on every exit.
struct TChainDepth {
  int &Depth;
  int Links = 0;
  ~TChainDepth() { Depth -= Links; }
};

const char *const BlockEnders[] = {"end", nullptr};
const char *const TopEnders[] = {nullptr};
const char *const RepeatEnders[] = {"until", nullptr};
const char *const TryEnders[] = {"except", "finally", nullptr};
const char *const UnitSectionEnders[] = {"implementation", "initialization", "finalization", "end", nullptr};
const char *const InitEnders[] = {"finalization", "end", nullptr};

} // namespace

TPasParser::TPasParser(std::vector<TToken> ATokens, std::vector<TPasMessage> &AMessages)
  : FToks(std::move(ATokens)), FMessages(AMessages)
{
  if (FToks.empty() || FToks.back().Kind != TTokKind::Eof)
    FToks.push_back(TToken{});
}

const TToken &TPasParser::Peek(int AOffset) const
{
  const size_t k = std::min(FPos + size_t(AOffset), FToks.size() - 1);
  return FToks[k];
}

bool TPasParser::IsKw(const char *AWord) const
{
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
  if (Cur().Kind != TTokKind::Ident || IsReserved(Cur().Lower))
    Fail(QStringLiteral("Name expected"));
  return FToks[FPos++].Text;
}

QString TPasParser::ExpectDottedIdent()
{
  QString name = ExpectIdent();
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
  if (++FDepth > MaxNesting) {
    FFatal = true;
    Fail(QStringLiteral("Nesting too deep"));
  }
}

void TPasParser::Link(int &ALinks)
{
  ++ALinks;
  Deeper();
}

void TPasParser::FailAt(const TSourcePos &APos, const QString &AText)
{
  FMessages.push_back({TMsgKind::Error, AText, APos});
  if (++FErrors >= MaxErrors)
    FFatal = true;
  throw TFail{};
}

TAstPtr TPasParser::Node(TAstKind AKind) const
{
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
    if (AcceptKw("program")) {
      prog->Name = ExpectIdent();
      ExpectSym(";");
    }
  } catch (const TFail &) {
    Sync();
  }
  try {
    ParseStatementList(*block, TopEnders, true);
  } catch (const TFail &) {
  }
  prog->Kids.push_back(std::move(block));
  return prog;
}

TAstPtr TPasParser::ParseUnit()
{
  auto unit = Node(TAstKind::Unit);
  for (int i = 0; i < 4; ++i)
    unit->Kids.push_back(Node(TAstKind::Block));
  try {
    ExpectKw("unit");
    unit->Name = ExpectDottedIdent();
    ExpectSym(";");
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
    if (FFatal)
      throw TFail{};
    if (Cur().Kind == TTokKind::Eof)
      return;
    for (const char *const *e = AEnders; *e; ++e)
      if (IsKw(*e))
        return;
    try {
      if (AAllowDecls && ParseDeclaration(ABlock))
        continue;
      if (AEnders == TopEnders && IsKw("begin")) { // the final "begin ... end." of a program
        auto blk = ParseBlock();
        ABlock.Kids.push_back(std::move(blk));
        if (AcceptSym("."))
          return;
        AcceptSym(";");
        continue;
      }
      ABlock.Kids.push_back(ParseStatement());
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
  if (IsKw("procedure") || IsKw("function") || IsKw("constructor") || IsKw("destructor") ||
      (IsKw("class") && (Peek().Lower == u"procedure" || Peek().Lower == u"function"))) {
    const bool cls = AcceptKw("class");
    AOut.Kids.push_back(ParseRoutine(false, cls));
    return true;
  }
  return false;
}

TAstPtr TPasParser::ParseVarDecl(bool AInline)
{
  auto decl = Node(TAstKind::VarDecl);
  if (AInline)
    decl->Flags |= AstInline;
  do
    decl->Names << ExpectIdent();
  while (AcceptSym(","));
  if (AcceptSym(":"))
    decl->Kids.push_back(ParseType());
  else
    decl->Kids.push_back(Node(TAstKind::Empty));
  if (AcceptSym(":=") || AcceptSym("="))
    decl->Kids.push_back(decl->Kids[0]->Kind == TAstKind::Empty ? ParseExpr() : ParseInitializer());
  else if (decl->Kids[0]->Kind == TAstKind::Empty)
    Fail(QStringLiteral("\":\" expected"));
  return decl;
}

void TPasParser::ParseVarSection(TAst &AOut)
{
  do {
    AOut.Kids.push_back(ParseVarDecl(false));
    ExpectSym(";");
  } while (Cur().Kind == TTokKind::Ident && !IsReserved(Cur().Lower) &&
           (Peek().Text == u":" || Peek().Text == u","));
}

void TPasParser::ParseConstSection(TAst &AOut)
{
  do {
    auto decl = Node(TAstKind::ConstDecl);
    decl->Name = ExpectIdent();
    if (AcceptSym(":"))
      decl->Kids.push_back(ParseType());
    else
      decl->Kids.push_back(Node(TAstKind::Empty));
    if (!AcceptSym("="))
      ExpectSym(":=");
    decl->Kids.push_back(decl->Kids[0]->Kind == TAstKind::Empty ? ParseExpr() : ParseInitializer());
    ExpectSym(";");
    AOut.Kids.push_back(std::move(decl));
  } while (Cur().Kind == TTokKind::Ident && !IsReserved(Cur().Lower) &&
           (Peek().Text == u"=" || Peek().Text == u":"));
}

void TPasParser::ParseTypeSection(TAst &AOut)
{
  do {
    auto decl = Node(TAstKind::TypeDecl);
    decl->Name = ExpectIdent();
    ExpectSym("=");
    decl->Kids.push_back(ParseType());
    ExpectSym(";");
    AOut.Kids.push_back(std::move(decl));
  } while (Cur().Kind == TTokKind::Ident && !IsReserved(Cur().Lower) && Peek().Text == u"=");
}

bool TPasParser::AtAggregate() const
{
  if (!IsSym("("))
    return false;
  int depth = 0;
  for (size_t i = FPos; i < FToks.size() && FToks[i].Kind != TTokKind::Eof; ++i) {
    const TToken &t = FToks[i];
    if (t.Kind == TTokKind::Sym && (t.Text == u"(" || t.Text == u"["))
      ++depth;
    else if (t.Kind == TTokKind::Sym && (t.Text == u")" || t.Text == u"]")) {
      if (--depth == 0)
        return false;
    } else if (depth == 1 && t.Kind == TTokKind::Sym && (t.Text == u"," || t.Text == u";"))
      return true;
    else if (depth == 1 && i == FPos + 1 && t.Kind == TTokKind::Ident && i + 1 < FToks.size() &&
             FToks[i + 1].Text == u":")
      return true;
  }
  return false;
}

TAstPtr TPasParser::ParseInitializer()
{
  if (!AtAggregate())
    return ParseExpr();
  TDepthGuard guard{FDepth};
  Deeper();
  ExpectSym("(");
  if (Cur().Kind == TTokKind::Ident && Peek().Text == u":") {
    auto r = Node(TAstKind::RecordLit);
    do {
      r->Names << ExpectIdent();
      ExpectSym(":");
      r->Kids.push_back(ParseInitializer());
    } while (AcceptSym(";") && !IsSym(")"));
    ExpectSym(")");
    return r;
  }
  auto b = Node(TAstKind::Bracket);
  do
    b->Kids.push_back(ParseInitializer());
  while (AcceptSym(","));
  ExpectSym(")");
  return b;
}

TAstPtr TPasParser::ParseParams()
{
  auto params = Node(TAstKind::Params);
  if (!AcceptSym("("))
    return params;
  if (AcceptSym(")"))
    return params;
  do {
    auto p = Node(TAstKind::Param);
    if (AcceptKw("var"))
      p->Flags |= AstVar;
    else if (AcceptKw("const"))
      p->Flags |= AstConst;
    else if (IsKw("out") && Peek().Kind == TTokKind::Ident) {
      ++FPos;
      p->Flags |= AstOut;
    }
    do
      p->Names << ExpectIdent();
    while (AcceptSym(","));
    if (AcceptSym(":"))
      p->Kids.push_back(ParseType());
    else
      p->Kids.push_back(Node(TAstKind::Empty));
    if (AcceptSym("="))
      p->Kids.push_back(ParseExpr());
    params->Kids.push_back(std::move(p));
  } while (AcceptSym(";"));
  ExpectSym(")");
  return params;
}

TAstPtr TPasParser::ParseRoutine(bool AInClass, bool AClassMethod)
{
  auto r = Node(TAstKind::Routine);
  if (AClassMethod)
    r->Flags |= AstClassMethod;
  if (AcceptKw("function"))
    r->Flags |= AstFunction;
  else if (AcceptKw("constructor"))
    r->Flags |= AstConstructor;
  else if (AcceptKw("destructor"))
    r->Flags |= AstDestructor;
  else
    ExpectKw("procedure");
  r->Pos = Cur().Pos;
  r->Name = ExpectIdent();
  if (!AInClass && AcceptSym(".")) {
    r->Owner = r->Name;
    r->Name = ExpectIdent();
  }
  r->Kids.push_back(ParseParams());
  if (r->Has(AstFunction)) {
    ExpectSym(":");
    r->Kids.push_back(ParseType());
  } else {
    r->Kids.push_back(Node(TAstKind::Empty));
  }
  ExpectSym(";");
  for (;;) {
    if (AcceptKw("virtual") || AcceptKw("dynamic"))
      r->Flags |= AstVirtual;
    else if (AcceptKw("override"))
      r->Flags |= AstOverride | AstVirtual;
    else if (AcceptKw("abstract"))
      r->Flags |= AstAbstract;
    else if (AcceptKw("overload"))
      r->Flags |= AstOverload;
    else if (AcceptKw("forward"))
      r->Flags |= AstForward;
    else if (AcceptKw("reintroduce") || AcceptKw("static") || AcceptKw("inline"))
      ;
    else if (AcceptKw("external")) {
      r->Flags |= AstExternal;
      if (Cur().Kind == TTokKind::Str)
        r->Aux = FToks[FPos++].Str;
    } else
      break;
    ExpectSym(";");
  }
  if (FNoBodies && !AInClass)
    r->Flags |= AstExternal;
  if (FInterface && !AInClass)
    r->Flags |= AstForward;
  if (!AInClass && !r->Has(AstForward) && !r->Has(AstExternal)) {
    r->Kids.push_back(ParseRoutineBody());
    ExpectSym(";");
  }
  return r;
}

TAstPtr TPasParser::ParseRoutineBody()
{
  auto body = Node(TAstKind::RoutineBody);
  for (;;) {
    if (AcceptKw("var"))
      ParseVarSection(*body);
    else if (AcceptKw("const"))
      ParseConstSection(*body);
    else if (AcceptKw("type"))
      ParseTypeSection(*body);
    else if (IsKw("procedure") || IsKw("function"))
      body->Kids.push_back(ParseRoutine(false, false));
    else
      break;
  }
  if (!IsKw("begin"))
    Fail(QStringLiteral("BEGIN expected"));
  body->Kids.push_back(ParseBlock());
  return body;
}

TAstPtr TPasParser::ParseType()
{
  TDepthGuard guard{FDepth};
  Deeper();
  if (AcceptKw("array")) {
    auto t = Node(TAstKind::ArrayType);
    std::vector<TAstPtr> ranges;
    if (AcceptSym("[")) {
      do {
        auto lo = ParseBinary(1);
        if (AcceptSym("..")) {
          auto range = Node(TAstKind::Range);
          range->Pos = lo->Pos;
          range->Kids.push_back(std::move(lo));
          range->Kids.push_back(ParseBinary(1));
          ranges.push_back(std::move(range));
        } else {
          ranges.push_back(std::move(lo));
        }
      } while (AcceptSym(","));
      ExpectSym("]");
    }
    ExpectKw("of");
    if (ranges.empty() && AcceptKw("const")) {
      t->Flags |= AstArrayOfConst;
      auto v = Node(TAstKind::TypeName);
      v->Name = QStringLiteral("Variant");
      t->Kids.push_back(std::move(v));
    } else {
      t->Kids.push_back(ParseType());
    }
    for (auto &r : ranges)
      t->Kids.push_back(std::move(r));
    return t;
  }
  if (IsKw("class"))
    return ParseClassType();
  if (IsKw("record"))
    return ParseRecordType();
  if (IsKw("procedure") || IsKw("function") || (Cur().Lower == u"reference" && Peek().Lower == u"to")) {
    if (Cur().Lower == u"reference")
      FPos += 2;
    auto t = Node(TAstKind::ProcType);
    if (AcceptKw("function"))
      t->Flags |= AstFunction;
    else
      ExpectKw("procedure");
    t->Kids.push_back(ParseParams());
    if (t->Has(AstFunction)) {
      ExpectSym(":");
      t->Kids.push_back(ParseType());
    } else {
      t->Kids.push_back(Node(TAstKind::Empty));
    }
    if (IsKw("of") && Peek().Lower == u"object")
      FPos += 2;
    return t;
  }
  if (IsKw("set")) {
    auto t = Node(TAstKind::SetType);
    ++FPos;
    ExpectKw("of");
    t->Kids.push_back(ParseType());
    return t;
  }
  if (IsSym("(")) {
    auto t = Node(TAstKind::EnumType);
    ++FPos;
    do
      t->Names << ExpectIdent();
    while (AcceptSym(","));
    ExpectSym(")");
    return t;
  }
  const TToken &c = Cur();
  if (c.Kind == TTokKind::Int || c.Kind == TTokKind::Str || IsSym("-") ||
      (c.Kind == TTokKind::Ident && Peek().Kind == TTokKind::Sym && Peek().Text == u"..")) {
    auto r = Node(TAstKind::Range); // a subrange: "1..10", "'a'..'z'", "Mon..Fri"
    r->Kids.push_back(ParseBinary(1));
    ExpectSym("..");
    r->Kids.push_back(ParseBinary(1));
    return r;
  }
  auto t = Node(TAstKind::TypeName);
  t->Name = ExpectDottedIdent();
  return t;
}

TAstPtr TPasParser::ParseClassType()
{
  auto t = Node(TAstKind::ClassType);
  ExpectKw("class");
  if (AcceptKw("of")) {
    t->Kind = TAstKind::ClassOfType;
    t->Name = ExpectIdent();
    return t;
  }
  if (IsSym(";")) {
    t->Flags |= AstForward;
    return t;
  }
  if (AcceptSym("(")) {
    t->Name = ExpectIdent();
    ExpectSym(")");
  }
  AcceptKw("abstract");
  AcceptKw("sealed");
  ParseMembers(*t);
  return t;
}

void TPasParser::ParseMembers(TAst &AType)
{
  enum { Fields, ClassVars } section = Fields;
  while (!IsKw("end")) {
    if (Cur().Kind == TTokKind::Eof)
      Fail(QStringLiteral("END expected"));
    const QString w = Cur().Lower;
    if (w == u"private" || w == u"protected" || w == u"public" || w == u"published" || w == u"strict") {
      auto v = Node(TAstKind::Visibility);
      v->Name = w;
      ++FPos;
      AType.Kids.push_back(std::move(v));
      section = Fields;
    } else if (IsKw("procedure") || IsKw("function") || IsKw("constructor") || IsKw("destructor")) {
      AType.Kids.push_back(ParseRoutine(true, false));
      section = Fields;
    } else if (IsKw("class") && (Peek().Lower == u"procedure" || Peek().Lower == u"function" ||
                                 Peek().Lower == u"constructor" || Peek().Lower == u"destructor")) {
      ++FPos;
      AType.Kids.push_back(ParseRoutine(true, true));
      section = Fields;
    } else if (IsKw("class") && Peek().Lower == u"var") {
      FPos += 2;
      section = ClassVars;
    } else if (IsKw("class") && Peek().Lower == u"property") {
      ++FPos;
      AType.Kids.push_back(ParseProperty());
      AType.Kids.back()->Flags |= AstClassMethod;
    } else if (IsKw("property")) {
      AType.Kids.push_back(ParseProperty());
      section = Fields;
    } else if (AcceptKw("var")) {
      section = Fields;
    } else if (AcceptKw("const")) {
      ParseConstSection(AType);
      section = Fields;
    } else if (AcceptKw("type")) {
      ParseTypeSection(AType);
      section = Fields;
    } else {
      AType.Kids.push_back(ParseVarDecl(false));
      if (section == ClassVars)
        AType.Kids.back()->Flags |= AstClassVar;
      if (!IsKw("end"))
        ExpectSym(";");
    }
  }
  ++FPos;
}

TAstPtr TPasParser::ParseRecordType()
{
  auto t = Node(TAstKind::RecordType);
  ExpectKw("record");
  ParseMembers(*t);
  return t;
}

TAstPtr TPasParser::ParseProperty()
{
  auto p = Node(TAstKind::Property);
  ExpectKw("property");
  p->Pos = Cur().Pos;
  p->Name = ExpectIdent();
  auto params = Node(TAstKind::Params);
  if (AcceptSym("[")) {
    do {
      auto prm = Node(TAstKind::Param);
      AcceptKw("const");
      do
        prm->Names << ExpectIdent();
      while (AcceptSym(","));
      ExpectSym(":");
      prm->Kids.push_back(ParseType());
      params->Kids.push_back(std::move(prm));
    } while (AcceptSym(";"));
    ExpectSym("]");
  }
  p->Kids.push_back(std::move(params));
  ExpectSym(":");
  p->Kids.push_back(ParseType());
  for (;;) {
    if (AcceptKw("index") && p->Kids.size() == 2)
      p->Kids.push_back(ParseExpr());
    else if (AcceptKw("read"))
      p->Owner = ExpectIdent();
    else if (AcceptKw("write"))
      p->Aux = ExpectIdent();
    else
      break;
  }
  ExpectSym(";");
  if (AcceptKw("default")) {
    p->Flags |= AstDefault;
    ExpectSym(";");
  }
  return p;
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
  if (IsKw("repeat")) {
    auto s = Node(TAstKind::Repeat);
    ++FPos;
    auto body = Node(TAstKind::Block);
    ParseStatementList(*body, RepeatEnders, false);
    ExpectKw("until");
    s->Kids.push_back(ParseExpr());
    s->Kids.push_back(std::move(body));
    return s;
  }
  if (IsKw("raise")) {
    auto s = Node(TAstKind::Raise);
    ++FPos;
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
  static const char *const assignOps[] = {":=", "+=", "-=", "*=", "/="};
  for (const char *op : assignOps)
    if (IsSym(op)) {
      auto s = Node(TAstKind::Assign);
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
  auto s = Node(TAstKind::If);
  ExpectKw("if");
  s->Kids.push_back(ParseExpr());
  ExpectKw("then");
  s->Kids.push_back(ParseStatement());
  if (AcceptKw("else"))
    s->Kids.push_back(ParseStatement());
  return s;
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
    if (!AcceptSym(";"))
      break;
  }
  if (IsKw("else")) {
    auto e = Node(TAstKind::CaseElse);
    ++FPos;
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
    auto all = Node(TAstKind::ExceptAll);
    ParseStatementList(*all, BlockEnders, false);
    s->Kids.push_back(std::move(all));
  }
  ExpectKw("end");
  return s;
}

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
  const char *Syms[7];
  const char *Words[7];
};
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
  TChainDepth chain{FDepth};
  for (;;) {
    QString op;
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

TAstPtr TPasParser::ParseFactor()
{
  TDepthGuard guard{FDepth};
  Deeper();
  const TToken &t = Cur();
  if (IsKw("function") || IsKw("procedure")) { // an anonymous method
    auto r = Node(TAstKind::AnonRoutine);
    if (AcceptKw("function"))
      r->Flags |= AstFunction;
    else
      ExpectKw("procedure");
    r->Kids.push_back(ParseParams());
    if (r->Has(AstFunction)) {
      ExpectSym(":");
      r->Kids.push_back(ParseType());
    } else {
      r->Kids.push_back(Node(TAstKind::Empty));
    }
    r->Kids.push_back(ParseRoutineBody());
    return r;
  }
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
  case TTokKind::Float:
    base = Node(TAstKind::FloatLit);
    base->Float = t.Float;
    ++FPos;
    return base;
  case TTokKind::Str:
    base = Node(TAstKind::StrLit);
    base->Str = t.Str;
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

void TPasParser::ParseArgs(TAst &ACall, const char *ACloser)
{
  if (AcceptSym(ACloser))
    return;
  do
    ACall.Kids.push_back(ParseExpr());
  while (AcceptSym(","));
  ExpectSym(ACloser);
}

TAstPtr TPasParser::ParsePostfix(TAstPtr ABase)
{
  TChainDepth chain{FDepth};
  for (;;) {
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
      call->Kids.push_back(std::move(ABase));
      ParseArgs(*call, ")");
      ABase = std::move(call);
    } else {
      return ABase;
    }
  }
}
