// Class modifiers before the parents, overloaded constructors, procedural values, local constants and types, out parameters.
type
  TShapeKind = (skCircle, skSquare);
  TProc = procedure;
  TBase = class abstract
  strict private
    FId: Integer;
  protected
    procedure SetId(const Value: Integer); virtual;
  public
    constructor Create; overload;
    constructor Create(AId: Integer); overload;
    property Id: Integer read FId write SetId;
  end;
  TChild = class sealed(TBase)
  protected
    procedure SetId(const Value: Integer); override;
  public
    procedure Reset; inline;
  end;

var Calls: Integer;

constructor TBase.Create; begin Create(-1); end;
constructor TBase.Create(AId: Integer); begin inherited Create; FId := AId; end;
procedure TBase.SetId(const Value: Integer); begin FId := Value; end;
procedure TChild.SetId(const Value: Integer); begin inherited SetId(Value * 2); end;
procedure TChild.Reset; begin Id := 0; end;

procedure Hello; begin Inc(Calls); PrintLn('hello ' + IntToStr(Calls)); end;

function Describe(K: TShapeKind): string;
const Names: array[TShapeKind] of string = ('circle', 'square');
type TLocal = record A: Integer; end;
var L: TLocal;
begin
  L.A := Ord(K);
  case K of
    skCircle: Result := Names[K] + '#' + IntToStr(L.A);
  else
    Result := UpperCase(Names[K]);
  end;
end;

procedure Swap(var A, B: Integer); begin A := A xor B; B := A xor B; A := A xor B; end;

procedure Stats(const V: array of Integer; out AMin, AMax: Integer);
var x: Integer;
begin
  AMin := MaxInt; AMax := -MaxInt;
  for x in V do begin if x < AMin then AMin := x; if x > AMax then AMax := x; end;
end;

var
  p: TProc;
  c: TChild;
  a, b, lo, hi: Integer;
begin
  p := Hello;
  if Assigned(p) then p;
  p := @Hello;
  p();
  c := TChild.Create(5);
  PrintLn(c.Id);
  c.Id := 7; PrintLn(c.Id);
  c.Reset; PrintLn(c.Id);
  c.Free;
  c := TChild.Create; PrintLn(c.Id); c.Free;
  PrintLn(Describe(skCircle) + ' ' + Describe(skSquare));
  a := 3; b := 8; Swap(a, b); PrintLn(IntToStr(a) + ',' + IntToStr(b));
  Stats([4, -2, 9, 0], lo, hi); PrintLn(IntToStr(lo) + '..' + IntToStr(hi));
end.
// expect: hello 1
// expect: hello 2
// expect: 5
// expect: 14
// expect: 0
// expect: -1
// expect: circle#0 SQUARE
// expect: 8,3
// expect: -2..9
