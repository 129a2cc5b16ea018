// Timed runs of the script IDE window (offscreen): opening it, and one Step Over in a script
// that holds an array of a million integers, from the key to the frames redrawn at the next
// stop. Prints the median and the slowest of the samples in milliseconds.
#include "engine/PasHost.h"
#include "scripting/ide/UDwsIdeDebugger.h"
#include "scripting/ide/UDwsIdeForm.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>

#include <Qsci/qsciscintilla.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Line 9 runs once per loop pass.
const char *const MillionArray = R"(var a: array of Integer;
var i, s: Integer;
begin
  SetLength(a, 1000000);
  for i := 0 to High(a) do
    a[i] := i;
  s := 0;
  for i := 1 to 1000 do
    s := s + a[i];
  PrintLn(s);
end.
)";

// For an even count the upper middle value is taken: with 20 samples, index 10 after sorting.
void Report(const char *AName, std::vector<double> ASamples)
{
  std::sort(ASamples.begin(), ASamples.end());
  std::printf("%-28s median %8.3f ms   max %8.3f ms   (%zu samples)\n", AName, ASamples[ASamples.size() / 2],
              ASamples.back(), ASamples.size());
}

} // namespace

int main(int argc, char **argv)
{
  // HOME and the XDG folders point into a temporary directory, so the IDE's settings and documents
  // are written there.
  QTemporaryDir home;
  qputenv("HOME", home.path().toLocal8Bit());
  qputenv("XDG_DATA_HOME", (home.path() + "/data").toLocal8Bit());
  qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toLocal8Bit());
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // The scripts folder is created under that home and added to the engine's file system.
  const QString scripts = QDir::homePath() + "/Documents/QuandelScripts/";
  QDir().mkpath(scripts);
  TPasEngine engine;
  engine.FileSystem().AddPath(scripts);

  std::vector<double> opens;
  for (int i = 0; i < 20; ++i) {
    QElapsedTimer timer;
    // Each sample covers building the form, showing it and one pass of event processing.
    timer.start();
    TDwsIdeForm form(DefaultIdeOptions(6));
    form.SetScript(&engine);
    form.show();
    QCoreApplication::processEvents();
    opens.push_back(double(timer.nsecsElapsed()) / 1e6);
    // Closing pages and breakpoints happens after the time is taken, so it is not counted.
    form.ClearBreakpoints();
    form.CloseOtherPages(-1);
    form.Action("actFileCloseAll")->trigger();
  }
  Report("open the IDE", opens);

  TDwsIdeForm form(DefaultIdeOptions(6));
  form.SetScript(&engine);
  form.show();
  form.PageAt(form.FindProjectSourcePage())->Editor()->setText(QString::fromUtf8(MillionArray));
  form.PageAt(form.FindProjectSourcePage())->AddBreakpoint(9, true);
  TDwsIdeDebugger &debugger = form.DwsIde_GetDebugger();
  std::vector<double> steps;
  QElapsedTimer timer;
  // Each pause records the time since the last Step Over.
  QObject::connect(&debugger, &TDwsIdeDebugger::StateChanged, &form, [&](TPasDebugState AState) {
    if (AState != TPasDebugState::Paused)
      return;
    // The first pause comes from Run reaching the breakpoint; the timer is still invalid then, so
    // nothing is recorded.
    if (timer.isValid())
      steps.push_back(double(timer.nsecsElapsed()) / 1e6);
    // A zero-delay timer starts the next step after this state-change handler has returned.
    QTimer::singleShot(0, &form, [&] {
      // After 200 samples the breakpoint is removed and the script runs to its end.
      if (steps.size() >= 200) {
        form.ClearBreakpoints();
        form.Action("actRun")->trigger();
        return;
      }
      timer.start();
      form.Action("actStepOver")->trigger();
    });
  });
  QElapsedTimer run;
  run.start();
  form.Action("actRun")->trigger();
  // steps is reported right after the trigger returns, so run measures the session from the
  // trigger to its return.
  Report("step over, 10^6-element array", steps);
  std::printf("whole debug run %.1f ms\n", double(run.nsecsElapsed()) / 1e6);
  form.Action("actFileCloseAll")->trigger();
  return 0;
}
