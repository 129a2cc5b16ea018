/*
 * Qt Test cases for the Line Diagram page of TMDIIndepFCALattice, using the same fixture with its
 * flag set to false. They check how typed scales and zoom actions change the drawer's options and
 * the scale boxes. They also check how presses, moves and releases on the drawing box PB select,
 * mark, drag and scroll, and that nodes off the page or at any zoom stay in reach of the scroll
 * range. Mouse input either calls the window's PB handlers directly or goes through QTest to PB's
 * viewport.
 */
#include "LatticeWindowTests.h"

#include "components/KXDrawBox.h"
#include "core/KXBigFCA.h"
#include "diagram/KXFCALatDraw.h"
#include "platform/PropertyInspector.h"
#include "windows/FormIndepLattice.h"
#include "windows/LatticeDiagram.h"
#include "windows/LatticeModels.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>

// Inherits the fixture privately, so its helpers such as NodeCentre and SmallDiagramMaximized are
// used unqualified.
class TFormIndepLatticeDiagramTest : public QObject, private TLatticeWindowTests {
  Q_OBJECT

public:
  TFormIndepLatticeDiagramTest() : TLatticeWindowTests(false) {}

private slots:
  // As in the other lattice tests, the Qt Test hooks hand straight over to the fixture.
  void initTestCase() { InitTestCase(); }
  void cleanupTestCase() { CleanupTestCase(); }
  void init() { Init(); }
  void cleanup() { Cleanup(); }

  // Each row gives the typed text, the FScale it should give and the text the box then shows.
  // Above 400 or not a number keeps 1.0, and a trailing remark after the number is ignored.
  void scaleBoxes_data()
  {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("scale");
    QTest::addColumn<QString>("shown");
    QTest::newRow("150") << "150" << 1.5 << "150.000%";
    QTest::newRow("above 400 keeps") << "450" << 1.0 << "100.000%";
    QTest::newRow("remark ignored") << "200 (large)" << 2.0 << "200.000%";
    QTest::newRow("not a number keeps") << "big" << 1.0 << "100.000%";
  }

  void scaleBoxes()
  {
    QFETCH(QString, typed);
    QFETCH(double, scale);
    QFETCH(QString, shown);
    // The C locale fixes the decimal point in the "150.000%" form the box shows.
    QLocale::setDefault(QLocale::c());
    TMDIIndepFCALattice *window = OpenedWindow(WriteFile("small.cxt", SmallCXT));
    QVERIFY(window);
    QLineEdit *edit = window->CBScale->lineEdit();
    edit->setText(typed);
    // Typing alone changes nothing; the entry counts once committed.
    QCOMPARE(window->LatDrawer().DrawOptions.FScale, 1.0f);
    // Committing the edit is what applies the typed scale.
    emit edit->editingFinished();
    QCOMPARE(double(window->LatDrawer().DrawOptions.FScale), scale);
    QCOMPARE(window->CBScale->currentText(), shown);
    // The scrollable width follows the new page size in pixels.
    QCOMPARE(window->PB->HSize(), window->LatDrawer().DrawOptions.FMaxPixels.X);
  }

  void elementScaleAndZoomBounds()
  {
    TMDIIndepFCALattice *window = OpenedWindow(WriteFile("small.cxt", SmallCXT));
    QVERIFY(window);
    QLineEdit *edit = window->CBElemScale->lineEdit();
    // 0 and 600 are both refused: the element scale stays 1.0 and the box goes back to "100%".
    for (const char *typed : {"0", "600"}) {
      edit->setText(typed);
      emit edit->editingFinished();
      QCOMPARE(window->LatDrawer().DrawOptions.FElemScale, 1.0f);
      QCOMPARE(window->CBElemScale->currentText(), QString("100%"));
    }
    edit->setText("150");
    emit edit->editingFinished();
    QCOMPARE(window->LatDrawer().DrawOptions.FElemScale, 1.5f);
    QCOMPARE(window->CBElemScale->currentText(), QString("150%"));

    // The Scale box follows the zoom buttons.
    const auto shownScale = [window] {
      return QLocale().toString(double(window->LatDrawer().DrawOptions.FScale) * 100, 'f', 3) + "%";
    };
    const QString before = window->CBScale->currentText();
    window->Action("ActCoordsMinus")->trigger();
    QCOMPARE(window->CBScale->currentText(), shownScale());
    QVERIFY(window->CBScale->currentText() != before);
    // 200 zoom-ins must stop at a scale of 20 or less and a page narrower than a million pixels.
    // 400 zoom-outs must stop at 0.01 or more and at least one pixel.
    for (int i = 0; i < 200; ++i)
      window->Action("ActCoordsPlus")->trigger();
    QVERIFY(window->LatDrawer().DrawOptions.FScale <= 20.0f);
    QVERIFY(window->LatDrawer().DrawOptions.FMaxPixels.X < 1000000);
    QCOMPARE(window->CBScale->currentText(), shownScale());
    for (int i = 0; i < 400; ++i)
      window->Action("ActCoordsMinus")->trigger();
    QVERIFY(window->LatDrawer().DrawOptions.FScale >= 0.01f);
    QVERIFY(window->LatDrawer().DrawOptions.FMaxPixels.X >= 1);
    QCOMPARE(window->CBScale->currentText(), shownScale());
    window->PagesConMain->setCurrentIndex(1);
    // On the diagram page, fitting to the window brings the page within a pixel of the client
    // area.
    window->Action("ActCoordsWindow")->trigger();
    const TLatticeDrawOpts &o = window->LatDrawer().DrawOptions;
    QVERIFY(o.FMaxPixels.X <= window->PB->ClientWidth() + 1 &&
            o.FMaxPixels.Y <= window->PB->ClientHeight() + 1);
    QVERIFY(window->CBScale->currentText().endsWith('%'));
  }

  void diagramMouse()
  {
    TMDIIndepFCALattice *window = OpenedWindow(WriteFile("small.cxt", SmallCXT));
    QVERIFY(window);
    window->resize(900, 700);
    window->PagesConMain->setCurrentIndex(1);
    TLatticeDrawer &drawer = window->LatDrawer();
    const QPoint top = NodeCentre(*window, 0);
    // NodeCentre must land on vertex 0 itself, so the later presses at top hit that node.
    QCOMPARE(drawer.VertexUnderMouse(top.x(), top.y()), 0);

    // Shift-click sets the filter and ideal without selecting; on empty space it removes it.
    window->PBMouseDown(Qt::LeftButton, Qt::ShiftModifier, top.x(), top.y());
    window->PBMouseUp();
    QCOMPARE(drawer.ReperVertex(), 0);
    QCOMPARE(drawer.SelectedVertex(), -1);
    window->PBMouseDown(Qt::LeftButton, Qt::ShiftModifier, 1, 1);
    window->PBMouseUp();
    QCOMPARE(drawer.ReperVertex(), -1);

    // A right press neither selects nor drags, but runs the edge timer until released.
    window->PBMouseDown(Qt::RightButton, Qt::NoModifier, top.x(), top.y());
    QVERIFY(window->PBTimer->isActive());
    QCOMPARE(drawer.SelectedVertex(), -1);
    window->PBMouseUp();
    QVERIFY(!window->PBTimer->isActive());
    // Its context menu takes the release; the timer stops all the same. A middle press pans instead.
    window->PBMouseDown(Qt::RightButton, Qt::NoModifier, top.x(), top.y());
    emit window->PB->customContextMenuRequested(top);
    window->PopupDiag->close();
    QVERIFY(!window->PBTimer->isActive());
    window->PBMouseDown(Qt::MiddleButton, Qt::NoModifier, top.x(), top.y());
    QVERIFY(!window->PBTimer->isActive());

    // A click selects and the panels follow.
    const QPoint bottom = NodeCentre(*window, 7);
    window->PBMouseDown(Qt::LeftButton, Qt::NoModifier, bottom.x(), bottom.y());
    window->PBMouseUp();
    QCOMPARE(drawer.SelectedVertex(), 7);
    QCOMPARE(window->Models().NodeAttrs->rowCount(), 3);
    QCOMPARE(window->HeaderCurIntent->text(), QString("Intent (3)"));
    QCOMPARE(window->HeaderParents->count(), 3);

    // The context menu names the action after what lies under the mouse.
    window->PBMouseMove(Qt::NoModifier, bottom.x(), bottom.y());
    window->PopupDiagPopup();
    QCOMPARE(window->Action("ActSetFilter")->iconText(), QString("Set Filter & Ideal"));
    window->Action("ActSetFilter")->trigger();
    QCOMPARE(drawer.ReperVertex(), 7);
    // At (1, 1) there is no node, so the same menu item offers removal.
    window->PBMouseMove(Qt::NoModifier, 1, 1);
    window->PopupDiagPopup();
    QCOMPARE(window->Action("ActSetFilter")->iconText(), QString("Remove Filter & Ideal"));

    // With hints on, the hint names the intent, an empty line, then the extent.
    window->InspLattice->ItemByName("IILat_CheckShowHints")->SetChecked(true);
    // Hints are read from the inspector only when InspLatticeChange applies them.
    window->InspLatticeChange();
    window->PBMouseMove(Qt::NoModifier, top.x(), top.y());
    // The top node's intent is empty, so "Attrs: " is followed directly by the blank line.
    QCOMPARE(window->PB->viewport()->toolTip(), QString("Attrs: \r\n\r\nObjs: o1, o2, o3, o4"));
    window->PBMouseMove(Qt::NoModifier, 1, 1);
    QCOMPARE(window->PB->viewport()->toolTip(), QString());

    // Near an edge, the timer scrolls the view toward it.
    window->PB->SetOffsetXY(QPoint(-100, -100));
    const QPoint offset = window->PB->OffsetXY();
    window->PBMouseMove(Qt::NoModifier, 2, 2);
    window->PBTimerTimer();
    QVERIFY(window->PB->HPos() > offset.x() || window->PB->VPos() > offset.y());

    // A neighbour in the navigator selects that concept.
    const QString label = window->HeaderParents->item(0)->text();
    emit window->HeaderParents->itemClicked(window->HeaderParents->item(0));
    // Navigator labels number concepts from 1, so a label of "8" selects vertex 7.
    QCOMPARE(drawer.SelectedVertex(), label.toInt() - 1);
  }

  // Pressing on the top node selects it, and moving drags it by the same pixels. A drag far past
  // the top left stops the node's centre at 0 or 1.
  void dragMovesTheNodeWithinTheView()
  {
    TMDIIndepFCALattice *window = SmallDiagramMaximized();
    QVERIFY(window);
    const QPoint top = NodeCentre(*window, 0);
    QVERIFY2(top.x() + 30 < window->PB->ClientWidth() && top.y() + 40 < window->PB->ClientHeight(),
             "the top node is visible");
    QTest::mousePress(window->PB->viewport(), Qt::LeftButton, Qt::NoModifier, top);
    QCOMPARE(window->LatDrawer().SelectedVertex(), 0);
    QTest::mouseMove(window->PB->viewport(), top + QPoint(30, 40));
    QCOMPARE(NodeCentre(*window, 0), top + QPoint(30, 40));
    // Never closer than a pixel to the top left of the view.
    QTest::mouseMove(window->PB->viewport(), QPoint(-200, -200));
    const QPoint clamped = NodeCentre(*window, 0);
    QVERIFY(clamped.x() >= 0 && clamped.y() >= 0 && clamped.x() <= 1 && clamped.y() <= 1);
    QTest::mouseRelease(window->PB->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(-200, -200));
    QVERIFY(!window->PBTimer->isActive());
  }

  // While the left button is held, a move past an edge puts the pointer back on the view's nearest
  // pixel. For example, (-50, 20) is kept at (0, 20).
  void leftDragKeepsThePointerInTheView()
  {
    TMDIIndepFCALattice *window = SmallDiagramMaximized();
    QVERIFY(window);
    QWidget *view = window->PB->viewport();
    // The bottom right pixel of the client area.
    const QPoint last(window->PB->ClientWidth() - 1, window->PB->ClientHeight() - 1);
    const QPoint top = NodeCentre(*window, 0);
    QTest::mousePress(view, Qt::LeftButton, Qt::NoModifier, top);
    // Moves past an edge put the pointer back on the nearest pixel of the view.
    const struct {
      QPoint To, Kept;
    } moves[] = {
        {QPoint(-50, 20), QPoint(0, 20)},
        {last + QPoint(80, 90), last},
        {QPoint(30, -10), QPoint(30, 0)},
    };
    for (const auto &move : moves) {
      QTest::mouseMove(view, move.To);
      QCOMPARE(view->mapFromGlobal(QCursor::pos()), move.Kept);
    }
    // Inside the view the pointer goes where the user takes it.
    const QPoint kept = QCursor::pos();
    QTest::mouseMove(view, QPoint(40, 50));
    QCOMPARE(QCursor::pos(), kept);
    // Released, the pointer is free again.
    QTest::mouseRelease(view, Qt::LeftButton, Qt::NoModifier, QPoint(40, 50));
    QTest::mouseMove(view, QPoint(-50, 20));
    QCOMPARE(view->mapFromGlobal(QCursor::pos()), QPoint(-50, 20));
  }

  // A node moved to negative coordinates widens the scroll range by what sticks out of the page,
  // so it can still be reached and picked; moving it back restores the page's range.
  void nodesOutsideThePageCanBeScrolledTo()
  {
    TMDIIndepFCALattice *window = OpenedWindow(WriteFile("small.cxt", SmallCXT));
    QVERIFY(window);
    window->resize(600, 500);
    window->PagesConMain->setCurrentIndex(1);
    QApplication::processEvents();
    TLatticeDrawer &drawer = window->LatDrawer();
    const TLatticeDrawOpts &o = drawer.DrawOptions;
    QCOMPARE(window->Diagram().DrawnOutside(), QPoint());
    // A node left of and above the page, as a script or a wide level may put it.
    drawer.SetVXcoords(0, -40);
    drawer.SetVYcoords(0, -30);
    window->UpdateView();
    const QPoint outside = window->Diagram().DrawnOutside();
    // The overhang must exceed the node's offset converted to pixels. With FScale 1 that is 40 /
    // FScalingFactor.X across and 30 / FScalingFactor.Y down, plus the node's own size.
    QVERIFY(outside.x() > 40 * o.FScale / o.FScalingFactor.X &&
            outside.y() > 30 * o.FScale / o.FScalingFactor.Y);
    QVERIFY(window->PB->HSize() >= o.FMaxPixels.X + outside.x());
    QVERIFY(window->PB->VSize() >= o.FMaxPixels.Y + outside.y());
    // Scrolled to the top left, the node is in view and can be picked.
    window->PB->SetOffsetXY(QPoint(0, 0));
    const QPoint centre = NodeCentre(*window, 0);
    QVERIFY(centre.x() > 0 && centre.y() > 0);
    QCOMPARE(drawer.VertexUnderMouse(centre.x(), centre.y()), 0);
    // The page's own top left is still where the view can reach it, beyond what sticks out.
    window->PB->SetOffsetXY(QPoint(-outside.x(), -outside.y()));
    QCOMPARE(o.PixelXFromCoordXF(0), 0.0f);
    // Back on the page, the range is the page again.
    drawer.SetVXcoords(0, 20);
    drawer.SetVYcoords(0, 20);
    window->UpdateView();
    QCOMPARE(window->Diagram().DrawnOutside(), QPoint());
    QCOMPARE(window->PB->HPos() <= 0 && window->PB->VPos() <= 0, true);
  }

  // Zooms from 0.1 to 4 in separate rows.
  void everyNodeBoxCanBeScrolledTo_data()
  {
    QTest::addColumn<double>("scale");
    for (double scale : {0.1, 0.25, 0.5, 1.0, 2.0, 4.0})
      QTest::newRow(qPrintable(QStringLiteral("zoom %1").arg(scale))) << scale;
  }

  // At every zoom, the wide context's 22 node boxes must fit within half a pixel when the view is
  // scrolled to either end of its range.
  void everyNodeBoxCanBeScrolledTo()
  {
    QFETCH(double, scale);
    TMDIIndepFCALattice *window = OpenedWindow(WriteFile("wide.cxt", WideCXT().constData()));
    QVERIFY(window);
    window->resize(600, 500);
    window->PagesConMain->setCurrentIndex(1);
    QApplication::processEvents();
    QCOMPARE(window->Lattice().VertexCount(), 22);
    window->Diagram().ApplyScale(scale);
    const TLatticeDrawer &drawer = window->LatDrawer();
    const TLatticeDrawOpts &o = drawer.DrawOptions;
    TKXDrawBox &box = *window->PB;
    // At the range's top left no box starts left of or above the view; at its bottom right none
    // ends beyond it.
    const QPoint ends[2] = {QPoint(0, 0), QPoint(std::min(0, box.ClientWidth() - box.HSize()),
                                                 std::min(0, box.ClientHeight() - box.VSize()))};
    for (const QPoint &end : ends) {
      box.SetOffsetXY(end);
      for (int i = 0; i < drawer.ConceptCount(); ++i) {
        const double x = drawer.VXcoords(i), y = drawer.VYcoords(i);
        const double w = drawer.NodeWOffset(i);
        // The box reaches w either side of the centre, NodeUHOffset above it and NodeLHOffset
        // below it, all converted to pixels.
        const QRectF node(
            QPointF(o.PixelXFromCoordXF(x - w), o.PixelYFromCoordYF(y - drawer.NodeUHOffset(i))),
            QPointF(o.PixelXFromCoordXF(x + w), o.PixelYFromCoordYF(y + drawer.NodeLHOffset(i))));
        const QString where = QStringLiteral("node %1 at (%2, %3)").arg(i).arg(node.left()).arg(node.top());
        if (end.isNull())
          QVERIFY2(node.left() >= -0.5 && node.top() >= -0.5, qPrintable(where));
        else
          QVERIFY2(node.right() <= box.ClientWidth() + 0.5 && node.bottom() <= box.ClientHeight() + 0.5,
                   qPrintable(where));
      }
    }
  }

  // Inspector values take effect only once InspLatticeChange copies them into the drawer's
  // options.
  void visualPropertiesReachTheDrawer()
  {
    TMDIIndepFCALattice *window = NewWindow();
    QVERIFY(window);
    TPropertyInspector &insp = *window->InspLattice;
    insp.ItemByName("IILat_SpinMaxX")->SetFloat(400);
    insp.ItemByName("IILat_CheckComplexDraw")->SetChecked(false);
    insp.ItemByName("IILat_ComboObjs")->SetItemIndex(LNR_Names);
    insp.ItemByName("IILat_HLParents")->SetColour(QColor(10, 20, 30));
    window->InspLatticeChange();
    const TLatticeDrawOpts &o = window->LatDrawer().DrawOptions;
    QCOMPARE(o.FMaxCoords.X, 400.0f);
    QVERIFY(o.FIsSimpleDraw);
    QCOMPARE(o.FNormalNodeObjsRepr, LNR_Names);
    // The colour is packed as red | green << 8 | blue << 16: (10, 20, 30) gives 10 + 5120 +
    // 1966080 = 1971210.
    QCOMPARE(o.FCParentsHL, TColor(10 | (20 << 8) | (30 << 16)));
    QCOMPARE(window->PB->HSize(), o.FMaxPixels.X);
  }
};

// QTEST_MAIN generates main for this class, and the moc include supplies the meta-object code for
// its Q_OBJECT definition.
QTEST_MAIN(TFormIndepLatticeDiagramTest)
#include "tst_FormIndepLatticeDiagram.moc"
