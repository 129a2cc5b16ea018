#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

// A failure reported by SQLite; the message names what was being done.
class ESqliteError : public std::runtime_error {
public:
  ESqliteError(const std::string &AMessage, int ACode);
  // The SQLite result code (SQLITE_ERROR, SQLITE_CANTOPEN, ...).
  int Code() const { return FCode; }

private:
  int FCode;
};

// One prepared statement; move-only, finalized on destruction. Columns and parameters count
// as SQLite counts them: parameters from 1, columns from 0.
class TSqliteStatement {
public:
  TSqliteStatement(TSqliteStatement &&AOther) noexcept;
  TSqliteStatement &operator=(TSqliteStatement &&AOther) noexcept;
  TSqliteStatement(const TSqliteStatement &) = delete;
  TSqliteStatement &operator=(const TSqliteStatement &) = delete;
  ~TSqliteStatement();

  // Bind parameter AIndex (1-based); texts are copied. Throw ESqliteError for a bad index.
  TSqliteStatement &Bind(int AIndex, std::int64_t AValue);
  TSqliteStatement &Bind(int AIndex, int AValue) { return Bind(AIndex, std::int64_t{AValue}); }
  TSqliteStatement &Bind(int AIndex, double AValue);
  TSqliteStatement &Bind(int AIndex, std::string_view AText);
  TSqliteStatement &BindNull(int AIndex);
  // How many parameters the statement has (the largest index).
  int ParamCount() const;

  // Runs to the next row: true when a row is ready, false when done. Throws ESqliteError.
  bool Step();
  // Steps to the end, for statements without result rows.
  void Run();
  // Makes the statement ready to run again; bindings are kept.
  void Reset();

  int ColumnCount() const;
  std::string ColumnName(int AColumn) const;
  bool IsNull(int AColumn) const;
  // SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT, SQLITE_BLOB or SQLITE_NULL for the current row.
  int ColumnType(int AColumn) const;
  std::int64_t ColumnInt64(int AColumn) const;
  double ColumnDouble(int AColumn) const;
  // The column as UTF-8 text (empty for NULL); embedded zero bytes are kept.
  std::string ColumnText(int AColumn) const;

private:
  friend class TSqliteDb;
  TSqliteStatement(sqlite3 *ADb, sqlite3_stmt *AStmt) : FDb(ADb), FStmt(AStmt) {}
  void Check(int ACode, const char *AWhat) const;

  sqlite3 *FDb = nullptr;
  sqlite3_stmt *FStmt = nullptr;
};

// How long a connection of this program waits for a lock that another copy holds.
constexpr int SqliteBusyTimeoutMs = 5000;

// An open SQLite database connection. Every connection has the SYSTEMNOCASE collation
// (SystemNoCaseCompare), so that files whose tables declare it can be read and written.
class TSqliteDb {
public:
  enum class TOpenMode { ReadWriteCreate, ReadWrite, ReadOnly };
  // Must not throw; returns <0, 0 or >0 like strcmp.
  using TCollation = std::function<int(std::string_view, std::string_view)>;

  // Opens AFileName (UTF-8), creating it for ReadWriteCreate; a file locked by another connection
  // is waited for up to ABusyTimeoutMs. Throws ESqliteError naming the file when it cannot be
  // opened or is not a database.
  explicit TSqliteDb(const std::string &AFileName, TOpenMode AMode = TOpenMode::ReadWriteCreate,
                     int ABusyTimeoutMs = 0);
  TSqliteDb(const TSqliteDb &) = delete;
  TSqliteDb &operator=(const TSqliteDb &) = delete;
  ~TSqliteDb();

  const std::string &FileName() const { return FFileName; }
  // Runs one or more statements that return no rows. Throws ESqliteError.
  void Exec(std::string_view ASql);
  // Compiles one statement. Throws ESqliteError quoting the statement.
  TSqliteStatement Prepare(std::string_view ASql);
  // The row id of the last successful INSERT on this connection.
  std::int64_t LastInsertRowId() const;
  // Rows changed by the last INSERT, UPDATE or DELETE.
  int Changes() const;
  // How long a statement waits for a lock another connection holds; 0 fails at once.
  void SetBusyTimeout(int AMilliseconds);
  // Registers (or replaces) a collation for UTF-8 texts.
  void CreateCollation(const std::string &AName, TCollation ACompare);
  // The raw connection, for what this wrapper does not offer; still owned here.
  sqlite3 *Handle() const { return FDb; }

private:
  sqlite3 *FDb = nullptr;
  std::string FFileName;
};

// BEGIN on construction; ROLLBACK on destruction unless Commit ran (so an exception undoes
// the work). SQLite transactions do not nest.
class TSqliteTransaction {
public:
  explicit TSqliteTransaction(TSqliteDb &ADb);
  TSqliteTransaction(const TSqliteTransaction &) = delete;
  TSqliteTransaction &operator=(const TSqliteTransaction &) = delete;
  ~TSqliteTransaction();
  // Makes the work permanent. Throws ESqliteError; the destructor then rolls back.
  void Commit();

private:
  TSqliteDb &FDb;
  bool FDone = false;
};

// The SYSTEMNOCASE order: UTF-8 texts compared after simple Unicode case folding ("Émile"
// equals "éMILE"); independent of the locale, so an order stored in an index stays valid.
int SystemNoCaseCompare(std::string_view A, std::string_view B);
