/*
 * Runs Pascal scripts that exercise Delphi declarations and statements and compares their printed
 * output with fixed text. LanguageCases feeds two tests: Features through ExpectOutputs and
 * AgreesWithFreePascal through ExpectFpcOutputs, so every case in it is held to both.
 * DialectValues keeps a separate table passed to ExpectOutputs alone, for results where the engine
 * and Free Pascal differ. Each case is a name, a source and the exact expected text, and every
 * expected text shown ends each printed line with a newline.
 */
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
    {"a value stored in a fixed-width integer type keeps its low bits",
     "var b: Byte; w: Word; si: ShortInt; sm: SmallInt; li: LongInt; c: Cardinal; h: LongWord;\n"
     "    s: string; i: Integer; a: array[0..1] of Byte; d: array of Word;\n"
     "function Low8(x: Integer): Byte; begin Result := x; end;\n"
     "begin\n"
     "  b := 255; b := b + 1; PrintLn(b); b := 0; Dec(b); PrintLn(b);\n"
     "  si := 127; Inc(si); PrintLn(si); sm := -32768; sm := sm - 1; PrintLn(sm);\n"
     "  li := 2147483647; li := li + 1; PrintLn(li); w := 65535; Inc(w, 2); PrintLn(w);\n"
     "  c := 0; c := c - 1; PrintLn(c);\n"
     "  h := 2166136261; s := 'hello';\n"
     "  for i := 1 to Length(s) do h := (h xor Ord(s[i])) * 16777619;\n"
     "  PrintLn(h);\n"
     "  a[0] := 250; a[0] := a[0] + 10; a[1] := 0; Inc(a[1], 300); PrintLn(a[0]); PrintLn(a[1]);\n"
     "  SetLength(d, 1); i := 70000; d[0] := i; PrintLn(d[0]);\n"
     "  PrintLn(Low8(513)); PrintLn(Byte(300)); PrintLn(ShortInt(200)); PrintLn(Word(-1));\n"
     "  i := 1000; b := i; PrintLn(b); w := b * 1000; PrintLn(w);\n"
     "end.",
     "0\n255\n-128\n32767\n-2147483648\n1\n4294967295\n1335831723\n4\n44\n4464\n1\n44\n-56\n65535\n232\n35392\n"},
    {"Currency keeps four decimals, halves to even",
     "var c: Currency; i: Integer;\n"
     "procedure Show(v: Currency); begin PrintLn(CurrToStr(v)); end;\n"
     "function Half(v: Currency): Currency; begin Result := v / 2; end;\n"
     "begin\n"
     "  c := 1 / 3; Show(c); c := c * 3; Show(c); Show(-1.23456);\n"
     "  Show(0.00015); Show(0.00025); Show(Half(0.0003)); Show(7 + 0.00005);\n"
     "  c := 0; for i := 1 to 10 do c := c + 0.1; PrintLn(c = 1);\n"
     "  c := 19.99; Show(c * 3); PrintLn(Round(c)); PrintLn(FloatToStr(c));\n"
     "end.",
     "0.3333\n0.9999\n-1.2346\n0.0002\n0.0002\n0.0002\n7\nTrue\n59.97\n20\n19.99\n"},
    {"constants computed from built-in functions without effects",
     "const\n"
     "  FourPiSq = 4 * Pi * Pi;\n"
     "  Root = Sqrt(2.0) / 2 + Sin(0) + Cos(0) + ArcTan(0) + Exp(0) + Ln(1);\n"
     "  Steps = Round(2.5) + Trunc(-2.7) + Round(3.5);\n"
     "  Parts = Frac(2.75) + Int(2.75);\n"
     "  Odd3 = Odd(3);\n"
     "type TSlots = array[0..Steps - 2] of Integer;\n"
     "var s: TSlots;\n"
     "begin\n"
     "  PrintLn(Format('%.6f %.6f %.2f', [FourPiSq, Root, Parts])); PrintLn(Steps); PrintLn(Odd3); PrintLn(Length(s));\n"
     "end.",
     "39.478418 2.707107 2.75\n4\nTrue\n3\n"},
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
    {"record operators: arithmetic, comparison, Implicit and Explicit",
     "type\n"
     "  TVec = record\n"
     "    X, Y: Integer;\n"
     "    class operator Add(const A, B: TVec): TVec;\n"
     "    class operator Subtract(const A, B: TVec): TVec;\n"
     "    class operator Multiply(const A: TVec; K: Integer): TVec;\n"
     "    class operator Negative(const A: TVec): TVec;\n"
     "    class operator Equal(const A, B: TVec): Boolean;\n"
     "    class operator NotEqual(const A, B: TVec): Boolean;\n"
     "    class operator LessThan(const A, B: TVec): Boolean;\n"
     "    class operator Implicit(A: Integer): TVec;\n"
     "    class operator Explicit(const A: TVec): string;\n"
     "    function Len: Integer;\n"
     "  end;\n"
     "  TMoney = record\n"
     "    Cents: Int64;\n"
     "    class operator Divide(const A: TMoney; N: Integer): TMoney;\n"
     "    class operator GreaterThanOrEqual(const A, B: TMoney): Boolean;\n"
     "    class operator Implicit(const A: TMoney): string;\n"
     "  end;\n"
     "class operator TVec.Add(const A, B: TVec): TVec; begin Result.X := A.X + B.X; Result.Y := A.Y + B.Y; end;\n"
     "class operator TVec.Subtract(const A, B: TVec): TVec; begin Result.X := A.X - B.X; Result.Y := A.Y - B.Y; end;\n"
     "class operator TVec.Multiply(const A: TVec; K: Integer): TVec; begin Result.X := A.X * K; Result.Y := A.Y * K; end;\n"
     "class operator TVec.Negative(const A: TVec): TVec; begin Result.X := -A.X; Result.Y := -A.Y; end;\n"
     "class operator TVec.Equal(const A, B: TVec): Boolean; begin Result := (A.X = B.X) and (A.Y = B.Y); end;\n"
     "class operator TVec.NotEqual(const A, B: TVec): Boolean; begin Result := not (A = B); end;\n"
     "class operator TVec.LessThan(const A, B: TVec): Boolean; begin Result := A.Len < B.Len; end;\n"
     "class operator TVec.Implicit(A: Integer): TVec; begin Result.X := A; Result.Y := A; end;\n"
     "class operator TVec.Explicit(const A: TVec): string; begin Result := IntToStr(A.X) + ',' + IntToStr(A.Y); end;\n"
     "function TVec.Len: Integer; begin Result := Abs(X) + Abs(Y); end;\n"
     "class operator TMoney.Divide(const A: TMoney; N: Integer): TMoney; begin Result.Cents := A.Cents div N; end;\n"
     "class operator TMoney.GreaterThanOrEqual(const A, B: TMoney): Boolean; begin Result := A.Cents >= B.Cents; end;\n"
     "class operator TMoney.Implicit(const A: TMoney): string; begin Result := Format('%d.%.2d', [A.Cents div 100, A.Cents mod 100]); end;\n"
     "procedure Show(const V: TVec); begin PrintLn(string(V)); end;\n"
     "var a, b, c: TVec; m, h: TMoney; s: string;\n"
     "begin\n"
     "  a := 3; b.X := 1; b.Y := 2;\n"
     "  c := a + b * 2 - b;\n"
     "  PrintLn(string(c)); PrintLn(string(-c)); Show(5); Show(a + 1);\n"
     "  PrintLn(a = b); PrintLn(a <> b); PrintLn(b < a); PrintLn(c = 4); PrintLn(a = a);\n"
     "  m.Cents := 1005; h := m / 2; s := h; PrintLn(s); PrintLn(m >= h); PrintLn(h >= m);\n"
     "end.\n",
     "4,5\n"
     "-4,-5\n"
     "5,5\n"
     "4,4\n"
     "False\n"
     "True\n"
     "True\n"
     "False\n"
     "True\n"
     "5.02\n"
     "True\n"
     "False\n"},
    {"static arrays passed to open-array parameters",
     "procedure Fill(var A: array of Integer); var i: Integer; begin for i := 0 to High(A) do A[i] := i * i; end;\n"
     "function Sum(const A: array of Integer): Integer; var x: Integer; begin Result := 0; for x in A do Result := Result + x; end;\n"
     "function Cnt(A: array of Integer): Integer; begin A[0] := 99; Result := Length(A); end;\n"
     "procedure Swap2(var A: array of string); var t: string; begin t := A[0]; A[0] := A[High(A)]; A[High(A)] := t; end;\n"
     "var s: array[1..5] of Integer; w: array[5..7] of string; i: Integer;\n"
     "begin\n"
     "  Fill(s); PrintLn(Sum(s)); PrintLn(Cnt(s)); PrintLn(s[1]);\n"
     "  for i := 1 to 5 do Print(IntToStr(s[i]) + ' '); PrintLn('');\n"
     "  w[5] := 'x'; w[6] := 'y'; w[7] := 'z'; Swap2(w); PrintLn(w[5] + w[6] + w[7]);\n"
     "end.\n",
     "30\n"
     "5\n"
     "0\n"
     "0 1 4 9 16 \n"
     "zyx\n"},
    {"parameterless function values are called where a value is needed",
     "type TF = function: Integer; TB = function: Boolean;\n"
     "function Seven: Integer; begin Result := 7; end;\n"
     "function Yes: Boolean; begin Result := True; end;\n"
     "var f: TF; b: TB; n: Integer; s: string;\n"
     "begin\n"
     "  f := Seven; b := Yes;\n"
     "  n := f; PrintLn(n); PrintLn(IntToStr(f)); PrintLn(f + 1);\n"
     "  s := 'n=' + IntToStr(f); PrintLn(s);\n"
     "  if b then PrintLn('called'); if b and (f > 5) then PrintLn('both');\n"
     "  if Assigned(f) then PrintLn('assigned');\n"
     "  f := nil; PrintLn(Assigned(f));\n"
     "end.\n",
     "7\n"
     "7\n"
     "8\n"
     "n=7\n"
     "called\n"
     "both\n"
     "assigned\n"
     "False\n"},
    {"methods of a nested class implemented outside it",
     "type\n"
     "  TOuter = class\n"
     "  type\n"
     "    TInner = class\n"
     "      Count: Integer;\n"
     "      procedure Hello;\n"
     "      function Twice(X: Integer): Integer;\n"
     "    end;\n"
     "  public\n"
     "    Inner: TInner;\n"
     "    constructor Create;\n"
     "    destructor Destroy; override;\n"
     "  end;\n"
     "constructor TOuter.Create; begin inherited; Inner := TInner.Create; end;\n"
     "destructor TOuter.Destroy; begin Inner.Free; inherited; end;\n"
     "procedure TOuter.TInner.Hello; begin Inc(Count); PrintLn('inner hello ' + IntToStr(Count)); end;\n"
     "function TOuter.TInner.Twice(X: Integer): Integer; begin Result := X * 2; end;\n"
     "var o: TOuter; i: TOuter.TInner;\n"
     "begin\n"
     "  o := TOuter.Create; o.Inner.Hello; o.Inner.Hello; PrintLn(o.Inner.Twice(21)); o.Free;\n"
     "  i := TOuter.TInner.Create; i.Hello; i.Free;\n"
     "end.\n",
     "inner hello 1\n"
     "inner hello 2\n"
     "42\n"
     "inner hello 1\n"},
    {"untyped set constants",
     "type TAttr = (aRound, aLarge, aRed, aBlue); TAttrs = set of TAttr;\n"
     "const Shape = [aRound, aLarge]; Colour = [aRed, aBlue]; Vowels = ['a', 'e', 'i', 'o', 'u'];\n"
     "  Early = [aRound..aRed];\n"
     "var s: TAttrs; a: TAttr; c: Char; n: Integer;\n"
     "begin\n"
     "  s := Shape + [aRed];\n"
     "  for a in s do PrintLn(Ord(a));\n"
     "  PrintLn(aLarge in Shape); PrintLn(s * Colour = [aRed]); PrintLn(Shape <= s);\n"
     "  s := s - Shape; PrintLn(s = [aRed]); PrintLn(aBlue in Early);\n"
     "  n := 0; for c in 'programming' do if c in Vowels then Inc(n); PrintLn(n);\n"
     "  s := Colour; Include(s, aRound); PrintLn(Ord(aRound in s) + Ord(aLarge in s));\n"
     "end.\n",
     "0\n"
     "1\n"
     "2\n"
     "True\n"
     "True\n"
     "True\n"
     "True\n"
     "False\n"
     "3\n"
     "1\n"},
    {"arrays indexed by enumerations, characters and Booleans",
     "type TGrade = 'A'..'E'; TColor = (Red, Green, Blue);\n"
     "var counts: array[TGrade] of Integer; c: Char; names: array[TColor] of string; k: TColor;\n"
     "  m: array[Boolean] of string; letters: array['a'..'c'] of Integer; total: Integer;\n"
     "begin\n"
     "  for c := 'A' to 'E' do counts[c] := Ord(c) - 64;\n"
     "  counts['C'] := counts['C'] + 10;\n"
     "  for c := Low(TGrade) to High(TGrade) do Print(IntToStr(counts[c]) + ' '); PrintLn('');\n"
     "  PrintLn(Low(counts)); PrintLn(High(counts)); PrintLn(Length(counts));\n"
     "  names[Red] := 'r'; names[Green] := 'g'; names[Blue] := 'b';\n"
     "  for k := Low(TColor) to High(TColor) do Print(names[k]); PrintLn('');\n"
     "  for k := High(names) downto Low(names) do Print(names[k]); PrintLn('');\n"
     "  m[False] := 'no'; m[True] := 'yes'; PrintLn(m[3 > 2] + m[1 > 2]);\n"
     "  total := 0;\n"
     "  for c := 'c' downto 'a' do begin letters[c] := Ord(c); total := total + letters[c]; end;\n"
     "  PrintLn(total); PrintLn(Low(letters) + High(letters));\n"
     "end.\n",
     "1 2 13 4 5 \n"
     "A\n"
     "E\n"
     "5\n"
     "rgb\n"
     "bgr\n"
     "yesno\n"
     "294\n"
     "ac\n"},
    {"variant records: fields at the same place with the same types share their value",
     "type\n"
     "  TShapeKind = (skCircle, skRect, skSquare);\n"
     "  TShape = record\n"
     "    Name: string;\n"
     "    case Kind: TShapeKind of\n"
     "      skCircle: (Radius: Double);\n"
     "      skRect: (W, H: Double);\n"
     "      skSquare: (Side: Double; Filled: Boolean);\n"
     "  end;\n"
     "  TCell = record\n"
     "    case Integer of\n"
     "      0: (X, Y: Integer);\n"
     "      1: (Left, Top: Integer; case Boolean of True: (Tag: Integer); False: (Code: Integer));\n"
     "  end;\n"
     "function Area(const S: TShape): Double;\n"
     "begin\n"
     "  case S.Kind of\n"
     "    skCircle: Result := 3 * S.Radius * S.Radius;\n"
     "    skRect: Result := S.W * S.H;\n"
     "  else Result := S.Side * S.Side;\n"
     "  end;\n"
     "end;\n"
     "const Unit1: TShape = (Name: 'unit'; Kind: skSquare; Side: 1.5);\n"
     "var s: TShape; all: array of TShape; c, d: TCell; i: Integer;\n"
     "begin\n"
     "  s.Name := 'c'; s.Kind := skCircle; s.Radius := 2;\n"
     "  PrintLn(FloatToStr(Area(s)) + ' ' + FloatToStr(s.W) + ' ' + FloatToStr(s.Side));\n"
     "  s.Kind := skRect; s.W := 3; s.H := 4;\n"
     "  PrintLn(FloatToStr(Area(s)) + ' ' + FloatToStr(s.Radius));\n"
     "  SetLength(all, 3); all[0] := s; all[1] := Unit1; all[2] := s; all[2].Side := 5;\n"
     "  for i := 0 to High(all) do PrintLn(all[i].Name + ' ' + IntToStr(Ord(all[i].Kind)) + ' ' + FloatToStr(Area(all[i])));\n"
     "  PrintLn(FloatToStr(s.W) + ' ' + FloatToStr(all[2].W) + ' ' + FloatToStr(all[2].Radius));\n"
     "  c.X := 10; c.Y := 20; d := c; c.Left := 1;\n"
     "  PrintLn(IntToStr(c.X) + ' ' + IntToStr(c.Top) + ' ' + IntToStr(d.Left));\n"
     "  with d do begin Tag := 7; PrintLn(Code + Left + Top); end;\n"
     "end.\n",
     "12 2 2\n"
     "12 3\n"
     "c 1 12\n"
     "unit 2 2.25\n"
     "c 1 20\n"
     "3 5 5\n"
     "1 20 10\n"
     "37\n"},
    {"Slice passes the first elements to a value or const open array",
     "function Sum(const A: array of Integer): Integer; var x: Integer;\n"
     "begin Result := 0; for x in A do Result := Result + x; end;\n"
     "function Last(A: array of string): string;\n"
     "begin if Length(A) = 0 then Result := '-' else begin A[0] := 'changed'; Result := A[High(A)]; end; end;\n"
     "var s: array[1..6] of Integer; d: array of Integer; w: array[0..3] of string; i, n: Integer;\n"
     "begin\n"
     "  for i := 1 to 6 do s[i] := i * i;\n"
     "  n := 3; PrintLn(Sum(Slice(s, n))); PrintLn(Sum(Slice(s, 0))); PrintLn(Sum(Slice(s, 6)));\n"
     "  d := [5, 6, 7]; PrintLn(Sum(Slice(d, 2)));\n"
     "  w[0] := 'a'; w[1] := 'b'; w[2] := 'c'; w[3] := 'd';\n"
     "  PrintLn(Last(Slice(w, 2)) + Last(Slice(w, 0)) + w[0]);\n"
     "end.\n",
     "14\n"
     "0\n"
     "91\n"
     "11\n"
     "b-a\n"},
    {"SysUtils exception classes, Abort and ClassNameIs",
     "type TCustom = class(EArgumentOutOfRangeException);\n"
     "procedure Check(K: Integer);\n"
     "begin\n"
     "  try\n"
     "    case K of\n"
     "      0: Abort;\n"
     "      1: raise EArgumentException.Create('bad argument');\n"
     "      2: raise EArgumentOutOfRangeException.CreateFmt('index %d', [K]);\n"
     "      3: raise TCustom.Create('custom');\n"
     "      4: raise ENotImplemented.Create('later');\n"
     "      5: raise EInvalidOperation.Create('not now');\n"
     "      6: raise EZeroDivide.Create('zero');\n"
     "      7: PrintLn(FloatToStr(Sqrt(-K)));\n"
     "      8: PrintLn(K div (K - 8));\n"
     "      9: raise ENotSupportedException.Create('no');\n"
     "    end;\n"
     "  except\n"
     "    on E: EAbort do PrintLn('aborted quietly: ' + E.Message);\n"
     "    on E: EArgumentException do PrintLn(E.ClassName + ' is an argument error: ' + E.Message);\n"
     "    on E: EMathError do PrintLn(E.ClassName + ' is a math error: ' + E.Message);\n"
     "    on E: EIntError do PrintLn(E.ClassName + ' is an integer error: ' + E.Message);\n"
     "    on E: Exception do PrintLn(E.ClassName + ': ' + E.Message);\n"
     "  end;\n"
     "end;\n"
     "var i: Integer; o: TObject;\n"
     "begin\n"
     "  for i := 0 to 9 do Check(i);\n"
     "  o := TCustom.Create('x');\n"
     "  PrintLn(o.ClassNameIs('tcustom')); PrintLn(o.ClassNameIs('EArgumentException'));\n"
     "  PrintLn(TCustom.ClassNameIs('TCUSTOM')); PrintLn(EStackOverflow.ClassParent.ClassName);\n"
     "  PrintLn(EDivByZero.ClassParent.ClassName + ' ' + ERangeError.ClassParent.ClassName + ' ' +\n"
     "          EIntError.ClassParent.ClassName + ' ' + EInvalidOp.ClassParent.ClassName);\n"
     "  o.Free;\n"
     "end.\n",
     "aborted quietly: Operation aborted\n"
     "EArgumentException is an argument error: bad argument\n"
     "EArgumentOutOfRangeException is an argument error: index 2\n"
     "TCustom is an argument error: custom\n"
     "ENotImplemented: later\n"
     "EInvalidOperation: not now\n"
     "EZeroDivide is a math error: zero\n"
     "EInvalidOp is a math error: Invalid floating point operation\n"
     "EDivByZero is an integer error: Division by zero\n"
     "ENotSupportedException: no\n"
     "True\n"
     "False\n"
     "True\n"
     "EExternal\n"
     "EIntError EIntError EExternal EMathError\n"},
    {"Succ and Pred of a character literal",
     "const Next = Succ('a');\n"
     "var c: Char; s: string;\n"
     "begin\n"
     "  PrintLn(Succ('x')); PrintLn(Pred('b')); PrintLn(Next); PrintLn(Ord(Pred('A')));\n"
     "  s := ''; c := 'a'; while c <= Pred('e') do begin s := s + c; c := Succ(c); end; PrintLn(s);\n"
     "end.\n",
     "y\n"
     "a\n"
     "b\n"
     "64\n"
     "abcd\n"},
    {"StrToCurr, StrToCurrDef and CurrToStrF",
     "var c: Currency;\n"
     "begin\n"
     "  PrintLn(CurrToStr(StrToCurr('12.345678'))); PrintLn(CurrToStr(StrToCurr(' 12.5 ')));\n"
     "  PrintLn(CurrToStr(StrToCurr('0.00005'))); PrintLn(CurrToStr(StrToCurr('0.00015')));\n"
     "  PrintLn(CurrToStr(StrToCurrDef('', 2))); PrintLn(CurrToStr(StrToCurrDef('1e3', 2)));\n"
     "  try c := StrToCurr('1x'); PrintLn(CurrToStr(c)); except on E: EConvertError do PrintLn('not a number'); end;\n"
     "  PrintLn(CurrToStrF(1234.25, ffFixed, 2)); PrintLn(CurrToStrF(-12.75, ffFixed, 1)); PrintLn(CurrToStrF(1234567.125, ffNumber, 0));\n"
     "  PrintLn(CurrToStrF(0.5, ffFixed, 0)); PrintLn(CurrToStrF(2.5, ffNumber, 4));\n"
     "end.\n",
     "12.3457\n"
     "12.5\n"
     "0\n"
     "0.0002\n"
     "2\n"
     "1000\n"
     "not a number\n"
     "1234.25\n"
     "-12.8\n"
     "1,234,567\n"
     "1\n"
     "2.5000\n"},
    {"an out parameter starts without the strings and arrays it held",
     "type TRec = record Name: string; Count: Integer; Tags: array of string; end; TInts = array of Integer;\n"
     "procedure Fill(out S: string; out A: TInts; out R: TRec; out N: Integer);\n"
     "begin\n"
     "  PrintLn('[' + S + '] ' + IntToStr(Length(A)) + ' [' + R.Name + '] ' + IntToStr(R.Count) + ' ' +\n"
     "    IntToStr(Length(R.Tags)) + ' ' + IntToStr(N));\n"
     "  S := 'new'; SetLength(A, 1); A[0] := 5; R.Name := 'r'; N := 1;\n"
     "end;\n"
     "var s: string; a: TInts; r: TRec; n: Integer;\n"
     "begin\n"
     "  s := 'old'; a := [1, 2, 3]; r.Name := 'old'; r.Count := 7; SetLength(r.Tags, 2); n := 9;\n"
     "  Fill(s, a, r, n);\n"
     "  PrintLn(s + ' ' + IntToStr(a[0]) + ' ' + r.Name + ' ' + IntToStr(r.Count) + ' ' + IntToStr(n));\n"
     "end.\n",
     "[] 0 [] 7 0 9\n"
     "new 5 r 7 1\n"},
    {"a one-character literal picks the Char overload; a method is passed where a method pointer is expected",
     "type\n"
     "  TCheck = function(N: Integer): Boolean of object;\n"
     "  TFilter = class Limit: Integer; function Above(N: Integer): Boolean; end;\n"
     "function TFilter.Above(N: Integer): Boolean; begin Result := N > Limit; end;\n"
     "function Kind(C: Char): string; overload; begin Result := 'char ' + C; end;\n"
     "function Kind(const S: string): string; overload; begin Result := 'string ' + S; end;\n"
     "function Count(const A: array of Integer; Check: TCheck): Integer;\n"
     "var x: Integer;\n"
     "begin Result := 0; for x in A do if Check(x) then Inc(Result); end;\n"
     "const Sep = ';';\n"
     "var f: TFilter;\n"
     "begin\n"
     "  PrintLn(Kind('a')); PrintLn(Kind('ab')); PrintLn(Kind(Sep)); PrintLn(Kind(''));\n"
     "  f := TFilter.Create; f.Limit := 2;\n"
     "  PrintLn(Count([1, 2, 3, 4], f.Above)); f.Limit := 0; PrintLn(Count([1, 2, 3, 4], f.Above));\n"
     "  f.Free;\n"
     "end.\n",
     "char a\n"
     "string ab\n"
     "char ;\n"
     "string \n"
     "2\n"
     "4\n"},
    {"packed records, arrays and sets are declared like the plain ones",
     "type\n"
     "  TPoint = packed record X, Y: SmallInt; end;\n"
     "  TFlags = packed array[0..3] of Boolean;\n"
     "  TDigits = packed set of 0..9;\n"
     "var p: TPoint; f: TFlags; d: TDigits; i, n: Integer;\n"
     "begin\n"
     "  p.X := 3; p.Y := -4; f[2] := True; d := [1, 5];\n"
     "  n := 0; for i := 0 to 3 do if f[i] then Inc(n);\n"
     "  PrintLn(IntToStr(p.X * p.Y) + ' ' + IntToStr(n) + ' ' + BoolToStr(5 in d, True));\n"
     "end.\n",
     "-12 1 True\n"},
};

// Worked values from the integer cases: SizeOf gives 1 + 2 * 10 + 4 * 100 = 421. The mixed sum is
// -100 + 1000 - 100000 + 4000000000 + 5 + 1 + 7 + 9 = 3999900922. Byte b at 255 plus 1 stores 0.
// Byte(300) keeps 300 - 256 = 44, and ShortInt(200) gives -56. b := 1000 stores 232, then w := b *
// 1000 = 232000 keeps 232000 - 3 * 65536 = 35392.
TEST(PasLanguage, Features)
{
  // More traced values: Steps = Round(2.5) + Trunc(-2.7) + Round(3.5) = 2 - 2 + 4 = 4, so TSlots
  // is array[0..2] and Length(s) prints 3. In the Currency case, 1 / 3 stores 0.3333 and times 3
  // gives 0.9999, while 0.00015 and 0.00025 both print 0.0002. With a = (3,3) and b = (1,2), a + b
  // * 2 - b gives (5,7) - (1,2) = (4,5). TMoney 1005 div 2 = 502 prints as 5.02.
  ExpectOutputs(LanguageCases, std::size(LanguageCases));
}

// Slice traces: with s[i] = i * i, Slice(s, 3) sums 1 + 4 + 9 = 14 and Slice(s, 6) sums 91.
// Slice(d, 2) sums 5 + 6 = 11. Last writes A[0] only in its value copy, so w[0] is still 'a' and
// the line prints 'b-a'. An empty slice makes Last return '-'.
TEST(PasLanguage, AgreesWithFreePascal)
{
  // Variant record trace: after s.Radius := 2, s.W and s.Side also read 2 because they share the
  // place and the Double type, and the circle area is 3 * 2 * 2 = 12. In the set case,
  // 'programming' has the vowels o, a and i, giving 3. Char-indexed arrays: counts['C'] is 3 + 10
  // = 13, and letters sums 97 + 98 + 99 = 294.
  ExpectFpcOutputs(LanguageCases, std::size(LanguageCases));
}

// Where the engine keeps Delphi's rule or its own 64-bit integers rather than Free Pascal's.
TEST(PasLanguage, DialectValues)
{
  // Reference trace: n := 4, then n := f gives 5. IntToStr(f) then reads n = 5 and gives 6. -f * 2
  // is -12 and Abs(-f) is 6. StrToIntDef rejects ' 12', '12 ' and '$ 1F' with -1 but reads '$1F'
  // as 31. CompareText('a', '_') uppercases only a..z, so 'A' (65) minus '_' (95) gives -30.
  // Sources are bare statements; the last one uses begin ... end.
  const TOutputCase cases[] = {
      {"MaxInt is 64 bits wide, as Integer", "PrintLn(MaxInt); PrintLn(High(UInt64));",
       "9223372036854775807\n9223372036854775807\n"},
      {"StrToInt and StrToIntDef refuse blanks around the number",
       "PrintLn(StrToIntDef(' 12', -1)); PrintLn(StrToIntDef('12 ', -1)); PrintLn(StrToIntDef('$ 1F', -1));\n"
       "PrintLn(StrToIntDef('12', -1)); PrintLn(StrToIntDef('+7', -1)); PrintLn(StrToIntDef('$1F', -1));\n"
       "try StrToInt(#9'5'); except on E: EConvertError do PrintLn(E.Message); end;",
       "-1\n-1\n-1\n12\n7\n31\n'\t5' is not a valid integer value\n"},
      {"a reference to a parameterless function is called where a value is needed",
       "var f: reference to function: Integer; n: Integer;\n"
       "f := function: Integer begin Result := n + 1; end;\n"
       "n := 4; n := f; PrintLn(n); PrintLn(IntToStr(f) + '!'); PrintLn(-f * 2); PrintLn(Abs(-f));",
       "5\n6!\n-12\n6\n"},
      {"SetLength on a var open array resizes a copy, never the static array passed",
       "procedure Grow(var A: array of Integer); begin A[0] := 8; SetLength(A, 10); A[9] := 1; PrintLn(Length(A)); end;\n"
       "var s: array[1..3] of Integer;\n"
       "begin s[1] := 5; Grow(s); PrintLn(Length(s)); PrintLn(s[1]); PrintLn(High(s)); end.",
       "10\n3\n8\n3\n"},
      {"UpperCase, LowerCase, SameText and CompareText change the case of a..z only, the Ansi ones of every "
       "letter",
       "PrintLn(UpperCase('été ok') + LowerCase(' ÉTÉ OK') + ' ' + AnsiUpperCase('été') + AnsiLowerCase('ÉTÉ'));\n"
       "PrintLn(SameText('é', 'É')); PrintLn(AnsiSameText('éa', 'ÉA')); PrintLn(CompareText('a', '_'));\n"
       "PrintLn(AnsiCompareText('é', 'É') = 0); PrintLn(CompareText('Key_1', 'KEY_1'));",
       "éTé OK ÉtÉ ok ÉTÉété\nFalse\nTrue\n-30\nTrue\n0\n"},
  };
  // Passed only to ExpectOutputs, so these expected texts are the engine's own. For example,
  // MaxInt and High(UInt64) both print 9223372036854775807. In the open-array case, Grow prints 10
  // for its resized copy, while s keeps length 3 and High 3. s[1] reads 8 because A[0] := 8 ran
  // before SetLength.
  ExpectOutputs(cases, std::size(cases));
}

} // namespace
