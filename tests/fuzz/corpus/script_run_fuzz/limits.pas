procedure R(n: Integer);
begin
  if n > 0 then
    for var i := 1 to 1 do
      while n > 0 do
      try
        R(n + 1);
        break;
      finally
      end;
end;
var a: array of String;
var s := 'x';
try
  R(1);
except
  on E: Exception do PrintLn(E.Message);
end;
s := StringReplace(s + s + s, 'x', 'yy', [rfReplaceAll]);
while True do begin
  s := s + s;
  a.Add(Copy(s, 1, 10));
  a.Sort;
end;
