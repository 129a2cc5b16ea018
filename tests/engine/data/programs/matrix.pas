// Small linear algebra: static and dynamic two-dimensional arrays, arrays returned by functions,
// Gaussian elimination with partial pivoting, and a game of life on a fixed board.
const
  N = 3;
  W = 8;
  H = 6;

type
  TMatrix = array[1..N, 1..N] of Double;
  TVector = array[1..N] of Double;
  TGrid = array of array of Double;
  TDoubles = array of Double;
  TBoard = array[0..H - 1, 0..W - 1] of Boolean;

const
  Identity: TMatrix = ((1, 0, 0), (0, 1, 0), (0, 0, 1));

function Multiply(const A, B: TMatrix): TMatrix;
var i, j, k: Integer;
begin
  for i := 1 to N do
    for j := 1 to N do
    begin
      Result[i, j] := 0;
      for k := 1 to N do
        Result[i, j] := Result[i, j] + A[i, k] * B[k, j];
    end;
end;

function Transpose(const A: TMatrix): TMatrix;
var i, j: Integer;
begin
  for i := 1 to N do
    for j := 1 to N do
      Result[j, i] := A[i, j];
end;

procedure PrintMatrix(const A: TMatrix);
var i, j: Integer;
    line: string;
begin
  for i := 1 to N do
  begin
    line := '';
    for j := 1 to N do
      line := line + Format('%8.3f', [A[i, j]]);
    PrintLn(line);
  end;
end;

// Solves A x = b; False when A is singular.
function Solve(A: TMatrix; b: TVector; out x: TVector): Boolean;
var i, j, k, p: Integer;
    f, t: Double;
begin
  Result := False;
  for k := 1 to N do
  begin
    p := k;
    for i := k + 1 to N do
      if Abs(A[i, k]) > Abs(A[p, k]) then
        p := i;
    if Abs(A[p, k]) < 1e-12 then
      Exit;
    if p <> k then
    begin
      for j := 1 to N do
      begin
        t := A[k, j];
        A[k, j] := A[p, j];
        A[p, j] := t;
      end;
      t := b[k];
      b[k] := b[p];
      b[p] := t;
    end;
    for i := k + 1 to N do
    begin
      f := A[i, k] / A[k, k];
      for j := k to N do
        A[i, j] := A[i, j] - f * A[k, j];
      b[i] := b[i] - f * b[k];
    end;
  end;
  for i := N downto 1 do
  begin
    t := b[i];
    for j := i + 1 to N do
      t := t - A[i, j] * x[j];
    x[i] := t / A[i, i];
  end;
  Result := True;
end;

function MakeGrid(ARows, ACols: Integer): TGrid;
var i, j: Integer;
begin
  SetLength(Result, ARows);
  for i := 0 to ARows - 1 do
  begin
    SetLength(Result[i], ACols);
    for j := 0 to ACols - 1 do
      Result[i][j] := i * ACols + j;
  end;
end;

function RowSums(const G: TGrid): TDoubles;
var i, j: Integer;
begin
  SetLength(Result, Length(G));
  for i := 0 to High(G) do
  begin
    Result[i] := 0;
    for j := 0 to High(G[i]) do
      Result[i] := Result[i] + G[i, j];
  end;
end;

function Neighbours(const B: TBoard; R, C: Integer): Integer;
var dr, dc: Integer;
begin
  Result := 0;
  for dr := -1 to 1 do
    for dc := -1 to 1 do
      if ((dr <> 0) or (dc <> 0)) and B[(R + dr + H) mod H, (C + dc + W) mod W] then
        Inc(Result);
end;

procedure Step(var B: TBoard);
var next: TBoard;
    r, c, k: Integer;
begin
  for r := 0 to H - 1 do
    for c := 0 to W - 1 do
    begin
      k := Neighbours(B, r, c);
      next[r, c] := (k = 3) or (B[r, c] and (k = 2));
    end;
  B := next;
end;

procedure ShowBoard(const B: TBoard);
var r, c: Integer;
    line: string;
begin
  for r := 0 to H - 1 do
  begin
    line := '';
    for c := 0 to W - 1 do
      if B[r, c] then
        line := line + '#'
      else
        line := line + '.';
    PrintLn(line);
  end;
end;

var
  a, at, p: TMatrix;
  b, x: TVector;
  g: TGrid;
  sums: TDoubles;
  board: TBoard;
  i, j, gen: Integer;
  ragged: array of array of Integer;
  line: string;
begin
  a[1, 1] := 2; a[1, 2] := 1; a[1, 3] := -1;
  a[2, 1] := -3; a[2, 2] := -1; a[2, 3] := 2;
  a[3, 1] := -2; a[3, 2] := 1; a[3, 3] := 2;
  b[1] := 8; b[2] := -11; b[3] := -3;
  if Solve(a, b, x) then
    PrintLn(Format('x = %.4f, y = %.4f, z = %.4f', [x[1], x[2], x[3]]));
  PrintLn(Format('a[2,1] still %.1f, b[2] still %.1f', [a[2, 1], b[2]]));
  at := Transpose(a);
  p := Multiply(a, at);
  PrintMatrix(p);
  p := Multiply(a, Identity);
  PrintLn(BoolToStr(p[3, 2] = a[3, 2], True) + ' ' + FloatToStr(Identity[2, 2]) + ' ' +
    IntToStr(Length(Identity)) + ' ' + IntToStr(High(Identity[1])));
  a[3] := a[1];
  for i := 1 to N do
    a[3, i] := a[3, i] * 2;
  PrintLn(BoolToStr(Solve(a, b, x), True) + ' ' + FloatToStr(a[1, 1]));

  g := MakeGrid(3, 4);
  sums := RowSums(g);
  PrintLn(FloatToStr(sums[0]) + ' ' + FloatToStr(sums[1]) + ' ' + FloatToStr(sums[2]) + ' ' +
    IntToStr(Length(g)) + 'x' + IntToStr(Length(g[0])));
  g[1] := Copy(g[2]);
  g[2][0] := -1;
  PrintLn(FloatToStr(g[1][0]) + ' ' + FloatToStr(g[2, 0]));

  SetLength(ragged, 4);
  for i := 0 to High(ragged) do
  begin
    SetLength(ragged[i], i + 1);
    ragged[i][0] := 1;
    ragged[i][i] := 1;
    for j := 1 to i - 1 do
      ragged[i][j] := ragged[i - 1][j - 1] + ragged[i - 1][j];
  end;
  for i := 0 to High(ragged) do
  begin
    line := '';
    for j := 0 to High(ragged[i]) do
      line := line + IntToStr(ragged[i][j]) + ' ';
    PrintLn(TrimRight(line));
  end;

  for i := 0 to H - 1 do
    for j := 0 to W - 1 do
      board[i, j] := False;
  board[0, 1] := True;
  board[1, 2] := True;
  board[2, 0] := True;
  board[2, 1] := True;
  board[2, 2] := True;
  for gen := 1 to 4 do
    Step(board);
  ShowBoard(board);
end.

// expect: x = 2.0000, y = 3.0000, z = -1.0000
// expect: a[2,1] still -3.0, b[2] still -11.0
// expect:    6.000  -9.000  -5.000
// expect:   -9.000  14.000   9.000
// expect:   -5.000   9.000   9.000
// expect: True 1 3 3
// expect: False 2
// expect: 6 22 38 3x4
// expect: 8 -1
// expect: 1
// expect: 1 1
// expect: 1 2 1
// expect: 1 3 3 1
// expect: ........
// expect: ..#.....
// expect: ...#....
// expect: .###....
// expect: ........
// expect: ........
