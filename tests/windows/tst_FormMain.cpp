/*
 * Tests the program's main frame and its start and stop. This covers first start with or without a
 * settings file, the script store's lifetime, the one maximized state all MDI children share,
 * side-bar categories, close questions, menu merging, copy and paste states, the busy scope, the
 * log window, settings kept or not kept, and the shared file dialogs. A new window fixture is made
 * for each test; most tests call StartProgram, and the fixture's queued prompts and dialogs both
 * record what was asked and supply answers in order. TProbeChild is an MDI child that counts what
 * the frame asked of it and answers its capability questions from public fields.
 */
#include "common/CloseQuestion.h"
#include "common/FileSizeLimit.h"
#include "services/AppServices.h"
#include "services/BusyScope.h"
#include "WindowFixture_support.h"
#include "common/TestHome.h"
#include "scripting/KXScriptBase.h"
#include "core/KXBigFCA.h"
#include "core/KXUtils.h"
#include "platform/IniFile.h"
#include "platform/QueuedPrompts.h"
#include "scripting/ScriptServices.h"
#include "services/FOptions.h"
#include "services/FormLogs.h"
#include "services/FormReport.h"
#include "services/KXLogs.h"
#include "services/SideBar.h"
#include "windows/FormEditBinCon.h"
#include "windows/FormIndepLattice.h"
#include "windows/FormMain.h"
#include "windows/FormLDSReq.h"
#include "windows/FormLogin.h"
#include "windows/FormRestReq.h"
#include "windows/FormSolverParams.h"
#include "windows/FormTestEXE.h"
#include "windows/Program.h"
#include "windows/damDialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMimeData>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <QStyle>
#include <QStyleOption>
#include <QProgressBar>
#include <QPushButton>
#include <QTextBlock>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

// A child that says what the frame asked of it.
class TProbeChild : public TMDIChildBase {
public:
  // When a list is given, each settings change appends this child to it, which records the order
  // in which the frame told the children.
  explicit TProbeChild(QList<TProbeChild *> *ASettingsLog = nullptr) : FSettingsLog(ASettingsLog)
  {
    setWindowTitle("Probe");
  }

  // Counters the close tests compare: one increment per Save and per DoBeforeClose call.
  int Saves = 0;
  int BeforeCloses = 0;
  // Answers given to the frame when it asks whether this child supports clipboard, paste and
  // delete. All start false.
  bool Clipboard = false;
  bool Paste = false;
  bool Delete = false;
  // Null until AddOwnMenu is called. The frame takes this menu through MainMenuItem when it merges
  // menus.
  QMenu *OwnMenu = nullptr;

  void GetCloseQuestion(QString &AText) override { AText = "Save the probe?"; }
  void DoBeforeClose() override { ++BeforeCloses; }
  void Save() override { ++Saves; }
  void DoSettingsChange() override
  {
    if (FSettingsLog)
      FSettingsLog->append(this);
  }
  bool IsSupportClipboard() override { return Clipboard; }
  bool IsSupportPaste() override { return Paste; }
  bool IsSupportDelete() override { return Delete; }
  QMenu *MainMenuItem() override { return OwnMenu; }
  QMenu *MenuToolbars() override { return Toolbars; }
  // Returned by MenuToolbars. Null unless a test sets it, and the View menu lists its actions.
  QMenu *Toolbars = nullptr;

  // Gives the child a menu bar of its own holding one submenu, as lattice windows have.
  void AddOwnMenu(const QString &ATitle)
  {
    OwnMenu = menuBar()->addMenu(ATitle);
    OwnMenu->addAction("Own item");
  }

private:
  // Not owned; it belongs to the test that passed it.
  QList<TProbeChild *> *FSettingsLog;
};

} // namespace

class TFormMainTest : public QObject {
  Q_OBJECT

private:
  TTestHome FHome;
  std::unique_ptr<TWindowFixture> FFixture;
  // Both point into the fixture and are valid only until cleanup resets it.
  TQueuedPrompts *FPrompts = nullptr;
  TQueuedDialogs *FDialogs = nullptr;

  TFrmMain &Main() { return FFixture->Main(); }
  TProgram &Program() { return FFixture->Program(); }
  void StartProgram(bool AWithSettings = true) { FFixture->StartProgram(AWithSettings); }

  // Every sub-window's widget in area order. A widget that is not an MDI child would come out
  // null.
  QList<TMDIChildBase *> Children()
  {
    QList<TMDIChildBase *> result;
    for (QMdiSubWindow *sub : Main().ChildArea()->subWindowList())
      result.append(qobject_cast<TMDIChildBase *>(sub->widget()));
    return result;
  }

  void Activate(TMDIChildBase *AChild) { Main().ChildArea()->setActiveSubWindow(AChild->SubWindow()); }

  // Keeps the names of enabled actions in input order, so the result can be compared with an
  // ordered list.
  QStringList Enabled(const QStringList &ANames)
  {
    QStringList result;
    for (const QString &name : ANames)
      if (Main().Action(name)->isEnabled())
        result.append(name);
    return result;
  }

private slots:
  // Runs once for the whole class. aResetLayoutIsNotWrittenBack finalizes and initializes KXUtils
  // again.
  void initTestCase() { QVERIFY(KXUtilsInitialize()); }

  // The program is not started here, so each test picks how: with or without settings, or made but
  // not started.
  void init()
  {
    FFixture = std::make_unique<TWindowFixture>();
    FPrompts = &FFixture->Prompts();
    FDialogs = &FFixture->Dialogs();
  }

  void cleanup() { FFixture.reset(); }

  void startsWithOrWithoutSettings_data()
  {
    QTest::addColumn<bool>("withSettings");
    QTest::newRow("first start: no Settings.ini") << false;
    QTest::newRow("later start") << true;
  }

  void startsWithOrWithoutSettings()
  {
    QFETCH(bool, withSettings);
    StartProgram(withSettings);
    // Only a start without Settings.ini shows the options dialog.
    QCOMPARE(Program().OptionsShownAtStart(), !withSettings);
    QCOMPARE(FDialogs->Shown, withSettings ? QStringList() : QStringList{"FrmOptions"});
    QVERIFY(Main().isVisible());
    QCOMPARE(Services().MainHost, static_cast<IMainHost *>(&Main()));
    QCOMPARE(Services().FrmOptions, &Program().Options());
    // The options were cancelled: nothing saved, so the getters give the bare names.
    QCOMPARE(Services().FrmOptions->GetScriptsPath(), QString("Scripts"));
    FFixture->StopProgram();
    // The settings file exists after the stop even when the first start was cancelled.
    QVERIFY(QFile::exists(TProgram::SettingsFileName()));
    // Nothing the program made is reachable once it is gone: the services before it are back.
    QCOMPARE(&Services(), &FFixture->OwnServices());
    QCOMPARE(Services().MainHost, nullptr);
    QCOMPARE(Services().FrmOptions, nullptr);

    // A cancelled first start saved no folders: the next start offers the options again.
    FDialogs->Shown.clear();
    FFixture->RestartProgram();
    QCOMPARE(FDialogs->Shown, withSettings ? QStringList() : QStringList{"FrmOptions"});
  }

  void scriptStoreLivesWithTheMainWindow()
  {
    StartProgram();
    QVERIFY(ScriptServices().ScriptDB);
    // The store file lives in the application data folder and is created as the program starts.
    QVERIFY(QFile::exists(AppDataFolder() + "Scripts.db3"));
    FFixture->StopProgram();
    QCOMPARE(ScriptServices().ScriptDB, nullptr);
  }

  void unopenableScriptStoreIsReportedAndTheProgramGoesOn()
  {
    QDir().mkpath(AppDataFolder());
    QFile::remove(AppDataFolder() + "Scripts.db3");
    // A folder at the store's path makes opening it fail. The one OK queued before it answers the
    // error prompt.
    QVERIFY(QDir().mkpath(AppDataFolder() + "Scripts.db3")); // a folder where the file belongs
    FPrompts->Push(TQueuedPrompts::Button(MR_OK));
    StartProgram();
    QCOMPARE(ScriptServices().ScriptDB, nullptr);
    QCOMPARE(FPrompts->Asked().size(), size_t(1));
    QCOMPARE(FPrompts->Asked()[0].Instruction, QString("The script store cannot be opened"));
    QVERIFY(Main().isVisible());
    FFixture->StopProgram();
    // Removing the folder lets later tests create the store file there.
    QDir(AppDataFolder() + "Scripts.db3").removeRecursively();
  }

  void logWindowIsFirstChildMaximized()
  {
    StartProgram();
    const QList<TMDIChildBase *> children = Children();
    QCOMPARE(children.size(), 1);
    auto *log = qobject_cast<TFrmLogs *>(children[0]);
    QVERIFY(log);
    QCOMPARE(log->windowTitle(), QString("Logs"));
    QVERIFY(log->SubWindow()->isMaximized());
    QCOMPARE(Main().LogMan(), Services().LogManager);
    QCOMPARE(Services().LogManager->FrmLog(), log);
    // A new report opens normal, and the log loses its maximized state too, because all children
    // share one state.
    TMDIReport *report = Main().ActReportsExecute();
    QVERIFY(!report->SubWindow()->isMaximized());
    // One state for all: the log behind a normal window is not maximized either.
    QVERIFY(!log->SubWindow()->isMaximized());
    // Maximizing the report and then activating the log shows the log maximized again.
    report->SubWindow()->showMaximized();
    Activate(log);
    QVERIFY(log->SubWindow()->isMaximized());
  }

  // Presses one of the buttons a maximized child puts at the right of the main menu bar.
  void PressMenuBarButton(QStyle::SubControl AButton)
  {
    QWidget *controls = Main().menuBar()->cornerWidget(Qt::TopRightCorner);
    QVERIFY(controls && controls->isVisible());
    QStyleOptionComplex option;
    option.initFrom(controls);
    // The style places each button according to which buttons are present, so all three are listed
    // to get the rects that are drawn.
    option.subControls = QStyle::SC_MdiMinButton | QStyle::SC_MdiNormalButton | QStyle::SC_MdiCloseButton;
    const QRect button = controls->style()->subControlRect(QStyle::CC_MdiControls, &option, AButton, controls);
    QVERIFY(!button.isEmpty());
    QTest::mouseClick(controls, Qt::LeftButton, {}, button.center());
  }

  // One entry per sub-window, in the area's list order. The log window comes first.
  QList<bool> MaximizedStates()
  {
    QList<bool> result;
    for (QMdiSubWindow *sub : Main().ChildArea()->subWindowList())
      result.append(sub->isMaximized());
    return result;
  }

  void childrenShareOneWindowState_data()
  {
    QTest::addColumn<bool>("throughActivation");
    // The other window was maximized by the user, or became so when it was activated.
    QTest::newRow("maximized, then the other activated") << true;
    QTest::newRow("each maximized in turn") << false;
  }

  void childrenShareOneWindowState()
  {
    QFETCH(bool, throughActivation);
    StartProgram();
    QMainWindow *main = &Main();
    // The size gives the maximized and normal layouts room to differ.
    main->resize(1000, 700);
    TProbeChild *first = CreateChild<TProbeChild>();
    first->setWindowTitle("First");
    // The first child is marked modified so that closing the second can be shown to ask nothing
    // about the first.
    first->SetIsModified(true);
    TProbeChild *second = CreateChild<TProbeChild>();
    second->setWindowTitle("Second");
    // The log, first and second are all normal, because a new child restores the others.
    QCOMPARE(MaximizedStates(), (QList<bool>{false, false, false}));

    // Maximizing one maximizes all; the menu bar's buttons and the caption are the active one's.
    first->SubWindow()->showMaximized();
    QCOMPARE(MaximizedStates(), (QList<bool>{true, true, true}));
    if (throughActivation) {
      Activate(second);
    } else {
      Activate(second);
      second->SubWindow()->showNormal();
      QCOMPARE(MaximizedStates(), (QList<bool>{false, false, false}));
      second->SubWindow()->showMaximized();
    }
    QCOMPARE(Main().ChildArea()->activeSubWindow(), second->SubWindow());
    QCOMPARE(MaximizedStates(), (QList<bool>{true, true, true}));
    // The caption carries the active child's title while the children are maximized.
    QCOMPARE(main->windowTitle(), QString("BAXEL - [Second]"));

    // Restore in the menu bar restores all.
    PressMenuBarButton(QStyle::SC_MdiNormalButton);
    QCOMPARE(MaximizedStates(), (QList<bool>{false, false, false}));
    QCOMPARE(main->windowTitle(), QString("BAXEL"));
    // After the restore, the menu bar's buttons are gone or hidden.
    QVERIFY(!Main().menuBar()->cornerWidget(Qt::TopRightCorner) ||
            !Main().menuBar()->cornerWidget(Qt::TopRightCorner)->isVisible());

    // Close in the menu bar closes the active window, without a question about the other's changes.
    first->SubWindow()->showMaximized();
    Activate(second);
    QPointer<TProbeChild> firstAlive(first), secondAlive(second);
    PressMenuBarButton(QStyle::SC_MdiCloseButton);
    // The close goes through deferred deletion, so QTRY_VERIFY waits for the second child to be
    // deleted.
    QTRY_VERIFY(!secondAlive);
    QVERIFY(firstAlive);
    QVERIFY(FPrompts->Asked().empty());
    QMdiSubWindow *active = Main().ChildArea()->activeSubWindow();
    QVERIFY(active);
    // The log and first are left, both still maximized.
    QCOMPARE(MaximizedStates(), (QList<bool>{true, true}));
    QCOMPARE(main->windowTitle(), "BAXEL - [" + active->windowTitle() + "]");
    // Clearing the flag lets teardown close the first child without a question that has no queued
    // answer.
    first->SetIsModified(false);
  }

  void aNewChildOpensNormalAndRestoresTheOthers()
  {
    StartProgram();
    TProbeChild *first = CreateChild<TProbeChild>();
    first->SubWindow()->showMaximized();
    QCOMPARE(MaximizedStates(), (QList<bool>{true, true}));
    TProbeChild *second = CreateChild<TProbeChild>();
    // The new child opens normal and restores the log and first. The caption loses its bracketed
    // title.
    QCOMPARE(MaximizedStates(), (QList<bool>{false, false, false}));
    QCOMPARE(Main().ChildArea()->activeSubWindow(), second->SubWindow());
    QCOMPARE(Main().windowTitle(), QString("BAXEL"));
  }

  void itemCountGoesWithItsWindow()
  {
    StartProgram();
    // The log window fills the item-count label. A report leaves it empty, and activating either
    // one updates it.
    auto *count = Main().findChild<QLabel *>("SBItemCount");
    QVERIFY(count);
    QVERIFY(count->text().startsWith("Items - "));
    TMDIReport *report = Main().ActReportsExecute();
    QCOMPARE(count->text(), QString());
    Activate(Services().LogManager->FrmLog());
    QVERIFY(count->text().startsWith("Items - "));
    Activate(report);
    QCOMPARE(count->text(), QString());
  }

  void frameTextsAndStates()
  {
    StartProgram();
    // The maximized log adds its caption, as multiple-document windows do.
    QCOMPARE(Main().windowTitle(), QString("BAXEL - [Logs]"));
    QStringList menus;
    for (QAction *item : Main().menuBar()->actions())
      menus.append(item->isSeparator() ? "-" : item->text());
    // Eleven entries with separators shown as "-". A lattice's own menu merges between the two
    // adjacent separators, as menuMergingInAndOut checks.
    QCOMPARE(menus, (QStringList{"File", "Sessions", "Tools", "Extensions", "Options", "-", "-", "View",
                                 "Windows", "-", "Help"}));
    // Index 3 is Extensions, which must be enabled.
    QVERIFY(Main().menuBar()->actions()[3]->isEnabled());
    QCOMPARE(Main().findChild<QToolBar *>("TBFile")->windowTitle(), QString("Main modes"));
    QVERIFY(Main().findChild<QToolBar *>("TBScripts")->isHidden());
    QCOMPARE(Main().findChild<QLabel *>("SBItemMode")->text(), QString("Edit"));
    QCOMPARE(Main().Action("ActIndepLattice")->text(), QString("Local artifacts"));
    QCOMPARE(Main().Action("ActNewArtBinCon")->text(), QString("Binary context..."));
    // All nine listed actions must be enabled right after start.
    QCOMPARE(Enabled({"ActReports", "ActAbout", "ActOptions", "ActExit", "ActWinTile", "ActWinCascade",
                      "ActQuandelLattice", "ActProfileEditor", "ActScriptEditorRun"})
                 .size(),
             9);
  }

  void queryArtifactEntriesOpenTheirWindows()
  {
    StartProgram();
    auto *button = Main().findChild<QToolButton *>("TBIQueryArtifact");
    QVERIFY(button && button->menu());
    QStringList entries;
    // Only visible entries are listed, and disabled ones are marked, so both hiding and disabling
    // show in one list.
    for (QAction *entry : button->menu()->actions())
      if (entry->isVisible())
        entries.append(entry->text() + (entry->isEnabled() ? "" : " (disabled)"));
    QCOMPARE(entries, (QStringList{"IDS query...", "REST query...", "Quandel query"}));
    QCOMPARE(Main().Action("ActLDSQuery")->toolTip(), QString("Query data from IDS"));
    Main().Action("ActLDSQuery")->trigger();
    auto *lds = qobject_cast<TFrmMDILDSQuery *>(Main().ActiveChild());
    QVERIFY(lds);
    QCOMPARE(lds->windowTitle(), QString("LDS Query"));
    Main().Action("ActRESTLattice")->trigger();
    auto *rest = qobject_cast<TFrmMDIRESTQuery *>(Main().ActiveChild());
    QVERIFY(rest);
    QCOMPARE(rest->windowTitle(), QString("REST Query"));
    // Both query windows go under the editors category, in the order they were opened.
    QCOMPARE(Main().CatsWinds()->Windows(SBCatEditors), (QList<TMDIChildBase *>{lds, rest}));
  }

  void sideBarCategoryPerWindowKind()
  {
    StartProgram();
    TMDIReport *report = Main().ActReportsExecute();
    auto *editor = CreateChild<TProbeChild>();
    TCategoryButtons *bar = Main().CatsWinds();
    QCOMPARE(bar->Windows(SBCatLogs), QList<TMDIChildBase *>{Services().LogManager->FrmLog()});
    QCOMPARE(bar->Windows(SBCatReports), QList<TMDIChildBase *>{report});
    QCOMPARE(bar->Windows(SBCatEditors), QList<TMDIChildBase *>{editor});
    QCOMPARE(bar->Windows(SBCatVisualizers), QList<TMDIChildBase *>());
    // The category caption is compared exactly as the code spells it.
    QCOMPARE(bar->Category(SBCatVisualizers)->text(0), QString("Vizualizers"));
    QCOMPARE(bar->Category(SBCatReports)->background(0).color(), QColor(255, 235, 234));
    QCOMPARE(bar->ButtonOf(report)->text(0), QString("Report"));

    // The side-bar button follows a rename and goes away when its window closes.
    report->Rename("Findings");
    QCOMPARE(bar->ButtonOf(report)->text(0), QString("Findings"));
    QVERIFY(editor->CloseWindow());
    QCOMPARE(bar->Windows(SBCatEditors), QList<TMDIChildBase *>());
  }

  void closeQuestion_data()
  {
    AddCloseQuestionColumns();
    QTest::addColumn<bool>("modifiedAfter"); // the probe's Save leaves the flag as it was
    // modifiedAfter is true only for a modified child whose answer was not No. Yes saves, but the
    // probe's Save leaves the flag set, and Cancel keeps it. No discards the changes, and the flag
    // goes.
    AddCommonCloseRows(
        [](QTestData &ARow, const TCloseCase &ACase) { ARow << (ACase.Modified && ACase.Answer != MR_No); });
  }

  void closeQuestion()
  {
    QFETCH(bool, modified);
    QFETCH(int, answer);
    QFETCH(bool, closes);
    QFETCH(bool, saved);
    QFETCH(bool, modifiedAfter);
    // DoBeforeClose runs exactly when Save does in these rows, so both counts are compared with
    // the same number.
    const int saves = saved ? 1 : 0;
    StartProgram();
    auto *child = CreateChild<TProbeChild>();
    QPointer<TProbeChild> alive(child);
    child->SetIsModified(modified);
    QueueCloseAnswer(*FPrompts, answer);
    QCOMPARE(child->CloseWindow(), closes);
    // Only a modified child is asked, and the question must offer Cancel.
    QCOMPARE(FPrompts->Asked().size(), size_t(modified ? 1 : 0));
    if (modified) {
      const auto &asked = FPrompts->Asked().front();
      QCOMPARE(asked.Title, QString("Closing"));
      QCOMPARE(asked.Instruction, QString("Save the probe?"));
      QVERIFY(std::find(asked.Buttons.begin(), asked.Buttons.end(), MR_Cancel) != asked.Buttons.end());
    }
    QCOMPARE(child->Saves, saves);
    QCOMPARE(child->BeforeCloses, saves);
    QCOMPARE(child->IsModified(), modifiedAfter);
    // The side-bar button remains exactly when the child stays open.
    QCOMPARE(Main().CatsWinds()->ButtonOf(child) != nullptr, !closes);
    // Both steps let a closed child's deferred deletion run before the QPointer is checked.
    QTest::qWait(0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(alive.isNull(), closes);
  }

  void unreadableSettingsAreReportedInAWindow()
  {
    QFile::remove(TProgram::SettingsFileName());
    // A folder at the settings path makes the file unreadable at start and unwritable at exit.
    QVERIFY(QDir().mkpath(TProgram::SettingsFileName()));
    FFixture->RestartProgram();
    FFixture->StopProgram();
    // The folder is removed before the checks, so a failing check cannot leave it behind for later
    // tests.
    QDir(TProgram::SettingsFileName()).removeRecursively();
    // The exit could not write it either; the note would be told at the next start.
    QCOMPARE(TakeSettingsNotSaved().size(), qsizetype(1));
    // One warning is shown at start, naming the file that cannot be read.
    QCOMPARE(FPrompts->Asked().size(), size_t(1));
    const auto &warning = FPrompts->Asked().front();
    QCOMPARE(warning.Icon, TPromptIcon::Warning);
    QCOMPARE(warning.Instruction, QString("Settings and layouts will not be kept"));
    QVERIFY2(warning.Content.contains(TProgram::SettingsFileName() + "\" cannot be read."),
             qPrintable(warning.Content));
  }

  void settingsNotSavedAtExitAreToldOnceAtTheNextStart()
  {
    // Drops any note left by earlier tests, so only this test's stop counts.
    TakeSettingsNotSaved();
    StartProgram();
    {
      // Too small for the placement the main window writes as it goes.
      TFileSizeLimit limit(64);
      FFixture->StopProgram();
    }
    QFile settings(TProgram::SettingsFileName());
    QVERIFY(settings.open(QIODevice::ReadOnly));
    // The size limit lets only the first section reach the file. The rest of what the exit writes
    // is lost.
    QCOMPARE(settings.readAll(), QByteArray("[Paths]\n"));
    FFixture->RestartProgram();
    QCOMPARE(FPrompts->Asked().size(), size_t(1));
    const auto &warning = FPrompts->Asked().front();
    QCOMPARE(warning.Icon, TPromptIcon::Warning);
    QCOMPARE(warning.Instruction, QString("The settings of the last session could not be saved"));
    QVERIFY2(warning.Content.contains("Settings.ini"), qPrintable(warning.Content));
    // After another restart the prompt count is still one: the note about the lost settings is
    // shown only once.
    FFixture->RestartProgram();
    QCOMPARE(FPrompts->Asked().size(), size_t(1));
  }

  void mainCloseAsksEveryChild()
  {
    StartProgram();
    auto *child = CreateChild<TProbeChild>();
    child->SetIsModified(true);
    FPrompts->Push(TQueuedPrompts::Cancel());
    // Cancel refuses the frame's close, and the frame stays shown.
    QVERIFY(!Main().close());
    QVERIFY(Main().isVisible());
    FPrompts->Push(TQueuedPrompts::Button(MR_No));
    QVERIFY(Main().close());
    // Pending 0 means every queued answer was used. Unanswered 0 means no prompt came without a
    // queued answer.
    QCOMPARE(FPrompts->Pending(), size_t(0));
    QCOMPARE(FPrompts->Unanswered(), 0);
    // The log is not closed by the frame's close; it lives until the main window goes.
    QVERIFY(Services().LogManager->FrmLog());
  }

  void mainCloseCancelledLaterClosesNothing()
  {
    StartProgram();
    QPointer<TProbeChild> first = CreateChild<TProbeChild>();
    QPointer<TProbeChild> second = CreateChild<TProbeChild>();
    first->SetIsModified(true);
    second->SetIsModified(true);
    // The first child answers Yes and is saved. The second cancels, and the frame then closes
    // nothing, not even the child already saved.
    FPrompts->Push(TQueuedPrompts::Button(MR_Yes));
    FPrompts->Push(TQueuedPrompts::Cancel());
    QVERIFY(!Main().close());
    QVERIFY(first && second);
    QCOMPARE(first->Saves, 1);
    QCOMPARE(Main().findChild<QMdiArea *>()->subWindowList().size(), 3);
    // Both answered once; closing asks nothing more.
    FPrompts->Push(TQueuedPrompts::Button(MR_Yes));
    FPrompts->Push(TQueuedPrompts::Button(MR_No));
    QVERIFY(Main().close());
    QCOMPARE(FPrompts->Pending(), size_t(0));
    QCOMPARE(FPrompts->Unanswered(), 0);
    // A cancelled close does not count as answered: both children are asked again, and the first
    // is saved a second time.
    QCOMPARE(first->Saves, 2);
    // The log is not closed by the frame's close; it lives until the main window goes.
    QVERIFY(Services().LogManager->FrmLog());
  }

  void menuMergingInAndOut()
  {
    StartProgram();
    auto *lattice = CreateChild<TProbeChild>();
    lattice->AddOwnMenu("Lattice");
    QMenuBar *bar = Main().menuBar();
    TMDIReport *report = Main().ActReportsExecute();
    // While the report is active, the lattice's menu stays off the main bar.
    QVERIFY(!bar->actions().contains(lattice->OwnMenu->menuAction()));

    Activate(lattice);
    // Merging adds one entry to the 11: the menu lands at index 6, between the separators now at 5
    // and 7. It leaves the child's own bar while merged.
    QCOMPARE(bar->actions().size(), 12);
    QCOMPARE(bar->actions()[6], lattice->OwnMenu->menuAction());
    QVERIFY(bar->actions()[5]->isSeparator());
    QVERIFY(bar->actions()[7]->isSeparator());
    QVERIFY(!lattice->menuBar()->actions().contains(lattice->OwnMenu->menuAction()));

    Activate(report);
    // On deactivation the menu goes back to the child's own bar, and the main bar returns to 11
    // entries.
    QCOMPARE(bar->actions().size(), 11);
    QVERIFY(!bar->actions().contains(lattice->OwnMenu->menuAction()));
    QVERIFY(lattice->menuBar()->actions().contains(lattice->OwnMenu->menuAction()));

    Activate(lattice);
    QCOMPARE(bar->actions()[6], lattice->OwnMenu->menuAction());
    QVERIFY(lattice->CloseWindow());
    // Closing the active child removes its merged menu.
    QCOMPARE(bar->actions().size(), 11);
  }

  void viewMenuFollowsTheActiveChild()
  {
    StartProgram();
    auto *child = CreateChild<TProbeChild>();
    child->Toolbars = new QMenu(child);
    child->Toolbars->addAction("Diagram");
    child->Toolbars->addAction("Navigator");
    auto *toolbars = Main().findChild<QMenu *>("MIActiveToolbars");
    auto *panes = Main().findChild<QMenu *>("MIActivePanes");
    // MIViewPopup refills the View submenus from the active child. The probe gives two toolbar
    // entries and no panes.
    Main().MIViewPopup();
    QVERIFY(toolbars->isEnabled());
    QCOMPARE(toolbars->actions().size(), 2);
    QVERIFY(panes->isEnabled());
    QVERIFY(panes->actions().isEmpty());

    Activate(Services().LogManager->FrmLog());
    Main().MIViewPopup();
    // The log gives no toolbars, so the submenu is emptied, not left with the probe's entries.
    QVERIFY(toolbars->actions().isEmpty());

    QVERIFY(child->CloseWindow());
    QVERIFY(!Services().LogManager->FrmLog()->CloseWindow()); // hidden; no child is active any more
    QCOMPARE(Main().ActiveChild(), nullptr);
    Main().MIViewPopup();
    // With no active child, both submenus are disabled.
    QVERIFY(!toolbars->isEnabled());
    QVERIFY(!panes->isEnabled());
  }

  void updateCopyPaste_data()
  {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("clipboardFilled");
    QTest::addColumn<QStringList>("enabled");
    QTest::newRow("no clipboard support") << "plain" << true << QStringList();
    // A report allows cut and copy, but the main Paste stays off even with a filled clipboard.
    QTest::newRow("report: cut and copy, never the main paste")
        << "report" << true << QStringList{"ActCut", "ActCopy"};
    QTest::newRow("log: copy only") << "log" << true << QStringList{"ActCopy"};
    QTest::newRow("paste with clipboard content") << "paste" << true << QStringList{"ActCopy", "ActPaste"};
    // Paste needs both the child's support and some clipboard content.
    QTest::newRow("paste with an empty clipboard") << "paste" << false << QStringList{"ActCopy"};
  }

  void updateCopyPaste()
  {
    QFETCH(QString, kind);
    QFETCH(bool, clipboardFilled);
    QFETCH(QStringList, enabled);
    const QStringList edit{"ActCut", "ActCopy", "ActPaste"};
    if (clipboardFilled)
      QGuiApplication::clipboard()->setText("x");
    else
      QGuiApplication::clipboard()->clear();
    TProgram &program = FFixture->MakeProgram();
    // Before the program starts there is no child, so none of the three actions is on.
    QCOMPARE(Enabled(edit), QStringList()); // no child yet
    program.Start();
    QApplication::setActiveWindow(&Main());
    TMDIChildBase *child = nullptr;
    if (kind == "report") {
      child = Main().ActReportsExecute();
    } else if (kind == "log") {
      child = Services().LogManager->FrmLog();
      // Another child is activated first, so the activation below is a real change of the active
      // child, which updates the actions.
      Activate(Main().ActReportsExecute());
    } else {
      auto *probe = CreateChild<TProbeChild>();
      probe->Clipboard = kind == "paste";
      probe->Paste = kind == "paste";
      child = probe;
      Activate(Main().ActReportsExecute());
    }
    Activate(child);
    QCOMPARE(Main().ActiveChild(), child);
    QCOMPARE(Enabled(edit), enabled);
  }

  void copyActsOnTheActiveChildOnly()
  {
    StartProgram();
    TMDIReport *report = Main().ActReportsExecute();
    report->GetEditor()->setPlainText("copied text");
    report->GetEditor()->selectAll();
    QGuiApplication::clipboard()->clear();
    Main().Action("ActCopy")->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), QString("copied text"));
    Main().Action("ActCut")->trigger();
    // Cut removes the selected text from the report's editor.
    QCOMPARE(report->GetEditor()->toPlainText(), QString());
  }

  void busyWindowRefusesCloseAndSecondOperation()
  {
    StartProgram();
    auto *child = CreateChild<TProbeChild>();
    bool secondStarted = true;
    bool closedMeanwhile = true;
    {
      TBusyScope busy;
      // The first scope starts the operation, marks the frame busy and lights the status LED.
      QVERIFY(busy.Started());
      QVERIFY(Main().IsBusy());
      QVERIFY(Main().findChild<QLabel *>("SBItLed")->property("Busy").toBool());
      // What the user does while progress is drawn: start another operation, close things.
      QTimer::singleShot(0, &Main(), [&] {
        TBusyScope second;
        secondStarted = second.Started();
        closedMeanwhile = child->CloseWindow() || Main().close();
      });
      // Progress(5, 10) sets the bottom bar to 5 and the taskbar maximum to 10. The queued timer
      // runs while this scope is still open.
      busy.Progress(5, 10);
      QCOMPARE(Main().findChild<QProgressBar *>("ProgressBottom")->value(), 5);
      QCOMPARE(Main().TaskbarProgress().ProgressMaximum(), 10);
      TBusyScope nested; // a step of the same operation
      QVERIFY(nested.Started());
    }
    // During the operation a second scope does not start, and neither the child nor the frame
    // closes.
    QVERIFY(!secondStarted);
    QVERIFY(!closedMeanwhile);
    QVERIFY(!Main().IsBusy());
    QVERIFY(!Main().findChild<QLabel *>("SBItLed")->property("Busy").toBool());
    QCOMPARE(Main().findChild<QProgressBar *>("ProgressBottom")->value(), 0);
    // Once the scope ends, the LED is off, the bar reads 0 and the taskbar maximum is back to 100.
    QCOMPARE(Main().TaskbarProgress().ProgressMaximum(), 100);
    QVERIFY(child->CloseWindow());
  }

  void logWindowCannotBeLost()
  {
    StartProgram();
    TFrmLogs *log = Services().LogManager->FrmLog();
    // Closing the log is refused; the log is hidden instead, and events still reach it.
    QVERIFY(!log->CloseWindow());
    QVERIFY(log->SubWindow()->isHidden());
    Services().LogManager->AddEvent("after closing");
    QCOMPARE(Services().LogManager->FrmLog(), log);
    QVERIFY(log->RVViewLog()->toPlainText().contains("after closing"));
    QCOMPARE(Main().ActiveChild(), nullptr);
    // The side-bar button shows the hidden log again and makes it the active child.
    Main().CatsWindsButtonClicked(log);
    QVERIFY(!log->SubWindow()->isHidden());
    QCOMPARE(Main().ActiveChild(), log);

    // Even a log window destroyed behind the manager's back is made anew, not written to.
    delete log->SubWindow();
    Services().LogManager->AddEvent("recreated");
    TFrmLogs *again = Services().LogManager->FrmLog();
    QVERIFY(again);
    QVERIFY(again->RVViewLog()->toPlainText().contains("recreated"));
    // The new log is the only one under the logs category.
    QCOMPARE(Main().CatsWinds()->Windows(SBCatLogs), QList<TMDIChildBase *>{again});
  }

  void logCountsItemsAndClears()
  {
    StartProgram();
    TFrmLogs *log = Services().LogManager->FrmLog();
    Activate(Main().ActReportsExecute());
    Services().LogManager->AddEvent("first");
    Services().LogManager->AddEvent("second");
    Activate(log);
    // Each event is one block, with its text after the stamp.
    QCOMPARE(log->RVViewLog()->document()->blockCount(), 2);
    QVERIFY(log->RVViewLog()->document()->findBlockByNumber(1).text().endsWith(" second"));
    QCOMPARE(Main().findChild<QLabel *>("SBItemCount")->text(), QString("Items - 2"));
    log->ActLogClearExecute();
    QCOMPARE(log->RVViewLog()->toPlainText(), QString());
    // Clearing the log resets the count to 0 while the log is active.
    QCOMPARE(Main().findChild<QLabel *>("SBItemCount")->text(), QString("Items - 0"));
  }

  void copyLogSelectionToReport()
  {
    StartProgram();
    TFrmLogs *log = Services().LogManager->FrmLog();
    // Empty selection: a message, no report picker.
    log->ActLogCopyToRepExecute();
    QCOMPARE(FPrompts->Asked().size(), size_t(1));
    QCOMPARE(FPrompts->Asked()[0].Instruction, QString("Selection is empty!"));

    Services().LogManager->AddEvent("lattice generated");
    log->ActLogSelectAllExecute();
    // No report open: the picker warns and nothing is copied.
    log->ActLogCopyToRepExecute();
    QCOMPARE(FPrompts->Asked().size(), size_t(2));
    QCOMPARE(FPrompts->Asked()[1].Instruction, QString("This session has no reports!"));

    TMDIReport *first = Main().ActReportsExecute();
    first->Rename("First");
    TMDIReport *second = Main().ActReportsExecute();
    second->Rename("Second");
    Activate(first);
    // Index 1 picks the second report in the picker's list. The first report receives nothing.
    FPrompts->Push(TQueuedPrompts::Index(1));
    log->ActLogCopyToRepExecute();
    const auto &picker = FPrompts->Asked()[2];
    QCOMPARE(picker.Instruction, QString("Select one of the session reports."));
    QCOMPARE(picker.Items, (QStringList{"First", "Second"}));
    QCOMPARE(first->GetEditor()->toPlainText(), QString());
    QTextDocument *doc = second->GetEditor()->document();
    QVERIFY(doc->toPlainText().endsWith(" lattice generated"));
    // The stamp keeps its style (text style 2: bold navy), the event text the default one.
    QTextCursor stamp(doc);
    // Position 1 lies inside the stamp at the start of the copied line.
    stamp.setPosition(1);
    QCOMPARE(stamp.charFormat().fontWeight(), int(QFont::Bold));
    QCOMPARE(stamp.charFormat().foreground().color(), QColor(0, 0, 128));
    QTextCursor text(doc);
    text.movePosition(QTextCursor::End);
    QCOMPARE(text.charFormat().fontWeight(), int(QFont::Normal));
    // One editing step: one undo takes it all back.
    doc->undo();
    QCOMPARE(doc->toPlainText(), QString());
  }

  void renameFromTheSideBar()
  {
    StartProgram();
    TMDIReport *report = Main().ActReportsExecute();
    Main().CatsWindsContextPopup(QPoint(0, 0), nullptr);
    // A context call without a window sets no target, so Rename stays off.
    QVERIFY(!Main().ChildWinTarget());
    Main().PopUpWindowsPopup();
    QVERIFY(!Main().Action("actWinRename")->isEnabled());

    Main().CatsWindsContextPopup(QPoint(0, 0), report);
    // Closes the menu that the context call opened, before the popup is prepared again.
    Main().findChild<QMenu *>("PopUpWindows")->close();
    Main().PopUpWindowsPopup();
    QVERIFY(Main().Action("actWinRename")->isEnabled());
    FPrompts->Push(TQueuedPrompts::Cancel());
    Main().Action("actWinRename")->trigger();
    QCOMPARE(report->windowTitle(), QString("Report"));
    FPrompts->Push(TQueuedPrompts::Text("Summary"));
    Main().Action("actWinRename")->trigger();
    QCOMPARE(FPrompts->Asked().back().Title, QString("New window title"));
    // The prompt offers the current title as its default text.
    QCOMPARE(FPrompts->Asked().back().Text, QString("Report"));
    QCOMPARE(report->windowTitle(), QString("Summary"));
    QCOMPARE(Main().CatsWinds()->ButtonOf(report)->text(0), QString("Summary"));
  }

  void newArtifactWithoutEarlierChoice()
  {
    StartProgram();
    auto *button = Main().findChild<QToolButton *>("TBINewArtifact");
    Main().ActNewArtifactExecute();
    // With the toolbar shown, the command opens the button's menu and asks nothing.
    QVERIFY(button->menu()->isVisible());
    button->menu()->close();
    QVERIFY(FPrompts->Asked().empty());
    Main().findChild<QToolBar *>("TBFile")->hide();
    Main().ActNewArtifactExecute();
    // With the toolbar hidden there is no menu to open, so the user is asked to choose an
    // artifact.
    QCOMPARE(FPrompts->Asked().size(), size_t(1));
    QCOMPARE(FPrompts->Asked()[0].Instruction, QString("Please select one of the artefacts"));
  }

  void contextEditorBuildsALatticeWindow()
  {
    StartProgram();
    Main().Action("ActNewArtBinCon")->trigger();
    auto *editor = qobject_cast<TFrmEditBinCon *>(Children().last());
    QVERIFY(editor);
    // Object 0 has attributes {0,1} and object 1 has {0,2}. The concepts are ({0,1},{0}),
    // ({0},{0,1}), ({1},{0,2}) and the bottom with all three attributes and no object: 4 vertices.
    editor->Con().GenerateStdObjsAttrs(2, 3);
    editor->Con().SetElem(0, 0, true);
    editor->Con().SetElem(0, 1, true);
    editor->Con().SetElem(1, 0, true);
    editor->Con().SetElem(1, 2, true);
    editor->Action("ActBuildLattice")->trigger();
    auto *lattice = qobject_cast<TMDIIndepFCALattice *>(Children().last());
    QVERIFY(lattice);
    QCOMPARE(lattice->windowTitle(), QString("Lattice"));
    QCOMPARE(lattice->Lattice().VertexCount(), 4);
    // The window holds a copy: editing the editor's context leaves the lattice alone.
    editor->Con().SetElem(1, 1, true);
    QVERIFY(!lattice->Lattice().InitialContext().GetElem(1, 1));
  }

  void optionsThenEveryChildFromLastToFirst()
  {
    StartProgram();
    QList<TProbeChild *> order;
    auto *a = CreateChild<TProbeChild>(&order);
    auto *b = CreateChild<TProbeChild>(&order);
    Main().ActOptionsExecute();
    QCOMPARE(FDialogs->Shown, QStringList{"FrmOptions"});
    // The options are shown, then each child is told of the change, last created first.
    QCOMPARE(order, (QList<TProbeChild *>{b, a}));
  }

  void loginFormIsMadeButNeverShown()
  {
    StartProgram();
    TFrmLogin &login = Program().Login();
    QCOMPARE(login.objectName(), QString("FrmLogin"));
    QCOMPARE(login.windowTitle(), QString("Login"));
    QCOMPARE(login.size(), QSize(343, 291));
    QVERIFY(!login.isVisible());
    // The login form is made without child widgets and never shown. It is destroyed with the
    // program.
    QVERIFY(login.findChildren<QWidget *>().isEmpty());
    QPointer<TFrmLogin> gone(&login);
    FFixture->StopProgram();
    QVERIFY(gone.isNull());
  }

  void testWindowBehindTheHiddenAction()
  {
    StartProgram();
    QAction *action = Main().Action("ActTestEXE");
    QCOMPARE(action->text(), QString("Test EXE"));
    QCOMPARE(action->property("Category").toString(), QString("Tests"));
    // The action is hidden, but triggering it still opens the test window.
    QVERIFY(!action->isVisible());
    action->trigger();
    auto *test = qobject_cast<TFrmTestEXE *>(Main().ActiveChild());
    QVERIFY(test);
    QCOMPARE(test->windowTitle(), QString("Test"));
    QStringList captions;
    for (QPushButton *button :
         {test->But1, test->ButSolverParams, test->ButSessionTest, test->ButGraph1, test->ButSets})
      captions << button->text();
    QCOMPARE(captions, (QStringList{"But1", "Solver Params Editor", "Session test", "Graph1", "Sets"}));

    // "Sets": 8899 is in {2, 8899}, said as the number of true.
    FPrompts->Push(TQueuedPrompts::Button(MR_OK));
    test->ButSets->click();
    QCOMPARE(FPrompts->Asked().size(), size_t(1));
    // The expected text is compared as the code produces it.
    QCOMPARE(FPrompts->Asked()[0].Instruction, QString("-1"));

    // "But1": the parameter record in the client folder, members in their stored order.
    QFile::remove(TFrmTestEXE::RecordFileName());
    test->But1->click();
    QVERIFY(TFrmTestEXE::RecordFileName().startsWith(AppDataFolder()));
    QFile record(TFrmTestEXE::RecordFileName());
    QVERIFY(record.open(QIODevice::ReadOnly));
    const QByteArray json = record.readAll();
    // The record's members are compared as exact text, in their stored order.
    QCOMPARE(json,
             QByteArray("{\n  \"ParamIndex\": 0,\n  \"ParamType\": \"Alt\",\n  \"Caption\": \"Title\",\n"
                        "  \"Hint\": \"Hint - long\",\n  \"Info\": \"one|two|three\",\n"
                        "  \"DefValue\": \"two\"\n}"));

    // "Solver Params Editor": every kind of parameter in two groups; the answer is ignored.
    QStringList rows;
    FDialogs->PushResult(QDialog::Accepted, [&rows](QDialog &ADialog) {
      auto &params = dynamic_cast<TFrmSolverParams &>(ADialog);
      QVERIFY(params.ParamCount() == 7);
      for (int i = 0; i < params.ParamCount(); ++i)
        rows << QString::fromStdString(params.GetParams(i)->ParamName()) + "=" +
                    params.GetParams(i)->ValueAsString();
      params.SetCurrentGroup("general");
      // The group is set in lower case and reads back as "General".
      rows << params.CurrentGroup();
    });
    test->ButSolverParams->click();
    QCOMPARE(FDialogs->Shown.last(), QString("FrmSolverParams"));
    // The float value is formatted with the current locale, so the expected text uses the same
    // decimal separator.
    QCOMPARE(rows, (QStringList{"StringId=str", "IntId=10", "FloatId=" + QLocale().toString(10.1),
                                "OptId=True", "AltId=choice 1", "PathId=", "FolderId=", "General"}));

    // Session test and Graph1 do nothing; the window closes without a question.
    test->ButSessionTest->click();
    test->ButGraph1->click();
    // The count is still one, so the two buttons raised no prompt.
    QCOMPARE(FPrompts->Asked().size(), size_t(1));
    QPointer<TFrmTestEXE> closing(test);
    QVERIFY(test->CloseWindow());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(closing.isNull());
  }

  void aboutBox()
  {
    StartProgram();
    Main().ActAboutExecute();
    QCOMPARE(FDialogs->Shown, QStringList{"FrmAbout"});
  }

  void firstStartUsesMostOfTheScreen()
  {
    StartProgram();
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QRect placed = Main().geometry();
    // Between 80% and 90% of the available area, by integer division. A width of 1920, for
    // example, allows 1536 to 1728.
    QVERIFY2(placed.width() >= area.width() * 8 / 10 && placed.width() <= area.width() * 9 / 10,
             qPrintable(QString("%1 of %2").arg(placed.width()).arg(area.width())));
    QVERIFY2(placed.height() >= area.height() * 8 / 10 && placed.height() <= area.height() * 9 / 10,
             qPrintable(QString("%1 of %2").arg(placed.height()).arg(area.height())));
    // The window is centered within one pixel on each axis.
    QVERIFY(qAbs(placed.center().x() - area.center().x()) <= 1);
    QVERIFY(qAbs(placed.center().y() - area.center().y()) <= 1);
  }

  void badPlacementsKeepTheDefault_data()
  {
    QTest::addColumn<QString>("placement");
    QTest::newRow("cut short") << QString("AdnQywADAAAAAAAA");
    QTest::newRow("foreign") << QString("bm90IGEgcGxhY2VtZW50IGF0IGFsbA==");
    // "tiny" is a marker: the test replaces it with a real saved geometry of a 30×20 window at the
    // origin.
    QTest::newRow("tiny at the origin") << QString("tiny");
  }

  void badPlacementsKeepTheDefault()
  {
    QFETCH(QString, placement);
    StartProgram();
    const QSize defaults = Main().size();
    QString stored = placement;
    if (placement == "tiny") {
      Main().setGeometry(0, 0, 30, 20);
      // The geometry is stored Base64-encoded, as the other rows are.
      stored = QString::fromLatin1(Main().saveGeometry().toBase64());
    }
    FFixture->StopProgram();
    TIniFile settings(TProgram::SettingsFileName());
    // The placement is written while the program is stopped, so the next start reads it.
    settings.WriteString("FrmMain", "Placement", stored);
    QVERIFY(settings.UpdateFile());
    FFixture->RestartProgram();
    // Each bad placement is ignored, and the start keeps the default size.
    QCOMPARE(Main().size(), defaults);
  }

  void aResetLayoutIsNotWrittenBack()
  {
    StartProgram();
    // Closing the frame writes the toolbar layout section.
    QVERIFY(Main().close());
    FFixture->StopProgram();
    QVERIFY(AppSettings().SectionExists("ToolbarFrmMain"));
    StartProgram();
    QString error;
    // After the reset, the next close does not write the section back, and it stays absent even
    // after KXUtils is finalized and initialized again.
    QVERIFY(ResetAppSettings(error));
    QVERIFY(Main().close());
    FFixture->StopProgram();
    QVERIFY(!AppSettings().SectionExists("ToolbarFrmMain"));
    KXUtilsFinalize();
    KXUtilsInitialize();
    QVERIFY(!AppSettings().SectionExists("ToolbarFrmMain"));
  }

  void toolbarLayoutKeptInQuandelIni()
  {
    StartProgram();
    Main().findChild<QToolBar *>("TBFile")->hide();
    Main().findChild<QToolBar *>("TBScripts")->show();
    QVERIFY(Main().close());
    FFixture->StopProgram();
    QVERIFY(AppSettings().SectionExists("ToolbarFrmMain"));
    // Apart from the toolbar sections, no section may be named FrmMain, in any case.
    for (const QString &section : AppSettings().Sections())
      QVERIFY2(section.startsWith("Toolbar") || section.compare("FrmMain", Qt::CaseInsensitive) != 0,
               qPrintable(section));
    StartProgram();
    // The next start restores which toolbars were hidden and shown.
    QVERIFY(Main().findChild<QToolBar *>("TBFile")->isHidden());
    QVERIFY(!Main().findChild<QToolBar *>("TBScripts")->isHidden());
  }

  void sharedDialogFilters_data()
  {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("qtFilter");
    QTest::newRow("contexts") << damDialogsFilter(0) << "CXT File (*.cxt);;CSV File (*.csv)";
    QTest::newRow("lattice") << damDialogsFilter(1) << "XGMML File (*.xml);;Enhanced metafile (*.emf)";
    // "name|patterns" becomes "name (patterns)" with the semicolons turned into spaces. Pairs are
    // joined by ";;".
    QTest::newRow("name without pattern") << "Texts|*.txt;*.text"
                                          << "Texts (*.txt *.text)";
  }

  void sharedDialogFilters()
  {
    QFETCH(QString, filter);
    QFETCH(QString, qtFilter);
    TFileDialog dialog(TFileDialog::DMOpen, "t", filter);
    QCOMPARE(dialog.QtFilter(), qtFilter);
  }

  void fileDialogReportsTheChosenKind()
  {
    TdamDialogs dialogs;
    // The queued path is what the dialog returns.
    FDialogs->Files.push_back(QString("/tmp/a.csv"));
    // The test double keeps the filter index it is given; a real dialog sets the chosen one.
    dialogs.OpenDMatrix.FilterIndex = 2;
    QVERIFY(dialogs.OpenDMatrix.Execute());
    QCOMPARE(dialogs.OpenDMatrix.FileName, QString("/tmp/a.csv"));
    // Each request records the title and filter index the dialog was given.
    QCOMPARE(FDialogs->Requests[0].Title, QString("Open Context"));
    QCOMPARE(FDialogs->Requests[0].FilterIndex, 2);
    // No file is queued for the second dialog, so its Execute returns false.
    QVERIFY(!dialogs.SaveDTxt.Execute());
  }

  void sharedDialogTitlesAreWords()
  {
    TdamDialogs dialogs;
    // A lower-case letter directly followed by an upper-case one marks two joined words; a title
    // must contain none.
    const QRegularExpression designName("[a-z][A-Z]");
    for (const TFileDialog *dialog :
         {&dialogs.OpenDMatrix, &dialogs.SaveDMatrix, &dialogs.SaveDRules, &dialogs.SaveDGraph, &dialogs.SaveDTxt,
          &dialogs.OpenDXMLSample, &dialogs.OpenDMacro, &dialogs.SaveDMacro, &dialogs.OpenDRules,
          &dialogs.OpenDGraph, &dialogs.SaveDXML, &dialogs.OpenDProfile, &dialogs.SaveDProfile})
      QVERIFY2(!dialog->Title.contains(designName), qPrintable(dialog->Title));
    QCOMPARE(dialogs.SaveDMatrix.Title, QString("Save Context"));
  }

private:
  // 0 gives the open-context filter and any other value the save-graph filter. Each call reads it
  // from a new dialog set.
  static QString damDialogsFilter(int AWhich)
  {
    TdamDialogs dialogs;
    return AWhich == 0 ? dialogs.OpenDMatrix.Filter : dialogs.SaveDGraph.Filter;
  }
};

QTEST_MAIN(TFormMainTest)
#include "tst_FormMain.moc"
