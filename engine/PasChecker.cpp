#include "engine/PasChecker.h"

#include "engine/PasNodes.h"
#include "engine/PasParser.h"

#include <QSet>

namespace {

struct TSym {
  enum TKind { SymVar, SymConst, SymType, SymRoutines } Kind = SymVar;
  QString Name;
  TPasType *Type = nullptr;
  int Level = 0;
  int Slot = 0;
  bool ByRef = false;
  TValue Value;
  std::vector<TRoutine *> Routines;
  TSourcePos Pos;
  bool Used = false;
};

struct TScope {
  QHash<QString, TSym *> Names;
  TScope *Parent = nullptr;
  TClassInfo *Class = nullptr; // a method body: the class members are visible
  int Level = 0;
};

struct TRoutineCtx {
  TRoutine *R = nullptr;
  int Level = 0;
  int NextSlot = 0;
  TSym *SelfSym = nullptr;
  TRoutineCtx *Outer = nullptr;
  std::vector<TSym *> Vars; // locals, for the unused-variable hint
};

// What a name or member expression stands for.
struct TRes {
  enum TKind { None, Value, Type, Routines, Property } Kind = None;
  TExpr *E = nullptr; // the value, or the object for methods and properties
  TPasType *T = nullptr;
  std::vector<TRoutine *> Rs;
  bool Virtual = true;
  TClassInfo *NewClass = nullptr; // constructor called on a class
  TPropertyDef *Prop = nullptr;
  QString Name;
};

QString Key(const QString &AName)
{
  return AName.toLower();
}

class TChecker {
public:
  TChecker(TProgramData &AP, const TCompileEnv &AEnv) : P(AP), Env(AEnv), Scratch(AP, ScratchCtl, NoSink) {}

  void Run(const QString &ASource, const QString &AFile);

private:
  // ---- messages
  void Error(const TSourcePos &APos, const QString &AText)
  {
    P.Messages.push_back({TMsgKind::Error, AText, APos});
  }
  void Hint(const TSourcePos &APos, const QString &AText)
  {
    P.Messages.push_back({TMsgKind::Hint, AText, APos});
  }

  // ---- types
  TPasType *NewType(TTypeKind AKind, const QString &AName = {})
  {
    auto t = std::make_unique<TPasType>();
    t->Kind = AKind;
    t->Name = AName;
    P.Types.push_back(std::move(t));
    return P.Types.back().get();
  }
  TPasType *DynArrayOf(TPasType *AElem)
  {
    auto it = FDynArrays.find(AElem);
    if (it != FDynArrays.end())
      return it.value();
    TPasType *t = NewType(TTypeKind::DynArray);
    t->Elem = AElem;
    FDynArrays.insert(AElem, t);
    return t;
  }
  static bool SameType(const TPasType *A, const TPasType *B);
  int Cost(TExpr *AE, TPasType *ATo);
  TExpr *Convert(TExpr *AE, TPasType *ATo, const TSourcePos &APos);
  TPasType *ResolveType(TAst *A, const QString &ADeclName = {});
  TPasType *ClassType(TAst *A, const QString &AName);
  QString TypeName(const TPasType *T) const { return T ? T->Display() : QStringLiteral("void"); }

  // ---- scopes
  void PushScope(TClassInfo *AClass = nullptr)
  {
    auto s = std::make_unique<TScope>();
    s->Parent = FScope;
    s->Class = AClass;
    s->Level = Level();
    FScope = s.get();
    FScopes.push_back(std::move(s));
  }
  void PopScope() { FScope = FScope->Parent; }
  int Level() const { return FCtx ? FCtx->Level : 0; }
  TSym *NewSym(TSym::TKind AKind, const QString &AName, const TSourcePos &APos)
  {
    auto s = std::make_unique<TSym>();
    s->Kind = AKind;
    s->Name = AName;
    s->Pos = APos;
    FSyms.push_back(std::move(s));
    return FSyms.back().get();
  }
  bool Declare(TSym *ASym)
  {
    const QString k = Key(ASym->Name);
    if (FScope->Names.contains(k)) {
      Error(ASym->Pos, QStringLiteral("Name \"%1\" already exists").arg(ASym->Name));
      return false;
    }
    FScope->Names.insert(k, ASym);
    return true;
  }
  TSym *DeclareVar(const QString &AName, TPasType *AType, const TSourcePos &APos);
  TSym *Find(const QString &AName, TClassInfo **AMemberOf = nullptr) const;
  TExpr *VarExpr(TSym *ASym, const TSourcePos &APos);

  // ---- classes
  int FindField(TClassInfo *C, const QString &AName) const
  {
    for (size_t i = C->Fields.size(); i-- > 0;)
      if (C->Fields[i].Name.compare(AName, Qt::CaseInsensitive) == 0)
        return int(i);
    return -1;
  }
  std::vector<TRoutine *> FindMethods(TClassInfo *C, const QString &AName) const
  {
    std::vector<TRoutine *> out;
    for (TClassInfo *c = C; c; c = c->Parent)
      for (auto &m : c->Methods)
        if (m.first.compare(AName, Qt::CaseInsensitive) == 0)
          for (TRoutine *r : m.second) {
            bool hidden = false;
            for (TRoutine *o : out)
              hidden = hidden || (r->VmtIndex >= 0 && o->VmtIndex == r->VmtIndex) ||
                       (o->Params.size() == r->Params.size() && !r->IsOverload && !o->IsOverload);
            if (!hidden)
              out.push_back(r);
          }
    return out;
  }
  TPropertyDef *FindProperty(TClassInfo *C, const QString &AName)
  {
    for (TClassInfo *c = C; c; c = c->Parent)
      for (auto &p : c->Properties)
        if (p.Name.compare(AName, Qt::CaseInsensitive) == 0)
          return &p;
    return nullptr;
  }
  TPropertyDef *DefaultProperty(TClassInfo *C)
  {
    for (TClassInfo *c = C; c; c = c->Parent)
      for (auto &p : c->Properties)
        if (p.IsDefault)
          return &p;
    return nullptr;
  }
  TRes MemberOf(TExpr *AObj, TClassInfo *C, const QString &AName, const TSourcePos &APos, bool AClassLevel);

  // ---- declarations
  void Items(TAst *ABlock, std::vector<TStmt *> &AOut);
  bool Declaration(TAst *A, std::vector<TStmt *> &AOut);
  void VarDecl(TAst *A, std::vector<TStmt *> &AOut);
  void ConstDecl(TAst *A);
  void TypeDecl(TAst *A);
  void Uses(TAst *A);
  void LoadUnit(const QString &AName, const TSourcePos &APos);
  // Lexes and parses a unit or a program, keeping the messages; includes are read through the
  // restricted file system.
  TAstPtr ParseSource(const QString &AText, const QString &AFile, bool AUnit);
  void UnitSource(const TUnitSource &AU);
  void Signature(TRoutine *R, TAst *A, bool AMethod, int ALevel);
  void RoutineDecl(TAst *A);
  void Body(TRoutine *R, TAst *ABody, TClassInfo *AClass);
  TRoutine *NewRoutine(TAst *A)
  {
    auto r = std::make_unique<TRoutine>();
    r->Name = A->Name;
    r->Pos = A->Pos;
    r->IsConstructor = A->Has(AstConstructor);
    r->IsDestructor = A->Has(AstDestructor);
    r->IsVirtual = A->Has(AstVirtual) || A->Has(AstAbstract);
    r->IsAbstract = A->Has(AstAbstract);
    r->IsClassMethod = A->Has(AstClassMethod);
    r->IsOverload = A->Has(AstOverload);
    r->IsExternal = A->Has(AstExternal) || FHostDecls;
    r->ExternalKey = A->Aux;
    P.Routines.push_back(std::move(r));
    return P.Routines.back().get();
  }
  void BindNative(TRoutine *R);
  bool SameSignature(const TRoutine *A, const TRoutine *B) const
  {
    if (A->Params.size() != B->Params.size() || !SameType(A->Result, B->Result))
      return false;
    for (size_t i = 0; i < A->Params.size(); ++i)
      if (!SameType(A->Params[i].Type, B->Params[i].Type) || A->Params[i].Mode != B->Params[i].Mode)
        return false;
    return true;
  }

  // ---- statements
  TStmt *Stmt(TAst *A);
  TStmt *BlockStmt(TAst *A, bool AScoped = true);
  TStmt *AssignStmt(TAst *A);
  TStmt *ForStmt(TAst *A);
  TStmt *ForInStmt(TAst *A);
  TStmt *CaseStmt(TAst *A);
  TStmt *TryStmt(TAst *A);
  TStmt *ExitStmt(TAst *A);
  // True when evaluating A cannot change a script variable (no script routine or property is
  // called), so "s := s + A" may append in place without changing what "s" means.
  bool LeavesVariables(TAst *A) const
  {
    switch (A->Kind) {
    case TAstKind::IntLit:
    case TAstKind::FloatLit:
    case TAstKind::StrLit:
    case TAstKind::BoolLit:
    case TAstKind::NilLit: return true;
    case TAstKind::Name: {
      TSym *s = Find(A->Name);
      return s && (s->Kind == TSym::SymVar || s->Kind == TSym::SymConst);
    }
    case TAstKind::Call: {
      TAst *callee = A->Kid(0);
      if (callee->Kind != TAstKind::Name)
        return false;
      TClassInfo *member = nullptr;
      TSym *s = Find(callee->Name, &member);
      if (member || (s && s->Kind != TSym::SymRoutines))
        return false;
      if (s)
        for (TRoutine *r : s->Routines)
          if (!r->Native || r->Owner)
            return false;
      break; // a built-in or a native routine: check the arguments
    }
    case TAstKind::Binary:
    case TAstKind::Unary:
    case TAstKind::Index: break;
    default: return false;
    }
    for (size_t i = A->Kind == TAstKind::Call ? 1 : 0; i < A->Kids.size(); ++i)
      if (!LeavesVariables(A->Kid(i)))
        return false;
    return true;
  }

  TStmt *Loop(TAst *A)
  {
    ++FLoops;
    TStmt *s = Stmt(A);
    --FLoops;
    return s;
  }

  // ---- expressions
  TExpr *Expr(TAst *A, TPasType *AExpect = nullptr);
  TExpr *Cond(TAst *A);
  TExpr *OrdinalExpr(TAst *A);
  TRes Resolve(TAst *A);
  TExpr *ResToValue(TRes &&R, const TSourcePos &APos);
  TExpr *CallRes(TRes &&R, TAst *ACall, const TSourcePos &APos);
  TExpr *CallRoutines(const std::vector<TRoutine *> &ARs, const QString &AName, TExpr *ASelf, bool AVirtual,
                      TClassInfo *ANew, TAst *ACall, std::vector<TExpr *> APrefix, const TSourcePos &APos);
  TExpr *Builtin(const QString &AName, TAst *ACall, const TSourcePos &APos, bool &AHandled);
  TExpr *ArrayMethod(TExpr *AArr, const QString &AName, TAst *ACall, const TSourcePos &APos, bool &AHandled);
  TExpr *BinaryExpr(TAst *A);
  TExpr *InExpr(TAst *A);
  TExpr *BracketExpr(TAst *A, TPasType *AExpect);
  TExpr *Fold(TExpr *AE);
  TExpr *ConstOf(TPasType *AType, const TSourcePos &APos, int64_t AI)
  {
    TValue v;
    v.I = AI;
    return PasNodes::Const(P, APos, AType, v);
  }
  TExpr *Bad(const TSourcePos &APos) { return ConstOf(FInt, APos, 0); }
  std::vector<TAst *> CallArgs(TAst *ACall) const
  {
    std::vector<TAst *> out;
    if (ACall && ACall->Kind == TAstKind::Call)
      for (size_t i = 1; i < ACall->Kids.size(); ++i)
        out.push_back(ACall->Kids[i].get());
    else if (ACall && ACall->Kind == TAstKind::Inherited)
      for (auto &k : ACall->Kids)
        out.push_back(k.get());
    return out;
  }
  TExpr *PropertyRead(TExpr *AObj, TPropertyDef *AProp, std::vector<TAst *> AIndex, const TSourcePos &APos);
  TStmt *PropertyWrite(TExpr *AObj, TPropertyDef *AProp, std::vector<TAst *> AIndex, TExpr *AValue,
                       const TSourcePos &APos);

  TProgramData &P;
  const TCompileEnv &Env;
  TPasRunControl ScratchCtl;
  TPasOutputSink NoSink;
  TExec Scratch;
  std::vector<std::unique_ptr<TSym>> FSyms;
  std::vector<std::unique_ptr<TScope>> FScopes;
  std::vector<std::unique_ptr<TRoutineCtx>> FCtxs;
  TScope *FScope = nullptr;
  TRoutineCtx *FCtx = nullptr;
  int FLoops = 0;
  bool FHostDecls = false;
  const TUnitSource *FUnit = nullptr;
  QSet<QString> FLoaded;
  QHash<TPasType *, TPasType *> FDynArrays;
  std::vector<std::vector<TAstPtr>> FTrees; // keeps unit trees alive (default values refer to them)
  int FUnitDepth = 0;

public:
  TPasType *FInt = nullptr, *FFloat = nullptr, *FBool = nullptr, *FStr = nullptr, *FChar = nullptr,
           *FVariant = nullptr, *FNil = nullptr, *FVoid = nullptr;
};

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
  case TTypeKind::ClassRef: return A->Class == B->Class;
  default: return false;
  }
}

int TChecker::Cost(TExpr *AE, TPasType *ATo)
{
  TPasType *from = AE->Type;
  if (!from || !ATo)
    return -1;
  if (SameType(from, ATo))
    return 0;
  const TTypeKind f = from->Kind, t = ATo->Kind;
  if (f == TTypeKind::Void || t == TTypeKind::Void)
    return -1;
  if (t == TTypeKind::Variant)
    return (f == TTypeKind::Record || f == TTypeKind::Array || f == TTypeKind::DynArray) ? -1 : 3;
  if (f == TTypeKind::Variant)
    return (t == TTypeKind::Record || t == TTypeKind::Array || t == TTypeKind::DynArray) ? -1 : 4;
  if (f == TTypeKind::Int && t == TTypeKind::Float)
    return 1;
  if (f == TTypeKind::Char && t == TTypeKind::Str)
    return 1;
  if (f == TTypeKind::Str && t == TTypeKind::Char)
    return AE->IsConst() && AE->EvalStr(Scratch).size() == 1 ? 1 : -1;
  if (f == TTypeKind::Nil && (t == TTypeKind::Class || t == TTypeKind::DynArray || t == TTypeKind::ClassRef))
    return 0;
  if (f == TTypeKind::Class && t == TTypeKind::Class && from->Class->InheritsFrom(ATo->Class))
    return 1;
  if (f == TTypeKind::ClassRef && t == TTypeKind::ClassRef && from->Class->InheritsFrom(ATo->Class))
    return 1;
  if (f == TTypeKind::Array && t == TTypeKind::DynArray && SameType(from->Elem, ATo->Elem))
    return 2;
  return -1;
}

TExpr *TChecker::Convert(TExpr *AE, TPasType *ATo, const TSourcePos &APos)
{
  if (!AE || !ATo)
    return AE;
  const int c = Cost(AE, ATo);
  if (c < 0) {
    Error(APos, QStringLiteral("Incompatible types: Cannot assign \"%1\" to \"%2\"")
                    .arg(TypeName(AE->Type), TypeName(ATo)));
    return AE;
  }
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
  return AE;
}

TSym *TChecker::DeclareVar(const QString &AName, TPasType *AType, const TSourcePos &APos)
{
  TSym *s = NewSym(TSym::SymVar, AName, APos);
  s->Type = AType;
  s->Level = Level();
  if (FCtx) {
    s->Slot = FCtx->NextSlot++;
    FCtx->R->FrameSize = std::max(FCtx->R->FrameSize, FCtx->NextSlot);
    FCtx->R->Locals.push_back({AName, AType, s->Slot});
    FCtx->Vars.push_back(s);
    if (AType->IsValueAggregate())
      FCtx->R->InitSlots.emplace_back(s->Slot, AType);
  } else {
    s->Slot = P.GlobalCount++;
    P.Globals.push_back({AName, AType, s->Slot});
    if (AType->IsValueAggregate())
      P.GlobalInits.emplace_back(s->Slot, AType);
  }
  Declare(s);
  return s;
}

TSym *TChecker::Find(const QString &AName, TClassInfo **AMemberOf) const
{
  const QString k = Key(AName);
  for (TScope *s = FScope; s; s = s->Parent) {
    if (auto it = s->Names.find(k); it != s->Names.end())
      return it.value();
    if (s->Class && AMemberOf) {
      TClassInfo *c = s->Class;
      bool found = false;
      for (TClassInfo *x = c; x && !found; x = x->Parent) {
        for (auto &m : x->Methods)
          found = found || m.first.compare(AName, Qt::CaseInsensitive) == 0;
        for (auto &p : x->Properties)
          found = found || p.Name.compare(AName, Qt::CaseInsensitive) == 0;
      }
      for (auto &f : c->Fields)
        found = found || f.Name.compare(AName, Qt::CaseInsensitive) == 0;
      found = found || AName.compare(QLatin1String("ClassName"), Qt::CaseInsensitive) == 0;
      if (found) {
        *AMemberOf = c;
        return nullptr;
      }
    }
  }
  return nullptr;
}

TExpr *TChecker::VarExpr(TSym *ASym, const TSourcePos &APos)
{
  ASym->Used = true;
  TVarPlace place;
  place.Slot = ASym->Slot;
  place.ByRef = ASym->ByRef;
  if (ASym->Level == 0)
    place.Where =
        Level() == 0 ? TVarPlace::Local : TVarPlace::Global; // top-level code runs with FP at the globals
  else if (ASym->Level == Level())
    place.Where = TVarPlace::Local;
  else {
    place.Where = TVarPlace::Outer;
    place.Depth = Level() - ASym->Level;
  }
  return PasNodes::Var(P, APos, ASym->Type, place);
}

// ---- types --------------------------------------------------------------------------------

TPasType *TChecker::ResolveType(TAst *A, const QString &ADeclName)
{
  switch (A->Kind) {
  case TAstKind::TypeName: {
    TSym *s = Find(A->Name);
    if (!s || s->Kind != TSym::SymType) {
      Error(A->Pos, QStringLiteral("Unknown type \"%1\"").arg(A->Name));
      return FInt;
    }
    return s->Type;
  }
  case TAstKind::ArrayType: {
    TPasType *elem = ResolveType(A->Kid(0));
    if (A->Kids.size() == 1) {
      TPasType *t = DynArrayOf(elem);
      if (A->Has(AstArrayOfConst)) {
        TPasType *c = NewType(TTypeKind::DynArray);
        c->Elem = elem;
        c->ArrayOfConst = true;
        return c;
      }
      return t;
    }
    // array [a..b, c..d] of T is array [a..b] of array [c..d] of T
    for (size_t i = A->Kids.size() - 1; i >= 1; --i) {
      TAst *r = A->Kid(i);
      TPasType *t = NewType(TTypeKind::Array);
      t->Elem = elem;
      if (r->Kind == TAstKind::Range) {
        TExpr *lo = Expr(r->Kid(0)), *hi = Expr(r->Kid(1));
        if (!lo->IsConst() || !hi->IsConst() || !lo->Type->IsOrdinal() || !hi->Type->IsOrdinal()) {
          Error(r->Pos, QStringLiteral("Constant expression expected"));
        } else {
          t->Low = lo->EvalInt(Scratch);
          t->High = hi->EvalInt(Scratch);
        }
      } else {
        TPasType *it = nullptr;
        if (r->Kind == TAstKind::Name) { // "array [TColor] of ..."
          TSym *ts = Find(r->Name);
          it = ts && ts->Kind == TSym::SymType ? ts->Type : FInt;
          if (!ts || ts->Kind != TSym::SymType)
            Error(r->Pos, QStringLiteral("Unknown type \"%1\"").arg(r->Name));
        } else {
          it = ResolveType(r);
        }
        if (it->Kind == TTypeKind::Enum) {
          t->Low = 0;
          t->High = it->EnumNames.size() - 1;
        } else if (it->Kind == TTypeKind::Bool) {
          t->Low = 0;
          t->High = 1;
        } else {
          Error(r->Pos, QStringLiteral("Ordinal type expected"));
        }
      }
      if (t->High < t->Low || t->High - t->Low >= 32'000'000) {
        Error(r->Pos, QStringLiteral("Invalid array bounds"));
        t->Low = 0;
        t->High = 0;
      }
      elem = t;
    }
    return elem;
  }
  case TAstKind::RecordType: {
    TPasType *t = NewType(TTypeKind::Record, ADeclName);
    for (auto &f : A->Kids) {
      TPasType *ft = ResolveType(f->Kid(0));
      for (const QString &n : f->Names) {
        for (auto &x : t->Fields)
          if (x.Name.compare(n, Qt::CaseInsensitive) == 0)
            Error(f->Pos, QStringLiteral("Name \"%1\" already exists").arg(n));
        t->Fields.push_back({n, ft, f->Pos});
      }
    }
    return t;
  }
  case TAstKind::EnumType: {
    TPasType *t = NewType(TTypeKind::Enum, ADeclName);
    t->EnumNames = A->Names;
    for (int i = 0; i < A->Names.size(); ++i) {
      TSym *s = NewSym(TSym::SymConst, A->Names[i], A->Pos);
      s->Type = t;
      s->Value.I = i;
      Declare(s);
    }
    return t;
  }
  case TAstKind::ClassType: return ClassType(A, ADeclName);
  case TAstKind::ClassOfType: {
    TSym *s = Find(A->Name);
    if (!s || s->Kind != TSym::SymType || s->Type->Kind != TTypeKind::Class) {
      Error(A->Pos, QStringLiteral("Class type expected"));
      return FInt;
    }
    return s->Type->Class->RefType;
  }
  case TAstKind::SetType:
    Error(A->Pos, QStringLiteral("Set types are supported only as literals"));
    return FInt;
  default: Error(A->Pos, QStringLiteral("Type expected")); return FInt;
  }
}

TPasType *TChecker::ClassType(TAst *A, const QString &AName)
{
  TClassInfo *cls = nullptr;
  if (TSym *prev = FScope->Names.value(Key(AName)); prev && prev->Kind == TSym::SymType &&
                                                    prev->Type->Kind == TTypeKind::Class &&
                                                    prev->Type->Class->IsForward)
    cls = prev->Type->Class;
  if (!cls) {
    auto c = std::make_unique<TClassInfo>();
    cls = c.get();
    P.Classes.push_back(std::move(c));
    cls->Name = AName;
    cls->Pos = A->Pos;
    cls->Type = NewType(TTypeKind::Class, AName);
    cls->Type->Class = cls;
    cls->RefType = NewType(TTypeKind::ClassRef, QStringLiteral("class of ") + AName);
    cls->RefType->Class = cls;
    cls->IsHost = FHostDecls;
    if (FUnit && FUnit->Destroy)
      cls->OnDestroy = FUnit->Destroy(AName);
  }
  // the class is visible from its forward declaration on, and inside its own declaration
  if (!FScope->Names.contains(Key(AName))) {
    TSym *s = NewSym(TSym::SymType, AName, A->Pos);
    s->Type = cls->Type;
    Declare(s);
  }
  if (A->Has(AstForward)) {
    cls->IsForward = true;
    return cls->Type;
  }
  cls->IsForward = false;
  if (!A->Name.isEmpty()) {
    TSym *ps = Find(A->Name);
    if (!ps || ps->Kind != TSym::SymType || ps->Type->Kind != TTypeKind::Class)
      Error(A->Pos, QStringLiteral("Unknown class \"%1\"").arg(A->Name));
    else if (ps->Type->Class == cls || ps->Type->Class->InheritsFrom(cls))
      Error(A->Pos, QStringLiteral("Class \"%1\" cannot inherit from itself").arg(AName));
    else
      cls->Parent = ps->Type->Class;
  } else if (P.ObjectClass && cls != P.ObjectClass) {
    cls->Parent = P.ObjectClass;
  }
  if (cls->Parent) {
    if (cls->Parent->IsForward)
      Error(A->Pos, QStringLiteral("Class \"%1\" is not yet defined").arg(cls->Parent->Name));
    cls->Fields = cls->Parent->Fields;
    cls->Vmt = cls->Parent->Vmt;
  }
  for (auto &m : A->Kids) {
    if (m->Kind == TAstKind::Visibility)
      continue;
    if (m->Kind == TAstKind::VarDecl) {
      TPasType *ft = ResolveType(m->Kid(0));
      for (const QString &n : m->Names) {
        bool dup = false;
        for (size_t i = cls->Parent ? cls->Parent->Fields.size() : 0; i < cls->Fields.size(); ++i)
          dup = dup || cls->Fields[i].Name.compare(n, Qt::CaseInsensitive) == 0;
        if (dup)
          Error(m->Pos, QStringLiteral("Name \"%1\" already exists").arg(n));
        cls->Fields.push_back({n, ft, m->Pos});
      }
    } else if (m->Kind == TAstKind::Routine) {
      TRoutine *r = NewRoutine(m.get());
      r->Owner = cls;
      Signature(r, m.get(), !r->IsClassMethod, 1);
      if (A->Has(AstOverride) || m->Has(AstOverride)) {
        TRoutine *base = nullptr;
        for (TRoutine *x : cls->Parent ? FindMethods(cls->Parent, r->Name) : std::vector<TRoutine *>{})
          if (x->VmtIndex >= 0 && x->Params.size() == r->Params.size())
            base = x;
        if (!base) {
          Error(m->Pos, QStringLiteral("No method \"%1\" to override").arg(r->Name));
        } else {
          r->VmtIndex = base->VmtIndex;
          r->IsVirtual = true;
          cls->Vmt[size_t(r->VmtIndex)] = r;
        }
      } else if (r->IsVirtual) {
        r->VmtIndex = int(cls->Vmt.size());
        cls->Vmt.push_back(r);
      }
      bool added = false;
      for (auto &g : cls->Methods)
        if (g.first.compare(r->Name, Qt::CaseInsensitive) == 0) {
          g.second.push_back(r);
          added = true;
        }
      if (!added)
        cls->Methods.push_back({r->Name, {r}});
      if (r->IsExternal)
        BindNative(r);
    } else if (m->Kind == TAstKind::Property) {
      TPropertyDef p;
      p.Name = m->Name;
      p.Type = ResolveType(m->Kid(1));
      p.IsDefault = m->Has(AstDefault);
      for (auto &prm : m->Kid(0)->Kids) {
        TPasType *pt = ResolveType(prm->Kid(0));
        for (const QString &n : prm->Names) {
          TParamDef d;
          d.Name = n;
          d.Type = pt;
          p.Index.push_back(d);
        }
      }
      auto accessor = [&](const QString &AAcc, bool ARead, int &AField, std::vector<TRoutine *> &ARs) {
        if (AAcc.isEmpty())
          return;
        if (p.Index.empty())
          AField = FindField(cls, AAcc);
        if (AField >= 0) {
          if (!SameType(cls->Fields[size_t(AField)].Type, p.Type))
            Error(m->Pos, QStringLiteral("Incompatible types: field \"%1\" is not of type \"%2\"")
                              .arg(AAcc, TypeName(p.Type)));
          return;
        }
        ARs = FindMethods(cls, AAcc);
        const size_t want = p.Index.size() + (ARead ? 0 : 1);
        std::erase_if(ARs, [&](TRoutine *r) { return r->Params.size() != want; });
        if (ARs.empty())
          Error(m->Pos,
                QStringLiteral("Unknown field or method \"%1\" for property \"%2\"").arg(AAcc, p.Name));
      };
      accessor(m->Owner, true, p.ReadField, p.Read);
      accessor(m->Aux, false, p.WriteField, p.Write);
      cls->Properties.push_back(std::move(p));
    }
  }
  return cls->Type;
}

// ---- declarations -------------------------------------------------------------------------

void TChecker::Signature(TRoutine *R, TAst *A, bool AMethod, int ALevel)
{
  R->Level = ALevel;
  int slot = ALevel > 1 ? 1 : 0;
  if (AMethod)
    R->SelfSlot = slot++;
  for (auto &prm : A->Kid(0)->Kids) {
    TPasType *pt = prm->Kid(0)->Kind == TAstKind::Empty ? FVariant : ResolveType(prm->Kid(0));
    TExpr *def = nullptr;
    if (prm->Kid(1)) {
      def = Expr(prm->Kid(1), pt);
      const bool isConst = def->IsConst();
      def = Convert(def, pt, prm->Kid(1)->Pos);
      if (isConst && !def->IsConst())
        def = Fold(def);
      if (!def->IsConst() && def->Type->Kind != TTypeKind::Nil)
        Error(prm->Kid(1)->Pos, QStringLiteral("Constant expression expected"));
    }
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

void TChecker::BindNative(TRoutine *R)
{
  if (!FUnit || !FUnit->Natives)
    return;
  const QString key = !R->ExternalKey.isEmpty() ? R->ExternalKey : R->QualifiedName();
  R->Native = FUnit->Natives(key);
  if (!R->Native) {
    const QString name = R->QualifiedName();
    R->Native = [name](TNativeCall &C) {
      C.Ex.Fail(C.Pos, QStringLiteral("\"%1\" is not implemented by the host").arg(name));
    };
  }
}

void TChecker::RoutineDecl(TAst *A)
{
  if (!A->Owner.isEmpty()) {
    TSym *cs = Find(A->Owner);
    if (!cs || cs->Kind != TSym::SymType || cs->Type->Kind != TTypeKind::Class) {
      Error(A->Pos, QStringLiteral("Unknown class \"%1\"").arg(A->Owner));
      return;
    }
    TClassInfo *cls = cs->Type->Class;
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
    if (!r->IsOverload && !prev->Routines.front()->IsOverload)
      Error(A->Pos, QStringLiteral("Name \"%1\" already exists").arg(A->Name));
    prev->Routines.push_back(r);
  } else {
    TSym *s = NewSym(TSym::SymRoutines, A->Name, A->Pos);
    s->Routines.push_back(r);
    Declare(s);
    if (Level() == 0 && !FUnit)
      P.TopRoutines << A->Name;
  }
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

void TChecker::Body(TRoutine *R, TAst *ABody, TClassInfo *AClass)
{
  auto ctx = std::make_unique<TRoutineCtx>();
  ctx->R = R;
  ctx->Level = R->Level;
  ctx->Outer = FCtx;
  ctx->NextSlot = R->FrameSize;
  TRoutineCtx *saved = FCtx;
  const int savedLoops = FLoops;
  FLoops = 0;
  FCtx = ctx.get();
  FCtxs.push_back(std::move(ctx));
  PushScope(AClass && !R->IsClassMethod ? AClass : nullptr);
  R->Locals.clear();
  if (R->SelfSlot >= 0) {
    TSym *s = NewSym(TSym::SymVar, QStringLiteral("Self"), R->Pos);
    s->Type = AClass->Type;
    s->Level = R->Level;
    s->Slot = R->SelfSlot;
    Declare(s);
    FCtx->SelfSym = s;
  }
  for (const TParamDef &p : R->Params) {
    TSym *s = NewSym(TSym::SymVar, p.Name, R->Pos);
    s->Type = p.Type;
    s->Level = R->Level;
    s->Slot = p.Slot;
    s->ByRef = p.ByRef();
    Declare(s);
    R->Locals.push_back({p.Name, p.Type, p.Slot});
  }
  if (R->Result) {
    TSym *s = NewSym(TSym::SymVar, QStringLiteral("Result"), R->Pos);
    s->Type = R->Result;
    s->Level = R->Level;
    s->Slot = R->ResultSlot;
    Declare(s);
    R->Locals.push_back({QStringLiteral("Result"), R->Result, R->ResultSlot});
    if (R->Result->IsValueAggregate())
      R->InitSlots.emplace_back(R->ResultSlot, R->Result);
  }
  std::vector<TStmt *> stmts;
  for (auto &k : ABody->Kids) {
    if (k->Kind == TAstKind::Block) {
      Items(k.get(), stmts); // the body's statements join the routine's block directly
    } else {
      Declaration(k.get(), stmts);
    }
  }
  // a body of one statement runs without a block around it
  R->Body = stmts.size() == 1 ? stmts.front() : PasNodes::Block(P, ABody->Pos, std::move(stmts));
  for (TSym *v : FCtx->Vars)
    if (!v->Used)
      Hint(v->Pos, QStringLiteral("Variable \"%1\" declared but never used").arg(v->Name));
  PopScope();
  FCtx = saved;
  FLoops = savedLoops;
}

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

void TChecker::ConstDecl(TAst *A)
{
  TPasType *type = A->Kid(0)->Kind != TAstKind::Empty ? ResolveType(A->Kid(0)) : nullptr;
  TExpr *e = Expr(A->Kid(1), type);
  if (type)
    e = Convert(e, type, A->Kid(1)->Pos);
  if (e->Type->IsValueAggregate() || e->Type->Kind == TTypeKind::DynArray) {
    // a typed constant array: a read-only global
    TSym *s = DeclareVar(A->Name, e->Type, A->Pos);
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

void TChecker::UnitSource(const TUnitSource &AU)
{
  std::vector<TPasMessage> msgs;
  TPasLexer lex(AU.Text, AU.Name, msgs);
  TPasParser parser(lex.Tokenize(), msgs);
  TAstPtr tree = parser.ParseDeclarations(AU.Natives != nullptr && !AU.Implicit);
  for (auto &m : msgs)
    P.Messages.push_back(m);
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
  FTrees.emplace_back();
  FTrees.back().push_back(std::move(tree));
}

TAstPtr TChecker::ParseSource(const QString &AText, const QString &AFile, bool AUnit)
{
  std::vector<TPasMessage> msgs;
  auto includes = [this](const QString &AInc, QString &AIncText, QString &AIncFile) {
    return Env.FileSystem && Env.FileSystem->ReadText(AInc, AIncText, &AIncFile);
  };
  TPasLexer lex(AText, AFile, msgs, includes);
  TPasParser parser(lex.Tokenize(), msgs);
  TAstPtr tree = AUnit ? parser.ParseUnit() : parser.ParseProgram();
  for (auto &m : msgs)
    P.Messages.push_back(m);
  return tree;
}

void TChecker::LoadUnit(const QString &AName, const TSourcePos &APos)
{
  const QString k = Key(AName);
  if (FLoaded.contains(k))
    return;
  for (const TUnitSource &u : Env.Units)
    if (Key(u.Name) == k) {
      FLoaded.insert(k);
      UnitSource(u);
      return;
    }
  QString text, file;
  if (!Env.FileSystem || !Env.FileSystem->ReadText(AName + QStringLiteral(".pas"), text, &file)) {
    Error(APos, QStringLiteral("Unit \"%1\" not found").arg(AName));
    return;
  }
  if (FUnitDepth > 32) {
    Error(APos, QStringLiteral("Units nested too deeply"));
    return;
  }
  FLoaded.insert(k);
  TAstPtr tree = ParseSource(text, AName, true);
  if (!tree->Name.isEmpty() && Key(tree->Name) != k)
    Error(tree->Pos,
          QStringLiteral("Unit name \"%1\" does not match the file name \"%2\"").arg(tree->Name, AName));
  ++FUnitDepth;
  std::vector<TStmt *> init, fin;
  Items(tree->Kid(0), init);
  Items(tree->Kid(1), init);
  if (tree->Kid(2))
    init.push_back(BlockStmt(tree->Kid(2)));
  if (!init.empty())
    P.Inits.push_back(PasNodes::Block(P, tree->Pos, std::move(init)));
  if (tree->Kid(3) && !tree->Kid(3)->Kids.empty())
    P.Finals.push_back(BlockStmt(tree->Kid(3)));
  --FUnitDepth;
  FTrees.emplace_back();
  FTrees.back().push_back(std::move(tree));
}

bool TChecker::Declaration(TAst *A, std::vector<TStmt *> &AOut)
{
  switch (A->Kind) {
  case TAstKind::VarDecl: VarDecl(A, AOut); return true;
  case TAstKind::ConstDecl: ConstDecl(A); return true;
  case TAstKind::TypeDecl: TypeDecl(A); return true;
  case TAstKind::Routine: RoutineDecl(A); return true;
  case TAstKind::Uses: Uses(A); return true;
  default: return false;
  }
}

void TChecker::Items(TAst *ABlock, std::vector<TStmt *> &AOut)
{
  if (!ABlock)
    return;
  for (auto &k : ABlock->Kids) {
    if (Declaration(k.get(), AOut))
      continue;
    if (TStmt *s = Stmt(k.get()))
      AOut.push_back(s);
  }
}

// ---- statements ---------------------------------------------------------------------------

TStmt *TChecker::BlockStmt(TAst *A, bool AScoped)
{
  if (AScoped)
    PushScope();
  std::vector<TStmt *> out;
  Items(A, out);
  if (AScoped)
    PopScope();
  return PasNodes::Block(P, A->Pos, std::move(out));
}

TExpr *TChecker::Cond(TAst *A)
{
  TExpr *e = Expr(A);
  if (e->Type->Kind == TTypeKind::Variant)
    return PasNodes::FromVariant(P, e, FBool);
  if (e->Type->Kind != TTypeKind::Bool)
    Error(A->Pos, QStringLiteral("Boolean expected, found \"%1\"").arg(TypeName(e->Type)));
  return e;
}

TExpr *TChecker::OrdinalExpr(TAst *A)
{
  TExpr *e = Expr(A);
  if (e->Type->Kind == TTypeKind::Variant)
    return PasNodes::FromVariant(P, e, FInt);
  if (e->Type->Kind != TTypeKind::Int && e->Type->Kind != TTypeKind::Enum)
    Error(A->Pos, QStringLiteral("Integer expected, found \"%1\"").arg(TypeName(e->Type)));
  return e;
}

TStmt *TChecker::Stmt(TAst *A)
{
  switch (A->Kind) {
  case TAstKind::Empty: return nullptr;
  case TAstKind::Block: return BlockStmt(A);
  case TAstKind::VarDecl: {
    std::vector<TStmt *> out;
    VarDecl(A, out);
    return out.empty() ? nullptr : out.size() == 1 ? out[0] : PasNodes::Block(P, A->Pos, std::move(out));
  }
  case TAstKind::ConstDecl: ConstDecl(A); return nullptr;
  case TAstKind::Assign: return AssignStmt(A);
  case TAstKind::ExprStmt: {
    TAst *e = A->Kid(0);
    if (e->Kind == TAstKind::Call && e->Kid(0)->Kind == TAstKind::Name &&
        e->Kid(0)->Name.compare(QLatin1String("Assert"), Qt::CaseInsensitive) == 0 &&
        !Find(QStringLiteral("Assert"))) {
      if (e->Kids.size() < 2 || e->Kids.size() > 3) {
        Error(e->Pos, QStringLiteral("Assert expects one or two arguments"));
        return nullptr;
      }
      TExpr *c = Cond(e->Kid(1));
      TExpr *m = e->Kid(2) ? Convert(Expr(e->Kid(2)), FStr, e->Kid(2)->Pos) : nullptr;
      return PasNodes::Assert(P, A->Pos, c, m);
    }
    TExpr *x = Expr(e);
    return PasNodes::ExprStmt(P, x);
  }
  case TAstKind::If: {
    TExpr *c = Cond(A->Kid(0));
    TStmt *t = Stmt(A->Kid(1));
    TStmt *e = A->Kid(2) ? Stmt(A->Kid(2)) : nullptr;
    return PasNodes::If(P, A->Pos, c, t, e);
  }
  case TAstKind::While: {
    TExpr *c = Cond(A->Kid(0));
    return PasNodes::While(P, A->Pos, c, Loop(A->Kid(1)));
  }
  case TAstKind::Repeat: {
    ++FLoops;
    TStmt *body = BlockStmt(A->Kid(1));
    --FLoops;
    TExpr *c = Cond(A->Kid(0));
    return PasNodes::Repeat(P, A->Pos, c, body);
  }
  case TAstKind::For: return ForStmt(A);
  case TAstKind::ForIn: return ForInStmt(A);
  case TAstKind::Case: return CaseStmt(A);
  case TAstKind::TryExcept:
  case TAstKind::TryFinally: return TryStmt(A);
  case TAstKind::Raise: {
    TExpr *e = nullptr;
    if (A->Kid(0)) {
      e = Expr(A->Kid(0));
      if (e->Type->Kind != TTypeKind::Class)
        Error(A->Kid(0)->Pos, QStringLiteral("Exception object expected"));
    }
    return PasNodes::Raise(P, A->Pos, e);
  }
  case TAstKind::Break:
  case TAstKind::Continue:
    if (!FLoops)
      Error(A->Pos,
            QStringLiteral("%1 outside of a loop").arg(A->Kind == TAstKind::Break ? "Break" : "Continue"));
    return PasNodes::Flow(P, A->Pos, A->Kind == TAstKind::Break ? TExec::FlowBreak : TExec::FlowContinue);
  case TAstKind::Exit: return ExitStmt(A);
  default: {
    std::vector<TStmt *> decl;
    if (Declaration(A, decl))
      return decl.empty() ? nullptr : PasNodes::Block(P, A->Pos, std::move(decl));
    Error(A->Pos, QStringLiteral("Statement expected"));
    return nullptr;
  }
  }
}

TStmt *TChecker::ExitStmt(TAst *A)
{
  TStmt *flow = PasNodes::Flow(P, A->Pos, TExec::FlowExit);
  if (!A->Kid(0))
    return flow;
  if (!FCtx || !FCtx->R->Result) {
    Error(A->Pos, QStringLiteral("Exit with a value outside of a function"));
    return flow;
  }
  TVarPlace place;
  place.Where = TVarPlace::Local;
  place.Slot = FCtx->R->ResultSlot;
  TExpr *res = PasNodes::Var(P, A->Pos, FCtx->R->Result, place);
  TExpr *v = Convert(Expr(A->Kid(0), FCtx->R->Result), FCtx->R->Result, A->Kid(0)->Pos);
  return PasNodes::Block(P, A->Pos, {PasNodes::Assign(P, A->Pos, res, v), flow});
}

TStmt *TChecker::AssignStmt(TAst *A)
{
  TAst *target = A->Kid(0);
  TAst *value = A->Kid(1);
  TExpr *t = nullptr;
  // properties are written through their setter
  TRes r;
  std::vector<TAst *> index;
  if (target->Kind == TAstKind::Member || target->Kind == TAstKind::Name) {
    r = Resolve(target);
    if (r.Kind == TRes::None)
      return nullptr;
    if (r.Kind != TRes::Property)
      t = ResToValue(std::move(r), target->Pos);
  } else if (target->Kind == TAstKind::Index) {
    TRes base = Resolve(target->Kid(0));
    if (base.Kind == TRes::None)
      return nullptr;
    if (base.Kind == TRes::Property && !base.Prop->Index.empty()) {
      r = base;
    } else {
      TExpr *obj = ResToValue(std::move(base), target->Kid(0)->Pos);
      TPropertyDef *d = obj->Type->Kind == TTypeKind::Class ? DefaultProperty(obj->Type->Class) : nullptr;
      if (d) {
        r.Kind = TRes::Property;
        r.Prop = d;
        r.E = obj;
      } else {
        t = obj;
        for (size_t i = 1; i < target->Kids.size(); ++i) {
          TAst *ia = target->Kid(i);
          if (t->Type->Kind == TTypeKind::DynArray || t->Type->Kind == TTypeKind::Array)
            t = PasNodes::Index(P, ia->Pos, t->Type->Elem, t, OrdinalExpr(ia),
                                t->Type->Kind == TTypeKind::Array ? t->Type->Low : 0);
          else if (t->Type->IsString())
            t = PasNodes::StrIndex(P, ia->Pos, FChar, t, Convert(OrdinalExpr(ia), FInt, ia->Pos));
          else {
            Error(ia->Pos, QStringLiteral("Array type expected"));
            return nullptr;
          }
        }
      }
    }
    if (r.Kind == TRes::Property)
      for (size_t i = 1; i < target->Kids.size(); ++i)
        index.push_back(target->Kid(i));
  } else {
    t = Expr(target);
  }
  if (r.Kind == TRes::Property) {
    TExpr *v = Expr(value, r.Prop->Type);
    if (A->Op != u":=") {
      TExpr *cur = PropertyRead(r.E, r.Prop, index, target->Pos);
      const TBinOp op = A->Op == u"+="   ? TBinOp::Add
                        : A->Op == u"-=" ? TBinOp::Sub
                        : A->Op == u"*=" ? TBinOp::Mul
                                         : TBinOp::Div;
      const bool str = cur->Type->IsString();
      const bool flt = cur->Type->Kind == TTypeKind::Float;
      if (flt)
        v = Convert(v, FFloat, value->Pos);
      v = PasNodes::Binary(P, A->Pos, cur->Type, op,
                           str   ? TOperand::Str
                           : flt ? TOperand::Float
                                 : TOperand::Int,
                           cur, v);
    }
    return PropertyWrite(r.E, r.Prop, index, v, A->Pos);
  }
  bool strIndex = t->Type->Kind == TTypeKind::Char && target->Kind == TAstKind::Index;
  if (!t->IsLValue() && !strIndex) {
    Error(target->Pos, QStringLiteral("Cannot assign to this expression"));
    return nullptr;
  }
  if (A->Op == u":=") {
    // s := s + x appends in place
    if (t->Type->Kind == TTypeKind::Str && value->Kind == TAstKind::Binary && value->Op == u"+" &&
        value->Kid(0)->Kind == TAstKind::Name && target->Kind == TAstKind::Name &&
        value->Kid(0)->Name.compare(target->Name, Qt::CaseInsensitive) == 0 &&
        LeavesVariables(value->Kid(1))) {
      TExpr *rhs = Expr(value->Kid(1));
      if (rhs->Type->IsString())
        return PasNodes::CompoundAssign(P, A->Pos, TBinOp::Add, t, rhs);
      if (rhs->Type->Kind == TTypeKind::Variant)
        return PasNodes::CompoundAssign(P, A->Pos, TBinOp::Add, t, PasNodes::FromVariant(P, rhs, FStr));
    }
    TExpr *v = Convert(Expr(value, t->Type), t->Type, value->Pos);
    return PasNodes::Assign(P, A->Pos, t, v);
  }
  const TBinOp op = A->Op == u"+="   ? TBinOp::Add
                    : A->Op == u"-=" ? TBinOp::Sub
                    : A->Op == u"*=" ? TBinOp::Mul
                                     : TBinOp::Div;
  TExpr *v = Expr(value);
  switch (t->Type->Kind) {
  case TTypeKind::Str:
    if (op != TBinOp::Add)
      break;
    return PasNodes::CompoundAssign(P, A->Pos, op, t, Convert(v, FStr, value->Pos));
  case TTypeKind::Float: return PasNodes::CompoundAssign(P, A->Pos, op, t, Convert(v, FFloat, value->Pos));
  case TTypeKind::Int:
    if (op == TBinOp::Div)
      break;
    return PasNodes::CompoundAssign(P, A->Pos, op, t, Convert(v, FInt, value->Pos));
  default: break;
  }
  Error(A->Pos, QStringLiteral("Operator \"%1\" cannot be applied to \"%2\"").arg(A->Op, TypeName(t->Type)));
  return nullptr;
}

TStmt *TChecker::ForStmt(TAst *A)
{
  PushScope();
  TExpr *from = OrdinalExpr(A->Kid(0));
  TExpr *to = OrdinalExpr(A->Kid(1));
  TExpr *var = nullptr;
  if (A->Has(AstInline)) {
    var = VarExpr(DeclareVar(A->Name, from->Type, A->Pos), A->Pos);
  } else {
    TClassInfo *member = nullptr;
    TSym *s = Find(A->Name, &member);
    if (!s || s->Kind != TSym::SymVar) {
      Error(A->Pos, s || member ? QStringLiteral("Variable required")
                                : QStringLiteral("Unknown name \"%1\"").arg(A->Name));
      PopScope();
      return nullptr;
    }
    var = VarExpr(s, A->Pos);
    if (!var->Type->IsOrdinal())
      Error(A->Pos, QStringLiteral("Ordinal variable expected"));
  }
  to = Convert(to, var->Type, A->Kid(1)->Pos);
  from = Convert(from, var->Type, A->Kid(0)->Pos);
  TStmt *body = Loop(A->Kid(2));
  PopScope();
  return PasNodes::For(P, A->Pos, var, from, to, A->Has(AstDownto), body);
}

TStmt *TChecker::ForInStmt(TAst *A)
{
  PushScope();
  TExpr *coll = Expr(A->Kid(0));
  TPasType *elem = nullptr;
  if (coll->Type->Kind == TTypeKind::DynArray || coll->Type->Kind == TTypeKind::Array)
    elem = coll->Type->Elem;
  else if (coll->Type->IsString())
    elem = FChar;
  else {
    Error(A->Kid(0)->Pos, QStringLiteral("Array or string expected"));
    PopScope();
    return nullptr;
  }
  TExpr *var = nullptr;
  if (A->Has(AstInline)) {
    var = VarExpr(DeclareVar(A->Name, elem, A->Pos), A->Pos);
  } else {
    TSym *s = Find(A->Name);
    if (!s || s->Kind != TSym::SymVar) {
      Error(A->Pos, QStringLiteral("Unknown name \"%1\"").arg(A->Name));
      PopScope();
      return nullptr;
    }
    var = VarExpr(s, A->Pos);
    if (!SameType(var->Type, elem) && !(var->Type->Kind == TTypeKind::Str && elem->Kind == TTypeKind::Char))
      Error(A->Pos, QStringLiteral("Incompatible types: Cannot assign \"%1\" to \"%2\"")
                        .arg(TypeName(elem), TypeName(var->Type)));
  }
  TStmt *body = Loop(A->Kid(1));
  PopScope();
  return PasNodes::ForIn(P, A->Pos, var, coll, body);
}

TStmt *TChecker::CaseStmt(TAst *A)
{
  TExpr *sel = Expr(A->Kid(0));
  const bool str = sel->Type->IsString();
  if (sel->Type->Kind == TTypeKind::Variant)
    sel = PasNodes::FromVariant(P, sel, FStr);
  else if (!str && !sel->Type->IsOrdinal())
    Error(A->Kid(0)->Pos, QStringLiteral("Ordinal or string expected"));
  const bool isStr = sel->Type->IsString();
  std::vector<TCaseArm> arms;
  TStmt *elseStmt = nullptr;
  for (size_t i = 1; i < A->Kids.size(); ++i) {
    TAst *arm = A->Kid(i);
    if (arm->Kind == TAstKind::CaseElse) {
      elseStmt = BlockStmt(arm);
      continue;
    }
    TCaseArm out;
    for (size_t j = 0; j + 1 < arm->Kids.size(); ++j) {
      TAst *label = arm->Kid(j);
      TAst *lo = label->Kind == TAstKind::Range ? label->Kid(0) : label;
      TAst *hi = label->Kind == TAstKind::Range ? label->Kid(1) : label;
      TExpr *l = Convert(Expr(lo), isStr ? FStr : sel->Type, lo->Pos);
      TExpr *h = hi == lo ? l : Convert(Expr(hi), isStr ? FStr : sel->Type, hi->Pos);
      if (!l->IsConst() || !h->IsConst()) {
        Error(lo->Pos, QStringLiteral("Constant expression expected"));
        continue;
      }
      TValue a, b;
      l->Eval(Scratch, a);
      h->Eval(Scratch, b);
      out.Ranges.emplace_back(std::move(a), std::move(b));
    }
    out.Body = Stmt(arm->Kids.back().get());
    if (!out.Body)
      out.Body = PasNodes::Block(P, arm->Pos, {});
    arms.push_back(std::move(out));
  }
  return PasNodes::Case(P, A->Pos, isStr ? TOperand::Str : TOperand::Int, sel, std::move(arms), elseStmt);
}

TStmt *TChecker::TryStmt(TAst *A)
{
  TStmt *body = BlockStmt(A->Kid(0));
  if (A->Kind == TAstKind::TryFinally)
    return PasNodes::TryFinally(P, A->Pos, body, BlockStmt(A->Kid(1)));
  std::vector<THandler> handlers;
  TStmt *elseStmt = nullptr;
  for (size_t i = 1; i < A->Kids.size(); ++i) {
    TAst *h = A->Kid(i);
    if (h->Kind == TAstKind::ExceptAll || h->Kind == TAstKind::ExceptElse) {
      elseStmt = BlockStmt(h);
      continue;
    }
    THandler out;
    TSym *ts = Find(h->Kid(0)->Name);
    if (!ts || ts->Kind != TSym::SymType || ts->Type->Kind != TTypeKind::Class) {
      Error(h->Kid(0)->Pos, QStringLiteral("Unknown class \"%1\"").arg(h->Kid(0)->Name));
      continue;
    }
    out.Class = ts->Type->Class;
    PushScope();
    if (!h->Name.isEmpty())
      out.Var = VarExpr(DeclareVar(h->Name, ts->Type, h->Pos), h->Pos);
    out.Body = Stmt(h->Kid(1));
    PopScope();
    handlers.push_back(out);
  }
  if (handlers.empty() && !elseStmt)
    elseStmt = PasNodes::Block(P, A->Pos, {});
  return PasNodes::TryExcept(P, A->Pos, body, std::move(handlers), elseStmt);
}

// ---- expressions --------------------------------------------------------------------------

TExpr *TChecker::Fold(TExpr *AE)
{
  try {
    TValue v;
    AE->Eval(Scratch, v);
    return PasNodes::Const(P, AE->Pos, AE->Type, v);
  } catch (const TScriptThrow &t) {
    auto *inst = t.Obj.As<TInstance>();
    Error(AE->Pos,
          inst && !inst->Fields.empty() ? inst->Fields[0].S : QStringLiteral("Invalid constant expression"));
    return AE;
  }
}

TExpr *TChecker::Expr(TAst *A, TPasType *AExpect)
{
  switch (A->Kind) {
  case TAstKind::IntLit: return ConstOf(FInt, A->Pos, A->Int);
  case TAstKind::FloatLit: {
    TValue v;
    v.F = A->Float;
    return PasNodes::Const(P, A->Pos, FFloat, v);
  }
  case TAstKind::StrLit: {
    TValue v;
    v.S = A->Str;
    return PasNodes::Const(
        P, A->Pos, A->Str.size() == 1 && AExpect && AExpect->Kind == TTypeKind::Char ? FChar : FStr, v);
  }
  case TAstKind::BoolLit: return ConstOf(FBool, A->Pos, A->Int);
  case TAstKind::NilLit: return PasNodes::Const(P, A->Pos, FNil, TValue{});
  case TAstKind::Name:
  case TAstKind::Member: {
    if (A->Kind == TAstKind::Name) {
      bool handled = false;
      if (!Find(A->Name)) {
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
      TSym *s = Find(callee->Name, &member);
      const bool copy = callee->Name.compare(QLatin1String("Copy"), Qt::CaseInsensitive) == 0;
      if ((!s && !member) || (copy && s && s->Kind == TSym::SymRoutines)) {
        TExpr *b = Builtin(callee->Name, A, A->Pos, handled);
        if (handled)
          return b;
      }
    }
    if (callee->Kind == TAstKind::Member) {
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
        if (o->Type->Kind == TTypeKind::Class) {
          m = MemberOf(o, o->Type->Class, callee->Name, callee->Pos, false);
        } else if (o->Type->IsString() &&
                   callee->Name.compare(QLatin1String("Length"), Qt::CaseInsensitive) == 0) {
          return PasNodes::Builtin(P, A->Pos, FInt, TBuiltin::Length, {o}, o->Type);
        } else {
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
      while (c && !c->SelfSym)
        c = c->Outer;
      std::vector<TExpr *> args;
      for (const TParamDef &p : c->R->Params) {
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
    if (base.Kind == TRes::Property && !base.Prop->Index.empty())
      return PropertyRead(base.E, base.Prop, idx, A->Pos);
    TExpr *e = ResToValue(std::move(base), A->Kid(0)->Pos);
    if (e->Type->Kind == TTypeKind::Class) {
      if (TPropertyDef *d = DefaultProperty(e->Type->Class))
        return PropertyRead(e, d, idx, A->Pos);
      Error(A->Pos, QStringLiteral("Class \"%1\" has no default property").arg(e->Type->Class->Name));
      return Bad(A->Pos);
    }
    for (TAst *i : idx) {
      if (e->Type->Kind == TTypeKind::DynArray || e->Type->Kind == TTypeKind::Array) {
        TExpr *ix = OrdinalExpr(i);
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
  case TAstKind::Unary: {
    TExpr *e = Expr(A->Kid(0));
    if (A->Op == u"not") {
      if (e->Type->Kind == TTypeKind::Variant)
        e = PasNodes::FromVariant(P, e, FBool);
      if (e->Type->Kind != TTypeKind::Bool && e->Type->Kind != TTypeKind::Int) {
        Error(A->Pos, QStringLiteral("Boolean or Integer expected"));
        return e;
      }
      TExpr *r = PasNodes::Not(P, A->Pos, e);
      return e->IsConst() ? Fold(r) : r;
    }
    if (e->Type->Kind == TTypeKind::Variant)
      e = PasNodes::FromVariant(P, e, FFloat);
    if (!e->Type->IsNumeric()) {
      Error(A->Pos, QStringLiteral("Numeric expected"));
      return e;
    }
    if (A->Op == u"+")
      return e;
    TExpr *r = PasNodes::Neg(P, A->Pos, e);
    return e->IsConst() ? Fold(r) : r;
  }
  case TAstKind::Binary: return BinaryExpr(A);
  case TAstKind::Bracket: return BracketExpr(A, AExpect);
  default: Error(A->Pos, QStringLiteral("Expression expected")); return Bad(A->Pos);
  }
}

TExpr *TChecker::BracketExpr(TAst *A, TPasType *AExpect)
{
  TPasType *type = AExpect;
  if (type && type->Kind != TTypeKind::DynArray && type->Kind != TTypeKind::Array &&
      type->Kind != TTypeKind::Variant)
    type = nullptr;
  std::vector<TExpr *> items;
  for (auto &k : A->Kids) {
    if (k->Kind == TAstKind::Range) {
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
    TPasType *elem = items[0]->Type;
    for (TExpr *e : items)
      if (e->Type->Kind == TTypeKind::Float && elem->Kind == TTypeKind::Int)
        elem = FFloat;
      else if (e->Type->Kind == TTypeKind::Str && elem->Kind == TTypeKind::Char)
        elem = FStr;
    type = DynArrayOf(elem);
  }
  if (type->Kind == TTypeKind::Array && int64_t(items.size()) != type->High - type->Low + 1)
    Error(A->Pos,
          QStringLiteral("%1 elements expected, found %2").arg(type->High - type->Low + 1).arg(items.size()));
  for (size_t i = 0; i < items.size(); ++i)
    items[i] = Convert(items[i], type->Elem, A->Kid(i)->Pos);
  return PasNodes::ArrayLit(P, A->Pos, type, std::move(items));
}

TExpr *TChecker::InExpr(TAst *A)
{
  TExpr *v = Expr(A->Kid(0));
  TAst *set = A->Kid(1);
  if (set->Kind != TAstKind::Bracket) {
    TExpr *arr = Expr(set);
    if (arr->Type->Kind == TTypeKind::DynArray || arr->Type->Kind == TTypeKind::Array) {
      v = Convert(v, arr->Type->Elem, A->Kid(0)->Pos);
      TExpr *idx = PasNodes::Builtin(P, A->Pos, FInt, TBuiltin::ArrIndexOf, {arr, v}, arr->Type);
      return PasNodes::Binary(P, A->Pos, FBool, TBinOp::Ge, TOperand::Int, idx, ConstOf(FInt, A->Pos, 0));
    }
    Error(set->Pos, QStringLiteral("Set or array expected"));
    return ConstOf(FBool, A->Pos, 0);
  }
  if (v->Type->Kind == TTypeKind::Variant)
    v = PasNodes::FromVariant(P, v, FStr);
  const bool str = v->Type->IsString();
  if (!str && !v->Type->IsOrdinal())
    Error(A->Kid(0)->Pos, QStringLiteral("Ordinal or string expected"));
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

TExpr *TChecker::BinaryExpr(TAst *A)
{
  const QString &op = A->Op;
  if (op == u"in")
    return InExpr(A);
  if (op == u"is" || op == u"as") {
    TExpr *obj = Expr(A->Kid(0));
    TSym *ts = A->Kid(1)->Kind == TAstKind::Name ? Find(A->Kid(1)->Name) : nullptr;
    if (!ts || ts->Kind != TSym::SymType || ts->Type->Kind != TTypeKind::Class) {
      Error(A->Kid(1)->Pos, QStringLiteral("Class type expected"));
      return Bad(A->Pos);
    }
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
  TExpr *l = Expr(A->Kid(0));
  TExpr *r = Expr(A->Kid(1), l->Type);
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
  const bool cmp = o >= TBinOp::Eq;
  const TTypeKind lk = l->Type->Kind, rk = r->Type->Kind;
  auto bad = [&]() {
    Error(A->Pos, QStringLiteral("Operator \"%1\" cannot be applied to \"%2\" and \"%3\"")
                      .arg(op, TypeName(l->Type), TypeName(r->Type)));
    return Bad(A->Pos);
  };
  TExpr *result = nullptr;
  if (lk == TTypeKind::Variant || rk == TTypeKind::Variant) {
    if (lk != TTypeKind::Variant)
      l = Convert(l, FVariant, A->Pos);
    if (rk != TTypeKind::Variant)
      r = Convert(r, FVariant, A->Pos);
    result = PasNodes::Binary(P, A->Pos, cmp ? FBool : FVariant, o, TOperand::Variant, l, r);
  } else if (l->Type->IsString() && r->Type->IsString()) {
    if (!cmp && o != TBinOp::Add)
      return bad();
    result = PasNodes::Binary(P, A->Pos, cmp ? FBool : FStr, o, TOperand::Str, l, r);
  } else if (lk == TTypeKind::Bool && rk == TTypeKind::Bool) {
    if (!cmp && o != TBinOp::And && o != TBinOp::Or && o != TBinOp::Xor)
      return bad();
    result = PasNodes::Binary(P, A->Pos, FBool, o, TOperand::Bool, l, r);
  } else if ((lk == TTypeKind::Int && rk == TTypeKind::Int) ||
             (lk == TTypeKind::Enum && SameType(l->Type, r->Type) && cmp)) {
    if (o == TBinOp::Div) {
      l = Convert(l, FFloat, A->Pos);
      r = Convert(r, FFloat, A->Pos);
      result = PasNodes::Binary(P, A->Pos, FFloat, o, TOperand::Float, l, r);
    } else {
      result = PasNodes::Binary(P, A->Pos, cmp ? FBool : FInt, o, TOperand::Int, l, r);
    }
  } else if (l->Type->IsNumeric() && r->Type->IsNumeric()) {
    if (o != TBinOp::Add && o != TBinOp::Sub && o != TBinOp::Mul && o != TBinOp::Div && !cmp)
      return bad();
    l = Convert(l, FFloat, A->Pos);
    r = Convert(r, FFloat, A->Pos);
    result = PasNodes::Binary(P, A->Pos, cmp ? FBool : FFloat, o, TOperand::Float, l, r);
  } else if ((o == TBinOp::Eq || o == TBinOp::Ne) &&
             (lk == TTypeKind::Class || lk == TTypeKind::Nil || lk == TTypeKind::DynArray ||
              lk == TTypeKind::ClassRef) &&
             (rk == TTypeKind::Class || rk == TTypeKind::Nil || rk == TTypeKind::DynArray ||
              rk == TTypeKind::ClassRef)) {
    result = PasNodes::Binary(P, A->Pos, FBool, o, TOperand::Ref, l, r);
  } else {
    return bad();
  }
  if (l->IsConst() && r->IsConst() && lk != TTypeKind::Nil)
    return Fold(result);
  return result;
}

TRes TChecker::MemberOf(TExpr *AObj, TClassInfo *C, const QString &AName, const TSourcePos &APos,
                        bool AClassLevel)
{
  TRes r;
  r.Name = AName;
  r.E = AObj;
  if (!AClassLevel) {
    const int f = FindField(C, AName);
    if (f >= 0) {
      r.Kind = TRes::Value;
      r.E = PasNodes::Field(P, APos, C->Fields[size_t(f)].Type, AObj, f);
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
      r.E = nullptr;
    }
    return r;
  }
  if (AName.compare(QLatin1String("ClassName"), Qt::CaseInsensitive) == 0 && AObj) {
    r.Kind = TRes::Value;
    r.E = PasNodes::Builtin(P, APos, FStr, TBuiltin::ClassName, {AObj});
    return r;
  }
  if (AName.compare(QLatin1String("ClassName"), Qt::CaseInsensitive) == 0) {
    TValue v;
    v.S = C->Name;
    r.Kind = TRes::Value;
    r.E = PasNodes::Const(P, APos, FStr, v);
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

TRes TChecker::Resolve(TAst *A)
{
  TRes r;
  if (A->Kind == TAstKind::Name) {
    r.Name = A->Name;
    TClassInfo *member = nullptr;
    TSym *s = Find(A->Name, &member);
    if (member) {
      TRoutineCtx *c = FCtx;
      while (c && !c->SelfSym)
        c = c->Outer;
      if (!c) {
        Error(A->Pos, QStringLiteral("Unknown name \"%1\"").arg(A->Name));
        return r;
      }
      return MemberOf(VarExpr(c->SelfSym, A->Pos), member, A->Name, A->Pos, false);
    }
    if (!s) {
      // a class method body may name other class methods without Self
      Error(A->Pos, QStringLiteral("Unknown name \"%1\"").arg(A->Name));
      return r;
    }
    switch (s->Kind) {
    case TSym::SymVar:
      r.Kind = TRes::Value;
      r.E = VarExpr(s, A->Pos);
      return r;
    case TSym::SymConst:
      r.Kind = TRes::Value;
      r.E = PasNodes::Const(P, A->Pos, s->Type, s->Value);
      return r;
    case TSym::SymType:
      r.Kind = TRes::Type;
      r.T = s->Type;
      return r;
    case TSym::SymRoutines:
      r.Kind = TRes::Routines;
      r.Rs = s->Routines;
      return r;
    }
    return r;
  }
  if (A->Kind == TAstKind::Member) {
    TRes base = Resolve(A->Kid(0));
    r.Name = A->Name;
    if (base.Kind == TRes::None)
      return r;
    if (base.Kind == TRes::Type) {
      if (base.T->Kind == TTypeKind::Class)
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
    TExpr *obj = ResToValue(std::move(base), A->Kid(0)->Pos);
    const TTypeKind k = obj->Type->Kind;
    if (k == TTypeKind::Class)
      return MemberOf(obj, obj->Type->Class, A->Name, A->Pos, false);
    if (k == TTypeKind::ClassRef)
      return MemberOf(nullptr, obj->Type->Class, A->Name, A->Pos, true);
    if (k == TTypeKind::Record) {
      for (size_t i = 0; i < obj->Type->Fields.size(); ++i)
        if (obj->Type->Fields[i].Name.compare(A->Name, Qt::CaseInsensitive) == 0) {
          r.Kind = TRes::Value;
          r.E = PasNodes::RecField(P, A->Pos, obj->Type->Fields[i].Type, obj, int(i));
          return r;
        }
    }
    if (k == TTypeKind::DynArray || k == TTypeKind::Array) {
      bool handled = false;
      TExpr *e = ArrayMethod(obj, A->Name, nullptr, A->Pos, handled);
      if (handled) {
        r.Kind = TRes::Value;
        r.E = e;
        return r;
      }
    }
    if (obj->Type->IsString() && A->Name.compare(QLatin1String("Length"), Qt::CaseInsensitive) == 0) {
      r.Kind = TRes::Value;
      r.E = PasNodes::Builtin(P, A->Pos, FInt, TBuiltin::Length, {obj}, obj->Type);
      return r;
    }
    Error(A->Pos, QStringLiteral("There is no accessible member with name \"%1\" for type %2")
                      .arg(A->Name, TypeName(obj->Type)));
    return r;
  }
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
  r.Kind = TRes::Value;
  r.E = Expr(A);
  return r;
}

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
    Error(APos, QStringLiteral("Type \"%1\" used as a value").arg(TypeName(R.T)));
    return Bad(APos);
  default: return Bad(APos);
  }
}

TExpr *TChecker::CallRes(TRes &&R, TAst *ACall, const TSourcePos &APos)
{
  if (R.Kind == TRes::Routines) {
    if (R.Rs.empty())
      return ConstOf(FVoid, APos, 0); // inherited call with nothing to call
    TExpr *self = R.E;
    if (!self && !R.NewClass) {
      // a method named without an object inside a method
      const bool method = R.Rs.front()->Owner && !R.Rs.front()->IsClassMethod;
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
    TExpr *e = Expr(args[0]);
    TPasType *t = R.T;
    if (SameType(e->Type, t))
      return e;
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
  if (R.Kind == TRes::Property && ACall) {
    Error(APos, QStringLiteral("Property \"%1\" cannot be called").arg(R.Prop->Name));
    return Bad(APos);
  }
  TExpr *v = ResToValue(std::move(R), APos);
  if (ACall && ACall->Kind == TAstKind::Call && ACall->Kids.size() > 1) {
    Error(APos, QStringLiteral("Not a routine"));
    return Bad(APos);
  }
  return v;
}

TExpr *TChecker::CallRoutines(const std::vector<TRoutine *> &ARs, const QString &AName, TExpr *ASelf,
                              bool AVirtual, TClassInfo *ANew, TAst *ACall, std::vector<TExpr *> APrefix,
                              const TSourcePos &APos)
{
  std::vector<TAst *> argAsts = CallArgs(ACall);
  std::vector<TExpr *> args = APrefix;
  std::vector<TAst *> asts(APrefix.size(), nullptr);
  for (TAst *a : argAsts) {
    args.push_back(a->Kind == TAstKind::Bracket ? nullptr : Expr(a));
    asts.push_back(a);
  }
  TRoutine *best = nullptr;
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
      if (i >= args.size()) {
        ok = p.Default != nullptr;
        if (!ok)
          why = QStringLiteral("More arguments expected");
        continue;
      }
      if (!args[i]) {
        ok = p.Type->Kind == TTypeKind::DynArray || p.Type->Kind == TTypeKind::Array ||
             p.Type->Kind == TTypeKind::Variant;
        if (!ok)
          why = QStringLiteral("Incompatible types: array literal for \"%1\"").arg(TypeName(p.Type));
        continue;
      }
      if (p.ByRef()) {
        ok = args[i]->IsLValue() && SameType(args[i]->Type, p.Type);
        if (!ok)
          why = !args[i]->IsLValue()
                    ? QStringLiteral("Variable required for var parameter \"%1\"").arg(p.Name)
                    : QStringLiteral("Incompatible types: var parameter \"%1\" needs \"%2\", found \"%3\"")
                          .arg(p.Name, TypeName(p.Type), TypeName(args[i]->Type));
        continue;
      }
      const int c = Cost(args[i], p.Type);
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
    if (ARs.size() == 1 && !why.isEmpty())
      Error(APos, why);
    else
      Error(APos,
            QStringLiteral("There is no overloaded version of \"%1\" that can be called with these arguments")
                .arg(AName));
    return Bad(APos);
  }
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
  }
  if (!best->Owner && best->Level > 1 && Level() < best->Level - 1) {
    Error(APos, QStringLiteral("Cannot call \"%1\" from here").arg(AName));
    return Bad(APos);
  }
  const int walk = best->Level > 1 ? Level() - (best->Level - 1) : 0;
  if (best->Owner && !best->IsClassMethod && !ASelf && !ANew) {
    Error(APos, QStringLiteral("Method \"%1\" needs an instance").arg(AName));
    return Bad(APos);
  }
  TExpr *call = PasNodes::Call(P, APos, best, std::move(args), best->IsClassMethod ? nullptr : ASelf,
                               AVirtual && best->VmtIndex >= 0, ANew, walk);
  if (!call->Type)
    call->Type = FVoid; // a procedure: never a value
  return call;
}

TExpr *TChecker::PropertyRead(TExpr *AObj, TPropertyDef *AProp, std::vector<TAst *> AIndex,
                              const TSourcePos &APos)
{
  if (AProp->ReadField >= 0)
    return PasNodes::Field(P, APos, AProp->Type, AObj, AProp->ReadField);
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
  for (TAst *a : AIndex)
    prefix.push_back(Expr(a));
  return CallRoutines(AProp->Read, AProp->Name, AObj, true, nullptr, nullptr, prefix, APos);
}

TStmt *TChecker::PropertyWrite(TExpr *AObj, TPropertyDef *AProp, std::vector<TAst *> AIndex, TExpr *AValue,
                               const TSourcePos &APos)
{
  AValue = Convert(AValue, AProp->Type, APos);
  if (AProp->WriteField >= 0)
    return PasNodes::Assign(P, APos, PasNodes::Field(P, APos, AProp->Type, AObj, AProp->WriteField), AValue);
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
  for (TAst *a : AIndex)
    prefix.push_back(Expr(a));
  prefix.push_back(AValue);
  return PasNodes::ExprStmt(
      P, CallRoutines(AProp->Write, AProp->Name, AObj, true, nullptr, nullptr, prefix, APos));
}

TExpr *TChecker::ArrayMethod(TExpr *AArr, const QString &AName, TAst *ACall, const TSourcePos &APos,
                             bool &AHandled)
{
  const QString n = Key(AName);
  std::vector<TAst *> argAsts = CallArgs(ACall);
  TPasType *t = AArr->Type;
  AHandled = true;
  auto args = [&](size_t AMin, size_t AMax) {
    if (argAsts.size() < AMin || argAsts.size() > AMax) {
      Error(APos, QStringLiteral("Wrong number of arguments for \"%1\"").arg(AName));
      return false;
    }
    return true;
  };
  auto dynOnly = [&]() {
    if (t->Kind != TTypeKind::DynArray) {
      Error(APos, QStringLiteral("\"%1\" needs a dynamic array").arg(AName));
      return false;
    }
    if (!AArr->IsLValue()) {
      Error(APos, QStringLiteral("Variable required"));
      return false;
    }
    return true;
  };
  if (n == u"length" || n == u"count" || n == u"high" || n == u"low") {
    if (!args(0, 0))
      return Bad(APos);
    const TBuiltin b = n == u"high" ? TBuiltin::High : n == u"low" ? TBuiltin::Low : TBuiltin::Length;
    return PasNodes::Builtin(P, APos, FInt, b, {AArr}, t);
  }
  if (n == u"add" || n == u"push") {
    if (!args(1, 1) || !dynOnly())
      return Bad(APos);
    TExpr *v = Convert(Expr(argAsts[0], t->Elem), t->Elem, argAsts[0]->Pos);
    return PasNodes::Builtin(P, APos, FInt, TBuiltin::ArrAdd, {AArr, v}, t);
  }
  if (n == u"indexof") {
    if (!args(1, 2))
      return Bad(APos);
    std::vector<TExpr *> a{AArr, Convert(Expr(argAsts[0], t->Elem), t->Elem, argAsts[0]->Pos)};
    if (argAsts.size() > 1)
      a.push_back(OrdinalExpr(argAsts[1]));
    return PasNodes::Builtin(P, APos, FInt, TBuiltin::ArrIndexOf, a, t);
  }
  if (n == u"delete") {
    if (!args(1, 2) || !dynOnly())
      return Bad(APos);
    std::vector<TExpr *> a{AArr, OrdinalExpr(argAsts[0])};
    if (argAsts.size() > 1)
      a.push_back(OrdinalExpr(argAsts[1]));
    return PasNodes::Builtin(P, APos, FVoid, TBuiltin::ArrDelete, a, t);
  }
  if (n == u"insert") {
    if (!args(2, 2) || !dynOnly())
      return Bad(APos);
    TExpr *i = OrdinalExpr(argAsts[0]);
    TExpr *v = Convert(Expr(argAsts[1], t->Elem), t->Elem, argAsts[1]->Pos);
    return PasNodes::Builtin(P, APos, FVoid, TBuiltin::ArrInsert, {AArr, i, v}, t);
  }
  if (n == u"clear" || n == u"setlength") {
    if (!args(n == u"clear" ? 0 : 1, n == u"clear" ? 0 : 1) || !dynOnly())
      return Bad(APos);
    if (n == u"clear")
      return PasNodes::Builtin(P, APos, FVoid, TBuiltin::ArrClear, {AArr}, t);
    return PasNodes::Builtin(P, APos, FVoid, TBuiltin::ArrSetLength, {AArr, OrdinalExpr(argAsts[0])}, t);
  }
  if (n == u"sort" || n == u"reverse") {
    if (!args(0, 0))
      return Bad(APos);
    if (n == u"sort" && !(t->Elem->IsOrdinal() || t->Elem->Kind == TTypeKind::Float || t->Elem->IsString())) {
      Error(APos, QStringLiteral("Sort needs an array of numbers or strings"));
      return Bad(APos);
    }
    return PasNodes::Builtin(P, APos, FVoid, n == u"sort" ? TBuiltin::ArrSort : TBuiltin::ArrReverse, {AArr},
                             t);
  }
  AHandled = false;
  return nullptr;
}

TExpr *TChecker::Builtin(const QString &AName, TAst *ACall, const TSourcePos &APos, bool &AHandled)
{
  const QString n = Key(AName);
  std::vector<TAst *> a = CallArgs(ACall);
  AHandled = true;
  auto count = [&](size_t AMin, size_t AMax) {
    if (a.size() < AMin || a.size() > AMax) {
      Error(APos, a.size() < AMin ? QStringLiteral("More arguments expected")
                                  : QStringLiteral("Too many arguments"));
      return false;
    }
    return true;
  };
  auto typeArg = [&](TAst *A) -> TPasType * {
    if (A->Kind == TAstKind::Name)
      if (TSym *s = Find(A->Name); s && s->Kind == TSym::SymType)
        return s->Type;
    return nullptr;
  };
  if (n == u"length" || n == u"high" || n == u"low") {
    if (!count(1, 1))
      return Bad(APos);
    if (TPasType *t = typeArg(a[0])) {
      if (t->Kind == TTypeKind::Enum)
        return ConstOf(t, APos,
                       n == u"low"    ? 0
                       : n == u"high" ? t->EnumNames.size() - 1
                                      : t->EnumNames.size());
      if (t->Kind == TTypeKind::Int)
        return ConstOf(FInt, APos, n == u"low" ? INT64_MIN : INT64_MAX);
      if (t->Kind == TTypeKind::Array)
        return ConstOf(FInt, APos, n == u"low" ? t->Low : n == u"high" ? t->High : t->High - t->Low + 1);
      Error(APos, QStringLiteral("Ordinal or array type expected"));
      return Bad(APos);
    }
    TExpr *e = Expr(a[0]);
    if (e->Type->Kind != TTypeKind::DynArray && e->Type->Kind != TTypeKind::Array && !e->Type->IsString()) {
      Error(a[0]->Pos, QStringLiteral("Array or string expected"));
      return Bad(APos);
    }
    const TBuiltin b = n == u"high" ? TBuiltin::High : n == u"low" ? TBuiltin::Low : TBuiltin::Length;
    return PasNodes::Builtin(P, APos, FInt, b, {e}, e->Type);
  }
  if (n == u"setlength") {
    if (!count(2, 2))
      return Bad(APos);
    TExpr *e = Expr(a[0]);
    if ((e->Type->Kind != TTypeKind::DynArray && e->Type->Kind != TTypeKind::Str) || !e->IsLValue()) {
      Error(a[0]->Pos, QStringLiteral("Dynamic array or string variable expected"));
      return Bad(APos);
    }
    return PasNodes::Builtin(P, APos, FVoid, TBuiltin::SetLength,
                             {e, Convert(OrdinalExpr(a[1]), FInt, a[1]->Pos)}, e->Type);
  }
  if (n == u"inc" || n == u"dec") {
    if (!count(1, 2))
      return Bad(APos);
    TExpr *e = Expr(a[0]);
    if (!e->IsLValue() || (e->Type->Kind != TTypeKind::Int && e->Type->Kind != TTypeKind::Enum)) {
      Error(a[0]->Pos, QStringLiteral("Integer variable expected"));
      return Bad(APos);
    }
    std::vector<TExpr *> args{e};
    if (a.size() > 1)
      args.push_back(Convert(OrdinalExpr(a[1]), FInt, a[1]->Pos));
    return PasNodes::Builtin(P, APos, FVoid, n == u"inc" ? TBuiltin::Inc : TBuiltin::Dec, args, e->Type);
  }
  if (n == u"ord") {
    if (!count(1, 1))
      return Bad(APos);
    TExpr *e = Expr(a[0]);
    if (e->Type->Kind == TTypeKind::Variant)
      e = PasNodes::FromVariant(P, e, FInt);
    if (!e->Type->IsOrdinal() && !e->Type->IsString()) {
      Error(a[0]->Pos, QStringLiteral("Ordinal expected"));
      return Bad(APos);
    }
    TExpr *r = PasNodes::Builtin(P, APos, FInt, TBuiltin::Ord, {e}, e->Type);
    return e->IsConst() ? Fold(r) : r;
  }
  if (n == u"chr") {
    if (!count(1, 1))
      return Bad(APos);
    TExpr *r =
        PasNodes::Builtin(P, APos, FChar, TBuiltin::Chr, {Convert(OrdinalExpr(a[0]), FInt, a[0]->Pos)});
    return r;
  }
  if (n == u"succ" || n == u"pred") {
    if (!count(1, 1))
      return Bad(APos);
    TExpr *e = Expr(a[0]);
    if (!e->Type->IsOrdinal()) {
      Error(a[0]->Pos, QStringLiteral("Ordinal expected"));
      return Bad(APos);
    }
    return PasNodes::Builtin(P, APos, e->Type, n == u"succ" ? TBuiltin::Succ : TBuiltin::Pred, {e}, e->Type);
  }
  if (n == u"abs" || n == u"sqr") {
    if (!count(1, 1))
      return Bad(APos);
    TExpr *e = Expr(a[0]);
    if (e->Type->Kind == TTypeKind::Variant)
      e = PasNodes::FromVariant(P, e, FFloat);
    if (!e->Type->IsNumeric()) {
      Error(a[0]->Pos, QStringLiteral("Numeric expected"));
      return Bad(APos);
    }
    const bool i = e->Type->Kind == TTypeKind::Int;
    const TBuiltin b = n == u"abs" ? (i ? TBuiltin::AbsInt : TBuiltin::AbsFloat)
                                   : (i ? TBuiltin::SqrInt : TBuiltin::SqrFloat);
    return PasNodes::Builtin(P, APos, e->Type, b, {e});
  }
  if (n == u"min" || n == u"max") {
    if (!count(2, 2))
      return Bad(APos);
    TExpr *x = Expr(a[0]), *y = Expr(a[1]);
    if (!x->Type->IsNumeric() || !y->Type->IsNumeric()) {
      Error(APos, QStringLiteral("Numeric expected"));
      return Bad(APos);
    }
    if (x->Type->Kind == TTypeKind::Int && y->Type->Kind == TTypeKind::Int)
      return PasNodes::Builtin(P, APos, FInt, n == u"min" ? TBuiltin::MinInt : TBuiltin::MaxInt, {x, y});
    return PasNodes::Builtin(P, APos, FFloat, n == u"min" ? TBuiltin::MinFloat : TBuiltin::MaxFloat,
                             {Convert(x, FFloat, APos), Convert(y, FFloat, APos)});
  }
  if (n == u"assigned") {
    if (!count(1, 1))
      return Bad(APos);
    TExpr *e = Expr(a[0]);
    if (e->Type->Kind != TTypeKind::Class && e->Type->Kind != TTypeKind::DynArray &&
        e->Type->Kind != TTypeKind::Nil && e->Type->Kind != TTypeKind::Variant &&
        e->Type->Kind != TTypeKind::ClassRef) {
      Error(a[0]->Pos, QStringLiteral("Object expected"));
      return Bad(APos);
    }
    return PasNodes::Builtin(P, APos, FBool, TBuiltin::Assigned, {e});
  }
  if (n == u"copy" && !a.empty()) {
    TExpr *e = Expr(a[0]);
    if (e->Type->Kind == TTypeKind::DynArray || e->Type->Kind == TTypeKind::Array) {
      if (!count(1, 3))
        return Bad(APos);
      std::vector<TExpr *> args{e};
      for (size_t i = 1; i < a.size(); ++i)
        args.push_back(Convert(OrdinalExpr(a[i]), FInt, a[i]->Pos));
      return PasNodes::Builtin(P, APos, DynArrayOf(e->Type->Elem), TBuiltin::CopyArray, args, e->Type);
    }
    AHandled = false;
    return nullptr;
  }
  if (n == u"insert" && a.size() == 3) {
    TExpr *s = Expr(a[1]);
    if (s->Type->Kind == TTypeKind::DynArray && s->IsLValue()) { // Insert(value, array, index)
      TExpr *v = Convert(Expr(a[0], s->Type->Elem), s->Type->Elem, a[0]->Pos);
      return PasNodes::Builtin(P, APos, FVoid, TBuiltin::ArrInsert,
                               {s, Convert(OrdinalExpr(a[2]), FInt, a[2]->Pos), v}, s->Type);
    }
    TExpr *what = Convert(Expr(a[0]), FStr, a[0]->Pos);
    if (!s->IsLValue() || s->Type->Kind != TTypeKind::Str) {
      Error(a[1]->Pos, QStringLiteral("String variable expected"));
      return Bad(APos);
    }
    return PasNodes::Builtin(P, APos, FVoid, TBuiltin::StrInsert,
                             {what, s, Convert(OrdinalExpr(a[2]), FInt, a[2]->Pos)});
  }
  if (n == u"delete" && (a.size() == 2 || a.size() == 3)) {
    TExpr *s = Expr(a[0]);
    if (s->Type->Kind == TTypeKind::DynArray && s->IsLValue()) { // Delete(array, index[, count])
      std::vector<TExpr *> args{s, Convert(OrdinalExpr(a[1]), FInt, a[1]->Pos)};
      if (a.size() == 3)
        args.push_back(Convert(OrdinalExpr(a[2]), FInt, a[2]->Pos));
      return PasNodes::Builtin(P, APos, FVoid, TBuiltin::ArrDelete, args, s->Type);
    }
    if (a.size() == 2) {
      Error(APos, QStringLiteral("More arguments expected"));
      return Bad(APos);
    }
    if (!s->IsLValue() || s->Type->Kind != TTypeKind::Str) {
      Error(a[0]->Pos, QStringLiteral("String variable expected"));
      return Bad(APos);
    }
    return PasNodes::Builtin(
        P, APos, FVoid, TBuiltin::StrDelete,
        {s, Convert(OrdinalExpr(a[1]), FInt, a[1]->Pos), Convert(OrdinalExpr(a[2]), FInt, a[2]->Pos)});
  }
  AHandled = false;
  return nullptr;
}

// ---- the program --------------------------------------------------------------------------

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
  alias("Int64", FInt);
  alias("Cardinal", FInt);
  alias("LongInt", FInt);
  alias("Byte", FInt);
  alias("Word", FInt);
  alias("Double", FFloat);
  alias("Real", FFloat);
  alias("Single", FFloat);
  alias("Extended", FFloat);
  alias("TDateTime", FFloat);
  alias("UnicodeString", FStr);
  alias("WideString", FStr);
  alias("AnsiString", FStr);
  alias("WideChar", FChar);
  // implicit units first: System then the others, each in the global scope
  for (const TUnitSource &u : Env.Units)
    if (u.Implicit) {
      FLoaded.insert(Key(u.Name));
      UnitSource(u);
      if (!P.ObjectClass)
        if (TSym *s = Find(QStringLiteral("TObject")); s && s->Kind == TSym::SymType)
          P.ObjectClass = s->Type->Class;
      if (!P.ExceptionClass)
        if (TSym *s = Find(QStringLiteral("Exception")); s && s->Kind == TSym::SymType)
          P.ExceptionClass = s->Type->Class;
      if (P.ObjectClass) {
        TSym *s = NewSym(TSym::SymType, QStringLiteral("TClass"), {});
        if (!FScope->Names.contains(QStringLiteral("tclass"))) {
          s->Type = P.ObjectClass->RefType;
          Declare(s);
        }
      }
    }
  TAstPtr tree = ParseSource(ASource, AFile, false);
  std::vector<TStmt *> main;
  PushScope();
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
  FTrees.emplace_back();
  FTrees.back().push_back(std::move(tree));
}

} // namespace

std::unique_ptr<TProgramData> CompileProgram(const QString &ASource, const QString &AFile,
                                             const TCompileEnv &AEnv)
{
  auto data = std::make_unique<TProgramData>();
  {
    TChecker checker(*data, AEnv);
    checker.Run(ASource, AFile);
  }
  std::stable_sort(
      data->Messages.begin(), data->Messages.end(), [](const TPasMessage &A, const TPasMessage &B) {
        return std::tie(A.Pos.File, A.Pos.Line, A.Pos.Col) < std::tie(B.Pos.File, B.Pos.Line, B.Pos.Col);
      });
  return data;
}
