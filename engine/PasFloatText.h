#pragma once

#include <QString>

// Float texts of FloatToStrF and FormatFloat, rounded half away from zero on the value's 15
// significant decimal digits, with the locale's decimal and thousands separators.
enum class TFloatFormat { General, Exponent, Fixed, Number, Currency };

QString FloatToStrF(double AValue, TFloatFormat AFormat, int APrecision, int ADigits);
// AFormat holds up to three sections (positive;negative;zero) of "0", "#", ".", ",", "E+00"
// placeholders and literal text ('quoted', "quoted" or plain).
QString FormatFloat(const QString &AFormat, double AValue);

// Str's texts of a float, right-aligned in AWidth. Scientific: a blank or "-", 1 to 17 significant
// digits as the width allows and a signed exponent of three digits. Fixed: ADecimals decimals.
constexpr int StrFloatWidth = 24; // Str without a width: all 17 digits
QString StrFloatText(double AValue, int AWidth);
QString StrFixedText(double AValue, int AWidth, int ADecimals);

// AValue to four decimals, as a Currency holds it: halves to even.
double CurrencyRound(double AValue);
