/*
 * Qt Test cases for how the independent lattice window draws its concept list and its context
 * grid, using the TLatticeWindowTests fixture built with false. One case fills a six-by-six
 * context and checks that the concept column is wide enough for the largest number. The other two
 * paint a grid cell through the view's item delegate into an off-screen image, then compare pixels
 * or whole images across view states.
 */
#include "LatticeWindowTests.h"

#include "core/KXBigFCA.h"
#include "windows/FormIndepLattice.h"
#include "windows/LatticeModels.h"

#include <QPainter>
#include <QTableView>
#include <QTreeView>
#include <QtTest>

class TFormIndepLatticePartsTest : public QObject, private TLatticeWindowTests {
  Q_OBJECT

public:
  TFormIndepLatticePartsTest() : TLatticeWindowTests(false) {}

private slots:
  // Each Qt Test slot forwards to the fixture, so its per-case Init and Cleanup run around every
  // test.
  void initTestCase() { InitTestCase(); }
  void cleanupTestCase() { CleanupTestCase(); }
  void init() { Init(); }
  void cleanup() { Cleanup(); }

  void conceptNumbersAreNeverCut()
  {
    TMDIIndepFCALattice *window = NewWindow();
    QVERIFY(window);
    QFont large = window->VTConcepts->font();
    // A 60-pixel font makes the digits wide, so a column sized for the default font would clip
    // them.
    large.setPixelSize(60);
    window->VTConcepts->setFont(large);
    TKXContext con;
    con.GenerateStdObjsAttrs(6, 6);
    // Every object has every attribute but its own, so any set of attributes is closed and the 6
    // attributes give 2^6 = 64 concepts.
    for (int32_t i = 0; i < 6; ++i)
      for (int32_t j = 0; j < 6; ++j)
        con.SetElem(i, j, i != j);
    window->SetContext(con);
    const int concepts = window->VTConcepts->model()->rowCount();
    QCOMPARE(concepts, 64);
    QVERIFY(window->VTConcepts->columnWidth(0) >
            window->VTConcepts->fontMetrics().horizontalAdvance(QString::number(concepts)));
  }

  void focusedGridCellKeepsItsColours()
  {
    TMDIIndepFCALattice *window = OpenedWindow(WriteFile("small.cxt", SmallCXT));
    QVERIFY(window);
    const QModelIndex cell = window->GridTable->model()->index(0, 0);
    // Paints cell (0, 0) with the given state into a white 40 by 22 image and returns the colour
    // at (8, 11), on the cell's left at mid height.
    const auto colourAt = [&](QStyle::State AState) {
      QStyleOptionViewItem option;
      option.initFrom(window->GridTable->viewport());
      option.rect = QRect(0, 0, 40, 22);
      option.state |= AState;
      option.showDecorationSelected = true;
      QImage image(40, 22, QImage::Format_RGB32);
      image.fill(Qt::white);
      QPainter painter(&image);
      window->GridTable->itemDelegate()->paint(&painter, option, cell);
      painter.end();
      return QColor(image.pixel(8, 11));
    };
    const QColor highlight = window->GridTable->palette().color(QPalette::Highlight);
    // Selection alone must fill with the palette's highlight, while a focused selected cell must
    // look like a focused cell, so focus wins over selection.
    QCOMPARE(colourAt(QStyle::State_Selected), highlight);
    QCOMPARE(colourAt(QStyle::State_Selected | QStyle::State_HasFocus), colourAt(QStyle::State_HasFocus));
  }

  // The current cell is bold only while the grid has the focus.
  void gridCurrentCellIsBoldOnlyWithTheFocus()
  {
    TMDIIndepFCALattice *window = OpenedWindow(WriteFile("small.cxt", SmallCXT));
    QVERIFY(window);
    auto *grid = qobject_cast<TContextGridModel *>(window->GridTable->model());
    QVERIFY(grid);
    const QModelIndex cell = grid->index(1, 0);
    // The cell needs text, since bold only shows where glyphs are drawn.
    QVERIFY(!cell.data().toString().isEmpty());
    const auto render = [&](QStyle::State AState) {
      QStyleOptionViewItem option;
      option.initFrom(window->GridTable->viewport());
      option.rect = QRect(0, 0, 110, 22);
      option.state = QStyle::State_Enabled | AState;
      QImage image(110, 22, QImage::Format_RGB32);
      image.fill(Qt::white);
      QPainter painter(&image);
      window->GridTable->itemDelegate()->paint(&painter, option, cell);
      return image;
    };
    grid->SetFocusedCell(grid->index(2, 0));
    const QImage plain = render({});
    grid->SetFocusedCell(cell);
    // Being the model's focused cell is not enough to change the picture; only the view's
    // State_HasFocus makes it differ.
    QCOMPARE(render({}), plain);
    QVERIFY(render(QStyle::State_HasFocus) != plain);
  }
};

QTEST_MAIN(TFormIndepLatticePartsTest)
#include "tst_FormIndepLatticeParts.moc"
