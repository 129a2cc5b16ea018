/*
 * Tests that saving, when a write fails part way, leaves the old file as it was. Each saver writes
 * under a TFileSizeLimit too small for its output; the error must name the file and the cause, the
 * old bytes must survive, and no other file may be left in the folder. SaveFileAtomically is also
 * checked writing through a symlink, keeping the target's permissions, and refusing a folder or a
 * path whose parent is missing.
 */
#include "core/KXSafeSave.h"

#include "core/KXBigFCA.h"
#include "core/KXContextFiles.h"
#include "KXBigFCA_support.h"
#include "common/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>

namespace fs = std::filesystem;

namespace {

std::string TempPath(const std::string &AName)
{
  // Test files go under the folder named by HOME.
  return std::string(std::getenv("HOME")) + "/" + AName;
}

std::vector<fs::path> FilesIn(const fs::path &AFolder)
{
  std::vector<fs::path> out;
  for (const auto &e : fs::directory_iterator(AFolder))
    out.push_back(e.path().filename());
  return out;
}

} // namespace

TEST(SafeSave, FailedWriteKeepsTheOldFileAndSaysWhy)
{
  TKXContext con;
  con.GenerateStdObjsAttrs(300, 300);
  // Row i sets every (1 + i%3)-th column, so the saved context is far over 4096 bytes.
  for (int32_t i = 0; i < 300; ++i)
    for (int32_t j = 0; j < 300; j += 1 + i % 3)
      con.SetElem(i, j, true);
  TKXLattice lat;
  lat.LoadAsContext(
      ContextFromRows({".XXXXXX", "X.XXXXX", "XX.XXXX", "XXX.XXX", "XXXX.XX", "XXXXX.X", "XXXXXX."}));
  lat.Generate();
  TIntSet set;
  // Every third number below 200000, so the saved set is well over the limit too.
  for (int32_t i = 0; i < 200000; i += 3)
    set.Include(i);

  const struct {
    const char *Name;
    std::function<void(const std::string &)> Save;
  } savers[] = {
      {"context", [&](const std::string &APath) { con.SaveToFile(APath); }},
      {"lattice", [&](const std::string &APath) { lat.SaveLatToXGMML(APath); }},
      {"integer set", [&](const std::string &APath) { set.SaveToFile(APath); }},
      {"bytes", [&](const std::string &APath) { WriteFileBytes(APath, std::string(100000, 'x')); }},
  };
  const fs::path folder = TempPath("safesave");
  fs::create_directories(folder);
  const std::string path = (folder / "out.dat").string();
  for (const auto &s : savers) {
    SCOPED_TRACE(s.Name);
    WriteFileBytes(path, "old content");
    try {
      // The limit lives only for the try block, so the save at the end of the loop runs without
      // it.
      TFileSizeLimit limit(4096);
      s.Save(path);
      ADD_FAILURE() << "saved";
    } catch (const std::runtime_error &e) {
      const std::string message = e.what();
      EXPECT_NE(message.find("\"" + path + "\""), std::string::npos) << message;
      EXPECT_NE(message.find("File too large"), std::string::npos) << message;
    }
    EXPECT_EQ(ReadFileBytes(path), "old content");
    // Only the target remains, so the failed save left no partial or temporary file behind.
    EXPECT_EQ(FilesIn(folder), std::vector<fs::path>{"out.dat"});
    s.Save(path);
    // The same save without the limit succeeds and writes real content.
    EXPECT_GT(fs::file_size(path), 100u);
  }
}

TEST(SafeSave, WritesThroughLinksAndKeepsPermissions)
{
  const fs::path folder = TempPath("safesave-links");
  fs::create_directories(folder);
  const fs::path real = folder / "real.txt", link = folder / "link.txt";
  SaveFileAtomically(real.string(), "one");
  fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  fs::create_symlink(real, link);
  // Saving through the link updates the real file, keeps the link a link, and keeps the
  // owner/group permission bits.
  SaveFileAtomically(link.string(), "two");
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(ReadFileBytes(real.string()), "two");
  EXPECT_EQ(fs::status(real).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

  try {
    // A folder as target is refused with "not a regular file".
    SaveFileAtomically(folder.string(), "x");
    ADD_FAILURE() << "wrote over a folder";
  } catch (const std::runtime_error &e) {
    EXPECT_NE(std::string(e.what()).find("not a regular file"), std::string::npos) << e.what();
  }
  // A missing parent folder also fails with runtime_error.
  EXPECT_THROW(SaveFileAtomically((folder / "missing" / "x.txt").string(), "x"), std::runtime_error);
}
