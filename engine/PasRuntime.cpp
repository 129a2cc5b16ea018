/*
 * Builds the System unit: Pascal source that declares built-in routines as external, together with
 * TObject and the exception classes, paired with a table of C++ handlers keyed by lower-cased
 * routine name. SystemUnit parses that text, extended by SysUtilsSource, once, and its Natives
 * callback maps each external routine to its handler. Each handler reads its arguments from
 * TNativeCall::Args through the slot that fits the declared type (I, F, S or R) and writes Result
 * the same way. Errors are raised as script exceptions through Ex.Fail with a class name from the
 * hierarchy declared here. Format and FormatDateTime run through PasFormat and PasFormatDateTime,
 * which the header also offers to other code.
 */
#include "engine/PasRuntime.h"

#include "engine/PasFloatText.h"
#include "engine/PasNodesImpl.h"
#include "engine/PasSysUtils.h"
#include "engine/PasTextSearch.h"

#include <QDateTime>
#include <QLocale>

#include <cmath>
#include <limits>

namespace {

// Copy's default Count of 2147483647 means "to the end", because the handler cuts the count to
// what remains. The two StringReplace overloads name their handlers in their external clauses.
// TReplaceFlag's order fixes the ordinals 0 and 1 that StringReplaceFlags tests.
const char *const SystemSource = R"(
type TReplaceFlag = (rfReplaceAll, rfIgnoreCase);

procedure Print(const Value: Variant = ''); external;
procedure PrintLn(const Value: Variant = ''); external;
procedure OutputDebugString(const Msg: String); external;
function IntToStr(Value: Integer): String; external;
function UIntToStr(Value: UInt64): String; external;
function StrToInt(const S: String): Integer; external;
function StrToIntDef(const S: String; Default: Integer): Integer; external;
function FloatToStr(Value: Float): String; external;
function CurrToStr(Value: Currency): String; external;
function StrToFloat(const S: String): Float; external;
function StrToFloatDef(const S: String; Default: Float): Float; external;
function IntToHex(Value: Integer; Digits: Integer = 1): String; external;
function BoolToStr(Value: Boolean): String; overload; external;
function Format(const Fmt: String; const Args: array of const): String; external;
function Copy(const S: String; Index: Integer; Count: Integer = 2147483647): String; external;
function Pos(const SubStr, S: String; Offset: Integer = 1): Integer; external;
function UpperCase(const S: String): String; external;
function LowerCase(const S: String): String; external;
function AnsiUpperCase(const S: String): String; external;
function AnsiLowerCase(const S: String): String; external;
function Trim(const S: String): String; external;
function TrimLeft(const S: String): String; external;
function TrimRight(const S: String): String; external;
function StringOfChar(const C: String; Count: Integer): String; external;
function StringReplace(const S, OldPattern, NewPattern: String): String; overload; external 'StringReplaceAll';
function StringReplace(const S, OldPattern, NewPattern: String; const Flags: array of TReplaceFlag): String; overload; external 'StringReplaceFlags';
function SameText(const A, B: String): Boolean; external;
function CompareText(const A, B: String): Integer; external;
function CompareStr(const A, B: String): Integer; external;
function AnsiSameText(const A, B: String): Boolean; external;
function AnsiCompareText(const A, B: String): Integer; external;
function QuotedStr(const S: String): String; external;
function Sqrt(X: Float): Float; external;
function Round(X: Float): Integer; external;
function Trunc(X: Float): Integer; external;
function Floor(X: Float): Integer; external;
function Ceil(X: Float): Integer; external;
function Frac(X: Float): Float; external;
function Int(X: Float): Float; external;
function Power(Base, Exponent: Float): Float; external;
function Exp(X: Float): Float; external;
function Ln(X: Float): Float; external;
function Log10(X: Float): Float; external;
function Log2(X: Float): Float; external;
function Sin(X: Float): Float; external;
function Cos(X: Float): Float; external;
function Tan(X: Float): Float; external;
function ArcSin(X: Float): Float; external;
function ArcCos(X: Float): Float; external;
function ArcTan(X: Float): Float; external;
function ArcTan2(Y, X: Float): Float; external;
function Pi: Float; external;
function Sign(X: Float): Integer; external;
function Odd(X: Integer): Boolean; external;
function Now: TDateTime; external;
function Date: TDateTime; external;
function FormatDateTime(const Fmt: String; DateTime: TDateTime): String; external;
function VarToStr(const V: Variant): String; external;
procedure Abort; external;

type
  TObject = class
    constructor Create;
    destructor Destroy; virtual;
    procedure AfterConstruction; virtual;
    procedure BeforeDestruction; virtual;
    class function ClassNameIs(const Name: String): Boolean;
  end;
  Exception = class(TObject)
    FMessage: String;
    constructor Create(const Msg: String);
    constructor CreateFmt(const Fmt: String; const Args: array of const);
    property Message: String read FMessage write FMessage;
  end;
  EAssertionFailed = class(Exception) end;
  EConvertError = class(Exception) end;
  EExternal = class(Exception) end;
  EIntError = class(EExternal) end;
  ERangeError = class(EIntError) end;
  EDivByZero = class(EIntError) end;
  EIntOverflow = class(EIntError) end;
  EMathError = class(EExternal) end;
  EInvalidOp = class(EMathError) end;
  EZeroDivide = class(EMathError) end;
  EOverflow = class(EMathError) end;
  EUnderflow = class(EMathError) end;
  EStackOverflow = class(EExternal) end;
  EHostError = class(Exception) end;
  EAbstractError = class(Exception) end;
  EInvalidCast = class(Exception) end;
  EAbort = class(Exception) end;
  EArgumentException = class(Exception) end;
  EArgumentOutOfRangeException = class(EArgumentException) end;
  EArgumentNilException = class(EArgumentException) end;
  EInvalidOperation = class(Exception) end;
  ENotImplemented = class(Exception) end;
  ENotSupportedException = class(Exception) end;
  IInterface = interface end;
  IUnknown = IInterface;
  TInterfacedObject = class(TObject, IInterface) end;

constructor TObject.Create; begin end;
destructor TObject.Destroy; begin end;
procedure TObject.AfterConstruction; begin end;
procedure TObject.BeforeDestruction; begin end;
class function TObject.ClassNameIs(const Name: String): Boolean; begin Result := SameText(ClassName, Name); end;
constructor Exception.Create(const Msg: String); begin FMessage := Msg; end;
constructor Exception.CreateFmt(const Fmt: String; const Args: array of const); begin FMessage := Format(Fmt, Args); end;
)";

// First character of the current default locale's decimal separator. Localize uses it when writing
// numbers and ParseFloat uses it when reading them, so text written under a comma locale reads
// back.
QChar DecimalPoint()
{
  return QLocale().decimalPoint().at(0);
}

// Qt always formats with '.', so every '.' is swapped for the locale's separator. GroupThousands
// passes only the fraction here, because a group separator can itself be a '.'.
QString Localize(QString AText)
{
  const QChar dp = DecimalPoint();
  if (dp != u'.')
    AText.replace(u'.', dp);
  return AText;
}

// UpperCase, LowerCase, CompareText and SameText change the case of 'a'..'z' only, as Delphi's;
// the Ansi routines change the case of every letter.
QString AsciiCase(QString AText, bool AUpper)
{
  // The range is from..from+25. For upper case, 'q' (0x71) minus 32 gives 'Q' (0x51). Letters
  // outside ASCII such as 'é' are left unchanged.
  const char16_t from = AUpper ? u'a' : u'A';
  for (QChar &c : AText)
    if (c.unicode() >= from && c.unicode() <= from + 25)
      c = QChar(char16_t(AUpper ? c.unicode() - 32 : c.unicode() + 32));
  return AText;
}

// The difference of the first unequal characters, upper-cased, or of the lengths.
int64_t AsciiCompareText(const QString &A, const QString &B)
{
  // Example: "abc" against "ABD" folds to 'C' minus 'D', which is -1. "ab" against "abc" matches
  // through the shorter length and returns 2 - 3 = -1. An int64_t holds any difference of two
  // UTF-16 units.
  const qsizetype n = std::min(A.size(), B.size());
  for (qsizetype i = 0; i < n; ++i) {
    char16_t a = A[i].unicode(), b = B[i].unicode();
    a = a >= u'a' && a <= u'z' ? char16_t(a - 32) : a;
    b = b >= u'a' && b <= u'z' ? char16_t(b - 32) : b;
    if (a != b)
      return int64_t(a) - int64_t(b);
  }
  return int64_t(A.size()) - int64_t(B.size());
}

// Never returns: Fail throws an EConvertError at the call's position.
[[noreturn]] void ConvertError(TNativeCall &C, const QString &AText)
{
  C.Ex.Fail(C.Pos, AText, QStringLiteral("EConvertError"));
}

// Blanks around the digits are refused, as the number must be the whole text.
int64_t TextToInt(const QString &AText, bool &AOk)
{
  AOk = false;
  // QString's number conversions accept whitespace around the digits, so the edges are checked
  // here first. An empty string also fails.
  if (AText.isEmpty() || AText.front().isSpace() || AText.back().isSpace())
    return 0;
  // A leading '$' means hex: "$FF" gives 255, while "$" alone or "$ 1" fails. The hex value is
  // read unsigned and cast, so "$FFFFFFFFFFFFFFFF" gives -1.
  if (!AText.startsWith(u'$'))
    return AText.toLongLong(&AOk);
  const QString hex = AText.mid(1);
  return hex.isEmpty() || hex.front().isSpace() ? 0 : int64_t(hex.toULongLong(&AOk, 16));
}

double ParseFloat(const QString &AText, bool &AOk)
{
  QString t = AText.trimmed();
  const QChar dp = DecimalPoint();
  if (dp != u'.')
    t.replace(dp, u'.');
  return t.toDouble(&AOk);
}

[[noreturn]] void InvalidOp(TNativeCall &C)
{
  C.Ex.Fail(C.Pos, QStringLiteral("Invalid floating point operation"), QStringLiteral("EInvalidOp"));
}

int64_t CheckedInt(TNativeCall &C, double AValue)
{
  // The negated test also catches NaN and infinity. The bound 9.2e18 lies just under 2^63 (about
  // 9.223e18), so the cast to int64_t cannot overflow.
  if (!(std::fabs(AValue) < 9.2e18))
    InvalidOp(C);
  return int64_t(AValue);
}

double Domain(TNativeCall &C, double AValue)
{
  // NaN results, such as asin(2) or pow(-8, 0.5), become EInvalidOp. Infinities pass through
  // unchanged.
  if (std::isnan(AValue))
    InvalidOp(C);
  return AValue;
}

// The logarithms: of zero a division by zero, of a negative number an invalid operation.
double LogArg(TNativeCall &C)
{
  const double x = C.Args[0].F;
  // Zero is tested first so that it raises EZeroDivide. Negatives and NaN then fail the !(x > 0)
  // test.
  if (x == 0)
    C.Ex.Fail(C.Pos, QStringLiteral("Floating point division by zero"), QStringLiteral("EZeroDivide"));
  if (!(x > 0))
    InvalidOp(C);
  return x;
}

QString ExpText(double AValue, int ADigits)
{
  // d.dddE+ddd with ADigits significant digits and at least three exponent digits
  QString s = QString::number(AValue, 'e', std::max(0, ADigits - 1));
  // Trace: 12345 with 3 digits gives "1.23e+04". That splits into mant "1.23", sign '+' and exp
  // "04", which is padded to "004", so the result is "1.23E+004".
  const int e = s.indexOf(u'e');
  QString mant = s.left(e);
  QString exp = s.mid(e + 1);
  const QChar sign = exp[0];
  exp.remove(0, 1);
  while (exp.size() < 3)
    exp.prepend(u'0');
  return Localize(mant) + u'E' + sign + exp;
}

QString GroupThousands(const QString &AFixed)
{
  QString intPart = AFixed, rest;
  const int dot = AFixed.indexOf(u'.');
  if (dot >= 0) {
    intPart = AFixed.left(dot);
    rest = AFixed.mid(dot);
  }
  // The sign is removed before grouping so that "-123456" does not become "-,123,456".
  const bool neg = intPart.startsWith(u'-');
  if (neg)
    intPart.remove(0, 1);
  const QString sep = QLocale().groupSeparator();
  // Separators are inserted from the right, so earlier positions stay valid, and i > 0 prevents a
  // leading separator. "1234567" gets a separator at index 4 and then at index 1, giving
  // "1,234,567".
  for (int i = int(intPart.size()) - 3; i > 0; i -= 3)
    intPart.insert(i, sep);
  return (neg ? QStringLiteral("-") : QString()) + intPart + Localize(rest);
}

} // namespace

// Copies literal characters and turns "%%" into '%'. Each other specifier has the form
// %[index:][-][width][.prec]type. next is a running cursor into AArgs, shared by '*' widths and by
// values. Returns false with AError set on a malformed specifier, a missing argument or an
// argument of the wrong kind.
bool PasFormat(const QString &AFormat, const std::vector<TValue> &AArgs, QString &AOut, QString &AError)
{
  AOut.clear();
  size_t next = 0;
  const int n = int(AFormat.size());
  for (int i = 0; i < n; ++i) {
    const QChar c = AFormat[i];
    if (c != u'%') {
      AOut += c;
      continue;
    }
    if (i + 1 < n && AFormat[i + 1] == u'%') {
      AOut += u'%';
      ++i;
      continue;
    }
    int j = i + 1;
    // Reads '*' (which takes the next argument, clamped to 0..1000) or a run of digits capped at
    // 1000, so a huge width cannot overflow or allocate without bound. Returns whether anything
    // was read; the index field passes AStar false.
    auto number = [&](int &AValue, bool AStar = true) {
      bool any = false;
      if (AStar && j < n && AFormat[j] == u'*') {
        if (next >= AArgs.size())
          return false;
        AValue = int(std::clamp<int64_t>(AArgs[next++].I, 0, 1000));
        ++j;
        return true;
      }
      AValue = 0;
      while (j < n && AFormat[j].isDigit()) {
        AValue = std::min(AValue * 10 + AFormat[j].digitValue(), 1000);
        ++j;
        any = true;
      }
      return any;
    };
    int idx = -1, width = 0, prec = -1;
    bool left = false;
    int tmp = 0;
    const int save = j;
    // Digits followed by ':' form an index ("%1:s"). Otherwise j is rewound so that the same
    // digits are read again as the width ("%10s" gives width 10).
    if (number(tmp, false) && j < n && AFormat[j] == u':') {
      idx = tmp;
      ++j;
    } else {
      j = save;
    }
    if (j < n && AFormat[j] == u'-') {
      left = true;
      ++j;
    }
    number(width);
    if (j < n && AFormat[j] == u'.') {
      ++j;
      number(prec);
    }
    if (j >= n) {
      AError = QStringLiteral("Invalid format string \"%1\"").arg(AFormat);
      return false;
    }
    const QChar type = AFormat[j].toLower();
    i = j;
    // An explicit index moves the cursor: "%1:s %s" with A, B, C prints B and then C.
    if (idx >= 0)
      next = size_t(idx);
    if (next >= AArgs.size()) {
      AError = QStringLiteral("Not enough arguments for format \"%1\"").arg(AFormat);
      return false;
    }
    const TValue &v = AArgs[next++];
    // Booleans count as integers, so %d of True prints 1. A Float given to %d, %u or %x is
    // refused, while %s takes any kind.
    const bool isInt = v.K == TVK::Int || v.K == TVK::Bool;
    const bool isNum = isInt || v.K == TVK::Float;
    QString text;
    auto asFloat = [&]() { return v.K == TVK::Float ? v.F : double(v.I); };
    const bool wantsInt = type == u'd' || type == u'u' || type == u'x';
    const bool wantsNum = wantsInt || QStringView(u"fnmeg").contains(type);
    if ((wantsInt && !isInt) || (wantsNum && !isNum)) {
      AError = QStringLiteral("Invalid argument for format \"%%%1\"").arg(type == u'u' ? u'd' : type);
      return false;
    }
    switch (type.unicode()) {
    case 'd':
    case 'u':
      // The magnitude is computed unsigned. For the minimum int64, -(v.I + 1) is 2^63 - 1, and
      // adding 1 gives 2^63 with no signed overflow. Precision pads the digits before the sign is
      // added: %.4d of -12 gives "-0012".
      text = QString::number(v.I < 0 ? -(v.I + 1) + uint64_t(1) : uint64_t(v.I));
      if (prec > 0)
        text = text.rightJustified(prec, u'0');
      if (v.I < 0)
        text.prepend(u'-');
      break;
    case 'x':
      // Negative values print in two's complement: -1 gives "FFFFFFFFFFFFFFFF".
      text = QString::number(uint64_t(v.I), 16).toUpper();
      if (prec > 0)
        text = text.rightJustified(prec, u'0');
      break;
    // Decimals stop at 18 and significant digits go from 2 to 17, as Delphi and Free Pascal
    // format; without a precision %e and %g give Delphi's 15 digits.
    case 'f':
    case 'n':
      // The default is 2 decimals: %f of 3.14159 gives "3.14". %n also groups thousands.
      text = QString::number(asFloat(), 'f', prec < 0 ? 2 : std::min(prec, 18));
      text = type == u'f' ? Localize(text) : GroupThousands(text);
      break;
    case 'm': text = FloatToStrF(asFloat(), TFloatFormat::Currency, 15, prec < 0 ? 2 : std::min(prec, 18)); break;
    case 'e': text = ExpText(asFloat(), prec < 0 ? 15 : std::clamp(prec, 2, 17)); break;
    case 'g': text = FloatToText(asFloat(), prec < 0 ? 15 : std::clamp(prec, 2, 17)); break;
    case 's':
      // Precision truncates: %.3s of "abcdef" gives "abc".
      text = VariantToStr(v);
      if (prec >= 0)
        text = text.left(prec);
      break;
    default: AError = QStringLiteral("Invalid format specifier \"%1\"").arg(AFormat[j]); return false;
    }
    // Width only pads, with spaces; '-' pads on the right. Text longer than the width is never
    // cut.
    if (text.size() < width)
      text = left ? text.leftJustified(width) : text.rightJustified(width);
    AOut += text;
  }
  return true;
}

double DateTimeNow()
{
  // Whole days since 1899-12-30 plus the elapsed fraction of the local day. Noon on 1900-01-01
  // gives 2.5.
  const QDateTime now = QDateTime::currentDateTime();
  const QDate base(1899, 12, 30);
  const double days = double(base.daysTo(now.date()));
  return days + double(now.time().msecsSinceStartOfDay()) / 86400000.0;
}

QString PasFormatDateTime(const QString &AFormat, double ADateTime)
{
  // Values of 3e6 days or more, about 8200 years, and NaN give an empty string.
  if (!(std::fabs(ADateTime) < 3.0e6))
    return QString();
  const QDate base(1899, 12, 30);
  // Floor keeps the time of day positive: -1.25 gives day -2 with fraction 0.75, so 1899-12-28 at
  // 18:00.
  double days = std::floor(ADateTime);
  const QDate date = base.addDays(int64_t(days));
  int64_t ms = int64_t(std::llround((ADateTime - days) * 86400000.0));
  // Rounding a fraction just below 1 can give 86400000 ms, one past the last millisecond of the
  // day, so the value is clamped.
  ms = std::clamp<int64_t>(ms, 0, 86399999);
  const QTime time = QTime::fromMSecsSinceStartOfDay(int(ms));
  QString out;
  const int n = int(AFormat.size());
  bool lastWasHour = false;
  for (int i = 0; i < n;) {
    const QChar c = AFormat[i];
    // Text in single or double quotes is copied without the quotes. An unclosed quote runs to the
    // end.
    if (c == u'\'' || c == u'"') {
      const int end = AFormat.indexOf(c, i + 1);
      out += AFormat.mid(i + 1, (end < 0 ? n : end) - i - 1);
      i = end < 0 ? n : end + 1;
      continue;
    }
    // A run counts repeats of the same letter regardless of case, so "yyyy" has a run of 4.
    int run = 1;
    while (i + run < n && AFormat[i + run].toLower() == c.toLower())
      ++run;
    const QChar l = c.toLower();
    auto pad = [](int v, int w) { return QString::number(v).rightJustified(w, u'0'); };
    if (l == u'y') {
      // Runs of 1 or 2 give a two-digit year; longer runs, including "yyy", give four digits.
      out += run <= 2 ? pad(date.year() % 100, 2) : pad(date.year(), 4);
    } else if (l == u'm') {
      // 'm' right after an hour, with only ':' or blanks between, means minutes, so "hh:mm" prints
      // minutes and "dd/mm" prints the month. Names come from the C locale, so they do not depend
      // on the system language.
      if (lastWasHour && run <= 2)
        out += run == 2 ? pad(time.minute(), 2) : QString::number(time.minute());
      else if (run >= 4)
        out += QLocale::c().monthName(date.month(), QLocale::LongFormat);
      else if (run == 3)
        out += QLocale::c().monthName(date.month(), QLocale::ShortFormat);
      else
        out += run == 2 ? pad(date.month(), 2) : QString::number(date.month());
    } else if (l == u'd') {
      if (run >= 4)
        out += QLocale::c().dayName(date.dayOfWeek(), QLocale::LongFormat);
      else if (run == 3)
        out += QLocale::c().dayName(date.dayOfWeek(), QLocale::ShortFormat);
      else
        out += run == 2 ? pad(date.day(), 2) : QString::number(date.day());
    } else if (l == u'h') {
      out += run >= 2 ? pad(time.hour(), 2) : QString::number(time.hour());
    } else if (l == u'n') {
      out += run >= 2 ? pad(time.minute(), 2) : QString::number(time.minute());
    } else if (l == u's') {
      out += run >= 2 ? pad(time.second(), 2) : QString::number(time.second());
    } else if (l == u'z') {
      out += run >= 3 ? pad(time.msec(), 3) : QString::number(time.msec());
    } else {
      // Any other character run, such as ':', '/' or '-', is copied unchanged.
      out += AFormat.mid(i, run);
    }
    // Separators and blanks keep the hour flag set, so "h : m" still reads minutes. Any other
    // character clears it.
    if (l == u'h')
      lastWasHour = true;
    else if (l != u':' && !l.isSpace())
      lastWasHour = false;
    i += run;
  }
  return out;
}

namespace {

// StringReplace on the first argument: linear, within the string bound and the memory budget,
// and stoppable while it works.
QString ReplaceString(TNativeCall &C, const QString &AOld, const QString &ANew, bool AAll,
                      Qt::CaseSensitivity ACase)
{
  // ReplaceText passes a length to the callback. The callback raises the too-long error past
  // MaxStringLength, charges two bytes per character to the memory budget, and checks for a stop
  // request.
  return ReplaceText(C.Args[0].S, AOld, ANew, AAll, ACase, [&C](qsizetype ALength) {
    if (ALength > PasNodesImpl::MaxStringLength)
      PasNodesImpl::StringTooLong(C.Ex, C.Pos);
    C.Ex.NeedMemory(int64_t(ALength) * int64_t(sizeof(QChar)), C.Pos);
    C.Ex.CheckStop(C.Pos);
  });
}

} // namespace

TUnitSource SystemUnit()
{
  // Built on the first call and shared afterwards. Keys are lower-cased, so lookup ignores case
  // like Pascal identifiers. AddSysUtilsNatives fills the same map.
  static const QHash<QString, TNativeFn> natives = [] {
    QHash<QString, TNativeFn> m;
    auto add = [&](const char *AName, TNativeFn AFn) {
      m.insert(QString::fromLatin1(AName).toLower(), std::move(AFn));
    };
    add("Print", [](TNativeCall &C) { C.Ex.Print(VariantToStr(C.Args[0])); });
    add("PrintLn", [](TNativeCall &C) { C.Ex.Print(VariantToStr(C.Args[0]) + u'\n'); });
    add("OutputDebugString", [](TNativeCall &C) {
      // The debug handler is optional; without one the message is dropped.
      if (C.Ex.Control.DebugMessage)
        C.Ex.Control.DebugMessage(C.Args[0].S);
    });
    add("VarToStr", [](TNativeCall &C) { C.Result.S = VariantToStr(C.Args[0]); });
    add("Abort", [](TNativeCall &C) {
      C.Ex.Fail(C.Pos, QStringLiteral("Operation aborted"), QStringLiteral("EAbort"));
    });
    add("IntToStr", [](TNativeCall &C) { C.Result.S = QString::number(C.Args[0].I); });
    add("UIntToStr", [](TNativeCall &C) { C.Result.S = QString::number(quint64(C.Args[0].I)); });
    add("StrToInt", [](TNativeCall &C) {
      bool ok = false;
      C.Result.I = TextToInt(C.Args[0].S, ok);
      if (!ok)
        ConvertError(C, QStringLiteral("'%1' is not a valid integer value").arg(C.Args[0].S));
    });
    // Any conversion failure returns the default and raises nothing.
    add("StrToIntDef", [](TNativeCall &C) {
      bool ok = false;
      const int64_t v = TextToInt(C.Args[0].S, ok);
      C.Result.I = ok ? v : C.Args[1].I;
    });
    add("FloatToStr", [](TNativeCall &C) { C.Result.S = FloatToText(C.Args[0].F); });
    add("CurrToStr", [](TNativeCall &C) { C.Result.S = FloatToText(C.Args[0].F); });
    add("StrToFloat", [](TNativeCall &C) {
      bool ok = false;
      C.Result.F = ParseFloat(C.Args[0].S, ok);
      if (!ok)
        ConvertError(C, QStringLiteral("'%1' is not a valid floating point value").arg(C.Args[0].S));
    });
    add("StrToCurr", [](TNativeCall &C) {
      bool ok = false;
      // The parsed value is rounded with CurrencyRound. A failed parse raises EConvertError just
      // as StrToFloat does.
      C.Result.F = CurrencyRound(ParseFloat(C.Args[0].S, ok));
      if (!ok)
        ConvertError(C, QStringLiteral("'%1' is not a valid floating point value").arg(C.Args[0].S));
    });
    add("StrToCurrDef", [](TNativeCall &C) {
      bool ok = false;
      const double v = ParseFloat(C.Args[0].S, ok);
      C.Result.F = ok ? CurrencyRound(v) : C.Args[1].F;
    });
    add("StrToFloatDef", [](TNativeCall &C) {
      bool ok = false;
      const double v = ParseFloat(C.Args[0].S, ok);
      C.Result.F = ok ? v : C.Args[1].F;
    });
    add("IntToHex", [](TNativeCall &C) {
      // Digits sets a minimum width, clamped to 0..64, and never truncates: IntToHex(255, 1) gives
      // "FF", and negative values show 16 digits.
      C.Result.S = QString::number(uint64_t(C.Args[0].I), 16)
                       .toUpper()
                       .rightJustified(int(std::clamp<int64_t>(C.Args[1].I, 0, 64)), u'0');
    });
    add("BoolToStr",
        [](TNativeCall &C) { C.Result.S = C.Args[0].I ? QStringLiteral("True") : QStringLiteral("False"); });
    add("Format", [](TNativeCall &C) {
      std::vector<TValue> args;
      // The array of const arrives as a TArrayObj in R, and its elements are copied into TValues.
      // A nil array gives no arguments, so any specifier fails with "Not enough arguments".
      if (auto *a = C.Args[1].R.As<TArrayObj>())
        for (size_t i = 0; i < a->Size(); ++i)
          a->Get(i, args.emplace_back());
      QString error;
      if (!PasFormat(C.Args[0].S, args, C.Result.S, error))
        ConvertError(C, error);
    });
    add("Copy", [](TNativeCall &C) {
      const QString &s = C.Args[0].S;
      // Indexing is 1-based and an Index below 1 counts as 1. Copy('hello', 2, 3) gives "ell".
      // Count is cut to the characters left, and a start past the end or a Count of 0 or less sets
      // no result.
      const int64_t from = std::max<int64_t>(C.Args[1].I, 1);
      const int64_t count = C.Args[2].I;
      if (from > s.size() || count <= 0)
        return;
      C.Result.S = s.mid(qsizetype(from - 1), qsizetype(std::min<int64_t>(count, s.size() - from + 1)));
    });
    add("Pos", [](TNativeCall &C) {
      const int64_t off = C.Args[2].I;
      // Offset must lie in 1..Length(S) + 1, and an empty SubStr sets no result. indexOf returns
      // -1 when nothing is found, so the + 1 makes that 0. Pos('lo', 'hello') gives 3 + 1 = 4.
      if (off < 1 || off > C.Args[1].S.size() + 1 || C.Args[0].S.isEmpty())
        return;
      C.Result.I = C.Args[1].S.indexOf(C.Args[0].S, qsizetype(off - 1)) + 1;
    });
    add("UpperCase", [](TNativeCall &C) { C.Result.S = AsciiCase(C.Args[0].S, true); });
    add("LowerCase", [](TNativeCall &C) { C.Result.S = AsciiCase(C.Args[0].S, false); });
    add("AnsiUpperCase", [](TNativeCall &C) { C.Result.S = C.Args[0].S.toUpper(); });
    add("AnsiLowerCase", [](TNativeCall &C) { C.Result.S = C.Args[0].S.toLower(); });
    // Trim uses Qt's Unicode whitespace test. TrimLeft and TrimRight instead strip every character
    // at or below ' ', control characters included.
    add("Trim", [](TNativeCall &C) { C.Result.S = C.Args[0].S.trimmed(); });
    add("TrimLeft", [](TNativeCall &C) {
      const QString &s = C.Args[0].S;
      qsizetype i = 0;
      while (i < s.size() && s[i].unicode() <= ' ')
        ++i;
      C.Result.S = s.mid(i);
    });
    add("TrimRight", [](TNativeCall &C) {
      const QString &s = C.Args[0].S;
      qsizetype i = s.size();
      while (i > 0 && s[i - 1].unicode() <= ' ')
        --i;
      C.Result.S = s.left(i);
    });
    add("StringOfChar", [](TNativeCall &C) {
      // Only the first character of C is repeated. The count is bounded before memory is charged,
      // so an oversized request raises ERangeError before anything is allocated.
      const int64_t n = C.Args[1].I;
      if (n <= 0 || C.Args[0].S.isEmpty())
        return;
      if (n > PasNodesImpl::MaxStringLength)
        C.Ex.Fail(C.Pos, QStringLiteral("Invalid count %1").arg(n), QStringLiteral("ERangeError"));
      C.Ex.NeedMemory(n * int64_t(sizeof(QChar)), C.Pos);
      C.Result.S = QString(qsizetype(n), C.Args[0].S[0]);
    });
    add("StringReplaceAll", [](TNativeCall &C) {
      C.Result.S = ReplaceString(C, C.Args[1].S, C.Args[2].S, true, Qt::CaseSensitive);
    });
    add("StringReplaceFlags", [](TNativeCall &C) {
      // Flags are ordinals of TReplaceFlag: 0 is rfReplaceAll and 1 is rfIgnoreCase. Without
      // rfReplaceAll only the first match is replaced.
      bool all = false, icase = false;
      if (auto *a = C.Args[3].R.As<TArrayObj>())
        for (size_t i = 0; i < a->Size(); ++i) {
          all = all || a->GetInt(i) == 0;
          icase = icase || a->GetInt(i) == 1;
        }
      C.Result.S =
          ReplaceString(C, C.Args[1].S, C.Args[2].S, all, icase ? Qt::CaseInsensitive : Qt::CaseSensitive);
    });
    add("SameText", [](TNativeCall &C) { C.Result.I = AsciiCompareText(C.Args[0].S, C.Args[1].S) == 0; });
    add("CompareText", [](TNativeCall &C) { C.Result.I = AsciiCompareText(C.Args[0].S, C.Args[1].S); });
    // The Ansi variants use Qt's Unicode case folding. CompareStr compares UTF-16 units with case
    // significant.
    add("AnsiSameText",
        [](TNativeCall &C) { C.Result.I = C.Args[0].S.compare(C.Args[1].S, Qt::CaseInsensitive) == 0; });
    add("AnsiCompareText",
        [](TNativeCall &C) { C.Result.I = C.Args[0].S.compare(C.Args[1].S, Qt::CaseInsensitive); });
    add("CompareStr", [](TNativeCall &C) { C.Result.I = C.Args[0].S.compare(C.Args[1].S); });
    add("QuotedStr", [](TNativeCall &C) {
      QString s = C.Args[0].S;
      s.replace(QStringLiteral("'"), QStringLiteral("''"));
      C.Result.S = u'\'' + s + u'\'';
    });
    add("Sqrt", [](TNativeCall &C) {
      // Negative arguments raise EInvalidOp. NaN is not below zero, so it passes through to
      // std::sqrt.
      if (C.Args[0].F < 0)
        InvalidOp(C);
      C.Result.F = std::sqrt(C.Args[0].F);
    });
    // nearbyint follows the current rounding mode; under the default, halves go to even, so
    // Round(2.5) gives 2 and Round(3.5) gives 4. CheckedInt then refuses results out of range.
    add("Round", [](TNativeCall &C) { C.Result.I = CheckedInt(C, std::nearbyint(C.Args[0].F)); });
    add("Trunc", [](TNativeCall &C) { C.Result.I = CheckedInt(C, std::trunc(C.Args[0].F)); });
    add("Floor", [](TNativeCall &C) { C.Result.I = CheckedInt(C, std::floor(C.Args[0].F)); });
    add("Ceil", [](TNativeCall &C) { C.Result.I = CheckedInt(C, std::ceil(C.Args[0].F)); });
    // The sign is kept: Frac(-1.25) gives -0.25.
    add("Frac", [](TNativeCall &C) { C.Result.F = C.Args[0].F - std::trunc(C.Args[0].F); });
    add("Int", [](TNativeCall &C) { C.Result.F = std::trunc(C.Args[0].F); });
    add("Power", [](TNativeCall &C) { C.Result.F = Domain(C, std::pow(C.Args[0].F, C.Args[1].F)); });
    add("Exp", [](TNativeCall &C) { C.Result.F = std::exp(C.Args[0].F); });
    add("Ln", [](TNativeCall &C) { C.Result.F = std::log(LogArg(C)); });
    add("Log10", [](TNativeCall &C) { C.Result.F = std::log10(LogArg(C)); });
    add("Log2", [](TNativeCall &C) { C.Result.F = std::log2(LogArg(C)); });
    add("Sin", [](TNativeCall &C) { C.Result.F = std::sin(C.Args[0].F); });
    add("Cos", [](TNativeCall &C) { C.Result.F = std::cos(C.Args[0].F); });
    add("Tan", [](TNativeCall &C) { C.Result.F = std::tan(C.Args[0].F); });
    add("ArcSin", [](TNativeCall &C) { C.Result.F = Domain(C, std::asin(C.Args[0].F)); });
    add("ArcCos", [](TNativeCall &C) { C.Result.F = Domain(C, std::acos(C.Args[0].F)); });
    add("ArcTan", [](TNativeCall &C) { C.Result.F = std::atan(C.Args[0].F); });
    add("ArcTan2", [](TNativeCall &C) { C.Result.F = std::atan2(C.Args[0].F, C.Args[1].F); });
    add("Pi", [](TNativeCall &C) { C.Result.F = M_PI; });
    // NaN compares false both ways, so its sign is 0.
    add("Sign", [](TNativeCall &C) { C.Result.I = C.Args[0].F > 0 ? 1 : C.Args[0].F < 0 ? -1 : 0; });
    add("Odd", [](TNativeCall &C) { C.Result.I = (C.Args[0].I & 1) != 0; });
    add("Now", [](TNativeCall &C) { C.Result.F = DateTimeNow(); });
    // Flooring removes the time, leaving midnight of the current day.
    add("Date", [](TNativeCall &C) { C.Result.F = std::floor(DateTimeNow()); });
    add("FormatDateTime", [](TNativeCall &C) { C.Result.S = PasFormatDateTime(C.Args[0].S, C.Args[1].F); });
    AddSysUtilsNatives(m);
    return m;
  }();
  // A new TUnitSource is filled on each call, but the text and the parsed tree are static, so
  // parsing happens once and the tree is shared through the shared_ptr.
  TUnitSource u;
  u.Name = QStringLiteral("System");
  static const QString text = QString::fromUtf8(SystemSource) + SysUtilsSource();
  static const std::shared_ptr<TAst> tree = ParseBuiltinUnit(text, QStringLiteral("System"));
  u.Text = text;
  u.Tree = tree;
  u.Implicit = true;
  // The key is lower-cased to match the table. An unknown name gets a default-constructed
  // TNativeFn from QHash::value.
  u.Natives = [](const QString &AKey) { return natives.value(AKey.toLower()); };
  // the routines Delphi and Free Pascal evaluate in constant expressions
  static const QSet<QString> constant = {QStringLiteral("pi"),   QStringLiteral("sqrt"),  QStringLiteral("sin"),
                                         QStringLiteral("cos"),  QStringLiteral("arctan"), QStringLiteral("exp"),
                                         QStringLiteral("ln"),   QStringLiteral("round"), QStringLiteral("trunc"),
                                         QStringLiteral("frac"), QStringLiteral("int"),   QStringLiteral("odd")};
  // Lookup is case-insensitive, like Natives: "SQRT" and "Sqrt" both match.
  u.Constant = [](const QString &AKey) { return constant.contains(AKey.toLower()); };
  return u;
}
