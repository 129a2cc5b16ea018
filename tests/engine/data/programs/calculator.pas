// A recursive descent calculator: nested routines, forward declarations, exceptions, out parameters, overloads.
type
  EParseError = class(Exception)
    Line: Integer;
    constructor Create(const AMsg: string; ALine: Integer);
  end;
  TTokenKind = (tkNum, tkPlus, tkMinus, tkMul, tkLParen, tkRParen, tkEnd);

constructor EParseError.Create(const AMsg: string; ALine: Integer);
begin
  inherited Create(AMsg);
  Line := ALine;
end;

function Evaluate(const S: string): Integer;
var
  pos: Integer;
  kind: TTokenKind;
  num: Integer;

  procedure Next;
  begin
    while (pos <= Length(S)) and (S[pos] = ' ') do Inc(pos);
    if pos > Length(S) then begin kind := tkEnd; Exit; end;
    case S[pos] of
      '0'..'9':
        begin
          num := 0;
          while (pos <= Length(S)) and (S[pos] >= '0') and (S[pos] <= '9') do
          begin
            num := num * 10 + Ord(S[pos]) - Ord('0');
            Inc(pos);
          end;
          kind := tkNum;
          Exit;
        end;
      '+': kind := tkPlus;
      '-': kind := tkMinus;
      '*': kind := tkMul;
      '(': kind := tkLParen;
      ')': kind := tkRParen;
    else
      raise EParseError.Create('bad char ' + S[pos], pos);
    end;
    Inc(pos);
  end;

  function Expr: Integer; forward;

  function Factor: Integer;
  begin
    case kind of
      tkNum: begin Result := num; Next; end;
      tkMinus: begin Next; Result := -Factor; end;
      tkLParen:
        begin
          Next;
          Result := Expr;
          if kind <> tkRParen then raise EParseError.Create(') expected', pos);
          Next;
        end;
    else
      raise EParseError.Create('factor expected', pos);
    end;
  end;

  function Term: Integer;
  begin
    Result := Factor;
    while kind = tkMul do begin Next; Result := Result * Factor; end;
  end;

  function Expr: Integer;
  begin
    Result := Term;
    while kind in [tkPlus, tkMinus] do
      if kind = tkPlus then begin Next; Result := Result + Term; end
      else begin Next; Result := Result - Term; end;
  end;

begin
  pos := 1;
  Next;
  Result := Expr;
  if kind <> tkEnd then raise EParseError.Create('end expected', pos);
end;

procedure Split(const S: string; out Head, Tail: string; Sep: Char = ',');
var p: Integer;
begin
  p := Pos(Sep, S);
  if p = 0 then begin Head := S; Tail := ''; end
  else begin Head := Copy(S, 1, p - 1); Tail := Copy(S, p + 1, MaxInt); end;
end;

function Join(const A: array of string; const Sep: string = ', '): string; overload;
var i: Integer;
begin
  Result := '';
  for i := Low(A) to High(A) do
  begin
    if i > Low(A) then Result := Result + Sep;
    Result := Result + A[i];
  end;
end;

function Join(A, B: Integer): string; overload;
begin
  Result := IntToStr(A) + '+' + IntToStr(B);
end;

var
  exprs: array[0..4] of string = ('1 + 2 * 3', '(1 + 2) * 3', '-4 * (2 - 5)', '2 * x', '(1 + 2');
  e, h, t, rest: string;
  n: Integer;
begin
  for e in exprs do
    try
      PrintLn(e + ' = ' + IntToStr(Evaluate(e)));
    except
      on X: EParseError do PrintLn(e + ': ' + X.Message + ' at ' + IntToStr(X.Line));
    end;
  rest := 'a,b,c';
  n := 0;
  repeat
    Split(rest, h, t);
    PrintLn(h);
    rest := t;
    Inc(n);
  until rest = '';
  PrintLn(n);
  Split('k=v', h, t, '=');
  PrintLn(Join([h, t]));
  PrintLn(Join(['x', 'y', 'z'], '-'));
  PrintLn(Join(3, 4));
  try
    try
      raise Exception.Create('inner');
    finally
      PrintLn('finally runs');
    end;
  except
    on E: Exception do PrintLn('caught ' + E.Message + ' ' + E.ClassName);
  end;
  h := 'abc';
  h[2] := 'X';
  PrintLn(h + IntToStr(Ord(h[1])) + UpperCase('q') + Chr(66));
end.
// expect: 1 + 2 * 3 = 7
// expect: (1 + 2) * 3 = 9
// expect: -4 * (2 - 5) = 12
// expect: 2 * x: bad char x at 5
// expect: (1 + 2: ) expected at 7
// expect: a
// expect: b
// expect: c
// expect: 3
// expect: k, v
// expect: x-y-z
// expect: 3+4
// expect: finally runs
// expect: caught inner Exception
// expect: aXc97QB
