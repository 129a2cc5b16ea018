// A settings file reader: sections and typed values kept in a variant record, strings changed
// in place by index, quoted values with doubled quotes, numbers checked with Val, and the
// edge cases such files bring (blank lines, comments, missing '=', repeated keys, tabs).
type
  TValueKind = (vkNone, vkInt, vkFloat, vkBool, vkText);

  TSetting = record
    Section, Key: string;
    Line: Integer;
    Text: string;
    case Kind: TValueKind of
      vkInt: (IntValue: Int64);
      vkFloat: (FloatValue: Double);
      vkBool: (BoolValue: Boolean);
  end;

  ESettingsError = class(Exception)
  private
    FLine: Integer;
  public
    constructor CreateAt(ALine: Integer; const AMsg: string);
    property Line: Integer read FLine;
  end;

  TSettings = class
  private
    FItems: array of TSetting;
    FWarnings: TStringList;
    procedure Add(const ASetting: TSetting);
    function IndexOf(const ASection, AKey: string): Integer;
  public
    constructor Create;
    destructor Destroy; override;
    procedure Load(const AText: string);
    function GetInt(const ASection, AKey: string; ADefault: Int64 = 0): Int64;
    function GetText(const ASection, AKey: string; const ADefault: string = ''): string;
    function Describe(const AItem: TSetting): string;
    property Warnings: TStringList read FWarnings;
  end;

constructor ESettingsError.CreateAt(ALine: Integer; const AMsg: string);
begin
  inherited CreateFmt('line %d: %s', [ALine, AMsg]);
  FLine := ALine;
end;

function Unquote(const S: string): string;
var
  i: Integer;
begin
  if (Length(S) < 2) or (S[1] <> '"') or (S[Length(S)] <> '"') then
    Exit(S);
  Result := '';
  i := 2;
  while i < Length(S) do
  begin
    if (S[i] = '"') and (i + 1 < Length(S)) and (S[i + 1] = '"') then
      Inc(i);
    Result := Result + S[i];
    Inc(i);
  end;
end;

function Capitalize(const S: string): string;
var
  i: Integer;
  start: Boolean;
begin
  Result := LowerCase(S);
  start := True;
  for i := 1 to Length(Result) do
  begin
    if start and (Result[i] in ['a'..'z']) then
      Result[i] := UpCase(Result[i]);
    start := not (Result[i] in ['a'..'z', 'A'..'Z', '0'..'9']);
  end;
end;

function Classify(const AText: string; var ASetting: TSetting): Boolean;
var
  i: Int64;
  f: Double;
  code: Integer;
begin
  Result := True;
  Val(AText, i, code);
  if (code = 0) and (AText <> '') then
  begin
    ASetting.Kind := vkInt;
    ASetting.IntValue := i;
    Exit;
  end;
  Val(AText, f, code);
  if (code = 0) and (AText <> '') then
  begin
    ASetting.Kind := vkFloat;
    ASetting.FloatValue := f;
    Exit;
  end;
  if SameText(AText, 'yes') or SameText(AText, 'true') or SameText(AText, 'no') or SameText(AText, 'false') then
  begin
    ASetting.Kind := vkBool;
    ASetting.BoolValue := SameText(AText, 'yes') or SameText(AText, 'true');
    Exit;
  end;
  ASetting.Kind := vkText;
  Result := AText <> '';
end;

constructor TSettings.Create;
begin
  inherited Create;
  FWarnings := TStringList.Create;
end;

destructor TSettings.Destroy;
begin
  FWarnings.Free;
  inherited Destroy;
end;

function TSettings.IndexOf(const ASection, AKey: string): Integer;
var
  i: Integer;
begin
  for i := 0 to High(FItems) do
    if SameText(FItems[i].Section, ASection) and SameText(FItems[i].Key, AKey) then
      Exit(i);
  Result := -1;
end;

procedure TSettings.Add(const ASetting: TSetting);
var
  i: Integer;
begin
  i := IndexOf(ASetting.Section, ASetting.Key);
  if i >= 0 then
  begin
    FWarnings.Add(Format('line %d: %s.%s repeats line %d', [ASetting.Line, ASetting.Section, ASetting.Key,
      FItems[i].Line]));
    FItems[i] := ASetting;
    Exit;
  end;
  SetLength(FItems, Length(FItems) + 1);
  FItems[High(FItems)] := ASetting;
end;

procedure TSettings.Load(const AText: string);
var
  lines: TStringList;
  i, p: Integer;
  s, section: string;
  item: TSetting;
begin
  lines := TStringList.Create;
  try
    lines.Text := StringReplace(AText, #9, ' ', [rfReplaceAll]);
    section := '';
    for i := 0 to lines.Count - 1 do
    begin
      s := Trim(lines[i]);
      if (s = '') or (s[1] in [';', '#']) then
        Continue;
      if s[1] = '[' then
      begin
        if s[Length(s)] <> ']' then
          raise ESettingsError.CreateAt(i + 1, 'unclosed section ' + s);
        section := Capitalize(Trim(Copy(s, 2, Length(s) - 2)));
        Continue;
      end;
      p := Pos('=', s);
      if p = 0 then
      begin
        FWarnings.Add(Format('line %d: no "=" in %s', [i + 1, QuotedStr(s)]));
        Continue;
      end;
      item.Section := section;
      item.Key := Trim(Copy(s, 1, p - 1));
      item.Line := i + 1;
      item.Text := Unquote(Trim(Copy(s, p + 1, MaxInt)));
      if not Classify(item.Text, item) then
        FWarnings.Add(Format('line %d: %s has no value', [i + 1, item.Key]));
      Add(item);
    end;
  finally
    lines.Free;
  end;
end;

function TSettings.GetInt(const ASection, AKey: string; ADefault: Int64): Int64;
var
  i: Integer;
begin
  i := IndexOf(ASection, AKey);
  if (i >= 0) and (FItems[i].Kind = vkInt) then
    Result := FItems[i].IntValue
  else
    Result := ADefault;
end;

function TSettings.GetText(const ASection, AKey, ADefault: string): string;
var
  i: Integer;
begin
  i := IndexOf(ASection, AKey);
  if i >= 0 then
    Result := FItems[i].Text
  else
    Result := ADefault;
end;

function TSettings.Describe(const AItem: TSetting): string;
begin
  Result := Format('%-8s %-10s', [AItem.Section, AItem.Key]);
  case AItem.Kind of
    vkInt: Result := Result + 'int   ' + IntToStr(AItem.IntValue);
    vkFloat: Result := Result + 'float ' + FormatFloat('0.###', AItem.FloatValue);
    vkBool: Result := Result + 'bool  ' + BoolToStr(AItem.BoolValue, True);
    vkText: Result := Result + 'text  [' + AItem.Text + '] ' + IntToStr(Length(AItem.Text));
  else
    Result := Result + 'none';
  end;
end;

const
  Source =
    '; settings'#10 +
    '[main window]'#10 +
    'width = 800'#10 +
    'height=600'#10 +
    #9'title = "The ""best"" tool"'#10 +
    'scale = 1.25'#10 +
    'maximized = Yes'#10 +
    #10 +
    '[ network ]'#10 +
    'host = example.org'#10 +
    'port = +8080'#10 +
    'retries = -3'#10 +
    'timeout = 2.5e1'#10 +
    'proxy ='#10 +
    'this line has no equals sign'#10 +
    'hex = $1F'#10 +
    'quoted = ""'#10 +
    'odd = "unclosed'#10 +
    'PORT = 9090'#10 +
    '# done';

var
  settings: TSettings;
  i: Integer;
  s: string;
begin
  settings := TSettings.Create;
  try
    settings.Load(Source);
    for i := 0 to High(settings.FItems) do
      PrintLn(settings.Describe(settings.FItems[i]));
    for s in settings.Warnings do
      PrintLn('warning ' + s);
    PrintLn(IntToStr(settings.GetInt('network', 'port')) + ' ' + IntToStr(settings.GetInt('Network', 'host', -1)) + ' ' +
      IntToStr(settings.GetInt('nowhere', 'x', 42)) + ' ' + settings.GetText('main window', 'TITLE') + ' ' +
      settings.GetText('main window', 'none', '<default>'));
    s := 'abc';
    s[2] := 'X';
    SetLength(s, 5); // the two new characters are not defined: not read
    PrintLn(IntToStr(Length(s)) + ' ' + Copy(s, 1, 2));
    SetLength(s, 1);
    PrintLn(s + ' ' + Capitalize('hello WORLD, it''s 3d-printing') + ' ' + Unquote('"a""b"') + ' ' + Unquote('"') +
      ' ' + Unquote('""') + '|');
    try
      settings.Load('[broken' + #10 + 'x = 1');
    except
      on E: ESettingsError do PrintLn(E.ClassName + ' at ' + IntToStr(E.Line) + ': ' + E.Message);
    end;
  finally
    settings.Free;
  end;
end.

// expect: Main Window width     int   800
// expect: Main Window height    int   600
// expect: Main Window title     text  [The "best" tool] 15
// expect: Main Window scale     float 1.25
// expect: Main Window maximized bool  True
// expect: Network  host      text  [example.org] 11
// expect: Network  PORT      int   9090
// expect: Network  retries   int   -3
// expect: Network  timeout   float 25
// expect: Network  proxy     text  [] 0
// expect: Network  hex       int   31
// expect: Network  quoted    text  [] 0
// expect: Network  odd       text  ["unclosed] 9
// expect: warning line 14: proxy has no value
// expect: warning line 15: no "=" in 'this line has no equals sign'
// expect: warning line 17: quoted has no value
// expect: warning line 19: Network.PORT repeats line 11
// expect: 9090 -1 42 The "best" tool <default>
// expect: 5 aX
// expect: a Hello World, It'S 3d-Printing a"b " |
// expect: ESettingsError at 1: line 1: unclosed section [broken
