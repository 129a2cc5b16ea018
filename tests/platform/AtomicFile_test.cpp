/*
 * Tests TAtomicFile and the atomic-save helpers, using a fixture that gives each test a fresh
 * temporary folder and helpers to build paths in it, list its names, and write or read whole
 * files. The tests check four things. A failed or uncommitted save keeps the old target and leaves
 * no extra file. Stale temporary files of the same target are removed unless a running save holds
 * a lock on them. Targets that cannot be replaced are refused.
 */
#include "platform/AtomicFile.h"
#include "platform/SafeSave.h"

#include "common/FileSizeLimit.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class AtomicFile : public testing::Test {
protected:
  // Every path lives in the temporary folder, and Target is always data.txt there, so Files() can
  // compare the whole folder against a small set of expected names.
  fs::path Path(const std::string &AName) const { return fs::path(FDir.path().toStdString()) / AName; }
  std::string Target() const { return Path("data.txt").string(); }
  std::set<std::string> Files() const
  {
    std::set<std::string> names;
    // directory_iterator also yields dot-names, so the hidden temporary files written beside the
    // target show up in the set.
    for (const auto &entry : fs::directory_iterator(FDir.path().toStdString()))
      names.insert(entry.path().filename().string());
    return names;
  }
  static void Put(const fs::path &APath, const std::string &AText) { std::ofstream(APath) << AText; }
  static std::string Read(const fs::path &APath)
  {
    std::ifstream in(APath);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  QTemporaryDir FDir;
};

TEST_F(AtomicFile, AFullDiskKeepsTheOldFileAndLeavesNoTemporaryFile)
{
  Put(Target(), "old");
  // 100000 bytes is far above the 4096-byte limit set below, so both writers must fail: "at once"
  // in one call, and "in pieces" once its 1000-byte writes pass 4096.
  const std::string big(100000, 'x');
  const struct {
    const char *Name;
    std::function<void()> Save;
  } writers[] = {
      {"at once", [&] { WriteFileAtomically(Target(), big); }},
      {"in pieces",
       [&] {
         TAtomicFile file(Target());
         for (int i = 0; i < 100; ++i)
           file.Write(std::string_view(big).substr(0, 1000));
         file.Commit();
       }},
  };
  for (const auto &w : writers) {
    SCOPED_TRACE(w.Name);
    try {
      // The limit is declared inside the try block, so it is gone before the checks below read and
      // list the folder.
      TFileSizeLimit limit(4096);
      w.Save();
      // Reaching this line means the save did not throw.
      ADD_FAILURE() << "saved";
    } catch (const EFileWriteError &e) {
      EXPECT_EQ(e.Reason, "File too large");
      EXPECT_EQ(e.FileName, Target());
      EXPECT_EQ(std::string(e.what()), "Cannot write file \"" + Target() + "\". File too large");
    }
    EXPECT_EQ(Read(Target()), "old");
    EXPECT_EQ(Files(), std::set<std::string>{"data.txt"});
  }
  // SaveFileAtomically reports the same failure as a returned message instead of an exception;
  // 5000 bytes exceed the 4096-byte limit.
  TFileSizeLimit limit(4096);
  EXPECT_EQ(SaveFileAtomically(QString::fromStdString(Target()), QByteArray(5000, 'y')),
            QString::fromStdString("Cannot write file \"" + Target() + "\". File too large"));
  EXPECT_EQ(Read(Target()), "old");
}

TEST_F(AtomicFile, UncommittedFileIsDropped)
{
  Put(Target(), "old");
  {
    // While the file is open, its content sits in a second file beside the target; leaving the
    // scope without Commit must delete that file and keep the target.
    TAtomicFile file(Target());
    file.Write("new");
    EXPECT_EQ(Files().size(), 2u) << "the new content is beside the target";
  }
  EXPECT_EQ(Read(Target()), "old");
  EXPECT_EQ(Files(), std::set<std::string>{"data.txt"});
  // A second file on the same target shows that Commit replaces the content and leaves no
  // temporary file behind.
  TAtomicFile file(Target());
  file.Write("new");
  file.Commit();
  EXPECT_EQ(Read(Target()), "new");
  EXPECT_EQ(Files(), std::set<std::string>{"data.txt"});
}

TEST_F(AtomicFile, LeftoversOfTheSameTargetGoAtTheNextSave)
{
  // Left by killed saves of data.txt, and files that only look alike or belong to others.
  const std::set<std::string> others = {".other.txt.123.tmp", ".data.txt.12a.tmp", ".data.txt..tmp",
                                        "data.txt.5.tmp", ".data.txt.77.tmp.bak"};
  // These names differ from a real leftover by another target, a non-digit or empty number, a
  // missing leading dot, or an extra suffix, so the save must not touch them.
  for (const std::string &name : others)
    Put(Path(name), "keep");
  Put(Path(".data.txt.123.tmp"), std::string(10000, 'k'));
  Put(Path(".data.txt.9876543.tmp"), "killed");
  // One a running save still holds.
  const fs::path held = Path(".data.txt.555.tmp");
  Put(held, "running");
  // An exclusive flock on the .555 file stands for a save still running; WriteFileAtomically must
  // leave that file in place.
  const int fd = ::open(held.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::flock(fd, LOCK_EX), 0);

  // The lock is released only after the save, so it is held for the whole cleanup.
  WriteFileAtomically(Target(), "saved");
  ::close(fd);
  std::set<std::string> expected = others;
  expected.insert({"data.txt", ".data.txt.555.tmp"});
  EXPECT_EQ(Files(), expected);
  EXPECT_EQ(Read(Target()), "saved");
}

TEST_F(AtomicFile, RefusesWhatItCannotReplace)
{
  // The folder is the first case: opening it as a target must fail.
  fs::create_directory(Path("folder"));
  const struct {
    const char *Name;
    std::string Path, Reason;
  } cases[] = {
      {"a folder", Path("folder").string(), "It is not a regular file"},
      {"a missing folder", Path("none/x.txt").string(), "No such file or directory"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    try {
      TAtomicFile file(c.Path);
      ADD_FAILURE() << "opened";
    } catch (const EFileWriteError &e) {
      EXPECT_EQ(e.Reason, c.Reason);
    }
  }
  // Neither failed open may leave a temporary file in the test folder.
  EXPECT_EQ(Files(), std::set<std::string>{"folder"});
}

// A real full disk, where one is at hand: BAXEL_SMALL_FS names a folder on a small file system
// (such as a 64 KB tmpfs) that the test may fill.
TEST(AtomicFileOnASmallFileSystem, KeepsTheOldFileWhenTheDiskIsFull)
{
  // The test runs only when BAXEL_SMALL_FS is set; otherwise it is skipped.
  const QByteArray folder = qgetenv("BAXEL_SMALL_FS");
  if (folder.isEmpty())
    GTEST_SKIP() << "BAXEL_SMALL_FS names no folder on a small file system";
  const fs::path target = fs::path(folder.toStdString()) / "list.txt";
  WriteFileAtomically(target.string(), "old\n");
  std::string big;
  // Lines are added until the text holds at least 1u << 20 = 1048576 bytes, more than the small
  // file system can hold.
  for (int i = 0; big.size() < (1u << 20); ++i)
    big += "line " + std::to_string(i) + "\n";
  try {
    WriteFileAtomically(target.string(), big);
    ADD_FAILURE() << "a megabyte fitted";
  } catch (const EFileWriteError &e) {
    EXPECT_EQ(e.Reason, "No space left on device");
  }
  std::ifstream in(target);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(text.str(), "old\n");
  // Only list.txt may remain: the failed save must remove its temporary file.
  for (const auto &entry : fs::directory_iterator(target.parent_path()))
    EXPECT_EQ(entry.path().filename(), "list.txt");
  // Removing the target leaves the small file system as the test found it for the next run.
  fs::remove(target);
}

} // namespace
