/*
 * Builds an Enhanced Metafile in memory, one record at a time. TEmfWriter appends little-endian
 * records to FData. BeginRecord and EndRecord frame each record and count it, and Finish fills in
 * the header reserved by the constructor. Pens, brushes and fonts are cached by their look and
 * given handles from 1 upward; the Select methods emit a record only when the selection changes.
 * TKXEmfCanvas turns the canvas calls, given in device coordinates, into whole-pixel writer calls.
 * The drawing calls go between construction and Finish.
 */
#include "platform/EmfWriter.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

enum : uint32_t {
  EMR_HEADER = 1,
  EMR_EOF = 14,
  EMR_SETMAPMODE = 17,
  EMR_SETBKMODE = 18,
  EMR_SETTEXTALIGN = 22,
  EMR_SETTEXTCOLOR = 24,
  EMR_MOVETOEX = 27,
  EMR_SELECTOBJECT = 37,
  EMR_CREATEBRUSHINDIRECT = 39,
  EMR_DELETEOBJECT = 40,
  EMR_ELLIPSE = 42,
  EMR_RECTANGLE = 43,
  EMR_LINETO = 54,
  EMR_EXTCREATEFONTINDIRECTW = 82,
  EMR_EXTTEXTOUTW = 84,
  EMR_EXTCREATEPEN = 95,
};

constexpr uint32_t MM_TEXT = 1;
constexpr uint32_t TRANSPARENT_MODE = 1;
constexpr uint32_t TA_BASELINE = 24;
constexpr uint32_t ETO_CLIPPED = 4;
constexpr uint32_t GM_COMPATIBLE = 1;
constexpr uint32_t PS_GEOMETRIC_FLAT_MITER = 0x00010000 | 0x00000200 | 0x00002000;
constexpr uint32_t WHITE_BRUSH = 0x80000000;
constexpr uint32_t NULL_BRUSH = 0x80000005;
constexpr uint32_t BLACK_PEN = 0x80000007;
constexpr uint32_t NULL_PEN = 0x80000008;
constexpr uint32_t SYSTEM_FONT = 0x8000000D;
// The fixed header fields occupy 108 bytes. The description follows directly after them, which is
// the offset Finish writes at 64.
constexpr int HeaderSize = 108;
constexpr char16_t Description[] = u"BAXEL\0Line diagram\0";
// sizeof also counts the literal's implicit terminator, so the count covers every char16_t of the
// array.
constexpr uint32_t DescriptionChars = sizeof(Description) / sizeof(char16_t); // both terminators
constexpr double FrameInches[2] = {20.0, 15.0}; // reference device: 20 x 15 inches

uint32_t ColorRef(QRgb c)
{
  return uint32_t(qRed(c)) | uint32_t(qGreen(c)) << 8 | uint32_t(qBlue(c)) << 16;
}

// std::lround rounds halves away from zero, so 2.5 becomes 3 and -2.5 becomes -3.
int32_t Px(double v)
{
  return int32_t(std::lround(v));
}

} // namespace

// The size is at least 1x1, so the header's inclusive bounds (width - 1) cannot go negative. A
// resolution of 0 or less falls back to 96, so 2540 / dpi never divides by zero.
TEmfWriter::TEmfWriter(QSize APixels, double ADpiX, double ADpiY)
  : FPixels(APixels.expandedTo(QSize(1, 1))), FDpiX(ADpiX > 0 ? ADpiX : 96), FDpiY(ADpiY > 0 ? ADpiY : 96)
{
  BeginRecord(EMR_HEADER);
  // This space is left as zeros and is filled in by Finish, once the file size, the record count
  // and the handle count are known.
  FData.append(HeaderSize - 8, '\0');
  for (uint32_t i = 0; i < DescriptionChars; ++i)
    U16(uint16_t(Description[i]));
  EndRecord();
  BeginRecord(EMR_SETMAPMODE);
  U32(MM_TEXT);
  EndRecord();
  BeginRecord(EMR_SETBKMODE);
  U32(TRANSPARENT_MODE);
  EndRecord();
  BeginRecord(EMR_SETTEXTALIGN);
  U32(TA_BASELINE);
  EndRecord();
}

void TEmfWriter::U32(uint32_t v)
{
  char b[4];
  qToLittleEndian(v, b);
  FData.append(b, 4);
}

void TEmfWriter::I32(int32_t v)
{
  U32(uint32_t(v));
}

void TEmfWriter::U16(uint16_t v)
{
  char b[2];
  qToLittleEndian(v, b);
  FData.append(b, 2);
}

void TEmfWriter::Rect(const TEmfRect &r)
{
  I32(r.Left);
  I32(r.Top);
  I32(r.Right);
  I32(r.Bottom);
}

void TEmfWriter::BeginRecord(uint32_t AType)
{
  // The size field written below is patched by EndRecord at FRecordStart + 4.
  FRecordStart = int(FData.size());
  U32(AType);
  U32(0);
}

void TEmfWriter::EndRecord()
{
  // Records are padded to a multiple of 4 bytes before their size is stored. For example,
  // EMR_SETMAPMODE is 8 + 4 = 12 bytes.
  while (FData.size() % 4)
    FData.append('\0');
  qToLittleEndian(uint32_t(FData.size() - FRecordStart), FData.data() + FRecordStart + 4);
  ++FRecords;
}

uint32_t TEmfWriter::NewHandle()
{
  // Handles start at 1, so the 0 that QHash::value returns for a missing key always means "not
  // created yet".
  return FNextHandle++;
}

void TEmfWriter::Select(uint32_t AHandle)
{
  BeginRecord(EMR_SELECTOBJECT);
  U32(AHandle);
  EndRecord();
}

void TEmfWriter::SelectPen(QRgb AColor, int AWidth)
{
  AWidth = std::max(1, AWidth);
  // The colour goes in the high 32 bits and the width in the low 32 bits, so each colour and width
  // pair gets its own pen.
  const quint64 key = quint64(ColorRef(AColor)) << 32 | uint32_t(AWidth);
  uint32_t handle = FPens.value(key, 0);
  if (!handle) {
    handle = NewHandle();
    FPens.insert(key, handle);
    BeginRecord(EMR_EXTCREATEPEN);
    U32(handle);
    U32(0); // no brush bitmap
    U32(0);
    U32(0);
    U32(0);
    U32(PS_GEOMETRIC_FLAT_MITER);
    U32(uint32_t(AWidth));
    U32(0); // BS_SOLID
    U32(ColorRef(AColor));
    U32(0);
    U32(0); // no style entries
    EndRecord();
  }
  // FPen starts at 0, which no handle takes, so the first call always selects.
  if (FPen != handle) {
    Select(handle);
    FPen = handle;
  }
}

void TEmfWriter::SelectNullPen()
{
  // The stock handles have their high bit set, so they never equal a created handle.
  if (FPen != NULL_PEN) {
    Select(NULL_PEN);
    FPen = NULL_PEN;
  }
}

void TEmfWriter::SelectBrush(QRgb AColor)
{
  const QRgb key = ColorRef(AColor);
  uint32_t handle = FBrushes.value(key, 0);
  if (!handle) {
    handle = NewHandle();
    FBrushes.insert(key, handle);
    BeginRecord(EMR_CREATEBRUSHINDIRECT);
    U32(handle);
    U32(0); // BS_SOLID
    U32(ColorRef(AColor));
    U32(0);
    EndRecord();
  }
  if (FBrush != handle) {
    Select(handle);
    FBrush = handle;
  }
}

void TEmfWriter::SelectNullBrush()
{
  if (FBrush != NULL_BRUSH) {
    Select(NULL_BRUSH);
    FBrush = NULL_BRUSH;
  }
}

void TEmfWriter::SelectFont(const QString &AFace, int AHeight)
{
  AHeight = std::max(1, AHeight);
  const QString key = AFace + QLatin1Char('/') + QString::number(AHeight);
  uint32_t handle = FFonts.value(key, 0);
  if (!handle) {
    handle = NewHandle();
    FFonts.insert(key, handle);
    BeginRecord(EMR_EXTCREATEFONTINDIRECTW);
    U32(handle);
    // The start is kept so that the logical font, whatever the face length, is padded to a fixed
    // 320 bytes below.
    const qsizetype start = FData.size();
    I32(-AHeight);         // negative: the em height
    I32(0);                // width
    I32(0);                // escapement
    I32(0);                // orientation
    I32(400);              // FW_NORMAL
    FData.append(char(0)); // italic
    FData.append(char(0)); // underline
    FData.append(char(0)); // strike out
    FData.append(char(1)); // DEFAULT_CHARSET
    FData.append(char(0)); // OUT_DEFAULT_PRECIS
    FData.append(char(0)); // CLIP_DEFAULT_PRECIS
    FData.append(char(4)); // ANTIALIASED_QUALITY
    FData.append(char(0)); // DEFAULT_PITCH | FF_DONTCARE
    // The face is cut to 31 units, so the 32 slots always end with at least one zero terminator.
    const QString face = AFace.left(31);
    for (int i = 0; i < 32; ++i)
      U16(i < face.size() ? face.at(i).unicode() : 0);
    // The rest of the panose form (full name, style, version, ... panose) stays zero.
    FData.append(320 - (FData.size() - start), '\0');
    EndRecord();
  }
  if (FFont != handle) {
    Select(handle);
    FFont = handle;
  }
}

void TEmfWriter::SetTextColor(QRgb AColor)
{
  // Colours are compared without alpha, so a change in alpha alone writes no record.
  if (FHasTextColor && ColorRef(FTextColor) == ColorRef(AColor))
    return;
  FHasTextColor = true;
  FTextColor = AColor;
  BeginRecord(EMR_SETTEXTCOLOR);
  U32(ColorRef(AColor));
  EndRecord();
}

void TEmfWriter::Line(QPoint AFrom, QPoint ATo)
{
  BeginRecord(EMR_MOVETOEX);
  I32(AFrom.x());
  I32(AFrom.y());
  EndRecord();
  BeginRecord(EMR_LINETO);
  I32(ATo.x());
  I32(ATo.y());
  EndRecord();
}

void TEmfWriter::Rectangle(const TEmfRect &ABox)
{
  BeginRecord(EMR_RECTANGLE);
  Rect(ABox);
  EndRecord();
}

void TEmfWriter::Ellipse(const TEmfRect &ABox)
{
  BeginRecord(EMR_ELLIPSE);
  Rect(ABox);
  EndRecord();
}

void TEmfWriter::TextOut(QPoint ARef, const QString &AText, const std::vector<int32_t> &AAdvances,
                         const TEmfRect &AClip)
{
  if (AText.isEmpty())
    return;
  const uint32_t chars = uint32_t(AText.size());
  // The string is padded to a multiple of 4 bytes. For example, 3 characters take 6 bytes, rounded
  // up to 8.
  const uint32_t stringBytes = (chars * 2 + 3) / 4 * 4;
  BeginRecord(EMR_EXTTEXTOUTW);
  Rect(AClip); // bounds
  U32(GM_COMPATIBLE);
  // These are hundredths of a millimetre per pixel: 2540 divided by the resolution, about 26.46 at
  // 96 dpi. They are stored as the float's bit pattern.
  const float sx = float(2540.0 / FDpiX), sy = float(2540.0 / FDpiY);
  uint32_t bits;
  std::memcpy(&bits, &sx, 4);
  U32(bits);
  std::memcpy(&bits, &sy, 4);
  U32(bits);
  I32(ARef.x());
  I32(ARef.y());
  U32(chars);
  // 76 = 8 (type and size) + 16 (bounds) + 4 (mode) + 8 (scales) + 40 (reference, count, string
  // offset, options, clip rectangle, advances offset).
  U32(76); // the string follows the fixed part
  U32(ETO_CLIPPED);
  Rect(AClip);
  U32(76 + stringBytes);
  for (QChar c : AText)
    U16(c.unicode());
  // Padding relative to the record start makes the advances begin at exactly 76 + stringBytes.
  while ((FData.size() - FRecordStart) % 4)
    FData.append('\0');
  for (uint32_t i = 0; i < chars; ++i)
    I32(i < AAdvances.size() ? AAdvances[i] : 0);
  EndRecord();
}

QByteArray TEmfWriter::Finish()
{
  // A second call returns the same bytes without adding records.
  if (FFinished)
    return FData;
  FFinished = true;
  // The stock objects are selected first, so none of the created objects is still selected when it
  // is deleted.
  Select(WHITE_BRUSH);
  Select(BLACK_PEN);
  Select(SYSTEM_FONT);
  for (uint32_t h = 1; h < FNextHandle; ++h) {
    BeginRecord(EMR_DELETEOBJECT);
    U32(h);
    EndRecord();
  }
  BeginRecord(EMR_EOF);
  U32(0);  // palette entries
  U32(16); // offset of the (empty) palette
  // 8 bytes of type and size plus three 4-byte fields make 20.
  U32(20); // size of this record, repeated
  EndRecord();

  char *h = FData.data();
  auto put = [h](int AOffset, uint32_t v) { qToLittleEndian(v, h + AOffset); };
  const int w = FPixels.width(), hgt = FPixels.height();
  put(8, 0);
  put(12, 0);
  // The bounds are inclusive, so a picture 960 pixels wide has a right edge of 959.
  put(16, uint32_t(w - 1));
  put(20, uint32_t(hgt - 1));
  put(24, 0);
  put(28, 0);
  // The frame is in hundredths of a millimetre. For example, 960 pixels at 96 dpi is 10 inches,
  // which gives 25400.
  put(32, uint32_t(Px(w * 2540.0 / FDpiX)));
  put(36, uint32_t(Px(hgt * 2540.0 / FDpiY)));
  put(40, 0x464D4520); // " EMF"
  put(44, 0x00010000);
  put(48, uint32_t(FData.size()));
  put(52, uint32_t(FRecords));
  // FNextHandle is one more than the number of created objects.
  qToLittleEndian(uint16_t(FNextHandle), h + 56);
  qToLittleEndian(uint16_t(0), h + 58);
  put(60, DescriptionChars);
  put(64, HeaderSize);
  put(68, 0);
  // The reference device is 20 by 15 inches. At 96 dpi that is 1920 by 1440 pixels, or 508 by 381
  // millimetres.
  put(72, uint32_t(Px(FrameInches[0] * FDpiX)));
  put(76, uint32_t(Px(FrameInches[1] * FDpiY)));
  put(80, uint32_t(Px(FrameInches[0] * 25.4)));
  put(84, uint32_t(Px(FrameInches[1] * 25.4)));
  put(88, 0);
  put(92, 0);
  put(96, 0);
  put(100, uint32_t(Px(FrameInches[0] * 25400)));
  put(104, uint32_t(Px(FrameInches[1] * 25400)));
  return FData;
}

TKXEmfCanvas::TKXEmfCanvas(TEmfWriter &AWriter) : FWriter(AWriter)
{}

namespace {

TEmfRect ToEmf(const QRectF &r)
{
  // Each edge is rounded on its own, so a rectangle's width can differ by one pixel from its
  // rounded width.
  return {Px(r.left()), Px(r.top()), Px(r.right()), Px(r.bottom())};
}

} // namespace

void TKXEmfCanvas::Prepare(QRgb ABrush, const TKXPen *APen)
{
  // A brush value of 0 means no fill. Any other value fills with its red, green and blue, and its
  // alpha is dropped.
  if (ABrush)
    FWriter.SelectBrush(ABrush);
  else
    FWriter.SelectNullBrush();
  if (APen)
    FWriter.SelectPen(APen->Color, Px(APen->Width));
  else
    FWriter.SelectNullPen();
}

void TKXEmfCanvas::DoClear(QRgb AColor)
{
  Prepare(AColor, nullptr);
  // GDI leaves out a rectangle's right and bottom edges, so one extra pixel each way lets the fill
  // reach the last column and row.
  FWriter.Rectangle({0, 0, FWriter.Pixels().width() + 1, FWriter.Pixels().height() + 1});
}

void TKXEmfCanvas::DoLine(const TKXPen &APen, QPointF AFrom, QPointF ATo)
{
  FWriter.SelectPen(APen.Color, Px(APen.Width));
  FWriter.Line(QPoint(Px(AFrom.x()), Px(AFrom.y())), QPoint(Px(ATo.x()), Px(ATo.y())));
}

void TKXEmfCanvas::DoRect(const QRectF &ARect, QRgb ABrush, const TKXPen *APen)
{
  Prepare(ABrush, APen);
  FWriter.Rectangle(ToEmf(ARect));
}

void TKXEmfCanvas::DoEllipse(const QRectF &ARect, QRgb ABrush, const TKXPen *APen)
{
  Prepare(ABrush, APen);
  FWriter.Ellipse(ToEmf(ARect));
}

void TKXEmfCanvas::DoText(const TKXTextLine &ALine, QPointF AOrigin, double AEm, QRgb AColor,
                          const QRectF &AClip)
{
  // A size below half a pixel would round to 0, so nothing is drawn.
  if (AEm < 0.5 || ALine.Text.isEmpty())
    return;
  FWriter.SelectFont(QStringLiteral("Arial"), Px(AEm));
  FWriter.SetTextColor(AColor);
  // Whole-pixel advances that add up to the rounded running position, so no drift builds up.
  std::vector<int32_t> advances;
  advances.reserve(ALine.Advances.size());
  double sum = 0;
  int32_t placed = 0;
  // For example, advances of 2.4, 2.4 and 2.4 give running sums 2.4, 4.8 and 7.2, which round to
  // 2, 5 and 7. The written advances are then 2, 3 and 2, which total 7.
  for (double a : ALine.Advances) {
    sum += a;
    const int32_t next = Px(sum);
    advances.push_back(next - placed);
    placed = next;
  }
  FWriter.TextOut(QPoint(Px(AOrigin.x()), Px(AOrigin.y())), ALine.Text, advances, ToEmf(AClip));
}
