#include "core/mksetint.h"

#include "core/KXBlockStore.h"
#include "core/mksetintPacked.h"

#include <algorithm>
#include <bit>
#include <cstring>

using namespace IntSetPacked;

ESetOfInteger::ESetOfInteger() : std::runtime_error("CRC error")
{}

void TIntSetBlock::SetByte(int k, uint8_t value)
{
  uint64_t &word = Bits[k >> 3];
  const int shift = (k & 7) * 8;
  word = (word & ~(uint64_t(0xff) << shift)) | uint64_t(value) << shift;
}

TIntSet::TIntSet(std::initializer_list<int32_t> AValues)
{
  for (int32_t v : AValues)
    Include(v);
}

TIntSet::TIntSet(const TIntSet &ASet) : FBlocks(ASet.FBlocks)
{
  if (ASet.FPacked) {
    const size_t size = PackedSize(ASet.FPacked.get());
    std::memcpy(StartPacked(FPacked, size, nullptr), ASet.FPacked.get() + SizeBytes, size - SizeBytes);
  }
}

TIntSet &TIntSet::operator=(const TIntSet &ASet)
{
  if (this != &ASet)
    *this = TIntSet(ASet);
  return *this;
}

TIntSet TIntSet::FromSorted(std::span<const int32_t> AValues, TKXBlockStore *AStore)
{
  for (size_t i = 1; i < AValues.size(); ++i)
    if (AValues[i - 1] >= AValues[i]) {
      TIntSet result;
      result.Include(AValues);
      return Pack(result.FBlocks, AStore);
    }
  TIntSetAscending out(AValues.size());
  out.AddAll([&](auto &&AAdd) {
    for (int32_t v : AValues)
      AAdd(v);
  });
  return out.Finish(AStore);
}

namespace {

// Small buffers of TIntSetAscending stay with the thread.
constexpr size_t KeptBytes = size_t(1) << 16;
struct TAscendingBuffer {
  std::vector<uint8_t> Bytes;
  bool Taken = false;
};
thread_local TAscendingBuffer AscendingBuffer;

// Largest bytes of a block: a key of five bytes, a tag and a byte a member.
constexpr size_t BlockRoom = 6 + 256;

} // namespace

TIntSetAscending::TIntSetAscending(size_t AMost)
{
  // Room for the byte count and AMost values in blocks of their own.
  const size_t most = SizeBytes + 6 * std::max<size_t>(AMost, 1);
  if (!AscendingBuffer.Taken && most <= KeptBytes) {
    AscendingBuffer.Taken = FShared = true;
    if (AscendingBuffer.Bytes.size() < std::max(most, SizeBytes + BlockRoom))
      AscendingBuffer.Bytes.resize(std::max(most, SizeBytes + BlockRoom));
    FStart = AscendingBuffer.Bytes.data();
    FEnd = FStart + AscendingBuffer.Bytes.size();
  } else {
    const size_t size = std::max(most, SizeBytes + BlockRoom);
    FOwn = std::make_unique_for_overwrite<uint8_t[]>(size);
    FStart = FOwn.get();
    FEnd = FStart + size;
  }
  FOut = FStart + SizeBytes;
}

TIntSetAscending::~TIntSetAscending()
{
  if (FShared)
    AscendingBuffer.Taken = false;
}

void TIntSetAscending::CloseBlock()
{
  const int count = int(FOut - FTag - 1);
  if (count < ListLimit) {
    *FTag = uint8_t(count - 1);
    return;
  }
  // The low bytes ascend: each word is gathered in a register.
  uint64_t bits[4];
  const uint8_t *at = FTag + 1;
  for (int w = 0; w < 4; ++w) {
    uint64_t word = 0;
    for (; at != FOut && *at >> 6 == w; ++at)
      word |= uint64_t(1) << (*at & 63);
    bits[w] = word;
  }
  *FTag = MaskTag;
  std::memcpy(FTag + 1, bits, sizeof bits);
  FOut = FTag + 1 + sizeof bits;
}

void TIntSetAscending::NewBlock(int32_t ANode)
{
  if (FTag)
    CloseBlock();
  if (size_t(FEnd - FOut) < BlockRoom) {
    // More values than told: a larger buffer of the builder's own.
    const size_t used = size_t(FOut - FStart), size = 2 * size_t(FEnd - FStart);
    auto grown = std::make_unique_for_overwrite<uint8_t[]>(size);
    std::memcpy(grown.get(), FStart, used);
    if (FShared)
      AscendingBuffer.Taken = FShared = false;
    FOwn = std::move(grown);
    FStart = FOwn.get();
    FEnd = FStart + size;
    FOut = FStart + used;
  }
  FOut = PutHeader(FOut, KeyCode(ANode, FNode, FBlocks == 0), 0);
  FTag = FOut - 1;
  FNode = ANode;
  ++FBlocks;
}

TIntSet TIntSetAscending::Finish(TKXBlockStore *AStore)
{
  TIntSet result;
  if (FBlocks == 0)
    return result;
  CloseBlock();
  FTag = nullptr;
  const size_t bytes = size_t(FOut - FStart);
  if (bytes > FBlocks * sizeof(TIntSetBlock)) {
    // Dense: the plain blocks are smaller.
    std::memcpy(StartPacked(result.FPacked, bytes, nullptr), FStart + SizeBytes, bytes - SizeBytes);
    result.Unpack();
    return result;
  }
  std::memcpy(StartPacked(result.FPacked, bytes, AStore), FStart + SizeBytes, bytes - SizeBytes);
  return result;
}

TIntSet TIntSet::FromBits(std::span<const uint64_t> AWords, TKXBlockStore *AStore)
{
  // One pass over the blocks of four words into a buffer of the largest packed size (a key of
  // five bytes, a tag and a mask a block), as FromSorted does.
  TIntSet result;
  const size_t nodes = (AWords.size() + 3) / 4;
  const size_t most = SizeBytes + 38 * nodes;
  thread_local std::vector<uint8_t> kept;
  std::vector<uint8_t> large;
  std::vector<uint8_t> &scratch = most <= (size_t(1) << 16) ? kept : large;
  if (scratch.size() < most)
    scratch.resize(most);
  uint8_t *const start = scratch.data();
  uint8_t *out = start + SizeBytes;
  size_t blocks = 0;
  int32_t prev = 0;
  for (size_t n = 0; n < nodes; ++n) {
    uint64_t bits[4] = {0, 0, 0, 0};
    std::memcpy(bits, AWords.data() + 4 * n, std::min<size_t>(4, AWords.size() - 4 * n) * sizeof(uint64_t));
    if ((bits[0] | bits[1] | bits[2] | bits[3]) == 0)
      continue;
    out = PutHeader(out, KeyCode(int32_t(n), prev, blocks == 0), 0);
    prev = int32_t(n);
    ++blocks;
    // Members listed until there are too many for a list.
    uint8_t *const tag = out - 1;
    int count = 0;
    for (int w = 0; w < 4 && count < ListLimit; ++w)
      for (uint64_t b = bits[w]; b && count < ListLimit; b &= b - 1, ++count)
        *out++ = uint8_t(w * 64 + std::countr_zero(b));
    if (count < ListLimit)
      *tag = uint8_t(count - 1);
    else {
      *tag = MaskTag;
      std::memcpy(tag + 1, bits, sizeof bits);
      out = tag + 1 + sizeof bits;
    }
  }
  if (blocks == 0)
    return result;
  const size_t bytes = size_t(out - start);
  if (bytes > blocks * sizeof(TIntSetBlock)) {
    // Dense: the plain blocks are smaller.
    result.FBlocks.reserve(blocks);
    for (size_t n = 0; n < nodes; ++n) {
      TIntSetBlock block;
      block.Node = int32_t(n);
      std::memcpy(block.Bits, AWords.data() + 4 * n,
                  std::min<size_t>(4, AWords.size() - 4 * n) * sizeof(uint64_t));
      if (!block.Empty())
        result.FBlocks.push_back(block);
    }
    return result;
  }
  std::memcpy(StartPacked(result.FPacked, bytes, AStore), start + SizeBytes, bytes - SizeBytes);
  return result;
}

TIntSet TIntSet::Pack(std::span<const TIntSetBlock> ABlocks, TKXBlockStore *AStore)
{
  TIntSet result;
  if (ABlocks.empty())
    return result;
  auto codeOf = [&](size_t k) { return KeyCode(ABlocks[k].Node, k > 0 ? ABlocks[k - 1].Node : 0, k == 0); };
  size_t bytes = SizeBytes;
  for (size_t k = 0; k < ABlocks.size(); ++k)
    bytes += PackedBlockBytes(codeOf(k), BlockMembers(ABlocks[k]));
  if (bytes > ABlocks.size() * sizeof(TIntSetBlock)) {
    result.FBlocks.assign(ABlocks.begin(), ABlocks.end());
    return result;
  }
  uint8_t *out = StartPacked(result.FPacked, bytes, AStore);
  for (size_t k = 0; k < ABlocks.size(); ++k) {
    const TIntSetBlock &block = ABlocks[k];
    const int count = BlockMembers(block);
    if (count < ListLimit) {
      out = PutHeader(out, codeOf(k), uint8_t(count - 1));
      for (int w = 0; w < 4; ++w)
        for (uint64_t bits = block.Bits[w]; bits; bits &= bits - 1)
          *out++ = uint8_t(w * 64 + std::countr_zero(bits));
    } else {
      out = PutHeader(out, codeOf(k), MaskTag);
      std::memcpy(out, block.Bits, sizeof block.Bits);
      out += sizeof block.Bits;
    }
  }
  return result;
}

void TIntSet::TPackedFree::operator()(uint8_t *APacked) const
{
  if (!(PackedWord(APacked) & InStore))
    delete[] APacked;
}

void TIntSet::Unpack()
{
  if (!FPacked)
    return;
  std::vector<TIntSetBlock> blocks;
  blocks.reserve(size_t(BlockCount()));
  TIntSetCursor cursor(*this);
  while (cursor.Next()) {
    TIntSetBlock &block = blocks.emplace_back();
    block.Node = cursor.Node;
    std::memcpy(block.Bits, cursor.Bits, sizeof block.Bits);
  }
  FPacked.reset();
  FBlocks.swap(blocks);
}

TIntSetCursor::TIntSetCursor(const TIntSet &ASet)
  : FBlock(ASet.FBlocks.data()), FLast(ASet.FBlocks.data() + ASet.FBlocks.size())
{
  if (ASet.FPacked) {
    FPos = ASet.FPacked.get() + SizeBytes;
    FEnd = ASet.FPacked.get() + PackedSize(ASet.FPacked.get());
  }
}

bool TIntSetCursor::NextPacked()
{
  uint32_t code;
  FPos = GetCode(FPos, code);
  Node = NodeOfCode(code, Node, FFirst);
  FFirst = false;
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
  if (!FPacked)
    return int32_t(FBlocks.size());
  int32_t count = 0;
  const uint8_t *end = FPacked.get() + PackedSize(FPacked.get());
  for (const uint8_t *pos = FPacked.get() + SizeBytes; pos != end; ++count) {
    uint32_t code;
    pos = GetCode(pos, code);
    const uint8_t tag = *pos++;
    pos += tag == MaskTag ? 32 : size_t(tag) + 1;
  }
  return count;
}

size_t TIntSet::HeapBytes() const
{
  return FBlocks.capacity() * sizeof(TIntSetBlock) + (FPacked ? PackedSize(FPacked.get()) : 0);
}

const std::vector<TIntSetBlock> &TIntSet::UnpackedBlocks(TIntSet &ACopy) const
{
  if (!FPacked)
    return FBlocks;
  ACopy = *this;
  ACopy.Unpack();
  return ACopy.FBlocks;
}

void TIntSet::Clear()
{
  std::vector<TIntSetBlock>().swap(FBlocks);
  FPacked.reset();
}

void TIntSet::Trim()
{
  if (FBlocks.capacity() - FBlocks.size() > FBlocks.size() / 4 + 1)
    FBlocks.shrink_to_fit();
}

size_t TIntSet::FindBlock(int32_t node) const
{
  if (FBlocks.empty())
    return 0;
  size_t lo = 0, hi = FBlocks.size() - 1;
  if (FBlocks[lo].Node >= node)
    return lo;
  if (FBlocks[hi].Node == node)
    return hi;
  if (FBlocks[hi].Node < node)
    return hi + 1;
  // Invariant: FBlocks[lo].Node < node < FBlocks[hi].Node.
  while (hi - lo > 1) {
    const size_t mid = lo + (hi - lo) / 2;
    if (FBlocks[mid].Node < node)
      lo = mid;
    else
      hi = mid;
  }
  return hi;
}

void TIntSet::Include(int32_t i)
{
  Unpack();
  const int32_t node = NodeOf(i);
  const int bit = BitOf(i);
  const size_t pos = FindBlock(node);
  if (pos < FBlocks.size() && FBlocks[pos].Node == node) {
    FBlocks[pos].Bits[bit >> 6] |= uint64_t(1) << (bit & 63);
    return;
  }
  TIntSetBlock block;
  block.Node = node;
  block.Bits[bit >> 6] = uint64_t(1) << (bit & 63);
  if (FBlocks.size() == FBlocks.capacity())
    FBlocks.reserve(FBlocks.size() + std::max<size_t>(1, std::min<size_t>(FBlocks.size(), 32)));
  FBlocks.insert(FBlocks.begin() + long(pos), block);
}

void TIntSet::Exclude(int32_t i)
{
  Unpack();
  const int32_t node = NodeOf(i);
  const size_t pos = FindBlock(node);
  if (pos >= FBlocks.size() || FBlocks[pos].Node != node)
    return;
  const int bit = BitOf(i);
  FBlocks[pos].Bits[bit >> 6] &= ~(uint64_t(1) << (bit & 63));
  if (FBlocks[pos].Empty()) {
    FBlocks.erase(FBlocks.begin() + long(pos));
    if (FBlocks.capacity() - FBlocks.size() >= 128)
      FBlocks.shrink_to_fit();
  }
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

void TIntSet::Intersection(const TIntSet &setint)
{
  Unpack();
  TIntSet copy;
  const auto &other = setint.UnpackedBlocks(copy);
  size_t w = 0, j = 0;
  for (size_t i = 0; i < FBlocks.size(); ++i) {
    const int32_t node = FBlocks[i].Node;
    while (j < other.size() && other[j].Node < node)
      ++j;
    if (j == other.size())
      break;
    if (other[j].Node != node)
      continue;
    TIntSetBlock block;
    block.Node = node;
    for (int k = 0; k < 4; ++k)
      block.Bits[k] = FBlocks[i].Bits[k] & other[j].Bits[k];
    if (!block.Empty())
      FBlocks[w++] = block;
  }
  FBlocks.resize(w);
  Trim();
}

void TIntSet::Difference(const TIntSet &setint)
{
  Unpack();
  TIntSet copy;
  const auto &other = setint.UnpackedBlocks(copy);
  size_t w = 0, j = 0;
  for (size_t i = 0; i < FBlocks.size(); ++i) {
    TIntSetBlock block = FBlocks[i];
    while (j < other.size() && other[j].Node < block.Node)
      ++j;
    if (j < other.size() && other[j].Node == block.Node) {
      for (int k = 0; k < 4; ++k)
        block.Bits[k] &= ~other[j].Bits[k];
      if (block.Empty())
        continue;
    }
    FBlocks[w++] = block;
  }
  FBlocks.resize(w);
  Trim();
}

void TIntSet::Union(const TIntSet &setint)
{
  Unpack();
  TIntSet copy;
  const auto &a = FBlocks;
  const auto &b = setint.UnpackedBlocks(copy);
  if (b.empty())
    return;
  if (a.empty()) {
    FBlocks = b;
    return;
  }
  // Count first so the result gets exactly the storage it needs.
  size_t count = 0;
  for (size_t i = 0, j = 0; i < a.size() || j < b.size(); ++count) {
    if (j == b.size() || (i < a.size() && a[i].Node < b[j].Node))
      ++i;
    else if (i == a.size() || b[j].Node < a[i].Node)
      ++j;
    else
      ++i, ++j;
  }
  if (count == a.size()) { // no new block: merge masks in place
    for (size_t i = 0, j = 0; j < b.size(); ++i) {
      if (a[i].Node == b[j].Node) {
        for (int k = 0; k < 4; ++k)
          FBlocks[i].Bits[k] |= b[j].Bits[k];
        ++j;
      }
    }
    return;
  }
  std::vector<TIntSetBlock> merged;
  merged.reserve(count);
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (a[i].Node < b[j].Node)
      merged.push_back(a[i++]);
    else if (b[j].Node < a[i].Node)
      merged.push_back(b[j++]);
    else {
      TIntSetBlock block = a[i++];
      for (int k = 0; k < 4; ++k)
        block.Bits[k] |= b[j].Bits[k];
      ++j;
      merged.push_back(block);
    }
  }
  merged.insert(merged.end(), a.begin() + long(i), a.end());
  merged.insert(merged.end(), b.begin() + long(j), b.end());
  FBlocks.swap(merged);
}

bool TIntSet::Subset(const TIntSet &setint) const
{
  if (!FPacked && !setint.FPacked && FBlocks.size() > setint.FBlocks.size())
    return false;
  TIntSetCursor mine(*this), other(setint);
  bool more = true;
  while (mine.Next()) {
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
  if (!a.FPacked && !b.FPacked && a.FBlocks.size() != b.FBlocks.size())
    return false;
  if (a.FPacked && b.FPacked) {
    // Both forms follow from the members alone.
    const size_t size = PackedSize(a.FPacked.get());
    return size == PackedSize(b.FPacked.get()) &&
           std::memcmp(a.FPacked.get() + SizeBytes, b.FPacked.get() + SizeBytes, size - SizeBytes) == 0;
  }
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
  if (FPacked) {
    TIntSetCursor cursor(*this);
    while (cursor.Next())
      if (cursor.Node >= node)
        return cursor.Node == node && (cursor.Bits[BitOf(i) >> 6] >> (BitOf(i) & 63) & 1);
    return false;
  }
  const size_t pos = FindBlock(node);
  return pos < FBlocks.size() && FBlocks[pos].Node == node && FBlocks[pos].Has(BitOf(i));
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
  if (IsEmpty())
    return false;
  i = *begin();
  return true;
}

TIntArr TIntSet::ExportAsArray() const
{
  TIntArr result;
  result.reserve(size_t(Count()));
  for (int32_t v : *this)
    result.push_back(v);
  return result;
}

void TIntSet::FillFromZero(int32_t ACount)
{
  if (ACount <= 0)
    return;
  TIntSet full;
  const int32_t blocks = (ACount + 255) / 256;
  full.FBlocks.resize(size_t(blocks));
  for (int32_t n = 0; n < blocks; ++n) {
    TIntSetBlock &block = full.FBlocks[size_t(n)];
    block.Node = n;
    const int32_t bits = std::min(256, ACount - n * 256);
    for (int k = 0; k < 4; ++k) {
      const int inWord = std::clamp(bits - k * 64, 0, 64);
      block.Bits[k] = inWord == 64 ? ~uint64_t(0) : (uint64_t(1) << inWord) - 1;
    }
  }
  Union(full);
}

TIntSetEnumerator TIntSet::GetEnumerator() const
{
  return TIntSetEnumerator(*this);
}

TIntSet::const_iterator TIntSet::begin() const
{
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
    while (FWord < 4 && FBits[FWord] == 0)
      ++FWord;
    if (FWord < 4) {
      FCurrent = FNode * 256 + FWord * 64 + std::countr_zero(FBits[FWord]);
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

