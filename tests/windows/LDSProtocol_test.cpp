/*
 * Exercises the helpers for talking to the LDS store: request paths with percent-encoded parts,
 * settings with defaults, element counts read from answers, JSON answers laid out as a Qt item
 * tree with caps on depth, rows and text length, score and helpfulness bins, and formal contexts
 * built from review slices and friend graphs. Most tests run a table of cases, and each case is
 * named in SCOPED_TRACE. The helpers in the anonymous namespace turn a model or a context into
 * string lists, so each expectation compares plain lists.
 */
#include "common/ContextRows.h"
#include "core/KXBigFCA.h"
#include "platform/IniFile.h"
#include "platform/JsonReader.h"
#include "windows/LDSProtocol.h"

#include <QStandardItemModel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using json = nlohmann::ordered_json;

namespace {

// The tree as indented lines, two blanks per level.
QStringList TreeLines(const QStandardItemModel &AModel)
{
  QStringList lines;
  // The lambda is held in a std::function so that it can call itself. It walks depth first and
  // appends each row before its children, so {"o": {"k": 1}} gives "o : {}" and then "  k : 1
  // (Int64)".
  std::function<void(const QStandardItem *, int)> walk = [&](const QStandardItem *AItem, int ADepth) {
    for (int r = 0; r < AItem->rowCount(); ++r) {
      lines.append(QString(ADepth * 2, ' ') + AItem->child(r)->text());
      walk(AItem->child(r), ADepth + 1);
    }
  };
  // The walk starts at the invisible root with depth 0, so top-level rows have no indent and the
  // root itself is never listed.
  walk(AModel.invisibleRootItem(), 0);
  return lines;
}

QStringList ObjNames(const TKXContext &ACon)
{
  QStringList names;
  for (const auto &obj : ACon.Objects())
    names.append(QString::fromStdString(obj->Name()));
  return names;
}

QStringList AttrNames(const TKXContext &ACon)
{
  QStringList names;
  for (const auto &attr : ACon.Attributes())
    names.append(QString::fromStdString(attr->Name()));
  return names;
}

} // namespace

TEST(LDSProtocol, RequestPaths)
{
  // Each path is built when the array is made, and the name only labels the case. User parts are
  // percent-encoded, so "a&b=c" cannot add a second query parameter, "/" and "?" keep a name
  // inside one path segment, "|" and "," become %7C and %2C, and "é" is sent as its UTF-8 bytes
  // %C3%A9.
  const struct {
    const char *Name;
    QString Path, Expected;
  } cases[] = {
      {"login", LDSLoginPath("alice", "pw"), "/login/?login=alice&password=pw"},
      {"login, delimiters encoded", LDSLoginPath("a&b=c", "p#?&"),
       "/login/?login=a%26b%3Dc&password=p%23%3F%26"},
      {"logout", LDSLogoutPath(), "/logout"},
      {"database names", LDSDBNamesPath(), "/g/db.names"},
      {"collection names", LDSCollNamesPath("films"), "/g/films.cnames"},
      {"element count", LDSElNumPath("films", "reviews"), "/g/films.reviews.elnum"},
      {"iterator position", LDSIterAtPath("films", "reviews", 12), "/g/films.reviews.iter%7C12%2C1"},
      {"next element", LDSIterNextPath("films", "reviews"), "/g/films.reviews.iter%7Cnext"},
      {"slice query", LDSSlicePath("films", "reviews", "iter|0:9(x y)"),
       "/g/films.reviews.iter%7C0%3A9%28x%20y%29"},
      {"scaling slice", LDSScalingSlicePath("films", "reviews"), "/g/films.reviews.iter%7C0%3A100"},
      {"graph start", LDSGraphStartPath("films", "people", 10), "/g/films.people.iter%7C0%2C10"},
      {"names cannot leave the path", LDSElNumPath("a/../b?c", "d#e"), "/g/a%2F..%2Fb%3Fc.d%23e.elnum"},
      {"non-ASCII names", LDSCollNamesPath(QString::fromUtf8("été")), "/g/%C3%A9t%C3%A9.cnames"},
  };
  for (const auto &c : cases) {
    // SCOPED_TRACE adds the case name to any failure reported in this iteration.
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(c.Path, c.Expected);
  }
}

TEST(LDSProtocol, SettingsDefaultsAndOverrides)
{
  // With no ini file, each default applies: plain http on localhost, port 8443.
  EXPECT_EQ(TLDSSettings::Load(nullptr).BaseUrl(), "http://localhost:8443");
  QTemporaryDir dir;
  TIniFile ini(dir.filePath("Settings.ini"));
  ini.SetText("[LDS]\nScheme=https\nHost=store.example\nPort=9000\nLogin=alice\nPassword=secret\n");
  const TLDSSettings settings = TLDSSettings::Load(&ini);
  EXPECT_EQ(settings.BaseUrl(), "https://store.example:9000");
  EXPECT_EQ(settings.Login, "alice");
  EXPECT_EQ(settings.Password, "secret");
}

TEST(LDSProtocol, ElementCount)
{
  // JSONElNum accepts an integer, a float with no fraction or a numeric string. A negative count
  // becomes 0 and 1e12 is capped at the int32 maximum. A non-numeric string, a missing "elnum" key
  // or a non-object root all give 0.
  const struct {
    const char *Answer;
    int32_t Expected;
  } cases[] = {
      {R"({"elnum": 250})", 250},
      {R"({"elnum": 12.0})", 12},
      {R"({"elnum": "7"})", 7},
      {R"({"elnum": -3})", 0},
      {R"({"elnum": 1e12})", 2147483647},
      {R"({"elnum": "many"})", 0},
      {R"({"count": 5})", 0},
      {R"([1, 2])", 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Answer);
    EXPECT_EQ(JSONElNum(json::parse(c.Answer)), c.Expected);
  }
}

TEST(LDSProtocol, TreeNodeTexts)
{
  // Members show as "name : value (Kind)" and array elements as "[i] value (Kind) " with a
  // trailing blank. Containers show "{}" or "[n]" and hold their children as rows. A plain value
  // at the root gives no rows, and "%1"-like names and values appear exactly as sent.
  const struct {
    const char *Name, *Doc;
    QStringList Lines;
  } cases[] = {
      {"plain members with their kinds",
       R"({"s": "text", "i": 3, "f": 2.5, "b": true, "n": null})",
       {"s : text (UnicodeString)", "i : 3 (Int64)", "f : 2.5 (Double)", "b : True (Boolean)",
        "n :  (Null)"}},
      {"array member with numbered children",
       R"({"tags": ["a", "b", "c"]})",
       {"tags : [3]", "  [0] a (UnicodeString) ", "  [1] b (UnicodeString) ", "  [2] c (UnicodeString) "}},
      {"object member and object in an array",
       R"({"o": {"k": 1}, "list": [{"x": false}]})",
       {"o : {}", "  k : 1 (Int64)", "list : [1]", "  [0] {} ", "    x : False (Boolean)"}},
      {"array nested in an array gets its own node",
       R"({"m": [[1, 2], []]})",
       {"m : [2]", "  [0] [2] ", "    [0] 1 (Int64) ", "    [1] 2 (Int64) ", "  [1] [0] "}},
      {"array at the root", R"([1, {"k": "v"}])", {"[0] 1 (Int64) ", "[1] {} ", "  k : v (UnicodeString)"}},
      {"members keep document order", R"({"z": 1, "a": 2})", {"z : 1 (Int64)", "a : 2 (Int64)"}},
      {"plain value at the root", "42", {}},
      {"names holding place markers stay as sent",
       R"({"a%2b": [1], "c%1": {}, "%1": "%2%3"})",
       {"a%2b : [1]", "  [0] 1 (Int64) ", "c%1 : {}", "%1 : %2%3 (UnicodeString)"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    QStandardItemModel model;
    // The "earlier" row must not appear in any expected list, so a non-null document replaces
    // whatever the model held.
    model.appendRow(new QStandardItem("earlier"));
    const json doc = json::parse(c.Doc);
    FillJSONTree(&doc, model);
    EXPECT_EQ(TreeLines(model), c.Lines);
  }
  QStandardItemModel model;
  model.appendRow(new QStandardItem("kept"));
  // A null document leaves the model as it was, so the "kept" row survives.
  FillJSONTree(nullptr, model);
  EXPECT_EQ(TreeLines(model), QStringList{"kept"});
}

TEST(LDSProtocol, TreeStaysBoundedForDeepAndWideDocuments)
{
  // Nests 100000 objects as {"a": {"a": ...}}. Moving the tree into each new wrapper avoids
  // copying the growing tree on every pass.
  json deep = 1;
  for (int i = 0; i < 100000; ++i)
    deep = json::object({{"a", std::move(deep)}});
  QStandardItemModel model;
  FillJSONTree(&deep, model);
  const QStandardItem *row = model.invisibleRootItem();
  int depth = 0;
  // Follows the first child down to the deepest row.
  while (row->rowCount() > 0) {
    row = row->child(0);
    ++depth;
  }
  // One row per kept level plus one marker row below the last, which names the 256-level cap.
  EXPECT_EQ(depth, JsonMaxDepth + 1);
  EXPECT_EQ(row->text(), QString("\u2026 (nested deeper than 256 levels)"));

  json wide = json::array();
  for (int i = 0; i < JSONTreeMaxRows + 10; ++i)
    wide.push_back(i);
  // The same model is reused, so the count of JSONTreeMaxRows + 1 also shows that the deep rows
  // were cleared: elements past the cap are dropped and one marker row is appended.
  FillJSONTree(&wide, model);
  ASSERT_EQ(model.rowCount(), JSONTreeMaxRows + 1);
  EXPECT_EQ(model.item(JSONTreeMaxRows)->text(), QString("\u2026 (more rows than 100000 are left out)"));

  const json longText = {{"t", std::string(100000, 'x')}};
  FillJSONTree(&longText, model);
  // A 100000-character value is cut to JSONTreeMaxValueChars plus one character, next to the fixed
  // "t :  (...)" parts.
  EXPECT_EQ(model.item(0)->text().size(), QString("t :  (UnicodeString)").size() + JSONTreeMaxValueChars + 1);
}

TEST(LDSProtocol, ScoreAndHelpfulnessBins)
{
  // A score maps to floor(v) - 1 clamped to 0..4, so 1.99 gives 0, 3.5 gives 2, 5 gives 4 and -7
  // gives 0. Helpfulness "a/b" maps to ten times the ratio clamped to 0..10, so 3/4 gives 8, 1/4
  // gives 2 and 5/4 gives 10. Each value fits at most one of the two, and any failing form gives
  // none.
  const struct {
    const char *Value;
    std::optional<int> Score, Help;
  } cases[] = {
      {"1.99", 0, {}},        {"2", 1, {}},         {R"("2")", 1, {}},     {"4.99", 3, {}},
      {"5", 4, {}},           {"-7", 0, {}},        {R"("3.5")", 2, {}},   {R"("3,5")", {}, {}},
      {R"("3/4")", {}, 8},    {R"("1/4")", {}, 2},  {R"("5/4")", {}, 10},  {R"("0/3")", {}, 0},
      {R"("-1/4")", {}, 0},   {R"("1/0")", {}, {}}, {R"("1/-2")", {}, {}}, {R"("a/b")", {}, {}},
      {R"("1/2/3")", {}, {}}, {R"("")", {}, {}},    {"null", {}, {}},      {"[1]", {}, {}},
      {R"("inf")", {}, {}},   {R"("-inf")", {}, {}}, {R"("nan")", {}, {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Value);
    const json value = json::parse(c.Value);
    EXPECT_EQ(ScoreAttr(value), c.Score);
    EXPECT_EQ(HelpAttr(value), c.Help);
  }
}

TEST(LDSProtocol, ScalingContextFollowsTheSlice)
{
  // Column c < 5 is Score(c+1) and column 5 + h is Help(h). The first entry has score bin 0 and
  // help bin 8, giving X at columns 0 and 13. "bad" with "1/0" counts as NoScore, NoHelpfulness
  // and Empty. The entry without a score still sets Help10. The string still gets object "7" with
  // an empty row, so objects follow the slice one-to-one and are named by 1-based position.
  const json slice = json::parse(R"([
    {"score": 1.99, "helpfulness": "3/4"},
    {"score": "2", "helpfulness": "1/4"},
    {"score": 4.99, "helpfulness": "5/4"},
    {"score": 5, "helpfulness": "0/3"},
    {"score": "bad", "helpfulness": "1/0"},
    {"helpfulness": "2/2"},
    "not an object"
  ])");
  TScalingLeftOut leftOut;
  const TKXContext con = ScalingContext(slice, &leftOut);
  EXPECT_EQ(leftOut.NotObjects, 1);
  EXPECT_EQ(leftOut.NoScore, 2);
  EXPECT_EQ(leftOut.NoHelpfulness, 1);
  EXPECT_EQ(leftOut.Empty, 1);
  EXPECT_EQ(AttrNames(con),
            (QStringList{"Score1", "Score2", "Score3", "Score4", "Score5", "Help0", "Help1", "Help2", "Help3",
                         "Help4", "Help5", "Help6", "Help7", "Help8", "Help9", "Help10"}));
  EXPECT_EQ(ObjNames(con), (QStringList{"1", "2", "3", "4", "5", "6", "7"}));
  EXPECT_EQ(Rows(con), (QStringList{
                           "X............X..",
                           ".X.....X........",
                           "...X...........X",
                           "....XX..........",
                           "................",
                           "...............X",
                           "................",
                       }));
  // The left-out counter is optional, and an empty slice gives a context with no objects.
  EXPECT_EQ(ScalingContext(json::array()).ObjsCount(), 0);
}

TEST(LDSProtocol, GraphContext)
{
  // Keys are matched whatever their case ("nick", "FRIENDS"). Friend names resolve to nick
  // indices, so A→B, A→C and B→A become links 0,1 / 0,2 / 1,0. C's empty list adds none.
  TIdsRecordDynArray ids;
  TFriendsArr links;
  AddGraphDocument(json::parse(R"({"Nick": "A", "Friends": ["B", "C"]})"), "Nick", "Friends", ids, links);
  AddGraphDocument(json::parse(R"({"nick": "B", "FRIENDS": ["A"]})"), "Nick", "Friends", ids, links);
  AddGraphDocument(json::parse(R"({"Nick": "C", "Friends": []})"), "Nick", "Friends", ids, links);
  ASSERT_EQ(ids.Items().size(), 3u);
  EXPECT_EQ(ids.Items()[2].RecStrId, "C");
  EXPECT_EQ(ids.Items()[2].RecIntId, 2);
  QStringList pairs;
  for (const TFriendsRecord &link : links)
    pairs.append(QStringLiteral("%1,%2").arg(link.S).arg(link.D));
  EXPECT_EQ(pairs, (QStringList{"0,1", "0,2", "1,0"}));
  // Objects and attributes are both the nicks, and cell (S, D) is set for each link.
  const TKXContext con = GraphContext(ids, links);
  EXPECT_EQ(ObjNames(con), (QStringList{"A", "B", "C"}));
  EXPECT_EQ(AttrNames(con), (QStringList{"A", "B", "C"}));
  EXPECT_EQ(Rows(con), (QStringList{".XX", "X..", "..."}));
}

TEST(LDSProtocol, GraphDocumentsThatCannotBeRead)
{
  // Each case lacks a usable nick or friend list, or has a non-object root. AddGraphDocument
  // throws std::runtime_error and adds no link.
  const struct {
    const char *Doc;
  } cases[] = {{R"({"Friends": ["B"]})"},
               {R"({"Nick": null, "Friends": []})"},
               {R"({"Nick": "A"})"},
               {R"({"Nick": "A", "Friends": "B"})"},
               {"[1, 2]"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Doc);
    TIdsRecordDynArray ids;
    TFriendsArr links;
    EXPECT_THROW(AddGraphDocument(json::parse(c.Doc), "Nick", "Friends", ids, links), std::runtime_error);
    EXPECT_TRUE(links.empty());
  }
}
