type
  TFunc = reference to function(x: Integer): Integer;

function MakeAdder(k: Integer): TFunc;
begin
  Result := function(x: Integer): Integer begin Result := x + k; end;
end;

function Compose(f, g: TFunc): TFunc;
begin
  Result := function(x: Integer): Integer begin Result := g(f(x)); end;
end;

var
  total, i: Integer;
  f: TFunc;
begin
  total := 0;
  for i := 1 to 200000 do begin
    f := Compose(MakeAdder(i), MakeAdder(1));
    total := (total + f(i)) mod 1000003;
  end;
  PrintLn(total);
end.
