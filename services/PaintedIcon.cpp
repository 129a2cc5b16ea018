/*
 * Paints an icon on a pixmap of twice ASize and marks it with that pixel ratio, so ADraw's
 * ASize-unit drawing stays sharp on dense screens.
 */
#include "services/PaintedIcon.h"

#include <QPainter>
#include <QPixmap>

QIcon PaintedIcon(int ASize, const std::function<void(QPainter &)> &ADraw)
{
  constexpr int Scale = 2;
  QPixmap pixmap(ASize * Scale, ASize * Scale);
  pixmap.fill(Qt::transparent);
  {
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // ADraw draws in ASize units; for ASize 16 the painter maps them onto the 32 x 32 pixmap.
    painter.scale(Scale, Scale);
    ADraw(painter);
  }
  pixmap.setDevicePixelRatio(Scale);
  return QIcon(pixmap);
}
