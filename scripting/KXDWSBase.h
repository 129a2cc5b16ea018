#pragma once

// The common base of the script modules that expose data to scripts: one engine, one restricted
// file system, one run at a time, messages into a caller's editor, every run timed and logged.

#include "core/KXFeedback.h"
#include "engine/PasHost.h"

#include <QString>

#include <functional>
#include <memory>

// A text editor that script runs write into: the message memo of the script editor, a report tab.
class IScriptTextEdit {
public:
  IScriptTextEdit() = default;
  IScriptTextEdit(const IScriptTextEdit &) = delete;
  IScriptTextEdit &operator=(const IScriptTextEdit &) = delete;
  virtual ~IScriptTextEdit() = default;
  virtual QString Text() const = 0;
  virtual void SetText(const QString &AText) = 0;
  // Adds ALine as a new last line (the first line of an empty editor).
  virtual void AppendLine(const QString &ALine) = 0;
};

// A script run the user may stop: a script module's, or one of the script IDE.
class IScriptRun {
public:
  IScriptRun() = default;
  IScriptRun(const IScriptRun &) = delete;
  IScriptRun &operator=(const IScriptRun &) = delete;
  virtual ~IScriptRun() = default;
  // The run's feedback: its cancel stops the run (and its compile) at the next statement, from
  // any thread. Each run starts with it reset.
  virtual TKXFeedback &Feedback() = 0;
  virtual bool IsRunning() const = 0;
};

// What the user interface does while a script runs on its thread: stay alive and offer a way to
// stop the run (through IScriptRun::Feedback). The program puts one in its services
// (TScriptServices::ScriptRunMonitor); tests run without one.
class IScriptRunMonitor {
public:
  IScriptRunMonitor() = default;
  IScriptRunMonitor(const IScriptRunMonitor &) = delete;
  IScriptRunMonitor &operator=(const IScriptRunMonitor &) = delete;
  virtual ~IScriptRunMonitor() = default;
  virtual void RunStarted(IScriptRun &ARun) = 0;
  // On the run's thread between statements, about every ScriptPollIntervalMs.
  virtual void RunPoll(IScriptRun &ARun) = 0;
  virtual void RunEnded(IScriptRun &ARun) = 0;
};

inline constexpr int ScriptPollIntervalMs = 40;

class TDMDWSBase : public IScriptRun {
public:
  TDMDWSBase();
  ~TDMDWSBase() override;

  // The engine; subclasses register their units in their constructors.
  TPasEngine &WScript() { return FEngine; }
  // The only folders scripts may read (the engine's file system).
  TPasFileSystem &WSRFS_Std() { return FEngine.FileSystem(); }

  // Takes the message editor (may be null: then runs write nothing and log nothing) and allows
  // the scripts folder of "Settings.ini" and its "DWS Script Files" subfolder.
  virtual void Init(IScriptTextEdit *AMsgEdit);
  // Compiles only, seen by the run monitor like a run: MsgEdit gets every message when there is
  // an error, else "Successful compile".
  void CompileScript(const QString &AScript);
  // Compiles and, without errors, runs AScript on this thread; reports the run's messages and
  // printed output, the elapsed time and a log event; sets ExecResult. Errors inside the script
  // end the run and are reported; nothing is thrown for them.
  void ExecuteScript(const QString &AScript);
  // Binds the subclass to the data placed in its fields; called before ExecuteScript.
  virtual void PrepareForExecution() = 0;
  // Drops the subclass's references to the caller's data; called after ExecuteScript, also when it threw.
  virtual void FinalizeAfterExecution() = 0;
  // PrepareForExecution, ExecuteScript(AScript), then FinalizeAfterExecution, also when the run threw.
  void ExecuteBound(const QString &AScript);

  // Canceled (from any thread, or from the monitor's poll), it stops the running script with the
  // message "Script aborted", a compile with "Compilation stopped".
  TKXFeedback &Feedback() override { return FFeedback; }
  bool IsRunning() const override { return FRunning; }

  IScriptTextEdit *MsgEdit = nullptr;
  // The printed output of the last run that compiled.
  QString ExecResult;
  // The errors of the last ExecuteScript (compile errors, or the run's errors); empty after a clean run.
  QString LastErrors;
  // Milliseconds of the last run; -1 before the first.
  double LastElapsedMs = -1;
  // How often the run monitor is polled during a run, and how long a compile goes unpolled.
  int PollIntervalMs = ScriptPollIntervalMs;

  // "Elapsed Time: 12 ms": whole milliseconds, scientific beyond eight digits.
  static QString ElapsedTimeText(double AMilliseconds);

private:
  class TRunScope;

  TPasEngine FEngine;
  TKXFeedback FFeedback;
  TPasRunControl FControl;
  bool FRunning = false;
};
