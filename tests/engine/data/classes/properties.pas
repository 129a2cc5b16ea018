// Indexed and default properties backed by methods, fields and arrays of objects.
type
  TMatrix = class
  private
    FCells: array of Float;
    FCols: Integer;
    function GetCell(Row, Col: Integer): Float;
    procedure SetCell(Row, Col: Integer; Value: Float);
  public
    constructor Create(Rows, Cols: Integer);
    property Cells[Row, Col: Integer]: Float read GetCell write SetCell; default;
    property Cols: Integer read FCols;
  end;

  TNode = class
    Value: Integer;
    Next: TNode;
  end;

constructor TMatrix.Create(Rows, Cols: Integer);
begin
  FCols := Cols;
  SetLength(FCells, Rows * Cols);
end;

function TMatrix.GetCell(Row, Col: Integer): Float;
begin
  Result := FCells[Row * FCols + Col];
end;

procedure TMatrix.SetCell(Row, Col: Integer; Value: Float);
begin
  FCells[Row * FCols + Col] := Value;
end;

var m := TMatrix.Create(2, 3);
m[1, 2] := 4.5;
m.Cells[0, 1] := 1;
m[1, 2] += 1;
PrintLn(m[1, 2] + m[0, 1]);
// expect: 6.5

var head: TNode := nil;
for var i := 1 to 5 do
begin
  var n := TNode.Create;
  n.Value := i;
  n.Next := head;
  head := n;
end;
var sum := 0;
var p := head;
while Assigned(p) do
begin
  sum := sum * 10 + p.Value;
  p := p.Next;
end;
PrintLn(sum);
// expect: 54321
head.Next.Next := head; // a cycle the run's end releases
