// A plug-in in C++ that relies on the public header alone for its exports: built with hidden
// visibility and without an extern "C" of its own.
#include "sdk/BaxelPlugin.h"

#include <cstring>
#include <string_view>

namespace {

TPluginHostCallback Host = nullptr;

} // namespace

intptr_t PluginSystemInit(TPluginHostCallback AHost)
{
  Host = AHost;
  return 1;
}

const char *PluginSystemGetDescription()
{
  constexpr std::string_view text = R"({"Caption":"Cpp","GUID":"{22222222-3333-4444-5555-666666666666}"})";
  void *block = nullptr;
  if (Host(nullptr, BAXEL_HOST_GETMEM, int32_t(text.size() + 1), &block) != 0)
    return nullptr;
  std::memcpy(block, text.data(), text.size());
  static_cast<char *>(block)[text.size()] = 0;
  return static_cast<const char *>(block);
}

void PluginSystemDone() {}
