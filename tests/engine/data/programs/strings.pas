// String methods: 0-based indices as Delphi's and Free Pascal's helpers count.
var s, x: string;
begin
  s := 'Hello, World';
  PrintLn(s.StartsWith('Hell')); PrintLn(s.StartsWith('')); PrintLn(s.EndsWith('xx')); PrintLn(s.EndsWith('ld'));
  PrintLn(s.Substring(7)); PrintLn(s.Substring(0, 5)); PrintLn(s.Substring(20) + '|'); PrintLn(s.Substring(3, 100));
  PrintLn(s.LastIndexOf('o')); PrintLn(s.LastIndexOf('q')); PrintLn('abcabc'.LastIndexOf('bc'));
  PrintLn(s.IsEmpty); PrintLn(''.IsEmpty);
  PrintLn('|' + s.PadLeft(15) + '|'); PrintLn(s.PadRight(15) + '|'); PrintLn(s.PadLeft(3) + '|'); x := '7'; PrintLn(x.PadLeft(3, '0'));
  PrintLn(Length('a,b;;c'.Split([',', ';'])));
  for x in 'a,b;;c,'.Split([',', ';']) do Print('[' + x + ']'); PrintLn('');
  for x in 'one, two, three'.Split([', ']) do Print('<' + x + '>'); PrintLn('');
  PrintLn(s.ToLower.Replace('l', 'L').Substring(1).ToUpper);
end.
// expect: True
// expect: True
// expect: False
// expect: True
// expect: World
// expect: Hello
// expect: |
// expect: lo, World
// expect: 8
// expect: -1
// expect: 4
// expect: False
// expect: True
// expect: |   Hello, World|
// expect: Hello, World   |
// expect: Hello, World|
// expect: 007
// expect: 4
// expect: [a][b][][c][]
// expect: <one><two><three>
// expect: ELLO, WORLD
