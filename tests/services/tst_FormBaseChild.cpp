/*
 * Checks actions made through TMDIChildBase::NewAction: where their shortcuts fire, what their
 * tips say, and how Action finds them by name. TKeyedChild builds one Ctrl+G action that counts
 * its runs and can also place it on a toolbar. The first test puts two such children in a QMdiArea
 * inside a QMainWindow and moves focus between them and an edit outside the area, checking which
 * counter grows. The second passes captions, hints and key sequences through NewAction and
 * compares the action's text, shortcut and tips. The third checks that Action prefers the window's
 * own action over a same-named one in a menu.
 */
#include "services/FormBaseChild.h"

#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QToolBar>
#include <QtTest>

namespace {

// A child with one action on Ctrl+G, counting its runs; the action may also sit on a toolbar.
class TKeyedChild : public TMDIChildBase {
public:
  // AToolbar is one of the enum values: NoToolbar leaves the action only on the window,
  // HiddenToolbar adds it to a toolbar that is then hidden, and ShownToolbar adds it to a visible
  // one.
  explicit TKeyedChild(int AToolbar)
  {
    Edit = new QLineEdit(this);
    setCentralWidget(Edit);
    QAction *go = NewAction("ActGo", "Go", {}, QKeySequence("Ctrl+G"));
    // Runs counts each trigger, so the test can tell which window's shortcut fired.
    connect(go, &QAction::triggered, this, [this] { ++Runs; });
    if (AToolbar != NoToolbar) {
      QToolBar *bar = addToolBar("Tools");
      bar->addAction(go);
      // All three data rows expect the same counts, so the shortcut must act the same whether the
      // toolbar holding it is absent, hidden or shown.
      bar->setVisible(AToolbar == ShownToolbar);
    }
  }
  using TMDIChildBase::NewAction;

  // The unnamed enum travels through the test data as int, the column type.
  enum { NoToolbar, HiddenToolbar, ShownToolbar };
  QLineEdit *Edit;
  int Runs = 0;
};

} // namespace

class TFormBaseChildTest : public QObject {
  Q_OBJECT

private slots:
  void keysActInTheFocusedWindowOnly_data()
  {
    QTest::addColumn<int>("toolbar");
    QTest::newRow("on the window only") << int(TKeyedChild::NoToolbar);
    QTest::newRow("on a hidden toolbar") << int(TKeyedChild::HiddenToolbar);
    QTest::newRow("on a shown toolbar") << int(TKeyedChild::ShownToolbar);
  }

  // Two windows with the same keys: each acts while the focus is inside it, none elsewhere.
  void keysActInTheFocusedWindowOnly()
  {
    QFETCH(int, toolbar);
    QMainWindow frame;
    auto *area = new QMdiArea(&frame);
    frame.setCentralWidget(area);
    auto *outside = new QLineEdit(&frame);
    frame.setMenuWidget(outside);
    auto *first = new TKeyedChild(toolbar);
    auto *second = new TKeyedChild(toolbar);
    area->addSubWindow(first)->show();
    area->addSubWindow(second)->show();
    frame.resize(800, 600);
    frame.show();
    // Shortcuts are delivered only to an active window, so the test waits for activation before
    // any key click.
    QVERIFY(QTest::qWaitForWindowActive(&frame));

    // Counts are cumulative. Ctrl+G on the outside edit, the third step, must leave both at 1.
    // Back in the first window, the fourth step raises only the first count, to 2.
    const struct {
      QWidget *Focus;
      int First, Second;
    } steps[] = {{first->Edit, 1, 0}, {second->Edit, 1, 1}, {outside, 1, 1}, {first->Edit, 2, 1}};
    for (const auto &step : steps) {
      // Two levels up from a child's editor is its QMdiSubWindow, which is activated before
      // focusing. For the outside edit the grandparent is not a sub-window, so activation is
      // skipped.
      if (auto *sub = qobject_cast<QMdiSubWindow *>(step.Focus->parentWidget()->parentWidget()))
        area->setActiveSubWindow(sub);
      step.Focus->setFocus();
      // Checking focus before the click makes a failure point at focus handling rather than at the
      // shortcut.
      QCOMPARE(QApplication::focusWidget(), step.Focus);
      QTest::keyClick(step.Focus, Qt::Key_G, Qt::ControlModifier);
      QCOMPARE(first->Runs, step.First);
      QCOMPARE(second->Runs, step.Second);
    }
  }

  void tipsNameTheKeys_data()
  {
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("hint");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("toolTip");
    QTest::addColumn<QString>("statusTip");
    // The tooltip is the hint, or if there is none the caption with '&' and the trailing '...'
    // dropped, then the keys in brackets when there are any. The status tip is the hint alone,
    // empty without one.
    QTest::newRow("caption only") << "&Open..."
                                  << ""
                                  << ""
                                  << "Open"
                                  << "";
    QTest::newRow("hint") << "Open..."
                          << "Open a file"
                          << ""
                          << "Open a file"
                          << "Open a file";
    QTest::newRow("keys") << "&Find..."
                          << ""
                          << "Ctrl+F"
                          << "Find (Ctrl+F)"
                          << "";
    QTest::newRow("hint and keys") << "New..."
                                   << "New context"
                                   << "Ctrl+N"
                                   << "New context (Ctrl+N)"
                                   << "New context";
    QTest::newRow("two-key chord") << "Go"
                                   << ""
                                   << "Ctrl+K, Ctrl+G"
                                   << "Go (Ctrl+K, Ctrl+G)"
                                   << "";
  }

  void tipsNameTheKeys()
  {
    QFETCH(QString, caption);
    QFETCH(QString, hint);
    QFETCH(QString, keys);
    QFETCH(QString, toolTip);
    QFETCH(QString, statusTip);
    TKeyedChild child(TKeyedChild::NoToolbar);
    // The using declaration in TKeyedChild makes NewAction callable here.
    QAction *action = child.NewAction("ActTest", caption, hint, QKeySequence(keys));
    QCOMPARE(action->text(), caption);
    // An empty key string gives an empty sequence, so rows without keys expect no shortcut.
    QCOMPARE(action->shortcut(), QKeySequence(keys));
    QCOMPARE(action->toolTip(), toolTip);
    QCOMPARE(action->statusTip(), statusTip);
  }

  void actionsAreFoundByName()
  {
    // ShownToolbar also puts ActGo on a toolbar, yet the action found must still be the one
    // parented to the child.
    TKeyedChild child(TKeyedChild::ShownToolbar);
    QAction *own = child.Action("ActGo");
    QVERIFY(own);
    QCOMPARE(own->parent(), &child);
    // A part's action is found too, but the window's own comes first.
    auto *menu = new QMenu(&child);
    menu->addAction("Part")->setObjectName("ActPart");
    // A second action named ActGo, inside a menu owned by the child. Action must still return the
    // child's own one.
    menu->addAction("Shadow")->setObjectName("ActGo");
    QCOMPARE(child.Action("ActGo"), own);
    QVERIFY(child.Action("ActPart"));
    QCOMPARE(child.Action("ActPart")->text(), QString("Part"));
    // An unknown name yields a null pointer.
    QVERIFY(!child.Action("ActNone"));
  }
};

QTEST_MAIN(TFormBaseChildTest)
#include "tst_FormBaseChild.moc"
