/*
 * Wraps the SQLite C API in owning classes that turn each failed call into an ESqliteError naming
 * what was being done. TSqliteDb owns the connection and hands out TSqliteStatement objects from
 * Prepare, which keep the raw connection only for error messages. TSqliteTransaction runs BEGIN
 * and rolls back in its destructor unless Commit succeeded. Opening registers the SYSTEMNOCASE
 * collation.
 */
#include "platform/SqliteDb.h"

#include <QString>

#include <sqlite3.h>

#include <memory>
#include <utility>

namespace {

std::string ErrorText(sqlite3 *ADb, int ACode)
{
  // With a connection, its latest message is used; without one, as when opening could not allocate
  // a handle, only the generic text for the code.
  return ADb ? sqlite3_errmsg(ADb) : sqlite3_errstr(ACode);
}

int CollationTrampoline(void *AArg, int ALen1, const void *A1, int ALen2, const void *A2) noexcept
{
  // AArg is the TCollation that CreateCollation registered; being noexcept, a throwing comparison
  // ends the program instead of unwinding through SQLite's C frames.
  const auto &compare = *static_cast<TSqliteDb::TCollation *>(AArg);
  return compare(std::string_view(static_cast<const char *>(A1), static_cast<std::size_t>(ALen1)),
                 std::string_view(static_cast<const char *>(A2), static_cast<std::size_t>(ALen2)));
}

void DeleteCollation(void *AArg)
{
  // SQLite calls this when the collation is replaced or the connection closes, freeing the object
  // CreateCollation released.
  delete static_cast<TSqliteDb::TCollation *>(AArg);
}

} // namespace

ESqliteError::ESqliteError(const std::string &AMessage, int ACode)
  : std::runtime_error(AMessage), FCode(ACode)
{}

// The source is left with null pointers, and finalizing a null statement does nothing, so its
// destructor is harmless.
TSqliteStatement::TSqliteStatement(TSqliteStatement &&AOther) noexcept
  : FDb(std::exchange(AOther.FDb, nullptr)), FStmt(std::exchange(AOther.FStmt, nullptr))
{}

TSqliteStatement &TSqliteStatement::operator=(TSqliteStatement &&AOther) noexcept
{
  if (this != &AOther) {
    sqlite3_finalize(FStmt);
    FDb = std::exchange(AOther.FDb, nullptr);
    FStmt = std::exchange(AOther.FStmt, nullptr);
  }
  return *this;
}

TSqliteStatement::~TSqliteStatement()
{
  sqlite3_finalize(FStmt);
}

void TSqliteStatement::Check(int ACode, const char *AWhat) const
{
  if (ACode != SQLITE_OK)
    throw ESqliteError(std::string(AWhat) + ": " + ErrorText(FDb, ACode), ACode);
}

TSqliteStatement &TSqliteStatement::Bind(int AIndex, std::int64_t AValue)
{
  Check(sqlite3_bind_int64(FStmt, AIndex, AValue), "Binding a parameter");
  return *this;
}

TSqliteStatement &TSqliteStatement::Bind(int AIndex, double AValue)
{
  Check(sqlite3_bind_double(FStmt, AIndex, AValue), "Binding a parameter");
  return *this;
}

// SQLITE_TRANSIENT makes SQLite copy the text during the call, so the view may end right after
// Bind.
TSqliteStatement &TSqliteStatement::Bind(int AIndex, std::string_view AText)
{
  // A null data pointer would bind NULL; an empty text must stay an empty text.
  Check(sqlite3_bind_text64(FStmt, AIndex, AText.data() ? AText.data() : "", AText.size(), SQLITE_TRANSIENT,
                            SQLITE_UTF8),
        "Binding a parameter");
  return *this;
}

TSqliteStatement &TSqliteStatement::BindNull(int AIndex)
{
  Check(sqlite3_bind_null(FStmt, AIndex), "Binding a parameter");
  return *this;
}

bool TSqliteStatement::Step()
{
  const int code = sqlite3_step(FStmt);
  if (code == SQLITE_ROW)
    return true;
  if (code == SQLITE_DONE)
    return false;
  // The message belongs to this failure only until the next call on the connection.
  ESqliteError error(std::string("Running \"") + sqlite3_sql(FStmt) + "\": " + ErrorText(FDb, code), code);
  // Resetting lets the statement run again after the caller catches the error.
  sqlite3_reset(FStmt);
  throw error;
}

void TSqliteStatement::Run()
{
  while (Step()) {
  }
}

void TSqliteStatement::Reset()
{
  sqlite3_reset(FStmt);
}

int TSqliteStatement::ParamCount() const
{
  return sqlite3_bind_parameter_count(FStmt);
}

int TSqliteStatement::ColumnCount() const
{
  return sqlite3_column_count(FStmt);
}

std::string TSqliteStatement::ColumnName(int AColumn) const
{
  const char *name = sqlite3_column_name(FStmt, AColumn);
  return name ? name : "";
}

bool TSqliteStatement::IsNull(int AColumn) const
{
  return sqlite3_column_type(FStmt, AColumn) == SQLITE_NULL;
}

int TSqliteStatement::ColumnType(int AColumn) const
{
  return sqlite3_column_type(FStmt, AColumn);
}

std::int64_t TSqliteStatement::ColumnInt64(int AColumn) const
{
  return sqlite3_column_int64(FStmt, AColumn);
}

double TSqliteStatement::ColumnDouble(int AColumn) const
{
  return sqlite3_column_double(FStmt, AColumn);
}

std::string TSqliteStatement::ColumnText(int AColumn) const
{
  const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(FStmt, AColumn));
  // The length must be asked after the text, which may convert the value first.
  const int size = sqlite3_column_bytes(FStmt, AColumn);
  // A NULL column gives a null pointer, hence the empty text; the byte count keeps embedded zero
  // bytes.
  return text ? std::string(text, static_cast<std::size_t>(size)) : std::string();
}

TSqliteDb::TSqliteDb(const std::string &AFileName, TOpenMode AMode, int ABusyTimeoutMs) : FFileName(AFileName)
{
  // ReadWriteCreate keeps these flags; ReadWrite drops CREATE, so a missing file fails, and
  // ReadOnly opens without write access.
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
  if (AMode == TOpenMode::ReadWrite)
    flags = SQLITE_OPEN_READWRITE;
  else if (AMode == TOpenMode::ReadOnly)
    flags = SQLITE_OPEN_READONLY;
  // SQLite can return a handle even when opening fails, so the catch below closes FDb in every
  // failing case.
  const int code = sqlite3_open_v2(AFileName.c_str(), &FDb, flags, nullptr);
  try {
    if (code != SQLITE_OK)
      throw ESqliteError(ErrorText(FDb, code), code);
    sqlite3_busy_timeout(FDb, ABusyTimeoutMs);
    CreateCollation("SYSTEMNOCASE", SystemNoCaseCompare);
    // SQLite reads the file lazily; reading the schema now reports a file that is no database.
    Exec("PRAGMA schema_version");
  } catch (const ESqliteError &error) {
    sqlite3_close_v2(FDb);
    FDb = nullptr;
    // The rethrown error adds the file name and keeps the original SQLite code, such as
    // SQLITE_NOTADB from the schema read.
    throw ESqliteError("Could not open the database \"" + AFileName + "\": " + error.what(), error.Code());
  }
}

void TSqliteDb::SetBusyTimeout(int AMilliseconds)
{
  sqlite3_busy_timeout(FDb, AMilliseconds);
}

TSqliteDb::~TSqliteDb()
{
  sqlite3_close_v2(FDb);
}

void TSqliteDb::Exec(std::string_view ASql)
{
  const std::string sql(ASql);
  char *message = nullptr;
  const int code = sqlite3_exec(FDb, sql.c_str(), nullptr, nullptr, &message);
  if (code != SQLITE_OK) {
    std::string text = message ? message : sqlite3_errstr(code);
    // The message is copied before sqlite3_free releases it, as SQLite requires for memory it
    // allocated.
    sqlite3_free(message);
    throw ESqliteError("Running \"" + sql + "\": " + text, code);
  }
}

TSqliteStatement TSqliteDb::Prepare(std::string_view ASql)
{
  sqlite3_stmt *stmt = nullptr;
  // Passing the length lets an unterminated view compile; only the first statement is compiled and
  // any text after it is ignored.
  const int code = sqlite3_prepare_v2(FDb, ASql.data(), static_cast<int>(ASql.size()), &stmt, nullptr);
  if (code != SQLITE_OK)
    throw ESqliteError("Preparing \"" + std::string(ASql) + "\": " + ErrorText(FDb, code), code);
  // SQL holding only whitespace or comments yields no statement while still returning SQLITE_OK.
  if (!stmt)
    throw ESqliteError("Preparing \"" + std::string(ASql) + "\": no statement", SQLITE_MISUSE);
  return TSqliteStatement(FDb, stmt);
}

std::int64_t TSqliteDb::LastInsertRowId() const
{
  return sqlite3_last_insert_rowid(FDb);
}

int TSqliteDb::Changes() const
{
  return sqlite3_changes(FDb);
}

void TSqliteDb::CreateCollation(const std::string &AName, TCollation ACompare)
{
  auto compare = std::make_unique<TCollation>(std::move(ACompare));
  const int code = sqlite3_create_collation_v2(FDb, AName.c_str(), SQLITE_UTF8, compare.get(),
                                               CollationTrampoline, DeleteCollation);
  // On failure SQLite does not call the destroy hook: the pointer is still ours.
  if (code != SQLITE_OK)
    throw ESqliteError("Registering the collation " + AName + ": " + ErrorText(FDb, code), code);
  // From here SQLite owns the function object and frees it through DeleteCollation.
  compare.release();
}

TSqliteTransaction::TSqliteTransaction(TSqliteDb &ADb) : FDb(ADb)
{
  FDb.Exec("BEGIN");
}

TSqliteTransaction::~TSqliteTransaction()
{
  // Raw sqlite3_exec is used so the destructor never throws; the ROLLBACK result is ignored.
  if (!FDone)
    sqlite3_exec(FDb.Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void TSqliteTransaction::Commit()
{
  FDb.Exec("COMMIT");
  // FDone is set only after COMMIT succeeds, so a failed commit is still rolled back by the
  // destructor.
  FDone = true;
}

int SystemNoCaseCompare(std::string_view A, std::string_view B)
{
  // Both texts are decoded from UTF-8 and compared case-insensitively; the sign of the result
  // gives the order.
  const QString a = QString::fromUtf8(A.data(), static_cast<qsizetype>(A.size()));
  const QString b = QString::fromUtf8(B.data(), static_cast<qsizetype>(B.size()));
  return a.compare(b, Qt::CaseInsensitive);
}
