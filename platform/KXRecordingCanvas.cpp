/*
 * Records each drawing call, in call order, as one TItem appended to FItems, and keeps nothing
 * else. Tests read the calls back through Items() and drop them with Reset().
 */
#include "platform/KXRecordingCanvas.h"

TKXRecordingCanvas::TKXRecordingCanvas(QSize ASize, double ADpi) : FSize(ASize), FDpi(ADpi)
{}

void TKXRecordingCanvas::DoClear(QRgb AColor)
{
  // A clear covers the whole device, from the origin to FSize, with the colour kept as the brush
  // and no pen.
  FItems.push_back({rkClear, QRectF(QPointF(0, 0), FSize), AColor, false, {}, {}, {}, 0});
}

void TKXRecordingCanvas::DoLine(const TKXPen &APen, QPointF AFrom, QPointF ATo)
{
  // QRectF built from two points keeps AFrom as topLeft and ATo as bottomRight without
  // normalizing, so the line's direction survives even when ATo lies above or left of AFrom.
  FItems.push_back({rkLine, QRectF(AFrom, ATo), 0, true, APen, {}, {}, 0});
}

void TKXRecordingCanvas::DoRect(const QRectF &ARect, QRgb ABrush, const TKXPen *APen)
{
  // HasPen records whether a pen was passed, and Pen then holds a copy of it or a default pen.
  FItems.push_back({rkRect, ARect, ABrush, APen != nullptr, APen ? *APen : TKXPen{}, {}, {}, 0});
}

void TKXRecordingCanvas::DoEllipse(const QRectF &ARect, QRgb ABrush, const TKXPen *APen)
{
  FItems.push_back({rkEllipse, ARect, ABrush, APen != nullptr, APen ? *APen : TKXPen{}, {}, {}, 0});
}

void TKXRecordingCanvas::DoText(const TKXTextLine &ALine, QPointF AOrigin, double AEm, QRgb AColor,
                                const QRectF &AClip)
{
  // Only the line's Text is kept from ALine, with the clip box stored in Rect.
  FItems.push_back({rkText, AClip, AColor, false, {}, ALine.Text, AOrigin, AEm});
}
