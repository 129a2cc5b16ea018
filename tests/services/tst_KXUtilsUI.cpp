/*
 * Checks that form bounds survive a trip through the application settings, and checks the wait
 * cursor. A widget's object name picks the settings section. SaveFormBounds writes x, y, w, h and
 * Maximized into that section, and LoadFormBounds applies what it finds to another widget with the
 * same name. The cursor test checks that BeginWaitCursor and EndWaitCursor add and remove one
 * override cursor without losing one set by other code.
 */
#include "core/KXUtils.h"
#include "platform/IniFile.h"
#include "services/KXUtilsUI.h"

#include "common/TestHome.h"

#include <QGuiApplication>
#include <QWidget>
#include <QtTest>

class TestKXUtilsUI : public QObject {
  Q_OBJECT

private:
  TTestHome FHome;

private slots:
  // KXUtilsInitialize runs once before the first test function and KXUtilsFinalize once after the
  // last.
  void initTestCase() { KXUtilsInitialize(); }
  void cleanupTestCase() { KXUtilsFinalize(); }

  void formBoundsRoundTrip_data()
  {
    QTest::addColumn<bool>("maximized");
    QTest::newRow("normal") << false;
    QTest::newRow("maximized") << true;
  }

  void formBoundsRoundTrip()
  {
    QFETCH(bool, maximized);
    // Erasing the section first makes the key list compare exactly, whatever an earlier row left
    // behind.
    AppSettings().EraseSection("DwsIdeForm");
    QWidget saved;
    saved.setObjectName("DwsIdeForm");
    saved.move(40, 30);
    saved.resize(640, 480);
    if (maximized)
      saved.setWindowState(Qt::WindowMaximized);
    SaveFormBounds(&saved);
    QCOMPARE(AppSettings().Keys("DwsIdeForm"), QStringList({"x", "y", "w", "h", "Maximized"}));
    QCOMPARE(AppSettings().ReadString("DwsIdeForm", "Maximized", ""), QString(maximized ? "1" : "0"));

    QWidget loaded;
    loaded.setObjectName("DwsIdeForm");
    loaded.resize(100, 100);
    LoadFormBounds(&loaded);
    QCOMPARE(loaded.isMaximized(), maximized);
    if (!maximized) { // a maximized window's place is the platform's
      QCOMPARE(loaded.pos(), QPoint(40, 30));
      QCOMPARE(loaded.size(), QSize(640, 480));
    }
  }

  // Only w exists in the section, so the width 500 is applied while position, height and window
  // state stay as they were.
  void formNeverSavedStaysWhereItIs()
  {
    AppSettings().WriteString("Partial", "w", "500");
    QWidget form;
    form.setObjectName("Partial");
    form.move(7, 8);
    form.resize(200, 150);
    LoadFormBounds(&form);
    QCOMPARE(form.pos(), QPoint(7, 8));
    QCOMPARE(form.size(), QSize(500, 150));
    QVERIFY(!form.isMaximized());
  }

  void waitCursor()
  {
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
    BeginWaitCursor();
    QVERIFY(QGuiApplication::overrideCursor());
    QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    EndWaitCursor();
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);

    // Someone else's override cursor comes back afterwards.
    QGuiApplication::setOverrideCursor(Qt::CrossCursor);
    BeginWaitCursor();
    QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    EndWaitCursor();
    QCOMPARE(QGuiApplication::overrideCursor()->shape(), Qt::CrossCursor);
    QGuiApplication::restoreOverrideCursor();
    QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
  }
};

QTEST_MAIN(TestKXUtilsUI)
#include "tst_KXUtilsUI.moc"
