type
  TDay = (Mon, Tue, Wed, Thu, Fri, Sat, Sun);
  TDays = set of TDay;
var
  s, acc: TDays;
  n: Integer;
  d: TDay;
begin
  n := 0;
  acc := [];
  for var i := 1 to 300000 do begin
    s := [Mon, Wed];
    Include(s, TDay(i mod 7));
    if Sat in s then Inc(n);
    acc := acc + s - [Tue];
    if s <= acc then Inc(n);
    for d in s do Inc(n);
  end;
  PrintLn(n);
end.
