/*
 * Drives the profile editor dialog, TFrmProfileEd, through a window fixture that answers its
 * dialogs, file requests and prompts from queues. Each test gets a fresh fixture from init and
 * loses it in cleanup, so queued results and files never carry over between tests. The tests cover
 * opening the editor modally from the main window, inspector check boxes that enable other items,
 * loading JSON samples, and adding and deleting profile fields.
 */
#include "WindowFixture_support.h"
#include "common/TestHome.h"
#include "core/KXUtils.h"
#include "platform/PropertyInspector.h"
#include "platform/QueuedPrompts.h"
#include "windows/FormMain.h"
#include "windows/FormXMLFilter.h"
#include "windows/Program.h"
#include "windows/damDialogs.h"

#include <QAction>
#include <QFile>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

class TFormXMLFilterTest : public QObject {
  Q_OBJECT

private:
  TTestHome FHome;
  QTemporaryDir FDir;
  std::unique_ptr<TWindowFixture> FFix;

  // Writes the bytes into the temporary folder and returns the full path, or an empty string when
  // the file cannot be opened.
  QString Write(const QString &AName, const QByteArray &AData)
  {
    QFile file(FDir.filePath(AName));
    if (!file.open(QIODevice::WriteOnly))
      return {};
    file.write(AData);
    return file.fileName();
  }

private slots:
  void initTestCase() { QVERIFY(KXUtilsInitialize()); }

  void init() { FFix = std::make_unique<TWindowFixture>(); }

  void cleanup() { FFix.reset(); }

  void shownModallyFromMainWindow()
  {
    FFix->StartProgram();
    // The queued Accepted result closes the modal dialog at once, and the fixture records its name
    // as the only dialog shown.
    FFix->Dialogs().PushResult(QDialog::Accepted);
    FFix->Main().Action("ActProfileEditor")->trigger();
    QCOMPARE(FFix->Dialogs().Shown, QStringList{"FrmProfileEd"});
  }

  void switchesEnableTheirChildren()
  {
    TFrmProfileEd dialog;
    TPropertyInspector &insp = *dialog.InspElProps;
    QCOMPARE(insp.ItemByName("Data type")->Text(), QString("Boolean"));
    const struct {
      const char *Switch;
      QStringList Children;
    } cases[] = {{"Unstuctured", {"Language", "Use stemmer", "Stop Words"}},
                 {"MultiValued", {"Type", "Representation", "Format"}}};
    for (const auto &c : cases) {
      TInspectorItem *box = insp.ItemByName(c.Switch);
      QVERIFY(!box->Checked());
      // Setting false first, while the box is already unchecked, and then toggling both ways shows
      // that the children follow each change in both directions.
      for (bool on : {false, true, false}) {
        box->SetChecked(on);
        for (const QString &child : c.Children)
          QCOMPARE(insp.ItemByName(child)->IsEffectivelyEnabled(), on);
      }
    }
  }

  void openSample()
  {
    // Five files are queued in order, and each trigger of ActOpenSample takes the next one.
    TFrmProfileEd dialog;
    for (const QString &file :
         {Write("a.json", "{\"b\": 1, \"a\": [2]}"), Write("c.json", "{\"c\": null}"),
          Write("arr.json", "[1, 2]"), Write("bad.json", "{\"x\": "), Write("r.xml", "<r/>")})
      FFix->Dialogs().Files.push_back(file);
    dialog.Action("ActOpenSample")->trigger();
    // Keys keep their order in the file, b before a, rather than being sorted.
    QCOMPARE(dialog.SampleKeys(), (QStringList{"b", "a"}));
    dialog.Action("ActOpenSample")->trigger();
    QCOMPARE(dialog.SampleKeys(), QStringList{"c"});
    // The top-level array, the cut-off text and the XML file each leave the dialog without a
    // sample, and together they give the three prompts counted below.
    for (int i = 0; i < 3; ++i) {
      dialog.Action("ActOpenSample")->trigger();
      QVERIFY(!dialog.HasSample());
    }
    QCOMPARE(int(FFix->Prompts().Asked().size()), 3);
    QVERIFY(FFix->Prompts().Asked()[0].Instruction.contains("Invalid type conversion"));
    QCOMPARE(FFix->Dialogs().Requests[0].Title, QString("Open sample"));
  }

  void fieldsAddedAndDeleted()
  {
    TFrmProfileEd dialog;
    for (int i = 0; i < 3; ++i)
      dialog.Action("ActFieldAdd")->trigger();
    QStandardItemModel &model = *dialog.ProfileModel;
    QCOMPARE(model.rowCount(), 3);
    // Column 2 of a new field row holds a check box.
    QVERIFY(model.item(0, 2)->isCheckable());
    model.setData(model.index(1, 0), "middle");
    dialog.ProfileGrid->setCurrentIndex(model.index(0, 0));
    // Deleting row 0 moves the renamed row up to row 0.
    dialog.Action("ActFieldDel")->trigger();
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.data(model.index(0, 0)).toString(), QString("middle"));
    for (const char *name : {"ActProfileSave", "ActFieldUpdate", "ActNewProfile", "ActSPOptions"})
      QVERIFY(!dialog.Action(name)->isEnabled());
  }
};

QTEST_MAIN(TFormXMLFilterTest)
#include "tst_FormXMLFilter.moc"
