// Widgets that tell their listeners about changes through method pointers, with construction
// hooks, and parameters passed in every way.
type
  TNotifyEvent = procedure(Sender: TObject) of object;
  TClampEvent = function(Sender: TObject; Value: Integer): Integer of object;

  TWidget = class
  private
    FName: string;
    FOnChange: TNotifyEvent;
  protected
    procedure Changed;
  public
    constructor Create(const AName: string);
    procedure AfterConstruction; override;
    function Kind: string; virtual; abstract;
    property Name: string read FName;
    property OnChange: TNotifyEvent read FOnChange write FOnChange;
  end;

  TSlider = class(TWidget)
  private
    FPos, FMax: Integer;
    FOnClamp: TClampEvent;
    procedure SetPos(AValue: Integer);
  public
    constructor Create(const AName: string; AMax: Integer);
    function Kind: string; override;
    property Pos: Integer read FPos write SetPos;
    property OnClamp: TClampEvent read FOnClamp write FOnClamp;
  end;

  TLabel = class(TWidget)
  private
    FCaption: string;
    procedure SetCaption(const AValue: string);
  public
    function Kind: string; override;
    property Caption: string read FCaption write SetCaption;
  end;

  TForm = class
  private
    FLog: TStringList;
    FCount: Integer;
  public
    constructor Create;
    destructor Destroy; override;
    procedure WidgetChanged(Sender: TObject);
    function Clamp(Sender: TObject; Value: Integer): Integer;
    property Log: TStringList read FLog;
  end;

constructor TWidget.Create(const AName: string);
begin
  inherited Create;
  FName := AName;
end;

procedure TWidget.AfterConstruction;
begin
  inherited;
  PrintLn('made ' + Kind + ' ' + FName);
end;

procedure TWidget.Changed;
begin
  if Assigned(FOnChange) then
    FOnChange(Self);
end;

constructor TSlider.Create(const AName: string; AMax: Integer);
begin
  inherited Create(AName);
  FMax := AMax;
end;

function TSlider.Kind: string;
begin
  Result := 'slider';
end;

procedure TSlider.SetPos(AValue: Integer);
begin
  if (AValue < 0) or (AValue > FMax) then
    if Assigned(FOnClamp) then
      AValue := FOnClamp(Self, AValue)
    else
      raise ERangeError.CreateFmt('%d is out of range', [AValue]);
  if AValue <> FPos then
  begin
    FPos := AValue;
    Changed;
  end;
end;

function TLabel.Kind: string;
begin
  Result := 'label';
end;

procedure TLabel.SetCaption(const AValue: string);
begin
  if AValue <> FCaption then
  begin
    FCaption := AValue;
    Changed;
  end;
end;

constructor TForm.Create;
begin
  inherited;
  FLog := TStringList.Create;
end;

destructor TForm.Destroy;
begin
  FLog.Free;
  inherited;
end;

procedure TForm.WidgetChanged(Sender: TObject);
begin
  Inc(FCount);
  if Sender is TSlider then
    FLog.Add(Format('%d %s=%d', [FCount, TWidget(Sender).Name, TSlider(Sender).Pos]))
  else if Sender is TLabel then
    FLog.Add(Format('%d %s="%s"', [FCount, TWidget(Sender).Name, (Sender as TLabel).Caption]));
end;

function TForm.Clamp(Sender: TObject; Value: Integer): Integer;
begin
  if Value < 0 then
    Result := 0
  else
    Result := 10;
end;

procedure Scale(const AFactor: Integer; var AValue: Integer; out ADone: Boolean);
begin
  AValue := AValue * AFactor;
  ADone := AValue > 50;
end;

function Join(const AParts: array of string; ASep: string = ', '): string;
var i: Integer;
begin
  Result := '';
  for i := Low(AParts) to High(AParts) do
  begin
    if i > 0 then
      Result := Result + ASep;
    Result := Result + AParts[i];
  end;
end;

var
  form: TForm;
  slider: TSlider;
  caption: TLabel;
  v: Integer;
  done: Boolean;
  handler: TNotifyEvent;
begin
  form := TForm.Create;
  slider := TSlider.Create('volume', 10);
  caption := TLabel.Create('title');
  try
    slider.OnChange := form.WidgetChanged;
    caption.OnChange := form.WidgetChanged;
    slider.Pos := 3;
    slider.Pos := 3;
    caption.Caption := 'Hello';
    try
      slider.Pos := 42;
    except
      on E: ERangeError do PrintLn('range: ' + E.Message);
    end;
    slider.OnClamp := form.Clamp;
    slider.Pos := 42;
    slider.Pos := -7;
    handler := slider.OnChange;
    caption.OnChange := nil;
    caption.Caption := 'quiet';
    handler(caption);
    Print(form.Log.Text);
    v := 7;
    Scale(3, v, done);
    PrintLn(IntToStr(v) + ' ' + BoolToStr(done, True));
    Scale(3, v, done);
    PrintLn(IntToStr(v) + ' ' + BoolToStr(done, True));
    PrintLn(Join(['a', 'b', 'c']));
    PrintLn(Join(['x'], '-') + Join([], '-') + '|');
  finally
    slider.Free;
    caption.Free;
    form.Free;
  end;
end.

// expect: made slider volume
// expect: made label title
// expect: range: 42 is out of range
// expect: 1 volume=3
// expect: 2 title="Hello"
// expect: 3 volume=10
// expect: 4 volume=0
// expect: 5 title="quiet"
// expect: 21 False
// expect: 63 True
// expect: a, b, c
// expect: x|
