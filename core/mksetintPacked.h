#pragma once

// The packed form of a TIntSet, shared by the set's builders and readers.

#include "core/KXBlockStore.h"
#include "core/mksetint.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace IntSetPacked {

inline int32_t NodeOf(int32_t v)
{
  return v >> 8;
} // arithmetic shift: floor(v / 256)
inline int BitOf(int32_t v)
{
  return int(uint32_t(v) & 255u);
}

// Packed form: a byte count, then per block its key, a tag, and its members' low bytes (tag =
// count - 1) or its 32-byte mask (MaskTag). A list is used while it is shorter than the mask.
// Keys take seven bits a byte: the first as a zigzag number, each next as its distance from the
// one before less one, so that the blocks of a spread set cost a byte of key each, not four.
constexpr size_t SizeBytes = sizeof(uint32_t);
constexpr int ListLimit = 32;
constexpr uint8_t MaskTag = 255;

// The byte count's top bit: the bytes lie in a store.
constexpr uint32_t InStore = uint32_t(1) << 31;

inline uint32_t PackedWord(const uint8_t *APacked)
{
  uint32_t size;
  std::memcpy(&size, APacked, SizeBytes);
  return size;
}

inline size_t PackedSize(const uint8_t *APacked)
{
  return PackedWord(APacked) & ~InStore;
}

// Makes APacked ABytes long (in AStore when given) with its byte count written; where the
// first block goes.
template <class TPacked>
inline uint8_t *StartPacked(TPacked &APacked, size_t ABytes, TKXBlockStore *AStore)
{
  uint32_t size = uint32_t(ABytes);
  if (AStore) {
    APacked.reset(static_cast<uint8_t *>(AStore->Alloc(ABytes)));
    size |= InStore;
  } else
    APacked.reset(new uint8_t[ABytes]);
  std::memcpy(APacked.get(), &size, SizeBytes);
  return APacked.get() + SizeBytes;
}

// The key of block ANode after block APrev (AFirst: none before).
inline uint32_t KeyCode(int32_t ANode, int32_t APrev, bool AFirst)
{
  return AFirst ? uint32_t(ANode) << 1 ^ uint32_t(ANode >> 31) : uint32_t(ANode - APrev - 1);
}

inline int32_t NodeOfCode(uint32_t ACode, int32_t APrev, bool AFirst)
{
  return AFirst ? int32_t(ACode >> 1) ^ -int32_t(ACode & 1) : APrev + 1 + int32_t(ACode);
}

inline size_t CodeBytes(uint32_t ACode)
{
  return ACode < (1u << 7) ? 1 : ACode < (1u << 14) ? 2 : ACode < (1u << 21) ? 3 : 4;
}

inline const uint8_t *GetCode(const uint8_t *AIn, uint32_t &ACode)
{
  ACode = 0;
  for (int shift = 0;; shift += 7) {
    const uint8_t b = *AIn++;
    ACode |= uint32_t(b & 127) << shift;
    if (b < 128)
      return AIn;
  }
}

// Bytes of a block of ACount members whose key is ACode.
inline size_t PackedBlockBytes(uint32_t ACode, int ACount)
{
  return CodeBytes(ACode) + 1 + (ACount < ListLimit ? size_t(ACount) : 32);
}

inline uint8_t *PutHeader(uint8_t *AOut, uint32_t ACode, uint8_t ATag)
{
  for (; ACode >= 128; ACode >>= 7)
    *AOut++ = uint8_t(ACode | 128);
  *AOut++ = uint8_t(ACode);
  *AOut++ = ATag;
  return AOut;
}

inline int BlockMembers(const TIntSetBlock &ABlock)
{
  return std::popcount(ABlock.Bits[0]) + std::popcount(ABlock.Bits[1]) + std::popcount(ABlock.Bits[2]) +
         std::popcount(ABlock.Bits[3]);
}

} // namespace IntSetPacked
