// The script store's JSON import on any bytes: it adds a script or fails with its own error, and
// what it added exports and imports again.
#include "scripting/KXScriptBase.h"

#include <QBuffer>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  static QTemporaryDir dir;
  static TScriptBase store(dir.filePath("Scripts.db3"));
  QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
  QBuffer in(&bytes);
  in.open(QIODevice::ReadOnly);
  std::int64_t id = 0;
  try {
    id = store.NewScriptFromStream(in);
  } catch (const EScriptStoreError &) {
    return 0;
  }
  QByteArray json;
  QBuffer out(&json);
  out.open(QIODevice::WriteOnly);
  store.SaveScriptToStream(out, id);
  out.close();
  QBuffer back(&json);
  back.open(QIODevice::ReadOnly);
  try {
    store.LoadScriptFromStream(back, id);
  } catch (const EScriptStoreError &) {
    std::abort();
  }
  store.DeleteSQLScriptById(id);
  return 0;
}
