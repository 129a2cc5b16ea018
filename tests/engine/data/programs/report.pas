// A plain-text sales report: fixed-width columns, number formatting, Val/Str conversions,
// padding and cutting of names, and a small parser for "key: value" lines.
type
  TSale = record
    Region: string;
    Product: string;
    Units: Integer;
    Price: Double;
  end;

  TColumn = record
    Title: string;
    Width: Integer;
    RightAligned: Boolean;
  end;

const
  Columns: array[0..3] of TColumn = (
    (Title: 'Region'; Width: 8; RightAligned: False),
    (Title: 'Product'; Width: 12; RightAligned: False),
    (Title: 'Units'; Width: 6; RightAligned: True),
    (Title: 'Amount'; Width: 10; RightAligned: True));

function Cell(const S: string; const C: TColumn): string;
begin
  if Length(S) > C.Width then
    Result := Copy(S, 1, C.Width - 1) + '~'
  else if C.RightAligned then
    Result := StringOfChar(' ', C.Width - Length(S)) + S
  else
    Result := S + StringOfChar(' ', C.Width - Length(S));
end;

function Row(const AValues: array of string): string;
var i: Integer;
begin
  Result := '';
  for i := 0 to High(AValues) do
  begin
    if i > 0 then
      Result := Result + ' | ';
    Result := Result + Cell(AValues[i], Columns[i]);
  end;
end;

function Thousands(AValue: Int64): string;
var s: string;
    i, n: Integer;
begin
  s := IntToStr(Abs(AValue));
  Result := '';
  n := 0;
  for i := Length(s) downto 1 do
  begin
    if (n > 0) and (n mod 3 = 0) then
      Result := ',' + Result;
    Result := s[i] + Result;
    Inc(n);
  end;
  if AValue < 0 then
    Result := '-' + Result;
end;

function ParseSale(const ALine: string; out ASale: TSale): Boolean;
var parts: TStringList;
    code: Integer;
begin
  Result := False;
  parts := TStringList.Create;
  try
    parts.Delimiter := ';';
    parts.StrictDelimiter := True;
    parts.DelimitedText := ALine;
    if parts.Count <> 4 then
      Exit;
    ASale.Region := Trim(parts[0]);
    ASale.Product := Trim(parts[1]);
    Val(Trim(parts[2]), ASale.Units, code);
    if code <> 0 then
      Exit;
    Val(Trim(parts[3]), ASale.Price, code);
    Result := code = 0;
  finally
    parts.Free;
  end;
end;

var
  lines: array[0..6] of string;
  sales: array of TSale;
  sale: TSale;
  i, n, code, total: Integer;
  amount, sum: Double;
  s, rule: string;
  v: Integer;
  f: Double;
begin
  lines[0] := 'North; Widget; 120; 2.50';
  lines[1] := 'South;Gadget;7;19.99';
  lines[2] := 'North; Extra-long product name; 3; 1500';
  lines[3] := 'East; Widget; twelve; 2.5';
  lines[4] := 'West; Gizmo; 1000; 0.125';
  lines[5] := 'broken line';
  lines[6] := 'South; Widget; -5; 2.50';
  n := 0;
  for i := Low(lines) to High(lines) do
    if ParseSale(lines[i], sale) then
    begin
      SetLength(sales, n + 1);
      sales[n] := sale;
      Inc(n);
    end
    else
      PrintLn('skipped line ' + IntToStr(i + 1) + ': "' + lines[i] + '"');

  PrintLn(Row([Columns[0].Title, Columns[1].Title, Columns[2].Title, Columns[3].Title]));
  rule := '';
  for i := 0 to High(Columns) do
  begin
    if i > 0 then rule := rule + '-+-';
    rule := rule + StringOfChar('-', Columns[i].Width);
  end;
  PrintLn(rule);
  sum := 0;
  total := 0;
  for sale in sales do
  begin
    amount := sale.Units * sale.Price;
    sum := sum + amount;
    Inc(total, sale.Units);
    PrintLn(Row([sale.Region, sale.Product, IntToStr(sale.Units), FormatFloat('0.00', amount)]));
  end;
  PrintLn(rule);
  PrintLn(Row(['Total', IntToStr(Length(sales)) + ' sales', IntToStr(total), FormatFloat('#,##0.00', sum)]));
  PrintLn('');

  PrintLn(Thousands(0) + ' ' + Thousands(999) + ' ' + Thousands(1000) + ' ' + Thousands(-1234567) + ' ' +
    Thousands(9876543210));
  PrintLn(Format('[%5d] [%-5d] [%.3d] [%x] [%8.3f] [%-8.2f] [%s]', [42, 42, 7, 255, 3.14159, -2.5, 'ok']));
  PrintLn(Format('[%10s] [%-10s] [%.2s] [%3s]', ['right', 'left', 'cut', 'longer']));
  PrintLn(FormatFloat('0.###', 2.5) + ' ' + FormatFloat('000.00', 3.14159) + ' ' + FormatFloat('#,##0', 1234567.8) +
    ' ' + FormatFloat('0.00', -0.006) + ' ' + FormatFloat('0.0', 0.05));
  Str(42:6, s);
  PrintLn('[' + s + ']');
  Str(3.14159:8:3, s);
  PrintLn('[' + s + ']');
  Str(-7, s);
  PrintLn('[' + s + ']');
  Val('123', v, code);
  PrintLn(IntToStr(v) + ' ' + IntToStr(code));
  Val('12x3', v, code);
  PrintLn(IntToStr(code));
  Val('', v, code);
  PrintLn(IntToStr(code));
  Val('2.5e3', f, code);
  PrintLn(FloatToStr(f) + ' ' + IntToStr(code));
  Val('$FF', v, code);
  PrintLn(IntToStr(v) + ' ' + IntToStr(code));
  PrintLn(UpperCase('mixed Case 123') + ' ' + LowerCase('MiXeD') + ' ' + QuotedStr('it''s') + ' ' +
    IntToStr(Pos('ss', 'Mississippi')) + ' ' + IntToStr(PosEx('ss', 'Mississippi', 4)) + ' ' +
    IntToStr(LastDelimiter('.', 'archive.tar.gz')));
  PrintLn(LeftStr('abcdef', 2) + ' ' + RightStr('abcdef', 2) + ' ' + MidStr('abcdef', 3, 2) + ' ' +
    DupeString('ab', 3) + ' ' + ReverseString('stressed') + ' ' + IntToStr(CompareText('abc', 'ABD')) + ' ' +
    BoolToStr(SameText('Hello', 'hELLO'), True) + ' ' + BoolToStr(StartsText('ab', 'ABC'), True) + ' ' +
    BoolToStr(EndsStr('.pas', 'unit.pas'), True));
  for i := 0 to High(sales) do
    PrintLn(IfThen(sales[i].Units < 0, 'return', 'sale') + ' ' + IntToStr(IfThen(sales[i].Price > 10, 1)) + ' ' +
      FloatToStr(IfThen(ContainsText(sales[i].Product, 'WIDGET'), sales[i].Price, -1.0)) + ' ' +
      ReplaceStr(sales[i].Region, 'th', 'TH') + ' ' + BoolToStr(ContainsStr(sales[i].Product, 'dg'), True) + ' ' +
      BoolToStr(StartsStr('Gi', sales[i].Product), True) + ' ' + BoolToStr(EndsText('GET', sales[i].Product), True));
end.

// expect: skipped line 4: "East; Widget; twelve; 2.5"
// expect: skipped line 6: "broken line"
// expect: Region   | Product      |  Units |     Amount
// expect: ---------+--------------+--------+-----------
// expect: North    | Widget       |    120 |     300.00
// expect: South    | Gadget       |      7 |     139.93
// expect: North    | Extra-long ~ |      3 |    4500.00
// expect: West     | Gizmo        |   1000 |     125.00
// expect: South    | Widget       |     -5 |     -12.50
// expect: ---------+--------------+--------+-----------
// expect: Total    | 5 sales      |   1125 |   5,052.43
// expect:
// expect: 0 999 1,000 -1,234,567 9,876,543,210
// expect: [   42] [42   ] [007] [FF] [   3.142] [-2.50   ] [ok]
// expect: [     right] [left      ] [cu] [longer]
// expect: 2.5 003.14 1,234,568 -0.01 0.1
// expect: [    42]
// expect: [   3.142]
// expect: [-7]
// expect: 123 0
// expect: 3
// expect: 1
// expect: 2500 0
// expect: 255 0
// expect: MIXED CASE 123 mixed 'it''s' 3 6 12
// expect: ab ef cd ababab desserts -1 True True True
// expect: sale 0 2.5 NorTH True False True
// expect: sale 1 -1 SouTH True False True
// expect: sale 1 -1 NorTH False False False
// expect: sale 0 -1 West False True False
// expect: return 0 2.5 SouTH True False True
