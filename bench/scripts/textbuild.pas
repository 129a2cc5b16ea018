const
  Words: array[0..7] of String = ('alpha', 'beta', 'gamma', 'delta', 'epsilon', 'zeta', 'eta', 'theta');
var
  s, line: String;
  i, seed, n, p: Integer;
begin
  s := '';
  seed := 7;
  for i := 1 to 300000 do
  begin
    seed := (seed * 1103515245 + 12345) mod 2147483648;
    line := Words[seed mod 8];
    if i mod 3 = 0 then
      line := UpperCase(line);
    s := s + IntToStr(i) + ':' + line + ';';
  end;
  n := 0;
  p := Pos('GAMMA', s);
  while p > 0 do
  begin
    Inc(n);
    p := Pos('GAMMA', s, p + 5);
  end;
  PrintLn(Length(s));
  PrintLn(n);
  PrintLn(Copy(s, Length(s) - 30, 31));
end.
