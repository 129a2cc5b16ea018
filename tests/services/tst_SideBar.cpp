/*
 * Checks TCategoryButtons, a tree of category headers with buttons below them. One test covers the
 * static DropAllowed rule that decides where a dragged button may land. The other covers the
 * painting of buttons with a shade that darkens from top to bottom, while headers keep one colour.
 */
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
    // Together the rows say a button may be dropped onto its own header or above or below a button
    // of its own category, and nowhere else among these cases.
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
    // Target 1 picks "Report 2", the second button under Reports.
    QTreeWidgetItem *at = target == -1   ? reports
                          : target == -2 ? bar.Category(SBCatLogs)
                                         : reports->child(target);
    // first, "Report 1", is the dragged button.
    QCOMPARE(TCategoryButtons::DropAllowed(first, at, TPlace(position)), allowed);
  }

  void buttonsAreFilledWithAGradient_data()
  {
    QTest::addColumn<bool>("selected");
    QTest::addColumn<int>("top");
    // Grey level of the button's top row: 255 when plain, 230 when selected, within 2.
    QTest::newRow("plain button") << false << 255;
    QTest::newRow("selected button") << true << 230;
  }

  void buttonsAreFilledWithAGradient()
  {
    QFETCH(bool, selected);
    QFETCH(int, top);
    TCategoryButtons bar;
    // The size keeps the button fully on screen before the grab.
    bar.resize(220, 300);
    QTreeWidgetItem *reports = bar.Category(SBCatReports);
    auto *button = new QTreeWidgetItem(reports, QStringList("Report 1"));
    // Height 28, so the rectangle checked below is at least 20 pixels tall.
    button->setSizeHint(0, QSize(0, 28));
    button->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    button->setSelected(selected);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    // The grab is in viewport coordinates, the same ones visualItemRect uses.
    const QImage picture = bar.viewport()->grab().toImage();
    const auto shade = [&picture](const QRect &ARect, int AY) {
      // Samples the column 3 pixels in from the right edge, converted to grey.
      return qGray(picture.pixel(ARect.right() - 3, AY));
    };
    const QRect rect = bar.visualItemRect(button);
    QVERIFY(rect.height() >= 20);
    QVERIFY2(qAbs(shade(rect, rect.top()) - top) <= 2, qPrintable(QString::number(shade(rect, rect.top()))));
    // The bottom row must be more than 10 grey levels darker than the top row.
    QVERIFY(shade(rect, rect.bottom()) < shade(rect, rect.top()) - 10);
    // Category headers keep their flat colour.
    const QRect header = bar.visualItemRect(reports);
    // One row inside the header's top and bottom edges, the two grey levels must be equal.
    QCOMPARE(shade(header, header.top() + 1), shade(header, header.bottom() - 1));
  }
};

QTEST_MAIN(TSideBarTest)
#include "tst_SideBar.moc"
