/*
 * Tables of whole Pascal programs, each paired with the exact text it must print, go through
 * ExpectOutputs, which compiles and runs every program on the engine and expects no messages.
 * AgreesWithFreePascal also joins the five top-level tables and runs them through fpc, so each
 * program in them must be a full begin..end. program that uses only the Print and PrintLn
 * overloads the fpc prelude supplies. Behaviour only the dialect has lives in tables inside later
 * tests. Other tests check the first compile message with its line and column, exact runtime
 * messages, the ReadLine and DebugMessage host callbacks, locale-dependent formatting called
 * straight from C++, the Val scanners and editor suggestions.
 */
#include "PasTest_support.h"

#include "engine/PasDebugger.h"
#include "engine/PasFloatText.h"
#include "engine/PasSymbols.h"
#include "engine/PasSysUtils.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace {

// Programs that both the dialect and Free Pascal's Delphi mode must print alike.
const TOutputCase ConversionCases[] = {
    {"Val of integers and floats with the position of the first wrong character",
     "var i, code: Integer; f: Double;\n"
     "begin\n"
     "  Val('12', i, code); PrintLn(IntToStr(i) + ' ' + IntToStr(code));\n"
     "  Val(' -7', i, code); PrintLn(IntToStr(i) + ' ' + IntToStr(code));\n"
     "  Val('12x', i, code); PrintLn(IntToStr(i) + ' ' + IntToStr(code));\n"
     "  Val('', i, code); PrintLn(IntToStr(i) + ' ' + IntToStr(code));\n"
     "  Val('$ff', i, code); PrintLn(IntToStr(i) + ' ' + IntToStr(code));\n"
     "  Val('1.5e3', f, code); PrintLn(FloatToStr(f) + ' ' + IntToStr(code));\n"
     "  Val('2.5.1', f, code); PrintLn(code);\n"
     "end.",
     "12 0\n-7 0\n0 3\n0 1\n255 0\n1500 0\n4\n"},
    {"Str of integers and floats",
     "var s: string; f: Double;\n"
     "begin\n"
     "  Str(42, s); PrintLn('[' + s + ']');\n"
     "  f := 2.5; Str(f, s); PrintLn('[' + s + ']');\n"
     "  f := -1234.5; Str(f, s); PrintLn('[' + s + ']');\n"
     "end.",
     "[42]\n[ 2.5000000000000000E+000]\n[-1.2345000000000000E+003]\n"},
    {"Str with a width and decimals",
     "var s: string; f: Double; w: Integer;\n"
     "begin\n"
     "  f := 3.14159; w := 7;\n"
     "  Str(f:8:2, s); PrintLn('[' + s + ']');\n"
     "  Str(f:0:3, s); PrintLn('[' + s + ']');\n"
     "  Str(-f:w - 2:1, s); PrintLn('[' + s + ']');\n"
     "  Str(f:10:0, s); PrintLn('[' + s + ']');\n"
     "  Str(f:10:-1, s); PrintLn('[' + s + ']');\n"
     "  Str(f:3:20, s); PrintLn('[' + s + ']');\n"
     "  Str(2.5:0:0, s); PrintLn('[' + s + ']');\n"
     "  Str(0.125:0:2, s); PrintLn('[' + s + ']');\n"
     "  Str(-0.004:0:2, s); PrintLn('[' + s + ']');\n"
     "  Str(1e20:0:2, s); PrintLn('[' + s + ']');\n"
     "  f := 1.23456789e-5; Str(f:0:18, s); PrintLn('[' + s + ']');\n"
     "  f := 1 / 3; Str(f:0:25, s); PrintLn('[' + s + ']');\n"
     "end.",
     "[    3.14]\n[3.142]\n[ -3.1]\n[         3]\n[ 3.14E+000]\n[3.14158999999999990000]\n[3]\n[0.13]\n"
     "[-0.00]\n[100000000000000000000.00]\n[0.000012345678900000]\n"
     "[0.3333333333333333100000000]\n"},
    {"Str of a float with a width only: scientific with as many digits as fit",
     "var s: string; f: Double;\n"
     "begin\n"
     "  f := 3.14159;\n"
     "  Str(f:1, s); PrintLn('[' + s + ']');\n"
     "  Str(f:-5, s); PrintLn('[' + s + ']');\n"
     "  Str(f:10, s); PrintLn('[' + s + ']');\n"
     "  Str(-f:12, s); PrintLn('[' + s + ']');\n"
     "  Str(f:30, s); PrintLn('[' + s + ']');\n"
     "  f := 1234.5; Str(f:12, s); PrintLn('[' + s + ']');\n"
     "end.",
     "[ 3.1E+000]\n[ 3.1E+000]\n[ 3.14E+000]\n[-3.1416E+000]\n[       3.1415899999999999E+000]\n"
     "[ 1.2345E+003]\n"},
    {"Str of an integer with a width",
     "var s: string; n: Integer;\n"
     "begin\n"
     "  n := 42;\n"
     "  Str(n:5, s); PrintLn('[' + s + ']');\n"
     "  Str(n:1, s); PrintLn('[' + s + ']');\n"
     "  Str(-n:5, s); PrintLn('[' + s + ']');\n"
     "  Str(n:-5, s); PrintLn('[' + s + ']');\n"
     "  Str(n:n div 10, s); PrintLn('[' + s + ']');\n"
     "  Str((n + 1) * 2:6, s); PrintLn('[' + s + ']');\n"
     "end.",
     "[   42]\n[42]\n[  -42]\n[42]\n[  42]\n[    86]\n"},
    {"booleans as text and back",
     "begin\n"
     "  PrintLn(BoolToStr(True, True) + BoolToStr(False, True) + BoolToStr(True, False) + BoolToStr(False, "
     "False));\n"
     "  PrintLn(StrToBool('TRUE')); PrintLn(StrToBool('false')); PrintLn(StrToBool('0')); "
     "PrintLn(StrToBool('2'));\n"
     "end.",
     "TrueFalse-10\nTrue\nFalse\nFalse\nTrue\n"},
    {"TryStrToInt and TryStrToFloat clear the variable on failure",
     "var i: Integer; f: Double;\n"
     "begin\n"
     "  i := 5; f := 1.5;\n"
     "  PrintLn(TryStrToInt('12', i)); PrintLn(i);\n"
     "  PrintLn(TryStrToInt('1x', i)); PrintLn(i);\n"
     "  PrintLn(TryStrToFloat('2.25', f)); PrintLn(FloatToStr(f));\n"
     "  PrintLn(TryStrToFloat('abc', f)); PrintLn(FloatToStr(f));\n"
     "end.",
     "True\n12\nFalse\n0\nTrue\n2.25\nFalse\n0\n"},
    {"upper case of a character",
     "var c: Char;\nbegin c := 'q'; PrintLn(UpCase(c)); PrintLn(UpCase('Q')); PrintLn(UpCase('1')); end.",
     "Q\nQ\n1\n"},
    {"Inc and Dec on characters",
     "var c: Char;\nbegin c := 'a'; Inc(c); Inc(c, 2); PrintLn(c); Dec(c, 3); PrintLn(c); Dec(c); "
     "PrintLn(Ord(c)); "
     "end.",
     "d\na\n96\n"},
};

const TOutputCase FloatTextCases[] = {
    {"Format's float conversions: digits, decimals, widths, grouping and currency",
     "var a, b, c, d: Double;\n"
     "begin\n"
     "  a := 123.456; b := -0.25; c := 2.5; d := 1; d := d / 3;\n"
     "  PrintLn(Format('[%.6e][%.3e][%12.3e][%-11.2e]', [a, a, a, b]));\n"
     "  PrintLn(Format('[%.1e][%.0e][%.18e][%.1g][%.20g]', [b, b, d, d, d]));\n"
     "  PrintLn(Format('[%g][%.3g][%.2g][%.2f][%.0f][%8.2f][%.20f]', [a, a, a, a, c, b, d]));\n"
     "  a := 1234567.891; b := -1234.56; c := 1234.5;\n"
     "  PrintLn(Format('[%n][%.1n][%m][%.0m][%.1m]', [a, b, c, c, b]));\n"
     "end.",
     "[1.23456E+002][1.23E+002][   1.23E+002][-2.5E-001  ]\n"
     "[-2.5E-001][-2.5E-001][3.3333333333333331E-001][0.33][0.33333333333333331]\n"
     "[123.456][123][1.2E2][123.46][3][   -0.25][0.333333333333333315]\n"
     "[1,234,567.89][-1,234.6][1,234.50$][1,235$][-1,234.6$]\n"},
    {"FloatToStr keeps values from 1E-5 up in fixed notation",
     "var d: Double;\n"
     "begin\n"
     "  d := 0.000012345; PrintLn(FloatToStr(d)); d := 0.00001; PrintLn(FloatToStr(d));\n"
     "  d := 0.0000099; PrintLn(FloatToStr(d)); d := -0.00005; PrintLn(FloatToStr(d));\n"
     "  d := 0.0001234; PrintLn(FloatToStr(d)); d := 1234567890123456; PrintLn(FloatToStr(d));\n"
     "end.",
     "0.000012345\n0.00001\n9.9E-6\n-0.00005\n0.0001234\n1.23456789012346E15\n"},
    {"FloatToStrF in each format",
     "begin\n"
     "  PrintLn(FloatToStrF(1234.5678, ffFixed, 8, 2));\n"
     "  PrintLn(FloatToStrF(1234.5678, ffNumber, 8, 2));\n"
     "  PrintLn(FloatToStrF(1234.5678, ffExponent, 5, 2));\n"
     "  PrintLn(FloatToStrF(1234.5678, ffGeneral, 5, 2));\n"
     "  PrintLn(FloatToStrF(0.000012345, ffGeneral, 3, 0));\n"
     "  PrintLn(FloatToStrF(123456789, ffGeneral, 4, 0));\n"
     "  PrintLn(FloatToStrF(-0.001, ffFixed, 15, 2));\n"
     "  PrintLn(FloatToStrF(0, ffExponent, 4, 2));\n"
     "  PrintLn(FloatToStrF(1234567.891, ffNumber, 15, 0));\n"
     "end.",
     "1234.57\n1,234.57\n1.2346E+03\n1234.6\n0.0000123\n1.235E8\n0.00\n0.000E+00\n1,234,568\n"},
    {"FormatFloat masks",
     "begin\n"
     "  PrintLn(FormatFloat('0.00', 3.14159)); PrintLn(FormatFloat('#,##0.0', 1234567.89));\n"
     "  PrintLn(FormatFloat('000', 7)); PrintLn(FormatFloat('#.##', 0.5));\n"
     "  PrintLn(FormatFloat('0.0;(0.0)', -2.5)); PrintLn(FormatFloat('0.00E+00', 12345));\n"
     "  PrintLn(FormatFloat('0', 2.5)); PrintLn(FormatFloat('0.00', 2.675)); PrintLn(FormatFloat('#,##0', "
     "-1234));\n"
     "  PrintLn(FormatFloat('$0.00', -5)); PrintLn(FormatFloat('0.0;-0.0;\"zero\"', 0));\n"
     "  PrintLn(FormatFloat('0.0 \"kg\"', 1.25)); PrintLn(FormatFloat('0.###', 1.5));\n"
     "end.",
     "3.14\n1,234,567.9\n007\n.5\n(2.5)\n1.23E+04\n3\n2.68\n-1,234\n-$5.00\nzero\n1.3 kg\n1.5\n"},
    {"Format with widths and precisions from the arguments",
     "begin\n"
     "  PrintLn(Format('[%*d] [%-*d] [%.*f] [%*.*f]', [5, 42, 4, 7, 2, 3.14159, 8, 3, 2.5]));\n"
     "  PrintLn(Format('[%*s|%1:s]', [3, 'ab']));\n"
     "end.",
     "[   42] [7   ] [3.14] [   2.500]\n[ ab|ab]\n"},
};

// Positions are 1-based and 0 means not found. LastDelimiter('.\', 'c:\a.b\c.txt') returns 9, the
// last '.'. PosEx from 7 starts past the end of the 6-letter 'banana' and returns 0.
// ExtractFileExt('.hidden') is empty. ChangeFileExt('a.d/b') ignores the dot in the folder part.
const TOutputCase StringCases[] = {
    {"searching and building strings",
     "begin\n"
     "  PrintLn(PosEx('a', 'banana', 3)); PrintLn(PosEx('a', 'banana', 7)); PrintLn(PosEx('na', 'banana'));\n"
     "  PrintLn(LastDelimiter('.\\', 'c:\\a.b\\c.txt')); PrintLn(LastDelimiter(';', 'abc'));\n"
     "  PrintLn(ReverseString('abc') + '|' + ReverseString(''));\n"
     "  PrintLn(DupeString('ab', 3) + '|' + DupeString('x', 0) + '|' + DupeString('x', -2));\n"
     "  PrintLn(SameStr('a', 'A')); PrintLn(SameStr('abc', 'abc'));\n"
     "end.",
     "4\n0\n3\n9\n0\ncba|\nababab||\nFalse\nTrue\n"},
    {"file names",
     "begin\n"
     "  PrintLn(ExtractFileName('/a/b/c.txt') + '|' + ExtractFileName('a\\b\\c.txt') + '|' + "
     "ExtractFileName('c.txt'));\n"
     "  PrintLn(ExtractFilePath('/a/b/c.txt') + '|' + ExtractFilePath('c:\\x\\y.z') + '|' + "
     "ExtractFilePath('y.z'));\n"
     "  PrintLn(ExtractFileExt('/a/b.d/c.tar.gz') + '|' + ExtractFileExt('/a/b.d/c') + '|' + "
     "ExtractFileExt('.hidden'));\n"
     "  PrintLn(ChangeFileExt('/a/b/c.txt', '.pas') + '|' + ChangeFileExt('x', '.y') + '|' + "
     "ChangeFileExt('a.d/b', '.e') + '|' + ChangeFileExt('f.txt', ''));\n"
     "end.",
     "c.txt|c.txt|c.txt\n/a/b/|c:\\x\\|\n.gz||\n/a/b/c.pas|x.y|a.d/b.e|f\n"},
};

// IntPower with a negative exponent takes the reciprocal, so 2 to the -2 prints 0.25. An
// enumeration of two values has size 1.
const TOutputCase MathCases[] = {
    {"powers, hypotenuse and MaxInt",
     "begin\n"
     "  PrintLn(FloatToStr(IntPower(2, 10))); PrintLn(FloatToStr(IntPower(2, -2))); "
     "PrintLn(FloatToStr(IntPower(-3, 3)));\n"
     "  PrintLn(FloatToStr(IntPower(5, 0))); PrintLn(FloatToStr(Hypot(3, 4)));\n"
     "  PrintLn(MaxInt = High(Integer));\n"
     "end.",
     "1024\n0.25\n-27\n1\n5\nTrue\n"},
    {"sizes of simple types",
     "type TE = (a, b);\n"
     "begin\n"
     "  PrintLn(SizeOf(Byte)); PrintLn(SizeOf(Word)); PrintLn(SizeOf(Cardinal)); PrintLn(SizeOf(Int64));\n"
     "  PrintLn(SizeOf(Boolean)); PrintLn(SizeOf(Double)); PrintLn(SizeOf(Single)); PrintLn(SizeOf(TE));\n"
     "end.",
     "1\n2\n4\n8\n1\n8\n4\n1\n"},
};

// The fraction (13*3600 + 5*60 + 9) / 86400 adds 13:05:09 as part of a day, and TimeToStr prints
// it back. DateTimeToStr of a whole day leaves out the time. Dates print as
// day-month-two-digit-year without zero padding. The day count is 0 at the epoch. The leap-year
// lines cover both century rules: a century year leaps only when it divides by 400.
const TOutputCase DateCases[] = {
    {"encoding, decoding and printing dates",
     "var d: TDateTime; y, m, dd: Word;\n"
     "begin\n"
     "  d := EncodeDate(2024, 2, 29) + (13 * 3600 + 5 * 60 + 9) / 86400;\n"
     "  PrintLn(DateToStr(d)); PrintLn(TimeToStr(d)); PrintLn(DateTimeToStr(d));\n"
     "  PrintLn(DateTimeToStr(EncodeDate(2024, 2, 29)));\n"
     "  DecodeDate(d, y, m, dd); PrintLn(y); PrintLn(m); PrintLn(dd);\n"
     "  PrintLn(DayOfWeek(d)); PrintLn(DayOfWeek(EncodeDate(2026, 12, 13)));\n"
     "  PrintLn(IsLeapYear(1900)); PrintLn(IsLeapYear(2000)); PrintLn(IsLeapYear(2024)); "
     "PrintLn(IsLeapYear(2023));\n"
     "  PrintLn(Round(EncodeDate(1899, 12, 30))); PrintLn(Round(EncodeDate(2000, 1, 1)));\n"
     "end.",
     "29-2-24\n13:05:09\n29-2-24 13:05:09\n29-2-24\n2024\n2\n29\n5\n1\nFalse\nTrue\nTrue\nFalse\n0\n36526\n"},
};

// Val sets code to the 1-based position of the first character it rejects, or 0, and leaves 0 in
// the value on failure. '12x' gives 3, '' gives 1 and '2.5.1' gives 4, the second point. A leading
// blank is allowed and '$' reads hex.
TEST(PasSysUtils, Conversions)
{
  // Str without a width writes a float in full scientific form with a blank for the sign. With
  // width and decimals it pads on the left. Width 0 or a negative width adds no padding. Negative
  // decimals switch to scientific form that fills the width: ' 3.14E+000' is 10 characters. More
  // decimals than a double holds print its binary digits and then zeros. BoolToStr(b, False) gives
  // -1 and 0, and StrToBool takes any nonzero number as True.
  ExpectOutputs(ConversionCases, std::size(ConversionCases));
}

// Format takes widths and precisions from the argument list with '*'. In '[%*s|%1:s]' the 3 is the
// width and '%1:s' reuses 'ab', the argument at index 1. FormatFloat's ';' sections give negatives
// and zero their own mask, and a negative section such as '(0.0)' prints no minus sign.
TEST(PasSysUtils, FloatTexts)
{
  ExpectOutputs(FloatTextCases, std::size(FloatTextCases));
}

TEST(PasSysUtils, Strings)
{
  ExpectOutputs(StringCases, std::size(StringCases));
}

TEST(PasSysUtils, Maths)
{
  ExpectOutputs(MathCases, std::size(MathCases));
}

TEST(PasSysUtils, Dates)
{
  ExpectOutputs(DateCases, std::size(DateCases));
}

// Every case of the five tables goes to fpc in one call, so compiles can overlap across tables.
// The test is skipped when fpc is missing. The engine's output and fpc's output are compared
// against the same expected text.
TEST(PasSysUtils, AgreesWithFreePascal)
{
  std::vector<TOutputCase> all;
  all.insert(all.end(), std::begin(ConversionCases), std::end(ConversionCases));
  all.insert(all.end(), std::begin(FloatTextCases), std::end(FloatTextCases));
  all.insert(all.end(), std::begin(StringCases), std::end(StringCases));
  all.insert(all.end(), std::begin(MathCases), std::end(MathCases));
  all.insert(all.end(), std::begin(DateCases), std::end(DateCases));
  ExpectFpcOutputs(all.data(), all.size());
}

// Where the dialect differs from Free Pascal: 64-bit integers, UTF-16 strings, and BoolToStr of one
// argument.
TEST(PasSysUtils, DialectValues)
{
  // These scripts use statements at top level without begin..end., which fpc would reject, so they
  // stay out of the fpc comparison. Integer and String are 8 bytes and Char is 2. Beyond 64 bits
  // Val only has to report a nonzero code. The clock-dependent case checks ranges and relations
  // instead of values.
  const TOutputCase cases[] = {
      {"variant types",
       "var v: Variant;\n"
       "PrintLn(VarType(v) = varEmpty);\n"
       "v := 1; PrintLn(VarType(v) = varInt64); v := 'a'; PrintLn(VarType(v) = varUString);\n"
       "v := 1.5; PrintLn(VarType(v) = varDouble); v := True; PrintLn(VarType(v) = varBoolean);",
       "True\nTrue\nTrue\nTrue\nTrue\n"},
      {"sizes of the dialect's own types",
       "var b: Byte;\nPrintLn(SizeOf(Integer)); PrintLn(SizeOf(b)); PrintLn(SizeOf(Char)); "
       "PrintLn(SizeOf(String));",
       "8\n8\n2\n8\n"},
      {"BoolToStr of one argument", "PrintLn(BoolToStr(True) + BoolToStr(False));", "TrueFalse\n"},
      {"Val of a number beyond 64 bits",
       "var i, c: Integer;\nVal('99999999999999999999', i, c); PrintLn(c > 0);", "True\n"},
      {"time and date parts of now",
       "PrintLn((Time >= 0) and (Time < 1)); PrintLn(Date = Trunc(Now)); PrintLn(Length(DateToStr(Date)) >= "
       "6);",
       "True\nTrue\nTrue\n"},
  };
  ExpectOutputs(cases, std::size(cases));
}

TEST(PasSysUtils, RandomFollowsRandSeed)
{
  // Random values depend on the generator, so only properties are checked. Reseeding with the same
  // RandSeed repeats the same five draws. Random(0) and Random(-3) give 0. A range beyond 32 bits
  // stays in bounds. In 200 draws from 4 values, the chance that some value never comes up is
  // about 4 * 0.75^200, near 1e-25.
  const TOutputCase cases[] = {
      {"same seed, same numbers",
       "var a, b: array of Integer; i: Integer;\n"
       "RandSeed := 42; for i := 1 to 5 do a.Add(Random(1000));\n"
       "RandSeed := 42; for i := 1 to 5 do b.Add(Random(1000));\n"
       "var same := True; for i := 0 to 4 do same := same and (a[i] = b[i]); PrintLn(same);",
       "True\n"},
      {"ranges",
       "var ok := True;\nfor var k := 1 to 500 do begin\n"
       "  var r := Random(7); if (r < 0) or (r > 6) then ok := False;\n"
       "  var f := Random; if (f < 0) or (f >= 1) then ok := False;\n"
       "  if Random(0) <> 0 then ok := False; if Random(-3) <> 0 then ok := False;\n"
       "  var big := Random(10000000000); if (big < 0) or (big >= 10000000000) then ok := False;\n"
       "end;\nPrintLn(ok);",
       "True\n"},
      {"every value of a small range comes up",
       "var seen: array[0..3] of Boolean; i: Integer;\nfor i := 1 to 200 do seen[Random(4)] := True;\n"
       "PrintLn(seen[0] and seen[1] and seen[2] and seen[3]);",
       "True\n"},
      {"Randomize changes the seed", "RandSeed := 0; Randomize; PrintLn(RandSeed <> 0);", "True\n"},
  };
  ExpectOutputs(cases, std::size(cases));
}

// The width syntax belongs to Str's first argument only.
TEST(PasSysUtils, StrWidthErrors)
{
  // Each column points at the token that breaks the rule. In 'Str(1, s:5)' column 9 is the colon
  // after s. In 'Str(1.5:5:2:1, s)' column 12 is the third colon. In 'Str(7:5:2, s)' column 9 is
  // the decimals. In "Str(1.5:5, 'x')" column 12 is the quoted literal. With no string argument
  // the error sits on Str itself, at column 1.
  const TErrorCase cases[] = {
      {"width on the string argument", "var s: String;\nStr(1, s:5);", "\")\" expected", 2, 9},
      {"width elsewhere", "var i: Integer;\nPrintLn(i:5);", "\")\" expected", 2, 10},
      {"three colons", "var s: String;\nStr(1.5:5:2:1, s);", "\")\" expected", 2, 12},
      {"float width", "var s: String;\nStr(1.5:2.5, s);",
       "Incompatible types: Cannot assign \"Float\" to \"Integer\"", 2, 9},
      {"string decimals", "var s: String;\nStr(1.5:8:'2', s);",
       "Incompatible types: Cannot assign \"String\" to \"Integer\"", 2, 11},
      {"decimals of an integer", "var s: String;\nStr(7:5:2, s);", "Decimals need a Float value", 2, 9},
      {"a string value", "var s: String;\nStr('a':5, s);",
       "Incompatible types: Cannot assign \"String\" to \"Float\"", 2, 5},
      {"not a variable", "Str(1.5:5, 'x');", "String variable expected", 1, 12},
      {"no string argument", "Str(1.5:5);", "More arguments expected", 1, 1},
  };
  ExpectErrors(cases, std::size(cases));
}

TEST(PasSysUtils, RunErrors)
{
  // Each script must fail at run time with exactly one message. RunScript returns that message
  // with the 'Runtime Error: ' prefix and the position. In the FreeAndNil case, column 39 is the
  // second FreeAndNil: b aliases the object already freed through a. In the abstract case, column
  // 10 is the M of 'A.Create.M'.
  const struct {
    const char *Name, *Source, *Message;
  } cases[] = {
      {"not a boolean", "PrintLn(StrToBool('yes'));",
       "'yes' is not a valid boolean value [line: 1, column: 9]"},
      {"month 13", "PrintLn(EncodeDate(2024, 13, 1));",
       "Invalid argument to date encode [line: 1, column: 9]"},
      {"February 30", "PrintLn(EncodeDate(2023, 2, 29));",
       "Invalid argument to date encode [line: 1, column: 9]"},
      {"year 0", "PrintLn(EncodeDate(0, 1, 1));", "Invalid argument to date encode [line: 1, column: 9]"},
      {"date out of range", "var y, m, d: Integer;\nDecodeDate(1e300, y, m, d);",
       "Invalid date [line: 2, column: 1]"},
      {"huge dupe", "PrintLn(DupeString('abc', 1000000000));",
       "Invalid count 1000000000 [line: 1, column: 9]"},
      {"FreeAndNil twice on one object",
       "type T = class end;\nvar a, b: T;\na := T.Create; b := a; FreeAndNil(a); FreeAndNil(b);",
       "Object already destroyed [line: 3, column: 39]"},
      {"abstract method", "type A = class procedure M; virtual; abstract; end;\nA.Create.M;",
       "Method \"A.M\" is abstract [line: 2, column: 10]"},
      {"huge Str width", "var s: String;\nStr(1:2000000000, s);",
       "Invalid width 2000000000 [line: 2, column: 1]"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    const TScriptOutcome r = RunScript(QString::fromUtf8(c.Source));
    EXPECT_EQ(r.Messages.toStdString(), std::string("Runtime Error: ") + c.Message);
  }
  // Unlike the aliased case, FreeAndNil twice on one variable raises nothing, because the first
  // call leaves o unassigned. The abstract-method and bad-boolean failures arrive as
  // EAbstractError and EConvertError, which a script can catch.
  const TScriptOutcome r = RunScript(QStringLiteral(
      "type A = class procedure M; virtual; abstract; end;\n"
      "try A.Create.M; except on E: EAbstractError do PrintLn(E.ClassName); end;\n"
      "try StrToBool('x'); except on E: EConvertError do PrintLn(E.ClassName); end;\n"
      "type T = class end;\nvar o := T.Create; FreeAndNil(o); PrintLn(Assigned(o)); FreeAndNil(o);"));
  EXPECT_EQ(r.Messages.toStdString(), "");
  EXPECT_EQ(r.Output.toStdString(), "EAbstractError\nEConvertError\nFalse\n");
}

TEST(PasSysUtils, CompileErrors)
{
  const TErrorCase cases[] = {
      {"FreeAndNil of a value", "type T = class end;\nFreeAndNil(T.Create);", "Object variable expected", 2,
       14},
      {"FreeAndNil of an integer", "var i: Integer;\nFreeAndNil(i);", "Object variable expected", 2, 12},
      {"Inc of a string", "var s: String;\nInc(s);", "Integer variable expected", 2, 5},
      {"SizeOf of a record", "type R = record A: Integer; end;\nPrintLn(SizeOf(R));", "Simple type expected",
       2, 16},
      {"Val into a string", "var s: String; c: Integer;\nVal('1', s, c);", "", 2, 1},
      {"UpCase of a number", "PrintLn(UpCase(1));", "", 1, 1},
  };
  // ExpectErrors is not used here because it always compares the message text. Cases with an empty
  // message only need compilation to fail.
  for (const TErrorCase &c : cases) {
    SCOPED_TRACE(c.Name);
    TPasEngine engine;
    auto program = engine.Compile(QString::fromUtf8(c.Source));
    ASSERT_TRUE(program->HasErrors());
    // An empty message skips the text and position checks, since only the failure itself is
    // asserted for those cases.
    if (*c.Message) {
      EXPECT_EQ(program->Messages().front().Text.toStdString(), c.Message);
      EXPECT_EQ(program->Messages().front().Pos.Line, c.Line);
      EXPECT_EQ(program->Messages().front().Pos.Col, c.Col);
    }
  }
}

TEST(PasSysUtils, ReadLnTakesLinesFromTheHost)
{
  TPasEngine engine;
  auto program = engine.Compile(QStringLiteral(
      "var s: String;\nReadLn(s); PrintLn('[' + s + ']'); ReadLn; ReadLn(s); PrintLn('[' + s + ']');\n"
      "ReadLn(s); PrintLn('[' + s + ']');"));
  ASSERT_FALSE(program->HasErrors()) << program->MessagesText().toStdString();
  // Four reads meet three lines. The bare ReadLn consumes 'skipped', and the last ReadLn(s) finds
  // the list empty, gets false from the callback and reads an empty line.
  QStringList lines{QStringLiteral("first"), QStringLiteral("skipped"), QStringLiteral("third")};
  TPasRunControl control;
  control.ReadLine = [&](QString &ALine) {
    if (lines.isEmpty())
      return false;
    ALine = lines.takeFirst();
    return true;
  };
  // Output shows the first, third and empty reads, so the bare ReadLn's line must not reach s.
  EXPECT_EQ(program->Run(&control).Output.toStdString(), "[first]\n[third]\n[]\n");
  // without an input callback a line is empty
  EXPECT_EQ(program->Run().Output.toStdString(), "[]\n[]\n[]\n");
  // a debugged run reads through the debugger
  TPasDebugger dbg(program);
  int asked = 0;
  dbg.OnReadLine = [&](QString &ALine) {
    ALine = QStringLiteral("line %1").arg(++asked);
    return true;
  };
  EXPECT_EQ(dbg.BeginDebug().Output.toStdString(), "[line 1]\n[line 3]\n[line 4]\n");
}

TEST(PasSysUtils, OutputDebugStringGoesToTheHost)
{
  TPasEngine engine;
  // OutputDebugString text must reach only the DebugMessage callback, in call order, and never the
  // program's output.
  auto program =
      engine.Compile(QStringLiteral("OutputDebugString('a'); PrintLn('x'); OutputDebugString('b');"));
  QStringList seen;
  TPasRunControl control;
  control.DebugMessage = [&](const QString &AText) { seen << AText; };
  EXPECT_EQ(program->Run(&control).Output.toStdString(), "x\n");
  EXPECT_EQ(seen.join(u',').toStdString(), "a,b");
}

TEST(PasSysUtils, FloatTextsFollowTheLocale)
{
  // The German locale swaps the separators. Both results are computed before the default is set
  // back to C, so a failed expectation cannot leave the locale changed for later tests.
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  const QString fixed = FloatToStrF(1234.5, TFloatFormat::Number, 15, 2);
  const QString mask = FormatFloat(QStringLiteral("#,##0.00"), 1234.5);
  QLocale::setDefault(QLocale::c());
  EXPECT_EQ(fixed.toStdString(), "1.234,50");
  EXPECT_EQ(mask.toStdString(), "1.234,50");
  // Besides the locale, this checks infinity printed as INF, an empty mask falling back to the
  // general form, a mask of quoted text only printing just the text, and rounding that carries
  // into a new digit: 999.999 becomes 1000.00.
  EXPECT_EQ(FloatToStrF(qInf(), TFloatFormat::Fixed, 15, 2).toStdString(), "INF");
  EXPECT_EQ(FormatFloat(QString(), 2.5).toStdString(), "2.5");
  EXPECT_EQ(FormatFloat(QStringLiteral("'only text'"), 2.5).toStdString(), "only text");
  EXPECT_EQ(FormatFloat(QStringLiteral("0.00"), 999.999).toStdString(), "1000.00");
}

TEST(PasSysUtils, ValScanners)
{
  // Value is what ValInt returns and Code the 1-based position it reports, 0 on success.
  // '9223372036854775808' is one past INT64_MAX, so Code is 19, its last digit, and the value is
  // 0. INT64_MIN still parses because the negative range reaches one further. '$' alone and '-'
  // alone fail at position 2, where a digit was needed. A trailing blank fails too, though a
  // leading one is allowed.
  const struct {
    const char *Text;
    int64_t Value;
    int Code;
  } ints[] = {{"0", 0, 0},
              {"-9223372036854775808", INT64_MIN, 0},
              {"9223372036854775808", 0, 19},
              {"+5", 5, 0},
              {"$", 0, 2},
              {"1 ", 0, 2},
              {"-", 0, 2},
              {"$7fffffffffffffff", INT64_MAX, 0}};
  for (const auto &c : ints) {
    SCOPED_TRACE(c.Text);
    // code starts at -1 so a scanner that never writes it fails the check.
    int code = -1;
    EXPECT_EQ(ValInt(QString::fromLatin1(c.Text), code), c.Value);
    EXPECT_EQ(code, c.Code);
  }
  int code = -1;
  EXPECT_EQ(ValFloat(QStringLiteral("-.5"), code), -0.5);
  EXPECT_EQ(code, 0);
  // '1e' has no exponent digits, so the error lands at 3, one past the end. '.' has no digits at
  // all and fails at 2.
  ValFloat(QStringLiteral("1e"), code);
  EXPECT_EQ(code, 3);
  ValFloat(QStringLiteral("."), code);
  EXPECT_EQ(code, 2);
}

TEST(PasSysUtils, RoutinesAreSuggested)
{
  TPasEngine engine;
  QStringList names;
  for (const TPasSuggestion &s : Suggestions(engine, QStringLiteral("var x := 1;\n\n"), 2, 1))
    names << s.Code.toLower();
  for (const char *name : {"FreeAndNil",
                           "SizeOf",
                           "UpCase",
                           "Val",
                           "Str",
                           "StrToBool",
                           "TryStrToInt",
                           "TryStrToFloat",
                           "FloatToStrF",
                           "FormatFloat",
                           "PosEx",
                           "LastDelimiter",
                           "ReverseString",
                           "DupeString",
                           "SameStr",
                           "ExtractFileName",
                           "ExtractFileExt",
                           "ExtractFilePath",
                           "ChangeFileExt",
                           "IntPower",
                           "Hypot",
                           "MaxInt",
                           "RandSeed",
                           "Time",
                           "DateToStr",
                           "TimeToStr",
                           "DateTimeToStr",
                           "EncodeDate",
                           "DecodeDate",
                           "DayOfWeek",
                           "IsLeapYear",
                           "VarType",
                           "ReadLn",
                           "OutputDebugString",
                           "EAbstractError",
                           "TFloatFormat",
                           "TDuplicates",
                           "EStringListError"})
    EXPECT_TRUE(names.contains(QString::fromLatin1(name).toLower())) << name;
}

} // namespace
