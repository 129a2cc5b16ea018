/*
 * Drives the LDS query window against a local HTTP test server that serves the LDSFixture data. It
 * covers browsing databases and collections, stepping through elements, login and logout, slice
 * queries, and the scaling and graph tests that open lattice windows, along with each server fault
 * the window must survive. One server is shared by all tests. Each test gets a new window fixture
 * and program, settings that point LDS at the server with a 1 s timeout and a 4 MB answer limit,
 * and a new query window. The server records request paths percent-encoded, and the fixture's
 * queued prompts record what the user was told.
 */
#include "common/HttpTestServer.h"
#include "WindowFixture_support.h"
#include "common/ContextRows.h"
#include "common/TestHome.h"
#include "core/KXBigFCA.h"
#include "platform/IniFile.h"
#include "services/AppServices.h"
#include "services/KXHttp.h"
#include "windows/FormIndepLattice.h"
#include "windows/FormLDSReq.h"
#include "windows/FormMain.h"
#include "windows/FormSolverParams.h"

#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QStandardItemModel>
#include <QToolBar>
#include <QTreeView>
#include "scripting/dlgSearchText.h"

#include <QtTest>
#include <Qsci/qsciscintilla.h>

#include <memory>

using TFault = THttpTestServer::TFault;

namespace {

// Collects the item texts in row order, so that lists can be compared whole with QCOMPARE.
QStringList Items(const QListWidget *AList)
{
  QStringList items;
  for (int i = 0; i < AList->count(); ++i)
    items.append(AList->item(i)->text());
  return items;
}

} // namespace

class TFormLDSReqTest : public QObject {
  Q_OBJECT

private:
  TTestHome FHome;
  // Made once in initTestCase and used by every test. init resets its fault and its request log.
  std::unique_ptr<THttpTestServer> FServer;
  std::unique_ptr<TWindowFixture> FFixture;
  // Not owned; the fixture's program owns the window. cleanup drops the pointer before the fixture
  // goes.
  TFrmMDILDSQuery *FWindow = nullptr;

  TFrmMDILDSQuery &Window() { return *FWindow; }
  TQueuedPrompts &Prompts() { return FFixture->Prompts(); }

  // Keeps message prompts only, formatted as "Instruction | Content", or the instruction alone
  // when there is no content. For example: "The number of documents is out of range | From 1 to
  // 100000 documents."
  QStringList Messages()
  {
    QStringList texts;
    for (const auto &asked : Prompts().Asked())
      if (asked.Kind == TQueuedPrompts::TKind::Message)
        texts.append(asked.Content.isEmpty() ? asked.Instruction : asked.Instruction + " | " + asked.Content);
    return texts;
  }

  // Lattice windows among the MDI children, in the area's sub-window order. Other children are
  // skipped.
  QList<TMDIIndepFCALattice *> Lattices()
  {
    QList<TMDIIndepFCALattice *> lattices;
    for (QMdiSubWindow *sub : FFixture->Main().ChildArea()->subWindowList())
      if (auto *lattice = qobject_cast<TMDIIndepFCALattice *>(sub->widget()))
        lattices.append(lattice);
    return lattices;
  }

  // A failed QVERIFY here returns from this helper only, so the calling test goes on with no item
  // selected.
  void Select(QListWidget *AList, const QString &AText)
  {
    const auto found = AList->findItems(AText, Qt::MatchExactly);
    QVERIFY(!found.isEmpty());
    AList->setCurrentItem(found.front());
  }

  // Lists the store, then opens ADb.AColl.
  void OpenCollection(const QString &AColl, const QString &ADb = "films")
  {
    // Each step depends on the list the step before filled: the store's databases, then that
    // database's collections.
    Window().Action("ActLoadStruct")->trigger();
    Select(Window().ListBoxDB, ADb);
    Window().ListBoxDBDblClick();
    Select(Window().ListBoxCols, AColl);
    Window().ListBoxColsDblClick();
  }

  // Top-level rows of the element tree, one "name : value (type)" text each.
  QStringList TreeTopLevel()
  {
    QStringList lines;
    for (int r = 0; r < Window().ElemModel->rowCount(); ++r)
      lines.append(Window().ElemModel->item(r)->text());
    return lines;
  }

private slots:
  void initTestCase() { FServer = std::make_unique<THttpTestServer>(LDSFixture()); }

  void cleanupTestCase() { FServer.reset(); }

  void init()
  {
    // A port of 0 means the server is not listening, and every request below would fail.
    QVERIFY(FServer->Port() != 0);
    FServer->SetFault(TFault::None);
    FFixture = std::make_unique<TWindowFixture>();
    FFixture->StartProgram();
    TIniFile *settings = Services().SettingsStorage;
    QVERIFY(settings);
    // The settings are written after the program starts and before the window is made, so the
    // window picks them up. The & in the password checks query encoding. The timeout and size
    // limit match the texts expected by the fault rows.
    settings->WriteString("LDS", "Host", "127.0.0.1");
    settings->WriteInteger("LDS", "Port", FServer->Port());
    settings->WriteString("LDS", "Login", "alice");
    settings->WriteString("LDS", "Password", "s&cret");
    settings->WriteInteger("Network", "Timeout", 1);
    settings->WriteInteger("Network", "MaxAnswerMB", 4);
    FWindow = CreateChild<TFrmMDILDSQuery>();
    // Starting each test with an empty log makes the request counts and targets that test's own.
    FServer->ClearRequests();
  }

  void cleanup()
  {
    // The pointer is cleared before the fixture that owns the window is destroyed.
    FWindow = nullptr;
    FFixture.reset();
  }

  void startState()
  {
    QCOMPARE(Window().windowTitle(), QString("LDS Query"));
    QStringList bar;
    for (QAction *item : Window().Bar1->actions())
      bar.append(item->isSeparator() ? "-" : item->iconText() + (item->isEnabled() ? "" : " (off)"));
    QCOMPARE(bar, (QStringList{"Login", "Logout (off)", "-", "Load IDS structure", "Query slice... (off)",
                               "-", "Test Scaling... (off)", "Test Graphs... (off)"}));
    QCOMPARE(Window().Action("ActLoadStruct")->text(), QString("Load LDS structure"));
    QCOMPARE(Window().Action("ActReqTest")->text(), QString("Test Scaling"));
    QCOMPARE(Window().EditNums->placeholderText(), QString("Current Report"));
    QCOMPARE(Window().EditNums->width(), 110);
    QCOMPARE(Window().ElemTabs->tabText(0), QString("Text"));
    QCOMPARE(Window().ElemTabs->tabText(1), QString("Tree"));
    QCOMPARE(Window().ElemTabs->currentIndex(), 0);
    // The default query spans six lines and begins with a slice of elements 0 to 99.
    const QStringList query = Window().EditQuery->text().split('\n');
    QCOMPARE(query.size(), 6);
    QVERIFY(query.front().startsWith("iter|0:99("));
    QVERIFY(Window().EditQuery->text().contains("id='s24'"));
    QVERIFY(Window().EditQuery->text().contains("id='s31'"));
    // Both counters start at 0. Logging out sets the index to -1 instead, as loginAndLogout
    // checks.
    QCOMPARE(Window().CollCurIndex, 0);
    QCOMPARE(Window().CollElNum, 0);
  }

  void browseTheStore()
  {
    Window().Action("ActLoadStruct")->trigger();
    QCOMPARE(Items(Window().ListBoxDB), (QStringList{"films", "music"}));
    // With no database selected, the double-click sends nothing, so the log still holds only the
    // names request.
    Window().ListBoxDBDblClick();
    QCOMPARE(FServer->Requests().size(), size_t(1));

    Select(Window().ListBoxDB, "films");
    Window().ListBoxDBDblClick();
    QCOMPARE(Window().DBPath, QString("films"));
    QCOMPARE(Items(Window().ListBoxCols), (QStringList{"reviews", "people"}));
    QVERIFY(!Window().Action("ActReqSlice")->isEnabled());
    QVERIFY(!Window().Action("ActReqTest")->isEnabled());

    Select(Window().ListBoxCols, "reviews");
    Window().ListBoxColsDblClick();
    QCOMPARE(Window().CollPath, QString("reviews"));
    // EditNums shows "current index:element count", here 0 of the 4 reviews.
    QCOMPARE(Window().CollElNum, 4);
    QCOMPARE(Window().EditNums->text(), QString("0:4"));
    QVERIFY(Window().Action("ActReqSlice")->isEnabled());
    QVERIFY(Window().Action("ActReqTest")->isEnabled());
    QCOMPARE(Window().MemoElem->text(),
             QString("{\n  \"id\": \"r1\",\n  \"score\": 1.99,\n  \"helpfulness\": "
                     "\"3/4\",\n  \"text\": \"Too long\"\n}"));
    QVERIFY(Window().MemoElem->lexer());
    QCOMPARE(TreeTopLevel(),
             (QStringList{"id : r1 (UnicodeString)", "score : 1.99 (Double)",
                          "helpfulness : 3/4 (UnicodeString)", "text : Too long (UnicodeString)"}));
    // The paths show each step's request: database names, collection names, element count, then a
    // one-element slice and a step to the next element. | is encoded as %7C and , as %2C.
    QCOMPARE(FServer->Targets(),
             (QStringList{"/g/db.names", "/g/films.cnames", "/g/films.reviews.elnum",
                          "/g/films.reviews.iter%7C0%2C1", "/g/films.reviews.iter%7Cnext"}));

    // At index 0, Prev stays put.
    Window().ItemPrevClick();
    QCOMPARE(Window().CollCurIndex, 0);
    for (int i = 1; i <= 3; ++i) {
      Window().ItemNextClick();
      QCOMPARE(Window().EditNums->text(), QStringLiteral("%1:4").arg(i));
    }
    QVERIFY(Window().MemoElem->text().contains("\"r4\""));
    const size_t requests = FServer->Requests().size();
    // At the last index (3 of 4), Next neither moves nor sends a request.
    Window().ItemNextClick();
    QCOMPARE(Window().CollCurIndex, 3);
    QCOMPARE(FServer->Requests().size(), requests);
    Window().ItemPrevClick();
    QCOMPARE(Window().EditNums->text(), QString("2:4"));
    // The third review's fourth field is an array of two items, shown in the tree with its length
    // only.
    QCOMPARE(TreeTopLevel().at(3), QString("nested : [2]"));
    QCOMPARE(Messages(), QStringList());

    // Reloading the structure drops the chosen collection along with everything shown for it.
    Window().Action("ActLoadStruct")->trigger();
    QCOMPARE(Items(Window().ListBoxCols), QStringList());
    QCOMPARE(Window().MemoElem->text(), QString());
    QCOMPARE(Window().ElemModel->rowCount(), 0);
    QCOMPARE(Window().EditNums->text(), QString());
    QVERIFY(!Window().Action("ActReqSlice")->isEnabled());
  }

  void loginAndLogout()
  {
    OpenCollection("reviews");
    FServer->ClearRequests();
    // Login and logout switch which of the two actions is enabled.
    Window().Action("ItLogin")->trigger();
    QVERIFY(!Window().Action("ItLogin")->isEnabled());
    QVERIFY(Window().Action("ItLogout")->isEnabled());
    Window().Action("ItLogout")->trigger();
    QVERIFY(Window().Action("ItLogin")->isEnabled());
    QVERIFY(!Window().Action("ItLogout")->isEnabled());
    // The password's & is sent as %26, so it cannot split the query into an extra parameter.
    QCOMPARE(FServer->Targets(), (QStringList{"/login/?login=alice&password=s%26cret", "/logout"}));
    QCOMPARE(Items(Window().ListBoxDB), QStringList());
    QCOMPARE(Window().MemoElem->text(), QString());
    // Logging out clears the lists and the element, and sets the index to -1, which is not its
    // starting value of 0.
    QCOMPARE(Window().CollCurIndex, -1);
    QCOMPARE(Window().CollElNum, 0);
    QCOMPARE(Window().EditNums->text(), QString());

    // A failed login keeps Login available and Logout off, and the failure is reported in one
    // message.
    FServer->SetFault(TFault::ErrorStatus);
    Window().Action("ItLogin")->trigger();
    QVERIFY(Window().Action("ItLogin")->isEnabled());
    QVERIFY(!Window().Action("ItLogout")->isEnabled());
    QCOMPARE(Messages().size(), 1);
  }

  // An answer that is not JSON is shown raw, without the JSON lexer and with an empty tree. The
  // index still advances and no message is raised.
  void elementAnswersThatAreNotObjects()
  {
    OpenCollection("reviews");
    FServer->SetFault(TFault::NotJSON);
    Window().ItemNextClick();
    QCOMPARE(Window().MemoElem->text(), QString("<html><body>Not JSON at all</body></html>"));
    QVERIFY(!Window().MemoElem->lexer());
    QCOMPARE(Window().ElemModel->rowCount(), 0);
    QCOMPARE(Window().EditNums->text(), QString("1:4"));
    QCOMPARE(Messages(), QStringList());
  }

  // Each row pairs a server fault with a fragment of the message it must cause. The 1 s and 4 MB
  // in the texts come from the settings written in init.
  void failuresLeaveTheWindowUsable_data()
  {
    QTest::addColumn<int>("fault");
    QTest::addColumn<QString>("message");
    QTest::newRow("error status") << int(TFault::ErrorStatus) << "HTTP 500 Internal Server Error";
    QTest::newRow("dropped connection") << int(TFault::Drop) << "The document store did not answer";
    QTest::newRow("slow server") << int(TFault::Delay) << "no answer within 1 s";
    QTest::newRow("nested 100,000 deep") << int(TFault::Deep) << "is nested deeper than 256 levels";
    QTest::newRow("cut short") << int(TFault::Short) << "the connection closed after";
    QTest::newRow("endless") << int(TFault::Endless) << "larger than 4 MB";
  }

  void failuresLeaveTheWindowUsable()
  {
    QFETCH(int, fault);
    QFETCH(QString, message);
    OpenCollection("reviews");
    // The fault applies to the next element request made by Next.
    FServer->SetFault(TFault(fault), -1, 60000);
    Window().ItemNextClick();
    QCOMPARE(Messages().size(), 1);
    QVERIFY2(Messages().front().contains(message), qPrintable(Messages().front()));
    // The message must name the failing request's URL under this collection, so the user can see
    // which request failed.
    QVERIFY2(Messages().front().contains(FServer->BaseUrl() + "/g/films.reviews."),
             qPrintable(Messages().front()));
    // The failed element is cleared rather than kept from before, although the index has moved on
    // to 1.
    QCOMPARE(Window().MemoElem->text(), QString());
    QCOMPARE(Window().ElemModel->rowCount(), 0);
    QCOMPARE(Window().EditNums->text(), QString("1:4"));

    // With the fault still set, reloading fails and empties the database list. Once the fault is
    // cleared, the same window lists both databases again.
    Window().Action("ActLoadStruct")->trigger();
    QCOMPARE(Items(Window().ListBoxDB), QStringList());
    FServer->SetFault(TFault::None);
    Window().Action("ActLoadStruct")->trigger();
    QCOMPARE(Items(Window().ListBoxDB), (QStringList{"films", "music"}));
  }

  void listAnswerThatIsNotJSON()
  {
    FServer->SetFault(TFault::NotJSON);
    Window().Action("ActLoadStruct")->trigger();
    QCOMPARE(Items(Window().ListBoxDB), QStringList());
    QCOMPARE(Messages().size(), 1);
    // A list answer that is not JSON fills nothing and raises one message saying so.
    QVERIFY(Messages().front().startsWith("The answer is not JSON"));
  }

  void querySliceSendsTheQueryText()
  {
    OpenCollection("reviews");
    FServer->ClearRequests();
    Window().EditQuery->setText("iter|0:2(a/b?c#d)");
    Window().Action("ActReqSlice")->trigger();
    // The query text goes into one path segment with every reserved character encoded: | %7C, :
    // %3A, ( %28, / %2F, ? %3F, # %23, ) %29.
    QCOMPARE(FServer->Targets(), QStringList{"/g/films.reviews.iter%7C0%3A2%28a%2Fb%3Fc%23d%29"});
    QCOMPARE(Messages(), QStringList());
  }

  void scalingTestOpensALattice()
  {
    OpenCollection("reviews");
    Window().EditQuery->setText("iter|0:4(\n  x y\n)");
    FServer->ClearRequests();
    Window().Action("ActReqTest")->trigger();
    // The request slices elements 0 to 100 whatever range the query text names.
    QCOMPARE(FServer->Targets(), QStringList{"/g/films.reviews.iter%7C0%3A100"});
    QCOMPARE(Lattices().size(), 1);
    TMDIIndepFCALattice *lattice = Lattices().front();
    // The title puts the query on one line: each newline and its indent become one space.
    QCOMPARE(lattice->windowTitle(), QString("Lattice for query \"iter|0:4( x y )\""));
    const TKXContext &con = lattice->Lattice().InitialContext();
    QCOMPARE(con.ObjsCount(), 4);
    QCOMPARE(con.AttrsCount(), 16);
    // One string per object and one character per attribute: X marks an incidence, a dot none.
    QCOMPARE(Rows(con),
             (QStringList{"X............X..", ".X.....X........", "...X...........X", "....XX.........."}));
    QVERIFY(lattice->Lattice().ReadyLat());
  }

  void scalingTestSaysWhatItLeftOut_data()
  {
    QTest::addColumn<QString>("collection");
    QTest::addColumn<QStringList>("messages");
    // Data rows: an empty row list means no lattice window is expected.
    QTest::addColumn<QStringList>("rows"); // of the lattice's context; none opens no lattice
    QTest::newRow("some left out")
        << "ratings"
        << QStringList{"Some elements were left out of the scaling, in part or whole. | Of 4 elements, 1 are no "
                       "objects, 1 have no usable score and 1 no usable helpfulness."}
        << QStringList{"..........X.....", "..X.............", ".X........X.....", "................"};
    // The expected text ends in the newline that stands before the URL, because the test cuts each
    // message at "http".
    QTest::newRow("all left out") << "albums"
                                  << QStringList{"No element of the slice has a usable score or helpfulness: no "
                                                 "lattice is made. | Of 2 elements, 0 are no objects, 2 have no "
                                                 "usable score and 2 no usable helpfulness.\n"}
                                  << QStringList();
  }

  void scalingTestSaysWhatItLeftOut()
  {
    QFETCH(QString, collection);
    QFETCH(QStringList, messages);
    QFETCH(QStringList, rows);
    OpenCollection(collection, "music");
    Window().Action("ActReqTest")->trigger();
    QStringList shown = Messages();
    for (QString &message : shown)
      message = message.left(message.indexOf("http"));
    QCOMPARE(shown, messages);
    QCOMPARE(Lattices().size(), rows.isEmpty() ? 0 : 1);
    if (!rows.isEmpty())
      QCOMPARE(Rows(Lattices().front()->Lattice().InitialContext()), rows);
  }

  void graphTestOpensALattice()
  {
    OpenCollection("people");
    FServer->ClearRequests();
    QStringList declared;
    // The handler records every declared parameter as name/caption/hint/type/value, then sets the
    // document count to 2 before the dialog is accepted.
    FFixture->Dialogs().PushResult(QDialog::Accepted, [&](QDialog &ADialog) {
      auto &dialog = dynamic_cast<TFrmSolverParams &>(ADialog);
      for (int i = 0; i < dialog.ParamCount(); ++i) {
        const TSPItemParam *param = dialog.GetParams(i);
        declared.append(QStringList{QString::fromStdString(param->ParamName()), param->Caption(),
                                    param->Hint(), param->TypeName(), param->ValueAsString()}
                            .join('/'));
      }
      dialog.GetParams<TSPIntParam>(0).SetValue(2);
    });
    Window().Action("ActGraphTest")->trigger();
    QCOMPARE(declared,
             (QStringList{"IntId/Number of documents/Query size/Int/10",
                          "StrId/Nick field/Field, identifing current document/String/Nick",
                          "StrIdOther/List field/Field with array of other documents ident/String/Friends"}));
    // A count of 2 gives one two-element slice request followed by two steps to the next element.
    QCOMPARE(FServer->Targets(), (QStringList{"/g/films.people.iter%7C0%2C2", "/g/films.people.iter%7Cnext",
                                              "/g/films.people.iter%7Cnext"}));
    QCOMPARE(Messages(), QStringList{"Rels count: 3"});
    QCOMPARE(Lattices().size(), 1);
    TMDIIndepFCALattice *lattice = Lattices().front();
    QCOMPARE(lattice->windowTitle(), QString("Lattice for query \"GraphQuery\""));
    QCOMPARE(Rows(lattice->Lattice().InitialContext()), (QStringList{".XX", "X..", "..."}));
  }

  void graphTestEndsWhereTheStoreEnds()
  {
    OpenCollection("people");
    FServer->ClearRequests();
    FFixture->Dialogs().PushResult(QDialog::Accepted, [](QDialog &ADialog) {
      dynamic_cast<TFrmSolverParams &>(ADialog).GetParams<TSPIntParam>(0).SetValue(50);
    });
    Window().Action("ActGraphTest")->trigger();
    // Asking for 50 documents makes only 1 slice request and 4 steps, because the run stops when
    // the store runs out of documents.
    QCOMPARE(FServer->Requests().size(), size_t(1 + 4));
    QCOMPARE(Messages(), QStringList{"Rels count: 3"});
    QCOMPARE(Lattices().size(), 1);
  }

  void graphTestRefusesNoDocuments()
  {
    OpenCollection("people");
    FServer->ClearRequests();
    FFixture->Dialogs().PushResult(QDialog::Accepted, [](QDialog &ADialog) {
      dynamic_cast<TFrmSolverParams &>(ADialog).GetParams<TSPIntParam>(0).SetValue(0);
    });
    Window().Action("ActGraphTest")->trigger();
    // A count of 0 is refused before any request, with the allowed range in the message.
    QCOMPARE(Messages(), (QStringList{"The number of documents is out of range | From 1 to 100000 documents."}));
    QCOMPARE(FServer->Requests().size(), size_t(0));
    QCOMPARE(Lattices().size(), 0);
  }

  void graphTestStopsOnADocumentItCannotRead()
  {
    OpenCollection("reviews");
    // An empty handler accepts the defaults. The reviews have no "Nick" field, so the run stops on
    // the first document and names that field.
    FFixture->Dialogs().PushResult(QDialog::Accepted, {});
    Window().Action("ActGraphTest")->trigger();
    QCOMPARE(Messages().size(), 1);
    QVERIFY2(Messages().front().contains("\"Nick\""), qPrintable(Messages().front()));
    QCOMPARE(Lattices().size(), 0);
  }

  void graphTestCancelled()
  {
    OpenCollection("people");
    FServer->ClearRequests();
    // Cancelling the parameter dialog sends nothing.
    FFixture->Dialogs().PushResult(QDialog::Rejected, {});
    Window().Action("ActGraphTest")->trigger();
    QCOMPARE(FServer->Requests().size(), size_t(0));

    FFixture->Dialogs().PushResult(QDialog::Accepted, {});
    // A delay of 0 makes the client show its wait window as soon as the delayed request starts.
    Window().RESTClient1->WaitWindowDelayMs = 0;
    FServer->SetFault(TFault::Delay, -1, 60000);
    int shown = 0;
    connect(Window().RESTClient1, &THttpClient::WaitWindowShown, this, [&] {
      ++shown;
      auto *cancel = Window().RESTClient1->WaitWindow()->findChild<QPushButton *>("Cancel");
      // The click is deferred to the event loop, so it comes while the request is waiting, not
      // from inside the signal.
      QTimer::singleShot(0, cancel, &QPushButton::click);
    });
    Window().Action("ActGraphTest")->trigger();
    // Cancelling the wait ends the run without a message, without a lattice, and with the frame no
    // longer busy.
    QCOMPARE(shown, 1);
    QCOMPARE(Messages(), QStringList());
    QCOMPARE(Lattices().size(), 0);
    QVERIFY(!FFixture->Main().IsBusy());
  }

  void findText()
  {
    Window().EditQuery->setFocus();
    // The focus check stands in when the main window cannot become active, since the search only
    // works on the focused editor.
    QVERIFY(QTest::qWaitForWindowActive(&FFixture->Main()) || Window().focusWidget() == Window().EditQuery);
    FFixture->Dialogs().PushResult(QDialog::Accepted, [](QDialog &ADialog) {
      auto &dialog = dynamic_cast<TTextSearchDialog &>(ADialog);
      dialog.SetSearchText("helpfulness");
      dialog.accept();
    });
    Window().Action("ActFindText")->trigger();
    // The accepted search selects the first match in the query editor.
    QCOMPARE(Window().EditQuery->selectedText(), QString("helpfulness"));
    Window().ListBoxDB->setFocus();
    Window().Action("ActFindText")->trigger();
    // With the focus on the database list, the action shows no dialog, so only one dialog appears
    // in the log.
    QCOMPARE(FFixture->Dialogs().Shown, QStringList{"TextSearchDialog"});
  }
};

QTEST_MAIN(TFormLDSReqTest)
#include "tst_FormLDSReq.moc"
