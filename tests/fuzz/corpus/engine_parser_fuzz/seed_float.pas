var x := 0.0;
var y := 1.0;
for var i := 1 to 5000000 do
begin
  x := x + i * 0.5;
  y := y * 0.999999 + x / (i + 1.0);
end;
PrintLn(Format('%.6e', [y]));
