/*
 * Keeps the program running when an exception escapes an event handler. notify runs each event
 * through the normal dispatch and catches whatever it throws, then passes a message to
 * ReportEscaped. ReportEscaped writes the message to the warning output and the log, and shows it
 * in an error box.
 */
#include "services/GuardedApplication.h"

#include "services/AppServices.h"
#include "services/KXLogs.h"
#include "services/KXUtilsUI.h"

#include <exception>
#include <new>

TGuardedApplication::TGuardedApplication(int &AArgc, char **AArgv) : QApplication(AArgc, AArgv)
{}

// bad_alloc is caught before std::exception because it derives from it; after any report the event
// counts as not handled and false is returned.
bool TGuardedApplication::notify(QObject *AReceiver, QEvent *AEvent)
{
  try {
    return QApplication::notify(AReceiver, AEvent);
  } catch (const std::bad_alloc &) {
    ReportEscaped(QStringLiteral("There is not enough memory for this operation."));
  } catch (const std::exception &e) {
    ReportEscaped(QString::fromUtf8(e.what()));
  } catch (...) {
    ReportEscaped(QStringLiteral("An unknown error occurred."));
  }
  return false;
}

void TGuardedApplication::ReportEscaped(const QString &AMessage)
{
  // The error box runs an event loop of its own; a failure inside it is logged only.
  static bool reporting = false;
  // Logging comes before the re-entry check, so a failure raised while the box is open still
  // leaves a warning and a log line.
  qWarning("%s", qPrintable(AMessage));
  // The log line is skipped when Services() has no log manager.
  if (TLogManager *log = Services().LogManager)
    log->AddEvent(QStringLiteral("Error: ") + AMessage);
  if (reporting)
    return;
  reporting = true;
  ShowErrorMsg(QStringLiteral("The operation failed and was stopped."), QStringLiteral("Error"), AMessage);
  reporting = false;
}
