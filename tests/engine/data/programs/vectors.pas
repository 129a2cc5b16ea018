// Records with methods, nested types, index properties, dynamic methods, typed constants, helpers.
type
  TColor = (clRed, clGreen, clBlue, clYellow);
  TColors = set of TColor;
  TPercent = 0..100;
  TVec = record
  private
    FX, FY: Integer;
    function GetLen2: Integer;
  public
    class var Made: Integer;
    const Zero: Integer = 0;
    constructor Create(AX, AY: Integer);
    function Add(const B: TVec): TVec;
    procedure Scale(F: Integer);
    function ToString: string;
    class function Origin: TVec; static;
    property X: Integer read FX write FX;
    property Y: Integer read FY;
    property Len2: Integer read GetLen2;
  end;
  TGrid = class
  type
    TCell = record Value: Integer; end;
  private
    FCells: array of array of TCell;
    function GetCell(Index: Integer): Integer;
    procedure SetCell(Index: Integer; V: Integer);
  public
    constructor Create(W, H: Integer);
    property First: Integer index 0 read GetCell write SetCell;
    property Second: Integer index 1 read GetCell write SetCell;
    function Sum: Integer; dynamic;
  end;
  TBigGrid = class(TGrid)
    function Sum: Integer; override;
  end;

constructor TVec.Create(AX, AY: Integer); begin FX := AX; FY := AY; Inc(Made); end;
function TVec.GetLen2: Integer; begin Result := FX * FX + FY * FY; end;
function TVec.Add(const B: TVec): TVec; begin Result := TVec.Create(FX + B.FX, FY + B.FY); end;
procedure TVec.Scale(F: Integer); begin FX := FX * F; FY := FY * F; end;
function TVec.ToString: string; begin Result := '(' + IntToStr(FX) + ',' + IntToStr(FY) + ')'; end;
class function TVec.Origin: TVec; begin Result := TVec.Create(0, 0); end;

constructor TGrid.Create(W, H: Integer);
var i, j: Integer;
begin
  SetLength(FCells, W, H);
  for i := 0 to W - 1 do for j := 0 to H - 1 do FCells[i][j].Value := i * 10 + j;
end;
function TGrid.GetCell(Index: Integer): Integer; begin Result := FCells[Index, Index].Value; end;
procedure TGrid.SetCell(Index: Integer; V: Integer); begin FCells[Index, Index].Value := V; end;
function TGrid.Sum: Integer;
var i, j: Integer;
begin
  Result := 0;
  for i := 0 to High(FCells) do for j := 0 to High(FCells[i]) do Inc(Result, FCells[i][j].Value);
end;
function TBigGrid.Sum: Integer; begin Result := 1000 + inherited Sum; end;

const
  Names: array[TColor] of string = ('red', 'green', 'blue', 'yellow');
  Primes: array[0..4] of Integer = (2, 3, 5, 7, 11);
  Home: TVec = (FX: 1; FY: 2);
var
  v, w: TVec;
  c: TColor;
  cs: TColors;
  p: TPercent;
  g: TGrid;
  s: string;
  i: Integer;
begin
  v := TVec.Create(3, 4);
  w := v.Add(TVec.Create(1, 1));
  PrintLn(w.ToString); PrintLn(v.Len2);
  w.Scale(2); PrintLn(w.ToString);
  w.X := 7; PrintLn(w.X + w.Y);
  PrintLn(TVec.Made); PrintLn(TVec.Origin.ToString); PrintLn(Home.ToString);
  cs := [clRed, clBlue];
  Include(cs, clYellow); Exclude(cs, clRed);
  for c in cs do Print(Names[c] + ';'); PrintLn('');
  for c in TColor do if not (c in cs) then Print(Names[c] + ';'); PrintLn('');
  PrintLn(Ord(High(TColor))); PrintLn(Succ(clRed) = clGreen);
  p := 42; Inc(p); PrintLn(p);
  PrintLn(Low(TPercent)); PrintLn(High(TPercent));
  g := TBigGrid.Create(3, 2);
  PrintLn(g.First); PrintLn(g.Second);
  g.Second := 50; PrintLn(g.Second);
  PrintLn(g.Sum);
  g.Free;
  s := '';
  for i in Primes do s := s + i.ToString + ';';
  PrintLn(s);
  s := 'Hello World';
  PrintLn(s.ToUpper); PrintLn(s.ToLower); PrintLn(s.Length); PrintLn(s.Contains('World'));
  PrintLn(s.IndexOf('o')); PrintLn('  x '.Trim + '|');
  PrintLn(IntToStr(255)); PrintLn((17).ToString);
end.
// expect: (4,5)
// expect: 25
// expect: (8,10)
// expect: 17
// expect: 3
// expect: (0,0)
// expect: (1,2)
// expect: blue;yellow;
// expect: red;green;
// expect: 3
// expect: True
// expect: 43
// expect: 0
// expect: 100
// expect: 0
// expect: 11
// expect: 50
// expect: 1102
// expect: 2;3;5;7;11;
// expect: HELLO WORLD
// expect: hello world
// expect: 11
// expect: True
// expect: 4
// expect: x|
// expect: 255
// expect: 17
