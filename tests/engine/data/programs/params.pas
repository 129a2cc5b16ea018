// Parameter passing of every kind: value, var, const and out for scalars, strings, records,
// static and dynamic arrays and objects; defaults, overloads, open arrays, array of const,
// routines passed as values and nested routines reaching their outer variables.
type
  TPoint = record
    X, Y: Integer;
  end;
  TTriple = array[1..3] of Integer;
  TInts = array of Integer;
  TBox = class
    Value: Integer;
  end;
  TIntFn = function(A: Integer): Integer;

procedure Scalars(A: Integer; var B: Integer; const C: Integer; out D: Integer);
begin
  A := A + 100;
  B := B + C;
  D := A + B;
end;

procedure Strings(S: string; var T: string; const U: string; out V: string);
begin
  S := S + '!';
  T := T + U;
  V := S + '/' + T;
end;

procedure Points(P: TPoint; var Q: TPoint; const R: TPoint; out O: TPoint);
begin
  P.X := 99;
  Q.X := Q.X + R.X;
  Q.Y := Q.Y + R.Y;
  O.X := P.X;
  O.Y := Q.Y;
end;

procedure Triples(T: TTriple; var U: TTriple);
begin
  T[1] := -1;
  U[1] := U[1] * 10;
end;

procedure Dyn(A: TInts; var B: TInts);
begin
  A[0] := 42;          // the elements are shared with the caller's array
  SetLength(A, 1);     // but a new length is the parameter's own
  SetLength(B, Length(B) + 1);
  B[High(B)] := 7;
end;

procedure Boxes(B: TBox; var C: TBox);
begin
  B.Value := B.Value + 1;
  B := nil;
  C := TBox.Create;
  C.Value := 500;
end;

function Sum(const A: array of Integer): Integer;
var
  i: Integer;
begin
  Result := 0;
  for i := Low(A) to High(A) do
    Result := Result + A[i];
end;

procedure Fill(var A: array of Integer; AValue: Integer);
var
  i: Integer;
begin
  for i := 0 to High(A) do
    A[i] := AValue + i;
end;

function Describe(const AFmt: string; const Args: array of const): string;
begin
  Result := IntToStr(Length(Args)) + ': ' + Format(AFmt, Args);
end;

function Greet(const AName: string; const AGreeting: string = 'Hello'; ATimes: Integer = 1): string;
var
  i: Integer;
begin
  Result := '';
  for i := 1 to ATimes do
    Result := Result + AGreeting + ' ' + AName + '. ';
  Result := Trim(Result);
end;

function Twice(A: Integer): Integer; overload;
begin
  Result := 2 * A;
end;

function Twice(const A: string): string; overload;
begin
  Result := A + A;
end;

function Square(A: Integer): Integer;
begin
  Result := A * A;
end;

function Apply(F: TIntFn; const A: array of Integer): string;
var
  i: Integer;
begin
  Result := '';
  for i := 0 to High(A) do
    Result := Result + IntToStr(F(A[i])) + ' ';
end;

function Counter(AStart: Integer): Integer;
var
  total: Integer;

  procedure Add(N: Integer);
  begin
    total := total + N;
  end;

begin
  total := AStart;
  Add(1);
  Add(10);
  Result := total;
end;

function MakePoint(AX, AY: Integer): TPoint;
begin
  Result.X := AX;
  Result.Y := AY;
end;

var
  a, b, d: Integer;
  s, t, v: string;
  p, q, o: TPoint;
  t1, t2: TTriple;
  x, y: TInts;
  box, other: TBox;
  st: array[0..3] of Integer;
begin
  a := 1; b := 2; d := -1;
  Scalars(a, b, 5, d);
  PrintLn(Format('%d %d %d', [a, b, d]));

  s := 'in'; t := 'keep';
  Strings(s, t, '+more', v);
  PrintLn(s + ' | ' + t + ' | ' + v);

  p := MakePoint(1, 2); q := MakePoint(10, 20);
  Points(p, q, MakePoint(3, 4), o);
  PrintLn(Format('p=%d,%d q=%d,%d o=%d,%d', [p.X, p.Y, q.X, q.Y, o.X, o.Y]));

  t1[1] := 1; t1[2] := 2; t1[3] := 3; t2 := t1;
  Triples(t1, t2);
  PrintLn(Format('%d %d %d', [t1[1], t2[1], t2[3]]));

  SetLength(x, 3); x[0] := 1; x[1] := 2; x[2] := 3;
  SetLength(y, 1); y[0] := 0;
  Dyn(x, y);
  PrintLn(Format('x=%d,%d len %d; y len %d last %d', [x[0], x[2], Length(x), Length(y), y[High(y)]]));

  box := TBox.Create; box.Value := 1; other := nil;
  Boxes(box, other);
  PrintLn(Format('%d %d', [box.Value, other.Value]));
  box.Free; other.Free;

  PrintLn(Sum([1, 2, 3]) + Sum(x) + Sum([]));
  Fill(st, 10);
  PrintLn(Format('%d %d %d', [st[0], st[3], Sum(st)]));
  Fill(x, 0);
  PrintLn(Sum(x));

  PrintLn(Describe('%d-%s-%d-%.1f', [1, 'two', 3 + 4, 2.5]));
  PrintLn(Describe('none', []));
  PrintLn(Greet('Ann'));
  PrintLn(Greet('Bob', 'Hi'));
  PrintLn(Greet('Cy', 'Yo', 2));
  PrintLn(IntToStr(Twice(21)) + ' ' + Twice('ab'));
  PrintLn(Trim(Apply(Square, [1, 2, 3]) + Apply(Twice, [5])));
  PrintLn(Counter(100));
end.

// expect: 1 7 108
// expect: in | keep+more | in!/keep+more
// expect: p=1,2 q=13,24 o=99,24
// expect: 1 10 3
// expect: x=42,3 len 3; y len 2 last 7
// expect: 2 500
// expect: 53
// expect: 10 13 46
// expect: 3
// expect: 4: 1-two-7-2.5
// expect: 0: none
// expect: Hello Ann.
// expect: Hi Bob.
// expect: Yo Cy. Yo Cy.
// expect: 42 abab
// expect: 1 4 9 10
// expect: 111
