const Limit = 10000000;
var
  composite: array of Boolean;
  i, j, count: Integer;
begin
  SetLength(composite, Limit + 1);
  count := 0;
  for i := 2 to Limit do
    if not composite[i] then
    begin
      Inc(count);
      j := i * i;
      while j <= Limit do
      begin
        composite[j] := True;
        j := j + i;
      end;
    end;
  PrintLn(count);
end.
