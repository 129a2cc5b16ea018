#include "services/SideBar.h"

#include <QtTest>

using TPlace = TCategoryButtons::TDropPlace;

class TSideBarTest : public QObject {
  Q_OBJECT

private slots:
  void dropsStayInTheButtonsCategory_data()
  {
    QTest::addColumn<int>("target"); // -1: own header, -2: another header, else a button of the own category
    QTest::addColumn<int>("position");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("above the own header") << -1 << int(TPlace::Above) << false;
    QTest::newRow("below the own header") << -1 << int(TPlace::Below) << false;
    QTest::newRow("onto the own header") << -1 << int(TPlace::On) << true;
    QTest::newRow("onto another header") << -2 << int(TPlace::On) << false;
    QTest::newRow("above another header") << -2 << int(TPlace::Above) << false;
    QTest::newRow("above a button") << 1 << int(TPlace::Above) << true;
    QTest::newRow("below a button") << 1 << int(TPlace::Below) << true;
    QTest::newRow("onto a button") << 1 << int(TPlace::On) << false;
  }

  void dropsStayInTheButtonsCategory()
  {
    QFETCH(int, target);
    QFETCH(int, position);
    QFETCH(bool, allowed);
    TCategoryButtons bar;
    QTreeWidgetItem *reports = bar.Category(SBCatReports);
    auto *first = new QTreeWidgetItem(reports, QStringList("Report 1"));
    new QTreeWidgetItem(reports, QStringList("Report 2"));
    QTreeWidgetItem *at = target == -1   ? reports
                          : target == -2 ? bar.Category(SBCatLogs)
                                         : reports->child(target);
    QCOMPARE(TCategoryButtons::DropAllowed(first, at, TPlace(position)), allowed);
  }
};

QTEST_MAIN(TSideBarTest)
#include "tst_SideBar.moc"
