/*
 * Runs a compiled program and supplies the machinery it needs. It copies records and fixed arrays
 * by value, keeps small heap objects in a per-thread pool, and frees chains of objects without
 * deep recursion. It tracks every class instance in an intrusive list so all of them can be
 * released after a run, and keeps a chunked frame stack and a bounded call stack. Run starts a
 * watchdog thread that only sets flags. OnStatement and OnCall read those flags on the run's
 * thread and turn them into aborts, host polls and debug hook calls. After the run it tears down
 * globals and instances in a fixed order.
 */
#include "engine/PasExec.h"

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>

namespace {

// Minimum number of values in one frame-stack chunk, so many small frames share a chunk; NextChunk
// only makes a larger one when a single frame needs more.
constexpr int MinChunk = 1 << 15;

QString MemoryLimitText(int64_t ALimit)
{
  // Rounds the byte limit up to whole megabytes: a limit of 1,500,000 bytes gives (1500000 +
  // 1048575) >> 20 = 2, shown as "2 MB".
  return QStringLiteral("Memory limit exceeded (%1 MB)").arg((ALimit + (1 << 20) - 1) >> 20);
}

// Declared ahead because CloneAggregate and CloneInto call each other for nested records and
// arrays.
void CloneInto(TValue &ADst, const TValue &ASrc, const TPasType *AType);

// Builds a new record or fixed array shaped by AType and copies ASrc into it; any kind other than
// Record is taken as a fixed array. A null source, or a source with fewer fields or items, leaves
// the rest default-valued.
TRef CloneAggregate(const TValue &ASrc, const TPasType *AType)
{
  if (AType->Kind == TTypeKind::Record) {
    auto *r = new TRecordObj;
    TRef ref(r);
    const auto *src = ASrc.R.As<TRecordObj>();
    r->Fields.resize(AType->Fields.size());
    for (size_t i = 0; i < AType->Fields.size(); ++i)
      if (src && i < src->Fields.size())
        CloneInto(r->Fields[i], src->Fields[i], AType->Fields[i].Type);
    return ref;
  }
  auto *a = NewArray(AType->Elem);
  TRef ref(a);
  const auto *src = ASrc.R.As<TArrayObj>();
  // The size comes from the type's bounds, not from the source: array [1..5] gives 5 items even if
  // the source holds fewer.
  a->Resize(size_t(AType->High - AType->Low + 1));
  if (!src)
    return ref;
  // When either side is packed, items are copied wholesale over the destination's size instead of
  // one by one.
  if (a->IsPacked() || src->IsPacked()) {
    a->CopyFrom(*src, 0, 0, a->Size());
    return ref;
  }
  for (size_t i = 0; i < a->Items.size() && i < src->Items.size(); ++i)
    CloneInto(a->Items[i], src->Items[i], AType->Elem);
  return ref;
}

// Value aggregates get their own copy. Every other value copies all four parts, and R is the same
// reference, so objects held through it are shared with the source.
void CloneInto(TValue &ADst, const TValue &ASrc, const TPasType *AType)
{
  if (AType->IsValueAggregate()) {
    ADst.R = CloneAggregate(ASrc, AType);
    return;
  }
  ADst.I = ASrc.I;
  ADst.S = ASrc.S;
  ADst.R = ASrc.R;
  ADst.K = ASrc.K;
}

// Shows the state of a run to a debug hook.
class TDebugContext : public TPasDebugContext {
public:
  // Holds a reference to the executor. It is built as a temporary for a single Hook call, so a
  // hook must not keep it after returning.
  TDebugContext(const TExec &AEx, const TStmt *AStmt) : FEx(AEx), FStmt(AStmt) {}
  // Empty when the hook fires without a statement, such as a routine enter or leave before any
  // statement has run.
  TSourcePos Pos() const override { return FStmt ? FStmt->Pos : TSourcePos{}; }
  // Lists frames innermost first and ends with a main frame holding the globals. Each frame's
  // position is where control stands in it: the current statement for the innermost, and for each
  // outer frame the call site saved by the frame above it.
  std::vector<TPasFrameView> Frames() const override
  {
    std::vector<TPasFrameView> out;
    TSourcePos pos = Pos();
    // Counting down with i-- > 0 visits the top of the stack first and does nothing on an empty
    // stack.
    for (size_t i = FEx.CallStack.size(); i-- > 0;) {
      const TFrameRec &f = FEx.CallStack[i];
      TPasFrameView v;
      v.Routine = f.Routine->QualifiedName();
      v.Pos = pos;
      for (const TLocalInfo &l : f.Routine->Locals)
        v.Locals.emplace_back(
            l.Name,
            ValueToText(l.Boxed && f.FP[l.Slot].R ? f.FP[l.Slot].R.As<TBox>()->V : f.FP[l.Slot], l.Type));
      out.push_back(std::move(v));
      // Frame i was entered from its CallPos, so that is where the next outer frame stands.
      pos = *f.CallPos;
    }
    TPasFrameView main;
    main.Pos = pos;
    for (const TLocalInfo &l : FEx.Prog.Globals)
      main.Locals.emplace_back(l.Name, ValueToText(FEx.Globals[l.Slot], l.Type));
    out.push_back(std::move(main));
    return out;
  }

  const TExec &Exec() const override { return FEx; }

private:
  const TExec &FEx;
  const TStmt *FStmt;
};

} // namespace

// Copies into the destination's existing storage rather than replacing it, so every holder of
// ADst's object sees the new contents. If the two are the same object, nothing happens. If either
// side is missing, a fresh clone is made.
void CopyAggregate(TValue &ADst, const TValue &ASrc, const TPasType *AType)
{
  if (ADst.R == ASrc.R)
    return;
  if (!ADst.R || !ASrc.R) {
    ADst.R = CloneAggregate(ASrc, AType);
    return;
  }
  if (AType->Kind == TTypeKind::Record) {
    auto *d = ADst.R.As<TRecordObj>();
    const auto *s = ASrc.R.As<TRecordObj>();
    // Bounded by the type's, the destination's and the source's field counts, so objects sized
    // differently from the type do not overrun.
    for (size_t i = 0; i < AType->Fields.size() && i < d->Fields.size() && i < s->Fields.size(); ++i) {
      if (AType->Fields[i].Type->IsValueAggregate())
        CopyAggregate(d->Fields[i], s->Fields[i], AType->Fields[i].Type);
      else
        CloneInto(d->Fields[i], s->Fields[i], AType->Fields[i].Type);
    }
    return;
  }
  auto *d = ADst.R.As<TArrayObj>();
  const auto *s = ASrc.R.As<TArrayObj>();
  if (d->IsPacked() || s->IsPacked()) {
    d->CopyFrom(*s, 0, 0, d->Size());
    return;
  }
  for (size_t i = 0; i < d->Items.size() && i < s->Items.size(); ++i) {
    if (AType->Elem->IsValueAggregate())
      CopyAggregate(d->Items[i], s->Items[i], AType->Elem);
    else
      CloneInto(d->Items[i], s->Items[i], AType->Elem);
  }
}

// Chooses how array elements are stored: integers and enums as Int, floats as Float, booleans as
// Bool, and every other kind boxed.
TElemRep ElemRep(const TPasType *AElem)
{
  switch (AElem->Kind) {
  case TTypeKind::Int:
  case TTypeKind::Enum: return TElemRep::Int;
  case TTypeKind::Float: return TElemRep::Float;
  case TTypeKind::Bool: return TElemRep::Bool;
  default: return TElemRep::Boxed;
  }
}

// Non-aggregates move S and R out of ASrc, leaving it emptied. Value aggregates are copied into
// the destination's storage instead. A null AType counts as a non-aggregate.
void StoreValue(TValue &ADst, TValue &&ASrc, const TPasType *AType)
{
  if (AType && AType->IsValueAggregate()) {
    CopyAggregate(ADst, ASrc, AType);
    return;
  }
  ADst.I = ASrc.I;
  ADst.S = std::move(ASrc.S);
  ADst.R = std::move(ASrc.R);
  ADst.K = ASrc.K;
}

// Only Error messages count; other message kinds never make the program fail to run.
bool TProgramData::HasErrors() const
{
  for (const auto &m : Messages)
    if (m.Kind == TMsgKind::Error)
      return true;
  return false;
}

// A named type shows its name. An anonymous one is composed from its parts, for example "array
// [1..10] of Integer", or "function(Integer, String): Boolean" for a routine type.
QString TPasType::Display() const
{
  if (!Name.isEmpty())
    return Name;
  switch (Kind) {
  case TTypeKind::DynArray: return QStringLiteral("array of ") + (Elem ? Elem->Display() : QString());
  case TTypeKind::Array:
    return QStringLiteral("array [%1..%2] of ").arg(Low).arg(High) + (Elem ? Elem->Display() : QString());
  case TTypeKind::Nil: return QStringLiteral("nil");
  case TTypeKind::Set: return QStringLiteral("set of ") + (Elem ? Elem->Display() : QString());
  case TTypeKind::Proc: {
    QStringList params;
    for (const TParamDef &p : Sig->Params)
      params << p.Type->Display();
    const QString list = params.isEmpty() ? QString() : u'(' + params.join(QStringLiteral(", ")) + u')';
    return Sig->Result ? QStringLiteral("function") + list + QStringLiteral(": ") + Sig->Result->Display()
                       : QStringLiteral("procedure") + list;
  }
  case TTypeKind::Record: return QStringLiteral("record");
  default: return QStringLiteral("?");
  }
}

// Subrange bounds win over the kind. An enum with three names gives 0..2, Char gives 0..255 and
// Bool gives 0..1. Other kinds return false and leave both outputs unchanged.
bool TPasType::OrdinalRange(int64_t &ALow, int64_t &AHigh) const
{
  if (Subrange) {
    ALow = Low;
    AHigh = High;
    return true;
  }
  switch (Kind) {
  case TTypeKind::Enum:
    ALow = 0;
    AHigh = EnumNames.size() - 1;
    return true;
  case TTypeKind::Bool:
    ALow = 0;
    AHigh = 1;
    return true;
  case TTypeKind::Char:
    ALow = 0;
    AHigh = 255;
    return true;
  default: return false;
  }
}

QString TRoutine::QualifiedName() const
{
  // A routine with an owner is shown as Owner.Name; a free routine is shown by its own name.
  return Owner ? Owner->Name + u'.' + Name : Name;
}

namespace {

// Free blocks by size in steps of 16 bytes, each list bounded so a burst of frees gives its
// memory back to the general allocator.
class TSmallPool {
public:
  // Blocks above 256 bytes bypass the pool, and 256 / 16 gives 16 size classes.
  static constexpr size_t MaxSize = 256;
  static constexpr size_t Classes = MaxSize / 16;
  // Each class keeps at most 512 free blocks; further frees go straight to the general allocator.
  static constexpr int MaxFree = 512;

  // Frees every cached block, then marks the pool dead, so objects deleted later during thread
  // exit go straight to the general allocator.
  ~TSmallPool()
  {
    for (size_t c = 0; c < Classes; ++c)
      while (FHead[c]) {
        TBlock *b = FHead[c];
        FHead[c] = b->Next;
        ::operator delete(b);
      }
    Dead = true;
  }
  // Class c serves sizes up to (c + 1) * 16 bytes, and a new block is allocated at that full size
  // so any request in the class fits it. For example, 40 bytes gives class (40 - 1) / 16 = 2 and a
  // 48-byte block.
  void *Take(size_t AClass)
  {
    if (TBlock *b = FHead[AClass]) {
      FHead[AClass] = b->Next;
      --FCount[AClass];
      return b;
    }
    return ::operator new((AClass + 1) * 16);
  }
  void Give(void *AP, size_t AClass)
  {
    if (FCount[AClass] >= MaxFree) {
      ::operator delete(AP);
      return;
    }
    auto *b = static_cast<TBlock *>(AP);
    b->Next = FHead[AClass];
    FHead[AClass] = b;
    ++FCount[AClass];
  }
  static thread_local bool Dead; // set once the thread's pool is gone: blocks go straight back

private:
  // A free block's first bytes are reused as the link to the next free block of its class.
  struct TBlock {
    TBlock *Next;
  };
  TBlock *FHead[Classes] = {};
  int FCount[Classes] = {};
};

thread_local bool TSmallPool::Dead = false;
// One pool per thread, so taking and giving blocks needs no lock.
thread_local TSmallPool Pool;

// Address sanitizer builds use the general allocator, which can see every use after free.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool UsePool = false;
#else
constexpr bool UsePool = true;
#endif

} // namespace

void *THeap::operator new(size_t ASize)
{
  // The size passed to a class operator new is at least 1, so ASize - 1 never wraps.
  if (!UsePool || ASize > TSmallPool::MaxSize || TSmallPool::Dead)
    return ::operator new(ASize);
  return Pool.Take((ASize - 1) / 16);
}

void THeap::operator delete(void *AP, size_t ASize)
{
  if (!UsePool || ASize > TSmallPool::MaxSize || TSmallPool::Dead) {
    ::operator delete(AP);
    return;
  }
  // The size here must match the one given to new so the block goes back to the class it came
  // from.
  Pool.Give(AP, (ASize - 1) / 16);
}

// Deleting an object can drop the last reference to others, which call Free again. Those nested
// calls are only queued, and the outermost call deletes them in a loop. A long chain of objects is
// therefore freed without the stack growing per link.
void THeap::Free(THeap *AP)
{
  thread_local std::vector<THeap *> pending;
  thread_local bool busy = false;
  if (busy) {
    try {
      pending.push_back(AP);
    } catch (const std::bad_alloc &) {
      delete AP; // no room to queue it: free it here, one level deeper on the stack
    }
    return;
  }
  busy = true;
  delete AP;
  // Taken from the back; deleting one may queue more, and the loop keeps going until none are
  // left.
  while (!pending.empty()) {
    THeap *next = pending.back();
    pending.pop_back();
    delete next;
  }
  busy = false;
}

TInstance::~TInstance()
{
  // Unlinks itself first so the owning list never points at freed memory.
  if (Owner)
    Owner->Remove(this);
  if (!Destroyed)
    DestroyExternal();
}

// Only the nearest class in the parent chain that has OnDestroy runs. Clearing OwnsExternal
// afterwards makes a second call do nothing.
void TInstance::DestroyExternal()
{
  if (External && OwnsExternal && Class)
    for (TClassInfo *c = Class; c; c = c->Parent)
      if (c->OnDestroy) {
        try {
          c->OnDestroy(External);
        } catch (...) {
          // a host clean-up that throws must not end the program from a destructor
        }
        break;
      }
  OwnsExternal = false;
}

void TExecList::Add(TInstance *AObj)
{
  // Pushes onto the front of the intrusive doubly linked list in constant time.
  AObj->Owner = this;
  AObj->Next = Head;
  if (Head)
    Head->Prev = AObj;
  Head = AObj;
}

void TExecList::Remove(TInstance *AObj)
{
  // The wrapper entry is erased only when it maps to this instance, since the same host address
  // may since have been wrapped by another one.
  if (AObj->External) {
    auto it = Wrappers.find(AObj->External);
    if (it != Wrappers.end() && it.value() == AObj)
      Wrappers.erase(it);
  }
  // An instance not in the list has no Prev and is not Head, so unlinking it changes nothing.
  if (AObj->Prev)
    AObj->Prev->Next = AObj->Next;
  else if (Head == AObj)
    Head = AObj->Next;
  if (AObj->Next)
    AObj->Next->Prev = AObj->Prev;
  AObj->Prev = AObj->Next = nullptr;
  AObj->Owner = nullptr;
}

void TExecList::ReleaseAll()
{
  // Every instance gets a count of its own first, so clearing fields cannot free one we still
  // walk; nothing is allocated. Instances made meanwhile go before First and are left alone.
  TInstance *const first = Head;
  // Pins every listed instance, so none is freed while the following passes walk the list.
  for (TInstance *p = first; p; p = p->Next)
    ++p->Refs;
  for (TInstance *p = first; p; p = p->Next)
    p->DropFields();
  // host objects may hold script objects too (a string list's objects): drop them as well
  for (TInstance *p = first; p; p = p->Next)
    DropExternal(p);
  for (TInstance *p = first; p;) {
    TInstance *next = p->Next; // held by its own count until its turn
    if (--p->Refs == 0)
      THeap::Free(p);
    p = next;
  }
}

void TExecList::DropExternal(TInstance *AInst)
{
  // Host objects that are not owned or already destroyed are left as they are.
  if (!AInst->External || !AInst->OwnsExternal || AInst->Destroyed)
    return;
  Wrappers.remove(AInst->External);
  AInst->DestroyExternal();
  AInst->External = nullptr;
}

// A MaxRecursion of zero or less means no recursion cap (INT_MAX). The heap base is the memory in
// use now, and limits are measured from it.
TExec::TExec(const TProgramData &AProg, TPasRunControl &AControl, const TPasOutputSink &ASink)
  : Flags(AControl.Flags), Prog(AProg), Control(AControl), FSink(ASink), FMaxDepth(AControl.MaxRecursion > 0 ? AControl.MaxRecursion : INT_MAX),
    FStackFloor(StackFloor()), FHeapBase(MemoryInUse())
{
  CallStack.SetMaxSize(size_t(FMaxDepth));
}

// Drops the exception stack, the keep-alive set and the globals before releasing instances, so
// their references are gone first. Instances still alive afterwards are detached from the list, so
// their later destruction does not touch it.
TExec::~TExec()
{
  ExceptStack.clear();
  KeepAlive.Reset();
  FGlobals.reset();
  Instances.ReleaseAll();
  for (TInstance *p = Instances.Head; p; p = p->Next)
    p->Owner = nullptr;
}

// Moves the frame stack to the next chunk, reusing a chunk when one exists and replacing it only
// if ASize does not fit. It saves the old top so PrevChunk can return to it. For example, the
// first call NextChunk(0) makes a chunk of 32768 values, and a 40000-value frame later gets a
// chunk of its own size.
void TExec::NextChunk(int ASize)
{
  const size_t next = FTop ? FChunk + 1 : 0;
  if (next >= FChunks.size()) {
    const int size = std::max(MinChunk, ASize);
    FChunks.push_back(std::make_unique<TValue[]>(size_t(size)));
    FChunkSizes.push_back(size);
    FChunkFrom.push_back(nullptr);
  } else if (FChunkSizes[next] < ASize) {
    // Chunks past the current one hold no frames in use, so replacing one loses nothing.
    FChunks[next] = std::make_unique<TValue[]>(size_t(ASize));
    FChunkSizes[next] = ASize;
  }
  FChunkFrom[next] = FTop;
  FChunk = next;
  FTop = FChunkStart = FChunks[next].get();
  FEnd = FTop + FChunkSizes[next];
}

// At chunk 0 it only resets the top to the chunk start; otherwise it restores the top that
// NextChunk saved.
void TExec::PrevChunk()
{
  if (FChunk == 0) {
    FTop = FChunkStart;
    return;
  }
  FTop = FChunkFrom[FChunk];
  --FChunk;
  FChunkStart = FChunks[FChunk].get();
  FEnd = FChunkStart + FChunkSizes[FChunk];
}

// Capacity doubles from 64 and is capped at the maximum depth: with a maximum of 100, it goes 64
// and then 100. It returns false once full so the caller can report a depth error.
bool TCallStack::Grow()
{
  if (FSize >= FMaxSize)
    return false;
  const size_t capacity = std::min(FRoom ? FRoom * 2 : 64, FMaxSize);
  auto items = std::make_unique<TFrameRec[]>(capacity);
  std::copy(FItems.get(), FItems.get() + FSize, items.get());
  FItems = std::move(items);
  FRoom = capacity;
  return true;
}

void TExec::DepthError(const TSourcePos &APos)
{
  // Fail always throws, so the stack-overflow line is reached only when the recursion cap is not
  // what was hit.
  if (CallStack.size() >= size_t(FMaxDepth))
    Fail(APos, QStringLiteral("Maximal recursion exceeded (%1 calls)").arg(Control.MaxRecursion));
  Fail(APos, QStringLiteral("Stack overflow"), QStringLiteral("EStackOverflow"));
}

// Throws when an allocation of ABytes would take usage past the limit. The check is written as a
// subtraction to avoid overflow. For example, with a limit of 100 MB, 90 MB already used and a 20
// MB request: 90 > 100 - 20, so the run aborts.
void TExec::CheckMemory(int64_t ABytes, const TSourcePos &APos)
{
  const int64_t limit = Control.MemoryLimit;
  if (limit > 0 && (ABytes > limit || MemoryInUse() - FHeapBase > limit - ABytes))
    throw TScriptAbort{MemoryLimitText(limit), APos};
}

// Abort wins over timeout, and timeout over memory. A poll clears its flag and runs the host's
// Poll, which can ask for a cancel, so abort is checked again afterwards.
void TExec::Interrupt(const TSourcePos *APos)
{
  const TSourcePos pos = APos ? *APos : TSourcePos{};
  const int f = Flags.load(std::memory_order_relaxed);
  if (f & TPasRunControl::FlagAbort)
    throw TScriptAbort{QStringLiteral("Script aborted"), pos};
  if (f & TPasRunControl::FlagTimeout)
    throw TScriptAbort{QStringLiteral("Time limit exceeded"), pos};
  if (f & TPasRunControl::FlagMemory)
    throw TScriptAbort{MemoryLimitText(Control.MemoryLimit), pos};
  if (f & TPasRunControl::FlagPoll) {
    Flags.fetch_and(~TPasRunControl::FlagPoll, std::memory_order_relaxed);
    if (Control.Poll)
      Control.Poll();
    Control.TakeCancel();
    if (Flags.load(std::memory_order_relaxed) & TPasRunControl::FlagAbort)
      throw TScriptAbort{QStringLiteral("Script aborted"), pos};
  }
}

// Matches names without case and skips records. A class in AUnit is preferred; otherwise the first
// match in any unit is returned, or nullptr when there is none.
TClassInfo *TExec::FindClass(const QString &AName, const QString &AUnit) const
{
  TClassInfo *found = nullptr;
  for (const auto &c : Prog.Classes)
    if (!c->IsRecord && c->Name.compare(AName, Qt::CaseInsensitive) == 0) {
      if (c->Unit.compare(AUnit, Qt::CaseInsensitive) == 0)
        return c.get();
      if (!found)
        found = c.get();
    }
  return found;
}

// Gives each value aggregate its own fresh object, recursing into nested records and arrays; other
// kinds are left untouched.
void TExec::InitAggregate(TValue &AValue, TPasType *AType)
{
  if (AType->Kind == TTypeKind::Record) {
    auto *r = new TRecordObj;
    AValue.R = TRef(r);
    r->Fields.resize(AType->Fields.size());
    for (size_t i = 0; i < AType->Fields.size(); ++i)
      if (AType->Fields[i].Type->IsValueAggregate())
        InitAggregate(r->Fields[i], AType->Fields[i].Type);
  } else if (AType->Kind == TTypeKind::Array) {
    // A reversed range counts as 0 items. The memory need is checked before the array is made.
    const int64_t n = std::max<int64_t>(0, AType->High - AType->Low + 1);
    NeedMemory(n * int64_t(sizeof(TValue)), FCurStmt ? FCurStmt->Pos : TSourcePos{});
    auto *a = NewArray(AType->Elem);
    AValue.R = TRef(a);
    a->Resize(size_t(n));
    if (AType->Elem->IsValueAggregate())
      for (TValue &v : a->Items)
        InitAggregate(v, AType->Elem);
  }
}

TRef TExec::NewInstance(TClassInfo *AClass)
{
  auto *inst = TInstance::Make(AClass, AClass->Fields.size());
  TRef ref(inst);
  for (size_t i = 0; i < AClass->Fields.size(); ++i)
    if (AClass->Fields[i].Type->IsValueAggregate())
      InitAggregate(inst->Fields()[i], AClass->Fields[i].Type);
  Instances.Add(inst);
  return ref;
}

// Keeps one wrapper per host address. The existing wrapper is reused unless it was destroyed or
// its class does not derive from AClass. A null address gives an empty reference.
TRef TExec::WrapExternal(TClassInfo *AClass, void *AExternal)
{
  if (!AExternal)
    return {};
  auto it = Instances.Wrappers.find(AExternal);
  // the address may have been reused by the host for an object of another class
  if (it != Instances.Wrappers.end() && !it.value()->Destroyed && it.value()->Class->InheritsFrom(AClass))
    return TRef(it.value());
  TRef ref = NewInstance(AClass);
  ref.As<TInstance>()->External = AExternal;
  Instances.Wrappers.insert(AExternal, ref.As<TInstance>());
  return ref;
}

// Builds an exception of the named class, falling back to the program's exception class, and
// stores the message in its first field. With no exception class at all, it throws an empty
// object. It never returns.
void TExec::Fail(const TSourcePos &APos, const QString &AMessage, const QString &AClass)
{
  TClassInfo *cls = AClass.isEmpty() ? nullptr : FindClass(AClass);
  if (!cls)
    cls = Prog.ExceptionClass;
  if (!cls)
    throw TScriptThrow{TRef(), APos};
  TRef obj = NewInstance(cls);
  auto *inst = obj.As<TInstance>();
  if (!inst->Fields().empty())
    inst->Fields()[0].S = AMessage;
  throw TScriptThrow{std::move(obj), APos};
}

void TExec::Raise(TRef AObj, const TSourcePos &APos)
{
  throw TScriptThrow{std::move(AObj), APos};
}

// Keeps the text for the run's result and also passes it to the sink at once.
void TExec::Print(const QString &AText)
{
  FOutput += AText;
  if (FSink)
    FSink(AText);
}

// Reads the flags once per statement. Stop flags go to Interrupt, which throws. The release flag
// destroys released objects, and the poll flag runs the host poll. Last, a debug hook is called
// for statements not marked Silent.
void TExec::OnStatement(const TStmt *AStmt)
{
  const int f = Flags.load(std::memory_order_relaxed);
  if (AStmt)
    FCurStmt = AStmt;
  // on entering a routine (no statement) the call is where the run is
  const TSourcePos *at = AStmt ? &AStmt->Pos : !CallStack.empty() ? CallStack.back().CallPos : nullptr;
  if (f & (TPasRunControl::FlagAbort | TPasRunControl::FlagTimeout | TPasRunControl::FlagMemory))
    Interrupt(at);
  if (f & TPasRunControl::FlagRelease)
    DestroyReleased();
  if (f & TPasRunControl::FlagPoll)
    Interrupt(at);
  if ((f & TPasRunControl::FlagHookStatement) && Control.Hook && AStmt && !AStmt->Silent) {
    FCurStmt = AStmt;
    Control.Hook(PasDebugStatement, TDebugContext(*this, AStmt));
    Control.TakeCancel();
  }
}

// Routine entry and exit run the same checks as a statement, so a run that makes calls without
// reaching a statement still stops on a timeout or abort.
void TExec::OnCall(const TRoutine *, bool AEnter)
{
  const int f = Flags.load(std::memory_order_relaxed);
  if (f & (StopFlags | TPasRunControl::FlagRelease))
    OnStatement(nullptr);
  if ((f & TPasRunControl::FlagHookCalls) && Control.Hook) {
    Control.Hook(AEnter ? PasDebugEnter : PasDebugLeave, TDebugContext(*this, FCurStmt));
    Control.TakeCancel();
  }
}

// Clears flags left by an earlier run and starts a watchdog thread when any limit, poll or cancel
// applies. It runs the init statements, then the finals, then releases interface globals, then
// joins the watchdog and frees everything.
TPasRunResult TExec::Run(TStmt *AEntry)
{
  TPasRunResult result;
  Flags.fetch_and(~(TPasRunControl::FlagAbort | TPasRunControl::FlagTimeout | TPasRunControl::FlagPoll |
                    TPasRunControl::FlagMemory),
                  std::memory_order_relaxed);
  // A cancel asked before the run starts ends it at its first statement.
  Control.TakeCancel();
  FHeapBase = MemoryInUse();
  if (!FTop)
    NextChunk(0); // the frame stack is never empty during a run, so pushes stay on the fast path
  FGlobals = std::make_unique<TValue[]>(size_t(std::max(1, Prog.GlobalCount)));
  Globals = FGlobals.get();
  FP = Globals;
  bool globalsReady = false; // made within the guards: a huge global may pass the memory budget

  std::mutex mutex;
  std::condition_variable cv;
  bool done = false;
  std::thread watchdog;
  const int64_t memoryLimit = Control.MemoryLimit;
  const bool cancelable = Control.Feedback != nullptr;
  if (Control.TimeLimitMs > 0 || Control.PollIntervalMs > 0 || memoryLimit > 0 || cancelable) {
    using TClock = std::chrono::steady_clock;
    const auto start = TClock::now();
    const auto never = TClock::time_point::max();
    const auto deadline =
        Control.TimeLimitMs > 0 ? start + std::chrono::milliseconds(Control.TimeLimitMs) : never;
    const auto poll = std::chrono::milliseconds(Control.PollIntervalMs);
    // a run fills memory at a few GB a second at most, so a sample every few ms overshoots little
    const auto sample = std::chrono::milliseconds(4);
    const int64_t base = FHeapBase;
    // The watchdog sleeps until the earliest of the deadline, the next poll and the next sample,
    // and wakes at once when done is set. It only sets flags, which the run's thread acts on at
    // its next statement or call.
    watchdog = std::thread([&, start, never, deadline, poll, sample, base, memoryLimit, cancelable] {
      std::unique_lock lock(mutex);
      auto nextPoll = poll.count() > 0 ? start + poll : never;
      // the memory and the feedback's cancel are sampled together
      auto nextSample = memoryLimit > 0 || cancelable ? start + sample : never;
      for (;;) {
        if (cv.wait_until(lock, std::min({deadline, nextPoll, nextSample}), [&] { return done; }))
          return;
        const auto now = TClock::now();
        // A timeout ends the watchdog; there is nothing more for it to signal.
        if (now >= deadline) {
          Flags.fetch_or(TPasRunControl::FlagTimeout, std::memory_order_relaxed);
          return;
        }
        if (now >= nextPoll) {
          Flags.fetch_or(TPasRunControl::FlagPoll, std::memory_order_relaxed);
          nextPoll = now + poll;
        }
        if (now >= nextSample) {
          // Memory is measured against the base taken when the run started.
          if (memoryLimit > 0 && MemoryInUse() - base > memoryLimit)
            Flags.fetch_or(TPasRunControl::FlagMemory, std::memory_order_relaxed);
          Control.TakeCancel();
          nextSample = now + sample;
        }
      }
    });
  }

  auto report = [&](const QString &AText, const TSourcePos &APos) {
    result.Messages.push_back({TMsgKind::RuntimeError, AText, APos});
  };
  auto runAll = [&](const std::vector<TStmt *> &AStmts, bool AReverse) {
    if (!globalsReady) {
      for (const auto &g : Prog.GlobalInits)
        InitAggregate(Globals[g.first], g.second);
      globalsReady = true;
    }
    for (size_t k = 0; k < AStmts.size(); ++k) {
      // With AReverse set, the list runs from its end: finals for A, B and C run as C, B, A.
      TStmt *s = AStmts[AReverse ? AStmts.size() - 1 - k : k];
      Flow = FlowNone;
      Step(s);
    }
    if (!Released.empty())
      DestroyReleased();
  };
  // Turns each kind of failure into a runtime message and returns true only if every statement
  // ran. An exception derived from the program's exception class reports its first field; an
  // object of any other class reports that class's name.
  auto guarded = [&](const std::vector<TStmt *> &AStmts, bool AReverse) {
    try {
      runAll(AStmts, AReverse);
      return true;
    } catch (const TScriptThrow &t) {
      auto *inst = t.Obj.As<TInstance>();
      QString text;
      if (inst && Prog.ExceptionClass && inst->Class->InheritsFrom(Prog.ExceptionClass) &&
          !inst->Fields().empty())
        text = inst->Fields()[0].S;
      else if (inst)
        text = QStringLiteral("Exception of class \"%1\"").arg(inst->Class->Name);
      report(text, t.Pos);
    } catch (const TScriptAbort &a) {
      result.Aborted = true;
      // An abort without a source line is placed at the current statement.
      report(a.Reason, a.Pos.Line > 0 ? a.Pos : FCurStmt ? FCurStmt->Pos : TSourcePos{});
    } catch (const std::bad_alloc &) {
      report(QStringLiteral("Out of memory"), FCurStmt ? FCurStmt->Pos : TSourcePos{});
    } catch (const std::exception &e) {
      report(QStringLiteral("Internal error: ") + QString::fromUtf8(e.what()),
             FCurStmt ? FCurStmt->Pos : TSourcePos{});
    }
    return false;
  };
  std::vector<TStmt *> inits = Prog.Inits;
  // When AEntry is given, it runs in place of the last init entry.
  if (AEntry && !inits.empty())
    inits.back() = AEntry;
  Running = true;
  // Finals still run after an init fails, as long as the globals were set up and the run was not
  // aborted.
  if (guarded(inits, false) || (globalsReady && !result.Aborted))
    guarded(Prog.Finals, true);
  if (globalsReady && !result.Aborted) {
    // counted objects held by global interface variables are destroyed at the end, in order
    std::vector<TStmt *> none;
    for (const TLocalInfo &g : Prog.Globals)
      if (g.Type && g.Type->Kind == TTypeKind::Interface && g.Slot < Prog.GlobalCount)
        Globals[g.Slot].Clear();
    // Runs no statements; this call only destroys objects released by clearing those globals, with
    // the same error handling as the rest of the run.
    guarded(none, false);
  }
  Running = false;

  if (watchdog.joinable()) {
    {
      // Setting done under the lock means the watchdog cannot miss the notification between
      // checking done and waiting.
      std::lock_guard lock(mutex);
      done = true;
    }
    cv.notify_all();
    watchdog.join();
  }
  // Same teardown order as the destructor; the collected output goes into the result.
  ExceptStack.clear();
  KeepAlive.Reset();
  FGlobals.reset();
  Globals = nullptr;
  Instances.ReleaseAll();
  result.Output = FOutput;
  return result;
}
