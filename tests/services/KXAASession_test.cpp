/*
 * Tests the session database layer and the session objects built on it. A fixture opens a
 * TSQLRestServerDB on a file in a temporary folder, with a clock the test sets through FNow.
 * Against it the tests check the model's tables, the single default author, password hashing,
 * full-text comment search through inserts, updates and deletes, the busy timeout, behaviour at a
 * file size limit, timestamps and comment trimming. Other tests cover a session's life, including
 * the release of its file descriptors, the manager's starting state, and parent lookup on
 * artifacts.
 */
#include "common/FileSizeLimit.h"
#include "platform/QueuedPrompts.h"
#include "platform/SqliteDb.h"
#include "services/KXAABase.h"
#include "services/KXAASession.h"
#include "services/KXAASessionModel.h"
#include "services/KXAASessionsMan.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <gtest/gtest.h>

// Gives a session the folder and the active state that nothing in the program sets yet.
class TAASessionProbe {
public:
  // Writes the session's private state directly, so NewSession can run against a chosen folder.
  static void Open(TAASession &ASession, const QString &AFolder)
  {
    ASession.FActive = true;
    ASession.FFolder = AFolder;
  }
};

namespace {

// Steps through every result row and collects the first column as text; an empty result gives an
// empty vector.
std::vector<std::string> Column(TSqliteDb &ADb, const std::string &ASql)
{
  std::vector<std::string> values;
  TSqliteStatement select = ADb.Prepare(ASql);
  while (select.Step())
    values.push_back(select.ColumnText(0));
  return values;
}

// How many descriptors of this process are open on AFileName.
int OpenDescriptors(const QString &AFileName)
{
  // Entries in /proc/self/fd are symlinks to resolved paths, so the file is compared by its
  // canonical path; this only works where /proc exists.
  const QString target = QFileInfo(AFileName).canonicalFilePath();
  int count = 0;
  for (const QFileInfo &fd : QDir("/proc/self/fd").entryInfoList(QDir::System | QDir::Files))
    if (fd.symLinkTarget() == target)
      ++count;
  return count;
}

class TSessionDbTest : public ::testing::Test {
protected:
  TSessionDbTest() : FModel(CreateSessionModel())
  {
    FServer = std::make_unique<TSQLRestServerDB>(FDir.filePath(SessionDBFileName), *FModel);
    // The clock reads FNow each time it is called, so a test sets the time by assigning FNow
    // before a write.
    FServer->Clock = [this] { return FNow; };
    FServer->CreateMissingTables();
  }

  // Declared first, so it is destroyed last and the server closes its file before the folder is
  // removed.
  QTemporaryDir FDir;
  std::unique_ptr<TSQLModel> FModel;
  std::unique_ptr<TSQLRestServerDB> FServer;
  std::int64_t FNow = 1000;
};

TEST_F(TSessionDbTest, ModelMakesFiveTablesUnderItsRoot)
{
  const QStringList expected = {"AASessionRec", "Author", "AARec", "AACommentRec", "AACommentRecSearch"};
  EXPECT_EQ(FModel->Root(), "BAXEL_SESSION");
  EXPECT_EQ(FModel->TableNames(), expected);
  const auto tables =
      Column(FServer->Db(), "SELECT name FROM sqlite_master WHERE type = 'table' AND name IN "
                            "('AASessionRec','Author','AARec','AACommentRec','AACommentRecSearch') "
                            "ORDER BY rowid");
  EXPECT_EQ(tables, std::vector<std::string>(
                        {"AASessionRec", "Author", "AARec", "AACommentRec", "AACommentRecSearch"}));
  const auto idType =
      Column(FServer->Db(), "SELECT type FROM pragma_table_info('AACommentRec') WHERE name = 'ID'");
  EXPECT_EQ(idType, std::vector<std::string>{"INTEGER"});
}

TEST_F(TSessionDbTest, NewDatabaseHoldsOnlyTheDefaultAdmin)
{
  // Opening the file again must not add a second default row.
  TSQLRestServerDB again(FServer->Db().FileName().c_str(), *FModel);
  again.CreateMissingTables();
  EXPECT_EQ(Column(FServer->Db(), "SELECT COUNT(*) FROM Author"), std::vector<std::string>{"1"});
  EXPECT_EQ(Column(FServer->Db(), "SELECT Rights FROM Author"), std::vector<std::string>{"31"});

  TSQLAuthor admin;
  ASSERT_TRUE(FServer->Retrieve(1, admin));
  EXPECT_EQ(admin.LogonName, "Admin");
  EXPECT_EQ(admin.FamilyName, "Default");
  EXPECT_TRUE(admin.Verified);
  EXPECT_TRUE(admin.Rights.all());
  EXPECT_EQ(admin.HashedPassword, "ccc54cc6ef212fb08afbfbc62320d01b855d44e667a832d7e734a733feb4cc99");
  EXPECT_TRUE(admin.CheckPlainPassword(DefaultAdminPassword));
}

TEST(SQLSomeone, PasswordChecks)
{
  TSQLAuthor ann;
  ann.LogonName = "ann";
  ann.SetPlainPassword("Secret");
  TSQLAuthor bob;
  bob.LogonName = "bob";
  bob.SetPlainPassword("Secret");
  // The same password gives different hashes for two authors, so the hash depends on more than the
  // password. It is 64 lowercase characters.
  EXPECT_NE(ann.HashedPassword, bob.HashedPassword);
  EXPECT_EQ(ann.HashedPassword.size(), 64);
  EXPECT_EQ(ann.HashedPassword, ann.HashedPassword.toLower());

  const struct {
    const char *Password;
    bool Accepted;
  } cases[] = {{"Secret", true}, {"secret", false}, {"SECRET", false}, {"Secret ", false}, {"", false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Password);
    EXPECT_EQ(ann.CheckPlainPassword(c.Password), c.Accepted);
  }
  ann.FirstName = "Ann";
  ann.FamilyName = "Lee";
  EXPECT_EQ(ann.Name(), "Ann Lee");
}

TEST_F(TSessionDbTest, CommentSearchFindsStemsAndFollowsChanges)
{
  TAACommentRec running;
  running.Comment = "The solver is running";
  TAACommentRec walked;
  walked.Comment = "Walked home";
  ASSERT_GT(FServer->Add(running), 0);
  ASSERT_GT(FServer->Add(walked), 0);
  // "run" finds "running" and "walk" finds "Walked", so the search matches word stems regardless
  // of case.
  EXPECT_EQ(FServer->FTSMatch(CommentSearchTable, "run"), std::vector<std::int64_t>{running.ID});
  EXPECT_EQ(FServer->FTSMatch(CommentSearchTable, "walk"), std::vector<std::int64_t>{walked.ID});
  EXPECT_EQ(Column(FServer->Db(), "SELECT Text FROM AACommentRecSearch WHERE AACommentRecSearch MATCH 'run'"),
            std::vector<std::string>{"The solver is running"});

  running.Comment = "The solver stopped";
  ASSERT_TRUE(FServer->Update(running));
  EXPECT_TRUE(FServer->FTSMatch(CommentSearchTable, "run").empty());
  EXPECT_EQ(FServer->FTSMatch(CommentSearchTable, "stop"), std::vector<std::int64_t>{running.ID});

  // Even a delete through plain SQL must drop the row from the search index.
  FServer->Db().Exec("DELETE FROM AACommentRec WHERE ID = " + std::to_string(running.ID));
  EXPECT_TRUE(FServer->FTSMatch(CommentSearchTable, "solver").empty());
  EXPECT_EQ(FServer->FTSMatch(CommentSearchTable, "walk"), std::vector<std::int64_t>{walked.ID});
  // The full-text integrity-check command throws if the index no longer matches its content.
  EXPECT_NO_THROW(
      FServer->Db().Exec("INSERT INTO AACommentRecSearch(AACommentRecSearch) VALUES ('integrity-check')"));
}

TEST_F(TSessionDbTest, ASecondCopyWaitsForTheLockLikeTheScriptStore)
{
  EXPECT_EQ(Column(FServer->Db(), "PRAGMA busy_timeout"),
            std::vector<std::string>{std::to_string(SqliteBusyTimeoutMs)});
}

TEST_F(TSessionDbTest, AFullDiskRefusesTheRowAndKeepsTheDatabase)
{
  TAACommentRec kept;
  kept.Comment = "kept";
  ASSERT_GT(FServer->Add(kept), 0);
  const qint64 size = QFileInfo(FDir.filePath(SessionDBFileName)).size();
  TAACommentRec big;
  big.Comment = QString(200000, 'x');
  try {
    // The file may grow only 1024 bytes past its current size, too little for a 200000-character
    // comment. The limit lives inside the try, so it is lifted before the checks below.
    TFileSizeLimit limit(rlim_t(size) + 1024);
    FServer->Add(big);
    ADD_FAILURE() << "stored";
  } catch (const ESqliteError &e) {
    // The low byte of an extended SQLite code is the primary result code.
    EXPECT_TRUE((e.Code() & 0xff) == SQLITE_FULL || (e.Code() & 0xff) == SQLITE_IOERR) << e.what();
  }
  EXPECT_EQ(Column(FServer->Db(), "PRAGMA integrity_check"), std::vector<std::string>{"ok"});
  EXPECT_EQ(Column(FServer->Db(), "SELECT Comment FROM AACommentRec"), std::vector<std::string>{"kept"});
  big.Comment = "fits";
  EXPECT_GT(FServer->Add(big), 0) << "the database goes on";
}

TEST_F(TSessionDbTest, TimeStampsOnInsertAndEveryChange)
{
  TAACommentRec comment;
  comment.Comment = "first";
  FNow = 1000;
  ASSERT_GT(FServer->Add(comment), 0);
  FNow = 2500;
  comment.Comment = "second";
  ASSERT_TRUE(FServer->Update(comment));

  TAACommentRec stored;
  ASSERT_TRUE(FServer->Retrieve(comment.ID, stored));
  EXPECT_EQ(stored.CreatedAt, 1000);
  EXPECT_EQ(stored.ModifiedAt, 2500);
  EXPECT_EQ(stored.Comment, "second");

  TAASessionRec session;
  session.Caption = "Morning run";
  // A server without the test clock stamps rows with wall-clock milliseconds since the epoch, and
  // an insert sets ModifiedAt equal to CreatedAt.
  TSQLRestServerDB real(FServer->Db().FileName().c_str(), *FModel);
  const std::int64_t before = QDateTime::currentMSecsSinceEpoch();
  ASSERT_GT(real.Add(session), 0);
  EXPECT_GE(session.CreatedAt, before);
  EXPECT_LE(session.CreatedAt, QDateTime::currentMSecsSinceEpoch());
  EXPECT_EQ(session.ModifiedAt, session.CreatedAt);
}

TEST_F(TSessionDbTest, CommentsAreTrimmedAndEmptyOnesRefused)
{
  TAACommentRec comment;
  comment.Comment = "  kept  ";
  comment.CommentFormat = KXTF_HTML;
  ASSERT_GT(FServer->Add(comment), 0);
  TAACommentRec stored;
  ASSERT_TRUE(FServer->Retrieve(comment.ID, stored));
  EXPECT_EQ(stored.Comment, "kept");
  EXPECT_EQ(stored.CommentFormat, KXTF_HTML);

  TAACommentRec blank;
  blank.Comment = " \t ";
  // A whitespace-only comment is refused: Add returns 0, Update returns false, and no row is
  // added.
  EXPECT_EQ(FServer->Add(blank), 0);
  comment.Comment = "   ";
  EXPECT_FALSE(FServer->Update(comment));
  EXPECT_EQ(Column(FServer->Db(), "SELECT COUNT(*) FROM AACommentRec"), std::vector<std::string>{"1"});
}

TEST(AASession, NewSessionWarnsWhileInactive)
{
  TQueuedPrompts prompts;
  TPromptsOverride use(prompts);
  // The session is created with a folder but is not active, so NewSession only warns and creates
  // no client.
  auto session = TAASession::Make("/nowhere");
  session->NewSession();
  ASSERT_EQ(prompts.Asked().size(), 1u);
  EXPECT_EQ(prompts.Asked()[0].Instruction, "Session manager deactivated");
  EXPECT_EQ(prompts.Asked()[0].Title, "Warning");
  EXPECT_EQ(session->Client(), nullptr);
  EXPECT_TRUE(session->IsCanClose());
}

TEST(AASession, NewSessionWithoutFolderFailsAnAssertion)
{
  TAASession session;
  // The session is active with an empty folder, which must raise EAssertionFailed whose message
  // names the source.
  TAASessionProbe::Open(session, QString());
  try {
    session.NewSession();
    FAIL() << "no assertion failure";
  } catch (const EAssertionFailed &e) {
    EXPECT_NE(std::string(e.what()).find("KXAASession"), std::string::npos);
    EXPECT_NE(std::string(e.what()).find("98"), std::string::npos);
  }
}

TEST(AASession, DestroyedSessionReleasesItsDatabase)
{
  QTemporaryDir folder;
  const QString file = folder.filePath(SessionDBFileName);
  auto session = std::make_unique<TAASession>();
  TAASessionProbe::Open(*session, folder.path());
  session->NewSession();
  ASSERT_NE(session->Client(), nullptr);
  EXPECT_EQ(Column(session->Client()->Db(), "SELECT LogonName FROM Author"),
            std::vector<std::string>{"Admin"});
  EXPECT_GT(OpenDescriptors(file), 0);

  // CloseModel and destruction must each close every descriptor on the database file.
  session->CloseModel();
  EXPECT_EQ(session->Client(), nullptr);
  EXPECT_EQ(OpenDescriptors(file), 0);

  session->NewSession();
  EXPECT_GT(OpenDescriptors(file), 0);
  session.reset();
  EXPECT_EQ(OpenDescriptors(file), 0);
}

TEST(AASessionManager, StartsWithoutSessionAndSwitches)
{
  TAASessionManager manager;
  EXPECT_EQ(manager.CurrIndex(), -1);
  EXPECT_EQ(manager.CurrentSession(), nullptr);
  EXPECT_FALSE(manager.IsActive());
  EXPECT_FALSE(manager.Active());
  // With the manager inactive, NewSession leaves no current session.
  manager.NewSession({}, {});
  EXPECT_EQ(manager.CurrentSession(), nullptr);
  manager.Activate();
  EXPECT_TRUE(manager.IsActive());
  manager.Deactivate();
  EXPECT_FALSE(manager.IsActive());
}

class TProbeArtifact final : public TAABase {
public:
  TAAType *AAType() override { return &FFFType; }
  TScriptTypes AvailableScripts() override { return {}; }
  TAATypes AvailableResults() override { return {}; }
  QString GetShortCaption() override { return FFFType.ShortCaption(); }
  bool AsXML() override { return false; }
  bool AsJSON() override { return false; }
  // Keeps FAAParentsCount in step with the parent list it appends to.
  void AddParent(TAABase *AParent)
  {
    FAAParents.push_back(AParent);
    ++FAAParentsCount;
  }
};

TEST(AABase, ParentsByIndex)
{
  TProbeArtifact root;
  TProbeArtifact child;
  child.AddParent(&root);
  EXPECT_TRUE(root.IsRoot());
  EXPECT_FALSE(child.IsRoot());
  EXPECT_EQ(child.AAParent(0), &root);
  // An index outside the parent list, including a negative one, gives null.
  for (int outside : {-1, 1, 100})
    EXPECT_EQ(child.AAParent(outside), nullptr) << outside;
  EXPECT_EQ(root.AAChild(0), nullptr);
  EXPECT_EQ(root.InputDescr(), QString());
}

} // namespace
