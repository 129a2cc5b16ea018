/*
 * Prints a report page by page onto a paged device. The margins become a body rectangle in device
 * pixels. A copy of the document, with its pictures fitted to that body, is laid out at the
 * device's resolution with the body as its page size. Each requested page is then drawn, shifted
 * into the body, under a centred page-number header.
 */
#include "services/ReportPrint.h"

#include "services/ReportDocument.h"

#include <QAbstractTextDocumentLayout>
#include <QFont>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QTextDocument>

#include <algorithm>
#include <memory>

namespace {

// Top of the page-number header, in millimetres from the page's top edge.
constexpr double HeaderMm = 10;

// Resolution of document pixels, used to turn device pixels back into document pixels when fitting
// pictures.
constexpr double DocumentDpi = 96;

} // namespace

QMarginsF DefaultReportMargins()
{
  return QMarginsF(20, 20, 20, 20);
}

int PrintReport(const QTextDocument &ADocument, QPagedPaintDevice &ADevice, const QMarginsF &AMargins,
                int AFirst, int ALast)
{
  // With device margins at zero, device coordinates span the whole page and AMargins alone place
  // the body.
  ADevice.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
  // Example: at 300 dpi a millimetre is 11.81 pixels, so a 20 mm margin is about 236 pixels.
  const double mmX = ADevice.logicalDpiX() / 25.4;
  const double mmY = ADevice.logicalDpiY() / 25.4;
  const QRectF body(AMargins.left() * mmX, AMargins.top() * mmY,
                    ADevice.width() - (AMargins.left() + AMargins.right()) * mmX,
                    ADevice.height() - (AMargins.top() + AMargins.bottom()) * mmY);
  if (body.width() <= 0 || body.height() <= 0)
    return 0;

  // Pictures are sized in document pixels; the layout scales them by the device's resolution. A
  // picture sits on a text line, so a line's height is kept free below it.
  const double lineRoom = QFontMetricsF(ADocument.defaultFont()).height() + 2 * ADocument.documentMargin();
  std::unique_ptr<QTextDocument> copy = CloneWithPicturesFitted(
      ADocument, QSizeF(body.width() * DocumentDpi / ADevice.logicalDpiX() - 2 * ADocument.documentMargin(),
                        body.height() * DocumentDpi / ADevice.logicalDpiY() - lineRoom));
  copy->documentLayout()->setPaintDevice(&ADevice);
  copy->setPageSize(body.size());
  // Pages are 1-based. An ALast of 0 or less means the last page, and a range running past the end
  // is cut there.
  const int first = std::max(AFirst, 1);
  const int last = ALast > 0 ? std::min(ALast, copy->pageCount()) : copy->pageCount();
  if (first > last)
    return 0;

  QPainter painter;
  if (!painter.begin(&ADevice))
    return 0;
  QFont headerFont("Arial");
  headerFont.setPointSizeF(10);
  const double headerTop = HeaderMm * mmY;
  // The header reaches down to the body but is at least 12 mm tall when the top margin is small.
  const double headerHeight = std::max(body.top() - headerTop, 12 * mmY);
  for (int page = first - 1; page < last; ++page) {
    if (page > first - 1)
      ADevice.newPage();
    painter.setFont(headerFont);
    painter.setPen(Qt::black);
    painter.drawText(QRectF(0, headerTop, ADevice.width(), headerHeight), Qt::AlignHCenter | Qt::AlignTop,
                     QStringLiteral("- %1 -").arg(page + 1));
    painter.save();
    // Page N shows the document strip starting at N times the body height. The translation moves
    // that strip to the body's top, and the clip, in translated coordinates, keeps the
    // neighbouring pages out.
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
  return last - first + 1;
}
