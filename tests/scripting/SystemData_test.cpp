/*
 * Tests the System.Data script unit on a real engine: SQLite connections opened by scripts,
 * parameter binding, reading data sets, transactions, error messages, folder confinement, stopping
 * runaway queries and code suggestions. The fixture creates an allowed folder with a sub folder
 * and an outside folder that holds a store database. It adds only the allowed folder to the
 * engine's file system and registers the store with AttachSystemData. Run compiles a body behind
 * 'uses System.Data' and returns its output with any messages after '|'. Open wraps a
 * create-and-exec attempt so a test can compare what the script was told.
 */
#include "scripting/SystemData.h"

#include "common/TestHome.h"
#include "core/KXFeedback.h"
#include "core/KXUtils.h"
#include "engine/PasHost.h"
#include "engine/PasSymbols.h"
#include "platform/SqliteDb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

class SystemData : public ::testing::Test {
protected:
  void SetUp() override
  {
    // The outside folder is not an allowed path unless a test adds it. allowed/sub lets scripts
    // use relative names such as 'sub/data.db'.
    FAllowed = FHome.Path() + QStringLiteral("/allowed");
    FOutside = FHome.Path() + QStringLiteral("/outside");
    QDir().mkpath(FAllowed + QStringLiteral("/sub"));
    QDir().mkpath(FOutside);
    FStore = FOutside + QStringLiteral("/Store.db3");
    // The store holds only a Script table, so the refusal test can later check that no refused
    // open added a table to it.
    TSqliteDb(FStore.toStdString()).Exec("CREATE TABLE Script(Text TEXT); INSERT INTO Script VALUES('kept');");
    // Relative names in scripts resolve against this folder, which is why 'sub/data.db' is later
    // found at allowed/sub/data.db.
    FEngine.FileSystem().AddPath(FAllowed);
    AttachSystemData(FEngine, {FStore});
  }

  // Output of the script, then its messages after "|" when there are any.
  std::string Run(const QString &ABody)
  {
    const auto prog = FEngine.Compile(QStringLiteral("uses System.Data;\n") + ABody);
    // Compile errors have no output part, so the result begins with '|'.
    if (prog->HasErrors())
      return "|" + prog->MessagesText().toStdString();
    const TPasRunResult r = prog->Run();
    // Messages are added only for a failed run. A script that catches its own exception returns
    // just what it printed.
    return (r.Output + (r.Ok() ? QString() : u'|' + r.MessagesText())).toStdString();
  }

  // What a script that opens AName and makes a table in it is told.
  std::string Open(const QString &AName)
  {
    // The try covers both the open and the CREATE TABLE, so a refusal at either step prints its
    // message instead of 'opened'.
    return Run(QStringLiteral("try\n  var db := TDataBase.Create('SQLite', ['%1']);\n"
                              "  db.Exec('CREATE TABLE T(a)');\n  Print('opened');\n"
                              "except on E: Exception do Print(E.Message); end;")
                   .arg(AName));
  }

  TTestHome FHome;
  QString FAllowed, FOutside, FStore;
  TPasEngine FEngine;
};

TEST_F(SystemData, QueriesWithParametersReadRowsAndFields)
{
  // Uses both ? and :name placeholders, an unassigned Variant for NULL, a doubled quote for
  // O'Brien and two statements in one Exec. This leaves four rows, of which the query keeps ids 1
  // and 2.
  const std::string out = Run(QStringLiteral(R"(
var db := TDataBase.Create('sqlite', ['sub/data.db']);
db.Exec('CREATE TABLE P(id INTEGER PRIMARY KEY, name TEXT, w REAL, ok INTEGER, note TEXT)');
db.Exec('INSERT INTO P(name, w, ok, note) VALUES (?, ?, ?, ?)', ['Émile', 2.5, True, 'x']);
var none: Variant;
db.Exec('INSERT INTO P(name, w, ok, note) VALUES (:n, :w, :ok, :note)', ['O''Brien', 7, False, none]);
db.Exec('INSERT INTO P(name) VALUES (''a''); INSERT INTO P(name) VALUES (''b'')');
var ds := db.Query('SELECT id, name, w, ok, note FROM P WHERE id <= ? ORDER BY id', [2]);
PrintLn(IntToStr(ds.FieldCount) + ' ' + ds.FieldName(1) + ' ' + IntToStr(ds.IndexOfField('NOTE')) + ' ' +
  IntToStr(ds.IndexOfField('none')));
while not ds.Eof do begin
  PrintLn(ds.AsString('name') + ' ' + FloatToStr(ds.AsFloat(2)) + ' ' + BoolToStr(ds.AsBoolean('ok')) + ' ' +
    IntToStr(ds.AsInteger(0)) + ' ' + BoolToStr(ds.IsNull('note')) + ' [' + ds.AsString('note') + '] ' +
    VarToStr(ds[0] + 1) + ' ' + VarToStr(ds.Fields['W']));
  ds.Next;
end;
ds.Next;
PrintLn(ds.Eof);
PrintLn(db.Query('SELECT count(*) FROM P').AsInteger(0));
db.BeginTransaction;
PrintLn(db.InTransaction);
db.Exec('DELETE FROM P');
db.Rollback;
PrintLn(db.InTransaction);
PrintLn(db.Query('SELECT count(*) FROM P', []).AsInteger(0));
db.BeginTransaction;
db.Exec('DELETE FROM P WHERE name = ?', ['a']);
db.Commit;
ds := db.Query('SELECT name FROM P ORDER BY id DESC');
db.Free;
PrintLn(ds.AsString(0));
ds.Next;
PrintLn(ds.AsString(0));
db := TDataBase.Create('SQLite', ['sub/data.db']);
db.BeginTransaction;
db.Exec('DELETE FROM P');
)"));
  // 'NOTE' is found at 4 regardless of case, and 'none' gives -1. The unassigned note reads as
  // null and as an empty string. A Next past the end stays at Eof. Rollback keeps the 4 rows.
  // After 'a' is deleted, DESC order gives ids 4 and 2, so b and then O'Brien, read even after
  // db.Free.
  EXPECT_EQ(out, "5 name 4 -1\n"
                 "Émile 2.5 True 1 False [x] 2 2.5\n"
                 "O'Brien 7 False 2 True [] 3 7\n"
                 "True\n4\nTrue\nFalse\n4\nb\nO'Brien\n");
  // the run released its connections: the open transaction was undone and nothing stays locked
  TSqliteDb after((FAllowed + QStringLiteral("/sub/data.db")).toStdString());
  after.Exec("INSERT INTO P(name) VALUES ('c')");
  // 4 is the three rows left after the committed delete of 'a' plus the row inserted here, so the
  // script's trailing uncommitted DELETE never reached the file.
  EXPECT_EQ([&] {
    auto st = after.Prepare("SELECT count(*) FROM P");
    st.Step();
    return st.ColumnInt64(0);
  }(),
            4);
}

TEST_F(SystemData, FailuresAreScriptExceptions)
{
  // Every case reuses e.db with table T whose column a is UNIQUE and already holds 1. IF NOT
  // EXISTS and OR IGNORE make this setup repeatable across cases.
  const struct {
    const char *Name;
    const char *Body;
    const char *Message;
  } cases[] = {
      {"syntax", "db.Exec('SELEC 1')", "near \"SELEC\": syntax error"},
      {"no table", "db.Query('SELECT * FROM Missing')", "no such table: Missing"},
      {"too few parameters", "db.Query('SELECT ?, ?', [1])", "The statement takes 2 parameter(s), 1 given"},
      {"too many parameters", "db.Exec('DELETE FROM T', [1])", "The statement takes 0 parameter(s), 1 given"},
      {"object parameter", "db.Exec('INSERT INTO T VALUES (?)', [db])",
       "Parameter 1 is not a number, a string, a boolean or Unassigned"},
      {"unknown field", "db.Query('SELECT a FROM T').AsString('b')", "Unknown field \"b\""},
      {"field index", "db.Query('SELECT a FROM T').AsInteger(1)", "Field index 1 out of range (1 fields)"},
      {"field name index", "db.Query('SELECT a FROM T').FieldName(-1)", "Field index -1 out of range (1 fields)"},
      {"past the end", "db.Query('SELECT a FROM T WHERE a > 5').AsString(0)", "The data set has no current row"},
      {"constraint", "db.Exec('INSERT INTO T VALUES (1)')", "UNIQUE constraint failed: T.a"},
      {"commit without begin", "db.Commit", "cannot commit - no transaction is active"},
      {"driver", "TDataBase.Create('ODBC', ['x'])", "Unknown database driver \"ODBC\""},
      {"no file name", "TDataBase.Create('SQLite', [])", "SQLite needs a database file name"},
      {"not a database", "TDataBase.Create('SQLite', ['text.txt']).Query('SELECT 1')", "file is not a database"},
      {"freed", "db.Free; db.Exec('SELECT 1')", "Object already destroyed"},
      {"data set made by the script", "TDataSet.Create.Next", "Object not instantiated"},
  };
  // A 2048-byte file of 'x' in the allowed folder serves the 'not a database' case: it exists but
  // is not SQLite data.
  QFile text(FAllowed + QStringLiteral("/text.txt"));
  ASSERT_TRUE(text.open(QIODevice::WriteOnly));
  text.write(QByteArray(2048, 'x'));
  text.close();
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string out =
        Run(QStringLiteral("var db := TDataBase.Create('SQLite', ['e.db']);\n"
                           "db.Exec('CREATE TABLE IF NOT EXISTS T(a UNIQUE); INSERT OR IGNORE INTO T VALUES (1)');\n"
                           "try\n  %1;\n  Print('no error');\n"
                           "except on E: Exception do Print(E.Message); end;")
                .arg(QString::fromUtf8(c.Body)));
    // Matched with find rather than equality, so the expected text may sit inside a longer
    // message.
    EXPECT_NE(out.find(c.Message), std::string::npos) << out;
  }
}

TEST_F(SystemData, FilesOutsideTheAllowedFoldersAndTheStoreAreRefused)
{
  // The client folder holds the default store Scripts.db3. Because it and the outside folder are
  // added as allowed paths, both stores sit inside allowed folders and must still be refused.
  const QString client = AppDataFolder();
  QDir().mkpath(client);
  const QString defaultStore = client + QStringLiteral("Scripts.db3");
  TSqliteDb(defaultStore.toStdString()).Exec("CREATE TABLE Script(Text TEXT)");
  FEngine.FileSystem().AddPath(FOutside);
  FEngine.FileSystem().AddPath(client); // a scripts folder set to the client folder itself
  // A symbolic link and a hard link to the store inside the allowed folder, plus a link 'away'
  // that leads out of it, check that refusal follows the file reached rather than the name used.
  QFile::link(FStore, FAllowed + QStringLiteral("/alias.db3"));
  ASSERT_EQ(::link(FStore.toUtf8().constData(), (FAllowed + QStringLiteral("/hard.db3")).toUtf8().constData()), 0);
  QFile::link(FHome.Path() + QStringLiteral("/elsewhere"), FAllowed + QStringLiteral("/away"));
  QDir().mkpath(FHome.Path() + QStringLiteral("/elsewhere"));

  const QString refused = QStringLiteral("it is not in an allowed folder");
  // Covers a parent escape, absolute paths outside, a path through the away link, the store by
  // full, bare and differently cased names, a path climbing back to it, both links, its journal,
  // and the default store by full and bare name and its -wal file.
  const QString names[] = {
      QStringLiteral("../secret.db"),
      FHome.Path() + QStringLiteral("/secret.db"),
      QStringLiteral("away/secret.db"),
      QStringLiteral("/tmp/secret.db"),
      FStore,
      QStringLiteral("Store.db3"),
      QStringLiteral("store.DB3"),
      FAllowed + QStringLiteral("/../outside/Store.db3"),
      QStringLiteral("alias.db3"),
      QStringLiteral("hard.db3"),
      FStore + QStringLiteral("-journal"),
      defaultStore,
      QStringLiteral("scripts.db3"),
      defaultStore + QStringLiteral("-wal"),
  };
  for (const QString &name : names) {
    SCOPED_TRACE(name.toStdString());
    const std::string out = Open(name);
    EXPECT_NE(out.find(refused.toStdString()), std::string::npos) << out;
  }
  // No refused open may have created a file, whether in the home folder, through the away link or
  // as a journal beside the store.
  EXPECT_FALSE(QFileInfo::exists(FHome.Path() + QStringLiteral("/secret.db")));
  EXPECT_FALSE(QFileInfo::exists(FHome.Path() + QStringLiteral("/elsewhere/secret.db")));
  EXPECT_FALSE(QFileInfo::exists(FOutside + QStringLiteral("/Store.db3-journal")));
  // A plain name and one that climbs out of sub and back both open, and the second creates own.db
  // in the allowed folder.
  EXPECT_EQ(Open(QStringLiteral("other.db")), "opened");
  EXPECT_EQ(Open(QStringLiteral("sub/../own.db")), "opened");
  EXPECT_TRUE(QFileInfo::exists(FAllowed + QStringLiteral("/own.db")));
  // The store's schema still lists only Script, so no refused open made table T there.
  TSqliteDb store(FStore.toStdString());
  auto st = store.Prepare("SELECT group_concat(name) FROM sqlite_master");
  ASSERT_TRUE(st.Step());
  EXPECT_EQ(st.ColumnText(0), "Script");
}

TEST_F(SystemData, AStoreNamedThroughALinkHasItsJournalRefused)
{
  // The store is registered through the 'via' link before its file exists. Its journal must still
  // be refused once the file has been created behind the link.
  QFile::link(FOutside, FHome.Path() + QStringLiteral("/via"));
  TPasEngine engine;
  engine.FileSystem().AddPath(FOutside);
  AttachSystemData(engine, {FHome.Path() + QStringLiteral("/via/Later.db3")});
  TSqliteDb(FOutside.toStdString() + "/Later.db3").Exec("CREATE TABLE Script(Text TEXT)");
  const auto prog = engine.Compile(QStringLiteral("uses System.Data;\ntry TDataBase.Create('SQLite', ['Later.db3-journal']); "
                                                  "except on E: Exception do Print(E.Message); end;"));
  EXPECT_TRUE(prog->Run().Output.contains(QStringLiteral("not in an allowed folder")));
}

TEST_F(SystemData, SqlCannotReachOtherFiles)
{
  const QString target = FHome.Path() + QStringLiteral("/copy.db");
  // Each statement would reach a file outside the allowed folders from SQL alone. The doubled
  // quotes become single quotes inside the script's string literal.
  const QString statements[] = {
      QStringLiteral("ATTACH DATABASE ''%1'' AS s").arg(FStore),
      QStringLiteral("VACUUM INTO ''%1''").arg(target),
      QStringLiteral("PRAGMA temp_store_directory = ''%1''").arg(FHome.Path()),
  };
  for (const QString &sql : statements) {
    SCOPED_TRACE(sql.toStdString());
    const std::string out = Run(QStringLiteral("var db := TDataBase.Create('SQLite', ['a.db']);\n"
                                               "try db.Exec('%1'); Print('ran'); "
                                               "except on E: Exception do Print('refused'); end;")
                                    .arg(sql));
    // Any exception counts as refused. The check after the loop also makes sure VACUUM INTO wrote
    // no copy.
    EXPECT_EQ(out, "refused");
  }
  EXPECT_FALSE(QFileInfo::exists(target));
}

TEST_F(SystemData, EndlessQueriesKeepTheHostAliveAndStop)
{
  // The recursive CTE never ends, so only the run control can stop this query.
  const auto prog = FEngine.Compile(QStringLiteral(
      "uses System.Data;\nvar db := TDataBase.Create('SQLite', ['loop.db']);\n"
      "try\n  db.Query('WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT count(*) FROM c');\n"
      "except\n  PrintLn('caught');\nend;\nPrintLn('after');"));
  ASSERT_FALSE(prog->HasErrors()) << prog->MessagesText().toStdString();
  TKXFeedback feedback;
  TPasRunControl control;
  control.SetFeedback(&feedback);
  int polls = 0;
  // The poll callback cancels on its third call. polls must then be exactly 3, which shows the
  // query kept polling while it ran and stopped right after the cancel.
  control.SetPoll(
      [&] {
        if (++polls == 3)
          feedback.Cancel();
      },
      5);
  const TPasRunResult aborted = prog->Run(&control);
  EXPECT_EQ(polls, 3);
  EXPECT_TRUE(aborted.MessagesText().contains(QStringLiteral("Script aborted"))) << aborted.MessagesText().toStdString();
  // The abort is not caught by the script's except: neither 'caught' nor 'after' is printed.
  EXPECT_EQ(aborted.Output, QString());

  TPasRunControl timed;
  // The same endless query must also end under a time limit with no poll set.
  timed.SetTimeLimit(50);
  const QString late = prog->Run(&timed).MessagesText();
  EXPECT_TRUE(late.contains(QStringLiteral("Time limit exceeded"))) << late.toStdString();
}

TEST_F(SystemData, SuggestionsKnowTheUnit)
{
  // Writes each suggestion as its category name and caption, joined by '; ', for a 1-based line
  // and a column just after the typed text.
  auto text = [&](const QString &ASource, int ALine, int ACol) {
    QStringList parts;
    for (const TPasSuggestion &item : Suggestions(FEngine, ASource, ALine, ACol))
      parts << SymbolCategoryName(item.Category) + u' ' + item.Caption;
    return parts.join(QStringLiteral("; ")).toStdString();
  };
  EXPECT_EQ(text(QStringLiteral("uses System.Data;\nbegin\n  System.Data.\nend."), 3, 15),
            "Class TDataSet; Class TDataBase");
  // The list is not limited to names that start with 'Fi': Fields comes first, then the rest of
  // TDataSet's members and those it inherits.
  EXPECT_EQ(text(QStringLiteral("uses System.Data;\nvar db: TDataBase;\nbegin\n  db.Query('x').Fi"), 4, 17),
            "Property Fields: Variant; Method Eof: Boolean; Method Next; Method FieldCount: Integer; "
            "Method FieldName(Index: Integer): String; Method IndexOfField(const Name: String): Integer; "
            "Method IsNull(const Field: Variant): Boolean; Method AsString(const Field: Variant): String; "
            "Method AsInteger(const Field: Variant): Integer; Method AsFloat(const Field: Variant): Float; "
            "Method AsBoolean(const Field: Variant): Boolean; Method GetField(const Field: Variant): Variant; "
            "Constructor Create; Destructor Destroy; Method AfterConstruction; Method BeforeDestruction; "
            "Method ClassNameIs(const Name: String): Boolean; Method ClassName: String");
}

} // namespace
