/*
 * Tests the SQLite wrapper: binding, stepping and reading values of each type; errors that carry
 * the statement text and SQLite's message; open failures; two collations; a transaction guard; and
 * FTS4 with the porter tokenizer. The fixture makes database paths in a temporary folder, and
 * Column steps a query to its end, collecting the first column as text.
 */
#include "platform/SqliteDb.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

class SqliteDbTest : public ::testing::Test {
protected:
  QTemporaryDir FDir;
  std::string Path(const char *AName) const { return (FDir.path() + "/" + AName).toStdString(); }

  static std::vector<std::string> Column(TSqliteDb &ADb, const std::string &ASql)
  {
    std::vector<std::string> values;
    auto stmt = ADb.Prepare(ASql);
    while (stmt.Step())
      values.push_back(stmt.ColumnText(0));
    return values;
  }
};

TEST_F(SqliteDbTest, BindsStepsAndReadsBackEveryKindOfValue)
{
  TSqliteDb db(Path("a.db3"));
  db.Exec("CREATE TABLE T(I INTEGER, R REAL, S TEXT, N TEXT)");
  auto insert = db.Prepare("INSERT INTO T VALUES(?, ?, ?, ?)");
  // The explicit length keeps the NUL byte, so the text is three bytes long and checks that
  // binding and reading do not stop at a NUL.
  const std::string withZero("a\0b", 3);
  // Bind returns the statement, so calls chain; 1 << 40 does not fit in 32 bits.
  insert.Bind(1, std::int64_t{1} << 40).Bind(2, 2.5).Bind(3, withZero).BindNull(4);
  insert.Run();
  EXPECT_EQ(db.LastInsertRowId(), 1);
  // Reset comes before the second row is bound and run on the same statement.
  insert.Reset();
  // A default string_view is empty text; the check below shows it is stored as text, not NULL.
  insert.Bind(1, 7).Bind(2, -1.0).Bind(3, std::string_view()).Bind(4, "x");
  insert.Run();
  EXPECT_EQ(db.Changes(), 1);

  auto select = db.Prepare("SELECT I, R, S, N FROM T ORDER BY rowid");
  // Column count and names are there before the first Step.
  ASSERT_EQ(select.ColumnCount(), 4);
  EXPECT_EQ(select.ColumnName(2), "S");
  ASSERT_TRUE(select.Step());
  EXPECT_EQ(select.ColumnInt64(0), std::int64_t{1} << 40);
  EXPECT_EQ(select.ColumnDouble(1), 2.5);
  EXPECT_EQ(select.ColumnText(2), withZero);
  EXPECT_TRUE(select.IsNull(3));
  ASSERT_TRUE(select.Step());
  // An empty text stays a text, not NULL.
  EXPECT_FALSE(select.IsNull(2));
  EXPECT_EQ(select.ColumnText(2), "");
  EXPECT_FALSE(select.Step());
}

TEST_F(SqliteDbTest, FailuresCarryTheStatementAndSqliteMessage)
{
  TSqliteDb db(Path("a.db3"));
  db.Exec("CREATE TABLE T(K INTEGER PRIMARY KEY, V TEXT NOT NULL)");
  try {
    // A prepare that fails throws, and the message contains both the SQL and SQLite's reason.
    db.Prepare("SELECT Nope FROM T");
    FAIL() << "no error";
  } catch (const ESqliteError &error) {
    EXPECT_NE(std::string(error.what()).find("SELECT Nope FROM T"), std::string::npos) << error.what();
    EXPECT_NE(std::string(error.what()).find("no such column: Nope"), std::string::npos) << error.what();
  }
  auto insert = db.Prepare("INSERT INTO T(V) VALUES(?)");
  insert.BindNull(1);
  try {
    insert.Run();
    FAIL() << "no error";
  } catch (const ESqliteError &error) {
    // The low byte of the code is SQLite's primary result code, whether or not the code is an
    // extended one.
    EXPECT_EQ(error.Code() & 0xff, SQLITE_CONSTRAINT);
    EXPECT_NE(std::string(error.what()).find("NOT NULL constraint failed: T.V"), std::string::npos)
        << error.what();
  }
  // The statement stays usable after the failure.
  insert.Bind(1, "ok");
  // After the failed run, binding and running again succeeds.
  insert.Run();
  EXPECT_EQ(Column(db, "SELECT V FROM T"), std::vector<std::string>{"ok"});
  // The statement has one parameter, so index 9 fails.
  EXPECT_THROW(insert.Bind(9, 1), ESqliteError);
  EXPECT_THROW(db.Exec("DROP TABLE Missing"), ESqliteError);
}

TEST_F(SqliteDbTest, OpenFailuresNameTheFile)
{
  const std::string garbage = Path("garbage.db3");
  {
    QFile file(QString::fromStdString(garbage));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // 4096 bytes of 'x' are no SQLite file, so opening it gives "not a database".
    file.write(QByteArray(4096, 'x'));
  }
  const struct {
    std::string File;
    TSqliteDb::TOpenMode Mode;
    const char *Reason;
  } rows[] = {
      {garbage, TSqliteDb::TOpenMode::ReadWriteCreate, "not a database"},
      {FDir.path().toStdString(), TSqliteDb::TOpenMode::ReadWriteCreate, "unable to open"},
      {Path("missing.db3"), TSqliteDb::TOpenMode::ReadWrite, "unable to open"},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.File);
    try {
      TSqliteDb db(row.File, row.Mode);
      ADD_FAILURE() << "opened";
    } catch (const ESqliteError &error) {
      const std::string message = error.what();
      EXPECT_NE(message.find(row.File), std::string::npos) << message;
      EXPECT_NE(message.find(row.Reason), std::string::npos) << message;
    }
  }
  // ReadWrite mode does not create the missing file.
  EXPECT_FALSE(QFile::exists(QString::fromStdString(Path("missing.db3"))));
}

TEST_F(SqliteDbTest, SystemNoCaseIgnoresCaseBeyondAscii)
{
  TSqliteDb db(Path("a.db3"));
  // SYSTEMNOCASE is the collation under test, declared on the column.
  db.Exec("CREATE TABLE T(S TEXT COLLATE SYSTEMNOCASE)");
  db.Exec("INSERT INTO T VALUES('beta'), ('Émile'), ('ALPHA'), ('Gamma'), ('émile2')");
  EXPECT_EQ(Column(db, "SELECT S FROM T ORDER BY S"),
            (std::vector<std::string>{"ALPHA", "beta", "Gamma", "Émile", "émile2"}));
  // Equality under the collation also ignores the case of É.
  EXPECT_EQ(Column(db, "SELECT S FROM T WHERE S = 'éMILE'"), std::vector<std::string>{"Émile"});
  EXPECT_LT(SystemNoCaseCompare("abc", "ABD"), 0);
  EXPECT_GT(SystemNoCaseCompare("b", "A"), 0);
}

TEST_F(SqliteDbTest, OwnCollationOrdersRows)
{
  TSqliteDb db(Path("a.db3"));
  // The comparator returns a negative, zero or positive value by text length only.
  db.CreateCollation("BYLENGTH", [](std::string_view A, std::string_view B) {
    return A.size() == B.size() ? 0 : A.size() < B.size() ? -1 : 1;
  });
  db.Exec("CREATE TABLE T(S TEXT)");
  db.Exec("INSERT INTO T VALUES('ccc'), ('a'), ('bb')");
  EXPECT_EQ(Column(db, "SELECT S FROM T ORDER BY S COLLATE BYLENGTH"),
            (std::vector<std::string>{"a", "bb", "ccc"}));
}

TEST_F(SqliteDbTest, TransactionRollsBackOnExceptionAndKeepsCommittedWork)
{
  TSqliteDb db(Path("a.db3"));
  db.Exec("CREATE TABLE T(V TEXT)");
  try {
    // The transaction is destroyed while the exception unwinds, without Commit, and its insert is
    // rolled back.
    TSqliteTransaction transaction(db);
    db.Exec("INSERT INTO T VALUES('lost')");
    throw std::runtime_error("stop");
  } catch (const std::runtime_error &) {
  }
  {
    TSqliteTransaction transaction(db);
    db.Exec("INSERT INTO T VALUES('kept')");
    // Only a committed transaction keeps its row.
    transaction.Commit();
  }
  EXPECT_EQ(Column(db, "SELECT V FROM T"), std::vector<std::string>{"kept"});
}

TEST_F(SqliteDbTest, Fts4WithPorterStemmerIsAvailable)
{
  TSqliteDb db(Path("a.db3"));
  db.Exec("CREATE VIRTUAL TABLE Notes USING fts4(Body, tokenize=porter)");
  db.Exec("INSERT INTO Notes(Body) VALUES('the lattices were drawn'), ('nothing here')");
  // The porter tokenizer lets "lattice" match "lattices".
  EXPECT_EQ(Column(db, "SELECT Body FROM Notes WHERE Body MATCH 'lattice'"),
            std::vector<std::string>{"the lattices were drawn"});
}

} // namespace
