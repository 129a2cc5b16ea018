var
  flags: array of Boolean;
  i, n: Integer;
begin
  SetLength(flags, 10000000);
  for i := 0 to High(flags) do
    flags[i] := i mod 3 = 0;
  n := 0;
  for i := 0 to High(flags) do
    if flags[i] then
      Inc(n);
  PrintLn(n);
end.
