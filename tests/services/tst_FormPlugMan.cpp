/*
 * Checks TFrmPlugMan, the form that lists plugins from a TPlugBase in a tree and shows the
 * selected plugin's caption, default language and GUID in a property inspector. Rows reads the
 * tree's first column and Shown reads the three inspector items by caption. The form can be built
 * with a null registry. Plugins added to a registry later appear only after the MI1 action
 * refreshes the list.
 */
#include "common/TestHome.h"
#include "platform/PropertyInspector.h"
#include "services/FormPlugMan.h"
#include "services/PlugBase.h"

#include <QAction>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>

class TFormPlugManTest : public QObject {
  Q_OBJECT

private:
  TTestHome FHome;

  static QString Fixture(const QString &AKind)
  {
    // The macro gives the fixture folder, so AKind "Good" becomes that folder plus "/Good.so".
    return QString(BAXEL_PLUGIN_FIXTURES) + '/' + AKind + ".so";
  }

  static QStringList Rows(const TFrmPlugMan &AForm)
  {
    QStringList rows;
    QAbstractItemModel *model = AForm.VTPlugs()->model();
    for (int i = 0; i < model->rowCount(); ++i)
      rows << model->index(i, 0).data().toString();
    return rows;
  }

  static QStringList Shown(const TFrmPlugMan &AForm)
  {
    QStringList values;
    // These captions must match the children of "Common properties" checked in
    // layoutWithoutRegistry.
    for (const char *name : {"Caption", "Default Language", "GUID"})
      values << AForm.InspplugInfo()->ItemByName(name)->Text();
    return values;
  }

private slots:
  void layoutWithoutRegistry()
  {
    TFrmPlugMan form(nullptr);
    QCOMPARE(form.objectName(), QString("FrmPlugMan"));
    QCOMPARE(form.windowTitle(), QString("Plugin Manager"));
    QCOMPARE(form.size(), QSize(508, 399));
    QVERIFY(form.findChild<QAction *>("MI1"));
    QCOMPARE(form.findChild<QAction *>("MI1")->text(), QString("Test1"));
    QCOMPARE(form.VTPlugs()->objectName(), QString("VTPlugs"));
    TPropertyInspector *insp = form.InspplugInfo();
    QCOMPARE(insp->objectName(), QString("InspplugInfo"));
    QCOMPARE(insp->TopLevelCount(), 1);
    TInspectorItem *common = insp->TopLevel(0);
    QCOMPARE(common->Caption(), QString("Common properties"));
    QStringList captions;
    for (int i = 0; i < common->ChildCount(); ++i)
      captions << common->Child(i)->Caption();
    QCOMPARE(captions, QStringList({"Caption", "Default Language", "GUID"}));
    QVERIFY(Rows(form).isEmpty());
    // With a null registry the refresh still leaves the list empty.
    form.MI1Click();
    QVERIFY(Rows(form).isEmpty());
  }

  void listsAndShowsTheRegistry()
  {
    QTemporaryDir out;
    TPlugBase plugs(out.path(), nullptr);
    plugs.AddFromDLL(Fixture("Good"));
    TFrmPlugMan form(&plugs);
    QCOMPARE(Rows(form), QStringList{"Alpha"});
    // Nothing is selected yet, so all three fields are blank.
    QCOMPARE(Shown(form), QStringList({"", "", ""}));

    plugs.AddFromDLL(Fixture("Logs"));
    // The list is taken when the form is built; the second plugin stays out until MI1 is
    // triggered.
    QCOMPARE(Rows(form), QStringList{"Alpha"});
    form.findChild<QAction *>("MI1")->trigger();
    QCOMPARE(Rows(form), QStringList({"Alpha", "Talker"}));

    QTreeView *tree = form.VTPlugs();
    tree->setCurrentIndex(tree->model()->index(0, 0));
    QCOMPARE(Shown(form), QStringList({"Alpha", "en", "{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}"}));
    tree->setCurrentIndex(tree->model()->index(1, 0));
    QCOMPARE(Shown(form), QStringList({"Talker", "", "{11111111-2222-3333-4444-555555555555}"}));
    // An invalid index clears the selection and blanks the fields again.
    tree->setCurrentIndex({});
    QCOMPARE(Shown(form), QStringList({"", "", ""}));
  }
};

QTEST_MAIN(TFormPlugManTest)
#include "tst_FormPlugMan.moc"
