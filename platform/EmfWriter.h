#pragma once

#include "platform/KXCanvas.h"

#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QSize>
#include <QString>

#include <cstdint>
#include <vector>

// A GDI rectangle: edges in pixels.
struct TEmfRect {
  int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
};

// Writes an Enhanced Metafile of plain records in device pixels (map mode MM_TEXT). Pens,
// brushes and fonts are created on first use and kept until Finish; selecting the object that
// is already selected writes nothing.
class TEmfWriter {
public:
  // APixels is the picture size; the reference device has the given resolution.
  explicit TEmfWriter(QSize APixels, double ADpiX = 96, double ADpiY = 96);
  TEmfWriter(const TEmfWriter &) = delete;
  TEmfWriter &operator=(const TEmfWriter &) = delete;

  QSize Pixels() const { return FPixels; }
  double DpiX() const { return FDpiX; }
  double DpiY() const { return FDpiY; }

  // A solid geometric pen with flat ends and mitred joins; width in pixels (at least 1).
  void SelectPen(QRgb AColor, int AWidth);
  void SelectNullPen();
  void SelectBrush(QRgb AColor);
  void SelectNullBrush();
  // AHeight is the em height in pixels.
  void SelectFont(const QString &AFace, int AHeight);
  void SetTextColor(QRgb AColor);

  void Line(QPoint AFrom, QPoint ATo);
  // GDI rectangle and ellipse: filled with the brush, outlined with the pen.
  void Rectangle(const TEmfRect &ABox);
  void Ellipse(const TEmfRect &ABox);
  // UTF-16 text with its baseline's left end at ARef, one advance per UTF-16 unit, cut at AClip.
  void TextOut(QPoint ARef, const QString &AText, const std::vector<int32_t> &AAdvances,
               const TEmfRect &AClip);

  // Deletes the objects, writes the end record and completes the header; the writer is done.
  QByteArray Finish();
  int RecordCount() const { return FRecords; }

private:
  void BeginRecord(uint32_t AType);
  void EndRecord();
  void U32(uint32_t v);
  void I32(int32_t v);
  void U16(uint16_t v);
  void Rect(const TEmfRect &r);
  void Select(uint32_t AHandle);
  uint32_t NewHandle();

  QSize FPixels;
  double FDpiX, FDpiY;
  QByteArray FData;
  int FRecordStart = 0;
  int FRecords = 0;
  uint32_t FNextHandle = 1;
  uint32_t FPen = 0, FBrush = 0, FFont = 0;
  bool FHasTextColor = false;
  QRgb FTextColor = 0;
  QHash<quint64, uint32_t> FPens;
  QHash<QRgb, uint32_t> FBrushes;
  QHash<QString, uint32_t> FFonts;
  bool FFinished = false;
};

// The drawing interface over a TEmfWriter: device coordinates rounded to whole pixels.
class TKXEmfCanvas : public IKXCanvas {
public:
  explicit TKXEmfCanvas(TEmfWriter &AWriter);

  double DpiX() const override { return FWriter.DpiX(); }
  double DpiY() const override { return FWriter.DpiY(); }
  QSize DeviceSize() const override { return FWriter.Pixels(); }

protected:
  void DoClear(QRgb AColor) override;
  void DoSetAntiAliased(bool) override {}
  void DoLine(const TKXPen &APen, QPointF AFrom, QPointF ATo) override;
  void DoRect(const QRectF &ARect, QRgb ABrush, const TKXPen *APen) override;
  void DoEllipse(const QRectF &ARect, QRgb ABrush, const TKXPen *APen) override;
  void DoText(const TKXTextLine &ALine, QPointF AOrigin, double AEm, QRgb AColor,
              const QRectF &AClip) override;

private:
  void Prepare(QRgb ABrush, const TKXPen *APen);
  TEmfWriter &FWriter;
};
