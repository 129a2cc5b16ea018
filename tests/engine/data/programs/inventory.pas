// A warehouse: an item hierarchy with abstract and virtual methods, notify events, construction and
// destruction hooks, constructors that refuse bad data, and a small exception hierarchy.
type
  EInventoryError = class(Exception);
  EStockError = class(EInventoryError);
  EUnknownItem = class(EInventoryError);

  TStockEvent = procedure(Sender: TObject; const AName: string; ALevel: Integer) of object;

  TItem = class
  private
    FName: string;
    FQuantity: Integer;
    FOnChange: TNotifyEvent;
    FOnLow: TStockEvent;
    procedure SetQuantity(AValue: Integer);
  protected
    function LowLevel: Integer; virtual;
    procedure DoChange; virtual;
  public
    constructor Create(const AName: string; AQuantity: Integer); virtual;
    destructor Destroy; override;
    procedure AfterConstruction; override;
    procedure BeforeDestruction; override;
    function UnitPrice: Currency; virtual; abstract;
    function Describe: string; virtual;
    function Value: Currency;
    procedure Take(ACount: Integer);
    property Name: string read FName;
    property Quantity: Integer read FQuantity write SetQuantity;
    property OnChange: TNotifyEvent read FOnChange write FOnChange;
    property OnLow: TStockEvent read FOnLow write FOnLow;
  end;

  TItemClass = class of TItem;

  TTool = class(TItem)
  public
    function UnitPrice: Currency; override;
  end;

  TFood = class(TItem)
  private
    FDaysLeft: Integer;
  protected
    function LowLevel: Integer; override;
  public
    constructor Create(const AName: string; AQuantity: Integer); override;
    function UnitPrice: Currency; override;
    function Describe: string; override;
    property DaysLeft: Integer read FDaysLeft write FDaysLeft;
  end;

  TWarehouse = class
  public
    type
      TAudit = class
      private
        FLines: TStringList;
      public
        constructor Create;
        destructor Destroy; override;
        procedure Note(const S: string);
        property Lines: TStringList read FLines;
      end;
  private
    FItems: TList;
    FAudit: TAudit;
    FChanges: Integer;
    procedure ItemChanged(Sender: TObject);
    procedure ItemLow(Sender: TObject; const AName: string; ALevel: Integer);
  public
    constructor Create;
    destructor Destroy; override;
    function Add(AClass: TItemClass; const AName: string; AQuantity: Integer): TItem;
    function Find(const AName: string): TItem;
    function Total: Currency;
    procedure Clear;
    property Audit: TAudit read FAudit;
    property Changes: Integer read FChanges;
  end;

var
  Destroyed: Integer;

{ TItem }

constructor TItem.Create(const AName: string; AQuantity: Integer);
begin
  inherited Create;
  if Trim(AName) = '' then
    raise EInventoryError.Create('an item needs a name');
  if AQuantity < 0 then
    raise EStockError.CreateFmt('%s: negative quantity %d', [AName, AQuantity]);
  FName := AName;
  FQuantity := AQuantity;
end;

destructor TItem.Destroy;
begin
  Inc(Destroyed);
  inherited;
end;

procedure TItem.AfterConstruction;
begin
  inherited;
  PrintLn('  + ' + Describe);
end;

procedure TItem.BeforeDestruction;
begin
  PrintLn('  - ' + FName);
  inherited;
end;

function TItem.LowLevel: Integer;
begin
  Result := 2;
end;

procedure TItem.DoChange;
begin
  if Assigned(FOnChange) then
    FOnChange(Self);
  if (FQuantity <= LowLevel) and Assigned(FOnLow) then
    FOnLow(Self, FName, FQuantity);
end;

procedure TItem.SetQuantity(AValue: Integer);
begin
  if AValue < 0 then
    raise EStockError.CreateFmt('%s: only %d left', [FName, FQuantity]);
  if AValue = FQuantity then
    Exit;
  FQuantity := AValue;
  DoChange;
end;

function TItem.Describe: string;
begin
  Result := Format('%s x%d (%s)', [FName, FQuantity, ClassName]);
end;

function TItem.Value: Currency;
begin
  Result := UnitPrice * FQuantity;
end;

procedure TItem.Take(ACount: Integer);
begin
  Quantity := Quantity - ACount;
end;

{ TTool }

function TTool.UnitPrice: Currency;
begin
  Result := 12.5;
end;

{ TFood }

constructor TFood.Create(const AName: string; AQuantity: Integer);
begin
  FDaysLeft := 7;
  inherited Create(AName, AQuantity);
end;

function TFood.LowLevel: Integer;
begin
  Result := inherited LowLevel * 5;
end;

function TFood.UnitPrice: Currency;
begin
  if FDaysLeft < 3 then
    Result := 0.75
  else
    Result := 1.5;
end;

function TFood.Describe: string;
begin
  Result := inherited Describe + Format(' %d days', [FDaysLeft]);
end;

{ TWarehouse.TAudit }

constructor TWarehouse.TAudit.Create;
begin
  inherited;
  FLines := TStringList.Create;
end;

destructor TWarehouse.TAudit.Destroy;
begin
  FLines.Free;
  inherited;
end;

procedure TWarehouse.TAudit.Note(const S: string);
begin
  FLines.Add(IntToStr(FLines.Count + 1) + '. ' + S);
end;

{ TWarehouse }

constructor TWarehouse.Create;
begin
  inherited;
  FItems := TList.Create;
  FAudit := TAudit.Create;
end;

destructor TWarehouse.Destroy;
begin
  Clear;
  FItems.Free;
  FAudit.Free;
  inherited;
end;

procedure TWarehouse.Clear;
var i: Integer;
begin
  for i := FItems.Count - 1 downto 0 do
    TItem(FItems[i]).Free;
  FItems.Clear;
end;

procedure TWarehouse.ItemChanged(Sender: TObject);
begin
  Inc(FChanges);
  FAudit.Note((Sender as TItem).Name + ' now ' + IntToStr(TItem(Sender).Quantity));
end;

procedure TWarehouse.ItemLow(Sender: TObject; const AName: string; ALevel: Integer);
begin
  FAudit.Note('low stock: ' + AName + ' (' + IntToStr(ALevel) + ')');
end;

function TWarehouse.Add(AClass: TItemClass; const AName: string; AQuantity: Integer): TItem;
begin
  Result := AClass.Create(AName, AQuantity);
  Result.OnChange := ItemChanged;
  Result.OnLow := ItemLow;
  FItems.Add(Result);
end;

function TWarehouse.Find(const AName: string): TItem;
var i: Integer;
begin
  for i := 0 to FItems.Count - 1 do
  begin
    Result := TItem(FItems[i]);
    if SameText(Result.Name, AName) then
      Exit;
  end;
  raise EUnknownItem.Create('no item ' + AName);
end;

function TWarehouse.Total: Currency;
var i: Integer;
begin
  Result := 0;
  for i := 0 to FItems.Count - 1 do
    Result := Result + TItem(FItems[i]).Value;
end;

procedure Attempt(AStore: TWarehouse; AClass: TItemClass; const AName: string; AQuantity: Integer);
begin
  try
    AStore.Add(AClass, AName, AQuantity);
  except
    on E: EStockError do
      PrintLn('stock error: ' + E.Message);
    on E: EInventoryError do
      PrintLn(E.ClassName + ': ' + E.Message);
  end;
end;

var
  store: TWarehouse;
  item: TItem;
  obj: TObject;
  i: Integer;
begin
  Destroyed := 0;
  store := TWarehouse.Create;
  try
    PrintLn('adding');
    store.Add(TTool, 'hammer', 4);
    store.Add(TFood, 'apples', 30);
    item := store.Add(TFood, 'milk', 12);
    TFood(item).DaysLeft := 2;
    Attempt(store, TTool, 'saw', -1);
    Attempt(store, TFood, '  ', 5);
    PrintLn('destroyed after failed constructors: ' + IntToStr(Destroyed));

    store.Find('HAMMER').Take(3);
    store.Find('apples').Take(25);
    store.Find('milk').Quantity := 12;
    store.Find('milk').Take(4);
    try
      store.Find('hammer').Take(2);
    except
      on E: EInventoryError do
        PrintLn(E.ClassName + ' (' + BoolToStr(E is EStockError, True) + '): ' + E.Message);
    end;
    try
      store.Find('bread');
    except
      on E: Exception do
        PrintLn(E.ClassName + ': ' + E.Message);
    end;
    for i := 0 to store.Audit.Lines.Count - 1 do
      PrintLn(store.Audit.Lines[i]);
    PrintLn(Format('changes %d, total %s', [store.Changes, CurrToStr(store.Total)]));

    obj := store.Find('milk');
    try
      PrintLn((obj as TTool).Name);
    except
      on E: EInvalidCast do
        PrintLn('not a tool');
    end;
    PrintLn(BoolToStr(obj is TFood, True) + ' ' + BoolToStr(obj is TItem, True) + ' ' +
      BoolToStr(obj is TTool, True) + ' ' + obj.ClassParent.ClassName);

    PrintLn('clearing');
    store.Clear;
    PrintLn('destroyed ' + IntToStr(Destroyed));
  finally
    store.Free;
  end;
end.

// expect: adding
// expect:   + hammer x4 (TTool)
// expect:   + apples x30 (TFood) 7 days
// expect:   + milk x12 (TFood) 7 days
// expect: stock error: saw: negative quantity -1
// expect: EInventoryError: an item needs a name
// expect: destroyed after failed constructors: 2
// expect: EStockError (True): hammer: only 1 left
// expect: EUnknownItem: no item bread
// expect: 1. hammer now 1
// expect: 2. low stock: hammer (1)
// expect: 3. apples now 5
// expect: 4. low stock: apples (5)
// expect: 5. milk now 8
// expect: 6. low stock: milk (8)
// expect: changes 3, total 26
// expect: not a tool
// expect: True True False TItem
// expect: clearing
// expect:   - milk
// expect:   - apples
// expect:   - hammer
// expect: destroyed 5
