/*
 * Drives TReportRuler on a shown TMDIReport with simulated mouse drags. Dragging an indent handle
 * changes the block format of each selected paragraph, and the editor's undo reverts it. Dragging
 * a margin handle changes the report's page margins and the editor's wrap width and emits
 * MarginsChanged. Values stop at the edges, and tab stops default to 1.27 cm.
 */
#include "services/FormReport.h"
#include "services/ReportRuler.h"

#include <QSignalSpy>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QtTest>

namespace {

void Drag(TReportRuler &ARuler, double AFrom, double ATo, bool AUpper)
{
  // First-line and margin handles are grabbed 3 pixels below the top, the left and right indent
  // handles 3 pixels above the bottom.
  const int y = AUpper ? 3 : ARuler.height() - 3;
  QTest::mousePress(&ARuler, Qt::LeftButton, {}, QPoint(int(std::lround(AFrom)), y));
  QTest::mouseMove(&ARuler, QPoint(int(std::lround((AFrom + ATo) / 2)), y));
  QTest::mouseRelease(&ARuler, Qt::LeftButton, {}, QPoint(int(std::lround(ATo)), y));
}

} // namespace

class TReportRulerTest : public QObject {
  Q_OBJECT

private slots:
  void indentDrags_data()
  {
    QTest::addColumn<int>("handle");
    QTest::addColumn<int>("distance");
    QTest::addColumn<double>("left");
    QTest::addColumn<double>("first"); // the first line's indent from the text edge
    QTest::addColumn<double>("right");
    // The paragraphs start with a left indent of 40 and a first line of 60.
    QTest::newRow("first line right") << int(TReportRuler::RH_FirstIndent) << 30 << 40.0 << 90.0 << 0.0;
    QTest::newRow("first line past the edge")
        << int(TReportRuler::RH_FirstIndent) << -200 << 40.0 << 0.0 << 0.0;
    // The left indent moves by 50 to 90 while the text indent drops to -30, so the first line
    // stays at 60.
    QTest::newRow("left indent keeps the first line")
        << int(TReportRuler::RH_LeftIndent) << 50 << 90.0 << 60.0 << 0.0;
    QTest::newRow("left indent to the edge")
        << int(TReportRuler::RH_LeftIndent) << -300 << 0.0 << 60.0 << 0.0;
    // The right indent counts from the right: dragging 70 to the left sets 70, and dragging right
    // past the margin stops at 0.
    QTest::newRow("right indent") << int(TReportRuler::RH_RightIndent) << -70 << 40.0 << 60.0 << 70.0;
    QTest::newRow("right indent past the margin")
        << int(TReportRuler::RH_RightIndent) << 100 << 40.0 << 60.0 << 0.0;
  }

  void indentDrags()
  {
    QFETCH(int, handle);
    QFETCH(int, distance);
    QFETCH(double, left);
    QFETCH(double, first);
    QFETCH(double, right);
    TMDIReport report;
    report.resize(1100, 600);
    report.show();
    QVERIFY(QTest::qWaitForWindowExposed(&report));
    QTextEdit *editor = report.GetEditor();
    editor->setPlainText("one\ntwo\nthree");
    QTextCursor all(editor->document());
    all.select(QTextCursor::Document);
    QTextBlockFormat start;
    start.setLeftMargin(40);
    start.setTextIndent(20);
    all.mergeBlockFormat(start);
    // The first two paragraphs are selected; the third stays as it was.
    QTextCursor selection(editor->document());
    // Positions 1 to 5 span "one", its separator and the start of "two", so blocks 0 and 1 are
    // selected.
    selection.setPosition(1);
    selection.setPosition(5, QTextCursor::KeepAnchor);
    editor->setTextCursor(selection);

    TReportRuler &ruler = *report.Ruler();
    const auto which = TReportRuler::THandle(handle);
    const double from = ruler.HandleX(which);
    // The handle must be found where HandleX places it, so the drag really starts on it.
    QCOMPARE(ruler.HandleAt(QPointF(from, which == TReportRuler::RH_FirstIndent ? 3 : ruler.height() - 3)),
             which);
    Drag(ruler, from, from + distance, which == TReportRuler::RH_FirstIndent);
    for (int block : {0, 1}) {
      const QTextBlockFormat format = editor->document()->findBlockByNumber(block).blockFormat();
      QCOMPARE(format.leftMargin(), left);
      QCOMPARE(format.leftMargin() + format.textIndent(), first);
      QCOMPARE(format.rightMargin(), right);
    }
    QCOMPARE(editor->document()->findBlockByNumber(2).blockFormat().leftMargin(), 40.0);
    editor->undo();
    QCOMPARE(editor->document()->findBlockByNumber(0).blockFormat().leftMargin(), 40.0);
  }

  void marginDragsChangeThePage()
  {
    TMDIReport report;
    report.resize(1100, 600);
    report.show();
    QVERIFY(QTest::qWaitForWindowExposed(&report));
    TReportRuler &ruler = *report.Ruler();
    QSignalSpy changed(&ruler, &TReportRuler::MarginsChanged);
    QCOMPARE(report.PageMargins(), QMarginsF(20, 20, 20, 20));
    const int width = report.GetEditor()->lineWrapColumnOrWidth();
    // Pixels per millimetre, from the editor's logical DPI and 25.4 mm per inch.
    const double ppm = report.GetEditor()->logicalDpiX() / 25.4;

    const double right = ruler.HandleX(TReportRuler::RH_RightMargin);
    // Dragging the right margin handle 10 mm inward raises the margin from 20 to 30, narrows the
    // wrap width by as many pixels and emits MarginsChanged once.
    Drag(ruler, right, right - 10 * ppm, true);
    QCOMPARE(changed.size(), 1);
    QVERIFY(std::abs(report.PageMargins().right() - 30) < 0.2);
    QVERIFY(std::abs(report.GetEditor()->lineWrapColumnOrWidth() - (width - 10 * ppm)) <= 1);

    const double left = ruler.HandleX(TReportRuler::RH_LeftMargin);
    // 50 mm to the left is past the paper edge, so the left margin stops at 0 and the top margin
    // is untouched.
    Drag(ruler, left, left - 50 * ppm, true);
    QCOMPARE(report.PageMargins().left(), 0.0);
    QCOMPARE(report.PageMargins().top(), 20.0);

    // Margins never squeeze the text below 2 cm.
    report.SetPageMargins(QMarginsF(200, 20, 200, 20));
    QVERIFY(report.GetEditor()->lineWrapColumnOrWidth() >= int(20 * ppm) - 1);
    // With a wrap width of, say, 170 mm and original margins totalling 40, the margins may grow to
    // at most 170 + 40 - 20 = 190.
    QVERIFY(report.PageMargins().left() + report.PageMargins().right() <= width / ppm + 40 - 20 + 0.01);
  }

  void defaultTabStops()
  {
    TMDIReport report;
    const double cm = report.GetEditor()->logicalDpiX() / 2.54;
    // The default tab stop distance is 1.27 cm, converted to pixels.
    QCOMPARE(report.GetEditor()->document()->defaultTextOption().tabStopDistance(), 1.27 * cm);
  }
};

QTEST_MAIN(TReportRulerTest)
#include "tst_ReportRuler.moc"
