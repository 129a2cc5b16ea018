#include "scripting/KXScriptBase.h"

#include "core/KXUtils.h"
#include "platform/JsonReader.h"
#include "platform/SqliteDb.h"

#include <QDir>
#include <QIODevice>

#include <nlohmann/json.hpp>

#include <cmath>
#include <sstream>
#include <string>

namespace {

using TJson = nlohmann::ordered_json;

// Column order is the record's published order; the JSON members follow it too.
constexpr const char *CreateTableSql =
    "CREATE TABLE IF NOT EXISTS Script(ID INTEGER PRIMARY KEY AUTOINCREMENT, "
    "Script TEXT COLLATE SYSTEMNOCASE, Caption TEXT COLLATE SYSTEMNOCASE, "
    "SType INTEGER, Author TEXT COLLATE SYSTEMNOCASE, "
    "Comment TEXT COLLATE SYSTEMNOCASE)";
constexpr const char *SelectColumns = "SELECT ID, Script, Caption, SType, Author, Comment FROM Script";

std::string Utf8(const QString &AText)
{
  return AText.toStdString();
}

QString FromUtf8(const std::string &AText)
{
  return QString::fromStdString(AText);
}

TSQLScript ReadRow(const TSqliteStatement &AStmt)
{
  TSQLScript script;
  script.ID = AStmt.ColumnInt64(0);
  script.Script = FromUtf8(AStmt.ColumnText(1));
  script.Caption = FromUtf8(AStmt.ColumnText(2));
  script.SType = ScriptTypeFromOrdinal(AStmt.ColumnInt64(3));
  script.Author = FromUtf8(AStmt.ColumnText(4));
  script.Comment = FromUtf8(AStmt.ColumnText(5));
  return script;
}

// Binds the five fields as parameters 1..5 in column order.
void BindFields(TSqliteStatement &AStmt, const TSQLScript &AScript)
{
  AStmt.Bind(1, Utf8(AScript.Script))
      .Bind(2, Utf8(AScript.Caption))
      .Bind(3, static_cast<int>(AScript.SType))
      .Bind(4, Utf8(AScript.Author))
      .Bind(5, Utf8(AScript.Comment));
}

std::string ScriptToJson(const TSQLScript &AScript)
{
  TJson json;
  json["Script"] = Utf8(AScript.Script);
  json["Caption"] = Utf8(AScript.Caption);
  json["SType"] = static_cast<int>(AScript.SType);
  json["Author"] = Utf8(AScript.Author);
  json["Comment"] = Utf8(AScript.Comment);
  return json.dump(-1, ' ', false, TJson::error_handler_t::replace);
}

QString JsonText(const TJson &AValue)
{
  if (AValue.is_string())
    return FromUtf8(AValue.get<std::string>());
  return AValue.is_null() ? QString() : FromUtf8(AValue.dump());
}

TScriptType JsonScriptType(const TJson &AValue)
{
  if (AValue.is_number_integer())
    return ScriptTypeFromOrdinal(AValue.get<std::int64_t>());
  if (AValue.is_number_float()) {
    const double value = AValue.get<double>();
    return value == std::floor(value) && std::fabs(value) < 1e9
               ? ScriptTypeFromOrdinal(static_cast<std::int64_t>(value))
               : ST_Unknown;
  }
  if (AValue.is_string()) {
    bool ok = false;
    const qlonglong value = FromUtf8(AValue.get<std::string>()).trimmed().toLongLong(&ok);
    return ok ? ScriptTypeFromOrdinal(value) : ST_Unknown;
  }
  return ST_Unknown;
}

// Field names are matched without regard to case, as the stored files' writer does.
void SetField(TSQLScript &AScript, const std::string &AName, const TJson &AValue)
{
  const QString name = FromUtf8(AName);
  const auto is = [&](const char *AField) {
    return name.compare(QLatin1String(AField), Qt::CaseInsensitive) == 0;
  };
  if (is("Script"))
    AScript.Script = JsonText(AValue);
  else if (is("Caption"))
    AScript.Caption = JsonText(AValue);
  else if (is("SType"))
    AScript.SType = JsonScriptType(AValue);
  else if (is("Author"))
    AScript.Author = JsonText(AValue);
  else if (is("Comment"))
    AScript.Comment = JsonText(AValue);
}

// The table form: {"fieldCount":N,"values":[name1..nameN, value1..valueN, ...]}; its first row counts.
void SetFieldsFromTable(TSQLScript &AScript, const TJson &AObject)
{
  const TJson &count = AObject.at("fieldCount");
  const TJson &values = AObject.at("values");
  if (!count.is_number_integer() || !values.is_array() || count.get<std::int64_t>() < 1 ||
      count.get<std::int64_t>() > static_cast<std::int64_t>(values.size()))
    throw EScriptStoreError("The script JSON has a malformed \"fieldCount\"/\"values\" table.");
  const auto fields = static_cast<std::size_t>(count.get<std::int64_t>());
  if (values.size() < 2 * fields)
    return;
  for (std::size_t i = 0; i < fields; ++i)
    if (values[i].is_string())
      SetField(AScript, values[i].get<std::string>(), values[fields + i]);
}

// The text of the JSON value at the start of AText, up to its closing bracket (all of AText when
// it never closes). Throws when the value nests deeper than JsonMaxDepth.
std::string_view ScriptJsonValue(std::string_view AText)
{
  const TJsonValueText value = FirstJsonValue(AText);
  if (value.Depth > JsonMaxDepth)
    throw EScriptStoreError("The script JSON cannot be read: its values are nested more than " +
                            std::to_string(JsonMaxDepth) + " levels deep.");
  return value.Text;
}

bool IsStoredMember(const std::string &AName)
{
  const QString name = FromUtf8(AName);
  for (const char *field : {"Script", "Caption", "SType", "Author", "Comment"})
    if (name.compare(QLatin1String(field), Qt::CaseInsensitive) == 0)
      return true;
  return AName == "fieldCount" || AName == "values";
}

// Fills a copy of AScript, so that a malformed text changes nothing. Text before the first '{'
// and after the object's end is ignored; a text without '{' sets nothing.
TSQLScript ScriptFromJson(const std::string &AText, TSQLScript AScript)
{
  const std::size_t start = AText.find('{');
  if (start == std::string::npos)
    return AScript;
  const std::string_view value = ScriptJsonValue(std::string_view(AText).substr(start));
  TJson object;
  try {
    // Members the store does not read are dropped while parsing: an object keeps its member
    // order and finds a name by a scan, so thousands of them would cost quadratic time.
    object = TJson::parse(value, [](int ADepth, TJson::parse_event_t AEvent, TJson &AParsed) {
      return AEvent != TJson::parse_event_t::key || ADepth != 1 || IsStoredMember(AParsed.get<std::string>());
    });
  } catch (const TJson::exception &error) {
    throw EScriptStoreError(std::string("The script JSON cannot be read: ") + error.what());
  }
  if (object.contains("fieldCount") && object.contains("values")) {
    SetFieldsFromTable(AScript, object);
    return AScript;
  }
  for (const auto &[name, value] : object.items())
    SetField(AScript, name, value);
  return AScript;
}

std::string ReadAll(QIODevice &AStream)
{
  const QByteArray bytes = AStream.readAll();
  return bytes.toStdString();
}

QString DefaultDbFileName()
{
  const QString folder = AppDataFolder();
  // The client folder normally exists from start-up on; make it for a store opened before.
  QDir().mkpath(folder);
  return folder + QStringLiteral("Scripts.db3");
}

} // namespace

TScriptType ScriptTypeFromOrdinal(std::int64_t AOrdinal)
{
  return AOrdinal >= 0 && AOrdinal < ScriptTypeCount ? static_cast<TScriptType>(AOrdinal) : ST_Unknown;
}

TScriptBase::TScriptBase(const QString &ADbFileName)
{
  InitCSCClient(ADbFileName.isEmpty() ? DefaultDbFileName() : ADbFileName);
  FIsAutoLoadSV = true;
}

TScriptBase::~TScriptBase() = default;

void TScriptBase::InitCSCClient(const QString &AFileName)
{
  // Another copy of the program may hold the store while it starts or ends: wait for it then.
  // Later work fails at once and is reported instead of blocking the window.
  FClient = std::make_unique<TSqliteDb>(Utf8(AFileName), TSqliteDb::TOpenMode::ReadWriteCreate,
                                        SqliteBusyTimeoutMs);
  try {
    FClient->Exec(CreateTableSql);
    FClient->SetBusyTimeout(0);
  } catch (const ESqliteError &error) {
    // A write-protected file opens read-only; the table can then not be made.
    throw ESqliteError("Could not prepare the script database \"" + Utf8(AFileName) + "\": " + error.what(),
                       error.Code());
  }
}

int TScriptBase::SelectFromDialog(TScriptType AType, TDMDWSBase *ADMDWS)
{
  if (!FChooser)
    return -1;
  const std::optional<int> chosen = FChooser->Choose(*this, AType, ADMDWS);
  if (!chosen)
    return -1;
  if (FIsAutoLoadSV)
    FChooser->LoadIntoEditor(*chosen);
  return *chosen;
}

std::unique_ptr<TSQLScript> TScriptBase::SelectSQLScriptById(std::int64_t AId) const
{
  auto script = std::make_unique<TSQLScript>();
  auto stmt = FClient->Prepare(std::string(SelectColumns) + " WHERE ID = ?");
  stmt.Bind(1, AId);
  if (stmt.Step())
    *script = ReadRow(stmt);
  return script;
}

std::vector<TSQLScript> TScriptBase::SelectAllScripts() const
{
  std::vector<TSQLScript> scripts;
  auto stmt = FClient->Prepare(std::string(SelectColumns) + " ORDER BY ID");
  while (stmt.Step())
    scripts.push_back(ReadRow(stmt));
  return scripts;
}

std::int64_t TScriptBase::AddSQLScript(TSQLScript &AScript)
{
  auto stmt =
      FClient->Prepare("INSERT INTO Script(Script, Caption, SType, Author, Comment) VALUES(?, ?, ?, ?, ?)");
  BindFields(stmt, AScript);
  stmt.Run();
  AScript.ID = FClient->LastInsertRowId();
  return AScript.ID;
}

void TScriptBase::UpdateSQLScriptById(const TSQLScript &AScript)
{
  if (AScript.ID == 0)
    return;
  auto stmt = FClient->Prepare(
      "UPDATE Script SET Script = ?, Caption = ?, SType = ?, Author = ?, Comment = ? WHERE ID = ?");
  BindFields(stmt, AScript);
  stmt.Bind(6, AScript.ID);
  stmt.Run();
}

void TScriptBase::DeleteSQLScriptById(std::int64_t AId)
{
  auto stmt = FClient->Prepare("DELETE FROM Script WHERE ID = ?");
  stmt.Bind(1, AId);
  stmt.Run();
}

std::int64_t TScriptBase::MaxScriptID() const
{
  auto stmt = FClient->Prepare("SELECT COALESCE(MAX(ID), 0) FROM Script");
  return stmt.Step() ? stmt.ColumnInt64(0) : 0;
}

std::int64_t TScriptBase::ScriptsCount() const
{
  auto stmt = FClient->Prepare("SELECT COUNT(*) FROM Script");
  return stmt.Step() ? stmt.ColumnInt64(0) : 0;
}

QString TScriptBase::GetScriptNameById(std::int64_t AId) const
{
  return SelectSQLScriptById(AId)->Caption;
}

QString TScriptBase::GetScriptById(std::int64_t AId) const
{
  return SelectSQLScriptById(AId)->Script;
}

std::vector<int> TScriptBase::GetScriptsByTags(const QString &) const
{
  return {};
}

void TScriptBase::SaveScriptToStream(QIODevice &AStream, std::int64_t AId) const
{
  const std::string json = ScriptToJson(*SelectSQLScriptById(AId));
  if (AStream.write(json.data(), static_cast<qint64>(json.size())) != static_cast<qint64>(json.size()))
    throw EScriptStoreError("The script could not be written: " + Utf8(AStream.errorString()));
}

void TScriptBase::LoadScriptFromStream(QIODevice &AStream, std::int64_t AId)
{
  TSQLScript script = ScriptFromJson(ReadAll(AStream), *SelectSQLScriptById(AId));
  script.ID = AId;
  UpdateSQLScriptById(script);
}

std::int64_t TScriptBase::NewScriptFromStream(QIODevice &AStream)
{
  TSQLScript script = ScriptFromJson(ReadAll(AStream), TSQLScript());
  return AddSQLScript(script);
}
