/*
 * Stores sets of 32-bit integers as sorted lists of 256-value blocks and runs the set operations
 * over them. A set's single word is zero, a pointer to a plain block list, or a tagged pointer to
 * a packed byte form. Read-only calls walk either form through TIntSetCursor. Include, Exclude,
 * Intersection, Difference and a Union that adds anything go through TIntSetBlocks instead: it
 * takes the set's blocks (unpacking a packed set), edits them as a growable array and hands them
 * back plain. An empty list is never handed back, so FWord == 0 is exactly the empty set.
 */
#include "core/mksetint.h"

#include "core/KXBlockStore.h"
#include "core/mksetintPacked.h"

#include <algorithm>
#include <bit>
#include <cstring>

using namespace IntSetPacked;

ESetOfInteger::ESetOfInteger() : std::runtime_error("CRC error")
{}

// Byte k (0..31) of the mask counts from the low byte of Bits[0]: k = 10 lands in Bits[1] at shift
// 16. Only that byte changes, mirroring Byte().
void TIntSetBlock::SetByte(int k, uint8_t value)
{
  uint64_t &word = Bits[k >> 3];
  const int shift = (k & 7) * 8;
  word = (word & ~(uint64_t(0xff) << shift)) | uint64_t(value) << shift;
}

// Each value goes through Include, so duplicates and any order are accepted and the result is
// plain.
TIntSet::TIntSet(std::initializer_list<int32_t> AValues)
{
  for (int32_t v : AValues)
    Include(v);
}

// The plain form being changed: owns its room, and goes back into a set when done.
class TIntSetBlocks {
public:
  TIntSetBlocks() = default;
  TIntSetBlocks(const TIntSetBlocks &) = delete;
  TIntSetBlocks &operator=(const TIntSetBlocks &) = delete;
  // The moved-from object is left without a list, so its destructor frees nothing.
  TIntSetBlocks(TIntSetBlocks &&AOther) noexcept : FPlain(std::exchange(AOther.FPlain, nullptr)) {}
  // Swapping hands the old list to AOther, which frees it when it dies.
  TIntSetBlocks &operator=(TIntSetBlocks &&AOther) noexcept
  {
    std::swap(FPlain, AOther.FPlain);
    return *this;
  }
  ~TIntSetBlocks() { ::operator delete(FPlain); }

  // The set's blocks (unpacked when packed); the set is left empty.
  static TIntSetBlocks Take(TIntSet &ASet)
  {
    TIntSetBlocks result;
    // A packed set is copied out before Free, and Free leaves bytes held by a store alone, so a
    // store-held set is only detached here.
    if (ASet.IsPacked()) {
      result = CopyOf(ASet);
      ASet.Free();
    } else if (ASet.FWord) {
      // The plain list changes owner without copying; zeroing the word keeps the set from freeing
      // it too.
      result.FPlain = reinterpret_cast<TIntSetPlain *>(std::exchange(ASet.FWord, 0));
    }
    return result;
  }
  // The set's blocks as a list: its own when plain, else those of an unpacked copy made in ACopy.
  static std::span<const TIntSetBlock> Of(const TIntSet &ASet, TIntSetBlocks &ACopy)
  {
    // For a plain set the span points into the set's own list and stays valid only while that list
    // lives; ACopy keeps an unpacked copy alive for the caller.
    if (!ASet.IsPacked())
      return ASet.PlainBlocks();
    ACopy = CopyOf(ASet);
    return ACopy.Span();
  }
  static TIntSetBlocks CopyOf(const TIntSet &ASet)
  {
    TIntSetBlocks result;
    if (ASet.IsPacked()) {
      // BlockCount walks the packed bytes once, giving exact room so PushBack never regrows here.
      result.Reserve(size_t(ASet.BlockCount()));
      TIntSetCursor cursor(ASet);
      while (cursor.Next()) {
        TIntSetBlock block;
        block.Node = cursor.Node;
        std::memcpy(block.Bits, cursor.Bits, sizeof block.Bits);
        result.PushBack(block);
      }
    } else
      result.Assign(ASet.PlainBlocks());
    return result;
  }
  // ASet holds the blocks (none: ASet is empty); these are left empty.
  void GiveTo(TIntSet &ASet)
  {
    // An empty list stays here for the destructor to free, so a set never holds a plain form with
    // no blocks.
    ASet.Free();
    if (size() != 0)
      ASet.FWord = reinterpret_cast<uintptr_t>(std::exchange(FPlain, nullptr));
  }

  size_t size() const { return FPlain ? FPlain->Count : 0; }
  size_t capacity() const { return FPlain ? FPlain->Room : 0; }
  bool empty() const { return size() == 0; }
  TIntSetBlock &operator[](size_t AInd) { return FPlain->Blocks()[AInd]; }
  std::span<const TIntSetBlock> Span() const
  {
    return FPlain ? std::span<const TIntSetBlock>(FPlain->Blocks(), FPlain->Count) : std::span<const TIntSetBlock>();
  }

  // Room for ARoom blocks at least (exactly ARoom when it grows).
  void Reserve(size_t ARoom)
  {
    // Growth is exact, so callers choose the step: PushBack and Insert double, Include adds at
    // most 32 blocks.
    if (ARoom <= capacity())
      return;
    Regrow(ARoom);
  }
  // Room for just the blocks held.
  void ShrinkToFit()
  {
    // With no blocks this is Regrow(0), which frees the list.
    if (capacity() != size())
      Regrow(size());
  }
  void Assign(std::span<const TIntSetBlock> ABlocks)
  {
    // The count is zeroed first so Regrow copies no stale blocks into new room.
    SetCount(0);
    Reserve(ABlocks.size());
    if (!ABlocks.empty()) {
      std::memcpy(FPlain->Blocks(), ABlocks.data(), ABlocks.size_bytes());
      FPlain->Count = uint32_t(ABlocks.size());
    }
  }
  void PushBack(const TIntSetBlock &ABlock)
  {
    if (size() == capacity())
      Reserve(std::max<size_t>(1, 2 * size()));
    FPlain->Blocks()[FPlain->Count++] = ABlock;
  }
  void Insert(size_t APos, const TIntSetBlock &ABlock)
  {
    if (size() == capacity())
      Reserve(std::max<size_t>(1, 2 * size()));
    TIntSetBlock *blocks = FPlain->Blocks();
    // APos may be at most size(); with APos == size() nothing moves and the block is appended.
    std::memmove(blocks + APos + 1, blocks + APos, (size() - APos) * sizeof(TIntSetBlock));
    blocks[APos] = ABlock;
    ++FPlain->Count;
  }
  void Erase(size_t APos)
  {
    TIntSetBlock *blocks = FPlain->Blocks();
    // APos must be below size(); the blocks after it close the gap.
    std::memmove(blocks + APos, blocks + APos + 1, (size() - APos - 1) * sizeof(TIntSetBlock));
    --FPlain->Count;
  }
  // At most the room: the blocks past the count are whatever they were.
  void SetCount(size_t ACount)
  {
    // Without a list nothing is recorded, so callers pass 0 or a count within the room.
    if (FPlain)
      FPlain->Count = uint32_t(ACount);
  }

private:
  void Regrow(size_t ARoom)
  {
    TIntSetPlain *grown = nullptr;
    if (ARoom) {
      // The header is followed by ARoom blocks; the count carries over, so ARoom must not be below
      // size().
      grown = static_cast<TIntSetPlain *>(::operator new(PlainBytes(ARoom)));
      grown->Count = uint32_t(size());
      grown->Room = uint32_t(ARoom);
      if (size())
        std::memcpy(grown->Blocks(), FPlain->Blocks(), size() * sizeof(TIntSetBlock));
    }
    ::operator delete(FPlain);
    FPlain = grown;
  }

  TIntSetPlain *FPlain = nullptr;
};

TIntSet::TIntSet(const TIntSet &ASet)
{
  if (ASet.IsPacked()) {
    // A copy of a set held by a store is a set of its own.
    const TPackedView view = PackedOf(ASet.FWord);
    const size_t bytes = size_t(view.End - view.Begin);
    // The copy gets its own buffer with the same packed bytes, so it stays packed.
    std::memcpy(StartPacked(FWord, bytes, nullptr), view.Begin, bytes);
  } else if (ASet.FWord)
    *this = Plain(ASet.PlainBlocks());
}

TIntSet &TIntSet::operator=(const TIntSet &ASet)
{
  // Copying into a temporary first means a failing allocation leaves this set unchanged.
  if (this != &ASet)
    *this = TIntSet(ASet);
  return *this;
}

void TIntSet::Free()
{
  if (IsPacked()) {
    // Bytes inside a store are left for the store; the set's own buffer is deleted after the tag
    // bit is cleared from its address.
    if (!PackedOf(FWord).InStore)
      delete[] reinterpret_cast<uint8_t *>(FWord & ~PackedTag);
  } else
    ::operator delete(reinterpret_cast<TIntSetPlain *>(FWord));
  // Zeroing makes Free repeatable and leaves the set empty.
  FWord = 0;
}

TIntSet TIntSet::Plain(std::span<const TIntSetBlock> ABlocks)
{
  TIntSet result;
  TIntSetBlocks blocks;
  // Assign reserves exactly ABlocks.size(); an empty span leaves result empty.
  blocks.Assign(ABlocks);
  blocks.GiveTo(result);
  return result;
}

TIntSetCursor::TIntSetCursor(const TIntSet &ASet)
{
  // Only one pointer pair is set: a packed cursor keeps FBlock == FLast (both null), a plain one
  // FPos == FEnd, so Next takes a single path.
  if (ASet.IsPacked()) {
    const TPackedView view = PackedOf(ASet.FWord);
    FPos = view.Begin;
    FEnd = view.End;
    return;
  }
  const std::span<const TIntSetBlock> blocks = ASet.PlainBlocks();
  FBlock = blocks.data();
  FLast = blocks.data() + blocks.size();
}

bool TIntSetCursor::NextPacked()
{
  uint32_t code;
  // Keys after the first are coded from the previous node, so blocks can only be read in order.
  FPos = GetCode(FPos, code);
  Node = NodeOfCode(code, Node, FFirst);
  FFirst = false;
  // MaskTag means the 32-byte mask follows; any other tag t means t + 1 low bytes follow.
  const uint8_t tag = *FPos++;
  if (tag == MaskTag) {
    std::memcpy(Bits, FPos, sizeof Bits);
    FPos += sizeof Bits;
    return true;
  }
  Bits[0] = Bits[1] = Bits[2] = Bits[3] = 0;
  for (const uint8_t *last = FPos + tag + 1; FPos != last; ++FPos)
    Bits[*FPos >> 6] |= uint64_t(1) << (*FPos & 63);
  return true;
}

int32_t TIntSet::BlockCount() const
{
  if (!IsPacked())
    return int32_t(PlainBlocks().size());
  int32_t count = 0;
  const TPackedView view = PackedOf(FWord);
  // Packed sets keep no count: every header is read and its members skipped.
  for (const uint8_t *pos = view.Begin; pos != view.End; ++count) {
    uint32_t code;
    pos = GetCode(pos, code);
    const uint8_t tag = *pos++;
    pos += tag == MaskTag ? 32 : size_t(tag) + 1;
  }
  return count;
}

size_t TIntSet::HeapBytes() const
{
  if (FWord == 0)
    return 0;
  if (IsPacked())
    return PackedSize(FWord);
  // A plain set reports its room, not its block count, so spare room kept by Include shows here.
  return PlainBytes(reinterpret_cast<const TIntSetPlain *>(FWord)->Room);
}

void TIntSet::Clear()
{
  Free();
}

namespace {

// Gives room back when much of it is unused.
void Trim(TIntSetBlocks &ABlocks)
{
  // Eight blocks in room 12 leave 4 spare, more than 8 / 4 + 1 = 3, and shrink; room 11 leaves 3
  // and stays.
  if (ABlocks.capacity() - ABlocks.size() > ABlocks.size() / 4 + 1)
    ABlocks.ShrinkToFit();
}

// Position of the value's block, or where it would be inserted (first/last checked first, so
// ascending inserts find their place at once).
size_t FindBlock(std::span<const TIntSetBlock> ABlocks, int32_t node)
{
  if (ABlocks.empty())
    return 0;
  size_t lo = 0, hi = ABlocks.size() - 1;
  if (ABlocks[lo].Node >= node)
    return lo;
  if (ABlocks[hi].Node == node)
    return hi;
  if (ABlocks[hi].Node < node)
    return hi + 1;
  // Invariant: ABlocks[lo].Node < node < ABlocks[hi].Node.
  while (hi - lo > 1) {
    const size_t mid = lo + (hi - lo) / 2;
    if (ABlocks[mid].Node < node)
      lo = mid;
    else
      hi = mid;
  }
  // Returns a lower bound. Nodes [2, 5, 9] looking for 7: lo = 0, hi = 2, mid = 1 moves lo to 1,
  // and 2 is returned, the place of 9.
  return hi;
}

} // namespace

void TIntSet::Include(int32_t i)
{
  // Take unpacks a packed set, so the set comes back plain even when the value was already a
  // member.
  TIntSetBlocks blocks = TIntSetBlocks::Take(*this);
  const int32_t node = NodeOf(i);
  const int bit = BitOf(i);
  const size_t pos = FindBlock(blocks.Span(), node);
  if (pos < blocks.size() && blocks[pos].Node == node)
    blocks[pos].Bits[bit >> 6] |= uint64_t(1) << (bit & 63);
  else {
    TIntSetBlock block;
    block.Node = node;
    block.Bits[bit >> 6] = uint64_t(1) << (bit & 63);
    // A full list grows by its size but by no more than 32 blocks: 4 becomes 8, 40 becomes 72.
    // Insert then finds room.
    if (blocks.size() == blocks.capacity())
      blocks.Reserve(blocks.size() + std::max<size_t>(1, std::min<size_t>(blocks.size(), 32)));
    blocks.Insert(pos, block);
  }
  blocks.GiveTo(*this);
}

void TIntSet::Exclude(int32_t i)
{
  TIntSetBlocks blocks = TIntSetBlocks::Take(*this);
  const int32_t node = NodeOf(i);
  const size_t pos = FindBlock(blocks.Span(), node);
  if (pos < blocks.size() && blocks[pos].Node == node) {
    const int bit = BitOf(i);
    blocks[pos].Bits[bit >> 6] &= ~(uint64_t(1) << (bit & 63));
    // Removing an emptied block keeps every stored block non-empty; removing the last one makes
    // GiveTo leave the set empty.
    if (blocks[pos].Empty()) {
      blocks.Erase(pos);
      // Room is given back only when 128 or more blocks are spare, so repeated Excludes rarely
      // reallocate.
      if (blocks.capacity() - blocks.size() >= 128)
        blocks.ShrinkToFit();
    }
  }
  blocks.GiveTo(*this);
}

void TIntSet::Invert(int32_t i)
{
  if (Contains(i))
    Exclude(i);
  else
    Include(i);
}

void TIntSet::Include(std::span<const int32_t> a)
{
  for (int32_t v : a)
    Include(v);
}

void TIntSet::Exclude(std::span<const int32_t> a)
{
  for (int32_t v : a)
    Exclude(v);
}

void TIntSet::Invert(std::span<const int32_t> a)
{
  for (int32_t v : a)
    Invert(v);
}

// The other set's blocks are read before this set's are taken: when both are one plain set, the
// list stays where it is.
void TIntSet::Intersection(const TIntSet &setint)
{
  TIntSetBlocks copy;
  const std::span<const TIntSetBlock> other = TIntSetBlocks::Of(setint, copy);
  TIntSetBlocks blocks = TIntSetBlocks::Take(*this);
  size_t w = 0, j = 0;
  for (size_t i = 0; i < blocks.size(); ++i) {
    const int32_t node = blocks[i].Node;
    while (j < other.size() && other[j].Node < node)
      ++j;
    // Once the other set runs out no later block can match, and SetCount drops them.
    if (j == other.size())
      break;
    if (other[j].Node != node)
      continue;
    TIntSetBlock block;
    block.Node = node;
    for (int k = 0; k < 4; ++k)
      block.Bits[k] = blocks[i].Bits[k] & other[j].Bits[k];
    // w never passes i, so compacting in place overwrites only blocks already read.
    if (!block.Empty())
      blocks[w++] = block;
  }
  blocks.SetCount(w);
  Trim(blocks);
  blocks.GiveTo(*this);
}

void TIntSet::Difference(const TIntSet &setint)
{
  TIntSetBlocks copy;
  const std::span<const TIntSetBlock> other = TIntSetBlocks::Of(setint, copy);
  TIntSetBlocks blocks = TIntSetBlocks::Take(*this);
  size_t w = 0, j = 0;
  for (size_t i = 0; i < blocks.size(); ++i) {
    // Blocks with no matching node in the other set are kept whole.
    TIntSetBlock block = blocks[i];
    while (j < other.size() && other[j].Node < block.Node)
      ++j;
    if (j < other.size() && other[j].Node == block.Node) {
      for (int k = 0; k < 4; ++k)
        block.Bits[k] &= ~other[j].Bits[k];
      if (block.Empty())
        continue;
    }
    blocks[w++] = block;
  }
  blocks.SetCount(w);
  Trim(blocks);
  blocks.GiveTo(*this);
}

void TIntSet::Union(const TIntSet &setint)
{
  TIntSetBlocks copy;
  const std::span<const TIntSetBlock> b = TIntSetBlocks::Of(setint, copy);
  // Nothing to add: the set is left untouched, packed or not.
  if (b.empty())
    return;
  TIntSetBlocks blocks = TIntSetBlocks::Take(*this);
  if (blocks.empty()) {
    blocks.Assign(b);
    blocks.GiveTo(*this);
    return;
  }
  const std::span<const TIntSetBlock> a = blocks.Span();
  // Count first so the result gets exactly the storage it needs.
  size_t count = 0;
  // Counts distinct nodes over both lists: a = [1, 3] and b = [3, 4] give 3.
  for (size_t i = 0, j = 0; i < a.size() || j < b.size(); ++count) {
    if (j == b.size() || (i < a.size() && a[i].Node < b[j].Node))
      ++i;
    else if (i == a.size() || b[j].Node < a[i].Node)
      ++j;
    else
      ++i, ++j;
  }
  if (count == a.size()) { // no new block: merge masks in place
    // Every node of b is in a, so advancing j only on a match ends with j == b.size().
    for (size_t i = 0, j = 0; j < b.size(); ++i) {
      if (a[i].Node == b[j].Node) {
        for (int k = 0; k < 4; ++k)
          blocks[i].Bits[k] |= b[j].Bits[k];
        ++j;
      }
    }
    blocks.GiveTo(*this);
    return;
  }
  TIntSetBlocks merged;
  // Exact room for count blocks; a and b still point into blocks and copy, which live until the
  // function returns.
  merged.Reserve(count);
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (a[i].Node < b[j].Node)
      merged.PushBack(a[i++]);
    else if (b[j].Node < a[i].Node)
      merged.PushBack(b[j++]);
    else {
      TIntSetBlock block = a[i++];
      for (int k = 0; k < 4; ++k)
        block.Bits[k] |= b[j].Bits[k];
      ++j;
      merged.PushBack(block);
    }
  }
  for (; i < a.size(); ++i)
    merged.PushBack(a[i]);
  for (; j < b.size(); ++j)
    merged.PushBack(b[j]);
  merged.GiveTo(*this);
}

bool TIntSet::Subset(const TIntSet &setint) const
{
  // Each of this set's blocks needs a block with the same node in the other, so having more blocks
  // rules it out.
  if (!IsPacked() && !setint.IsPacked() && PlainBlocks().size() > setint.PlainBlocks().size())
    return false;
  TIntSetCursor mine(*this), other(setint);
  bool more = true;
  while (mine.Next()) {
    // Both walks ascend, so other never needs to go back.
    while ((more = other.Next()) && other.Node < mine.Node)
      ;
    if (!more || other.Node != mine.Node)
      return false;
    for (int k = 0; k < 4; ++k)
      if (mine.Bits[k] & ~other.Bits[k])
        return false;
  }
  return true;
}

bool TIntSet::Disjoint(const TIntSet &setint) const
{
  TIntSetCursor mine(*this), other(setint);
  // Either set running out ends the walk, so an empty set is disjoint from any set.
  bool more = other.Next();
  while (more && mine.Next()) {
    while (more && other.Node < mine.Node)
      more = other.Next();
    if (more && other.Node == mine.Node)
      for (int k = 0; k < 4; ++k)
        if (mine.Bits[k] & other.Bits[k])
          return false;
  }
  return true;
}

bool operator==(const TIntSet &a, const TIntSet &b)
{
  if (!a.IsPacked() && !b.IsPacked() && a.PlainBlocks().size() != b.PlainBlocks().size())
    return false;
  if (a.IsPacked() && b.IsPacked()) {
    // The blocks' bytes follow from the members alone.
    const TPackedView x = PackedOf(a.FWord), y = PackedOf(b.FWord);
    return x.End - x.Begin == y.End - y.Begin && std::memcmp(x.Begin, y.Begin, size_t(x.End - x.Begin)) == 0;
  }
  // A plain and a packed set are compared block by block, so the form never decides equality.
  TIntSetCursor x(a), y(b);
  for (;;) {
    const bool more = x.Next();
    if (more != y.Next())
      return false;
    if (!more)
      return true;
    if (x.Node != y.Node || x.Bits[0] != y.Bits[0] || x.Bits[1] != y.Bits[1] || x.Bits[2] != y.Bits[2] ||
        x.Bits[3] != y.Bits[3])
      return false;
  }
}

size_t TIntSet::Hash() const
{
  // Only the block count and each block's node and words, in ascending order, are mixed, so both
  // forms of one set hash alike, as == requires.
  uint64_t h = 0x9e3779b97f4a7c15ull ^ uint64_t(BlockCount());
  auto mix = [&h](uint64_t v) {
    h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    h *= 0xff51afd7ed558ccdull;
  };
  ForEachBlock([&](int32_t ANode, const uint64_t *ABits) {
    mix(uint32_t(ANode));
    for (int k = 0; k < 4; ++k)
      mix(ABits[k]);
  });
  return size_t(h ^ (h >> 33));
}

bool TIntSet::Contains(int32_t i) const
{
  const int32_t node = NodeOf(i);
  // A packed set has no index: blocks are read in order until the node is reached or passed.
  if (IsPacked()) {
    TIntSetCursor cursor(*this);
    while (cursor.Next())
      if (cursor.Node >= node)
        return cursor.Node == node && (cursor.Bits[BitOf(i) >> 6] >> (BitOf(i) & 63) & 1);
    return false;
  }
  const std::span<const TIntSetBlock> blocks = PlainBlocks();
  const size_t pos = FindBlock(blocks, node);
  return pos < blocks.size() && blocks[pos].Node == node && blocks[pos].Has(BitOf(i));
}

int32_t TIntSet::Count() const
{
  int32_t count = 0;
  ForEachBlock([&](int32_t, const uint64_t *ABits) {
    for (int k = 0; k < 4; ++k)
      count += std::popcount(ABits[k]);
  });
  return count;
}

bool TIntSet::GetFirst(int32_t &i) const
{
  // A non-empty word always holds a non-empty block, so begin() is a member here.
  if (IsEmpty())
    return false;
  i = *begin();
  return true;
}

TIntArr TIntSet::ExportAsArray() const
{
  TIntArr result;
  // Count() walks the set once more so the vector allocates once; values come out ascending.
  result.reserve(size_t(Count()));
  for (int32_t v : *this)
    result.push_back(v);
  return result;
}

void TIntSet::FillFromZero(int32_t ACount)
{
  if (ACount <= 0)
    return;
  TIntSetBlocks fill;
  // ACount = 300 gives 2 blocks: block 0 full, block 1 with bits = 44, so its Bits[0] gets the low
  // 44 bits and the other words stay 0.
  const int32_t blocks = (ACount + 255) / 256;
  fill.Reserve(size_t(blocks));
  for (int32_t n = 0; n < blocks; ++n) {
    TIntSetBlock block;
    block.Node = n;
    const int32_t bits = std::min(256, ACount - n * 256);
    for (int k = 0; k < 4; ++k) {
      const int inWord = std::clamp(bits - k * 64, 0, 64);
      // 64 is handled apart because shifting a 64-bit word by 64 is undefined.
      block.Bits[k] = inWord == 64 ? ~uint64_t(0) : (uint64_t(1) << inWord) - 1;
    }
    fill.PushBack(block);
  }
  TIntSet full;
  fill.GiveTo(full);
  // Merged with Union, so members already present, inside or outside 0..ACount-1, remain.
  Union(full);
}

TIntSetEnumerator TIntSet::GetEnumerator() const
{
  return TIntSetEnumerator(*this);
}

TIntSet::const_iterator TIntSet::begin() const
{
  // Seek(256) starts past the last word, which makes it load the first block.
  return const_iterator(*this, false);
}

TIntSet::const_iterator TIntSet::end() const
{
  return const_iterator(*this, true);
}

void TIntSet::const_iterator::Seek(int AFrom)
{
  for (;;) {
    for (int k = AFrom >> 6; k < 4; ++k) {
      uint64_t word = FCursor.Bits[k];
      // Only the first word looked at is masked below AFrom; after a new block AFrom is 0 and the
      // mask keeps every bit.
      if (k == AFrom >> 6)
        word &= ~uint64_t(0) << (AFrom & 63);
      if (word) {
        FBit = k * 64 + std::countr_zero(word);
        return;
      }
    }
    if (!FCursor.Next()) {
      FEnd = true;
      FBit = 0;
      return;
    }
    AFrom = 0;
  }
}

TIntSetEnumerator::TIntSetEnumerator(const TIntSet &ASet) : FCursor(ASet)
{}

bool TIntSetEnumerator::MoveNext()
{
  for (;;) {
    // FWord starts at 4, so the first call loads the first block.
    while (FWord < 4 && FBits[FWord] == 0)
      ++FWord;
    if (FWord < 4) {
      FCurrent = FNode * 256 + FWord * 64 + std::countr_zero(FBits[FWord]);
      // FBits is a copy consumed a bit at a time: the lowest set bit is the member, and x &= x - 1
      // clears it.
      FBits[FWord] &= FBits[FWord] - 1;
      return true;
    }
    if (!FCursor.Next())
      return false;
    FNode = FCursor.Node;
    std::memcpy(FBits, FCursor.Bits, sizeof FBits);
    FWord = 0;
  }
}

