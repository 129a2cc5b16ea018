/*
 * Adapts WriteFileAtomically to Qt strings, passing the name as UTF-8 and turning EFileWriteError
 * into its message text.
 */
#include "platform/SafeSave.h"

#include "platform/AtomicFile.h"

QString SaveFileAtomically(const QString &AFileName, const QByteArray &AData)
{
  try {
    WriteFileAtomically(AFileName.toStdString(), std::string_view(AData.constData(), size_t(AData.size())));
  } catch (const EFileWriteError &e) {
    return QString::fromStdString(e.what());
  }
  return {};
}
