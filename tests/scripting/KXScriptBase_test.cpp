/*
 * Tests TScriptBase, a script store kept in an SQLite file with a single Script table. Scripts go
 * in through AddSQLScript and are read, updated and deleted by id. They also round-trip through
 * JSON streams via SaveScriptToStream, NewScriptFromStream and LoadScriptFromStream. The tests fix
 * the table schema and its case-insensitive collation, and show that ids are never reused. They
 * also fix the JSON layout and the lenient reader, along with its refusals and its depth limit.
 * Further tests cover errors on unreadable files, waiting out a lock held by another connection,
 * and how SelectFromDialog uses an IScriptChooser.
 */
#include "scripting/KXScriptBase.h"

#include "core/KXUtils.h"
#include "platform/SqliteDb.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <future>
#include <string>
#include <thread>
#include <vector>

// Lets GoogleTest print QString values as quoted text in failure messages.
static void PrintTo(const QString &AText, std::ostream *AStream)
{
  *AStream << '"' << AText.toStdString() << '"';
}

namespace {

// Writes one script's JSON into an in-memory buffer and returns the bytes.
QByteArray Export(const TScriptBase &AStore, std::int64_t AId)
{
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  AStore.SaveScriptToStream(buffer, AId);
  return buffer.data();
}

// Feeds the JSON bytes to NewScriptFromStream and returns the id of the row it adds.
std::int64_t Import(TScriptBase &AStore, const QByteArray &AJson)
{
  QBuffer buffer;
  buffer.setData(AJson);
  buffer.open(QIODevice::ReadOnly);
  return AStore.NewScriptFromStream(buffer);
}

TSQLScript Script(const QString &AText, const QString &ACaption, TScriptType AType,
                  const QString &AAuthor = {}, const QString &AComment = {})
{
  // The ID is left at its default, so tests set it themselves before comparing with a stored row.
  TSQLScript script;
  script.Script = AText;
  script.Caption = ACaption;
  script.SType = AType;
  script.Author = AAuthor;
  script.Comment = AComment;
  return script;
}

class ScriptBaseTest : public ::testing::Test {
protected:
  QTemporaryDir FDir;
  QString FileName() const { return FDir.path() + "/Scripts.db3"; }

  std::int64_t Add(TScriptBase &AStore, TSQLScript AScript) { return AStore.AddSQLScript(AScript); }
};

TEST_F(ScriptBaseTest, FreshStartCreatesTheFileWithAnEmptyScriptTable)
{
  // The default store lives in the application data folder. The file is removed first, so the
  // constructor itself must create it.
  const QString file = AppDataFolder() + "Scripts.db3";
  QFile::remove(file);
  TScriptBase store;
  ASSERT_TRUE(QFile::exists(file));
  EXPECT_EQ(store.ScriptsCount(), 0);
  EXPECT_EQ(store.MaxScriptID(), 0);
  // A new store starts with auto-loading into the viewer turned on.
  EXPECT_TRUE(store.IsAutoLoadScriptViewer());

  // Lists the tables that are not SQLite's own, and expects Script to be the only one.
  auto stmt =
      store.DBClient().Prepare("SELECT name, sql FROM sqlite_master WHERE type = 'table' AND name NOT LIKE "
                               "'sqlite%'");
  ASSERT_TRUE(stmt.Step());
  EXPECT_EQ(stmt.ColumnText(0), "Script");
  const std::string sql = stmt.ColumnText(1);
  EXPECT_FALSE(stmt.Step()) << "a second table";
  const char *const columns[] = {"ID INTEGER PRIMARY KEY AUTOINCREMENT", "Script TEXT COLLATE SYSTEMNOCASE",
                                 "Caption TEXT COLLATE SYSTEMNOCASE",    "SType INTEGER",
                                 "Author TEXT COLLATE SYSTEMNOCASE",     "Comment TEXT COLLATE SYSTEMNOCASE"};
  // Each search starts where the previous column was found, so the columns must appear in this
  // order.
  std::size_t at = 0;
  for (const char *column : columns) {
    at = sql.find(column, at);
    EXPECT_NE(at, std::string::npos) << column << " in order in " << sql;
  }

  // The collation is in force: a caption matches whatever its case.
  TSQLScript script = Script("x", "Ünïcode Caption", ST_ConceptsProp);
  store.AddSQLScript(script);
  auto match = store.DBClient().Prepare("SELECT COUNT(*) FROM Script WHERE Caption = 'üNÏCODE caption'");
  ASSERT_TRUE(match.Step());
  EXPECT_EQ(match.ColumnInt64(0), 1);
}

TEST_F(ScriptBaseTest, IdsAreNeverReusedAfterDeletingTheLargest)
{
  {
    TScriptBase store(FileName());
    for (const char *caption : {"one", "two", "three"})
      Add(store, Script("", caption, ST_LatticeDraw));
    // After deleting id 3, MaxScriptID reports the largest remaining id, 2. The next Add still
    // gets 4, not 3.
    EXPECT_EQ(store.MaxScriptID(), 3);
    store.DeleteSQLScriptById(3);
    EXPECT_EQ(store.ScriptsCount(), 2);
    EXPECT_EQ(store.MaxScriptID(), 2);
    EXPECT_EQ(Add(store, Script("", "four", ST_LatticeDraw)), 4);
    store.DeleteSQLScriptById(4);
  }
  // Also across a reopening of the file.
  TScriptBase store(FileName());
  EXPECT_EQ(store.MaxScriptID(), 2);
  EXPECT_EQ(Add(store, Script("", "five", ST_LatticeDraw)), 5);
  std::vector<QString> captions;
  for (const TSQLScript &script : store.SelectAllScripts())
    captions.push_back(script.Caption);
  EXPECT_EQ(captions, (std::vector<QString>{"one", "two", "five"}));
}

TEST_F(ScriptBaseTest, UpdateWritesAllFieldsOfAStoredRowOnly)
{
  TScriptBase store(FileName());
  const std::int64_t id = Add(store, Script("old", "Old", ST_LatticeDraw, "me", "c"));
  TSQLScript changed = Script("new text", "New", ST_LatticeTextPro, "you", "two\nlines");
  changed.ID = id;
  store.UpdateSQLScriptById(changed);
  // All five fields of the stored row take the new values.
  EXPECT_EQ(*store.SelectSQLScriptById(id), changed);
  EXPECT_EQ(store.GetScriptNameById(id), "New");
  EXPECT_EQ(store.GetScriptById(id), "new text");

  // Ids 0 and 99 match no row, so the update neither adds a row nor touches the stored one.
  for (const std::int64_t otherId : {std::int64_t{0}, std::int64_t{99}}) {
    SCOPED_TRACE(otherId);
    TSQLScript stray = Script("stray", "Stray", ST_ConceptsSim);
    stray.ID = otherId;
    store.UpdateSQLScriptById(stray);
    EXPECT_EQ(store.ScriptsCount(), 1);
    EXPECT_EQ(*store.SelectSQLScriptById(id), changed);
  }
}

TEST_F(ScriptBaseTest, MissingIdsGiveEmptyResultsAndChangeNothing)
{
  TScriptBase store(FileName());
  Add(store, Script("text", "Caption", ST_ConceptsProp));
  for (const std::int64_t id : {std::int64_t{-1}, std::int64_t{0}, std::int64_t{2}}) {
    SCOPED_TRACE(id);
    // An absent id yields a default script and empty texts, and deleting it removes nothing.
    EXPECT_EQ(*store.SelectSQLScriptById(id), TSQLScript());
    EXPECT_EQ(store.GetScriptNameById(id), "");
    EXPECT_EQ(store.GetScriptById(id), "");
    store.DeleteSQLScriptById(id);
    EXPECT_EQ(store.ScriptsCount(), 1);
  }
  EXPECT_TRUE(store.GetScriptsByTags("any").empty());
}

TEST_F(ScriptBaseTest, KindsOutsideTheKnownRangeReadAsUnknown)
{
  TScriptBase store(FileName());
  // A raw insert bypasses AddSQLScript to store kinds that it would not produce.
  store.DBClient().Exec("INSERT INTO Script(Script, Caption, SType) VALUES('', 'a', 42), ('', 'b', -3)");
  for (const TSQLScript &script : store.SelectAllScripts())
    EXPECT_EQ(script.SType, ST_Unknown) << script.Caption.toStdString();
}

TEST_F(ScriptBaseTest, ExportWritesCompactJsonInFieldOrderWithTheKindAsNumber)
{
  TScriptBase store(FileName());
  // Tab, quote, backslash, CR and LF are escaped, while Cyrillic and accented letters stay as
  // plain UTF-8. No ID is written, and ST_ConceptsProp appears as 2.
  const std::int64_t id = Add(store, Script("a\t\"b\"\\c\r\n", "Сценарий", ST_ConceptsProp, "Zoë", "x\ny"));
  const QByteArray json = Export(store, id);
  EXPECT_EQ(json.toStdString(),
            "{\"Script\":\"a\\t\\\"b\\\"\\\\c\\r\\n\",\"Caption\":\"Сценарий\",\"SType\":2,"
            "\"Author\":\"Zoë\",\"Comment\":\"x\\ny\"}");
}

TEST_F(ScriptBaseTest, ExportThenImportMakesAnEqualScriptWithANewId)
{
  TScriptBase store(FileName());
  // The text mixes tabs, quotes, backslashes, CRLF, non-BMP characters and a control character,
  // all of which must come back unchanged.
  const TSQLScript original =
      Script(QString::fromUtf8(
                 "begin\n\tShowMessage('say \"hi\" \\ there');\r\n  // ünï 日本 🙂 \x01\nend;\n"),
             "Caption \"quoted\" \\", ST_LatticeTextPro, "Ａuthor\t", "line 1\nline 2\r\n");
  const std::int64_t id = Add(store, original);
  const std::int64_t copy = Import(store, Export(store, id));
  // Import always adds a row, so the copy gets a new id.
  EXPECT_NE(copy, id);
  EXPECT_EQ(store.ScriptsCount(), 2);
  TSQLScript expected = original;
  expected.ID = copy;
  EXPECT_EQ(*store.SelectSQLScriptById(copy), expected);
}

TEST_F(ScriptBaseTest, ImportReadsBothJsonFormsAndFallsBackToDefaults)
{
  // Member names match without regard to case. Unknown members, nested ones and ID are ignored, as
  // is text before the first object or after it. Missing texts default to empty, and a missing
  // SType to ST_LatticeDraw. In the table form, the first fieldCount values are names and the next
  // fieldCount form the row, so Caption takes "c" and SType 4 gives ST_LatticeTextPro.
  const struct {
    const char *Name;
    QByteArray Json;
    TSQLScript Expected;
  } rows[] = {
      {"plain object", R"({"Script":"s","Caption":"c","SType":3,"Author":"a","Comment":"m"})",
       Script("s", "c", ST_SnapShotGen, "a", "m")},
      {"other order, unknown members, an id, spaces",
       R"( { "ID" : 1, "Comment":"m", "Extra":[1,{"Caption":"no"}], "SType" : 1, "Caption":"c" } )",
       Script("", "c", ST_ConceptsSim, "", "m")},
      {"text around the object", "\xEF\xBB\xBFnoise {\"Caption\":\"c\"} trailing ]",
       Script("", "c", ST_LatticeDraw)},
      {"names in another case", R"({"caption":"c","STYPE":2})", Script("", "c", ST_ConceptsProp)},
      {"table form",
       R"({"fieldCount":6,"values":["ID","Script","Caption","SType","Author","Comment",7,"s","c",4,"a","m"],"rowCount":1})",
       Script("s", "c", ST_LatticeTextPro, "a", "m")},
      {"table form without a row", R"({"fieldCount":2,"values":["Caption","SType"],"rowCount":0})",
       Script("", "", ST_LatticeDraw)},
      {"kind too large", R"({"SType":6})", Script("", "", ST_Unknown)},
      {"kind negative", R"({"SType":-1})", Script("", "", ST_Unknown)},
      {"kind as a name", R"({"SType":"ST_ConceptsProp"})", Script("", "", ST_Unknown)},
      {"kind as digits", R"({"SType":"4"})", Script("", "", ST_LatticeTextPro)},
      {"kind as an integral float", R"({"SType":2.0})", Script("", "", ST_ConceptsProp)},
      {"texts that are no strings", R"({"Caption":12,"Author":null,"Comment":true})",
       Script("", "12", ST_LatticeDraw, "", "true")},
      {"no object", "just some text [1,2]", Script("", "", ST_LatticeDraw)},
      {"empty file", "", Script("", "", ST_LatticeDraw)},
  };
  TScriptBase store(FileName());
  for (const auto &row : rows) {
    SCOPED_TRACE(row.Name);
    const std::int64_t id = Import(store, row.Json);
    // Every import becomes the newest row.
    EXPECT_EQ(id, store.MaxScriptID());
    TSQLScript expected = row.Expected;
    expected.ID = id;
    EXPECT_EQ(*store.SelectSQLScriptById(id), expected);
  }
}

TEST_F(ScriptBaseTest, MalformedJsonIsRefusedAndAddsNothing)
{
  // The refused inputs are an unterminated string, a trailing comma, bytes that are not UTF-8, a
  // zero field count and fewer values than fieldCount.
  const QByteArray rows[] = {
      R"({"Script":"unterminated)",
      R"({"Caption":"c",})",
      "{\"Caption\":\"\xFF\xFE\"}",
      R"({"fieldCount":0,"values":[]})",
      R"({"fieldCount":3,"values":["Caption"]})",
  };
  TScriptBase store(FileName());
  for (const QByteArray &json : rows) {
    SCOPED_TRACE(json.toStdString());
    EXPECT_THROW(Import(store, json), EScriptStoreError);
  }
  // A refused import leaves no partial row behind.
  EXPECT_EQ(store.ScriptsCount(), 0);
}

TEST_F(ScriptBaseTest, DeepOrWideJsonIsReadWithoutRecursingOrRescanning)
{
  TScriptBase store(FileName());
  // 150,000 nested arrays under an ignored member must be refused with the depth message, which
  // names the 256-level limit.
  const QByteArray deep =
      "{\"Script\":\"s\",\"Extra\":" + QByteArray(150000, '[') + QByteArray(150000, ']') + "}";
  try {
    Import(store, deep);
    ADD_FAILURE() << "imported";
  } catch (const EScriptStoreError &e) {
    EXPECT_NE(std::string(e.what()).find("nested more than 256 levels"), std::string::npos) << e.what();
  }
  EXPECT_EQ(store.ScriptsCount(), 0);

  // 200 levels is under the limit, and the Caption that follows them is still read.
  const QByteArray nested =
      "{\"Extra\":" + QByteArray(200, '[') + QByteArray(200, ']') + ",\"Caption\":\"c\"}";
  TSQLScript expected = Script("", "c", ST_LatticeDraw);
  expected.ID = Import(store, nested);
  EXPECT_EQ(*store.SelectSQLScriptById(expected.ID), expected);

  QByteArray wide = "{";
  for (int i = 0; i < 200000; ++i)
    wide += "\"m" + QByteArray::number(i) + "\":" + QByteArray::number(i) + ",";
  // With 200,000 members in front, the two caption names that differ only in case resolve to the
  // later one, "last".
  wide += R"("caption":"first","Caption":"last","Script":"x"})";
  expected = Script("x", "last", ST_LatticeDraw);
  expected.ID = Import(store, wide);
  EXPECT_EQ(*store.SelectSQLScriptById(expected.ID), expected);
}

TEST_F(ScriptBaseTest, LoadFromStreamSetsTheGivenMembersOfOneRow)
{
  TScriptBase store(FileName());
  const std::int64_t id = Add(store, Script("text", "Old", ST_LatticeDraw, "me", "c"));
  QBuffer buffer;
  buffer.setData(R"({"ID":5,"Caption":"New","SType":2})");
  buffer.open(QIODevice::ReadOnly);
  // Only the members present in the JSON, Caption and SType, change on the given row. Its Script,
  // Author and Comment stay, and the JSON's ID of 5 is ignored.
  store.LoadScriptFromStream(buffer, id);
  TSQLScript expected = Script("text", "New", ST_ConceptsProp, "me", "c");
  expected.ID = id;
  EXPECT_EQ(*store.SelectSQLScriptById(id), expected);

  // The same JSON, read again for id 77, matches no row and neither adds nor changes anything.
  buffer.seek(0);
  store.LoadScriptFromStream(buffer, 77);
  EXPECT_EQ(store.ScriptsCount(), 1);
  EXPECT_EQ(*store.SelectSQLScriptById(id), expected);
}

TEST_F(ScriptBaseTest, ExportToADeviceThatRefusesWritingFails)
{
  TScriptBase store(FileName());
  const std::int64_t id = Add(store, Script("text", "c", ST_LatticeDraw));
  QBuffer buffer;
  // A read-only buffer refuses the write, which must surface as EScriptStoreError.
  buffer.open(QIODevice::ReadOnly);
  EXPECT_THROW(store.SaveScriptToStream(buffer, id), EScriptStoreError);
}

TEST_F(ScriptBaseTest, AFileThatIsNoDatabaseRaisesAnErrorNamingIt)
{
  {
    QFile file(FileName());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The file is filled with 2048 copies of one byte, which is not a database.
    file.write(QByteArray(2048, '\x7f'));
  }
  // Both a non-database file and a directory must fail, with the path in the message.
  for (const QString &name : {FileName(), FDir.path()}) {
    SCOPED_TRACE(name.toStdString());
    try {
      TScriptBase store(name);
      ADD_FAILURE() << "opened";
    } catch (const ESqliteError &error) {
      EXPECT_NE(std::string(error.what()).find(name.toStdString()), std::string::npos) << error.what();
    }
  }
}

// SQLite's default file system with a hook in its sleep: a connection waiting for a lock sleeps
// there between its tries, so the hook sees that the wait began.
class TSleepWatch {
public:
  // Copies the default VFS, renames the copy, replaces its sleep hook and registers it as the
  // default, so connections opened afterwards use it.
  TSleepWatch()
  {
    FBase = sqlite3_vfs_find(nullptr);
    FVfs = *FBase;
    FVfs.zName = "sleep-watch";
    FVfs.xSleep = &Sleep;
    FInstance = this;
    sqlite3_vfs_register(&FVfs, 1);
  }
  ~TSleepWatch()
  {
    // The base VFS becomes the default again before the watcher's copy is unregistered.
    sqlite3_vfs_register(FBase, 1);
    sqlite3_vfs_unregister(&FVfs);
    FInstance = nullptr;
  }
  TSleepWatch(const TSleepWatch &) = delete;
  TSleepWatch &operator=(const TSleepWatch &) = delete;

  std::atomic<int> Sleeps{0};
  std::promise<void> FirstSleep;

private:
  // SQLite calls this as a plain function, so it reaches the watcher through FInstance. Only the
  // first call, where fetch_add returns 0, sets the promise, since a second set_value would throw.
  // It then sleeps for real through the base VFS.
  static int Sleep(sqlite3_vfs *, int AMicroseconds)
  {
    if (FInstance->Sleeps.fetch_add(1) == 0)
      FInstance->FirstSleep.set_value();
    return FInstance->FBase->xSleep(FInstance->FBase, AMicroseconds);
  }
  static inline TSleepWatch *FInstance = nullptr;
  sqlite3_vfs *FBase;
  sqlite3_vfs FVfs;
};

TEST_F(ScriptBaseTest, AStoreLockedByAnotherProgramIsOpenedOnceItIsFree)
{
  {
    // Creates the store and closes it first, so the other connection can lock an existing
    // database.
    TScriptBase made(FileName());
  }
  TSleepWatch watch;
  std::promise<void> locked;
  std::future<void> waiting = watch.FirstSleep.get_future();
  // Another copy of the program holds the store until this one waits for it.
  std::thread other([&] {
    sqlite3 *db = nullptr;
    sqlite3_open(FileName().toUtf8().constData(), &db);
    sqlite3_exec(db, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
    locked.set_value();
    waiting.wait();
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
  });
  locked.get_future().wait();
  try {
    // Opening must wait through the lock and succeed once it is released, finding the empty table.
    TScriptBase store(FileName());
    EXPECT_EQ(store.ScriptsCount(), 0);
  } catch (const ESqliteError &error) {
    ADD_FAILURE() << "not waited for: " << error.what();
    // If the open failed without ever sleeping, this fulfils the promise, so the other thread
    // stops waiting and join can return.
    if (watch.Sleeps.load() == 0)
      watch.FirstSleep.set_value();
  }
  other.join();
  // At least one sleep shows that the open actually waited.
  EXPECT_GT(watch.Sleeps.load(), 0);
}

// Returns a preset answer, and records the type it was asked for and every id it was told to load.
class TFakeChooser : public IScriptChooser {
public:
  std::optional<int> Answer;
  TScriptType AskedType = ST_Unknown;
  std::vector<int> Loaded;

  std::optional<int> Choose(TScriptBase &, TScriptType AType, TDMDWSBase *) override
  {
    AskedType = AType;
    return Answer;
  }
  void LoadIntoEditor(int AId) override { Loaded.push_back(AId); }
};

TEST_F(ScriptBaseTest, SelectFromDialogReturnsTheChoiceAndLoadsItWhenAsked)
{
  // A cancel (nullopt) gives -1 and loads nothing. An OK answer of -1 is returned and, with
  // auto-load on, is still passed on to be loaded.
  const struct {
    const char *Name;
    std::optional<int> Answer;
    bool AutoLoad;
    int Expected;
    std::vector<int> Loaded;
  } rows[] = {
      {"cancelled", std::nullopt, true, -1, {}},
      {"chosen", 3, true, 3, {3}},
      {"chosen without loading", 3, false, 3, {}},
      {"OK with nothing selected", -1, true, -1, {-1}},
  };
  TScriptBase store(FileName());
  // With no chooser set, SelectFromDialog gives -1.
  EXPECT_EQ(store.SelectFromDialog(ST_LatticeDraw, nullptr), -1) << "no chooser";
  for (const auto &row : rows) {
    SCOPED_TRACE(row.Name);
    TFakeChooser chooser;
    chooser.Answer = row.Answer;
    store.SetChooser(&chooser);
    store.SetIsAutoLoadScriptViewer(row.AutoLoad);
    EXPECT_EQ(store.SelectFromDialog(ST_ConceptsProp, nullptr), row.Expected);
    EXPECT_EQ(chooser.AskedType, ST_ConceptsProp);
    EXPECT_EQ(chooser.Loaded, row.Loaded);
    // Clears the chooser before the local one goes out of scope at the end of the row.
    store.SetChooser(nullptr);
  }
}

} // namespace
