// Parameter passing as users lean on it: var aliases, out parameters that start empty, fields,
// elements and properties as arguments, open arrays of records, Slice, array of const, overloads
// chosen by the argument's type, defaults, routines and methods as arguments, nested routines
// changing their outer routine's variables and parameters.
type
  TItem = record
    Name: string;
    Qty: Integer;
    Price: Double;
  end;
  TItems = array of TItem;
  TCounter = class
  private
    FCount: Integer;
    FTags: array of string;
  public
    Total: Integer;
    procedure Bump(ABy: Integer = 1);
    function Tagged(const ATag: string): Boolean;
    property Count: Integer read FCount write FCount;
  end;
  TVisit = function(const AItem: TItem): Boolean of object; // True: stop
  TFilter = function(const AItem: TItem): Boolean;

procedure TCounter.Bump(ABy: Integer);
begin
  Inc(FCount, ABy);
end;

function TCounter.Tagged(const ATag: string): Boolean;
var
  t: string;
begin
  for t in FTags do
    if t = ATag then
      Exit(True);
  SetLength(FTags, Length(FTags) + 1);
  FTags[High(FTags)] := ATag;
  Result := False;
end;

procedure AddTwice(var A, B: Integer);
begin
  A := A + 1;
  B := B + 10;
end;

procedure Reset(out AText: string; out ACount: Integer; out AItem: TItem);
begin
  PrintLn('out starts as [' + AText + ']');
  AText := 'set';
  ACount := 3;
  AItem.Name := 'fresh';
  AItem.Qty := 1;
end;

function Describe(const AItems: array of TItem): string;
var
  i: Integer;
begin
  Result := IntToStr(Length(AItems)) + ':';
  for i := Low(AItems) to High(AItems) do
    Result := Result + ' ' + AItems[i].Name + 'x' + IntToStr(AItems[i].Qty);
end;

procedure Restock(var AItems: array of TItem; AExtra: Integer);
var
  i: Integer;
begin
  for i := 0 to High(AItems) do
    if AItems[i].Qty < 5 then
      Inc(AItems[i].Qty, AExtra);
end;

function Total(const AValues: array of Double): Double;
var
  v: Double;
begin
  Result := 0;
  for v in AValues do
    Result := Result + v;
end;

function Kind(A: Integer): string; overload;
begin
  Result := 'integer';
end;

function Kind(A: Double): string; overload;
begin
  Result := 'double';
end;

function Kind(const A: string): string; overload;
begin
  Result := 'string';
end;

function Kind(A: Char): string; overload;
begin
  Result := 'char';
end;

function Kind(A: TObject): string; overload;
begin
  if A = nil then
    Result := 'nil object'
  else
    Result := A.ClassName;
end;

function Line(const AText: string; AWidth: Integer = 10; AFill: Char = '.'): string;
begin
  Result := AText + StringOfChar(AFill, AWidth - Length(AText));
end;

type
  TShop = class
  private
    FItems: TItems;
    FSeen: Integer;
  public
    constructor Create(const AItems: array of TItem);
    procedure ForEach(AVisit: TVisit);
    function Count(AFilter: TFilter): Integer;
    function Visit(const AItem: TItem): Boolean;
    property Seen: Integer read FSeen;
  end;

constructor TShop.Create(const AItems: array of TItem);
var
  i: Integer;
begin
  SetLength(FItems, Length(AItems));
  for i := 0 to High(AItems) do
    FItems[i] := AItems[i];
end;

procedure TShop.ForEach(AVisit: TVisit);
var
  i: Integer;
begin
  for i := 0 to High(FItems) do
    if AVisit(FItems[i]) then
      Break;
end;

function TShop.Count(AFilter: TFilter): Integer;
var
  it: TItem;
begin
  Result := 0;
  for it in FItems do
    if AFilter(it) then
      Inc(Result);
end;

function TShop.Visit(const AItem: TItem): Boolean;
begin
  Inc(FSeen);
  PrintLn('visit ' + AItem.Name);
  Result := AItem.Price > 5;
end;

function Cheap(const AItem: TItem): Boolean;
begin
  Result := AItem.Price < 3;
end;

function Plenty(const AItem: TItem): Boolean;
begin
  Result := AItem.Qty >= 10;
end;

function MakeItem(const AName: string; AQty: Integer; APrice: Double): TItem;
begin
  Result.Name := AName;
  Result.Qty := AQty;
  Result.Price := APrice;
end;

procedure Outer(var ATotal: Integer; ALimit: Integer);
var
  steps: Integer;

  procedure Step(AAmount: Integer);
  begin
    Inc(steps);
    ATotal := ATotal + AAmount;
    if (ATotal < ALimit) and (steps < 10) then
      Step(AAmount * 2);
  end;

begin
  steps := 0;
  Step(1);
  PrintLn('steps ' + IntToStr(steps) + ' total ' + IntToStr(ATotal));
end;

procedure Swap(var A, B: TItem);
var
  t: TItem;
begin
  t := A;
  A := B;
  B := t;
end;

var
  a, b, n: Integer;
  s: string;
  items: array[0..3] of TItem;
  dyn: TItems;
  it: TItem;
  c: TCounter;
  shop: TShop;
  prices: array[1..5] of Double;
  o: TObject;
begin
  a := 1;
  b := 1;
  AddTwice(a, b);
  AddTwice(a, a);
  PrintLn(IntToStr(a) + ' ' + IntToStr(b));

  s := 'old';
  n := 99;
  it := MakeItem('old', 7, 1.5);
  Reset(s, n, it);
  PrintLn(s + ' ' + IntToStr(n) + ' ' + it.Name + ' ' + IntToStr(it.Qty) + ' ' + FloatToStr(it.Price));

  items[0] := MakeItem('pen', 2, 1.25);
  items[1] := MakeItem('ink', 9, 4.5);
  items[2] := MakeItem('pad', 4, 3);
  items[3] := MakeItem('box', 1, 12.75);
  PrintLn(Describe(items));
  PrintLn(Describe(Slice(items, 2)));
  Restock(items, 10);
  PrintLn(Describe(items));
  Swap(items[0], items[3]);
  PrintLn(Describe([items[0], MakeItem('new', 5, 1)]));

  c := TCounter.Create;
  c.Bump;
  c.Bump(5);
  AddTwice(c.Total, items[1].Qty);
  Inc(c.Total, c.Count);
  PrintLn(IntToStr(c.Count) + ' ' + IntToStr(c.Total) + ' ' + IntToStr(items[1].Qty));
  PrintLn(BoolToStr(c.Tagged('x'), True) + ' ' + BoolToStr(c.Tagged('y'), True) + ' ' + BoolToStr(c.Tagged('x'), True));

  prices[1] := 1.5; prices[2] := 2.25; prices[3] := 4; prices[4] := 8; prices[5] := 0.125;
  PrintLn(FloatToStr(Total(prices)) + ' ' + FloatToStr(Total(Slice(prices, 3))) + ' ' + FloatToStr(Total([1, 2.5])));

  o := c;
  PrintLn(Kind(1) + ' ' + Kind(1.0) + ' ' + Kind('ab') + ' ' + Kind('a') + ' ' + Kind(o) + ' ' + Kind(nil) +
    ' ' + Kind(c.Count) + ' ' + Kind(items[0].Price));
  PrintLn(Line('ab') + '|' + Line('abc', 5) + '|' + Line('x', 4, '-') + '|');

  SetLength(dyn, 0);
  for it in items do
  begin
    SetLength(dyn, Length(dyn) + 1);
    dyn[High(dyn)] := it;
  end;
  shop := TShop.Create(dyn);
  shop.ForEach(shop.Visit);
  PrintLn('seen ' + IntToStr(shop.Seen) + ', cheap ' + IntToStr(shop.Count(Cheap)) + ', plenty ' +
    IntToStr(shop.Count(@Plenty)));

  n := 0;
  Outer(n, 50);
  n := 1000;
  Outer(n, 50);
  shop.Free;
  c.Free;
end.

// expect: 13 11
// expect: out starts as []
// expect: set 3 fresh 1 1.5
// expect: 4: penx2 inkx9 padx4 boxx1
// expect: 2: penx2 inkx9
// expect: 4: penx12 inkx9 padx14 boxx11
// expect: 2: boxx11 newx5
// expect: 6 7 19
// expect: False False True
// expect: 15.875 7.75 3.5
// expect: integer double string char TCounter nil object integer double
// expect: ab........|abc..|x---|
// expect: visit box
// expect: seen 1, cheap 1, plenty 4
// expect: steps 6 total 63
// expect: steps 1 total 1001
