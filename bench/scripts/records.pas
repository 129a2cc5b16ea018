type
  TVec = record
    X, Y: Integer;
    procedure Add(const o: TVec);
    function Dot(const o: TVec): Integer;
  end;

procedure TVec.Add(const o: TVec);
begin
  X := X + o.X;
  Y := Y + o.Y;
end;

function TVec.Dot(const o: TVec): Integer;
begin
  Result := X * o.X + Y * o.Y;
end;

var
  a, step: TVec;
  total, i: Integer;
begin
  a.X := 0; a.Y := 0;
  step.X := 1; step.Y := 2;
  total := 0;
  for i := 1 to 1000000 do begin
    a.Add(step);
    total := (total + a.Dot(step)) mod 1000003;
  end;
  PrintLn(total);
end.
