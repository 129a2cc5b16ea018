/*
 * Keeps the per-user settings file in a lazily created TIniFile, with flags recording whether its
 * folder exists and whether a reset happened. Notes left beside the file report failed saves to
 * the next session. It also starts child processes and waits for them, telling detached ones apart
 * by process id plus the start time read from /proc. DoneAppSettings writes and frees what
 * InitAppSettings or AppSettings created; a later AppSettings call creates a fresh TIniFile. Small
 * timing, string and folder helpers complete it.
 */
#include "core/KXUtils.h"

#include "platform/IniFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <memory>
#include <stdexcept>

namespace {

// Null until InitAppSettings or AppSettings creates it; DoneAppSettings writes it when FolderMade
// is set and then resets it.
std::unique_ptr<TIniFile> Settings;
bool FolderMade = false;
bool FolderWarned = false;
bool LayoutsReset = false;
// Numbers launches for SilverlightLaunchArguments; PrepareLaunch advances it on every call, also
// when no launcher is configured.
int LaunchCounter = 0;

QString ClientFolder()
{
  return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
         QStringLiteral("/QuandelClient/");
}

QString ProgramFolder()
{
  // Without a QCoreApplication instance the current directory stands in for the program folder.
  return QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
}

// The errno value that best explains why AProgram could not be started in AFolder.
int StartErrorCode(const QString &AProgram, const QString &AFolder)
{
  // Checked in order: a missing working folder or program gives ENOENT, a folder or non-executable
  // file gives EACCES, anything else gives EINVAL.
  if (!AFolder.isEmpty() && !QFileInfo(AFolder).isDir())
    return ENOENT;
  const QString path =
      AProgram.contains(QLatin1Char('/')) ? AProgram : QStandardPaths::findExecutable(AProgram);
  const QFileInfo info(path);
  if (path.isEmpty() || !info.exists())
    return ENOENT;
  if (info.isDir() || !info.isExecutable())
    return EACCES;
  return EINVAL;
}

} // namespace

uint64_t ProcessStartTicks(int64_t AProcessId)
{
  QFile stat(QStringLiteral("/proc/%1/stat").arg(AProcessId));
  if (!stat.open(QIODevice::ReadOnly))
    return 0;
  const QByteArray text = stat.readAll();
  // Fields after the name, which may hold blanks: state is field 3, the start time field 22.
  const qsizetype close = text.lastIndexOf(')');
  // Skipping the last ')' and the blank after it makes fields[0] field 3. For "12 (a b) S 1 ..."
  // fields[0] is "S", and field 22 lands at index 19.
  const QList<QByteArray> fields = text.mid(close + 2).split(' ');
  // A missing ')', a short line or a zombie state gives 0, which ProcessAlive never treats as
  // running.
  if (close < 0 || fields.size() < 20 || fields[0] == "Z")
    return 0;
  return fields[19].toULongLong();
}

bool ProcessAlive(int64_t AProcessId, uint64_t AStartTicks)
{
  return AStartTicks != 0 && ProcessStartTicks(AProcessId) == AStartTicks;
}

int64_t PerfFrequency = 0;

bool KXUtilsInitialize()
{
  InitAppSettings();
  // Reports the folder result of the first initialization; later calls leave it unchanged.
  return FolderMade;
}

void KXUtilsFinalize()
{
  DoneAppSettings();
}

void InitAppSettings()
{
  if (Settings)
    return;
  const QString folder = ClientFolder();
  FolderMade = QDir().mkpath(folder);
  if (!FolderMade && !FolderWarned) {
    FolderWarned = true;
    std::fprintf(stderr, "Could not create the folder %s; settings will not be kept.\n",
                 qPrintable(QDir::toNativeSeparators(folder)));
  }
  Settings = std::make_unique<TIniFile>(folder + QStringLiteral("Quandel.ini"));
}

void DoneAppSettings()
{
  if (!Settings)
    return;
  // Without the folder nothing is written, so no note is left for a save that was never tried.
  if (FolderMade && !Settings->UpdateFile())
    NoteSettingsNotSaved(*Settings);
  Settings.reset();
  // A reset lasts one session only; after the next InitAppSettings, AppSettingsReset is false
  // again.
  LayoutsReset = false;
}

QString AppDataFolder()
{
  return ClientFolder();
}

TIniFile &AppSettings()
{
  if (!Settings)
    InitAppSettings();
  return *Settings;
}

bool ResetAppSettings(QString &AError)
{
  AppSettings().Clear();
  LayoutsReset = true;
  // Settings is non-null here because AppSettings created it if needed.
  QFile file(Settings->FileName());
  // A file that was never written counts as removed.
  if (!file.exists() || file.remove())
    return true;
  AError = file.errorString();
  return false;
}

// ".<name>.unsaved" beside the settings file holds the reason it could not be written. Its text
// may not fit on a full disk (unbuffered, so that a cut write shows in the count); the empty note
// still tells.
void NoteSettingsNotSaved(const TIniFile &AIni)
{
  std::fprintf(stderr, "%s\n", qPrintable(AIni.ErrorString()));
  const QFileInfo info(AIni.FileName());
  QFile note(info.dir().filePath(QLatin1Char('.') + info.fileName() + QStringLiteral(".unsaved")));
  if (note.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered)) {
    const QByteArray text = AIni.ErrorString().toUtf8();
    // A short write truncates the note to empty, which TakeSettingsNotSaved replaces with a
    // generic message naming the file.
    if (note.write(text) != text.size())
      note.resize(0);
  }
}

QStringList TakeSettingsNotSaved()
{
  QStringList result;
  const QDir folder(ClientFolder());
  const QStringList notes =
      folder.entryList({QStringLiteral(".*.unsaved")}, QDir::Files | QDir::Hidden, QDir::Name);
  for (const QString &name : notes) {
    QFile note(folder.filePath(name));
    QString text;
    // A note is a line; more was not written here.
    if (note.size() <= 4096 && note.open(QIODevice::ReadOnly))
      text = QString::fromUtf8(note.readAll()).trimmed();
    if (text.isEmpty())
      text = QStringLiteral("\"%1\" could not be written.")
                 .arg(QDir::toNativeSeparators(folder.filePath(name.mid(1, name.size() - 9))));
    result << text;
    // Removed whatever its content, so each message is reported once.
    note.remove();
  }
  return result;
}

bool AppSettingsReset()
{
  return LayoutsReset;
}

void PerfTimerInit()
{
  PerfFrequency = 1'000'000'000;
}

void PerfTimerStart(int64_t &T)
{
  T = std::chrono::duration_cast<std::chrono::nanoseconds>(
          std::chrono::steady_clock::now().time_since_epoch())
          .count();
}

void PerfTimerStop(int64_t &T)
{
  int64_t now = 0;
  PerfTimerStart(now);
  T = now - T - 3;
}

int PosFrom(QChar Ch, const QString &S, int Start)
{
  if (Start < 1)
    Start = 1;
  if (Start > S.size())
    return 0;
  // indexOf is 0-based and gives -1 when absent, so adding 1 maps both cases back. PosFrom('b',
  // "abcb", 3) searches from index 2 and returns 4.
  return int(S.indexOf(Ch, Start - 1)) + 1;
}

QString GetSpecialFolder(int CSIDL)
{
  switch (CSIDL) {
  case CSIDL_PERSONAL: return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  case CSIDL_DESKTOPDIRECTORY: return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
  case CSIDL_APPDATA: return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  case CSIDL_LOCAL_APPDATA: return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
  default: return {};
  }
}

QString GetMyDocumentsFolder()
{
  QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  // Trailing slashes are removed, but a lone "/" is kept; an empty location throws below.
  while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
    folder.chop(1);
  if (folder.isEmpty())
    throw std::runtime_error("Could not find My Documents folder");
  return folder;
}

void WaitProcessPaintOnly(QProcess &AProcess)
{
  while (AProcess.state() != QProcess::NotRunning) {
    // Waits in 20 ms slices so that non-input events are still handled between them.
    if (AProcess.waitForFinished(20))
      break;
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  }
}

bool RunAndWait(const QString &ExeName, const QString &Params, int ShowWindow)
{
  QProcess process;
  if (ExeName.contains(QLatin1Char('/'))) {
    const QFileInfo info(ExeName);
    process.setProgram(info.absoluteFilePath());
    process.setWorkingDirectory(info.absolutePath());
  } else {
    process.setProgram(ExeName);
    process.setWorkingDirectory(ProgramFolder());
  }
  process.setArguments(QProcess::splitCommand(Params));
  process.setProcessChannelMode(QProcess::ForwardedChannels);
  process.start();
  // -1 waits without a time limit for the start to succeed or fail.
  if (!process.waitForStarted(-1))
    return false;
  WaitProcessPaintOnly(process);
  return true;
}

bool StartProcess(const QString &FileName, const QString &CommandLine, bool Hidden, int64_t &ProcessId,
                  int &ErrorCode)
{
  QProcess process;
  // Only CommandLine is checked for the prefix; FileName is then not used.
  if (CommandLine.left(4).toUpper() == QLatin1String("CMD ")) {
    // The command interpreter here is the shell; cmd's "/c" (run and end) is what -c does.
    QString command = CommandLine.mid(4).trimmed();
    if (command.left(3).toUpper() == QLatin1String("/C "))
      command = command.mid(3);
    process.setProgram(QStringLiteral("/bin/sh"));
    process.setArguments({QStringLiteral("-c"), command});
    process.setWorkingDirectory(QDir::currentPath());
  } else {
    const QFileInfo info(FileName);
    process.setProgram(FileName.contains(QLatin1Char('/')) ? info.absoluteFilePath() : FileName);
    process.setArguments(QProcess::splitCommand(CommandLine));
    process.setWorkingDirectory(FileName.contains(QLatin1Char('/')) ? info.absolutePath()
                                                                    : QDir::currentPath());
  }
  qint64 pid = 0;
  // An empty program fails without a start attempt, and the error code is then derived from the
  // filesystem.
  if (process.program().isEmpty() || !process.startDetached(&pid)) {
    ProcessId = 0;
    ErrorCode = StartErrorCode(process.program(), process.workingDirectory());
    return false;
  }
  ProcessId = pid;
  return true;
}

bool StartProcessAndWait(const QString &FileName, const QString &CommandLine, bool Hidden, int Timeout,
                         int64_t *AProcessId)
{
  int64_t pid = 0;
  int code = 0;
  if (!StartProcess(FileName, CommandLine, Hidden, pid, code))
    return false;
  if (AProcessId)
    *AProcessId = pid;
  // A detached process is not our child and cannot be waited for; it is watched by its id and
  // start time, so that another process given the same id later is not waited for.
  const uint64_t started = ProcessStartTicks(pid);
  QElapsedTimer clock;
  clock.start();
  while (ProcessAlive(pid, started) && (Timeout < 1 || clock.elapsed() < Timeout))
    QThread::msleep(5);
  return true;
}

QString GetSilverlightLauncherPath()
{
  return AppSettings().ReadString(QStringLiteral("WebAppLauncher"), QStringLiteral("Command"), QString());
}

QStringList SilverlightLaunchArguments(const QString &XapPath, int ANumber)
{
  return {QStringLiteral("/emulate:") + XapPath,
          QStringLiteral("/origin:http://127.0.0.1/xap") + QString::number(ANumber)};
}

namespace {

// Sets up AProcess for the next launch; false when no launcher is configured.
bool PrepareLaunch(QProcess &AProcess, const QString &XapPath)
{
  // The counter advances before the launcher is checked.
  const QStringList arguments = SilverlightLaunchArguments(XapPath, LaunchCounter++);
  QStringList command = QProcess::splitCommand(GetSilverlightLauncherPath());
  if (command.isEmpty())
    return false;
  // The first word of the configured command is the program; its other words precede the launch
  // arguments.
  AProcess.setProgram(command.takeFirst());
  AProcess.setArguments(command + arguments);
  return true;
}

} // namespace

void RunSilverlightApp(const QString &XapPath)
{
  QProcess process;
  if (PrepareLaunch(process, XapPath))
    process.startDetached();
}

void RunSilverlightAppAndWait(const QString &XapPath)
{
  QProcess process;
  if (!PrepareLaunch(process, XapPath))
    return;
  process.start();
  // Returns without waiting when the launcher fails to start.
  if (process.waitForStarted(-1))
    WaitProcessPaintOnly(process);
}
