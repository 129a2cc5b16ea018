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

// Packed form: a header, then per block its key, a tag, and its members' low bytes (tag =
// count - 1) or its 32-byte mask (MaskTag). A list is used while it is shorter than the mask.
// Keys take seven bits a byte: the first as a zigzag number, each next as its distance from the
// one before less one, so that the blocks of a spread set cost a byte of key each, not four.
// The header, coded as a key is, holds twice the byte count of the blocks, plus one when the
// bytes lie in a store. The form lies at an even address; the set's word has its low bit set.
constexpr int ListLimit = 32;
constexpr uint8_t MaskTag = 255;
constexpr uintptr_t PackedTag = 1;

inline size_t CodeBytes(uint32_t ACode)
{
  return ACode < (1u << 7) ? 1 : ACode < (1u << 14) ? 2 : ACode < (1u << 21) ? 3 : ACode < (1u << 28) ? 4 : 5;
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

inline uint8_t *PutCode(uint8_t *AOut, uint32_t ACode)
{
  for (; ACode >= 128; ACode >>= 7)
    *AOut++ = uint8_t(ACode | 128);
  *AOut++ = uint8_t(ACode);
  return AOut;
}

// The blocks of a packed form, and whether a store holds it.
struct TPackedView {
  const uint8_t *Begin;
  const uint8_t *End;
  bool InStore;
};

inline TPackedView PackedOf(uintptr_t AWord)
{
  uint32_t code;
  const uint8_t *blocks = GetCode(reinterpret_cast<const uint8_t *>(AWord & ~PackedTag), code);
  return {blocks, blocks + (code >> 1), (code & 1) != 0};
}

// All bytes of a packed form, header included.
inline size_t PackedSize(uintptr_t AWord)
{
  const TPackedView view = PackedOf(AWord);
  return size_t(view.End - reinterpret_cast<const uint8_t *>(AWord & ~PackedTag));
}

// Room for a packed form whose blocks take ABlockBytes (in AStore when given), its header
// written; sets AWord and returns where the first block goes.
inline uint8_t *StartPacked(uintptr_t &AWord, size_t ABlockBytes, TKXBlockStore *AStore)
{
  const uint32_t code = uint32_t(ABlockBytes) << 1 | (AStore ? 1u : 0u);
  const size_t bytes = CodeBytes(code) + ABlockBytes;
  uint8_t *at = AStore ? static_cast<uint8_t *>(AStore->AllocEven(bytes)) : new uint8_t[bytes];
  AWord = reinterpret_cast<uintptr_t>(at) | PackedTag;
  return PutCode(at, code);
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

// Bytes of a block of ACount members whose key is ACode.
inline size_t PackedBlockBytes(uint32_t ACode, int ACount)
{
  return CodeBytes(ACode) + 1 + (ACount < ListLimit ? size_t(ACount) : 32);
}

inline uint8_t *PutHeader(uint8_t *AOut, uint32_t ACode, uint8_t ATag)
{
  AOut = PutCode(AOut, ACode);
  *AOut++ = ATag;
  return AOut;
}

inline int BlockMembers(const TIntSetBlock &ABlock)
{
  return std::popcount(ABlock.Bits[0]) + std::popcount(ABlock.Bits[1]) + std::popcount(ABlock.Bits[2]) +
         std::popcount(ABlock.Bits[3]);
}

inline size_t PlainBytes(size_t ARoom)
{
  return sizeof(TIntSetPlain) + ARoom * sizeof(TIntSetBlock);
}

} // namespace IntSetPacked
