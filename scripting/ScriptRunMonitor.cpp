/*
 * Watches script runs that execute on the user-interface thread. Each run reports its start, its
 * polls and its end, and the monitor keeps a stack of the runs in progress. Until the outermost
 * run has lasted the show delay, polls pump the Qt event loop without user input. After that a
 * modal window shows the elapsed seconds and a Stop button, and polls let every event through.
 * Stopping cancels every run on the stack. The window is created once, reused for later runs, and
 * hidden when the stack empties.
 */
#include "scripting/ScriptRunMonitor.h"

#include "core/KXFeedback.h"

#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

// The small window of a long run. Esc and the close box stop the run instead of just hiding it:
// the window stays until the run has ended.
class TRunWindow : public QDialog {
public:
  // AStop serves the Stop button, Esc and the close box alike. The monitor passes a lambda bound
  // to itself, which works because the monitor owns the window.
  explicit TRunWindow(std::function<void()> AStop) : FStop(std::move(AStop))
  {
    setObjectName(QStringLiteral("ScriptRunWindow"));
    setWindowTitle(QStringLiteral("Running script..."));
    setWindowModality(Qt::ApplicationModal);
    // CustomizeWindowHint with only the title and close hints leaves out the minimize and maximize
    // buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Running script..."), this));
    Elapsed = new QLabel(this);
    Elapsed->setObjectName(QStringLiteral("Elapsed"));
    layout->addWidget(Elapsed);
    Stop = new QPushButton(QStringLiteral("Stop"), this);
    Stop->setObjectName(QStringLiteral("Stop"));
    layout->addWidget(Stop, 0, Qt::AlignHCenter);
    connect(Stop, &QPushButton::clicked, this, [this] { FStop(); });
  }

  // QDialog sends Esc and the close box to reject(). Calling only the stop callback here leaves
  // the window visible, so it hides only in RunEnded.
  void reject() override { FStop(); }

  QLabel *Elapsed;
  QPushButton *Stop;

private:
  std::function<void()> FStop;
};

TScriptRunMonitor::TScriptRunMonitor(int AShowDelayMs) : FShowDelayMs(AShowDelayMs)
{}

TScriptRunMonitor::~TScriptRunMonitor() = default;

QDialog *TScriptRunMonitor::Window() const
{
  return FWindow.get();
}
QPushButton *TScriptRunMonitor::StopButton() const
{
  return FWindow ? FWindow->Stop : nullptr;
}
QLabel *TScriptRunMonitor::ElapsedLabel() const
{
  return FWindow ? FWindow->Elapsed : nullptr;
}

// Only the outermost run restarts the clock and clears the shown seconds, so a nested run neither
// delays the window nor restarts the count.
void TScriptRunMonitor::RunStarted(IScriptRun &ARun)
{
  if (FRuns.empty()) {
    FClock.start();
    FShownSeconds = -1;
  }
  FRuns.push_back(&ARun);
}

// Whichever run polls, the time is measured from the start of the outermost run.
void TScriptRunMonitor::RunPoll(IScriptRun &)
{
  if (FRuns.empty())
    return;
  const bool showing = FWindow && FWindow->isVisible();
  // With a 400 ms delay, a poll at 399 ms still pumps events without input, and the first poll at
  // or after 400 ms shows the window.
  if (!showing && FClock.elapsed() >= FShowDelayMs)
    ShowWindow();
  if (FWindow && FWindow->isVisible()) {
    ShowElapsed();
    // The window is application-modal: input reaches only its Stop button.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
  } else {
    // Keyboard and mouse events stay queued rather than lost, so the user cannot start other
    // actions while the script holds the thread.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  }
}

void TScriptRunMonitor::RunEnded(IScriptRun &ARun)
{
  // Runs end in the reverse order they started; search from the end all the same.
  const auto it = std::find(FRuns.rbegin(), FRuns.rend(), &ARun);
  // A run that is not on the stack is ignored. next(it).base() turns the reverse iterator into the
  // forward iterator of the same element.
  if (it != FRuns.rend())
    FRuns.erase(std::next(it).base());
  // The window is hidden, not destroyed, so the next long run reuses it.
  if (FRuns.empty() && FWindow)
    FWindow->hide();
}

void TScriptRunMonitor::Stop()
{
  // Each run's feedback is cancelled, outer runs included. The button stays disabled until a later
  // ShowWindow enables it again.
  for (IScriptRun *run : FRuns)
    run->Feedback().Cancel();
  if (FWindow)
    FWindow->Stop->setEnabled(false);
}

void TScriptRunMonitor::ShowWindow()
{
  if (!FWindow)
    FWindow = std::make_unique<TRunWindow>([this] { Stop(); });
  // A previous Stop may have left the button disabled.
  FWindow->Stop->setEnabled(true);
  ShowElapsed();
  FWindow->show();
  FWindow->raise();
}

void TScriptRunMonitor::ShowElapsed()
{
  // Time is shown in whole seconds, so 2999 ms shows 2. The label is rewritten only when that
  // number changes, and the initial -1 forces the first write.
  const qint64 seconds = FClock.elapsed() / 1000;
  if (seconds == FShownSeconds)
    return;
  FShownSeconds = seconds;
  FWindow->Elapsed->setText(QStringLiteral("Elapsed time: %1 s").arg(seconds));
}
