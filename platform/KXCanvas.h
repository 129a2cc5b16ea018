#pragma once

#include <QColor>
#include <QFont>
#include <QGlyphRun>
#include <QList>
#include <QHash>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <memory>
#include <vector>

class QPainter;
class QPaintDevice;

// A solid pen; Width is in world units (the drawing's millimetres), scaled with the drawing.
struct TKXPen {
  QRgb Color = 0xff000000;
  double Width = 1.0;
  bool operator==(const TKXPen &) const = default;
};

// One laid-out line: offsets in world units from the layout's top left corner.
struct TKXTextLine {
  QString Text;
  double Left = 0;     // from the left edge of the centred block
  double Baseline = 0; // from the top of the block
  double Width = 0;
  double Ascent = 0;
  double Descent = 0;
  std::vector<double> Advances; // one per UTF-16 unit, sums to Width
};

// Text broken into lines for a box width; Size is the bounding size of all lines.
struct TKXTextLayout {
  std::vector<TKXTextLine> Lines;
  QSizeF Size;
  double Em = 0;
};

// Lays text out for every canvas alike, so that the screen and a file agree: the face "Arial"
// with no hinting, measured at one fixed resolution and scaled linearly to the em size.
// Results are cached by (text, em, width); the cache is bounded by AMaxCached layouts beyond
// those reserved for the present pass.
class TKXTextMeasurer {
public:
  explicit TKXTextMeasurer(qsizetype AMaxCached = 200000);
  ~TKXTextMeasurer();
  TKXTextMeasurer(const TKXTextMeasurer &) = delete;
  TKXTextMeasurer &operator=(const TKXTextMeasurer &) = delete;

  // Word-wrapped within ABoxWidth world units, a word wider than that cut with an ellipsis; lines kept
  // whole. Empty text gives no lines and an empty size. Needs a QGuiApplication.
  const TKXTextLayout &Layout(const QString &AText, double AEm, double ABoxWidth);
  // The cached layout, or null; safe from several threads while nothing is laid out.
  const TKXTextLayout *Find(const QString &AText, double AEm, double ABoxWidth) const;
  // As Layout, without the cache: safe from several threads; Store then caches the result.
  TKXTextLayout Measure(const QString &AText, double AEm, double ABoxWidth) const
  {
    return DoLayout(AText, AEm, ABoxWidth);
  }
  const TKXTextLayout &Store(const QString &AText, double AEm, double ABoxWidth, TKXTextLayout &&ALayout);
  // Starts a pass of at most ACount new layouts: references handed out from here on stay
  // valid until the next call; older ones may not.
  void Reserve(size_t ACount);
  // The face used for drawing, at a pixel size to be set by the caller.
  static QFont BaseFont();

private:
  TKXTextLayout DoLayout(const QString &AText, double AEm, double ABoxWidth) const;
  struct TKey {
    QString Text;
    double Em;
    double Width;
    bool operator==(const TKey &) const = default;
  };
  friend size_t qHash(const TKey &AKey, size_t ASeed);
  // Layouts live apart from the table, which moves its entries as it grows.
  QHash<TKey, std::shared_ptr<const TKXTextLayout>> FCache;
  qsizetype FMaxCached;
  qsizetype FLimit; // the size at which the cache is cleared; a pass raises it by what it reserved
};

// The drawing interface shared by the screen painter, the metafile writer and the test recorder.
// Callers draw in world units; SetTransform maps them to device pixels as
// device = (world + Offset) * Scale. Shapes whose coordinates are not finite are skipped.
class IKXCanvas {
public:
  enum TFeature { cfRaster = 1 };

  IKXCanvas() = default;
  virtual ~IKXCanvas() = default;
  IKXCanvas(const IKXCanvas &) = delete;
  IKXCanvas &operator=(const IKXCanvas &) = delete;

  // Device resolution in dots per inch.
  virtual double DpiX() const = 0;
  virtual double DpiY() const = 0;
  // Device size in pixels.
  virtual QSize DeviceSize() const = 0;
  virtual bool HasFeature(TFeature) const { return false; }
  // Start and end one drawing pass; other calls are valid only in between.
  virtual void Begin() {}
  virtual void End() {}

  void SetTransform(double AScaleX, double AScaleY, double AOffsetX, double AOffsetY);
  QPointF ToDevice(QPointF APoint) const;
  QRectF ToDevice(const QRectF &ARect) const;
  // The device area in world units.
  QRectF VisibleWorld() const;
  double ScaleX() const { return FScaleX; }
  double ScaleY() const { return FScaleY; }

  void Clear(QRgb AColor) { DoClear(AColor); }
  void SetAntiAliased(bool AOn) { DoSetAntiAliased(AOn); }
  void DrawLine(const TKXPen &APen, QPointF AFrom, QPointF ATo);
  // Outline only.
  void DrawRect(const TKXPen &APen, const QRectF &ARect);
  // Filled with ABrush, then outlined with APen.
  void FillRect(QRgb ABrush, const TKXPen &APen, const QRectF &ARect);
  void FillEllipse(QRgb ABrush, const TKXPen &APen, const QRectF &ARect);
  // A layout centred horizontally and vertically in ABox and cut at ABox.
  void DrawText(const TKXTextLayout &ALayout, const QRectF &ABox, QRgb AColor);
  // Nothing is drawn outside ARect until ClipOff; the canvas may keep a little more than ARect
  // (whole pixels around it), never less.
  void ClipTo(const QRectF &ARect);
  void ClipOff() { DoClip(nullptr); }
  // Raster canvases only: copies AImage with its top left at the device point APos.
  virtual void DrawImage(QPoint APos, const QImage &AImage) {}

protected:
  // Back-end primitives in device pixels (pen widths too); all values are finite.
  virtual void DoClear(QRgb AColor) = 0;
  virtual void DoSetAntiAliased(bool AOn) = 0;
  virtual void DoLine(const TKXPen &APen, QPointF AFrom, QPointF ATo) = 0;
  // ABrush 0 means no fill; APen null means no outline.
  virtual void DoRect(const QRectF &ARect, QRgb ABrush, const TKXPen *APen) = 0;
  virtual void DoEllipse(const QRectF &ARect, QRgb ABrush, const TKXPen *APen) = 0;
  // One line of text with its baseline starting at AOrigin, AEm pixels high, cut at AClip.
  virtual void DoText(const TKXTextLine &ALine, QPointF AOrigin, double AEm, QRgb AColor,
                      const QRectF &AClip) = 0;
  // A clip in whole device pixels, or none; canvases that keep everything may ignore it.
  virtual void DoClip(const QRect *) {}

private:
  // The device rectangle (a line: from its top left to its bottom right) and pen, cut to the
  // range back-ends take; false when either is not finite.
  bool DeviceShape(const QRectF &ARect, const TKXPen &APen, QRectF &ARectOut, TKXPen &APenOut) const;
  double FScaleX = 1, FScaleY = 1, FOffsetX = 0, FOffsetY = 0;
};

// The QPainter back-end: over a device (a painter opened per pass) or over a painter already active.
class TKXPainterCanvas : public IKXCanvas {
public:
  explicit TKXPainterCanvas(QPaintDevice *ADevice);
  explicit TKXPainterCanvas(QPainter *APainter);
  ~TKXPainterCanvas() override;

  double DpiX() const override;
  double DpiY() const override;
  QSize DeviceSize() const override;
  bool HasFeature(TFeature AFeature) const override { return AFeature == cfRaster; }
  void Begin() override;
  void End() override;
  void DrawImage(QPoint APos, const QImage &AImage) override;

protected:
  void DoClear(QRgb AColor) override;
  void DoSetAntiAliased(bool AOn) override;
  void DoLine(const TKXPen &APen, QPointF AFrom, QPointF ATo) override;
  void DoRect(const QRectF &ARect, QRgb ABrush, const TKXPen *APen) override;
  void DoEllipse(const QRectF &ARect, QRgb ABrush, const TKXPen *APen) override;
  void DoText(const TKXTextLine &ALine, QPointF AOrigin, double AEm, QRgb AColor,
              const QRectF &AClip) override;
  void DoClip(const QRect *ADevice) override;

private:
  void SetPen(const TKXPen *APen);
  // A line of text shaped once for the present font: the glyphs that drawText would draw, with
  // their places from the top of the line; null for text the painter lays out otherwise.
  struct TShapedLine {
    QList<QGlyphRun> Runs;
    double Ascent = 0;
  };
  const TShapedLine *Shaped(const QString &AText);
  // A line of text drawn once at its size, for sizes the painter would draw as paths.
  const QImage &TextImage(const TKXTextLine &ALine, double AEm, QRgb AColor);
  QPaintDevice *FDevice;
  QPainter *FPainter;
  bool FExternal;
  std::unique_ptr<QPainter> FOwnPainter;
  QFont FFont;
  TKXPen FPen;
  bool FPenValid = false;
  bool FClipSaved = false; // the state of an outside painter saved under a clip
  QHash<QString, QImage> FTextImages;
  QHash<QString, TShapedLine> FShaped; // at the font size FShapedSize
  double FShapedSize = 0;
};
