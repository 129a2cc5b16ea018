#pragma once

#include <QHash>
#include <QString>

#include <cstdint>
#include <cstring>
#include <new>
#include <span>
#include <utility>
#include <vector>

// Heap objects of a run (instances, arrays, records, boxes) are counted by TRef; no atomics since
// a run lives on one thread.
struct THeap {
  int Refs = 0;
  THeap() = default;
  THeap(const THeap &) = delete;
  THeap &operator=(const THeap &) = delete;
  virtual ~THeap() = default;
  // Deletes an object whose count fell to zero. Objects it releases in turn are queued, not
  // deleted recursively, so freeing a long linked list cannot overflow the C++ stack.
  static void Free(THeap *AP);
  // Small objects come from per-thread free lists: scripts make and drop boxes, closures and
  // records at a high rate, and the general allocator is the larger part of that cost.
  static void *operator new(size_t ASize);
  static void operator delete(void *AP, size_t ASize);
};

class TRef {
public:
  TRef() = default;
  explicit TRef(THeap *AP) : FP(AP)
  {
    if (FP)
      ++FP->Refs;
  }
  TRef(const TRef &A) : FP(A.FP)
  {
    if (FP)
      ++FP->Refs;
  }
  TRef(TRef &&A) noexcept : FP(A.FP) { A.FP = nullptr; }
  ~TRef() { Release(); }
  TRef &operator=(const TRef &A)
  {
    if (A.FP)
      ++A.FP->Refs;
    Release();
    FP = A.FP;
    return *this;
  }
  TRef &operator=(TRef &&A) noexcept
  {
    if (this != &A) {
      Release();
      FP = A.FP;
      A.FP = nullptr;
    }
    return *this;
  }
  THeap *Get() const { return FP; }
  template <class T>
  T *As() const
  {
    return static_cast<T *>(FP);
  }
  explicit operator bool() const { return FP != nullptr; }
  void Reset()
  {
    Release();
    FP = nullptr;
  }
  bool operator==(const TRef &A) const { return FP == A.FP; }

private:
  void Release()
  {
    if (FP && --FP->Refs == 0)
      THeap::Free(FP);
  }
  THeap *FP = nullptr;
};

// The tag is only meaningful for values of static type Variant (and array of const elements).
enum class TVK : uint8_t { Empty, Int, Float, Bool, Str, Obj, Arr, Rec };

// One script value. Static typing decides which member is live: I for Integer, Boolean and
// enumerations, F for Float, S for String and Char, R for objects, arrays and records.
struct TValue {
  union {
    int64_t I = 0;
    double F;
    struct TValue *P; // a var parameter's target
  };
  TRef R; // next to I: a field read of either kind touches the value's first 16 bytes
  TVK K = TVK::Empty;
  QString S;

  void Clear()
  {
    I = 0;
    if (!S.isNull())
      S = QString();
    if (R)
      R.Reset();
    K = TVK::Empty;
  }
};

inline void CopyAll(TValue &ADst, const TValue &ASrc)
{
  ADst.I = ASrc.I;
  // most values carry no string: skip the out-of-line QString assignment then
  if (!ASrc.S.isNull() || !ADst.S.isNull())
    ADst.S = ASrc.S;
  ADst.R = ASrc.R;
  ADst.K = ASrc.K;
}

struct TClassInfo;

// A class instance, made with its fields in one allocation; the fields keep their place for the
// instance's life, so pointers into them stay valid.
struct TInstance final : THeap {
  // the members every method call and field access reads come first
  bool Destroyed = false;
  bool OwnsExternal = false; // made by a script constructor: the class's clean-up runs on release
  TClassInfo *Class = nullptr;
  int IntfRefs = 0; // interface references to this object
  void *External = nullptr;  // the host object wrapped, if any
  struct TExecList *Owner = nullptr;
  TInstance *Prev = nullptr, *Next = nullptr;

  // A new instance (not yet counted) with AFieldCount empty fields.
  static TInstance *Make(TClassInfo *AClass, size_t AFieldCount);
  std::span<TValue> Fields() { return {FieldData(), FCount}; }
  std::span<const TValue> Fields() const { return {FieldData(), FCount}; }
  // Empties the fields and leaves none (the end of a run: nothing reaches them any more).
  void DropFields();
  ~TInstance() override;
  static void operator delete(TInstance *AP, std::destroying_delete_t);
  void DestroyExternal(); // runs the class's host clean-up of an owned external

private:
  TInstance(TClassInfo *AClass, uint32_t ACount);
  TValue *FieldData() { return reinterpret_cast<TValue *>(this + 1); }
  const TValue *FieldData() const { return reinterpret_cast<const TValue *>(this + 1); }
  static size_t Bytes(uint32_t ACount) { return sizeof(TInstance) + ACount * sizeof(TValue); }
  uint32_t FCount = 0; // fields in use
  uint32_t FRoom = 0;  // fields made
};

// How an array keeps its elements: as values, or as the bare bits of a scalar type (8 bytes for
// Integer, enumerations and Double, 1 for Boolean).
enum class TElemRep : uint8_t { Boxed, Int, Float, Bool };

// Dynamic and static arrays; static arrays copy on assignment, dynamic ones share.
// A packed array turns into a boxed one (for good) when something needs the address of an
// element as a value (Boxed()); a boxed array never packs again, so such addresses stay valid.
struct TArrayObj : THeap {
  explicit TArrayObj(TElemRep ARep = TElemRep::Boxed) : FRep(ARep), FShift(ARep == TElemRep::Bool ? 0 : 3) {}

  TElemRep Rep() const { return FRep; }
  bool IsPacked() const { return FRep != TElemRep::Boxed; }
  size_t Size() const { return FRep == TElemRep::Boxed ? Items.size() : FRaw.size() >> FShift; }

  // Typed reads and writes of the value a static type gives the element.
  int64_t GetInt(size_t AK) const
  {
    switch (FRep) {
    case TElemRep::Boxed: return Items[AK].I;
    case TElemRep::Bool: return FRaw[AK];
    default: return Word(AK);
    }
  }
  double GetFloat(size_t AK) const
  {
    if (FRep == TElemRep::Boxed)
      return Items[AK].F;
    const int64_t w = Word(AK);
    double d;
    std::memcpy(&d, &w, sizeof d);
    return d;
  }
  void SetInt(size_t AK, int64_t AV)
  {
    switch (FRep) {
    case TElemRep::Boxed: Items[AK].I = AV; break;
    case TElemRep::Bool: FRaw[AK] = AV != 0; break;
    default: SetWord(AK, AV); break;
    }
  }
  void SetFloat(size_t AK, double AV)
  {
    if (FRep == TElemRep::Boxed) {
      Items[AK].F = AV;
      return;
    }
    int64_t w;
    std::memcpy(&w, &AV, sizeof w);
    SetWord(AK, w);
  }
  // The element as a value (all members, as a copy of the boxed one would have).
  void Get(size_t AK, TValue &AOut) const;
  void Set(size_t AK, const TValue &AV);
  void Resize(size_t ACount);
  void Clear() { Resize(0); }
  void Erase(size_t AFrom, size_t ACount);
  void Insert(size_t AAt, const TValue &AV);
  void Append(const TValue &AV) { Insert(Size(), AV); }
  void Reverse();
  // Copies ACount elements of ASrc from ASrcAt (ASrc may keep them another way) to ADstAt on;
  // as many as both arrays hold.
  void CopyFrom(const TArrayObj &ASrc, size_t ASrcAt, size_t ADstAt, size_t ACount);
  // The elements as values; a packed array is unpacked first.
  std::vector<TValue> &Boxed();

  std::vector<TValue> Items; // the elements of a boxed array

private:
  int64_t Word(size_t AK) const
  {
    int64_t w;
    std::memcpy(&w, FRaw.data() + (AK << 3), sizeof w);
    return w;
  }
  void SetWord(size_t AK, int64_t AW) { std::memcpy(FRaw.data() + (AK << 3), &AW, sizeof AW); }

  TElemRep FRep;
  uint8_t FShift; // log2 of a packed element's size
  std::vector<unsigned char> FRaw;
};

// Records copy on assignment and are assigned in place, so pointers to their fields stay valid.
struct TRecordObj : THeap {
  std::vector<TValue> Fields;
};

// A set of ordinals 0..255 (absent: the empty set). Shared sets are never changed; a variable
// that holds the only reference may change its own in place.
struct TSetObj : THeap {
  uint64_t W[4] = {0, 0, 0, 0};
  bool Has(int64_t AOrd) const { return AOrd >= 0 && AOrd < 256 && (W[AOrd >> 6] >> (AOrd & 63) & 1) != 0; }
};

// A procedural value: the routine, the object or record a method runs on, and the boxes (TBox in
// R) of the variables an anonymous method captured.
struct TProcObj : THeap {
  const struct TRoutine *Routine = nullptr;
  TRef Self;
  // The captured cells; the first few live in the object itself, so most closures are one
  // allocation.
  class TCells {
  public:
    void resize(size_t ACount)
    {
      FCount = ACount;
      if (ACount > InlineCount)
        FMore.resize(ACount - InlineCount);
    }
    size_t size() const { return FCount; }
    TValue &operator[](size_t AI) { return AI < InlineCount ? FInline[AI] : FMore[AI - InlineCount]; }
    const TValue &operator[](size_t AI) const
    {
      return AI < InlineCount ? FInline[AI] : FMore[AI - InlineCount];
    }

  private:
    static constexpr size_t InlineCount = 2;
    TValue FInline[InlineCount];
    std::vector<TValue> FMore;
    size_t FCount = 0;
  } Cells;
};

// Holds the value of a var argument that cannot be addressed directly (a dynamic array element).
struct TBox : THeap {
  TValue V;
};

// Every live instance of a run, so the run's end can break reference cycles.
struct TExecList {
  TInstance *Head = nullptr;
  QHash<void *, TInstance *> Wrappers; // host object -> its one wrapper
  void Add(TInstance *AObj);
  void Remove(TInstance *AObj);
  // Breaks reference cycles at the end of a run; allocates nothing.
  void ReleaseAll();

private:
  void DropExternal(TInstance *AInst);
};
