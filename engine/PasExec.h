#pragma once

#include "engine/PasHost.h"
#include "engine/PasLimits.h"
#include "engine/PasSymbols.h"
#include "engine/PasTypes.h"
#include "engine/PasValueText.h"

#include <memory>
#include <vector>

// Base of the resolved tree. Every node knows where it came from.
struct TNode {
  TSourcePos Pos;
  virtual ~TNode() = default;
};

// An expression of a known static type. Scalar nodes override the typed Eval* they produce;
// the others override Eval. Ref gives the address of an assignable value, or null.
struct TExpr : TNode {
  TPasType *Type = nullptr;
  virtual void Eval(TExec &AEx, TValue &AOut);
  virtual int64_t EvalInt(TExec &AEx);
  virtual double EvalFloat(TExec &AEx);
  virtual bool EvalBool(TExec &AEx);
  virtual QString EvalStr(TExec &AEx);
  virtual TValue *Ref(TExec &AEx);
  virtual bool IsConst() const { return false; }
  virtual bool IsLValue() const { return false; } // Ref never gives null
  bool IsVar = false; // a plain variable: Ref is cheap, never null and touches nothing else
};

struct TStmt : TNode {
  bool Silent = false; // blocks: the debug hook stops at their statements, not at them
  virtual void Exec(TExec &AEx) = 0;
};

// A script exception travelling up the C++ stack; Obj is the Exception instance.
struct TScriptThrow {
  TRef Obj;
  TSourcePos Pos;
};

// Ends a run that was aborted or ran out of time or memory; no script handler sees it.
struct TScriptAbort {
  explicit TScriptAbort(QString AReason, TSourcePos APos = {})
    : Reason(std::move(AReason)), Pos(std::move(APos))
  {}
  QString Reason;
  TSourcePos Pos; // where it stopped, when known (Line 0: the last statement seen)
};

struct TProgramData {
  std::vector<TPasMessage> Messages;
  std::vector<std::unique_ptr<TPasType>> Types;
  std::vector<std::unique_ptr<TClassInfo>> Classes;
  std::vector<std::unique_ptr<TRoutine>> Routines;
  std::vector<std::unique_ptr<TNode>> Nodes;
  int GlobalCount = 0;
  std::vector<std::pair<int, TPasType *>> GlobalInits;
  std::vector<TLocalInfo> Globals;
  std::vector<TStmt *> Inits;  // unit initializations in use order, then the main module
  std::vector<TStmt *> Finals; // unit finalizations, run in reverse order
  TClassInfo *ObjectClass = nullptr;
  TClassInfo *ExceptionClass = nullptr;
  // TObject's AfterConstruction and BeforeDestruction: their slots in every class's table
  const TRoutine *AfterConstruction = nullptr, *BeforeDestruction = nullptr;
  QStringList TopRoutines;
  QStringList ImplicitUnits;       // units visible without a uses clause: the runtime's, not the user's
  std::vector<TPasSymbol> Symbols; // the main module's symbol table
  std::shared_ptr<void> Scopes;    // the checker's scopes, to check expressions in a paused run
  TPasFileSystem Files;            // the folders scripts may read and write, as when compiled
  bool HasErrors() const;
};

// Arguments and result of a built-in or host routine.
struct TNativeCall {
  TExec &Ex;
  TValue *Args;
  int Count;
  TValue &Result;
  TInstance *Self;
  const TSourcePos &Pos;
  const TRoutine *Routine;
};

// An interface reference: the object and the method table of the interface it was taken as.
// When the object's last interface reference goes, a counted object is queued for destruction
// at the next statement, since its destructor is script code.
struct TIntfObj : THeap {
  TRef Obj;
  const std::vector<TRoutine *> *Table = nullptr;
  TExec *Ex = nullptr;
  ~TIntfObj() override;
};

struct TFrameRec {
  const TRoutine *Routine;
  TValue *FP;
  const TSourcePos *CallPos;
};

// The routines being run, innermost last, at most a set number of them. Push is on every call's
// path, so it stays inline.
class TCallStack {
public:
  void SetMaxSize(size_t AMax) { FMaxSize = AMax; }
  // False when the stack holds its maximal number of frames already.
  [[gnu::always_inline]] bool Push(const TFrameRec &AFrame)
  {
    if (FSize == FRoom) [[unlikely]]
      if (!Grow())
        return false;
    FItems[FSize++] = AFrame;
    return true;
  }
  void pop_back() { --FSize; }
  size_t size() const { return FSize; }
  bool empty() const { return FSize == 0; }
  const TFrameRec &back() const { return FItems[FSize - 1]; }
  const TFrameRec &operator[](size_t AI) const { return FItems[AI]; }

private:
  bool Grow();
  std::unique_ptr<TFrameRec[]> FItems;
  size_t FSize = 0;
  size_t FRoom = 0; // the capacity, never above FMaxSize
  size_t FMaxSize = 0;
};

// The state of one run: frames, globals, instances, output and the stop flags.
class TExec {
public:
  enum TFlow { FlowNone = 0, FlowBreak, FlowContinue, FlowExit };

  TExec(const TProgramData &AProg, TPasRunControl &AControl, const TPasOutputSink &ASink);
  ~TExec();
  // AEntry, when given, runs in place of the main module's block.
  TPasRunResult Run(TStmt *AEntry = nullptr);

  // The per-statement test: one relaxed load; the slow path handles abort, time-out and the hook.
  [[gnu::always_inline]] void Step(TStmt *AStmt)
  {
    if (Flags.load(std::memory_order_relaxed))
      OnStatement(AStmt);
    AStmt->Exec(*this);
  }
  void OnStatement(const TStmt *AStmt);
  void OnCall(const TRoutine *ARoutine, bool AEnter);

  // Frames live in chunks that never move, so a frame pointer stays valid for the frame's life.
  // Slots above the top are always clear, so a new frame starts zeroed. A frame that starts a
  // chunk was the one that moved to it (or the first in the first chunk): popping it goes back.
  [[gnu::always_inline]] TValue *PushFrame(int ASize)
  {
    // compared in bytes: the slot count between the pointers would need a division
    if (size_t(reinterpret_cast<char *>(FEnd) - reinterpret_cast<char *>(FTop)) < size_t(ASize) * sizeof(TValue))
      [[unlikely]]
      NextChunk(ASize);
    TValue *base = FTop;
    FTop += ASize;
    return base;
  }
  [[gnu::always_inline]] void PopFrame(TValue *ABase, int ASize)
  {
    for (int i = 0; i < ASize; ++i)
      ABase[i].Clear();
    PopTo(ABase);
  }
  // A frame whose slots hold Integer, Boolean or Float values only: no string or reference to
  // let go of, so two stores a slot clear it.
  [[gnu::always_inline]] void PopScalarFrame(TValue *ABase, int ASize)
  {
    for (int i = 0; i < ASize; ++i) {
      ABase[i].I = 0;
      ABase[i].K = TVK::Empty;
    }
    PopTo(ABase);
  }

  [[noreturn]] void Fail(const TSourcePos &APos, const QString &AMessage, const QString &AClass = {});
  [[noreturn]] void Raise(TRef AObj, const TSourcePos &APos);
  TRef NewInstance(TClassInfo *AClass);
  TRef WrapExternal(TClassInfo *AClass, void *AExternal);
  void Print(const QString &AText);
  // Runs the destructors of counted objects whose last interface reference went.
  void DestroyReleased();
  // Enters a routine's frame, within the recursion bound and the native stack left on this thread.
  [[gnu::always_inline]] void PushCall(const TFrameRec &AFrame, const TSourcePos &APos)
  {
    if (StackExhausted(FStackFloor) || !CallStack.Push(AFrame))
      DepthError(APos);
  }
  // Before an allocation of ABytes whose size the script chose: ends the run when it would pass
  // the memory budget. Small ones are left to the watchdog's sampling.
  void NeedMemory(int64_t ABytes, const TSourcePos &APos)
  {
    if (ABytes >= (int64_t(1) << 20))
      CheckMemory(ABytes, APos);
  }
  // Inside long built-ins: honours Stop, the time limit and the memory budget (and keeps the
  // host's poll going), but runs no script code.
  void CheckStop(const TSourcePos &APos)
  {
    if (Flags.load(std::memory_order_relaxed) & StopFlags)
      Interrupt(&APos);
  }
  // A class by name, the one of unit AUnit first: two units may declare classes of one name.
  TClassInfo *FindClass(const QString &AName, const QString &AUnit = {}) const;
  void InitAggregate(TValue &AValue, TPasType *AType);

  std::vector<TRef> Released; // first member: the others may queue into it as they go
  bool Running = false;
  TValue *FP = nullptr;
  TValue *Globals = nullptr;
  int Flow = FlowNone;
  std::atomic<int> &Flags;
  const TProgramData &Prog;
  TPasRunControl &Control;
  TCallStack CallStack;
  TExecList Instances;
  QString CurrentExceptionMessage;
  std::vector<TRef> ExceptStack; // exceptions being handled, for a bare "raise"
  TRef KeepAlive;                // holds the owner of the value the last Ref pointed into
  bool NeedKeep = false;         // a var argument is being bound: Ref must keep its owner alive

private:
  static constexpr int StopFlags = TPasRunControl::FlagAbort | TPasRunControl::FlagTimeout |
                                   TPasRunControl::FlagPoll | TPasRunControl::FlagMemory;
  void NextChunk(int ASize);
  void PrevChunk();
  [[gnu::always_inline]] void PopTo(TValue *ABase)
  {
    if (ABase == FChunkStart) [[unlikely]]
      PrevChunk();
    else
      FTop = ABase;
  }
  [[noreturn]] void DepthError(const TSourcePos &APos);
  void CheckMemory(int64_t ABytes, const TSourcePos &APos);
  // Acts on the stop, time-out, memory and poll flags; APos (when known) is where the run is.
  void Interrupt(const TSourcePos *APos);

  const TPasOutputSink &FSink;
  QString FOutput;
  std::vector<std::unique_ptr<TValue[]>> FChunks;
  std::vector<int> FChunkSizes;
  std::vector<TValue *> FChunkFrom; // for each chunk, the top of the one before when it was entered
  size_t FChunk = 0;
  TValue *FTop = nullptr, *FEnd = nullptr, *FChunkStart = nullptr;
  std::unique_ptr<TValue[]> FGlobals;
  const TStmt *FCurStmt = nullptr;
  int FMaxDepth;
  const char *FStackFloor;
  int64_t FHeapBase; // what the process held when the run started
};

// Stores an evaluated value of static type AType into ADst (aggregates are copied).
void StoreValue(TValue &ADst, TValue &&ASrc, const TPasType *AType);
// How an array of AElem keeps its elements.
TElemRep ElemRep(const TPasType *AElem);
// A new array (not yet counted) of AElem: packed when the element type is a scalar.
inline TArrayObj *NewArray(const TPasType *AElem)
{
  return new TArrayObj(AElem ? ElemRep(AElem) : TElemRep::Boxed);
}
// Copies a record or static array into an existing one of the same type.
void CopyAggregate(TValue &ADst, const TValue &ASrc, const TPasType *AType);
