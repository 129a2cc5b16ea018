// Deep recursion: lists and trees walked recursively, mutual recursion, and a recursive-descent
// check of nested brackets, each 10,000 levels deep or more.
// needs: deep stack
type
  TCell = class
    Value: Integer;
    Next: TCell;
  end;

  TNode = class
  public
    Value: Integer;
    Left, Right: TNode;
    constructor Create(AValue: Integer);
    destructor Destroy; override;
    function Depth: Integer;
    function Sum: Int64;
  end;

constructor TNode.Create(AValue: Integer);
begin
  inherited Create;
  Value := AValue;
end;

destructor TNode.Destroy;
begin
  Left.Free;
  Right.Free;
  inherited;
end;

function TNode.Depth: Integer;
var l, r: Integer;
begin
  l := 0;
  r := 0;
  if Left <> nil then l := Left.Depth;
  if Right <> nil then r := Right.Depth;
  Result := 1 + Max(l, r);
end;

function TNode.Sum: Int64;
begin
  Result := Value;
  if Left <> nil then Inc(Result, Left.Sum);
  if Right <> nil then Inc(Result, Right.Sum);
end;

function Insert(ANode: TNode; AValue: Integer): TNode;
begin
  if ANode = nil then
    Result := TNode.Create(AValue)
  else
  begin
    if AValue < ANode.Value then
      ANode.Left := Insert(ANode.Left, AValue)
    else
      ANode.Right := Insert(ANode.Right, AValue);
    Result := ANode;
  end;
end;

function ListLength(ACell: TCell): Integer;
begin
  if ACell = nil then
    Result := 0
  else
    Result := 1 + ListLength(ACell.Next);
end;

procedure FreeList(ACell: TCell);
begin
  if ACell <> nil then
  begin
    FreeList(ACell.Next);
    ACell.Free;
  end;
end;

function IsOdd(N: Integer): Boolean; forward;

function IsEven(N: Integer): Boolean;
begin
  if N = 0 then
    Result := True
  else
    Result := IsOdd(N - 1);
end;

function IsOdd(N: Integer): Boolean;
begin
  if N = 0 then
    Result := False
  else
    Result := IsEven(N - 1);
end;

function SumTo(N: Integer): Int64;
begin
  if N = 0 then
    Result := 0
  else
    Result := N + SumTo(N - 1);
end;

// Returns the position after a balanced group that starts at APos, or 0.
function Balanced(const S: string; APos: Integer; var ADepth: Integer; ALevel: Integer): Integer;
begin
  if ALevel > ADepth then
    ADepth := ALevel;
  Result := APos;
  while (Result <= Length(S)) and (S[Result] = '(') do
  begin
    Result := Balanced(S, Result + 1, ADepth, ALevel + 1);
    if (Result = 0) or (Result > Length(S)) or (S[Result] <> ')') then
      Exit(0);
    Inc(Result);
  end;
end;

function Ackermann(M, N: Integer): Integer;
begin
  if M = 0 then
    Result := N + 1
  else if N = 0 then
    Result := Ackermann(M - 1, 1)
  else
    Result := Ackermann(M - 1, Ackermann(M, N - 1));
end;

procedure Hanoi(N: Integer; AFrom, ATo, AVia: Char; var AMoves: Integer; var ALog: string);
begin
  if N = 0 then Exit;
  Hanoi(N - 1, AFrom, AVia, ATo, AMoves, ALog);
  Inc(AMoves);
  if AMoves <= 4 then
    ALog := ALog + AFrom + ATo + ' ';
  Hanoi(N - 1, AVia, ATo, AFrom, AMoves, ALog);
end;

function Reverse(const S: string): string;
begin
  if Length(S) <= 1 then
    Result := S
  else
    Result := Reverse(Copy(S, 2, MaxInt)) + S[1];
end;

var
  head, cell: TCell;
  root: TNode;
  i, depth, moves, endPos: Integer;
  s, log: string;
begin
  head := nil;
  for i := 1 to 12000 do
  begin
    cell := TCell.Create;
    cell.Value := i;
    cell.Next := head;
    head := cell;
  end;
  PrintLn('list ' + IntToStr(ListLength(head)));
  FreeList(head);

  root := nil;
  for i := 1 to 10000 do
    root := Insert(root, i); // each value goes right: a tree as deep as a list
  root := Insert(root, 0);
  PrintLn('tree depth ' + IntToStr(root.Depth) + ' sum ' + IntToStr(root.Sum));
  root.Free;

  PrintLn(BoolToStr(IsEven(10000), True) + ' ' + BoolToStr(IsOdd(10001), True) + ' ' +
    BoolToStr(IsEven(7777), True));
  PrintLn('sum ' + IntToStr(SumTo(20000)));

  s := StringOfChar('(', 10000) + StringOfChar(')', 10000) + '()';
  depth := 0;
  endPos := Balanced(s, 1, depth, 0);
  PrintLn('balanced ' + IntToStr(endPos) + ' of ' + IntToStr(Length(s)) + ' depth ' + IntToStr(depth));
  depth := 0;
  PrintLn('unbalanced ' + IntToStr(Balanced(StringOfChar('(', 5000) + ')', 1, depth, 0)));

  PrintLn('ackermann ' + IntToStr(Ackermann(2, 3)) + ' ' + IntToStr(Ackermann(3, 3)));
  moves := 0;
  log := '';
  Hanoi(12, 'A', 'C', 'B', moves, log);
  PrintLn('hanoi ' + IntToStr(moves) + ' ' + Trim(log));
  s := '';
  for i := 1 to 3000 do
    s := s + Chr(Ord('a') + i mod 26);
  PrintLn(Copy(Reverse(s), 1, 10) + ' ' + IntToStr(Length(Reverse(s))));
end.

// expect: list 12000
// expect: tree depth 10000 sum 50005000
// expect: True True False
// expect: sum 200010000
// expect: balanced 20003 of 20002 depth 10000
// expect: unbalanced 0
// expect: ackermann 9 61
// expect: hanoi 4095 AB AC BC AB
// expect: kjihgfedcb 3000
