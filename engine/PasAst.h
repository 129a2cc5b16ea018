#pragma once

#include "engine/PasLexer.h"

#include <QStringList>

#include <memory>
#include <vector>

// Syntax tree kinds; the comment gives the layout of Kids (and which text fields are used).
enum class TAstKind {
  Empty,
  // expressions
  IntLit,   // Int
  FloatLit, // Float
  StrLit,   // Str
  BoolLit,  // Int 0/1
  NilLit,
  Name,        // Name
  Member,      // [object], Name
  Index,       // [base, index...]
  Call,        // [callee, arg...]; Flags & AstParens when written with ()
  Unary,       // Op, [operand]
  Binary,      // Op, [left, right]
  Bracket,     // [element...]: array literal or set; an element may be a Range
  RecordLit,   // Names (fields), [value...]: "(X: 1; Y: 2)" in a typed constant or variable
  Range,       // [low, high]
  Formatted,   // [value, width, decimals?]: Str's first argument
  Inherited,   // Name (may be empty), [arg...]
  AnonRoutine, // Flags AstFunction, [Params, result type or Empty, RoutineBody]
  // statements
  Block,      // [statement or declaration...]
  Assign,     // Op (":=", "+=", ...), [target, value]
  ExprStmt,   // [expression]
  If,         // [cond, then, else?]
  While,      // [cond, body]
  Repeat,     // [cond, statement...]
  For,        // Name, Flags AstDownto/AstInline, [from, to, body]
  ForIn,      // Name, Flags AstInline, [collection, body]
  Case,       // [selector, CaseArm..., CaseElse?]
  CaseArm,    // [label..., statement]
  CaseElse,   // [statement...]
  TryExcept,  // [Block body, OnHandler... | ExceptAll, ExceptElse?]
  OnHandler,  // Name (variable, may be empty), [type, statement]
  ExceptAll,  // [statement...]
  ExceptElse, // [statement...]
  TryFinally, // [Block body, Block finally]
  Raise,      // [expression?]
  Break,
  Continue,
  Exit, // [expression?]
  With, // [value..., statement]
  // declarations
  VarDecl,     // Names, Flags AstInline, [type or Empty, init?]
  ConstDecl,   // Name, [type or Empty, value]
  TypeDecl,    // Name, [type]
  Routine,     // Name, Owner, Aux = external key, Flags, [Params, result type or Empty, RoutineBody?]
  Params,      // [Param...]
  Param,       // Names, Flags AstVar/AstConst/AstOut, [type or Empty, default?]
  RoutineBody, // [declaration..., Block]
  Uses,        // Names
  // types
  TypeName,      // Name (dotted names kept whole)
  ArrayType,     // [element type, range or type...]; dynamic when there is no range; Flags AstArrayOfConst
  RecordType,    // [Visibility | VarDecl | Routine | Property | ConstDecl | TypeDecl ...]; a variant part:
                 // Case [tag VarDecl or type, CaseArm [label..., Block [VarDecl... Case?]]...]
  ClassType,     // Name = parent, Names = interfaces, Flags AstForward, members as RecordType; class vars:
                 // VarDecl with AstClassVar
  InterfaceType, // Name = parent, Flags AstForward, [Routine | Property ...]
  ClassOfType,   // Name
  EnumType,      // Names
  SetType,       // [element type]
  ProcType,      // Flags AstFunction, [Params, result type or Empty]
  Visibility,    // Name
  Property,      // Name, Owner = read, Aux = write, Flags AstDefault, [Params, type, index value?]
  // modules
  Program, // Name, [Block of the top level]
  Unit,    // Name, [Block interface, Block implementation, Block initialization, Block finalization]
};

enum : unsigned {
  AstParens = 1u << 0,
  AstDownto = 1u << 1,
  AstInline = 1u << 2,
  AstVar = 1u << 3,
  AstConst = 1u << 4,
  AstOut = 1u << 5,
  AstFunction = 1u << 6,
  AstConstructor = 1u << 7,
  AstDestructor = 1u << 8,
  AstClassMethod = 1u << 9,
  AstVirtual = 1u << 10,
  AstOverride = 1u << 11,
  AstAbstract = 1u << 12,
  AstOverload = 1u << 13,
  AstForward = 1u << 14,
  AstExternal = 1u << 15,
  AstDefault = 1u << 16,
  AstArrayOfConst = 1u << 17,
  AstStatic = 1u << 18,
  AstClassVar = 1u << 19,
};

// The routine name of a record's "class operator AOp": no script can call it by name.
inline QString OperatorName(const QString &AOp)
{
  return QStringLiteral("operator ") + AOp;
}

// Texts few nodes have (routines, properties, string literals): kept apart, so that the many
// other nodes of a large source are smaller.
struct TAstTexts {
  QString Owner;
  QString Aux;
  QString Str;
};

struct TAst {
  TAstKind Kind = TAstKind::Empty;
  unsigned Flags = 0;
  TSourcePos Pos;
  QString Name;
  QString Op;
  QStringList Names;
  int64_t Int = 0;
  double Float = 0;
  std::vector<std::unique_ptr<TAst>> Kids;

  TAst *Kid(size_t AIndex) const { return AIndex < Kids.size() ? Kids[AIndex].get() : nullptr; }
  bool Has(unsigned AFlag) const { return (Flags & AFlag) != 0; }
  const QString &Owner() const { return FTexts ? FTexts->Owner : NoText(); }
  const QString &Aux() const { return FTexts ? FTexts->Aux : NoText(); }
  const QString &Str() const { return FTexts ? FTexts->Str : NoText(); }
  TAstTexts &Texts()
  {
    if (!FTexts)
      FTexts = std::make_unique<TAstTexts>();
    return *FTexts;
  }

private:
  static const QString &NoText()
  {
    static const QString empty;
    return empty;
  }
  std::unique_ptr<TAstTexts> FTexts;
};

using TAstPtr = std::unique_ptr<TAst>;
