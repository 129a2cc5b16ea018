#pragma once

#include "engine/PasLexer.h"
#include "engine/PasValue.h"

#include <QStringList>

#include <functional>
#include <memory>

struct TExpr;
struct TStmt;
class TExec;
struct TNativeCall;

enum class TTypeKind {
  Void,
  Int,
  Float,
  Bool,
  Str,
  Char,
  Variant,
  Enum,
  Array,
  DynArray,
  Record,
  Class,
  ClassRef,
  Nil,
  Set,
  Proc,
  Interface
};

struct TPasType;

struct TFieldDef {
  QString Name;
  TPasType *Type = nullptr;
  TSourcePos Pos;
  int Alias = -1; // a variant part's field kept in the slot of an earlier one of the same type
};

// The slot that holds field AIndex of AFields.
inline int FieldSlot(const std::vector<TFieldDef> &AFields, size_t AIndex)
{
  const int alias = AFields[AIndex].Alias;
  return alias >= 0 ? alias : int(AIndex);
}

struct TPasType {
  TTypeKind Kind = TTypeKind::Void;
  QString Name;
  TPasType *Elem = nullptr;   // arrays and sets
  int64_t Low = 0, High = -1; // static arrays and subranges
  TPasType *Base = nullptr;   // subranges of enumerations: the enumeration
  TPasType *IndexType = nullptr; // static arrays indexed by an enumeration, Char or Boolean type
  bool Subrange = false;
  std::vector<TFieldDef> Fields; // records
  TClassInfo *Class = nullptr;   // classes, class references and interfaces
  QStringList EnumNames;         // enumerations
  TRoutine *Sig = nullptr;       // procedural types: parameters and result
  bool ArrayOfConst = false;
  bool Currency = false; // a float held to four decimals
  bool Wraps = false;    // an integer type of a fixed width (Byte, LongInt...): a store keeps its low bits

  bool IsOrdinal() const
  {
    return Kind == TTypeKind::Int || Kind == TTypeKind::Bool || Kind == TTypeKind::Enum ||
           Kind == TTypeKind::Char;
  }
  bool IsString() const { return Kind == TTypeKind::Str || Kind == TTypeKind::Char; }
  // The ordinals of a set over this type (Char: its first 256 codes); false when there are none.
  bool OrdinalRange(int64_t &ALow, int64_t &AHigh) const;
  bool IsNumeric() const { return Kind == TTypeKind::Int || Kind == TTypeKind::Float; }
  // Values of this type live in R and are copied on assignment.
  bool IsValueAggregate() const { return Kind == TTypeKind::Array || Kind == TTypeKind::Record; }
  QString Display() const;
};

using TNativeFn = std::function<void(TNativeCall &)>;

enum class TParamMode { Value, Var, Const, Out };

struct TParamDef {
  QString Name;
  TPasType *Type = nullptr;
  TParamMode Mode = TParamMode::Value;
  TExpr *Default = nullptr;
  int Slot = 0;
  bool ByRef() const { return Mode == TParamMode::Var || Mode == TParamMode::Out; }
};

struct TLocalInfo {
  QString Name;
  TPasType *Type = nullptr;
  int Slot = 0;
  bool Boxed = false; // captured by an anonymous method: the slot's R is a TBox holding the value
  QString Unit = {};  // globals: the unit that declares it; empty for the main module
};

struct TRoutine {
  QString Name;
  QString Unit; // the unit that declares it; empty for the main module
  TSourcePos Pos;
  TClassInfo *Owner = nullptr; // methods
  std::vector<TParamDef> Params;
  TPasType *Result = nullptr; // null for procedures
  int Level = 1;              // 1 for top-level routines and methods; nested ones are deeper
  int FrameSize = 0;
  int ResultSlot = -1;
  int SelfSlot = -1;
  int EnvSlot = -1;            // anonymous methods: the slot of their TProcObj
  std::vector<int> BoxedSlots; // slots boxed on entry, since an anonymous method captures them
  bool IsConstructor = false, IsDestructor = false, IsVirtual = false, IsAbstract = false;
  bool IsClassMethod = false, IsOverload = false, Defined = false, IsExternal = false;
  bool IsConstant = false; // a built-in without effects: a call with constant arguments is folded
  int VmtIndex = -1;
  TStmt *Body = nullptr;
  const std::vector<TStmt *> *BodyStmts = nullptr; // a block body's statements, which calls run in place
  bool PlainFrame = false; // has a body, and a frame that needs nothing set up but parameters and Self
  TNativeFn Native; // host or built-in implementation
  QString ExternalKey;
  std::vector<std::pair<int, TPasType *>> InitSlots; // locals that need an initial aggregate
  std::vector<TLocalInfo> Locals;                    // parameters, Result and variables, for inspection
  QString QualifiedName() const;
};

struct TPropertyDef {
  QString Name;
  TPasType *Type = nullptr;
  std::vector<TParamDef> Index; // indexed properties
  TExpr *IndexValue = nullptr;  // the "index" specifier: passed to the accessors first
  int ReadField = -1, WriteField = -1;
  int ReadStatic = -1, WriteStatic = -1; // class vars: their global slots
  std::vector<TRoutine *> Read, Write;   // overload sets of the accessors
  bool IsDefault = false;
  bool IsClass = false; // "class property": reached through the class
};

// A class var, class constant or nested type, reached through its class.
struct TClassStatic {
  enum TKind { StaticVar, StaticConst, StaticType } Kind = StaticVar;
  QString Name;
  TPasType *Type = nullptr;
  int Slot = -1; // class vars: a global slot
  TValue Value;  // constants
};

// Classes, and records with methods (IsRecord: Type is the record type, fields mirror its own).
struct TClassInfo {
  QString Name;
  QString Unit; // the unit that declares it; empty for the main module
  TClassInfo *Parent = nullptr;
  TPasType *Type = nullptr;
  TPasType *RefType = nullptr;   // "class of" this class
  std::vector<TFieldDef> Fields; // inherited ones first
  std::vector<TRoutine *> Vmt;
  std::vector<std::pair<QString, std::vector<TRoutine *>>> Methods; // own methods by name
  std::vector<TPropertyDef> Properties;
  std::vector<TClassStatic> Statics;
  std::function<void(void *)> OnDestroy; // host clean-up of the wrapped object
  // Interfaces: Vmt lists the methods, inherited ones first. Classes: each interface they
  // implement with the method that answers each entry of its Vmt.
  std::vector<std::pair<TClassInfo *, std::vector<TRoutine *>>> Interfaces;
  bool IsForward = false, IsHost = false, IsRecord = false, IsInterface = false;
  bool RefCounted = false; // instances are destroyed when their last interface reference goes
  TSourcePos Pos;
  bool InheritsFrom(const TClassInfo *A) const
  {
    for (auto *c = this; c; c = c->Parent)
      if (c == A)
        return true;
    return false;
  }
  // The method table of an interface this class implements, or null.
  const std::vector<TRoutine *> *InterfaceTable(const TClassInfo *AIntf) const
  {
    for (const auto &i : Interfaces)
      if (i.first == AIntf)
        return &i.second;
    return nullptr;
  }
};
