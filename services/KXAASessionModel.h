#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <bitset>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TSqliteDb;
class TSQLRestServerDB;

// Hashed passwords are SHA-256 over PasswordSalt + logon name + password (UTF-8), the same salt
// for every user. A new session database gets one "Admin" row with DefaultAdminPassword.
inline constexpr char PasswordSalt[] = "BXAA";
inline constexpr char DefaultAdminPassword[] = "BaxelRoot";

// The name of the session database in a session folder.
inline constexpr char SessionDBFileName[] = "MainSDB.db3";

// Walks a record's stored fields in column order. The same walk declares the columns, binds a
// row for writing and fills the record from a row read.
class TFieldVisitor {
public:
  virtual ~TFieldVisitor() = default;
  // AWidth is the declared maximum length; 0 for texts without one.
  virtual void Text(const char *AName, QString &AValue, int AWidth = 0) = 0;
  virtual void Integer(const char *AName, std::int64_t &AValue) = 0;
  virtual void DateTime(const char *AName, QDateTime &AValue) = 0;
  virtual void Boolean(const char *AName, bool &AValue) = 0;
};

class TSQLRecordTimeStamped;

// A row of one table, keyed by its 64-bit ID (0: not stored yet).
class TSQLRecord {
public:
  virtual ~TSQLRecord() = default;
  virtual QString TableName() const = 0;
  // The fields besides ID.
  virtual void Fields(TFieldVisitor &AVisitor) = 0;
  // Cleans the fields before they are written; false refuses the row.
  virtual bool Filter() { return true; }
  // The time stamps the server keeps, or none.
  virtual TSQLRecordTimeStamped *TimeStamps() { return nullptr; }

  std::int64_t ID = 0;
};

// Time stamps in milliseconds since 1970-01-01 UTC, set by the server: both on insert,
// ModifiedAt again on every update.
class TSQLRecordTimeStamped : public TSQLRecord {
public:
  void Fields(TFieldVisitor &AVisitor) override;
  TSQLRecordTimeStamped *TimeStamps() override { return this; }

  std::int64_t CreatedAt = 0;
  std::int64_t ModifiedAt = 0;
};

class TAASessionRec : public TSQLRecordTimeStamped {
public:
  QString TableName() const override { return QStringLiteral("AASessionRec"); }
  void Fields(TFieldVisitor &AVisitor) override;

  QString Caption;
  QString MainLanguage;
  QString Description;
  QString About;
};

// A person with a logon name and a hashed password.
class TSQLSomeone : public TSQLRecordTimeStamped {
public:
  void Fields(TFieldVisitor &AVisitor) override;

  // FirstName, a blank, FamilyName.
  QString Name() const;
  // HashedPassword := the salted digest of APlainPassword for this LogonName.
  void SetPlainPassword(const QString &APlainPassword);
  // True exactly when APlainPassword (case-sensitive) gives HashedPassword for this LogonName.
  bool CheckPlainPassword(const QString &APlainPassword) const;

  QString LogonName;
  QString FirstName;
  QString FamilyName;
  QDateTime BirthDate;
  QString Email;
  QString HashedPassword;
  bool Verified = false;
};

enum TSQLAuthorRight { canAdministrate, canComment, canAdd, canDelete, canVisualize };
// Stored as a bit mask: bit n is right n.
using TSQLAuthorRights = std::bitset<canVisualize + 1>;

class TSQLAuthor : public TSQLSomeone {
public:
  QString TableName() const override { return QStringLiteral("Author"); }
  void Fields(TFieldVisitor &AVisitor) override;
  // Called when a table was made (AFieldName empty) or a field was added to it: a new table gets
  // the default "Admin" row with every right.
  static void InitializeTable(TSQLRestServerDB &AServer, const QString &AFieldName);

  TSQLAuthorRights Rights;
};

// One artifact; nothing besides its ID.
class TAARec : public TSQLRecord {
public:
  QString TableName() const override { return QStringLiteral("AARec"); }
  void Fields(TFieldVisitor &) override {}
};

enum TAATextFormat { KXTF_Plain, KXTF_HTML, KXTF_RTF };

// A comment on part AAComponent of artifact AA; Prev and Next link the thread (0: none).
class TAACommentRec : public TSQLRecordTimeStamped {
public:
  QString TableName() const override { return QStringLiteral("AACommentRec"); }
  void Fields(TFieldVisitor &AVisitor) override;
  // Trims the comment; an empty one is refused.
  bool Filter() override;

  std::int64_t AA = 0;
  std::int32_t AAComponent = 0;
  QString Comment;
  TAATextFormat CommentFormat = KXTF_Plain;
  std::int64_t Author = 0;
  std::int64_t Prev = 0;
  std::int64_t Next = 0;
};

// The comment search index: an FTS4 table with the Porter stemmer and one column "Text", holding
// no content of its own. It reads AACommentRec, whose column "Text" is generated from Comment;
// triggers on AACommentRec keep its terms in step, under the comment's ID.
inline constexpr char CommentSearchTable[] = "AACommentRecSearch";

// The tables of a database, under a root name, in creation order.
class TSQLModel {
public:
  struct TTable {
    QString Name;
    // The statements that make the table (and what keeps it filled).
    QStringList CreateSql;
    // Run once after the table was made; may be empty.
    std::function<void(TSQLRestServerDB &)> Initialize;
  };

  explicit TSQLModel(const QString &ARoot) : FRoot(ARoot) {}
  TSQLModel(const TSQLModel &) = delete;
  TSQLModel &operator=(const TSQLModel &) = delete;

  QString Root() const { return FRoot; }
  const std::vector<TTable> &Tables() const { return FTables; }
  QStringList TableNames() const;
  // Adds the table of APrototype's class, its columns from the prototype's fields, then
  // AExtraColumns (declarations the record does not write, such as generated columns).
  void AddTable(TSQLRecord &APrototype, std::function<void(TSQLRestServerDB &)> AInitialize = {},
                const QStringList &AExtraColumns = {});
  void AddTable(TTable ATable) { FTables.push_back(std::move(ATable)); }

private:
  QString FRoot;
  std::vector<TTable> FTables;
};

// The session model: AASessionRec, Author, AARec, AACommentRec, AACommentRecSearch under
// "BAXEL_SESSION".
std::unique_ptr<TSQLModel> CreateSessionModel();

// A database file served through a model: tables, rows and the full-text search.
class TSQLRestServerDB {
public:
  // Opens (or creates) AFileName. Throws ESqliteError. AModel must outlive the server.
  TSQLRestServerDB(const QString &AFileName, const TSQLModel &AModel);
  ~TSQLRestServerDB();
  TSQLRestServerDB(const TSQLRestServerDB &) = delete;
  TSQLRestServerDB &operator=(const TSQLRestServerDB &) = delete;

  const TSQLModel &Model() const { return FModel; }
  TSqliteDb &Db() { return *FDb; }

  // Makes each table of the model the file lacks, then runs that table's Initialize.
  void CreateMissingTables();
  // Stores a new row; its ID, 0 when the record's filter refused it.
  std::int64_t Add(TSQLRecord &ARecord);
  // Writes the row ARecord.ID; false when refused or there is no such row.
  bool Update(TSQLRecord &ARecord);
  // Reads row AID into ARecord; false when there is none.
  bool Retrieve(std::int64_t AID, TSQLRecord &ARecord);
  // The IDs of the rows of an FTS table matching AMatch (FTS4 query syntax), ascending.
  std::vector<std::int64_t> FTSMatch(const QString &ATable, const QString &AMatch);
  // Time stamps come from here; the current UTC time unless replaced.
  std::function<std::int64_t()> Clock;

private:
  std::unique_ptr<TSqliteDb> FDb;
  const TSQLModel &FModel;
};
