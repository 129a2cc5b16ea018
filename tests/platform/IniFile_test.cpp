/*
 * Tests TIniFile in several areas: case-insensitive lookup that keeps the first spelling, text
 * kept line for line, odd values that round-trip through a file, numbers and booleans, and errors
 * on missing, unwritable or non-regular files. Other tests show that the file is read once, that
 * changes stay in memory until UpdateFile, and that UpdateFile merges them into the file as it is
 * at that moment. TTextIni fills an object from text so that parsing tests need no file.
 */
#include "platform/IniFile.h"

#include "common/FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>

namespace {

// An ini file read from text instead of a file.
struct TTextIni : TIniFile {
  // The base gets an empty file name and SetText then loads the content, so these tests check
  // parsing and Text() on text alone.
  explicit TTextIni(const QString &AText) : TIniFile(QString{}) { SetText(AText); }
};

void WriteFile(const QString &AFileName, const QByteArray &AContent)
{
  QFile file(AFileName);
  // In a void helper an ASSERT failure only returns from the helper; the calling test goes on.
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(AContent);
}

} // namespace

TEST(IniFile, ReadsWithoutRegardToCase)
{
  TTextIni ini("[Paths]\nScripts=/home/u/QuandelScripts\n");
  // Section and key are looked up in another case than they are stored in.
  EXPECT_EQ(ini.ReadString("PATHS", "scripts", "-"), "/home/u/QuandelScripts");
  ini.WriteString("paths", "SCRIPTS", "/x");
  // Writing with "paths"/"SCRIPTS" changes only the value; the stored names keep their first
  // spelling.
  EXPECT_EQ(ini.Text(), "[Paths]\nScripts=/x\n") << "the first spelling of names stays";
  EXPECT_TRUE(ini.ValueExists("pAtHs", "ScRiPtS"));
  EXPECT_FALSE(ini.ValueExists("Paths", "Plugins"));
}

TEST(IniFile, KeepsOrderCommentsAndBlankLines)
{
  const QString text = "; made by hand\n"
                       "[Zeta]\n"
                       "b=2\n"
                       "; about a\n"
                       "a=1\n"
                       "\n"
                       "[Alpha]\n"
                       "x=\n";
  TTextIni ini(text);
  EXPECT_EQ(ini.Text(), text);
  // Sections and keys come back in file order, not sorted.
  EXPECT_EQ(ini.Sections(), QStringList({"Zeta", "Alpha"}));
  EXPECT_EQ(ini.Keys("zeta"), QStringList({"b", "a"}));

  // A new key goes after the section's last key, before the blank line that ends it.
  ini.WriteString("Zeta", "c", "3");
  // A new section is added at the end of the text, after the last line of [Alpha].
  ini.WriteString("Beta", "k", "v");
  EXPECT_EQ(ini.Text(), "; made by hand\n[Zeta]\nb=2\n; about a\na=1\nc=3\n\n[Alpha]\nx=\n[Beta]\nk=v\n");
}

TEST(IniFile, OddValuesRoundTripThroughTheFile)
{
  struct TRow {
    const char *Key;
    QString Written;
    QString Read;
  };
  // Each row pairs a written value with what reading the file gives back. Surrounding blanks are
  // trimmed. Each CR and LF becomes a space, so "one\r\n[Injected]\nkey=two" reads back as "one
  // [Injected] key=two" and starts no section.
  const TRow rows[] = {
      {"equals", "a=b=c", "a=b=c"},
      {"semicolon", ";not a comment", ";not a comment"},
      {"brackets", "[Section]", "[Section]"},
      {"quotes", "\"quoted\" 'and' not", "\"quoted\" 'and' not"},
      {"backslashes", "C:\\Data\\DB\\", "C:\\Data\\DB\\"},
      {"unicode", QString::fromUtf8("Größe – 概念"), QString::fromUtf8("Größe – 概念")},
      {"empty", "", ""},
      {"blanks", "  padded  ", "padded"},
      {"percent", "%FORM_NAME%\\", "%FORM_NAME%\\"},
      {"line break", "one\r\n[Injected]\nkey=two", "one  [Injected] key=two"},
  };
  QTemporaryDir dir;
  const QString fileName = dir.filePath("odd.ini");
  {
    // The writing object is destroyed before the file is read back, so the check below sees only
    // what UpdateFile wrote.
    TIniFile ini(fileName);
    for (const TRow &row : rows)
      ini.WriteString("Odd", row.Key, row.Written);
    ASSERT_TRUE(ini.UpdateFile());
  }
  const TIniFile ini(fileName);
  // Only [Odd] exists: no value, not even the one with line breaks or brackets, created a section.
  EXPECT_EQ(ini.Sections(), QStringList({"Odd"}));
  for (const TRow &row : rows) {
    SCOPED_TRACE(row.Key);
    EXPECT_EQ(ini.ReadString("Odd", row.Key, "missing"), row.Read);
  }
}

TEST(IniFile, NumbersAndBooleans)
{
  struct TRow {
    const char *Value;
    int Integer; // with default -1
    bool Bool;   // with default true
  };
  // "$1F" gives 31 and "0x10" gives 16. Empty text, letters, "1.5" and "99999999999" (beyond a
  // 32-bit int) give the default -1. Among these rows only "0" reads as false.
  const TRow rows[] = {
      {"12", 12, true}, {"-7", -7, true},  {"0", 0, false},   {"$1F", 31, true},         {"0x10", 16, true},
      {"", -1, true},   {"abc", -1, true}, {"1.5", -1, true}, {"99999999999", -1, true},
  };
  for (const TRow &row : rows) {
    SCOPED_TRACE(row.Value);
    TTextIni ini(QString("[S]\nk=%1\n").arg(row.Value));
    EXPECT_EQ(ini.ReadInteger("S", "k", -1), row.Integer);
    EXPECT_EQ(ini.ReadBool("S", "k", true), row.Bool);
  }
  TTextIni ini("");
  ini.WriteBool("S", "on", true);
  ini.WriteBool("S", "off", false);
  ini.WriteInteger("S", "n", -42);
  // Booleans are written as 1 and 0.
  EXPECT_EQ(ini.Text(), "[S]\non=1\noff=0\nn=-42\n");
  EXPECT_EQ(ini.ReadInteger("S", "missing", 5), 5);
}

TEST(IniFile, ReadsOnceAndWritesOnlyWhenAsked)
{
  QTemporaryDir dir;
  const QString fileName = dir.filePath("Quandel.ini");
  // The content starts with a UTF-8 byte-order mark and uses CR LF line ends.
  WriteFile(fileName, "\xEF\xBB\xBF[Form]\r\nx=10\r\nw=300\r\n");
  TIniFile ini(fileName);
  EXPECT_EQ(ini.ReadInteger("Form", "x", 0), 10) << "a byte-order mark and CR LF line ends are read";

  // Changing the file after construction does not change what the object returns, because it was
  // read once.
  WriteFile(fileName, "[Form]\nx=99\n");
  EXPECT_EQ(ini.ReadInteger("Form", "x", 0), 10) << "the file is read once";

  ini.WriteInteger("Form", "h", 200);
  QFile file(fileName);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(file.readAll(), "[Form]\nx=99\n") << "writing acts on memory only";
  file.close();

  // UpdateFile puts h=200 into the file as it now is (x=99), not into the content read at start
  // (x=10).
  ASSERT_TRUE(ini.UpdateFile());
  EXPECT_EQ(TIniFile(fileName).Text(), "[Form]\nx=99\nh=200\n")
      << "the change goes into the file as it is now";
}

TEST(IniFile, MissingOrUnwritableFile)
{
  QTemporaryDir dir;
  // A missing file gives no sections, and reads return their defaults.
  TIniFile missing(dir.filePath("none.ini"));
  EXPECT_TRUE(missing.Sections().isEmpty());
  EXPECT_EQ(missing.ReadString("A", "b", "default"), "default");

  TIniFile nowhere(dir.filePath("no/such/folder/x.ini"));
  nowhere.WriteString("A", "b", "c");
  // The folder does not exist, so the update fails and ErrorString names the file.
  EXPECT_FALSE(nowhere.UpdateFile());
  EXPECT_TRUE(nowhere.ErrorString().startsWith("Cannot write file \"" + dir.filePath("no/such/folder/x.ini") +
                                               "\". "))
      << nowhere.ErrorString().toStdString();
}

TEST(IniFile, LinesBeforeTheFirstSectionKeepTheirKeys)
{
  // A key before the first section and a comment above it are kept in the text.
  const QString text = "; note\nVersion=2\n\n[A]\nx=1\n";
  TTextIni ini(text);
  EXPECT_EQ(ini.Text(), text);
}

TEST(IniFile, ManySectionsStayFoundAfterErasing)
{
  QString text;
  // With 100000 sections, the lookups after erasing S5 check that later sections such as S6 and S7
  // are still found.
  for (int i = 0; i < 100000; ++i)
    text += QStringLiteral("[S%1]\nk=%1\n").arg(i);
  TTextIni ini(text);
  EXPECT_EQ(ini.Sections().size(), 100000);
  EXPECT_EQ(ini.ReadString("s99999", "K", ""), "99999");
  ini.EraseSection("S5");
  ini.WriteString("s7", "k", "seven");
  EXPECT_FALSE(ini.SectionExists("S5"));
  EXPECT_EQ(ini.ReadString("S6", "k", ""), "6");
  EXPECT_EQ(ini.ReadString("S7", "k", ""), "seven");
  EXPECT_EQ(ini.Sections().size(), 99999);
}

TEST(IniFile, DeletesKeysAndSections)
{
  TTextIni ini("[A]\nx=1\ny=2\n[B]\nz=3\n[C]\n");
  // Section and key names match in any case, and deleting a key of a missing section changes
  // nothing.
  ini.DeleteKey("a", "X");
  ini.EraseSection("b");
  ini.DeleteKey("Missing", "x");
  EXPECT_EQ(ini.Text(), "[A]\ny=2\n[C]\n");
  EXPECT_FALSE(ini.SectionExists("B"));
  EXPECT_TRUE(ini.SectionExists("c"));
  // [C] has no keys but still exists.
  EXPECT_TRUE(ini.Keys("C").isEmpty());
}

TEST(IniFile, RepeatedSectionsAndKeysMerge)
{
  // [a] merges into [A]. x and X are the same key, and reads take the first of them.
  TTextIni ini("[A]\nx=1\nX=2\n[a]\ny=3\n");
  EXPECT_EQ(ini.Sections(), QStringList({"A"}));
  EXPECT_EQ(ini.ReadString("A", "x", ""), "1") << "the first of two equal keys counts";
  EXPECT_EQ(ini.ReadString("A", "y", ""), "3");
  ini.WriteString("A", "", "lost");
  EXPECT_EQ(ini.Keys("A"), QStringList({"x", "X", "y"})) << "an empty key is not written";
}

namespace {

QByteArray ReadFile(const QString &AFileName)
{
  QFile file(AFileName);
  // A file that cannot be opened reads as "-", so it is not mistaken for an empty file.
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("-");
}

} // namespace

TEST(IniFile, TwoCopiesKeepWhatEachChangedInEitherOrder)
{
  // Both exit orders must give the same file.
  for (const bool firstExitsFirst : {true, false}) {
    SCOPED_TRACE(firstExitsFirst ? "first exits first" : "second exits first");
    QTemporaryDir dir;
    const QString path = dir.filePath("Settings.ini");
    WriteFile(path, "[Paths]\nPathXMLDB=/old\nScripts=/s\n[Main]\nPlacement=p0\n[Gone]\na=1\n");
    TIniFile first(path), second(path);
    // The options of the first copy change a folder and drop a key.
    first.WriteString("Paths", "PathXMLDB", "/new");
    first.DeleteKey("Paths", "Scripts");
    // The second writes its placement, a new key and, unchanged, the folder it read at start.
    second.WriteString("Main", "Placement", "p1");
    // The second copy writes back the unchanged /old it read. Because its value did not change,
    // the /new written by the first copy wins in either order.
    second.WriteString("paths", "pathxmldb", "/old");
    second.WriteString("Paths", "Plugins", "/p");
    second.EraseSection("Gone");
    TIniFile &early = firstExitsFirst ? first : second;
    TIniFile &late = firstExitsFirst ? second : first;
    ASSERT_TRUE(early.UpdateFile()) << early.ErrorString().toStdString();
    ASSERT_TRUE(late.UpdateFile()) << late.ErrorString().toStdString();
    // The merged file keeps the first copy's change and deletion and the second copy's placement,
    // new key and erased section.
    EXPECT_EQ(ReadFile(path), "[Paths]\nPathXMLDB=/new\nPlugins=/p\n[Main]\nPlacement=p1\n");
    EXPECT_EQ(late.Text(), QString::fromUtf8(ReadFile(path))) << "memory holds the file as written";
  }
}

TEST(IniFile, ClearOrSetTextReplacesTheWholeFile)
{
  QTemporaryDir dir;
  const QString path = dir.filePath("Quandel.ini");
  WriteFile(path, "[Toolbar]\nState=old\n");
  // The other copy first adds [Other] to the file. reset then calls Clear, so its update replaces
  // the whole file and drops [Other].
  TIniFile reset(path), other(path);
  other.WriteString("Other", "k", "v");
  ASSERT_TRUE(other.UpdateFile());
  reset.Clear();
  reset.WriteString("Toolbar", "State", "new");
  ASSERT_TRUE(reset.UpdateFile());
  EXPECT_EQ(ReadFile(path), "[Toolbar]\nState=new\n");
  // SetText also replaces the whole file on the next update.
  reset.SetText("[A]\nb=c\n");
  ASSERT_TRUE(reset.UpdateFile());
  EXPECT_EQ(ReadFile(path), "[A]\nb=c\n");
}

TEST(IniFile, AFailedWriteKeepsTheFileAndTheChangesForTheNextOne)
{
  QTemporaryDir dir;
  const QString path = dir.filePath("Settings.ini");
  WriteFile(path, "[Paths]\nPathXMLDB=/old\n");
  TIniFile ini(path);
  // 5000 characters exceed the 1000-byte limit that is set only for the first update.
  ini.WriteString("Paths", "PathXMLDB", QString(5000, 'x'));
  {
    TFileSizeLimit limit(1000);
    EXPECT_FALSE(ini.UpdateFile());
  }
  EXPECT_EQ(ini.ErrorString(), QString("Cannot write file \"%1\". File too large").arg(path));
  EXPECT_EQ(ReadFile(path), "[Paths]\nPathXMLDB=/old\n");
  // Hidden files are listed too, so a leftover temporary file would show up here.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"Settings.ini"});
  // The file changes on disk between the two updates; the kept change is then merged into the new
  // content, [Main] included.
  WriteFile(path, "[Paths]\nPathXMLDB=/old\n[Main]\nPlacement=p\n");
  ASSERT_TRUE(ini.UpdateFile());
  EXPECT_EQ(ReadFile(path), "[Paths]\nPathXMLDB=" + QByteArray(5000, 'x') + "\n[Main]\nPlacement=p\n");
}

// What is not a regular file of a sane size is neither read nor waited for, and never written
// over: the content starts empty, the reason is kept, and UpdateFile leaves the file alone.
TEST(IniFile, RefusesWhatIsNotAPlainSettingsFile)
{
  QTemporaryDir dir;
  const QString path = dir.filePath("Quandel.ini");
  struct TCase {
    const char *Name;
    std::function<void()> Make;
    const char *Reason;
  };
  // Each case makes a path that must not be read: a FIFO, a link to an endless device, a folder,
  // and a sparse file one byte over MaxFileBytes.
  const TCase cases[] = {
      {"FIFO", [&] { ASSERT_EQ(mkfifo(QFile::encodeName(path).constData(), 0600), 0); }, "not a regular file"},
      {"link to /dev/zero", [&] { ASSERT_TRUE(QFile::link("/dev/zero", path)); }, "not a regular file"},
      {"folder", [&] { ASSERT_TRUE(QDir().mkpath(path)); }, "not a regular file"},
      {"too large",
       [&] {
         QFile file(path);
         ASSERT_TRUE(file.open(QIODevice::WriteOnly));
         file.write("[Paths]\nScripts=/s\n");
         ASSERT_TRUE(file.resize(TIniFile::MaxFileBytes + 1)); // sparse: costs no disk
       },
       "larger than 16 MB"},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Name);
    // Whatever the previous case made, file or folder, is removed first.
    QFile::remove(path);
    QDir(path).removeRecursively();
    c.Make();
    // The kind and size recorded here are compared after the failed update to show the path was
    // left as it was.
    const QFileInfo before(path);
    TIniFile ini(path);
    EXPECT_TRUE(ini.Sections().isEmpty());
    EXPECT_TRUE(ini.ReadError().startsWith("Cannot read file \"" + path + "\". ")) << ini.ReadError().toStdString();
    EXPECT_TRUE(ini.ReadError().contains(c.Reason)) << ini.ReadError().toStdString();
    ini.WriteString("Paths", "Scripts", "/mine");
    EXPECT_FALSE(ini.UpdateFile());
    const QFileInfo after(path);
    EXPECT_EQ(after.isSymLink(), before.isSymLink());
    EXPECT_EQ(after.isFile(), before.isFile());
    EXPECT_EQ(after.size(), before.size());
  }
  QFile::remove(path);
  QDir(path).removeRecursively();

  // A missing file is no error: it is made by the first update.
  TIniFile fresh(path);
  // A missing file gives no read error, unlike the cases above.
  EXPECT_TRUE(fresh.ReadError().isEmpty());
  fresh.WriteString("Paths", "Scripts", "/mine");
  EXPECT_TRUE(fresh.UpdateFile()) << fresh.ErrorString().toStdString();
  EXPECT_EQ(TIniFile(path).ReadString("Paths", "Scripts", ""), "/mine");
}
