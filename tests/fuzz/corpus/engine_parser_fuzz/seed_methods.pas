type
  TCounter = class
  private
    FTotal: Integer;
  public
    procedure Add(n: Integer);
    function Total: Integer;
  end;

procedure TCounter.Add(n: Integer);
begin
  FTotal := FTotal + n;
end;

function TCounter.Total: Integer;
begin
  Result := FTotal;
end;

var c := TCounter.Create;
for var i := 1 to 3000000 do
  c.Add(i mod 10);
PrintLn(c.Total);
