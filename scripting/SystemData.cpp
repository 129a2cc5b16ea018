/*
 * Implements the script unit that gives scripts SQLite access. It holds script declarations for a
 * database class and a data-set class, plus a host function bound to each declared method. Each
 * database object carries a shared connection, which every data set it produces also holds.
 * Opening resolves the file name through the engine's file system and refuses protected files. It
 * then confines the connection with an attach limit, defensive mode, an authorizer and a progress
 * handler. Most calls that run SQL go through Guarded, which turns SQLite errors into script
 * exceptions. Guarded also publishes the current call in a thread-local variable, so the progress
 * handler can interrupt a statement once the run is asked to stop.
 */
#include "scripting/SystemData.h"

#include "core/KXUtils.h"
#include "engine/PasHost.h"
#include "platform/SqliteDb.h"

#include <QDir>
#include <QFileInfo>

#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <utility>

namespace {

// Each of Exec and Query has a single host function bound below. It reads the parameter array only
// when more than one argument arrived.
const char *const DataUnitDecls = R"(
type
  TDataSet = class
    function Eof: Boolean;
    procedure Next;
    function FieldCount: Integer;
    function FieldName(Index: Integer): String;
    function IndexOfField(const Name: String): Integer;
    function IsNull(const Field: Variant): Boolean;
    function AsString(const Field: Variant): String;
    function AsInteger(const Field: Variant): Integer;
    function AsFloat(const Field: Variant): Float;
    function AsBoolean(const Field: Variant): Boolean;
    function GetField(const Field: Variant): Variant;
    property Fields[const Field: Variant]: Variant read GetField; default;
  end;

  TDataBase = class
    constructor Create(const Driver: String; const Parameters: array of const);
    procedure Exec(const SQL: String); overload;
    procedure Exec(const SQL: String; const Parameters: array of const); overload; external 'TDataBase.Exec';
    function Query(const SQL: String): TDataSet; overload;
    function Query(const SQL: String; const Parameters: array of const): TDataSet; overload; external 'TDataBase.Query';
    procedure BeginTransaction;
    procedure Commit;
    procedure Rollback;
    function InTransaction: Boolean;
  end;
)";

struct TDataBaseObj {
  std::shared_ptr<TSqliteDb> Db;
};

// A data set keeps its connection alive, so freeing the database first leaves it readable.
struct TDataSetObj {
  std::shared_ptr<TSqliteDb> Db;
  // This is optional so the object can exist before the statement is prepared; Query fills it
  // before handing the object out.
  std::optional<TSqliteStatement> Stmt;
  QStringList Names;
  // True when the statement has no current row, either before it is stepped or after the last row.
  bool Eof = true;
};

TSqliteDb &DbOf(TPasCall &C)
{
  // Self is the object handed to SetSelf in TDataBase.Create.
  return *static_cast<TDataBaseObj *>(C.Self())->Db;
}

TDataSetObj &SetOf(TPasCall &C)
{
  return *static_cast<TDataSetObj *>(C.Self());
}

// The call into the unit that is running SQL on this thread, for the progress handler.
thread_local TPasCall *GCall = nullptr;

// SQLite failures become script exceptions the script may catch. While SQL runs, the host's
// poll keeps running and a stopped run interrupts the statement.
THostFn Guarded(THostFn AFn)
{
  // The call that was current is saved and restored on every exit path, so GCall never points at a
  // finished call. This also holds when guarded calls nest.
  return [AFn = std::move(AFn)](TPasCall &C) {
    TPasCall *const outer = std::exchange(GCall, &C);
    try {
      AFn(C);
    } catch (const ESqliteError &e) {
      GCall = outer;
      // GCall is restored before Raise, so it is right however Raise leaves.
      C.Raise(QString::fromUtf8(e.what()));
    } catch (...) {
      GCall = outer;
      throw;
    }
    GCall = outer;
  };
}

int Progress(void *)
{
  // A nonzero return makes SQLite interrupt the running statement. Outside any guarded call GCall
  // is null, and statements run on.
  return GCall && GCall->StopRequested() ? 1 : 0;
}

// A script reaches no file but the one it opened: no ATTACH (nor VACUUM INTO, which attaches),
// no process-wide folder pragmas, no schema tricks.
int Authorize(void *, int AAction, const char *AArg1, const char *, const char *, const char *)
{
  // SQLITE_DENY makes preparing the whole statement fail, rather than silently dropping a part of
  // it.
  if (AAction == SQLITE_ATTACH || AAction == SQLITE_DETACH)
    return SQLITE_DENY;
  if (AAction == SQLITE_PRAGMA && AArg1 &&
      (sqlite3_stricmp(AArg1, "temp_store_directory") == 0 || sqlite3_stricmp(AArg1, "data_store_directory") == 0))
    return SQLITE_DENY;
  return SQLITE_OK;
}

// Virtual machine steps between two looks at the run's stop flags: well under a millisecond.
constexpr int ProgressSteps = 10000;

void Confine(TSqliteDb &ADb)
{
  sqlite3 *h = ADb.Handle();
  // No database may be attached, as a hard limit alongside the authorizer.
  sqlite3_limit(h, SQLITE_LIMIT_ATTACHED, 0);
  // Defensive mode blocks writes that can corrupt the file. An untrusted schema keeps views and
  // triggers from calling functions that are not marked innocuous.
  sqlite3_db_config(h, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
  sqlite3_db_config(h, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
  sqlite3_set_authorizer(h, Authorize, nullptr);
  // SQLite calls Progress every ProgressSteps virtual machine steps.
  sqlite3_progress_handler(h, ProgressSteps, Progress, nullptr);
}

// The real path of AFile, also while it does not exist yet (its folder resolved).
QString RealPath(const QString &AFile)
{
  const QFileInfo info(AFile);
  // Example: for an existing file, the canonical path resolves links and "..". For
  // "/data/x/../new.db", not yet created, the folder resolves to "/data" and "new.db" is appended.
  if (const QString canon = info.canonicalFilePath(); !canon.isEmpty())
    return canon;
  if (const QString folder = info.absoluteDir().canonicalPath(); !folder.isEmpty())
    return folder + u'/' + info.fileName();
  // When the folder is missing too, the absolute path is used unresolved.
  return info.absoluteFilePath();
}

// APath is a protected file, one of its journals ("-journal", "-wal", "-shm"), or a hard link to
// it. The names are resolved at each opening, since the files may come and go.
bool IsProtected(const QString &APath, const QStringList &AProtected)
{
  for (const QString &file : AProtected) {
    if (file.isEmpty())
      continue;
    const QString p = RealPath(file);
    // The prefix test also catches the journals. Example: "/a/Scripts.db3-wal" starts with
    // "/a/Scripts.db3".
    if (APath.startsWith(p))
      return true;
    std::error_code ec;
    // equivalent compares the files themselves, which catches a hard link under another name. When
    // a file is missing, the error code is set and the check counts as no match.
    if (std::filesystem::equivalent(APath.toStdString(), p.toStdString(), ec) && !ec)
      return true;
  }
  return false;
}

// The parameters of Exec and Query: none in the overload without them.
QVariantList Params(TPasCall &C)
{
  // Argument 0 is the SQL; a second argument means the overload that takes a parameter array.
  return C.ArgCount() > 1 ? C.ArgVariants(1) : QVariantList();
}

TSqliteStatement Prepared(TSqliteDb &ADb, TPasCall &C)
{
  TSqliteStatement st = ADb.Prepare(C.ArgStr(0).toStdString());
  const QVariantList params = Params(C);
  // Example: a statement with two placeholders given one value raises before anything is bound.
  if (params.size() != st.ParamCount())
    C.Raise(QStringLiteral("The statement takes %1 parameter(s), %2 given").arg(st.ParamCount()).arg(params.size()));
  for (int i = 0; i < params.size(); ++i) {
    const QVariant &v = params[i];
    switch (v.typeId()) {
    case QMetaType::LongLong:
    // Booleans bind as the integers 1 and 0.
    case QMetaType::Bool: st.Bind(i + 1, std::int64_t(v.toLongLong())); break;
    case QMetaType::Double: st.Bind(i + 1, v.toDouble()); break;
    case QMetaType::QString: {
      const std::string text = v.toString().toStdString();
      st.Bind(i + 1, std::string_view(text));
      break;
    }
    case QMetaType::Nullptr: st.BindNull(i + 1); break;
    // Any other variant type raises, naming the parameter from 1.
    default: C.Raise(QStringLiteral("Parameter %1 is not a number, a string, a boolean or Unassigned").arg(i + 1));
    }
  }
  return st;
}

int IndexOfName(const QStringList &ANames, const QString &AName)
{
  // The search is linear and ignores letter case, so with duplicate column names the first one
  // wins. Example: "SELECT 1 AS a, 2 AS A" gives index 0 for "A".
  for (qsizetype i = 0; i < ANames.size(); ++i)
    if (ANames[i].compare(AName, Qt::CaseInsensitive) == 0)
      return int(i);
  return -1;
}

// The column a Field argument names: an index from 0 or a name (letter case ignored); the data
// set must stand on a row.
int Column(TPasCall &C, TDataSetObj &ASet)
{
  const QVariant field = C.ArgVariant(0);
  int col = -1;
  // Only string and LongLong variants are accepted, so a Float argument falls to the final branch
  // and raises.
  if (field.typeId() == QMetaType::QString) {
    col = IndexOfName(ASet.Names, field.toString());
    if (col < 0)
      C.Raise(QStringLiteral("Unknown field \"%1\"").arg(field.toString()));
  } else if (field.typeId() == QMetaType::LongLong) {
    const qlonglong i = field.toLongLong();
    if (i < 0 || i >= ASet.Names.size())
      C.Raise(QStringLiteral("Field index %1 out of range (%2 fields)").arg(i).arg(ASet.Names.size()));
    col = int(i);
  } else {
    C.Raise(QStringLiteral("A field is named by its index or its name"));
  }
  // The field is checked before the row, so a bad field reports its own error even past the end.
  if (ASet.Eof)
    C.Raise(QStringLiteral("The data set has no current row"));
  return col;
}

QString Text(const TSqliteStatement &AStmt, int ACol)
{
  const std::string s = AStmt.ColumnText(ACol);
  // The explicit length keeps text that contains zero bytes whole.
  return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

void BindDataSet(TPasUnit &AUnit)
{
  // Eof, FieldCount and FieldName read only stored state and run no SQL, so they are not guarded.
  AUnit.Bind(QStringLiteral("TDataSet.Eof"), [](TPasCall &C) { C.ResultBool(SetOf(C).Eof); });
  AUnit.Bind(QStringLiteral("TDataSet.Next"), Guarded([](TPasCall &C) {
               TDataSetObj &s = SetOf(C);
               // Next past the end does nothing, so the statement is never stepped again after it
               // is done.
               if (!s.Eof)
                 s.Eof = !s.Stmt->Step();
             }));
  AUnit.Bind(QStringLiteral("TDataSet.FieldCount"), [](TPasCall &C) { C.ResultInt(SetOf(C).Names.size()); });
  AUnit.Bind(QStringLiteral("TDataSet.FieldName"), [](TPasCall &C) {
    const TDataSetObj &s = SetOf(C);
    const int64_t i = C.ArgInt(0);
    if (i < 0 || i >= s.Names.size())
      C.Raise(QStringLiteral("Field index %1 out of range (%2 fields)").arg(i).arg(s.Names.size()));
    C.ResultStr(s.Names[qsizetype(i)]);
  });
  AUnit.Bind(QStringLiteral("TDataSet.IndexOfField"),
             [](TPasCall &C) { C.ResultInt(IndexOfName(SetOf(C).Names, C.ArgStr(0))); });
  // Registers one getter per name. Each getter resolves the column through Column, which raises on
  // a bad field or when there is no row, then reads the value from the current row.
  const auto field = [&AUnit](const char *AName, void (*AGet)(TPasCall &, const TSqliteStatement &, int)) {
    AUnit.Bind(QStringLiteral("TDataSet.") + QLatin1String(AName), [AGet](TPasCall &C) {
      TDataSetObj &s = SetOf(C);
      AGet(C, *s.Stmt, Column(C, s));
    });
  };
  field("IsNull", [](TPasCall &C, const TSqliteStatement &S, int I) { C.ResultBool(S.IsNull(I)); });
  field("AsString", [](TPasCall &C, const TSqliteStatement &S, int I) { C.ResultStr(Text(S, I)); });
  field("AsInteger", [](TPasCall &C, const TSqliteStatement &S, int I) { C.ResultInt(S.ColumnInt64(I)); });
  field("AsFloat", [](TPasCall &C, const TSqliteStatement &S, int I) { C.ResultFloat(S.ColumnDouble(I)); });
  // Any nonzero integer value counts as true.
  field("AsBoolean", [](TPasCall &C, const TSqliteStatement &S, int I) { C.ResultBool(S.ColumnInt64(I) != 0); });
  field("GetField", [](TPasCall &C, const TSqliteStatement &S, int I) {
    // Integers, floats and nulls keep their types; text and blobs both come back as strings.
    switch (S.ColumnType(I)) {
    case SQLITE_INTEGER: C.ResultVariant(qlonglong(S.ColumnInt64(I))); break;
    case SQLITE_FLOAT: C.ResultVariant(S.ColumnDouble(I)); break;
    case SQLITE_NULL: C.ResultVariant(QVariant()); break;
    default: C.ResultVariant(Text(S, I)); break;
    }
  });
  // The engine calls this when a script frees a data set. The statement goes with it, and the data
  // set's share of the connection is released.
  AUnit.OnDestroy(QStringLiteral("TDataSet"), [](void *AP) { delete static_cast<TDataSetObj *>(AP); });
}

void BindDataBase(TPasUnit &AUnit, const TPasFileSystem &AFiles, const QStringList &AProtected)
{
  AUnit.Bind(QStringLiteral("TDataBase.Create"), Guarded([&AFiles, AProtected](TPasCall &C) {
               const QString driver = C.ArgStr(0);
               // Only the driver name SQLite is known, in any letter case.
               if (driver.compare(QLatin1String("SQLite"), Qt::CaseInsensitive) != 0)
                 C.Raise(QStringLiteral("Unknown database driver \"%1\"").arg(driver));
               const QVariantList params = C.ArgVariants(1);
               // The first element of the parameter array is the file name; further elements are
               // not read.
               const QString name = params.isEmpty() ? QString() : params[0].toString();
               if (name.isEmpty())
                 C.Raise(QStringLiteral("SQLite needs a database file name"));
               const QString path = AFiles.ResolveNew(name);
               // An empty resolved path and a protected file raise the same message, which names
               // the file as the script spelled it.
               if (path.isEmpty() || IsProtected(path, AProtected))
                 C.Raise(QStringLiteral("Cannot open database \"%1\": it is not in an allowed folder").arg(name));
               auto obj = std::make_unique<TDataBaseObj>();
               obj->Db = std::make_shared<TSqliteDb>(path.toStdString());
               // Confine runs right after the connection opens, before any script SQL can reach
               // it.
               Confine(*obj->Db);
               // Ownership passes to the script object, and the OnDestroy handler below deletes
               // it.
               C.SetSelf(obj.release());
             }));
  AUnit.OnDestroy(QStringLiteral("TDataBase"), [](void *AP) { delete static_cast<TDataBaseObj *>(AP); });
  AUnit.Bind(QStringLiteral("TDataBase.Exec"), Guarded([](TPasCall &C) {
               TSqliteDb &db = DbOf(C);
               if (Params(C).isEmpty())
                 db.Exec(C.ArgStr(0).toStdString()); // a script of several statements may go at once
               else
                 Prepared(db, C).Run();
             }));
  AUnit.Bind(QStringLiteral("TDataBase.Query"), Guarded([](TPasCall &C) {
               auto set = std::make_unique<TDataSetObj>();
               set->Db = static_cast<TDataBaseObj *>(C.Self())->Db;
               set->Stmt.emplace(Prepared(*set->Db, C));
               for (int i = 0; i < set->Stmt->ColumnCount(); ++i)
                 set->Names << QString::fromStdString(set->Stmt->ColumnName(i));
               // Stepping once here puts the set on its first row. Eof is therefore already true
               // for an empty result, and a loop over "not Eof" needs no initial Next.
               set->Eof = !set->Stmt->Step();
               C.ResultNewObject(QStringLiteral("TDataSet"), set.release());
             }));
  const auto plain = [&AUnit](const char *AName, const char *ASql) {
    AUnit.Bind(QStringLiteral("TDataBase.") + QLatin1String(AName),
               Guarded([ASql](TPasCall &C) { DbOf(C).Exec(ASql); }));
  };
  // These run as plain SQL, so a BEGIN inside an open transaction fails with SQLite's own error.
  plain("BeginTransaction", "BEGIN");
  plain("Commit", "COMMIT");
  plain("Rollback", "ROLLBACK");
  AUnit.Bind(QStringLiteral("TDataBase.InTransaction"),
             [](TPasCall &C) { C.ResultBool(sqlite3_get_autocommit(DbOf(C).Handle()) == 0); });
}

} // namespace

TPasUnit &AttachSystemData(TPasEngine &AEngine, const QStringList &AProtectedFiles)
{
  TPasUnit &unit = AEngine.AddUnit(QStringLiteral("System.Data"), QString::fromUtf8(DataUnitDecls));
  // The client folder's script file is always added, so even an empty list from the caller
  // protects it.
  const QStringList protectedFiles = QStringList(AProtectedFiles) << AppDataFolder() + QStringLiteral("Scripts.db3");
  BindDataSet(unit);
  // The bindings keep a reference to the engine's file system and their own copy of the protected
  // list.
  BindDataBase(unit, AEngine.FileSystem(), protectedFiles);
  return unit;
}
