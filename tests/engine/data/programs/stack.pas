// An interface hierarchy with a property, reference counting, Supports, is and as, with over an interface.
type
  IStack = interface
    ['{9A1D2C3B-0000-4000-8000-000000000001}']
    function Pop: Integer;
    procedure Push(V: Integer);
    function GetCount: Integer;
    property Count: Integer read GetCount;
  end;
  IPeekStack = interface(IStack)
    ['{9A1D2C3B-0000-4000-8000-000000000002}']
    function Peek: Integer;
  end;
  TArrayStack = class(TInterfacedObject, IPeekStack)
  private
    FItems: array of Integer;
  public
    destructor Destroy; override;
    function Pop: Integer;
    procedure Push(V: Integer);
    function GetCount: Integer;
    function Peek: Integer;
  end;
  TLogger = class
    FLines: Integer;
    procedure Log(const S: string);
  end;

destructor TArrayStack.Destroy; begin PrintLn('stack freed with ' + IntToStr(Length(FItems))); inherited; end;
function TArrayStack.Pop: Integer;
begin
  Result := FItems[High(FItems)];
  SetLength(FItems, Length(FItems) - 1);
end;
procedure TArrayStack.Push(V: Integer);
begin
  SetLength(FItems, Length(FItems) + 1);
  FItems[High(FItems)] := V;
end;
function TArrayStack.GetCount: Integer; begin Result := Length(FItems); end;
function TArrayStack.Peek: Integer; begin Result := FItems[High(FItems)]; end;
procedure TLogger.Log(const S: string); begin Inc(FLines); PrintLn(IntToStr(FLines) + ': ' + S); end;

procedure Fill(const S: IStack; N: Integer);
var i: Integer;
begin
  for i := 1 to N do S.Push(i * i);
end;

procedure Work;
var
  st: IPeekStack;
  base: IStack;
  log: TLogger;
begin
  log := TLogger.Create;
  try
    st := TArrayStack.Create;
    Fill(st, 4);
    with st do
    begin
      log.Log('count ' + IntToStr(Count));
      log.Log('peek ' + IntToStr(Peek));
    end;
    base := st;
    log.Log('pop ' + IntToStr(base.Pop));
    log.Log(BoolToStr(Supports(base, IPeekStack), True));
    log.Log(BoolToStr(base is TArrayStack, True));
    log.Log('peek ' + IntToStr((base as IPeekStack).Peek));
    st := nil;
    log.Log('still ' + IntToStr(base.Count));
  finally
    log.Free;
  end;
end;

begin
  Work;
  PrintLn('done');
end.
// expect: 1: count 4
// expect: 2: peek 16
// expect: 3: pop 16
// expect: 4: True
// expect: 5: True
// expect: 6: peek 9
// expect: 7: still 3
// expect: stack freed with 3
// expect: done
