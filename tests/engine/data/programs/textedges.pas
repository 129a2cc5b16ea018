// String edge cases users run into: empty strings, copies and searches past either end,
// Delete and Insert at the borders, quotes, character codes, padding, case and comparisons.
function Show(const S: string): string;
begin
  Result := '[' + S + ']' + IntToStr(Length(S));
end;

function Reverse(const S: string): string;
var
  i: Integer;
begin
  Result := '';
  for i := Length(S) downto 1 do
    Result := Result + S[i];
end;

function CountOf(const Sub, S: string): Integer;
var
  p: Integer;
begin
  Result := 0;
  if Sub = '' then
    Exit;
  p := Pos(Sub, S);
  while p > 0 do begin
    Inc(Result);
    p := PosEx(Sub, S, p + Length(Sub));
  end;
end;

function Sign(N: Integer): Integer;
begin
  if N < 0 then Result := -1 else if N > 0 then Result := 1 else Result := 0;
end;

var
  s, t, e: string;
  c: Char;
  i: Integer;
begin
  e := '';
  PrintLn(Show(e) + ' ' + Show(e + e) + ' ' + BoolToStr(e = '', True));
  PrintLn(Show(Copy('hello', 1, 0)) + Show(Copy('hello', 4, 100)) + Show(Copy('hello', 6, 1)) +
    Show(Copy('hello', 9, 2)) + Show(Copy('hello', 0, 2)) + Show(Copy('hello', -3, 5)) + Show(Copy('', 1, 1)));
  PrintLn(Format('%d %d %d %d %d', [Pos('l', 'hello'), Pos('z', 'hello'), Pos('', 'hello'), Pos('lo', 'hello'),
    Pos('hello!', 'hello')]));

  s := 'abcdef';
  Delete(s, 1, 1); PrintLn(Show(s));
  Delete(s, 5, 10); PrintLn(Show(s));
  Delete(s, 10, 1); PrintLn(Show(s));
  Delete(s, 2, 0); PrintLn(Show(s));
  Delete(s, 1, 100); PrintLn(Show(s));
  s := 'mid';
  Insert('<', s, 1); Insert('>', s, 100); Insert('.', s, 3); PrintLn(Show(s));
  t := '';
  Insert('x', t, 5); PrintLn(Show(t));

  s := 'it''s';
  PrintLn(Show(s) + ' ' + QuotedStr(s) + ' ' + QuotedStr(''));
  s := 'a'#33'b'#65#$42;
  PrintLn(Show(s) + ' ' + IntToStr(Ord(s[2])));
  s := StringOfChar('-', 3) + StringOfChar('x', 0);
  PrintLn(Show(s));

  s := 'x';
  SetLength(s, 3); s[2] := 'y'; s[3] := 'z';
  PrintLn(Show(s));
  SetLength(s, 1); PrintLn(Show(s));
  SetLength(s, 0); PrintLn(Show(s) + BoolToStr(s = '', True));

  PrintLn(Show(Trim('  a b  ')) + Show(Trim('     ')) + Show(TrimLeft('  a ')) + Show(TrimRight(' a  ')));
  PrintLn(UpperCase('abc xyz 123') + ' ' + LowerCase('ABC Mixed'));
  PrintLn(Format('%d %d %d %d', [Sign(CompareStr('abc', 'abd')), Sign(CompareStr('b', 'a')),
    Sign(CompareText('ABC', 'abc')), Sign(CompareStr('', 'a'))]));
  PrintLn(BoolToStr('abc' < 'abd', True) + ' ' + BoolToStr('Z' < 'a', True) + ' ' +
    BoolToStr('' < 'a', True) + ' ' + BoolToStr('ab' < 'abc', True) + ' ' + BoolToStr(SameText('Hi', 'hI'), True));

  PrintLn(StringReplace('a.b.c', '.', '::', [rfReplaceAll]) + ' ' + StringReplace('a.b.c', '.', '', []) + ' ' +
    StringReplace('aaa', 'a', 'aa', [rfReplaceAll]) + ' ' + StringReplace('Hello', 'L', '_', [rfReplaceAll, rfIgnoreCase]));
  PrintLn(IntToStr(CountOf('ab', 'abcabcab')) + ' ' + IntToStr(CountOf('aa', 'aaaa')) + ' ' + IntToStr(CountOf('', 'x')));
  PrintLn(Reverse('stressed') + ' ' + Reverse('') + Reverse('a'));

  PrintLn(Format('[%5s][%-5s][%.2s][%s]', ['ab', 'ab', 'abcdef', '']));
  PrintLn(IntToStr(Low(Int64)) + ' ' + IntToStr(-0) + ' ' + IntToHex(255, 4) + ' ' + IntToHex(0, 1));
  PrintLn(Format('%d|%s|%s', [StrToIntDef('', 7), IntToStr(StrToInt('-12')), FloatToStr(StrToFloat('1.5'))]));
  try
    StrToInt('12a');
  except
    on E: EConvertError do PrintLn(E.ClassName);
  end;

  t := '';
  for c := 'a' to 'e' do
    t := t + c + UpCase(c);
  PrintLn(t);
  t := '';
  for i := 1 to Length('a,b,,c') do
    if 'a,b,,c'[i] = ',' then
      t := t + '|'
    else
      t := t + 'a,b,,c'[i];
  PrintLn(t + ' ' + IntToStr(Ord(Chr(97))) + ' ' + Chr(65) + Chr(48));
end.

// expect: []0 []0 True
// expect: []0[lo]2[]0[]0[he]2[hello]5[]0
// expect: 3 0 0 4 0
// expect: [bcdef]5
// expect: [bcde]4
// expect: [bcde]4
// expect: [bcde]4
// expect: []0
// expect: [<m.id>]6
// expect: [x]1
// expect: [it's]4 'it''s' ''
// expect: [a!bAB]5 33
// expect: [---]3
// expect: [xyz]3
// expect: [x]1
// expect: []0True
// expect: [a b]3[]0[a ]2[ a]2
// expect: ABC XYZ 123 abc mixed
// expect: -1 1 0 -1
// expect: True True True True True
// expect: a::b::c ab.c aaaaaa He__o
// expect: 3 2 0
// expect: desserts a
// expect: [   ab][ab   ][ab][]
// expect: -9223372036854775808 0 00FF 0
// expect: 7|-12|1.5
// expect: EConvertError
// expect: aAbBcCdDeE
// expect: a|b||c 97 A0
