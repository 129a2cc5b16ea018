/*
 * Checks TXMLRules. SetQuery parses an ontology of rules followed by a queryrules list that names
 * rules by id, and it yields the rule list, each rule's position in the query and a current rule
 * index. The tests also check that a failed parse leaves the earlier query in place. They cover
 * the file exchange with an external editor through PrepareForEdit, LoadCommon and SaveQuery, and
 * GenContext and Reindex running an indexer program. TIndexerRun puts a fixture program in a
 * temporary idx folder and picks its behaviour through fixture.txt.
 */
#include "windows/KXXMLRules.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <stdexcept>

static void PrintTo(const QString &AText, std::ostream *AStream)
{
  *AStream << AText.toStdString();
}

namespace {

// "<missing>" tells an absent file apart from an empty one in comparisons.
QByteArray ReadAll(const QString &APath)
{
  QFile file(APath);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void Write(const QString &APath, const QByteArray &AData)
{
  QFile file(APath);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(AData);
}

// The rules come in the order t1, c1, d1, with RType 0, 1 and 2. The query names c1 then t1, so c1
// is at query position 0 and t1 at position 1, while d1 is not in the query. A term's content
// lists its words with their proximity in brackets, "knife [3] | blade", and a cluster's content
// lists names with ids, "a [1] | b [2]".
const char *const ThreeRules =
    "<?xml version=\"1.0\"?>\n"
    "<ontology>\n"
    "  <term id=\"t1\" name=\"Knife\"><words><w proximity=\"3\">knife</w><w>blade</w></words></term>\n"
    "  <TermCluster id=\"c1\" name=\"Arms\"><m><e name=\"a\" id=\"1\"/><e name=\"b\" "
    "id=\"2\"/></m></TermCluster>\n"
    "  <temporalattribute id=\"d1\" name=\"Night\"/>\n"
    "</ontology>\n"
    "<queryrules><r id=\"c1\"/><r id=\"t1\"/></queryrules>\n";

} // namespace

TEST(KXXMLRules, ParsesQueries)
{
  // As the cases show, an element of unknown kind gets RType -1, and so does a comment, with empty
  // fields. An id named twice counts twice in the query, but the rule keeps the later position, 1.
  // Top-level names are compared with case. With two rules of one id, only the first is placed.
  // 250 levels of nesting are accepted.
  struct {
    const char *Name;
    QString Source;
    QStringList Rules; // "RType|id|Name|RContent|IndexInQuery"
    int InQuery;
  } const cases[] = {
      {"empty", "<ontology/><queryrules/>", {}, 0},
      {"three rules",
       ThreeRules,
       {"0|t1|Knife|knife [3] | blade|1", "1|c1|Arms|a [1] | b [2]|0", "2|d1|Night||-1"},
       2},
      {"unknown element and comment",
       "<ontology><thing id=\"x\" name=\"X\"><a>t</a></thing><!-- note --></ontology><queryrules/>",
       {"-1|x|X||-1", "-1||||-1"},
       0},
      {"term without entries",
       "<ontology><term id=\"t\" name=\"T\"/></ontology><queryrules/>",
       {"0|t|T||-1"},
       0},
      {"named twice",
       "<ontology><term id=\"t\" name=\"T\"/></ontology><queryrules><a id=\"t\"/><b id=\"t\"/></queryrules>",
       {"0|t|T||1"},
       2},
      {"unicode text",
       QString::fromUtf8("<ontology><term id=\"t\" name=\"\xD0\x96\xE2\x82\xAC\"/></ontology><queryrules/>"),
       {QString::fromUtf8("0|t|\xD0\x96\xE2\x82\xAC||-1")},
       0},
      {"top level names compared with case", "<Ontology><term id=\"t\"/></Ontology><queryrules/>", {}, 0},
      {"two rules with one id: the first is meant",
       "<ontology><term id=\"t\" name=\"A\"/><term id=\"t\" name=\"B\"/></ontology>"
       "<queryrules><r id=\"t\"/></queryrules>",
       {"0|t|A||0", "0|t|B||-1"},
       1},
      {"deep but within bounds",
       "<ontology><thing id=\"x\" name=\"X\">" + QString("<a>").repeated(250) + QString("</a>").repeated(250) +
           "</thing></ontology><queryrules/>",
       {"-1|x|X||-1"},
       0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    TXMLRules rules;
    rules.SetQuery(c.Source);
    QStringList got;
    for (const auto &r : rules.RulesArr())
      got << QString::number(r->RType) + "|" + r->id + "|" + r->Name + "|" + r->RContent + "|" +
                 QString::number(r->IndexInQuery);
    EXPECT_EQ(got, c.Rules);
    // CountInQuery and SubInds follow the query entries, duplicates included, and Query returns
    // the source as given.
    EXPECT_EQ(rules.CountInQuery(), c.InQuery);
    EXPECT_EQ(int(rules.SubInds().size()), c.InQuery);
    EXPECT_EQ(rules.Query(), c.Source);
  }
}

TEST(KXXMLRules, QueryPositions)
{
  TXMLRules rules;
  rules.SetQuery(ThreeRules);
  // Query position 0 holds rule 1, c1, and position 1 holds t1; positions past the end give -1 or
  // nullptr.
  EXPECT_EQ(rules.SubInds(), (std::vector<int>{0, 1}));
  EXPECT_EQ(rules.GetRuleInQueryInd(0), 1);
  EXPECT_EQ(rules.GetRuleInQuery(1)->id, "t1");
  EXPECT_EQ(rules.GetRuleInQueryInd(2), -1);
  EXPECT_EQ(rules.GetRuleInQuery(-1), nullptr);
  // Ids are found with case.
  EXPECT_EQ(rules.FindById("d1"), 2);
  EXPECT_EQ(rules.FindById("D1"), -1);
  // Rule 0, t1, is in the query, and rule 2, d1, is not.
  EXPECT_TRUE(rules.GetRule(0)->IsInQuery && rules.GetRule(0)->IsInSub);
  EXPECT_FALSE(rules.GetRule(2)->IsInQuery);
  // An index past the last rule leaves no current rule.
  rules.SetCurrentRule(3);
  EXPECT_EQ(rules.CurrentRule(), -1);
  rules.SetCurrentRule(2);
  // IncCurrent stops at the last rule.
  rules.IncCurrent();
  EXPECT_EQ(rules.CurrentRule(), 2);
}

TEST(KXXMLRules, FailedParseKeepsTheQuery)
{
  struct {
    const char *Name;
    QString Source;
    const char *Message;
  } const cases[] = {
      {"unknown id", "<ontology><term id=\"a\"/></ontology><queryrules><r id=\"b\"/></queryrules>",
       "QueryRule bdon't exists in Ontology!"},
      {"not xml", "<ontology><term></ontology>", "Invalid query XML"},
      {"nested too deep",
       "<ontology>" + QString("<a>").repeated(40000) + QString("</a>").repeated(40000) + "</ontology><queryrules/>",
       "nested deeper than 256 levels (line 1, column "},
      {"nested too deep and never closed", "<ontology>" + QString("<a>").repeated(40000),
       "nested deeper than 256 levels"},
  };
  // Each case starts from ThreeRules with rule 1 current, then parses a bad source that must
  // throw. 40000 levels of nesting are refused past 256, with the line and column, whether the
  // elements are closed or not.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    TXMLRules rules;
    rules.SetQuery(ThreeRules);
    rules.SetCurrentRule(1);
    try {
      rules.SetQuery(c.Source);
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error &e) {
      EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << e.what();
    }
    // The rules, query positions, source and current rule all stay as they were.
    EXPECT_EQ(rules.Count(), 3);
    EXPECT_EQ(rules.CountInQuery(), 2);
    EXPECT_EQ(rules.Query(), ThreeRules);
    EXPECT_EQ(rules.CurrentRule(), 1);
  }
}

TEST(KXXMLRules, EditorExchange)
{
  QTemporaryDir dir;
  TXMLRules rules;
  // The folders go in the order indexer, database, editor, and the input file lives in the editor
  // folder.
  rules.SetFolders({dir.filePath("idx"), dir.filePath("db"), dir.filePath("editor")});
  rules.SetQuery(ThreeRules);
  EXPECT_EQ(rules.GetInputQueryPath(), dir.filePath("editor/input.xml"));
  // PrepareForEdit writes the current query to the input file unchanged.
  rules.PrepareForEdit();
  EXPECT_EQ(ReadAll(rules.GetInputQueryPath()), ThreeRules);

  // The editor's output, with a UTF-8 byte-order mark, replaces the query on LoadCommon.
  Write(
      rules.GetOutputQueryPath(),
      "\xEF\xBB\xBF<ontology><term id=\"n\" name=\"New\"/></ontology><queryrules><q id=\"n\"/></queryrules>");
  rules.LoadCommon();
  EXPECT_EQ(rules.Count(), 1);
  EXPECT_EQ(rules.CountInQuery(), 1);
  EXPECT_EQ(rules.GetRule(0)->Name, "New");

  // PrepareForEdit removes the old output, so the next LoadCommon finds none and keeps the
  // one-rule query.
  rules.PrepareForEdit();
  EXPECT_FALSE(QFile::exists(rules.GetOutputQueryPath()));
  rules.LoadCommon();
  EXPECT_EQ(rules.Count(), 1);

  rules.SaveQuery(dir.filePath("mine.xml"));
  // SaveQuery writes the query as UTF-8, and it throws std::runtime_error when the folder doesn't
  // exist.
  EXPECT_EQ(ReadAll(dir.filePath("mine.xml")), rules.Query().toUtf8());
  EXPECT_THROW(rules.SaveQuery(dir.filePath("nofolder/x.xml")), std::runtime_error);
}

class TIndexerRun : public ::testing::Test {
protected:
  void SetUp() override
  {
    ASSERT_TRUE(QDir().mkpath(Dir.filePath("idx")));
    ASSERT_TRUE(QDir().mkpath(Dir.filePath("db")));
    // BAXEL_INDEXER_FIXTURE is the fixture program's path, copied in as idx/Indexer.
    ASSERT_TRUE(QFile::copy(BAXEL_INDEXER_FIXTURE, Dir.filePath("idx/Indexer")));
    Rules.SetFolders({Dir.filePath("idx"), Dir.filePath("db"), Dir.filePath("editor")});
    Rules.SetQuery(ThreeRules);
  }
  QString Idx(const QString &AName) const { return Dir.filePath("idx/" + AName); }
  // Writes the mode the fixture program runs in.
  void Mode(const QByteArray &AMode) { Write(Idx("fixture.txt"), AMode); }

  QTemporaryDir Dir;
  TXMLRules Rules;
};

TEST_F(TIndexerRun, Outcomes)
{
  // Files for the fixture's result and error modes. In error mode, LastError must carry this error
  // text as written, markup included.
  Write(Idx("prepared.cxt"), "B\n\n1\n2\n\nU1\nc1\nt1\nX.\n");
  Write(Idx("prepared-error.txt"), "query has <b>bad</b> term");
  struct {
    const char *Mode;
    bool Ok;
    const char *Error;
  } const cases[] = {
      {"result", true, ""},
      {"error", false, "query has <b>bad</b> term"},
      {"exit", false, "exit code 3"},
      {"none", false, "wrote no"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Mode);
    // Results of an earlier run never count for this one.
    Write(Idx("result.cxt"), "stale");
    Write(Idx("error.txt"), "stale");
    Mode(c.Mode);
    // Only the result mode succeeds; exit code 3 and a run that writes nothing fail with their own
    // messages.
    EXPECT_EQ(Rules.GenContext(), c.Ok);
    EXPECT_TRUE(Rules.LastError().contains(c.Error)) << Rules.LastError().toStdString();
    // Whatever the outcome, idx holds the query, the database folder's absolute path, and an
    // args.txt with just the canonical idx path.
    EXPECT_EQ(ReadAll(Idx("query.xml")), ThreeRules);
    EXPECT_EQ(ReadAll(Idx("DBPath.txt")), QDir(Dir.filePath("db")).absolutePath().toUtf8());
    EXPECT_EQ(ReadAll(Idx("args.txt")), QDir(Dir.filePath("idx")).canonicalPath().toUtf8() + "\n");
  }
}

TEST_F(TIndexerRun, ReindexPassesUpdate)
{
  // A run with no output makes GenContext fail, but Reindex still succeeds, and "-update" is its
  // last argument.
  Mode("none");
  EXPECT_TRUE(Rules.Reindex());
  EXPECT_TRUE(ReadAll(Idx("args.txt")).endsWith("\n-update\n"));
}

TEST_F(TIndexerRun, LongErrorTextIsCut)
{
  // 100000 characters of error text are cut below 2100.
  Write(Idx("prepared-error.txt"), QByteArray(100000, 'e'));
  Mode("error");
  EXPECT_FALSE(Rules.GenContext());
  EXPECT_LT(Rules.LastError().size(), 2100);
  // GetLastErrorDescr gives the same text as LastError.
  EXPECT_EQ(Rules.GetLastErrorDescr(), Rules.LastError());
}

TEST_F(TIndexerRun, HangingIndexerIsStopped)
{
  Mode("hang");
  int calls = 0;
  // Canceled at the first progress call, which comes only once the program runs.
  TKXFeedback feedback;
  feedback.SetProgressProc([&](int32_t, int32_t) {
    ++calls;
    feedback.Cancel();
  });
  // A run that the progress callback cancels fails with "cancelled" in LastError.
  EXPECT_FALSE(Rules.GenContext(&feedback));
  EXPECT_GT(calls, 0);
  EXPECT_TRUE(Rules.LastError().contains("cancelled"));

  // The timeout is changed on a copy and put back with SetFolders; at 1 ms the hanging run ends
  // with "did not finish".
  TQueryFolders folders = Rules.Folders();
  folders.IndexerTimeoutMs = 1;
  Rules.SetFolders(folders);
  EXPECT_FALSE(Rules.GenContext());
  EXPECT_TRUE(Rules.LastError().contains("did not finish")) << Rules.LastError().toStdString();
}

// Stop ends the programs the indexer started too: one of them must not write its result after
// the run was reported stopped.
TEST_F(TIndexerRun, StopEndsWhatTheIndexerStarted)
{
  Mode("spawn");
  // Canceled once the child runs.
  TKXFeedback feedback;
  feedback.SetProgressProc([&](int32_t, int32_t) {
    // Cancels only once the fixture's child has written child.txt, which holds the child's process
    // id.
    if (QFile::exists(Idx("child.txt")))
      feedback.Cancel();
  });
  EXPECT_FALSE(Rules.GenContext(&feedback));
  EXPECT_TRUE(Rules.LastError().contains("cancelled"));
  const QByteArray child = ReadAll(Idx("child.txt")).trimmed();
  ASSERT_FALSE(child.isEmpty());
  // Gone, or a zombie that can no longer write; waits for the kill to land, not for the child.
  const auto ended = [&child] {
    // In /proc/<pid>/stat the state letter follows the ")" that ends the command name and one
    // space, so it sits at close + 2, and "Z" marks a zombie. No file means the process is gone.
    QFile stat("/proc/" + child + "/stat");
    if (!stat.open(QIODevice::ReadOnly))
      return true;
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    return close >= 0 && text.mid(close + 2, 1) == "Z";
  };
  QElapsedTimer clock;
  clock.start();
  // Polls every 10 ms for at most 10 seconds.
  while (!ended() && clock.elapsed() < 10000)
    QThread::msleep(10);
  EXPECT_TRUE(ended());
  EXPECT_FALSE(QFile::exists(Idx("late.txt")));
}

TEST_F(TIndexerRun, MissingOrNotExecutableIndexer)
{
  // Read and write only, with no execute permission, and LastError names the program with native
  // separators.
  ASSERT_TRUE(QFile::setPermissions(Idx("Indexer"), QFile::ReadOwner | QFile::WriteOwner));
  EXPECT_FALSE(Rules.GenContext());
  EXPECT_EQ(Rules.LastError(),
            "The indexer program " + QDir::toNativeSeparators(Idx("Indexer")) + " is not executable");
  // With the file removed, the message changes to "No indexer program".
  QFile::remove(Idx("Indexer"));
  EXPECT_FALSE(Rules.GenContext());
  EXPECT_TRUE(Rules.LastError().contains("No indexer program"));
}
