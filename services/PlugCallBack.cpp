/*
 * The host side of the plug-in callback: memory blocks that plug-ins get, grow and free, and a log
 * command. Every block the callback hands out is recorded with its size in one shared map, so
 * freeing, resizing and PlugHostBlockSize accept only recorded addresses. The log command writes
 * to the log put in use by the innermost live TPlugLogScope.
 */
#include "services/PlugCallBack.h"

#include <cstdlib>
#include <unordered_map>

namespace {

// The callback's result codes: zero for done, one for refused.
enum : std::uint32_t { Handled = 0, Refused = 1 };

std::unordered_map<void *, std::size_t> &Blocks()
{
  // Created on first use, so the map exists whenever any of these functions runs.
  static std::unordered_map<void *, std::size_t> blocks;
  return blocks;
}

IPlugLog *CurrentLog = nullptr;

std::uint32_t GetMem(std::int32_t ASize, void **AData)
{
  if (ASize < 0)
    return Refused;
  // A zero-size request yields a null pointer and records nothing.
  if (ASize == 0) {
    *AData = nullptr;
    return Handled;
  }
  void *block = std::malloc(size_t(ASize));
  if (!block)
    return Refused;
  // Recorded so that only this address can later be freed, resized or measured.
  Blocks().emplace(block, size_t(ASize));
  *AData = block;
  return Handled;
}

std::uint32_t ReallocMem(std::int32_t ASize, void **AData)
{
  if (ASize < 0)
    return Refused;
  // A null pointer makes the call a fresh allocation, as with realloc.
  if (!*AData)
    return GetMem(ASize, AData);
  auto it = Blocks().find(*AData);
  // An unknown address is refused and left untouched.
  if (it == Blocks().end())
    return Refused;
  // Size zero frees the block and clears the caller's pointer.
  if (ASize == 0) {
    std::free(it->first);
    Blocks().erase(it);
    *AData = nullptr;
    return Handled;
  }
  void *moved = std::realloc(it->first, size_t(ASize));
  // On failure the old block and its record stay valid.
  if (!moved)
    return Refused;
  // The block may have moved: a 16-byte block grown to 32 is recorded anew under its new address.
  Blocks().erase(it);
  Blocks().emplace(moved, size_t(ASize));
  *AData = moved;
  return Handled;
}

std::uint32_t Log(void **AData)
{
  if (!CurrentLog || !*AData)
    return Refused;
  const char *text = static_cast<const char *>(*AData);
  const std::ptrdiff_t size = PlugHostBlockSize(text);
  // A text in a host block is read no further than the block's end.
  CurrentLog->AddLogString(size >= 0 ? QString::fromUtf8(text, qstrnlen(text, size_t(size)))
                                     : QString::fromUtf8(text));
  return Handled;
}

} // namespace

extern "C" std::uint32_t PluginHostCallback(void *, std::uint32_t ACommand, std::int32_t ASize, void **AData)
{
  // Commands outside the SDK's range and a null AData are refused before the switch.
  if (ACommand < BAXEL_HOST_GETMEM || ACommand > BAXEL_HOST_LOG || !AData)
    return Refused;
  switch (ACommand) {
  case BAXEL_HOST_GETMEM: return GetMem(ASize, AData);
  case BAXEL_HOST_FREEMEM:
    if (!*AData)
      return Handled;
    return PlugHostFree(*AData) ? Handled : Refused;
  case BAXEL_HOST_REALLOCMEM: return ReallocMem(ASize, AData);
  case BAXEL_HOST_RESERVED: *AData = nullptr; return Handled;
  case BAXEL_HOST_LOG: return Log(AData);
  default: return Handled;
  }
}

std::ptrdiff_t PlugHostBlockSize(const void *ABlock)
{
  auto it = Blocks().find(const_cast<void *>(ABlock));
  return it == Blocks().end() ? -1 : std::ptrdiff_t(it->second);
}

bool PlugHostFree(void *ABlock)
{
  auto it = Blocks().find(ABlock);
  if (it == Blocks().end())
    return false;
  std::free(it->first);
  Blocks().erase(it);
  return true;
}

int PlugHostBlockCount()
{
  return int(Blocks().size());
}

TPlugLogScope::TPlugLogScope(IPlugLog *ALog) : FPrevious(CurrentLog)
{
  CurrentLog = ALog;
}

TPlugLogScope::~TPlugLogScope()
{
  CurrentLog = FPrevious;
}
