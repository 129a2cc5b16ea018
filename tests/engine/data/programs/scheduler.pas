// A job scheduler: a binary heap in a dynamic array of records with methods, class variables
// and class methods, an interface for the job actions, and control flow through try/finally.
type
  TPriority = (prLow, prNormal, prHigh, prUrgent);

  IAction = interface
    function Run(const AInput: Integer): Integer;
    function Name: string;
  end;

  TDoubler = class(TInterfacedObject, IAction)
    function Run(const AInput: Integer): Integer;
    function Name: string;
  end;

  TFailer = class(TInterfacedObject, IAction)
  private
    FLimit: Integer;
  public
    constructor Create(ALimit: Integer);
    function Run(const AInput: Integer): Integer;
    function Name: string;
  end;

  TJob = record
    Id: Integer;
    Priority: TPriority;
    Input: Integer;
    Action: IAction;
    function Before(const AOther: TJob): Boolean;
    function Describe: string;
  end;

  EJobFailed = class(Exception)
  private
    FJobId: Integer;
  public
    constructor Create(AJobId: Integer; const AMsg: string);
    property JobId: Integer read FJobId;
  end;

  TScheduler = class
  private
    FHeap: array of TJob;
    FCount: Integer;
    class var FNextId: Integer;
    class var FCreated: Integer;
    procedure SiftUp(AIndex: Integer);
    procedure SiftDown(AIndex: Integer);
  public
    constructor Create;
    class function NewId: Integer;
    class property Created: Integer read FCreated;
    procedure Push(APriority: TPriority; AInput: Integer; const AAction: IAction);
    function Pop: TJob;
    function RunAll(ALog: TStringList): Integer;
    property Count: Integer read FCount;
  end;

const
  PriorityNames: array[TPriority] of string = ('low', 'normal', 'high', 'URGENT');

function TDoubler.Run(const AInput: Integer): Integer;
begin
  Result := AInput * 2;
end;

function TDoubler.Name: string;
begin
  Result := 'double';
end;

constructor TFailer.Create(ALimit: Integer);
begin
  inherited Create;
  FLimit := ALimit;
end;

function TFailer.Run(const AInput: Integer): Integer;
begin
  if AInput > FLimit then
    raise EJobFailed.Create(-1, Format('%d is over %d', [AInput, FLimit]));
  Result := FLimit - AInput;
end;

function TFailer.Name: string;
begin
  Result := 'limit' + IntToStr(FLimit);
end;

function TJob.Before(const AOther: TJob): Boolean;
begin
  if Priority <> AOther.Priority then
    Result := Priority > AOther.Priority
  else
    Result := Id < AOther.Id;
end;

function TJob.Describe: string;
begin
  Result := Format('#%d %s %s(%d)', [Id, PriorityNames[Priority], Action.Name, Input]);
end;

constructor EJobFailed.Create(AJobId: Integer; const AMsg: string);
begin
  inherited Create(AMsg);
  FJobId := AJobId;
end;

constructor TScheduler.Create;
begin
  inherited;
  Inc(FCreated);
  SetLength(FHeap, 2);
end;

class function TScheduler.NewId: Integer;
begin
  Inc(FNextId);
  Result := FNextId;
end;

procedure TScheduler.SiftUp(AIndex: Integer);
var parent: Integer;
    tmp: TJob;
begin
  while AIndex > 0 do
  begin
    parent := (AIndex - 1) div 2;
    if not FHeap[AIndex].Before(FHeap[parent]) then
      Break;
    tmp := FHeap[AIndex];
    FHeap[AIndex] := FHeap[parent];
    FHeap[parent] := tmp;
    AIndex := parent;
  end;
end;

procedure TScheduler.SiftDown(AIndex: Integer);
var child, best: Integer;
    tmp: TJob;
begin
  repeat
    best := AIndex;
    for child := 2 * AIndex + 1 to 2 * AIndex + 2 do
      if (child < FCount) and FHeap[child].Before(FHeap[best]) then
        best := child;
    if best = AIndex then
      Exit;
    tmp := FHeap[AIndex];
    FHeap[AIndex] := FHeap[best];
    FHeap[best] := tmp;
    AIndex := best;
  until False;
end;

procedure TScheduler.Push(APriority: TPriority; AInput: Integer; const AAction: IAction);
begin
  if FCount = Length(FHeap) then
    SetLength(FHeap, Length(FHeap) * 2);
  FHeap[FCount].Id := NewId;
  FHeap[FCount].Priority := APriority;
  FHeap[FCount].Input := AInput;
  FHeap[FCount].Action := AAction;
  Inc(FCount);
  SiftUp(FCount - 1);
end;

function TScheduler.Pop: TJob;
begin
  if FCount = 0 then
    raise Exception.Create('no jobs');
  Result := FHeap[0];
  Dec(FCount);
  FHeap[0] := FHeap[FCount];
  FHeap[FCount].Action := nil;
  SiftDown(0);
end;

function TScheduler.RunAll(ALog: TStringList): Integer;
var job: TJob;
    value, failures: Integer;
begin
  Result := 0;
  failures := 0;
  while Count > 0 do
  begin
    job := Pop;
    try
      try
        if job.Input = 0 then
          Continue;
        value := job.Action.Run(job.Input);
        Inc(Result, value);
        ALog.Add(job.Describe + ' = ' + IntToStr(value));
      except
        on E: EJobFailed do
        begin
          Inc(failures);
          ALog.Add(job.Describe + ' failed: ' + E.Message);
          if failures >= 2 then
            raise EJobFailed.Create(job.Id, 'too many failures');
        end;
      end;
    finally
      ALog.Add('  done #' + IntToStr(job.Id));
    end;
  end;
end;

function Attempt(AStep: Integer): string;
begin
  Result := 'start';
  try
    try
      if AStep = 1 then
        Exit;
      if AStep = 2 then
        raise Exception.Create('boom');
      Result := Result + ' body';
    finally
      Result := Result + ' finally';
    end;
    Result := Result + ' after';
  except
    on E: Exception do
      Result := Result + ' caught ' + E.Message;
  end;
end;

var
  s: TScheduler;
  log: TStringList;
  doubler, failer: IAction;
  total, i, n: Integer;
begin
  log := TStringList.Create;
  s := TScheduler.Create;
  try
    doubler := TDoubler.Create;
    failer := TFailer.Create(10);
    s.Push(prNormal, 5, doubler);
    s.Push(prLow, 1, doubler);
    s.Push(prUrgent, 3, failer);
    s.Push(prHigh, 0, doubler);
    s.Push(prNormal, 12, failer);
    s.Push(prHigh, 7, doubler);
    s.Push(prLow, 4, failer);
    PrintLn(IntToStr(s.Count) + ' jobs queued');
    total := s.RunAll(log);
    PrintLn('total ' + IntToStr(total));
    for i := 0 to log.Count - 1 do
      PrintLn(log[i]);

    log.Clear;
    s.Push(prLow, 20, failer);
    s.Push(prLow, 30, failer);
    s.Push(prLow, 2, doubler);
    try
      s.RunAll(log);
    except
      on E: EJobFailed do
        PrintLn(Format('stopped at job %d: %s, %d left', [E.JobId, E.Message, s.Count]));
    end;
    PrintLn(log.CommaText);
  finally
    s.Free;
    log.Free;
  end;
  s := TScheduler.Create;
  s.Free;
  PrintLn('schedulers ' + IntToStr(TScheduler.Created) + ', next id ' + IntToStr(TScheduler.NewId));

  for i := 0 to 3 do
    PrintLn(Attempt(i));
  n := 0;
  for i := 1 to 10 do
  begin
    try
      if i mod 3 = 0 then
        Continue;
      if i = 8 then
        Break;
      Inc(n, i);
    finally
      Inc(n, 100);
    end;
  end;
  PrintLn('n ' + IntToStr(n));
end.

// expect: 7 jobs queued
// expect: total 39
// expect: #3 URGENT limit10(3) = 7
// expect:   done #3
// expect:   done #4
// expect: #6 high double(7) = 14
// expect:   done #6
// expect: #1 normal double(5) = 10
// expect:   done #1
// expect: #5 normal limit10(12) failed: 12 is over 10
// expect:   done #5
// expect: #2 low double(1) = 2
// expect:   done #2
// expect: #7 low limit10(4) = 6
// expect:   done #7
// expect: stopped at job 9: too many failures, 1 left
// expect: "#8 low limit10(20) failed: 20 is over 10","  done #8","#9 low limit10(30) failed: 30 is over 10","  done #9"
// expect: schedulers 2, next id 11
// expect: start body finally after
// expect: start finally
// expect: start finally caught boom
// expect: start body finally after
// expect: n 819
