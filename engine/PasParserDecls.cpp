/*
 * Parses declarations: var, const and type sections, routine headers and bodies, parameter lists,
 * typed-constant initializers, and every type form, including classes, interfaces, records with
 * variant parts, and properties. A section keeps reading entries while an unreserved name is
 * followed by that section's separator, so it ends at a keyword or a statement without any
 * terminator of its own. ParseType dispatches on the leading token. The class, interface and
 * record parsers share ParseMembers. FNoBodies and FInterface only change whether ParseRoutine
 * reads a body.
 */
#include "engine/PasParser.h"

#include "engine/PasParserImpl.h"

using namespace PasParserImpl;

// Kids[0] is the type, or Empty when none is given; Kids[1], if present, is the value. Without a
// type the value is a plain expression, as in "var X := 5". An aggregate like "(1, 2)" is only
// read as one after a type. Neither a type nor a value fails.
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

// The section goes on only while an unreserved name is followed by ":" or ",", so "x := 1" or a
// keyword such as begin ends it.
void TPasParser::ParseVarSection(TAst &AOut)
{
  do {
    AOut.Kids.push_back(ParseVarDecl(false));
    ExpectSym(";");
  } while (Cur().Kind == TTokKind::Ident && !IsReserved(Cur().Lower) &&
           (Peek().Text == u":" || Peek().Text == u","));
}

// Kids[0] is the type or Empty and Kids[1] the value; "=" and ":=" both introduce the value.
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

// Looks ahead without moving FPos. Round and square brackets share one depth count. The scan gives
// true at the first "," or ";" directly inside the opening "(", or when a name and ":" follow it,
// and false once that "(" closes. "(1, 2)" is true; "(1 + 2) * 3" is false at the first ")"; "(X:
// 1; Y: 2)" is true from "X:".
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
  // Record form: Names and Kids stay parallel, one value per field, and a ";" before ")" is
  // allowed.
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
  // Array form: each element is an initializer again, so "((1, 2), (3, 4))" nests Bracket nodes.
  auto b = Node(TAstKind::Bracket);
  do
    b->Kids.push_back(ParseInitializer());
  while (AcceptSym(","));
  ExpectSym(")");
  return b;
}

// A missing list and "()" both give an empty Params node. Each ";"-separated group becomes one
// Param: its names, Kids[0] as the type or Empty for an untyped parameter, and an optional default
// value as Kids[1].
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
  bool op = false;
  if (AcceptKw("function"))
    r->Flags |= AstFunction;
  else if (AClassMethod && AcceptKw("operator"))
    op = true;
  else if (AcceptKw("constructor"))
    r->Flags |= AstConstructor;
  else if (AcceptKw("destructor"))
    r->Flags |= AstDestructor;
  else
    ExpectKw("procedure");
  r->Pos = Cur().Pos;
  r->Name = ExpectIdent();
  while (!AInClass && AcceptSym(".")) { // "TOuter.TInner.Method": a nested class's method
    // For "TOuter.TInner.Method", Owner becomes "TOuter" and then "TOuter.TInner", and Name ends
    // as "Method".
    r->Texts().Owner = r->Owner().isEmpty() ? r->Name : r->Owner() + u'.' + r->Name;
    r->Name = ExpectIdent();
  }
  if (op) { // kept apart from methods of the same name
    r->Flags |= AstFunction | AstStatic;
    r->Name = OperatorName(r->Name);
  }
  ParseParamsAndResult(*r);
  ExpectSym(";");
  // Each directive ends in ";", in any order, as in "procedure P; virtual; abstract;". reintroduce
  // and inline set no flag. external may take a library string, kept in Aux.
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
    else if (AcceptKw("static"))
      r->Flags |= AstStatic;
    else if (AcceptKw("reintroduce") || AcceptKw("inline"))
      ;
    else if (AcceptKw("external")) {
      r->Flags |= AstExternal;
      if (Cur().Kind == TTokKind::Str)
        r->Texts().Aux = FToks[FPos++].Str;
    } else
      break;
    ExpectSym(";");
  }
  if (FNoBodies && !AInClass)
    r->Flags |= AstExternal;
  if (FInterface && !AInClass)
    r->Flags |= AstForward;
  // Outside a class, a header read with ANoBodies or in a unit interface is marked external or
  // forward and gets no body. Otherwise the RoutineBody follows the params and result kids, then
  // ";".
  if (!AInClass && !r->Has(AstForward) && !r->Has(AstExternal)) {
    r->Kids.push_back(ParseRoutineBody());
    ExpectSym(";");
  }
  return r;
}

// Local sections and nested routines may come in any order and number before begin. The block
// becomes the last kid.
TAstPtr TPasParser::ParseRoutineBody()
{
  TDepthGuard guard{FDepth};
  Deeper();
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
  // "packed" only asks for a memory layout, which values here do not have.
  if (Cur().Lower == u"packed" && (Peek().Lower == u"record" || Peek().Lower == u"array" || Peek().Lower == u"set"))
    ++FPos;
  // Kids[0] is the element type, and each further kid is one dimension: a Range or a single
  // expression such as a type name. Without brackets there are no dimension kids.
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
    // "array of const" is only recognized without dimensions; its element type is the name
    // Variant.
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
  if (IsKw("interface"))
    return ParseInterfaceType();
  if (IsKw("record"))
    return ParseRecordType();
  // "reference to" and a trailing "of object" are skipped, so all procedural forms give the same
  // ProcType, shaped by ParseSignature.
  if (IsKw("procedure") || IsKw("function") || (Cur().Lower == u"reference" && Peek().Lower == u"to")) {
    if (Cur().Lower == u"reference")
      FPos += 2;
    auto t = Node(TAstKind::ProcType);
    ParseSignature(*t);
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
  // A subrange starts with a number, a string, "-", or a name directly followed by "..". Bounds
  // skip the relational level, so in "const X: 1..9 = 5" the "= 5" stays for the caller.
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
  // Name holds the first parent and Names any further ones; an empty Name means no parent list.
  auto t = Node(TAstKind::ClassType);
  ExpectKw("class");
  if (AcceptKw("of")) {
    t->Kind = TAstKind::ClassOfType;
    t->Name = ExpectDottedIdent();
    return t;
  }
  if (IsSym(";")) {
    t->Flags |= AstForward;
    return t;
  }
  // "class abstract(TBase)", "class sealed(TBase)"; also taken after the parents
  const bool modifier = AcceptKw("abstract") || AcceptKw("sealed");
  if (AcceptSym("(")) {
    t->Name = ExpectDottedIdent();
    while (AcceptSym(","))
      t->Names << ExpectDottedIdent();
    ExpectSym(")");
  }
  // abstract or sealed is taken after the parents only if none came before; neither is recorded.
  if (!modifier && !AcceptKw("abstract"))
    AcceptKw("sealed");
  // "class(EBase);" declares a class without members of its own
  if (!t->Name.isEmpty() && IsSym(";"))
    return t;
  ParseMembers(*t);
  return t;
}

// Name keeps the single parent; the bracketed GUID string is checked and skipped, not stored.
TAstPtr TPasParser::ParseInterfaceType()
{
  auto t = Node(TAstKind::InterfaceType);
  ExpectKw("interface");
  if (IsSym(";")) {
    t->Flags |= AstForward;
    return t;
  }
  if (AcceptSym("(")) {
    t->Name = ExpectDottedIdent();
    ExpectSym(")");
  }
  if (AcceptSym("[")) { // the GUID
    if (Cur().Kind != TTokKind::Str)
      Fail(QStringLiteral("String expected"));
    ++FPos;
    ExpectSym("]");
  }
  ParseMembers(*t);
  return t;
}

void TPasParser::ParseMembers(TAst &AType)
{
  // "class var" sets ClassVars. Routines, plain properties, visibility words and var, const and
  // type sections reset it to Fields. Fields read in between get AstClassVar.
  enum { Fields, ClassVars } section = Fields;
  while (!IsKw("end")) {
    // Eof reports "END expected" instead of looping past the tokens.
    if (Cur().Kind == TTokKind::Eof)
      Fail(QStringLiteral("END expected"));
    const QString w = Cur().Lower;
    // "strict" is a Visibility node of its own, so "strict private" gives two in a row.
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
                                 Peek().Lower == u"constructor" || Peek().Lower == u"destructor" ||
                                 Peek().Lower == u"operator")) {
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
    } else if (AType.Kind == TAstKind::RecordType && IsKw("case")) {
      AType.Kids.push_back(ParseVariantPart());
      if (!IsKw("end"))
        Fail(QStringLiteral("END expected"));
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

// Kids[0] is a VarDecl for a named tag such as "Kind: Byte", or just the tag type. Then comes one
// CaseArm per arm: its labels, then a Block of its fields. The loop stops at end, or at ")" when
// nested in an outer arm, so a ";" may follow the last arm.
TAstPtr TPasParser::ParseVariantPart()
{
  TDepthGuard guard{FDepth};
  Deeper();
  auto part = Node(TAstKind::Case);
  ExpectKw("case");
  if (Cur().Kind == TTokKind::Ident && Peek().Text == u":") { // a tag field
    auto tag = Node(TAstKind::VarDecl);
    tag->Names << ExpectIdent();
    ExpectSym(":");
    tag->Kids.push_back(ParseType());
    part->Kids.push_back(std::move(tag));
  } else {
    part->Kids.push_back(ParseType());
  }
  ExpectKw("of");
  do {
    if (IsKw("end") || IsSym(")"))
      break;
    auto arm = Node(TAstKind::CaseArm);
    do
      arm->Kids.push_back(ParseExpr());
    while (AcceptSym(","));
    ExpectSym(":");
    ExpectSym("(");
    auto fields = Node(TAstKind::Block);
    while (!AcceptSym(")")) {
      // A nested variant part must end the arm. Its own loop returns at this arm's ")", consumed
      // here.
      if (IsKw("case")) {
        fields->Kids.push_back(ParseVariantPart());
        ExpectSym(")");
        break;
      }
      fields->Kids.push_back(ParseVarDecl(false));
      if (!IsSym(")"))
        ExpectSym(";");
    }
    arm->Kids.push_back(std::move(fields));
    part->Kids.push_back(std::move(arm));
  } while (AcceptSym(";"));
  return part;
}

TAstPtr TPasParser::ParseRecordType()
{
  auto t = Node(TAstKind::RecordType);
  ExpectKw("record");
  ParseMembers(*t);
  return t;
}

// Kids[0] is the Params node, empty without brackets, and Kids[1] the type. An index expression,
// if any, is Kids[2]. The read and write names go to Owner and Aux. "default;" after the final ";"
// sets AstDefault.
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
      p->Texts().Owner = ExpectIdent();
    else if (AcceptKw("write"))
      p->Texts().Aux = ExpectIdent();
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
