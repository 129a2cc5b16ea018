/*
 * Checks the Pascal dialect feature by feature with case tables from PasTest_support.h. An output
 * case gives a program and the exact text it must print. An error case gives a source, the
 * expected compile message, and that message's 1-based line and column. RunScript checks the
 * message of a runtime error. Tables in the common ground with Free Pascal's Delphi mode are
 * checked twice, by ExpectOutputs and by ExpectFpcOutputs, so each feature must match both the
 * expected text and Free Pascal. Tables declared inside a test are checked by this engine alone.
 */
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
    {"character literals, character subranges and bytes in sets",
     "type TLetter = 'a'..'z'; TLetters = set of TLetter;\n"
     "var cs: set of Char; ls: TLetters; bs: set of Byte; ch: TLetter; i, n: Integer;\n"
     "begin\n"
     "  cs := ['a', 'x']; PrintLn('a' in cs); PrintLn('b' in cs);\n"
     "  ls := ['a'..'e']; PrintLn('c' in ls); n := 0; for ch in ls do Inc(n); PrintLn(n);\n"
     "  ch := 'c'; Inc(ch); PrintLn(ch); PrintLn(Ord(High(TLetter)) - Ord(Low(TLetter)));\n"
     "  bs := [1, 200, 255]; Include(bs, 100); Exclude(bs, 1);\n"
     "  n := 0; for i in bs do n := n + i; PrintLn(n); PrintLn(High(Byte));\n"
     "end.",
     "True\nFalse\nTrue\n5\nd\n25\n555\n255\n"},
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

// In the first case, s becomes {Mon, Wed, Thu, Fri} = 0, 2, 3, 4. Include adds Sun (6) and Exclude
// drops Wed, printing 0346. s * Weekend leaves 6, s - [Mon] + [Tue] gives 1346, and the four
// comparisons print True, True, False, True.
TEST(PasDialect, Sets)
{
  // The character case tests a, c, e and g, so only g prints n. The byte set ends as {100, 200,
  // 255}, which sums to 555, and High(TLetter) minus Low(TLetter) is 25.
  ExpectOutputs(SetCases, std::size(SetCases));
}

TEST(PasDialect, SetsAgreeWithFreePascal)
{
  // Each program of the same table must also print the same text under Free Pascal.
  ExpectFpcOutputs(SetCases, std::size(SetCases));
}

TEST(PasDialect, SetErrors)
{
  // Positions point at the offending token: in "type T = set of Integer;" the 16 characters before
  // Integer put the error at column 17.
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

// In the array case, Bump changes the elements it is called on in place, so V reads 0, 2, 1.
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

// The first record case: a = (3, 4) gives 25. b := a copies, so scaling b leaves a.X at 3 while
// b.X is 6. With a.X set to 10, Add gives (16, 12), and 256 + 144 = 400. Made counts three Create
// calls (for a, inside Add and inside UnitX), since the copy into b constructs nothing.
TEST(PasDialect, Records)
{
  // In the class case, Next raises Count to 1 and then 2, printing 3 and 6. o.Twice raises it to 3
  // and prints 2 * 9 = 18. o.Count then reads the class var, 3, through the instance.
  ExpectOutputs(RecordCases, std::size(RecordCases));
}

TEST(PasDialect, RecordsAgreeWithFreePascal)
{
  ExpectFpcOutputs(RecordCases, std::size(RecordCases));
}

TEST(PasDialect, RecordErrors)
{
  // The column is that of the reported token. In "type R = record case Integer of 0: (A: Integer);
  // 1: (A: Double); end;" the second A is at column 54. Slice is accepted only as an open array
  // argument that is not var.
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
      {"variant part selected by a float", "type R = record\n  case Double of 0: (A: Integer);\nend;",
       "Ordinal type expected", 2, 8},
      {"variant label not constant", "var n: Integer;\ntype R = record case Integer of n: (A: Integer); end;",
       "Constant expression expected", 2, 33},
      {"same field name in two variants",
       "type R = record case Integer of 0: (A: Integer); 1: (A: Double); end;", "Name \"A\" already exists", 1, 54},
      {"variant part before other fields", "type R = record case Integer of 0: (A: Integer); B: Integer; end;",
       "\"(\" expected", 1, 53},
      {"Slice outside an argument", "var a: array[0..3] of Integer; d: array of Integer;\nd := Slice(a, 2);",
       "Slice is allowed only as an open array argument", 2, 6},
      {"Slice to a var open array",
       "procedure Fill(var A: array of Integer); begin end;\nvar a: array[0..3] of Integer;\nFill(Slice(a, 2));",
       "Variable required for var parameter \"A\"", 3, 1},
  };
  ExpectErrors(cases, std::size(cases));
}

const TOutputCase ProcCases[] = {
    {"routines as values and method pointers for events",
     "type\n"
     "  TIntFunc = function(x: Integer): Integer;\n"
     "  TNotify = procedure(Sender: TObject) of object;\n"
     "  TCounter = class\n"
     "  private\n"
     "    FOnChange: TNotify;\n"
     "    FCount: Integer;\n"
     "  public\n"
     "    procedure Bump;\n"
     "    property OnChange: TNotify read FOnChange write FOnChange;\n"
     "    property Count: Integer read FCount;\n"
     "  end;\n"
     "  TWatcher = class\n"
     "    Seen: Integer;\n"
     "    procedure Changed(Sender: TObject);\n"
     "  end;\n"
     "procedure TCounter.Bump; begin Inc(FCount); if Assigned(FOnChange) then FOnChange(Self); end;\n"
     "procedure TWatcher.Changed(Sender: TObject); begin Seen := Seen + TCounter(Sender).Count * 10; end;\n"
     "function Square(x: Integer): Integer; begin Result := x * x; end;\n"
     "function Apply(f: TIntFunc; v: Integer): Integer; begin Result := f(v); end;\n"
     "var f: TIntFunc; c: TCounter; w: TWatcher;\n"
     "begin\n"
     "  f := Square; PrintLn(f(7)); PrintLn(Apply(Square, 5));\n"
     "  f := @Square; PrintLn(Apply(f, 3)); PrintLn(Assigned(f)); f := nil; PrintLn(Assigned(f));\n"
     "  c := TCounter.Create; w := TWatcher.Create;\n"
     "  c.Bump; c.OnChange := w.Changed; c.Bump; c.Bump; PrintLn(w.Seen);\n"
     "  c.Free; w.Free;\n"
     "end.",
     "49\n25\n9\nTrue\nFalse\n50\n"},
    {"a method pointer to a virtual method calls the object's override",
     "type TA = class procedure Say; virtual; end; TB = class(TA) procedure Say; override; end;\n"
     "  TP = procedure of object;\n"
     "procedure TA.Say; begin PrintLn('A'); end;\n"
     "procedure TB.Say; begin PrintLn('B'); end;\n"
     "var a: TA; p: TP;\n"
     "begin a := TB.Create; p := a.Say; p; a.Free; end.",
     "B\n"},
};

// Square gives 49 and 25 directly and 9 through @Square. The first Bump runs before OnChange is
// set, so only counts 2 and 3 reach the watcher, adding 20 + 30 = 50.
TEST(PasDialect, ProceduralTypes)
{
  // In the second case, p := a.Say binds the override of the object a holds, so calling p prints
  // B.
  ExpectOutputs(ProcCases, std::size(ProcCases));
}

TEST(PasDialect, ProceduralTypesAgreeWithFreePascal)
{
  ExpectFpcOutputs(ProcCases, std::size(ProcCases));
}

// Free Pascal 3.2 has no anonymous methods, so these are checked against the expected text only.
TEST(PasDialect, AnonymousMethods)
{
  // MakeCounter keeps a separate n for each call, so a counts 11, 12, 13 around b's 101. In Nest,
  // the inner function shares a with the outer one, so each call adds 1 twice: 11 + 12 = 23, then
  // 13 + 14 = 27.
  const TOutputCase cases[] = {
      {"counters keep their own captured variables",
       "type TFunc = reference to function: Integer;\n"
       "function MakeCounter(start: Integer): TFunc;\n"
       "var n: Integer;\n"
       "begin n := start; Result := function: Integer begin Inc(n); Result := n; end; end;\n"
       "var a, b: TFunc;\n"
       "begin a := MakeCounter(10); b := MakeCounter(100); PrintLn(a()); PrintLn(a()); PrintLn(b()); "
       "PrintLn(a()); end.",
       "11\n12\n101\n13\n"},
      {"a parameter outlives its call",
       "type TProc = reference to procedure(x: Integer);\n"
       "function Adder(k: Integer): TProc; begin Result := procedure(x: Integer) begin PrintLn(x + k); end; "
       "end;\n"
       "procedure Twice(p: TProc); begin p(1); p(2); end;\n"
       "var total, i: Integer;\n"
       "begin\n"
       "  Adder(5)(1);\n"
       "  total := 0; Twice(procedure(x: Integer) begin total := total + x; end); PrintLn(total);\n"
       "  for i := 1 to 2 do Twice(Adder(i * 100));\n"
       "end.",
       "6\n3\n101\n102\n201\n202\n"},
      {"captured variables are shared, not copied",
       "type TFunc = reference to function: Integer;\n"
       "procedure Shared;\n"
       "var x: Integer; f: TFunc;\n"
       "begin x := 1; f := function: Integer begin Result := x; end; x := 42; PrintLn(f()); end;\n"
       "begin Shared; end.",
       "42\n"},
      {"Self and fields inside a method's anonymous method",
       "type TFunc = reference to function: Integer;\n"
       "  TBox = class FV: Integer; function Getter: TFunc; end;\n"
       "function TBox.Getter: TFunc; begin Result := function: Integer begin Result := FV * 2; end; end;\n"
       "var o: TBox; g: TFunc;\n"
       "begin o := TBox.Create; o.FV := 21; g := o.Getter; o.FV := 5; PrintLn(g()); o.Free; end.",
       "10\n"},
      {"anonymous methods within anonymous methods",
       "type TFunc = reference to function: Integer;\n"
       "function Nest(a: Integer): TFunc;\n"
       "begin\n"
       "  Result := function: Integer\n"
       "    var g: TFunc;\n"
       "    begin g := function: Integer begin a := a + 1; Result := a; end; Result := g() + g(); end;\n"
       "end;\n"
       "var g: TFunc;\n"
       "begin g := Nest(10); PrintLn(g()); PrintLn(g()); end.",
       "23\n27\n"},
      // parameters nothing changes are captured as copies; any change keeps them shared
      {"parameters changed after, inside or through a var argument stay shared",
       "type TFunc = reference to function: Integer;\n"
       "procedure Bump(var v: Integer); begin v := v + 1000; end;\n"
       "function After(k: Integer): TFunc; begin Result := function: Integer begin Result := k; end; "
       "k := k + 1; end;\n"
       "function Inside(n: Integer): TFunc; begin Result := function: Integer begin n := n + 1; Result := n; "
       "end; end;\n"
       "function ByVar(n: Integer): TFunc; begin Result := function: Integer begin Bump(n); Result := n; "
       "end; "
       "end;\n"
       "function Loop(n: Integer): TFunc; begin Result := function: Integer begin Result := n; end; "
       "for n := n to n + 2 do ; end;\n"
       "var f, g, h, l: TFunc;\n"
       "begin f := After(1); g := Inside(5); h := ByVar(0); l := Loop(7); PrintLn(f()); PrintLn(g()); "
       "PrintLn(g()); PrintLn(h()); PrintLn(h()); PrintLn(l()); end.",
       "2\n6\n7\n1000\n2000\n9\n"},
      {"unchanged parameters of every kind captured",
       "type TFunc = reference to function: String; TC = class N: Integer; end;\n"
       "function Show(i: Integer; f: Float; s: String; o: TC; const c: String): TFunc; begin "
       "Result := function: String begin Result := IntToStr(i) + ' ' + FloatToStr(f) + ' ' + s + c + ' ' + "
       "IntToStr(o.N); end; end;\n"
       "var o: TC; g: TFunc;\n"
       "begin o := TC.Create; g := Show(3, 1.5, 'ab', o, 'c'); o.N := 9; PrintLn(g()); PrintLn(g()); end.",
       "3 1.5 abc 9\n3 1.5 abc 9\n"},
  };
  // After's k is incremented once the closure exists and reads 2. Inside's n goes 6, then 7.
  // ByVar's n gains 1000 per call through Bump. The for loop leaves Loop's n at 9. In the last
  // case o is captured as the object, so N set to 9 after Show still shows.
  ExpectOutputs(cases, std::size(cases));
}

TEST(PasDialect, ProceduralErrors)
{
  // The var-parameter error points at v inside the anonymous method: in "  f := function: Integer
  // begin Result := v; end;" the 41 characters before v give column 42.
  const TErrorCase cases[] = {
      {"signature mismatch",
       "type TF = function(x: Integer): Integer;\nvar f: TF;\nf := function(s: String): Integer begin "
       "Result := 1; end;",
       "Incompatible types: Cannot assign \"function(String): Integer\" to \"TF\"", 3, 6},
      {"too many arguments", "type TF = procedure(x: Integer);\nvar f: TF;\nf(1, 2);", "Too many arguments",
       3, 1},
      {"var parameters cannot be captured",
       "type TF = reference to function: Integer;\nprocedure P(var v: Integer);\nvar f: TF;\nbegin\n  f := "
       "function: Integer begin Result := v; end;\nend;",
       "Cannot capture \"v\" here", 5, 42},
      {"local routines cannot be called from an anonymous method",
       "type TF = reference to procedure;\nprocedure O;\n  procedure Local; begin end;\nvar f: TF;\nbegin\n  "
       "f "
       ":= procedure begin Local; end;\nend;",
       "Cannot call local routine \"Local\" from an anonymous method", 6, 24},
      {"local routines are no values",
       "type TF = procedure;\nprocedure O;\n  procedure Local; begin end;\nvar f: TF;\nbegin\n  f := "
       "Local;\nend;",
       "Local routine \"Local\" cannot be used as a value", 6, 8},
      {"var parameters in procedural types", "type TF = procedure(var x: Integer);",
       "Parameter \"x\" of a procedural type cannot be var or out", 1, 11},
  };
  ExpectErrors(cases, std::size(cases));
  // Calling a procedural variable that was never assigned compiles, but fails at run time at the
  // call.
  const TScriptOutcome r = RunScript("type TF = procedure;\nvar f: TF;\nf;");
  EXPECT_EQ(r.Messages.toStdString(), "Runtime Error: Procedural variable not assigned [line: 3, column: 1]");
}

// TDog.Create calls inherited first, so building a TDog prints animal, then dog. Make(TAnimal)
// builds the base class, printing animal and then its Noise, '...'.
const TOutputCase ClassRefCases[] = {
    {"class references, virtual constructors and class queries",
     "type\n"
     "  TAnimal = class\n"
     "    constructor Create; virtual;\n"
     "    function Noise: String; virtual;\n"
     "  end;\n"
     "  TAnimalClass = class of TAnimal;\n"
     "  TDog = class(TAnimal)\n"
     "    constructor Create; override;\n"
     "    function Noise: String; override;\n"
     "  end;\n"
     "constructor TAnimal.Create; begin PrintLn('animal'); end;\n"
     "function TAnimal.Noise: String; begin Result := '...'; end;\n"
     "constructor TDog.Create; begin inherited; PrintLn('dog'); end;\n"
     "function TDog.Noise: String; begin Result := 'woof'; end;\n"
     "function Make(c: TAnimalClass): TAnimal; begin Result := c.Create; end;\n"
     "var c: TAnimalClass; a: TAnimal;\n"
     "begin\n"
     "  c := TDog; a := c.Create; PrintLn(a.Noise); PrintLn(a.ClassName);\n"
     "  PrintLn(a.ClassType.ClassName); PrintLn(a.ClassParent.ClassName); PrintLn(c.ClassName);\n"
     "  PrintLn(a.InheritsFrom(TAnimal)); PrintLn(TAnimal.InheritsFrom(TDog)); "
     "PrintLn(c.InheritsFrom(TDog));\n"
     "  PrintLn(a.ClassType = TDog); PrintLn(c <> TAnimal); PrintLn(Assigned(c));\n"
     "  a.Free;\n"
     "  a := Make(TAnimal); PrintLn(a.Noise); a.Free;\n"
     "end.",
     "animal\ndog\nwoof\nTDog\nTDog\nTAnimal\nTDog\nTrue\nFalse\nTrue\nTrue\nTrue\nTrue\nanimal\n...\n"},
};

TEST(PasDialect, ClassReferences)
{
  ExpectOutputs(ClassRefCases, std::size(ClassRefCases));
}

TEST(PasDialect, ClassReferencesAgreeWithFreePascal)
{
  ExpectFpcOutputs(ClassRefCases, std::size(ClassRefCases));
}

TEST(PasDialect, ClassReferenceErrors)
{
  // A member error is reported at the member's name: TA.P puts P at column 12 of "PrintLn(TA.P);".
  const TErrorCase cases[] = {
      {"unrelated class", "type TA = class end; TB = class end; TAC = class of TA;\nvar c: TAC;\nc := TB;",
       "Incompatible types: Cannot assign \"class of TB\" to \"class of TA\"", 3, 6},
      {"InheritsFrom needs a class", "type TA = class end;\nvar a: TA;\nPrintLn(a.InheritsFrom(1));",
       "Class reference expected", 3, 24},
      {"an object's property through the class",
       "type TA = class F: Integer; property P: Integer read F; end;\nPrintLn(TA.P);",
       "There is no accessible member with name \"P\" for type TA", 2, 12},
      {"a class property over an object field",
       "type TA = class F: Integer; class property P: Integer read F; end;",
       "Unknown field or method \"F\" for property \"P\"", 1, 44},
  };
  ExpectErrors(cases, std::size(cases));
  // c is a class reference that was never assigned, so c.Create fails at run time, reported at
  // Create, column 12.
  const TScriptOutcome r =
      RunScript("type TA = class end; TAC = class of TA;\nvar c: TAC;\nvar a := c.Create;");
  EXPECT_EQ(r.Messages.toStdString(), "Runtime Error: Class reference is nil [line: 3, column: 12]");
}

// SetLength(a, 3, 4) sizes both levels, and a[0][0] is still 0. Origin.X + P.Y is 0 + 6, Grid[1,
// 2] takes the second row's third element, 6, and K folds to 10.
const TOutputCase ArrayAndMethodCases[] = {
    {"SetLength of an array of arrays",
     "var a: array of array of Integer;\n"
     "begin SetLength(a, 3, 4); a[2][3] := 7; PrintLn(Length(a)); PrintLn(Length(a[1])); "
     "PrintLn(a[2][3] + a[0][0]); end.",
     "3\n4\n7\n"},
    {"typed constants and initialised variables in parentheses",
     "type TPoint = record X, Y: Integer; end;\n"
     "const\n"
     "  Primes: array[0..4] of Integer = (2, 3, 5, 7, 11);\n"
     "  Origin: TPoint = (X: 0; Y: 0);\n"
     "  Corners: array[1..2] of TPoint = ((X: 1; Y: 2), (X: 3; Y: 4));\n"
     "  Grid: array[0..1, 0..2] of Integer = ((1, 2, 3), (4, 5, 6));\n"
     "  K: Integer = (2 + 3) * 2;\n"
     "var P: TPoint = (X: 5; Y: 6); i: Integer;\n"
     "begin\n"
     "  for i := 0 to 4 do Print(Primes[i]); PrintLn('');\n"
     "  PrintLn(Origin.X + P.Y); PrintLn(Corners[2].X); PrintLn(Grid[1, 2]); PrintLn(K);\n"
     "end.",
     "235711\n6\n3\n6\n10\n"},
    {"typed constants of routines hold their values and leave the globals alone",
     "const H: array[0..1] of String = ('a', 'b');\n"
     "var S: String;\n"
     "procedure P;\n"
     "const N: array[0..1] of String = ('x', 'y'); R: record A: Integer; end = (A: 4);\n"
     "begin S := S + N[0] + N[1] + IntToStr(R.A); end;\n"
     "begin P; P; PrintLn(S); PrintLn(H[0] + H[1]); end.",
     "xy4xy4\nab\n"},
    {"the index specifier of properties",
     "type TRect2 = class\n"
     "  private\n"
     "    FC: array[0..3] of Integer;\n"
     "    function GetC(i: Integer): Integer;\n"
     "    procedure SetC(i: Integer; v: Integer);\n"
     "  public\n"
     "    property Left: Integer index 0 read GetC write SetC;\n"
     "    property Top: Integer index 1 read GetC write SetC;\n"
     "  end;\n"
     "function TRect2.GetC(i: Integer): Integer; begin Result := FC[i]; end;\n"
     "procedure TRect2.SetC(i: Integer; v: Integer); begin FC[i] := v * 10; end;\n"
     "var r: TRect2;\n"
     "begin r := TRect2.Create; r.Left := 1; r.Top := 2; PrintLn(r.Left + r.Top); PrintLn(r.Top); r.Free; "
     "end.",
     "30\n20\n"},
    {"dynamic methods dispatch like virtual ones",
     "type TA = class function Name: String; dynamic; end; TB = class(TA) function Name: String; override; "
     "end;\n"
     "function TA.Name: String; begin Result := 'A'; end;\n"
     "function TB.Name: String; begin Result := 'B'; end;\n"
     "var a: TA; begin a := TB.Create; PrintLn(a.Name); a.Free; end.",
     "B\n"},
};

// Each call of P appends N[0] + N[1] + '4', so two calls build xy4xy4 while H keeps its own ab.
// GetC and SetC get index 0 for Left and 1 for Top. SetC stores ten times the value, so Left + Top
// is 10 + 20 = 30.
TEST(PasDialect, ArraysAndMethods)
{
  // dynamic is checked through a TA variable that holds a TB, whose override prints B.
  ExpectOutputs(ArrayAndMethodCases, std::size(ArrayAndMethodCases));
}

TEST(PasDialect, ArraysAndMethodsAgreeWithFreePascal)
{
  ExpectFpcOutputs(ArrayAndMethodCases, std::size(ArrayAndMethodCases));
}

TEST(PasDialect, HelpersOnSimpleTypes)
{
  // s has two leading spaces, so IndexOf('H') gives 2, and a missing character gives -1.
  // '12'.ToInteger + 1 is 13, and 255.ToHexString(4) pads FF to 00FF.
  const TOutputCase cases[] = {
      {"string helpers",
       "var s := '  Hello ';\nPrintLn(s.Trim.ToUpper); PrintLn(s.ToLower); PrintLn(s.Contains('ell'));\n"
       "PrintLn(s.IndexOf('H')); PrintLn(s.IndexOf('z')); PrintLn(s.Replace('l', 'L')); "
       "PrintLn('12'.ToInteger + 1);",
       "HELLO\n  hello \nTrue\n2\n-1\n  HeLLo \n13\n"},
      {"number helpers",
       "var i := 42; PrintLn(i.ToString + '!'); PrintLn((2.5).ToString); PrintLn(255.ToHexString(4));",
       "42!\n2.5\n00FF\n"},
  };
  ExpectOutputs(cases, std::size(cases));
  // Member errors are reported at the member's name: in "PrintLn(i.ToUpper);" ToUpper starts at
  // column 11. The extra size in SetLength(a, 2, 3) is reported at the 3, column 17.
  const TErrorCase errors[] = {
      {"unknown helper", "var i := 1;\nPrintLn(i.ToUpper);",
       "There is no accessible member with name \"ToUpper\" for type Integer", 2, 11},
      {"record constant with an unknown field",
       "type R = record A: Integer; end;\nconst C: R = (A: 1; B: 2);",
       "There is no accessible member with name \"B\" for type R", 2, 24},
      {"too few elements", "const C: array[1..3] of Integer = (1, 2);", "3 elements expected, found 2", 1,
       36},
      {"SetLength past the array's depth", "var a: array of Integer;\nSetLength(a, 2, 3);",
       "Too many arguments", 2, 17},
      {"a string method with a wrong argument", "var s := 'abc';\nPrintLn(s.Substring('x'));",
       "There is no overloaded version of \"Substring\" that can be called with these arguments", 2, 11},
      {"a string method on a number", "var i := 1;\nPrintLn(i.StartsWith('1'));",
       "There is no accessible member with name \"StartsWith\" for type Integer", 2, 11},
  };
  ExpectErrors(errors, std::size(errors));
}

} // namespace
