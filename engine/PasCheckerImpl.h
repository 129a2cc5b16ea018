#pragma once

// The semantic pass, shared by the files that hold its parts: scopes and symbols, types,
// declarations and units, statements, expressions, calls and built-ins.

#include "engine/PasChecker.h"
#include "engine/PasLimits.h"
#include "engine/PasNodes.h"
#include "engine/PasParser.h"

#include <QSet>

#include <algorithm>

#include <chrono>

namespace PasCheckerImpl {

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
  bool Boxed = false;  // captured by an anonymous method
  bool Copied = false; // captured by an anonymous method as a copy: a parameter nothing changes
  size_t Order = 0;    // of declaration, for listings
};

struct TScope;

// A unit as a namespace: the names its interface exports, found by "Unit.Name" or through a uses
// clause.
struct TUnitScope {
  QString Name;
  TScope *Home = nullptr;         // where its declarations go
  QHash<QString, TSym *> Exports; // the interface section's names
};

// The record, object or class a "with" statement opened, held in a hidden variable.
struct TWithItem {
  TPasType *Type = nullptr; // a record, class, interface or class reference type
  TSym *Holder = nullptr;
  bool ReadOnly = false; // a record that is no variable (a function result): its fields are not assigned
};

struct TScope {
  QHash<QString, TSym *> Names;
  std::vector<TUnitScope *> Uses; // searched after Names, the last one named first
  TScope *Parent = nullptr;
  TClassInfo *Class = nullptr; // a method body: the class members are visible
  TWithItem With;              // a "with" body: the members of its value come first
  int Level = 0;
};

struct TRoutineCtx {
  TRoutine *R = nullptr;
  int Level = 0;
  int NextSlot = 0;
  TSym *SelfSym = nullptr;
  TRoutineCtx *Outer = nullptr;
  TScope *Scope = nullptr;   // the body's scope
  std::vector<TSym *> Vars;  // locals, for the unused-variable hint
  bool Anon = false;         // an anonymous method: outer variables are reached through its cells
  std::vector<TSym *> Cells; // the outer variables it captured, in cell order
  QSet<QString> Captured;    // names used inside the anonymous methods of this body
  QSet<QString> Changed;     // names the body may change (only gathered when it has anonymous methods)
};

// What a compilation keeps so that expressions can be checked later where a routine runs.
struct TKeptScopes {
  std::vector<std::unique_ptr<TSym>> Syms;
  std::vector<std::unique_ptr<TScope>> Scopes;
  std::vector<std::unique_ptr<TRoutineCtx>> Ctxs;
  std::vector<std::vector<TAstPtr>> Trees;
  std::vector<std::shared_ptr<TAst>> SharedTrees;
  std::vector<std::unique_ptr<TUnitScope>> Units;
  TScope *Top = nullptr;
  TPasType *Int = nullptr, *Float = nullptr, *Bool = nullptr, *Str = nullptr, *Char = nullptr,
           *Variant = nullptr, *Nil = nullptr, *Void = nullptr;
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

inline QString Key(const QString &AName)
{
  return AName.toLower();
}

// What one compile may read: all source characters (main module, unit files, includes) and the
// number of includes, so that no source, however it includes itself, compiles for long.
constexpr qsizetype MaxSourceLength = 4'000'000;
constexpr int MaxIncludes = 1000;
constexpr int MaxNotes = 1000;

// Ends a compile that its control stopped; the message is already recorded.
struct TCompileStopped {};

// "A.B.C" for a chain of names and members; empty for any other expression.
QString DottedName(const TAst *A);

class TChecker {
public:
  TChecker(TProgramData &AP, const TCompileEnv &AEnv)
    : P(AP), Env(AEnv), Scratch(AP, ScratchCtl, NoSink),
      FBudget(AEnv.Control ? AEnv.Control->MemoryLimit : DefaultMemoryLimit())
  {}

  void Run(const QString &ASource, const QString &AFile);
  // Hands the scopes over to the program, after Run.
  void Keep();
  // Checks an expression where ARoutine's body runs (null: the main module).
  TExpr *CheckIn(const TKeptScopes &AKept, const TProgramData &AProgram, const TRoutine *ARoutine,
                 TAst *AExpr);

private:
  // Messages: past MaxErrors errors the compile stops with "Too many errors"; hints and
  // warnings past MaxNotes are dropped.
  void Error(const TSourcePos &APos, const QString &AText) { Report({TMsgKind::Error, AText, APos}); }
  void Hint(const TSourcePos &APos, const QString &AText) { Report({TMsgKind::Hint, AText, APos}); }
  void Report(const TPasMessage &AMessage);
  // Messages of the lexer and parser of one source; stops the compile when they gave up.
  void ReportAll(const std::vector<TPasMessage> &AMessages, bool AParserGaveUp);
  // Before walking one level deeper into a tree: stops with "Nesting too deep" when the native
  // stack runs short.
  void Deeper(const TSourcePos &APos)
  {
    if (StackExhausted(FStackFloor))
      NestingTooDeep(APos);
  }
  [[noreturn]] void NestingTooDeep(const TSourcePos &APos);
  // Every so many statements and declarations: Stop, the host's poll and the memory budget.
  void Tick(const TSourcePos &APos)
  {
    if (FBudget.Spent())
      OutOfMemory(APos);
    if (Env.Control && (++FTicks & 63) == 0)
      Interrupt(APos);
  }
  [[noreturn]] void OutOfMemory(const TSourcePos &APos);
  void Interrupt(const TSourcePos &APos);
  // Takes AText's length from the source budget; false (with an error at APos) when it is spent.
  bool TakeSource(const QString &AText, const TSourcePos &APos);
  // Reads a unit or include file within the source budget; AError tells why when it is refused.
  bool ReadSource(const QString &AName, QString &AText, QString &AFile, QString &AError);

  // Types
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
  TExpr *Wrapped(TExpr *AE, TPasType *ATo, const TSourcePos &APos, bool ACast = false); // AE in ATo's width
  TPasType *ResolveType(TAst *A, const QString &ADeclName = {});
  TPasType *ClassType(TAst *A, const QString &AName);
  // The class info of AName of kind AKind (class or interface): the one its forward declaration
  // made, or a new one (ANew); the name is visible from here on, inside its own declaration too.
  TClassInfo *DeclaredClassInfo(TAst *A, const QString &AName, TTypeKind AKind, bool &ANew);
  TPasType *RecordType(TAst *A, const QString &AName);
  // Records and static arrays nest by value, and runs make, copy and show their values by
  // recursion over the type: nesting deeper than the parser's bound is an error.
  void ValueNesting(const TPasType *AType, const TSourcePos &APos);
  // The record being declared that a field of type AType would hold by value (directly or as
  // the element of static arrays), or null.
  const TPasType *OpenRecord(const TPasType *AType) const;
  TPasType *InterfaceType(TAst *A, const QString &AName);
  // Builds the method tables of the interfaces C inherits and of those it names.
  void ImplementInterfaces(TClassInfo *C, const QStringList &ANames, const TSourcePos &APos);
  // "X is I", "X as I" and "Supports(X, I)" for an object or interface X; null when neither
  // side is an interface.
  TExpr *InterfaceCast(TExpr *AObj, TPasType *ATarget, bool AIs, const TSourcePos &APos);
  // An interface value as the object behind it, for comparisons and class casts.
  TExpr *IntfObject(TExpr *AE);
  void Members(TClassInfo *C, TAst *A);
  void FieldDecl(TClassInfo *C, TAst *A);   // a VarDecl among a class's or record's members
  void VariantPart(TClassInfo *C, TAst *A); // a record's "case" part
  void ClearOut(TExpr *ATarget, TPasType *AType, const TSourcePos &APos, std::vector<TStmt *> &AOut, int ADepth);
  // A field of an object or a record.
  TExpr *FieldOf(TExpr *AObj, TClassInfo *C, int AIndex, const TSourcePos &APos)
  {
    TPasType *t = C->Fields[size_t(AIndex)].Type;
    return C->IsRecord ? PasNodes::RecField(P, APos, t, AObj, FieldSlot(C->Fields, size_t(AIndex)))
                       : PasNodes::Field(P, APos, t, AObj, AIndex);
  }
  // A class var, by its global slot.
  TExpr *StaticVar(TPasType *AType, int ASlot, const TSourcePos &APos)
  {
    TVarPlace place;
    place.Where = Level() == 0 ? TVarPlace::Local : TVarPlace::Global; // top-level code runs at the globals
    place.Slot = ASlot;
    return PasNodes::Var(P, APos, AType, place);
  }
  static TClassStatic *FindStatic(TClassInfo *C, const QString &AName)
  {
    for (TClassInfo *c = C; c; c = c->Parent)
      for (auto &s : c->Statics)
        if (s.Name.compare(AName, Qt::CaseInsensitive) == 0)
          return &s;
    return nullptr;
  }
  TPasType *SubrangeType(TAst *A, const QString &AName);
  TPasType *NestedType(const QString &AName); // null when a dotted name is no nested type
  // A nested type named without its class, in the class being declared or a method body.
  TPasType *ClassScopeType(const QString &AName) const;
  int64_t OrdValue(TExpr *AConst); // ordinal of a constant (a character's code)
  // An ordinal expression as the integer a set holds (characters through Ord).
  TExpr *SetMember(TExpr *AE);
  QString TypeName(const TPasType *T) const { return T ? T->Display() : QStringLiteral("void"); }

  // Scopes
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
    s->Order = FSyms.size();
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
    if (FUnitScope && FExporting && FScope == FUnitScope->Home)
      FUnitScope->Exports.insert(k, ASym);
    RecordSym(ASym);
    return true;
  }
  TSym *DeclareVar(const QString &AName, TPasType *AType, const TSourcePos &APos);
  // The innermost symbol of that name. Null when there is none, or when a class member (AMemberOf)
  // or a member of a "with" value (AWith: its scope) comes first.
  TSym *Find(const QString &AName, TClassInfo **AMemberOf = nullptr, TScope **AWith = nullptr) const;
  // Whether AName means a symbol, a class member or a "with" member here (not a built-in).
  bool Declared(const QString &AName) const
  {
    TClassInfo *member = nullptr;
    TScope *with = nullptr;
    return Find(AName, &member, &with) || member || with;
  }
  // A name that may be qualified by a unit ("ULattice.TConcept"); null when there is none.
  TSym *FindQualified(const QString &AName) const;
  // The unit a dotted name stands for where it is written (a variable of that name hides it).
  TUnitScope *VisibleUnit(const QString &ADotted) const;
  TRes SymRes(TSym *ASym, TAst *A);
  // The unit that A ("U" or "Dotted.U") names as the qualifier of a member, or null.
  TUnitScope *QualifyingUnit(TAst *A) const;
  // AHolder: the slot or cell that holds a captured variable's box, not the value.
  TExpr *VarExpr(TSym *ASym, const TSourcePos &APos, bool AHolder = false);
  // Boxes a new local when an anonymous method of the body uses its name.
  void MaybeBox(TSym *ASym, bool AParam = false); // AParam: a parameter or Self

  // Classes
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

  // Declarations
  void Items(TAst *ABlock, std::vector<TStmt *> &AOut);
  bool Declaration(TAst *A, std::vector<TStmt *> &AOut);
  void VarDecl(TAst *A, std::vector<TStmt *> &AOut);
  void ConstDecl(TAst *A);
  void TypeDecl(TAst *A);
  void Uses(TAst *A);
  void LoadUnit(const QString &AName, const TSourcePos &APos);
  // Reads a unit into a scope of its own below the system scope; null when it is not found.
  TUnitScope *ReadUnit(const QString &AName, const TSourcePos &APos);
  TUnitScope *NewUnitScope(const QString &AName, TScope *AHome);
  QString UnitName() const { return FUnitScope ? FUnitScope->Name : QString(); } // of what is read now
  // Lexes and parses a unit or a program, keeping the messages; includes are read through the
  // restricted file system.
  TAstPtr ParseSource(const QString &AText, const QString &AFile, bool AUnit);
  void UnitSource(const TUnitSource &AU);
  void Signature(TRoutine *R, TAst *A, bool AMethod, int ALevel);
  void RoutineDecl(TAst *A);
  TRoutineCtx *Body(TRoutine *R, TAst *ABody, TClassInfo *AClass, bool AAnon = false);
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
    r->ExternalKey = A->Aux();
    r->Unit = UnitName();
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

  // Statements
  TStmt *Stmt(TAst *A);
  TStmt *BlockStmt(TAst *A, bool AScoped = true);
  TStmt *AssignStmt(TAst *A);
  TStmt *ForStmt(TAst *A);
  TStmt *ForInStmt(TAst *A);
  TStmt *CaseStmt(TAst *A);
  TStmt *TryStmt(TAst *A);
  TStmt *ExitStmt(TAst *A);
  TStmt *WithStmt(TAst *A);
  // A variable of no name for a value a statement keeps while it runs.
  TSym *HiddenVar(TPasType *AType, const TSourcePos &APos, bool ABoxed);
  // Whether AName is a member of a value of type AType, as "with" sees it.
  static bool IsWithMember(const TPasType *AType, const QString &AName);
  // The member AName of the object, record, interface or class reference AObj, or None after an
  // error.
  TRes ValueMember(TExpr *AObj, const QString &AName, const TSourcePos &APos);
  // The name A as a member of the value a "with" statement opened in AWith.
  TRes WithMember(TScope *AWith, TAst *A);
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

  // Expressions
  TExpr *Expr(TAst *A, TPasType *AExpect = nullptr);
  // Procedural values: a routine named where a procedural type is expected, an anonymous
  // method, and a call through a procedural value.
  // Null when no routine of R has the signature of AType.
  TExpr *RoutineValue(TRes &&R, TPasType *AType, const TSourcePos &APos);
  TExpr *AnonMethod(TAst *A, TPasType *AExpect);
  TExpr *ProcCall(TExpr *AFn, TAst *ACall, const TSourcePos &APos);
  TPasType *ProcType(TAst *A);
  TExpr *Cond(TAst *A);
  // A parameterless function value (a procedural variable, a reference to function) where a
  // value is needed is called, as in Delphi: "n := f", "f + 1".
  bool CalledOnUse(const TExpr *AE) const;
  TExpr *CallOnUse(TExpr *AE, const TSourcePos &APos);
  TExpr *OrdinalExpr(TAst *A, TExpr *AChecked = nullptr); // AChecked: A's expression, checked already
  // Low, High or Length (AName, in lower case) of a static array type.
  TExpr *ArrayBound(TPasType *AArray, const QString &AName, const TSourcePos &APos);
  // An array index: any ordinal, a character as its code.
  TExpr *IndexExpr(TAst *A, TPasType *AArray);
  TRes Resolve(TAst *A);
  TExpr *ResToValue(TRes &&R, const TSourcePos &APos);
  TExpr *CallRes(TRes &&R, TAst *ACall, const TSourcePos &APos);
  TExpr *CallRoutines(const std::vector<TRoutine *> &ARs, const QString &AName, TExpr *ASelf, bool AVirtual,
                      TClassInfo *ANew, TAst *ACall, std::vector<TExpr *> APrefix, const TSourcePos &APos);
  TExpr *Builtin(const QString &AName, TAst *ACall, const TSourcePos &APos, bool &AHandled);
  TExpr *ArrayMethod(TExpr *AArr, const QString &AName, TAst *ACall, const TSourcePos &APos, bool &AHandled);

  // Built-in routines and array methods, each checked by a handler in a table keyed by name.
  struct TBuiltinCall {
    QString Name;    // lower case
    QString Written; // as written, for messages
    std::vector<TAst *> Args;
    TSourcePos Pos;
    TExpr *Arr = nullptr; // array methods: the array
  };
  using TBuiltinFn = TExpr *(TChecker::*)(TBuiltinCall &);
  bool ArgCount(const TBuiltinCall &AC, size_t AMin, size_t AMax);
  TPasType *TypeArg(TAst *A); // the type a name argument stands for, or null
  TExpr *BuiltinBounds(TBuiltinCall &AC);
  TExpr *BuiltinSetLength(TBuiltinCall &AC);
  TExpr *BuiltinIncDec(TBuiltinCall &AC);
  TExpr *BuiltinSlice(TBuiltinCall &AC);
  TExpr *BuiltinOrd(TBuiltinCall &AC);
  TExpr *BuiltinChr(TBuiltinCall &AC);
  TExpr *BuiltinSuccPred(TBuiltinCall &AC);
  TExpr *BuiltinAbsSqr(TBuiltinCall &AC);
  TExpr *BuiltinMinMax(TBuiltinCall &AC);
  TExpr *BuiltinAssigned(TBuiltinCall &AC);
  TExpr *BuiltinCopy(TBuiltinCall &AC);
  TExpr *BuiltinInsert(TBuiltinCall &AC);
  TExpr *BuiltinDelete(TBuiltinCall &AC);
  TExpr *BuiltinStr(TBuiltinCall &AC);
  TExpr *BuiltinInclude(TBuiltinCall &AC);
  TExpr *BuiltinSupports(TBuiltinCall &AC);
  TExpr *BuiltinFreeAndNil(TBuiltinCall &AC);
  TExpr *ObjectItems(TExpr *AObj, const TSourcePos &APos);
  TExpr *BuiltinSizeOf(TBuiltinCall &AC);
  bool ArrArgCount(const TBuiltinCall &AC, size_t AMin, size_t AMax);
  bool ArrDynamicVar(const TBuiltinCall &AC);
  TExpr *ArrBounds(TBuiltinCall &AC);
  TExpr *ArrAdd(TBuiltinCall &AC);
  TExpr *ArrIndexOf(TBuiltinCall &AC);
  TExpr *ArrDelete(TBuiltinCall &AC);
  TExpr *ArrInsert(TBuiltinCall &AC);
  TExpr *ArrClear(TBuiltinCall &AC);
  TExpr *ArrSortReverse(TBuiltinCall &AC);
  // Methods of strings, characters and numbers ("s.ToUpper", "i.ToString") through the System
  // unit's routines; null when AName is none of them.
  TExpr *SimpleHelper(TExpr *AObj, const QString &AName, TAst *ACall, const TSourcePos &APos);
  // The overloads of the string method AKey (lower case) that no System routine gives; empty when
  // there is none.
  const std::vector<TRoutine *> &StringHelper(const QString &AKey);
  QHash<QString, std::vector<TRoutine *>> FStringHelpers;
  TExpr *BinaryExpr(TAst *A, TPasType *AExpect);
  // The set type a bracket literal on the left of a set operator has: the expected one, or one
  // over the type of a range it holds; null when it may be an array.
  TPasType *LiteralSetType(TAst *A, TPasType *AExpect);
  // A record's class operator AOp applied to AArgs, or null when no record among them has one.
  TExpr *OperatorCall(const QString &AOp, std::vector<TExpr *> AArgs, const TSourcePos &APos);
  // The Implicit (or, when AExplicit, Explicit then Implicit) operator taking AE to ATo.
  TRoutine *Conversion(TExpr *AE, TPasType *ATo, bool AExplicit);
  TExpr *CallConversion(TRoutine *AR, TExpr *AE, const TSourcePos &APos);
  bool FInConversion = false; // an operator's argument is not converted by another operator
  // A static array passed to a var "array of" parameter of its element type.
  bool StaticToOpen(TExpr *AArg, TPasType *AParam);
  TPasType *UntypedSetType(TAst *A); // null when A is not a set constant's value
  TExpr *InExpr(TAst *A);
  TExpr *BracketExpr(TAst *A, TPasType *AExpect);
  TExpr *SetLiteral(TAst *A, TPasType *AType);
  // "X.InheritsFrom(C)" for an object, class or class reference X; null when X is none of them.
  TExpr *InheritsFrom(TAst *ACallee, TAst *ACall);
  TExpr *Fold(TExpr *AE);
  // A call of a constant built-in with constant arguments: its value, or the call itself when it
  // fails (Sqrt(-1)), so that the failure stays one of the run.
  TExpr *FoldCall(TExpr *ACall);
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

  // Symbol table and suggestions
  void RecordSym(TSym *ASym);
  void FinishSymbols();
  bool IsProbe(const TAst *A) const
  {
    return Env.Probe && !Env.Probe->Hit && (A->Kind == TAstKind::Name || A->Kind == TAstKind::Member) &&
           A->Name == Env.Probe->Marker;
  }
  TRes Probe(TAst *A);
  void SuggestVisible();
  static std::vector<TSym *> InDeclarationOrder(const QHash<QString, TSym *> &ANames)
  {
    std::vector<TSym *> out(ANames.begin(), ANames.end());
    std::sort(out.begin(), out.end(), [](const TSym *A, const TSym *B) { return A->Order < B->Order; });
    return out;
  }
  void SuggestMembers(TAst *AObj);

  TProgramData &P;
  const TCompileEnv &Env;
  TPasRunControl ScratchCtl;
  TPasOutputSink NoSink;
  TExec Scratch;
  TMemoryBudget FBudget;
  std::vector<std::unique_ptr<TSym>> FSyms;
  std::vector<std::unique_ptr<TScope>> FScopes;
  std::vector<std::unique_ptr<TRoutineCtx>> FCtxs;
  TScope *FScope = nullptr;
  TRoutineCtx *FCtx = nullptr;
  int FLoops = 0;
  bool FHostDecls = false;
  const TUnitSource *FUnit = nullptr;
  QHash<QString, TUnitScope *> FUnits; // by lower-case name, implicit ones too
  std::vector<std::unique_ptr<TUnitScope>> FUnitScopes;
  std::vector<TUnitScope *> FImplicit; // visible everywhere without a uses clause
  TUnitScope *FUnitScope = nullptr;    // the unit being read; null for the main module
  int FUnitNameParts = 1;              // of the longest dotted unit name
  bool FExporting = false;             // in its interface section
  TScope *FRootScope = nullptr;        // basic types and the implicit units
  QHash<TPasType *, TPasType *> FDynArrays;
  std::vector<std::vector<TAstPtr>> FTrees; // keeps unit trees alive (default values refer to them)
  std::vector<std::shared_ptr<TAst>> FSharedTrees; // the same for trees of units parsed once
  int FUnitDepth = 0;
  TScope *FTopScope = nullptr;          // the main module's scope
  QStringList FUnitStack;               // units being loaded, innermost last
  std::vector<TClassInfo *> FDeclaring; // classes and records whose members are being read
  struct TDeclared {
    TSym *Sym = nullptr; // null: the unit Unit starts here
    QString Owner;       // the unit that declares it; empty for the main module
    QString Unit;
  };
  std::vector<TDeclared> FDeclared;
  qsizetype FSourceLeft = MaxSourceLength;
  int FIncludesLeft = MaxIncludes;
  uint32_t FTicks = 0;
  int FErrors = 0;
  // An argument that a built-in checked before it left the call to an ordinary routine: checked
  // once, so nested calls do not double the work at each level.
  std::pair<TAst *, TExpr *> FDeclined{};
  const TAst *FOpenArgument = nullptr; // the argument of a routine call being checked
  int FNotes = 0;
  const char *FStackFloor = StackFloor();
  QHash<const TPasType *, int> FValueDepth; // records and static arrays: how deep they nest
  std::chrono::steady_clock::time_point FNextPoll;

public:
  TPasType *FInt = nullptr, *FFloat = nullptr, *FBool = nullptr, *FStr = nullptr, *FChar = nullptr,
           *FVariant = nullptr, *FNil = nullptr, *FVoid = nullptr;
};

} // namespace PasCheckerImpl
