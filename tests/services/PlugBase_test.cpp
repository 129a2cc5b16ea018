/*
 * Tests the plug-in loader TPlugBase, the description type TPlugDescription and the host callback
 * given to plug-ins. Each loader test builds TPlugBase over a temporary output folder with a
 * TTestLog and loads fixture libraries built from PlugFixture.c, one per kind. It then checks
 * which entry points ran, the UTF-16LE description files written, the log lines, how many plug-ins
 * were kept, and that PlugHostBlockCount is back where it started. TFixtureHandle holds its own
 * reference to a fixture, so its call record can still be read after the loader lets go of it.
 */
#include "services/PlugBase.h"
#include "services/PlugCallBack.h"
#include "services/PlugDescr.h"

#include "common/FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstring>
#include <dlfcn.h>
#include <gtest/gtest.h>

namespace {

// Log entries as text; an entry begun by a time stamp starts with "@".
class TTestLog final : public IPlugLog {
public:
  // One string per entry: AddTimeStamp opens a new entry marked "@", and AddLogString appends to
  // the newest one.
  QStringList Entries;
  void AddTimeStamp() override { Entries << "@"; }
  void AddLogString(const QString &AStr) override
  {
    // Text logged before any time stamp, such as a plug-in's own log calls during Init, starts an
    // entry without the "@".
    if (Entries.isEmpty())
      Entries << QString();
    Entries.last() += AStr;
  }
};

QString Fixture(const QString &AKind)
{
  // BAXEL_PLUGIN_FIXTURES names the folder of the built fixtures; kind "Good" maps to Good.so
  // there.
  return QString(BAXEL_PLUGIN_FIXTURES) + '/' + AKind + ".so";
}

// Keeps a fixture loaded, so that what the loader did to it can still be read after the loader
// unloaded it.
class TFixtureHandle {
public:
  // RTLD_NOW resolves every symbol at once, so a fixture that cannot be bound fails here and
  // IsLoaded reports it. The reset empties the call record before the loader opens the same
  // library, which then shares this copy and its static data.
  explicit TFixtureHandle(const QString &AKind)
    : FHandle(dlopen(Fixture(AKind).toUtf8().constData(), RTLD_NOW))
  {
    if (FHandle)
      reinterpret_cast<void (*)()>(dlsym(FHandle, "FixtureReset"))();
  }
  ~TFixtureHandle()
  {
    if (FHandle)
      dlclose(FHandle);
  }
  // Copies are barred because each copy would dlclose the same handle.
  TFixtureHandle(const TFixtureHandle &) = delete;
  TFixtureHandle &operator=(const TFixtureHandle &) = delete;

  bool IsLoaded() const { return FHandle != nullptr; }
  QString Calls() const
  {
    // trimmed drops the space that Record leaves after the last call, so "Init Describe Done "
    // compares as "Init Describe Done".
    return QString::fromUtf8(reinterpret_cast<const char *(*)()>(dlsym(FHandle, "FixtureCalls"))()).trimmed();
  }

private:
  void *FHandle;
};

// A description file's text; "-" when there is no file. Checks the BOM and UTF-16LE on the way.
QString DescrFile(const QString &APath)
{
  QFile file(APath);
  if (!file.open(QIODevice::ReadOnly))
    return "-";
  const QByteArray bytes = file.readAll();
  // A file that lacks the FF FE mark or has an odd byte count cannot be UTF-16LE, so it is
  // reported as such rather than decoded.
  if (!bytes.startsWith("\xFF\xFE") || bytes.size() % 2 != 0)
    return "no UTF-16LE BOM";
  // Skips the two mark bytes and halves the rest: a 6-byte file holding the mark and "{}" decodes
  // to 2 characters.
  return QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData() + 2),
                            (bytes.size() - 2) / 2);
}

// The description the Good fixture returns, word for word.
const char GoodText[] =
    "{\"Caption\":\"Alpha\",\"LangId\":\"en\",\"Class\":\"Filter\","
    "\"GUID\":\"{0f1e2d3c-4b5a-6978-8796-a5b4c3d2e1f0}\",\"Functions\":{\"Run\":\"go\",\"Count\":3}}";
// What the loader keeps for Good: the GUID is upper-cased and the number 3 under Functions becomes
// the string "3".
const char GoodJSON[] =
    "{\"Caption\":\"Alpha\",\"LangId\":\"en\",\"Class\":\"Filter\","
    "\"GUID\":\"{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}\",\"Functions\":{\"Run\":\"go\",\"Count\":\"3\"}}";
// Talker's description has no LangId, Class or Functions.
const char TalkerText[] = "{\"Caption\":\"Talker\",\"GUID\":\"{11111111-2222-3333-4444-555555555555}\"}";
// The kept form fills the missing members with empty values, in the fixed key order Caption,
// LangId, Class, GUID, Functions.
const char TalkerJSON[] = "{\"Caption\":\"Talker\",\"LangId\":\"\",\"Class\":\"\","
                          "\"GUID\":\"{11111111-2222-3333-4444-555555555555}\",\"Functions\":{}}";

TEST(PlugBase, EachKindOfPlugin)
{
  // Each description read is logged after a time stamp under this 22-character prefix, which
  // FolderScan relies on.
  const QString reading = "@Reading Plugs Descr: ";
  // 100000 opening brackets then as many closing ones, the same text the Deep fixture builds.
  const std::string deep = std::string(100000, '[') + std::string(100000, ']');
  // Calls lists the entry points the fixture saw. Descr1 and Descr2 are the expected texts of
  // Kind_Descr1.txt and Kind_Descr2.txt, "-" when the file is absent, and Descr2 gets the kept
  // plug-in's JSON appended. "%1" in a log line stands for the fixture path. NoDone runs no entry
  // point at all, Declines is finished without being described, and a rejected description still
  // leaves its Descr1 file when there was text.
  const struct {
    const char *Kind, *Calls, *Descr1, *Descr2;
    QStringList Log;
    int Kept;
  } cases[] = {
      {"Good", "Init Describe Done", GoodText, "\r\n", {reading + GoodText}, 1},
      {"NoDone", "", "-", "-", {}, 0},
      {"Declines", "Init Done", "-", "-", {}, 0},
      {"NullDescr", "Init Describe Done", "-", "-", {"@Plugin skipped (no description): %1"}, 0},
      {"NotJson",
       "Init Describe Done",
       "Alpha, but not JSON",
       "-",
       {reading + "Alpha, but not JSON", "@Plugin skipped (description is not JSON): %1"},
       0},
      {"Array",
       "Init Describe Done",
       "[\"Alpha\"]",
       "-",
       {reading + "[\"Alpha\"]", "@Plugin skipped (description is not a JSON object): %1"},
       0},
      {"BadGuid",
       "Init Describe Done",
       "{\"Caption\":\"NoId\",\"GUID\":\"11111111-2222-3333-4444-555555555555\"}",
       "-",
       {reading + "{\"Caption\":\"NoId\",\"GUID\":\"11111111-2222-3333-4444-555555555555\"}",
        "@Plugin skipped (description has no valid GUID): %1"},
       0},
      {"Deep",
       "Init Describe Done",
       deep.c_str(),
       "-",
       {reading + deep.c_str(), "@Plugin skipped (its description is nested deeper than 256 levels): %1"},
       0},
      {"Logs",
       "Init Describe Done",
       TalkerText,
       "\r\n",
       {"Hello from Talker; and goodbye", reading + TalkerText + " (done)"},
       1},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Kind);
    // Opened before the loader, so the record of calls survives the loader unloading the library.
    TFixtureHandle fixture(c.Kind);
    ASSERT_TRUE(fixture.IsLoaded());
    QTemporaryDir out;
    TTestLog log;
    TPlugBase plugs(out.path(), &log);
    // Host blocks in use before loading; the description block must be released by the end,
    // whatever the outcome.
    const int blocks = PlugHostBlockCount();

    plugs.AddFromDLL(Fixture(c.Kind));

    EXPECT_EQ(fixture.Calls(), c.Calls);
    EXPECT_EQ(DescrFile(out.filePath(QString(c.Kind) + "_Descr1.txt")), c.Descr1);
    QString descr2 = c.Descr2;
    // A kept plug-in's Descr2 file holds a CRLF and then its JSON, so the expected text is
    // completed from what the loader stored.
    if (c.Kept)
      descr2 += QString::fromStdString(plugs.Plugin(0).AsJSON());
    EXPECT_EQ(DescrFile(out.filePath(QString(c.Kind) + "_Descr2.txt")), descr2);
    QStringList expectedLog;
    // Substitutes the fixture path only into the lines that contain the placeholder.
    for (const QString &line : c.Log)
      expectedLog << (line.contains("%1") ? line.arg(Fixture(c.Kind)) : line);
    EXPECT_EQ(log.Entries, expectedLog);
    EXPECT_EQ(plugs.PluginsCount(), c.Kept);
    EXPECT_EQ(PlugHostBlockCount(), blocks);
  }
}

TEST(PlugBase, DescriptionsThatCannotBeWrittenAreLoggedAndKeepTheOldFiles)
{
  // Old files are planted first, so the test can see that a failed write neither replaces nor
  // truncates them.
  QTemporaryDir out;
  for (const char *name : {"Good_Descr1.txt", "Good_Descr2.txt"}) {
    QFile old(out.filePath(name));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
  }
  TTestLog log;
  TPlugBase plugs(out.path(), &log);
  {
    // The limit holds only inside this block. 64 bytes is smaller than either description file, so
    // both writes fail while the load itself goes on.
    TFileSizeLimit limit(64);
    plugs.AddFromDLL(Fixture("Good"));
  }
  // A failed write is only logged; the plug-in is still kept.
  EXPECT_EQ(plugs.PluginsCount(), 1);
  const QString fail = "@Cannot write file \"%1\". File too large";
  EXPECT_EQ(log.Entries, (QStringList{"@Reading Plugs Descr: " + QString(GoodText),
                                      fail.arg(out.filePath("Good_Descr1.txt")),
                                      fail.arg(out.filePath("Good_Descr2.txt"))}));
  // Hidden files are listed too, so a leftover temporary file from the failed writes would show up
  // here.
  EXPECT_EQ(QDir(out.path()).entryList(QDir::Files | QDir::Hidden),
            (QStringList{"Good_Descr1.txt", "Good_Descr2.txt"}));
  for (const char *name : {"Good_Descr1.txt", "Good_Descr2.txt"}) {
    QFile old(out.filePath(name));
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), "old") << name;
  }
}

TEST(PlugBase, KeptDescriptions)
{
  QTemporaryDir out;
  // A null log is accepted.
  TPlugBase plugs(out.path(), nullptr);
  plugs.AddFromDLL(Fixture("Good"));
  plugs.AddFromDLL(Fixture("Logs"));
  // Loading Good a second time adds nothing, so two plug-ins remain.
  plugs.AddFromDLL(Fixture("Good"));
  ASSERT_EQ(plugs.PluginsCount(), 2);
  EXPECT_EQ(plugs.Plugin(0).AsJSON(), GoodJSON);
  EXPECT_EQ(plugs.Plugin(0).DLL(), Fixture("Good"));
  EXPECT_EQ(plugs.Plugin(1).AsJSON(), TalkerJSON);
  // Good_Descr2.txt lists every kept plug-in, each after a CRLF, and Talker is included even
  // though it was added after Good.
  EXPECT_EQ(DescrFile(out.filePath("Good_Descr2.txt")), QString("\r\n") + GoodJSON + "\r\n" + TalkerJSON);
  // Plugin checks its index on both sides and throws std::out_of_range.
  EXPECT_THROW(plugs.Plugin(2), std::out_of_range);
  EXPECT_THROW(plugs.Plugin(-1), std::out_of_range);
}

TEST(PlugBase, FolderScan)
{
  QTemporaryDir root;
  QTemporaryDir elsewhere;
  QTemporaryDir out;
  QDir dir(root.path());
  ASSERT_TRUE(dir.mkpath("sub/deeper"));
  // A directory whose name ends in .so must not be loaded.
  ASSERT_TRUE(dir.mkpath("folder.so"));
  ASSERT_TRUE(QFile::copy(Fixture("NotJson"), dir.filePath("A.so")));
  ASSERT_TRUE(QFile::copy(Fixture("Good"), dir.filePath("Good.so")));
  ASSERT_TRUE(QFile::copy(Fixture("Good"), dir.filePath("sub/Good.so")));
  ASSERT_TRUE(QFile::copy(Fixture("Logs"), dir.filePath("sub/deeper/Talker.so")));
  // The name only contains .so, so the file is skipped.
  ASSERT_TRUE(QFile::copy(Fixture("Logs"), dir.filePath("Talker.so.txt")));
  ASSERT_TRUE(QFile::copy(Fixture("Logs"), QDir(elsewhere.path()).filePath("Far.so")));
  // A link to a library outside the tree is refused and logged.
  ASSERT_TRUE(QFile::link(QDir(elsewhere.path()).filePath("Far.so"), dir.filePath("Link.so")));
  // A link to an outside folder must not be descended into, so Far.so behind it is never read.
  ASSERT_TRUE(QFile::link(elsewhere.path(), dir.filePath("away")));
  // A link that stays inside the tree is loaded like a plain file.
  ASSERT_TRUE(QFile::link(dir.filePath("sub/Good.so"), dir.filePath("Near.so")));
  TTestLog log;
  TPlugBase plugs(out.path(), &log);

  plugs.AddFromFolder(root.path());

  QStringList loaded;
  // Offset 22 skips "@Reading Plugs Descr: ", and 18 characters are enough to tell the
  // descriptions apart.
  for (const QString &entry : log.Entries)
    if (entry.startsWith("@Reading"))
      loaded << entry.mid(22, 18);
  // A.so, Good.so, Near.so (a link inside), sub/Good.so, sub/deeper/Talker.so.
  EXPECT_EQ(loaded, QStringList({"Alpha, but not JSO", "{\"Caption\":\"Alpha\"", "{\"Caption\":\"Alpha\"",
                                 "{\"Caption\":\"Alpha\"", "{\"Caption\":\"Talker"}));
  EXPECT_TRUE(
      log.Entries.contains("@Plugin skipped (outside the plugins folder): " + dir.filePath("Link.so")));
  // Only Good and Talker are kept; the further copies of Good are read but not kept again.
  EXPECT_EQ(plugs.PluginsCount(), 2);
  // Description files mirror the scanned tree under the output folder and are named after the file
  // found, so the link Near.so writes Near_Descr1.txt.
  for (const char *file : {"A_Descr1.txt", "Good_Descr1.txt", "Near_Descr1.txt", "sub/Good_Descr1.txt",
                           "sub/Good_Descr2.txt", "sub/deeper/Talker_Descr2.txt"})
    EXPECT_TRUE(QFile::exists(out.filePath(file))) << file;
  EXPECT_FALSE(QFile::exists(out.filePath("Far_Descr1.txt")));
  EXPECT_FALSE(QFile::exists(out.filePath("Link_Descr1.txt")));
}

TEST(PlugBase, SiblingFolderWithTheSamePrefixIsOutside)
{
  QTemporaryDir base;
  QTemporaryDir out;
  QDir dir(base.path());
  ASSERT_TRUE(dir.mkpath("plugins"));
  ASSERT_TRUE(dir.mkpath("plugins2"));
  ASSERT_TRUE(QFile::copy(Fixture("Good"), dir.filePath("plugins2/Good.so")));
  // plugins2 begins with the text "plugins", so a containment test on plain string prefixes would
  // let this link through; the expected log shows it is refused.
  ASSERT_TRUE(QFile::link(dir.filePath("plugins2/Good.so"), dir.filePath("plugins/Sibling.so")));
  // The folder link is skipped without a log line, as the exact log below requires.
  ASSERT_TRUE(QFile::link(dir.filePath("plugins2"), dir.filePath("plugins/sibling")));
  TTestLog log;
  TPlugBase plugs(out.path(), &log);

  plugs.AddFromFolder(dir.filePath("plugins"));

  EXPECT_EQ(plugs.PluginsCount(), 0);
  EXPECT_EQ(log.Entries,
            QStringList{"@Plugin skipped (outside the plugins folder): " + dir.filePath("plugins/Sibling.so")});
}

TEST(PlugBase, LibraryThatCannotBeBoundIsSkippedAndLaterOnesLoad)
{
  QTemporaryDir root;
  QTemporaryDir out;
  QDir dir(root.path());
  // Unresolved refers to a function defined nowhere, so binding it fails. B.so is scanned after it
  // and must still load.
  ASSERT_TRUE(QFile::copy(Fixture("Unresolved"), dir.filePath("A.so")));
  ASSERT_TRUE(QFile::copy(Fixture("Good"), dir.filePath("B.so")));
  TTestLog log;
  TPlugBase plugs(out.path(), &log);

  plugs.AddFromFolder(root.path());

  ASSERT_EQ(plugs.PluginsCount(), 1);
  EXPECT_EQ(plugs.Plugin(0).AsJSON(), GoodJSON);
  ASSERT_FALSE(log.Entries.isEmpty());
  const QString skipped = log.Entries.front();
  // The loader's error text, which names the missing symbol, sits between the fixed prefix and the
  // path.
  EXPECT_TRUE(skipped.startsWith("@Plugin skipped (it cannot be loaded: ")) << skipped.toStdString();
  EXPECT_TRUE(skipped.contains("BaxelFixtureNowhere")) << skipped.toStdString();
  EXPECT_TRUE(skipped.endsWith("): " + dir.filePath("A.so"))) << skipped.toStdString();
}

TEST(PlugBase, CppPluginBuiltAgainstTheHeaderAloneLoads)
{
  QTemporaryDir out;
  TTestLog log;
  TPlugBase plugs(out.path(), &log);

  // The Cpp fixture has no extern "C" of its own and hides its symbols, so it loads only if the
  // SDK header exports the entry points.
  plugs.AddFromDLL(Fixture("Cpp"));

  ASSERT_EQ(plugs.PluginsCount(), 1);
  EXPECT_EQ(plugs.Plugin(0).Caption(), "Cpp");
}

TEST(PlugBase, MissingFolderIsLoggedOnce)
{
  QTemporaryDir out;
  TTestLog log;
  TPlugBase plugs(out.path(), &log);
  const QString missing = out.filePath("no such folder");
  // A missing folder is logged, not thrown.
  EXPECT_NO_THROW(plugs.AddFromFolder(missing));
  EXPECT_EQ(log.Entries, QStringList{"@Plugins folder not found: " + missing});
  // AddFromDLL on a file that does not exist leaves the log at its one entry.
  plugs.AddFromDLL(out.filePath("nothing.so"));
  EXPECT_EQ(log.Entries.size(), 1);
}

TEST(PlugHostCallback, Commands)
{
  // Slot states before the call: null, a buffer the host did not allocate, a host block, or a host
  // block holding the text "note".
  enum class TSlot { None, Empty, Foreign, HostBlock, HostText };
  enum class TAfter { Unchanged, Cleared, Block, Freed };
  // Result 0 means success and 1 means failure. Command 1 allocates; size 0 gives null and a
  // negative size fails. Command 2 frees host blocks only, and 3 resizes while keeping the
  // contents, starting from null like 1. Command 4 does nothing and 5 clears the slot. Command 6
  // logs the slot's text and fails without a log or a text. Commands 0, 7 and ~0 fail. BlockSize
  // applies to Block rows only.
  const struct {
    const char *Name;
    std::uint32_t Command;
    std::int32_t Size;
    TSlot Slot;
    bool WithLog;
    std::uint32_t Result;
    TAfter After;
    std::ptrdiff_t BlockSize;
    const char *Logged;
  } cases[] = {
      {"allocate", 1, 100, TSlot::Empty, false, 0, TAfter::Block, 100, ""},
      {"allocate nothing", 1, 0, TSlot::Foreign, false, 0, TAfter::Cleared, -1, ""},
      {"allocate a negative size", 1, -1, TSlot::Foreign, false, 1, TAfter::Unchanged, -1, ""},
      {"free", 2, 0, TSlot::HostBlock, false, 0, TAfter::Freed, -1, ""},
      {"free nothing", 2, 0, TSlot::Empty, false, 0, TAfter::Unchanged, -1, ""},
      {"free a foreign block", 2, 0, TSlot::Foreign, false, 1, TAfter::Unchanged, -1, ""},
      {"resize", 3, 300, TSlot::HostBlock, false, 0, TAfter::Block, 300, ""},
      {"resize nothing", 3, 8, TSlot::Empty, false, 0, TAfter::Block, 8, ""},
      {"resize to nothing", 3, 0, TSlot::HostBlock, false, 0, TAfter::Cleared, -1, ""},
      {"resize a foreign block", 3, 8, TSlot::Foreign, false, 1, TAfter::Unchanged, -1, ""},
      {"resize to a negative size", 3, -5, TSlot::HostBlock, false, 1, TAfter::Unchanged, -1, ""},
      {"no effect", 4, 0, TSlot::HostBlock, false, 0, TAfter::Unchanged, -1, ""},
      {"reserved", 5, 0, TSlot::Foreign, false, 0, TAfter::Cleared, -1, ""},
      {"log", 6, 0, TSlot::HostText, true, 0, TAfter::Unchanged, -1, "note"},
      {"log without a log", 6, 0, TSlot::HostText, false, 1, TAfter::Unchanged, -1, ""},
      {"log no text", 6, 0, TSlot::Empty, true, 1, TAfter::Unchanged, -1, ""},
      {"command 0", 0, 4, TSlot::Foreign, true, 1, TAfter::Unchanged, -1, ""},
      {"command 7", 7, 4, TSlot::Foreign, true, 1, TAfter::Unchanged, -1, ""},
      {"command ~0", 0xFFFFFFFF, 4, TSlot::Foreign, true, 1, TAfter::Unchanged, -1, ""},
  };
  // Unchanged rows check that this buffer is still all zeros, so no command writes through a
  // pointer the host did not allocate.
  char foreign[16] = {};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    const int blocks = PlugHostBlockCount();
    void *slot = nullptr;
    if (c.Slot == TSlot::Foreign)
      slot = foreign;
    if (c.Slot == TSlot::HostBlock || c.Slot == TSlot::HostText) {
      // The host block is made with the callback itself: 5 bytes for "note" and its terminator.
      ASSERT_EQ(PluginHostCallback(nullptr, 1, 5, &slot), 0u);
      memcpy(slot, "note", 5);
    }
    void *const before = slot;
    TTestLog log;
    std::uint32_t result;
    {
      // The log is bound only for this call, so rows without WithLog run with no log at all.
      TPlugLogScope scope(c.WithLog ? &log : nullptr);
      result = PluginHostCallback(nullptr, c.Command, c.Size, &slot);
    }
    EXPECT_EQ(result, c.Result);
    EXPECT_EQ(log.Entries.join(""), c.Logged);
    switch (c.After) {
    case TAfter::Unchanged:
      EXPECT_EQ(slot, before);
      EXPECT_EQ(std::string(foreign, 16), std::string(16, '\0'));
      break;
    case TAfter::Cleared: EXPECT_EQ(slot, nullptr); break;
    case TAfter::Freed:
      EXPECT_EQ(slot, before);
      EXPECT_EQ(PlugHostBlockSize(slot), -1);
      // Already freed, so the slot is cleared to keep the PlugHostFree below from seeing the block
      // again.
      slot = nullptr;
      break;
    case TAfter::Block:
      ASSERT_NE(slot, nullptr);
      EXPECT_EQ(PlugHostBlockSize(slot), c.BlockSize);
      if (c.Slot == TSlot::HostBlock) {
        EXPECT_EQ(memcmp(slot, "note", 5), 0);
      }
      break;
    }
    // Releases whatever the slot now holds, including null or the foreign buffer. The count must
    // then match the start, so no row leaks or loses a block.
    PlugHostFree(slot);
    EXPECT_EQ(PlugHostBlockCount(), blocks);
  }
  // A null slot pointer fails for every command from 0 to 7.
  for (std::uint32_t command = 0; command <= 7; ++command)
    EXPECT_EQ(PluginHostCallback(nullptr, command, 4, nullptr), 1u) << command;
}

TEST(PlugDescription, AsJSONIsByteExact)
{
  // Builds a description straight from parsed JSON, without the loader.
  const auto description = [](const char *AText) {
    return TPlugDescription("x.so", nlohmann::ordered_json::parse(AText));
  };
  // In the third case the duplicate key "b" keeps its first position but takes the later value.
  // null becomes "", and 7 and 1.5 become their text, while escaped quotes and accented letters
  // survive.
  const struct {
    const char *Text, *JSON;
  } cases[] = {
      {GoodText, GoodJSON},
      {"{\"GUID\":\"{00000000-0000-0000-0000-000000000000}\",\"Functions\":{}}",
       "{\"Caption\":\"\",\"LangId\":\"\",\"Class\":\"\",\"GUID\":\"{00000000-0000-0000-0000-000000000000}\","
       "\"Functions\":{}}"},
      {"{\"Functions\":{\"b\":true,\"a\":null,\"c\":1.5,\"b\":\"again\"},\"Class\":7,\"Caption\":\"Été "
       "\\\"q\\\"\","
       "\"GUID\":\"{abcdefab-cdef-abcd-efab-cdefabcdefab}\"}",
       "{\"Caption\":\"Été "
       "\\\"q\\\"\",\"LangId\":\"\",\"Class\":\"7\",\"GUID\":\"{ABCDEFAB-CDEF-ABCD-EFAB-CDEFABCDEFAB}\","
       "\"Functions\":{\"b\":\"again\",\"a\":\"\",\"c\":\"1.5\"}}"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Text);
    EXPECT_EQ(description(c.Text).AsJSON(), c.JSON);
  }
  const TPlugDescription good = description(GoodText);
  // GetFuncName matches names case-sensitively and throws EPlugDescrError for a name that is not
  // listed.
  EXPECT_EQ(good.GetFuncName("Run"), "go");
  EXPECT_EQ(good.GetFuncName("Count"), "3");
  EXPECT_THROW(good.GetFuncName("run"), EPlugDescrError);
}

TEST(PlugDescription, GUIDsInRegistryFormOnly)
{
  // Only the braced 8-4-4-4-12 hex form passes. Each string here breaks it once: it is empty, has
  // no braces, is one digit short or long, uses a wrong separator, holds a non-hex digit, or uses
  // round brackets.
  for (const char *guid :
       {"", "11111111-2222-3333-4444-555555555555", "{11111111-2222-3333-4444-55555555555}",
        "{11111111-2222-3333-4444-5555555555555}", "{11111111+2222-3333-4444-555555555555}",
        "{1111111g-2222-3333-4444-555555555555}", "(11111111-2222-3333-4444-555555555555)"}) {
    SCOPED_TRACE(guid);
    nlohmann::ordered_json json = {{"GUID", guid}};
    EXPECT_THROW(TPlugDescription("x.so", json), EPlugDescrError);
  }
  // A missing GUID, and a value that is not an object, are rejected the same way.
  EXPECT_THROW(TPlugDescription("x.so", nlohmann::ordered_json::object()), EPlugDescrError);
  EXPECT_THROW(TPlugDescription("x.so", nlohmann::ordered_json::array()), EPlugDescrError);
}

TEST(PlugDescription, FunctionTextsStayBounded)
{
  // 100000 nested arrays around the number 1.
  nlohmann::ordered_json deep = 1;
  for (int i = 0; i < 100000; ++i)
    deep = nlohmann::ordered_json::array({std::move(deep)});
  nlohmann::ordered_json wide = nlohmann::ordered_json::array();
  for (int i = 0; i < 100000; ++i)
    wide.push_back(i);
  nlohmann::ordered_json json = {{"GUID", "{11111111-2222-3333-4444-555555555555}"}};
  // Last: a member added after it would copy it, recursively.
  json["Functions"]["Wide"] = std::move(wide);
  json["Functions"]["Deep"] = std::move(deep);
  const TPlugDescription description("x.so", json);
  // Past the nesting limit, a function's text comes back empty.
  EXPECT_EQ(description.GetFuncName("Deep"), "");
  // A large value is cut to 64 × 1024 characters and keeps its start.
  EXPECT_EQ(description.GetFuncName("Wide").size(), 64 * 1024);
  EXPECT_TRUE(description.GetFuncName("Wide").startsWith("[0,1,2,"));
}

} // namespace
