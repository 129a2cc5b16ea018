#pragma once

// Keeps the program alive while a script runs on the user-interface thread and lets the user
// stop the run.

#include "scripting/KXDWSBase.h"

#include <QElapsedTimer>

#include <memory>
#include <vector>

class QDialog;
class QLabel;
class QPushButton;
class TRunWindow;

// The program puts one in its services. Before its window shows, a poll lets
// only painting, timers and other non-input events through; once a run lasts AShowDelayMs the
// application-modal "Running script..." window appears, and its "Stop" button, Esc or close box
// aborts the runs. Nested runs share the window, which hides when the outermost run ends.
class TScriptRunMonitor : public IScriptRunMonitor {
public:
  explicit TScriptRunMonitor(int AShowDelayMs = 400);
  ~TScriptRunMonitor() override;
  TScriptRunMonitor(const TScriptRunMonitor &) = delete;
  TScriptRunMonitor &operator=(const TScriptRunMonitor &) = delete;

  void RunStarted(IScriptRun &ARun) override;
  void RunPoll(IScriptRun &ARun) override;
  void RunEnded(IScriptRun &ARun) override;

  // Cancels every run in progress (the innermost and those around it).
  void Stop();
  // The runs going on now, outermost first.
  const std::vector<IScriptRun *> &Runs() const { return FRuns; }
  // The window; null until it first showed.
  QDialog *Window() const;
  QPushButton *StopButton() const;
  QLabel *ElapsedLabel() const;

private:
  void ShowWindow();
  void ShowElapsed();

  int FShowDelayMs;
  std::vector<IScriptRun *> FRuns;
  QElapsedTimer FClock; // since the outermost run started
  qint64 FShownSeconds = -1;
  std::unique_ptr<TRunWindow> FWindow;
};
