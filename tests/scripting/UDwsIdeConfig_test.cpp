#include "scripting/ide/UDwsIdeConfig.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

static void PrintTo(const QString &AText, std::ostream *AStream)
{
  *AStream << '"' << AText.toStdString() << '"';
}

namespace {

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

TEST(ProjectConfig, RoundTrip)
{
  TProjectConfig config;
  config.EditorPages = {
      {"Project1", "Project1.dws"}, {"Größe", "sub/Größe.pas"}, {"Far", "../other/Far.inc"}};
  config.ActivePageIndex = 1;
  config.Breakpoints = {{MainModuleName, 3, true}, {"Größe", 12, false}, {"Far", 1, true}};
  config.Watches = {"x + 1", "a < b & c", ""};
  const QByteArray text = WriteProjectConfig(config);
  EXPECT_TRUE(text.contains("Größe")) << "UTF-8 text";
  TProjectConfig back;
  QString error;
  ASSERT_TRUE(ReadProjectConfig(text, back, error)) << error.toStdString();
  EXPECT_EQ(back, config);
}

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
  EXPECT_FALSE(LoadProjectConfigFile(name, config, error));
  EXPECT_EQ(error, "Project file does not exist (" + name + ")");

  config.Watches = {"i"};
  EXPECT_EQ(SaveProjectConfigFile(name, config), "");
  TProjectConfig back;
  EXPECT_TRUE(LoadProjectConfigFile(name, back, error)) << error.toStdString();
  EXPECT_EQ(back, config);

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
  EXPECT_EQ(ScriptsAbsolutePath(folder, "..\\x\\U.pas"), "/home/u/Documents/x/U.pas");
}

TEST(ProjectConfig, Names)
{
  EXPECT_EQ(BaseFileName("/s/sub/Unit1.pas"), "Unit1");
  EXPECT_EQ(BaseFileName("C:\\s\\P.x.dwsproj"), "P.x");
  EXPECT_EQ(ProjectSourceName("/s/Project1.dwsproj"), "/s/Project1.dws");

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
    const auto taken = [&](const QString &AName) { return c.Taken.contains(AName); };
    EXPECT_EQ(MakeUniqueFileName(c.Start, taken), QString(c.Want));
  }
}

} // namespace
