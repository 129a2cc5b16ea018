/*
 * Tests THttpClient against a local THttpTestServer, which each test sets to answer normally or
 * with a fault: dropped, delayed, cut short, oversized or endless answers, error statuses and
 * redirects. A request either returns a THttpResponse, error statuses included, or throws an
 * EHttpError whose Kind names the failure and whose message starts with the address. Cancelling
 * through the wait window or a caller's TKXFeedback ends a request, and the client then takes
 * further requests. The last tests cover joining base and resource addresses and reading timeout
 * and size limits from a settings file.
 */
#include "common/HttpTestServer.h"
#include "common/TestHome.h"
#include "core/KXFeedback.h"
#include "platform/IniFile.h"
#include "services/KXHttp.h"

#include <QPushButton>
#include <QTimer>
#include <QtTest>

using TFault = THttpTestServer::TFault;

class TKXHttpTest : public QObject {
  Q_OBJECT

private:
  TTestHome FHome;
  // One server serves the whole run; init resets its fault so each test starts with normal
  // answers.
  std::unique_ptr<THttpTestServer> FServer;

  QUrl At(const QString &APath) const { return QUrl(FServer->BaseUrl() + APath); }

  // The kind of the error Get raised; -1 when it returned.
  static int ErrorKind(THttpClient &AClient, const QUrl &AUrl, QString *AMessage = nullptr)
  {
    // Only EHttpError is caught, so any other exception propagates out of the test instead of
    // being read as a kind.
    try {
      AClient.Get(AUrl);
    } catch (const EHttpError &e) {
      if (AMessage)
        *AMessage = e.Message();
      return e.Kind();
    }
    return -1;
  }

private slots:
  void initTestCase()
  {
    FServer = std::make_unique<THttpTestServer>();
    QVERIFY(FServer->Port() != 0);
  }

  void cleanupTestCase() { FServer.reset(); }

  void init() { FServer->SetFault(TFault::None); }

  void answerKeepsStatusHeadersAndMemberOrder()
  {
    THttpClient client;
    const THttpResponse response = client.Get(At("/rest/object"));
    QCOMPARE(response.StatusCode, 200);
    QVERIFY(response.IsSuccess());
    QVERIFY(response.HeaderLines().contains("X-Test-Server=baxel"));
    QVERIFY(response.JSON);
    // The dump keeps the members in the server's order, zeta, alpha, mid, rather than sorted, and
    // the non-ASCII text comes through as UTF-8.
    QCOMPARE(QString::fromStdString(response.JSON->dump()),
             QString::fromUtf8(R"({"zeta":1,"alpha":[1,2],"mid":{"text":"été"}})"));
    // The Accept header the server recorded for the last request must be HttpAcceptHeader.
    QCOMPARE(FServer->Requests().back().Accept, QByteArray(HttpAcceptHeader));

    const THttpResponse text = client.Get(At("/rest/text"));
    QVERIFY(!text.JSON);
    QCOMPARE(text.Content(), QString("plain words, not JSON"));
  }

  void errorStatusIsAnAnswer()
  {
    FServer->SetFault(TFault::ErrorStatus, 1);
    THttpClient client;
    // A 500 status comes back as a response, not as an EHttpError.
    const THttpResponse response = client.Get(At("/rest/object"));
    QCOMPARE(response.StatusCode, 500);
    QCOMPARE(response.StatusText, QString("Internal Server Error"));
    QVERIFY(!response.IsSuccess());
  }

  void noAnswerRaisesItsKind_data()
  {
    QTest::addColumn<int>("fault");
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<int>("timeoutMs");
    // Only the slow row waits for its timeout; the others get one a loaded machine cannot reach.
    QTest::newRow("dropped") << int(TFault::Drop) << "/rest/object" << int(EHttpError::Transport) << ""
                             << 20000;
    QTest::newRow("slow") << int(TFault::Delay) << "/rest/object" << int(EHttpError::Timeout)
                          << "no answer within 1 s" << 1000;
    QTest::newRow("redirect to a file") << int(TFault::None) << "/rest/redirect-file"
                                        << int(EHttpError::Address) << "file:///etc/hostname" << 20000;
  }

  void noAnswerRaisesItsKind()
  {
    QFETCH(int, fault);
    QFETCH(QString, path);
    QFETCH(int, kind);
    QFETCH(QString, reason);
    QFETCH(int, timeoutMs);
    FServer->SetFault(TFault(fault), -1, 5000);
    THttpClient client;
    // For the slow row, the 1000 ms timeout is shorter than the 5000 passed to the server, and the
    // message names "1 s".
    client.TimeoutMs = timeoutMs;
    // A 60-second wait window delay keeps the window from appearing during any of these requests.
    client.WaitWindowDelayMs = 60000;
    QString message;
    QCOMPARE(ErrorKind(client, At(path), &message), kind);
    // Every message starts with the requested address as displayed and ": ", followed by the
    // reason.
    QVERIFY2(message.startsWith(At(path).toDisplayString() + ": "), qPrintable(message));
    QVERIFY2(message.contains(reason), qPrintable(message));
    QVERIFY(!client.IsWaiting());
  }

  void answersPastTheLimitOrCutShortAreErrors_data()
  {
    QTest::addColumn<int>("fault");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("cut short") << int(TFault::Short) << int(EHttpError::Incomplete)
                               << "the connection closed after";
    QTest::newRow("announced past the limit") << int(TFault::Large) << int(EHttpError::TooLarge)
                                              << "larger than 1 MB";
    QTest::newRow("endless") << int(TFault::Endless) << int(EHttpError::TooLarge) << "larger than 1 MB";
  }

  void answersPastTheLimitOrCutShortAreErrors()
  {
    QFETCH(int, fault);
    QFETCH(int, kind);
    QFETCH(QString, reason);
    FServer->SetFault(TFault(fault));
    THttpClient client;
    client.TimeoutMs = 20000;
    client.WaitWindowDelayMs = 60000;
    // 1 << 20 is the 1 MB that the "larger than 1 MB" reason names; both the announced large
    // answer and the endless one go past it.
    client.MaxAnswerBytes = 1 << 20;
    QString message;
    QCOMPARE(ErrorKind(client, At("/rest/object"), &message), kind);
    QVERIFY2(message.contains(reason), qPrintable(message));
    FServer->SetFault(TFault::None);
    // After the failure the same client answers a normal request in full.
    QCOMPARE(client.Get(At("/rest/array")).Body, QByteArray("[3, 2, 1]"));
  }

  void answerAtTheLimitIsKept()
  {
    FServer->SetFault(TFault::Large, 1);
    THttpClient client;
    // With the limit set to exactly LargeAnswerBytes, an answer of that size is kept, so the limit
    // itself is allowed.
    client.MaxAnswerBytes = THttpTestServer::LargeAnswerBytes;
    QCOMPARE(client.Get(At("/rest/object")).Body.size(), THttpTestServer::LargeAnswerBytes);
    // Followed redirects add nothing of their own.
    QCOMPARE(client.Get(At("/rest/redirect")).Body, client.Get(At("/rest/object")).Body);
  }

  void cancelEndsAnEndlessAnswer()
  {
    FServer->SetFault(TFault::Endless, 1);
    THttpClient client;
    client.WaitWindowDelayMs = 50;
    // A limit of 1 << 40 bytes keeps the size check from ending the endless answer, so only the
    // Cancel click can.
    client.MaxAnswerBytes = qint64(1) << 40;
    // The wait window appears after 50 ms, and its Cancel button is clicked 100 ms later, while
    // the answer is still arriving.
    connect(&client, &THttpClient::WaitWindowShown, &client, [&client] {
      QTimer::singleShot(100, &client, [&client] {
        client.WaitWindow()->findChild<QPushButton *>("Cancel")->click();
      });
    });
    QCOMPARE(ErrorKind(client, At("/rest/object")), int(EHttpError::Cancelled));
  }

  void onlyWebAddressesAreJoined_data()
  {
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("resource");
    QTest::addColumn<QString>("joined");
    QTest::newRow("slashes") << "http://h:1/a/" << "/b" << "http://h:1/a/b";
    // The spaces around the base are trimmed, and an empty resource adds no slash.
    QTest::newRow("no resource") << " https://h " << "" << "https://h";
    QTest::newRow("file") << "file:///etc" << "passwd" << "";
    QTest::newRow("no host") << "http://" << "x" << "";
    QTest::newRow("empty") << "" << "" << "";
  }

  void onlyWebAddressesAreJoined()
  {
    QFETCH(QString, base);
    QFETCH(QString, resource);
    QFETCH(QString, joined);
    // A row with an empty expected address passes either with an empty result or with an Address
    // error. Any other row must join without throwing.
    try {
      QCOMPARE(HttpJoinUrl(base, resource).toString(), joined);
    } catch (const EHttpError &e) {
      QVERIFY2(joined.isEmpty(), qPrintable(e.Message()));
      QCOMPARE(e.Kind(), EHttpError::Address);
    }
  }

  void cancelInTheWaitWindowEndsTheRequest()
  {
    FServer->SetFault(TFault::Delay, 1, 60000);
    THttpClient client;
    client.WaitWindowDelayMs = 50;
    connect(&client, &THttpClient::WaitWindowShown, &client, [&client] {
      // The zero-delay timer clicks Cancel from the event loop after the WaitWindowShown handlers
      // return, not from inside the signal.
      QTimer::singleShot(0, &client, [&client] {
        client.WaitWindow()->findChild<QPushButton *>("Cancel")->click();
      });
    });
    QCOMPARE(ErrorKind(client, At("/rest/object")), int(EHttpError::Cancelled));
    QVERIFY(!client.IsWaiting());
    // The client takes the next request.
    QCOMPARE(client.Get(At("/rest/array")).StatusCode, 200);
  }

  // The caller's feedback ends the request whenever it is canceled, with no wait window.
  void aCanceledFeedbackEndsTheRequest_data()
  {
    QTest::addColumn<bool>("beforeGet");
    QTest::newRow("before the request") << true;
    QTest::newRow("while waiting") << false;
  }

  void aCanceledFeedbackEndsTheRequest()
  {
    QFETCH(bool, beforeGet);
    FServer->SetFault(TFault::Delay, 1, 60000);
    THttpClient client;
    // With the wait window 60 s away, only the feedback can end the delayed request, and no window
    // is ever created, as the last check shows.
    client.WaitWindowDelayMs = 60000;
    TKXFeedback feedback;
    if (beforeGet)
      feedback.Cancel();
    connect(&client, &THttpClient::RequestStarted, &client,
            [&] { QTimer::singleShot(10, &client, [&] { feedback.Cancel(); }); });
    try {
      client.Get(At("/rest/object"), &feedback);
      QFAIL("not cancelled");
    } catch (const EHttpError &e) {
      QCOMPARE(int(e.Kind()), int(EHttpError::Cancelled));
    }
    QVERIFY(!client.IsWaiting());
    QVERIFY(!client.WaitWindow());
  }

  void limitsComeFromTheSettings()
  {
    TIniFile settings(FHome.Path() + "/Settings.ini");
    // Without settings, or with no Timeout written, the timeout is HttpDefaultTimeoutSeconds in
    // milliseconds.
    QCOMPARE(HttpTimeoutMs(nullptr), HttpDefaultTimeoutSeconds * 1000);
    QCOMPARE(HttpTimeoutMs(&settings), HttpDefaultTimeoutSeconds * 1000);
    settings.WriteInteger(HttpSettingsSection, "Timeout", 0);
    // A Timeout of 0 is raised to 1 second, and 5 becomes 5000 ms.
    QCOMPARE(HttpTimeoutMs(&settings), 1000);
    settings.WriteInteger(HttpSettingsSection, "Timeout", 5);
    QCOMPARE(HttpTimeoutMs(&settings), 5000);
    // The answer limit defaults to 32 MB. A MaxAnswerMB of 0 is raised to 1 MB, and 4096 is kept
    // as 4096 MB, computed in qint64 so it does not overflow.
    QCOMPARE(HttpMaxAnswerBytes(nullptr), qint64(32) << 20);
    settings.WriteInteger(HttpSettingsSection, "MaxAnswerMB", 0);
    QCOMPARE(HttpMaxAnswerBytes(&settings), qint64(1) << 20);
    settings.WriteInteger(HttpSettingsSection, "MaxAnswerMB", 4096);
    QCOMPARE(HttpMaxAnswerBytes(&settings), qint64(4096) << 20);
  }
};

QTEST_MAIN(TKXHttpTest)
#include "tst_KXHttp.moc"
