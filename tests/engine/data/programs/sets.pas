// Set literals with ranges on either side of the set operators.
type TDay = (Mon, Tue, Wed, Thu, Fri, Sat, Sun); TDays = set of TDay;
var cs: set of Char; d: TDays; x: TDay; s: string; i: Integer;
begin
  cs := ['x'] + ['a'..'c'];
  s := ''; for i := 0 to 255 do if Chr(i) in cs then s := s + Chr(i); PrintLn(s);
  d := [Mon..Wed] + [Sun] - [Tue];
  for x in d do Print(Ord(x)); PrintLn('');
  PrintLn([Mon..Fri] * d = [Mon, Wed]);
  PrintLn(d <> [Mon..Sun]);
  d := [];
  PrintLn(d = []);
  d := d + [Sat];
  PrintLn(Sat in d);
end.
// expect: abcx
// expect: 026
// expect: True
// expect: True
// expect: True
// expect: True
