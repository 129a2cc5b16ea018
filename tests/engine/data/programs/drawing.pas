// A small drawing model: a class hierarchy of shapes with properties (plain, indexed, with
// getters and setters, read-only, default array) and events (method pointers and a listener
// list), a variant record for the messages the canvas sends, and a factory by class name.
type
  TShapeKind = (skNone, skRect, skCircle, skText);

  TCanvasMsg = record
    Seq: Integer;
    case Kind: TShapeKind of
      skRect: (Left, Top, Width, Height: Integer);
      skCircle: (CX, CY, Radius: Integer);
      skText: (TX, TY: Integer; Size: Double);
  end;

  TShape = class;
  TShapeEvent = procedure(Sender: TShape; const AWhat: string) of object;
  TMsgEvent = procedure(const AMsg: TCanvasMsg) of object;

  EShapeError = class(Exception);
  EBadSize = class(EShapeError)
  private
    FValue: Integer;
  public
    constructor CreateSize(AValue: Integer);
    property Value: Integer read FValue;
  end;

  TShape = class
  private
    FName: string;
    FCoords: array[0..1] of Integer;
    FVisible: Boolean;
    FOnChange: TShapeEvent;
    FUpdating: Integer;
    FPending: Boolean;
    function GetCoord(AIndex: Integer): Integer;
    procedure SetCoord(AIndex: Integer; AValue: Integer);
    procedure SetVisible(AValue: Boolean);
  protected
    procedure Changed(const AWhat: string); virtual;
    function GetArea: Double; virtual; abstract;
  public
    constructor Create(const AName: string); virtual;
    procedure BeginUpdate;
    procedure EndUpdate;
    function Describe: string; virtual;
    procedure Emit(var AMsg: TCanvasMsg); virtual; abstract;
    property Name: string read FName;
    property X: Integer index 0 read GetCoord write SetCoord;
    property Y: Integer index 1 read GetCoord write SetCoord;
    property Visible: Boolean read FVisible write SetVisible;
    property Area: Double read GetArea;
    property OnChange: TShapeEvent read FOnChange write FOnChange;
  end;

  TShapeClass = class of TShape;

  TRect = class(TShape)
  private
    FW, FH: Integer;
    procedure SetW(AValue: Integer);
  protected
    function GetArea: Double; override;
  public
    function Describe: string; override;
    procedure Emit(var AMsg: TCanvasMsg); override;
    property W: Integer read FW write SetW;
    property H: Integer read FH write FH;
  end;

  TSquare = class(TRect)
  protected
    procedure Changed(const AWhat: string); override;
  public
    constructor Create(const AName: string); override;
    function Describe: string; override;
  end;

  TCircle = class(TShape)
  private
    FR: Integer;
  protected
    function GetArea: Double; override;
  public
    procedure Emit(var AMsg: TCanvasMsg); override;
    property R: Integer read FR write FR;
  end;

  TLabel = class(TShape)
  private
    FText: string;
    FSize: Double;
  protected
    function GetArea: Double; override;
  public
    procedure Emit(var AMsg: TCanvasMsg); override;
    property Text: string read FText write FText;
    property Size: Double read FSize write FSize;
  end;

  TDrawing = class
  private
    FShapes: array of TShape;
    FLog: TStringList;
    FSeq: Integer;
    FOnMessage: TMsgEvent;
    function GetShape(AIndex: Integer): TShape;
    function GetCount: Integer;
    procedure ShapeChanged(Sender: TShape; const AWhat: string);
  public
    constructor Create;
    destructor Destroy; override;
    function Add(AClass: TShapeClass; const AName: string): TShape;
    function Find(const AName: string): TShape;
    procedure Render;
    property Shapes[AIndex: Integer]: TShape read GetShape; default;
    property Count: Integer read GetCount;
    property Log: TStringList read FLog;
    property OnMessage: TMsgEvent read FOnMessage write FOnMessage;
  end;

  TPrinter = class
  private
    FLines: Integer;
  public
    procedure Print(const AMsg: TCanvasMsg);
    property Lines: Integer read FLines;
  end;

constructor EBadSize.CreateSize(AValue: Integer);
begin
  inherited CreateFmt('bad size %d', [AValue]);
  FValue := AValue;
end;

{ TShape }

constructor TShape.Create(const AName: string);
begin
  inherited Create;
  FName := AName;
  FVisible := True;
end;

function TShape.GetCoord(AIndex: Integer): Integer;
begin
  Result := FCoords[AIndex];
end;

procedure TShape.SetCoord(AIndex: Integer; AValue: Integer);
const
  Axis: array[0..1] of string = ('x', 'y');
begin
  if FCoords[AIndex] = AValue then
    Exit;
  FCoords[AIndex] := AValue;
  Changed(Axis[AIndex]);
end;

procedure TShape.SetVisible(AValue: Boolean);
begin
  if AValue <> FVisible then
  begin
    FVisible := AValue;
    Changed('visible');
  end;
end;

procedure TShape.Changed(const AWhat: string);
begin
  if FUpdating > 0 then
    FPending := True
  else if Assigned(FOnChange) then
    FOnChange(Self, AWhat);
end;

procedure TShape.BeginUpdate;
begin
  Inc(FUpdating);
end;

procedure TShape.EndUpdate;
begin
  Dec(FUpdating);
  if (FUpdating = 0) and FPending then
  begin
    FPending := False;
    Changed('batch');
  end;
end;

function TShape.Describe: string;
begin
  Result := Format('%s %s at (%d,%d) area %.2f', [ClassName, FName, X, Y, Area]);
  if not Visible then
    Result := Result + ' hidden';
end;

{ TRect }

procedure TRect.SetW(AValue: Integer);
begin
  if AValue < 0 then
    raise EBadSize.CreateSize(AValue);
  FW := AValue;
  Changed('w');
end;

function TRect.GetArea: Double;
begin
  Result := FW * FH;
end;

function TRect.Describe: string;
begin
  Result := inherited Describe + Format(' [%dx%d]', [W, H]);
end;

procedure TRect.Emit(var AMsg: TCanvasMsg);
begin
  AMsg.Kind := skRect;
  AMsg.Left := X;
  AMsg.Top := Y;
  AMsg.Width := W;
  AMsg.Height := H;
end;

{ TSquare }

constructor TSquare.Create(const AName: string);
begin
  inherited Create(AName);
  FW := 1;
  FH := 1;
end;

procedure TSquare.Changed(const AWhat: string);
begin
  if AWhat = 'w' then
    FH := FW;
  inherited Changed(AWhat);
end;

function TSquare.Describe: string;
begin
  Result := 'square: ' + inherited Describe;
end;

{ TCircle }

function TCircle.GetArea: Double;
begin
  Result := 3.14159 * FR * FR;
end;

procedure TCircle.Emit(var AMsg: TCanvasMsg);
begin
  AMsg.Kind := skCircle;
  AMsg.CX := X;
  AMsg.CY := Y;
  AMsg.Radius := R;
end;

{ TLabel }

function TLabel.GetArea: Double;
begin
  Result := Length(FText) * FSize * FSize / 2;
end;

procedure TLabel.Emit(var AMsg: TCanvasMsg);
begin
  AMsg.Kind := skText;
  AMsg.TX := X;
  AMsg.TY := Y;
  AMsg.Size := Size;
end;

{ TDrawing }

constructor TDrawing.Create;
begin
  inherited Create;
  FLog := TStringList.Create;
end;

destructor TDrawing.Destroy;
var
  i: Integer;
begin
  for i := 0 to High(FShapes) do
    FShapes[i].Free;
  FLog.Free;
  inherited Destroy;
end;

function TDrawing.GetShape(AIndex: Integer): TShape;
begin
  if (AIndex < 0) or (AIndex > High(FShapes)) then
    raise EShapeError.CreateFmt('no shape %d', [AIndex]);
  Result := FShapes[AIndex];
end;

function TDrawing.GetCount: Integer;
begin
  Result := Length(FShapes);
end;

procedure TDrawing.ShapeChanged(Sender: TShape; const AWhat: string);
begin
  FLog.Add(Sender.Name + '.' + AWhat);
end;

function TDrawing.Add(AClass: TShapeClass; const AName: string): TShape;
begin
  Result := AClass.Create(AName);
  Result.OnChange := ShapeChanged;
  SetLength(FShapes, Length(FShapes) + 1);
  FShapes[High(FShapes)] := Result;
end;

function TDrawing.Find(const AName: string): TShape;
var
  s: TShape;
begin
  for s in FShapes do
    if SameText(s.Name, AName) then
      Exit(s);
  Result := nil;
end;

procedure TDrawing.Render;
var
  i: Integer;
  msg: TCanvasMsg;
begin
  for i := 0 to Count - 1 do
  begin
    if not Self[i].Visible then
      Continue;
    Inc(FSeq);
    msg.Seq := FSeq;
    Self[i].Emit(msg);
    if Assigned(FOnMessage) then
      FOnMessage(msg);
  end;
end;

{ TPrinter }

procedure TPrinter.Print(const AMsg: TCanvasMsg);
begin
  Inc(FLines);
  case AMsg.Kind of
    skRect: PrintLn(Format('%d rect %d,%d %dx%d', [AMsg.Seq, AMsg.Left, AMsg.Top, AMsg.Width, AMsg.Height]));
    skCircle: PrintLn(Format('%d circle %d,%d r%d', [AMsg.Seq, AMsg.CX, AMsg.CY, AMsg.Radius]));
    skText: PrintLn(Format('%d text %d,%d size %.1f', [AMsg.Seq, AMsg.TX, AMsg.TY, AMsg.Size]));
  else
    PrintLn('nothing');
  end;
end;

function MakeByName(ADrawing: TDrawing; const AKind, AName: string): TShape;
const
  Kinds: array[0..3] of TShapeClass = (TRect, TSquare, TCircle, TLabel);
var
  k: TShapeClass;
begin
  for k in Kinds do
    if k.ClassNameIs(AKind) then
      Exit(ADrawing.Add(k, AName));
  raise EShapeError.Create('unknown kind ' + AKind);
end;

var
  d: TDrawing;
  p: TPrinter;
  s: TShape;
  sq: TSquare;
  i: Integer;
  total: Double;
begin
  d := TDrawing.Create;
  p := TPrinter.Create;
  try
    d.OnMessage := p.Print;
    s := MakeByName(d, 'trect', 'box');
    s.X := 10;
    s.Y := 20;
    TRect(s).W := 30;
    TRect(s).H := 5;
    sq := MakeByName(d, 'TSquare', 'sq') as TSquare;
    sq.BeginUpdate;
    sq.X := 1;
    sq.Y := 2;
    sq.W := 4;
    sq.EndUpdate;
    with MakeByName(d, 'TCircle', 'dot') as TCircle do
    begin
      R := 3;
      X := -5;
    end;
    with TLabel(MakeByName(d, 'tlabel', 'title')) do
    begin
      Text := 'Hello';
      Size := 2.5;
      Y := 100;
    end;
    try
      MakeByName(d, 'TTriangle', 'tri');
    except
      on E: EShapeError do PrintLn('error: ' + E.Message);
    end;
    try
      TRect(d.Find('BOX')).W := -2;
    except
      on E: EBadSize do PrintLn(E.ClassName + ' ' + E.Message + ' ' + IntToStr(E.Value));
    end;
    try
      d[7].Visible := False;
    except
      on E: Exception do PrintLn(E.ClassName + ': ' + E.Message);
    end;
    d.Find('dot').Visible := False;
    d.Find('dot').Visible := False;
    for i := 0 to d.Count - 1 do
      PrintLn(d[i].Describe);
    PrintLn(d.Log.CommaText);
    d.Render;
    d.Find('dot').Visible := True;
    d.Render;
    total := 0;
    for i := 0 to d.Count - 1 do
      total := total + d[i].Area;
    PrintLn(Format('%d shapes, %d lines, total area %.3f', [d.Count, p.Lines, total]));
    PrintLn(d.Find('nothing') = nil);
    PrintLn(sq.ClassParent.ClassName + ' ' + BoolToStr(sq is TRect, True) + ' ' + BoolToStr(d[2] is TRect, True));
  finally
    p.Free;
    d.Free;
  end;
end.

// expect: error: unknown kind TTriangle
// expect: EBadSize bad size -2 -2
// expect: EShapeError: no shape 7
// expect: TRect box at (10,20) area 150.00 [30x5]
// expect: square: TSquare sq at (1,2) area 16.00 [4x4]
// expect: TCircle dot at (-5,0) area 28.27 hidden
// expect: TLabel title at (0,100) area 15.63
// expect: box.x,box.y,box.w,sq.batch,dot.x,title.y,dot.visible
// expect: 1 rect 10,20 30x5
// expect: 2 rect 1,2 4x4
// expect: 3 text 0,100 size 2.5
// expect: 4 rect 10,20 30x5
// expect: 5 rect 1,2 4x4
// expect: 6 circle -5,0 r3
// expect: 7 text 0,100 size 2.5
// expect: 4 shapes, 7 lines, total area 209.899
// expect: True
// expect: TRect True False
