#include "platform/RegularFile.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Closes the descriptor on every exit.
class TFd {
public:
  explicit TFd(int AFd) : FFd(AFd) {}
  ~TFd()
  {
    if (FFd >= 0)
      ::close(FFd);
  }
  TFd(const TFd &) = delete;
  TFd &operator=(const TFd &) = delete;
  int Get() const { return FFd; }

private:
  int FFd;
};

QString SizeText(qint64 ABytes)
{
  if (ABytes >= (qint64(1) << 20) && ABytes % (qint64(1) << 20) == 0)
    return QStringLiteral("%1 MB").arg(ABytes >> 20);
  return QStringLiteral("%1 bytes").arg(ABytes);
}

} // namespace

TRegularFileRead ReadRegularFile(const QString &AFileName, qint64 AMaxBytes, QByteArray &AData, QString &AError)
{
  AData.clear();
  AError.clear();
  const auto fail = [&](TRegularFileRead AWhat, const QString &AReason) {
    AData.clear();
    AError = QStringLiteral("Cannot read file \"") + AFileName + QStringLiteral("\". ") + AReason;
    return AWhat;
  };
  const QByteArray path = QFile::encodeName(AFileName);
  if (path.isEmpty())
    return fail(TRegularFileRead::Missing, QStringLiteral("No file name"));
  // Non-blocking, so that opening a FIFO with no writer returns at once; the type is checked on
  // what was opened, not on a name that could change in between.
  const TFd fd(::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (fd.Get() < 0) {
    const int error = errno;
    return fail(error == ENOENT || error == ENOTDIR ? TRegularFileRead::Missing : TRegularFileRead::Failed,
                QString::fromLocal8Bit(std::strerror(error)));
  }
  struct stat info {};
  if (::fstat(fd.Get(), &info) != 0)
    return fail(TRegularFileRead::Failed, QString::fromLocal8Bit(std::strerror(errno)));
  if (!S_ISREG(info.st_mode))
    return fail(TRegularFileRead::NotRegular, QStringLiteral("It is not a regular file"));
  const QString tooLarge = QStringLiteral("It is larger than ") + SizeText(AMaxBytes);
  if (info.st_size > AMaxBytes)
    return fail(TRegularFileRead::TooLarge, tooLarge);
  // One byte more than the file holds shows that it grew while it was read; never more than one
  // byte past the limit is taken.
  AData.resize(qsizetype(info.st_size) + 1);
  qint64 done = 0;
  for (;;) {
    if (done == AData.size()) {
      if (done > AMaxBytes)
        return fail(TRegularFileRead::TooLarge, tooLarge);
      AData.resize(qsizetype(std::min<qint64>(AMaxBytes + 1, done * 2 + 4096)));
    }
    const ssize_t got = ::read(fd.Get(), AData.data() + done, size_t(AData.size() - done));
    if (got < 0) {
      if (errno == EINTR)
        continue;
      return fail(TRegularFileRead::Failed, QString::fromLocal8Bit(std::strerror(errno)));
    }
    if (got == 0)
      break;
    done += got;
  }
  if (done > AMaxBytes)
    return fail(TRegularFileRead::TooLarge, tooLarge);
  AData.truncate(qsizetype(done));
  return TRegularFileRead::Read;
}
