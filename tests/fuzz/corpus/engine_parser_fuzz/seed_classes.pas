type
  TShape = class
  private
    FName: String;
  public
    constructor Create(const AName: String);
    function Area: Float; virtual; abstract;
    property Name: String read FName write FName;
  end;
  TRect = class(TShape)
    W, H: Float;
    function Area: Float; override;
  end;
  TPoint = record X, Y: Integer; end;
  TColor = (Red, Green, Blue);
constructor TShape.Create(const AName: String); begin FName := AName; end;
function TRect.Area: Float; begin Result := W * H; end;
var r := TRect.Create('r'); r.W := 2; r.H := 3;
var p: TPoint; p.X := 1;
var a: array [1..3] of TPoint;
case Green of Red: PrintLn(1); Green..Blue: PrintLn(2); else PrintLn(3); end;
try raise Exception.Create('x'); except on E: Exception do PrintLn(E.Message); end;
try PrintLn(r.Area); finally r.Free; end;
for var c in 'abc' do Print(c);
repeat until True;
while False do ;
PrintLn(Format('%d %s', [1, 'a']));
{$DEFINE X}{$IFDEF X}PrintLn('x');{$ELSE}PrintLn('y');{$ENDIF}
