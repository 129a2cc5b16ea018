/*
 * Tests that project settings (editor pages, active page, breakpoints and watches) are written as
 * fixed XML and read back unchanged, and that a failed read reports an error while leaving the
 * target config untouched. File helpers wrap the reader and writer and refuse project files that
 * are not regular files or are too large, before reading them. Other tests check path helpers that
 * store page paths relative to the scripts folder and later resolve them, keeping any opened page
 * inside the project or scripts folder. The last test covers file-name helpers, including picking
 * a free numbered name.
 */
#include "scripting/ide/UDwsIdeConfig.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

// Lets gtest show a QString in failure messages as quoted text.
static void PrintTo(const QString &AText, std::ostream *AStream)
{
  *AStream << '"' << AText.toStdString() << '"';
}

namespace {

// With no pages the active index is written as -1, and the Breakpoints and Watches elements are
// still written as empty elements, so the whole output can be compared byte for byte.
TEST(ProjectConfig, EmptyProjectKeepsEveryElement)
{
  const QByteArray text = WriteProjectConfig({});
  EXPECT_EQ(text, QByteArray("<?xml version=\"1.0\"?>\n"
                             "<ProjectConfig>\n"
                             "  <EditorPages>\n"
                             "    <ActivePageIndex>-1</ActivePageIndex>\n"
                             "  </EditorPages>\n"
                             "  <Breakpoints/>\n"
                             "  <Watches/>\n"
                             "</ProjectConfig>\n"));
}

// The config mixes non-ASCII page names, a page outside the folder and the main module's
// breakpoint. Its watches hold XML special characters, an empty string and carriage returns, and
// each must come back exactly as written.
TEST(ProjectConfig, RoundTrip)
{
  TProjectConfig config;
  config.EditorPages = {
      {"Project1", "Project1.dws"}, {"Größe", "sub/Größe.pas"}, {"Far", "../other/Far.inc"}};
  config.ActivePageIndex = 1;
  config.Breakpoints = {{MainModuleName, 3, true}, {"Größe", 12, false}, {"Far", 1, true}};
  config.Watches = {"x + 1", "a < b & c", "", "carriage\rreturn\r\n"};
  const QByteArray text = WriteProjectConfig(config);
  // The written bytes hold the name itself in UTF-8, not an escaped form of it.
  EXPECT_TRUE(text.contains("Größe")) << "UTF-8 text";
  TProjectConfig back;
  QString error;
  ASSERT_TRUE(ReadProjectConfig(text, back, error)) << error.toStdString();
  EXPECT_EQ(back, config);
}

// Each case fails at a different stage: not XML, a truncated document, a wrong root, a non-numeric
// active index, a non-numeric line and an enabled flag that is neither true nor false.
TEST(ProjectConfig, ReadFailuresLeaveTheConfigAlone)
{
  const struct {
    const char *Name;
    const char *Text;
  } cases[] = {
      {"not xml", "garbage"},
      {"cut short", "<?xml version=\"1.0\"?><ProjectConfig><EditorPages>"},
      {"other root", "<Other/>"},
      {"active index",
       "<ProjectConfig><EditorPages><ActivePageIndex>x</ActivePageIndex></EditorPages></ProjectConfig>"},
      {"line", "<ProjectConfig><Breakpoints><Breakpoint><SourceName>A</SourceName><LineNum>2a</LineNum>"
               "<Enabled>true</Enabled></Breakpoint></Breakpoints></ProjectConfig>"},
      {"flag", "<ProjectConfig><Breakpoints><Breakpoint><SourceName>A</SourceName><LineNum>2</LineNum>"
               "<Enabled>maybe</Enabled></Breakpoint></Breakpoints></ProjectConfig>"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    TProjectConfig config;
    config.Watches = {"kept"};
    QString error;
    EXPECT_FALSE(ReadProjectConfig(c.Text, config, error));
    EXPECT_FALSE(error.isEmpty());
    // Even the cases that get past the root element leave the preset watch in place, so no failure
    // leaves a partly read config behind.
    EXPECT_EQ(config.Watches, std::vector<QString>{"kept"});
  }
}

TEST(ProjectConfig, Files)
{
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString name = dir.filePath("Project1.dwsproj");
  TProjectConfig config;
  QString error;
  // A missing file is reported with its full name in parentheses.
  EXPECT_FALSE(LoadProjectConfigFile(name, config, error));
  EXPECT_EQ(error, "Project file does not exist (" + name + ")");

  config.Watches = {"i"};
  // Saving returns an error text, which is empty on success.
  EXPECT_EQ(SaveProjectConfigFile(name, config), "");
  TProjectConfig back;
  EXPECT_TRUE(LoadProjectConfigFile(name, back, error)) << error.toStdString();
  EXPECT_EQ(back, config);

  // Saving into a folder that does not exist yields a non-empty message.
  EXPECT_NE(SaveProjectConfigFile(dir.filePath("missing/P.dwsproj"), config), "");

  // A file that is no XML names itself and the line.
  const QString other = dir.filePath("Other.dwsproj");
  QFile file(other);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("\nbegin end.\n");
  file.close();
  EXPECT_FALSE(LoadProjectConfigFile(other, back, error));
  EXPECT_EQ(error, "Cannot read project file \"" + other + "\": Start tag expected. (line 2)");
}

// Paths are stored with '/' and relative to the scripts folder, using ".." for files outside it.
// Resolving such a path gives back the absolute path, and backslash separators in stored paths are
// accepted as well.
TEST(ProjectConfig, PathsAreRelativeToTheScriptsFolder)
{
  const QString folder = "/home/u/Documents/QuandelScripts";
  const struct {
    const char *Path;
    const char *Stored;
  } writes[] = {
      {"/home/u/Documents/QuandelScripts/Project1.dws", "Project1.dws"},
      {"/home/u/Documents/QuandelScripts/sub/deep/U.pas", "sub/deep/U.pas"},
      {"/home/u/other/U.pas", "../../other/U.pas"},
  };
  for (const auto &c : writes) {
    SCOPED_TRACE(c.Path);
    EXPECT_EQ(ScriptsRelativePath(folder, c.Path), QString(c.Stored));
    EXPECT_EQ(ScriptsAbsolutePath(folder, c.Stored), QString(c.Path));
  }
  EXPECT_EQ(ScriptsAbsolutePath(folder, "sub\\deep\\U.pas"), folder + "/sub/deep/U.pas");
  // "..\\x" climbs one level from the scripts folder to Documents, giving
  // /home/u/Documents/x/U.pas.
  EXPECT_EQ(ScriptsAbsolutePath(folder, "..\\x\\U.pas"), "/home/u/Documents/x/U.pas");
}

// A project file names its pages: only regular files of a page's size inside the project's
// folder or the scripts folder are opened, whatever the name says and wherever a link points.
TEST(ProjectConfig, PagesStayInTheirFolders)
{
  QTemporaryDir dir;
  const QString scripts = dir.filePath("Scripts");
  const QString project = dir.filePath("Work");
  for (const char *folder : {"Scripts/sub", "Work", "Scripts2"})
    ASSERT_TRUE(QDir().mkpath(dir.filePath(folder)));
  const auto write = [&](const QString &AName, const QByteArray &AData) {
    QFile file(dir.filePath(AName));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(AData);
  };
  write("Scripts/sub/U.pas", "unit U;");
  write("Work/Main.dws", "begin end.");
  write("Scripts2/Stray.pas", "unit Stray;");
  write("secret.txt", "secret");
  {
    QFile big(dir.filePath("Scripts/Big.pas"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // One byte more than the page limit, so only the size check can refuse it.
    ASSERT_TRUE(big.resize(MaxProjectPageBytes + 1));
  }
  // A FIFO named like a page, so it has to be refused by its file type, not by its name.
  ASSERT_EQ(mkfifo(QFile::encodeName(dir.filePath("Scripts/Fifo.pas")).constData(), 0600), 0);
  // Links inside the scripts folder that point at a device and at a file outside both allowed
  // folders. Both are refused as lying outside, so the check follows the link.
  ASSERT_TRUE(QFile::link("/dev/zero", dir.filePath("Scripts/Zero.pas")));
  ASSERT_TRUE(QFile::link(dir.filePath("secret.txt"), dir.filePath("Scripts/Secret.pas")));
  // A link in the project folder pointing into the scripts folder is accepted, and the resolved
  // path is the link's own path.
  ASSERT_TRUE(QFile::link(dir.filePath("Scripts/sub/U.pas"), dir.filePath("Work/ULink.pas")));

  // Many ".." steps, so the stored path climbs up to the root before naming a system file.
  const QString deep = "../../../../../../../../../../../..";
  const struct {
    QString Stored;
    QString Opened; // relative to dir; empty when refused or missing
    const char *Error;
  } cases[] = {
      {"sub/U.pas", "Scripts/sub/U.pas", ""},
      {"sub\\U.pas", "Scripts/sub/U.pas", ""},
      {"../Work/Main.dws", "Work/Main.dws", ""},
      {"../Work/ULink.pas", "Work/ULink.pas", ""},
      {"Missing.pas", "", ""},
      {deep + "/etc/hostname", "", "lies outside"},
      {"../secret.txt", "", "lies outside"},
      {"Secret.pas", "", "lies outside"},
      {"../Scripts2/Stray.pas", "", "lies outside"},
      {deep + "/dev/zero", "", "lies outside"},
      {"Zero.pas", "", "lies outside"},
      {"Fifo.pas", "", "is not a regular file"},
      {"sub", "", "is not a regular file"},
      {"Big.pas", "", "is larger than 16 MB"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Stored.toStdString());
    // Starting from "old" shows that every call overwrites the error, clearing it on success and
    // also for a missing page, which resolves to an empty path without an error.
    QString error = "old";
    const QString path = ResolveProjectPage(scripts, project, c.Stored, error);
    EXPECT_EQ(path, c.Opened.isEmpty() ? QString() : dir.filePath(c.Opened));
    if (*c.Error)
      EXPECT_TRUE(error.startsWith("The page \"" + c.Stored + "\" " + c.Error)) << error.toStdString();
    else
      EXPECT_EQ(error, QString());
  }
}

// A project file that is not a regular file, or too large, is refused without being read.
TEST(ProjectConfig, ProjectFileIsBounded)
{
  QTemporaryDir dir;
  const QString fifo = dir.filePath("Fifo.dwsproj");
  ASSERT_EQ(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  const QString zero = dir.filePath("Zero.dwsproj");
  ASSERT_TRUE(QFile::link("/dev/zero", zero));
  const QString big = dir.filePath("Big.dwsproj");
  {
    QFile file(big);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_TRUE(file.resize(MaxProjectFileBytes + 1));
  }
  // The /dev/zero link is refused as not a regular file, so the type is checked on the link's
  // target. Every message has the form: Cannot read file "name". Reason.
  const struct {
    QString Name;
    const char *Reason;
  } cases[] = {{fifo, "It is not a regular file"}, {zero, "It is not a regular file"}, {big, "It is larger than 16 MB"}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name.toStdString());
    TProjectConfig config;
    QString error;
    EXPECT_FALSE(LoadProjectConfigFile(c.Name, config, error));
    EXPECT_EQ(error, "Cannot read file \"" + c.Name + "\". " + c.Reason);
  }
}

// BaseFileName drops the folder (either separator) and only the last extension. ProjectSourceName
// swaps the project extension for .dws.
TEST(ProjectConfig, Names)
{
  EXPECT_EQ(BaseFileName("/s/sub/Unit1.pas"), "Unit1");
  EXPECT_EQ(BaseFileName("C:\\s\\P.x.dwsproj"), "P.x");
  EXPECT_EQ(ProjectSourceName("/s/Project1.dwsproj"), "/s/Project1.dws");

  // MakeUniqueFileName returns a free name unchanged. Otherwise it replaces any trailing digits
  // with the lowest free number from 1: Unit1 and Unit2 taken gives Unit3, Lib42 gives Lib1, and
  // Main gives Main1.
  const struct {
    const char *Name;
    QSet<QString> Taken;
    const char *Start;
    const char *Want;
  } cases[] = {
      {"free", {}, "/s/Unit1.pas", "/s/Unit1.pas"},
      {"next number", {"/s/Unit1.pas", "/s/Unit2.pas"}, "/s/Unit1.pas", "/s/Unit3.pas"},
      {"digits replaced", {"/s/Lib42.inc"}, "/s/Lib42.inc", "/s/Lib1.inc"},
      {"no digits", {"/s/Main.pas"}, "/s/Main.pas", "/s/Main1.pas"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    // The predicate decides which names count as taken, so no files are needed.
    const auto taken = [&](const QString &AName) { return c.Taken.contains(AName); };
    EXPECT_EQ(MakeUniqueFileName(c.Start, taken), QString(c.Want));
  }
}

} // namespace
