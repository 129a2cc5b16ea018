// Text processing as users write it: a log file in a string list, parsed into records, grouped,
// sorted, wrapped and justified; string edge cases along the way (empty fields, quotes, trailing
// separators, characters at either end, case-insensitive keys).
type
  TEntry = record
    Time: string;
    Level: Char;
    Source: string;
    Text: string;
  end;
  TEntries = array of TEntry;

const
  LogText =
    '08:00:01 I net   connected to "alpha"'#10 +
    '08:00:02 W disk  space low: 9%'#10 +
    ''#10 +
    '08:00:05 E net   timeout; retry=3'#10 +
    '  08:01:00 I Disk  cleaned 120 files  '#10 +
    '08:01:30 I net   connected to "beta, gamma"'#10 +
    '# comment line'#10 +
    '08:02:00 E app   crash in module ''core'''#10 +
    '08:02:01 X app   unknown level';

function ParseLine(const ALine: string; out AEntry: TEntry): Boolean;
var
  s: string;
  p: Integer;
begin
  Result := False;
  s := Trim(ALine);
  if (s = '') or (s[1] = '#') then
    Exit;
  AEntry.Time := Copy(s, 1, 8);
  AEntry.Level := s[10];
  if Pos(AEntry.Level, 'IWE') = 0 then
    Exit;
  s := TrimLeft(Copy(s, 12, MaxInt));
  p := Pos(' ', s);
  AEntry.Source := LowerCase(Copy(s, 1, p - 1));
  AEntry.Text := TrimLeft(Copy(s, p + 1, Length(s)));
  Result := True;
end;

function Wrap(const AText: string; AWidth: Integer): TStringList;
var
  words: TStringList;
  line, w: string;
  i: Integer;
begin
  Result := TStringList.Create;
  words := TStringList.Create;
  try
    words.Delimiter := ' ';
    words.StrictDelimiter := True;
    words.DelimitedText := AText;
    line := '';
    for i := 0 to words.Count - 1 do
    begin
      w := words[i];
      if w = '' then
        Continue;
      if line = '' then
        line := w
      else if Length(line) + 1 + Length(w) <= AWidth then
        line := line + ' ' + w
      else
      begin
        Result.Add(line);
        line := w;
      end;
    end;
    if line <> '' then
      Result.Add(line);
  finally
    words.Free;
  end;
end;

function Justify(const ALine: string; AWidth: Integer): string;
var
  gaps, extra, i, k: Integer;
begin
  Result := ALine;
  gaps := 0;
  for i := 1 to Length(ALine) do
    if ALine[i] = ' ' then
      Inc(gaps);
  if (gaps = 0) or (Length(ALine) >= AWidth) then
    Exit;
  extra := AWidth - Length(ALine);
  Result := '';
  k := 0;
  for i := 1 to Length(ALine) do
  begin
    Result := Result + ALine[i];
    if ALine[i] = ' ' then
    begin
      Inc(k);
      Result := Result + StringOfChar(' ', extra div gaps);
      if k <= extra mod gaps then
        Result := Result + ' ';
    end;
  end;
end;

function CompareByCountThenName(List: TStringList; Index1, Index2: Integer): Integer;
begin
  Result := StrToInt(List.ValueFromIndex[Index2]) - StrToInt(List.ValueFromIndex[Index1]);
  if Result = 0 then
    Result := CompareText(List.Names[Index1], List.Names[Index2]);
end;

var
  lines, bySource, wrapped, csv, settings: TStringList;
  entries: TEntries;
  e: TEntry;
  i, n, errors: Integer;
  s, key: string;
begin
  lines := TStringList.Create;
  bySource := TStringList.Create;
  settings := TStringList.Create;
  csv := TStringList.Create;
  try
    lines.Text := LogText;
    PrintLn('lines: ' + IntToStr(lines.Count));
    SetLength(entries, 0);
    for i := 0 to lines.Count - 1 do
      if ParseLine(lines[i], e) then
      begin
        SetLength(entries, Length(entries) + 1);
        entries[High(entries)] := e;
      end;
    PrintLn('entries: ' + IntToStr(Length(entries)));

    // per source: name=count, sorted by name
    errors := 0;
    for e in entries do
    begin
      n := StrToIntDef(bySource.Values[e.Source], 0);
      bySource.Values[e.Source] := IntToStr(n + 1);
      if e.Level = 'E' then
        Inc(errors);
    end;
    bySource.Sort;
    for i := 0 to bySource.Count - 1 do
      PrintLn(Format('%-5s|%3s|', [bySource.Names[i], bySource.ValueFromIndex[i]]));
    PrintLn('errors: ' + IntToStr(errors) + ', index of net: ' + IntToStr(bySource.IndexOfName('NET')));

    // CSV out, with quotes where needed
    for e in entries do
    begin
      csv.Clear;
      csv.Add(e.Time);
      csv.Add(e.Level);
      csv.Add(e.Source);
      csv.Add(e.Text);
      PrintLn(csv.CommaText);
    end;
    csv.CommaText := 'a,"b c",,"d ""e""",f';
    s := '';
    for i := 0 to csv.Count - 1 do
      s := s + '<' + csv[i] + '>';
    PrintLn(IntToStr(csv.Count) + ' ' + s);

    // settings: name=value with blanks and a missing value
    settings.Text := 'Width=40'#10'name = spaced'#10'Empty='#10'NoValue'#10'width=99';
    PrintLn(settings.Values['Width'] + '|' + settings.Values['name '] + '|' + settings.Values['Empty'] + '|' +
      settings.Values['NoValue'] + '|' + IntToStr(settings.IndexOfName('WIDTH')) + '|' + settings.Names[3] + '|');
    n := StrToIntDef(settings.Values['Width'], 20);

    // the longest message wrapped and justified
    s := '';
    for e in entries do
      s := s + ' ' + e.Text;
    wrapped := Wrap(s + '   and   then   some   more words at the end', n div 2);
    try
      for i := 0 to wrapped.Count - 1 do
        if i < wrapped.Count - 1 then
          PrintLn('|' + Justify(wrapped[i], n div 2) + '|')
        else
          PrintLn('|' + wrapped[i] + StringOfChar(' ', n div 2 - Length(wrapped[i])) + '|');
    finally
      wrapped.Free;
    end;

    // counts by level, most frequent first
    csv.Clear;
    for e in entries do
    begin
      key := e.Level;
      i := csv.IndexOfName(LowerCase(key));
      if i < 0 then
        csv.Add(LowerCase(key) + '=1')
      else
        csv.ValueFromIndex[i] := IntToStr(StrToInt(csv.ValueFromIndex[i]) + 1);
    end;
    csv.CustomSort(CompareByCountThenName);
    s := '';
    for i := 0 to csv.Count - 1 do
      s := s + csv[i] + ' ';
    PrintLn(TrimRight(s));

    // edge cases
    s := 'abc';
    PrintLn(Copy(s, 0, 2) + '|' + Copy(s, 3, 10) + '|' + Copy(s, 4, 1) + '|' + Copy(s, -1, -1) + '|');
    Delete(s, 10, 1); Delete(s, 1, 0); PrintLn(s);
    Insert('X', s, 100); Insert('Y', s, 0); PrintLn(s);
    PrintLn(IntToStr(Pos('', 'abc')) + IntToStr(Pos('c', '')) + IntToStr(Pos('bc', 'abcbc', 3)));
    PrintLn(StringReplace('a.b.c', '.', '', [rfReplaceAll]) + ' ' + StringReplace('aAa', 'a', 'b', [rfIgnoreCase]));
    PrintLn(UpperCase('mixed Case 123_x') + ' ' + LowerCase('ABC[]^_') + ' ' + IntToStr(CompareText('a', '_')) + ' ' +
      IntToStr(CompareText('[', 'a')) + ' ' + BoolToStr(SameText('Key_1', 'KEY_1'), True) + ' ' +
      AnsiUpperCase('ansi') + ' ' + IntToStr(AnsiPos('s', 'ansi')));
    PrintLn(QuotedStr('it''s') + ' ' + AnsiQuotedStr('say "hi"', '"'));
    PrintLn(IntToStr(LastDelimiter('.', 'a.b.c')) + ' ' + ExtractFileExt('archive.tar.gz') + ' ' + ChangeFileExt('x.txt', '.md'));
    PrintLn(BoolToStr('abc' < 'abd', True) + ' ' + BoolToStr('Z' < 'a', True) + ' ' + BoolToStr('' < 'a', True) + ' ' +
      IntToStr(CompareStr('a', 'B')) + ' ' + IntToStr(Ord(CompareText('a', 'B') < 0)));
    s := '';
    for i := 1 to 5 do
      s := s + Chr(Ord('a') + i - 1);
    PrintLn(s + ' ' + UpCase(s[2]) + ' ' + s[Length(s)] + ' ' + Succ(s[1]) + ' ' + Pred('b'));
  finally
    lines.Free;
    bySource.Free;
    settings.Free;
    csv.Free;
  end;
end.

// expect: lines: 9
// expect: entries: 6
// expect: app  |  1|
// expect: disk |  2|
// expect: net  |  3|
// expect: errors: 2, index of net: 2
// expect: 08:00:01,I,net,"connected to ""alpha"""
// expect: 08:00:02,W,disk,"space low: 9%"
// expect: 08:00:05,E,net,"timeout; retry=3"
// expect: 08:01:00,I,disk,"cleaned 120 files"
// expect: 08:01:30,I,net,"connected to ""beta, gamma"""
// expect: 08:02:00,E,app,"crash in module 'core'"
// expect: 5 <a><b c><><d "e"><f>
// expect: 40| spaced|||0||
// expect: |connected  to  alpha|
// expect: |space     low:    9%|
// expect: |timeout;     retry=3|
// expect: |cleaned   120  files|
// expect: |connected         to|
// expect: |beta, gamma crash in|
// expect: |module   'core'  and|
// expect: |then some more words|
// expect: |at the end          |
// expect: i=3 e=2 w=1
// expect: ab|c|||
// expect: abc
// expect: YabcX
// expect: 004
// expect: abc bAa
// expect: MIXED CASE 123_X abc[]^_ -30 26 True ANSI 3
// expect: 'it''s' "say ""hi"""
// expect: 4 .gz x.md
// expect: True True True 31 1
// expect: abcde B e b a
