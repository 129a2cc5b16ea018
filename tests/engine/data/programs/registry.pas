// Class properties over class vars and static class methods, a default property of a record, re-raised exceptions.
type
  TRegistry = class
  private
    class var FCount: Integer;
    class var FNames: array of string;
  public
    class procedure Add(const S: string);
    class function GetLast: string; static;
    class property Count: Integer read FCount write FCount;
    class property Last: string read GetLast;
  end;
  TDeck = record
  private
    FCards: array[0..3] of Integer;
    function GetCard(I: Integer): Integer;
    procedure SetCard(I: Integer; V: Integer);
  public
    property Cards[I: Integer]: Integer read GetCard write SetCard; default;
  end;

class procedure TRegistry.Add(const S: string);
begin
  SetLength(FNames, Length(FNames) + 1);
  FNames[High(FNames)] := S;
  Inc(FCount);
end;
class function TRegistry.GetLast: string; begin Result := FNames[High(FNames)]; end;
function TDeck.GetCard(I: Integer): Integer; begin Result := FCards[I]; end;
procedure TDeck.SetCard(I: Integer; V: Integer); begin FCards[I] := V; end;

function Risky(N: Integer): Integer;
begin
  try
    if N = 0 then raise EConvertError.Create('zero');
    Result := 100 div N;
  except
    on E: EConvertError do
    begin
      PrintLn('convert: ' + E.Message);
      raise;
    end;
  end;
end;

var d: TDeck; i: Integer;
begin
  TRegistry.Add('a'); TRegistry.Add('b');
  PrintLn(TRegistry.Count); PrintLn(TRegistry.Last);
  TRegistry.Count := 10; PrintLn(TRegistry.Count);
  for i := 0 to 3 do d[i] := i * i;
  PrintLn(d[3] + d.Cards[2]);
  PrintLn(Risky(5));
  try
    Risky(0);
  except
    on E: Exception do PrintLn('outer: ' + E.ClassName + ' ' + E.Message);
  end;
end.
// expect: 2
// expect: b
// expect: 10
// expect: 13
// expect: 20
// expect: convert: zero
// expect: outer: EConvertError zero
