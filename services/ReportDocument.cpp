#include "services/ReportDocument.h"

#include "core/KXUtils.h"
#include "platform/IniFile.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QStringDecoder>
#include <QStringList>
#include <QThread>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextFragment>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 MaxReportFileSize = 512LL * 1024 * 1024;
// Embedded pictures: the base64 text of one, the pixels of one, the pixels of all of a report.
constexpr qsizetype MaxPictureText = 64LL * 1024 * 1024;
constexpr qint64 MaxPictureBytes = 128LL * 1024 * 1024;
constexpr qint64 MaxPicturesBytes = 512LL * 1024 * 1024;
constexpr int MaxRecentFiles = 10;
const QString DataUrlPrefix = QStringLiteral("data:image/png;base64,");
const QByteArray MarginsMeta = "<meta name=\"page-margins\" content=\"";
constexpr double MaxMarginMm = 500;

// The margins of the meta element, or 20 mm each when it is missing or malformed.
QMarginsF MarginsIn(const QByteArray &AHtml)
{
  const QMarginsF fallback(20, 20, 20, 20);
  const qsizetype head = AHtml.indexOf("</head>");
  const qsizetype at = AHtml.indexOf(MarginsMeta);
  if (at < 0 || (head >= 0 && at > head))
    return fallback;
  const qsizetype start = at + MarginsMeta.size();
  const qsizetype end = AHtml.indexOf('"', start);
  if (end < 0 || end - start > 100)
    return fallback;
  const QList<QByteArray> parts = AHtml.mid(start, end - start).split(',');
  if (parts.size() != 4)
    return fallback;
  double values[4];
  for (int i = 0; i < 4; ++i) {
    bool ok = false;
    values[i] = parts[i].trimmed().toDouble(&ok);
    if (!ok || !(values[i] >= 0 && values[i] <= MaxMarginMm))
      return fallback;
  }
  return QMarginsF(values[0], values[1], values[2], values[3]);
}

// Calls AVisit(cursor selecting the fragment, its image format) for every picture of ADocument,
// inside tables too.
template <typename F>
void ForEachImage(QTextDocument &ADocument, F AVisit)
{
  std::vector<std::pair<int, int>> spans;
  for (QTextBlock block = ADocument.begin(); block.isValid(); block = block.next())
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextFragment fragment = it.fragment();
      if (fragment.isValid() && fragment.charFormat().isImageFormat())
        spans.emplace_back(fragment.position(), fragment.length());
    }
  for (const auto &[position, length] : spans) {
    QTextCursor cursor(&ADocument);
    cursor.setPosition(position);
    cursor.setPosition(position + length, QTextCursor::KeepAnchor);
    AVisit(cursor, cursor.charFormat().toImageFormat());
  }
}

// What a report document shows for a picture it was not given.
const QImage &MissingPicture()
{
  static const QImage picture = [] {
    QImage image(16, 16, QImage::Format_ARGB32_Premultiplied);
    image.fill(QColor(235, 235, 235));
    QPainter painter(&image);
    painter.setPen(QColor(150, 150, 150));
    painter.drawRect(0, 0, 15, 15);
    painter.drawLine(0, 0, 15, 15);
    painter.drawLine(0, 15, 15, 0);
    return image;
  }();
  return picture;
}

// The picture ADocument holds as AName; null for a missing one, placeholder included.
QImage ImageOf(const QTextDocument &ADocument, const QString &AName)
{
  const QVariant resource = ADocument.resource(QTextDocument::ImageResource, QUrl(AName));
  if (!resource.canConvert<QImage>())
    return QImage();
  const QImage image = resource.value<QImage>();
  return image.cacheKey() == MissingPicture().cacheKey() ? QImage() : image;
}

// The picture of a base64 data URL in one of the formats a report may embed; null when it is none,
// is damaged or is larger than the limits allow. ABudget, the pixel bytes still allowed, shrinks
// by the picture's.
QImage EmbeddedPicture(const QString &AName, qint64 &ABudget)
{
  static const QString prefix = QStringLiteral("data:image/");
  static const QString base64 = QStringLiteral(";base64,");
  if (!AName.startsWith(prefix, Qt::CaseInsensitive))
    return QImage();
  const qsizetype marker = AName.indexOf(base64, prefix.size(), Qt::CaseInsensitive);
  if (marker < 0 || marker - prefix.size() > 8 || AName.size() - marker - base64.size() > MaxPictureText)
    return QImage();
  const QString type = AName.mid(prefix.size(), marker - prefix.size()).toLower();
  const char *format = type == "png"                     ? "png"
                       : type == "jpeg" || type == "jpg" ? "jpeg"
                       : type == "gif"                   ? "gif"
                       : type == "bmp"                   ? "bmp"
                                                         : nullptr;
  if (!format)
    return QImage();
  QByteArray data = QByteArray::fromBase64(AName.mid(marker + base64.size()).toLatin1());
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, format);
  const QSize size = reader.size();
  if (!size.isValid() || size.isEmpty())
    return QImage();
  const qint64 bytes = qint64(size.width()) * size.height() * 4;
  if (bytes > MaxPictureBytes || bytes > ABudget)
    return QImage();
  QImage image;
  if (!reader.read(&image))
    return QImage();
  ABudget -= bytes;
  return image;
}

// The whole of a regular file of at most MaxReportFileSize bytes; opened without waiting, so a
// FIFO or a device is refused, never read.
bool ReadRegularFile(const QString &AFileName, QByteArray &AContent, QString &AError)
{
  const auto fail = [&](const QString &AReason) {
    AError = QStringLiteral("Cannot open file \"%1\". %2").arg(AFileName, AReason);
    return false;
  };
  const int fd = ::open(QFile::encodeName(AFileName).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0)
    return fail(QString::fromLocal8Bit(strerror(errno)));
  QFile file;
  if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
    ::close(fd);
    return fail(file.errorString());
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
    return fail(QStringLiteral("It is not a regular file"));
  if (info.st_size > MaxReportFileSize)
    return fail(QStringLiteral("The file is too large"));
  // The file may grow meanwhile: read one byte past the limit to see it.
  AContent = file.read(MaxReportFileSize + 1);
  if (file.error() != QFileDevice::NoError) {
    AError = QStringLiteral("Cannot read file \"%1\". %2").arg(AFileName, file.errorString());
    return false;
  }
  if (AContent.size() > MaxReportFileSize)
    return fail(QStringLiteral("The file is too large"));
  return true;
}

QStringDecoder DecoderFor(const QByteArray &AHtml)
{
  QStringDecoder decoder = QStringDecoder::decoderForHtml(AHtml);
  return decoder.isValid() ? std::move(decoder) : QStringDecoder(QStringConverter::Utf8);
}

// A copy of ADocument that reads no more than a report does, as QTextDocument::clone makes one
// (content, root frame, settings, title) but without the resources.
std::unique_ptr<QTextDocument> ReportCopy(const QTextDocument &ADocument)
{
  auto copy = std::make_unique<TReportDocument>();
  if (ADocument.isEmpty()) {
    const QTextCursor source(const_cast<QTextDocument *>(&ADocument));
    QTextCursor(copy.get()).setBlockFormat(source.blockFormat());
    QTextCursor(copy.get()).setBlockCharFormat(source.blockCharFormat());
  } else {
    QTextCursor(copy.get()).insertFragment(QTextDocumentFragment(&ADocument));
  }
  copy->rootFrame()->setFrameFormat(ADocument.rootFrame()->frameFormat());
  copy->setMetaInformation(QTextDocument::DocumentTitle, ADocument.metaInformation(QTextDocument::DocumentTitle));
  copy->setPageSize(ADocument.pageSize());
  copy->setIndentWidth(ADocument.indentWidth());
  copy->setDefaultTextOption(ADocument.defaultTextOption());
  copy->setDefaultFont(ADocument.defaultFont());
  copy->setDocumentMargin(ADocument.documentMargin());
  copy->setDefaultStyleSheet(ADocument.defaultStyleSheet());
  copy->setUseDesignMetrics(ADocument.useDesignMetrics());
  return copy;
}

} // namespace

std::unique_ptr<QTextDocument> CloneWithPicturesFitted(const QTextDocument &ADocument, const QSizeF &AMaxSize)
{
  std::unique_ptr<QTextDocument> copy = ReportCopy(ADocument);
  ForEachImage(*copy, [&](QTextCursor &ACursor, QTextImageFormat AFormat) {
    const QImage image = ImageOf(ADocument, AFormat.name());
    if (image.isNull())
      return;
    // The copy does not carry the resources.
    copy->addResource(QTextDocument::ImageResource, QUrl(AFormat.name()), image);
    QSizeF size(AFormat.width(), AFormat.height());
    if (size.width() <= 0 && size.height() <= 0)
      size = image.size();
    else if (size.width() <= 0)
      size.setWidth(size.height() * image.width() / std::max(1, image.height()));
    else if (size.height() <= 0)
      size.setHeight(size.width() * image.height() / std::max(1, image.width()));
    const double scale = std::min({1.0, AMaxSize.width() / size.width(), AMaxSize.height() / size.height()});
    if (scale >= 1.0 || scale <= 0)
      return;
    AFormat.setWidth(size.width() * scale);
    AFormat.setHeight(size.height() * scale);
    ACursor.setCharFormat(AFormat);
  });
  return copy;
}

bool HoldsPicture(const QTextDocument &ADocument, const QString &AName)
{
  return !ImageOf(ADocument, AName).isNull();
}

QSizeF A4TextArea(const QMarginsF &AMargins)
{
  constexpr double PxPerMm = 96 / 25.4;
  return QSizeF(std::max(1.0, 210 - AMargins.left() - AMargins.right()) * PxPerMm,
                std::max(1.0, 297 - AMargins.top() - AMargins.bottom()) * PxPerMm);
}

namespace {

// Encodes each picture as a PNG data address into AOut, on threads of its own (one a processor at
// most), calling AWhile on this thread about every 10 ms until all are done. A failure on a
// worker is raised here once every worker has ended.
void EncodeSideBySide(const std::vector<QImage> &AImages, std::vector<QString> &AOut,
                      const std::function<void()> &AWhile)
{
  std::atomic<size_t> next{0}, done{0};
  std::exception_ptr failure;
  std::mutex failureLock;
  const auto work = [&] {
    for (size_t k = next.fetch_add(1); k < AImages.size(); k = next.fetch_add(1)) {
      try {
        QBuffer png;
        png.open(QIODevice::WriteOnly);
        AImages[k].save(&png, "PNG");
        AOut[k] = DataUrlPrefix + QString::fromLatin1(png.data().toBase64());
      } catch (...) {
        const std::lock_guard<std::mutex> hold(failureLock);
        if (!failure)
          failure = std::current_exception();
      }
      done.fetch_add(1, std::memory_order_release);
    }
  };
  const size_t count =
      std::min<size_t>(AImages.size(), std::max(1u, std::thread::hardware_concurrency()));
  std::vector<std::thread> workers;
  workers.reserve(count);
  for (size_t t = 0; t < count; ++t)
    workers.emplace_back(work);
  if (AWhile && !AImages.empty())
    for (;;) {
      AWhile();
      if (done.load(std::memory_order_acquire) == AImages.size())
        break;
      QThread::msleep(10);
    }
  for (std::thread &worker : workers)
    worker.join();
  if (failure)
    std::rethrow_exception(failure);
}

} // namespace

QByteArray ReportToHtml(const QTextDocument &ADocument, const QMarginsF &AMargins,
                        const std::function<void()> &AWhileEncoding)
{
  std::unique_ptr<QTextDocument> copy(ADocument.clone());
  // Each picture once, encoded on other threads side by side: that is most of a save's time.
  QHash<QString, qsizetype> index;
  std::vector<QImage> images;
  ForEachImage(*copy, [&](QTextCursor &, const QTextImageFormat &AFormat) {
    if (index.contains(AFormat.name()))
      return;
    const QImage image = ImageOf(ADocument, AFormat.name());
    if (image.isNull())
      return;
    index.insert(AFormat.name(), qsizetype(images.size()));
    images.push_back(image);
  });
  std::vector<QString> encoded(images.size());
  EncodeSideBySide(images, encoded, AWhileEncoding);
  ForEachImage(*copy, [&](QTextCursor &ACursor, QTextImageFormat AFormat) {
    const auto at = index.constFind(AFormat.name());
    if (at == index.cend())
      return;
    AFormat.setName(encoded[size_t(*at)]);
    ACursor.setCharFormat(AFormat);
  });
  // A NUL character (from "&#0;" in an opened file) would make the saved file unreadable.
  QByteArray html = copy->toHtml().remove(QChar(u'\0')).toUtf8();
  const QByteArray meta = MarginsMeta + QByteArray::number(AMargins.left()) + ',' +
                          QByteArray::number(AMargins.top()) + ',' + QByteArray::number(AMargins.right()) +
                          ',' + QByteArray::number(AMargins.bottom()) + "\" />";
  const qsizetype head = html.indexOf("</head>");
  if (head >= 0)
    html.insert(head, meta);
  return html;
}

QVariant TReportDocument::loadResource(int AType, const QUrl &)
{
  // Asked only for names the document was not given. A picture is never null: for a null one Qt's
  // picture handler would read the name as a file itself.
  if (AType == QTextDocument::ImageResource)
    return QVariant(MissingPicture());
  if (AType == QTextDocument::StyleSheetResource)
    return QVariant(QString());
  return QVariant();
}

void ReportFromHtml(const QByteArray &AHtml, TReportDocument &ADocument, QMarginsF *AMargins)
{
  if (AMargins)
    *AMargins = MarginsIn(AHtml);
  QStringDecoder decoder = DecoderFor(AHtml);
  ADocument.setHtml(decoder(AHtml));
  int count = 0;
  qint64 budget = MaxPicturesBytes;
  ForEachImage(ADocument, [&](QTextCursor &ACursor, QTextImageFormat AFormat) {
    const QImage image = EmbeddedPicture(AFormat.name(), budget);
    if (image.isNull())
      return;
    // Short names keep the document light; the picture itself becomes a resource.
    const QString shortName = QStringLiteral("picture %1").arg(++count);
    ADocument.addResource(QTextDocument::ImageResource, QUrl(shortName), image);
    AFormat.setName(shortName);
    ACursor.setCharFormat(AFormat);
  });
  ADocument.setModified(false);
}

QString ReportProblem(const QByteArray &AContent)
{
  QByteArrayView text(AContent);
  if (text.startsWith("\xEF\xBB\xBF"))
    text = text.sliced(3);
  text = text.trimmed();
  if (text.isEmpty())
    return QStringLiteral("The file is empty");
  // Text never holds a NUL byte; control characters it may (a report keeps those of its text).
  if (text.contains('\0'))
    return QStringLiteral("The file holds binary data, not a report");
  QStringDecoder decoder = DecoderFor(AContent);
  const QString decoded = decoder(AContent);
  if (decoder.hasError())
    return QStringLiteral("The file is not text in the encoding it names");
  if (!text.startsWith('<'))
    return QStringLiteral("The file is not HTML");
  // A whole document ends with the end of its html element; what is cut short does not.
  if (decoded.contains(QLatin1String("<html"), Qt::CaseInsensitive) &&
      !decoded.trimmed().endsWith(QLatin1String("</html>"), Qt::CaseInsensitive))
    return QStringLiteral("The report is incomplete: it ends before its last line");
  return QString();
}

bool LoadReportFile(const QString &AFileName, TReportDocument &ADocument, QString &AError, QMarginsF *AMargins)
{
  QByteArray content;
  if (!ReadRegularFile(AFileName, content, AError))
    return false;
  if (const QString problem = ReportProblem(content); !problem.isEmpty()) {
    AError = QStringLiteral("Cannot open file \"%1\". %2").arg(AFileName, problem);
    return false;
  }
  ReportFromHtml(content, ADocument, AMargins);
  return true;
}

namespace {
const QString RecentSection = QStringLiteral("ReportRecentFiles");
} // namespace

double PictureMaxWidth(const QTextEdit &AEditor)
{
  const double text = AEditor.lineWrapMode() == QTextEdit::FixedPixelWidth ? AEditor.lineWrapColumnOrWidth()
                                                                            : AEditor.viewport()->width();
  return std::max(16.0, text - 2 * AEditor.document()->documentMargin());
}

QSizeF FitToWidth(const QSizeF &ASize, double AMaxWidth)
{
  if (ASize.width() <= AMaxWidth || ASize.width() <= 0)
    return ASize;
  return QSizeF(AMaxWidth, ASize.height() * AMaxWidth / ASize.width());
}

QTextCursor PictureAt(const QTextCursor &ACursor)
{
  // An editor's cursor is null while its document is being replaced.
  if (ACursor.isNull())
    return QTextCursor();
  const auto isPicture = [&](int APosition) {
    QTextCursor probe(ACursor.document());
    probe.setPosition(APosition);
    probe.setPosition(APosition + 1, QTextCursor::KeepAnchor);
    return probe.charFormat().isImageFormat() && probe.selectedText() == QString(QChar::ObjectReplacementCharacter)
               ? probe
               : QTextCursor();
  };
  if (ACursor.hasSelection())
    return ACursor.selectionEnd() - ACursor.selectionStart() == 1 ? isPicture(ACursor.selectionStart())
                                                                    : QTextCursor();
  if (ACursor.position() > 0)
    if (QTextCursor before = isPicture(ACursor.position() - 1); !before.isNull())
      return before;
  if (ACursor.position() + 1 < ACursor.document()->characterCount())
    return isPicture(ACursor.position());
  return QTextCursor();
}

QStringList ReportRecentFiles()
{
  QStringList list;
  const TIniFile &settings = AppSettings();
  for (int i = 1; i <= MaxRecentFiles; ++i) {
    const QString name = settings.ReadString(RecentSection, QStringLiteral("File%1").arg(i), QString());
    if (!name.isEmpty() && !list.contains(name))
      list.append(name);
  }
  return list;
}

void AddReportRecentFile(const QString &AFileName)
{
  QStringList list = ReportRecentFiles();
  const QString path = QFileInfo(AFileName).absoluteFilePath();
  list.removeAll(path);
  list.prepend(path);
  while (list.size() > MaxRecentFiles)
    list.removeLast();
  TIniFile &settings = AppSettings();
  settings.EraseSection(RecentSection);
  for (int i = 0; i < list.size(); ++i)
    settings.WriteString(RecentSection, QStringLiteral("File%1").arg(i + 1), list[i]);
}
