/*
 * Resolves names and member accesses to a TRes (value, type, routine set or property), turns a
 * TRes into an expression or call, chooses among overloads and reads or writes properties. Resolve
 * handles names, dotted chains and "inherited". It passes class members to MemberOf and members of
 * other values to ValueMember. ResToValue and CallRes then consume the TRes, and every routine
 * call ends in CallRoutines, which scores each candidate by argument cost. Several steps walk FCtx
 * outward to the nearest routine context that has a Self symbol, so that member names used without
 * "Self." still get an object.
 */
#include "engine/PasCheckerImpl.h"

#include <algorithm>

namespace PasCheckerImpl {

// True when a static array argument meets a dynamic-array parameter that is not "array of const"
// and has the same element type. CallRoutines uses this to accept such an argument for a
// by-reference parameter and then wraps it in an OpenArrayRef node.
bool TChecker::StaticToOpen(TExpr *AArg, TPasType *AParam)
{
  return AArg->Type->Kind == TTypeKind::Array && AParam->Kind == TTypeKind::DynArray && !AParam->ArrayOfConst &&
         SameType(AArg->Type->Elem, AParam->Elem);
}

namespace {

// Case-insensitive test for the four names that MemberOf supplies for class types when no declared
// member matches.
bool IsObjectMember(const QString &AName)
{
  for (const char *m : {"Free", "ClassName", "ClassType", "ClassParent"})
    if (AName.compare(QLatin1String(m), Qt::CaseInsensitive) == 0)
      return true;
  return false;
}

} // namespace

// Lookup order is statics, class properties (class level only), fields and then instance
// properties (instance level only), methods, and finally the built-in object members. AClassLevel
// means the access goes through a class, a class reference or a context without an instance, so
// instance fields and properties are skipped.
TRes TChecker::MemberOf(TExpr *AObj, TClassInfo *C, const QString &AName, const TSourcePos &APos,
                        bool AClassLevel)
{
  TRes r;
  r.Name = AName;
  r.E = AObj;
  if (TClassStatic *st = FindStatic(C, AName)) {
    // A static type yields a Type result with no expression. A static const becomes a constant
    // node and a static var becomes a node for its global slot.
    r.Kind = st->Kind == TClassStatic::StaticType ? TRes::Type : TRes::Value;
    r.T = st->Type;
    if (st->Kind == TClassStatic::StaticConst) {
      r.E = PasNodes::Const(P, APos, st->Type, st->Value);
    } else if (st->Kind == TClassStatic::StaticVar) {
      r.E = StaticVar(st->Type, st->Slot, APos);
    }
    return r;
  }
  // At class level only properties marked IsClass count here. A non-class property of that name
  // falls through to the method lookup below.
  if (TPropertyDef *p = AClassLevel ? FindProperty(C, AName) : nullptr; p && p->IsClass) {
    r.Kind = TRes::Property;
    r.Prop = p;
    return r;
  }
  if (!AClassLevel) {
    // On an instance, a field wins over a property of the same name.
    const int f = FindField(C, AName);
    if (f >= 0) {
      r.Kind = TRes::Value;
      r.E = FieldOf(AObj, C, f, APos);
      return r;
    }
    if (TPropertyDef *p = FindProperty(C, AName)) {
      r.Kind = TRes::Property;
      r.Prop = p;
      return r;
    }
  }
  r.Rs = FindMethods(C, AName);
  if (!r.Rs.empty()) {
    r.Kind = TRes::Routines;
    // At class level, if any overload is a constructor, all overloads are kept and NewClass is set
    // so the call creates an object. Otherwise only class methods remain, and an empty remainder
    // is an error that leaves Kind as None.
    if (AClassLevel) {
      bool ctor = false;
      for (TRoutine *x : r.Rs)
        ctor = ctor || x->IsConstructor;
      if (ctor)
        r.NewClass = C;
      else {
        std::erase_if(r.Rs, [](TRoutine *x) { return !x->IsClassMethod; });
        if (r.Rs.empty()) {
          Error(APos, QStringLiteral("Method \"%1\" needs an instance").arg(AName));
          r.Kind = TRes::None;
        }
      }
      // a constructor called through a class reference makes an object of the referenced class
      r.E = r.NewClass && AObj && AObj->Type->Kind == TTypeKind::ClassRef ? AObj : nullptr;
      // a class method runs on the class it is called through
      if (!r.NewClass && !C->IsRecord && C->RefType)
        r.E = AObj && AObj->Type->Kind == TTypeKind::ClassRef ? AObj : PasNodes::ClassRef(P, APos, C);
    }
    return r;
  }
  // Interfaces get none of the built-in object members, so a miss here is final.
  if (C->IsInterface) {
    Error(APos,
          QStringLiteral("There is no accessible member with name \"%1\" for type %2").arg(AName, C->Name));
    return r;
  }
  const bool classRef = AObj && AObj->Type->Kind == TTypeKind::ClassRef;
  // With an object, the name is read at run time: through a class reference by a ClassOp, and on
  // an instance by the ClassName builtin.
  if (AName.compare(QLatin1String("ClassName"), Qt::CaseInsensitive) == 0 && AObj) {
    r.Kind = TRes::Value;
    r.E = classRef ? PasNodes::ClassOp(P, APos, FStr, TClassOp::Name, AObj)
                   : PasNodes::Builtin(P, APos, FStr, TBuiltin::ClassName, {AObj});
    return r;
  }
  // With no object (for example "TFoo.ClassName" from Resolve), the name is known now and becomes
  // a string constant holding C->Name.
  if (AName.compare(QLatin1String("ClassName"), Qt::CaseInsensitive) == 0) {
    TValue v;
    v.S = C->Name;
    r.Kind = TRes::Value;
    r.E = PasNodes::Const(P, APos, FStr, v);
    return r;
  }
  // ClassType is typed as C's class reference and ClassParent as the root object class's
  // reference. Both need a non-record class and a loaded P.ObjectClass, and with no object the
  // class itself is the operand.
  const bool type = AName.compare(QLatin1String("ClassType"), Qt::CaseInsensitive) == 0;
  if ((type || AName.compare(QLatin1String("ClassParent"), Qt::CaseInsensitive) == 0) && !C->IsRecord &&
      P.ObjectClass) {
    TExpr *ref = AObj ? AObj : PasNodes::ClassRef(P, APos, C);
    r.Kind = TRes::Value;
    r.E = PasNodes::ClassOp(P, APos, type ? C->RefType : P.ObjectClass->RefType,
                            type ? TClassOp::ClassType : TClassOp::Parent, ref);
    return r;
  }
  if (AName.compare(QLatin1String("Free"), Qt::CaseInsensitive) == 0 && AObj) {
    r.Kind = TRes::Value;
    r.E = PasNodes::Builtin(P, APos, FVoid, TBuiltin::Free, {AObj});
    return r;
  }
  Error(APos,
        QStringLiteral("There is no accessible member with name \"%1\" for type %2").arg(AName, C->Name));
  return r;
}

// Maps a scope symbol to a TRes. Variables become variable expressions, constants become constant
// nodes holding the stored value, and types and routine sets pass through. Any other kind leaves
// the result at its default kind.
TRes TChecker::SymRes(TSym *ASym, TAst *A)
{
  TRes r;
  r.Name = A->Name;
  switch (ASym->Kind) {
  case TSym::SymVar:
    r.Kind = TRes::Value;
    r.E = VarExpr(ASym, A->Pos);
    break;
  case TSym::SymConst:
    r.Kind = TRes::Value;
    r.E = PasNodes::Const(P, A->Pos, ASym->Type, ASym->Value);
    break;
  case TSym::SymType:
    r.Kind = TRes::Type;
    r.T = ASym->Type;
    break;
  case TSym::SymRoutines:
    r.Kind = TRes::Routines;
    r.Rs = ASym->Routines;
    break;
  }
  return r;
}

// Decides whether the base of a member chain names a unit. FUnitNameParts is the largest number of
// dotted parts among unit names seen so far. For example, with "System" and "My.Utils" loaded it
// is 2, so the base "a.b.c" counts 3 parts and returns null before any dotted name is built.
TUnitScope *TChecker::QualifyingUnit(TAst *A) const
{
  // a unit's name has few parts: a longer chain names none and is not spelled out at each link
  int parts = 1;
  for (const TAst *a = A; a->Kind == TAstKind::Member && a->Kid(0); a = a->Kid(0))
    if (++parts > FUnitNameParts)
      return nullptr;
  const QString dotted = DottedName(A);
  if (dotted.isEmpty() || Find(dotted.section(u'.', 0, 0)))
    return nullptr; // a variable or type of that name hides the unit
  return VisibleUnit(dotted);
}

// A plain name is looked up once. Find reports through its out parameters whether the name came
// from a "with" scope or from the members of an enclosing class.
TRes TChecker::Resolve(TAst *A)
{
  Deeper(A->Pos);
  if (IsProbe(A))
    return Probe(A);
  TRes r;
  if (A->Kind == TAstKind::Name) {
    r.Name = A->Name;
    TClassInfo *member = nullptr;
    TScope *with = nullptr;
    TSym *s = Find(A->Name, &member, &with);
    if (with)
      return WithMember(with, A);
    // The member comes from the class whose method is being checked, so the nearest context with
    // Self supplies the object. Without such a context, only class-level members can be reached.
    if (member) {
      TRoutineCtx *c = FCtx;
      while (c && !c->SelfSym)
        c = c->Outer;
      if (!c) // a static class method: class members only
        return MemberOf(nullptr, member, A->Name, A->Pos, true);
      const bool classSelf = c->SelfSym->Type->Kind == TTypeKind::ClassRef; // in a class method
      return MemberOf(VarExpr(c->SelfSym, A->Pos), member, A->Name, A->Pos, classSelf);
    }
    if (!s) {
      // Free, ClassName, ClassType and ClassParent are members of every object, so a method
      // reaches them without "Self."
      TRoutineCtx *c = FCtx;
      while (c && !c->SelfSym)
        c = c->Outer;
      if (c && c->R->Owner && !c->R->Owner->IsRecord && !c->R->Owner->IsInterface &&
          IsObjectMember(A->Name))
        return MemberOf(VarExpr(c->SelfSym, A->Pos), c->R->Owner, A->Name, A->Pos,
                        c->SelfSym->Type->Kind == TTypeKind::ClassRef);
      Error(A->Pos, QStringLiteral("Unknown name \"%1\"").arg(A->Name));
      return r;
    }
    return SymRes(s, A);
  }
  // Unit-qualified names are tried first, so "UnitName.X" reads the unit's exports. Otherwise the
  // base is resolved recursively.
  if (A->Kind == TAstKind::Member) {
    if (TUnitScope *u = QualifyingUnit(A->Kid(0))) {
      if (TSym *s = u->Exports.value(Key(A->Name)))
        return SymRes(s, A);
      Error(A->Pos, QStringLiteral("There is no member \"%1\" in unit \"%2\"").arg(A->Name, u->Name));
      r.Name = A->Name;
      return r;
    }
    TRes base = Resolve(A->Kid(0));
    r.Name = A->Name;
    if (base.Kind == TRes::None)
      return r;
    // A class, or a record that has class info, exposes its class-level members. For an
    // enumeration the name is matched case-insensitively against its values: with EnumNames [Red,
    // Green], "TColor.Green" finds k = 1 and yields ConstOf(type, 1).
    if (base.Kind == TRes::Type) {
      if (base.T->Kind == TTypeKind::Class || (base.T->Kind == TTypeKind::Record && base.T->Class))
        return MemberOf(nullptr, base.T->Class, A->Name, A->Pos, true);
      if (base.T->Kind == TTypeKind::Enum) {
        const int i = [&] {
          for (int k = 0; k < base.T->EnumNames.size(); ++k)
            if (base.T->EnumNames[k].compare(A->Name, Qt::CaseInsensitive) == 0)
              return k;
          return -1;
        }();
        if (i >= 0) {
          r.Kind = TRes::Value;
          r.E = ConstOf(base.T, A->Pos, i);
          return r;
        }
      }
      Error(A->Pos, QStringLiteral("There is no accessible member with name \"%1\" for type %2")
                        .arg(A->Name, TypeName(base.T)));
      return r;
    }
    // A value base is first turned into an expression (calling a parameterless routine or reading
    // a property), and then the member is looked up by its type.
    return ValueMember(ResToValue(std::move(base), A->Kid(0)->Pos), A->Name, A->Pos);
  }
  // Needs a method context whose owner has a parent. A bare "inherited" reuses the current
  // routine's name. Abstract methods with neither a body nor a native are dropped, and the call is
  // bound non-virtually to Self. An empty set from a bare "inherited" raises no error, and CallRes
  // then turns it into a void constant.
  if (A->Kind == TAstKind::Inherited) {
    TRoutineCtx *c = FCtx;
    while (c && !c->SelfSym)
      c = c->Outer;
    if (!c || !c->R->Owner || !c->R->Owner->Parent) {
      Error(A->Pos, QStringLiteral("\"inherited\" is allowed only in methods"));
      return r;
    }
    const QString name = A->Name.isEmpty() ? c->R->Name : A->Name;
    r.Name = name;
    r.Rs = FindMethods(c->R->Owner->Parent, name);
    std::erase_if(r.Rs, [](TRoutine *x) { return x->IsAbstract && !x->Body && !x->Native; });
    r.Kind = TRes::Routines;
    r.E = VarExpr(c->SelfSym, A->Pos);
    r.Virtual = false;
    if (r.Rs.empty() && !A->Name.isEmpty())
      Error(A->Pos, QStringLiteral("There is no inherited method \"%1\"").arg(name));
    return r;
  }
  // Any other node kind is checked as an ordinary expression.
  r.Kind = TRes::Value;
  r.E = Expr(A);
  return r;
}

// Dispatches on the object's type kind. Class and interface instances and records with class info
// use instance-level MemberOf, and class references use class-level MemberOf. Plain records are
// searched field by field. Arrays go to ArrayMethod, and strings have Length. SimpleHelper is the
// last resort before the error.
TRes TChecker::ValueMember(TExpr *AObj, const QString &AName, const TSourcePos &APos)
{
  TRes r;
  r.Name = AName;
  const TTypeKind k = AObj->Type->Kind;
  if (k == TTypeKind::Class || k == TTypeKind::Interface)
    return MemberOf(AObj, AObj->Type->Class, AName, APos, false);
  if (k == TTypeKind::ClassRef)
    return MemberOf(AObj, AObj->Type->Class, AName, APos, true);
  if (k == TTypeKind::Record && AObj->Type->Class)
    return MemberOf(AObj, AObj->Type->Class, AName, APos, false);
  if (k == TTypeKind::Record) {
    for (size_t i = 0; i < AObj->Type->Fields.size(); ++i)
      if (AObj->Type->Fields[i].Name.compare(AName, Qt::CaseInsensitive) == 0) {
        r.Kind = TRes::Value;
        r.E = PasNodes::RecField(P, APos, AObj->Type->Fields[i].Type, AObj, FieldSlot(AObj->Type->Fields, i));
        return r;
      }
  }
  if (k == TTypeKind::DynArray || k == TTypeKind::Array) {
    bool handled = false;
    // ArrayMethod reports through handled whether the name was one of its methods; when it was
    // not, the search goes on to the string and helper cases.
    TExpr *e = ArrayMethod(AObj, AName, nullptr, APos, handled);
    if (handled) {
      r.Kind = TRes::Value;
      r.E = e;
      return r;
    }
  }
  if (AObj->Type->IsString() && AName.compare(QLatin1String("Length"), Qt::CaseInsensitive) == 0) {
    r.Kind = TRes::Value;
    r.E = PasNodes::Builtin(P, APos, FInt, TBuiltin::Length, {AObj}, AObj->Type);
    return r;
  }
  if (TExpr *h = SimpleHelper(AObj, AName, nullptr, APos)) {
    r.Kind = TRes::Value;
    r.E = h;
    return r;
  }
  Error(APos, QStringLiteral("There is no accessible member with name \"%1\" for type %2")
                  .arg(AName, TypeName(AObj->Type)));
  return r;
}

// Converts a result used as a value. Routines are called with no arguments, properties are read
// only when they take no index, and a class type becomes a class reference. Other types, and a
// None result, yield Bad.
TExpr *TChecker::ResToValue(TRes &&R, const TSourcePos &APos)
{
  switch (R.Kind) {
  case TRes::Value: return R.E;
  case TRes::Routines: return CallRes(std::move(R), nullptr, APos);
  case TRes::Property:
    if (!R.Prop->Index.empty()) {
      Error(APos, QStringLiteral("Property \"%1\" needs an index").arg(R.Prop->Name));
      return Bad(APos);
    }
    return PropertyRead(R.E, R.Prop, {}, APos);
  case TRes::Type:
    if (R.T->Kind == TTypeKind::Class)
      return PasNodes::ClassRef(P, APos, R.T->Class);
    Error(APos, QStringLiteral("Type \"%1\" used as a value").arg(TypeName(R.T)));
    return Bad(APos);
  default: return Bad(APos);
  }
}

// ACall may be null when the result is used without an argument list. It is also passed on to
// CallArgs and ProcCall as it stands.
TExpr *TChecker::CallRes(TRes &&R, TAst *ACall, const TSourcePos &APos)
{
  if (R.Kind == TRes::Routines) {
    if (R.Rs.empty())
      return ConstOf(FVoid, APos, 0); // inherited call with nothing to call
    TExpr *self = R.E;
    if (!self && !R.NewClass) {
      // a method named without an object inside a method
      const TRoutine *first = R.Rs.front();
      // A routine needs Self when it has an owner and is either an instance method or a class
      // method with a Self slot. Self is then taken from the nearest enclosing context that has
      // one; if none exists it stays null and CallRoutines reports the missing instance.
      const bool method = first->Owner && (!first->IsClassMethod || first->SelfSlot >= 0);
      if (method) {
        TRoutineCtx *c = FCtx;
        while (c && !c->SelfSym)
          c = c->Outer;
        if (c)
          self = VarExpr(c->SelfSym, APos);
      }
    }
    return CallRoutines(R.Rs, R.Name, self, R.Virtual, R.NewClass, ACall, {}, APos);
  }
  if (R.Kind == TRes::Type) {
    // a type cast
    std::vector<TAst *> args = CallArgs(ACall);
    if (args.size() != 1) {
      Error(APos, QStringLiteral("A type cast takes one argument"));
      return Bad(APos);
    }
    TExpr *e = CallOnUse(Expr(args[0]), args[0]->Pos);
    TPasType *t = R.T;
    // The rules are tried in order and the first match wins: wrapping types, identical types (the
    // argument is returned unchanged), record conversion routines, checked class casts through As,
    // ordinal retyping through Ord, Int to Float, anything involving Variant, and string to
    // string.
    if (t->Wraps && e->Type->IsOrdinal() && e->Type != t)
      return Wrapped(e->Type->Kind == TTypeKind::Int ? e : PasNodes::Builtin(P, APos, FInt, TBuiltin::Ord, {e}, e->Type),
                     t, APos, true);
    if (SameType(e->Type, t))
      return e;
    if (e->Type->Kind == TTypeKind::Record || t->Kind == TTypeKind::Record)
      if (TRoutine *r = Conversion(e, t, true))
        return CallConversion(r, e, APos);
    if (t->Kind == TTypeKind::Class && (e->Type->Kind == TTypeKind::Class || e->Type->Kind == TTypeKind::Nil))
      return PasNodes::As(P, APos, t, e, t->Class);
    if ((t->Kind == TTypeKind::Int || t->Kind == TTypeKind::Enum || t->Kind == TTypeKind::Bool) &&
        e->Type->IsOrdinal())
      return PasNodes::Builtin(P, APos, t, TBuiltin::Ord, {e}, e->Type);
    if (t->Kind == TTypeKind::Float && e->Type->Kind == TTypeKind::Int)
      return Convert(e, FFloat, APos);
    if (e->Type->Kind == TTypeKind::Variant || t->Kind == TTypeKind::Variant)
      return Convert(e, t, APos);
    if (t->Kind == TTypeKind::Str && e->Type->IsString())
      return e;
    Error(APos,
          QStringLiteral("Invalid type cast from \"%1\" to \"%2\"").arg(TypeName(e->Type), TypeName(t)));
    return Bad(APos);
  }
  // Only a Call node carries an argument list, so a procedural value is called through ProcCall
  // only then.
  if (R.Kind == TRes::Value && R.E && R.E->Type->Kind == TTypeKind::Proc && ACall &&
      ACall->Kind == TAstKind::Call)
    return ProcCall(R.E, ACall, APos);
  if (R.Kind == TRes::Property && ACall) {
    Error(APos, QStringLiteral("Property \"%1\" cannot be called").arg(R.Prop->Name));
    return Bad(APos);
  }
  TExpr *v = ResToValue(std::move(R), APos);
  // Kid(0) of a Call is the callee, so more than one kid means arguments were given to something
  // that is not a routine. "x()" with an empty list still passes.
  if (ACall && ACall->Kind == TAstKind::Call && ACall->Kids.size() > 1) {
    Error(APos, QStringLiteral("Not a routine"));
    return Bad(APos);
  }
  return v;
}

// Resolves overloads in three passes. First the arguments are checked, with array literals and
// routine references deferred as null. Then each candidate is scored, and the lowest total cost
// wins. Finally the winner's arguments are completed and converted. APrefix holds arguments that
// are already checked, such as property indexes and the written value; their slots in asts stay
// null.
TExpr *TChecker::CallRoutines(const std::vector<TRoutine *> &ARs, const QString &AName, TExpr *ASelf,
                              bool AVirtual, TClassInfo *ANew, TAst *ACall, std::vector<TExpr *> APrefix,
                              const TSourcePos &APos)
{
  std::vector<TAst *> argAsts = CallArgs(ACall);
  std::vector<TExpr *> args = APrefix;
  std::vector<TAst *> asts(APrefix.size(), nullptr);
  for (TAst *a : argAsts) {
    // routines and anonymous methods become values once the parameter's procedural type is known
    const size_t i = args.size();
    bool procParam = false, onlyProc = true;
    for (TRoutine *r : ARs)
      if (i < r->Params.size()) {
        const bool proc = r->Params[i].Type->Kind == TTypeKind::Proc;
        procParam = procParam || proc;
        onlyProc = onlyProc && proc;
      }
    // "@x" is unwrapped for the test, and n != a records that "@" was present.
    TAst *n = a->Kind == TAstKind::Unary && a->Op == u"@" ? a->Kid(0) : a;
    // "obj.Method" is a method pointer where only a procedural parameter can take it
    const bool routine =
        n->Kind == TAstKind::AnonRoutine || n != a ||
        (n->Kind == TAstKind::Name && Find(n->Name) && Find(n->Name)->Kind == TSym::SymRoutines) ||
        (n->Kind == TAstKind::Member && onlyProc);
    FOpenArgument = a; // Slice may stand here
    // A null entry is evaluated later, once the chosen parameter's type is known. This applies to
    // bracket literals and to routines passed to procedural parameters.
    args.push_back(a->Kind == TAstKind::Bracket || (procParam && routine) ? nullptr : Expr(a));
    asts.push_back(a);
  }
  TRoutine *best = nullptr;
  // Only a strictly lower cost replaces the best candidate, so on a tie the first candidate in ARs
  // is kept.
  int bestCost = 1 << 30;
  QString why;
  for (TRoutine *r : ARs) {
    if (ANew && !r->IsConstructor)
      continue;
    if (args.size() > r->Params.size()) {
      why = QStringLiteral("Too many arguments");
      continue;
    }
    bool ok = true;
    int cost = 0;
    for (size_t i = 0; i < r->Params.size() && ok; ++i) {
      const TParamDef &p = r->Params[i];
      // Missing trailing arguments are accepted only where the parameter has a default.
      if (i >= args.size()) {
        ok = p.Default != nullptr;
        if (!ok)
          why = QStringLiteral("More arguments expected");
        continue;
      }
      if (!args[i]) {
        // A deferred bracket literal matches only array, set or Variant parameters. A deferred
        // routine reference matches only procedural parameters.
        ok = asts[i]->Kind == TAstKind::Bracket
                 ? p.Type->Kind == TTypeKind::DynArray || p.Type->Kind == TTypeKind::Array ||
                       p.Type->Kind == TTypeKind::Variant || p.Type->Kind == TTypeKind::Set
                 : p.Type->Kind == TTypeKind::Proc;
        if (!ok)
          why = QStringLiteral("Incompatible types: array literal for \"%1\"").arg(TypeName(p.Type));
        continue;
      }
      if (p.ByRef()) {
        // By-reference parameters need an assignable argument of the same type, or a static array
        // for an open array parameter. They add nothing to the cost.
        ok = args[i]->IsLValue() && (SameType(args[i]->Type, p.Type) || StaticToOpen(args[i], p.Type));
        if (!ok)
          why = !args[i]->IsLValue()
                    ? QStringLiteral("Variable required for var parameter \"%1\"").arg(p.Name)
                    : QStringLiteral("Incompatible types: var parameter \"%1\" needs \"%2\", found \"%3\"")
                          .arg(p.Name, TypeName(p.Type), TypeName(args[i]->Type));
        continue;
      }
      int c = Cost(args[i], p.Type);
      // a one-character literal is a Char first, as Delphi types it
      if (c >= 0 && args[i]->Type->Kind == TTypeKind::Str && args[i]->IsConst() &&
          (p.Type->Kind == TTypeKind::Char || p.Type->Kind == TTypeKind::Str) &&
          args[i]->EvalStr(Scratch).size() == 1)
        c = p.Type->Kind == TTypeKind::Char ? 0 : 1;
      if (c < 0) {
        ok = false;
        why = QStringLiteral("Incompatible types: Cannot assign \"%1\" to \"%2\"")
                  .arg(TypeName(args[i]->Type), TypeName(p.Type));
      }
      cost += c;
    }
    if (ok && cost < bestCost) {
      best = r;
      bestCost = cost;
    }
  }
  if (!best) {
    // why holds the last rejection reason. It is shown only when there was a single candidate;
    // with several candidates the generic overload message is used.
    if (ARs.size() == 1 && !why.isEmpty())
      Error(APos, why);
    else
      Error(APos,
            QStringLiteral("There is no overloaded version of \"%1\" that can be called with these arguments")
                .arg(AName));
    return Bad(APos);
  }
  // Defaults fill the missing tail. Deferred arguments are now evaluated against their parameter
  // type, and value parameters are converted to it.
  for (size_t i = 0; i < best->Params.size(); ++i) {
    const TParamDef &p = best->Params[i];
    if (i >= args.size()) {
      args.push_back(p.Default);
      continue;
    }
    if (!args[i])
      args[i] = Expr(asts[i], p.Type);
    if (!p.ByRef())
      args[i] = Convert(args[i], p.Type, asts[i] ? asts[i]->Pos : APos);
    else if (StaticToOpen(args[i], p.Type))
      args[i] = PasNodes::OpenArrayRef(P, args[i]->Pos, p.Type, args[i]);
  }
  // A nested routine (no owner, level above 1) can be called only from its declaring level or
  // deeper. walk is the number of outer frames to climb. For example, a level-2 routine called
  // from level 3 gives walk = 3 - (2 - 1) = 2, and called from its level-1 parent gives 0.
  if (!best->Owner && best->Level > 1 && Level() < best->Level - 1) {
    Error(APos, QStringLiteral("Cannot call \"%1\" from here").arg(AName));
    return Bad(APos);
  }
  const int walk = best->Level > 1 ? Level() - (best->Level - 1) : 0;
  // Every context crossed on that climb is checked, and an anonymous one stops the call.
  for (TRoutineCtx *c = FCtx; c && c->Level > Level() - walk; c = c->Outer)
    if (c->Anon) { // its frame has no static link to follow
      Error(APos, QStringLiteral("Cannot call local routine \"%1\" from an anonymous method").arg(AName));
      return Bad(APos);
    }
  if (best->Owner && !best->IsClassMethod && !ASelf && !ANew) {
    Error(APos, QStringLiteral("Method \"%1\" needs an instance").arg(AName));
    return Bad(APos);
  }
  TExpr *self = ASelf;
  if (best->IsClassMethod) // Self of a class method is a class: the object's, or the one named
    self = best->SelfSlot < 0 ? nullptr
           : !ASelf           ? PasNodes::ClassRef(P, APos, best->Owner)
           : ASelf->Type->Kind == TTypeKind::ClassRef
               ? ASelf
               : PasNodes::ClassOp(P, APos, best->Owner->RefType, TClassOp::ClassType, ASelf);
  // Folding needs a routine marked IsConstant (set in BindNative) and constant values for every
  // argument, defaults included.
  const bool constant =
      best->IsConstant && std::all_of(args.begin(), args.end(), [](const TExpr *e) { return e->IsConst(); });
  TExpr *call =
      PasNodes::Call(P, APos, best, std::move(args), self, AVirtual && best->VmtIndex >= 0, ANew, walk);
  if (!call->Type)
    call->Type = FVoid; // a procedure: never a value
  if (constant)
    return FoldCall(call);
  return call;
}

// A static slot or a field is read directly, with no index check. Otherwise the index count must
// match the declaration. The getter then receives the IndexValue specifier (if any), followed by
// the index arguments, and is called virtually.
TExpr *TChecker::PropertyRead(TExpr *AObj, TPropertyDef *AProp, std::vector<TAst *> AIndex,
                              const TSourcePos &APos)
{
  if (AProp->ReadStatic >= 0)
    return StaticVar(AProp->Type, AProp->ReadStatic, APos);
  if (AProp->ReadField >= 0)
    return FieldOf(AObj, AObj->Type->Class, AProp->ReadField, APos);
  if (AProp->Read.empty()) {
    Error(APos, QStringLiteral("Property \"%1\" is write-only").arg(AProp->Name));
    return Bad(APos);
  }
  if (AIndex.size() != AProp->Index.size()) {
    Error(APos, QStringLiteral("Property \"%1\" needs %2 index argument(s)")
                    .arg(AProp->Name)
                    .arg(AProp->Index.size()));
    return Bad(APos);
  }
  std::vector<TExpr *> prefix;
  if (AProp->IndexValue)
    prefix.push_back(AProp->IndexValue);
  for (TAst *a : AIndex)
    prefix.push_back(Expr(a));
  return CallRoutines(AProp->Read, AProp->Name, AObj, true, nullptr, nullptr, prefix, APos);
}

// The value is converted to the property's type before any path is taken. The setter receives the
// IndexValue specifier, then the indexes, then the value. On error this returns nullptr rather
// than a Bad node.
TStmt *TChecker::PropertyWrite(TExpr *AObj, TPropertyDef *AProp, std::vector<TAst *> AIndex, TExpr *AValue,
                               const TSourcePos &APos)
{
  AValue = Convert(AValue, AProp->Type, APos);
  if (AProp->WriteStatic >= 0)
    return PasNodes::Assign(P, APos, StaticVar(AProp->Type, AProp->WriteStatic, APos), AValue);
  if (AProp->WriteField >= 0)
    return PasNodes::Assign(P, APos, FieldOf(AObj, AObj->Type->Class, AProp->WriteField, APos), AValue);
  if (AProp->Write.empty()) {
    Error(APos, QStringLiteral("Property \"%1\" is read-only").arg(AProp->Name));
    return nullptr;
  }
  if (AIndex.size() != AProp->Index.size()) {
    Error(APos, QStringLiteral("Property \"%1\" needs %2 index argument(s)")
                    .arg(AProp->Name)
                    .arg(AProp->Index.size()));
    return nullptr;
  }
  std::vector<TExpr *> prefix;
  if (AProp->IndexValue)
    prefix.push_back(AProp->IndexValue);
  for (TAst *a : AIndex)
    prefix.push_back(Expr(a));
  prefix.push_back(AValue);
  return PasNodes::ExprStmt(
      P, CallRoutines(AProp->Write, AProp->Name, AObj, true, nullptr, nullptr, prefix, APos));
}

} // namespace PasCheckerImpl
