/*
 * Checks calls to the built-in routines and to array methods. Builtin and ArrayMethod look up the
 * name's key in a static table of TChecker member handlers, pack the arguments into a TBuiltinCall
 * and run the handler. Each handler counts and checks its arguments through Expr, Convert and
 * OrdinalExpr, then returns a TBuiltin node, a folded constant, or Bad after reporting an error. A
 * null result declines the name, so the caller resolves it as an ordinary routine; BuiltinCopy
 * also leaves its checked first argument in FDeclined for that call. Slice depends on
 * FOpenArgument naming the call being checked as an open array argument.
 */
#include "engine/PasCheckerImpl.h"

namespace PasCheckerImpl {

// Built-in routines are checked by handlers found by lower-case name. A handler returns null when
// the name does not mean the built-in here (Copy of a string is the System unit's routine), so the
// name is looked up as an ordinary routine instead.
TExpr *TChecker::Builtin(const QString &AName, TAst *ACall, const TSourcePos &APos, bool &AHandled)
{
  // Built once on first use and shared by every checker; names that share a handler are told apart
  // inside it by TBuiltinCall::Name.
  static const QHash<QString, TBuiltinFn> table = {
      {QStringLiteral("length"), &TChecker::BuiltinBounds},
      {QStringLiteral("high"), &TChecker::BuiltinBounds},
      {QStringLiteral("low"), &TChecker::BuiltinBounds},
      {QStringLiteral("setlength"), &TChecker::BuiltinSetLength},
      {QStringLiteral("inc"), &TChecker::BuiltinIncDec},
      {QStringLiteral("dec"), &TChecker::BuiltinIncDec},
      {QStringLiteral("ord"), &TChecker::BuiltinOrd},
      {QStringLiteral("chr"), &TChecker::BuiltinChr},
      {QStringLiteral("succ"), &TChecker::BuiltinSuccPred},
      {QStringLiteral("pred"), &TChecker::BuiltinSuccPred},
      {QStringLiteral("abs"), &TChecker::BuiltinAbsSqr},
      {QStringLiteral("sqr"), &TChecker::BuiltinAbsSqr},
      {QStringLiteral("min"), &TChecker::BuiltinMinMax},
      {QStringLiteral("max"), &TChecker::BuiltinMinMax},
      {QStringLiteral("assigned"), &TChecker::BuiltinAssigned},
      {QStringLiteral("copy"), &TChecker::BuiltinCopy},
      {QStringLiteral("insert"), &TChecker::BuiltinInsert},
      {QStringLiteral("delete"), &TChecker::BuiltinDelete},
      {QStringLiteral("str"), &TChecker::BuiltinStr},
      {QStringLiteral("include"), &TChecker::BuiltinInclude},
      {QStringLiteral("exclude"), &TChecker::BuiltinInclude},
      {QStringLiteral("supports"), &TChecker::BuiltinSupports},
      {QStringLiteral("freeandnil"), &TChecker::BuiltinFreeAndNil},
      {QStringLiteral("sizeof"), &TChecker::BuiltinSizeOf},
      {QStringLiteral("slice"), &TChecker::BuiltinSlice},
  };
  // Arr is null here, which marks a routine call; ArrayMethod passes the array expression in that
  // slot instead.
  TBuiltinCall c{Key(AName), AName, CallArgs(ACall), APos, nullptr};
  // Slice is refused unless this call node is the one recorded as the current open array argument;
  // AHandled is set so the error is final and the name is not looked up again as an ordinary
  // routine.
  if (c.Name == u"slice" && (!ACall || ACall != FOpenArgument)) {
    Error(APos, QStringLiteral("Slice is allowed only as an open array argument"));
    AHandled = true;
    return Bad(APos);
  }
  // A name missing from the table gives a null pointer and is declined, the same as a handler
  // returning null.
  const TBuiltinFn fn = table.value(c.Name);
  TExpr *e = fn ? (this->*fn)(c) : nullptr;
  // Bad nodes count as handled, so a reported error stops the lookup; only a null result lets the
  // caller try other meanings.
  AHandled = e != nullptr;
  return e;
}

// Methods of arrays ("a.Add(x)", "a.Length"), found like the built-in routines.
TExpr *TChecker::ArrayMethod(TExpr *AArr, const QString &AName, TAst *ACall, const TSourcePos &APos,
                             bool &AHandled)
{
  // Every handler here gets the array in TBuiltinCall::Arr and counts only the parenthesized
  // arguments; Count is a synonym for Length, and SetLength shares ArrClear.
  static const QHash<QString, TBuiltinFn> table = {
      {QStringLiteral("length"), &TChecker::ArrBounds},
      {QStringLiteral("count"), &TChecker::ArrBounds},
      {QStringLiteral("high"), &TChecker::ArrBounds},
      {QStringLiteral("low"), &TChecker::ArrBounds},
      {QStringLiteral("add"), &TChecker::ArrAdd},
      {QStringLiteral("push"), &TChecker::ArrAdd},
      {QStringLiteral("indexof"), &TChecker::ArrIndexOf},
      {QStringLiteral("delete"), &TChecker::ArrDelete},
      {QStringLiteral("insert"), &TChecker::ArrInsert},
      {QStringLiteral("clear"), &TChecker::ArrClear},
      {QStringLiteral("setlength"), &TChecker::ArrClear},
      {QStringLiteral("sort"), &TChecker::ArrSortReverse},
      {QStringLiteral("reverse"), &TChecker::ArrSortReverse},
  };
  TBuiltinCall c{Key(AName), AName, CallArgs(ACall), APos, AArr};
  const TBuiltinFn fn = table.value(c.Name);
  TExpr *e = fn ? (this->*fn)(c) : nullptr;
  AHandled = e != nullptr;
  return e;
}

// Reports one error at the call's position, saying whether the count is too low or too high;
// callers return Bad on false.
bool TChecker::ArgCount(const TBuiltinCall &AC, size_t AMin, size_t AMax)
{
  if (AC.Args.size() < AMin || AC.Args.size() > AMax) {
    Error(AC.Pos, AC.Args.size() < AMin ? QStringLiteral("More arguments expected")
                                        : QStringLiteral("Too many arguments"));
    return false;
  }
  return true;
}

// Yields a type only for a bare name that resolves to a type symbol, so High(TColor) is told apart
// from High(c); every other form gives null and is checked as an expression.
TPasType *TChecker::TypeArg(TAst *A)
{
  if (A->Kind == TAstKind::Name)
    if (TSym *s = Find(A->Name); s && s->Kind == TSym::SymType)
      return s->Type;
  return nullptr;
}

TExpr *TChecker::BuiltinBounds(TBuiltinCall &AC)
{
  const QString &n = AC.Name;
  const TSourcePos &pos = AC.Pos;
  if (!ArgCount(AC, 1, 1))
    return Bad(pos);
  // A type argument is answered at compile time.
  if (TPasType *t = TypeArg(AC.Args[0])) {
    // A subrange with a known range gives its own ends for Low and High, while Length falls
    // through. For the subrange 'a'..'z', High is the Char constant 'z', which carries its value
    // as a one-character string in S.
    if (int64_t lo, hi; t->Subrange && t->OrdinalRange(lo, hi) && n != u"length") {
      TValue v;
      if (t->Kind == TTypeKind::Char)
        v.S = QString(QChar(char16_t(n == u"low" ? lo : hi)));
      else
        v.I = n == u"low" ? lo : hi;
      return PasNodes::Const(P, pos, t, v);
    }
    // Enums count from 0: with three names, Low is 0, High is 2 and Length is 3.
    if (t->Kind == TTypeKind::Enum)
      return ConstOf(t, pos, n == u"low" ? 0 : n == u"high" ? t->EnumNames.size() - 1 : t->EnumNames.size());
    // Integers take 64 bits, so Low and High of an integer type name are the 64-bit limits
    // whatever the name.
    if (t->Kind == TTypeKind::Int)
      return ConstOf(FInt, pos, n == u"low" ? INT64_MIN : INT64_MAX);
    if (t->Kind == TTypeKind::Array)
      return ArrayBound(t, n, pos);
    Error(pos, QStringLiteral("Ordinal or array type expected"));
    return Bad(pos);
  }
  // Otherwise the argument is a value. Dynamic arrays and strings have bounds known only at run
  // time, so they become a Builtin node carrying the argument's type.
  TExpr *e = Expr(AC.Args[0]);
  if (e->Type->Kind != TTypeKind::DynArray && e->Type->Kind != TTypeKind::Array && !e->Type->IsString()) {
    Error(AC.Args[0]->Pos, QStringLiteral("Array or string expected"));
    return Bad(pos);
  }
  // A static array with an index type has fixed bounds and folds to constants, as a type argument
  // does.
  if (e->Type->Kind == TTypeKind::Array && e->Type->IndexType)
    return ArrayBound(e->Type, n, pos);
  const TBuiltin b = n == u"high" ? TBuiltin::High : n == u"low" ? TBuiltin::Low : TBuiltin::Length;
  return PasNodes::Builtin(P, pos, FInt, b, {e}, e->Type);
}

// Length is High - Low + 1, so array[3..7] gives 5. Low and High take the index type, with Integer
// when there is none, and a Char index gives a one-character string constant.
TExpr *TChecker::ArrayBound(TPasType *AArray, const QString &AName, const TSourcePos &APos)
{
  if (AName == u"length")
    return ConstOf(FInt, APos, AArray->High - AArray->Low + 1);
  const int64_t v = AName == u"low" ? AArray->Low : AArray->High;
  TPasType *t = AArray->IndexType ? AArray->IndexType : FInt;
  if (t->Kind != TTypeKind::Char)
    return ConstOf(t, APos, v);
  TValue c;
  c.S = QString(QChar(char16_t(v)));
  return PasNodes::Const(P, APos, t, c);
}

TExpr *TChecker::BuiltinSetLength(TBuiltinCall &AC)
{
  // The upper limit on the count comes from how deeply the type nests, not from a fixed number.
  if (AC.Args.size() < 2) {
    Error(AC.Pos, QStringLiteral("More arguments expected"));
    return Bad(AC.Pos);
  }
  TAst *a0 = AC.Args[0];
  TExpr *e = Expr(a0);
  if ((e->Type->Kind != TTypeKind::DynArray && e->Type->Kind != TTypeKind::Str) || !e->IsLValue()) {
    Error(a0->Pos, QStringLiteral("Dynamic array or string variable expected"));
    return Bad(AC.Pos);
  }
  std::vector<TExpr *> args{e};
  // The first length must match the variable's own kind, and each later one needs another dynamic
  // array level. For array of array of Integer, SetLength(a, 2, 3) passes, but SetLength(a, 2, 3,
  // 4) reaches Integer at the third length and is refused. A string stops after one length.
  const TPasType *level = e->Type; // SetLength(a, n, m) sizes an array of arrays
  for (size_t i = 1; i < AC.Args.size(); ++i) {
    if (!level || level->Kind != (i == 1 ? e->Type->Kind : TTypeKind::DynArray)) {
      Error(AC.Args[i]->Pos, QStringLiteral("Too many arguments"));
      return Bad(AC.Pos);
    }
    args.push_back(Convert(OrdinalExpr(AC.Args[i]), FInt, AC.Args[i]->Pos));
    level = level->Elem;
  }
  // Void result: SetLength is used as a statement. The variable's type travels as the node's extra
  // type.
  return PasNodes::Builtin(P, AC.Pos, FVoid, TBuiltin::SetLength, std::move(args), e->Type);
}

TExpr *TChecker::BuiltinIncDec(TBuiltinCall &AC)
{
  if (!ArgCount(AC, 1, 2))
    return Bad(AC.Pos);
  TExpr *e = Expr(AC.Args[0]);
  const TTypeKind k = e->Type->Kind;
  // Enum and Char variables are accepted as well as integers. The variable must be assignable,
  // since the step is written back to it.
  if (!e->IsLValue() || (k != TTypeKind::Int && k != TTypeKind::Enum && k != TTypeKind::Char)) {
    Error(AC.Args[0]->Pos, QStringLiteral("Integer variable expected"));
    return Bad(AC.Pos);
  }
  std::vector<TExpr *> args{e};
  // The optional step is converted to Integer; the variable's type rides on the node so the step
  // applies to its kind.
  if (AC.Args.size() > 1)
    args.push_back(Convert(OrdinalExpr(AC.Args[1]), FInt, AC.Args[1]->Pos));
  return PasNodes::Builtin(P, AC.Pos, FVoid, AC.Name == u"inc" ? TBuiltin::Inc : TBuiltin::Dec, args,
                           e->Type);
}

TExpr *TChecker::BuiltinFreeAndNil(TBuiltinCall &AC)
{
  if (!ArgCount(AC, 1, 1))
    return Bad(AC.Pos);
  TExpr *e = Expr(AC.Args[0]);
  // Only an assignable expression of a class type is accepted.
  if (!e->IsLValue() || e->Type->Kind != TTypeKind::Class) {
    Error(AC.Args[0]->Pos, QStringLiteral("Object variable expected"));
    return Bad(AC.Pos);
  }
  return PasNodes::Builtin(P, AC.Pos, FVoid, TBuiltin::FreeAndNil, {e}, e->Type);
}

// Bytes of a value of a simple type. Integer values take 64 bits; the narrower integer and float
// type names keep their usual sizes.
TExpr *TChecker::BuiltinSizeOf(TBuiltinCall &AC)
{
  // These names are checked before the kind switch because they share a kind with wider types:
  // Byte and Int64 are both Int, so only the written name separates 1 from 8.
  static const QHash<QString, int> named = {
      {QStringLiteral("byte"), 1},     {QStringLiteral("word"), 2},     {QStringLiteral("cardinal"), 4},
      {QStringLiteral("longint"), 4},  {QStringLiteral("single"), 4},   {QStringLiteral("widechar"), 2},
      {QStringLiteral("shortint"), 1}, {QStringLiteral("smallint"), 2}, {QStringLiteral("longword"), 4},
  };
  if (!ArgCount(AC, 1, 1))
    return Bad(AC.Pos);
  TAst *a = AC.Args[0];
  TPasType *t = TypeArg(a);
  // Only a bare type name hits this table; SizeOf(b) for a Byte variable goes through the kind
  // switch and gives 8.
  if (t && a->Kind == TAstKind::Name && named.contains(Key(a->Name)))
    return ConstOf(FInt, AC.Pos, named.value(Key(a->Name)));
  // Not a type name, so the argument is checked as an expression and its type is measured.
  if (!t)
    t = Expr(a)->Type;
  int size = 0;
  switch (t->Kind) {
  case TTypeKind::Int:
  case TTypeKind::Float: size = 8; break;
  case TTypeKind::Bool: size = 1; break;
  case TTypeKind::Char: size = 2; break;
  case TTypeKind::Enum: size = 1; break;
  case TTypeKind::Str:
  case TTypeKind::DynArray:
  case TTypeKind::Class:
  case TTypeKind::ClassRef:
  case TTypeKind::Interface: size = 8; break;
  case TTypeKind::Variant: size = 16; break;
  case TTypeKind::Set: size = 32; break;
  // Records, static arrays and other structured kinds are refused.
  default: Error(a->Pos, QStringLiteral("Simple type expected")); return Bad(AC.Pos);
  }
  return ConstOf(FInt, AC.Pos, size);
}

TExpr *TChecker::BuiltinOrd(TBuiltinCall &AC)
{
  if (!ArgCount(AC, 1, 1))
    return Bad(AC.Pos);
  TExpr *e = Expr(AC.Args[0]);
  // A Variant is converted to Integer first. Strings pass the check alongside ordinals, and a
  // constant argument folds, so Ord('A') can be used where a constant is needed.
  if (e->Type->Kind == TTypeKind::Variant)
    e = PasNodes::FromVariant(P, e, FInt);
  if (!e->Type->IsOrdinal() && !e->Type->IsString()) {
    Error(AC.Args[0]->Pos, QStringLiteral("Ordinal expected"));
    return Bad(AC.Pos);
  }
  TExpr *r = PasNodes::Builtin(P, AC.Pos, FInt, TBuiltin::Ord, {e}, e->Type);
  return e->IsConst() ? Fold(r) : r;
}

TExpr *TChecker::BuiltinChr(TBuiltinCall &AC)
{
  if (!ArgCount(AC, 1, 1))
    return Bad(AC.Pos);
  // The argument must be ordinal and is converted to Integer. No folding happens here, so Chr(65)
  // stays a runtime node.
  return PasNodes::Builtin(P, AC.Pos, FChar, TBuiltin::Chr,
                           {Convert(OrdinalExpr(AC.Args[0]), FInt, AC.Args[0]->Pos)});
}

TExpr *TChecker::BuiltinSuccPred(TBuiltinCall &AC)
{
  if (!ArgCount(AC, 1, 1))
    return Bad(AC.Pos);
  TExpr *e = Expr(AC.Args[0]);
  // A one-character string constant is rebuilt as a Char constant so that it passes the ordinal
  // check. Longer strings stay strings and are refused.
  if (e->Type->Kind == TTypeKind::Str && e->IsConst()) { // Succ('a')
    TValue v;
    v.S = e->EvalStr(Scratch);
    if (v.S.size() == 1)
      e = PasNodes::Const(P, e->Pos, FChar, v);
  }
  if (!e->Type->IsOrdinal()) {
    Error(AC.Args[0]->Pos, QStringLiteral("Ordinal expected"));
    return Bad(AC.Pos);
  }
  // The result keeps the argument's type, so Succ of an enum value is that enum; constant
  // arguments fold.
  TExpr *r = PasNodes::Builtin(P, AC.Pos, e->Type, AC.Name == u"succ" ? TBuiltin::Succ : TBuiltin::Pred, {e},
                               e->Type);
  return e->IsConst() ? Fold(r) : r;
}

TExpr *TChecker::BuiltinAbsSqr(TBuiltinCall &AC)
{
  if (!ArgCount(AC, 1, 1))
    return Bad(AC.Pos);
  TExpr *e = Expr(AC.Args[0]);
  // A Variant is converted to Float, so Abs of a Variant is always a Float.
  if (e->Type->Kind == TTypeKind::Variant)
    e = PasNodes::FromVariant(P, e, FFloat);
  if (!e->Type->IsNumeric()) {
    Error(AC.Args[0]->Pos, QStringLiteral("Numeric expected"));
    return Bad(AC.Pos);
  }
  // Int picks the integer variants; every other numeric type uses the float variants, and the
  // result keeps the argument's type.
  const bool i = e->Type->Kind == TTypeKind::Int;
  const TBuiltin b = AC.Name == u"abs" ? (i ? TBuiltin::AbsInt : TBuiltin::AbsFloat)
                                       : (i ? TBuiltin::SqrInt : TBuiltin::SqrFloat);
  return PasNodes::Builtin(P, AC.Pos, e->Type, b, {e});
}

TExpr *TChecker::BuiltinMinMax(TBuiltinCall &AC)
{
  if (!ArgCount(AC, 2, 2))
    return Bad(AC.Pos);
  TExpr *x = Expr(AC.Args[0]), *y = Expr(AC.Args[1]);
  if (!x->Type->IsNumeric() || !y->Type->IsNumeric()) {
    Error(AC.Pos, QStringLiteral("Numeric expected"));
    return Bad(AC.Pos);
  }
  const bool min = AC.Name == u"min";
  // The integer form is used only when both arguments are Int. Otherwise both sides convert to
  // Float, so Min(1, 2.5) gives the Float 1.0.
  if (x->Type->Kind == TTypeKind::Int && y->Type->Kind == TTypeKind::Int)
    return PasNodes::Builtin(P, AC.Pos, FInt, min ? TBuiltin::MinInt : TBuiltin::MaxInt, {x, y});
  return PasNodes::Builtin(P, AC.Pos, FFloat, min ? TBuiltin::MinFloat : TBuiltin::MaxFloat,
                           {Convert(x, FFloat, AC.Pos), Convert(y, FFloat, AC.Pos)});
}

TExpr *TChecker::BuiltinAssigned(TBuiltinCall &AC)
{
  if (!ArgCount(AC, 1, 1))
    return Bad(AC.Pos);
  TExpr *e = Expr(AC.Args[0]);
  const TTypeKind k = e->Type->Kind;
  // Accepts the reference-like kinds: objects, class references, dynamic arrays, procedural
  // values, interfaces, variants, and nil itself.
  if (k != TTypeKind::Class && k != TTypeKind::DynArray && k != TTypeKind::Nil && k != TTypeKind::Variant &&
      k != TTypeKind::ClassRef && k != TTypeKind::Proc && k != TTypeKind::Interface) {
    Error(AC.Args[0]->Pos, QStringLiteral("Object expected"));
    return Bad(AC.Pos);
  }
  return PasNodes::Builtin(P, AC.Pos, FBool, TBuiltin::Assigned, {e});
}

TExpr *TChecker::BuiltinCopy(TBuiltinCall &AC)
{
  // An empty call is declined. A non-array first argument is declined as well, which sends Copy(s,
  // i, n) on a string to the System unit's routine.
  if (AC.Args.empty())
    return nullptr;
  TExpr *e = Expr(AC.Args[0]);
  if (e->Type->Kind != TTypeKind::DynArray && e->Type->Kind != TTypeKind::Array) {
    FDeclined = {AC.Args[0], e}; // the System routine's call takes it as checked
    return nullptr;
  }
  // The count is checked only after the type test, so a wrong count is reported only for arrays.
  if (!ArgCount(AC, 1, 3))
    return Bad(AC.Pos);
  std::vector<TExpr *> args{e};
  for (size_t i = 1; i < AC.Args.size(); ++i)
    args.push_back(Convert(OrdinalExpr(AC.Args[i]), FInt, AC.Args[i]->Pos));
  // The result is always a dynamic array of the element type, even when the source is a static
  // array.
  return PasNodes::Builtin(P, AC.Pos, DynArrayOf(e->Type->Elem), TBuiltin::CopyArray, args, e->Type);
}

// Slice(A, N): a copy of A's first N elements (as many as there are), for a value or const open
// array parameter; not a variable, so a var parameter refuses it.
TExpr *TChecker::BuiltinSlice(TBuiltinCall &AC)
{
  if (!ArgCount(AC, 2, 2))
    return Bad(AC.Pos);
  TExpr *e = Expr(AC.Args[0]);
  if (e->Type->Kind != TTypeKind::DynArray && e->Type->Kind != TTypeKind::Array) {
    Error(AC.Args[0]->Pos, QStringLiteral("Array expected"));
    return Bad(AC.Pos);
  }
  // Slice reuses CopyArray with a start of 0, so Slice(a, 3) is checked like Copy(a, 0, 3).
  TExpr *count = Convert(OrdinalExpr(AC.Args[1]), FInt, AC.Args[1]->Pos);
  return PasNodes::Builtin(P, AC.Pos, DynArrayOf(e->Type->Elem), TBuiltin::CopyArray,
                           {e, ConstOf(FInt, AC.Pos, 0), count}, e->Type);
}

TExpr *TChecker::BuiltinInsert(TBuiltinCall &AC)
{
  // Only the three-argument form is handled; other counts are declined to the ordinary routine.
  if (AC.Args.size() != 3)
    return nullptr;
  TAst *a0 = AC.Args[0], *a1 = AC.Args[1], *a2 = AC.Args[2];
  TExpr *s = Expr(a1);
  // The second argument decides the form. An assignable dynamic array gets the array form, with
  // the value checked against the element type and the node's arguments reordered to array, index,
  // value.
  if (s->Type->Kind == TTypeKind::DynArray && s->IsLValue()) { // Insert(value, array, index)
    TExpr *v = Convert(Expr(a0, s->Type->Elem), s->Type->Elem, a0->Pos);
    return PasNodes::Builtin(P, AC.Pos, FVoid, TBuiltin::ArrInsert,
                             {s, Convert(OrdinalExpr(a2), FInt, a2->Pos), v}, s->Type);
  }
  // The inserted text is converted to string before the target is tested, so its errors are
  // reported first.
  TExpr *what = Convert(Expr(a0), FStr, a0->Pos);
  if (!s->IsLValue() || s->Type->Kind != TTypeKind::Str) {
    Error(a1->Pos, QStringLiteral("String variable expected"));
    return Bad(AC.Pos);
  }
  return PasNodes::Builtin(P, AC.Pos, FVoid, TBuiltin::StrInsert,
                           {what, s, Convert(OrdinalExpr(a2), FInt, a2->Pos)});
}

// Str(x:width[:decimals], s); Str without a width is an ordinary overloaded routine.
TExpr *TChecker::BuiltinStr(TBuiltinCall &AC)
{
  // A call whose first argument has no width is declined.
  if (AC.Args.empty() || AC.Args[0]->Kind != TAstKind::Formatted)
    return nullptr;
  if (!ArgCount(AC, 2, 2))
    return Bad(AC.Pos);
  TAst *f = AC.Args[0], *target = AC.Args[1];
  // The Formatted node's children are the value, the width and the optional decimals. A non-Int
  // value is converted to Float, so Str(x:8:2, s) formats a float and Str(n:5, s) an integer; an
  // integer refuses decimals.
  TExpr *v = Expr(f->Kid(0));
  if (v->Type->Kind != TTypeKind::Int)
    v = Convert(v, FFloat, f->Kid(0)->Pos);
  else if (f->Kids.size() > 2) {
    Error(f->Kid(2)->Pos, QStringLiteral("Decimals need a Float value"));
    return Bad(AC.Pos);
  }
  std::vector<TExpr *> args{v};
  // Width and decimals follow the value as Integer arguments, and the target string variable goes
  // last.
  for (size_t i = 1; i < f->Kids.size(); ++i)
    args.push_back(Convert(Expr(f->Kid(i)), FInt, f->Kid(i)->Pos));
  TExpr *s = Expr(target);
  if (!s->IsLValue() || s->Type->Kind != TTypeKind::Str) {
    Error(target->Pos, QStringLiteral("String variable expected"));
    return Bad(AC.Pos);
  }
  args.push_back(s);
  return PasNodes::Builtin(P, AC.Pos, FVoid, TBuiltin::StrFormat, args, v->Type);
}

TExpr *TChecker::BuiltinDelete(TBuiltinCall &AC)
{
  const auto &a = AC.Args;
  // Other counts are declined to the ordinary routine.
  if (a.size() != 2 && a.size() != 3)
    return nullptr;
  TExpr *s = Expr(a[0]);
  // An assignable dynamic array takes the array form with an optional count. Otherwise a string
  // variable needs all three arguments, and two arguments give "More arguments expected".
  if (s->Type->Kind == TTypeKind::DynArray && s->IsLValue()) { // Delete(array, index[, count])
    std::vector<TExpr *> args{s, Convert(OrdinalExpr(a[1]), FInt, a[1]->Pos)};
    if (a.size() == 3)
      args.push_back(Convert(OrdinalExpr(a[2]), FInt, a[2]->Pos));
    return PasNodes::Builtin(P, AC.Pos, FVoid, TBuiltin::ArrDelete, args, s->Type);
  }
  if (a.size() == 2) {
    Error(AC.Pos, QStringLiteral("More arguments expected"));
    return Bad(AC.Pos);
  }
  if (!s->IsLValue() || s->Type->Kind != TTypeKind::Str) {
    Error(a[0]->Pos, QStringLiteral("String variable expected"));
    return Bad(AC.Pos);
  }
  return PasNodes::Builtin(
      P, AC.Pos, FVoid, TBuiltin::StrDelete,
      {s, Convert(OrdinalExpr(a[1]), FInt, a[1]->Pos), Convert(OrdinalExpr(a[2]), FInt, a[2]->Pos)});
}

TExpr *TChecker::BuiltinInclude(TBuiltinCall &AC)
{
  if (!ArgCount(AC, 2, 2))
    return Bad(AC.Pos);
  TExpr *set = Expr(AC.Args[0]);
  if (set->Type->Kind != TTypeKind::Set || !set->IsLValue()) {
    Error(AC.Args[0]->Pos, QStringLiteral("Set variable expected"));
    return Bad(AC.Pos);
  }
  // The element is checked with the set's element type passed to Expr, converted to it and wrapped
  // by SetMember. The final flag tells Include from Exclude.
  TExpr *e = Convert(Expr(AC.Args[1], set->Type->Elem), set->Type->Elem, AC.Args[1]->Pos);
  return PasNodes::SetInclude(P, AC.Pos, FVoid, set, SetMember(e), AC.Name == u"include");
}

// Unlike ArgCount, the message quotes the method name as written, and one message covers both too
// few and too many.
bool TChecker::ArrArgCount(const TBuiltinCall &AC, size_t AMin, size_t AMax)
{
  if (AC.Args.size() < AMin || AC.Args.size() > AMax) {
    Error(AC.Pos, QStringLiteral("Wrong number of arguments for \"%1\"").arg(AC.Written));
    return false;
  }
  return true;
}

// Methods that change the length need an assignable dynamic array; a static array or a function
// result is refused.
bool TChecker::ArrDynamicVar(const TBuiltinCall &AC)
{
  if (AC.Arr->Type->Kind != TTypeKind::DynArray) {
    Error(AC.Pos, QStringLiteral("\"%1\" needs a dynamic array").arg(AC.Written));
    return false;
  }
  if (!AC.Arr->IsLValue()) {
    Error(AC.Pos, QStringLiteral("Variable required"));
    return false;
  }
  return true;
}

// Always a runtime node, even for a static array, unlike the routine form, which folds the bounds
// of a static array with an index type.
TExpr *TChecker::ArrBounds(TBuiltinCall &AC)
{
  if (!ArrArgCount(AC, 0, 0))
    return Bad(AC.Pos);
  const QString &n = AC.Name;
  const TBuiltin b = n == u"high" ? TBuiltin::High : n == u"low" ? TBuiltin::Low : TBuiltin::Length;
  return PasNodes::Builtin(P, AC.Pos, FInt, b, {AC.Arr}, AC.Arr->Type);
}

TExpr *TChecker::ArrAdd(TBuiltinCall &AC)
{
  if (!ArrArgCount(AC, 1, 1) || !ArrDynamicVar(AC))
    return Bad(AC.Pos);
  TPasType *t = AC.Arr->Type;
  TExpr *v = Convert(Expr(AC.Args[0], t->Elem), t->Elem, AC.Args[0]->Pos);
  // Add is the only length-changing method with an Int result; the others are Void.
  return PasNodes::Builtin(P, AC.Pos, FInt, TBuiltin::ArrAdd, {AC.Arr, v}, t);
}

TExpr *TChecker::ArrIndexOf(TBuiltinCall &AC)
{
  // No ArrDynamicVar check, so IndexOf works on static arrays and on values. The optional second
  // argument is checked as an ordinal.
  if (!ArrArgCount(AC, 1, 2))
    return Bad(AC.Pos);
  TPasType *t = AC.Arr->Type;
  std::vector<TExpr *> a{AC.Arr, Convert(Expr(AC.Args[0], t->Elem), t->Elem, AC.Args[0]->Pos)};
  if (AC.Args.size() > 1)
    a.push_back(OrdinalExpr(AC.Args[1]));
  return PasNodes::Builtin(P, AC.Pos, FInt, TBuiltin::ArrIndexOf, a, t);
}

TExpr *TChecker::ArrDelete(TBuiltinCall &AC)
{
  if (!ArrArgCount(AC, 1, 2) || !ArrDynamicVar(AC))
    return Bad(AC.Pos);
  std::vector<TExpr *> a{AC.Arr, OrdinalExpr(AC.Args[0])};
  if (AC.Args.size() > 1)
    a.push_back(OrdinalExpr(AC.Args[1]));
  return PasNodes::Builtin(P, AC.Pos, FVoid, TBuiltin::ArrDelete, a, AC.Arr->Type);
}

// a.Insert(index, value) puts the index first, the reverse of Insert(value, array, index), but
// both build ArrInsert as array, index, value.
TExpr *TChecker::ArrInsert(TBuiltinCall &AC)
{
  if (!ArrArgCount(AC, 2, 2) || !ArrDynamicVar(AC))
    return Bad(AC.Pos);
  TPasType *t = AC.Arr->Type;
  TExpr *i = OrdinalExpr(AC.Args[0]);
  TExpr *v = Convert(Expr(AC.Args[1], t->Elem), t->Elem, AC.Args[1]->Pos);
  return PasNodes::Builtin(P, AC.Pos, FVoid, TBuiltin::ArrInsert, {AC.Arr, i, v}, t);
}

TExpr *TChecker::ArrClear(TBuiltinCall &AC)
{
  // Clear takes no argument and SetLength takes one; the new length is checked as an ordinal.
  const bool clear = AC.Name == u"clear";
  if (!ArrArgCount(AC, clear ? 0 : 1, clear ? 0 : 1) || !ArrDynamicVar(AC))
    return Bad(AC.Pos);
  if (clear)
    return PasNodes::Builtin(P, AC.Pos, FVoid, TBuiltin::ArrClear, {AC.Arr}, AC.Arr->Type);
  return PasNodes::Builtin(P, AC.Pos, FVoid, TBuiltin::ArrSetLength, {AC.Arr, OrdinalExpr(AC.Args[0])},
                           AC.Arr->Type);
}

TExpr *TChecker::ArrSortReverse(TBuiltinCall &AC)
{
  // Reverse accepts any array and has no variable check. Sort also requires ordinal, Float or
  // string elements.
  if (!ArrArgCount(AC, 0, 0))
    return Bad(AC.Pos);
  TPasType *t = AC.Arr->Type;
  const bool sort = AC.Name == u"sort";
  if (sort && !(t->Elem->IsOrdinal() || t->Elem->Kind == TTypeKind::Float || t->Elem->IsString())) {
    Error(AC.Pos, QStringLiteral("Sort needs an array of numbers or strings"));
    return Bad(AC.Pos);
  }
  return PasNodes::Builtin(P, AC.Pos, FVoid, sort ? TBuiltin::ArrSort : TBuiltin::ArrReverse, {AC.Arr}, t);
}

} // namespace PasCheckerImpl
