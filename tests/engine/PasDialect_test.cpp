#include "PasTest_support.h"

#include <gtest/gtest.h>

namespace {

// Programs in the common ground of the dialect and Free Pascal's Delphi mode: both must print
// exactly the expected text.
const TOutputCase SetCases[] = {
    {"enumeration sets",
     "type TDay = (Mon, Tue, Wed, Thu, Fri, Sat, Sun); TDays = set of TDay;\n"
     "const Weekend: TDays = [Sat, Sun];\n"
     "var d: TDay; s, w: TDays;\n"
     "begin\n"
     "  s := [Mon, Wed..Fri]; Include(s, Sun); Exclude(s, Wed);\n"
     "  for d in s do Print(Ord(d)); PrintLn('');\n"
     "  PrintLn(Sat in s); PrintLn(Sun in s);\n"
     "  w := s * Weekend; for d in w do Print(Ord(d)); PrintLn('');\n"
     "  s := s - [Mon] + [Tue]; for d in s do Print(Ord(d)); PrintLn('');\n"
     "  PrintLn(s = [Tue, Thu, Fri, Sun]); PrintLn([Tue] <= s); PrintLn(s >= [Mon]); PrintLn(s <> []);\n"
     "end.",
     "0346\nFalse\nTrue\n6\n1346\nTrue\nTrue\nFalse\nTrue\n"},
    {"sets of characters and of a subrange",
     "type TDigit = 0..9;\n"
     "var cs: set of Char; n: set of TDigit; i: Integer;\n"
     "begin\n"
     "  cs := ['a'..'e', 'x'];\n"
     "  for i := 0 to 3 do if Chr(Ord('a') + i * 2) in cs then Print('y') else Print('n'); PrintLn('');\n"
     "  n := []; for i := 0 to 9 do if i mod 3 = 0 then Include(n, i);\n"
     "  for i in n do Print(i); PrintLn('');\n"
     "end.",
     "yyyn\n0369\n"},
    {"a set copied by assignment is a value of its own",
     "type TS = set of 0..63;\n"
     "var a, b: TS; i: Integer;\n"
     "begin\n"
     "  a := [1, 2]; b := a; Include(b, 3); Exclude(a, 1);\n"
     "  for i in a do Print(i); PrintLn(''); for i in b do Print(i); PrintLn('');\n"
     "end.",
     "2\n123\n"},
    {"set parameters and results",
     "type TC = (cRed, cGreen, cBlue); TCs = set of TC;\n"
     "function Without(s: TCs; c: TC): TCs; begin Result := s - [c]; end;\n"
     "var c: TC;\n"
     "begin\n"
     "  for c in Without([cRed, cBlue], cRed) do PrintLn(Ord(c));\n"
     "  PrintLn([cGreen] + Without([cRed], cRed) = [cGreen]);\n"
     "end.",
     "2\nTrue\n"},
    {"for in an enumeration and a subrange",
     "type TDay = (Mon, Tue, Wed, Thu, Fri, Sat, Sun); TWork = Mon..Fri;\n"
     "var d: TDay;\n"
     "begin\n"
     "  for d in TWork do Print(Ord(d)); PrintLn('');\n"
     "  for d in TDay do if d > Fri then Print(Ord(d)); PrintLn('');\n"
     "  PrintLn(Ord(Low(TWork))); PrintLn(Ord(High(TWork)));\n"
     "end.",
     "01234\n56\n0\n4\n"},
};

TEST(PasDialect, Sets)
{
  ExpectOutputs(SetCases, std::size(SetCases));
}

TEST(PasDialect, SetsAgreeWithFreePascal)
{
  ExpectFpcOutputs(SetCases, std::size(SetCases));
}

TEST(PasDialect, SetErrors)
{
  const TErrorCase cases[] = {
      {"base type too large", "type T = set of Integer;", "Set base type out of range", 1, 17},
      {"range beyond 255", "type T = set of 0..300;", "Set base type out of range", 1, 17},
      {"members of another type", "type E = (a, b); F = (c, d); TS = set of E;\nvar s: TS;\ns := [c];",
       "Incompatible types: Cannot assign \"F\" to \"E\"", 3, 7},
      {"sets of different types",
       "type E = (a, b); F = (c, d);\nvar s: set of E; t: set of F;\nPrintLn(s = t);",
       "Operator \"=\" cannot be applied to \"set of E\" and \"set of F\"", 3, 11},
      {"strict subset is not an operator", "type S = set of 0..9;\nvar a, b: S;\nPrintLn(a < b);",
       "Operator \"<\" cannot be applied to \"S\" and \"S\"", 3, 11},
      {"include needs a set variable", "var i: Integer;\nInclude(i, 1);", "Set variable expected", 2, 9},
      {"subrange bounds reversed", "type T = 5..1;", "Lower bound exceeds the upper bound", 1, 10},
      {"for in a type without a range", "for var i in Integer do PrintLn(i);",
       "Enumeration or subrange type expected", 1, 14},
  };
  ExpectErrors(cases, std::size(cases));
}

TEST(PasDialect, SetRunErrors)
{
  const TScriptOutcome r = RunScript("var s: set of Char;\nvar c := Chr(300);\nInclude(s, c);");
  EXPECT_EQ(r.Messages.toStdString(), "Runtime Error: Set element 300 out of range [line: 3, column: 1]");
}

const TOutputCase RecordCases[] = {
    {"methods, properties, constructors and class members of records",
     "type\n"
     "  TVec = record\n"
     "  private\n"
     "    FX, FY: Integer;\n"
     "  public\n"
     "    const Zero = 0;\n"
     "    class var Made: Integer;\n"
     "    constructor Create(AX, AY: Integer);\n"
     "    function Len2: Integer;\n"
     "    procedure Scale(k: Integer);\n"
     "    function Add(const o: TVec): TVec;\n"
     "    class function UnitX: TVec; static;\n"
     "    property X: Integer read FX write FX;\n"
     "    property Y: Integer read FY;\n"
     "  end;\n"
     "constructor TVec.Create(AX, AY: Integer); begin FX := AX; FY := AY; Inc(Made); end;\n"
     "function TVec.Len2: Integer; begin Result := FX * FX + FY * FY; end;\n"
     "procedure TVec.Scale(k: Integer); begin FX := FX * k; Self.FY := Self.FY * k; end;\n"
     "function TVec.Add(const o: TVec): TVec; begin Result := TVec.Create(FX + o.FX, FY + o.Y); end;\n"
     "class function TVec.UnitX: TVec; begin Result := TVec.Create(1, 0); end;\n"
     "var a, b: TVec;\n"
     "begin\n"
     "  a := TVec.Create(3, 4); PrintLn(a.Len2);\n"
     "  b := a; b.Scale(2); PrintLn(a.X); PrintLn(b.X);\n"
     "  a.X := 10; PrintLn(a.Add(b).Len2);\n"
     "  PrintLn(TVec.UnitX.X); PrintLn(TVec.Made); PrintLn(TVec.Zero);\n"
     "end.",
     "25\n3\n6\n400\n1\n3\n0\n"},
    {"a record method changes the element it is called on",
     "type TCell = record V: Integer; procedure Bump; end;\n"
     "procedure TCell.Bump; begin Inc(V); end;\n"
     "var a: array[1..3] of TCell; i: Integer;\n"
     "begin\n"
     "  a[2].Bump; a[2].Bump; a[3].Bump;\n"
     "  for i := 1 to 3 do Print(a[i].V); PrintLn('');\n"
     "end.",
     "021\n"},
    {"class vars, class constants and nested types of classes",
     "type TOuter = class\n"
     "  public\n"
     "    type TInner = record A: Integer; end;\n"
     "    const Limit = 3;\n"
     "    class var Count: Integer;\n"
     "    class function Next: Integer;\n"
     "    function Twice: Integer;\n"
     "  end;\n"
     "class function TOuter.Next: Integer; begin Inc(Count); Result := Count * Limit; end;\n"
     "function TOuter.Twice: Integer; begin Result := 2 * Next; end;\n"
     "var i: TOuter.TInner; o: TOuter;\n"
     "begin\n"
     "  PrintLn(TOuter.Next); PrintLn(TOuter.Next); PrintLn(TOuter.Limit);\n"
     "  o := TOuter.Create; PrintLn(o.Twice); PrintLn(o.Count); o.Free;\n"
     "  i.A := 5; PrintLn(i.A);\n"
     "end.",
     "3\n6\n3\n18\n3\n5\n"},
};

TEST(PasDialect, Records)
{
  ExpectOutputs(RecordCases, std::size(RecordCases));
}

TEST(PasDialect, RecordsAgreeWithFreePascal)
{
  ExpectFpcOutputs(RecordCases, std::size(RecordCases));
}

TEST(PasDialect, RecordErrors)
{
  const TErrorCase cases[] = {
      {"method not declared", "type R = record A: Integer; end;\nprocedure R.M; begin end;",
       "Method \"M\" not declared in class \"R\"", 2, 11},
      {"method not implemented", "type R = record\n  procedure M;\nend;",
       "Method \"R.M\" is declared but not implemented", 2, 13},
      {"instance method through the type",
       "type R = record procedure M; end;\nprocedure R.M; begin end;\nR.M;", "Method \"M\" needs an instance",
       3, 3},
      {"class constant must be constant", "type T = class\n  const C = Random;\nend;",
       "Constant expression expected", 2, 13},
      {"unknown nested type", "type T = class end;\nvar x: T.TNone;", "Unknown type \"T.TNone\"", 2, 8},
  };
  ExpectErrors(cases, std::size(cases));
}

} // namespace
