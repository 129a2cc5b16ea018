/*
 * Checks that TGuardedApplication catches an exception escaping an event handler, shows it as an
 * error prompt, and keeps delivering events. TThrower throws a std::runtime_error on its first
 * user event and an int after that. This checks both a standard exception's message and the
 * generic text for any other thrown value, for sent and posted events.
 */
#include "platform/QueuedPrompts.h"
#include "services/GuardedApplication.h"

#include <QtTest>

#include <stdexcept>

namespace {

class TThrower : public QObject {
public:
  int Handled = 0;

protected:
  bool event(QEvent *AEvent) override
  {
    if (AEvent->type() != QEvent::User)
      return QObject::event(AEvent);
    if (++Handled == 1)
      throw std::runtime_error("broken handler");
    throw 42;
  }
};

} // namespace

class TGuardedApplicationTest : public QObject {
  Q_OBJECT

private slots:
  void anEscapedExceptionIsShownAndTheLoopGoesOn()
  {
    TQueuedPrompts prompts;
    TPromptsOverride usePrompts(prompts);
    TThrower thrower;
    QEvent sent(QEvent::User);
    // sendEvent returns false because the handler threw, and exactly one error prompt carries the
    // exception's message.
    QVERIFY(!QCoreApplication::sendEvent(&thrower, &sent));
    QCOMPARE(prompts.Asked().size(), size_t(1));
    QCOMPARE(prompts.Asked().front().Icon, TPromptIcon::Error);
    QCOMPARE(prompts.Asked().front().Content, QStringLiteral("broken handler"));

    // A posted event goes through the same guard. The int has no message, so the generic text is
    // shown.
    QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
    QCoreApplication::sendPostedEvents(&thrower, QEvent::User);
    QCOMPARE(thrower.Handled, 2);
    QCOMPARE(prompts.Asked().size(), size_t(2));
    QCOMPARE(prompts.Asked().back().Content, QStringLiteral("An unknown error occurred."));
  }
};

int main(int argc, char **argv)
{
  // The guarded application replaces the one QTEST_MAIN would create, so every event in the test
  // goes through its handling.
  TGuardedApplication app(argc, argv);
  TGuardedApplicationTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "tst_GuardedApplication.moc"
