#pragma once

#include <QApplication>

// The program's application object: an exception that escapes an event handler is shown to the
// user and logged, and the program goes on instead of ending.
class TGuardedApplication : public QApplication {
public:
  TGuardedApplication(int &AArgc, char **AArgv);

  bool notify(QObject *AReceiver, QEvent *AEvent) override;

  // Reports AMessage as an escaped failure: an error box and a log line.
  static void ReportEscaped(const QString &AMessage);
};
