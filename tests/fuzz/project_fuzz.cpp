// The IDE's project file reader on any bytes: it refuses or yields a project, and a project it
// yields is written and read back unchanged.
#include "scripting/ide/UDwsIdeConfig.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  if (qint64(size) > MaxProjectFileBytes)
    return 0;
  const QByteArray text(reinterpret_cast<const char *>(data), qsizetype(size));
  TProjectConfig config;
  QString error;
  if (!ReadProjectConfig(text, config, error)) {
    if (error.isEmpty() || config != TProjectConfig{})
      std::abort();
    return 0;
  }
  TProjectConfig back;
  if (!ReadProjectConfig(WriteProjectConfig(config), back, error) || back != config)
    std::abort();
  return 0;
}
