#pragma once

#include <QPointer>
#include <QString>

class QDateTime;
class TFrmLogs;

// The time stamp that starts a log entry: "2016-03-04, 09:05:07.0042 " (milliseconds in four
// digits, a blank at the end).
QString FormatLogTimeStamp(const QDateTime &AWhen);

// Owner of the log window and the one object every part of the program logs to. The window is
// never lost: closing it only hides it, and a window destroyed by other means is made anew by the
// next entry, as long as there is a main window to hold it.
class TLogManager {
public:
  // Opens the log window as a child of the registered main window.
  TLogManager();
  // Frees the log window.
  ~TLogManager();
  TLogManager(const TLogManager &) = delete;
  TLogManager &operator=(const TLogManager &) = delete;

  // AddTimeStamp, then AddLogString(AStr).
  void AddEvent(const QString &AStr);
  // Starts a new entry holding the current time stamp.
  void AddTimeStamp();
  // Appends AStr to the last entry in the default text style.
  void AddLogString(const QString &AStr);
  // Appends an empty text to the last entry.
  void NewParagraph();
  // Brings the view up to date.
  void UpdateView();
  // The log window, recreated when it was destroyed; none without a main window.
  TFrmLogs *FrmLog();

private:
  QPointer<TFrmLogs> FFrmLog;
};

// Adds an event through the log manager of the services in use (owned by the main window; none
// before its first activation and after its destruction); does nothing without one.
void LogEvent(const QString &AStr);
