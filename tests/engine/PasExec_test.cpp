/*
 * Runs short programs in a Pascal dialect through a shared test helper and checks the exact text
 * each one prints. Every test builds an array of cases, each a label, a source string and the
 * expected output, and passes the array with its length to ExpectOutputs. The groups cover
 * expressions, statements, types, how call results and fields are read and stored, deep recursion
 * across frames, and exceptions. One test builds its source with QString at run time, so its bytes
 * must outlive the case array that points at them.
 */
#include "PasTest_support.h"

#include <gtest/gtest.h>

namespace {

// Integer arithmetic is 64-bit and wraps instead of failing. The largest value plus one prints the
// smallest, and 2^62 times 4 wraps to 0. The smallest value div -1 stays the smallest, with mod 0.
// In the shr case -1 shifted right by 60 leaves only the low four bits, 15, so the shift fills
// with zeros rather than the sign.
TEST(PasExec, Expressions)
{
  // Traced expected values: 2 + 3 * 4 - 10 div 3 is 2 + 12 - 3 = 11, and -7 mod 3 keeps the sign
  // of the dividend, giving -1. The bitwise sum is (12 and 10) = 8 plus (12 or 3) * 100 = 1500
  // plus (5 xor 1) * 10000 = 40000, which is 41508. The short-circuit case prints 'safe' only if
  // a[0] is never read on the empty array. The last case needs a parameterless function to be
  // called inside an expression.
  const TOutputCase cases[] = {
      {"precedence", "PrintLn(2 + 3 * 4 - 10 div 3);", "11\n"},
      {"float division", "PrintLn(7 / 2);", "3.5\n"},
      {"mod of negative", "PrintLn(-7 mod 3);", "-1\n"},
      {"wrapping add", "var x := 9223372036854775807; x := x + 1; PrintLn(x);", "-9223372036854775808\n"},
      {"wrapping multiply", "var x := 4611686018427387904; PrintLn(x * 4);", "0\n"},
      {"low div minus one",
       "var x := -9223372036854775807 - 1; var m := -1; PrintLn(x div m); PrintLn(x mod m);",
       "-9223372036854775808\n0\n"},
      {"bitwise", "PrintLn((12 and 10) + (12 or 3) * 100 + (5 xor 1) * 10000);", "41508\n"},
      {"shifts", "PrintLn(1 shl 10); PrintLn(-1 shr 60);", "1024\n15\n"},
      {"boolean short circuit",
       "var a: array of Integer; if (a.Length > 0) and (a[0] = 1) then PrintLn('x') else PrintLn('safe');",
       "safe\n"},
      {"not on integer", "PrintLn(not 0);", "-1\n"},
      {"string compare", "PrintLn('abc' < 'abd'); PrintLn('b' > 'abc');", "True\nTrue\n"},
      {"char arithmetic", "var s := 'abc'; PrintLn(Ord(s[2]) + 1); PrintLn(Chr(65) + s[3]);", "99\nAc\n"},
      {"hex and char codes", "PrintLn($FF); PrintLn('a'#65#$42'b');", "255\naABb\n"},
      {"quotes in strings", "PrintLn('it''s');", "it's\n"},
      {"float exponent", "PrintLn(1.5e3); PrintLn(2.5E-2);", "1500\n0.025\n"},
      {"set literal in", "var c := 5; PrintLn(c in [1, 3..6]); PrintLn('b' in ['a', 'c']);", "True\nFalse\n"},
      {"variant arithmetic", "var v: Variant := 2; v := v * 3 + 0.5; PrintLn(v); v := 'x' + v; PrintLn(v);",
       "6.5\nx6.5\n"},
      {"nested calls without parens", "function Two: Integer; begin Result := 2; end; PrintLn(Two * Two);",
       "4\n"},
  };
  // std::size gives the element count of the fixed array, so adding a case needs no other change.
  ExpectOutputs(cases, std::size(cases));
}

// In the exit case F returns 50: i = 3 skips the assignment through continue, and i = 5 exits with
// 5 * 10. In the division case both failed assignments leave their targets as they were, a at 7
// and f at 1.5, so f * 2 + a prints 10. The record field grows to '1,2,3,', and the object field
// collects '1,' + '1,2,' + '1,2,3,'.
TEST(PasExec, Statements)
{
  // In the while case i = 2 is skipped by continue, 1, 3 and 4 print, and i = 5 breaks, giving
  // 134. Repeat adds 3 until i passes 10: 3, 6, 9, 12. The loop up to the largest integer must run
  // exactly twice rather than wrap. In the append cases the left s is read before the call changes
  // it. 'a' + F gives 'ab' although F set s to 'zz'. s + G + s gives 'ab' + 'd' + 'qb' = 'abdqb',
  // because the second s is read after G.
  const TOutputCase cases[] = {
      {"for downto", "for var i := 3 downto 1 do Print(i); PrintLn;", "321\n"},
      {"for to empty", "for var i := 3 to 1 do Print(i); PrintLn('done');", "done\n"},
      {"for up to the largest integer",
       "var n := 0; for var i := 9223372036854775806 to 9223372036854775807 do Inc(n); PrintLn(n);", "2\n"},
      {"while with break and continue",
       "var i := 0; while True do begin Inc(i); if i = 2 then continue; if i > 4 then break; Print(i); end; "
       "PrintLn;",
       "134\n"},
      {"repeat", "var i := 0; repeat i += 3; until i > 10; PrintLn(i);", "12\n"},
      {"case with ranges and else",
       "for var i := 0 to 4 do case i of 0: Print('a'); 1..2: Print('b'); else Print('z'); end; PrintLn;",
       "abbzz\n"},
      {"case on strings", "var s := 'two'; case s of 'one': PrintLn(1); 'two': PrintLn(2); end;", "2\n"},
      {"for in array and string",
       "for var x in [1, 2, 3] do Print(x * 2); for var c in 'ab' do Print(c); PrintLn;", "246ab\n"},
      {"appending keeps the left operand's value",
       "var s := 'a'; function F: String; begin s := 'zz'; Result := 'b'; end; s := s + F; PrintLn(s); "
       "s := s + IntToStr(Length(s)) + s; PrintLn(s);",
       "ab\nab2ab\n"},
      {"appending to a string a call changes in place, to a field and to an object's field",
       "var s := 'ab'; function G: String; begin s[1] := 'q'; Result := 'd'; end; s := s + G + s; PrintLn(s); "
       "type TR = record S: String; end; type TC = class S: String; end; var r: TR; var c := TC.Create; "
       "for var i := 1 to 3 do begin r.S := r.S + IntToStr(i) + ','; c.S := c.S + r.S; end; "
       "PrintLn(r.S); PrintLn(c.S);",
       "abdqb\n1,2,3,\n1,1,2,1,2,3,\n"},
      {"exit, break and continue inside a for body",
       "function F: Integer; begin for var i := 1 to 10 do begin if i = 3 then continue; if i = 5 then "
       "Exit(i * 10); Result := i; end; end; PrintLn(F); for var i := 1 to 5 do begin if i = 2 then break; "
       "PrintLn(i); end;",
       "50\n1\n"},
      {"arithmetic assigned to a local keeps its errors",
       "var a := 7; var b := 0; var f := 1.5; try a := a div b; except on E: Exception do PrintLn(E.Message); "
       "end; try f := f / 0.0; except on E: Exception do PrintLn(E.ClassName); end; f := f * 2 + a; "
       "PrintLn(f);",
       "Division by zero\nEDivByZero\n10\n"},
      {"compound assignment",
       "var x := 10; x += 5; x -= 3; x *= 2; var f := 1.0; f /= 4; PrintLn(x); PrintLn(f);", "24\n0.25\n"},
      {"exit with value",
       "function F(x: Integer): Integer; begin if x > 0 then Exit(1); Result := -1; end; PrintLn(F(5) + "
       "F(-5) * 10);",
       "-9\n"},
      {"nested routine sees outer locals",
       "function Outer(n: Integer): Integer; var acc: Integer; procedure Add(k: Integer); begin acc := acc + "
       "k * n; end; "
       "begin acc := 0; Add(1); Add(2); Result := acc; end; PrintLn(Outer(10));",
       "30\n"},
      {"recursion through nested routine",
       "function F(n: Integer): Integer; function G(k: Integer): Integer; begin if k = 0 then Result := n "
       "else Result := G(k - 1) + 1; end; begin Result := G(3); end; PrintLn(F(10));",
       "13\n"},
      {"var and out parameters",
       "procedure Swap(var a, b: Integer); var t: Integer; begin t := a; a := b; b := t; end; "
       "procedure Get(out x: String); begin x := 'out'; end; var p := 1; var q := 2; Swap(p, q); var s: "
       "String; Get(s); PrintLn(p * 10 + q); PrintLn(s);",
       "21\nout\n"},
      {"var parameter on array element",
       "procedure Bump(var x: Integer); begin x := x + 1; end; var a := [1, 2]; Bump(a[1]); PrintLn(a[1]);",
       "3\n"},
      {"default parameters and overloads",
       "function F(a: Integer; b: Integer = 10): Integer; overload; begin Result := a + b; end; "
       "function F(s: String): String; overload; begin Result := s + '!'; end; PrintLn(F(1)); PrintLn(F(1, "
       "2)); PrintLn(F('hi'));",
       "11\n3\nhi!\n"},
      {"forward declaration",
       "function IsEven(n: Integer): Boolean; forward; function IsOdd(n: Integer): Boolean; begin if n = 0 "
       "then Result := False else Result := IsEven(n - 1); end; "
       "function IsEven(n: Integer): Boolean; begin if n = 0 then Result := True else Result := IsOdd(n - "
       "1); end; PrintLn(IsOdd(7));",
       "True\n"},
      {"forward class declaration",
       "type TNode = class; TList2 = class First: TNode; end; TNode = class Next: TNode; Value: Integer; "
       "end; "
       "var l := TList2.Create; l.First := TNode.Create; l.First.Value := 5; l.First.Next := TNode.Create; "
       "l.First.Next.Value := 6; PrintLn(l.First.Value + l.First.Next.Value);",
       "11\n"},
      {"program header and final block", "program P; var x: Integer; begin x := 4; PrintLn(x); end.", "4\n"},
      {"constants fold", "const N = 3 * 4; const S = 'a' + 'b'; PrintLn(N); PrintLn(S);", "12\nab\n"},
      {"conditional defines",
       "{$DEFINE X}{$IFDEF X}PrintLn('x');{$ELSE}PrintLn('y');{$ENDIF}{$IFNDEF X}PrintLn('z');{$ENDIF}",
       "x\n"},
      {"comments", "{ a } (* b *) // c\nPrintLn(1);", "1\n"},
  };
  // The expected values trace as follows. 10 + 5 - 3 doubled is 24. F(5) + F(-5) * 10 is 1 + (-1)
  // * 10 = -9. Outer adds 1 * 10 and 2 * 10 through the nested Add, giving 30. G(3) counts down to
  // n and adds 3, giving 13.
  ExpectOutputs(cases, std::size(cases));
}

// Covers enumerations and their casts to and from Integer, Char to String conversion, Variant
// conversions and comparisons, case-insensitive identifiers, class methods, integer-to-float
// promotion and nil tests.
TEST(PasExec, Types)
{
  // The Variant '42' converts to 42 for the Integer and to 42.0 for the Float, printing 43 and
  // 10.5. v = '3' is True, so a Variant holding 3 compares equal to that string. The Float set
  // from 3 becomes 4, and 4 / 8 prints 0.5. Integer(B) is 1, and n[TC(1)] is the element set
  // through n[B].
  const TOutputCase cases[] = {
      {"enumerations",
       "type TC = (Red, Green, Blue); var c := Green; PrintLn(Ord(c)); PrintLn(c = TC.Green); "
       "PrintLn(Succ(c) = Blue); "
       "for var k := Low(TC) to High(TC) do Print(Ord(k)); PrintLn;",
       "1\nTrue\nTrue\n012\n"},
      {"enum cast and array index",
       "type TC = (A, B); var n: array [TC] of String; n[B] := 'b'; PrintLn(n[TC(1)] + "
       "IntToStr(Integer(B)));",
       "b1\n"},
      {"char and string", "var c: Char := 'x'; var s: String := c; s += c; PrintLn(s + Chr(Ord(c) + 1));",
       "xxy\n"},
      {"variant holds any scalar",
       "var v: Variant; v := 1; Print(v); v := 'a'; Print(v); v := 2.5; Print(v); v := True; PrintLn(v);",
       "1a2.5True\n"},
      {"variant to typed",
       "var v: Variant := '42'; var i: Integer := v; var f: Float := v; PrintLn(i + 1); PrintLn(f / 4);",
       "43\n10.5\n"},
      {"variant comparison", "var v: Variant := 3; PrintLn(v > 2); PrintLn(v = '3');", "True\nTrue\n"},
      {"explicit self and case-insensitive names",
       "type T = class Val: Integer; function Twice: Integer; end; function T.Twice: Integer; begin Result "
       ":= SELF.val * 2; end; "
       "var o := t.create; O.VAL := 4; printLN(o.twice);",
       "8\n"},
      {"class method and class name on the class",
       "type T = class class function Make: T; end; class function T.Make: T; begin Result := T.Create; end; "
       "PrintLn(T.Make.ClassName);",
       "T\n"},
      {"integer to float promotion", "var f: Float := 3; f := f + 1; PrintLn(f / 8);", "0.5\n"},
      {"nil comparisons", "var o: TObject; PrintLn(o = nil); o := TObject.Create; PrintLn(o <> nil);",
       "True\nTrue\n"},
  };
  ExpectOutputs(cases, std::size(cases));
}

// Calls move their results out and read fields of variables in place; values must not leak
// between calls nor outlive their owners.
TEST(PasExec, CallResultsAndFields)
{
  // In the captured-variable closure the first call sets a to 1 + 4 = 5 and d to 40, printing 5 +
  // 20 + 300 + 40000 = 40325. The second call sets a to 45 and d to 400, printing 400365. In the
  // var-argument case the write lands on the field of the object o held before the call, so keep.F
  // is 7 while the new o.F is 0. Fields of Self: a.X grows by 5 * 2 twice to 20, and c.N is 2 * 3
  // + 0 = 6, then 12.
  const TOutputCase cases[] = {
      {"string results of direct and procedural calls",
       "type TF = function(s: String): String; function F(s: String): String; begin Result := s + '!'; end; "
       "var p: TF := F; PrintLn(F('a') + F('b')); PrintLn(p('c') + p(p('d')));",
       "a!b!\nc!d!!\n"},
      {"closure arguments that call the closure",
       "type TF = reference to function(a, b: String): String; var f: TF := function(a, b: String): String "
       "begin Result := b + a; end; PrintLn(f(f('1', '2'), '3'));",
       "321\n"},
      {"record method changes the variable in place",
       "type TP = record X: Integer; procedure Bump; end; procedure TP.Bump; begin X := X + 1; end; "
       "function Make: TP; begin Result.X := 5; end; var a: TP; a.Bump; a.Bump; PrintLn(a.X); "
       "PrintLn(Make.X); var b := a; b.Bump; PrintLn(a.X * 10 + b.X);",
       "2\n5\n23\n"},
      {"var argument on a field of an object the call replaces",
       "type TC = class F: Integer; end; var o := TC.Create; var keep := o; "
       "procedure P(var x: Integer); begin o := TC.Create; x := 7; end; "
       "P(o.F); PrintLn(keep.F); PrintLn(o.F); keep := nil; P(o.F); PrintLn(o.F);",
       "7\n0\n0\n"},
      {"closure with more captured variables than fit in the closure itself",
       "type TP = reference to procedure; function Make: TP; var a, b, c, d: Integer; begin a := 1; b := 2; "
       "c := 3; d := 4; Result := procedure begin a := a + d; d := d * 10; PrintLn(a + b * 10 + c * 100 + "
       "d * 1000); end; end; var p := Make; p(); p();",
       "40325\n400365\n"},
      {"fields of Self and of parameters in expressions and assignments",
       "type TV = record X: Integer; F: Float; procedure Add(const o: TV); end; TC = class N: Integer; "
       "G: Float; procedure Step(o: TC); end; procedure TV.Add(const o: TV); begin X := X + o.X * 2; "
       "F := F + o.F / 2; end; procedure TC.Step(o: TC); begin N := o.N * 3 + N; G := o.G - G; end; "
       "var a, b: TV; b.X := 5; b.F := 3.0; a.Add(b); a.Add(b); PrintLn(a.X); PrintLn(a.F); "
       "var c := TC.Create; var d := TC.Create; d.N := 2; d.G := 1.5; c.Step(d); c.Step(d); "
       "PrintLn(c.N); PrintLn(c.G);",
       "20\n3\n12\n0\n"},
      {"record passed by value to a method is a copy",
       "type TV = record X: Integer; procedure Take(o: TV); end; procedure TV.Take(o: TV); begin o.X := 9; "
       "X := X + o.X; end; var a, b: TV; b.X := 5; a.Take(b); a.Take(b); PrintLn(a.X); PrintLn(b.X);",
       "18\n5\n"},
      {"field of a nil or freed object in an expression",
       "type TC = class N: Integer; function Twice(o: TC): Integer; end; function TC.Twice(o: TC): Integer; "
       "begin Result := o.N * 2; end; var c := TC.Create; try PrintLn(c.Twice(nil)); except on E: Exception "
       "do PrintLn(E.Message); end; var d := TC.Create; d.Free; try PrintLn(c.Twice(d)); except on E: "
       "Exception do PrintLn(E.Message); end;",
       "Object not instantiated\nObject already destroyed\n"},
      {"virtual method on a field of Self, a local and a call result",
       "type TB = class function V: Integer; virtual; end; TD = class(TB) function V: Integer; override; end; "
       "TH = class B: TB; function Via: Integer; end; function TB.V: Integer; begin Result := 1; end; "
       "function TD.V: Integer; begin Result := 2; end; function TH.Via: Integer; begin Result := B.V * 10; end; "
       "function Make: TB; begin Result := TD.Create; end; procedure P; var l: TB; begin l := TB.Create; "
       "PrintLn(l.V); end; var h := TH.Create; h.B := TD.Create; PrintLn(h.Via + Make.V * 100); P; "
       "h.B := nil; try PrintLn(h.Via); except on E: Exception do PrintLn(E.Message); end;",
       "220\n1\nObject not instantiated\n"},
      {"an object whose method drops the field holding it lives until the method ends",
       "type TN = class; TH = class Item: TN; function Run: Integer; end; TN = class N: Integer; Host: TH; "
       "function Drop: Integer; end; function TH.Run: Integer; begin Result := Item.Drop; end; "
       "function TN.Drop: Integer; begin Host.Item := nil; Result := N; end; var h := TH.Create; "
       "h.Item := TN.Create; h.Item.N := 7; h.Item.Host := h; PrintLn(h.Run); PrintLn(h.Item = nil);",
       "7\nTrue\n"},
      {"record method on a record field of Self changes it in place",
       "type TV = record X: Integer; procedure Inc1; end; TC = class P: TV; procedure Bump; end; "
       "procedure TV.Inc1; begin X := X + 1; end; procedure TC.Bump; begin P.Inc1; P.Inc1; end; "
       "var c := TC.Create; c.Bump; c.Bump; PrintLn(c.P.X);",
       "4\n"},
      {"constructor and method arguments of every kind, from the caller's locals or evaluated",
       "type TR = record A: Integer; end; TC = class N: Integer; F: Float; S: String; B: Boolean; O: TC; "
       "R: TR; constructor Create(an: Integer; af: Float; const at: String; ab: Boolean; ao: TC; ar: TR); "
       "constructor Make(an: Integer); function Sum(ao: TC; ac: Char; ar: TR): String; end; "
       "constructor TC.Create(an: Integer; af: Float; const at: String; ab: Boolean; ao: TC; ar: TR); "
       "begin N := an; F := af; S := at; B := ab; O := ao; R := ar; ar.A := 0; end; "
       "constructor TC.Make(an: Integer); var t: TR; begin t.A := an; R := t; N := an * 2; end; "
       "function TC.Sum(ao: TC; ac: Char; ar: TR): String; begin ar.A := ar.A + 1; "
       "Result := ac + IntToStr(N + ao.N + ar.A); end; "
       "procedure P; var n: Integer; f: Float; s: String; b: Boolean; o, c: TC; r: TR; ch: Char; "
       "begin n := 3; f := 1.5; s := 'x'; b := True; o := TC.Make(4); r.A := 7; ch := 'q'; "
       "c := TC.Create(n, f, s, b, o, r); PrintLn(c.N); PrintLn(c.F); PrintLn(c.S); PrintLn(c.B); "
       "PrintLn(c.O.N + c.O.R.A); PrintLn(c.R.A); PrintLn(c.Sum(o, ch, r)); PrintLn(r.A); "
       "c := TC.Create(n + 1, f * 2, s + 'y', not b, nil, r); PrintLn(c.N + c.F); PrintLn(c.S + c.Sum(c, 'z', c.R)); "
       "PrintLn(c.O = nil); end; P;",
       "3\n1.5\nx\nTrue\n12\n7\nq19\n7\n7\nxyz16\nTrue\n"},
      {"object results of calls stored into a local, a global and a field; the target is found after the call",
       "type TN = class V: Integer; Next: TN; function Grow(k: Integer): TN; end; var calls: Integer; g: TN; "
       "function TN.Grow(k: Integer): TN; begin Inc(calls); Result := TN.Create; Result.V := V + k; "
       "Result.Next := Self; end; procedure P; var l, m, z: TN; begin l := TN.Create; l.V := 1; m := l.Grow(2); "
       "g := m.Grow(3); m.Next := g.Grow(4); PrintLn(m.V); PrintLn(g.V); PrintLn(m.Next.V); "
       "PrintLn(m.Next.Next = g); try z.Next := l.Grow(5); except on E: Exception do PrintLn(E.Message); end; "
       "l := l.Grow(1); PrintLn(l.V); PrintLn(l.Next.V); PrintLn(calls); end; P;",
       "3\n6\n10\nTrue\nObject not instantiated\n2\n1\n5\n"},
      {"procedural variables replaced by an argument or by the call: the value read first runs, with its "
       "captured variables and Self alive until it returns",
       "type TF = reference to function(x: Integer): Integer; TC = class N: Integer; "
       "function Add(x: Integer): Integer; end; function TC.Add(x: Integer): Integer; begin Result := N + x; end; "
       "var f, g, m: TF; c: TC; function Swap(x: Integer): Integer; begin "
       "f := function(y: Integer): Integer begin Result := -y; end; Result := x; end; "
       "function Make(k: Integer): TF; begin Result := function(x: Integer): Integer begin Result := x + k; end; "
       "end; function Dropper(k: Integer): TF; begin Result := function(x: Integer): Integer begin f := nil; "
       "Result := x + k; end; end; "
       "f := Make(10); PrintLn(f(Swap(1))); PrintLn(f(2)); f := Dropper(5); PrintLn(f(1)); PrintLn(Assigned(f)); "
       "c := TC.Create; c.N := 7; m := c.Add; c := nil; PrintLn(m(1)); g := Make(3); f := g; g := nil; "
       "PrintLn(f(f(1))); try PrintLn(g(1)); except on E: Exception do PrintLn(E.Message); end;",
       "11\n-2\n6\nFalse\n8\n7\nProcedural variable not assigned\n"},
      {"frames of scalars hand their slots on clear to the string, object and Variant locals of the next call",
       "function Calc(n: Integer): Integer; var a: Integer; f: Float; b: Boolean; begin "
       "if (a <> 0) or (f <> 0) or b then Result := -100 else Result := 0; a := n * 3; f := n / 2; b := n > 0; "
       "Result := Result + a + Trunc(f) + Ord(b); end; "
       "function Fresh(n: Integer): String; var s: String; o: TObject; v: Variant; i: Integer; begin "
       "Result := s + '|' + IntToStr(Ord(o = nil)) + '|' + VarToStr(v) + '|' + IntToStr(i); s := 'x'; "
       "o := TObject.Create; v := n; i := n; end; "
       "var t, i: Integer; for i := 1 to 3 do t := t + Calc(i); PrintLn(t); PrintLn(Fresh(1)); "
       "for i := 1 to 2 do t := t + Calc(i); PrintLn(t); PrintLn(Fresh(2));",
       "23\n|1||0\n35\n|1||0\n"},
      {"interface method on a variable",
       "type I = interface function Get: Integer; end; TC = class(TInterfacedObject, I) N: Integer; "
       "function Get: Integer; end; function TC.Get: Integer; begin N := N + 1; Result := N; end; "
       "var x: I := TC.Create; PrintLn(x.Get + x.Get * 10);",
       "21\n"},
      {"interface and object references read from array elements into a local, a global and a field",
       "type I = interface function Get: Integer; end; TC = class(TInterfacedObject, I) N: Integer; "
       "function Get: Integer; destructor Destroy; override; end; TH = class F: I; O: TC; end; "
       "function TC.Get: Integer; begin Result := N; end; "
       "destructor TC.Destroy; begin PrintLn('gone ' + IntToStr(N)); inherited; end; "
       "function Make(n: Integer): I; var c: TC; begin c := TC.Create; c.N := n; Result := c; end; "
       "var a: array of I; g: I; "
       "procedure P; var l: I; h, z: TH; k: Integer; objs: array of TC; o: TC; "
       "begin SetLength(a, 3); a[0] := Make(1); a[1] := Make(2); l := a[0]; g := a[1]; h := TH.Create; "
       "h.F := a[0]; PrintLn(l.Get + g.Get * 10 + h.F.Get * 100); a := nil; PrintLn('dropped'); "
       "l := nil; PrintLn('local'); h.F := nil; PrintLn('field'); SetLength(a, 1); g := a[0]; "
       "PrintLn(g = nil); k := 5; try l := a[k]; except on E: Exception do PrintLn(E.Message); end; "
       "try z.F := a[0]; except on E: Exception do PrintLn(E.Message); end; "
       "SetLength(objs, 2); objs[1] := TC.Create; objs[1].N := 7; o := objs[1]; h.O := objs[1]; "
       "objs := nil; PrintLn(o.N + h.O.N); end; P;",
       "121\ndropped\nlocal\ngone 1\nfield\ngone 2\nTrue\nIndex 5 out of range\nObject not instantiated\n14\n"},
  };
  // Grow runs five times. m.V is 3, g.V is 6 and m.Next.V is 10, and the nil z fails only after
  // l.Grow(5) has run. f is read before Swap replaces it, so f(Swap(1)) still adds 10 for 11, and
  // the next f(2) negates. With clear locals Calc(i) is 3i + Trunc(i / 2) + 1, giving 4 + 8 + 11 =
  // 23, then 4 + 8 more for 35. 'gone 1' appears only after both l and h.F drop the first object.
  ExpectOutputs(cases, std::size(cases));
}

// Frames live in blocks of slots; a recursion deep enough to fill several of them must give each
// call a clear frame and find the caller's locals as they were, also after an exception unwinds
// frames across a block's edge and the blocks are used again.
TEST(PasExec, DeepFramesKeepTheirLocals)
{
  // Three fragments are built for 60 integer locals v0 to v59: their declaration list, their
  // assignments and the terms of their sum. Together they make each frame of Down span many slots.
  QString vars, sets, sum;
  for (int i = 0; i < 60; ++i) {
    vars += QStringLiteral("v%1, ").arg(i);
    // The format holds %1 twice and arg fills both with i, so v<i> is set to n + i.
    sets += QStringLiteral("v%1 := n + %1; ").arg(i);
    sum += QStringLiteral("+ v%1 ").arg(i);
  }
  // Down checks on entry that its locals start clear, and after the recursive call that its own
  // locals are unchanged, counting any miss in bad. The 60 locals sum to 60n + (0 + ... + 59) =
  // 60n + 1770. %3 expands after the literal 0, so the check reads 0 + v0 + ... + v59 <> 60 * n +
  // 1770. Down(n) returns n, so the output is 2000, 1500, the message raised at n = 3 during the
  // descent from 2000, then 2000 again and bad = 0.
  const QString source =
      QStringLiteral("var bad, failAt: Integer; "
                     "function Down(n: Integer): Integer; var s0: String; %1last: Integer; s1: String; "
                     "begin if (s0 <> '') or (s1 <> '') or (v30 <> 0) or (last <> 0) then Inc(bad); "
                     "s0 := IntToStr(n); %2last := n; s1 := s0 + '!'; "
                     "if n = failAt then raise Exception.Create('deep ' + s1); "
                     "if n > 0 then Result := Down(n - 1) + 1 else Result := 0; "
                     "if (0 %3<> 60 * n + 1770) or (last <> n) or (s1 <> IntToStr(n) + '!') then Inc(bad); end; "
                     "failAt := -1; PrintLn(Down(2000)); PrintLn(Down(1500)); failAt := 3; "
                     "try Down(2000); except on E: Exception do PrintLn(E.Message); end; failAt := -1; "
                     "PrintLn(Down(2000)); PrintLn(bad);")
          .arg(vars, sets, sum);
  // The UTF-8 bytes are kept in a named QByteArray so that the pointer from constData stays valid
  // while the case array and ExpectOutputs use it. A temporary would be destroyed at the end of
  // its statement.
  const QByteArray utf8 = source.toUtf8();
  // The single case carries the generated source, whose declaration list alone holds 60 locals per
  // frame.
  const TOutputCase cases[] = {{"deep recursion over several blocks of frames", utf8.constData(),
                                "2000\n1500\ndeep 3!\n2000\n0\n"}};
  ExpectOutputs(cases, std::size(cases));
}

// Covers typed and untyped handlers, finally blocks run by Exit and break, reraise, runtime errors
// raised as catchable exceptions with fixed messages, a user-defined exception class with a field,
// and Assert.
TEST(PasExec, Exceptions)
{
  // The handler-order case expects 'any', because handlers are tried in order and Exception
  // already matches ERangeError. In the break case i = 1 prints 1 and f, then i = 2 breaks and its
  // finally still prints f, giving 1ff. The loop never reaches i = 3. Reraise with a bare raise
  // passes on the same exception, so the outer handler prints 'inner'.
  const TOutputCase cases[] = {
      {"typed handler",
       "try raise EConvertError.Create('bad'); except on E: ERangeError do PrintLn('range'); on E: "
       "EConvertError do PrintLn('convert ' + E.Message); end;",
       "convert bad\n"},
      {"handler order takes the first match",
       "try raise ERangeError.Create('r'); except on E: Exception do PrintLn('any'); on E: ERangeError do "
       "PrintLn('range'); end;",
       "any\n"},
      {"except all", "try raise Exception.Create('x'); except PrintLn('caught'); end;", "caught\n"},
      {"finally runs on exit",
       "procedure P; begin try Exit; finally PrintLn('fin'); end; PrintLn('never'); end; P;", "fin\n"},
      {"finally runs on break",
       "for var i := 1 to 3 do try if i = 2 then break; Print(i); finally Print('f'); end; PrintLn;",
       "1ff\n"},
      {"reraise",
       "try try raise Exception.Create('inner'); except PrintLn('log'); raise; end; except on E: Exception "
       "do PrintLn(E.Message); end;",
       "log\ninner\n"},
      {"runtime errors are catchable",
       "var a: array of Integer; try a[3] := 1; except on E: Exception do PrintLn(E.Message); end; "
       "try PrintLn(StrToInt('x1')); except on E: EConvertError do PrintLn(E.Message); end;",
       "Index 3 out of range\n'x1' is not a valid integer value\n"},
      {"nil object call is catchable",
       "type T = class procedure M; end; procedure T.M; begin end; var o: T; try o.M; except on E: Exception "
       "do PrintLn(E.Message); end;",
       "Object not instantiated\n"},
      {"freed object call is catchable",
       "type T = class X: Integer; end; var o := T.Create; o.Free; try o.X := 1; except on E: Exception do "
       "PrintLn(E.Message); end;",
       "Object already destroyed\n"},
      {"custom exception class",
       "type EMine = class(Exception) Code: Integer; end; try var e := EMine.Create('m'); e.Code := 7; raise "
       "e; except on E: EMine do PrintLn(E.Code); end;",
       "7\n"},
      {"assert", "try Assert(1 = 2, 'math'); except on E: EAssertionFailed do PrintLn(E.Message); end;",
       "Assertion failed: math\n"},
  };
  ExpectOutputs(cases, std::size(cases));
}

} // namespace
