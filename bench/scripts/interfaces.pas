type
  IShape = interface
    function Area: Integer;
    procedure Grow(n: Integer);
  end;
  TSquare = class(TInterfacedObject, IShape)
    FSide: Integer;
    function Area: Integer;
    procedure Grow(n: Integer);
  end;
  TRect = class(TInterfacedObject, IShape)
    FW, FH: Integer;
    function Area: Integer;
    procedure Grow(n: Integer);
  end;

function TSquare.Area: Integer; begin Result := FSide * FSide; end;
procedure TSquare.Grow(n: Integer); begin FSide := (FSide + n) mod 100; end;
function TRect.Area: Integer; begin Result := FW * FH; end;
procedure TRect.Grow(n: Integer); begin FW := (FW + n) mod 100; FH := (FH + 1) mod 100; end;

var
  shapes: array of IShape;
  total, i: Integer;
  s: IShape;
begin
  SetLength(shapes, 2);
  shapes[0] := TSquare.Create;
  shapes[1] := TRect.Create;
  total := 0;
  for i := 1 to 1000000 do begin
    s := shapes[i mod 2];
    s.Grow(i mod 7);
    total := (total + s.Area) mod 1000003;
  end;
  PrintLn(total);
end.
