// Class references, virtual and abstract methods, class vars and constants, is and as.
type
  TAnimal = class
  private
    FName: string;
    class var FCount: Integer;
  public
    const Kingdom = 'Animalia';
    constructor Create(const AName: string); virtual;
    destructor Destroy; override;
    function Speak: string; virtual; abstract;
    function Describe: string;
    class function Count: Integer;
    property Name: string read FName;
  end;
  TAnimalClass = class of TAnimal;
  TDog = class(TAnimal)
    function Speak: string; override;
  end;
  TCat = class(TAnimal)
    constructor Create(const AName: string); override;
    function Speak: string; override;
  end;

constructor TAnimal.Create(const AName: string);
begin
  inherited Create;
  FName := AName;
  Inc(FCount);
end;

destructor TAnimal.Destroy;
begin
  Dec(FCount);
  inherited;
end;

function TAnimal.Describe: string;
begin
  Result := FName + ' says ' + Speak;
end;

class function TAnimal.Count: Integer;
begin
  Result := FCount;
end;

function TDog.Speak: string; begin Result := 'Woof'; end;

constructor TCat.Create(const AName: string);
begin
  inherited Create('cat ' + AName);
end;

function TCat.Speak: string; begin Result := 'Meow'; end;

function Make(AClass: TAnimalClass; const AName: string): TAnimal;
begin
  Result := AClass.Create(AName);
end;

var
  zoo: array of TAnimal;
  kinds: array[0..1] of TAnimalClass = (TDog, TCat);
  i: Integer;
  a: TAnimal;
begin
  SetLength(zoo, 4);
  for i := 0 to High(zoo) do
    zoo[i] := Make(kinds[i mod 2], 'n' + IntToStr(i));
  for a in zoo do
    PrintLn(a.Describe + ' (' + a.ClassName + ')');
  PrintLn(TAnimal.Count);
  PrintLn(TAnimal.Kingdom);
  if zoo[1] is TCat then PrintLn('cat found');
  PrintLn((zoo[0] as TDog).Speak);
  for i := 0 to High(zoo) do zoo[i].Free;
  PrintLn(TAnimal.Count);
  PrintLn(TDog.ClassParent.ClassName);
  PrintLn(zoo[0] <> nil);
end.
// expect: n0 says Woof (TDog)
// expect: cat n1 says Meow (TCat)
// expect: n2 says Woof (TDog)
// expect: cat n3 says Meow (TCat)
// expect: 4
// expect: Animalia
// expect: cat found
// expect: Woof
// expect: 0
// expect: TAnimal
// expect: True
