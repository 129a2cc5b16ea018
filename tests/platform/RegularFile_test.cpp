/*
 * Tests ReadRegularFile with a 10-byte limit: the status it returns, the data it leaves, and the
 * error text, for plain files at and over the limit, a missing file, a FIFO and a device.
 */
#include "platform/RegularFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

TEST(RegularFile, ReadsPlainFilesUpToTheLimitOnly)
{
  QTemporaryDir dir;
  const QString path = dir.filePath("f");
  struct TCase {
    const char *Name;
    QByteArray Content;
    TRegularFileRead Expected;
  };
  const TCase cases[] = {
      {"empty", "", TRegularFileRead::Read},
      {"at the limit", QByteArray(10, 'a'), TRegularFileRead::Read},
      {"one byte over", QByteArray(11, 'a'), TRegularFileRead::TooLarge},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Name);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(c.Content);
    file.close();
    // data starts as "old", so the check below shows it is replaced on success and emptied on
    // failure.
    QByteArray data = "old";
    QString error;
    EXPECT_EQ(ReadRegularFile(path, 10, data, error), c.Expected);
    EXPECT_EQ(data, c.Expected == TRegularFileRead::Read ? c.Content : QByteArray());
    EXPECT_EQ(error.isEmpty(), c.Expected == TRegularFileRead::Read) << error.toStdString();
  }

  QByteArray data;
  QString error;
  // A missing file gives its own status and error text.
  EXPECT_EQ(ReadRegularFile(dir.filePath("none"), 10, data, error), TRegularFileRead::Missing);
  EXPECT_EQ(error, "Cannot read file \"" + dir.filePath("none") + "\". No such file or directory");
  // A FIFO without a writer would block a plain open.
  ASSERT_EQ(mkfifo(QFile::encodeName(dir.filePath("fifo")).constData(), 0600), 0);
  EXPECT_EQ(ReadRegularFile(dir.filePath("fifo"), 10, data, error), TRegularFileRead::NotRegular);
  EXPECT_EQ(error, "Cannot read file \"" + dir.filePath("fifo") + "\". It is not a regular file");
  // A character device is refused like the FIFO.
  EXPECT_EQ(ReadRegularFile("/dev/zero", 10, data, error), TRegularFileRead::NotRegular);
}
