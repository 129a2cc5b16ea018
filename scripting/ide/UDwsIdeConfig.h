#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <vector>

// The IDE's ".dwsproj" project file: open pages, active page, breakpoints and watches.

inline constexpr const char *MainModuleName = "*MainModule*";

struct TProjectPage {
  QString Name;     // base file name
  QString FileName; // relative to the scripts folder, "/" separated
  bool operator==(const TProjectPage &) const = default;
};

struct TProjectBreakpoint {
  QString SourceName; // "*MainModule*" or a unit's base file name
  int LineNum = 0;    // from 1
  bool Enabled = true;
  bool operator==(const TProjectBreakpoint &) const = default;
};

struct TProjectConfig {
  std::vector<TProjectPage> EditorPages;
  int ActivePageIndex = -1;
  std::vector<TProjectBreakpoint> Breakpoints;
  std::vector<QString> Watches;
  bool operator==(const TProjectConfig &) const = default;
};

// The file's text: UTF-8, version "1.0" declared without an encoding, one element per line.
QByteArray WriteProjectConfig(const TProjectConfig &AConfig);

// Parses AData into AConfig; false with AError set when the text is not a project file or a
// number or flag does not convert. AConfig is left alone on failure.
bool ReadProjectConfig(const QByteArray &AData, TProjectConfig &AConfig, QString &AError);

// Reads the project file; false with AError set ("Project file does not exist (%s)" when it is
// missing) and AConfig untouched on failure.
bool LoadProjectConfigFile(const QString &AFileName, TProjectConfig &AConfig, QString &AError);

// Writes the project file atomically; empty on success, otherwise the message.
QString SaveProjectConfigFile(const QString &AFileName, const TProjectConfig &AConfig);

// APath relative to the scripts folder with "/" separators; ".." steps for files outside it.
QString ScriptsRelativePath(const QString &AScriptsFolder, const QString &APath);

// The full path of a stored page name; "\" and "/" are both read as separators.
QString ScriptsAbsolutePath(const QString &AScriptsFolder, const QString &AStored);

// The largest project file and the largest page a project opens.
inline constexpr qint64 MaxProjectFileBytes = qint64(16) << 20;
inline constexpr qint64 MaxProjectPageBytes = qint64(16) << 20;

// The file of a stored page name when a project may open it: inside AProjectFolder or
// AScriptsFolder once links are resolved, a regular file of at most MaxProjectPageBytes.
// Otherwise empty, with AError saying why; a missing file gives an empty AError.
QString ResolveProjectPage(const QString &AScriptsFolder, const QString &AProjectFolder, const QString &AStored,
                           QString &AError);

// File name without folder and extension.
QString BaseFileName(const QString &AFileName);

// The project's main source: the project file's path with the extension ".dws".
QString ProjectSourceName(const QString &AProjectFile);

// AFileName, or the first of its numbered variants (trailing digits of the base name replaced
// by 1, 2, ...) for which ATaken is false.
QString MakeUniqueFileName(const QString &AFileName, const std::function<bool(const QString &)> &ATaken);
