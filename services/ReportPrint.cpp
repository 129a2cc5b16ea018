#include "services/ReportPrint.h"

#include <QAbstractTextDocumentLayout>
#include <QFont>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QUrl>

#include <algorithm>
#include <memory>

namespace {

constexpr double HeaderMm = 10;

// A clone of the document does not carry the pictures added as resources.
void CopyImages(const QTextDocument &AFrom, QTextDocument &ATo)
{
  for (QTextBlock block = ATo.begin(); block.isValid(); block = block.next())
    for (auto it = block.begin(); !it.atEnd(); ++it) {
      const QTextCharFormat format = it.fragment().charFormat();
      if (!format.isImageFormat())
        continue;
      const QUrl name(format.toImageFormat().name());
      const QVariant image = AFrom.resource(QTextDocument::ImageResource, name);
      if (image.isValid())
        ATo.addResource(QTextDocument::ImageResource, name, image);
    }
}

} // namespace

QMarginsF DefaultReportMargins()
{
  return QMarginsF(20, 20, 20, 20);
}

int PrintReport(const QTextDocument &ADocument, QPagedPaintDevice &ADevice, const QMarginsF &AMargins)
{
  ADevice.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
  const double mmX = ADevice.logicalDpiX() / 25.4;
  const double mmY = ADevice.logicalDpiY() / 25.4;
  const QRectF body(AMargins.left() * mmX, AMargins.top() * mmY,
                    ADevice.width() - (AMargins.left() + AMargins.right()) * mmX,
                    ADevice.height() - (AMargins.top() + AMargins.bottom()) * mmY);
  if (body.width() <= 0 || body.height() <= 0)
    return 0;

  std::unique_ptr<QTextDocument> copy(ADocument.clone());
  CopyImages(ADocument, *copy);
  copy->documentLayout()->setPaintDevice(&ADevice);
  copy->setPageSize(body.size());
  const int pages = copy->pageCount();

  QPainter painter;
  if (!painter.begin(&ADevice))
    return 0;
  QFont headerFont("Arial");
  headerFont.setPointSizeF(10);
  const double headerTop = HeaderMm * mmY;
  const double headerHeight = std::max(body.top() - headerTop, 12 * mmY);
  for (int page = 0; page < pages; ++page) {
    if (page > 0)
      ADevice.newPage();
    painter.setFont(headerFont);
    painter.setPen(Qt::black);
    painter.drawText(QRectF(0, headerTop, ADevice.width(), headerHeight), Qt::AlignHCenter | Qt::AlignTop,
                     QStringLiteral("- %1 -").arg(page + 1));
    painter.save();
    const QRectF view(0, page * body.height(), body.width(), body.height());
    painter.translate(body.left(), body.top() - view.top());
    painter.setClipRect(view);
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = view;
    context.palette.setColor(QPalette::Text, Qt::black);
    copy->documentLayout()->draw(&painter, context);
    painter.restore();
  }
  painter.end();
  return pages;
}
