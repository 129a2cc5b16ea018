/*
 * Checks the shared script module behind TDMDWSBase through a TTestModule whose messages go to a
 * TTextSink editor. Compile and run results reach two places: the editor text, and the module
 * fields ExecResult, LastErrors and LastElapsedMs. Services passed through TScriptServicesOverride
 * supply the folders, the settings and a run monitor. The tests check that the run monitor sees a
 * run start, sees its polls and sees it end, and that it can cancel both a running script and a
 * long compile.
 */
#include "ScriptModule_support.h"
#include "scripting/KXDWSBase.h"

#include "platform/IniFile.h"
#include "scripting/ScriptServices.h"
#include "services/FolderSettings.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

namespace {

// Splits the editor text at every newline, so the tests can count how many lines a run added and
// read each one.
QStringList Lines(const IScriptTextEdit &AEdit)
{
  return AEdit.Text().split(u'\n');
}

} // namespace

TEST(DMDWSBase, CompileReportsErrorsOrSuccess)
{
  TTextSink edit;
  TTestModule m;
  m.Init(&edit);
  struct TCase {
    const char *Script;
    // Only the start of the message is compared, because what follows it varies with the script.
    const char *Expected; // start of the message text
  };
  const TCase cases[] = {
      {"", "Successful compile"},
      {"var x: Integer;", "Successful compile"}, // a hint (unused variable) is no error
      {"PrintLn(Undeclared);", "Syntax Error"},
  };
  // Each check reads the start of the whole editor text, so each compile's message has to lead it,
  // whatever the case before it wrote.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Script);
    m.CompileScript(QString::fromUtf8(c.Script));
    EXPECT_TRUE(edit.Text().startsWith(QString::fromUtf8(c.Expected))) << edit.Text().toStdString();
  }
}

TEST(DMDWSBase, ExecuteWritesOutputMessagesAndElapsedTime)
{
  TTextSink edit;
  TTestModule m;
  m.Init(&edit);

  // Seeds the editor so the test can show that a clean run appends below the existing text instead
  // of replacing it.
  edit.SetText(QStringLiteral("old text"));
  m.ExecuteScript(QStringLiteral("PrintLn('hello');"));
  QStringList lines = Lines(edit);
  // There are three lines: the seeded text, the script's output, then the elapsed-time line.
  ASSERT_EQ(lines.size(), 3);
  EXPECT_EQ(lines[0], QStringLiteral("old text"));
  EXPECT_EQ(lines[1], QStringLiteral("hello"));
  EXPECT_TRUE(lines[2].startsWith(QStringLiteral("Elapsed Time: ")));
  // ExecResult holds only what the script printed, including the newline that PrintLn adds.
  EXPECT_EQ(m.ExecResult, QStringLiteral("hello\n"));
  EXPECT_TRUE(m.LastErrors.isEmpty());

  // a second clean run adds a second elapsed-time line
  m.ExecuteScript(QString());
  // The empty script prints nothing but still adds its own elapsed line, so the count goes from 3
  // to 4.
  EXPECT_EQ(Lines(edit).size(), 4);

  // run-time messages replace the text; the output printed before the error stays visible
  m.ExecuteScript(QStringLiteral("PrintLn('before');\nraise Exception.Create('boom');"));
  // The error message comes first, then the output printed before the error, then the elapsed
  // time, and LastErrors equals that first line.
  lines = Lines(edit);
  ASSERT_EQ(lines.size(), 3);
  EXPECT_TRUE(lines[0].contains(QStringLiteral("boom")));
  EXPECT_EQ(m.LastErrors, lines[0]);
  EXPECT_EQ(lines[1], QStringLiteral("before"));
  EXPECT_TRUE(lines[2].startsWith(QStringLiteral("Elapsed Time: ")));

  // a compile error runs nothing and keeps ExecResult
  m.ExecuteScript(QStringLiteral("PrintLn('x'"));
  // A failed compile leaves only its messages in the editor, so LastErrors is the whole text, and
  // ExecResult still holds "before\n" from the previous run.
  EXPECT_FALSE(edit.Text().contains(QStringLiteral("Elapsed")));
  EXPECT_EQ(m.LastErrors, edit.Text());
  EXPECT_EQ(m.ExecResult, QStringLiteral("before\n"));
}

TEST(DMDWSBase, WorksSilentlyWithoutAMessageEditor)
{
  TTestModule m;
  // With no editor, messages go nowhere, yet ExecResult and the elapsed time are still set.
  m.Init(nullptr);
  m.CompileScript(QStringLiteral("garbage garbage"));
  m.ExecuteScript(QStringLiteral("PrintLn(1);"));
  EXPECT_EQ(m.ExecResult, QStringLiteral("1\n"));
  EXPECT_GE(m.LastElapsedMs, 0.0);
}

TEST(DMDWSBase, ElapsedTimeText)
{
  // Milliseconds are rounded to whole numbers: 0.4 gives 0, 12.5 gives 13 and 1234.6 gives 1235.
  // Two hundred million ms comes out in exponent form with an 'E'.
  EXPECT_EQ(TDMDWSBase::ElapsedTimeText(0.4), QStringLiteral("Elapsed Time: 0 ms"));
  EXPECT_EQ(TDMDWSBase::ElapsedTimeText(12.5), QStringLiteral("Elapsed Time: 13 ms"));
  EXPECT_EQ(TDMDWSBase::ElapsedTimeText(1234.6), QStringLiteral("Elapsed Time: 1235 ms"));
  EXPECT_TRUE(TDMDWSBase::ElapsedTimeText(2e8).contains(u'E'));
}

TEST(DMDWSBase, InitAllowsTheScriptsFolderOnly)
{
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  TIniFile settings(dir.filePath(QStringLiteral("Settings.ini")));
  TFolderSettings folders(settings);
  TScriptServices services;
  services.Folders = &folders;
  // Only Folders is supplied, and the settings file starts with no Paths section.
  TScriptServicesOverride use(services);

  TTestModule m;
  m.Init(nullptr);
  // With no scripts folder configured, the script file system has no allowed path at all.
  EXPECT_TRUE(m.WSRFS_Std().Paths().isEmpty()); // no scripts folder: nothing allowed

  settings.WriteString(QStringLiteral("Paths"), QStringLiteral("Scripts"), dir.path());
  // Init runs again so that it rereads the setting. The allowed paths are then the scripts folder
  // and its "DWS Script Files" subfolder, in that order.
  m.Init(nullptr);
  EXPECT_EQ(m.WSRFS_Std().Paths(),
            (QStringList{dir.path(), dir.path() + QStringLiteral("/DWS Script Files")}));
}

TEST(DMDWSBase, MemoryBudgetComesFromTheSettings)
{
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  TIniFile settings(dir.filePath(QStringLiteral("Settings.ini")));
  TScriptServices services;
  services.SettingsStorage = &settings;
  TScriptServicesOverride use(services);
  // The 64 MB budget is written before Init and before the run.
  settings.WriteInteger(QStringLiteral("Script"), QStringLiteral("MemoryBudgetMB"), 64);

  TTestModule m;
  m.Init(nullptr);
  // The loop keeps adding strings of about 1000 characters and has no exit, so only the memory
  // limit can end it. The error message must quote the budget in MB.
  m.ExecuteScript(QStringLiteral("var a: array of String;\nvar s := StringOfChar('x', 1000);\n"
                                 "while True do a.Add(s + IntToStr(Length(a)));"));
  EXPECT_TRUE(m.LastErrors.contains(QStringLiteral("Memory limit exceeded (64 MB)")))
      << m.LastErrors.toStdString();
  // After hitting the limit, the same module still compiles and runs the next script.
  m.ExecuteScript(QStringLiteral("PrintLn('goes on');"));
  EXPECT_EQ(m.ExecResult.trimmed().toStdString(), "goes on");
}

TEST(DMDWSBase, MonitorSeesTheRunAndCanStopIt)
{
  // Records whether the module reports running at the start and not running at the end, and
  // cancels through Feedback on the second poll.
  class TStopper : public IScriptRunMonitor {
  public:
    void RunStarted(IScriptRun &AModule) override { Started = AModule.IsRunning(); }
    void RunPoll(IScriptRun &AModule) override
    {
      if (++Polls == 2)
        AModule.Feedback().Cancel();
    }
    void RunEnded(IScriptRun &AModule) override { EndedNotRunning = !AModule.IsRunning(); }
    bool Started = false, EndedNotRunning = false;
    int Polls = 0;
  } stopper;
  TScriptServices services;
  services.ScriptRunMonitor = &stopper;
  TTextSink edit;
  TTestModule m;
  {
    // The inner block keeps the override in force for Init and the run only.
    TScriptServicesOverride use(services);
    m.Init(&edit);
    // The endless loop ends only through the monitor's cancel.
    m.ExecuteScript(QStringLiteral("while True do ;"));
  }
  EXPECT_TRUE(stopper.Started);
  EXPECT_TRUE(stopper.EndedNotRunning);
  // Exactly two polls shows that no further poll reached the monitor once the cancel was made.
  EXPECT_EQ(stopper.Polls, 2);
  EXPECT_TRUE(edit.Text().startsWith(QStringLiteral("Runtime Error: Script aborted")))
      << edit.Text().toStdString();
}

// Each case compiles the same 50,001-line source, once through ExecuteScript and once through
// CompileScript, so both ways in must stop at a poll during the compile.
TEST(DMDWSBase, MonitorCanStopALongCompile)
{
  // Aborts at the first poll, which comes once the compile has lasted a poll interval: one
  // millisecond here, far below what compiling 50,000 statements takes on any machine.
  class TStopper : public IScriptRunMonitor {
  public:
    void RunStarted(IScriptRun &) override { ++Started; }
    void RunPoll(IScriptRun &AModule) override
    {
      // Disarmed, the stopper ignores polls, so the follow-up run below is never cancelled.
      if (!Armed)
        return;
      WasRunning = AModule.IsRunning();
      ++Polls;
      AModule.Feedback().Cancel();
    }
    void RunEnded(IScriptRun &) override { ++Ended; }
    int Started = 0, Ended = 0, Polls = 0;
    bool WasRunning = false;
    bool Armed = true;
  };
  QString source = QStringLiteral("var x := 0;\n");
  for (int i = 0; i < 50000; ++i)
    source += QStringLiteral("x := x + 1;\n");

  struct TCase {
    const char *Name;
    void (*Start)(TDMDWSBase &, const QString &);
  };
  const TCase cases[] = {
      {"execute", [](TDMDWSBase &M, const QString &S) { M.ExecuteScript(S); }},
      {"compile only", [](TDMDWSBase &M, const QString &S) { M.CompileScript(S); }},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    TStopper stopper;
    TScriptServices services;
    services.ScriptRunMonitor = &stopper;
    TScriptServicesOverride use(services);
    TTextSink edit;
    TTestModule m;
    m.Init(&edit);
    // A poll interval of one millisecond makes the first poll fall inside the compile.
    m.PollIntervalMs = 1;
    c.Start(m, source);
    // One poll, made while IsRunning was true, one start and one end, and the module idle
    // afterwards.
    EXPECT_EQ(stopper.Polls, 1);
    EXPECT_TRUE(stopper.WasRunning);
    EXPECT_EQ(stopper.Started, 1);
    EXPECT_EQ(stopper.Ended, 1);
    EXPECT_FALSE(m.IsRunning());
    EXPECT_TRUE(edit.Text().contains(QStringLiteral("Compilation stopped"))) << edit.Text().toStdString();
    EXPECT_FALSE(edit.Text().contains(QStringLiteral("Elapsed"))); // nothing ran

    // the stop ends with that compile: the next script compiles and runs (however slow the
    // machine, so its polls stop nothing)
    stopper.Armed = false;
    // Clearing the editor lets startsWith look at the new run's output only.
    edit.SetText({});
    m.ExecuteScript(QStringLiteral("PrintLn('after');"));
    EXPECT_TRUE(edit.Text().startsWith(QStringLiteral("after\nElapsed Time: "))) << edit.Text().toStdString();
    EXPECT_TRUE(m.LastErrors.isEmpty());
  }
}
