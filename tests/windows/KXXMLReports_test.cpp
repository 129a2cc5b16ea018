/*
 * Checks TXMLReportsDB: ParseRepFile turning one XML report into a TReport, Load reading a folder
 * of reports with progress through TKXFeedback, the lookups and current report index, and what is
 * kept when loading fails. Files are written into temporary folders with Write, mostly built by
 * Rep, and compared field by field through FieldOf. Load takes only .xml files directly in the
 * folder. On an error or a cancel it throws std::runtime_error and keeps only the reports loaded
 * before.
 */
#include "windows/KXXMLReports.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <stdexcept>

// gtest finds this overload, so failed comparisons of QString print the text.
static void PrintTo(const QString &AText, std::ostream *AStream)
{
  *AStream << AText.toStdString();
}

namespace {

// A failed ASSERT_TRUE here returns from this helper only, not from the calling test.
void Write(const QString &APath, const QByteArray &AData)
{
  QFile file(APath);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(AData);
}

// A minimal report: a case root with the given uuid and language "en", which Load requires, around
// ABody.
QByteArray Rep(const QByteArray &AUuid, const QByteArray &ABody)
{
  return "<?xml version=\"1.0\"?><case uuid=\"" + AUuid + "\" language=\"en\">" + ABody + "</case>";
}

QByteArray Utf16(const QString &AText)
{
  // Prefixes the UTF-16LE byte-order mark and appends the string's UTF-16 code units as raw bytes,
  // so the parser must take the encoding from the mark.
  return QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char *>(AText.utf16()),
                                             AText.size() * qsizetype(sizeof(char16_t)));
}

// Field names a member the way FieldOf spells it.
struct TRepCase {
  const char *Name;
  QByteArray Xml;
  QString Field; // which field to check
  QString Expected;
};

QString FieldOf(const TReport &ARep, const QString &AField)
{
  if (AField == "uuid")
    return ARep.uuid;
  if (AField == "Language")
    return ARep.Language;
  if (AField == "Filename")
    return ARep.Filename;
  if (AField == "Fileurl")
    return ARep.Fileurl;
  if (AField == "title")
    return ARep.title;
  if (AField == "persons")
    return ARep.persons;
  if (AField == "Report")
    return ARep.Report;
  if (AField == "location")
    return ARep.location;
  if (AField == "casenumber")
    return ARep.casenumber;
  if (AField == "Date")
    return QString::number(ARep.Date);
  // Time is compared after multiplying by 24, so cases give hours: 14:25:03 is (14*3600 + 25*60 +
  // 3) / 3600 = 14.4175.
  if (AField == "Time")
    return QString::number(ARep.Time * 24);
  // An unknown field gives "?", which no case expects.
  return "?";
}

} // namespace

TEST(KXXMLReports, FieldsOfOneFile)
{
  // The cases pin down these rules: a non-empty report Object beats Content, persons are joined
  // with "|", and an Object holds the whole text of everything inside it. The last title wins,
  // types are compared with case, and only the first Filename counts. An impossible date gives
  // Date 0 but keeps the time, and nested persons appear in the order they end. The encoding comes
  // from a byte-order mark, while a declared ISO-8859-1 is ignored, so the bytes C3 A9 read as
  // UTF-8 U+00E9.
  const TRepCase cases[] = {
      {"content only", Rep("u", "<Content>body</Content>"), "Report", "body"},
      {"report object wins over content",
       Rep("u", "<Object type=\"report\">obj</Object><Content>body</Content>"), "Report", "obj"},
      {"empty report object falls back to content",
       Rep("u", "<Object type=\"report\"></Object><Content>body</Content>"), "Report", "body"},
      {"persons in document order",
       Rep("u", "<Object type=\"person\">A</Object><Object type=\"nickname\">B</Object>"
                "<Object type=\"person\">C</Object>"),
       "persons", "A|B|C"},
      {"nested object and whole text",
       Rep("u", "<meta><x><Object type=\"title\">T<b>i</b>tle</Object></x></meta>"), "title", "Title"},
      {"last title wins", Rep("u", "<Object type=\"title\">a</Object><Object type=\"title\">b</Object>"),
       "title", "b"},
      {"type compared with case", Rep("u", "<Object type=\"Title\">a</Object>"), "title", ""},
      {"first filename only", Rep("u", "<Filename>f1</Filename><d><Filename>f2</Filename></d>"), "Filename",
       "f1"},
      {"object without type skipped", Rep("u", "<Object>x</Object><Object type=\"location\">L</Object>"),
       "location", "L"},
      {"date", Rep("u", "<Datetime>2013-05-17 14:25:03</Datetime>"), "Date", "41411"},
      {"iso time", Rep("u", "<Datetime>2013-05-17T14:25:03</Datetime>"), "Time",
       QString::number((14 * 3600 + 25 * 60 + 3) / 3600.0)},
      {"impossible date", Rep("u", "<Datetime>2014-02-30 10:00:00</Datetime>"), "Date", "0"},
      {"impossible date keeps time", Rep("u", "<Datetime>2014-02-30 10:00:00</Datetime>"), "Time", "10"},
      {"nested objects each hold the whole text",
       Rep("u", "<Object type=\"title\">a<Object type=\"person\">b<Object type=\"person\">c</Object></Object>"
                "d</Object>"),
       "title", "abcd"},
      {"nested persons in the order they end",
       Rep("u", "<Object type=\"person\">a<Object type=\"person\">b<Object type=\"person\">c</Object></Object>"
                "</Object>"),
       "persons", "c|bc|abc"},
      {"outer report object wins",
       Rep("u", "<Object type=\"report\">x<Object type=\"report\">y</Object></Object>"), "Report", "xy"},
      {"encoding by byte-order mark", Utf16(QString("<c uuid=\"%1\" language=\"ru\"/>").arg(QChar(0xE9))),
       "uuid", QString(QChar(0xE9))},
      {"declared encoding ignored",
       "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><c uuid=\"\xC3\xA9\" language=\"x\"/>", "uuid",
       QString(QChar(0xE9))},
  };
  QTemporaryDir dir;
  for (const TRepCase &c : cases) {
    SCOPED_TRACE(c.Name);
    // The same file name is rewritten for each case.
    const QString path = dir.filePath("r.xml");
    Write(path, c.Xml);
    // Parsed directly, without a database.
    const std::unique_ptr<TReport> rep = TXMLReportsDB::ParseRepFile(path);
    EXPECT_EQ(FieldOf(*rep, c.Field), c.Expected);
  }
}

TEST(KXXMLReports, LoadFolder)
{
  QTemporaryDir dir;
  Write(dir.filePath("a.xml"), Rep("U1", "<Content>one</Content>"));
  Write(dir.filePath("b.xml"), Rep("U2", "<Content>two</Content>"));
  // c.txt and sub/d.xml are not loaded, because only .xml files directly in the folder count.
  Write(dir.filePath("c.txt"), Rep("U3", ""));
  QDir(dir.path()).mkdir("sub");
  Write(dir.filePath("sub/d.xml"), Rep("U4", ""));
  TXMLReportsDB db;
  std::vector<std::pair<int, int>> calls;
  TKXFeedback feedback([&calls](int32_t ACur, int32_t AMax) { calls.emplace_back(ACur, AMax); });
  db.Load(dir.path(), &feedback);
  ASSERT_EQ(db.Count(), 2);
  // One progress call per file, as (index, file count).
  EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{0, 2}, {1, 2}}));
  // Loading sets no current report.
  EXPECT_EQ(db.CurrentReport(), -1);
  // Indices follow the load order, a.xml before b.xml, and uuid lookups compare with case.
  EXPECT_EQ(db.IdByUUID("U2"), 1);
  EXPECT_EQ(db.ReportByUUID("U1")->Report, "one");
  EXPECT_EQ(db.ReportByUUID("u1"), nullptr);
  // Out-of-range indices give nullptr.
  EXPECT_EQ(db.GetRep(2), nullptr);
  EXPECT_EQ(db.GetRep(-1), nullptr);

  // From -1, IncCurrent moves to the first report.
  db.IncCurrent();
  EXPECT_EQ(db.CurrentReport(), 0);
  // -1 is refused, so the index stays 0.
  db.SetCurrentReport(-1);
  EXPECT_EQ(db.CurrentReport(), 0);
  // DecCurrent stops at 0, and IncCurrent stops at the last index, 1.
  db.DecCurrent();
  EXPECT_EQ(db.CurrentReport(), 0);
  db.IncCurrent();
  db.IncCurrent();
  EXPECT_EQ(db.CurrentReport(), 1);

  // A folder that doesn't exist throws nothing and keeps the loaded reports.
  db.Load(dir.filePath("missing"));
  EXPECT_EQ(db.Count(), 2);
}

TEST(KXXMLReports, EmptyFolder)
{
  QTemporaryDir dir;
  TXMLReportsDB db;
  int calls = 0;
  TKXFeedback feedback([&calls](int32_t, int32_t) { ++calls; });
  db.Load(dir.path(), &feedback);
  EXPECT_EQ(db.Count(), 0);
  EXPECT_EQ(db.CurrentReport(), -1);
  // With no files there are no progress calls, and IncCurrent can't move with nothing loaded.
  EXPECT_EQ(calls, 0);
  db.IncCurrent();
  EXPECT_EQ(db.CurrentReport(), -1);
}

TEST(KXXMLReports, FailedLoadKeepsWhatWasLoaded)
{
  struct {
    const char *Name;
    QByteArray Second;
    const char *Message;
    bool Cancel = false; // at the first file's progress
  } const cases[] = {
      {"duplicate uuid", Rep("U1", ""), "Duplicates not allowed"},
      {"missing uuid", "<case language=\"en\"/>", "no uuid attribute"},
      {"missing language", "<case uuid=\"U9\"/>", "no language attribute"},
      {"canceled", Rep("U2", ""), "Stopped after 1 report", true},
  };
  // Each case loads one good report G and makes it current, then loads a folder whose first file
  // is fine and whose second fails.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    QTemporaryDir good;
    Write(good.filePath("g.xml"), Rep("G", ""));
    TXMLReportsDB db;
    db.Load(good.path());
    db.SetCurrentReport(0);
    QTemporaryDir bad;
    Write(bad.filePath("a.xml"), Rep("U1", ""));
    Write(bad.filePath("b.xml"), c.Second);
    TKXFeedback feedback;
    // Cancel is called from inside the progress callback, on its first call.
    feedback.SetProgressProc([&](int32_t, int32_t) {
      if (c.Cancel)
        feedback.Cancel();
    });
    try {
      db.Load(bad.path(), &feedback);
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error &e) {
      EXPECT_NE(std::string(e.what()).find(c.Message), std::string::npos) << e.what();
    }
    // Even the valid a.xml of the failed load is dropped: G is all that's left, and it is still
    // current.
    ASSERT_EQ(db.Count(), 1);
    EXPECT_EQ(db.GetRep(0)->uuid, "G");
    EXPECT_EQ(db.CurrentReport(), 0);
  }
}

TEST(KXXMLReports, NotWellFormedFilesAreRefused)
{
  // Each entity level repeats the one before ten times, so one &f; would expand to a million
  // characters and the Content to ten million. The file must be refused as not well-formed.
  const QByteArray laughs = "<!DOCTYPE case [<!ENTITY a \"aaaaaaaaaa\">"
                            "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
                            "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\"><!ENTITY e \"&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;\">"
                            "<!ENTITY f \"&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;\">]>";
  const struct {
    const char *Name;
    QByteArray Xml;
  } cases[] = {
      {"unclosed element", "<case uuid=\"u\" language=\"en\"><Content>x</case>"},
      {"not XML at all", "not xml at all"},
      {"empty", ""},
      {"entity bomb", laughs + Rep("u", "<Content>&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;</Content>")},
      {"U+FFFE", Rep("u", "<Content>a\xEF\xBF\xBE" "b</Content>")},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    QTemporaryDir dir;
    // a.xml is valid, so the error must name b.xml.
    Write(dir.filePath("a.xml"), Rep("A", ""));
    Write(dir.filePath("b.xml"), c.Xml);
    TXMLReportsDB db;
    try {
      db.Load(dir.path());
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error &e) {
      const std::string message = e.what();
      EXPECT_NE(message.find(dir.filePath("b.xml").toStdString()), std::string::npos) << message;
      EXPECT_NE(message.find("not well-formed XML"), std::string::npos) << message;
    }
    // Nothing from the failed load is kept, not even a.xml.
    EXPECT_EQ(db.Count(), 0);
  }
}

TEST(KXXMLReports, NestedPersonsStayWithinTheFileSize)
{
  // Each person holds all the text inside it: joined, they would grow with the square of the depth.
  QByteArray body;
  // Fully joined, the persons would hold 1 + 2 + ... + 3000 = 4,501,500 letters, against a file of
  // about 96,000 bytes.
  constexpr int Depth = 3000;
  for (int i = 0; i < Depth; ++i)
    body += "<Object type=\"person\">p";
  for (int i = 0; i < Depth; ++i)
    body += "</Object>";
  const QByteArray xml = Rep("u", body);
  QTemporaryDir dir;
  Write(dir.filePath("a.xml"), xml);
  const std::unique_ptr<TReport> rep = TXMLReportsDB::ParseRepFile(dir.filePath("a.xml"));
  // Innermost persons come first, each holding the text inside it.
  EXPECT_TRUE(rep->persons.startsWith("p|pp|ppp|"));
  // The persons text is kept no longer than the file itself.
  EXPECT_LE(rep->persons.size(), xml.size());
}

TEST(KXXMLReports, UuidOfFile)
{
  QTemporaryDir dir;
  Write(dir.filePath("a.xml"), Rep("U7", ""));
  Write(dir.filePath("b.xml"), "<broken");
  // A readable report gives its uuid, broken XML gives an empty string, and a missing file gives
  // its own path.
  EXPECT_EQ(TXMLReportsDB::ParseRepFileForUUID(dir.filePath("a.xml")), "U7");
  EXPECT_EQ(TXMLReportsDB::ParseRepFileForUUID(dir.filePath("b.xml")), "");
  EXPECT_EQ(TXMLReportsDB::ParseRepFileForUUID(dir.filePath("none.xml")), dir.filePath("none.xml"));
}

TEST(KXXMLReports, ExternalEntitiesAreNotRead)
{
  QTemporaryDir dir;
  Write(dir.filePath("secret.txt"), "SECRET");
  // The DOCTYPE declares an external entity pointing at a file in the same folder, and that entity
  // is used as the report's Content.
  Write(dir.filePath("a.xml"), "<!DOCTYPE case [<!ENTITY x SYSTEM \"file://" +
                                   dir.filePath("secret.txt").toUtf8() +
                                   "\">]><case uuid=\"u\" language=\"en\"><Content>&x;</Content></case>");
  const std::unique_ptr<TReport> rep = TXMLReportsDB::ParseRepFile(dir.filePath("a.xml"));
  // The file's text must not show up in the Report.
  EXPECT_EQ(rep->Report.indexOf("SECRET"), -1);
}
