// Default array properties, with statements, matrices, Exit with a value, sets of characters.
type
  TPoint = record X, Y: Integer; end;
  TPolygon = class
  private
    FPoints: array of TPoint;
    function GetPoint(I: Integer): TPoint;
    procedure SetPoint(I: Integer; const P: TPoint);
    function GetCount: Integer;
  public
    procedure Add(AX, AY: Integer);
    function Perimeter2: Integer;
    property Points[I: Integer]: TPoint read GetPoint write SetPoint; default;
    property Count: Integer read GetCount;
  end;
  TMatrix = array of array of Integer;

function TPolygon.GetPoint(I: Integer): TPoint; begin Result := FPoints[I]; end;
procedure TPolygon.SetPoint(I: Integer; const P: TPoint); begin FPoints[I] := P; end;
function TPolygon.GetCount: Integer; begin Result := Length(FPoints); end;
procedure TPolygon.Add(AX, AY: Integer);
begin
  SetLength(FPoints, Length(FPoints) + 1);
  with FPoints[High(FPoints)] do begin X := AX; Y := AY; end;
end;
function TPolygon.Perimeter2: Integer;
var i: Integer; a, b: TPoint;
begin
  Result := 0;
  for i := 0 to Count - 1 do
  begin
    a := Self[i];
    b := Self[(i + 1) mod Count];
    with a do Result := Result + Sqr(b.X - X) + Sqr(b.Y - Y);
  end;
end;

function Identity(N: Integer): TMatrix;
var i: Integer;
begin
  SetLength(Result, N, N);
  for i := 0 to N - 1 do Result[i, i] := 1;
end;

function FindFirst(const A: array of Integer; V: Integer): Integer;
var i: Integer;
begin
  for i := 0 to High(A) do
    if A[i] = V then Exit(i);
  Result := -1;
end;

var
  poly: TPolygon;
  m: TMatrix;
  p: TPoint;
  i, j, total: Integer;
  cs: set of Char;
  s: string;
begin
  poly := TPolygon.Create;
  with poly do
  begin
    Add(0, 0); Add(3, 0); Add(3, 4);
    PrintLn(Count);
    PrintLn(Perimeter2);
    p := Points[1];
    p.Y := 9;
    Points[1] := p;
    PrintLn(poly[1].Y);
  end;
  poly.Free;
  m := Identity(3);
  total := 0;
  for i := 0 to High(m) do for j := 0 to High(m[i]) do total := total * 2 + m[i][j];
  PrintLn(total);
  PrintLn(Length(m)); PrintLn(Length(m[0]));
  PrintLn(FindFirst([4, 5, 6], 6)); PrintLn(FindFirst([4, 5, 6], 7));
  cs := ['a'..'f'] - ['c'];
  s := '';
  for i := Ord('a') to Ord('h') do
    if Chr(i) in cs then s := s + Chr(i);
  PrintLn(s);
  PrintLn(['a', 'b'] <= cs); PrintLn(cs >= ['c']); PrintLn((cs * ['b', 'z']) = ['b']);
  i := 0;
  while True do
  begin
    Inc(i, 3);
    if i mod 2 = 0 then Continue;
    if i > 10 then Break;
  end;
  PrintLn(i);
end.
// expect: 3
// expect: 50
// expect: 9
// expect: 273
// expect: 3
// expect: 3
// expect: 2
// expect: -1
// expect: abdef
// expect: True
// expect: False
// expect: True
// expect: 15
