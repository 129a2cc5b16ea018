var x: Integer := 'a';
procedure P(var a: Integer); begin a := a div 0; end;
P(3);
type T = class procedure M; virtual; abstract; end;
T.Create.M;
raise;
Exit(1);
break;
