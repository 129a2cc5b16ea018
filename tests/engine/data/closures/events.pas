// Routines as values, method pointers as events, closures that keep their own counters.
type
  TCompare = function(a, b: Integer): Integer;
  TNotify = procedure(Sender: TObject) of object;
  TCounter = reference to function: Integer;
  TIntProc = reference to procedure(x: Integer);
  TButton = class
    FOnClick: TNotify;
    FCaption: string;
    procedure Click;
    property OnClick: TNotify read FOnClick write FOnClick;
    property Caption: string read FCaption write FCaption;
  end;
  TForm = class
    Clicks: Integer;
    procedure ButtonClick(Sender: TObject);
  end;

procedure TButton.Click; begin if Assigned(FOnClick) then FOnClick(Self); end;
procedure TForm.ButtonClick(Sender: TObject);
begin
  Inc(Clicks);
  PrintLn('clicked ' + (Sender as TButton).Caption + ' ' + IntToStr(Clicks));
end;

function Asc(a, b: Integer): Integer; begin Result := a - b; end;
function Desc(a, b: Integer): Integer; begin Result := b - a; end;

procedure BubbleSort(var A: array of Integer; Cmp: TCompare);
var i, j, t: Integer;
begin
  for i := High(A) downto 1 do
    for j := 0 to i - 1 do
      if Cmp(A[j], A[j + 1]) > 0 then begin t := A[j]; A[j] := A[j + 1]; A[j + 1] := t; end;
end;

function MakeCounter(AStart: Integer): TCounter;
var n: Integer;
begin
  n := AStart;
  Result := function: Integer begin Inc(n); Result := n; end;
end;

procedure ForEach(const A: array of Integer; P: TIntProc);
var x: Integer;
begin
  for x in A do P(x);
end;

var
  a: array of Integer;
  i, sum: Integer;
  c1, c2: TCounter;
  b: TButton;
  f: TForm;
  s: string;
  cmp: TCompare;
begin
  a := [5, 3, 9, 1, 7];
  BubbleSort(a, Asc);
  s := ''; for i in a do s := s + IntToStr(i) + ';'; PrintLn(s);
  cmp := Desc;
  BubbleSort(a, cmp);
  s := ''; for i in a do s := s + IntToStr(i) + ';'; PrintLn(s);
  c1 := MakeCounter(10); c2 := MakeCounter(100);
  PrintLn(c1()); PrintLn(c1()); PrintLn(c2()); PrintLn(c1());
  sum := 0;
  ForEach(a, procedure(x: Integer) begin sum := sum + x; end);
  PrintLn(sum);
  f := TForm.Create; b := TButton.Create; b.Caption := 'OK';
  b.OnClick := f.ButtonClick;
  b.Click; b.Click;
  b.OnClick := nil; b.Click;
  PrintLn(f.Clicks);
  b.Free; f.Free;
end.
// expect: 1;3;5;7;9;
// expect: 9;7;5;3;1;
// expect: 11
// expect: 12
// expect: 101
// expect: 13
// expect: 25
// expect: clicked OK 1
// expect: clicked OK 2
// expect: 2
