const
  Size = 1 shl 20;
  Mask = Size - 1;
var
  Keys, Values: array of Integer;
  Used: array of Boolean;

procedure Put(AKey, AValue: Integer);
var
  h: Integer;
begin
  h := (AKey * 2654435761) and Mask;
  while Used[h] and (Keys[h] <> AKey) do
    h := (h + 1) and Mask;
  Used[h] := True;
  Keys[h] := AKey;
  Values[h] := AValue;
end;

function Get(AKey: Integer): Integer;
var
  h: Integer;
begin
  h := (AKey * 2654435761) and Mask;
  while Used[h] do
  begin
    if Keys[h] = AKey then
      Exit(Values[h]);
    h := (h + 1) and Mask;
  end;
  Result := -1;
end;

var
  i, seed, found, total: Integer;
begin
  SetLength(Keys, Size);
  SetLength(Values, Size);
  SetLength(Used, Size);
  seed := 1;
  for i := 1 to 500000 do
  begin
    seed := (seed * 1103515245 + 12345) mod 2147483648;
    Put(seed, i);
  end;
  found := 0;
  total := 0;
  seed := 1;
  for i := 1 to 1000000 do
  begin
    seed := (seed * 1103515245 + 12345) mod 2147483648;
    if Get(seed) >= 0 then
    begin
      Inc(found);
      total := (total + Get(seed)) mod 1000000007;
    end;
  end;
  PrintLn(found);
  PrintLn(total);
end.
