var a: array of Integer;
SetLength(a, 1000000);
var seed := 12345;
for var i := 0 to High(a) do
begin
  seed := (seed * 1103515245 + 12345) mod 2147483648;
  a[i] := seed;
end;
a.Sort;
var sum := 0;
for var i := 0 to High(a) do
  sum := (sum + a[i] * (i mod 7)) mod 1000000007;
PrintLn(sum);
