/*
 * Tests that drive the main window through its menu actions: the new-session action, the plugin
 * start-up action and the plugin manager action. After each action the tests check the window's
 * child windows, session state, files on disk and the log view. init gives every test a fresh
 * TWindowFixture and cleanup drops it, so windows, prompts and shown dialogs do not carry over
 * between tests. FHome lives as long as the test object, and each test calls StartProgram before
 * it touches Main().
 */
#include "WindowFixture_support.h"
#include "common/TestHome.h"
#include "core/KXUtils.h"
#include "platform/IniFile.h"
#include "platform/QueuedPrompts.h"
#include "services/AppServices.h"
#include "services/FormLogs.h"
#include "services/FormPlugMan.h"
#include "services/KXAASessionsMan.h"
#include "services/KXLogs.h"
#include "services/PlugBase.h"
#include "windows/FormMain.h"
#include "windows/Program.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMenuBar>
#include <QTextEdit>
#include <QTreeView>
#include <QtTest>

#include <memory>

// The main window's "Sessions" and "Extensions" entries.
class TFormMainExtensionsTest : public QObject {
  Q_OBJECT

private:
  // Home folder for the whole run; DocumentsPath and Path give the places where the plugin tests
  // put or name their plugin folders.
  TTestHome FHome;
  // Built again in init and reset in cleanup, so each test starts with a fresh program.
  std::unique_ptr<TWindowFixture> FFixture;

  TFrmMain &Main() { return FFixture->Main(); }
  void StartProgram() { FFixture->StartProgram(); }

private slots:
  void initTestCase() { QVERIFY(KXUtilsInitialize()); }
  void init() { FFixture = std::make_unique<TWindowFixture>(); }
  void cleanup() { FFixture.reset(); }

  void newSessionChangesNothing()
  {
    // The child-window count is read before the trigger, so the later comparison shows that no
    // window was added.
    StartProgram();
    const int children = Main().ChildArea()->subWindowList().size();
    QVERIFY(Main().Action("ActSessNew")->isEnabled());
    Main().Action("ActSessNew")->trigger();
    QVERIFY(FFixture->Prompts().Asked().empty());
    QCOMPARE(Main().ChildArea()->subWindowList().size(), children);
    QCOMPARE(Main().SessionMan()->CurrIndex(), -1);
    QVERIFY(!Main().SessionMan()->IsActive());
    QVERIFY(!QFile::exists(QDir::current().filePath("MainSDB.db3")));
  }

  void initPlugsThenManagePlugins()
  {
    StartProgram();
    // The plugin goes into a "sub" folder below the configured one, and the descriptor files are
    // expected under AppDataFolder() + "Plugins/sub", the same sub path.
    const QString folder = QDir(FHome.DocumentsPath()).filePath("GlobalPlugins");
    QVERIFY(QDir().mkpath(folder + "/sub"));
    QVERIFY(QFile::copy(QString(BAXEL_PLUGIN_FIXTURES) + "/Good.so", folder + "/sub/Alpha.so"));
    // The folder is stored under Paths/Plugins before the trigger, because the count and file
    // checks below expect the action to use it.
    Main().SettingsStore().WriteString("Paths", "Plugins", folder);
    for (const char *name : {"ActPlugsSysInit", "ActPlugManage"})
      QVERIFY(Main().Action(name)->isEnabled());

    Main().Action("ActPlugsSysInit")->trigger();

    QCOMPARE(Main().PlugBase()->PluginsCount(), 1);
    QVERIFY(QFile::exists(AppDataFolder() + "Plugins/sub/Alpha_Descr1.txt"));
    QVERIFY(QFile::exists(AppDataFolder() + "Plugins/sub/Alpha_Descr2.txt"));
    QVERIFY(Services().LogManager->FrmLog()->RVViewLog()->toPlainText().contains(
        "Reading Plugs Descr: {\"Caption\":\"Alpha\""));

    QStringList listed;
    // The hook runs while the dialog is executing, so the plugin tree's model can still be read;
    // it collects the first-column text of every row.
    FFixture->Dialogs().OnExec = [&](QDialog &ADialog) {
      auto *manager = qobject_cast<TFrmPlugMan *>(&ADialog);
      QVERIFY(manager);
      QAbstractItemModel *model = manager->VTPlugs()->model();
      for (int i = 0; i < model->rowCount(); ++i)
        listed << model->index(i, 0).data().toString();
    };
    Main().Action("ActPlugManage")->trigger();
    // Shown records the dialog names in order, so exactly one plugin manager was opened.
    QCOMPARE(FFixture->Dialogs().Shown, QStringList{"FrmPlugMan"});
    QCOMPARE(listed, QStringList{"Alpha"});
  }

  void missingPluginsFolderIsLogged()
  {
    StartProgram();
    // A path under the test home that is never created.
    const QString missing = QDir(FHome.Path()).filePath("nowhere");
    Main().SettingsStore().WriteString("Paths", "Plugins", missing);
    Main().Action("ActPlugsSysInit")->trigger();
    QCOMPARE(Main().PlugBase()->PluginsCount(), 0);
    // The count must be exactly 1, so the missing folder is logged once and not repeated.
    QCOMPARE(Services().LogManager->FrmLog()->RVViewLog()->toPlainText().count("Plugins folder not found: " +
                                                                               missing),
             1);
  }
};

QTEST_MAIN(TFormMainExtensionsTest)
#include "tst_FormMainExtensions.moc"
