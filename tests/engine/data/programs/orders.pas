// An order book: a domain model with an exception hierarchy that carries data, validation on the
// way in, a failure part way through a batch, and handlers that pick the most specific class.
type
  EOrderError = class(Exception)
  private
    FOrderId: Integer;
  public
    constructor CreateFor(AOrderId: Integer; const AMsg: string);
    property OrderId: Integer read FOrderId;
  end;
  EValidationError = class(EOrderError);
  EOutOfStock = class(EOrderError)
  private
    FMissing: Integer;
  public
    constructor CreateMissing(AOrderId, AMissing: Integer; const AItem: string);
    property Missing: Integer read FMissing;
  end;
  EPaymentError = class(EOrderError);
  ECardDeclined = class(EPaymentError);

  TStatus = (osNew, osPaid, osShipped, osCancelled);

  TLine = record
    Item: string;
    Qty: Integer;
    Price: Integer; // cents
  end;

  TOrder = class
  private
    FId: Integer;
    FCustomer: string;
    FLines: array of TLine;
    FStatus: TStatus;
  public
    constructor Create(AId: Integer; const ACustomer: string);
    procedure AddLine(const AItem: string; AQty, APrice: Integer);
    function Total: Integer;
    function LineCount: Integer;
    function Line(AIndex: Integer): TLine;
    property Id: Integer read FId;
    property Customer: string read FCustomer;
    property Status: TStatus read FStatus write FStatus;
  end;

  TStock = class
  private
    FItems: TStringList;
  public
    constructor Create;
    destructor Destroy; override;
    procedure Put(const AItem: string; AQty: Integer);
    function Count(const AItem: string): Integer;
    procedure Take(AOrder: TOrder);
  end;

const
  StatusNames: array[TStatus] of string = ('new', 'paid', 'shipped', 'cancelled');

constructor EOrderError.CreateFor(AOrderId: Integer; const AMsg: string);
begin
  inherited Create(AMsg);
  FOrderId := AOrderId;
end;

constructor EOutOfStock.CreateMissing(AOrderId, AMissing: Integer; const AItem: string);
begin
  inherited CreateFor(AOrderId, Format('%d x %s missing', [AMissing, AItem]));
  FMissing := AMissing;
end;

constructor TOrder.Create(AId: Integer; const ACustomer: string);
begin
  inherited Create;
  if Trim(ACustomer) = '' then
    raise EValidationError.CreateFor(AId, 'customer required');
  FId := AId;
  FCustomer := ACustomer;
  FStatus := osNew;
end;

procedure TOrder.AddLine(const AItem: string; AQty, APrice: Integer);
var
  n: Integer;
begin
  if AQty <= 0 then
    raise EValidationError.CreateFor(FId, 'quantity must be positive: ' + IntToStr(AQty));
  n := Length(FLines);
  SetLength(FLines, n + 1);
  FLines[n].Item := AItem;
  FLines[n].Qty := AQty;
  FLines[n].Price := APrice;
end;

function TOrder.Total: Integer;
var
  i: Integer;
begin
  Result := 0;
  for i := 0 to High(FLines) do
    Result := Result + FLines[i].Qty * FLines[i].Price;
end;

function TOrder.LineCount: Integer;
begin
  Result := Length(FLines);
end;

function TOrder.Line(AIndex: Integer): TLine;
begin
  Result := FLines[AIndex];
end;

constructor TStock.Create;
begin
  inherited Create;
  FItems := TStringList.Create;
end;

destructor TStock.Destroy;
begin
  FItems.Free;
  inherited Destroy;
end;

procedure TStock.Put(const AItem: string; AQty: Integer);
begin
  FItems.Values[AItem] := IntToStr(Count(AItem) + AQty);
end;

function TStock.Count(const AItem: string): Integer;
begin
  Result := StrToIntDef(FItems.Values[AItem], 0);
end;

procedure TStock.Take(AOrder: TOrder);
var
  i, have: Integer;
  l: TLine;
begin
  // check every line first, so that a refused order takes nothing
  for i := 0 to AOrder.LineCount - 1 do begin
    l := AOrder.Line(i);
    have := Count(l.Item);
    if have < l.Qty then
      raise EOutOfStock.CreateMissing(AOrder.Id, l.Qty - have, l.Item);
  end;
  for i := 0 to AOrder.LineCount - 1 do begin
    l := AOrder.Line(i);
    FItems.Values[l.Item] := IntToStr(Count(l.Item) - l.Qty);
  end;
end;

function Money(ACents: Integer): string;
begin
  Result := Format('%d.%.2d', [ACents div 100, ACents mod 100]);
end;

procedure Pay(AOrder: TOrder; ABudget: Integer);
begin
  if AOrder.Status <> osNew then
    raise EPaymentError.CreateFor(AOrder.Id, 'already ' + StatusNames[AOrder.Status]);
  if AOrder.Total > ABudget then
    raise ECardDeclined.CreateFor(AOrder.Id, 'declined for ' + Money(AOrder.Total));
  AOrder.Status := osPaid;
end;

procedure Process(AStock: TStock; AOrder: TOrder; ABudget: Integer);
begin
  try
    AStock.Take(AOrder);
    Pay(AOrder, ABudget);
    AOrder.Status := osShipped;
    PrintLn(Format('order %d shipped to %s: %s', [AOrder.Id, AOrder.Customer, Money(AOrder.Total)]));
  except
    on E: EOutOfStock do begin
      AOrder.Status := osCancelled;
      PrintLn(Format('order %d cancelled: %s (short %d)', [E.OrderId, E.Message, E.Missing]));
    end;
    on E: EPaymentError do begin
      PrintLn(Format('order %d unpaid: %s [%s]', [E.OrderId, E.Message, E.ClassName]));
      raise;
    end;
  end;
end;

var
  stock: TStock;
  orders: array of TOrder;
  o: TOrder;
  i, failures: Integer;
begin
  stock := TStock.Create;
  try
    stock.Put('apple', 10);
    stock.Put('pear', 3);
    stock.Put('apple', 5);
    PrintLn('apples: ' + IntToStr(stock.Count('apple')));

    try
      o := TOrder.Create(99, '   ');
      o.Free;
    except
      on E: EOrderError do PrintLn(Format('%s for order %d: %s', [E.ClassName, E.OrderId, E.Message]));
    end;

    SetLength(orders, 4);
    orders[0] := TOrder.Create(1, 'Ann');
    orders[0].AddLine('apple', 4, 35);
    orders[0].AddLine('pear', 2, 120);
    orders[1] := TOrder.Create(2, 'Ben');
    orders[1].AddLine('pear', 5, 120);
    orders[2] := TOrder.Create(3, 'Cy');
    orders[2].AddLine('apple', 10, 35);
    orders[3] := TOrder.Create(4, 'Dee');
    orders[3].AddLine('apple', 1, 35);
    try
      orders[3].AddLine('plum', 0, 50);
    except
      on E: EValidationError do PrintLn('rejected line: ' + E.Message);
    end;

    failures := 0;
    for i := 0 to High(orders) do
      try
        Process(stock, orders[i], 300);
      except
        on E: Exception do begin
          Inc(failures);
          PrintLn('batch goes on after ' + E.ClassName);
        end;
      end;
    try
      Pay(orders[0], 1000);
    except
      on E: EOrderError do PrintLn(E.Message + ' (' + IntToStr(E.OrderId) + ')');
    end;

    for i := 0 to High(orders) do
      PrintLn(Format('%d %-4s %-9s %6s', [orders[i].Id, orders[i].Customer, StatusNames[orders[i].Status],
        Money(orders[i].Total)]));
    PrintLn(Format('failures %d, apples %d, pears %d', [failures, stock.Count('apple'), stock.Count('pear')]));
    PrintLn((orders[2].Status = osCancelled) and not (orders[0].Status in [osNew, osPaid]));
  finally
    for i := 0 to High(orders) do
      orders[i].Free;
    stock.Free;
  end;
end.

// expect: apples: 15
// expect: EValidationError for order 99: customer required
// expect: rejected line: quantity must be positive: 0
// expect: order 1 unpaid: declined for 3.80 [ECardDeclined]
// expect: batch goes on after ECardDeclined
// expect: order 2 cancelled: 4 x pear missing (short 4)
// expect: order 3 unpaid: declined for 3.50 [ECardDeclined]
// expect: batch goes on after ECardDeclined
// expect: order 4 shipped to Dee: 0.35
// expect: 1 Ann  paid        3.80
// expect: 2 Ben  cancelled   6.00
// expect: 3 Cy   new         3.50
// expect: 4 Dee  shipped     0.35
// expect: failures 2, apples 0, pears 1
// expect: False
