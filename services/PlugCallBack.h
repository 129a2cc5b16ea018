#pragma once

#include "sdk/BaxelPlugin.h"

#include <QString>

#include <cstddef>
#include <cstdint>

// Where the plug-in loader and the plug-ins' log command write.
class IPlugLog {
public:
  IPlugLog() = default;
  IPlugLog(const IPlugLog &) = delete;
  IPlugLog &operator=(const IPlugLog &) = delete;
  virtual ~IPlugLog() = default;

  // Starts a new time-stamped entry.
  virtual void AddTimeStamp() = 0;
  // Appends AStr to the last entry.
  virtual void AddLogString(const QString &AStr) = 0;
};

// The host side of the plug-in interface (commands in sdk/BaxelPlugin.h). Blocks come from the
// host's own list, so a block the host did not hand out is refused, never freed.
extern "C" std::uint32_t PluginHostCallback(void *AHost, std::uint32_t ACommand, std::int32_t ASize,
                                            void **AData);

// The size of a block handed out by the callback and not yet returned; -1 for any other address.
std::ptrdiff_t PlugHostBlockSize(const void *ABlock);
// Returns a block handed out by the callback; false (and nothing freed) for any other address.
bool PlugHostFree(void *ABlock);
// Blocks handed out and not yet returned.
int PlugHostBlockCount();

// Puts ALog in use for the callback's log command for its lifetime; without one the command is
// refused. The previous log comes back afterwards.
class TPlugLogScope {
public:
  explicit TPlugLogScope(IPlugLog *ALog);
  ~TPlugLogScope();
  TPlugLogScope(const TPlugLogScope &) = delete;
  TPlugLogScope &operator=(const TPlugLogScope &) = delete;

private:
  IPlugLog *FPrevious;
};
