#pragma once

#include "platform/KXCanvas.h"

#include <QString>

#include <vector>

// A canvas that keeps what is drawn, in device pixels, for tests to inspect.
class TKXRecordingCanvas : public IKXCanvas {
public:
  enum TKind { rkClear, rkLine, rkRect, rkEllipse, rkText };
  struct TItem {
    TKind Kind;
    QRectF Rect;    // line: from topLeft to bottomRight; text: the clip box
    QRgb Brush = 0; // 0: none
    bool HasPen = false;
    TKXPen Pen;
    QString Text;
    QPointF Origin; // text baseline origin
    double Em = 0;
  };

  explicit TKXRecordingCanvas(QSize ASize = QSize(1000, 1000), double ADpi = 25.4);

  double DpiX() const override { return FDpi; }
  double DpiY() const override { return FDpi; }
  QSize DeviceSize() const override { return FSize; }

  const std::vector<TItem> &Items() const { return FItems; }
  bool AntiAliased() const { return FAntiAliased; }
  void Reset() { FItems.clear(); }

protected:
  void DoClear(QRgb AColor) override;
  void DoSetAntiAliased(bool AOn) override { FAntiAliased = AOn; }
  void DoLine(const TKXPen &APen, QPointF AFrom, QPointF ATo) override;
  void DoRect(const QRectF &ARect, QRgb ABrush, const TKXPen *APen) override;
  void DoEllipse(const QRectF &ARect, QRgb ABrush, const TKXPen *APen) override;
  void DoText(const TKXTextLine &ALine, QPointF AOrigin, double AEm, QRgb AColor,
              const QRectF &AClip) override;

private:
  QSize FSize;
  double FDpi;
  bool FAntiAliased = false;
  std::vector<TItem> FItems;
};
