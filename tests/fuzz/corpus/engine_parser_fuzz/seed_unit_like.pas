program P;
uses Classes, System.Data;
const N = 10; S = 'it''s'#13#10;
var l: TStringList; x: Variant = 1.5e3; h := $FF;
procedure Q(var a: Integer; out b: String; const c: array of const; d: Integer = 3); overload; forward;
procedure Q(var a: Integer; out b: String; const c: array of const; d: Integer = 3);
  function Inner: Integer; begin Result := a; end;
begin a += Inner; b := 'q'; Exit; end;
begin
  l := TStringList.Create;
  l.Values['a'] := 'b';
  if (h shl 2 > 3) and not (x is TObject) or (h xor 1 = 2) then inherited;
end.
