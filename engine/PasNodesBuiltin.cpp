/*
 * Runs the built-in routines of the language: Builtin wraps each call in one node whose Which
 * field picks the routine. EvalInt, EvalFloat, EvalStr, EvalBool and Eval each handle the routines
 * whose result they give, falling back on one another through the result type. ArgType, the type
 * of the first argument, decides between the string, static array and dynamic array forms. The
 * array routines share Resize, SortStoppable and the NeedMemory checks, and the long ones call
 * CheckStop between steps so that a stop or a time limit is answered. Objects are freed through
 * FreeObject.
 */
#include "engine/PasNodesImpl.h"

#include "engine/PasFloatText.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <functional>

using namespace PasNodesImpl;

namespace {

// The low bits of AV that a fixed-width integer type holds (its range spans a power of two).
int64_t WrapTo(int64_t AV, const TPasType *AType)
{
  // The arithmetic is done in uint64_t, where wrapping is defined. With Low -128 and High 127 the
  // span is 256, and 200 becomes ((200 + 128) & 255) - 128 = -56.
  const uint64_t span = uint64_t(AType->High) - uint64_t(AType->Low) + 1;
  return int64_t(((uint64_t(AV) - uint64_t(AType->Low)) & (span - 1)) + uint64_t(AType->Low));
}

TArrayObj *ArrayOf(TValue &AV)
{
  return AV.R.As<TArrayObj>();
}

// A nil reference gets an empty array of AElem before use, so the routines that add elements work
// on an array that was never set.
TArrayObj *EnsureArray(TValue &AV, const TPasType *AElem)
{
  if (!AV.R)
    AV.R = TRef(NewArray(AElem));
  return AV.R.As<TArrayObj>();
}

// What one element of an array of AElem takes, with the record or static array it may hold.
int64_t ItemBytes(const TPasType *AElem)
{
  // A flat estimate handed to NeedMemory: four values for an element that is a record or static
  // array, one otherwise.
  return int64_t(sizeof(TValue)) * (AElem->IsValueAggregate() ? 4 : 1);
}

bool ValueLess(const TValue &A, const TValue &B, TTypeKind AKind)
{
  switch (AKind) {
  case TTypeKind::Float: return A.F < B.F || (std::isnan(B.F) && !std::isnan(A.F)); // NaN last: a total order
  case TTypeKind::Str:
  case TTypeKind::Char: return QString::compare(A.S, B.S) < 0;
  default: return A.I < B.I;
  }
}

bool ValueEqual(const TValue &A, const TValue &B, const TPasType *AType)
{
  switch (AType->Kind) {
  case TTypeKind::Float: return A.F == B.F;
  case TTypeKind::Str:
  case TTypeKind::Char: return A.S == B.S;
  case TTypeKind::Int:
  case TTypeKind::Enum:
  case TTypeKind::Bool: return A.I == B.I;
  // Variants match only when kind, number, text and reference all match; the default arm compares
  // references, that is, identity.
  case TTypeKind::Variant: return A.K == B.K && A.I == B.I && A.S == B.S && A.R == B.R;
  default: return A.R == B.R;
  }
}

struct TBuiltinNode : TExpr {
  TBuiltin Which;
  std::vector<TExpr *> Args;
  // The type of the first argument; it chooses between the string, static array and dynamic array
  // forms.
  TPasType *ArgType;
  TIndexNode *ElemArg; // the first argument when it is an array element
  TBuiltinNode(TBuiltin AW, std::vector<TExpr *> AArgs, TPasType *AT)
    : Which(AW), Args(std::move(AArgs)), ArgType(AT),
      ElemArg(Args.empty() ? nullptr : dynamic_cast<TIndexNode *>(Args[0]))
  {}

  // Fails outside 0..MaxArrayLength and otherwise returns ALen, so the check can be used inline.
  int64_t CheckLength(TExec &AEx, int64_t ALen)
  {
    if (ALen < 0 || ALen > MaxArrayLength)
      AEx.Fail(Pos, QStringLiteral("Invalid array length %1").arg(ALen), QStringLiteral("ERangeError"));
    return ALen;
  }
  void Resize(TExec &AEx, TValue &AArr, int64_t ALen, const TPasType *AType)
  {
    CheckLength(AEx, ALen);
    TPasType *elem = AType->Elem;
    // As in Delphi, SetLength leaves the array it resizes with one owner: others sharing it
    // (another variable, a for-in loop) keep the elements as they were.
    if (AArr.R && AArr.R.Get()->Refs > 1) {
      const auto *src = ArrayOf(AArr);
      const size_t keep = std::min(src->Size(), size_t(ALen));
      // Only the elements kept under the new length are charged and copied: shrinking a shared
      // array of 10 to 4 copies 4.
      AEx.NeedMemory(int64_t(keep) * ItemBytes(elem), Pos);
      TRef copy(NewArray(elem));
      auto *dst = copy.As<TArrayObj>();
      dst->Resize(keep);
      if (elem->IsValueAggregate())
        for (size_t i = 0; i < keep; ++i)
          CopyAggregate(dst->Items[i], src->Items[i], elem);
      else
        dst->CopyFrom(*src, 0, 0, keep);
      AArr.R = std::move(copy);
    }
    TArrayObj *a = EnsureArray(AArr, elem);
    const size_t old = a->Size();
    if (size_t(ALen) > old)
      AEx.NeedMemory((ALen - int64_t(old)) * ItemBytes(AType->Elem), Pos);
    a->Resize(size_t(ALen));
    // New record or static array elements are initialized; other new elements are left as the
    // array's Resize makes them.
    if (elem->IsValueAggregate())
      for (size_t i = old; i < a->Items.size(); ++i)
        AEx.InitAggregate(a->Items[i], elem);
  }
  void ResizeDims(TExec &AEx, TValue &AArr, const TPasType *AType, const int64_t *ADims, size_t ACount)
  {
    // SetLength(a, 3, 2) resizes a to 3 and then each of its 3 elements, whether new or already
    // there, to 2, going one element type deeper per dimension.
    Resize(AEx, AArr, ADims[0], AType);
    if (ACount > 1)
      for (TValue &item : ArrayOf(AArr)->Boxed())
        ResizeDims(AEx, item, AType->Elem, ADims + 1, ACount - 1);
  }
  // A sort that answers Stop and the time limit: runs sorted apart, then merged pairwise, with a
  // look at the flags between steps (a test in the comparison would slow every step). Stable
  // unless AUnstable (for values whose equal ones cannot be told apart).
  template <class T, class TLess>
  void SortStoppable(TExec &AEx, std::vector<T> &AItems, TLess ALess, bool AUnstable = false)
  {
    // 262144 elements per run. With 600000 elements the runs start at 0, 262144 and 524288; width
    // 262144 merges the first two while the third has no partner, then width 524288 merges that
    // result with the third.
    constexpr size_t Run = 1 << 18;
    const size_t n = AItems.size();
    for (size_t lo = 0; lo < n; lo += Run) {
      const auto first = AItems.begin() + lo, last = AItems.begin() + std::min(n, lo + Run);
      AUnstable ? std::sort(first, last, ALess) : std::stable_sort(first, last, ALess);
      AEx.CheckStop(Pos);
    }
    for (size_t width = Run; width < n; width *= 2)
      for (size_t lo = 0; lo + width < n; lo += 2 * width) {
        // std::inplace_merge is stable, so only the sort inside a run can reorder equal values.
        std::inplace_merge(AItems.begin() + lo, AItems.begin() + lo + width,
                           AItems.begin() + std::min(n, lo + 2 * width), ALess);
        AEx.CheckStop(Pos);
      }
  }
  TValue *ArrRef(TExec &AEx)
  {
    TValue *p = Args[0]->Ref(AEx);
    // The first argument must have an address, since these routines change it in place.
    if (!p)
      AEx.Fail(Pos, QStringLiteral("Array is not assignable"));
    return p;
  }

  void FreeObject(TExec &AEx, TValue &AV)
  {
    auto *inst = AV.R.As<TInstance>();
    // Freeing nil does nothing; freeing an object twice fails before any destructor code runs.
    if (!inst)
      return;
    if (inst->Destroyed)
      AEx.Fail(Pos, QStringLiteral("Object already destroyed"));
    CallOverride(AEx, inst, AEx.Prog.BeforeDestruction, Pos);
    // the destructor is virtual: call the most derived Destroy if the script declared one
    const TRoutine *dtor = nullptr;
    // Takes the first destructor with a body, in the order of the class's method table.
    for (TRoutine *r : inst->Class->Vmt)
      if (r->IsDestructor && r->Body) {
        dtor = r;
        break;
      }
    if (dtor) {
      TValue res;
      PasNodes::Invoke(AEx, dtor, nullptr, 0, inst, res, Pos);
    }
    // The instance is released only after BeforeDestruction and the destructor have run.
    ReleaseInstance(AEx, inst);
  }

  int64_t EvalInt(TExec &AEx) override
  {
    switch (Which) {
    case TBuiltin::Length:
      // A string gives its length in UTF-16 code units. A static array gives High - Low + 1 from
      // its type without evaluating the argument. A dynamic array gives its size, 0 when nil.
      if (ArgType->IsString())
        return Args[0]->EvalStr(AEx).size();
      if (ArgType->Kind == TTypeKind::Array)
        return ArgType->High - ArgType->Low + 1;
      {
        TValue tmp;
        TValue *p = Address(AEx, Args[0], tmp);
        return p->R ? int64_t(ArrayOf(*p)->Size()) : 0;
      }
    case TBuiltin::High:
      if (ArgType->Kind == TTypeKind::Array)
        return ArgType->High;
      if (ArgType->IsString())
        return Args[0]->EvalStr(AEx).size();
      {
        TValue tmp;
        TValue *p = Address(AEx, Args[0], tmp);
        // High of an empty or nil dynamic array is -1, one less than its length; for a string it
        // is the length, its last 1-based index.
        return (p->R ? int64_t(ArrayOf(*p)->Size()) : 0) - 1;
      }
    // Strings start at 1, dynamic arrays at 0 and static arrays at their declared Low.
    case TBuiltin::Low: return ArgType->Kind == TTypeKind::Array ? ArgType->Low : ArgType->IsString() ? 1 : 0;
    case TBuiltin::Ord:
      if (ArgType->IsString()) {
        const QString s = Args[0]->EvalStr(AEx);
        if (s.isEmpty())
          return 0;
        // A leading surrogate pair gives the full code point; an empty string gives 0.
        if (s.size() >= 2 && s[0].isHighSurrogate() && s[1].isLowSurrogate())
          return QChar::surrogateToUcs4(s[0], s[1]);
        return s[0].unicode();
      }
      return Args[0]->EvalInt(AEx);
    // Wraps into the node's own type through WrapTo.
    case TBuiltin::WrapInt: return WrapTo(Args[0]->EvalInt(AEx), Type);
    case TBuiltin::Succ: return WrapAdd(Args[0]->EvalInt(AEx), 1);
    case TBuiltin::Pred: return WrapSub(Args[0]->EvalInt(AEx), 1);
    case TBuiltin::AbsInt: {
      const int64_t v = Args[0]->EvalInt(AEx);
      // Negated through WrapSub rather than unary minus, which would overflow in C++ on the
      // minimum Int64.
      return v < 0 ? WrapSub(0, v) : v;
    }
    case TBuiltin::SqrInt: {
      const int64_t v = Args[0]->EvalInt(AEx);
      return WrapMul(v, v);
    }
    case TBuiltin::MinInt: {
      const int64_t a = Args[0]->EvalInt(AEx), b = Args[1]->EvalInt(AEx);
      return a < b ? a : b;
    }
    case TBuiltin::MaxInt: {
      const int64_t a = Args[0]->EvalInt(AEx), b = Args[1]->EvalInt(AEx);
      return a > b ? a : b;
    }
    case TBuiltin::ArrIndexOf: {
      TValue item;
      Args[1]->Eval(AEx, item);
      // A negative start counts as 0, and a nil array or no match gives -1. The item and the start
      // are evaluated before the array is read.
      const int64_t from = Args.size() > 2 ? Args[2]->EvalInt(AEx) : 0;
      TValue tmp;
      TValue *p = Address(AEx, Args[0], tmp);
      if (TArrayObj *a = ArrayOf(*p)) {
        TValue v;
        for (size_t i = size_t(std::max<int64_t>(from, 0)); i < a->Size(); ++i) {
          a->Get(i, v);
          if (ValueEqual(v, item, ArgType->Elem))
            return int64_t(i);
        }
      }
      return -1;
    }
    case TBuiltin::ArrAdd: {
      TValue item;
      Args[1]->Eval(AEx, item);
      // The item is evaluated before the array's address is taken. The array is created if it is
      // nil, and the new element's index, the old size, is returned.
      TValue *p = ArrRef(AEx);
      TArrayObj *a = EnsureArray(*p, ArgType->Elem);
      CheckLength(AEx, int64_t(a->Size()) + 1);
      // Packed arrays take the value directly; the others get a new slot filled by StoreValue for
      // the element type.
      if (a->IsPacked()) {
        a->Append(item);
      } else {
        a->Items.emplace_back();
        StoreValue(a->Items.back(), std::move(item), ArgType->Elem);
      }
      return int64_t(a->Size()) - 1;
    }
    default: {
      TValue v;
      Eval(AEx, v);
      return v.I;
    }
    }
  }
  bool EvalBool(TExec &AEx) override
  {
    if (Which == TBuiltin::Assigned) {
      TValue v;
      Args[0]->Eval(AEx, v);
      return Args[0]->Type->Kind == TTypeKind::ClassRef ? v.I != 0 : bool(v.R);
    }
    return EvalInt(AEx) != 0;
  }
  double EvalFloat(TExec &AEx) override
  {
    switch (Which) {
    case TBuiltin::AbsFloat: return std::fabs(Args[0]->EvalFloat(AEx));
    case TBuiltin::SqrFloat: {
      const double v = Args[0]->EvalFloat(AEx);
      return v * v;
    }
    // std::min and std::max return their first argument when either argument is NaN: Min(NaN, 1)
    // gives NaN, but Min(1, NaN) gives 1.
    case TBuiltin::MinFloat: return std::min(Args[0]->EvalFloat(AEx), Args[1]->EvalFloat(AEx));
    case TBuiltin::MaxFloat: return std::max(Args[0]->EvalFloat(AEx), Args[1]->EvalFloat(AEx));
    case TBuiltin::RoundCurrency: return CurrencyRound(Args[0]->EvalFloat(AEx));
    default: {
      TValue v;
      Eval(AEx, v);
      return v.F;
    }
    }
  }
  QString EvalStr(TExec &AEx) override
  {
    switch (Which) {
    case TBuiltin::Chr: {
      const int64_t c = Args[0]->EvalInt(AEx);
      // Code points above U+FFFF come back as a surrogate pair, a string of length 2.
      if (c < 0 || c > 0x10FFFF)
        AEx.Fail(Pos, QStringLiteral("Invalid character code %1").arg(c), QStringLiteral("ERangeError"));
      const char32_t cp = char32_t(c);
      return QString::fromUcs4(&cp, 1);
    }
    case TBuiltin::Succ:
    case TBuiltin::Pred: {
      const QString s = Args[0]->EvalStr(AEx);
      // Moves the first UTF-16 unit by one, wrapping within 16 bits; an empty string counts as 0,
      // so its Pred is U+FFFF.
      const int c = (s.isEmpty() ? 0 : s[0].unicode()) + (Which == TBuiltin::Succ ? 1 : -1);
      return QString(QChar(char16_t(c & 0xFFFF)));
    }
    case TBuiltin::ClassName: {
      TValue v;
      Args[0]->Eval(AEx, v);
      return CheckedInstance(AEx, v, Pos)->Class->Name;
    }
    default: {
      TValue v;
      Eval(AEx, v);
      return v.S;
    }
    }
  }
  void Eval(TExec &AEx, TValue &AOut) override
  {
    switch (Which) {
    case TBuiltin::Inc:
    case TBuiltin::Dec: {
      const int64_t by = Args.size() > 1 ? Args[1]->EvalInt(AEx) : 1;
      // An array element that is not a Char is updated in place through ElemArg's With, without
      // taking its address; types marked Wraps are brought back into range with WrapTo.
      if (ElemArg && ArgType->Kind != TTypeKind::Char) {
        ElemArg->With(AEx, [&](TArrayObj *a, size_t k) {
          const int64_t v = Which == TBuiltin::Inc ? WrapAdd(a->GetInt(k), by) : WrapSub(a->GetInt(k), by);
          a->SetInt(k, ArgType->Wraps ? WrapTo(v, ArgType) : v);
        });
        return;
      }
      TValue *p = ArrRef(AEx);
      if (ArgType->Kind == TTypeKind::Char) {
        // A Char steps its first UTF-16 unit by the amount, wrapping within 16 bits.
        const int64_t c = p->S.isEmpty() ? 0 : p->S[0].unicode();
        p->S = QString(QChar(char16_t((Which == TBuiltin::Inc ? WrapAdd(c, by) : WrapSub(c, by)) & 0xFFFF)));
        return;
      }
      p->I = Which == TBuiltin::Inc ? WrapAdd(p->I, by) : WrapSub(p->I, by);
      if (ArgType->Wraps)
        p->I = WrapTo(p->I, ArgType);
      return;
    }
    case TBuiltin::SetLength:
    case TBuiltin::ArrSetLength: {
      std::vector<int64_t> dims; // SetLength(a, n, m): every element of a gets length m
      for (size_t i = 1; i < Args.size(); ++i)
        dims.push_back(Args[i]->EvalInt(AEx));
      // All lengths are evaluated before the target's address is taken. A string uses only the
      // first length, and its new characters are spaces.
      TValue *p = ArrRef(AEx);
      if (ArgType->IsString()) {
        AEx.NeedMemory(CheckLength(AEx, dims[0]) * int64_t(sizeof(QChar)), Pos);
        p->S.resize(qsizetype(dims[0]), QChar(u' '));
        return;
      }
      ResizeDims(AEx, *p, ArgType, dims.data(), dims.size());
      return;
    }
    case TBuiltin::ArrClear: {
      TValue *p = ArrRef(AEx);
      if (TArrayObj *a = ArrayOf(*p))
        a->Clear();
      return;
    }
    case TBuiltin::ArrDelete: {
      const int64_t i = Args[1]->EvalInt(AEx);
      const int64_t n = Args.size() > 2 ? Args[2]->EvalInt(AEx) : 1;
      TValue *p = ArrRef(AEx);
      TArrayObj *a = ArrayOf(*p);
      const int64_t size = a ? int64_t(a->Size()) : 0;
      if (i < 0 || i >= size)
        IndexError(AEx, Pos, i);
      if (n < 0 || n > size - i)
        AEx.Fail(Pos, QStringLiteral("Invalid count %1").arg(n), QStringLiteral("ERangeError"));
      // With size 5 and index 3, a count of up to 2 is accepted; a nil array has size 0, so any
      // index fails.
      a->Erase(size_t(i), size_t(n));
      return;
    }
    case TBuiltin::ArrInsert: {
      const int64_t i = Args[1]->EvalInt(AEx);
      TValue item;
      Args[2]->Eval(AEx, item);
      TValue *p = ArrRef(AEx);
      TArrayObj *a = EnsureArray(*p, ArgType->Elem);
      // The index may equal the size, which appends.
      if (i < 0 || i > int64_t(a->Size()))
        IndexError(AEx, Pos, i);
      CheckLength(AEx, int64_t(a->Size()) + 1);
      if (a->IsPacked()) {
        a->Insert(size_t(i), item);
      } else {
        TValue slot;
        StoreValue(slot, std::move(item), ArgType->Elem);
        a->Items.insert(a->Items.begin() + i, std::move(slot));
      }
      return;
    }
    case TBuiltin::ArrSort: {
      TValue tmp;
      TValue *p = Address(AEx, Args[0], tmp);
      if (TArrayObj *a = ArrayOf(*p)) {
        const TTypeKind k = ArgType->Elem->Kind;
        // it sorts a copy (numbers) or an order (strings), so a stop never leaves the array half moved
        const int64_t n = int64_t(a->Size());
        if (k == TTypeKind::Int || k == TTypeKind::Enum || k == TTypeKind::Bool || k == TTypeKind::Float) {
          // numbers sort as plain machine values; equal numbers are indistinguishable, so order is the same
          AEx.NeedMemory(n * 8, Pos);
          std::vector<int64_t> ints;
          std::vector<double> floats;
          for (size_t i = 0; i < size_t(n); ++i)
            k == TTypeKind::Float ? floats.push_back(a->GetFloat(i)) : ints.push_back(a->GetInt(i));
          SortStoppable(AEx, ints, std::less<int64_t>(), true);
          const auto floatLess = [](double x, double y) {
            return x < y || (std::isnan(y) && !std::isnan(x));
          };
          SortStoppable(AEx, floats, floatLess, true);
          for (size_t i = 0; i < size_t(n); ++i)
            k == TTypeKind::Float ? a->SetFloat(i, floats[i]) : a->SetInt(i, ints[i]);
        } else {
          AEx.NeedMemory(n * int64_t(sizeof(TValue) + 2 * sizeof(TValue *)), Pos);
          std::vector<TValue *> order;
          order.reserve(size_t(n));
          for (TValue &v : a->Boxed())
            order.push_back(&v);
          SortStoppable(AEx, order, [k](const TValue *x, const TValue *y) { return ValueLess(*x, *y, k); });
          // The order of pointers is applied by copying into a new vector and swapping it in, only
          // after the sort has finished.
          std::vector<TValue> sorted(static_cast<size_t>(n));
          for (size_t i = 0; i < sorted.size(); ++i)
            CopyAll(sorted[i], *order[i]);
          a->Items.swap(sorted);
        }
      }
      return;
    }
    case TBuiltin::ArrReverse: {
      TValue tmp;
      TValue *p = Address(AEx, Args[0], tmp);
      if (TArrayObj *a = ArrayOf(*p))
        a->Reverse();
      return;
    }
    case TBuiltin::CopyArray: {
      TValue tmp;
      TValue *p = Address(AEx, Args[0], tmp);
      TArrayObj *a = ArrayOf(*p);
      const int64_t size = a ? int64_t(a->Size()) : 0;
      int64_t from = Args.size() > 1 ? Args[1]->EvalInt(AEx) : 0;
      int64_t count = Args.size() > 2 ? Args[2]->EvalInt(AEx) : size;
      // from is clamped into 0..size and count into what remains. With size 5, from 3 and count
      // 10, 2 elements are copied; a negative from starts at 0.
      from = std::clamp<int64_t>(from, 0, size);
      count = std::clamp<int64_t>(count, 0, size - from);
      AEx.NeedMemory(count * ItemBytes(ArgType->Elem), Pos);
      auto *out = NewArray(ArgType->Elem);
      AOut.R = TRef(out);
      if (out->IsPacked()) {
        out->Resize(size_t(count));
        // Packed copies go 65536 elements at a time, with a stop check between chunks but not
        // before the first.
        constexpr int64_t Chunk = 0x10000;
        for (int64_t i = 0; i < count; i += Chunk) {
          if (i)
            AEx.CheckStop(Pos);
          out->CopyFrom(*a, size_t(from + i), size_t(i), size_t(std::min(Chunk, count - i)));
        }
        return;
      }
      out->Items.reserve(size_t(count));
      for (int64_t i = 0; i < count; ++i) {
        // Boxed copies check for a stop once every 65536 elements.
        if ((i & 0xFFFF) == 0xFFFF)
          AEx.CheckStop(Pos);
        out->Items.emplace_back();
        TValue v;
        a->Get(size_t(from + i), v);
        StoreValue(out->Items.back(), std::move(v), ArgType->Elem);
      }
      return;
    }
    case TBuiltin::StrInsert: {
      const QString what = Args[0]->EvalStr(AEx);
      const int64_t at = Args[2]->EvalInt(AEx);
      TValue *p = Args[1]->Ref(AEx);
      // The position is clamped into 1..length + 1: 0 inserts at the front, and any position past
      // the end appends.
      const int64_t k = std::clamp<int64_t>(at, 1, p->S.size() + 1);
      p->S.insert(qsizetype(k - 1), what);
      return;
    }
    case TBuiltin::StrDelete: {
      const int64_t at = Args[1]->EvalInt(AEx);
      const int64_t n = Args[2]->EvalInt(AEx);
      TValue *p = Args[0]->Ref(AEx);
      // A position outside 1..length, or a count of 0 or less, leaves the string as it is; the
      // count is capped at the characters from the position to the end.
      if (at >= 1 && at <= p->S.size() && n > 0)
        p->S.remove(qsizetype(at - 1), qsizetype(std::min<int64_t>(n, p->S.size() - at + 1)));
      return;
    }
    case TBuiltin::StrFormat: { // [value, width, decimals?, string variable]
      const int64_t width = Args[1]->EvalInt(AEx);
      // Decimals are given only with four arguments; when they are absent, -1 is passed on.
      const int64_t decimals = Args.size() > 3 ? Args[2]->EvalInt(AEx) : -1;
      if (width > MaxStringLength)
        AEx.Fail(Pos, QStringLiteral("Invalid width %1").arg(width), QStringLiteral("ERangeError"));
      // A negative width counts as 0; too large a width fails before any memory is asked for.
      const int w = int(std::max<int64_t>(width, 0));
      AEx.NeedMemory(w * int64_t(sizeof(QChar)), Pos);
      QString text;
      if (ArgType->Kind == TTypeKind::Int)
        text = QString::number(Args[0]->EvalInt(AEx)).rightJustified(w);
      else
        text = StrFixedText(Args[0]->EvalFloat(AEx), w, int(std::clamp<int64_t>(decimals, -1, 1 << 20)));
      Args.back()->Ref(AEx)->S = std::move(text);
      return;
    }
    case TBuiltin::Free: {
      TValue v;
      Args[0]->Eval(AEx, v);
      FreeObject(AEx, v);
      return;
    }
    case TBuiltin::FreeAndNil: { // the variable is nil before the destructor runs
      TValue *p = ArrRef(AEx);
      TValue v;
      v.R = std::move(p->R);
      p->R.Reset();
      FreeObject(AEx, v);
      return;
    }
    default: break;
    }
    // Routines not handled above give their result through the evaluator that matches the node's
    // type.
    switch (Type->Kind) {
    case TTypeKind::Float: AOut.F = EvalFloat(AEx); return;
    case TTypeKind::Str:
    case TTypeKind::Char: AOut.S = EvalStr(AEx); return;
    case TTypeKind::Bool: AOut.I = EvalBool(AEx); return;
    case TTypeKind::Void: AOut.I = EvalInt(AEx); return;
    default: AOut.I = EvalInt(AEx); return;
    }
  }
};

} // namespace

namespace PasNodes {

TExpr *Builtin(TProgramData &AP, const TSourcePos &APos, TPasType *AType, TBuiltin AWhich,
               std::vector<TExpr *> AArgs, TPasType *AArgType)
{
  return New<TBuiltinNode>(AP, APos, AType, AWhich, std::move(AArgs), AArgType);
}

} // namespace PasNodes
