// Amounts of money and 2D points as records with operators, passed around in static and dynamic
// arrays through open-array parameters.
type
  TMoney = record
  private
    FCents: Int64;
  public
    constructor Create(AUnits, ACents: Int64);
    class operator Implicit(AValue: Integer): TMoney;
    class operator Explicit(const AValue: TMoney): Double;
    class operator Add(const A, B: TMoney): TMoney;
    class operator Subtract(const A, B: TMoney): TMoney;
    class operator Multiply(const A: TMoney; AFactor: Integer): TMoney;
    class operator Negative(const A: TMoney): TMoney;
    class operator Equal(const A, B: TMoney): Boolean;
    class operator NotEqual(const A, B: TMoney): Boolean;
    class operator LessThan(const A, B: TMoney): Boolean;
    class operator GreaterThan(const A, B: TMoney): Boolean;
    class operator LessThanOrEqual(const A, B: TMoney): Boolean;
    class operator GreaterThanOrEqual(const A, B: TMoney): Boolean;
    function ToString: string;
    property Cents: Int64 read FCents;
  end;

  TPoint2 = record
    X, Y: Double;
    class operator Add(const A, B: TPoint2): TPoint2;
    class operator Multiply(AScale: Double; const P: TPoint2): TPoint2;
    class operator Equal(const A, B: TPoint2): Boolean;
    class operator NotEqual(const A, B: TPoint2): Boolean;
  end;

constructor TMoney.Create(AUnits, ACents: Int64);
begin
  FCents := AUnits * 100 + ACents;
end;

class operator TMoney.Implicit(AValue: Integer): TMoney;
begin
  Result.FCents := Int64(AValue) * 100;
end;

class operator TMoney.Explicit(const AValue: TMoney): Double;
begin
  Result := AValue.FCents / 100;
end;

class operator TMoney.Add(const A, B: TMoney): TMoney;
begin
  Result.FCents := A.FCents + B.FCents;
end;

class operator TMoney.Subtract(const A, B: TMoney): TMoney;
begin
  Result.FCents := A.FCents - B.FCents;
end;

class operator TMoney.Multiply(const A: TMoney; AFactor: Integer): TMoney;
begin
  Result.FCents := A.FCents * AFactor;
end;

class operator TMoney.Negative(const A: TMoney): TMoney;
begin
  Result.FCents := -A.FCents;
end;

class operator TMoney.Equal(const A, B: TMoney): Boolean;
begin
  Result := A.FCents = B.FCents;
end;

class operator TMoney.NotEqual(const A, B: TMoney): Boolean;
begin
  Result := not (A = B);
end;

class operator TMoney.LessThan(const A, B: TMoney): Boolean;
begin
  Result := A.FCents < B.FCents;
end;

class operator TMoney.GreaterThan(const A, B: TMoney): Boolean;
begin
  Result := B < A;
end;

class operator TMoney.LessThanOrEqual(const A, B: TMoney): Boolean;
begin
  Result := not (B < A);
end;

class operator TMoney.GreaterThanOrEqual(const A, B: TMoney): Boolean;
begin
  Result := not (A < B);
end;

function TMoney.ToString: string;
var c: Int64;
begin
  c := Abs(FCents);
  Result := Format('%d.%.2d', [c div 100, c mod 100]);
  if FCents < 0 then
    Result := '-' + Result;
end;

class operator TPoint2.Add(const A, B: TPoint2): TPoint2;
begin
  Result.X := A.X + B.X;
  Result.Y := A.Y + B.Y;
end;

class operator TPoint2.Multiply(AScale: Double; const P: TPoint2): TPoint2;
begin
  Result.X := AScale * P.X;
  Result.Y := AScale * P.Y;
end;

class operator TPoint2.Equal(const A, B: TPoint2): Boolean;
begin
  Result := (A.X = B.X) and (A.Y = B.Y);
end;

class operator TPoint2.NotEqual(const A, B: TPoint2): Boolean;
begin
  Result := not (A = B);
end;

function Pt(AX, AY: Double): TPoint2;
begin
  Result.X := AX;
  Result.Y := AY;
end;

function PtStr(const P: TPoint2): string;
begin
  Result := Format('(%.2f, %.2f)', [P.X, P.Y]);
end;

function Total(const AItems: array of TMoney): TMoney;
var m: TMoney;
begin
  Result := 0;
  for m in AItems do
    Result := Result + m;
end;

procedure SortAmounts(var AItems: array of TMoney);
var i, j: Integer;
    t: TMoney;
begin
  for i := Low(AItems) + 1 to High(AItems) do
  begin
    t := AItems[i];
    j := i - 1;
    while (j >= Low(AItems)) and (AItems[j] > t) do
    begin
      AItems[j + 1] := AItems[j];
      Dec(j);
    end;
    AItems[j + 1] := t;
  end;
end;

function Largest(AItems: array of TMoney): TMoney;
begin
  // a value parameter: sorting the copy leaves the caller's array alone
  SortAmounts(AItems);
  Result := AItems[High(AItems)];
end;

function Centroid(const APoints: array of TPoint2): TPoint2;
var i: Integer;
begin
  Result := Pt(0, 0);
  for i := 0 to High(APoints) do
    Result := Result + APoints[i];
  if Length(APoints) > 0 then
    Result := (1 / Length(APoints)) * Result;
end;

procedure Shift(var APoints: array of TPoint2; const ABy: TPoint2);
var i: Integer;
begin
  for i := Low(APoints) to High(APoints) do
    APoints[i] := APoints[i] + ABy;
end;

procedure PrintAll(const AItems: array of TMoney);
var i: Integer;
    s: string;
begin
  s := '';
  for i := 0 to High(AItems) do
  begin
    if i > 0 then s := s + ' ';
    s := s + AItems[i].ToString;
  end;
  PrintLn('[' + s + ']');
end;

var
  prices: array[1..5] of TMoney;
  basket: array of TMoney;
  corners: array[0..3] of TPoint2;
  a, b: TMoney;
  p: TPoint2;
  i: Integer;
begin
  a := TMoney.Create(12, 50);
  b := 3;
  PrintLn((a + b).ToString);
  PrintLn((a - b * 5).ToString);
  PrintLn((-a).ToString);
  PrintLn(FloatToStr(Double(a)));
  PrintLn(BoolToStr(a > b, True) + ' ' + BoolToStr(a <= b, True) + ' ' + BoolToStr(a <> b, True));
  PrintLn(BoolToStr(b = TMoney.Create(3, 0), True) + ' ' + BoolToStr(b >= 3, True));

  prices[1] := TMoney.Create(4, 99);
  prices[2] := 10;
  prices[3] := TMoney.Create(0, 5);
  prices[4] := TMoney.Create(7, 25);
  prices[5] := TMoney.Create(-1, -50);
  PrintLn('total ' + Total(prices).ToString);
  PrintLn('largest ' + Largest(prices).ToString);
  PrintAll(prices);
  SortAmounts(prices);
  PrintAll(prices);

  SetLength(basket, 3);
  for i := 0 to High(basket) do
    basket[i] := prices[5 - i] * (i + 1);
  SortAmounts(basket);
  PrintAll(basket);
  PrintLn('empty ' + Total([]).ToString + ' ' + Total([a, b, 1]).ToString);

  corners[0] := Pt(0, 0);
  corners[1] := Pt(4, 0);
  corners[2] := Pt(4, 3);
  corners[3] := Pt(0, 3);
  PrintLn(PtStr(Centroid(corners)));
  Shift(corners, Pt(1, -1));
  PrintLn(PtStr(corners[2]) + ' ' + PtStr(Centroid(corners)));
  p := 2 * corners[1];
  PrintLn(PtStr(p) + ' ' + BoolToStr(p = Pt(10, -2), True) + ' ' + BoolToStr(p <> Pt(10, -2), True));
end.

// expect: 15.50
// expect: -2.50
// expect: -12.50
// expect: 12.5
// expect: True False True
// expect: True True
// expect: total 20.79
// expect: largest 10.00
// expect: [4.99 10.00 0.05 7.25 -1.50]
// expect: [-1.50 0.05 4.99 7.25 10.00]
// expect: [10.00 14.50 14.97]
// expect: empty 0.00 16.50
// expect: (2.00, 1.50)
// expect: (5.00, 2.00) (3.00, 0.50)
// expect: (10.00, -2.00) True False
