type
  TTree = class
    function Insert(AKey: Integer): TTree; virtual; abstract;
    function Count: Integer; virtual; abstract;
    function Depth: Integer; virtual; abstract;
    function Sum: Integer; virtual; abstract;
  end;

  TEmpty = class(TTree)
    function Insert(AKey: Integer): TTree; override;
    function Count: Integer; override;
    function Depth: Integer; override;
    function Sum: Integer; override;
  end;

  TNode = class(TTree)
    Key: Integer;
    Left, Right: TTree;
    constructor Create(AKey: Integer; AEmpty: TTree);
    function Insert(AKey: Integer): TTree; override;
    function Count: Integer; override;
    function Depth: Integer; override;
    function Sum: Integer; override;
  end;

function TEmpty.Insert(AKey: Integer): TTree;
begin
  Result := TNode.Create(AKey, Self);
end;

function TEmpty.Count: Integer;
begin
  Result := 0;
end;

function TEmpty.Depth: Integer;
begin
  Result := 0;
end;

function TEmpty.Sum: Integer;
begin
  Result := 0;
end;

constructor TNode.Create(AKey: Integer; AEmpty: TTree);
begin
  Key := AKey;
  Left := AEmpty;
  Right := AEmpty;
end;

function TNode.Insert(AKey: Integer): TTree;
begin
  if AKey < Key then
    Left := Left.Insert(AKey)
  else if AKey > Key then
    Right := Right.Insert(AKey);
  Result := Self;
end;

function TNode.Count: Integer;
begin
  Result := 1 + Left.Count + Right.Count;
end;

function TNode.Depth: Integer;
var
  l, r: Integer;
begin
  l := Left.Depth;
  r := Right.Depth;
  if l > r then
    Result := l + 1
  else
    Result := r + 1;
end;

function TNode.Sum: Integer;
begin
  Result := (Key + Left.Sum + Right.Sum) mod 1000000007;
end;

var
  root: TTree;
  seed, i: Integer;
begin
  root := TEmpty.Create;
  seed := 42;
  for i := 1 to 200000 do
  begin
    seed := (seed * 1103515245 + 12345) mod 2147483648;
    root := root.Insert(seed mod 10000000);
  end;
  PrintLn(root.Count);
  PrintLn(root.Depth);
  PrintLn(root.Sum);
end.
