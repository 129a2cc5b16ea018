/*
 * Tests TScriptRunMonitor, the modal window with a Stop button shown while a script runs, using
 * TTestModule runs that print into a TTextSink. ExecuteScript returns only once the run is over,
 * so each test drives the window from a TPoller whose timer fires inside the run's own event
 * processing. Each step clicks Stop, presses Escape or closes the window, and afterwards the tests
 * check the abort or compile message, the hidden window, an empty Runs() and IsRunning.
 * TScriptServicesOverride makes FServices the services in use. Each test plugs its own monitor
 * into FServices.ScriptRunMonitor, and cleanup clears that pointer again.
 */
#include "ScriptModule_support.h"
#include "common/TestHome.h"
#include "scripting/ScriptServices.h"
#include "scripting/ScriptRunMonitor.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {

// Calls AStep from the event loop of the run's polls until it returns true, the first time once
// AAfterMs have passed (by then the compile of a short script is over and its run goes on).
class TPoller : public QObject {
public:
  // Ticks every 5 ms. The step runs only once AAfterMs have passed since construction, and the
  // timer stops the first time the step returns true, so a step that succeeds acts only once.
  explicit TPoller(std::function<bool()> AStep, int AAfterMs = RunningAfterMs) : FStep(std::move(AStep))
  {
    FSince.start();
    // Timeouts are delivered only while events are processed, so a step can fire only inside a run
    // that processes them, such as ExecuteScript. The timer is a member, so no timeout can reach
    // this lambda after the poller is destroyed.
    connect(&FTimer, &QTimer::timeout, this, [this, AAfterMs] {
      if (FSince.elapsed() >= AAfterMs && FStep())
        FTimer.stop();
    });
    FTimer.start(5);
  }

  static constexpr int RunningAfterMs = 150;

private:
  std::function<bool()> FStep;
  QElapsedTimer FSince;
  QTimer FTimer;
};

} // namespace

class TScriptRunMonitorTest : public QObject {
  Q_OBJECT

private:
  TTestHome FHome;
  TScriptServices FServices;
  // Declared after FServices, so it is built after it and destroyed before it.
  TScriptServicesOverride FServicesUse{FServices};

private slots:
  // Clears the pointer to the test's local monitor, which is destroyed when the test function
  // returns.
  void cleanup() { FServices.ScriptRunMonitor = nullptr; }

  void stopsAnEndlessRun_data()
  {
    QTest::addColumn<QString>("how");
    QTest::newRow("stop button") << "button";
    QTest::newRow("escape key") << "escape";
    QTest::newRow("close box") << "close";
  }

  void stopsAnEndlessRun()
  {
    QFETCH(QString, how);
    // A delay of 0 lets the window appear as soon as the run starts, unlike the program's delay
    // used in aShortRunShowsNoWindow.
    TScriptRunMonitor monitor(0);
    FServices.ScriptRunMonitor = &monitor;
    TTextSink sink;
    TTestModule module;
    module.Init(&sink);
    QString title, elapsed;
    bool modal = false;
    // Title, elapsed text and modality are read while the window is up, before the stop closes it.
    TPoller stopper([&] {
      QDialog *window = monitor.Window();
      if (!window || !window->isVisible())
        return false;
      title = window->windowTitle();
      elapsed = monitor.ElapsedLabel()->text();
      modal = window->windowModality() == Qt::ApplicationModal;
      if (how == QLatin1String("button"))
        QTest::mouseClick(monitor.StopButton(), Qt::LeftButton);
      else if (how == QLatin1String("escape"))
        QTest::keyClick(window, Qt::Key_Escape);
      else
        window->close();
      return true;
    });
    // The loop never ends by itself, so ExecuteScript returns only after the stopper has stopped
    // it.
    module.ExecuteScript(QStringLiteral("while True do;"));

    QVERIFY2(sink.Text().startsWith(QStringLiteral("Runtime Error: Script aborted")),
             qPrintable(sink.Text()));
    QCOMPARE(title, QStringLiteral("Running script..."));
    QVERIFY2(elapsed.startsWith(QStringLiteral("Elapsed time: ")), qPrintable(elapsed));
    QVERIFY(modal);
    QVERIFY(!monitor.Window()->isVisible());
    QVERIFY(monitor.Runs().empty());
    QVERIFY(!module.IsRunning());

    // The next long run gets the window and a working Stop button again.
    bool enabledAgain = false;
    // Checks that stopping the first run does not leave the Stop button disabled for the next run.
    TPoller again([&] {
      if (!monitor.Window()->isVisible())
        return false;
      enabledAgain = monitor.StopButton()->isEnabled();
      monitor.StopButton()->click();
      return true;
    });
    module.ExecuteScript(QStringLiteral("var i := 0; while True do i := i + 1;"));
    QVERIFY(enabledAgain);
    QVERIFY2(sink.Text().startsWith(QStringLiteral("Runtime Error: Script aborted")),
             qPrintable(sink.Text()));
  }

  void stopEndsALongCompile()
  {
    TScriptRunMonitor monitor(0);
    FServices.ScriptRunMonitor = &monitor;
    TTextSink sink;
    TTestModule module;
    module.Init(&sink);
    // Polled after a millisecond, far below what compiling 50,000 statements takes anywhere.
    module.PollIntervalMs = 1;
    QString source = QStringLiteral("var x := 0;\n");
    for (int i = 0; i < 50000; ++i)
      source += QStringLiteral("x := x + 1;\n");
    // With a wait of 0 the step clicks Stop as soon as the window shows, which is still during the
    // compilation of the long source.
    TPoller stopper(
        [&] {
          if (!monitor.Window() || !monitor.Window()->isVisible())
            return false;
          monitor.StopButton()->click();
          return true;
        },
        0);
    module.ExecuteScript(source);

    QVERIFY2(sink.Text().contains(QStringLiteral("Compilation stopped")), qPrintable(sink.Text()));
    // No "Elapsed" in the output shows that the script never started running.
    QVERIFY(!sink.Text().contains(QStringLiteral("Elapsed")));
    QVERIFY(!monitor.Window()->isVisible());
    QVERIFY(monitor.Runs().empty());
    QVERIFY(!module.IsRunning());

    // Emptied so that the next check sees only the next run's output.
    sink.SetText({});
    module.ExecuteScript(QStringLiteral("PrintLn('next');"));
    QVERIFY2(sink.Text().startsWith(QStringLiteral("next\nElapsed Time: ")), qPrintable(sink.Text()));
  }

  void aShortRunShowsNoWindow()
  {
    TScriptRunMonitor monitor; // the program's delay
    FServices.ScriptRunMonitor = &monitor;
    TTextSink sink;
    TTestModule module;
    module.Init(&sink);
    module.ExecuteScript(QStringLiteral("PrintLn('done');"));
    QVERIFY(sink.Text().startsWith(QStringLiteral("done\nElapsed Time: ")));
    // The short run ended before the delay passed, so no window was ever made.
    QVERIFY(!monitor.Window());
    QVERIFY(monitor.Runs().empty());
  }

  void nestedRunsShareTheWindow_data()
  {
    QTest::addColumn<bool>("stopFromInner");
    QTest::newRow("inner run ends alone") << false;
    QTest::newRow("stop ends both") << true;
  }

  void nestedRunsShareTheWindow()
  {
    QFETCH(bool, stopFromInner);
    TScriptRunMonitor monitor(0);
    FServices.ScriptRunMonitor = &monitor;
    TTextSink outerSink, innerSink;
    TTestModule outer, inner;
    outer.Init(&outerSink);
    inner.Init(&innerSink);
    int depthSeen = 0;
    bool visibleAfterInner = false;
    bool innerStarted = false;
    // The outer run's step starts the inner run from within its own call. The inner ExecuteScript
    // therefore runs nested inside the outer run, and both are in Runs() at once.
    TPoller driver([&] {
      if (!monitor.Window() || !monitor.Window()->isVisible())
        return false;
      if (innerStarted) {
        monitor.StopButton()->click();
        return true;
      }
      innerStarted = true;
      // Local to the step, it lives until the inner ExecuteScript returns, which is as long as its
      // own step needs.
      TPoller innerStop([&] {
        depthSeen = int(monitor.Runs().size());
        if (stopFromInner)
          monitor.StopButton()->click();
        else
          inner.Feedback().Cancel();
        return true;
      });
      inner.ExecuteScript(QStringLiteral("while True do;"));
      visibleAfterInner = monitor.Window()->isVisible();
      // In the "inner run ends alone" row, Cancel ends only the inner run, so returning false
      // keeps the driver polling; its next call finds innerStarted set and clicks Stop for the
      // outer run. In the other row, the single click has already ended both runs.
      return stopFromInner;
    });
    outer.ExecuteScript(QStringLiteral("while True do;"));

    QCOMPARE(depthSeen, 2);
    QVERIFY(visibleAfterInner); // the outer run still goes on
    QVERIFY2(innerSink.Text().startsWith(QStringLiteral("Runtime Error: Script aborted")),
             qPrintable(innerSink.Text()));
    QVERIFY2(outerSink.Text().startsWith(QStringLiteral("Runtime Error: Script aborted")),
             qPrintable(outerSink.Text()));
    QVERIFY(!monitor.Window()->isVisible());
    QVERIFY(monitor.Runs().empty());
  }
};

QTEST_MAIN(TScriptRunMonitorTest)
#include "tst_ScriptRunMonitor.moc"
