#include "core/mksetint.h"

#include "core/KXBlockStore.h"
#include "core/mksetintPacked.h"

#include <algorithm>
#include <bit>
#include <cstring>

// The builders of packed sets: from ascending values, from bit words and from plain blocks.

using namespace IntSetPacked;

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
  // Room for AMost values in blocks of their own.
  const size_t most = 6 * std::max<size_t>(AMost, 1);
  if (!AscendingBuffer.Taken && most <= KeptBytes) {
    AscendingBuffer.Taken = FShared = true;
    if (AscendingBuffer.Bytes.size() < std::max(most, BlockRoom))
      AscendingBuffer.Bytes.resize(std::max(most, BlockRoom));
    FStart = AscendingBuffer.Bytes.data();
    FEnd = FStart + AscendingBuffer.Bytes.size();
  } else {
    const size_t size = std::max(most, BlockRoom);
    FOwn = std::make_unique_for_overwrite<uint8_t[]>(size);
    FStart = FOwn.get();
    FEnd = FStart + size;
  }
  FOut = FStart;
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
  std::memcpy(StartPacked(result.FWord, bytes, AStore), FStart, bytes);
  return result;
}

TIntSet TIntSet::FromBits(std::span<const uint64_t> AWords, TKXBlockStore *AStore)
{
  // One pass over the blocks of four words into a buffer of the largest packed size (a key of
  // five bytes, a tag and a mask a block), as FromSorted does.
  TIntSet result;
  const size_t nodes = (AWords.size() + 3) / 4;
  const size_t most = 38 * nodes;
  thread_local std::vector<uint8_t> kept;
  std::vector<uint8_t> large;
  std::vector<uint8_t> &scratch = most <= (size_t(1) << 16) ? kept : large;
  if (scratch.size() < most)
    scratch.resize(most);
  uint8_t *const start = scratch.data();
  uint8_t *out = start;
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
  std::memcpy(StartPacked(result.FWord, bytes, AStore), start, bytes);
  return result;
}

TIntSet TIntSet::Pack(std::span<const TIntSetBlock> ABlocks, TKXBlockStore *AStore)
{
  TIntSet result;
  if (ABlocks.empty())
    return result;
  auto codeOf = [&](size_t k) { return KeyCode(ABlocks[k].Node, k > 0 ? ABlocks[k - 1].Node : 0, k == 0); };
  size_t bytes = 0;
  for (size_t k = 0; k < ABlocks.size(); ++k)
    bytes += PackedBlockBytes(codeOf(k), BlockMembers(ABlocks[k]));
  uint8_t *out = StartPacked(result.FWord, bytes, AStore);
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

TIntSet TIntSet::FromSorted(std::span<const int32_t> AValues, TKXBlockStore *AStore)
{
  for (size_t i = 1; i < AValues.size(); ++i)
    if (AValues[i - 1] >= AValues[i]) {
      TIntSet result;
      result.Include(AValues);
      return Pack(result.PlainBlocks(), AStore);
    }
  TIntSetAscending out(AValues.size());
  out.AddAll([&](auto &&AAdd) {
    for (int32_t v : AValues)
      AAdd(v);
  });
  return out.Finish(AStore);
}
