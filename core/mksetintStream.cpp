// Sets of integers in streams and files: the INT1 format with its checksum, and the older one
// of whole 32-byte blocks, read back.
#include "core/mksetint.h"

#include "core/KXSafeSave.h"

#include <cstring>
#include <fstream>
#include <istream>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// The lowest and highest block keys an int32 value can have (value >> 8); stored keys outside this
// range are rejected when read.
constexpr int32_t MinNode = INT32_MIN / 256;
constexpr int32_t MaxNode = INT32_MAX / 256;

// Every read failure ends here: a short stream, a negative count, a bad key, an empty or unordered
// block, or a wrong checksum.
[[noreturn]] void CrcError()
{
  throw ESetOfInteger();
}

// A stream that yields fewer than size bytes is treated as corrupt rather than read as partial
// data.
void ReadExact(std::istream &stream, void *buffer, std::streamsize size)
{
  stream.read(static_cast<char *>(buffer), size);
  if (stream.gcount() != size)
    CrcError();
}

// Little-endian whatever the host's byte order: the bytes 01 02 00 00 give 513.
int32_t ReadInt32(std::istream &stream)
{
  uint8_t b[4];
  ReadExact(stream, b, 4);
  return int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
}

void WriteInt32(std::ostream &stream, int32_t value)
{
  const uint32_t u = uint32_t(value);
  const char b[4] = {char(u & 255), char(u >> 8 & 255), char(u >> 16 & 255), char(u >> 24 & 255)};
  stream.write(b, 4);
}

} // namespace

// INT1 layout: the magic, the block count, then for each block its key, a mask of its non-zero
// bytes and those bytes in order, and finally the 32-bit sum of all stored bytes.
void TIntSet::SaveToStream(std::ostream &stream) const
{
  stream.write("INT1", 4);
  WriteInt32(stream, BlockCount());
  uint32_t checksum = 0;
  std::string record;
  TIntSetCursor cursor(*this);
  while (cursor.Next()) {
    TIntSetBlock block;
    block.Node = cursor.Node;
    std::memcpy(block.Bits, cursor.Bits, sizeof block.Bits);
    record.clear();
    uint32_t byteMask = 0;
    for (int k = 0; k < 32; ++k) {
      const uint8_t b = block.Byte(k);
      if (b) {
        // Bit k marks byte k as stored; zero bytes take no room. A block holding only byte 3 =
        // 0x10 writes mask 8 and one byte.
        byteMask |= uint32_t(1) << k;
        record.push_back(char(b));
        checksum += b;
      }
    }
    WriteInt32(stream, block.Node);
    WriteInt32(stream, int32_t(byteMask));
    stream.write(record.data(), std::streamsize(record.size()));
  }
  WriteInt32(stream, int32_t(checksum));
}

void TIntSet::LoadFromStream(std::istream &stream)
{
  Clear();
  std::vector<TIntSetBlock> blocks;
  try {
    char magic[4];
    ReadExact(stream, magic, 4);
    const bool int1 = std::memcmp(magic, "INT1", 4) == 0;
    int32_t count;
    if (int1) {
      count = ReadInt32(stream);
    } else {
      uint8_t *b = reinterpret_cast<uint8_t *>(magic);
      count = int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
    }
    // A negative count is corrupt.
    if (count < 0)
      CrcError();
    // Blocks are appended as they arrive: a huge count in a short stream allocates nothing.
    uint32_t checksum = 0;
    for (int32_t k = 0; k < count; ++k) {
      TIntSetBlock block;
      block.Node = ReadInt32(stream);
      if (int1) {
        const uint32_t byteMask = uint32_t(ReadInt32(stream));
        for (int i = 0; i < 32; ++i) {
          if (byteMask & (uint32_t(1) << i)) {
            uint8_t b;
            ReadExact(stream, &b, 1);
            checksum += b;
            block.SetByte(i, b);
          }
        }
      } else {
        uint8_t bytes[32];
        ReadExact(stream, bytes, 32);
        for (int i = 0; i < 32; ++i)
          block.SetByte(i, bytes[i]);
      }
      // Keys must ascend and stay in range; no stored block may be empty.
      if (block.Node < MinNode || block.Node > MaxNode || block.Empty() ||
          (!blocks.empty() && blocks.back().Node >= block.Node))
        CrcError();
      blocks.push_back(block);
    }
    if (int1 && uint32_t(ReadInt32(stream)) != checksum)
      CrcError();
  } catch (...) {
    // On any failure the set is left empty and the exception is passed on.
    Clear();
    throw;
  }
  *this = Plain(blocks);
}

void TIntSet::SaveToFile(const std::string &FileName) const
{
  SaveFileAtomically(FileName, [this](std::ostream &AOut) { SaveToStream(AOut); });
}

void TIntSet::LoadFromFile(const std::string &FileName)
{
  std::ifstream in(FileName, std::ios::binary);
  // An unopenable file empties the set and raises an error that names the file.
  if (!in) {
    Clear();
    throw std::runtime_error("Cannot open file \"" + FileName + "\"");
  }
  LoadFromStream(in);
}
