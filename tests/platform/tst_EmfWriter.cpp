/*
 * Qt Test cases for TEmfWriter. A fixed picture is drawn through TKXEmfCanvas and split into
 * records by a walker of the test's own, which checks the header, the text record, object reuse
 * and the dropping of non-finite shapes. Where external converters are installed, the file is
 * rendered and compared with the same picture drawn by TKXPainterCanvas, or checked for the
 * position of colours. main makes a TTestHome before the QApplication and runs the slots.
 */
#include "common/TestHome.h"
#include "platform/EmfWriter.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <cmath>
#include <map>

namespace {

// An independent walk over the records of a metafile.
struct TRecord {
  uint32_t Type;
  // I(n) reads the n-th little-endian 32-bit value of Body, so I(0) is byte 8 of the record.
  QByteArray Body; // without type and size
  int32_t I(int AIndex) const { return qFromLittleEndian<int32_t>(Body.constData() + 4 * AIndex); }
};

std::vector<TRecord> Records(const QByteArray &AData, QString *AError)
{
  std::vector<TRecord> out;
  qsizetype pos = 0;
  // Each record begins with its type and size; a size under 8, not a multiple of 4, or past the
  // end stops the walk with an error and the records read so far.
  while (pos + 8 <= AData.size()) {
    const uint32_t type = qFromLittleEndian<uint32_t>(AData.constData() + pos);
    const uint32_t size = qFromLittleEndian<uint32_t>(AData.constData() + pos + 4);
    if (size < 8 || size % 4 || pos + size > uint32_t(AData.size())) {
      *AError = QStringLiteral("bad record size %1 at %2").arg(size).arg(pos);
      return out;
    }
    out.push_back({type, AData.mid(pos + 8, size - 8)});
    pos += size;
  }
  // Fewer than 8 bytes were left over, which is too few for another record.
  if (pos != AData.size())
    *AError = QStringLiteral("trailing bytes");
  return out;
}

QString TextOf(const TRecord &ARec)
{
  // EMR_EXTTEXTOUTW: nChars at record offset 44, offString at 48 (body offsets 36, 40).
  const uint32_t chars = uint32_t(ARec.I(9));
  // Offsets in the record count from its start, while Body starts 8 bytes later.
  const uint32_t off = uint32_t(ARec.I(10)) - 8;
  return QString(reinterpret_cast<const QChar *>(ARec.Body.constData() + off), chars);
}

// The colours are ARGB with full alpha.
constexpr QRgb Red = 0xffff0000, Blue = 0xff0000ff, Green = 0xff00a000, Black = 0xff000000;

// The test picture: 400 x 300 pixels at 25.4 dpi, so one world unit is one pixel.
void Draw(IKXCanvas &canvas, TKXTextMeasurer &AMeasurer)
{
  canvas.Begin();
  canvas.SetTransform(1, 1, 0, 0);
  canvas.Clear(0xffffffff);
  canvas.SetAntiAliased(true);
  // Red, green and blue each fill a separate area, which the probe and centre checks below look
  // for.
  canvas.FillRect(Red, {Black, 2}, QRectF(20, 20, 100, 60));
  canvas.DrawLine({Blue, 6}, QPointF(20, 150), QPointF(380, 150));
  canvas.FillEllipse(Green, {Black, 1}, QRectF(250, 20, 120, 80));
  canvas.DrawRect({Black, 1}, QRectF(10, 200, 380, 90));
  canvas.DrawText(AMeasurer.Layout(QStringLiteral("Wide label ÄÖÜ"), 24, 360), QRectF(10, 200, 380, 90),
                  Black);
  // A NaN point and an infinite rectangle end the picture; the writer must leave them out.
  canvas.DrawLine({Blue, 3}, QPointF(qQNaN(), 0), QPointF(10, 10));
  canvas.FillRect(Red, {Black, 1}, QRectF(0, qInf(), 5, 5));
  canvas.End();
}

QByteArray Picture(TKXTextMeasurer &AMeasurer)
{
  // At 25.4 dpi, 400 x 300 pixels are 400 x 300 mm.
  TEmfWriter writer(QSize(400, 300), 25.4, 25.4);
  TKXEmfCanvas canvas(writer);
  Draw(canvas, AMeasurer);
  return writer.Finish();
}

bool WritePicture(QFile &AFile, TKXTextMeasurer &AMeasurer)
{
  if (!AFile.open(QIODevice::WriteOnly))
    return false;
  const QByteArray data = Picture(AMeasurer);
  // A write counts as done only when all bytes were written.
  const bool written = AFile.write(data) == data.size();
  AFile.close();
  return written;
}

QString Tool(const char *AName)
{
  // findExecutable gives an empty string when the tool is not on the PATH, which the tests use to
  // skip.
  return QStandardPaths::findExecutable(QString::fromLatin1(AName));
}

} // namespace

class TEmfWriterTest : public QObject {
  Q_OBJECT

private slots:
  void HeaderAndRecordsAreConsistent();
  void TextIsUtf16WithAdvancesAndClip();
  void ObjectsAreMadeOnceAndSelectedOnChange();
  void NonFiniteShapesAreNotWritten();
  void IndependentReaderDrawsThePicture();
  void OfficeReaderDrawsThePicture();

private:
  // One measurer serves all slots, so every layout is made the same way.
  TKXTextMeasurer FMeasurer;
};

void TEmfWriterTest::HeaderAndRecordsAreConsistent()
{
  const QByteArray data = Picture(FMeasurer);
  QString error;
  const auto recs = Records(data, &error);
  QVERIFY2(error.isEmpty(), qPrintable(error));
  QVERIFY(recs.size() > 5);
  // The picture must start with a record of type 1 and end with one of type 14.
  QCOMPARE(recs.front().Type, 1u);
  QCOMPARE(recs.back().Type, 14u);
  const TRecord &h = recs.front();
  QCOMPARE(uint32_t(h.I(8)), 0x464D4520u);                                              // signature
  QCOMPARE(uint32_t(h.I(10)), uint32_t(data.size()));                                   // nBytes
  QCOMPARE(uint32_t(h.I(11)), uint32_t(recs.size()));                                   // nRecords
  // The bounds run from 0 to 399 and 0 to 299: the last pixel of each side is included.
  QCOMPARE(QList<int>({h.I(0), h.I(1), h.I(2), h.I(3)}), QList<int>({0, 0, 399, 299})); // bounds
  // 400 px at 25.4 dpi is 400 mm, which is 40000 hundredths of a millimetre; likewise 300 px gives
  // 30000.
  QCOMPARE(QList<int>({h.I(6), h.I(7)}), QList<int>({40000, 30000})); // frame, 0.01 mm at 25.4 dpi
  // The 16-bit handle count at body offset 48 must be one more than the highest handle named by
  // records of types 39, 82 and 95.
  const uint32_t handles = qFromLittleEndian<uint16_t>(h.Body.constData() + 48);
  uint32_t created = 0;
  for (const TRecord &r : recs)
    if (r.Type == 39 || r.Type == 82 || r.Type == 95)
      created = std::max(created, uint32_t(r.I(0)));
  QCOMPARE(handles, created + 1);
  const uint32_t offDesc = uint32_t(h.I(14));
  // The description is UTF-16; its length (I(13)) counts characters, not bytes.
  const QString desc(reinterpret_cast<const QChar *>(data.constData() + offDesc), int(h.I(13)));
  QVERIFY(desc.startsWith(QStringLiteral("BAXEL")));
}

void TEmfWriterTest::TextIsUtf16WithAdvancesAndClip()
{
  const QByteArray data = Picture(FMeasurer);
  QString error;
  const auto recs = Records(data, &error);
  std::vector<TRecord> texts;
  for (const TRecord &r : recs)
    if (r.Type == 84)
      texts.push_back(r);
  // Exactly one record of type 84 must exist, from the single DrawText.
  QCOMPARE(texts.size(), size_t(1));
  const TRecord &t = texts.front();
  QCOMPARE(TextOf(t), QStringLiteral("Wide label ÄÖÜ"));
  // Flag bit 4 is set, and the clip rectangle below is the text box from (10, 200), 380 x 90, so
  // its far corner is (390, 290).
  QCOMPARE(uint32_t(t.I(11)) & 4u, 4u); // clipped
  QCOMPARE(QList<int>({t.I(12), t.I(13), t.I(14), t.I(15)}), QList<int>({10, 200, 390, 290}));
  const TKXTextLayout &layout = FMeasurer.Layout(QStringLiteral("Wide label ÄÖÜ"), 24, 360);
  // The per-character advances start at this offset, and their sum must equal the line width
  // rounded.
  const uint32_t offDx = uint32_t(t.I(16)) - 8;
  int sum = 0;
  for (int i = 0; i < TextOf(t).size(); ++i)
    sum += qFromLittleEndian<int32_t>(t.Body.constData() + offDx + 4 * i);
  QCOMPARE(sum, int(std::lround(layout.Lines.front().Width)));
  // Centred: the reference point lies half the width left of the box centre.
  QVERIFY(std::abs(t.I(7) - (200 - layout.Lines.front().Width / 2)) <= 1);
}

void TEmfWriterTest::ObjectsAreMadeOnceAndSelectedOnChange()
{
  TEmfWriter writer(QSize(50, 50));
  // Each pen is selected three times but must be created only once.
  for (int i = 0; i < 3; ++i) {
    writer.SelectPen(Red, 2);
    writer.Line({0, 0}, {10, 10});
    writer.SelectPen(Blue, 2);
    writer.Line({0, 0}, {10, 10});
  }
  QString error;
  const auto recs = Records(writer.Finish(), &error);
  std::map<uint32_t, int> count;
  for (const TRecord &r : recs)
    ++count[r.Type];
  QCOMPARE(count[95], 2);     // two pens
  QCOMPARE(count[37], 6 + 3); // a select per change, three stock selections at the end
  QCOMPARE(count[40], 2);     // both deleted
  QCOMPARE(count[54], 6);
}

void TEmfWriterTest::NonFiniteShapesAreNotWritten()
{
  TEmfWriter writer(QSize(50, 50), 25.4, 25.4);
  TKXEmfCanvas canvas(writer);
  // NaN point, infinite pen width and infinite ellipse size must all be dropped.
  canvas.DrawLine({Blue, 1}, QPointF(qQNaN(), 0), QPointF(1, 1));
  canvas.DrawLine({Blue, qInf()}, QPointF(0, 0), QPointF(1, 1));
  canvas.FillEllipse(Red, {Blue, 1}, QRectF(0, 0, qInf(), 2));
  canvas.DrawLine({Blue, 1}, QPointF(1e300, 0), QPointF(1, 1)); // finite: cut, not overflowed
  QString error;
  const auto recs = Records(writer.Finish(), &error);
  int lines = 0, ellipses = 0;
  for (const TRecord &r : recs) {
    if (r.Type == 27) {
      ++lines;
      // The only record of type 27 kept is from the 1e300 line, whose x is cut to 1 << 28.
      QVERIFY(r.I(0) == (1 << 28));
    }
    ellipses += r.Type == 42;
  }
  QCOMPARE(lines, 1);
  QCOMPARE(ellipses, 0);
}

void TEmfWriterTest::IndependentReaderDrawsThePicture()
{
  const QString emf2svg = Tool("emf2svg-conv"), rsvg = Tool("rsvg-convert");
  if (emf2svg.isEmpty() || rsvg.isEmpty())
    QSKIP("emf2svg-conv or rsvg-convert is not installed");
  QTemporaryDir dir;
  QFile file(dir.filePath("picture.emf"));
  QVERIFY(WritePicture(file, FMeasurer));
  // QProcess::execute returns the tool's exit code, which must be 0.
  QCOMPARE(QProcess::execute(emf2svg, {"-i", file.fileName(), "-o", dir.filePath("picture.svg")}), 0);
  QFile svg(dir.filePath("picture.svg"));
  QVERIFY(svg.open(QIODevice::ReadOnly));
  // The text must survive conversion to SVG.
  QVERIFY(QString::fromUtf8(svg.readAll()).contains(QStringLiteral("Wide label ÄÖÜ")));
  QCOMPARE(QProcess::execute(rsvg, {"-w", "400", "-h", "300", "-b", "white", "-o",
                                    dir.filePath("picture.png"), dir.filePath("picture.svg")}),
           0);
  QImage png(dir.filePath("picture.png"));
  QCOMPARE(png.size(), QSize(400, 300));
  // The screen painter draws the same picture: few pixels differ, along edges only.
  QImage screen(400, 300, QImage::Format_ARGB32_Premultiplied);
  // 1000 dots per metre is 25.4 dpi, the same as the EMF, so the screen picture has the same
  // scale.
  screen.setDotsPerMeterX(1000);
  screen.setDotsPerMeterY(1000);
  TKXPainterCanvas painter(&screen);
  Draw(painter, FMeasurer);
  if (const QByteArray keep = qgetenv("BAXEL_KEEP_PICTURES"); !keep.isEmpty())
    screen.save(QString::fromLocal8Bit(keep) + "/emf_screen.png");
  // A pixel differs when no pixel within one step of it in the other picture is close to it
  // (half-covered edge pixels count as close to both sides).
  auto close = [](QRgb a, QRgb b) {
    // The three channel differences together may reach 765; close means a total under 400.
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) <
           400;
  };
  int differ = 0;
  // Border pixels are skipped so that every neighbour looked at stays inside both images.
  for (int y = 1; y < 299; ++y)
    for (int x = 1; x < 399; ++x) {
      bool matched = false;
      for (int dy = -1; dy <= 1 && !matched; ++dy)
        for (int dx = -1; dx <= 1 && !matched; ++dx)
          matched = close(screen.pixel(x, y), png.pixel(x + dx, y + dy));
      differ += !matched;
    }
  // Of the 398 x 298 inner pixels, fewer than 20 may have no close neighbour.
  QVERIFY2(differ < 20, qPrintable(QString::number(differ)));
  if (const QByteArray keep = qgetenv("BAXEL_KEEP_PICTURES"); !keep.isEmpty())
    png.save(QString::fromLocal8Bit(keep) + "/emf_reader.png");
  struct TProbe {
    QPoint At;
    QRgb Expected;
  };
  // Probes sit inside the red rectangle, on the blue line, inside the green ellipse, on two white
  // spots, and on the black border at the red rectangle's left edge (x = 20).
  const TProbe probes[] = {{{70, 50}, Red},      {{200, 150}, Blue},       {{310, 60}, Green},
                           {{5, 5}, 0xffffffff}, {{200, 100}, 0xffffffff}, {{20, 50}, Black}};
  for (const TProbe &p : probes) {
    const QRgb got = png.pixel(p.At);
    const int diff = std::abs(qRed(got) - qRed(p.Expected)) + std::abs(qGreen(got) - qGreen(p.Expected)) +
                     std::abs(qBlue(got) - qBlue(p.Expected));
    // A probe passes when its channel differences sum to under 60.
    QVERIFY2(diff < 60,
             qPrintable(QStringLiteral("pixel (%1, %2) is %3").arg(p.At.x()).arg(p.At.y()).arg(got, 8, 16)));
  }
}

// LibreOffice puts the picture on a page of its own, so only the arrangement is checked.
void TEmfWriterTest::OfficeReaderDrawsThePicture()
{
  const QString office = Tool("soffice");
  if (office.isEmpty())
    QSKIP("soffice is not installed");
  QTemporaryDir dir;
  QFile file(dir.filePath("picture.emf"));
  QVERIFY(WritePicture(file, FMeasurer));
  QProcess process;
  process.start(office, {"--headless", "--convert-to", "png", "--outdir", dir.path(), file.fileName()});
  // The conversion has 120 seconds to finish.
  QVERIFY(process.waitForFinished(120000));
  const QImage png(dir.filePath("picture.png"));
  QVERIFY(!png.isNull());
  if (const QByteArray keep = qgetenv("BAXEL_KEEP_PICTURES"); !keep.isEmpty())
    png.save(QString::fromLocal8Bit(keep) + "/emf_office.png");
  // centre averages the positions of pixels whose RGB matches exactly, alpha ignored, and gives
  // (-1, -1) for 50 or fewer, which the next check rejects.
  auto centre = [&png](QRgb AColor) {
    QPointF sum;
    int n = 0;
    for (int y = 0; y < png.height(); ++y)
      for (int x = 0; x < png.width(); ++x)
        if ((png.pixel(x, y) & 0xffffff) == (AColor & 0xffffff)) {
          sum += QPointF(x, y);
          ++n;
        }
    return n > 50 ? sum / n : QPointF(-1, -1);
  };
  const QPointF red = centre(Red), green = centre(Green), blue = centre(Blue);
  QVERIFY(red.x() > 0 && green.x() > 0 && blue.x() > 0);
  // Red must lie left of green at a similar height, within 20% of the image height, and the blue
  // line below both.
  QVERIFY(red.x() < green.x());
  QVERIFY(std::abs(red.y() - green.y()) < 0.2 * png.height());
  QVERIFY(blue.y() > red.y() && blue.y() > green.y());
}

int main(int argc, char **argv)
{
  // home is created before the application and outlives it and the test run.
  TTestHome home;
  QApplication app(argc, argv);
  TEmfWriterTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "tst_EmfWriter.moc"
