#pragma once

#include "engine/PasDebugger.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

// Source name of the project's main module in breakpoints and positions.
inline const QString IdeMainModule = QStringLiteral("*MainModule*");

struct TIdeBreakpoint {
  QString SourceName; // "*MainModule*" or a unit name
  int Line = 0;       // from 1
  bool Enabled = true;
};

struct TIdeWatch {
  QString Expression;
  bool HasValue = false; // false: not evaluated, or no run to evaluate it in
  QString Value;         // display text, strings in single quotes
};

// The IDE's debugger: breakpoints and watches that outlive the runs, and the one run it debugs.
// Breakpoints stay sorted by source name and line, watches by expression.
// A line of the process's standard input, without its line break; false at its end or on an error.
bool ReadStandardInputLine(QString &ALine);

class TDwsIdeDebugger : public QObject {
  Q_OBJECT
public:
  explicit TDwsIdeDebugger(QObject *AParent = nullptr);
  ~TDwsIdeDebugger() override;

  const std::vector<TIdeBreakpoint> &Breakpoints() const { return FBreakpoints; }
  int FindBreakpoint(const QString &ASource, int ALine) const; // -1 when none
  // Adds a breakpoint unless one stands there; either way its flag becomes AEnabled. Its index.
  int AddBreakpoint(const QString &ASource, int ALine, bool AEnabled);
  void RemoveBreakpoint(const QString &ASource, int ALine);
  void SetBreakpointEnabled(int AIndex, bool AEnabled);
  void ClearBreakpoints();
  // ASource's breakpoints after ACount lines were inserted (ACount > 0) or deleted (ACount < 0)
  // from line AFirst on; those on deleted lines go.
  void ShiftBreakpoints(const QString &ASource, int AFirst, int ACount);

  const std::vector<TIdeWatch> &Watches() const { return FWatches; }
  int AddWatch(const QString &AExpression); // its index after sorting
  void SetWatchExpression(int AIndex, const QString &AExpression);
  void RemoveWatch(int AIndex);
  void ClearWatches();
  // Evaluates every watch in the paused run; without one their values are dropped.
  void UpdateWatches();
  void ClearWatchValues();

  // Runs AProgram with the enabled breakpoints until it ends or EndDebug; the state is Done
  // afterwards. Refused (empty result) while a run goes on.
  TPasRunResult BeginDebug(std::shared_ptr<const TPasProgram> AProgram, const TPasOutputSink &ASink);
  // Where ReadLn of a run takes its lines from: false when there is no more input.
  std::function<bool(QString &)> ReadInput = ReadStandardInputLine;
  void EndDebug(); // running or paused: stops the run; done: back to idle
  void Suspend();
  void Resume();
  void StepInto();
  void StepOver();
  void StepOut();

  TPasDebugState State() const { return FState; }
  bool IsPaused() const { return FState == TPasDebugState::Paused; }
  bool IsRunning() const { return FState == TPasDebugState::Running || IsPaused(); }
  bool CanStep() const { return IsPaused(); }
  bool CanEnd() const { return FState != TPasDebugState::Idle; }

  // Paused: where the run stands, File "*MainModule*" for the main module; empty otherwise.
  TSourcePos CurrentPos() const;
  std::vector<TPasVariable> Locals() const; // see TPasDebugger
  std::vector<TPasCallFrame> CallStack() const; // innermost first, the main program last
  QString Evaluate(const QString &AExpression) const;

  // Milliseconds between event processing while a run goes on.
  static constexpr int PumpIntervalMs = 51;

signals:
  void StateChanged(TPasDebugState AState);
  void DebugMessage(const QString &AMessage);

private:
  void SetState(TPasDebugState AState);
  static QString EngineUnit(const QString &ASource);
  void SyncBreakpoints();

  std::vector<TIdeBreakpoint> FBreakpoints;
  std::vector<TIdeWatch> FWatches;
  std::unique_ptr<TPasDebugger> FRun;
  TPasDebugState FState = TPasDebugState::Idle;
};
