// with over Self, a type cast and a class reference.
type
  TBase = class
    Tag: Integer;
    class function Kind: string; virtual;
    procedure Show;
  end;
  TDerived = class(TBase)
    Extra: Integer;
    class function Kind: string; override;
  end;
class function TBase.Kind: string; begin Result := 'base'; end;
class function TDerived.Kind: string; begin Result := 'derived'; end;
procedure TBase.Show;
begin
  with Self do PrintLn(Kind + ' ' + IntToStr(Tag));
end;
type TBaseClass = class of TBase;
var o: TBase; k: TBaseClass;
begin
  o := TDerived.Create;
  with TDerived(o) do begin Tag := 3; Extra := 4; PrintLn(Tag + Extra); end;
  o.Show;
  k := TDerived;
  with k do PrintLn(Kind);
  o.Free;
end.
// expect: 7
// expect: derived 3
// expect: derived
