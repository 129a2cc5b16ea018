// Arrays of Integer, enumeration, Boolean and Double elements: every way of reading, writing,
// resizing and copying them, and the ways that need an element as a variable.
type TColor = (Red, Green, Blue);

procedure Bump(var X: Integer);
begin
  X := X + 10;
end;

procedure Halve(var X: Double);
begin
  X := X / 2;
end;

procedure Flip(var B: Boolean);
begin
  B := not B;
end;

function Total(const Values: array of Integer): Integer;
begin
  Result := 0;
  for var v in Values do
    Result := Result + v;
end;

// a sieve over Booleans; new elements are False, also after shrinking and growing again
var sieve: array of Boolean;
SetLength(sieve, 50);
for var i := 2 to 49 do
  if not sieve[i] then begin
    var j := i * i;
    while j < 50 do begin
      sieve[j] := True;
      j := j + i;
    end;
  end;
var primes := 0;
for var i := 2 to 49 do
  if not sieve[i] then Inc(primes);
PrintLn(primes);
SetLength(sieve, 5);
SetLength(sieve, 10);
PrintLn(Ord(sieve[4]) * 10 + Ord(sieve[9]));
// expect: 15
// expect: 10

// SetLength on a shared array resizes a copy; element writes through either name share
var a: array of Integer;
SetLength(a, 3);
a[0] := 1; a[1] := 2; a[2] := 3;
var b := a;
b[0] := 7;
SetLength(b, 4);
b[1] := 8; b[3] := 9;
PrintLn(IntToStr(a[0]) + ' ' + IntToStr(a[1]) + ' ' + IntToStr(Length(a)) + ' ' + IntToStr(b[1] + b[3]));
// expect: 7 2 3 17

// compound assignment, Inc and Dec on elements
a[0] += 5; a[1] -= 1; a[2] *= 4;
Inc(a[0]); Dec(a[1], 3); Inc(a[2], 100);
PrintLn(IntToStr(a[0]) + ' ' + IntToStr(a[1]) + ' ' + IntToStr(a[2]));
// expect: 13 -2 112

// var parameters: a dynamic array element is written back, a static one is written in place
var st: array[1..3] of Integer;
st[1] := 1; st[2] := 2; st[3] := 3;
Bump(a[1]);
Bump(st[2]);
PrintLn(IntToStr(a[1]) + ' ' + IntToStr(st[2]) + ' ' + IntToStr(Total(st)));
// expect: 8 12 16

// static arrays copy on assignment, also between one whose element was passed as a variable
// and one that was not
var st2 := st;
st2[1] := 100;
st[3] := 50;
var st3: array[1..3] of Integer;
st3 := st2;
st2 := st;
PrintLn(IntToStr(Total(st)) + ' ' + IntToStr(Total(st2)) + ' ' + IntToStr(Total(st3)));
st2[2] := 0;
PrintLn(IntToStr(st[2]) + ' ' + IntToStr(st3[1]));
// expect: 63 63 115
// expect: 12 100

// Doubles: element arithmetic, var parameter, for-in, sort, copy
var f: array of Double;
SetLength(f, 4);
f[0] := 2.5; f[1] := -1; f[2] := 10; f[3] := 0.25;
f[1] *= 3;
f[2] /= 4;
Halve(f[0]);
var sum := 0.0;
for var x in f do
  sum := sum + x;
PrintLn(sum);
f.Sort;
var g := Copy(f, 1, 2);
PrintLn(FloatToStr(f[0]) + ' ' + FloatToStr(g[0]) + ' ' + FloatToStr(g[1]) + ' ' + IntToStr(Length(g)));
// expect: 1
// expect: -3 0.25 1.25 2

// Booleans: var parameter, Add, Insert, Delete, Reverse, IndexOf
var flags: array of Boolean;
flags.Add(True);
flags.Add(False);
flags.Insert(1, True);
Flip(flags[2]);
flags.Add(False);
flags.Delete(0);
flags.Reverse;
var text := '';
for var fl in flags do
  text := text + BoolToStr(fl) + ' ';
PrintLn(text + IntToStr(flags.IndexOf(True)));
// expect: False True True 1

// enumerations, and an array indexed by one
var colors := [Blue, Red, Green, Blue];
colors.Sort;
var seen: array[TColor] of Boolean;
for var c in colors do
  seen[c] := True;
PrintLn(IntToStr(Ord(colors[0])) + IntToStr(Ord(colors[3])) + ' ' + BoolToStr(seen[Green]));
// expect: 02 True

// nested arrays: the outer array holds arrays, each packed on its own
var grid: array of array of Double;
SetLength(grid, 3, 2);
grid[2][1] := 1.5;
grid[1, 0] += 2;
var cells: array[1..2, 1..2] of Boolean;
cells[2, 1] := True;
PrintLn(FloatToStr(grid[2][1] + grid[1][0]) + ' ' + IntToStr(Length(grid[0])) + ' ' + BoolToStr(cells[2, 1] and not cells[1, 2]));
// expect: 3.5 2 True

// elements as values of variants and array of const
var v: Variant := a[2];
PrintLn(Format('%d %s %g', [a[0], BoolToStr(flags[1]), f[3]]) + ' ' + VarToStr(v));
// expect: 13 True 2.5 112

// index checks on reads and writes
try
  PrintLn(sieve[10]);
except
  on E: ERangeError do PrintLn(E.Message);
end;
try
  f[-1] := 0;
except
  on E: ERangeError do PrintLn(E.Message);
end;
// expect: Index 10 out of range
// expect: Index -1 out of range
