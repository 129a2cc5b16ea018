#pragma once

// Factories of the resolved tree. The checker builds nodes only through these; the program
// data owns every node made.

#include "engine/PasExec.h"

struct TVarPlace {
  enum TWhere { Global, Local, Outer, Cell } Where = Global;
  int Slot = 0;       // Cell: the slot of the anonymous method's TProcObj
  int Depth = 0;      // Outer: how many static links to follow; Cell: the index of the cell
  bool ByRef = false; // a var/out parameter: the slot holds a pointer
  bool Boxed = false; // the slot holds a TBox with the value
};

enum class TBinOp { Add, Sub, Mul, Div, IntDiv, Mod, And, Or, Xor, Shl, Shr, Eq, Ne, Lt, Gt, Le, Ge };
enum class TOperand { Int, Float, Str, Bool, Ref, Variant };

enum class TBuiltin {
  Length,
  High,
  Low,
  SetLength,
  Inc,
  Dec,
  Ord,
  Succ,
  Pred,
  AbsInt,
  AbsFloat,
  SqrInt,
  SqrFloat,
  MinInt,
  MinFloat,
  MaxInt,
  MaxFloat,
  Assigned,
  CopyArray,
  ArrAdd,
  ArrDelete,
  ArrInsert,
  ArrIndexOf,
  ArrClear,
  ArrSort,
  ArrReverse,
  ArrSetLength,
  Chr,
  StrInsert,
  StrDelete,
  StrFormat,
  Free,
  FreeAndNil,
  ClassName,
  RoundCurrency, // a float to four decimals, halves to even
  WrapInt        // an integer to the low bits of the node's type (Byte, LongInt...)
};

// Class references are values whose I holds the TClassInfo (0: nil).
enum class TClassOp {
  ClassType,    // the class of an object or class reference
  Parent,       // its parent class
  Name,         // its name
  InheritsFrom, // Boolean: the class of A inherits from the class reference B
};

struct TCaseArm {
  std::vector<std::pair<TValue, TValue>> Ranges; // inclusive bounds
  TStmt *Body = nullptr;
};

struct THandler {
  TClassInfo *Class = nullptr; // null catches everything
  TExpr *Var = nullptr;        // where the exception object goes, or null
  TStmt *Body = nullptr;
};

namespace PasNodes {

TExpr *Const(TProgramData &AP, const TSourcePos &APos, TPasType *AType, const TValue &AValue);
TExpr *Var(TProgramData &AP, const TSourcePos &APos, TPasType *AType, const TVarPlace &APlace);
// AExpr read as it is, but no assignment target (nor are its fields).
TExpr *ReadOnly(TProgramData &AP, TExpr *AExpr);
TExpr *Field(TProgramData &AP, const TSourcePos &APos, TPasType *AType, TExpr *AObj, int AIndex);
TExpr *RecField(TProgramData &AP, const TSourcePos &APos, TPasType *AType, TExpr *ARec, int AIndex);
// Element of an array (ALow: the first index of a static array, 0 for dynamic ones).
TExpr *Index(TProgramData &AP, const TSourcePos &APos, TPasType *AType, TExpr *AArr, TExpr *AIdx,
             int64_t ALow);
TExpr *StrIndex(TProgramData &AP, const TSourcePos &APos, TPasType *ACharType, TExpr *AStr, TExpr *AIdx);
TExpr *Neg(TProgramData &AP, const TSourcePos &APos, TExpr *AExpr);
TExpr *Not(TProgramData &AP, const TSourcePos &APos, TExpr *AExpr);
TExpr *Binary(TProgramData &AP, const TSourcePos &APos, TPasType *AType, TBinOp AOp, TOperand AKind,
              TExpr *AL, TExpr *AR);
TExpr *IntToFloat(TProgramData &AP, TExpr *AExpr, TPasType *AFloat);
TExpr *ToVariant(TProgramData &AP, TExpr *AExpr, TPasType *AVariant);
TExpr *FromVariant(TProgramData &AP, TExpr *AExpr, TPasType *ATarget);
// A call of a script, built-in or host routine; ASelf is the instance for methods (virtual
// dispatch when AVirtual). A constructor called on a class (ANewClass set) makes the instance;
// then ASelf, when given, is a class reference that picks the class at run time.
TExpr *Call(TProgramData &AP, const TSourcePos &APos, TRoutine *ARoutine, std::vector<TExpr *> AArgs,
            TExpr *ASelf, bool AVirtual, TClassInfo *ANewClass = nullptr, int ALinkWalk = 0);
TExpr *Is(TProgramData &AP, const TSourcePos &APos, TPasType *ABool, TExpr *AObj, TClassInfo *AClass);
TExpr *As(TProgramData &AP, const TSourcePos &APos, TPasType *AType, TExpr *AObj, TClassInfo *AClass);
// A static array AArr taken as a var open array parameter of type AType.
TExpr *OpenArrayRef(TProgramData &AP, const TSourcePos &APos, TPasType *AType, TExpr *AArr);
TExpr *ArrayLit(TProgramData &AP, const TSourcePos &APos, TPasType *AType, std::vector<TExpr *> AItems);
// A new record of AType with the given fields (by index) set; the others keep their zero values.
TExpr *RecordLit(TProgramData &AP, const TSourcePos &APos, TPasType *AType,
                 std::vector<std::pair<int, TExpr *>> AFields);
// Membership of a value in a list of inclusive ranges (AHigh null: a single element).
TExpr *InSet(TProgramData &AP, const TSourcePos &APos, TPasType *ABool, TOperand AKind, TExpr *AValue,
             std::vector<std::pair<TExpr *, TExpr *>> ARanges);
// Sets: members are ordinals 0..255 evaluated as integers (characters through Ord).
TExpr *SetLit(TProgramData &AP, const TSourcePos &APos, TPasType *AType,
              std::vector<std::pair<TExpr *, TExpr *>> AItems);
// "+ - *" give a set of AType; "= <> <= >=" give Boolean (AType).
TExpr *SetOp(TProgramData &AP, const TSourcePos &APos, TPasType *AType, TBinOp AOp, TExpr *AL, TExpr *AR);
TExpr *SetIn(TProgramData &AP, const TSourcePos &APos, TPasType *ABool, TExpr *AOrd, TExpr *ASet);
TExpr *SetInclude(TProgramData &AP, const TSourcePos &APos, TPasType *AVoid, TExpr *ASet, TExpr *AOrd,
                  bool AInclude);
TExpr *Builtin(TProgramData &AP, const TSourcePos &APos, TPasType *AType, TBuiltin AWhich,
               std::vector<TExpr *> AArgs, TPasType *AArgType = nullptr);

// A procedural value of AType: ARoutine, bound to the object or record ASelf evaluates to (late
// bound when AVirtual), with the captured cells of an anonymous method.
TExpr *ProcRef(TProgramData &AP, const TSourcePos &APos, TPasType *AType, TRoutine *ARoutine, TExpr *ASelf,
               bool AVirtual, std::vector<TExpr *> ACells = {});
// A call through a procedural value; arguments are passed by value.
TExpr *ProcCall(TProgramData &AP, const TSourcePos &APos, TPasType *AResult, TExpr *AFn,
                std::vector<TExpr *> AArgs);

TExpr *ClassRef(TProgramData &AP, const TSourcePos &APos, TClassInfo *AClass);

// An object or interface as the interface AType; with ACheck an object that does not implement
// it raises, otherwise (the checker proved it does) nil stays nil.
TExpr *ToIntf(TProgramData &AP, const TSourcePos &APos, TPasType *AType, TExpr *AE, bool ACheck);
// The object behind an interface value.
TExpr *IntfObject(TProgramData &AP, const TSourcePos &APos, TPasType *AObjType, TExpr *AIntf);
// Whether the object or interface AE implements AIntf; when it does and AOut is given, AOut gets
// it as that interface.
TExpr *Supports(TProgramData &AP, const TSourcePos &APos, TPasType *ABool, TExpr *AE, TClassInfo *AIntf,
                TExpr *AOut);
// A of a class or class reference type; AOther for InheritsFrom.
TExpr *ClassOp(TProgramData &AP, const TSourcePos &APos, TPasType *AType, TClassOp AOp, TExpr *AObj,
               TExpr *AOther = nullptr);

TStmt *Block(TProgramData &AP, const TSourcePos &APos, std::vector<TStmt *> AStmts);
// The statements of a block made by Block, or null for any other statement (or an empty block).
const std::vector<TStmt *> *BlockStatements(TStmt *AStmt);
TStmt *ExprStmt(TProgramData &AP, TExpr *AExpr);
TStmt *Assign(TProgramData &AP, const TSourcePos &APos, TExpr *ATarget, TExpr *AValue);
// "+=" and friends; strings append in place.
TStmt *CompoundAssign(TProgramData &AP, const TSourcePos &APos, TBinOp AOp, TExpr *ATarget, TExpr *AValue);
// ATarget := ATarget + AParts[0] + ...: the parts (strings) are evaluated after reading ATarget, and
// appended to it in place when none of them changed it.
TStmt *AppendAssign(TProgramData &AP, const TSourcePos &APos, TExpr *ATarget, std::vector<TExpr *> AParts);
TStmt *If(TProgramData &AP, const TSourcePos &APos, TExpr *ACond, TStmt *AThen, TStmt *AElse);
TStmt *While(TProgramData &AP, const TSourcePos &APos, TExpr *ACond, TStmt *ABody);
TStmt *Repeat(TProgramData &AP, const TSourcePos &APos, TExpr *ACond, TStmt *ABody);
TStmt *For(TProgramData &AP, const TSourcePos &APos, TExpr *AVar, TExpr *AFrom, TExpr *ATo, bool ADown,
           TStmt *ABody);
TStmt *ForIn(TProgramData &AP, const TSourcePos &APos, TExpr *AVar, TExpr *AColl, TStmt *ABody);
TStmt *ForInSet(TProgramData &AP, const TSourcePos &APos, TExpr *AVar, TExpr *ASet, TStmt *ABody);
TStmt *Case(TProgramData &AP, const TSourcePos &APos, TOperand AKind, TExpr *ASel,
            std::vector<TCaseArm> AArms, TStmt *AElse);
TStmt *TryExcept(TProgramData &AP, const TSourcePos &APos, TStmt *ABody, std::vector<THandler> AHandlers,
                 TStmt *AElse);
TStmt *TryFinally(TProgramData &AP, const TSourcePos &APos, TStmt *ABody, TStmt *AFinally);
TStmt *Raise(TProgramData &AP, const TSourcePos &APos, TExpr *AObj);
TStmt *Flow(TProgramData &AP, const TSourcePos &APos, int AFlow);
TStmt *Assert(TProgramData &AP, const TSourcePos &APos, TExpr *ACond, TExpr *AMessage);
TStmt *InitVar(TProgramData &AP, const TSourcePos &APos, TExpr *AVar, TPasType *AType);
// "with": each value (second) goes into its holder (first: an assignable hidden variable) without
// a copy, the body runs, then the holders are cleared when ARelease (not when an anonymous method
// may hold on to them).
TStmt *With(TProgramData &AP, const TSourcePos &APos, std::vector<std::pair<TExpr *, TExpr *>> ABinds,
            TStmt *ABody, bool ARelease);

// Calls a routine with already evaluated arguments (used by sorting callbacks and the host).
void Invoke(TExec &AEx, const TRoutine *ARoutine, TValue *AArgs, int ACount, TInstance *ASelf,
            TValue &AResult, const TSourcePos &APos);

} // namespace PasNodes
