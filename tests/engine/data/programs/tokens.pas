// Text processing: a small tokenizer and expression evaluator, CSV lines with quoted fields, a
// word-frequency count, and an INI-like settings list.
type
  TTokenKind = (tkNumber, tkIdent, tkOp, tkLParen, tkRParen, tkEnd);

  TToken = record
    Kind: TTokenKind;
    Text: string;
  end;

  EParseError = class(Exception);

  TCounter = class
    Count: Integer;
  end;

  TTokenizer = class
  private
    FText: string;
    FPos: Integer;
    FCurrent: TToken;
  public
    constructor Create(const AText: string);
    procedure Next;
    property Current: TToken read FCurrent;
  end;

  TEvaluator = class
  private
    FTokens: TTokenizer;
    FVars: TStringList;
    function Expression: Double;
    function Term: Double;
    function Factor: Double;
  public
    constructor Create(AVars: TStringList);
    function Evaluate(const AText: string): Double;
  end;

const
  KindNames: array[TTokenKind] of string = ('num', 'id', 'op', '(', ')', 'end');

constructor TTokenizer.Create(const AText: string);
begin
  inherited Create;
  FText := AText;
  FPos := 1;
  Next;
end;

procedure TTokenizer.Next;
var start: Integer;
begin
  while (FPos <= Length(FText)) and (FText[FPos] in [' ', #9]) do
    Inc(FPos);
  if FPos > Length(FText) then
  begin
    FCurrent.Kind := tkEnd;
    FCurrent.Text := '';
    Exit;
  end;
  start := FPos;
  case FText[FPos] of
    '0'..'9', '.':
      begin
        while (FPos <= Length(FText)) and (FText[FPos] in ['0'..'9', '.']) do
          Inc(FPos);
        FCurrent.Kind := tkNumber;
      end;
    'a'..'z', 'A'..'Z', '_':
      begin
        while (FPos <= Length(FText)) and (FText[FPos] in ['a'..'z', 'A'..'Z', '_', '0'..'9']) do
          Inc(FPos);
        FCurrent.Kind := tkIdent;
      end;
    '+', '-', '*', '/':
      begin
        Inc(FPos);
        FCurrent.Kind := tkOp;
      end;
    '(':
      begin
        Inc(FPos);
        FCurrent.Kind := tkLParen;
      end;
    ')':
      begin
        Inc(FPos);
        FCurrent.Kind := tkRParen;
      end;
  else
    raise EParseError.CreateFmt('unexpected "%s" at %d', [FText[FPos], FPos]);
  end;
  FCurrent.Text := Copy(FText, start, FPos - start);
end;

constructor TEvaluator.Create(AVars: TStringList);
begin
  inherited Create;
  FVars := AVars;
end;

function TEvaluator.Evaluate(const AText: string): Double;
begin
  FTokens := TTokenizer.Create(AText);
  try
    Result := Expression;
    if FTokens.Current.Kind <> tkEnd then
      raise EParseError.Create('trailing ' + FTokens.Current.Text);
  finally
    FreeAndNil(FTokens);
  end;
end;

function TEvaluator.Expression: Double;
var op: string;
begin
  Result := Term;
  while (FTokens.Current.Kind = tkOp) and ((FTokens.Current.Text = '+') or (FTokens.Current.Text = '-')) do
  begin
    op := FTokens.Current.Text;
    FTokens.Next;
    if op = '+' then
      Result := Result + Term
    else
      Result := Result - Term;
  end;
end;

function TEvaluator.Term: Double;
var op: string;
    right: Double;
begin
  Result := Factor;
  while (FTokens.Current.Kind = tkOp) and ((FTokens.Current.Text = '*') or (FTokens.Current.Text = '/')) do
  begin
    op := FTokens.Current.Text;
    FTokens.Next;
    right := Factor;
    if op = '*' then
      Result := Result * right
    else if right = 0 then
      raise EParseError.Create('division by zero')
    else
      Result := Result / right;
  end;
end;

function TEvaluator.Factor: Double;
var t: TToken;
begin
  t := FTokens.Current;
  case t.Kind of
    tkNumber:
      begin
        Result := StrToFloat(t.Text);
        FTokens.Next;
      end;
    tkIdent:
      begin
        if FVars.IndexOfName(t.Text) < 0 then
          raise EParseError.Create('unknown ' + t.Text);
        Result := StrToFloat(FVars.Values[t.Text]);
        FTokens.Next;
      end;
    tkLParen:
      begin
        FTokens.Next;
        Result := Expression;
        if FTokens.Current.Kind <> tkRParen then
          raise EParseError.Create('missing )');
        FTokens.Next;
      end;
    tkOp:
      if t.Text = '-' then
      begin
        FTokens.Next;
        Result := -Factor;
      end
      else
        raise EParseError.Create('unexpected ' + t.Text);
  else
    raise EParseError.Create('unexpected ' + KindNames[t.Kind]);
  end;
end;

procedure ShowTokens(const AText: string);
var tz: TTokenizer;
    s: string;
begin
  tz := TTokenizer.Create(AText);
  try
    s := '';
    while tz.Current.Kind <> tkEnd do
    begin
      s := s + KindNames[tz.Current.Kind] + ':' + tz.Current.Text + ' ';
      tz.Next;
    end;
    PrintLn(Trim(s));
  finally
    tz.Free;
  end;
end;

// Splits one CSV line; fields may be quoted, with "" for a quote inside.
procedure SplitCsv(const ALine: string; AFields: TStrings);
var i: Integer;
    field: string;
    quoted: Boolean;
begin
  AFields.Clear;
  field := '';
  quoted := False;
  i := 1;
  while i <= Length(ALine) do
  begin
    if quoted then
    begin
      if ALine[i] = '"' then
      begin
        if (i < Length(ALine)) and (ALine[i + 1] = '"') then
        begin
          field := field + '"';
          Inc(i);
        end
        else
          quoted := False;
      end
      else
        field := field + ALine[i];
    end
    else if ALine[i] = '"' then
      quoted := True
    else if ALine[i] = ',' then
    begin
      AFields.Add(field);
      field := '';
    end
    else
      field := field + ALine[i];
    Inc(i);
  end;
  AFields.Add(field);
end;

function ByCountThenWord(List: TStringList; Index1, Index2: Integer): Integer;
begin
  Result := TCounter(List.Objects[Index2]).Count - TCounter(List.Objects[Index1]).Count;
  if Result = 0 then
    Result := CompareStr(List[Index1], List[Index2]);
end;

var
  vars, fields, freq, settings, extra, parts: TStringList;
  ev: TEvaluator;
  exprs: array[0..6] of string;
  line, w: string;
  i, k, n: Integer;
begin
  ShowTokens('x1 + 2.5*(y - 3)');
  vars := TStringList.Create;
  ev := TEvaluator.Create(vars);
  try
    vars.Values['x'] := '4';
    vars.Values['rate'] := '0.25';
    vars.Add('y=10');
    exprs[0] := '1 + 2 * 3';
    exprs[1] := '(1 + 2) * 3';
    exprs[2] := 'x * rate + y / 4';
    exprs[3] := '-(x - y) * 2';
    exprs[4] := '7 / (x - 4)';
    exprs[5] := 'z + 1';
    exprs[6] := '3 $ 4';
    for i := Low(exprs) to High(exprs) do
      try
        PrintLn(exprs[i] + ' = ' + FloatToStr(ev.Evaluate(exprs[i])));
      except
        on E: EParseError do
          PrintLn(exprs[i] + ' : ' + E.Message);
      end;
  finally
    ev.Free;
    vars.Free;
  end;

  fields := TStringList.Create;
  try
    SplitCsv('42,"Smith, John","He said ""hi""",,end', fields);
    PrintLn(IntToStr(fields.Count) + ' fields');
    for i := 0 to fields.Count - 1 do
      PrintLn(Format('  %d [%s]', [i, fields[i]]));
    SplitCsv('', fields);
    PrintLn(IntToStr(fields.Count) + ' field [' + fields[0] + ']');
    fields.CommaText := 'red,"dark green",blue';
    PrintLn(IntToStr(fields.Count) + ' ' + fields[1] + ' | ' + fields.CommaText);
    fields.Delimiter := ';';
    fields.StrictDelimiter := True;
    fields.DelimitedText := 'a b;c;d e';
    PrintLn(IntToStr(fields.Count) + ' ' + fields[0] + '|' + fields[2] + ' | ' + fields.DelimitedText);
  finally
    fields.Free;
  end;

  freq := TStringList.Create;
  try
    freq.Sorted := True;
    freq.Duplicates := dupIgnore;
    line := 'the quick brown fox jumps over the lazy dog the fox barks and the dog runs';
    n := 0;
    for w in line.Split([' ']) do
    begin
      k := freq.IndexOf(w);
      if k < 0 then
        k := freq.AddObject(w, TCounter.Create);
      Inc(TCounter(freq.Objects[k]).Count);
      Inc(n);
    end;
    PrintLn(IntToStr(n) + ' words, ' + IntToStr(freq.Count) + ' distinct, first ' + freq[0] +
      ', last ' + freq[freq.Count - 1]);
    freq.Sorted := False;
    freq.CustomSort(ByCountThenWord);
    for i := 0 to 3 do
      PrintLn(Format('%-6s %d', [freq[i], TCounter(freq.Objects[i]).Count]));
  finally
    for i := 0 to freq.Count - 1 do
      freq.Objects[i].Free;
    freq.Free;
  end;

  settings := TStringList.Create;
  extra := TStringList.Create;
  parts := TStringList.Create;
  try
    settings.Text := 'name=report' + sLineBreak + 'width=80' + sLineBreak + 'title=A = B';
    extra.Add('height=24');
    extra.Add('width=100');
    settings.AddStrings(extra);
    PrintLn(IntToStr(settings.Count) + ' ' + settings.Values['width'] + ' ' + settings.Values['title'] +
      ' [' + settings.Values['missing'] + ']');
    PrintLn(IntToStr(settings.IndexOfName('width')) + ' ' + IntToStr(settings.IndexOfName('height')) +
      ' ' + settings.Names[2] + ' ' + settings.ValueFromIndex[2]);
    settings.Values['width'] := '120';
    settings.Insert(0, 'version=2');
    settings.Exchange(1, 2);
    settings.Sort;
    for i := 0 to settings.Count - 1 do
      PrintLn('  ' + settings[i]);
    settings.NameValueSeparator := ':';
    settings.Clear;
    settings.Add('host:example.org');
    settings.Add('port:8080');
    PrintLn(settings.Values['host'] + ' ' + IntToStr(StrToInt(settings.Values['port']) + 1) + ' ' +
      settings.Names[1]);
    parts.Delimiter := '/';
    parts.StrictDelimiter := True;
    parts.DelimitedText := 'usr/local//bin';
    PrintLn(IntToStr(parts.Count) + ' [' + parts[2] + '] ' + parts[3]);
  except
    on E: Exception do
      PrintLn(E.ClassName + ': ' + E.Message);
  end;
  parts.Free;
  extra.Free;
  settings.Free;
end.

// expect: id:x1 op:+ num:2.5 op:* (:( id:y op:- num:3 ):)
// expect: 1 + 2 * 3 = 7
// expect: (1 + 2) * 3 = 9
// expect: x * rate + y / 4 = 3.5
// expect: -(x - y) * 2 = 12
// expect: 7 / (x - 4) : division by zero
// expect: z + 1 : unknown z
// expect: 3 $ 4 : unexpected "$" at 3
// expect: 5 fields
// expect:   0 [42]
// expect:   1 [Smith, John]
// expect:   2 [He said "hi"]
// expect:   3 []
// expect:   4 [end]
// expect: 1 field []
// expect: 3 dark green | red,"dark green",blue
// expect: 3 a b|d e | a b;c;d e
// expect: 16 words, 11 distinct, first and, last the
// expect: the    4
// expect: dog    2
// expect: fox    2
// expect: and    1
// expect: 5 80 A = B []
// expect: 1 3 title A = B
// expect:   height=24
// expect:   name=report
// expect:   title=A = B
// expect:   version=2
// expect:   width=100
// expect:   width=120
// expect: example.org 8081 port
// expect: 4 [] bin
