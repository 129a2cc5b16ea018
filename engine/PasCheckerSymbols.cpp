/*
 * Builds the completion and symbol-outline data the checker hands to editors. RecordSym collects
 * top-level and unit-level declarations while checking, and FinishSymbols turns them into a tree
 * of TPasSymbol with units as parents. Probe is reached at the cursor's expression. For a bare
 * name it lists everything visible from the current scope chain through SuggestVisible; otherwise
 * SuggestMembers lists what may follow a dot. The small helpers Item, TypedItem and RoutineItem
 * make the suggestion captions, and ClassMembers walks class hierarchies for both paths.
 */
#include "engine/PasCheckerImpl.h"

#include <algorithm>

namespace PasCheckerImpl {

namespace {

using TCat = TPasSymbolCategory;

// Formats a routine's signature tail, e.g. "(var A: Integer; B: String): Boolean"; a routine
// without parameters gives no parentheses, only the result part, if any.
QString ParamsText(const TRoutine *R)
{
  QStringList params;
  for (const TParamDef &p : R->Params) {
    QString text = p.Name + QStringLiteral(": ") + (p.Type ? p.Type->Display() : QString());
    switch (p.Mode) {
    case TParamMode::Var: text.prepend(QStringLiteral("var ")); break;
    case TParamMode::Const: text.prepend(QStringLiteral("const ")); break;
    case TParamMode::Out: text.prepend(QStringLiteral("out ")); break;
    default: break;
    }
    params << text;
  }
  QString out = params.isEmpty() ? QString() : u'(' + params.join(QStringLiteral("; ")) + u')';
  if (R->Result)
    out += QStringLiteral(": ") + R->Result->Display();
  return out;
}

// Constructor and destructor flags win over ownership, so a constructor of a class is never
// reported as a plain method.
TCat RoutineCategory(const TRoutine *R)
{
  if (R->IsConstructor)
    return TCat::Constructor;
  if (R->IsDestructor)
    return TCat::Destructor;
  if (R->Owner)
    return TCat::Method;
  return R->Result ? TCat::Function : TCat::Procedure;
}

TCat TypeCategory(const TPasType *T)
{
  switch (T->Kind) {
  case TTypeKind::Class: return TCat::Class;
  case TTypeKind::Record: return TCat::Record;
  case TTypeKind::Interface: return TCat::Interface;
  // A subrange of an enum keeps Kind Enum, so it is told apart here and shown as a plain type
  // rather than an enumeration.
  case TTypeKind::Enum: return T->Subrange ? TCat::Type : TCat::Enum;
  case TTypeKind::Proc: return TCat::Delegate;
  default: return TCat::Type;
  }
}

// The name is used both as the label and as the inserted code; only the caption carries type
// details.
TPasSuggestion Item(const QString &AName, TCat ACat, const QString &ACaption)
{
  return {AName, ACat, ACaption, AName};
}

TPasSuggestion TypedItem(const QString &AName, TCat ACat, const TPasType *AType)
{
  return Item(AName, ACat, AType ? AName + QStringLiteral(": ") + AType->Display() : AName);
}

TPasSuggestion RoutineItem(const TRoutine *R)
{
  return Item(R->Name, RoutineCategory(R), R->Name + ParamsText(R));
}

const char *const ReservedWords[] = {"and",
                                     "array",
                                     "as",
                                     "begin",
                                     "case",
                                     "class",
                                     "const",
                                     "constructor",
                                     "destructor",
                                     "div",
                                     "do",
                                     "downto",
                                     "else",
                                     "end",
                                     "except",
                                     "exit",
                                     "finalization",
                                     "finally",
                                     "for",
                                     "function",
                                     "if",
                                     "implementation",
                                     "in",
                                     "inherited",
                                     "initialization",
                                     "interface",
                                     "is",
                                     "mod",
                                     "nil",
                                     "not",
                                     "of",
                                     "or",
                                     "procedure",
                                     "program",
                                     "property",
                                     "raise",
                                     "record",
                                     "repeat",
                                     "set",
                                     "shl",
                                     "shr",
                                     "then",
                                     "to",
                                     "try",
                                     "type",
                                     "unit",
                                     "until",
                                     "uses",
                                     "var",
                                     "while",
                                     "with",
                                     "xor"};

const char *const SpecialFunctions[] = {
    "Abs",    "Assigned", "Chr", "Copy", "Dec", "Delete", "Exclude", "FreeAndNil", "High",   "Inc", "Include",
    "Insert", "Length",   "Low", "Max",  "Min", "Ord",    "Pred",    "SetLength",  "SizeOf", "Sqr", "Succ"};

const char *const ArrayMethods[] = {"Add",    "Clear", "Count", "Delete",  "High",      "IndexOf", "Insert",
                                    "Length", "Low",   "Push",  "Reverse", "SetLength", "Sort"};

} // namespace

void TChecker::RecordSym(TSym *ASym)
{
  // Only declarations made directly in the outermost scope or in the home scope of the unit being
  // checked are kept, so locals and members never reach the outline. Each entry is tagged with the
  // innermost unit on FUnitStack, or empty at program level.
  if (FTopScope && (FScope == FTopScope || (FUnitScope && FScope == FUnitScope->Home)))
    FDeclared.push_back({ASym, FUnitStack.isEmpty() ? QString() : FUnitStack.last(), {}});
}

static TPasSymbol ToSymbol(const TSym *S)
{
  TPasSymbol out;
  out.Name = S->Name;
  out.Pos = S->Pos;
  switch (S->Kind) {
  case TSym::SymVar:
    out.Category = TCat::Variable;
    out.Type = S->Type ? S->Type->Display() : QString();
    break;
  case TSym::SymConst:
    // An enum's element constants have the enum as their type, so a constant whose name is among
    // that enum's names is an element, not a free constant.
    out.Category = S->Type && S->Type->Kind == TTypeKind::Enum && S->Type->EnumNames.contains(S->Name)
                       ? TCat::Element
                       : TCat::Const;
    out.Type = S->Type ? S->Type->Display() : QString();
    break;
  case TSym::SymType:
    out.Category = S->Type ? TypeCategory(S->Type) : TCat::Type;
    out.Type = S->Type ? S->Type->Display() : QString();
    break;
  case TSym::SymRoutines:
    // Only the first overload decides the category and signature shown for the whole name.
    if (!S->Routines.empty()) {
      out.Category = RoutineCategory(S->Routines.front());
      out.Type = ParamsText(S->Routines.front());
    }
    break;
  }
  // The class name is derived from the category, e.g. a Variable gives "TVariableSymbol".
  out.ClassName = u'T' + SymbolCategoryName(out.Category) + QStringLiteral("Symbol");
  return out;
}

void TChecker::FinishSymbols()
{
  // Recursive: entries owned by AOwner (compared case-insensitively) become siblings, and an entry
  // with no symbol stands for a unit whose members are the entries owned by that unit's name.
  std::function<std::vector<TPasSymbol>(const QString &)> build = [&](const QString &AOwner) {
    std::vector<TPasSymbol> out;
    for (const TDeclared &d : FDeclared) {
      if (d.Owner.compare(AOwner, Qt::CaseInsensitive) != 0)
        continue;
      if (d.Sym) {
        out.push_back(ToSymbol(d.Sym));
        continue;
      }
      TPasSymbol unit;
      unit.Name = d.Unit;
      unit.Category = TCat::Unit;
      unit.ClassName = QStringLiteral("TUnitSymbol");
      unit.Members = build(d.Unit);
      out.push_back(std::move(unit));
    }
    return out;
  };
  P.Symbols = build(QString());
}

TRes TChecker::Probe(TAst *A)
{
  // Marks that the probe position was reached, so the caller knows the list is filled even if it
  // stays empty.
  Env.Probe->Hit = true;
  if (A->Kind == TAstKind::Name)
    SuggestVisible();
  else
    SuggestMembers(A->Kid(0));
  return {};
}

// Members of a class or a record with methods, the class's own first.
static void ClassMembers(const TClassInfo *C, bool AClassLevel, std::vector<TPasSuggestion> &AOut)
{
  QSet<QString> seen;
  // a routine by its signature, so that overloads stay and overrides go
  auto add = [&](TPasSuggestion AItem, bool ARoutine = false) {
    // Fields and other names are keyed by name alone, routines by their full caption, e.g. "Add(A:
    // Integer)" and "Add(A: String)" both stay, while a base class's "Add(A: Integer)" after the
    // derived one is dropped.
    const QString key = (ARoutine ? AItem.Caption : AItem.Code).toLower();
    if (!seen.contains(key)) {
      seen.insert(key);
      AOut.push_back(std::move(AItem));
    }
  };
  for (const TClassInfo *c = C; c; c = c->Parent) {
    // ClassType copies the parent's fields in front of the class's own, so only indexes past the
    // parent's count belong to this class.
    const size_t inherited = c->Parent ? c->Parent->Fields.size() : 0;
    // At class level (a type name or class reference) there is no instance, so fields and
    // properties are left out.
    if (!AClassLevel)
      for (size_t i = inherited; i < c->Fields.size(); ++i)
        add(TypedItem(c->Fields[i].Name, TCat::Variable, c->Fields[i].Type));
    for (const TPropertyDef &p : c->Properties)
      if (!AClassLevel)
        add(TypedItem(p.Name, TCat::Property, p.Type));
    for (const auto &m : c->Methods)
      for (const TRoutine *r : m.second)
        if (!AClassLevel || r->IsClassMethod || r->IsConstructor)
          add(RoutineItem(r), true);
    for (const TClassStatic &s : c->Statics)
      add(TypedItem(s.Name,
                    s.Kind == TClassStatic::StaticType    ? TypeCategory(s.Type)
                    : s.Kind == TClassStatic::StaticConst ? TCat::Const
                                                          : TCat::Variable,
                    s.Kind == TClassStatic::StaticType ? nullptr : s.Type));
  }
  if (!C->IsRecord)
    add(Item(QStringLiteral("ClassName"), TCat::Method, QStringLiteral("ClassName: String")));
}

void TChecker::SuggestVisible()
{
  std::vector<TPasSuggestion> &out = Env.Probe->Items;
  QSet<QString> seen;
  // A variable counts as a parameter when some enclosing routine context has the same nesting
  // level and a parameter of that name, compared case-insensitively.
  auto isParam = [&](const TSym *S) {
    for (TRoutineCtx *c = FCtx; c; c = c->Outer)
      if (c->Level == S->Level)
        return std::any_of(c->R->Params.begin(), c->R->Params.end(), [&](const TParamDef &p) {
          return p.Name.compare(S->Name, Qt::CaseInsensitive) == 0;
        });
    return false;
  };
  auto addMembers = [&](std::vector<TPasSuggestion> AMembers) {
    for (auto &m : AMembers)
      if (!seen.contains(m.Code.toLower())) {
        seen.insert(m.Code.toLower());
        out.push_back(std::move(m));
      }
  };
  // Scopes are walked innermost first, so an inner name hides an outer one through the shared seen
  // set.
  for (TScope *s = FScope; s; s = s->Parent) {
    // Members of a with-expression come before the scope's own names, matching how a name inside a
    // with block resolves.
    if (const TPasType *w = s->With.Type) {
      std::vector<TPasSuggestion> members;
      if (w->Class)
        ClassMembers(w->Class, w->Kind == TTypeKind::ClassRef, members);
      else
        for (const TFieldDef &f : w->Fields)
          members.push_back(TypedItem(f.Name, TCat::Variable, f.Type));
      addMembers(std::move(members));
    }
    if (s->Class) {
      std::vector<TPasSuggestion> members;
      ClassMembers(s->Class, false, members);
      addMembers(std::move(members));
    }
    std::vector<TSym *> syms = InDeclarationOrder(s->Names);
    // Exports of later units are appended first, so when two units export one name the last unit
    // in uses wins.
    for (auto u = s->Uses.rbegin(); u != s->Uses.rend(); ++u) { // the last unit in uses first
      const std::vector<TSym *> exported = InDeclarationOrder((*u)->Exports);
      syms.insert(syms.end(), exported.begin(), exported.end());
    }
    for (TSym *sym : syms) {
      const QString k = Key(sym->Name);
      if (seen.contains(k))
        continue;
      seen.insert(k);
      // All overloads of a routine name are listed, each with its own signature.
      if (sym->Kind == TSym::SymRoutines) {
        for (const TRoutine *r : sym->Routines)
          out.push_back(RoutineItem(r));
        continue;
      }
      TPasSymbol info = ToSymbol(sym);
      if (info.Category == TCat::Variable && isParam(sym))
        info.Category = TCat::Parameter;
      const bool typed = sym->Kind != TSym::SymType;
      out.push_back(typed ? TypedItem(sym->Name, info.Category, sym->Type)
                          : Item(sym->Name, info.Category, sym->Name));
    }
    for (auto u = s->Uses.rbegin(); u != s->Uses.rend(); ++u)
      if (!seen.contains(Key((*u)->Name))) {
        seen.insert(Key((*u)->Name));
        out.push_back(Item((*u)->Name, TCat::Unit, (*u)->Name));
      }
  }
  // Reserved words and special functions are appended after every scope, without checking seen.
  for (const char *w : ReservedWords)
    out.push_back(Item(QString::fromLatin1(w), TCat::ReservedWord, QString::fromLatin1(w)));
  for (const char *f : SpecialFunctions)
    out.push_back(Item(QString::fromLatin1(f), TCat::SpecialFunction, QString::fromLatin1(f)));
}

// Rebuilds a dotted name from a chain of names and member accesses, e.g. A.B.C gives "A.B.C"; any
// other node in the chain, such as a call, makes the whole result empty.
QString DottedName(const TAst *A)
{
  if (A->Kind == TAstKind::Name)
    return A->Name;
  if (A->Kind == TAstKind::Member && A->Kid(0)) {
    const QString base = DottedName(A->Kid(0));
    return base.isEmpty() ? QString() : base + u'.' + A->Name;
  }
  return {};
}

void TChecker::SuggestMembers(TAst *AObj)
{
  std::vector<TPasSuggestion> &out = Env.Probe->Items;
  // When the object names a unit, what follows the dot is that unit's exports rather than members
  // of a value.
  if (const TUnitScope *unit = QualifyingUnit(AObj)) {
    for (const TSym *s : InDeclarationOrder(unit->Exports)) {
      if (s->Kind == TSym::SymRoutines) {
        for (const TRoutine *r : s->Routines)
          out.push_back(RoutineItem(r));
      } else {
        const TPasSymbol info = ToSymbol(s);
        out.push_back(s->Kind == TSym::SymType ? Item(s->Name, info.Category, s->Name)
                                               : TypedItem(s->Name, info.Category, s->Type));
      }
    }
    return;
  }
  TRes base;
  // Names and member chains may resolve to a type; any other expression is checked as a value.
  if (AObj->Kind == TAstKind::Name || AObj->Kind == TAstKind::Member)
    base = Resolve(AObj);
  else {
    base.Kind = TRes::Value;
    base.E = Expr(AObj);
  }
  if (base.Kind == TRes::None)
    return;
  // A type before the dot allows class-level members, or the elements of an enum, e.g. TColor.
  // gives Red, Green, Blue.
  if (base.Kind == TRes::Type) {
    const TPasType *t = base.T;
    if (t->Kind == TTypeKind::Class || (t->Kind == TTypeKind::Record && t->Class))
      ClassMembers(t->Class, true, out);
    else if (t->Kind == TTypeKind::Enum)
      for (const QString &e : t->EnumNames)
        out.push_back(TypedItem(e, TCat::Element, t));
    return;
  }
  const TExpr *obj = ResToValue(std::move(base), AObj->Pos);
  const TPasType *t = obj ? obj->Type : nullptr;
  if (!t)
    return;
  switch (t->Kind) {
  case TTypeKind::Class:
  // A class reference value allows only class-level members, like a type name.
  case TTypeKind::ClassRef: ClassMembers(t->Class, t->Kind == TTypeKind::ClassRef, out); break;
  case TTypeKind::Record:
    if (t->Class)
      ClassMembers(t->Class, false, out);
    else
      for (const TFieldDef &f : t->Fields)
        out.push_back(TypedItem(f.Name, TCat::Variable, f.Type));
    break;
  case TTypeKind::Array:
  case TTypeKind::DynArray:
    for (const char *m : ArrayMethods)
      out.push_back(Item(QString::fromLatin1(m), TCat::Method, QString::fromLatin1(m)));
    break;
  case TTypeKind::Str:
    for (const char *m : {"Contains", "EndsWith", "IndexOf", "IsEmpty", "LastIndexOf", "PadLeft", "PadRight",
                          "Replace", "Split", "StartsWith", "Substring", "ToDouble", "ToInteger", "ToLower",
                          "ToUpper", "Trim", "TrimLeft", "TrimRight"})
      out.push_back(Item(QString::fromLatin1(m), TCat::Method, QString::fromLatin1(m)));
    break;
  case TTypeKind::Int:
    for (const char *m : {"ToHexString", "ToString"})
      out.push_back(Item(QString::fromLatin1(m), TCat::Method, QString::fromLatin1(m)));
    break;
  case TTypeKind::Float:
    out.push_back(Item(QStringLiteral("ToString"), TCat::Method, QStringLiteral("ToString")));
    break;
  default: break;
  }
}

} // namespace PasCheckerImpl
