/*
 * Sends log entries to a single log window. TLogManager creates that window on demand through
 * FrmLog, and every append goes through FrmLog, so a destroyed window is rebuilt. LogEvent reaches
 * the manager registered in the services.
 */
#include "services/KXLogs.h"

#include "services/AppServices.h"
#include "services/FormLogs.h"

#include <QDateTime>
#include <QMdiSubWindow>

QString FormatLogTimeStamp(const QDateTime &AWhen)
{
  const QDate d = AWhen.date();
  const QTime t = AWhen.time();
  // %.04d pads with zeros to four digits, so 7 ms becomes 0007.
  return QString::asprintf("%.04d-%.02d-%.02d, %.02d:%.02d:%.02d.%.04d ", d.year(), d.month(), d.day(),
                           t.hour(), t.minute(), t.second(), t.msec());
}

TLogManager::TLogManager()
{
  FrmLog();
}

TLogManager::~TLogManager()
{
  if (TFrmLogs *log = FFrmLog.data()) {
    // A window inside an MDI sub-window is freed through that sub-window, so the frame goes too.
    if (QMdiSubWindow *sub = log->SubWindow())
      delete sub;
    else
      delete log;
  }
}

TFrmLogs *TLogManager::FrmLog()
{
  if (!FFrmLog)
    FFrmLog = TFrmLogs::CreateLogWindow();
  return FFrmLog.data();
}

void TLogManager::AddEvent(const QString &AStr)
{
  AddTimeStamp();
  AddLogString(AStr);
}

void TLogManager::AddTimeStamp()
{
  if (TFrmLogs *log = FrmLog())
    log->AppendTimeStamp(FormatLogTimeStamp(QDateTime::currentDateTime()));
}

void TLogManager::AddLogString(const QString &AStr)
{
  if (TFrmLogs *log = FrmLog())
    log->AppendText(AStr);
}

void TLogManager::NewParagraph()
{
  AddLogString(QString());
}

void TLogManager::UpdateView()
{
  if (TFrmLogs *log = FrmLog())
    log->UpdateRV();
}

void LogEvent(const QString &AStr)
{
  if (TLogManager *log = Services().LogManager)
    log->AddEvent(AStr);
}
