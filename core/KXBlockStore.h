#pragma once

// Room for many small objects that all go at once: handed out in order from chunks that never
// move, and freed only with the store. What is made in it is destroyed by its owner first.

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

class TKXBlockStore {
public:
  TKXBlockStore() = default;
  // The room moves along; the store moved from is empty.
  TKXBlockStore(TKXBlockStore &&AOther) noexcept
    : FChunks(std::move(AOther.FChunks)), FAt(std::exchange(AOther.FAt, nullptr)),
      FLeft(std::exchange(AOther.FLeft, 0)), FBytes(std::exchange(AOther.FBytes, 0))
  {
    AOther.FChunks.clear();
  }
  TKXBlockStore &operator=(TKXBlockStore &&AOther) noexcept
  {
    if (this != &AOther) {
      FChunks = std::move(AOther.FChunks);
      AOther.FChunks.clear();
      FAt = std::exchange(AOther.FAt, nullptr);
      FLeft = std::exchange(AOther.FLeft, 0);
      FBytes = std::exchange(AOther.FBytes, 0);
    }
    return *this;
  }
  TKXBlockStore(const TKXBlockStore &) = delete;
  TKXBlockStore &operator=(const TKXBlockStore &) = delete;

  // ABytes of room, aligned to 8 bytes.
  void *Alloc(size_t ABytes)
  {
    ABytes = (ABytes + 7) & ~size_t(7);
    if (ABytes > FLeft)
      return AllocInNewChunk(ABytes);
    std::byte *out = FAt;
    FAt += ABytes;
    FLeft -= ABytes;
    return out;
  }
  // Bytes of the chunks taken.
  size_t Bytes() const { return FBytes; }

private:
  static constexpr size_t ChunkBytes = size_t(1) << 16;

  void *AllocInNewChunk(size_t ABytes)
  {
    // A large request gets a chunk of its own; the current chunk keeps its room.
    if (ABytes > ChunkBytes / 8) {
      FChunks.push_back(std::make_unique_for_overwrite<std::byte[]>(ABytes));
      FBytes += ABytes;
      return FChunks.back().get();
    }
    FChunks.push_back(std::make_unique_for_overwrite<std::byte[]>(ChunkBytes));
    FBytes += ChunkBytes;
    FAt = FChunks.back().get() + ABytes;
    FLeft = ChunkBytes - ABytes;
    return FChunks.back().get();
  }

  std::vector<std::unique_ptr<std::byte[]>> FChunks;
  std::byte *FAt = nullptr;
  size_t FLeft = 0, FBytes = 0;
};
