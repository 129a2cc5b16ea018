// s := s + x in a loop: appends in place, so the loop takes linear time
function Digit(i: Integer): String;
begin
  Result := IntToStr(i mod 10);
end;

var s := '';
for var i := 1 to 2000000 do
  s := s + Digit(i) + ',';
PrintLn(Length(s));
PrintLn(Copy(s, Length(s) - 9, 10));
