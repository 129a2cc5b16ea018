/*
 * Tests two things in the logging service: the text form of a log time stamp, and that logging
 * with no log manager set up leaves none set up.
 */
#include "services/AppServices.h"
#include "common/TestHome.h"
#include "services/KXLogs.h"

#include <QDateTime>
#include <QtTest>

class TKXLogsTest : public QObject {
  Q_OBJECT

private slots:
  // Each row pairs a date-time with its expected stamp: 42 ms shows as ".0042", year 999 as
  // "0999", and every stamp ends in one space.
  void timeStamp_data()
  {
    QTest::addColumn<QDateTime>("when");
    QTest::addColumn<QString>("stamp");
    QTest::newRow("milliseconds in four digits")
        << QDateTime(QDate(2016, 3, 4), QTime(9, 5, 7, 42)) << "2016-03-04, 09:05:07.0042 ";
    QTest::newRow("midnight") << QDateTime(QDate(2026, 12, 31), QTime(0, 0, 0, 0))
                              << "2026-12-31, 00:00:00.0000 ";
    QTest::newRow("last millisecond")
        << QDateTime(QDate(999, 1, 1), QTime(23, 59, 59, 999)) << "0999-01-01, 23:59:59.0999 ";
  }

  void timeStamp()
  {
    QFETCH(QDateTime, when);
    QFETCH(QString, stamp);
    QCOMPARE(FormatLogTimeStamp(when), stamp);
  }

  void withoutManagerLoggingDoesNothing()
  {
    QVERIFY(!Services().LogManager);
    LogEvent("nobody listens"); // must neither crash nor make a window
    QVERIFY(!Services().LogManager);
  }

private:
  TTestHome FHome;
};

QTEST_MAIN(TKXLogsTest)
#include "tst_KXLogs.moc"
