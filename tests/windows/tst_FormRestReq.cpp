/*
 * Tests the REST query window against a local THttpTestServer. The server and a settings file are
 * created once in initTestCase. Before each test, init clears the settings, removes any server
 * fault, builds a fresh fixture whose settings storage points at that file, and opens a new
 * window. AddParam answers the name prompt through the queued prompts and then fills the new row.
 * Exec fills Base URL and Command, triggers ActExec and returns what the server received, and
 * Messages keeps only the message prompts. The tests cover placeholder substitution, refused
 * addresses, how answers are shown, header logging, failures, cancelling and editing the parameter
 * rows.
 */
#include "common/HttpTestServer.h"
#include "WindowFixture_support.h"
#include "common/TestHome.h"
#include "platform/IniFile.h"
#include "platform/PropertyInspector.h"
#include "platform/QueuedPrompts.h"
#include "services/AppServices.h"
#include "services/KXHttp.h"
#include "windows/FormRestReq.h"

#include <QAction>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolBar>
#include <QtTest>
#include <Qsci/qsciscintilla.h>

#include <memory>

using TFault = THttpTestServer::TFault;

class TFormRestReqTest : public QObject {
  Q_OBJECT

private:
  TTestHome FHome;
  // One server for the whole run; init resets its fault before every test.
  std::unique_ptr<THttpTestServer> FServer;
  // Cleared in init and plugged into each fixture's services, so Network settings written by a
  // test reach the window.
  std::unique_ptr<TIniFile> FSettings;
  std::unique_ptr<TWindowFixture> FFixture;
  // Points into the fixture's prompts; cleanup sets it to null before the fixture is reset, so it
  // never outlives the fixture.
  TQueuedPrompts *FPrompts = nullptr;
  // cleanup destroys the window before the fixture it was built under.
  std::unique_ptr<TFrmMDIRESTQuery> FWindow;

  TFrmMDIRESTQuery &Window() { return *FWindow; }
  // The editor in which the response body is shown.
  QString Answer() { return Window().SynMemo1->text(); }

  void AddParam(const QString &AName, const QString &AValue)
  {
    // The answer is queued first because ActParamsAdd asks for the name. The new row is then the
    // last child of Parameters and gets its value directly, so AddParam("id", "7") leaves a row id
    // with text 7.
    FPrompts->Push(TQueuedPrompts::Text(AName));
    Window().Action("ActParamsAdd")->trigger();
    TInspectorItem *params = Window().InspItParams;
    params->Child(params->ChildCount() - 1)->SetText(AValue);
  }

  // Sends Command below ABase and returns the targets the server saw.
  QStringList Exec(const QString &ABase, const QString &ACommand)
  {
    // Clearing first makes Targets hold only this execution's requests, so an empty list means
    // nothing was sent.
    FServer->ClearRequests();
    Window().InspItemBaseURL->SetText(ABase);
    Window().InspItemCommand->SetText(ACommand);
    Window().Action("ActExec")->trigger();
    return FServer->Targets();
  }

  // The texts of the messages shown so far: instruction and content.
  QStringList Messages()
  {
    QStringList texts;
    for (const auto &asked : FPrompts->Asked())
      if (asked.Kind == TQueuedPrompts::TKind::Message)
        texts.append(asked.Instruction + " | " + asked.Content);
    return texts;
  }

private slots:
  void initTestCase()
  {
    FServer = std::make_unique<THttpTestServer>();
    // A port of 0 would mean the server is not listening.
    QVERIFY(FServer->Port() != 0);
    FSettings = std::make_unique<TIniFile>(FHome.Path() + "/Settings.ini");
  }

  void cleanupTestCase() { FServer.reset(); }

  void init()
  {
    FSettings->Clear();
    FServer->SetFault(TFault::None);
    FFixture = std::make_unique<TWindowFixture>();
    // The window is created only after the fixture's settings storage points at FSettings.
    FFixture->OwnServices().SettingsStorage = FSettings.get();
    FPrompts = &FFixture->Prompts();
    FWindow = std::make_unique<TFrmMDIRESTQuery>();
    FWindow->show();
    // Waits until the window is really on screen before a test runs.
    QVERIFY(QTest::qWaitForWindowExposed(FWindow.get()));
  }

  void cleanup()
  {
    // The window goes first, then the prompts pointer, then the fixture.
    FWindow.reset();
    FPrompts = nullptr;
    FFixture.reset();
  }

  void startsEmptyWithItsActions()
  {
    QCOMPARE(Window().windowTitle(), QString("REST Query"));
    QCOMPARE(Window().SideBarCategory(), 0);
    QCOMPARE(Window().InspectorRESTProps->TopLevel(0)->Caption(), QString("Base"));
    QCOMPARE(Window().InspItemBaseURL->Caption(), QString("Base URL"));
    QCOMPARE(Window().InspItemCommand->Caption(), QString("Command"));
    QCOMPARE(Window().InspItemBaseURL->Text(), QString());
    QCOMPARE(Window().InspItParams->Caption(), QString("Parameters"));
    QCOMPARE(Window().InspItParams->ChildCount(), 0);
    // Name, caption and hint of each action; an empty hint skips the tooltip check.
    const struct {
      const char *Name, *Caption, *Hint;
    } actions[] = {{"ActExec", "Exec query", ""},
                   {"ActParamsAdd", "Add param", "Add new parameter"},
                   {"ActParamsDel", "Del param", "Delete active parameter"},
                   {"ActParamsClear", "Clear", "Clear all params"}};
    for (const auto &expected : actions) {
      QAction *action = Window().Action(expected.Name);
      QVERIFY2(action, expected.Name);
      QCOMPARE(action->text(), QString(expected.Caption));
      if (*expected.Hint)
        QCOMPARE(action->toolTip(), QString(expected.Hint));
    }
    // Bar1 holds only Exec, and Bar2 holds the three parameter actions in this order.
    QCOMPARE(Window().Bar1->actions(), QList<QAction *>{Window().Action("ActExec")});
    QCOMPARE(Window().Bar2->actions(),
             (QList<QAction *>{Window().Action("ActParamsAdd"), Window().Action("ActParamsDel"),
                               Window().Action("ActParamsClear")}));
  }

  // Each params entry is "name=value", and target is the path the server received. For example,
  // "{a}/x/{b}" with rows b=2 then a=1 gives "/rest/echo/1/x/2". '/', '?', '=' and '#' in a value
  // are percent-encoded so they stay inside one segment, "été x" becomes UTF-8 escapes plus %20,
  // an unknown placeholder is sent as %7Bzz%7D, and an empty command sends the base path without a
  // trailing slash.
  void parametersGoIntoThePath_data()
  {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("params"); // name=value
    QTest::addColumn<QString>("target");
    QTest::newRow("segment") << "users/{id}" << QStringList{"id=7"} << "/rest/echo/users/7";
    QTest::newRow("several, in row order") << "{a}/x/{b}" << QStringList{"b=2", "a=1"} << "/rest/echo/1/x/2";
    QTest::newRow("every occurrence") << "{a}-{a}" << QStringList{"a=z"} << "/rest/echo/z-z";
    QTest::newRow("first row of a name wins") << "{a}" << QStringList{"a=1", "a=2"} << "/rest/echo/1";
    QTest::newRow("slash, query and fragment stay in the segment")
        << "u/{v}" << QStringList{"v=a/b?c=1#d"} << "/rest/echo/u/a%2Fb%3Fc%3D1%23d";
    QTest::newRow("dots inside a value") << "f/{v}" << QStringList{"v=a..b"} << "/rest/echo/f/a..b";
    QTest::newRow("non-ASCII and blanks")
        << "{v}" << QStringList{"v=été x"} << "/rest/echo/%C3%A9t%C3%A9%20x";
    QTest::newRow("braces in a value are not substituted again")
        << "{a}/{b}" << QStringList{"a={b}", "b=2"} << "/rest/echo/%7Bb%7D/2";
    QTest::newRow("unknown placeholder stays") << "{a}/{zz}" << QStringList{"a=1"} << "/rest/echo/1/%7Bzz%7D";
    QTest::newRow("empty command") << "" << QStringList{"a=1"} << "/rest/echo";
  }

  void parametersGoIntoThePath()
  {
    QFETCH(QString, command);
    QFETCH(QStringList, params);
    QFETCH(QString, target);
    for (const QString &param : params)
      AddParam(param.section('=', 0, 0), param.section('=', 1));
    // The base here ends in '/' and the command is joined to it with a single slash.
    QCOMPARE(Exec(FServer->BaseUrl() + "/rest/echo/", command), QStringList{target});
    // Every request is a GET whose Accept header equals HttpAcceptHeader, and no message is shown.
    QCOMPARE(FServer->Requests().front().Method, QByteArray("GET"));
    QCOMPARE(FServer->Requests().front().Accept, QByteArray(HttpAcceptHeader));
    QCOMPARE(Messages(), QStringList());
  }

  // The rows are read again at each execution: once the id row is deleted, the placeholder is sent
  // as the literal %7Bid%7D.
  void eachExecutionUsesTheRowsAsTheyAreNow()
  {
    AddParam("id", "7");
    QCOMPARE(Exec(FServer->BaseUrl() + "/rest/echo", "users/{id}"), QStringList{"/rest/echo/users/7"});
    // Selecting the row makes it the one ActParamsDel removes.
    Window().InspectorRESTProps->SetCurrentItem(Window().InspItParams->Child(0));
    Window().Action("ActParamsDel")->trigger();
    QCOMPARE(Exec(FServer->BaseUrl() + "/rest/echo", "users/{id}"), QStringList{"/rest/echo/users/%7Bid%7D"});
  }

  // A value of "." or ".." would form a dot segment in the path.
  void dotSegmentsAreRefused_data()
  {
    QTest::addColumn<QString>("value");
    QTest::newRow("dot") << ".";
    QTest::newRow("dot dot") << "..";
  }

  void dotSegmentsAreRefused()
  {
    QFETCH(QString, value);
    AddParam("v", value);
    // Nothing reaches the server, and exactly one message says the request was not sent.
    QCOMPARE(Exec(FServer->BaseUrl() + "/rest/echo", "a/{v}/secret"), QStringList());
    QCOMPARE(Messages().size(), 1);
    QVERIFY(Messages().front().startsWith("The request was not sent"));
  }

  // A scheme other than a web one, a missing scheme and an empty base are all refused.
  void onlyWebAddressesAreSent_data()
  {
    QTest::addColumn<QString>("base");
    QTest::newRow("file") << "file:///etc/hostname";
    QTest::newRow("ftp") << "ftp://127.0.0.1/x";
    QTest::newRow("no scheme") << "127.0.0.1";
    QTest::newRow("empty") << "";
  }

  void onlyWebAddressesAreSent()
  {
    QFETCH(QString, base);
    Window().SynMemo1->setText("earlier");
    QCOMPARE(Exec(base, "x"), QStringList());
    QCOMPARE(Messages().size(), 1);
    QVERIFY2(Messages().front().contains("The request was not sent"), qPrintable(Messages().front()));
    // Memo1 holds the header log, and it stays empty because no request was made.
    QCOMPARE(Window().Memo1->toPlainText(), QString());
  }

  // Objects are shown compact with keys in document order (zeta before alpha), arrays and text are
  // shown as the raw body, and a redirect is followed to the same object.
  void answersAreShownByKind_data()
  {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("shown");
    QTest::newRow("object: compact, in document order")
        << "rest/object" << QString::fromUtf8(R"({"zeta":1,"alpha":[1,2],"mid":{"text":"été"}})");
    QTest::newRow("array: the raw body") << "rest/array"
                                         << "[3, 2, 1]";
    QTest::newRow("text: the raw body") << "rest/text"
                                        << "plain words, not JSON";
    QTest::newRow("redirect followed")
        << "rest/redirect" << QString::fromUtf8(R"({"zeta":1,"alpha":[1,2],"mid":{"text":"été"}})");
  }

  void answersAreShownByKind()
  {
    QFETCH(QString, command);
    QFETCH(QString, shown);
    // Setting "earlier" first makes the comparison prove that the answer replaced it.
    Window().SynMemo1->setText("earlier");
    Exec(FServer->BaseUrl(), command);
    QCOMPARE(Answer(), shown);
    QCOMPARE(Messages(), QStringList());
  }

  void headersAreLoggedForEveryExecution()
  {
    Exec(FServer->BaseUrl(), "rest/object");
    Exec(FServer->BaseUrl(), "rest/text");
    // Each execution writes a "HEADER:" line followed by one Name=Value line per header, so two
    // executions give the marker twice and the log starts with it.
    const QStringList lines = Window().Memo1->toPlainText().split('\n');
    QCOMPARE(lines.count("HEADER:"), 2);
    QCOMPARE(lines.front(), QString("HEADER:"));
    QVERIFY(lines.contains("X-Test-Server=baxel"));
    QVERIFY(lines.contains("Content-Type=text/plain; charset=utf-8"));
  }

  // A redirect to a file address gives one message naming that address, and the earlier answer is
  // cleared.
  void redirectToAnotherSchemeIsRefused()
  {
    Window().SynMemo1->setText("earlier");
    Exec(FServer->BaseUrl(), "rest/redirect-file");
    QCOMPARE(Messages().size(), 1);
    QVERIFY2(Messages().front().contains("file:///etc/hostname"), qPrintable(Messages().front()));
    QCOMPARE(Answer(), QString());
  }

  // message is a part of the expected message text, and an empty message means no message may
  // appear; shown is the answer left in the editor. The large answer is cut to HttpShownBytes
  // characters followed by a note on the full size.
  void failuresLeaveTheWindowUsable_data()
  {
    QTest::addColumn<int>("fault");
    QTest::addColumn<QString>("message"); // part of the message; empty: none
    QTest::addColumn<QString>("shown");
    QTest::newRow("error status") << int(TFault::ErrorStatus) << "HTTP 500 Internal Server Error"
                                  << R"({"error":"the store failed"})";
    QTest::newRow("not JSON") << int(TFault::NotJSON) << ""
                              << "<html><body>Not JSON at all</body></html>";
    QTest::newRow("dropped connection") << int(TFault::Drop) << "The request failed"
                                        << "";
    QTest::newRow("slow server") << int(TFault::Delay) << "no answer within 1 s"
                                 << "";
    QTest::newRow("nested 100,000 deep") << int(TFault::Deep) << "is nested deeper than 256 levels" << "";
    QTest::newRow("large") << int(TFault::Large) << ""
                           << QString(HttpShownBytes, 'x') +
                                  "\n\n[Only the first 1.0 MB are shown; the answer has 3.0 MB.]";
    QTest::newRow("cut short") << int(TFault::Short) << "the connection closed after" << "";
    QTest::newRow("endless") << int(TFault::Endless) << "larger than 4 MB" << "";
  }

  void errorMessagesKeepTheAddress()
  {
    FServer->SetFault(TFault::ErrorStatus);
    // '|' and ':' are encoded as %7C and %3A, and the message ends with the full encoded address
    // followed by the status.
    AddParam("q", "iter|0:100");
    Exec(FServer->BaseUrl(), "rest/echo/{q}");
    QCOMPARE(Messages().size(), 1);
    QVERIFY2(Messages().front().endsWith("/rest/echo/iter%7C0%3A100: HTTP 500 Internal Server Error"),
             qPrintable(Messages().front()));
  }

  void failuresLeaveTheWindowUsable()
  {
    QFETCH(int, fault);
    QFETCH(QString, message);
    QFETCH(QString, shown);
    // A timeout of 1 and a limit of 4 MB match the "within 1 s" and "larger than 4 MB" messages
    // expected in the data rows.
    FSettings->WriteInteger("Network", "Timeout", 1);
    FSettings->WriteInteger("Network", "MaxAnswerMB", 4);
    // A successful first execution fills the answer, so an empty shown value later proves that the
    // failure cleared it.
    Exec(FServer->BaseUrl(), "rest/object");
    FServer->SetFault(TFault(fault), -1, 60000);
    Exec(FServer->BaseUrl(), "rest/object");
    QCOMPARE(Answer(), shown);
    if (message.isEmpty()) {
      QCOMPARE(Messages(), QStringList());
    } else {
      QCOMPARE(Messages().size(), 1);
      QVERIFY2(Messages().front().contains(message), qPrintable(Messages().front()));
      QVERIFY2(Messages().front().contains(FServer->BaseUrl() + "/rest/object"),
               qPrintable(Messages().front()));
    }
    FServer->SetFault(TFault::None);
    // A clean execution afterwards shows that the window still works.
    Exec(FServer->BaseUrl(), "rest/array");
    QCOMPARE(Answer(), QString("[3, 2, 1]"));
  }

  void cancelEndsTheWait()
  {
    Window().SynMemo1->setText("earlier");
    // A delay of 0 shows the wait window at once, so the handler below runs.
    Window().RESTClient1->WaitWindowDelayMs = 0;
    FServer->SetFault(TFault::Delay, -1, 60000);
    bool shown = false;
    connect(Window().RESTClient1, &THttpClient::WaitWindowShown, this, [&] {
      shown = true;
      auto *cancel = Window().RESTClient1->WaitWindow()->findChild<QPushButton *>("Cancel");
      // The click is queued to the event loop, so Cancel is pressed after the signal handler
      // returns rather than inside it.
      QTimer::singleShot(0, cancel, &QPushButton::click);
    });
    QElapsedTimer clock;
    clock.start();
    Exec(FServer->BaseUrl(), "rest/object");
    QVERIFY(shown);
    // The wait ends well before the 20-second bound.
    QVERIFY(clock.elapsed() < 20000);
    QVERIFY(!Window().RESTClient1->IsWaiting());
    QVERIFY(Window().RESTClient1->WaitWindow()->isHidden());
    QCOMPARE(Messages(), QStringList());
    QCOMPARE(Answer(), QString());
  }

  void parameterRows()
  {
    // Answering Cancel to the name prompt adds no row; the recorded prompt shows its instruction,
    // its content and an empty default text.
    FPrompts->Push(TQueuedPrompts::Cancel());
    Window().Action("ActParamsAdd")->trigger();
    QCOMPARE(Window().InspItParams->ChildCount(), 0);
    const auto &asked = FPrompts->Asked().back();
    QCOMPARE(asked.Instruction, QString("New parameter"));
    QCOMPARE(asked.Content, QString("Parameter name:"));
    QCOMPARE(asked.Text, QString());

    AddParam("id", "1");
    // A repeated name becomes a second row, kept in the order the rows were added.
    AddParam("id", "2");
    AddParam("page", "3");
    QCOMPARE(Window().Params(), (QList<QPair<QString, QString>>{{"id", "1"}, {"id", "2"}, {"page", "3"}}));

    // With the Command row or the Parameters group selected, ActParamsDel removes nothing: three
    // rows remain and InspItemCommand is still set.
    Window().InspectorRESTProps->SetCurrentItem(Window().InspItemCommand);
    Window().Action("ActParamsDel")->trigger();
    Window().InspectorRESTProps->SetCurrentItem(Window().InspItParams);
    Window().Action("ActParamsDel")->trigger();
    QCOMPARE(Window().InspItParams->ChildCount(), 3);
    QVERIFY(Window().InspItemCommand);

    // Selecting child 1 removes only the second "id" row.
    Window().InspectorRESTProps->SetCurrentItem(Window().InspItParams->Child(1));
    Window().Action("ActParamsDel")->trigger();
    QCOMPARE(Window().Params(), (QList<QPair<QString, QString>>{{"id", "1"}, {"page", "3"}}));

    // Clear removes every row but keeps both top-level groups.
    Window().Action("ActParamsClear")->trigger();
    QCOMPARE(Window().InspItParams->ChildCount(), 0);
    QCOMPARE(Window().InspectorRESTProps->TopLevelCount(), 2);
  }
};

QTEST_MAIN(TFormRestReqTest)
#include "tst_FormRestReq.moc"
