// s := s + x in a loop: appends in place, so the loop takes linear time
function Digit(i: Integer): String;
begin
  Result := IntToStr(i mod 10);
end;

var s := '';
for var i := 1 to 2000000 do
  s := s + Digit(i) + ',';
var n := 0;
for var i := 1 to Length(s) do
  if s[i] = '7' then
    Inc(n);
PrintLn(Length(s));
PrintLn(n);
