/*
 * Tests the utility layer over Qt and POSIX: PosFrom's character search, the per-user data folder
 * and its settings file, special folders, and starting programs with or without waiting.
 * KXUtilsInitialize creates the folder and loads the settings, which stay in memory until
 * KXUtilsFinalize writes them, so each test pairs the two calls. Expectations depend on the HOME
 * and XDG_DATA_HOME variables of the test environment. Helpers write runnable shell scripts, poll
 * for the files that started programs write, and set an environment variable for one scope.
 */
#include "core/KXUtils.h"

#include "common/FileSizeLimit.h"

#include "platform/IniFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>

// Readable QString values in failure messages.
void PrintTo(const QString &AText, std::ostream *AStream)
{
  *AStream << '"' << AText.toStdString() << '"';
}

namespace {

QString ReadAll(const QString &AFileName)
{
  QFile file(AFileName);
  // Output is trimmed so a shell's trailing newline does not matter; "<missing>" marks a file that
  // cannot be opened.
  return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).trimmed() : QString("<missing>");
}

// A shell script that can be run directly.
QString MakeScript(const QString &AFileName, const QByteArray &ABody)
{
  QFile file(AFileName);
  if (!file.open(QIODevice::WriteOnly))
    return {};
  file.write("#!/bin/sh\n" + ABody + "\n");
  file.close();
  // Adds the owner execute bit so the script can be started directly.
  file.setPermissions(file.permissions() | QFile::ExeOwner);
  return AFileName;
}

// The text a started program writes into AFileName, once it is there (at most a few seconds).
QString WaitForText(const QString &AFileName)
{
  QString text = ReadAll(AFileName);
  // Polls every 5 ms, at most 1000 times (about 5 seconds), until the file exists and has text.
  for (int i = 0; i < 1000 && (text.isEmpty() || text == "<missing>"); ++i) {
    QThread::msleep(5);
    text = ReadAll(AFileName);
  }
  return text;
}

QString Canonical(const QString &APath)
{
  // Canonical paths resolve links, so a folder reached through a symlink still compares equal.
  return QFileInfo(APath).canonicalFilePath();
}

bool ProcessExists(int64_t APid)
{
  // A process is taken to exist while its /proc entry does.
  return QFileInfo::exists(QString("/proc/%1").arg(APid));
}

// Sets an environment variable for one scope.
class TEnvScope {
public:
  // Keeps the previous value so the destructor can put it back.
  TEnvScope(const char *AName, const QByteArray &AValue) : FName(AName), FOld(qgetenv(AName))
  {
    qputenv(AName, AValue);
  }
  ~TEnvScope() { qputenv(FName, FOld); }

private:
  const char *FName;
  QByteArray FOld;
};

} // namespace

TEST(KXUtils, PosFrom)
{
  struct TRow {
    char Ch;
    const char *S;
    int Start;
    int Expected;
  };
  // Positions and Start are 1-based and 0 means not found: ';' in "a;b;c" from 3 is at 4, and from
  // 5 nothing. A start of 0 searches from the first character.
  const TRow rows[] = {
      {';', "a;b;c", 1, 2}, {';', "a;b;c", 2, 2}, {';', "a;b;c", 3, 4}, {';', "a;b;c", 5, 0},
      {';', "a;b;c", 6, 0}, {';', "", 1, 0},      {';', "abc", 1, 0},   {'a', "a", 1, 1},
      {'a', "a", 2, 0},     {';', ";x", 0, 1},
  };
  for (const TRow &row : rows) {
    SCOPED_TRACE(QString("'%1' in \"%2\" from %3").arg(row.Ch).arg(row.S).arg(row.Start).toStdString());
    EXPECT_EQ(PosFrom(QChar(row.Ch), QString(row.S), row.Start), row.Expected);
  }
}

TEST(KXUtils, ClientFolderAndQuandelIni)
{
  const QString folder = qEnvironmentVariable("XDG_DATA_HOME") + "/QuandelClient/";
  EXPECT_EQ(AppDataFolder(), folder);
  // Removing the folder makes the test start with no settings file.
  QDir(folder).removeRecursively();

  EXPECT_TRUE(KXUtilsInitialize());
  EXPECT_TRUE(QFileInfo(folder).isDir());
  EXPECT_TRUE(AppSettings().Sections().isEmpty()) << "no Quandel.ini: empty settings";
  EXPECT_EQ(AppSettings().FileName(), folder + "Quandel.ini");
  AppSettings().WriteInteger("DwsIdeForm", "x", 40);
  // The write stays in memory; the file appears only at finalize.
  EXPECT_FALSE(QFile::exists(folder + "Quandel.ini")) << "written only at the end";
  KXUtilsFinalize();
  EXPECT_EQ(ReadAll(folder + "Quandel.ini"), "[DwsIdeForm]\nx=40");

  KXUtilsInitialize();
  // Reading key "X" finds the value written under "x", so key lookup ignores case.
  EXPECT_EQ(AppSettings().ReadInteger("DwsIdeForm", "X", 0), 40);
  KXUtilsFinalize();
}

TEST(KXUtils, QuandelIniNotWrittenAtTheEndIsToldOnceAtTheNextStart)
{
  const QString folder = AppDataFolder();
  QDir(folder).removeRecursively();
  EXPECT_TRUE(KXUtilsInitialize());
  // A 5000-character value makes the settings file exceed the 1000-byte limit below.
  AppSettings().WriteString("Toolbar", "State", QString(5000, 'x'));
  {
    TFileSizeLimit limit(1000);
    KXUtilsFinalize();
  }
  EXPECT_FALSE(QFile::exists(folder + "Quandel.ini"));
  // The failed write at finalize is kept as a message and handed out by the next call.
  EXPECT_EQ(TakeSettingsNotSaved(),
            QStringList{QString("Cannot write file \"%1Quandel.ini\". File too large").arg(folder)});
  EXPECT_EQ(TakeSettingsNotSaved(), QStringList()) << "told once";
  // Hidden files are listed too, so no temporary file was left behind.
  EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList());
}

TEST(KXUtils, ClientFolderThatCannotBeMade)
{
  QTemporaryDir dir;
  // A regular file where the data folder would go makes the folder impossible to create.
  QFile blocker(dir.filePath("file"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  {
    TEnvScope data("XDG_DATA_HOME", dir.filePath("file").toLocal8Bit());
    EXPECT_FALSE(KXUtilsInitialize());
    AppSettings().WriteString("A", "b", "c");
    EXPECT_EQ(AppSettings().ReadString("A", "b", ""), "c") << "settings still work in memory";
    KXUtilsFinalize();
    // Finalize must not create anything under the blocking file.
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("file/QuandelClient")));
  }
  EXPECT_TRUE(KXUtilsInitialize()) << "the normal folder again";
  KXUtilsFinalize();
}

TEST(KXUtils, MyDocumentsFolder)
{
  EXPECT_EQ(GetMyDocumentsFolder(), qEnvironmentVariable("HOME") + "/Documents");
  EXPECT_EQ(GetSpecialFolder(CSIDL_PERSONAL), GetMyDocumentsFolder());
  EXPECT_EQ(GetSpecialFolder(CSIDL_LOCAL_APPDATA), qEnvironmentVariable("XDG_DATA_HOME"));
  // An unknown folder id gives an empty string.
  EXPECT_EQ(GetSpecialFolder(12345), "");
}

TEST(KXUtils, RunAndWait)
{
  QTemporaryDir dir;
  const QString out = dir.filePath("pwd.txt");
  struct TRow {
    const char *Name;
    QString ExeName;
    QString Params;
    bool Started;
    QString Folder; // where the program ran; empty: not checked
  };
  // A program given by path runs in its own folder; a bare name runs in the test program's folder.
  const TRow rows[] = {
      {"true", "/bin/true", "", true, ""},
      {"folder of the program", "/bin/sh", QString("-c \"pwd > %1\"").arg(out), true, Canonical("/bin")},
      {"bare name: own folder", "sh", QString("-c \"pwd > %1\"").arg(out), true,
       Canonical(QCoreApplication::applicationDirPath())},
      {"missing program", "/no/such/program", "", false, ""},
  };
  for (const TRow &row : rows) {
    SCOPED_TRACE(row.Name);
    QFile::remove(out);
    EXPECT_EQ(RunAndWait(row.ExeName, row.Params, 1), row.Started);
    if (!row.Folder.isEmpty()) {
      EXPECT_EQ(ReadAll(out), row.Folder);
    }
  }
}

TEST(KXUtils, StartProcess)
{
  QTemporaryDir dir;
  const QString out = dir.filePath("pwd.txt");
  const QString script = MakeScript(dir.filePath("where.sh"), QString("pwd > \"%1\"").arg(out).toUtf8());
  QFile plain(dir.filePath("plain.txt"));
  ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
  plain.close();

  struct TRow {
    const char *Name;
    QString FileName;
    QString CommandLine;
    bool Started;
    int ErrorCode; // after starting with 12345
    QString Folder;
  };
  const TRow rows[] = {
      {"true", "/bin/true", "", true, 12345, ""},
      {"empty command line: program's folder", script, "", true, 12345, Canonical(dir.path())},
      {"command line through the shell", "/no/such/program", "CMD pwd > \"" + out + "\"", true, 12345,
       Canonical(QDir::currentPath())},
      {"cmd's /c dropped, lower case", "", "cmd /c cd . && pwd > '" + out + "'", true, 12345,
       Canonical(QDir::currentPath())},
      {"missing program", "/no/such/program", "", false, ENOENT, ""},
      {"not executable", plain.fileName(), "", false, EACCES, ""},
  };
  for (const TRow &row : rows) {
    SCOPED_TRACE(row.Name);
    QFile::remove(out);
    int64_t pid = -1;
    int code = 12345;
    // Rows check the folder a started program runs in: an empty command line uses the program's
    // own folder, and a command line through the shell uses the current folder. They also check
    // the error code, left unchanged on success and set to ENOENT or EACCES on failure, and that a
    // pid is set only when the program starts.
    EXPECT_EQ(StartProcess(row.FileName, row.CommandLine, true, pid, code), row.Started);
    EXPECT_EQ(code, row.ErrorCode);
    EXPECT_EQ(pid > 0, row.Started);
    if (!row.Folder.isEmpty()) {
      EXPECT_EQ(WaitForText(out), row.Folder);
    }
  }
}

TEST(KXUtils, StartProcessAndWait)
{
  QTemporaryDir dir;
  const QString out = dir.filePath("done.txt");
  // No limit: returns only after the program has finished its work.
  EXPECT_TRUE(StartProcessAndWait("/bin/sh", QString("-c \"sleep 0.2; echo done > %1\"").arg(out), true, 0));
  EXPECT_EQ(ReadAll(out), "done");
  // A negative wait also returns true.
  EXPECT_TRUE(StartProcessAndWait("/bin/true", "", false, -5));

  // A time limit that runs out still reports success and leaves the program running.
  int64_t pid = 0;
  // The 50 ms limit runs out long before the 30-second sleep ends; the pid lets the test check and
  // then kill it.
  EXPECT_TRUE(StartProcessAndWait("/bin/sleep", "30", true, 50, &pid));
  ASSERT_GT(pid, 0);
  EXPECT_TRUE(ProcessExists(pid));
  ::kill(pid_t(pid), SIGKILL);

  // A program that cannot start makes the call return false.
  EXPECT_FALSE(StartProcessAndWait("/no/such/program", "", true, 0));

  // A process is known by its id and start time: the same id with another start is not waited for.
  const int64_t self = QCoreApplication::applicationPid();
  const uint64_t started = ProcessStartTicks(self);
  ASSERT_GT(started, 0u);
  EXPECT_TRUE(ProcessAlive(self, started));
  // The same pid with a different start time counts as not alive, so a reused pid is not mistaken
  // for the process.
  EXPECT_FALSE(ProcessAlive(self, started + 1));
}

TEST(KXUtils, WebApplicationLauncher)
{
  KXUtilsInitialize();
  // Erasing the section leaves no launcher configured, so the path is empty and both runs do
  // nothing.
  AppSettings().EraseSection("WebAppLauncher");
  EXPECT_EQ(GetSilverlightLauncherPath(), "");
  RunSilverlightApp("/nowhere/GraphEditor.xap"); // no launcher: nothing happens
  RunSilverlightAppAndWait("/nowhere/Rules_Editor.xap");

  QTemporaryDir dir;
  const QString log = dir.filePath("launches.txt");
  // The script appends its first three arguments to a file named after itself plus ".txt".
  const QString launcher = MakeScript(dir.filePath("launcher.sh"), "echo \"$1 $2 $3\" >> \"$0.txt\"");
  AppSettings().WriteString("WebAppLauncher", "Command", launcher + " --out-of-browser");
  EXPECT_EQ(GetSilverlightLauncherPath(), launcher + " --out-of-browser");
  // Two launches of the same package each append one line, with the configured option first.
  RunSilverlightAppAndWait("/apps/Rules Editor.xap");
  RunSilverlightAppAndWait("/apps/Rules Editor.xap");
  const QStringList lines = ReadAll(launcher + ".txt").split('\n');
  ASSERT_EQ(lines.size(), 2);
  EXPECT_TRUE(
      lines[0].startsWith("--out-of-browser /emulate:/apps/Rules Editor.xap /origin:http://127.0.0.1/xap"));
  // Each launch numbers its origin with the next counter value.
  const int first = lines[0].section("xap", -1).toInt();
  EXPECT_EQ(lines[1].section("xap", -1).toInt(), first + 1);
  // With counter 0 the arguments are the emulate option for the package and the origin numbered 0.
  EXPECT_EQ(SilverlightLaunchArguments("a.xap", 0),
            QStringList({"/emulate:a.xap", "/origin:http://127.0.0.1/xap0"}));
  AppSettings().EraseSection("WebAppLauncher");
  KXUtilsFinalize();
}
