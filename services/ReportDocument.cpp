#include "services/ReportDocument.h"

#include "core/KXUtils.h"
#include "platform/IniFile.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QStringList>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextFragment>
#include <QUrl>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr qint64 MaxReportFileSize = 512LL * 1024 * 1024;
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

QImage ImageOf(const QTextDocument &ADocument, const QString &AName)
{
  const QVariant resource = ADocument.resource(QTextDocument::ImageResource, QUrl(AName));
  if (resource.canConvert<QImage>())
    return resource.value<QImage>();
  return QImage();
}

} // namespace

std::unique_ptr<QTextDocument> CloneWithPicturesFitted(const QTextDocument &ADocument, const QSizeF &AMaxSize)
{
  std::unique_ptr<QTextDocument> copy(ADocument.clone());
  ForEachImage(*copy, [&](QTextCursor &ACursor, QTextImageFormat AFormat) {
    const QImage image = ImageOf(ADocument, AFormat.name());
    if (image.isNull())
      return;
    // A clone does not carry the resources.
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

QSizeF A4TextArea(const QMarginsF &AMargins)
{
  constexpr double PxPerMm = 96 / 25.4;
  return QSizeF(std::max(1.0, 210 - AMargins.left() - AMargins.right()) * PxPerMm,
                std::max(1.0, 297 - AMargins.top() - AMargins.bottom()) * PxPerMm);
}

QByteArray ReportToHtml(const QTextDocument &ADocument, const QMarginsF &AMargins)
{
  std::unique_ptr<QTextDocument> copy(ADocument.clone());
  ForEachImage(*copy, [&](QTextCursor &ACursor, QTextImageFormat AFormat) {
    const QImage image = ImageOf(ADocument, AFormat.name());
    if (image.isNull())
      return;
    QBuffer png;
    png.open(QIODevice::WriteOnly);
    image.save(&png, "PNG");
    AFormat.setName(DataUrlPrefix + QString::fromLatin1(png.data().toBase64()));
    ACursor.setCharFormat(AFormat);
  });
  QByteArray html = copy->toHtml().toUtf8();
  const QByteArray meta = MarginsMeta + QByteArray::number(AMargins.left()) + ',' +
                          QByteArray::number(AMargins.top()) + ',' + QByteArray::number(AMargins.right()) +
                          ',' + QByteArray::number(AMargins.bottom()) + "\" />";
  const qsizetype head = html.indexOf("</head>");
  if (head >= 0)
    html.insert(head, meta);
  return html;
}

void ReportFromHtml(const QByteArray &AHtml, QTextDocument &ADocument, QMarginsF *AMargins)
{
  if (AMargins)
    *AMargins = MarginsIn(AHtml);
  ADocument.setHtml(QString::fromUtf8(AHtml));
  int count = 0;
  ForEachImage(ADocument, [&](QTextCursor &ACursor, QTextImageFormat AFormat) {
    const QString name = AFormat.name();
    if (!name.startsWith(DataUrlPrefix))
      return;
    QImage image;
    image.loadFromData(QByteArray::fromBase64(name.mid(DataUrlPrefix.size()).toLatin1()), "PNG");
    // Short names keep the document light; the picture itself becomes a resource.
    const QString shortName = QStringLiteral("picture %1").arg(++count);
    ADocument.addResource(QTextDocument::ImageResource, QUrl(shortName), image);
    AFormat.setName(shortName);
    ACursor.setCharFormat(AFormat);
  });
  ADocument.setModified(false);
}

bool LoadReportFile(const QString &AFileName, QTextDocument &ADocument, QString &AError, QMarginsF *AMargins)
{
  QFile file(AFileName);
  if (!file.open(QIODevice::ReadOnly)) {
    AError = QStringLiteral("Cannot open file \"%1\". %2").arg(AFileName, file.errorString());
    return false;
  }
  if (file.size() > MaxReportFileSize) {
    AError = QStringLiteral("Cannot open file \"%1\". The file is too large").arg(AFileName);
    return false;
  }
  const QByteArray content = file.readAll();
  if (file.error() != QFileDevice::NoError) {
    AError = QStringLiteral("Cannot read file \"%1\". %2").arg(AFileName, file.errorString());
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
