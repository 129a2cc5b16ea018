/*
 * Formats doubles as text for FloatToStrF, FormatFloat and Str, and rounds Currency values. Most
 * paths first turn the value into a TDecimal (up to 15 significant digits and a power of ten) and
 * round it either to a count of significant digits or to a count of decimal places. IntPart,
 * FracPart, Group and Join then lay the text out digit by digit, taking separators from the
 * current QLocale. FormatFloat splits its mask into sections, picks one by the value's sign,
 * parses it into a TMask and lets MaskNumber fill it in. Str's texts work on QString::number
 * directly.
 */
#include "engine/PasFloatText.h"

#include "engine/PasExec.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// A non-negative value as decimal digits: D[0].D[1]D[2]... times 10^E; zero is "0".
struct TDecimal {
  QString D;
  int E = 0;
  // True when every digit is '0', so a rounded "000" also counts as zero.
  bool IsZero() const { return D.count(u'0') == D.size(); }
};

TDecimal ToDecimal(double AValue)
{
  TDecimal d;
  if (AValue == 0) {
    d.D = QStringLiteral("0");
    return d;
  }
  // The sign is dropped here. For example, 1234.5 gives "1.23450000000000e+03", which becomes D
  // "123450000000000" and E 3, then "12345" once trailing zeros are chopped.
  const QString s = QString::number(std::fabs(AValue), 'e', 14); // 15 significant digits
  const int e = int(s.indexOf(u'e'));
  d.D = s.left(e).remove(u'.');
  d.E = s.mid(e + 1).toInt();
  // Trailing zeros are cut, but at least one digit is always kept.
  while (d.D.size() > 1 && d.D.endsWith(u'0'))
    d.D.chop(1);
  return d;
}

// Keeps ACount significant digits, rounding half away from zero.
TDecimal RoundDigits(TDecimal AD, int ACount)
{
  if (ACount < 0 || AD.D.size() <= ACount)
    return AD;
  // Only the first dropped digit decides the rounding. For example, "9996" kept to 3 digits rounds
  // up: the 9s turn to 0s, a carry past the first digit prepends "1" and chops back to 3 digits,
  // giving "100" with E one higher.
  const bool up = AD.D[ACount] >= u'5';
  AD.D.truncate(ACount);
  if (up) {
    int i = int(AD.D.size()) - 1;
    while (i >= 0 && AD.D[i] == u'9')
      AD.D[i--] = u'0';
    if (i >= 0) {
      AD.D[i] = QChar(AD.D[i].unicode() + 1);
    } else {
      AD.D.prepend(u'1');
      AD.D.chop(1);
      ++AD.E;
    }
  }
  if (AD.D.isEmpty())
    AD.D = QStringLiteral("0");
  return AD;
}

// Rounds to ADecimals places.
TDecimal RoundPlaces(const TDecimal &AD, int ADecimals)
{
  // The number of significant digits that reach the place 10^-ADecimals. For example, 0.0456 (D
  // "456", E -2) to 2 places keeps 1 digit, which rounds up to "5", giving 0.05.
  const int keep = AD.E + ADecimals + 1;
  if (keep > 0)
    return RoundDigits(AD, keep);
  TDecimal r;
  r.D = QStringLiteral("0");
  // When keep is 0, the first digit sits one place past the last kept place. For example, 0.006 to
  // 2 places becomes 0.01. A keep below 0 always gives zero.
  if (keep == 0 && !AD.IsZero() && AD.D[0] >= u'5') {
    r.D = QStringLiteral("1");
    r.E = -ADecimals;
  }
  return r;
}

// The digit at place value 10^APlace. Places outside the stored digits read as '0'.
QChar DigitAt(const TDecimal &AD, int APlace)
{
  const int i = AD.E - APlace;
  return i >= 0 && i < AD.D.size() ? AD.D[i] : u'0';
}

QString IntPart(const TDecimal &AD)
{
  // A value below one has "0" as its integer part.
  if (AD.IsZero() || AD.E < 0)
    return QStringLiteral("0");
  QString s;
  // For example, D "12345" with E 3 gives "1234".
  for (int p = AD.E; p >= 0; --p)
    s += DigitAt(AD, p);
  return s;
}

QString FracPart(const TDecimal &AD, int ADecimals)
{
  QString s;
  // For example, D "12345" with E 3 and 2 decimals gives "50", because place 10^-2 lies past the
  // stored digits.
  for (int p = -1; p >= -ADecimals; --p)
    s += AD.IsZero() ? u'0' : DigitAt(AD, p);
  return s;
}

QString Group(const QString &AInt)
{
  QString s = AInt;
  const QString sep = QLocale().groupSeparator();
  // Inserts a separator every three digits counting from the right. For example, "1234567" becomes
  // "1,234,567". The text must hold digits only.
  for (int i = int(s.size()) - 3; i > 0; i -= 3)
    s.insert(i, sep);
  return s;
}

QString Join(const QString &AInt, const QString &AFrac)
{
  // No decimal point is written when there is no fraction.
  return AFrac.isEmpty() ? AInt : AInt + QLocale().decimalPoint() + AFrac;
}

QString ExponentText(int AExp, int AMinDigits, bool AAlwaysSign)
{
  QString sign = AExp < 0 ? QStringLiteral("-") : AAlwaysSign ? QStringLiteral("+") : QString();
  // For example, an exponent of -5 with 3 minimal digits gives "-005".
  return sign + QString::number(std::abs(AExp)).rightJustified(AMinDigits, u'0');
}

QString General(double AValue, int APrecision)
{
  // For example, 1234567 at precision 4 gives D "1235" with E 6. Since 6 is at least 4, this
  // prints as "1.235E6".
  const TDecimal d = RoundDigits(ToDecimal(AValue), APrecision);
  QString digits = d.D;
  while (digits.size() > 1 && digits.endsWith(u'0'))
    digits.chop(1);
  const QString sign = AValue < 0 && !d.IsZero() ? QStringLiteral("-") : QString();
  if (d.IsZero())
    return QStringLiteral("0");
  // For example, 0.000012 has E -5 and stays plain as "0.000012". One place smaller switches to
  // scientific.
  if (d.E >= APrecision || d.E < -5)
    return sign + Join(digits.left(1), digits.mid(1)) + u'E' + ExponentText(d.E, 1, false);
  // The digits left after those before the point, so trailing zeros never reach the text.
  const int decimals = std::max(0, int(digits.size()) - 1 - d.E);
  return sign + Join(IntPart(d), FracPart(d, decimals));
}

// One section of a FormatFloat mask, split into literal text around the number's placeholders.
struct TMask {
  QString Prefix, Suffix;
  // These are the counts of '0' and '#' placeholders before the point, after it and in the
  // exponent.
  int IntZeros = 0, IntDigits = 0, DecZeros = 0, DecDigits = 0, ExpZeros = 0;
  bool Thousands = false, Point = false, Sci = false, ExpPlus = false, Any = false;
};

TMask ParseMask(const QString &AText)
{
  TMask m;
  bool after = false; // the placeholders ended: the rest is suffix text
  const int n = int(AText.size());
  // For example, "#,##0.00" gives 4 integer digits (1 of them a zero), thousands grouping, and 2
  // decimal digits (both zeros).
  for (int i = 0; i < n; ++i) {
    const QChar c = AText[i];
    if (c == u'\'' || c == u'"') {
      const int end = int(AText.indexOf(c, i + 1));
      const QString lit = AText.mid(i + 1, (end < 0 ? n : end) - i - 1);
      (m.Any ? m.Suffix : m.Prefix) += lit;
      after = after || m.Any;
      // An unterminated quote takes the rest of the mask as literal text.
      i = end < 0 ? n : end;
      continue;
    }
    const bool holder = c == u'0' || c == u'#' || c == u'.' || c == u',';
    if (holder && !after) {
      m.Any = true;
      if (c == u'.') {
        m.Point = true;
      } else if (c == u',') {
        // A ',' after the point does not turn grouping on, but it keeps grouping that is already
        // on.
        m.Thousands = !m.Point || m.Thousands;
      } else if (m.Sci) {
        m.ExpZeros += c == u'0';
      } else if (m.Point) {
        ++m.DecDigits;
        m.DecZeros += c == u'0';
      } else {
        ++m.IntDigits;
        m.IntZeros += c == u'0';
      }
      continue;
    }
    // An 'E' counts as an exponent only right after placeholders and only when '+' or '-' follows.
    // Otherwise it is literal text.
    if ((c == u'E' || c == u'e') && m.Any && !after && !m.Sci && i + 1 < n &&
        (AText[i + 1] == u'+' || AText[i + 1] == u'-')) {
      m.Sci = true;
      m.ExpPlus = AText[i + 1] == u'+';
      ++i;
      continue;
    }
    // Once literal text follows a placeholder, any later placeholders become suffix text too.
    after = after || m.Any;
    (m.Any ? m.Suffix : m.Prefix) += c;
  }
  return m;
}

QStringList Sections(const QString &AFormat)
{
  // There is always at least one section. Quotes stay in the section text so that ParseMask still
  // sees them.
  QStringList out{QString()};
  QChar quote;
  for (const QChar c : AFormat) {
    if (!quote.isNull()) {
      quote = c == quote ? QChar() : quote;
    } else if (c == u'\'' || c == u'"') {
      quote = c;
    } else if (c == u';') {
      out << QString();
      continue;
    }
    out.last() += c;
  }
  return out;
}

QString MaskNumber(const TMask &AM, double AAbs, bool &AZero)
{
  if (AM.Sci) {
    // For example, 12345 with "00.0E+00" keeps 3 significant digits, "123" with E 4. The exponent
    // shifts by one for the second leading digit, giving "12.3E+03".
    const int intDigits = std::max(1, AM.IntDigits);
    const TDecimal d = RoundDigits(ToDecimal(AAbs), intDigits + AM.DecDigits);
    // Tells the caller the rounded value is zero, so no minus sign is shown.
    AZero = d.IsZero();
    QString digits = d.D.leftJustified(intDigits + AM.DecDigits, u'0');
    QString frac = digits.mid(intDigits);
    while (frac.size() > AM.DecZeros && frac.endsWith(u'0'))
      frac.chop(1);
    const int exp = AZero ? 0 : d.E - (intDigits - 1);
    return Join(digits.left(intDigits), frac) + u'E' + ExponentText(exp, AM.ExpZeros, AM.ExpPlus);
  }
  const TDecimal d = RoundPlaces(ToDecimal(AAbs), AM.DecDigits);
  AZero = d.IsZero();
  QString whole = IntPart(d);
  // With no '0' before the point, a zero integer part vanishes. For example, 0.5 with "#.##" gives
  // ".5".
  if (whole == u"0" && AM.IntZeros == 0)
    whole.clear();
  whole = whole.rightJustified(AM.IntZeros, u'0');
  if (AM.Thousands)
    whole = Group(whole);
  QString frac = FracPart(d, AM.DecDigits);
  // Trailing fraction zeros are cut down to the number of '0' placeholders after the point.
  while (frac.size() > AM.DecZeros && frac.endsWith(u'0'))
    frac.chop(1);
  return Join(whole, frac);
}

} // namespace

QString FloatToStrF(double AValue, TFloatFormat AFormat, int APrecision, int ADigits)
{
  if (!std::isfinite(AValue))
    return FloatToText(AValue);
  // Precision is capped at 15 because ToDecimal holds no more than 15 significant digits.
  const int precision = std::clamp(APrecision, 1, 15);
  const int digits = std::clamp(ADigits, 0, 18);
  const QString sign = AValue < 0 ? QStringLiteral("-") : QString();
  switch (AFormat) {
  case TFloatFormat::General: return General(AValue, precision);
  case TFloatFormat::Exponent: {
    // For example, 1234.5 at precision 4 and 2 digits rounds "12345" to "1235", giving
    // "1.235E+03".
    const TDecimal d = RoundDigits(ToDecimal(AValue), precision);
    const QString m = d.D.leftJustified(precision, u'0');
    return sign + Join(m.left(1), m.mid(1)) + u'E' +
           ExponentText(d.IsZero() ? 0 : d.E, std::min(digits, 4), true);
  }
  case TFloatFormat::Fixed:
  case TFloatFormat::Number:
  case TFloatFormat::Currency: {
    const TDecimal d = RoundPlaces(ToDecimal(AValue), digits);
    const QString whole = AFormat == TFloatFormat::Fixed ? IntPart(d) : Group(IntPart(d));
    // A value that rounds to zero loses its minus sign.
    const QString text = (d.IsZero() ? QString() : sign) + Join(whole, FracPart(d, digits));
    if (AFormat != TFloatFormat::Currency)
      return text;
    const QString symbol = QLocale().currencySymbol();
    return text + (symbol.isEmpty() ? QStringLiteral("$") : symbol);
  }
  }
  return QString();
}

QString FormatFloat(const QString &AFormat, double AValue)
{
  if (!std::isfinite(AValue) || AFormat.isEmpty())
    return FloatToText(AValue);
  const QStringList sections = Sections(AFormat);
  int which = 0;
  // A negative value uses the second section, and an exact zero uses the third, but only when that
  // section exists and is not empty.
  if (AValue < 0 && sections.size() > 1 && !sections[1].isEmpty())
    which = 1;
  if (AValue == 0 && sections.size() > 2 && !sections[2].isEmpty())
    which = 2;
  const TMask m = ParseMask(sections[which]);
  if (!m.Any)
    return m.Prefix;
  bool zero = false;
  const QString number = MaskNumber(m, std::fabs(AValue), zero);
  // Only the first section gets an automatic minus. The other sections write their own signs as
  // literal text.
  const bool minus = AValue < 0 && which == 0 && !zero;
  return (minus ? QStringLiteral("-") : QString()) + m.Prefix + number + m.Suffix;
}

QString StrFloatText(double AValue, int AWidth)
{
  if (!std::isfinite(AValue))
    return FloatToText(AValue).rightJustified(AWidth);
  // For example, a width of 24 gives 16 decimals, which is 17 significant digits, as in "
  // 1.5000000000000000E+000" for 1.5.
  const int decimals = std::clamp(AWidth - 8, 1, 16); // sign, digit, point and "E+000" take 8
  const QString s = QString::number(AValue, 'e', decimals);
  const qsizetype e = s.indexOf(u'e');
  const int exp = s.mid(e + 1).toInt();
  // A positive value gets a blank in the place of the sign.
  return ((AValue < 0 ? QString() : QStringLiteral(" ")) + s.left(e) + u'E' + (exp < 0 ? u'-' : u'+') +
          QString::number(std::abs(exp)).rightJustified(3, u'0'))
      .rightJustified(AWidth);
}

QString StrFixedText(double AValue, int AWidth, int ADecimals)
{
  if (!std::isfinite(AValue))
    return FloatToText(AValue).rightJustified(AWidth);
  if (ADecimals < 0)
    return StrFloatText(AValue, AWidth);
  // Gives 17 significant digits. Their exponent says how far the requested decimals reach past
  // them.
  const QString e = QString::number(AValue, 'e', 16);
  const int exp = e.mid(e.indexOf(u'e') + 1).toInt();
  if (exp + ADecimals < 16) // the 17th significant digit is not reached
    return QString::number(AValue, 'f', ADecimals).rightJustified(AWidth);
  // Beyond 17 significant digits the text goes on with zeros.
  const QString digits = e.left(e.indexOf(u'e')).remove(u'-').remove(u'.');
  QString s = AValue < 0 ? QStringLiteral("-") : QString();
  // Writes the 17 digits and then zeros instead of the binary value's further digits. For example,
  // 1e20 with 2 decimals gives "1" followed by 20 zeros and ".00".
  for (int p = std::max(exp, 0); p >= -ADecimals; --p) {
    if (p == -1)
      s += u'.';
    const int i = exp - p;
    s += i >= 0 && i < digits.size() ? digits[i] : u'0';
  }
  return s.rightJustified(AWidth);
}

double CurrencyRound(double AValue)
{
  const double s = AValue * 10000;
  // A value whose scaled form overflows is returned unchanged.
  if (!std::isfinite(s))
    return AValue;
  // 0.00015 is held as 1.4999...e-4: a half that the binary value just misses is a half
  const double lo = std::floor(s);
  // The tolerance scales with the magnitude. For example, 0.00015 scales to about 1.4999. This
  // counts as a half, and the odd floor 1 rounds up to 2, giving 0.0002. 0.00025 stays at the even
  // 2.
  if (std::fabs(s - lo - 0.5) <= std::fabs(s) * 4 * std::numeric_limits<double>::epsilon())
    return (std::fmod(lo, 2) == 0 ? lo : lo + 1) / 10000;
  // std::nearbyint follows the current rounding mode, which rounds halves to even by default.
  return std::nearbyint(s) / 10000;
}
