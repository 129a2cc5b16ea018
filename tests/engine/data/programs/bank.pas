// A small bank: an exception hierarchy declared the short way, accounts in a class hierarchy,
// transfers that fail part way and the cleanup that follows.
type
  EBankError = class(Exception);
  EInsufficientFunds = class(EBankError)
  private
    FShort: Int64;
  public
    constructor Create(const AName: string; AShort: Int64);
    property Short: Int64 read FShort;
  end;
  EAccountFrozen = class(EBankError);

  TAccount = class
  private
    FName: string;
    FBalance: Int64;
    FFrozen: Boolean;
  protected
    function Limit: Int64; virtual;
  public
    constructor Create(const AName: string; AOpening: Int64);
    procedure Deposit(AAmount: Int64);
    procedure Withdraw(AAmount: Int64);
    function Describe: string; virtual;
    property Name: string read FName;
    property Balance: Int64 read FBalance;
    property Frozen: Boolean read FFrozen write FFrozen;
  end;

  TCreditAccount = class(TAccount)
  private
    FCredit: Int64;
  protected
    function Limit: Int64; override;
  public
    constructor Create(const AName: string; AOpening, ACredit: Int64);
    function Describe: string; override;
  end;

constructor EInsufficientFunds.Create(const AName: string; AShort: Int64);
begin
  inherited CreateFmt('%s is short by %d', [AName, AShort]);
  FShort := AShort;
end;

constructor TAccount.Create(const AName: string; AOpening: Int64);
begin
  inherited Create;
  FName := AName;
  FBalance := AOpening;
end;

function TAccount.Limit: Int64;
begin
  Result := 0;
end;

procedure TAccount.Deposit(AAmount: Int64);
begin
  if FFrozen then
    raise EAccountFrozen.Create(FName + ' is frozen');
  if AAmount <= 0 then
    raise EBankError.CreateFmt('Invalid amount %d', [AAmount]);
  FBalance := FBalance + AAmount;
end;

procedure TAccount.Withdraw(AAmount: Int64);
begin
  if FFrozen then
    raise EAccountFrozen.Create(FName + ' is frozen');
  if FBalance - AAmount < -Limit then
    raise EInsufficientFunds.Create(FName, AAmount - FBalance - Limit);
  FBalance := FBalance - AAmount;
end;

function TAccount.Describe: string;
begin
  Result := Format('%s: %d', [FName, FBalance]);
end;

constructor TCreditAccount.Create(const AName: string; AOpening, ACredit: Int64);
begin
  inherited Create(AName, AOpening);
  FCredit := ACredit;
end;

function TCreditAccount.Limit: Int64;
begin
  Result := FCredit;
end;

function TCreditAccount.Describe: string;
begin
  Result := inherited Describe + Format(' (credit %d)', [FCredit]);
end;

procedure Transfer(AFrom, ATo: TAccount; AAmount: Int64);
begin
  AFrom.Withdraw(AAmount);
  try
    ATo.Deposit(AAmount);
  except
    AFrom.Deposit(AAmount); // give it back, then let the caller know
    raise;
  end;
end;

procedure TryTransfer(AFrom, ATo: TAccount; AAmount: Int64);
begin
  try
    Transfer(AFrom, ATo, AAmount);
    PrintLn(Format('moved %d from %s to %s', [AAmount, AFrom.Name, ATo.Name]));
  except
    on E: EInsufficientFunds do
      PrintLn('refused: ' + E.Message + ' (' + IntToStr(E.Short) + ')');
    on E: EBankError do
      PrintLn(E.ClassName + ': ' + E.Message);
  end;
end;

var
  alice, bob: TAccount;
  accounts: array of TAccount;
  a: TAccount;
  total: Int64;
begin
  alice := TAccount.Create('Alice', 100);
  bob := TCreditAccount.Create('Bob', 20, 50);
  try
    TryTransfer(alice, bob, 30);
    TryTransfer(bob, alice, 90);
    TryTransfer(bob, alice, 10);
    TryTransfer(alice, bob, 500);
    bob.Frozen := True;
    TryTransfer(alice, bob, 5);
    bob.Frozen := False;
    TryTransfer(alice, bob, -5);
    accounts := [alice, bob];
    total := 0;
    for a in accounts do
    begin
      PrintLn(a.Describe);
      total := total + a.Balance;
    end;
    PrintLn('total ' + IntToStr(total));
    PrintLn(BoolToStr(bob is TCreditAccount, True) + ' ' + BoolToStr(alice is TCreditAccount, True));
  finally
    alice.Free;
    bob.Free;
  end;
end.

// expect: moved 30 from Alice to Bob
// expect: moved 90 from Bob to Alice
// expect: moved 10 from Bob to Alice
// expect: refused: Alice is short by 330 (330)
// expect: EAccountFrozen: Bob is frozen
// expect: EBankError: Invalid amount -5
// expect: Alice: 175
// expect: Bob: -50 (credit 50)
// expect: total 125
// expect: True False
