// Virtual dispatch, inherited calls, abstract methods, properties and type tests.
type
  TAnimal = class
  private
    FName: String;
    FLegs: Integer;
    function GetTitle: String;
  protected
    procedure SetLegs(Value: Integer); virtual;
  public
    constructor Create(const AName: String); virtual;
    function Sound: String; virtual; abstract;
    function Describe: String; virtual;
    class function Kind: String;
    property Name: String read FName;
    property Legs: Integer read FLegs write SetLegs;
    property Title: String read GetTitle;
  end;

  TDog = class(TAnimal)
    constructor Create(const AName: String); override;
    function Sound: String; override;
  end;

  TPuppy = class(TDog)
    function Sound: String; override;
    function Describe: String; override;
  end;

  TBird = class(TAnimal)
  protected
    procedure SetLegs(Value: Integer); override;
  public
    function Sound: String; override;
  end;

constructor TAnimal.Create(const AName: String);
begin
  FName := AName;
  FLegs := 4;
end;

function TAnimal.GetTitle: String;
begin
  Result := ClassName + ' ' + FName;
end;

procedure TAnimal.SetLegs(Value: Integer);
begin
  FLegs := Value;
end;

function TAnimal.Describe: String;
begin
  Result := Name + ' says ' + Sound + ' on ' + IntToStr(Legs) + ' legs';
end;

class function TAnimal.Kind: String;
begin
  Result := 'animal';
end;

constructor TDog.Create(const AName: String);
begin
  inherited Create(AName + ' the dog');
end;

function TDog.Sound: String;
begin
  Result := 'woof';
end;

function TPuppy.Sound: String;
begin
  Result := 'yip ' + inherited Sound;
end;

function TPuppy.Describe: String;
begin
  Result := 'little ' + inherited Describe;
end;

procedure TBird.SetLegs(Value: Integer);
begin
  if Value > 2 then
    Value := 2;
  inherited SetLegs(Value);
end;

function TBird.Sound: String;
begin
  Result := 'tweet';
end;

var zoo: array of TAnimal;
zoo.Add(TDog.Create('Rex'));
zoo.Add(TPuppy.Create('Bit'));
zoo.Add(TBird.Create('Tweety'));
zoo[2].Legs := 5;
for var a in zoo do
  PrintLn(a.Describe);
// expect: Rex the dog says woof on 4 legs
// expect: little Bit the dog says yip woof on 4 legs
// expect: Tweety says tweet on 2 legs

PrintLn(zoo[1].Title);
// expect: TPuppy Bit the dog
PrintLn(TAnimal.Kind + ' ' + TBird.Kind);
// expect: animal animal
PrintLn(zoo[1] is TDog);
PrintLn(zoo[0] is TPuppy);
PrintLn((zoo[1] as TDog).Sound);
// expect: True
// expect: False
// expect: yip woof

var someone: TAnimal := nil;
PrintLn(Assigned(someone));
someone := zoo[0];
PrintLn(Assigned(someone) and (someone = zoo[0]));
// expect: False
// expect: True
