/*
 * Tests PrintReport, which lays out a QTextDocument on A4 pages inside given margins, puts each
 * page's number at the top and returns the number of pages printed. Output goes to a 300 dpi PDF.
 * Pages are counted from the page objects in the file, and their text is read back with pdftotext
 * when that program is installed. Further tests cover page ranges and CloneWithPicturesFitted,
 * which copies a document with its pictures shrunk to fit the text area.
 */
#include "common/TestHome.h"
#include "services/ReportDocument.h"
#include "services/ReportPrint.h"

#include <QFile>
#include <QImage>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTextCursor>
#include <QTextDocument>
#include <QtTest>

namespace {

// A document of ALines numbered paragraphs.
void FillLines(QTextDocument &ADocument, int ALines)
{
  // A fixed font and size keep the line height, and so the page counts, stable between runs.
  QFont font("Arial");
  font.setPointSize(10);
  ADocument.setDefaultFont(font);
  QTextCursor cursor(&ADocument);
  for (int i = 1; i <= ALines; ++i) {
    // A new document already holds one empty block, so a block is inserted only before the second
    // line and each later one.
    if (i > 1)
      cursor.insertBlock();
    cursor.insertText(QStringLiteral("Concept %1 of the lattice").arg(i));
  }
}

int PdfPages(const QByteArray &APdf)
{
  // Counts "/Type /Page" followed by a line feed, '>', '/' or a space; "/Type /Pages" in the page
  // tree is not counted because of its 's'.
  return int(APdf.count("/Type /Page\n") + APdf.count("/Type /Page>") + APdf.count("/Type /Page/") +
             APdf.count("/Type /Page "));
}

QByteArray ReadAll(const QString &AFile)
{
  QFile file(AFile);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TReportPrintTest : public QObject {
  Q_OBJECT

private:
  TTestHome FHome;

  // Prints ADocument to a PDF file inside AMargins; the number of pages printed.
  int PrintToPdf(const QTextDocument &ADocument, const QString &AFile, const QMarginsF &AMargins)
  {
    QPdfWriter writer(AFile);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setResolution(300);
    return PrintReport(ADocument, writer, AMargins);
  }

private slots:
  void pageCountFollowsTheMargins_data()
  {
    QTest::addColumn<int>("lines");
    QTest::addColumn<QMarginsF>("margins");
    QTest::addColumn<int>("pages");
    QTest::newRow("empty report") << 0 << DefaultReportMargins() << 1;
    QTest::newRow("one line") << 1 << DefaultReportMargins() << 1;
    QTest::newRow("three pages at least") << 200 << DefaultReportMargins() << 3;
    QTest::newRow("wide margins, more pages") << 200 << QMarginsF(20, 80, 20, 80) << 5;
    // Top and bottom margins of 150 each leave no text area, so nothing is printed and 0 is
    // returned.
    QTest::newRow("no room left") << 10 << QMarginsF(20, 150, 20, 150) << 0;
  }

  void pageCountFollowsTheMargins()
  {
    QFETCH(int, lines);
    QFETCH(QMarginsF, margins);
    QFETCH(int, pages);
    QTextDocument doc;
    FillLines(doc, lines);
    const QString pdf = FHome.Path() + "/pages.pdf";
    const int printed = PrintToPdf(doc, pdf, margins);
    // Only a lower bound here, because the exact count depends on the installed font's metrics.
    if (pages > 0)
      QVERIFY2(printed >= pages, qPrintable(QString::number(printed)));
    else
      QCOMPARE(printed, 0);
    if (printed > 0)
      QCOMPARE(PdfPages(ReadAll(pdf)), printed);
  }

  void everyPageHasItsNumber()
  {
    const QString pdftotext = QStandardPaths::findExecutable("pdftotext");
    if (pdftotext.isEmpty())
      QSKIP("pdftotext (poppler-utils) is not installed");
    QTextDocument doc;
    FillLines(doc, 200);
    const QString pdf = FHome.Path() + "/numbers.pdf";
    const int pages = PrintToPdf(doc, pdf, DefaultReportMargins());
    QVERIFY(pages >= 3);
    for (int page = 1; page <= pages; ++page) {
      QProcess run;
      // -f and -l limit the extraction to one page, and "-" sends the text to standard output.
      run.start(pdftotext, {"-layout", "-f", QString::number(page), "-l", QString::number(page), pdf, "-"});
      QVERIFY(run.waitForFinished(30000));
      const QStringList text = QString::fromUtf8(run.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
      QVERIFY(!text.isEmpty());
      // The text extractor drops the narrow blanks around the number.
      QCOMPARE(text.front().simplified().remove(' '), QStringLiteral("-%1-").arg(page));
      // The body follows the header and continues where the previous page stopped.
      QVERIFY2(text.size() > 2 && text.at(1).trimmed().startsWith("Concept "), qPrintable(text.value(1)));
    }
  }

  void pageRanges_data()
  {
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<int>("pages");  // -1: all from first on
    QTest::addColumn<int>("number"); // of the first page printed
    QTest::newRow("second and third") << 2 << 3 << 2 << 2;
    // A last page of 0 means up to the end and a first page of 0 means from the start; a range
    // past the end or reversed prints nothing.
    QTest::newRow("from the second on") << 2 << 0 << -1 << 2;
    QTest::newRow("up to the first") << 0 << 1 << 1 << 1;
    QTest::newRow("past the end") << 50 << 60 << 0 << 0;
    QTest::newRow("reversed") << 3 << 2 << 0 << 0;
  }

  void pageRanges()
  {
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(int, pages);
    QFETCH(int, number);
    QTextDocument doc;
    FillLines(doc, 200);
    const int all = PrintToPdf(doc, FHome.Path() + "/all.pdf", DefaultReportMargins());
    QVERIFY(all >= 3);
    const QString pdf = FHome.Path() + "/range.pdf";
    int printed = 0;
    {
      QPdfWriter writer(pdf);
      writer.setPageSize(QPageSize(QPageSize::A4));
      writer.setResolution(300);
      printed = PrintReport(doc, writer, DefaultReportMargins(), first, last);
    }
    // With all = 5 and first = 2, "from the second on" expects 5 - 2 + 1 = 4 pages.
    QCOMPARE(printed, pages < 0 ? all - first + 1 : pages);
    if (printed == 0)
      return;
    QCOMPARE(PdfPages(ReadAll(pdf)), printed);
    const QString pdftotext = QStandardPaths::findExecutable("pdftotext");
    if (pdftotext.isEmpty())
      QSKIP("pdftotext (poppler-utils) is not installed");
    QProcess run;
    run.start(pdftotext, {"-layout", "-f", "1", "-l", "1", pdf, "-"});
    QVERIFY(run.waitForFinished(30000));
    const QString text = QString::fromUtf8(run.readAllStandardOutput()).trimmed();
    // Printed pages keep their numbers from the whole report, so the range 2 to 3 starts with
    // "-2-".
    QCOMPARE(text.section('\n', 0, 0).simplified().remove(' '), QStringLiteral("-%1-").arg(number));
  }

  void picturesArePrinted()
  {
    QTextDocument doc;
    QImage picture(60, 40, QImage::Format_RGB32);
    picture.fill(Qt::red);
    // The picture is a resource named "Line diagram", and insertImage refers to it by that name.
    doc.addResource(QTextDocument::ImageResource, QUrl("Line diagram"), picture);
    QTextCursor cursor(&doc);
    cursor.insertText("Diagram: ");
    cursor.insertImage("Line diagram");
    const QString pdf = FHome.Path() + "/picture.pdf";
    QCOMPARE(PrintToPdf(doc, pdf, DefaultReportMargins()), 1);
    // An image object in the PDF shows that the picture was drawn, not just its space left.
    QVERIFY(ReadAll(pdf).contains("/Subtype /Image"));
  }

  // A diagram drawn on a canvas larger than the page's text area: shrunk to fit, not cut or split.
  void picturesLargerThanThePageAreShrunk_data()
  {
    QTest::addColumn<QSizeF>("size");
    QTest::addColumn<QSizeF>("fitted");
    const QSizeF area = A4TextArea(DefaultReportMargins());
    QTest::newRow("small stays") << QSizeF(100, 50) << QSizeF(100, 50);
    // Scaling keeps the aspect ratio: 100 x 4h shrinks by 4 to 25 x h, and when both sides are too
    // large the smaller factor (1/4 rather than 1/2) wins.
    QTest::newRow("too wide") << QSizeF(area.width() * 2, 100) << QSizeF(area.width(), 50);
    QTest::newRow("too tall") << QSizeF(100, area.height() * 4) << QSizeF(25, area.height());
    QTest::newRow("both, height binds") << QSizeF(area.width() * 2, area.height() * 4)
                                        << QSizeF(area.width() / 2, area.height());
    // With no size set, the image's own 4000 x 2000 pixels are used and the 2:1 shape is fitted to
    // the area's width.
    QTest::newRow("no size given") << QSizeF(0, 0) << QSizeF(area.width(), area.width() / 2);
  }

  void picturesLargerThanThePageAreShrunk()
  {
    QFETCH(QSizeF, size);
    QFETCH(QSizeF, fitted);
    QTextDocument doc;
    const QSize pixels = size.isEmpty() ? QSize(4000, 2000) : size.toSize();
    doc.addResource(QTextDocument::ImageResource, QUrl("Line diagram"), QImage(pixels, QImage::Format_RGB32));
    QTextImageFormat format;
    format.setName("Line diagram");
    if (!size.isEmpty()) {
      format.setWidth(size.width());
      format.setHeight(size.height());
    }
    QTextCursor(&doc).insertImage(format);
    const auto copy = CloneWithPicturesFitted(doc, A4TextArea(DefaultReportMargins()));
    QTextCursor cursor(copy.get());
    // The format at a cursor position is that of the character before it, so the cursor first
    // moves past the image.
    cursor.movePosition(QTextCursor::NextCharacter);
    const QTextImageFormat result = cursor.charFormat().toImageFormat();
    QVERIFY(result.isValid());
    QCOMPARE(qRound(result.width()), qRound(fitted.width()));
    QCOMPARE(qRound(result.height()), qRound(fitted.height()));
    // The copy must carry the picture's resource as well as its format.
    QVERIFY(copy->resource(QTextDocument::ImageResource, QUrl("Line diagram")).isValid());
  }

  void aPictureTallerThanThePagePrintsOnOnePage()
  {
    QTextDocument doc;
    const QSizeF area = A4TextArea(DefaultReportMargins());
    doc.addResource(QTextDocument::ImageResource, QUrl("Line diagram"), QImage(400, 600, QImage::Format_RGB32));
    QTextImageFormat format;
    format.setName("Line diagram");
    // At 1.2 by 1.6 times the area, shrinking by the height factor 1.6 makes the picture fit on
    // one page.
    format.setWidth(area.width() * 1.2);
    format.setHeight(area.height() * 1.6);
    QTextCursor(&doc).insertImage(format);
    QCOMPARE(PrintToPdf(doc, FHome.Path() + "/tall.pdf", DefaultReportMargins()), 1);
  }
};

QTEST_MAIN(TReportPrintTest)
#include "tst_ReportPrint.moc"
