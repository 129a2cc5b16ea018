#pragma once

#include "core/KXProgress.h"

#include <QString>
#include <QStringList>

#include <cstdint>

class QProcess;
class TIniFile;

// Per-user client folder and "Quandel.ini". KXUtilsInitialize runs at the start of main, before
// any window exists; KXUtilsFinalize after every window is gone, so what windows write into
// AppSettings while they are destroyed reaches the file.

// Makes the client folder and reads "Quandel.ini"; false (said once on stderr) when the folder
// cannot be made, in which case the settings live in memory only.
bool KXUtilsInitialize();
// Writes "Quandel.ini" back (not when the folder could not be made) and frees AppSettings.
void KXUtilsFinalize();
// The same two steps under their old names.
void InitAppSettings();
void DoneAppSettings();

// The client folder "QuandelClient" under the local application-data folder, ending in '/'.
QString AppDataFolder();
// "Quandel.ini" in memory; made on first use when KXUtilsInitialize has not run.
TIniFile &AppSettings();
// Forgets every layout: "Quandel.ini" is deleted and its content in memory cleared. False, with
// AError set, when the file cannot be deleted.
bool ResetAppSettings(QString &AError);
// Says on stderr that AIni could not be written (its ErrorString) and leaves a note in the client
// folder, so that the next start can tell the user once.
void NoteSettingsNotSaved(const TIniFile &AIni);
// The notes the last session left, one message each, and removes them; empty when all was saved.
QStringList TakeSettingsNotSaved();
// True once ResetAppSettings ran in this session: windows then leave their layouts unsaved, so
// that the next start shows the defaults.
bool AppSettingsReset();

// Stopwatch in counter ticks (nanoseconds): PerfTimerInit stores the ticks per second in
// PerfFrequency; PerfTimerStop turns T into the ticks since PerfTimerStart less 3 ticks.
extern int64_t PerfFrequency;
void PerfTimerInit();
void PerfTimerStart(int64_t &T);
void PerfTimerStop(int64_t &T);

// 1-based position of the first Ch in S at or after Start (values below 1 count as 1);
// 0 when there is none or Start lies beyond the end of S.
int PosFrom(QChar Ch, const QString &S, int Start);

// Shell folders by their classic identifiers; an unknown one gives an empty text.
constexpr int CSIDL_PERSONAL = 5;
constexpr int CSIDL_DESKTOPDIRECTORY = 16;
constexpr int CSIDL_APPDATA = 26;
constexpr int CSIDL_LOCAL_APPDATA = 28;
QString GetSpecialFolder(int CSIDL);
// The user's documents folder without a trailing '/'; throws std::runtime_error
// "Could not find My Documents folder" when there is none. The folder is not created.
QString GetMyDocumentsFolder();

// Blocks until AProcess ends, processing pending events except user input meanwhile.
void WaitProcessPaintOnly(QProcess &AProcess);
// Runs ExeName with Params (split like a shell command line) in ExeName's folder, or in the
// program's own folder for a bare name, and waits with WaitProcessPaintOnly. False when it
// could not be started. ShowWindow is kept for callers; there is no console to show here.
bool RunAndWait(const QString &ExeName, const QString &Params, int ShowWindow);
// Starts a process without waiting; it runs on independently of this program. A CommandLine
// starting with "CMD " (any case) has the rest of the line run by "/bin/sh -c" (a "/c" after
// "CMD " is dropped) in the current folder;
// otherwise FileName is run with CommandLine's arguments in FileName's folder. On success
// ProcessId gets the process id and ErrorCode is left alone; on failure ProcessId is 0 and
// ErrorCode an errno value (ENOENT, EACCES, or EINVAL when nothing more precise is known).
bool StartProcess(const QString &FileName, const QString &CommandLine, bool Hidden, int64_t &ProcessId,
                  int &ErrorCode);
// The start time of a running process in clock ticks since boot; 0 when there is none (or a
// zombie). With the id it names one process: ids are reused, start times are not.
uint64_t ProcessStartTicks(int64_t AProcessId);
// True while the process AProcessId that started at AStartTicks runs.
bool ProcessAlive(int64_t AProcessId, uint64_t AStartTicks);
// StartProcess, then a plain wait (no events processed) of at most Timeout ms, without limit
// when Timeout < 1. True whenever the process started, also when the time ran out (the process
// keeps running); AProcessId, when given, receives its id.
bool StartProcessAndWait(const QString &FileName, const QString &CommandLine, bool Hidden, int Timeout,
                         int64_t *AProcessId = nullptr);

// Browser-less web applications: the launcher is the command configured under "Quandel.ini"
// [WebAppLauncher] Command (a program with optional arguments); empty when none is set.
QString GetSilverlightLauncherPath();
// Starts the launcher for XapPath and returns at once; without a launcher nothing happens.
// Every call numbers its origin with the next value of a counter starting at 0.
void RunSilverlightApp(const QString &XapPath);
// As RunSilverlightApp, then waits for the launcher with WaitProcessPaintOnly.
void RunSilverlightAppAndWait(const QString &XapPath);
// The arguments given to the launcher for XapPath and launch number ANumber.
QStringList SilverlightLaunchArguments(const QString &XapPath, int ANumber);
