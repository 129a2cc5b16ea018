// Text processing with string lists: counting words, name=value settings, CSV fields, sorting.
function CompareByCount(List: TStringList; Index1, Index2: Integer): Integer;
var a, b: Integer;
begin
  a := StrToInt(List.ValueFromIndex[Index1]);
  b := StrToInt(List.ValueFromIndex[Index2]);
  if a <> b then
    Result := b - a
  else
    Result := CompareText(List.Names[Index1], List.Names[Index2]);
end;

function NormalWord(const S: string): string;
var c: Char;
begin
  Result := '';
  for c in LowerCase(S) do
    if c in ['a'..'z', ''''] then
      Result := Result + c;
end;

var
  text, w: string;
  words, counts, settings, fields, all: TStringList;
  i, n: Integer;
begin
  text := 'The cat sat on the mat. The dog sat on the log! A cat, a dog; the end.';
  words := TStringList.Create;
  counts := TStringList.Create;
  settings := TStringList.Create;
  fields := TStringList.Create;
  all := TStringList.Create;
  try
    words.Delimiter := ' ';
    words.StrictDelimiter := True;
    words.DelimitedText := text;
    PrintLn(IntToStr(words.Count) + ' words');
    for i := 0 to words.Count - 1 do
    begin
      w := NormalWord(words[i]);
      if w = '' then
        Continue;
      n := counts.IndexOfName(w);
      if n < 0 then
        counts.Add(w + '=1')
      else
        counts.ValueFromIndex[n] := IntToStr(StrToInt(counts.ValueFromIndex[n]) + 1);
    end;
    counts.CustomSort(CompareByCount);
    for i := 0 to 3 do
      PrintLn(counts.Names[i] + ' ' + counts.ValueFromIndex[i]);

    settings.Text := 'width=80' + sLineBreak + 'height=24' + sLineBreak + 'title=Main window';
    settings.Values['height'] := '25';
    settings.Values['colour'] := 'blue';
    PrintLn(settings.CommaText);
    PrintLn(settings.Values['title'] + '|' + settings.Values['missing'] + '|' + IntToStr(settings.IndexOfName('colour')));
    settings.NameValueSeparator := ':';
    settings.Add('mode:fast');
    PrintLn(settings.Values['mode'] + ' ' + settings.Names[settings.Count - 1]);

    fields.CommaText := 'alpha,"beta gamma","q""t",delta';
    PrintLn(IntToStr(fields.Count) + ': ' + fields[1] + '/' + fields[2] + '/' + fields[3]);
    fields.Insert(0, 'zero');
    fields.Exchange(0, fields.Count - 1);
    PrintLn(fields.CommaText);

    all.AddStrings(fields);
    all.AddStrings(settings);
    all.Sort;
    PrintLn(all.CommaText);
    all.Delimiter := ';';
    PrintLn(all.DelimitedText);
    PrintLn(IntToStr(all.Count) + ' ' + all[all.Count - 1]);
  finally
    words.Free;
    counts.Free;
    settings.Free;
    fields.Free;
    all.Free;
  end;
end.

// expect: 18 words
// expect: the 5
// expect: a 2
// expect: cat 2
// expect: dog 2
// expect: width=80,height=25,"title=Main window",colour=blue
// expect: Main window||3
// expect: fast mode
// expect: 4: beta gamma/q"t/delta
// expect: delta,alpha,"beta gamma","q""t",zero
// expect: alpha,"beta gamma",colour=blue,delta,height=25,mode:fast,"q""t","title=Main window",width=80,zero
// expect: alpha;"beta gamma";colour=blue;delta;height=25;mode:fast;"q""t";"title=Main window";width=80;zero
// expect: 10 zero
