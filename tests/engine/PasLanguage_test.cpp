#include "PasTest_support.h"

#include <gtest/gtest.h>

namespace {

// Declarations and statements as users write them in Delphi; both the engine and Free Pascal's
// Delphi mode must print exactly the expected text.
const TOutputCase LanguageCases[] = {
    {"exception hierarchies declared without a body",
     "type\n"
     "  EBase = class(Exception);\n"
     "  EMyError = class(EBase);\n"
     "  EOther = class(EMyError)\n"
     "  end;\n"
     "begin\n"
     "  try raise EMyError.Create('boom'); except on E: EBase do PrintLn(E.ClassName + ': ' + E.Message); end;\n"
     "  try raise EOther.CreateFmt('x%d', [3]); except on E: EMyError do PrintLn(E.ClassName + E.Message); end;\n"
     "  try raise EBase.Create('b'); except on E: EMyError do PrintLn('wrong'); on E: Exception do "
     "PrintLn('base'); end;\n"
     "end.",
     "EMyError: boom\nEOtherx3\nbase\n"},
    {"object members reached without Self",
     "type\n"
     "  TBase = class procedure Hello; virtual; function Twice(X: Integer): Integer; end;\n"
     "  TChild = class(TBase) procedure Hello; override; procedure Run; procedure Done; end;\n"
     "procedure TBase.Hello; begin PrintLn('base hello'); end;\n"
     "function TBase.Twice(X: Integer): Integer; begin Result := 2 * X; end;\n"
     "procedure TChild.Hello; begin PrintLn('child hello'); end;\n"
     "procedure TChild.Run; begin Hello; PrintLn(Twice(4)); PrintLn(ClassName); end;\n"
     "procedure TChild.Done; begin PrintLn('freeing'); Free; end;\n"
     "var c: TChild;\n"
     "begin c := TChild.Create; c.Run; c.Done; end.",
     "child hello\n8\nTChild\nfreeing\n"},
    {"integer types by name and their ranges",
     "var a: ShortInt; b: SmallInt; c: LongInt; d: Cardinal; e: LongWord; f: Int64; g: UInt64; h: NativeInt;\n"
     "begin\n"
     "  PrintLn(High(ShortInt)); PrintLn(Low(ShortInt)); PrintLn(High(SmallInt)); PrintLn(Low(SmallInt));\n"
     "  PrintLn(High(LongInt)); PrintLn(Low(LongInt)); PrintLn(High(Cardinal)); PrintLn(High(LongWord));\n"
     "  PrintLn(Low(Cardinal)); PrintLn(High(Int64)); PrintLn(Low(Int64)); PrintLn(Low(UInt64));\n"
     "  PrintLn(High(NativeInt)); PrintLn(SizeOf(ShortInt) + SizeOf(SmallInt) * 10 + SizeOf(LongWord) * 100);\n"
     "  a := -100; b := 1000; c := -100000; d := 4000000000; e := 5; f := 1; g := 7; h := 9;\n"
     "  PrintLn(a + b + c + d + e + f + g + h);\n"
     "end.",
     "127\n-128\n32767\n-32768\n2147483647\n-2147483648\n4294967295\n4294967295\n0\n"
     "9223372036854775807\n-9223372036854775808\n0\n9223372036854775807\n421\n3999900922\n"},
    {"MaxInt is the highest Integer", "begin PrintLn(MaxInt = High(Integer)); end.", "True\n"},
    {"for-in reads the array it started with; SetLength leaves other holders as they were",
     "type TInts = array of Integer;\n"
     "var a, b: TInts; x, n: Integer;\n"
     "procedure Grow(c: TInts); begin SetLength(c, 8); c[0] := 5; end;\n"
     "begin\n"
     "  SetLength(a, 3); a[0] := 1; a[1] := 2; a[2] := 3; n := 0;\n"
     "  for x in a do begin Inc(n); PrintLn(x); if n = 1 then SetLength(a, 10); if n = 2 then SetLength(a, 1); end;\n"
     "  PrintLn(Length(a));\n"
     "  b := a; SetLength(a, 4); a[0] := 9; PrintLn(Length(b)); PrintLn(b[0]);\n"
     "  b := a; b[1] := 7; PrintLn(a[1]); Grow(a); PrintLn(Length(a)); PrintLn(a[0]);\n"
     "end.",
     "1\n2\n3\n1\n1\n1\n7\n4\n9\n"},
    {"construction and destruction hooks; a constructor that raises destroys its object",
     "type\n"
     "  TRes = class\n"
     "    Name: string;\n"
     "    constructor Create(const AName: string; Bad: Boolean);\n"
     "    destructor Destroy; override;\n"
     "    procedure AfterConstruction; override;\n"
     "    procedure BeforeDestruction; override;\n"
     "  end;\n"
     "  TOther = class end;\n"
     "constructor TRes.Create(const AName: string; Bad: Boolean);\n"
     "begin inherited Create; Name := AName; PrintLn('create ' + Name); if Bad then raise EConvertError.Create('bad ' + Name); end;\n"
     "destructor TRes.Destroy; begin PrintLn('destroy ' + Name); inherited; end;\n"
     "procedure TRes.AfterConstruction; begin inherited; PrintLn('after ' + Name); end;\n"
     "procedure TRes.BeforeDestruction; begin PrintLn('before ' + Name); inherited; end;\n"
     "var r: TRes; o: TObject;\n"
     "begin\n"
     "  r := TRes.Create('a', False); r.Free;\n"
     "  r := TRes.Create('b', False); r.Destroy;\n"
     "  r := nil;\n"
     "  try r := TRes.Create('c', True); except on E: EConvertError do PrintLn(E.Message); end;\n"
     "  PrintLn(r = nil);\n"
     "  o := TOther.Create;\n"
     "  try (o as TRes).Free; except on E: EInvalidCast do PrintLn(E.ClassName); end;\n"
     "  try (o as TRes).Free; except on E: Exception do PrintLn(E is EInvalidCast); end;\n"
     "  PrintLn((o as TObject).ClassName); o.Free;\n"
     "end.",
     "create a\nafter a\nbefore a\ndestroy a\ncreate b\nafter b\nbefore b\ndestroy b\ncreate c\ndestroy c\n"
     "bad c\nTrue\nEInvalidCast\nTrue\nTOther\n"},
};

TEST(PasLanguage, Features)
{
  ExpectOutputs(LanguageCases, std::size(LanguageCases));
}

TEST(PasLanguage, AgreesWithFreePascal)
{
  ExpectFpcOutputs(LanguageCases, std::size(LanguageCases));
}

// Where the engine keeps Delphi's rule or its own 64-bit integers rather than Free Pascal's.
TEST(PasLanguage, DialectValues)
{
  const TOutputCase cases[] = {
      {"MaxInt is 64 bits wide, as Integer", "PrintLn(MaxInt); PrintLn(High(UInt64));",
       "9223372036854775807\n9223372036854775807\n"},
      {"StrToInt and StrToIntDef refuse blanks around the number",
       "PrintLn(StrToIntDef(' 12', -1)); PrintLn(StrToIntDef('12 ', -1)); PrintLn(StrToIntDef('$ 1F', -1));\n"
       "PrintLn(StrToIntDef('12', -1)); PrintLn(StrToIntDef('+7', -1)); PrintLn(StrToIntDef('$1F', -1));\n"
       "try StrToInt(#9'5'); except on E: EConvertError do PrintLn(E.Message); end;",
       "-1\n-1\n-1\n12\n7\n31\n'\t5' is not a valid integer value\n"},
  };
  ExpectOutputs(cases, std::size(cases));
}

} // namespace
