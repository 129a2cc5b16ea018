// Records copy on assignment and when passed by value; var parameters change the original.
type
  TPoint = record
    X, Y: Integer;
  end;
  TSegment = record
    A, B: TPoint;
    Name: String;
  end;

procedure Move(var P: TPoint; DX: Integer);
begin
  P.X := P.X + DX;
end;

function Shifted(P: TPoint): TPoint;
begin
  P.Y := P.Y + 100;
  Result := P;
end;

var s: TSegment;
s.A.X := 1;
s.B.Y := 2;
s.Name := 'seg';
var t := s;
t.A.X := 99;
t.Name := 'copy';
PrintLn(Format('%d %d %s / %d %s', [s.A.X, s.B.Y, s.Name, t.A.X, t.Name]));
// expect: 1 2 seg / 99 copy

Move(s.A, 5);
PrintLn(s.A.X);
// expect: 6
var q := Shifted(s.B);
PrintLn(IntToStr(s.B.Y) + ' ' + IntToStr(q.Y));
// expect: 2 102

var pts: array of TPoint;
SetLength(pts, 3);
pts[1].X := 7;
var copyPt := pts[1];
copyPt.X := 8;
PrintLn(pts[1].X);
// expect: 7
var fixed: array [0..1] of TPoint;
fixed[0] := pts[1];
fixed[1] := fixed[0];
fixed[1].Y := 3;
PrintLn(fixed[0].X + fixed[1].X + fixed[0].Y + fixed[1].Y);
// expect: 17
