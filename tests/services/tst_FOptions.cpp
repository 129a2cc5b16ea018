/*
 * Drives the options dialog TFrmOptions with QtTest against a Settings.ini in the application data
 * folder, and checks that TFolderSettings reads the same folders without the dialog. Prompts are
 * answered from a TQueuedPrompts queue installed once for the whole run, before KXUtilsInitialize.
 * init deletes Settings.ini so each test starts with no saved settings, and cleanup requires every
 * prompt to have been answered. Tests edit fields, click the dialog's buttons by caption, and
 * compare the getters, the editors and the written file.
 */
#include "core/KXUtils.h"
#include "platform/IniFile.h"
#include "platform/PropertyInspector.h"
#include "platform/QueuedPrompts.h"
#include "services/AppServices.h"
#include "services/FOptions.h"
#include "services/FolderSettings.h"

#include "common/TestHome.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

#include <memory>

class TestFOptions : public QObject {
  Q_OBJECT

private:
  // Supplies the home and Documents paths that the dialog proposes folders under.
  TTestHome FHome;
  TQueuedPrompts FPrompts;
  // Held by pointer, so the override starts in initTestCase and ends in cleanupTestCase, around
  // KXUtilsInitialize and KXUtilsFinalize.
  std::unique_ptr<TPromptsOverride> FOverride;

  QString SettingsFile() const { return AppDataFolder() + "Settings.ini"; }

  static void WriteFile(const QString &AFileName, const QByteArray &AText)
  {
    QFile file(AFileName);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(AText);
  }

  static QString ReadFile(const QString &AFileName)
  {
    QFile file(AFileName);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString("<missing>");
  }

  static void ClickButton(QWidget *AParent, const QString &AText)
  {
    // Only visible buttons count, so a button with the same caption on a tab that is not shown is
    // never clicked.
    for (QPushButton *button : AParent->findChildren<QPushButton *>())
      if (button->text() == AText && button->isVisible()) {
        QTest::mouseClick(button, Qt::LeftButton);
        return;
      }
    QFAIL(qPrintable("no button " + AText));
  }

private slots:
  void initTestCase()
  {
    FOverride = std::make_unique<TPromptsOverride>(FPrompts);
    KXUtilsInitialize();
  }

  void init()
  {
    QFile::remove(SettingsFile());
    // No answers may be left queued from the previous test.
    QCOMPARE(FPrompts.Pending(), size_t(0));
  }

  void cleanup() { QCOMPARE(FPrompts.Unanswered(), 0); }

  void cleanupTestCase()
  {
    KXUtilsFinalize();
    FOverride.reset();
  }

  void getters_data()
  {
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QStringList>("expected");
    // With no saved paths the getters give bare relative names, and the four indexer files sit
    // under the indexer folder.
    const QStringList bare = {"DB",
                              "Indexer",
                              "Scripts",
                              "Plugins",
                              "Indexer/indexer.exe",
                              "Indexer/DBPath.txt",
                              "Indexer/result.cxt",
                              "Indexer/query.xml"};
    QTest::newRow("no Settings.ini") << QByteArray() << bare;
    QTest::newRow("other sections only") << QByteArray("[FrmMain]\nWidth=800\n") << bare;
    // Trailing slashes are removed, runs of them too: "/s//" gives "/s".
    QTest::newRow("saved folders with trailing slashes")
        << QByteArray("[Paths]\nPathXMLDB=/data/DB/\nPathIndexer=/data/Idx/\nScripts=/s//\nPlugins=/p\n")
        << QStringList{"/data/DB",
                       "/data/Idx",
                       "/s",
                       "/p",
                       "/data/Idx/indexer.exe",
                       "/data/Idx/DBPath.txt",
                       "/data/Idx/result.cxt",
                       "/data/Idx/query.xml"};
    // Section and key names match in any case, and an empty Plugins value stays empty instead of
    // falling back to "Plugins".
    QTest::newRow("names in another case")
        << QByteArray("[PATHS]\npathxmldb=x\nPATHINDEXER=relative/idx\nscripts=My Scripts\nplugins=\n")
        << QStringList{"x",
                       "relative/idx",
                       "My Scripts",
                       "",
                       "relative/idx/indexer.exe",
                       "relative/idx/DBPath.txt",
                       "relative/idx/result.cxt",
                       "relative/idx/query.xml"};
  }

  void getters()
  {
    QFETCH(QByteArray, settings);
    QFETCH(QStringList, expected);
    // An empty row means no file at all, which init has already removed.
    if (!settings.isEmpty())
      WriteFile(SettingsFile(), settings);
    TIniFile ini(SettingsFile());
    TFrmOptions options(ini);
    const QStringList actual = {options.GetXMLDBFolder(),    options.GetIndexerFolder(),
                                options.GetScriptsPath(),    options.GetPlugsPath(),
                                options.GetIndexerEXEPath(), options.GetIndexerDBPath(),
                                options.GetContextPath(),    options.GetQueryPath()};
    QCOMPARE(actual, expected);
    // The folders read without the dialog, as the script host does.
    const TFolderSettings folders(ini);
    const QStringList plain = {folders.GetXMLDBFolder(),    folders.GetIndexerFolder(),
                               folders.GetScriptsPath(),    folders.GetPlugsPath(),
                               folders.GetIndexerEXEPath(), folders.GetIndexerDBPath(),
                               folders.GetContextPath(),    folders.GetQueryPath()};
    QCOMPARE(plain, expected);
  }

  void captionAndWholePaths()
  {
    // A long path must be kept whole in its editor and repeated as the tooltip.
    const QString deep = "/home/someone/a/rather/deep/folder/that/does/not/fit/QuandelScripts";
    WriteFile(SettingsFile(), "[Paths]\nScripts=" + deep.toUtf8() + "\n");
    TIniFile ini(SettingsFile());
    TFrmOptions options(ini);
    QCOMPARE(options.windowTitle(), QString("Options"));
    QLineEdit *shown = nullptr;
    for (QLineEdit *edit : options.findChildren<QLineEdit *>())
      if (edit->text() == deep)
        shown = edit;
    QVERIFY(shown);
    QCOMPARE(shown->toolTip(), deep);
  }

  void theDialogBindsNothingProgramWide()
  {
    TIniFile ini(SettingsFile());
    TFrmOptions options(ini);
    // Building the dialog must leave the program-wide service pointers unset.
    QCOMPARE(Services().SettingsStorage, nullptr);
    QCOMPARE(Services().Folders, nullptr);
    QCOMPARE(Services().FrmOptions, nullptr);
  }

  void firstStartProposesFoldersUnderDocuments()
  {
    TIniFile ini(SettingsFile());
    TFrmOptions options(ini);
    // Without saved settings, the editors propose folders under Documents while the getters keep
    // their bare defaults until Save.
    const QString documents = FHome.DocumentsPath() + "/";
    QCOMPARE(options.IIFolderXMLDB->Text(), documents + "DB");
    QCOMPARE(options.IIFolderIndexer->Text(), documents + "DB_Index");
    QCOMPARE(options.IIFolder_Scripts->Text(), documents + "QuandelScripts");
    QCOMPARE(options.IIFolderPlugs->Text(), documents + "GlobalPlugins");
    // The root folder of these two editors is the program folder, with a trailing slash.
    QCOMPARE(options.IIFolderXMLDB->RootFolder(), QCoreApplication::applicationDirPath() + "/");
    QCOMPARE(options.IIFolderIndexer->RootFolder(), QCoreApplication::applicationDirPath() + "/");
    QCOMPARE(options.IICheckShowObjs->Checked(), false);

    options.show();
    // Cancel rejects the dialog and writes nothing.
    ClickButton(&options, "Cancel");
    QCOMPARE(options.result(), int(QDialog::Rejected));
    QVERIFY(!QFile::exists(SettingsFile()));
    QCOMPARE(options.GetScriptsPath(), QString("Scripts"));
  }

  void saveWritesKeysAndMakesScriptFolders()
  {
    // Another section is planted first to show that Save keeps it.
    WriteFile(SettingsFile(), "[FrmMain]\nLeft=10\n");
    TIniFile ini(SettingsFile());
    TFrmOptions options(ini);
    const QString scripts = FHome.Path() + "/work/My Scripts";
    options.IIFolder_Scripts->SetText(scripts);
    options.IIFolderXMLDB->SetText("/data/DB/");
    for (int round = 0; round < 2; ++round) { // the second time the folders exist already
      options.show();
      ClickButton(&options, "Save");
      QCOMPARE(options.result(), int(QDialog::Accepted));
      QVERIFY(QFileInfo(scripts).isDir());
      QVERIFY(QFileInfo(scripts + "/Debug").isDir());
      // Only the Debug subfolder is created under the scripts folder.
      QVERIFY(!QFileInfo::exists(scripts + "/DWS Script Files"));
    }
    const QString documents = FHome.DocumentsPath() + "/";
    const QString program = QCoreApplication::applicationDirPath() + "/";
    // [Paths] is appended after the kept section with its keys in this order. PathXMLDB keeps its
    // trailing slash as typed, LastFolder is the program folder, and unchanged proposals are saved
    // as shown.
    QCOMPARE(ReadFile(SettingsFile()),
             QString("[FrmMain]\nLeft=10\n[Paths]\nPathXMLDB=/data/DB/\nPathIndexer=%1DB_Index\n"
                     "LastFolder=%2\nScripts=%3\nPlugins=%1GlobalPlugins\n")
                 .arg(documents, program, scripts));
    // The getter strips the trailing slash that the file keeps.
    QCOMPARE(options.GetXMLDBFolder(), QString("/data/DB"));
    QCOMPARE(options.GetScriptsPath(), scripts);
  }

  void cancelKeepsEditsInTheDialog()
  {
    TIniFile ini(SettingsFile());
    TFrmOptions options(ini);
    options.show();
    QVERIFY(!options.IsChanged);
    // The editor's inner line edit is typed into as a user would, so the change notification that
    // sets IsChanged runs.
    auto *edit = options.IIFolderPlugs->Editor()->findChild<QLineEdit *>();
    QVERIFY(edit);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, "/elsewhere");
    QVERIFY(options.IsChanged);
    ClickButton(&options, "Cancel");
    // Cancel leaves the typed text in the editor, but the getter still gives the saved default.
    QCOMPARE(options.IIFolderPlugs->Text(), QString("/elsewhere"));
    QCOMPARE(options.GetPlugsPath(), QString("Plugins"));
    QVERIFY(!QFile::exists(SettingsFile()));
  }

  void browseForAFolder()
  {
    TIniFile ini(SettingsFile());
    TFrmOptions options(ini);
    options.show();
    // The folder picker is answered from the queue with the path of the chosen folder.
    FPrompts.Push(TQueuedPrompts::Text("/chosen/scripts"));
    auto *browse = options.IIFolder_Scripts->Editor()->findChild<QToolButton *>();
    QVERIFY(browse);
    QTest::mouseClick(browse, Qt::LeftButton);
    QCOMPARE(FPrompts.Asked().back().Kind, TQueuedPrompts::TKind::ChooseFolder);
    QCOMPARE(FPrompts.Asked().back().Title, QString("Browse for Scripts"));
    // The picker opens at the editor's current proposal.
    QCOMPARE(FPrompts.Asked().back().Text, FHome.DocumentsPath() + "/QuandelScripts");
    QCOMPARE(options.IIFolder_Scripts->Text(), QString("/chosen/scripts"));
    QVERIFY(options.IsChanged);
  }

  void resetDeletesQuandelIniAndMayRunTwice()
  {
    AppSettings().WriteString("ToolbarMain", "Visible", "1");
    QVERIFY(AppSettings().UpdateFile());
    const QString quandel = AppSettings().FileName();
    QVERIFY(QFile::exists(quandel));

    TIniFile ini(SettingsFile());
    TFrmOptions options(ini);
    options.show();
    options.findChild<QTabWidget *>()->setCurrentWidget(options.InspOptsInt);
    // The caption has a trailing space.
    ClickButton(options.InspOptsInt, "Reset ");
    QVERIFY(!QFile::exists(quandel));
    ClickButton(options.InspOptsInt, "Reset "); // missing file: no error
    // The method form also reports success when there is nothing left to delete.
    QVERIFY(options.ResetInterfaceSettings());
    QVERIFY(!QFile::exists(quandel));
    // The layout in memory is gone too: it cannot come back at exit.
    QCOMPARE(AppSettings().ReadString("ToolbarMain", "Visible", ""), QString());
    // After AppSettingsReset, a reinitialised program must not read the section back either.
    QVERIFY(AppSettingsReset());
    KXUtilsFinalize();
    KXUtilsInitialize();
    QVERIFY(!AppSettings().SectionExists("ToolbarMain"));
  }
};

// QTEST_MAIN creates the application object the widgets need and runs every private slot in order.
QTEST_MAIN(TestFOptions)
#include "tst_FOptions.moc"
