/*
 * Provides the SysUtils unit for scripts. Source is script text declaring constants, routines
 * written in the script language, and external routines; AddSysUtilsNatives registers the host
 * functions those externals name, under lowercased keys. Natives read C.Args and write C.Result,
 * or for var parameters the value behind Args[i].P, and report bad input through C.Ex.Fail. ValInt
 * and ValFloat parse as Val does, with its error codes, and StrToBool and the TryStrTo functions
 * reuse them. Dates are days counted from 1899-12-30, with the time of day as the fraction.
 */
#include "engine/PasSysUtils.h"

#include "engine/PasExec.h"
#include "engine/PasFloatText.h"
#include "engine/PasNodesImpl.h"
#include "engine/PasRuntime.h"

#include <QDate>

#include <cmath>

namespace {

// The Random routines keep RandSeed within 32 bits through the "and" mask. Random(Range)
// multiplies the seed by Range and keeps the high 32 bits, e.g. seed 2147483648 with Range 10
// gives 5. Externals without a quoted name match natives registered under their own names, as
// UpCase does.
const char *const Source = R"(
const
  MaxInt = High(Integer);
  sLineBreak = #10; // as TStringList.Text ends its lines
  varEmpty = $0000; varNull = $0001; varInteger = $0003; varDouble = $0005; varBoolean = $000B;
  varUnknown = $000D; varInt64 = $0014; varString = $0100; varUString = $0102; varArray = $2000;

type TFloatFormat = (ffGeneral, ffExponent, ffFixed, ffNumber, ffCurrency);

var RandSeed: Integer;

function Random: Float; overload;
begin
  RandSeed := (RandSeed * 134775813 + 1) and $FFFFFFFF;
  Result := RandSeed / 4294967296.0;
end;
function Random(Range: Integer): Integer; overload;
begin
  RandSeed := (RandSeed * 134775813 + 1) and $FFFFFFFF;
  if Range <= 0 then
    Result := 0
  else if Range <= $7FFFFFFF then
    Result := (RandSeed * Range) shr 32
  else
    Result := Trunc(RandSeed / 4294967296.0 * Range);
end;
function RandomInt(Range: Integer): Integer; begin Result := Random(Range); end;
procedure Randomize; begin RandSeed := Round(Frac(Now) * 8640000000.0) and $FFFFFFFF; end;

function UpCase(C: Char): Char; external;
procedure Val(const S: String; var V: Integer; var Code: Integer); overload; external 'ValInt';
procedure Val(const S: String; var V: Float; var Code: Integer); overload; external 'ValFloat';
procedure Str(X: Integer; var S: String); overload; external 'StrInt';
procedure Str(X: Float; var S: String); overload; external 'StrFloat';
function BoolToStr(Value: Boolean; UseBoolStrs: Boolean): String; overload; external 'BoolToStrUse';
function StrToBool(const S: String): Boolean; external;
function TryStrToInt(const S: String; var Value: Integer): Boolean; external;
function TryStrToFloat(const S: String; var Value: Float): Boolean; external;
function FloatToStrF(Value: Float; Format: TFloatFormat; Precision, Digits: Integer): String; external;
function FormatFloat(const Format: String; Value: Float): String; external;
function StrToCurr(const S: String): Currency; external;
function StrToCurrDef(const S: String; Default: Currency): Currency; external;
function CurrToStrF(Value: Currency; Format: TFloatFormat; Digits: Integer): String;
begin
  Result := FloatToStrF(Value, Format, 19, Digits);
end;
function PosEx(const SubStr, S: String; Offset: Integer = 1): Integer; external 'Pos';
function LastDelimiter(const Delimiters, S: String): Integer; external;
function ReverseString(const S: String): String; external;
function DupeString(const S: String; Count: Integer): String; external;
function SameStr(const A, B: String): Boolean; external;
function AnsiPos(const SubStr, S: String): Integer; begin Result := Pos(SubStr, S); end;
function AnsiQuotedStr(const S: String; Quote: Char): String;
begin
  Result := Quote + StringReplace(S, Quote, Quote + Quote, [rfReplaceAll]) + Quote;
end;
function LeftStr(const AText: String; ACount: Integer): String; begin Result := Copy(AText, 1, ACount); end;
function RightStr(const AText: String; ACount: Integer): String;
begin
  if ACount <= 0 then Result := ''
  else if ACount >= Length(AText) then Result := AText
  else Result := Copy(AText, Length(AText) - ACount + 1, ACount);
end;
function MidStr(const AText: String; AStart, ACount: Integer): String; begin Result := Copy(AText, AStart, ACount); end;
function StartsStr(const ASubText, AText: String): Boolean; begin Result := Copy(AText, 1, Length(ASubText)) = ASubText; end;
function StartsText(const ASubText, AText: String): Boolean; begin Result := SameText(Copy(AText, 1, Length(ASubText)), ASubText); end;
function EndsStr(const ASubText, AText: String): Boolean;
begin
  Result := (Length(ASubText) <= Length(AText)) and (RightStr(AText, Length(ASubText)) = ASubText);
end;
function EndsText(const ASubText, AText: String): Boolean;
begin
  Result := (Length(ASubText) <= Length(AText)) and SameText(RightStr(AText, Length(ASubText)), ASubText);
end;
function ContainsStr(const AText, ASubText: String): Boolean; begin Result := Pos(ASubText, AText) > 0; end;
function ContainsText(const AText, ASubText: String): Boolean; begin Result := Pos(UpperCase(ASubText), UpperCase(AText)) > 0; end;
function IfThen(AValue: Boolean; const ATrue: String; const AFalse: String = ''): String; overload;
begin if AValue then Result := ATrue else Result := AFalse; end;
function IfThen(AValue: Boolean; ATrue: Integer; AFalse: Integer = 0): Integer; overload;
begin if AValue then Result := ATrue else Result := AFalse; end;
function IfThen(AValue: Boolean; ATrue: Float; AFalse: Float = 0): Float; overload;
begin if AValue then Result := ATrue else Result := AFalse; end;
function ReplaceStr(const AText, AFromText, AToText: String): String; begin Result := StringReplace(AText, AFromText, AToText, [rfReplaceAll]); end;
function ReplaceText(const AText, AFromText, AToText: String): String;
begin
  Result := StringReplace(AText, AFromText, AToText, [rfReplaceAll, rfIgnoreCase]);
end;
function ExtractFileName(const FileName: String): String; external;
function ExtractFileExt(const FileName: String): String; external;
function ExtractFilePath(const FileName: String): String; external;
function ChangeFileExt(const FileName, Extension: String): String; external;
function IntPower(Base: Float; Exponent: Integer): Float; external;
function Hypot(X, Y: Float): Float; external;
function Time: TDateTime; external;
function DateToStr(D: TDateTime): String; external;
function TimeToStr(T: TDateTime): String; external;
function DateTimeToStr(DT: TDateTime): String; external;
function EncodeDate(Year, Month, Day: Integer): TDateTime; external;
procedure DecodeDate(D: TDateTime; var Year, Month, Day: Integer); external;
function DayOfWeek(D: TDateTime): Integer; external;
function IsLeapYear(Year: Integer): Boolean; external;
function VarType(const V: Variant): Integer; external;
procedure ReadLn; overload; external 'ReadLnSkip';
procedure ReadLn(var S: String); overload; external 'ReadLnStr';
)";

// The formats shared by DateToStr, TimeToStr and DateTimeToStr.
const QLatin1StringView ShortDateFormat("d-m-yy"), LongTimeFormat("hh:nn:ss");

[[noreturn]] void ConvertError(TNativeCall &C, const QString &AText)
{
  C.Ex.Fail(C.Pos, AText, QStringLiteral("EConvertError"));
}

bool IsDigit(QChar C, bool AHex)
{
  return (C >= u'0' && C <= u'9') || (AHex && ((C >= u'a' && C <= u'f') || (C >= u'A' && C <= u'F')));
}

// The last folder separator of a file name; both "/" and "\" separate, ":" ends a drive.
qsizetype LastSeparator(const QString &AName)
{
  // Scans from the end and gives -1 when there is no separator, so a caller's +1 lands on index 0.
  for (qsizetype i = AName.size() - 1; i >= 0; --i)
    if (AName[i] == u'/' || AName[i] == u'\\' || AName[i] == u':')
      return i;
  return -1;
}

qsizetype ExtensionDot(const QString &AName)
{
  // a name that starts with its only dot (".profile") has no extension
  const qsizetype dot = AName.lastIndexOf(u'.');
  // The dot must come after the character that follows the last separator. So ".profile" and
  // "dir/.bashrc" have no extension, and a dot only in a folder name, as in "a.b/c", does not
  // count.
  return dot > LastSeparator(AName) + 1 ? dot : -1;
}

QDate DateOf(TNativeCall &C, double ADateTime)
{
  // The test also rejects NaN, since every comparison with it is false.
  if (!(std::fabs(ADateTime) < 3.0e6))
    ConvertError(C, QStringLiteral("Invalid date"));
  // Day 0 is 1899-12-30, and floor puts negative fractions on the earlier day, e.g. -0.5 is
  // 1899-12-29.
  return QDate(1899, 12, 30).addDays(int64_t(std::floor(ADateTime)));
}

QString DateTimeText(double ADateTime)
{
  QString s = PasFormatDateTime(ShortDateFormat, ADateTime);
  // The time is added only when the value has a fraction, so a whole day prints as a date alone.
  if (ADateTime != std::floor(ADateTime))
    s += u' ' + PasFormatDateTime(LongTimeFormat, ADateTime);
  return s;
}

int VariantType(const TValue &AV)
{
  // The codes match the var constants in Source: Int as varInt64, Float as varDouble, Bool as
  // varBoolean, Str as varUString, and other kinds as varUnknown. An array value has the varArray
  // bit set.
  switch (AV.K) {
  case TVK::Empty: return 0x0000;
  case TVK::Int: return 0x0014;
  case TVK::Float: return 0x0005;
  case TVK::Bool: return 0x000B;
  case TVK::Str: return 0x0102;
  case TVK::Arr: return 0x200C;
  default: return 0x000D;
  }
}

} // namespace

int64_t ValInt(const QString &AText, int &ACode)
{
  const int n = int(AText.size());
  int i = 0;
  // Only spaces are skipped, and only before the sign; a "$" after the sign selects hexadecimal
  // digits.
  while (i < n && AText[i] == u' ')
    ++i;
  bool neg = false;
  if (i < n && (AText[i] == u'+' || AText[i] == u'-'))
    neg = AText[i++] == u'-';
  const bool hex = i < n && AText[i] == u'$';
  i += hex;
  const int from = i;
  uint64_t v = 0;
  bool overflow = false;
  for (; i < n && IsDigit(AText[i], hex); ++i) {
    // Reads one digit in base 16, which also gives decimal digits their value.
    const uint64_t d = uint64_t(QString(AText[i]).toInt(nullptr, 16));
    const uint64_t base = hex ? 16 : 10;
    // The test comes before the multiply, so v never wraps. Decimal input also stops above the
    // signed limit, which is one higher for a negative number, so "-9223372036854775808" fits.
    overflow = overflow || v > (UINT64_MAX - d) / base;
    v = v * base + d;
    if (overflow || (!hex && v > uint64_t(INT64_MAX) + neg))
      break;
  }
  // Leftover text, including a digit that overflowed, or no digits at all, sets ACode to the
  // 1-based position of the failing character and returns 0. "12x" gives 3; "" gives 1 and "$"
  // gives 2.
  if (i < n || i == from) {
    ACode = i + 1;
    return 0;
  }
  ACode = 0;
  return neg ? int64_t(0 - v) : int64_t(v);
}

double ValFloat(const QString &AText, int &ACode)
{
  const int n = int(AText.size());
  int i = 0;
  while (i < n && AText[i] == u' ')
    ++i;
  const int start = i;
  if (i < n && (AText[i] == u'+' || AText[i] == u'-'))
    ++i;
  // digits counts whole and fraction digits together, so ".5" and "5." are accepted but "." is
  // not.
  int digits = 0;
  for (; i < n && IsDigit(AText[i], false); ++i)
    ++digits;
  if (i < n && AText[i] == u'.')
    for (++i; i < n && IsDigit(AText[i], false); ++i)
      ++digits;
  // An exponent is read only after at least one digit and must have digits of its own; "1e" and
  // "1e+" fail at the position just past their end.
  if (digits > 0 && i < n && (AText[i] == u'e' || AText[i] == u'E')) {
    ++i;
    if (i < n && (AText[i] == u'+' || AText[i] == u'-'))
      ++i;
    const int expFrom = i;
    while (i < n && IsDigit(AText[i], false))
      ++i;
    if (i == expFrom) {
      ACode = i + 1;
      return 0;
    }
  }
  if (i < n || digits == 0) {
    ACode = i + 1;
    return 0;
  }
  ACode = 0;
  return AText.mid(start, i - start).toDouble();
}

QString SysUtilsSource()
{
  return QString::fromUtf8(Source);
}

void AddSysUtilsNatives(QHash<QString, TNativeFn> &ANatives)
{
  auto add = [&](const char *AName, TNativeFn AFn) {
    // Keys are stored lowercased, e.g. "ValInt" as "valint".
    ANatives.insert(QString::fromLatin1(AName).toLower(), std::move(AFn));
  };
  add("UpCase", [](TNativeCall &C) {
    const QString &s = C.Args[0].S;
    // Only ASCII a to z are raised, by the code distance 32 between the cases. Other characters
    // pass unchanged, and an empty string gives a null character.
    const QChar c = s.isEmpty() ? QChar() : s[0];
    C.Result.S = c >= u'a' && c <= u'z' ? QString(QChar(c.unicode() - 32)) : QString(c);
  });
  add("ValInt", [](TNativeCall &C) {
    int code = 0;
    // V and Code are var parameters, written through the pointers in Args; on failure V gets 0.
    C.Args[1].P->I = ValInt(C.Args[0].S, code);
    C.Args[2].P->I = code;
  });
  add("ValFloat", [](TNativeCall &C) {
    int code = 0;
    C.Args[1].P->F = ValFloat(C.Args[0].S, code);
    C.Args[2].P->I = code;
  });
  add("StrInt", [](TNativeCall &C) { C.Args[1].P->S = QString::number(C.Args[0].I); });
  add("StrFloat", [](TNativeCall &C) {
    // StrFloatWidth is passed only for finite values; infinity and NaN get width 0.
    C.Args[1].P->S = StrFloatText(C.Args[0].F, std::isfinite(C.Args[0].F) ? StrFloatWidth : 0);
  });
  add("BoolToStrUse", [](TNativeCall &C) {
    const bool b = C.Args[0].I != 0;
    // With UseBoolStrs the result is the words True and False, otherwise "-1" and "0".
    C.Result.S = C.Args[1].I ? (b ? QStringLiteral("True") : QStringLiteral("False"))
                             : (b ? QStringLiteral("-1") : QStringLiteral("0"));
  });
  add("StrToBool", [](TNativeCall &C) {
    const QString s = C.Args[0].S.trimmed();
    if (s.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0) {
      C.Result.I = 1;
      return;
    }
    if (s.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
      return;
    // Any other text must be a number by ValFloat's rules, and any value but 0 is true: " 2.5" is
    // true, "0.0" is false, "yes" raises EConvertError.
    int code = 0;
    const double v = ValFloat(s, code);
    if (code != 0)
      ConvertError(C, QStringLiteral("'%1' is not a valid boolean value").arg(C.Args[0].S));
    C.Result.I = v != 0;
  });
  add("TryStrToInt", [](TNativeCall &C) {
    int code = 0;
    // V receives the parsed value even on failure, where it is 0.
    const int64_t v = ValInt(C.Args[0].S.trimmed(), code);
    C.Result.I = code == 0;
    C.Args[1].P->I = v;
  });
  add("TryStrToFloat", [](TNativeCall &C) {
    QString s = C.Args[0].S.trimmed();
    // The locale's decimal point becomes "." before parsing, so with a comma locale both "1,5" and
    // "1.5" read as 1.5.
    const QChar dp = QLocale().decimalPoint().at(0);
    if (dp != u'.')
      s.replace(dp, u'.');
    int code = 0;
    const double v = ValFloat(s, code);
    C.Result.I = code == 0;
    C.Args[1].P->F = v;
  });
  add("FloatToStrF", [](TNativeCall &C) {
    // Format is clamped to the five TFloatFormat members, and Precision and Digits to 0..100.
    C.Result.S = FloatToStrF(C.Args[0].F, TFloatFormat(std::clamp<int64_t>(C.Args[1].I, 0, 4)),
                             int(std::clamp<int64_t>(C.Args[2].I, 0, 100)),
                             int(std::clamp<int64_t>(C.Args[3].I, 0, 100)));
  });
  add("FormatFloat", [](TNativeCall &C) { C.Result.S = FormatFloat(C.Args[0].S, C.Args[1].F); });
  add("LastDelimiter", [](TNativeCall &C) {
    const QString &s = C.Args[1].S;
    // Gives the 1-based position of the last character of S that appears in Delimiters: for "\"
    // and "a\b\c" it is 4. When there is none, Result is not set here.
    for (qsizetype i = s.size() - 1; i >= 0; --i)
      if (C.Args[0].S.contains(s[i])) {
        C.Result.I = i + 1;
        return;
      }
  });
  add("ReverseString", [](TNativeCall &C) {
    QString s = C.Args[0].S;
    std::reverse(s.begin(), s.end());
    C.Result.S = s;
  });
  add("DupeString", [](TNativeCall &C) {
    const int64_t n = C.Args[1].I;
    // A count of 0 or less, or an empty string, leaves Result unset.
    if (n <= 0 || C.Args[0].S.isEmpty())
      return;
    // divided, not multiplied: a huge count must not overflow past the test
    if (n > PasNodesImpl::MaxStringLength / C.Args[0].S.size())
      C.Ex.Fail(C.Pos, QStringLiteral("Invalid count %1").arg(n), QStringLiteral("ERangeError"));
    // Memory is requested in bytes, two per QChar.
    C.Ex.NeedMemory(n * C.Args[0].S.size() * int64_t(sizeof(QChar)), C.Pos);
    C.Result.S = C.Args[0].S.repeated(qsizetype(n));
  });
  add("SameStr", [](TNativeCall &C) { C.Result.I = C.Args[0].S == C.Args[1].S; });
  // For "C:\dir\a.txt" the name is "a.txt" and the path is "C:\dir\", separator included. Without
  // a separator the name is the whole text and the path is empty.
  add("ExtractFileName",
      [](TNativeCall &C) { C.Result.S = C.Args[0].S.mid(LastSeparator(C.Args[0].S) + 1); });
  add("ExtractFilePath",
      [](TNativeCall &C) { C.Result.S = C.Args[0].S.left(LastSeparator(C.Args[0].S) + 1); });
  add("ExtractFileExt", [](TNativeCall &C) {
    const qsizetype dot = ExtensionDot(C.Args[0].S);
    C.Result.S = dot < 0 ? QString() : C.Args[0].S.mid(dot);
  });
  add("ChangeFileExt", [](TNativeCall &C) {
    const qsizetype dot = ExtensionDot(C.Args[0].S);
    // Without an extension the new one is appended: "a" with ".txt" gives "a.txt".
    C.Result.S = (dot < 0 ? C.Args[0].S : C.Args[0].S.left(dot)) + C.Args[1].S;
  });
  add("IntPower", [](TNativeCall &C) {
    double base = C.Args[0].F, r = 1;
    int64_t e = C.Args[1].I;
    const bool inv = e < 0;
    // The magnitude is taken in unsigned arithmetic, which also holds the lowest Int64. Then one
    // squaring per bit: for 2 and 5 (binary 101), r becomes 2, then 2 * 16 = 32.
    uint64_t k = inv ? uint64_t(0) - uint64_t(e) : uint64_t(e);
    for (; k; k >>= 1, base *= base)
      if (k & 1)
        r *= base;
    C.Result.F = inv ? 1 / r : r;
  });
  add("Hypot", [](TNativeCall &C) { C.Result.F = std::hypot(C.Args[0].F, C.Args[1].F); });
  add("Time", [](TNativeCall &C) {
    const double now = DateTimeNow();
    // The fraction of the current date-time is the time of day.
    C.Result.F = now - std::floor(now);
  });
  add("DateToStr", [](TNativeCall &C) { C.Result.S = PasFormatDateTime(ShortDateFormat, C.Args[0].F); });
  add("TimeToStr", [](TNativeCall &C) { C.Result.S = PasFormatDateTime(LongTimeFormat, C.Args[0].F); });
  add("DateTimeToStr", [](TNativeCall &C) { C.Result.S = DateTimeText(C.Args[0].F); });
  add("EncodeDate", [](TNativeCall &C) {
    const int64_t y = C.Args[0].I, m = C.Args[1].I, d = C.Args[2].I;
    // The range test keeps large numbers from being narrowed to int. A day the month lacks, such
    // as 31 April, gives an invalid QDate and the same error.
    const QDate date = y >= 1 && y <= 9999 && m >= 1 && m <= 12 && d >= 1 && d <= 31
                           ? QDate(int(y), int(m), int(d))
                           : QDate();
    if (!date.isValid())
      ConvertError(C, QStringLiteral("Invalid argument to date encode"));
    // Counts days from 1899-12-30: EncodeDate(1900, 1, 1) is 2.
    C.Result.F = double(QDate(1899, 12, 30).daysTo(date));
  });
  add("DecodeDate", [](TNativeCall &C) {
    const QDate d = DateOf(C, C.Args[0].F);
    C.Args[1].P->I = d.year();
    C.Args[2].P->I = d.month();
    C.Args[3].P->I = d.day();
  });
  // QDate counts Monday 1 to Sunday 7; the shift gives Sunday 1 through Saturday 7.
  add("DayOfWeek", [](TNativeCall &C) { C.Result.I = DateOf(C, C.Args[0].F).dayOfWeek() % 7 + 1; });
  add("IsLeapYear", [](TNativeCall &C) {
    const int64_t y = C.Args[0].I;
    // Gregorian rule: 1900 is not a leap year, 2000 is.
    C.Result.I = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  });
  add("VarType", [](TNativeCall &C) { C.Result.I = VariantType(C.Args[0]); });
  add("ReadLnSkip", [](TNativeCall &C) {
    QString line;
    // Reads one line and drops it; without a ReadLine handler nothing happens.
    if (C.Ex.Control.ReadLine)
      C.Ex.Control.ReadLine(line);
  });
  add("ReadLnStr", [](TNativeCall &C) {
    QString line;
    // A missing handler, or a read that returns false, gives an empty string.
    if (!C.Ex.Control.ReadLine || !C.Ex.Control.ReadLine(line))
      line.clear();
    C.Args[0].P->S = line;
  });
}
