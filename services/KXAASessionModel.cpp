/*
 * Maps record classes to SQLite tables through one field walk per class, TSQLRecord::Fields.
 * Different visitors reuse that walk to declare columns, list column names, bind parameters and
 * read columns, so a table's column order is the order of the Fields calls. TSQLModel collects the
 * CREATE statements for each table, and CreateSessionModel builds the session schema, including a
 * full-text index kept up to date by triggers. TSQLRestServerDB opens the file, creates the tables
 * it lacks, and builds each INSERT, UPDATE or SELECT from the list of names before binding or
 * reading with the same walk.
 */
#include "services/KXAASessionModel.h"

#include "platform/SqliteDb.h"

#include <QCryptographicHash>

namespace {

// Inner double quotes are doubled, so my"t becomes "my""t".
QString Quoted(const QString &AName)
{
  return '"' + QString(AName).replace('"', "\"\"") + '"';
}

class TColumnDecls final : public TFieldVisitor {
public:
  QStringList Columns;
  // Caption (width 100) becomes VARCHAR(100), while a text without a width becomes TEXT; SQLite
  // gives VARCHAR(n) text affinity and does not enforce the length.
  void Text(const char *AName, QString &, int AWidth) override
  {
    Columns << QString("%1 %2").arg(AName, AWidth > 0 ? QString("VARCHAR(%1)").arg(AWidth) : "TEXT");
  }
  void Integer(const char *AName, std::int64_t &) override { Columns << QString("%1 INTEGER").arg(AName); }
  // Dates are stored as ISO text with milliseconds, the same form that TBinder writes and TReader
  // parses.
  void DateTime(const char *AName, QDateTime &) override { Columns << QString("%1 TEXT").arg(AName); }
  void Boolean(const char *AName, bool &) override { Columns << QString("%1 INTEGER").arg(AName); }
};

// The names come out in the same order in which TBinder binds, so each "?" lines up with its
// field.
class TColumnNames final : public TFieldVisitor {
public:
  QStringList Names;
  void Text(const char *AName, QString &, int) override { Names << AName; }
  void Integer(const char *AName, std::int64_t &) override { Names << AName; }
  void DateTime(const char *AName, QDateTime &) override { Names << AName; }
  void Boolean(const char *AName, bool &) override { Names << AName; }
};

// Binds the fields from parameter 1 on.
class TBinder final : public TFieldVisitor {
public:
  explicit TBinder(TSqliteStatement &AStatement) : FStatement(AStatement) {}
  // Next is the next parameter to bind; once the walk ends it is one past the last field, and
  // Update binds the ID there.
  int Next = 1;
  // An update never rewrites the creation stamp.
  bool SkipCreated = false;
  void Text(const char *, QString &AValue, int) override
  {
    FStatement.Bind(Next++, std::string_view(AValue.toUtf8().toStdString()));
  }
  // CreatedAt is skipped only when SkipCreated is set; Update also leaves it out of its SET list,
  // so the parameter numbers still match.
  void Integer(const char *AName, std::int64_t &AValue) override
  {
    if (!SkipCreated || qstrcmp(AName, "CreatedAt") != 0)
      FStatement.Bind(Next++, AValue);
  }
  // An invalid date is written as NULL, and TReader turns NULL back into an invalid QDateTime.
  void DateTime(const char *, QDateTime &AValue) override
  {
    if (AValue.isValid())
      FStatement.Bind(Next++, std::string_view(AValue.toString(Qt::ISODateWithMs).toStdString()));
    else
      FStatement.BindNull(Next++);
  }
  void Boolean(const char *, bool &AValue) override { FStatement.Bind(Next++, AValue ? 1 : 0); }

private:
  TSqliteStatement &FStatement;
};

// Reads the fields from column 0 on.
class TReader final : public TFieldVisitor {
public:
  // Column i of the statement must be the i-th field of the walk, which holds because Retrieve
  // selects the columns named by ColumnNames.
  explicit TReader(const TSqliteStatement &AStatement) : FStatement(AStatement) {}
  void Text(const char *, QString &AValue, int) override
  {
    AValue = QString::fromStdString(FStatement.ColumnText(FNext++));
  }
  void Integer(const char *, std::int64_t &AValue) override { AValue = FStatement.ColumnInt64(FNext++); }
  void DateTime(const char *, QDateTime &AValue) override
  {
    const int column = FNext++;
    AValue =
        FStatement.IsNull(column)
            ? QDateTime()
            : QDateTime::fromString(QString::fromStdString(FStatement.ColumnText(column)), Qt::ISODateWithMs);
  }
  void Boolean(const char *, bool &AValue) override { AValue = FStatement.ColumnInt64(FNext++) != 0; }

private:
  const TSqliteStatement &FStatement;
  int FNext = 0;
};

// A record with no fields, such as TAARec, gives an empty list.
QStringList ColumnNames(TSQLRecord &ARecord)
{
  TColumnNames names;
  ARecord.Fields(names);
  return names.Names;
}

// The hex digest is 64 characters long, matching the width of HashedPassword. The logon name is
// part of the input, so renaming a user makes the stored hash stop matching.
QString PasswordDigest(const QString &ALogonName, const QString &APlainPassword)
{
  const QByteArray text = QByteArray(PasswordSalt) + ALogonName.toUtf8() + APlainPassword.toUtf8();
  return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex());
}

} // namespace

// Each derived walk calls this first, so the stamps are always the first two columns after ID.
void TSQLRecordTimeStamped::Fields(TFieldVisitor &AVisitor)
{
  AVisitor.Integer("CreatedAt", CreatedAt);
  AVisitor.Integer("ModifiedAt", ModifiedAt);
}

void TAASessionRec::Fields(TFieldVisitor &AVisitor)
{
  TSQLRecordTimeStamped::Fields(AVisitor);
  AVisitor.Text("Caption", Caption, 100);
  AVisitor.Text("MainLanguage", MainLanguage, 3);
  AVisitor.Text("Description", Description);
  AVisitor.Text("About", About);
}

void TSQLSomeone::Fields(TFieldVisitor &AVisitor)
{
  TSQLRecordTimeStamped::Fields(AVisitor);
  AVisitor.Text("LogonName", LogonName, 30);
  AVisitor.Text("FirstName", FirstName, 100);
  AVisitor.Text("FamilyName", FamilyName, 100);
  AVisitor.DateTime("BirthDate", BirthDate);
  AVisitor.Text("Email", Email, 40);
  AVisitor.Text("HashedPassword", HashedPassword, 64);
  AVisitor.Boolean("Verified", Verified);
}

// An empty FirstName leaves a leading blank: the default admin gives " Default".
QString TSQLSomeone::Name() const
{
  return FirstName + ' ' + FamilyName;
}

// LogonName must be set before this call, because the digest depends on it; InitializeTable keeps
// that order.
void TSQLSomeone::SetPlainPassword(const QString &APlainPassword)
{
  HashedPassword = PasswordDigest(LogonName, APlainPassword);
}

bool TSQLSomeone::CheckPlainPassword(const QString &APlainPassword) const
{
  return PasswordDigest(LogonName, APlainPassword) == HashedPassword;
}

// Rights goes through an int64 mask, so one walk serves both writers (which read the mask) and
// TReader (which fills it). With every right set the mask is 31. Bits above the five rights are
// dropped when the bitset is rebuilt.
void TSQLAuthor::Fields(TFieldVisitor &AVisitor)
{
  TSQLSomeone::Fields(AVisitor);
  std::int64_t mask = std::int64_t(Rights.to_ulong());
  AVisitor.Integer("Rights", mask);
  Rights = TSQLAuthorRights(static_cast<unsigned long>(mask));
}

// This runs through the Author table's initializer, inside the transaction that created the table.
void TSQLAuthor::InitializeTable(TSQLRestServerDB &AServer, const QString &AFieldName)
{
  if (!AFieldName.isEmpty())
    return;
  TSQLAuthor admin;
  admin.LogonName = QStringLiteral("Admin");
  admin.SetPlainPassword(QString::fromLatin1(DefaultAdminPassword));
  admin.FamilyName = QStringLiteral("Default");
  admin.Verified = true;
  admin.Rights.set();
  AServer.Add(admin);
}

void TAACommentRec::Fields(TFieldVisitor &AVisitor)
{
  TSQLRecordTimeStamped::Fields(AVisitor);
  AVisitor.Integer("AA", AA);
  // AAComponent is widened for the visitor and narrowed back after a read.
  std::int64_t component = AAComponent;
  AVisitor.Integer("AAComponent", component);
  AAComponent = std::int32_t(component);
  AVisitor.Text("Comment", Comment);
  std::int64_t format = CommentFormat;
  AVisitor.Integer("CommentFormat", format);
  // A stored format outside Plain..RTF, such as 7, is read back as Plain.
  CommentFormat = format >= KXTF_Plain && format <= KXTF_RTF ? TAATextFormat(format) : KXTF_Plain;
  AVisitor.Integer("Author", Author);
  AVisitor.Integer("Prev", Prev);
  AVisitor.Integer("Next", Next);
}

// The trim changes the record itself, so the trimmed text is what gets stored; a comment of only
// whitespace makes Add return 0 and Update return false.
bool TAACommentRec::Filter()
{
  Comment = Comment.trimmed();
  return !Comment.isEmpty();
}

QStringList TSQLModel::TableNames() const
{
  QStringList names;
  for (const TTable &table : FTables)
    names << table.Name;
  return names;
}

// ID is placed before the fields and the extra columns after them. AACommentRec ends up as ID,
// CreatedAt, ModifiedAt, AA, AAComponent, Comment, CommentFormat, Author, Prev, Next, Text.
void TSQLModel::AddTable(TSQLRecord &APrototype, std::function<void(TSQLRestServerDB &)> AInitialize,
                         const QStringList &AExtraColumns)
{
  TColumnDecls decls;
  APrototype.Fields(decls);
  decls.Columns << AExtraColumns;
  const QString name = APrototype.TableName();
  decls.Columns.prepend("ID INTEGER PRIMARY KEY");
  FTables.push_back({name,
                     {QString("CREATE TABLE %1 (%2)").arg(Quoted(name), decls.Columns.join(", "))},
                     std::move(AInitialize)});
}

// The prototypes only supply their field lists. AACommentRec has to come before its search table,
// because the triggers name it and CreateMissingTables follows this order.
std::unique_ptr<TSQLModel> CreateSessionModel()
{
  auto model = std::make_unique<TSQLModel>(QStringLiteral("BAXEL_SESSION"));
  TAASessionRec session;
  TSQLAuthor author;
  TAARec artifact;
  TAACommentRec comment;
  model->AddTable(session);
  model->AddTable(author, [](TSQLRestServerDB &AServer) { TSQLAuthor::InitializeTable(AServer, {}); });
  model->AddTable(artifact);
  // Text mirrors Comment so the content table offers the column that the index is declared on; the
  // record never writes Text, since it is not in its walk.
  model->AddTable(comment, {}, {"Text TEXT GENERATED ALWAYS AS (Comment) VIRTUAL"});
  // External content: the index keeps only the terms. Old terms must leave before a comment
  // changes, as the index finds them by reading the row.
  model->AddTable(
      {CommentSearchTable,
       {"CREATE VIRTUAL TABLE AACommentRecSearch USING fts4(content=\"AACommentRec\", Text, tokenize=porter)",
        "CREATE TRIGGER AACommentRecSearchInsert AFTER INSERT ON AACommentRec BEGIN "
        "INSERT INTO AACommentRecSearch(docid, Text) VALUES (new.ID, new.Comment); END",
        "CREATE TRIGGER AACommentRecSearchBeforeUpdate BEFORE UPDATE OF Comment ON AACommentRec BEGIN "
        "DELETE FROM AACommentRecSearch WHERE docid = old.ID; END",
        "CREATE TRIGGER AACommentRecSearchAfterUpdate AFTER UPDATE OF Comment ON AACommentRec BEGIN "
        "INSERT INTO AACommentRecSearch(docid, Text) VALUES (new.ID, new.Comment); END",
        "CREATE TRIGGER AACommentRecSearchDelete BEFORE DELETE ON AACommentRec BEGIN "
        "DELETE FROM AACommentRecSearch WHERE docid = old.ID; END"},
       {}});
  return model;
}

// Clock defaults to the current time in milliseconds since the epoch.
TSQLRestServerDB::TSQLRestServerDB(const QString &AFileName, const TSQLModel &AModel)
  : Clock([] { return QDateTime::currentMSecsSinceEpoch(); }),
    FDb(std::make_unique<TSqliteDb>(AFileName.toStdString(), TSqliteDb::TOpenMode::ReadWriteCreate,
                                    SqliteBusyTimeoutMs)),
    FModel(AModel)
{}

TSQLRestServerDB::~TSQLRestServerDB() = default;

// A table is skipped whenever sqlite_master already holds its name, so an existing table is never
// changed to a newer set of columns. Each missing table is created and initialized in its own
// transaction.
void TSQLRestServerDB::CreateMissingTables()
{
  for (const TSQLModel::TTable &table : FModel.Tables()) {
    TSqliteStatement exists = FDb->Prepare("SELECT 1 FROM sqlite_master WHERE name = ?");
    exists.Bind(1, std::string_view(table.Name.toStdString()));
    if (exists.Step())
      continue;
    TSqliteTransaction transaction(*FDb);
    for (const QString &sql : table.CreateSql)
      FDb->Exec(sql.toStdString());
    if (table.Initialize)
      table.Initialize(*this);
    transaction.Commit();
  }
}

// Both stamps receive the same Clock value. A record with no columns is inserted with DEFAULT
// VALUES, and its ID is the new rowid.
std::int64_t TSQLRestServerDB::Add(TSQLRecord &ARecord)
{
  if (!ARecord.Filter())
    return 0;
  if (TSQLRecordTimeStamped *stamps = ARecord.TimeStamps())
    stamps->CreatedAt = stamps->ModifiedAt = Clock();
  const QStringList names = ColumnNames(ARecord);
  QString sql = QString("INSERT INTO %1").arg(Quoted(ARecord.TableName()));
  if (names.isEmpty())
    sql += " DEFAULT VALUES";
  else
    sql += QString(" (%1) VALUES (%2)").arg(names.join(", "), QStringList(names.size(), "?").join(", "));
  TSqliteStatement insert = FDb->Prepare(sql.toStdString());
  TBinder binder(insert);
  ARecord.Fields(binder);
  insert.Run();
  ARecord.ID = FDb->LastInsertRowId();
  return ARecord.ID;
}

// ModifiedAt is set before the walk so that the new value is the one written. A TAACommentRec has
// 9 columns; CreatedAt is dropped, ModifiedAt through Next take parameters 1 to 8, and Next = 9
// carries the ID.
bool TSQLRestServerDB::Update(TSQLRecord &ARecord)
{
  if (ARecord.ID <= 0 || !ARecord.Filter())
    return false;
  TSQLRecordTimeStamped *stamps = ARecord.TimeStamps();
  const std::int64_t oldModified = stamps ? stamps->ModifiedAt : 0;
  if (stamps)
    stamps->ModifiedAt = Clock();
  QStringList sets;
  for (const QString &name : ColumnNames(ARecord))
    if (name != "CreatedAt")
      sets << name + " = ?";
  // With no columns, as in TAARec, there is nothing to write, so only the row's presence is
  // checked.
  if (sets.isEmpty())
    return Retrieve(ARecord.ID, ARecord);
  TSqliteStatement update = FDb->Prepare(QString("UPDATE %1 SET %2 WHERE ID = ?")
                                             .arg(Quoted(ARecord.TableName()), sets.join(", "))
                                             .toStdString());
  TBinder binder(update);
  binder.SkipCreated = true;
  ARecord.Fields(binder);
  update.Bind(binder.Next, ARecord.ID);
  update.Run();
  // No changed row means there is no row with this ID, so the previous ModifiedAt is put back.
  if (FDb->Changes() == 0) {
    if (stamps)
      stamps->ModifiedAt = oldModified;
    return false;
  }
  return true;
}

// When the record has no columns, ID is selected only to test that the row exists. ARecord is left
// untouched unless the row is found.
bool TSQLRestServerDB::Retrieve(std::int64_t AID, TSQLRecord &ARecord)
{
  const QStringList names = ColumnNames(ARecord);
  const QString columns = names.isEmpty() ? QString("ID") : names.join(", ");
  TSqliteStatement select = FDb->Prepare(
      QString("SELECT %1 FROM %2 WHERE ID = ?").arg(columns, Quoted(ARecord.TableName())).toStdString());
  select.Bind(1, AID);
  if (!select.Step())
    return false;
  ARecord.ID = AID;
  if (!names.isEmpty()) {
    TReader reader(select);
    ARecord.Fields(reader);
  }
  return true;
}

// The match text is bound as a parameter and only the table name is spliced in. The docids are the
// comment IDs that the triggers inserted.
std::vector<std::int64_t> TSQLRestServerDB::FTSMatch(const QString &ATable, const QString &AMatch)
{
  TSqliteStatement select = FDb->Prepare(
      QString("SELECT docid FROM %1 WHERE %1 MATCH ? ORDER BY docid").arg(Quoted(ATable)).toStdString());
  select.Bind(1, std::string_view(AMatch.toUtf8().toStdString()));
  std::vector<std::int64_t> ids;
  while (select.Step())
    ids.push_back(select.ColumnInt64(0));
  return ids;
}
