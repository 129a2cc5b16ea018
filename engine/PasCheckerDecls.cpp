/*
 * Checks declarations and loads units. It builds routine signatures and bodies, variables,
 * constants, types and unit scopes. Signature lays out each routine's frame slots, and RoutineDecl
 * matches a body to a forward or method declaration. Body then builds a routine context that
 * declares Self, the parameters and Result before the statements are checked. Units come through
 * LoadUnit and ReadUnit, which parse each unit once in a scope chained from the root and restore
 * the checker's current scope and context afterwards. All source text read counts against the
 * FSourceLeft character budget, and includes also count against FIncludesLeft.
 */
#include "engine/PasCheckerImpl.h"

#include <QFileInfo>

namespace PasCheckerImpl {

// Slot layout: slot 0 is skipped for routines above level 1, then come Self, the parameters in
// order and Result, and FrameSize is the next free slot. For example, a level-1 method f(a, b:
// Integer): Integer puts Self at 0, a at 1, b at 2 and Result at 3, giving FrameSize 4.
void TChecker::Signature(TRoutine *R, TAst *A, bool AMethod, int ALevel)
{
  R->Level = ALevel;
  int slot = ALevel > 1 ? 1 : 0;
  if (AMethod)
    R->SelfSlot = slot++;
  for (auto &prm : A->Kid(0)->Kids) {
    // A parameter written without a type is a Variant.
    TPasType *pt = prm->Kid(0)->Kind == TAstKind::Empty ? FVariant : ResolveType(prm->Kid(0));
    TExpr *def = nullptr;
    if (prm->Kid(1)) {
      def = Expr(prm->Kid(1), pt);
      // A default that was constant before conversion is folded back to a constant if the
      // conversion wrapped it. Nil is the only non-constant default accepted.
      const bool isConst = def->IsConst();
      def = Convert(def, pt, prm->Kid(1)->Pos);
      if (isConst && !def->IsConst())
        def = Fold(def);
      if (!def->IsConst() && def->Type->Kind != TTypeKind::Nil)
        Error(prm->Kid(1)->Pos, QStringLiteral("Constant expression expected"));
    }
    // Each name in a group like "a, b: Integer" gets its own definition, sharing one type and
    // default expression.
    for (const QString &n : prm->Names) {
      TParamDef d;
      d.Name = n;
      d.Type = pt;
      d.Mode = prm->Has(AstVar)     ? TParamMode::Var
               : prm->Has(AstOut)   ? TParamMode::Out
               : prm->Has(AstConst) ? TParamMode::Const
                                    : TParamMode::Value;
      d.Default = def;
      d.Slot = slot++;
      R->Params.push_back(d);
    }
  }
  if (A->Kid(1) && A->Kid(1)->Kind != TAstKind::Empty) {
    R->Result = ResolveType(A->Kid(1));
    R->ResultSlot = slot++;
  }
  R->FrameSize = slot;
}

// Looks up the host routine by ExternalKey, or by the qualified name when that is empty.
// IsConstant needs both a native and the unit's Constant callback to agree. A routine the host
// lacks gets a stub that fails only when it is called at run time.
void TChecker::BindNative(TRoutine *R)
{
  if (!FUnit || !FUnit->Natives)
    return;
  const QString key = !R->ExternalKey.isEmpty() ? R->ExternalKey : R->QualifiedName();
  R->Native = FUnit->Natives(key);
  R->IsConstant = R->Native && FUnit->Constant && FUnit->Constant(key);
  if (!R->Native) {
    const QString name = R->QualifiedName();
    R->Native = [name](TNativeCall &C) {
      C.Ex.Fail(C.Pos, QStringLiteral("\"%1\" is not implemented by the host").arg(name));
    };
  }
}

// "TFoo.Bar" implements a declared method: the owner is found (dotted owners through NestedType)
// and its overloads are compared by parameter and result types. The probe is a throwaway level-1
// signature used only for that comparison. A header with no parameter list also matches a method
// that has a single overload.
void TChecker::RoutineDecl(TAst *A)
{
  if (!A->Owner().isEmpty()) {
    TPasType *owner = nullptr;
    if (A->Owner().contains(u'.'))
      owner = NestedType(A->Owner());
    else if (TSym *cs = Find(A->Owner()); cs && cs->Kind == TSym::SymType)
      owner = cs->Type;
    if (!owner || !owner->Class || (owner->Kind != TTypeKind::Class && owner->Kind != TTypeKind::Record)) {
      Error(A->Pos, QStringLiteral("Unknown class \"%1\"").arg(A->Owner()));
      return;
    }
    TClassInfo *cls = owner->Class;
    TRoutine probe;
    probe.Name = A->Name;
    Signature(&probe, A, false, 1);
    TRoutine *target = nullptr;
    for (auto &g : cls->Methods)
      if (g.first.compare(A->Name, Qt::CaseInsensitive) == 0)
        for (TRoutine *r : g.second) {
          bool same = r->Params.size() == probe.Params.size() && SameType(r->Result, probe.Result);
          for (size_t i = 0; same && i < r->Params.size(); ++i)
            same = SameType(r->Params[i].Type, probe.Params[i].Type);
          // Later matches replace earlier ones, so the last overload that matches becomes the
          // target.
          if (same || (g.second.size() == 1 && A->Kid(0)->Kids.empty()))
            target = r;
        }
    if (!target) {
      Error(A->Pos, QStringLiteral("Method \"%1\" not declared in class \"%2\"").arg(A->Name, cls->Name));
      return;
    }
    if (target->Defined) {
      Error(A->Pos, QStringLiteral("Method \"%1\" already implemented").arg(target->QualifiedName()));
      return;
    }
    target->Defined = true;
    target->Pos = A->Pos;
    if (A->Kid(2))
      Body(target, A->Kid(2), cls);
    return;
  }
  // A plain routine sits one level below the current one. If a forward declaration with the same
  // signature has no body yet, this body goes to it and the new routine is left unused.
  TRoutine *r = NewRoutine(A);
  Signature(r, A, false, Level() + 1);
  TSym *prev = FScope->Names.value(Key(A->Name));
  if (prev && prev->Kind == TSym::SymRoutines) {
    for (TRoutine *o : prev->Routines)
      if (!o->Defined && !o->IsExternal && SameSignature(o, r) && A->Kid(2)) {
        r->Defined = true; // the probe made for this header is not used
        o->Defined = true;
        o->Pos = A->Pos;
        Body(o, A->Kid(2), nullptr);
        return;
      }
    // A duplicate name is an error unless the new routine or the first existing one is marked
    // overload. The routine is added to the set either way.
    if (!r->IsOverload && !prev->Routines.front()->IsOverload)
      Error(A->Pos, QStringLiteral("Name \"%1\" already exists").arg(A->Name));
    prev->Routines.push_back(r);
  } else {
    TSym *s = NewSym(TSym::SymRoutines, A->Name, A->Pos);
    s->Routines.push_back(r);
    Declare(s);
    // Only routines declared at the program's top scope are listed in P.TopRoutines.
    if (Level() == 0 && FScope == FTopScope)
      P.TopRoutines << A->Name;
  }
  // External routines have no body to check and are bound to the host at once.
  if (r->IsExternal) {
    r->Defined = true;
    BindNative(r);
    return;
  }
  if (A->Kid(2)) {
    r->Defined = true;
    Body(r, A->Kid(2), nullptr);
  }
}

namespace {

// Names used inside the anonymous methods of a body: the locals they may capture.
void CapturedNames(TAst *A, bool AInside, bool &AFound, QSet<QString> &AOut)
{
  if (!A)
    return;
  // Once inside an anonymous method, every name below it counts. For and ForIn nodes carry their
  // loop variable in Name.
  const bool inside = AInside || A->Kind == TAstKind::AnonRoutine;
  AFound = AFound || A->Kind == TAstKind::AnonRoutine;
  if (inside && (A->Kind == TAstKind::Name || A->Kind == TAstKind::For || A->Kind == TAstKind::ForIn))
    AOut.insert(Key(A->Name));
  for (auto &k : A->Kids)
    CapturedNames(k.get(), inside, AFound, AOut);
}

// The variable an expression names at its root: "a" in "a", "a.b" and "a[i].c".
TAst *RootName(TAst *A)
{
  while (A && (A->Kind == TAstKind::Member || A->Kind == TAstKind::Index))
    A = A->Kid(0);
  return A && A->Kind == TAstKind::Name ? A : nullptr;
}

// Names a body may change: targets of assignments and loops, call arguments (they may be var
// parameters), and whatever a member, index, "with" or "@" is taken of. Errs towards more.
void ChangedNames(TAst *A, QSet<QString> &AOut)
{
  if (!A)
    return;
  auto mark = [&](TAst *AE) {
    if (TAst *n = RootName(AE))
      AOut.insert(Key(n->Name));
  };
  switch (A->Kind) {
  case TAstKind::Assign:
  case TAstKind::Member:
  case TAstKind::Index: mark(A->Kid(0)); break;
  case TAstKind::For:
  case TAstKind::ForIn: AOut.insert(Key(A->Name)); break;
  case TAstKind::Call:
  case TAstKind::Inherited:
  case TAstKind::With:
    // For a Call, Kid(0) is the callee, so the marking starts at 1. For inherited and with, every
    // kid is marked.
    for (size_t i = A->Kind == TAstKind::Call ? 1 : 0; i < A->Kids.size(); ++i)
      mark(A->Kid(i));
    break;
  case TAstKind::Unary:
    if (A->Op == QLatin1String("@"))
      mark(A->Kid(0));
    break;
  default: break;
  }
  for (auto &k : A->Kids)
    ChangedNames(k.get(), AOut);
}

} // namespace

// The context is moved into FCtxs, so the returned pointer stays valid after the body is done.
// FCtx and FLoops are saved and restored, so nested bodies do not disturb the outer one. Captured
// and Changed are computed before any symbol is declared, so MaybeBox sees them for Self and for
// each parameter. Changed is filled only when the body contains an anonymous method.
TRoutineCtx *TChecker::Body(TRoutine *R, TAst *ABody, TClassInfo *AClass, bool AAnon)
{
  auto ctx = std::make_unique<TRoutineCtx>();
  ctx->R = R;
  ctx->Level = R->Level;
  ctx->Outer = FCtx;
  ctx->NextSlot = R->FrameSize;
  ctx->Anon = AAnon;
  bool anons = false;
  CapturedNames(ABody, false, anons, ctx->Captured);
  if (anons) { // methods named without "Self" inside an anonymous method still need it
    ctx->Captured.insert(QStringLiteral("self"));
    ChangedNames(ABody, ctx->Changed);
  }
  ctx->Captured.remove(QStringLiteral("result"));
  TRoutineCtx *made = ctx.get();
  TRoutineCtx *saved = FCtx;
  const int savedLoops = FLoops;
  FLoops = 0;
  FCtx = ctx.get();
  FCtxs.push_back(std::move(ctx));
  PushScope(AClass);
  FCtx->Scope = FScope;
  R->Locals.clear();
  // Self is a class reference in class methods and an instance otherwise. AClass must be non-null
  // whenever the routine has a Self slot.
  if (R->SelfSlot >= 0) {
    TSym *s = NewSym(TSym::SymVar, QStringLiteral("Self"), R->Pos);
    s->Type = R->IsClassMethod ? AClass->RefType : AClass->Type;
    s->Level = R->Level;
    s->Slot = R->SelfSlot;
    Declare(s);
    FCtx->SelfSym = s;
    MaybeBox(s, true);
  }
  for (const TParamDef &p : R->Params) {
    TSym *s = NewSym(TSym::SymVar, p.Name, R->Pos);
    s->Type = p.Type;
    s->Level = R->Level;
    s->Slot = p.Slot;
    s->ByRef = p.ByRef();
    Declare(s);
    R->Locals.push_back({p.Name, p.Type, p.Slot});
    MaybeBox(s, true);
  }
  if (R->Result) {
    TSym *s = NewSym(TSym::SymVar, QStringLiteral("Result"), R->Pos);
    s->Type = R->Result;
    s->Level = R->Level;
    s->Slot = R->ResultSlot;
    Declare(s);
    R->Locals.push_back({QStringLiteral("Result"), R->Result, R->ResultSlot});
    // Aggregate results are registered in InitSlots. PlainFrame below is true only when no slot
    // needs initializing or boxing.
    if (R->Result->IsValueAggregate())
      R->InitSlots.emplace_back(R->ResultSlot, R->Result);
  }
  std::vector<TStmt *> stmts;
  // Out parameters are cleared before any of the body's own statements run.
  for (const TParamDef &p : R->Params)
    if (p.Mode == TParamMode::Out)
      if (TSym *s = FScope->Names.value(Key(p.Name)))
        ClearOut(VarExpr(s, R->Pos), p.Type, R->Pos, stmts, 0);
  for (auto &k : ABody->Kids) {
    if (k->Kind == TAstKind::Block) {
      Items(k.get(), stmts); // the body's statements join the routine's block directly
    } else {
      Declaration(k.get(), stmts);
    }
  }
  // a body of one statement runs without a block around it
  R->Body = stmts.size() == 1 ? stmts.front() : PasNodes::Block(P, ABody->Pos, std::move(stmts));
  R->BodyStmts = PasNodes::BlockStatements(R->Body);
  R->PlainFrame = R->InitSlots.empty() && R->BoxedSlots.empty();
  // Used is set elsewhere, when a variable is read. VarDecl resets it after its own initializing
  // assignment.
  for (TSym *v : FCtx->Vars)
    if (!v->Used)
      Hint(v->Pos, QStringLiteral("Variable \"%1\" declared but never used").arg(v->Name));
  PopScope();
  FCtx = saved;
  FLoops = savedLoops;
  return made;
}

// The type comes from the declaration or is inferred from the initializer. An initializer typed as
// nil or void cannot be inferred and falls back to Variant. With several names, each one gets its
// own assignment of the same init node; an inline declaration without an initializer gets an
// InitVar.
void TChecker::VarDecl(TAst *A, std::vector<TStmt *> &AOut)
{
  TPasType *type = nullptr;
  TExpr *init = nullptr;
  if (A->Kid(0)->Kind != TAstKind::Empty)
    type = ResolveType(A->Kid(0));
  if (A->Kid(1)) {
    init = Expr(A->Kid(1), type);
    if (!type) {
      type = init->Type;
      if (type->Kind == TTypeKind::Nil || type->Kind == TTypeKind::Void) {
        Error(A->Kid(1)->Pos, QStringLiteral("Cannot infer the type of \"%1\"").arg(A->Names.value(0)));
        type = FVariant;
      }
    }
    init = Convert(init, type, A->Kid(1)->Pos);
  }
  for (const QString &n : A->Names) {
    TSym *s = DeclareVar(n, type, A->Pos);
    TExpr *v = VarExpr(s, A->Pos);
    s->Used = false; // the declaration's own initialization is no use
    if (init)
      AOut.push_back(PasNodes::Assign(P, A->Pos, v, init));
    else if (A->Has(AstInline))
      AOut.push_back(PasNodes::InitVar(P, A->Pos, v, type));
  }
}

// "const Shape = [aRound, aLarge]": a bracket of enumeration values or characters is a set, as
// in Delphi; one of numbers stays an array constant.
TPasType *TChecker::UntypedSetType(TAst *A)
{
  // Only the first element decides, and for a range it is the low end. An enumeration constant
  // gives its type's Base when set, otherwise its own type, and a one-character string gives Char.
  // Anything else returns null and the bracket is checked as an array.
  if (A->Kind != TAstKind::Bracket || A->Kids.empty())
    return nullptr;
  TAst *k = A->Kid(0);
  if (k->Kind == TAstKind::Range)
    k = k->Kid(0);
  TPasType *elem = nullptr;
  if (k->Kind == TAstKind::Name) {
    if (TSym *s = Find(k->Name); s && s->Kind == TSym::SymConst && s->Type->Kind == TTypeKind::Enum)
      elem = s->Type->Base ? s->Type->Base : s->Type;
  } else if (k->Kind == TAstKind::StrLit && k->Str().size() == 1) {
    elem = FChar;
  }
  if (!elem)
    return nullptr;
  TPasType *t = NewType(TTypeKind::Set);
  t->Elem = elem;
  return t;
}

// Constant arrays, records and dynamic arrays become globals assigned once through P.Inits. Inside
// a routine they take a global slot directly rather than going through DeclareVar. Every other
// constant must be constant now and is evaluated into the symbol's Value during checking.
void TChecker::ConstDecl(TAst *A)
{
  TPasType *type = A->Kid(0)->Kind != TAstKind::Empty ? ResolveType(A->Kid(0)) : nullptr;
  if (!type)
    type = UntypedSetType(A->Kid(1));
  TExpr *e = Expr(A->Kid(1), type);
  if (type)
    e = Convert(e, type, A->Kid(1)->Pos);
  if (e->Type->IsValueAggregate() || e->Type->Kind == TTypeKind::DynArray) {
    // a typed constant array or record: a global set once before the program runs, also when a
    // routine declares it (a slot of the routine's frame would not hold it)
    TSym *s = nullptr;
    if (FCtx) {
      s = NewSym(TSym::SymVar, A->Name, A->Pos);
      s->Type = e->Type;
      s->Slot = P.GlobalCount++;
      if (e->Type->IsValueAggregate())
        P.GlobalInits.emplace_back(s->Slot, e->Type);
      Declare(s);
    } else {
      s = DeclareVar(A->Name, e->Type, A->Pos);
    }
    P.Inits.push_back(PasNodes::Assign(P, A->Pos, VarExpr(s, A->Pos), e));
    return;
  }
  if (!e->IsConst()) {
    Error(A->Kid(1)->Pos, QStringLiteral("Constant expression expected"));
    return;
  }
  TSym *s = NewSym(TSym::SymConst, A->Name, A->Pos);
  s->Type = e->Type;
  e->Eval(Scratch, s->Value);
  Declare(s);
}

// An alias shares the resolved type object rather than copying it. Class, record and interface
// types are built by their own routines. Any other type is resolved and named after the
// declaration if it has no name yet.
void TChecker::TypeDecl(TAst *A)
{
  TAst *t = A->Kid(0);
  if (t->Kind == TAstKind::TypeName) {
    TPasType *alias = ResolveType(t);
    TSym *s = NewSym(TSym::SymType, A->Name, A->Pos);
    s->Type = alias;
    Declare(s);
    return;
  }
  if (t->Kind == TAstKind::ClassType) {
    ClassType(t, A->Name);
    return;
  }
  if (t->Kind == TAstKind::RecordType) {
    RecordType(t, A->Name);
    return;
  }
  if (t->Kind == TAstKind::InterfaceType) {
    InterfaceType(t, A->Name);
    return;
  }
  TPasType *type = ResolveType(t, A->Name);
  if (type->Name.isEmpty())
    type->Name = A->Name;
  TSym *s = NewSym(TSym::SymType, A->Name, A->Pos);
  s->Type = type;
  Declare(s);
}

void TChecker::Uses(TAst *A)
{
  for (const QString &n : A->Names)
    LoadUnit(n, A->Pos);
}

// Declares a unit supplied by the host, parsing its text only when no ready tree is given. Host
// declarations apply only to units with natives that are not implicit, and the same flag goes to
// the parser. FUnit is set so that BindNative can find the natives. The tree is kept in
// FSharedTrees after checking.
void TChecker::UnitSource(const TUnitSource &AU)
{
  std::shared_ptr<TAst> tree = AU.Tree;
  if (!tree) {
    std::vector<TPasMessage> msgs;
    TPasLexer lex(AU.Text, AU.Name, msgs, {}, &FBudget);
    std::vector<TToken> tokens = lex.Tokenize();
    if (FBudget.Exceeded())
      ReportAll(msgs, true);
    TPasParser parser(std::move(tokens), msgs, &FBudget);
    tree = parser.ParseDeclarations(AU.Natives != nullptr && !AU.Implicit);
    ReportAll(msgs, parser.GaveUp());
  }
  const TUnitSource *savedUnit = FUnit;
  const bool savedHost = FHostDecls;
  FUnit = &AU;
  FHostDecls = AU.Natives != nullptr && !AU.Implicit;
  std::vector<TStmt *> init;
  Items(tree.get(), init);
  if (!init.empty())
    P.Inits.push_back(PasNodes::Block(P, tree->Pos, std::move(init)));
  FUnit = savedUnit;
  FHostDecls = savedHost;
  FSharedTrees.push_back(std::move(tree));
}

namespace {

QString SourceTooLarge()
{
  return QStringLiteral("Source too large (more than %1 characters)").arg(MaxSourceLength);
}

} // namespace

bool TChecker::TakeSource(const QString &AText, const TSourcePos &APos)
{
  // Deducts the text's length from the character budget for the whole check.
  if (AText.size() > FSourceLeft) {
    Error(APos, SourceTooLarge());
    return false;
  }
  FSourceLeft -= AText.size();
  return true;
}

bool TChecker::ReadSource(const QString &AName, QString &AText, QString &AFile, QString &AError)
{
  if (!Env.FileSystem)
    return false;
  // a file whose size alone passes the budget is refused before it is read (UTF-8 takes at most
  // four bytes a character)
  const QString path = Env.FileSystem->Resolve(AName);
  // Budget 1000 refuses a 4008-byte file (1002 > 1000) without reading it. A 4000-byte file passes
  // this test and is checked again after reading by its real character count.
  if (!path.isEmpty() && QFileInfo(path).size() / 4 > FSourceLeft) {
    AError = SourceTooLarge();
    return false;
  }
  if (!Env.FileSystem->ReadText(AName, AText, &AFile, &AError))
    return false;
  if (AText.size() > FSourceLeft) {
    AText.clear();
    AError = SourceTooLarge();
    return false;
  }
  FSourceLeft -= AText.size();
  return true;
}

// Includes are counted down through FIncludesLeft and read through ReadSource, so they draw on the
// same character budget as units.
TAstPtr TChecker::ParseSource(const QString &AText, const QString &AFile, bool AUnit)
{
  std::vector<TPasMessage> msgs;
  auto includes = [this](const QString &AInc, QString &AIncText, QString &AIncFile, QString &AError) {
    if (--FIncludesLeft < 0) {
      AError = QStringLiteral("Too many includes (more than %1)").arg(MaxIncludes);
      return false;
    }
    return ReadSource(AInc, AIncText, AIncFile, AError);
  };
  TPasLexer lex(AText, AFile, msgs, includes, &FBudget);
  std::vector<TToken> tokens = lex.Tokenize();
  if (FBudget.Exceeded())
    ReportAll(msgs, true);
  TPasParser parser(std::move(tokens), msgs, &FBudget);
  TAstPtr tree = AUnit ? parser.ParseUnit() : parser.ParseProgram();
  ReportAll(msgs, parser.GaveUp());
  return tree;
}

TUnitScope *TChecker::NewUnitScope(const QString &AName, TScope *AHome)
{
  auto u = std::make_unique<TUnitScope>();
  u->Name = AName;
  u->Home = AHome;
  // For example, "A.B.C" gives 3. QualifyingUnit uses this maximum to stop scanning longer chains
  // early.
  FUnitNameParts = std::max(FUnitNameParts, int(AName.count(u'.')) + 1);
  FUnits.insert(Key(AName), u.get());
  FUnitScopes.push_back(std::move(u));
  return FUnitScopes.back().get();
}

void TChecker::LoadUnit(const QString &AName, const TSourcePos &APos)
{
  // Units are cached by key, so each one is read only once. A unit that fails to load adds nothing
  // to the current scope's Uses.
  TUnitScope *u = FUnits.value(Key(AName));
  if (!u) {
    // The FDeclared entry records the name together with the unit that is loading it, or an empty
    // name at the top. FUnitStack holds the chain of units being loaded at this moment.
    FDeclared.push_back({nullptr, FUnitStack.isEmpty() ? QString() : FUnitStack.last(), AName});
    FUnitStack.push_back(AName);
    u = ReadUnit(AName, APos);
    FUnitStack.pop_back();
  }
  if (u)
    FScope->Uses.push_back(u);
}

TUnitScope *TChecker::ReadUnit(const QString &AName, const TSourcePos &APos)
{
  const TUnitSource *host = nullptr;
  // A host unit in Env.Units takes precedence over a file, and the last entry with a matching key
  // wins. Without one, the file "<name>.pas" is read.
  for (const TUnitSource &u : Env.Units)
    if (Key(u.Name) == Key(AName))
      host = &u;
  QString text, file, error;
  if (!host && !ReadSource(AName + QStringLiteral(".pas"), text, file, error)) {
    Error(APos, error.isEmpty() ? QStringLiteral("Unit \"%1\" not found").arg(AName) : error);
    return nullptr;
  }
  // The depth limit is checked after the text is read, so that text has already been charged to
  // the budget.
  if (FUnitDepth > 32) {
    Error(APos, QStringLiteral("Units nested too deeply"));
    return nullptr;
  }
  // A unit sees its own names, the units it uses and the system scope, whoever uses it.
  TScope *savedScope = FScope;
  TRoutineCtx *savedCtx = FCtx;
  TUnitScope *savedUnit = FUnitScope;
  const bool savedExporting = FExporting;
  const int savedLoops = FLoops;
  FCtx = nullptr;
  FLoops = 0;
  // The unit's scope is pushed on the root scope rather than the current one, so it never sees the
  // names of whoever uses it.
  FScope = FRootScope;
  PushScope();
  TUnitScope *unit = NewUnitScope(AName, FScope);
  FUnitScope = unit;
  FExporting = true;
  ++FUnitDepth;
  if (host) {
    UnitSource(*host);
  } else {
    TAstPtr tree = ParseSource(text, AName, true);
    if (!tree->Name.isEmpty() && Key(tree->Name) != Key(AName))
      Error(tree->Pos,
            QStringLiteral("Unit name \"%1\" does not match the file name \"%2\"").arg(tree->Name, AName));
    std::vector<TStmt *> init;
    // Names from the first section are exported, but those from the second are not. The
    // initialization block goes to P.Inits and a non-empty finalization block goes to P.Finals.
    Items(tree->Kid(0), init);
    FExporting = false;
    Items(tree->Kid(1), init);
    if (tree->Kid(2))
      init.push_back(BlockStmt(tree->Kid(2)));
    if (!init.empty())
      P.Inits.push_back(PasNodes::Block(P, tree->Pos, std::move(init)));
    if (tree->Kid(3) && !tree->Kid(3)->Kids.empty())
      P.Finals.push_back(BlockStmt(tree->Kid(3)));
    FTrees.emplace_back();
    FTrees.back().push_back(std::move(tree));
  }
  --FUnitDepth;
  FScope = savedScope;
  FCtx = savedCtx;
  FUnitScope = savedUnit;
  FExporting = savedExporting;
  FLoops = savedLoops;
  return unit;
}

bool TChecker::Declaration(TAst *A, std::vector<TStmt *> &AOut)
{
  // Returns false for anything that is not a declaration, so Items checks it as a statement
  // instead.
  switch (A->Kind) {
  case TAstKind::VarDecl: VarDecl(A, AOut); return true;
  case TAstKind::ConstDecl: ConstDecl(A); return true;
  case TAstKind::TypeDecl: TypeDecl(A); return true;
  case TAstKind::Routine: RoutineDecl(A); return true;
  case TAstKind::Uses: Uses(A); return true;
  default: return false;
  }
}

// An out parameter starts without the strings, dynamic arrays and interfaces it held (also
// those in its record fields); other values stay as the caller left them, as in Delphi.
void TChecker::ClearOut(TExpr *ATarget, TPasType *AType, const TSourcePos &APos, std::vector<TStmt *> &AOut,
                        int ADepth)
{
  const TTypeKind k = AType->Kind;
  if (k == TTypeKind::Str || k == TTypeKind::DynArray || k == TTypeKind::Interface) {
    TStmt *s = PasNodes::Assign(P, APos, ATarget, PasNodes::Const(P, APos, AType, TValue()));
    // The clearing assignments are marked Silent.
    s->Silent = true;
    AOut.push_back(s);
  } else if (k == TTypeKind::Record && AType->Class && ADepth < TPasParser::MaxNesting) {
    for (size_t f = 0; f < AType->Fields.size(); ++f)
      if (AType->Fields[f].Alias < 0)
        ClearOut(FieldOf(ATarget, AType->Class, int(f), APos), AType->Fields[f].Type, APos, AOut, ADepth + 1);
  }
}

// Tick runs once per item before it is checked. Declarations may append statements, such as
// initializations, to AOut just as statements do.
void TChecker::Items(TAst *ABlock, std::vector<TStmt *> &AOut)
{
  if (!ABlock)
    return;
  for (auto &k : ABlock->Kids) {
    Tick(k->Pos);
    if (Declaration(k.get(), AOut))
      continue;
    if (TStmt *s = Stmt(k.get()))
      AOut.push_back(s);
  }
}

} // namespace PasCheckerImpl

std::shared_ptr<TAst> ParseBuiltinUnit(const QString &AText, const QString &AName)
{
  // Parses without any budget, and any message at all makes the result null.
  std::vector<TPasMessage> msgs;
  TPasLexer lex(AText, AName, msgs);
  TPasParser parser(lex.Tokenize(), msgs);
  std::shared_ptr<TAst> tree = parser.ParseDeclarations(false);
  return msgs.empty() ? tree : nullptr;
}
