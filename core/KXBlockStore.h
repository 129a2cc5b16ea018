#pragma once

// Room for many small objects that all go at once: handed out in order from chunks that never
// move, and freed only with the store. What is made in it is destroyed by its owner first.
// Objects aligned to 8 bytes come from a chunk's start, bytes aligned to 2 from its end, so that
// neither pads the other.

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
      return AllocInNewChunk(ABytes, false);
    std::byte *out = FAt;
    FAt += ABytes;
    FLeft -= ABytes;
    return out;
  }
  // ABytes of room at an even address.
  void *AllocEven(size_t ABytes)
  {
    ABytes = (ABytes + 1) & ~size_t(1);
    if (ABytes > FLeft)
      return AllocInNewChunk(ABytes, true);
    FLeft -= ABytes;
    return FAt + FLeft;
  }
  // Bytes of the chunks taken.
  size_t Bytes() const { return FBytes; }

private:
  static constexpr size_t ChunkBytes = size_t(1) << 16;

  void *AllocInNewChunk(size_t ABytes, bool AAtEnd)
  {
    // A large request gets a chunk of its own; the current chunk keeps its room.
    if (ABytes > ChunkBytes / 8) {
      FChunks.push_back(std::make_unique_for_overwrite<std::byte[]>(ABytes));
      FBytes += ABytes;
      return FChunks.back().get();
    }
    FChunks.push_back(std::make_unique_for_overwrite<std::byte[]>(ChunkBytes));
    FBytes += ChunkBytes;
    FLeft = ChunkBytes - ABytes;
    if (AAtEnd) {
      FAt = FChunks.back().get();
      return FAt + FLeft;
    }
    FAt = FChunks.back().get() + ABytes;
    return FChunks.back().get();
  }

  std::vector<std::unique_ptr<std::byte[]>> FChunks;
  std::byte *FAt = nullptr;
  size_t FLeft = 0, FBytes = 0;
};
