/*
 * Tests how reports held in TReportDocument are loaded, saved and copied. Pictures must come only
 * from data URLs inside the report. Local files, a device, a FIFO, a style sheet and a network
 * address are all offered, and the test checks that none of them reaches the painted page.
 * LoadReportFile must refuse empty, binary, wrongly encoded, non-HTML, cut-off and non-regular
 * files, name the file and the reason in its message, and leave the document as it was.
 */
#include "common/TestHome.h"
#include "services/ReportDocument.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QtTest>

#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Encodes the image as PNG in memory and returns it as a base64 data URL, the one picture source a
// report may carry itself.
QByteArray PngDataUrl(const QImage &AImage)
{
  QBuffer png;
  png.open(QIODevice::WriteOnly);
  AImage.save(&png, "PNG");
  return "data:image/png;base64," + png.data().toBase64();
}

QImage Filled(int AWidth, int AHeight, QRgb AColour)
{
  QImage image(AWidth, AHeight, QImage::Format_RGB32);
  image.fill(AColour);
  return image;
}

// ADocument laid out and painted on white.
QImage Painted(QTextDocument &ADocument)
{
  ADocument.setTextWidth(600);
  // An empty document has zero size, which would give a null image; expandedTo keeps the canvas at
  // least one pixel square.
  QImage canvas(ADocument.size().toSize().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
  canvas.fill(Qt::white);
  QPainter painter(&canvas);
  ADocument.drawContents(&painter);
  return canvas;
}

bool HasPixel(const QImage &AImage, QRgb AColour)
{
  for (int y = 0; y < AImage.height(); ++y)
    for (int x = 0; x < AImage.width(); ++x)
      if (AImage.pixel(x, y) == AColour)
        return true;
  return false;
}

bool WriteFile(const QString &APath, const QByteArray &AContent)
{
  QFile file(APath);
  return file.open(QIODevice::WriteOnly) && file.write(AContent) == AContent.size();
}

} // namespace

class TReportDocumentTest : public QObject {
  Q_OBJECT

private:
  TTestHome FHome;

private slots:
  void picturesComeOnlyFromTheReport()
  {
    const QString dir = FHome.Path();
    // Red marks every outside source and green only the picture embedded in the report, so any red
    // on the page means something outside the report was read.
    const QRgb red = qRgb(255, 0, 0);
    const QRgb green = qRgb(0, 200, 0);
    QVERIFY(Filled(8, 8, red).save(dir + "/private.png"));
    QVERIFY(WriteFile(dir + "/style.css", "p { color: #ff0000; background-image: url(private.png) }"));
    // A FIFO with a byte waiting: anyone opening it would take the byte (or wait for ever).
    const QString fifo = dir + "/fifo.png";
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Opening read-write with O_NONBLOCK returns at once with no separate reader and keeps the
    // FIFO open, so the byte can be written now and read back later.
    const int fifoEnd = ::open(QFile::encodeName(fifo).constData(), O_RDWR | O_NONBLOCK);
    QVERIFY(fifoEnd >= 0);
    QCOMPARE(::write(fifoEnd, "X", 1), ssize_t(1));

    const QByteArray priv = QFile::encodeName(dir + "/private.png");
    const QByteArray html =
        "<html><head><link rel=\"stylesheet\" type=\"text/css\" href=\"" + QFile::encodeName(dir) +
        "/style.css\" /></head><body><p>before</p><p>"
        "<img src=\"/dev/zero\" width=\"20\" height=\"20\" />"
        "<img src=\"" + QFile::encodeName(fifo) + "\" />"
        "<img src=\"" + priv + "\" width=\"20\" height=\"20\" />"
        "<img src=\"file://" + priv + "\" />"
        "<img src=\"private.png\" />"
        "<img src=\"http://127.0.0.1:9/x.png\" />"
        "<img src=\"" + PngDataUrl(Filled(6, 6, green)) + "\" />"
        "</p><table background=\"" + priv + "\"><tr><td>cell</td></tr></table>"
        "<p>after</p></body></html>";
    const QString path = dir + "/sent.html";
    QVERIFY(WriteFile(path, html));

    TReportDocument doc;
    QString error;
    QVERIFY2(LoadReportFile(path, doc, error), qPrintable(error));
    const QImage shown = Painted(doc);
    QVERIFY(!HasPixel(shown, red));
    QVERIFY(HasPixel(shown, green));
    QVERIFY(doc.find("before").charFormat().foreground().color() != QColor(Qt::red));
    char waiting = 0;
    // The byte is still waiting, so loading and painting did not read from the FIFO.
    QCOMPARE(::read(fifoEnd, &waiting, 1), ssize_t(1));
    QCOMPARE(waiting, 'X');
    ::close(fifoEnd);

    // Saved again, the report holds its own picture and only names the others.
    const QByteArray saved = ReportToHtml(doc);
    // Exactly one embedded picture, the green one; the private file survives only as its path.
    QCOMPARE(saved.count("data:image/"), qsizetype(1));
    QVERIFY(saved.contains(priv));
    TReportDocument again;
    ReportFromHtml(saved, again);
    const QImage shownAgain = Painted(again);
    QVERIFY(!HasPixel(shownAgain, red));
    QVERIFY(HasPixel(shownAgain, green));

    // Printing and export work on a copy: it reads no more than the report does.
    const std::unique_ptr<QTextDocument> fitted = CloneWithPicturesFitted(doc, QSizeF(100, 100));
    QVERIFY(!HasPixel(Painted(*fitted), red));
  }

  void embeddedPicturesHaveLimits_data()
  {
    QTest::addColumn<QByteArray>("source");
    QTest::addColumn<bool>("shown");
    // Each row embeds one picture, and shown says whether it should end up as a 4 x 4 image
    // resource.
    const QImage small = Filled(4, 4, qRgb(0, 0, 255));
    QTest::newRow("png") << PngDataUrl(small) << true;
    QByteArray jpeg;
    {
      QBuffer buffer(&jpeg);
      buffer.open(QIODevice::WriteOnly);
      small.save(&buffer, "JPEG", 100);
    }
    QTest::newRow("jpeg") << "data:image/jpeg;base64," + jpeg.toBase64() << true;
    QTest::newRow("damaged") << QByteArray("data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAA") << false;
    QTest::newRow("not a picture type") << "data:text/html;base64," + QByteArray("<p>x</p>").toBase64() << false;
    // 20000 x 20000 pixels in a few hundred bytes of PNG.
    QImage huge(1, 1, QImage::Format_Mono);
    QByteArray bomb;
    {
      QBuffer buffer(&bomb);
      buffer.open(QIODevice::WriteOnly);
      huge.save(&buffer, "PNG");
    }
    // The IHDR chunk's width and height, and its checksum, rewritten.
    const qsizetype ihdr = bomb.indexOf("IHDR");
    QVERIFY(ihdr > 0);
    const uchar dims[] = {0, 0, 0x4e, 0x20, 0, 0, 0x4e, 0x20};
    bomb.replace(ihdr + 4, 8, reinterpret_cast<const char *>(dims), 8);
    // CRC-32 as PNG computes it, over the 4 type bytes and 13 data bytes (17 bytes from the type
    // on), one bit at a time with the reflected polynomial. 0u - (crc & 1u) is all ones only when
    // the low bit is set, so the polynomial is applied only then.
    quint32 crc = 0xffffffffu;
    for (qsizetype i = ihdr; i < ihdr + 17; ++i) {
      crc ^= uchar(bomb[i]);
      for (int k = 0; k < 8; ++k)
        crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    crc ^= 0xffffffffu;
    for (int i = 0; i < 4; ++i)
      bomb[ihdr + 17 + i] = char(crc >> (24 - 8 * i));
    QTest::newRow("too many pixels") << "data:image/png;base64," + bomb.toBase64() << false;
  }

  void embeddedPicturesHaveLimits()
  {
    QFETCH(QByteArray, source);
    QFETCH(bool, shown);
    TReportDocument doc;
    ReportFromHtml("<html><body><p><img src=\"" + source + "\" /></p></body></html>", doc);
    QTextImageFormat format;
    // Walks the fragments of the first block and keeps the last image format found; its name is
    // the resource key looked up below.
    for (auto it = doc.begin().begin(); !it.atEnd(); ++it)
      if (it.fragment().charFormat().isImageFormat())
        format = it.fragment().charFormat().toImageFormat();
    QVERIFY(format.isValid());
    const QImage image = doc.resource(QTextDocument::ImageResource, QUrl(format.name())).value<QImage>();
    QCOMPARE(image.size() == QSize(4, 4), shown);
  }

  void refusesWhatIsNotAReport_data()
  {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("reason"); // empty: opens
    QTest::addColumn<QString>("text");   // what it shows when it opens
    QTextDocument written;
    written.setHtml("<p>first line</p><p>last line</p>");
    // Text saved by ReportToHtml is used whole here and cut off in the last two rows.
    const QByteArray report = ReportToHtml(written);
    QTest::newRow("a report the program wrote") << report << QString() << "first line\nlast line";
    QTest::newRow("plain HTML document")
        << QByteArray("<!DOCTYPE html>\n<HTML><body><p>hello</p></body></HTML>\n") << QString() << "hello";
    QTest::newRow("plain HTML fragment") << QByteArray("<p>hello</p>") << QString() << "hello";
    QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF<p>caf\xC3\xA9</p>") << QString()
                                     << QString::fromUtf8("caf\xC3\xA9");
    QTest::newRow("Latin-1 named in the file")
        << QByteArray("<html><head><meta charset=\"iso-8859-1\"></head><body>caf\xE9</body></html>")
        << QString() << QString::fromUtf8("caf\xC3\xA9");
    QTest::newRow("control character in the text") << QByteArray("<p>a\x01" "b</p>") << QString()
                                                    << QString("a\x01" "b");
    QTest::newRow("empty") << QByteArray() << "empty" << QString();
    QTest::newRow("white space only") << QByteArray(" \r\n\t\n") << "empty" << QString();
    QTest::newRow("binary") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) << "binary" << QString();
    QTest::newRow("HTML with a NUL") << QByteArray("<p>a\0b</p>", 10) << "binary" << QString();
    QTest::newRow("not UTF-8") << QByteArray("<p>\xff\xfe\xfd</p>") << "encoding" << QString();
    QTest::newRow("plain text") << QByteArray("just words\n") << "not HTML" << QString();
    // Two thirds of the report, or everything before its closing html tag, must be refused as
    // incomplete.
    QTest::newRow("report cut short") << report.left(report.size() * 2 / 3) << "incomplete" << QString();
    QTest::newRow("report cut before its end tag") << report.left(report.lastIndexOf("</html>")) << "incomplete"
                                                   << QString();
  }

  void refusesWhatIsNotAReport()
  {
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    QFETCH(QString, text);
    const QString path = FHome.Path() + "/candidate.html";
    QVERIFY(WriteFile(path, content));
    TReportDocument doc;
    // Known text before loading, so the test can show that a refused file leaves the document
    // untouched.
    doc.setPlainText("unchanged");
    QString error;
    QCOMPARE(LoadReportFile(path, doc, error), reason.isEmpty());
    if (reason.isEmpty()) {
      QCOMPARE(doc.toPlainText().trimmed(), text);
      return;
    }
    // The message must name the file and contain the expected reason word.
    QVERIFY2(error.contains("candidate.html") && error.contains(reason), qPrintable(error));
    QCOMPARE(doc.toPlainText(), QString("unchanged"));
  }

  // A character reference to NUL opens; the report saved from it must open again.
  void savedReportOfANulReferenceOpensAgain()
  {
    TReportDocument doc;
    ReportFromHtml("<html><body><p>a&#0;b</p></body></html>", doc);
    // An empty result from ReportProblem means the saved bytes raise no objection, and reading
    // them back gives the text with nothing between a and b.
    const QByteArray saved = ReportToHtml(doc);
    QCOMPARE(ReportProblem(saved), QString());
    TReportDocument back;
    ReportFromHtml(saved, back);
    QCOMPARE(back.toPlainText().trimmed(), QString("ab"));
  }

  void readsOnlyRegularFiles_data()
  {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << "/none.html" << "No such file";
    // An empty name leaves the test home itself, which is a folder.
    QTest::newRow("folder") << "" << "regular";
    QTest::newRow("FIFO") << "/pipe.html" << "regular";
    QTest::newRow("device") << "/dev/zero" << "regular";
  }

  void readsOnlyRegularFiles()
  {
    QFETCH(QString, file);
    QFETCH(QString, reason);
    QString path = file.startsWith("/dev/") ? file : FHome.Path() + file;
    if (file == "/pipe.html")
      QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    TReportDocument doc;
    QString error;
    QVERIFY(!LoadReportFile(path, doc, error));
    QVERIFY2(error.contains(path) && error.contains(reason), qPrintable(error));
    if (file == "/pipe.html")
      QFile::remove(path);
  }
};

QTEST_MAIN(TReportDocumentTest)
#include "tst_ReportDocument.moc"
