/*
 * Tests the editor tab strip against a fake host that supplies pages, the active index, icons and
 * a menu, and that logs every activate and close request. PaintTabs reads the host's state and
 * builds a layout of tab left edges and widths. PointOf turns that layout into points on tabs,
 * close boxes and arrows. The tests then send mouse moves, presses and clicks and check the hover
 * state, the host log, the scroll position given by BasePageIndex, the painted pixels and whether
 * the arrows are shown.
 */
#include "scripting/ide/UDwsIdeTabStripWidget.h"

#include <QAction>
#include <QMenu>
#include <QPixmap>
#include <QtTest>

namespace {

// Each image index gets its own solid colour, so a sampled pixel shows which icon a tab drew; the
// hue steps by 37 and wraps at 360, e.g. index 10 gives hue 10.
QColor ImageColour(int AIndex)
{
  return QColor::fromHsv((AIndex * 37) % 360, 255, 200);
}

class TTestStripHost final : public ITabStripHost {
public:
  std::vector<TTabPage> TabPages() const override { return Pages; }
  int ActivePageIndex() const override { return Active; }
  void ActivatePage(int AIndex) override
  {
    Log << QStringLiteral("activate %1").arg(AIndex);
    Active = AIndex;
  }
  // Closing moves the active index one step left, never below 0, and to -1 once no pages remain;
  // closing with Active 2 of three pages leaves Active 1.
  void CloseEditorPage(int AIndex) override
  {
    Log << QStringLiteral("close %1").arg(AIndex);
    Pages.erase(Pages.begin() + AIndex);
    Active = Pages.empty() ? -1 : std::max(0, Active - 1);
  }
  QIcon SmallImage(int AIndex) const override
  {
    QPixmap square(16, 16);
    square.fill(ImageColour(AIndex));
    return QIcon(square);
  }
  QMenu *PagesMenu() override { return &Menu; }

  std::vector<TTabPage> Pages;
  int Active = 0;
  QStringList Log;
  QMenu Menu;
};

// A ".dws" suffix in any case marks a project page, whose caption gets " *". The caption drops the
// folder and the last suffix, so "/s/Main.dws" becomes "Main *".
std::vector<TTabPage> PagesNamed(const QStringList &AFiles)
{
  std::vector<TTabPage> pages;
  for (const QString &file : AFiles) {
    const QFileInfo info(file);
    const bool project = info.suffix().compare(QLatin1String("dws"), Qt::CaseInsensitive) == 0;
    pages.push_back({info.completeBaseName() + (project ? QStringLiteral(" *") : QString()), file, project});
  }
  return pages;
}

std::vector<TTabPage> ManyPages(int ACount)
{
  QStringList files;
  for (int i = 0; i < ACount; ++i)
    files << QStringLiteral("/s/Unit%1.pas").arg(i);
  return PagesNamed(files);
}

// Where a pointer goes on the strip.
enum TTarget { ttTab, ttCloseBox, ttLeftArrow, ttRightArrow, ttEmpty };

// A tab point lies 2 pixels inside the tab's left edge at half height. The empty point lies 2
// pixels left of the arrow zone at the strip's right end.
QPoint PointOf(const TDwsIdeTabStripWidget &AStrip, TTarget ATarget, int AIndex)
{
  const TTabLayout &layout = AStrip.Layout();
  switch (ATarget) {
  case ttTab:
    return QPoint(layout.Lefts[size_t(AIndex)] + 2, AStrip.height() / 2);
  case ttCloseBox:
    return CloseBoxRect(layout.Lefts[size_t(AIndex)], layout.Widths[size_t(AIndex)], AStrip.height()).center();
  case ttLeftArrow:
    return TabArrowLeftRect(AStrip.width(), AStrip.height()).center();
  case ttRightArrow:
    return TabArrowRightRect(AStrip.width(), AStrip.height()).center();
  case ttEmpty:
    break;
  }
  return QPoint(AStrip.width() - TabArrowZone - 2, AStrip.height() / 2);
}

} // namespace

class TTabStripWidgetTest : public QObject {
  Q_OBJECT

private:
  // A shown strip of AWidth pixels over AHost's pages.
  static std::unique_ptr<TDwsIdeTabStripWidget> Strip(TTestStripHost &AHost, int AWidth)
  {
    auto strip = std::make_unique<TDwsIdeTabStripWidget>(AHost);
    strip->resize(AWidth, TabStripHeight);
    strip->show();
    // PaintTabs computes the layout that the tests and PointOf read straight away.
    strip->PaintTabs();
    return strip;
  }

private slots:
  void paintsTabsPicturesAndOutline()
  {
    TTestStripHost host;
    host.Pages = PagesNamed({"/s/Main.dws", "/s/Unit1.pas", "/s/defs.INC", "/s/notes.txt"});
    host.Active = 1;
    auto strip = Strip(host, 900);
    QVERIFY(QTest::qWaitForWindowExposed(strip.get()));
    const QImage shot = strip->grab().toImage();
    const auto pixel = [&](int AX, int AY) { return shot.pixelColor(QPoint(AX, AY) * shot.devicePixelRatio()).rgb(); };
    const TTabLayout &layout = strip->Layout();
    const int images[] = {28, 26, 29, 6};
    for (int i = 0; i < 4; ++i)
      QCOMPARE(pixel(layout.Lefts[size_t(i)] + 4 + 8, TabStripHeight / 2), ImageColour(images[i]).rgb());
    // Active tab: window colour top to bottom, open at the bottom; others darken towards it.
    const int activeMid = layout.Lefts[1] + layout.Widths[1] / 2;
    const QPalette pal = strip->palette();
    QCOMPARE(pixel(activeMid, TabStripHeight - 2), pal.color(QPalette::Base).rgb());
    // A point 2 pixels right of the icon on the last tab, away from both icon and outline.
    const int otherMid = layout.Lefts[3] + 4 + 16 + 2;
    // Row 1 of an inactive tab is one step of a gradient from Base towards the midpoint of Button
    // and Dark, a step of 1/TabStripHeight.
    QCOMPARE(pixel(otherMid, 1), BlendColors(pal.color(QPalette::Base),
                                              BlendColors(pal.color(QPalette::Button), pal.color(QPalette::Dark), 0.5),
                                              1.0 / TabStripHeight)
                                     .rgb());
    QCOMPARE(pixel(layout.Lefts[3] + 5, 0), pal.color(QPalette::Dark).rgb()); // outline
    // The last column of the 900-pixel strip, beyond every tab, shows the bare strip background.
    QCOMPARE(pixel(899, 2), pal.color(QPalette::Button).rgb());                          // strip background
    QVERIFY(!strip->ArrowsShown());
  }

  void pointerHoverAndPress_data()
  {
    // hovered is -1 when no tab is under the pointer; baseAfter is the first shown page after the
    // press.
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("active");
    QTest::addColumn<int>("target");
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("hovered");
    QTest::addColumn<bool>("closeHot");
    QTest::addColumn<QStringList>("pressLog");
    QTest::addColumn<int>("baseAfter");
    QTest::newRow("inactive tab") << 3 << 0 << int(ttTab) << 2 << 2 << false << QStringList{"activate 2"} << 0;
    // A press on the close box first activates that page and then closes it.
    QTest::newRow("close box of inactive tab")
        << 3 << 0 << int(ttCloseBox) << 1 << 1 << true << QStringList{"activate 1", "close 1"} << 0;
    QTest::newRow("close box of active tab")
        << 3 << 2 << int(ttCloseBox) << 2 << 2 << true << QStringList{"activate 2", "close 2"} << 0;
    QTest::newRow("empty strip area") << 2 << 0 << int(ttEmpty) << 0 << -1 << false << QStringList{} << 0;
    // Twelve tabs overflow 600 pixels, so the right arrow is live and one press moves the base
    // from 0 to 1.
    QTest::newRow("right arrow scrolls past the active tab")
        << 12 << 0 << int(ttRightArrow) << 0 << -1 << false << QStringList{} << 1;
    QTest::newRow("left arrow at the first tab") << 12 << 0 << int(ttLeftArrow) << 0 << -1 << false
                                                 << QStringList{} << 0;
  }
  void pointerHoverAndPress()
  {
    QFETCH(int, pages);
    QFETCH(int, active);
    QFETCH(int, target);
    QFETCH(int, index);
    QFETCH(int, hovered);
    QFETCH(bool, closeHot);
    QFETCH(QStringList, pressLog);
    QFETCH(int, baseAfter);
    TTestStripHost host;
    host.Pages = ManyPages(pages);
    host.Active = active;
    auto strip = Strip(host, 600);
    QCOMPARE(strip->BasePageIndex(), 0);
    const QPoint at = PointOf(*strip, TTarget(target), index);

    // A move to where the pointer already is would not arrive.
    QTest::mouseMove(strip.get(), at + QPoint(0, 1));
    QTest::mouseMove(strip.get(), at);
    QCOMPARE(strip->HoveredPageIndex(), hovered);
    QCOMPARE(strip->HoveredCloseButton(), closeHot);
    // Arrow hover counts only while that arrow is active.
    QCOMPARE(strip->HoveredLeftArrow(), target == ttLeftArrow && strip->LeftArrowActive());
    QCOMPARE(strip->HoveredRightArrow(), target == ttRightArrow && strip->RightArrowActive());
    if (hovered >= 0)
      QCOMPARE(strip->toolTip(), host.Pages[size_t(hovered)].FileName);

    QTest::mousePress(strip.get(), Qt::LeftButton, {}, at);
    QCOMPARE(host.Log, pressLog);
    QCOMPARE(strip->BasePageIndex(), baseAfter);
    QTest::mouseRelease(strip.get(), Qt::LeftButton, {}, at);

    // A Leave event must clear the hovered tab.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(strip.get(), &leave);
    QCOMPARE(strip->HoveredPageIndex(), -1);
  }

  void activeTabScrollsIntoView()
  {
    TTestStripHost host;
    host.Pages = ManyPages(20);
    auto strip = Strip(host, 500);
    QCOMPARE(strip->BasePageIndex(), 0);
    QVERIFY(strip->RightArrowActive());
    QVERIFY(!strip->LeftArrowActive());
    // After the last tab becomes active, a repaint scrolls until its right edge clears the arrow
    // zone.
    host.Active = 19;
    strip->PaintTabs();
    const TTabLayout &layout = strip->Layout();
    QVERIFY(layout.Lefts[19] + layout.Widths[19] <= 500 - TabArrowZone);
    QVERIFY(strip->BasePageIndex() > 0);
    QVERIFY(strip->LeftArrowActive());
    QVERIFY(!strip->grab().isNull());
    QVERIFY(strip->ArrowsShown());

    // While the last tab is active, the left arrow cannot push it out on the right.
    const auto click = [&](TTarget ATarget, int ATimes) {
      const QPoint at = PointOf(*strip, ATarget, 0);
      for (int i = 0; i < ATimes; ++i) {
        // Moves alternate by one pixel so every move lands on a new point and is delivered.
        QTest::mouseMove(strip.get(), at + QPoint(0, i % 2));
        QTest::mouseClick(strip.get(), Qt::LeftButton, {}, at + QPoint(0, i % 2));
      }
    };
    const int base = strip->BasePageIndex();
    click(ttLeftArrow, 1);
    QCOMPARE(strip->BasePageIndex(), base);

    // Activating the first tab brings it back; the arrows then scroll both ways, the left one
    // stopping at the first tab.
    host.Active = 0;
    strip->PaintTabs();
    QCOMPARE(strip->BasePageIndex(), 0);
    click(ttRightArrow, 5);
    QCOMPARE(strip->BasePageIndex(), 5);
    // Twenty-five clicks are more than the five needed, which shows the left arrow stops at base
    // 0.
    click(ttLeftArrow, 25);
    QCOMPARE(strip->BasePageIndex(), 0);
  }

  void arrowsOnlyWhenTabsOverflow_data()
  {
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("arrows");
    // A single tab gets no arrows even when the strip is too narrow for it.
    QTest::newRow("one tab, too narrow") << 1 << 60 << false;
    QTest::newRow("two tabs that fit") << 2 << 800 << false;
    QTest::newRow("two tabs, too narrow") << 2 << 120 << true;
    QTest::newRow("many tabs") << 15 << 400 << true;
  }
  void arrowsOnlyWhenTabsOverflow()
  {
    QFETCH(int, pages);
    QFETCH(int, width);
    QFETCH(bool, arrows);
    TTestStripHost host;
    host.Pages = ManyPages(pages);
    auto strip = Strip(host, width);
    QVERIFY(QTest::qWaitForWindowExposed(strip.get()));
    // grab forces a paint before ArrowsShown is read.
    strip->grab();
    QCOMPARE(strip->ArrowsShown(), arrows);
  }

  void rightClickFillsPagesMenu()
  {
    TTestStripHost host;
    host.Pages = PagesNamed({"/s/Main.dws", "/s/Unit1.pas"});
    host.Active = 1;
    auto strip = Strip(host, 600);
    QVERIFY(host.Menu.actions().isEmpty());
    QTest::mouseClick(strip.get(), Qt::RightButton, {}, PointOf(*strip, ttEmpty, 0));
    QStringList captions;
    for (QAction *entry : host.Menu.actions())
      captions << entry->text() + (entry->isChecked() ? QStringLiteral(" [x]") : QString());
    // Each entry reads "caption (file)", and the active page's entry is checked.
    QCOMPARE(captions, (QStringList{"Main * (/s/Main.dws)", "Unit1 (/s/Unit1.pas) [x]"}));
    host.Menu.actions().front()->trigger();
    QCOMPARE(host.Active, 0);
    // Rebuilt, not appended to, at the next right click.
    QTest::mouseClick(strip.get(), Qt::RightButton, {}, PointOf(*strip, ttEmpty, 0));
    QCOMPARE(host.Menu.actions().size(), 2);
  }

  void closingTheLastTabLeavesAnEmptyStrip()
  {
    TTestStripHost host;
    host.Pages = PagesNamed({"/s/Only.pas"});
    auto strip = Strip(host, 400);
    const QPoint box = PointOf(*strip, ttCloseBox, 0);
    QTest::mouseMove(strip.get(), box);
    QTest::mouseClick(strip.get(), Qt::LeftButton, {}, box);
    // Pressing the close box of the only page gives the same activate-then-close sequence;
    // afterwards the layout is empty and no hover can be found.
    QCOMPARE(host.Log, (QStringList{"activate 0", "close 0"}));
    QVERIFY(strip->Layout().Lefts.empty());
    QTest::mouseMove(strip.get(), QPoint(10, 10));
    QCOMPARE(strip->HoveredPageIndex(), -1);
    QVERIFY(!strip->grab().isNull());
  }
};

QTEST_MAIN(TTabStripWidgetTest)
#include "tst_UDwsIdeTabStripWidget.moc"
