// A grade book: arrays indexed by enumerations and character ranges, set constants, and the
// integer types by name with their ranges.
type
  TGrade = 'A'..'E';
  TSubject = (sMath, sPhysics, sHistory, sArt, sMusic);
  TSubjects = set of TSubject;
  TDay = (Mon, Tue, Wed, Thu, Fri, Sat, Sun);

  TStudent = record
    Name: string;
    Marks: array[TSubject] of Byte;
  end;

const
  SubjectNames: array[TSubject] of string = ('math', 'physics', 'history', 'art', 'music');
  Sciences = [sMath, sPhysics];
  Arts: TSubjects = [sArt, sMusic];
  Weekend = [Sat, Sun];
  Vowels = ['A', 'E', 'I', 'O', 'U'];
  PassMark = 50;

function GradeOf(AMark: Integer): TGrade;
begin
  case AMark of
    90..100: Result := 'A';
    75..89: Result := 'B';
    60..74: Result := 'C';
    PassMark..59: Result := 'D';
  else
    Result := 'E';
  end;
end;

function SetText(const S: TSubjects): string;
var s1: TSubject;
begin
  Result := '';
  for s1 := Low(TSubject) to High(TSubject) do
    if s1 in S then
    begin
      if Result <> '' then Result := Result + ',';
      Result := Result + SubjectNames[s1];
    end;
  Result := '{' + Result + '}';
end;

procedure SetMarks(var AStudent: TStudent; const AName: string; const AMarks: array of Integer);
var s: TSubject;
begin
  AStudent.Name := AName;
  for s := Low(TSubject) to High(TSubject) do
    AStudent.Marks[s] := AMarks[Ord(s)];
end;

var
  students: array[1..3] of TStudent;
  histogram: array[TGrade] of Integer;
  perSubject: array[TSubject] of Integer;
  hours: array[TDay] of Integer;
  passed: array[Boolean] of Integer;
  g: TGrade;
  c: Char;
  s: TSubject;
  d: TDay;
  i, total: Integer;
  strong: TSubjects;
  line: string;
  si: ShortInt;
  sm: SmallInt;
  li: LongInt;
  ca: Cardinal;
  lw: LongWord;
  i64: Int64;
  u64: UInt64;
  ni: NativeInt;
  b: Byte;
  w: Word;
begin
  SetMarks(students[1], 'Ann', [95, 88, 72, 40, 99]);
  SetMarks(students[2], 'Bob', [55, 61, 90, 77, 30]);
  SetMarks(students[3], 'Cyd', [78, 45, 66, 91, 84]);

  for g := Low(histogram) to High(histogram) do
    histogram[g] := 0;
  for s := Low(perSubject) to High(perSubject) do
    perSubject[s] := 0;
  passed[False] := 0;
  passed[True] := 0;

  for i := Low(students) to High(students) do
  begin
    line := students[i].Name + ':';
    strong := [];
    for s := Low(TSubject) to High(TSubject) do
    begin
      g := GradeOf(students[i].Marks[s]);
      Inc(histogram[g]);
      Inc(perSubject[s], students[i].Marks[s]);
      Inc(passed[students[i].Marks[s] >= PassMark]);
      line := line + ' ' + g;
      if g in ['A', 'B'] then
        Include(strong, s);
    end;
    PrintLn(line + ' strong ' + SetText(strong) + ' sciences ' + SetText(strong * Sciences) +
      ' arts ' + SetText(strong * Arts));
    if Sciences <= strong then
      PrintLn('  good at all sciences');
    if strong - Sciences = [] then
      PrintLn('  nothing strong outside the sciences');
  end;

  line := '';
  for g := 'A' to 'E' do
    line := line + Format('%s=%d ', [g, histogram[g]]);
  PrintLn(Trim(line));
  PrintLn('first ' + Low(histogram) + ' last ' + High(histogram) + ' count ' + IntToStr(Length(histogram)));
  line := '';
  for c := Low(TGrade) to High(TGrade) do
    if c in Vowels then
      line := line + c;
  PrintLn('vowel grades ' + line);

  for s := Low(TSubject) to High(TSubject) do
    PrintLn(Format('%-8s %3d %5.1f', [SubjectNames[s], perSubject[s], perSubject[s] / Length(students)]));
  PrintLn('passed ' + IntToStr(passed[True]) + ' failed ' + IntToStr(passed[False]));
  PrintLn(SetText(Sciences + Arts) + ' ' + SetText([sHistory] + Arts - [sMusic]) + ' ' +
    BoolToStr(sArt in Arts, True) + ' ' + BoolToStr(sMath in Arts, True));

  total := 0;
  for d := Mon to Sun do
  begin
    if d in Weekend then
      hours[d] := 0
    else
      hours[d] := 8 - Ord(d);
    Inc(total, hours[d]);
  end;
  PrintLn('hours ' + IntToStr(total) + ' ' + IntToStr(hours[Wed]) + ' ' + IntToStr(Ord(High(hours))) +
    ' ' + IntToStr(Ord(Succ(Mon))) + ' ' + IntToStr(Ord(Pred(Sun))));

  PrintLn(IntToStr(Low(ShortInt)) + ' ' + IntToStr(High(ShortInt)));
  PrintLn(IntToStr(Low(SmallInt)) + ' ' + IntToStr(High(SmallInt)));
  PrintLn(IntToStr(Low(LongInt)) + ' ' + IntToStr(High(LongInt)));
  PrintLn(IntToStr(Low(Cardinal)) + ' ' + IntToStr(High(Cardinal)) + ' ' + IntToStr(High(LongWord)));
  PrintLn(IntToStr(Low(Int64)) + ' ' + IntToStr(High(Int64)));
  PrintLn(IntToStr(Low(Byte)) + ' ' + IntToStr(High(Byte)) + ' ' + IntToStr(High(Word)));
  si := 100;
  sm := -30000;
  li := 2000000000;
  ca := 4000000000;
  lw := 123456789;
  i64 := Int64(li) * 10;
  u64 := 9000000000000000000;
  ni := -5;
  b := 200;
  w := 65000;
  PrintLn(IntToStr(si + 100) + ' ' + IntToStr(sm * 2) + ' ' + IntToStr(i64) + ' ' + IntToStr(ca) +
    ' ' + IntToStr(lw mod 1000) + ' ' + UIntToStr(u64) + ' ' + IntToStr(ni * ni) + ' ' + IntToStr(b + w));
  PrintLn(IntToStr(SizeOf(ShortInt)) + IntToStr(SizeOf(SmallInt)) + IntToStr(SizeOf(LongInt)) +
    IntToStr(SizeOf(Cardinal)) + IntToStr(SizeOf(Int64)) + IntToStr(SizeOf(Byte)) + IntToStr(SizeOf(Word)));
end.

// expect: Ann: A B C E A strong {math,physics,music} sciences {math,physics} arts {music}
// expect:   good at all sciences
// expect: Bob: D C A B E strong {history,art} sciences {} arts {art}
// expect: Cyd: B E C A B strong {math,art,music} sciences {math} arts {art,music}
// expect: A=4 B=4 C=3 D=1 E=3
// expect: first A last E count 5
// expect: vowel grades AE
// expect: math     228  76.0
// expect: physics  194  64.7
// expect: history  228  76.0
// expect: art      208  69.3
// expect: music    213  71.0
// expect: passed 12 failed 3
// expect: {math,physics,art,music} {history,art} True False
// expect: hours 30 6 6 1 5
// expect: -128 127
// expect: -32768 32767
// expect: -2147483648 2147483647
// expect: 0 4294967295 4294967295
// expect: -9223372036854775808 9223372036854775807
// expect: 0 255 65535
// expect: 200 -60000 20000000000 4000000000 789 9000000000000000000 25 65200
// expect: 1244812
