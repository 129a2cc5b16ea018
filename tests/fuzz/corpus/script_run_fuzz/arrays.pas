// Static, dynamic, nested arrays; array methods; open array and array of const parameters.
function Sum(const Values: array of Integer): Integer;
begin
  Result := 0;
  for var v in Values do
    Result := Result + v;
end;

function Describe(const Args: array of const): String;
begin
  Result := '';
  for var i := 0 to High(Args) do
    Result := Result + VarToStr(Args[i]) + ';';
end;

var grid: array [1..3, 1..2] of Integer;
for var r := 1 to 3 do
  for var c := 1 to 2 do
    grid[r, c] := r * 10 + c;
PrintLn(grid[3, 2] + grid[1][1]);
// expect: 43

var jag: array of array of String;
SetLength(jag, 2);
jag[0] := ['a', 'b'];
jag[1].Add('c');
jag[1].Add('d');
jag[1].Insert(0, 'z');
PrintLn(jag[0][1] + jag[1][0] + IntToStr(jag[1].Length));
// expect: bz3

var a := [5, 3, 9, 1];
a.Sort;
PrintLn(Sum(a));
PrintLn(a[0] * 1000 + a[1] * 100 + a[2] * 10 + a[3]);
a.Reverse;
PrintLn(a.IndexOf(9));
a.Delete(0);
PrintLn(Length(a));
PrintLn(Sum([1, 2, 3]));
// expect: 18
// expect: 1359
// expect: 0
// expect: 3
// expect: 6

var shared := a;
shared[0] := 100;
PrintLn(a[0]);
var copied := Copy(a);
copied[0] := -1;
PrintLn(a[0]);
// expect: 100
// expect: 100

PrintLn(Describe([1, 'two', 3.5, True]));
// expect: 1;two;3.5;True;

var names: array of String;
names.SetLength(2);
names[1] := 'x';
PrintLn(High(names) - Low(names) + Ord(names[0] = ''));
// expect: 2
var words := ['pear', 'Apple', 'fig'];
words.Sort;
PrintLn(words[0] + words[2]);
// expect: Applepear
PrintLn('fig' in words);
// expect: True
