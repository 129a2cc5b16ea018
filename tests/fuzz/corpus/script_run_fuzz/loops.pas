var i, s: Integer;
function Fib(n: Integer): Integer;
begin
  if n < 2 then Result := n else Result := Fib(n - 1) + Fib(n - 2);
end;
begin
  s := 0;
  for i := 1 to 10 do
    s := s + Fib(i);
  while s > 0 do
    s := s div 2;
  repeat
    Inc(i);
  until i > 20;
  PrintLn(IntToStr(s) + ' ' + IntToStr(i));
end.
