#include "platform/SafeSave.h"

#include <QFileInfo>
#include <QSaveFile>

QString SaveFileAtomically(const QString &AFileName, const QByteArray &AData)
{
  const auto fail = [&](const QString &AReason) {
    return QStringLiteral("Cannot write file \"%1\". %2").arg(AFileName, AReason);
  };
  const QFileInfo info(AFileName);
  if (info.exists() && !info.isFile())
    return fail(QStringLiteral("It is not a regular file"));
  QSaveFile file(AFileName);
  // Unbuffered, so that a short write shows in write()'s count: a buffered QSaveFile commits a
  // file cut short by a failed flush as if it were whole.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
    return fail(file.errorString());
  // A short write is followed by another, which fails with the reason (disk full, too large).
  qint64 written = 0;
  for (qint64 n = 0; written < AData.size(); written += n)
    if ((n = file.write(AData.constData() + written, AData.size() - written)) <= 0)
      break;
  if (written != AData.size()) {
    const QString reason =
        file.error() == QFileDevice::NoError ? QStringLiteral("The disk may be full") : file.errorString();
    file.cancelWriting();
    return fail(reason);
  }
  if (!file.commit())
    return fail(file.errorString());
  return {};
}
