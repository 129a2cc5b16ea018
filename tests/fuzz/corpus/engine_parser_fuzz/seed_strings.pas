var s := '';
for var i := 1 to 1000000 do
  s := s + IntToStr(i mod 10);
var n := 0;
for var i := 1 to Length(s) do
  if s[i] = '7' then
    Inc(n);
PrintLn(Length(s));
PrintLn(n);
