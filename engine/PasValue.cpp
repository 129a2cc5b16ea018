#include "engine/PasValue.h"

#include <algorithm>
#include <memory>

void TArrayObj::Get(size_t AK, TValue &AOut) const
{
  switch (FRep) {
  case TElemRep::Boxed: CopyAll(AOut, Items[AK]); return;
  case TElemRep::Int: AOut.I = Word(AK); AOut.K = TVK::Int; break;
  // The eight stored bytes go into I; for Float they are the double's bits, which F then reads
  // through the union.
  case TElemRep::Float: AOut.I = Word(AK); AOut.K = TVK::Float; break;
  case TElemRep::Bool: AOut.I = FRaw[AK]; AOut.K = TVK::Bool; break;
  }
  // A packed element carries no string or reference, so whatever AOut held there before is
  // dropped.
  if (!AOut.S.isNull())
    AOut.S = QString();
  if (AOut.R)
    AOut.R.Reset();
}

void TArrayObj::Set(size_t AK, const TValue &AV)
{
  switch (FRep) {
  case TElemRep::Boxed: CopyAll(Items[AK], AV); break;
  case TElemRep::Bool: FRaw[AK] = AV.I != 0; break;
  // Int and Float both land here: a float element's bits are taken from I.
  default: SetWord(AK, AV.I); break;
  }
}

void TArrayObj::Resize(size_t ACount)
{
  // Bytes added to a packed array are zero, so new elements read as 0, 0.0 or False.
  if (FRep == TElemRep::Boxed)
    Items.resize(ACount);
  else
    FRaw.resize(ACount << FShift);
}

void TArrayObj::Erase(size_t AFrom, size_t ACount)
{
  if (FRep == TElemRep::Boxed)
    Items.erase(Items.begin() + ptrdiff_t(AFrom), Items.begin() + ptrdiff_t(AFrom + ACount));
  else
    FRaw.erase(FRaw.begin() + ptrdiff_t(AFrom << FShift), FRaw.begin() + ptrdiff_t((AFrom + ACount) << FShift));
}

void TArrayObj::Insert(size_t AAt, const TValue &AV)
{
  if (FRep == TElemRep::Boxed) {
    TValue v;
    v.I = AV.I;
    v.S = AV.S;
    v.R = AV.R;
    v.K = AV.K;
    Items.insert(Items.begin() + ptrdiff_t(AAt), std::move(v));
    return;
  }
  FRaw.insert(FRaw.begin() + ptrdiff_t(AAt << FShift), size_t(1) << FShift, 0);
  Set(AAt, AV);
}

void TArrayObj::Reverse()
{
  if (FRep == TElemRep::Boxed) {
    std::reverse(Items.begin(), Items.end());
    return;
  }
  const size_t n = Size();
  for (size_t i = 0, j = n; i + 1 < j; ++i, --j) {
    const size_t w = size_t(1) << FShift;
    std::swap_ranges(FRaw.begin() + ptrdiff_t(i * w), FRaw.begin() + ptrdiff_t((i + 1) * w),
                     FRaw.begin() + ptrdiff_t((j - 1) * w));
  }
}

void TArrayObj::CopyFrom(const TArrayObj &ASrc, size_t ASrcAt, size_t ADstAt, size_t ACount)
{
  const size_t srcSize = ASrc.Size(), dstSize = Size();
  if (ASrcAt >= srcSize || ADstAt >= dstSize)
    return;
  // Clamped to what both arrays still hold: copying 5 from index 8 of a 10-element source moves 2.
  ACount = std::min({ACount, srcSize - ASrcAt, dstSize - ADstAt});
  if (FRep == ASrc.FRep && FRep != TElemRep::Boxed) {
    std::copy_n(ASrc.FRaw.begin() + ptrdiff_t(ASrcAt << FShift), ACount << FShift,
                FRaw.begin() + ptrdiff_t(ADstAt << FShift));
    return;
  }
  TValue v;
  for (size_t i = 0; i < ACount; ++i) {
    ASrc.Get(ASrcAt + i, v);
    Set(ADstAt + i, v);
  }
}

std::vector<TValue> &TArrayObj::Boxed()
{
  if (FRep == TElemRep::Boxed)
    return Items;
  std::vector<TValue> items(Size());
  for (size_t i = 0; i < items.size(); ++i)
    Get(i, items[i]);
  Items = std::move(items);
  // Assigning a fresh vector, unlike clear(), also gives up the byte buffer's capacity.
  FRaw = std::vector<unsigned char>();
  FRep = TElemRep::Boxed;
  return Items;
}

static_assert(sizeof(TInstance) % alignof(TValue) == 0, "the fields follow the instance");

TInstance::TInstance(TClassInfo *AClass, uint32_t ACount) : Class(AClass), FCount(ACount), FRoom(ACount)
{
  std::uninitialized_value_construct_n(FieldData(), ACount);
}

TInstance *TInstance::Make(TClassInfo *AClass, size_t AFieldCount)
{
  const auto count = uint32_t(AFieldCount);
  void *mem = THeap::operator new(Bytes(count));
  return ::new (mem) TInstance(AClass, count);
}

void TInstance::DropFields()
{
  // no field is reachable while the values it held are released
  const std::span<TValue> fields = Fields();
  // FRoom is kept, so the destroying delete still destroys every field that was made.
  FCount = 0;
  for (TValue &f : fields)
    f.Clear();
}

void TInstance::operator delete(TInstance *AP, std::destroying_delete_t)
{
  // FRoom and the field pointer are read before the destructor runs, and the byte count handed
  // back matches Make's allocation.
  const uint32_t room = AP->FRoom;
  TValue *fields = AP->FieldData();
  AP->~TInstance();
  std::destroy_n(fields, room);
  THeap::operator delete(AP, Bytes(room));
}
