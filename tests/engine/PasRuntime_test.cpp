/*
 * Tests the runtime's built-in routines by running scripts. ExpectOutputs compiles and runs each
 * case and compares what it prints. PasFormat and PasFormatDateTime are also called directly. The
 * locale test changes the process-wide default QLocale and restores the C locale afterwards.
 */
#include "PasTest_support.h"

#include "engine/PasRuntime.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace {

// StrToIntDef falls back to its default on 'x', and a $ prefix reads as hex, so '$1F' gives 31.
// FloatToStr drops a zero fraction (3.0 prints "3") and writes exponents without a plus sign.
TEST(PasRuntime, Conversions)
{
  const TOutputCase cases[] = {
      {"int and str",
       "PrintLn(IntToStr(-42) + '|' + IntToStr(StrToInt('17') + 1) + '|' + IntToStr(StrToIntDef('x', 5)));",
       "-42|18|5\n"},
      {"hex", "PrintLn(IntToHex(255, 4)); PrintLn(StrToInt('$1F'));", "00FF\n31\n"},
      {"float text",
       "PrintLn(FloatToStr(0.1)); PrintLn(FloatToStr(3.0)); PrintLn(FloatToStr(1e20)); "
       "PrintLn(FloatToStr(-2.5e-7));",
       "0.1\n3\n1E20\n-2.5E-7\n"},
      {"str to float", "PrintLn(StrToFloat('2.5') * 2); PrintLn(StrToFloatDef('x', -1));", "5\n-1\n"},
      {"bool", "PrintLn(BoolToStr(1 < 2) + BoolToStr(False));", "TrueFalse\n"},
      {"ord and chr", "PrintLn(Ord('A')); PrintLn(Chr(97)); PrintLn(Ord(True));", "65\na\n1\n"},
  };
  ExpectOutputs(cases, std::size(cases));
}

TEST(PasRuntime, Strings)
{
  // Copy clamps its range: from 10 it takes the last two characters "ld", and a start of 0 acts as
  // 1. On arrays, [1,2,3,4] becomes [1,3,4] after Delete(a,1), then [4] after Delete(a,0,2), then
  // [9,4] after Insert, so 94 and 2 are printed. Omitting the flags replaces every match, while
  // [rfIgnoreCase] alone replaces only the first. Length counts UTF-16 units, and Ord(s[2]) gives
  // 8364 for the euro sign.
  const TOutputCase cases[] = {
      {"length and copy",
       "var s := 'hello world'; PrintLn(Length(s)); PrintLn(Copy(s, 7, 5)); PrintLn(Copy(s, 10, 100)); "
       "PrintLn(Copy(s, 0, 2));",
       "11\nworld\nld\nhe\n"},
      {"pos", "PrintLn(Pos('lo', 'hello')); PrintLn(Pos('z', 'hello')); PrintLn(Pos('', 'a'));", "4\n0\n0\n"},
      {"case", "PrintLn(UpperCase('aBc') + LowerCase('XyZ'));", "ABCxyz\n"},
      {"trim", "PrintLn('[' + Trim('  a b  ') + '][' + TrimLeft('  a ') + '][' + TrimRight(' a  ') + ']');",
       "[a b][a ][ a]\n"},
      {"string of char", "PrintLn(StringOfChar('*', 3) + StringOfChar('-', 0) + '|');", "***|\n"},
      {"insert and delete on arrays",
       "var a := [1, 2, 3, 4]; Delete(a, 1); Delete(a, 0, 2); Insert(9, a, 0); PrintLn(a[0] * 10 + a[1]); "
       "PrintLn(Length(a));",
       "94\n2\n"},
      {"insert and delete",
       "var s := 'abcdef'; Insert('XY', s, 3); PrintLn(s); Delete(s, 2, 3); PrintLn(s); Delete(s, 10, 1); "
       "PrintLn(s);",
       "abXYcdef\nacdef\nacdef\n"},
      {"replace",
       "PrintLn(StringReplace('a-b-c', '-', '+')); PrintLn(StringReplace('aXbxc', 'x', '_', [rfReplaceAll, "
       "rfIgnoreCase])); "
       "PrintLn(StringReplace('aaa', 'a', 'b', [rfIgnoreCase]));",
       "a+b+c\na_b_c\nbaa\n"},
      {"compare",
       "PrintLn(SameText('ABC', 'abc')); PrintLn(CompareText('a', 'B') < 0); PrintLn(CompareStr('a', 'B') > "
       "0);",
       "True\nTrue\nTrue\n"},
      {"index and set char", "var s := 'abc'; s[2] := 'X'; PrintLn(s + s[3]);", "aXcc\n"},
      {"setlength on string", "var s := 'abcdef'; SetLength(s, 3); PrintLn(s);", "abc\n"},
      {"quoted", "PrintLn(QuotedStr('it''s'));", "'it''s'\n"},
      {"unicode is utf16", "var s := 'ä€'; PrintLn(Length(s)); PrintLn(Ord(s[2]));", "2\n8364\n"},
  };
  ExpectOutputs(cases, std::size(cases));
}

TEST(PasRuntime, Maths)
{
  // Round rounds halves to even, so 0.5 gives 0 and -2.5 gives -2. Trunc goes toward zero, while
  // Floor goes down. Max(2, 2.5) mixes integer and float and yields 2.5. The random case draws 200
  // times and checks both ranges.
  const TOutputCase cases[] = {
      {"round halves to even",
       "PrintLn(Round(0.5)); PrintLn(Round(1.5)); PrintLn(Round(2.5)); PrintLn(Round(-2.5)); "
       "PrintLn(Round(2.6));",
       "0\n2\n2\n-2\n3\n"},
      {"trunc floor ceil frac",
       "PrintLn(Trunc(-2.7)); PrintLn(Floor(-2.2)); PrintLn(Ceil(2.2)); PrintLn(Frac(2.25));",
       "-2\n-3\n3\n0.25\n"},
      {"abs sqr min max",
       "PrintLn(Abs(-3)); PrintLn(Abs(-2.5)); PrintLn(Sqr(4)); PrintLn(Min(3, 7)); PrintLn(Max(2, 2.5));",
       "3\n2.5\n16\n3\n2.5\n"},
      {"power exp ln", "PrintLn(Power(2, 10)); PrintLn(Round(Exp(Ln(5)))); PrintLn(Log10(1000));",
       "1024\n5\n3\n"},
      {"trigonometry",
       "PrintLn(Round(Sin(Pi / 2))); PrintLn(Round(Cos(0))); PrintLn(Round(ArcTan2(1, 1) * 4 / Pi));",
       "1\n1\n1\n"},
      {"odd succ pred", "PrintLn(Odd(3)); PrintLn(Odd(-2)); PrintLn(Succ(4)); PrintLn(Pred(4));",
       "True\nFalse\n5\n3\n"},
      {"inc dec", "var i := 5; Inc(i); Inc(i, 10); Dec(i, 3); PrintLn(i);", "13\n"},
      {"random stays in range",
       "var ok := True; for var k := 1 to 200 do begin var r := RandomInt(6); if (r < 0) or (r > 5) then ok "
       ":= False; "
       "var f := Random; if (f < 0) or (f >= 1) then ok := False; end; PrintLn(ok);",
       "True\n"},
      {"high and low of types", "type TC = (A, B, C); PrintLn(Ord(High(TC))); PrintLn(Low(Integer) < 0);",
       "2\nTrue\n"},
  };
  ExpectOutputs(cases, std::size(cases));
}

TEST(PasRuntime, Format)
{
  // %.3d pads with zeros to "005", and %x prints upper-case hex. %s also takes an integer. %.1f of
  // 2.25 gives 2.3 and %.0f of 2.5 gives 3, so half rounds up here, unlike Round. %e without a
  // precision shows 15 significant digits and a three-digit exponent. %1:s picks arguments by
  // index.
  const TOutputCase cases[] = {
      {"integers", "PrintLn(Format('%d|%5d|%-5d|%.3d|%x|%4x', [42, 7, 7, 5, 255, 10]));",
       "42|    7|7    |005|FF|   A\n"},
      {"strings", "PrintLn(Format('%s=%s|%6s|%-4s|', ['a', 1, 'ab', 'c']));", "a=1|    ab|c   |\n"},
      {"fixed", "PrintLn(Format('%f|%.1f|%8.3f|%.0f', [1.0, 2.25, 3.14159, 2.5]));", "1.00|2.3|   3.142|3\n"},
      {"general and exponent", "PrintLn(Format('%g|%g|%e|%.3e', [0.5, 1e20, 1234.5, -0.000123]));",
       "0.5|1E20|1.23450000000000E+003|-1.23E-004\n"},
      {"thousands", "PrintLn(Format('%n|%.0n', [1234567.891, -9876543]));", "1,234,567.89|-9,876,543\n"},
      {"percent and index", "PrintLn(Format('100%% %1:s %0:s', ['a', 'b']));", "100% b a\n"},
      {"integer args to float formats", "PrintLn(Format('%.2f', [3]));", "3.00\n"},
  };
  ExpectOutputs(cases, std::size(cases));
}

TEST(PasRuntime, DecimalSeparatorFollowsTheLocale)
{
  // The default is set back before any assertion, so later tests see the C locale again.
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  const TScriptOutcome r =
      RunScript(QStringLiteral("PrintLn(FloatToStr(2.5)); PrintLn(Format('%.2f|%n|%e', [1.5, 1234.5, 2.0])); "
                               "PrintLn(StrToFloat('0,25') * 2); PrintLn(3.75);"));
  QLocale::setDefault(QLocale::c());
  EXPECT_EQ(r.Messages.toStdString(), "");
  // Under the German locale the decimal separator becomes a comma and %n groups thousands with
  // dots. StrToFloat accepts '0,25', and even a plain float literal prints as 3,75.
  EXPECT_EQ(r.Output.toStdString(), "2,5\n1,50|1.234,50|2,00000000000000E+000\n0,5\n3,75\n");
}

TEST(PasRuntime, FormatErrors)
{
  // A single string argument, "x".
  std::vector<TValue> args(1);
  args[0].K = TVK::Str;
  args[0].S = QStringLiteral("x");
  QString out, error;
  // PasFormat returns false, with text in error, for a %d given a string, for more specifiers than
  // arguments, for a lone %, and for an unknown conversion letter. In a script the same failure
  // raises EConvertError.
  EXPECT_FALSE(PasFormat(QStringLiteral("%d"), args, out, error));
  EXPECT_FALSE(PasFormat(QStringLiteral("%s %s"), args, out, error));
  EXPECT_FALSE(PasFormat(QStringLiteral("%"), args, out, error));
  EXPECT_FALSE(PasFormat(QStringLiteral("%q"), args, out, error));
  const TScriptOutcome r = RunScript(QStringLiteral(
      "try PrintLn(Format('%d', ['x'])); except on E: EConvertError do PrintLn('convert'); end;"));
  EXPECT_EQ(r.Output.toStdString(), "convert\n");
}

TEST(PasRuntime, DateTime)
{
  // 2024-02-29 13:05:09.007 as days since 1899-12-30
  const double dt = 45351.0 + (13 * 3600 + 5 * 60 + 9) / 86400.0 + 0.007 / 86400.0;
  EXPECT_EQ(PasFormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss.zzz"), dt).toStdString(),
            "2024-02-29 13:05:09.007");
  // An m after d means the month, so it prints 2, while mm after h means minutes, so it prints 05.
  // Quoted text is copied as is, and dddd gives the full weekday name.
  EXPECT_EQ(PasFormatDateTime(QStringLiteral("d/m/yy h:mm 'at' dddd"), dt).toStdString(),
            "29/2/24 13:05 at Thursday");
  EXPECT_EQ(PasFormatDateTime(QStringLiteral("mmm"), dt).toStdString(), "Feb");
  const TScriptOutcome r =
      RunScript(QStringLiteral("PrintLn(Now > 45000); PrintLn(Length(FormatDateTime('yyyy', Now)));"));
  EXPECT_EQ(r.Output.toStdString(), "True\n4\n");
}

} // namespace
