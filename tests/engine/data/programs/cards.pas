// Typed constants and initialised variables of arrays, records and matrices; SetLength over three levels.
type
  TSuit = (Hearts, Diamonds, Clubs, Spades);
  TCard = record
    Suit: TSuit;
    Rank: Integer;
  end;
  THand = array[0..2] of TCard;
  TConfig = record
    Name: string;
    Sizes: array[0..2] of Integer;
    Enabled: Boolean;
  end;
  TMatrix23 = array[0..1, 0..2] of Integer;

const
  SuitNames: array[TSuit] of string = ('H', 'D', 'C', 'S');
  Hand: THand = ((Suit: Hearts; Rank: 10), (Suit: Spades; Rank: 1), (Suit: Clubs; Rank: 12));
  Config: TConfig = (Name: 'default'; Sizes: (8, 16, 32); Enabled: True);
  M: TMatrix23 = ((1, 2, 3), (4, 5, 6));
  Squares: array[1..5] of Integer = (1, 4, 9, 16, 25);

var
  Counts: array[TSuit] of Integer = (0, 0, 0, 0);
  Greeting: string = 'hi';
  Cube: array of array of array of Integer;
  i, j, k, total: Integer;
  c: TCard;
  s: TSuit;

function CardText(const C: TCard): string;
begin
  Result := SuitNames[C.Suit] + IntToStr(C.Rank);
end;

begin
  for c in Hand do
  begin
    Print(CardText(c) + ';');
    Inc(Counts[c.Suit]);
  end;
  PrintLn('');
  for s := Low(TSuit) to High(TSuit) do Print(IntToStr(Counts[s]));
  PrintLn('');
  with Config do PrintLn(Name + ' ' + IntToStr(Sizes[0] + Sizes[1] + Sizes[2]) + ' ' + BoolToStr(Enabled, True));
  total := 0;
  for i := 0 to 1 do for j := 0 to 2 do total := total * 10 + M[i, j];
  PrintLn(total);
  total := 0;
  for i in Squares do total := total + i;
  PrintLn(total);
  PrintLn(Greeting + '!');
  SetLength(Cube, 2, 3, 4);
  for i := 0 to 1 do for j := 0 to 2 do for k := 0 to 3 do Cube[i][j][k] := i * 100 + j * 10 + k;
  PrintLn(Length(Cube)); PrintLn(Length(Cube[1])); PrintLn(Length(Cube[1][2])); PrintLn(Cube[1][2][3]);
  SetLength(Cube[0], 5);
  PrintLn(Length(Cube[0])); PrintLn(Length(Cube[0][4]));
  PrintLn(Low(Squares)); PrintLn(High(Squares)); PrintLn(Length(Squares));
end.
// expect: H10;S1;C12;
// expect: 1011
// expect: default 56 True
// expect: 123456
// expect: 55
// expect: hi!
// expect: 2
// expect: 3
// expect: 4
// expect: 123
// expect: 5
// expect: 0
// expect: 1
// expect: 5
// expect: 5
