/*
 * Checks a parsed program and builds the typed nodes it runs from, recording results and messages
 * in P. Run declares the built-in types, loads the implicit units, then parses and checks the main
 * source. SameType feeds Cost, which ranks an implicit conversion, and Convert, which inserts the
 * matching node. Lookup walks the scope chain through with-values, used units and class members,
 * and DeclareVar, MaybeBox and VarExpr place variables in slots, boxes or capture cells. Fatal
 * conditions record a message and throw TCompileStopped, which CompileProgram catches.
 */
#include "engine/PasCheckerImpl.h"

#include <algorithm>
#include <limits>

namespace PasCheckerImpl {

// Scalar kinds match on kind alone, so Integer and Byte (both Int) count as the same here. Kinds
// not listed, records among them, match only by identity. An Enum matches when its Base leads to
// the other type.
bool TChecker::SameType(const TPasType *A, const TPasType *B)
{
  if (A == B)
    return true;
  if (!A || !B || A->Kind != B->Kind)
    return false;
  switch (A->Kind) {
  case TTypeKind::Int:
  case TTypeKind::Float:
  case TTypeKind::Bool:
  case TTypeKind::Str:
  case TTypeKind::Char:
  case TTypeKind::Variant: return true;
  case TTypeKind::DynArray: return SameType(A->Elem, B->Elem);
  case TTypeKind::Array: return A->Low == B->Low && A->High == B->High && SameType(A->Elem, B->Elem);
  case TTypeKind::Class:
  case TTypeKind::ClassRef:
  case TTypeKind::Interface: return A->Class == B->Class;
  case TTypeKind::Enum: return A->Base ? SameType(A->Base, B) : B->Base ? SameType(A, B->Base) : false;
  case TTypeKind::Set: return SameType(A->Elem, B->Elem);
  // Procedure types match on result, parameter count, each parameter's type and by-reference
  // passing; names are not compared. A missing Result is nullptr on both sides and matches through
  // A == B.
  case TTypeKind::Proc: {
    const TRoutine *x = A->Sig, *y = B->Sig;
    if (x->Params.size() != y->Params.size() || !SameType(x->Result, y->Result))
      return false;
    for (size_t i = 0; i < x->Params.size(); ++i)
      if (!SameType(x->Params[i].Type, y->Params[i].Type) || x->Params[i].ByRef() != y->Params[i].ByRef())
        return false;
    return true;
  }
  default: return false;
  }
}

// Returns -1 when no implicit conversion exists, otherwise a rank where lower is closer. 0 is the
// same type or nil to a reference type; 1 is Int to Float, Char/String or to an ancestor or
// implemented interface; 2 is static to dynamic array; 3 to Variant, 4 from Variant, and 5 a
// record conversion routine.
int TChecker::Cost(TExpr *AE, TPasType *ATo)
{
  TPasType *from = AE->Type;
  if (!from || !ATo)
    return -1;
  if (SameType(from, ATo))
    return 0;
  const TTypeKind f = from->Kind, t = ATo->Kind;
  // A parameterless function used as a value is ranked by its result plus 1. A function returning
  // Integer passed as Float costs 1 + 1 = 2, so it ranks behind a direct match.
  if (f == TTypeKind::Proc && t != TTypeKind::Proc && CalledOnUse(AE)) {
    const int c = Cost(ProcCall(AE, nullptr, AE->Pos), ATo);
    return c < 0 ? -1 : c + 1;
  }
  if (f == TTypeKind::Void || t == TTypeKind::Void)
    return -1;
  if (t == TTypeKind::Variant)
    return (f == TTypeKind::Record || f == TTypeKind::Array || f == TTypeKind::DynArray ||
            f == TTypeKind::Set || f == TTypeKind::Proc || f == TTypeKind::ClassRef ||
            f == TTypeKind::Interface)
               ? -1
               : 3;
  if (f == TTypeKind::Variant)
    return (t == TTypeKind::Record || t == TTypeKind::Array || t == TTypeKind::DynArray ||
            t == TTypeKind::Set || t == TTypeKind::Proc || t == TTypeKind::ClassRef ||
            t == TTypeKind::Interface)
               ? -1
               : 4;
  if (f == TTypeKind::Int && t == TTypeKind::Float)
    return 1;
  if (f == TTypeKind::Char && t == TTypeKind::Str)
    return 1;
  // Only a constant one-character string converts: 'a' costs 1, while 'ab' or a string variable
  // gives -1.
  if (f == TTypeKind::Str && t == TTypeKind::Char)
    return AE->IsConst() && AE->EvalStr(Scratch).size() == 1 ? 1 : -1;
  if (f == TTypeKind::Nil && (t == TTypeKind::Class || t == TTypeKind::DynArray || t == TTypeKind::ClassRef ||
                              t == TTypeKind::Proc || t == TTypeKind::Interface))
    return 0;
  if (t == TTypeKind::Interface && f == TTypeKind::Class && from->Class->InterfaceTable(ATo->Class))
    return 1;
  if (t == TTypeKind::Interface && f == TTypeKind::Interface && from->Class->InheritsFrom(ATo->Class))
    return 1;
  if (f == TTypeKind::Class && t == TTypeKind::Class && from->Class->InheritsFrom(ATo->Class))
    return 1;
  if (f == TTypeKind::ClassRef && t == TTypeKind::ClassRef && from->Class->InheritsFrom(ATo->Class))
    return 1;
  if (f == TTypeKind::Array && t == TTypeKind::DynArray && SameType(from->Elem, ATo->Elem))
    return 2;
  if ((f == TTypeKind::Record || t == TTypeKind::Record) && Conversion(AE, ATo, false))
    return 5;
  return -1;
}

bool TChecker::CalledOnUse(const TExpr *AE) const
{
  const TPasType *t = AE->Type;
  return t && t->Kind == TTypeKind::Proc && t->Sig && t->Sig->Result && t->Sig->Params.empty();
}

TExpr *TChecker::CallOnUse(TExpr *AE, const TSourcePos &APos)
{
  return CalledOnUse(AE) ? ProcCall(AE, nullptr, APos) : AE;
}

// On an incompatible pair the error is reported and AE is returned as it is, so checking can go
// on.
TExpr *TChecker::Convert(TExpr *AE, TPasType *ATo, const TSourcePos &APos)
{
  if (!AE || !ATo)
    return AE;
  if (ATo->Kind != TTypeKind::Proc)
    AE = CallOnUse(AE, APos);
  const int c = Cost(AE, ATo);
  if (c < 0) {
    Error(APos, QStringLiteral("Incompatible types: Cannot assign \"%1\" to \"%2\"")
                    .arg(TypeName(AE->Type), TypeName(ATo)));
    return AE;
  }
  // Currency is a Float kind and the narrow integers are Int, so Cost gives 0 for these pairs, and
  // these checks must come before the early return. Rounding applies only to non-currency floats,
  // and no wrap is added when AE already has the target type.
  if (ATo->Currency && AE->Type->Kind == TTypeKind::Float && !AE->Type->Currency)
    return PasNodes::Builtin(P, APos, ATo, TBuiltin::RoundCurrency, {AE}, AE->Type);
  if (ATo->Wraps && AE->Type->Kind == TTypeKind::Int && AE->Type != ATo)
    return Wrapped(AE, ATo, APos);
  if (c == 0)
    return AE;
  const TTypeKind f = AE->Type->Kind, t = ATo->Kind;
  if (t == TTypeKind::Variant)
    return PasNodes::ToVariant(P, AE, ATo);
  if (f == TTypeKind::Variant)
    return PasNodes::FromVariant(P, AE, ATo);
  if (f == TTypeKind::Int && t == TTypeKind::Float)
    return PasNodes::IntToFloat(P, AE, ATo);
  if (f == TTypeKind::Array && t == TTypeKind::DynArray)
    return PasNodes::Builtin(P, APos, ATo, TBuiltin::CopyArray, {AE}, AE->Type);
  if (f == TTypeKind::Class && t == TTypeKind::Interface)
    return PasNodes::ToIntf(P, APos, ATo, AE, false);
  if (f == TTypeKind::Record || t == TTypeKind::Record)
    if (TRoutine *r = Conversion(AE, ATo, false))
      return CallConversion(r, AE, APos);
  // Pairs that pass Cost but match no case above get no conversion node: Char to String, a class
  // to an ancestor, an interface to an ancestor, and class references.
  return AE;
}

// Non-constant values always get a WrapInt node. Convert passes no ACast, so assigning the
// constant 300 to a Byte keeps 300, while a cast wraps it.
TExpr *TChecker::Wrapped(TExpr *AE, TPasType *ATo, const TSourcePos &APos, bool ACast)
{
  // a constant out of range stays as it is unless cast (a case label of 300 must not match 44)
  if (AE->IsConst()) {
    const int64_t v = AE->EvalInt(Scratch);
    if ((v >= ATo->Low && v <= ATo->High) || !ACast)
      return AE;
  }
  return PasNodes::Builtin(P, APos, ATo, TBuiltin::WrapInt, {AE}, AE->Type);
}

// Inside a routine the variable takes the next frame slot and FrameSize grows to cover it; at top
// level it takes the next global slot. A value aggregate also gets an init entry, and inside a
// routine it marks the frame as not plain.
TSym *TChecker::DeclareVar(const QString &AName, TPasType *AType, const TSourcePos &APos)
{
  TSym *s = NewSym(TSym::SymVar, AName, APos);
  s->Type = AType;
  s->Level = Level();
  if (FCtx) {
    s->Slot = FCtx->NextSlot++;
    FCtx->R->FrameSize = std::max(FCtx->R->FrameSize, FCtx->NextSlot);
    // The local is recorded before MaybeBox runs, because boxing flags the matching Locals entry.
    FCtx->R->Locals.push_back({AName, AType, s->Slot});
    FCtx->Vars.push_back(s);
    MaybeBox(s);
    if (AType->IsValueAggregate()) {
      FCtx->R->InitSlots.emplace_back(s->Slot, AType);
      FCtx->R->PlainFrame = false;
    }
  } else {
    s->Slot = P.GlobalCount++;
    if (!FUnit || !FUnit->Implicit) // the built-in units' own state (RandSeed) is no program variable
      P.Globals.push_back({AName, AType, s->Slot, false, UnitName()});
    if (AType->IsValueAggregate())
      P.GlobalInits.emplace_back(s->Slot, AType);
  }
  Declare(s);
  return s;
}

// Walks the scopes from the innermost outward. In each scope a with-member wins over the scope's
// names, those over used units, and those over class members. A with-member or class member
// returns nullptr with AWith or AMemberOf set, so nullptr alone does not mean the name is unknown.
// Without AMemberOf, class members are not searched.
TSym *TChecker::Find(const QString &AName, TClassInfo **AMemberOf, TScope **AWith) const
{
  const QString k = Key(AName);
  for (TScope *s = FScope; s; s = s->Parent) {
    if (s->With.Type && IsWithMember(s->With.Type, AName)) {
      if (AWith)
        *AWith = s;
      return nullptr;
    }
    if (auto it = s->Names.find(k); it != s->Names.end())
      return it.value();
    for (auto u = s->Uses.rbegin(); u != s->Uses.rend(); ++u) // the last unit in uses wins
      if (auto it = (*u)->Exports.find(k); it != (*u)->Exports.end())
        return it.value();
    if (s->Class && AMemberOf) {
      TClassInfo *c = s->Class;
      bool found = false;
      // Methods and properties are searched up the parent chain, while fields, statics and
      // ClassName are checked on the class itself, all ignoring case.
      for (TClassInfo *x = c; x && !found; x = x->Parent) {
        for (auto &m : x->Methods)
          found = found || m.first.compare(AName, Qt::CaseInsensitive) == 0;
        for (auto &p : x->Properties)
          found = found || p.Name.compare(AName, Qt::CaseInsensitive) == 0;
      }
      for (auto &f : c->Fields)
        found = found || f.Name.compare(AName, Qt::CaseInsensitive) == 0;
      found = found || FindStatic(c, AName);
      found = found || AName.compare(QLatin1String("ClassName"), Qt::CaseInsensitive) == 0;
      if (found) {
        *AMemberOf = c;
        return nullptr;
      }
    }
  }
  return nullptr;
}

// A registered unit is visible only if it is being compiled, is implicit, or is listed in a uses
// clause of an enclosing scope.
TUnitScope *TChecker::VisibleUnit(const QString &ADotted) const
{
  const QString k = Key(ADotted);
  TUnitScope *u = FUnits.value(k);
  if (!u)
    return nullptr;
  if (u == FUnitScope || std::find(FImplicit.begin(), FImplicit.end(), u) != FImplicit.end())
    return u;
  for (TScope *s = FScope; s; s = s->Parent)
    if (std::find(s->Uses.begin(), s->Uses.end(), u) != s->Uses.end())
      return u;
  return nullptr;
}

// Everything before the last dot names the unit, so "A.B.Foo" looks up Foo in unit A.B. If the
// first segment resolves as a symbol, the name is a member path and the result is nullptr.
TSym *TChecker::FindQualified(const QString &AName) const
{
  const qsizetype dot = AName.lastIndexOf(u'.');
  if (dot < 0)
    return Find(AName);
  if (Find(AName.left(AName.indexOf(u'.'))))
    return nullptr; // "Rec.Field" or "TOuter.TInner"
  TUnitScope *u = VisibleUnit(AName.left(dot));
  return u ? u->Exports.value(Key(AName.mid(dot + 1))) : nullptr;
}

// Acts only on captured, non-by-reference locals. Boxing lists the slot in BoxedSlots, marks the
// frame as not plain and flags each Locals entry with that slot.
void TChecker::MaybeBox(TSym *ASym, bool AParam)
{
  if (!FCtx || ASym->ByRef || !FCtx->Captured.contains(Key(ASym->Name)))
    return;
  // A parameter that nothing changes is captured as a copy: no box to make or to follow. Only
  // types whose copy is the same value qualify (not records or static arrays).
  if (AParam && !FCtx->Changed.contains(Key(ASym->Name)) && ASym->Type) {
    switch (ASym->Type->Kind) {
    case TTypeKind::Int:
    case TTypeKind::Float:
    case TTypeKind::Bool:
    case TTypeKind::Str:
    case TTypeKind::Char:
    case TTypeKind::Enum:
    case TTypeKind::Class:
    case TTypeKind::ClassRef:
    case TTypeKind::Interface:
    case TTypeKind::Proc:
    case TTypeKind::Set: ASym->Copied = true; return;
    default: break;
    }
  }
  ASym->Boxed = true;
  FCtx->R->BoxedSlots.push_back(ASym->Slot);
  FCtx->R->PlainFrame = false;
  for (TLocalInfo &l : FCtx->R->Locals)
    if (l.Slot == ASym->Slot)
      l.Boxed = true;
}

TExpr *TChecker::VarExpr(TSym *ASym, const TSourcePos &APos, bool AHolder)
{
  ASym->Used = true;
  TVarPlace place;
  place.Slot = ASym->Slot;
  place.ByRef = ASym->ByRef;
  place.Boxed = ASym->Boxed && !AHolder;
  bool anon = false; // an anonymous method lies between here and the variable's routine
  // One anonymous context between here and the variable's level means the access crosses a
  // capture. Globals (level 0) never do.
  if (ASym->Level > 0)
    for (TRoutineCtx *c = FCtx; c && c->Level > ASym->Level; c = c->Outer)
      anon = anon || c->Anon;
  if (anon) {
    // Crossing is allowed only from inside an anonymous routine and for a boxed or copied
    // variable. Otherwise the error is reported and a plain node is returned so checking
    // continues.
    if (!FCtx->Anon || !(ASym->Boxed || ASym->Copied)) {
      Error(APos, QStringLiteral("Cannot capture \"%1\" here").arg(ASym->Name));
      return PasNodes::Var(P, APos, ASym->Type, place);
    }
    // Each captured symbol keeps one cell index per context. Capturing X, then Y, then X again
    // gives Depth 0, 1, 0.
    auto it = std::find(FCtx->Cells.begin(), FCtx->Cells.end(), ASym);
    if (it == FCtx->Cells.end())
      it = FCtx->Cells.insert(it, ASym);
    place.Where = TVarPlace::Cell;
    place.Slot = FCtx->R->EnvSlot;
    place.Depth = int(it - FCtx->Cells.begin());
    place.ByRef = false;
    return PasNodes::Var(P, APos, ASym->Type, place);
  }
  if (ASym->Level == 0)
    place.Where =
        Level() == 0 ? TVarPlace::Local : TVarPlace::Global; // top-level code runs with FP at the globals
  else if (ASym->Level == Level())
    place.Where = TVarPlace::Local;
  else {
    place.Where = TVarPlace::Outer;
    // A level-1 variable used at level 3 gives Depth 2.
    place.Depth = Level() - ASym->Level;
  }
  return PasNodes::Var(P, APos, ASym->Type, place);
}

// Calls Poll at most once per PollIntervalMs, tracked in FNextPoll, then takes any cancel request.
// The abort flag becomes an error and stops compilation.
void TChecker::Interrupt(const TSourcePos &APos)
{
  TPasRunControl &control = *Env.Control;
  if (control.Poll) {
    const auto now = std::chrono::steady_clock::now();
    if (now >= FNextPoll) {
      FNextPoll = now + std::chrono::milliseconds(control.PollIntervalMs);
      control.Poll();
    }
  }
  control.TakeCancel();
  if (control.Flags.load(std::memory_order_relaxed) & TPasRunControl::FlagAbort) {
    Error(APos, QStringLiteral("Compilation stopped"));
    throw TCompileStopped{};
  }
}

// Non-errors are counted and kept only up to MaxNotes. The first error past MaxErrors is replaced
// by "Too many errors" at its position, and compilation stops.
void TChecker::Report(const TPasMessage &AMessage)
{
  if (AMessage.Kind != TMsgKind::Error) {
    if (++FNotes <= MaxNotes)
      P.Messages.push_back(AMessage);
    return;
  }
  if (++FErrors > TPasParser::MaxErrors) {
    P.Messages.push_back({TMsgKind::Error, QStringLiteral("Too many errors"), AMessage.Pos});
    throw TCompileStopped{};
  }
  P.Messages.push_back(AMessage);
}

// Parser messages go through Report so the same limits apply, and a parser that gave up stops
// compilation once they are recorded.
void TChecker::ReportAll(const std::vector<TPasMessage> &AMessages, bool AParserGaveUp)
{
  for (const TPasMessage &m : AMessages)
    Report(m);
  if (AParserGaveUp)
    throw TCompileStopped{};
}

void TChecker::OutOfMemory(const TSourcePos &APos)
{
  P.Messages.push_back({TMsgKind::Error, MemoryLimitMessage(FBudget.Limit()), APos});
  throw TCompileStopped{};
}

void TChecker::NestingTooDeep(const TSourcePos &APos)
{
  P.Messages.push_back({TMsgKind::Error, QStringLiteral("Nesting too deep"), APos});
  throw TCompileStopped{};
}

// Built-in types go into the root scope first, so the implicit units loaded next can see them. The
// main source is checked last, followed by reports of declared but undefined methods, routines and
// classes.
void TChecker::Run(const QString &ASource, const QString &AFile)
{
  PushScope();
  auto basic = [&](const char *AName, TTypeKind AKind) {
    TPasType *t = NewType(AKind, QString::fromLatin1(AName));
    TSym *s = NewSym(TSym::SymType, t->Name, {});
    s->Type = t;
    Declare(s);
    return t;
  };
  FInt = basic("Integer", TTypeKind::Int);
  FFloat = basic("Float", TTypeKind::Float);
  FBool = basic("Boolean", TTypeKind::Bool);
  FStr = basic("String", TTypeKind::Str);
  FChar = basic("Char", TTypeKind::Char);
  FVariant = basic("Variant", TTypeKind::Variant);
  FNil = NewType(TTypeKind::Nil, QStringLiteral("nil"));
  FVoid = NewType(TTypeKind::Void);
  auto alias = [&](const char *AName, TPasType *AType) {
    TSym *s = NewSym(TSym::SymType, QString::fromLatin1(AName), {});
    s->Type = AType;
    Declare(s);
  };
  // Integer is 64 bits wide; the narrower integer types keep their ranges for High, Low, sets
  // and array bounds, and a value stored in one keeps the type's low bits (Byte(256) = 0).
  // UInt64 stops at High(Int64), since every integer is held signed.
  alias("Int64", FInt);
  alias("NativeInt", FInt);
  auto range = [&](const char *AName, int64_t ALow, int64_t AHigh) {
    TPasType *t = NewType(TTypeKind::Int, QString::fromLatin1(AName));
    t->Subrange = true;
    t->Low = ALow;
    t->High = AHigh;
    t->Wraps = true;
    alias(AName, t);
    return t;
  };
  // Each narrow integer is its own Int type with its range and Wraps set, so Convert wraps values
  // stored into it.
  range("Byte", 0, 255);
  range("Word", 0, 65535);
  range("ShortInt", -128, 127);
  range("SmallInt", -32768, 32767);
  range("LongInt", -2147483648LL, 2147483647);
  // Cardinal names the same type object as LongWord, so SameType treats the two as identical.
  alias("Cardinal", range("LongWord", 0, 4294967295LL));
  // With Wraps cleared, conversions to UInt64 get no WrapInt node.
  range("UInt64", 0, std::numeric_limits<int64_t>::max())->Wraps = false;
  alias("Double", FFloat);
  TPasType *currency = NewType(TTypeKind::Float, QStringLiteral("Currency"));
  currency->Currency = true;
  alias("Currency", currency);
  alias("Real", FFloat);
  alias("Single", FFloat);
  alias("Extended", FFloat);
  alias("TDateTime", FFloat);
  alias("UnicodeString", FStr);
  alias("WideString", FStr);
  alias("AnsiString", FStr);
  alias("WideChar", FChar);
  FRootScope = FScope;
  // implicit units first: System then the others, each in the global scope
  for (const TUnitSource &u : Env.Units)
    if (u.Implicit) {
      FUnitScope = NewUnitScope(u.Name, FScope);
      FImplicit.push_back(FUnitScope);
      FExporting = true;
      P.ImplicitUnits << u.Name;
      UnitSource(u);
      FUnitScope = nullptr;
      FExporting = false;
      // The first unit that declares TObject fixes the object class, along with its
      // AfterConstruction and BeforeDestruction that have a VMT index.
      if (!P.ObjectClass)
        if (TSym *s = Find(QStringLiteral("TObject")); s && s->Kind == TSym::SymType) {
          P.ObjectClass = s->Type->Class;
          for (const auto &g : P.ObjectClass->Methods)
            for (const TRoutine *r : g.second)
              if (r->VmtIndex >= 0 && g.first.compare(u"AfterConstruction", Qt::CaseInsensitive) == 0)
                P.AfterConstruction = r;
              else if (r->VmtIndex >= 0 && g.first.compare(u"BeforeDestruction", Qt::CaseInsensitive) == 0)
                P.BeforeDestruction = r;
        }
      if (!P.ExceptionClass)
        if (TSym *s = Find(QStringLiteral("Exception")); s && s->Kind == TSym::SymType)
          P.ExceptionClass = s->Type->Class;
      // TClass becomes TObject's class reference unless the scope already holds that name.
      if (P.ObjectClass) {
        TSym *s = NewSym(TSym::SymType, QStringLiteral("TClass"), {});
        if (!FScope->Names.contains(QStringLiteral("tclass"))) {
          s->Type = P.ObjectClass->RefType;
          Declare(s);
        }
      }
    }
  if (Env.Control && Env.Control->Poll)
    FNextPoll = std::chrono::steady_clock::now() + std::chrono::milliseconds(Env.Control->PollIntervalMs);
  TSourcePos start;
  start.File = AFile;
  start.Line = start.Col = 1;
  // If TakeSource rejects the source, an empty text is parsed instead.
  TAstPtr tree = ParseSource(TakeSource(ASource, start) ? ASource : QString(), AFile, false);
  std::vector<TStmt *> main;
  PushScope();
  FTopScope = FScope;
  Items(tree->Kid(0), main);
  PopScope();
  P.Inits.push_back(PasNodes::Block(P, tree->Pos, std::move(main)));
  for (auto &c : P.Classes)
    for (auto &g : c->Methods)
      for (TRoutine *r : g.second)
        if (!r->Defined && !r->IsAbstract && !r->Native)
          Error(r->Pos,
                QStringLiteral("Method \"%1\" is declared but not implemented").arg(r->QualifiedName()));
  for (auto &r : P.Routines)
    if (!r->Owner && !r->Defined && !r->Native && !r->Body)
      Error(r->Pos, QStringLiteral("Routine \"%1\" is declared forward but not implemented").arg(r->Name));
  for (auto &c : P.Classes)
    if (c->IsForward)
      Error(c->Pos, QStringLiteral("Class \"%1\" is declared forward but not defined").arg(c->Name));
  FinishSymbols();
  FTrees.emplace_back();
  FTrees.back().push_back(std::move(tree));
}

} // namespace PasCheckerImpl

std::unique_ptr<TProgramData> CompileProgram(const QString &ASource, const QString &AFile,
                                             const TCompileEnv &AEnv)
{
  auto data = std::make_unique<TProgramData>();
  if (AEnv.FileSystem)
    data->Files = *AEnv.FileSystem;
  // Clearing the abort flag first keeps an earlier abort from stopping this compile.
  if (AEnv.Control)
    AEnv.Control->Flags.fetch_and(~TPasRunControl::FlagAbort, std::memory_order_relaxed);
  try {
    PasCheckerImpl::TChecker checker(*data, AEnv);
    checker.Run(ASource, AFile);
    checker.Keep();
  } catch (const PasCheckerImpl::TCompileStopped &) {
    // the checker recorded why; the program has an error and never runs
  }
  // The sort is stable, so messages at the same file, line and column stay in the order they were
  // reported.
  std::stable_sort(
      data->Messages.begin(), data->Messages.end(), [](const TPasMessage &A, const TPasMessage &B) {
        return std::tie(A.Pos.File, A.Pos.Line, A.Pos.Col) < std::tie(B.Pos.File, B.Pos.Line, B.Pos.Col);
      });
  return data;
}
