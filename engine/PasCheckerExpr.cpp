/*
 * Turns parsed expression nodes into typed TExpr nodes for the Pascal checker. Expr dispatches on
 * the node kind: literals become constants, names and calls try builtins and special members
 * before general resolution, and unary, binary, bracket and `in` forms each get their own helper.
 * BinaryExpr first tries operator methods on record operands, then picks a built-in operand kind
 * from the two types. Results whose operands are all constants are folded by evaluating them at
 * check time through Fold. Conversion and CallConversion share the FInConversion flag, which stops
 * user conversions from being searched while one is already being costed or called.
 */
#include "engine/PasCheckerImpl.h"

#include <algorithm>

namespace PasCheckerImpl {

TExpr *TChecker::Fold(TExpr *AE)
{
  // Evaluates the node in the Scratch context; when the evaluation throws a script exception, the
  // first field of the thrown object is used as the error text and the node is left unfolded.
  try {
    TValue v;
    AE->Eval(Scratch, v);
    return PasNodes::Const(P, AE->Pos, AE->Type, v);
  } catch (const TScriptThrow &t) {
    auto *inst = t.Obj.As<TInstance>();
    Error(AE->Pos,
          inst && !inst->Fields().empty() ? inst->Fields()[0].S : QStringLiteral("Invalid constant expression"));
    return AE;
  }
}

// Unlike Fold, this reports nothing when evaluation throws; the call is simply kept for run time.
TExpr *TChecker::FoldCall(TExpr *ACall)
{
  try {
    TValue v;
    ACall->Eval(Scratch, v);
    return PasNodes::Const(P, ACall->Pos, ACall->Type, v);
  } catch (const TScriptThrow &) {
    return ACall;
  }
}

TExpr *TChecker::Expr(TAst *A, TPasType *AExpect)
{
  Deeper(A->Pos);
  // A node that was checked earlier and set aside is returned once from the cache, and the cache
  // is then cleared.
  if (A == FDeclined.first) {
    TExpr *e = FDeclined.second;
    FDeclined = {};
    return e;
  }
  switch (A->Kind) {
  case TAstKind::IntLit: return ConstOf(FInt, A->Pos, A->Int);
  case TAstKind::FloatLit: {
    TValue v;
    v.F = A->Float;
    return PasNodes::Const(P, A->Pos, FFloat, v);
  }
  case TAstKind::StrLit: {
    TValue v;
    v.S = A->Str();
    // A one-letter literal becomes a Char only when a Char is expected, so 'a' assigned to a Char
    // variable is a character, while 'a' alone is a string.
    return PasNodes::Const(
        P, A->Pos, A->Str().size() == 1 && AExpect && AExpect->Kind == TTypeKind::Char ? FChar : FStr, v);
  }
  case TAstKind::BoolLit: return ConstOf(FBool, A->Pos, A->Int);
  case TAstKind::NilLit: return PasNodes::Const(P, A->Pos, FNil, TValue{});
  case TAstKind::Name:
  case TAstKind::Member: {
    // When a procedural type is expected, a routine name is turned into a routine value whose
    // overload is chosen by AExpect.
    if (AExpect && AExpect->Kind == TTypeKind::Proc && (A->Kind == TAstKind::Member || Declared(A->Name))) {
      TRes r = Resolve(A);
      if (r.Kind == TRes::Routines)
        if (TExpr *v = RoutineValue(TRes(r), AExpect, A->Pos))
          return v;
      return ResToValue(std::move(r), A->Pos);
    }
    if (A->Kind == TAstKind::Name) {
      bool handled = false;
      // An undeclared plain name may be a parameterless builtin; Builtin sets handled when it
      // recognizes the name.
      if (!Declared(A->Name)) {
        TExpr *b = Builtin(A->Name, nullptr, A->Pos, handled);
        if (handled)
          return b;
      }
    }
    return ResToValue(Resolve(A), A->Pos);
  }
  case TAstKind::Call: {
    TAst *callee = A->Kid(0);
    if (callee->Kind == TAstKind::Name) {
      bool handled = false;
      TClassInfo *member = nullptr;
      TScope *with = nullptr;
      TSym *s = Find(callee->Name, &member, &with);
      const bool copy = callee->Name.compare(QLatin1String("Copy"), Qt::CaseInsensitive) == 0;
      const bool formatted = A->Kids.size() > 1 && A->Kid(1)->Kind == TAstKind::Formatted;
      // Builtins are tried when the name resolves to nothing, and also for Copy or a Formatted
      // first argument, even when user routines share that name.
      if ((!s && !member && !with) || ((copy || formatted) && s && s->Kind == TSym::SymRoutines)) {
        TExpr *b = Builtin(callee->Name, A, A->Pos, handled);
        if (handled)
          return b;
      }
    }
    // A class-level InheritsFrom is built in, but InheritsFrom returns nullptr so that normal
    // resolution runs when the class declares its own method of that name.
    if (callee->Kind == TAstKind::Member &&
        callee->Name.compare(QLatin1String("InheritsFrom"), Qt::CaseInsensitive) == 0)
      if (TExpr *e = InheritsFrom(callee, A))
        return e;
    // For a member call, arrays try their built-in methods first; class references look up class
    // members, and objects and records that have a class look up instance members.
    if (callee->Kind == TAstKind::Member && !QualifyingUnit(callee->Kid(0))) {
      TRes obj = Resolve(callee->Kid(0));
      if (obj.Kind == TRes::Value || obj.Kind == TRes::Routines || obj.Kind == TRes::Property) {
        TExpr *o = ResToValue(std::move(obj), callee->Kid(0)->Pos);
        if (o->Type->Kind == TTypeKind::DynArray || o->Type->Kind == TTypeKind::Array) {
          bool handled = false;
          TExpr *r = ArrayMethod(o, callee->Name, A, A->Pos, handled);
          if (handled)
            return r;
        }
        TRes m;
        if (o->Type->Kind == TTypeKind::ClassRef) {
          m = MemberOf(o, o->Type->Class, callee->Name, callee->Pos, true);
        } else if (o->Type->Kind == TTypeKind::Class || o->Type->Kind == TTypeKind::Interface ||
                   (o->Type->Kind == TTypeKind::Record && o->Type->Class)) {
          m = MemberOf(o, o->Type->Class, callee->Name, callee->Pos, false);
        } else if (o->Type->IsString() &&
                   callee->Name.compare(QLatin1String("Length"), Qt::CaseInsensitive) == 0) {
          // s.Length() on a string becomes the Length builtin.
          return PasNodes::Builtin(P, A->Pos, FInt, TBuiltin::Length, {o}, o->Type);
        } else if (TExpr *h = SimpleHelper(o, callee->Name, A, A->Pos)) {
          return h;
        } else {
          // Reached when no helper matched the member name for this type.
          Error(callee->Pos, QStringLiteral("There is no accessible member with name \"%1\" for type %2")
                                 .arg(callee->Name, TypeName(o->Type)));
          return Bad(A->Pos);
        }
        return CallRes(std::move(m), A, A->Pos);
      }
    }
    if (callee->Kind == TAstKind::Inherited)
      return CallRes(Resolve(callee), A, A->Pos);
    TRes r = Resolve(callee);
    return CallRes(std::move(r), A, A->Pos);
  }
  case TAstKind::Inherited: {
    TRes r = Resolve(A);
    if (A->Name.isEmpty() && !A->Has(AstParens) && r.Kind == TRes::Routines && !r.Rs.empty() && FCtx) {
      // a bare "inherited" passes the current method's own arguments
      TRoutineCtx *c = FCtx;
      // Walks out through nested routines to the method that owns Self, so that its parameters are
      // the ones forwarded.
      while (c && !c->SelfSym)
        c = c->Outer;
      std::vector<TExpr *> args;
      for (const TParamDef &p : c->R->Params) {
        // Parameters are found again by name in the current scope, and only those that resolve to
        // variables are passed.
        TSym *s = Find(p.Name);
        if (s && s->Kind == TSym::SymVar)
          args.push_back(VarExpr(s, A->Pos));
      }
      return CallRoutines(r.Rs, r.Name, r.E, false, nullptr, nullptr, args, A->Pos);
    }
    return CallRes(std::move(r), A, A->Pos);
  }
  case TAstKind::Index: {
    TRes base = Resolve(A->Kid(0));
    std::vector<TAst *> idx;
    for (size_t i = 1; i < A->Kids.size(); ++i)
      idx.push_back(A->Kid(i));
    // An indexed property takes all the indexes at once, so p[i, j] becomes a single property
    // read.
    if (base.Kind == TRes::Property && !base.Prop->Index.empty())
      return PropertyRead(base.E, base.Prop, idx, A->Pos);
    TExpr *e = ResToValue(std::move(base), A->Kid(0)->Pos);
    // Indexing an object or a record with a class goes through the default property.
    if (e->Type->Kind == TTypeKind::Class || e->Type->Kind == TTypeKind::Interface ||
        (e->Type->Kind == TTypeKind::Record && e->Type->Class)) {
      if (TPropertyDef *d = DefaultProperty(e->Type->Class))
        return PropertyRead(e, d, idx, A->Pos);
      Error(A->Pos, QStringLiteral("Class \"%1\" has no default property").arg(e->Type->Class->Name));
      return Bad(A->Pos);
    }
    // Each remaining index is applied in turn, so a[i, j] on an array of arrays indexes twice; a
    // static array passes its lower bound so that indexes are taken relative to Low.
    for (TAst *i : idx) {
      if (e->Type->Kind == TTypeKind::DynArray || e->Type->Kind == TTypeKind::Array) {
        TExpr *ix = IndexExpr(i, e->Type);
        e = PasNodes::Index(P, i->Pos, e->Type->Elem, e, ix,
                            e->Type->Kind == TTypeKind::Array ? e->Type->Low : 0);
      } else if (e->Type->IsString()) {
        e = PasNodes::StrIndex(P, i->Pos, FChar, e, Convert(OrdinalExpr(i), FInt, i->Pos));
      } else if (e->Type->Kind == TTypeKind::Variant) {
        Error(A->Pos, QStringLiteral("Cannot index a Variant"));
        return Bad(A->Pos);
      } else {
        Error(A->Pos, QStringLiteral("Array type expected"));
        return Bad(A->Pos);
      }
    }
    return e;
  }
  case TAstKind::AnonRoutine: return AnonMethod(A, AExpect);
  case TAstKind::RecordLit: {
    // A record literal has no type of its own and needs the expected record type.
    if (!AExpect || AExpect->Kind != TTypeKind::Record) {
      Error(A->Pos, QStringLiteral("Record type expected"));
      return Bad(A->Pos);
    }
    std::vector<std::pair<int, TExpr *>> fields;
    for (qsizetype i = 0; i < A->Names.size(); ++i) {
      TAst *v = A->Kid(size_t(i));
      int f = -1;
      // Field names are compared without regard to case; an unknown name is reported and that
      // field is skipped.
      for (size_t k = 0; k < AExpect->Fields.size(); ++k)
        if (AExpect->Fields[k].Name.compare(A->Names.at(i), Qt::CaseInsensitive) == 0)
          f = int(k);
      if (f < 0) {
        Error(v->Pos, QStringLiteral("There is no accessible member with name \"%1\" for type %2")
                          .arg(A->Names.at(i), TypeName(AExpect)));
        continue;
      }
      TPasType *ft = AExpect->Fields[size_t(f)].Type;
      // FieldSlot maps the field's position to its storage slot, and the value is converted to the
      // field's type.
      fields.emplace_back(FieldSlot(AExpect->Fields, size_t(f)), Convert(Expr(v, ft), ft, v->Pos));
    }
    return PasNodes::RecordLit(P, A->Pos, AExpect, std::move(fields));
  }
  case TAstKind::Unary: {
    if (A->Op == u"@") {
      // @ only marks a routine being taken as a procedural value, so the operand is checked
      // against the expected procedural type.
      if (!AExpect || AExpect->Kind != TTypeKind::Proc) {
        Error(A->Pos, QStringLiteral("\"@\" is allowed only for routines assigned to procedural types"));
        return Bad(A->Pos);
      }
      return Expr(A->Kid(0), AExpect);
    }
    TExpr *e = CallOnUse(Expr(A->Kid(0)), A->Kid(0)->Pos);
    // Record operands try an operator method first: not maps to LogicalNot, + to Positive and - to
    // Negative.
    if (e->Type->Kind == TTypeKind::Record)
      if (TExpr *r = OperatorCall(A->Op == u"not"  ? QStringLiteral("LogicalNot")
                                  : A->Op == u"+" ? QStringLiteral("Positive")
                                                  : QStringLiteral("Negative"),
                                  {e}, A->Pos))
        return r;
    if (A->Op == u"not") {
      // not accepts Boolean or Integer; a Variant is first converted to Boolean.
      if (e->Type->Kind == TTypeKind::Variant)
        e = PasNodes::FromVariant(P, e, FBool);
      if (e->Type->Kind != TTypeKind::Bool && e->Type->Kind != TTypeKind::Int) {
        Error(A->Pos, QStringLiteral("Boolean or Integer expected"));
        return e;
      }
      TExpr *r = PasNodes::Not(P, A->Pos, e);
      return e->IsConst() ? Fold(r) : r;
    }
    // A Variant operand of unary + or - is converted to Float.
    if (e->Type->Kind == TTypeKind::Variant)
      e = PasNodes::FromVariant(P, e, FFloat);
    if (!e->Type->IsNumeric()) {
      Error(A->Pos, QStringLiteral("Numeric expected"));
      return e;
    }
    // Unary plus leaves the operand unchanged.
    if (A->Op == u"+")
      return e;
    TExpr *r = PasNodes::Neg(P, A->Pos, e);
    // A constant operand is folded, so -5 becomes a single constant.
    return e->IsConst() ? Fold(r) : r;
  }
  case TAstKind::Binary: return BinaryExpr(A, AExpect);
  case TAstKind::Bracket: return BracketExpr(A, AExpect);
  default: Error(A->Pos, QStringLiteral("Expression expected")); return Bad(A->Pos);
  }
}

TExpr *TChecker::InheritsFrom(TAst *ACallee, TAst *ACall)
{
  TRes obj = Resolve(ACallee->Kid(0));
  TExpr *ref = nullptr;
  // The receiver may be a class type name or a class or class-reference value; anything else
  // returns nullptr so that the normal call path handles it.
  if (obj.Kind == TRes::Type && obj.T->Kind == TTypeKind::Class)
    ref = PasNodes::ClassRef(P, ACallee->Pos, obj.T->Class);
  else if (obj.Kind == TRes::Value &&
           (obj.E->Type->Kind == TTypeKind::Class || obj.E->Type->Kind == TTypeKind::ClassRef))
    ref = obj.E;
  if (!ref || !FindMethods(ref->Type->Class, ACallee->Name).empty())
    return nullptr;
  std::vector<TAst *> args = CallArgs(ACall);
  if (args.size() != 1) {
    Error(ACall->Pos, QStringLiteral("InheritsFrom expects one argument"));
    return Bad(ACall->Pos);
  }
  TExpr *base = Expr(args[0]);
  // The argument must be a class reference, as in Obj.InheritsFrom(TBase).
  if (base->Type->Kind != TTypeKind::ClassRef) {
    Error(args[0]->Pos, QStringLiteral("Class reference expected"));
    return Bad(ACall->Pos);
  }
  return PasNodes::ClassOp(P, ACall->Pos, FBool, TClassOp::InheritsFrom, ref, base);
}

TExpr *TChecker::SetMember(TExpr *AE)
{
  // Characters are stored as their ordinals, so every set member built here is an integer.
  if (AE->Type->Kind == TTypeKind::Char)
    return PasNodes::Builtin(P, AE->Pos, FInt, TBuiltin::Ord, {AE}, AE->Type);
  return AE;
}

TExpr *TChecker::SetLiteral(TAst *A, TPasType *AType)
{
  std::vector<std::pair<TExpr *, TExpr *>> items;
  bool constant = true;
  // Each item is converted to the set's element type, and the literal stays constant only while
  // every item is constant.
  auto member = [&](TAst *AItem) {
    TExpr *e = Convert(Expr(AItem, AType->Elem), AType->Elem, AItem->Pos);
    constant = constant && e->IsConst();
    return SetMember(e);
  };
  for (auto &k : A->Kids) {
    if (k->Kind == TAstKind::Range)
      items.emplace_back(member(k->Kid(0)), member(k->Kid(1)));
    else
      items.emplace_back(member(k.get()), nullptr);
  }
  TExpr *e = PasNodes::SetLit(P, A->Pos, AType, std::move(items));
  // A fully constant literal such as ['a'..'z'] is folded into a single constant.
  return constant ? Fold(e) : e;
}

TExpr *TChecker::BracketExpr(TAst *A, TPasType *AExpect)
{
  // An expected set type makes the brackets a set literal; otherwise they form an array literal.
  if (AExpect && AExpect->Kind == TTypeKind::Set)
    return SetLiteral(A, AExpect);
  TPasType *type = AExpect;
  // The expected type is kept only when it is an array, a dynamic array or a Variant.
  if (type && type->Kind != TTypeKind::DynArray && type->Kind != TTypeKind::Array &&
      type->Kind != TTypeKind::Variant)
    type = nullptr;
  std::vector<TExpr *> items;
  for (auto &k : A->Kids) {
    if (k->Kind == TAstKind::Range) {
      // Ranges are reported and skipped here, because only set literals and `in` tests take them.
      Error(k->Pos, QStringLiteral("Ranges are allowed only in set tests"));
      continue;
    }
    items.push_back(Expr(k.get(), type && type->Elem ? type->Elem : nullptr));
  }
  if (!type || type->Kind == TTypeKind::Variant) {
    if (items.empty()) {
      Error(A->Pos, QStringLiteral("Cannot infer the type of an empty array"));
      return Bad(A->Pos);
    }
    // Without a usable expected type, the element type starts from the first item and widens Int
    // to Float and Char to String, so [1, 2.5] is a dynamic array of Float.
    TPasType *elem = items[0]->Type;
    for (TExpr *e : items)
      if (e->Type->Kind == TTypeKind::Float && elem->Kind == TTypeKind::Int)
        elem = FFloat;
      else if (e->Type->Kind == TTypeKind::Str && elem->Kind == TTypeKind::Char)
        elem = FStr;
    type = DynArrayOf(elem);
  }
  // A static array needs an exact count; for array[1..3] given two items the message is "3
  // elements expected, found 2".
  if (type->Kind == TTypeKind::Array && int64_t(items.size()) != type->High - type->Low + 1)
    Error(A->Pos,
          QStringLiteral("%1 elements expected, found %2").arg(type->High - type->Low + 1).arg(items.size()));
  for (size_t i = 0; i < items.size(); ++i)
    items[i] = Convert(items[i], type->Elem, A->Kid(i)->Pos);
  return PasNodes::ArrayLit(P, A->Pos, type, std::move(items));
}

TExpr *TChecker::InExpr(TAst *A)
{
  // The existing comment's rule: checking the left side with Char expected makes a one-letter
  // literal a character.
  TExpr *v = Expr(A->Kid(0), FChar); // 'c' in s: a one-letter literal is a character
  TAst *set = A->Kid(1);
  if (set->Kind != TAstKind::Bracket) {
    TExpr *arr = Expr(set);
    // A set on the right becomes a set membership test with the left side converted to the element
    // type.
    if (arr->Type->Kind == TTypeKind::Set) {
      v = Convert(v, arr->Type->Elem, A->Kid(0)->Pos);
      return PasNodes::SetIn(P, A->Pos, FBool, SetMember(v), arr);
    }
    // An array on the right becomes ArrIndexOf(arr, v) >= 0.
    if (arr->Type->Kind == TTypeKind::DynArray || arr->Type->Kind == TTypeKind::Array) {
      v = Convert(v, arr->Type->Elem, A->Kid(0)->Pos);
      TExpr *idx = PasNodes::Builtin(P, A->Pos, FInt, TBuiltin::ArrIndexOf, {arr, v}, arr->Type);
      return PasNodes::Binary(P, A->Pos, FBool, TBinOp::Ge, TOperand::Int, idx, ConstOf(FInt, A->Pos, 0));
    }
    Error(set->Pos, QStringLiteral("Set or array expected"));
    // After the error, a constant False is returned so that checking can continue.
    return ConstOf(FBool, A->Pos, 0);
  }
  // With a bracket list on the right, a Variant left side is compared as a string.
  if (v->Type->Kind == TTypeKind::Variant)
    v = PasNodes::FromVariant(P, v, FStr);
  const bool str = v->Type->IsString();
  if (!str && !v->Type->IsOrdinal())
    Error(A->Kid(0)->Pos, QStringLiteral("Ordinal or string expected"));
  // Strings compare as strings and ordinals as integers; each bound is converted to that type.
  TPasType *et = str ? FStr : v->Type;
  std::vector<std::pair<TExpr *, TExpr *>> ranges;
  for (auto &k : set->Kids) {
    if (k->Kind == TAstKind::Range)
      ranges.emplace_back(Convert(Expr(k->Kid(0), et), et, k->Pos), Convert(Expr(k->Kid(1), et), et, k->Pos));
    else
      ranges.emplace_back(Convert(Expr(k.get(), et), et, k->Pos), nullptr);
  }
  return PasNodes::InSet(P, A->Pos, FBool, str ? TOperand::Str : TOperand::Int, v, std::move(ranges));
}

TPasType *TChecker::LiteralSetType(TAst *A, TPasType *AExpect)
{
  if (A->Kind != TAstKind::Bracket)
    return nullptr;
  // An expected set type wins; otherwise only a bracket list that contains a range is taken as a
  // set.
  if (AExpect && AExpect->Kind == TTypeKind::Set)
    return AExpect;
  TAst *range = nullptr;
  // The last range in the list decides the element type.
  for (auto &k : A->Kids)
    if (k->Kind == TAstKind::Range)
      range = k.get();
  if (!range)
    return nullptr;
  // "['a'..'f'] - x": a range makes the literal a set of its bounds' type
  TPasType *elem = Expr(range->Kid(0))->Type;
  // Only Char or enumeration bounds make a set type; any other bound leaves the literal untyped
  // here.
  if (elem->Kind != TTypeKind::Char && elem->Kind != TTypeKind::Enum)
    return nullptr;
  TPasType *t = NewType(TTypeKind::Set);
  t->Elem = elem;
  return t;
}

TExpr *TChecker::OperatorCall(const QString &AOp, std::vector<TExpr *> AArgs, const TSourcePos &APos)
{
  const QString name = OperatorName(AOp);
  std::vector<TRoutine *> rs;
  // Operator methods are gathered from the class of each record operand, with duplicates removed,
  // so a method reachable from both sides is offered once.
  for (TExpr *a : AArgs)
    if (a->Type->Kind == TTypeKind::Record && a->Type->Class)
      for (TRoutine *r : FindMethods(a->Type->Class, name))
        if (std::find(rs.begin(), rs.end(), r) == rs.end())
          rs.push_back(r);
  // nullptr tells the caller to fall back to the built-in operators.
  if (rs.empty())
    return nullptr;
  return CallRoutines(rs, name, nullptr, false, nullptr, nullptr, std::move(AArgs), APos);
}

TRoutine *TChecker::Conversion(TExpr *AE, TPasType *ATo, bool AExplicit)
{
  // While a conversion is being costed or called, no further user conversion is searched, which
  // keeps the lookup from recursing.
  if (FInConversion || !AE->Type)
    return nullptr;
  TRoutine *found = nullptr;
  auto look = [&](TPasType *AOwner, const QString &AName) {
    if (found || AOwner->Kind != TTypeKind::Record || !AOwner->Class)
      return;
    for (TRoutine *r : FindMethods(AOwner->Class, OperatorName(AName)))
      if (r->Params.size() == 1 && r->Result && SameType(r->Result, ATo) && !found) {
        FInConversion = true;
        const bool fits = Cost(AE, r->Params[0].Type) >= 0;
        FInConversion = false;
        if (fits)
          found = r;
      }
  };
  // Explicit casts try Explicit before Implicit; each name is looked up on the target type and
  // then on the source type, and the first match wins.
  for (const QString &name : AExplicit ? QStringList{QStringLiteral("Explicit"), QStringLiteral("Implicit")}
                                       : QStringList{QStringLiteral("Implicit")}) {
    look(ATo, name);
    look(AE->Type, name);
  }
  return found;
}

TExpr *TChecker::CallConversion(TRoutine *AR, TExpr *AE, const TSourcePos &APos)
{
  // With the flag set, Conversion returns nullptr, so this call cannot chain another user
  // conversion.
  FInConversion = true;
  TExpr *e = CallRoutines({AR}, AR->Name, nullptr, false, nullptr, nullptr, {AE}, APos);
  FInConversion = false;
  return e;
}

TExpr *TChecker::BinaryExpr(TAst *A, TPasType *AExpect)
{
  const QString &op = A->Op;
  if (op == u"in")
    return InExpr(A);
  if (op == u"is" || op == u"as") {
    TExpr *obj = Expr(A->Kid(0));
    TSym *ts = A->Kid(1)->Kind == TAstKind::Name ? Find(A->Kid(1)->Name) : nullptr;
    if (ts && ts->Kind == TSym::SymType)
      if (TExpr *e = InterfaceCast(obj, ts->Type, op == u"is", A->Pos))
        return e;
    // When InterfaceCast does not handle the target, the right side must name a class type.
    if (!ts || ts->Kind != TSym::SymType || ts->Type->Kind != TTypeKind::Class) {
      Error(A->Kid(1)->Pos, QStringLiteral("Class type expected"));
      return Bad(A->Pos);
    }
    // A Variant left side is converted to the root object class before the test.
    if (obj->Type->Kind == TTypeKind::Variant)
      obj = PasNodes::FromVariant(P, obj, P.ObjectClass->Type);
    if (obj->Type->Kind != TTypeKind::Class && obj->Type->Kind != TTypeKind::Nil) {
      Error(A->Kid(0)->Pos, QStringLiteral("Object expected"));
      return Bad(A->Pos);
    }
    if (op == u"is")
      return PasNodes::Is(P, A->Pos, FBool, obj, ts->Type->Class);
    return PasNodes::As(P, A->Pos, ts->Type, obj, ts->Type->Class);
  }
  TExpr *l = nullptr, *r = nullptr;
  // These operators can act on sets, so a bracket operand is checked to see whether it is a set
  // literal.
  const bool setOp =
      op == u"+" || op == u"-" || op == u"*" || op == u"=" || op == u"<>" || op == u"<=" || op == u">=";
  // The expected type is passed down only for + - *, whose result has the operands' type.
  TPasType *expect = op == u"+" || op == u"-" || op == u"*" ? AExpect : nullptr;
  TPasType *set = nullptr;
  if (setOp && !(set = LiteralSetType(A->Kid(0), expect)))
    set = LiteralSetType(A->Kid(1), expect);
  if (set) {
    l = Expr(A->Kid(0), set);
    r = Expr(A->Kid(1), set);
  } else if (A->Kid(0)->Kind == TAstKind::Bracket && A->Kid(1)->Kind != TAstKind::Bracket) {
    r = Expr(A->Kid(1)); // "[a] + s": the set literal takes the other side's type
    l = Expr(A->Kid(0), r->Type);
  } else {
    l = Expr(A->Kid(0));
    // Otherwise the left side is checked first and gives the right side its expected type.
    r = Expr(A->Kid(1), l->Type);
  }
  static const QHash<QString, TBinOp> ops = {
      {QStringLiteral("+"), TBinOp::Add},      {QStringLiteral("-"), TBinOp::Sub},
      {QStringLiteral("*"), TBinOp::Mul},      {QStringLiteral("/"), TBinOp::Div},
      {QStringLiteral("div"), TBinOp::IntDiv}, {QStringLiteral("mod"), TBinOp::Mod},
      {QStringLiteral("and"), TBinOp::And},    {QStringLiteral("or"), TBinOp::Or},
      {QStringLiteral("xor"), TBinOp::Xor},    {QStringLiteral("shl"), TBinOp::Shl},
      {QStringLiteral("shr"), TBinOp::Shr},    {QStringLiteral("="), TBinOp::Eq},
      {QStringLiteral("<>"), TBinOp::Ne},      {QStringLiteral("<"), TBinOp::Lt},
      {QStringLiteral(">"), TBinOp::Gt},       {QStringLiteral("<="), TBinOp::Le},
      {QStringLiteral(">="), TBinOp::Ge}};
  const TBinOp o = ops.value(op);
  // Relies on Eq through Ge following every arithmetic and logical operator in TBinOp.
  const bool cmp = o >= TBinOp::Eq;
  // A side is left as it is when the other side is procedural or nil, so a routine value compared
  // with nil or with another routine does not go through CallOnUse.
  if (r->Type->Kind != TTypeKind::Proc && r->Type->Kind != TTypeKind::Nil)
    l = CallOnUse(l, A->Kid(0)->Pos);
  if (l->Type->Kind != TTypeKind::Proc && l->Type->Kind != TTypeKind::Nil)
    r = CallOnUse(r, A->Kid(1)->Pos);
  const TTypeKind lk = l->Type->Kind, rk = r->Type->Kind;
  // Record operands try operator methods named after the operator, such as Add for +, and fall
  // through to the built-in cases when none exists.
  if (lk == TTypeKind::Record || rk == TTypeKind::Record) {
    static const QHash<QString, QString> names = {
        {QStringLiteral("+"), QStringLiteral("Add")},         {QStringLiteral("-"), QStringLiteral("Subtract")},
        {QStringLiteral("*"), QStringLiteral("Multiply")},    {QStringLiteral("/"), QStringLiteral("Divide")},
        {QStringLiteral("div"), QStringLiteral("IntDivide")}, {QStringLiteral("mod"), QStringLiteral("Modulus")},
        {QStringLiteral("and"), QStringLiteral("LogicalAnd")}, {QStringLiteral("or"), QStringLiteral("LogicalOr")},
        {QStringLiteral("xor"), QStringLiteral("LogicalXor")}, {QStringLiteral("shl"), QStringLiteral("LeftShift")},
        {QStringLiteral("shr"), QStringLiteral("RightShift")}, {QStringLiteral("="), QStringLiteral("Equal")},
        {QStringLiteral("<>"), QStringLiteral("NotEqual")},   {QStringLiteral("<"), QStringLiteral("LessThan")},
        {QStringLiteral(">"), QStringLiteral("GreaterThan")}, {QStringLiteral("<="), QStringLiteral("LessThanOrEqual")},
        {QStringLiteral(">="), QStringLiteral("GreaterThanOrEqual")}};
    if (TExpr *e = OperatorCall(names.value(op), {l, r}, A->Pos))
      return e;
  }
  auto bad = [&]() {
    Error(A->Pos, QStringLiteral("Operator \"%1\" cannot be applied to \"%2\" and \"%3\"")
                      .arg(op, TypeName(l->Type), TypeName(r->Type)));
    return Bad(A->Pos);
  };
  TExpr *result = nullptr;
  if (lk == TTypeKind::Set || rk == TTypeKind::Set) {
    // Sets allow only + - * and the = <> <= >= comparisons, and both sides must have the same set
    // type.
    if (!SameType(l->Type, r->Type) || o == TBinOp::Lt || o == TBinOp::Gt ||
        (!cmp && o != TBinOp::Add && o != TBinOp::Sub && o != TBinOp::Mul))
      return bad();
    result = PasNodes::SetOp(P, A->Pos, cmp ? FBool : l->Type, o, l, r);
  } else if (lk == TTypeKind::Variant || rk == TTypeKind::Variant) {
    // If either side is a Variant, the other side is converted to Variant and the operation
    // happens at run time.
    if (lk != TTypeKind::Variant)
      l = Convert(l, FVariant, A->Pos);
    if (rk != TTypeKind::Variant)
      r = Convert(r, FVariant, A->Pos);
    result = PasNodes::Binary(P, A->Pos, cmp ? FBool : FVariant, o, TOperand::Variant, l, r);
  } else if (l->Type->IsString() && r->Type->IsString()) {
    // Strings allow concatenation with + and comparisons only.
    if (!cmp && o != TBinOp::Add)
      return bad();
    result = PasNodes::Binary(P, A->Pos, cmp ? FBool : FStr, o, TOperand::Str, l, r);
  } else if (lk == TTypeKind::Bool && rk == TTypeKind::Bool) {
    // Booleans allow and, or, xor and comparisons.
    if (!cmp && o != TBinOp::And && o != TBinOp::Or && o != TBinOp::Xor)
      return bad();
    result = PasNodes::Binary(P, A->Pos, FBool, o, TOperand::Bool, l, r);
  } else if ((lk == TTypeKind::Int && rk == TTypeKind::Int) ||
             (lk == TTypeKind::Enum && SameType(l->Type, r->Type) && cmp)) {
    // / on integers always gives a Float, so 7 / 2 yields 3.5, while div stays an integer.
    if (o == TBinOp::Div) {
      l = Convert(l, FFloat, A->Pos);
      r = Convert(r, FFloat, A->Pos);
      result = PasNodes::Binary(P, A->Pos, FFloat, o, TOperand::Float, l, r);
    } else {
      result = PasNodes::Binary(P, A->Pos, cmp ? FBool : FInt, o, TOperand::Int, l, r);
    }
  } else if (l->Type->IsNumeric() && r->Type->IsNumeric()) {
    // Mixed Integer and Float operands are both converted to Float; div, mod, and the logical and
    // shift operators are rejected.
    if (o != TBinOp::Add && o != TBinOp::Sub && o != TBinOp::Mul && o != TBinOp::Div && !cmp)
      return bad();
    l = Convert(l, FFloat, A->Pos);
    r = Convert(r, FFloat, A->Pos);
    result = PasNodes::Binary(P, A->Pos, cmp ? FBool : FFloat, o, TOperand::Float, l, r);
  } else if ((o == TBinOp::Eq || o == TBinOp::Ne) &&
             (lk == TTypeKind::ClassRef || rk == TTypeKind::ClassRef) &&
             (lk == TTypeKind::ClassRef || lk == TTypeKind::Nil) &&
             (rk == TTypeKind::ClassRef || rk == TTypeKind::Nil)) {
    result =
        PasNodes::Binary(P, A->Pos, FBool, o, TOperand::Int, l, r); // class references compare as integers
  } else if ((o == TBinOp::Eq || o == TBinOp::Ne) &&
             (lk == TTypeKind::Interface || rk == TTypeKind::Interface) &&
             (lk == TTypeKind::Interface || lk == TTypeKind::Class || lk == TTypeKind::Nil) &&
             (rk == TTypeKind::Interface || rk == TTypeKind::Class || rk == TTypeKind::Nil)) {
    // the same object taken as an interface twice gives two references: compare the objects
    result = PasNodes::Binary(P, A->Pos, FBool, o, TOperand::Ref, IntfObject(l), IntfObject(r));
  } else if ((o == TBinOp::Eq || o == TBinOp::Ne) &&
             (lk == TTypeKind::Class || lk == TTypeKind::Nil || lk == TTypeKind::DynArray ||
              lk == TTypeKind::ClassRef || lk == TTypeKind::Proc) &&
             (rk == TTypeKind::Class || rk == TTypeKind::Nil || rk == TTypeKind::DynArray ||
              rk == TTypeKind::ClassRef || rk == TTypeKind::Proc)) {
    // Objects, dynamic arrays, class references and procedural values are compared by reference
    // for = and <> only.
    result = PasNodes::Binary(P, A->Pos, FBool, o, TOperand::Ref, l, r);
  } else {
    return bad();
  }
  // Two constants fold into one, for example 2 * 3 becomes 6; a nil left side is never folded.
  if (l->IsConst() && r->IsConst() && lk != TTypeKind::Nil)
    return Fold(result);
  return result;
}

} // namespace PasCheckerImpl
