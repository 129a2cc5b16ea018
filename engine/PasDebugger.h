#pragma once

// A debugger for one compiled program: breakpoints, stepping and inspection of a paused run.
// The run happens on the caller's thread. While running, the debugger lets Qt process events
// between statements (when a QCoreApplication exists); while paused, it runs a nested event loop
// until a command comes. Commands may also be given from inside OnStateChanged, which needs no loop.

#include "core/KXFeedback.h"
#include "engine/PasHost.h"

#include <QList>

#include <functional>
#include <memory>
#include <set>

class QEventLoop;

enum class TPasDebugState { Idle, Running, Paused, Done };

struct TPasVariable {
  QString Name;
  QString Type;
  // Display text: strings quoted; objects as TClass(field: value; ...), objects within a value
  // as (TClass); arrays cut after 100 items, then with their length.
  QString Value;
  QString Unit;                     // globals: the unit that declares it; empty for the main module
  std::vector<TPasVariable> Fields; // an object's or record's fields, one level deep
};

// One routine on the call stack of a paused run.
struct TPasCallFrame {
  QString Routine; // qualified name; empty for the main program
  TSourcePos Pos;  // where this frame stands now
};

struct TPasBreakpoint {
  QString Unit; // the file name given to Compile; empty for an unnamed main module
  int Line = 0;
  bool operator<(const TPasBreakpoint &A) const;
};

// Lines of AUnit (compared without case) at which a statement starts, ascending.
QList<int> BreakpointableLines(const TPasProgram &AProgram, const QString &AUnit);

class TPasDebugger {
public:
  explicit TPasDebugger(std::shared_ptr<const TPasProgram> AProgram);
  ~TPasDebugger();
  TPasDebugger(const TPasDebugger &) = delete;
  TPasDebugger &operator=(const TPasDebugger &) = delete;

  std::function<void(TPasDebugState)> OnStateChanged;
  std::function<void(const QString &)> OnDebugMessage; // OutputDebugString
  std::function<bool(QString &)> OnReadLine;           // ReadLn: false when there is no more input
  TPasOutputSink OnOutput;                             // printed text as it comes
  int PollIntervalMs = 20;                             // between event processing while running
  int EvaluateLimitMs = 1000; // an evaluation running longer fails, so a watch cannot hang a pause

  void AddBreakpoint(const QString &AUnit, int ALine);
  void RemoveBreakpoint(const QString &AUnit, int ALine);
  void ClearBreakpoints();
  const std::set<TPasBreakpoint> &Breakpoints() const { return FBreakpoints; }

  // Runs the program to its end or until EndDebug; the state is Done afterwards.
  TPasRunResult BeginDebug();
  void EndDebug(); // paused or running: stops the run; done: back to idle
  void Suspend();  // running: pause at the next statement
  void Resume();
  void StepInto();
  void StepOver();
  void StepOut();

  TPasDebugState State() const { return FState; }
  // Position of the statement about to run when paused; empty otherwise.
  TSourcePos CurrentPos() const;
  // Paused: Self of a method, then parameters, Result and locals of the current routine in
  // declaration order, or the program's globals (those of units too) when paused in the main
  // program. Empty when not paused.
  std::vector<TPasVariable> Locals() const;
  // Paused: the routines on the call stack, innermost first, then the main program. Empty when
  // not paused.
  std::vector<TPasCallFrame> CallStack() const;
  // Paused: the display text of an expression checked and evaluated in the current frame (it may
  // call routines; breakpoints do not stop them); a failure reads "message (ExceptionClass)", a
  // procedure call and not paused "(no result)", one that runs past EvaluateLimitMs
  // "Evaluation timed out (Exception)".
  QString Evaluate(const QString &AExpression) const;

private:
  enum TCommand { CmdNone, CmdResume, CmdInto, CmdOver, CmdOut, CmdEnd };
  void OnHook(TPasDebugEvent AEvent, const TPasDebugContext &ACtx);
  void Command(TCommand ACmd);
  void SetState(TPasDebugState AState);
  bool AtBreakpoint(const TSourcePos &APos) const;

  std::shared_ptr<const TPasProgram> FProgram;
  std::set<TPasBreakpoint> FBreakpoints;
  TKXFeedback FFeedback; // canceled by EndDebug while the run goes on
  TPasRunControl FControl;
  TPasDebugState FState = TPasDebugState::Idle;
  const TPasDebugContext *FPaused = nullptr;
  TCommand FCommand = CmdNone;
  TCommand FStepMode = CmdNone;
  int FStepDepth = 0;
  bool FSuspend = false;
  QEventLoop *FLoop = nullptr;
};
