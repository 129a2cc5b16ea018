/*
 * Checks the engine's interface support by running Pascal scripts and comparing what they print or
 * report. One table, InterfaceCases, is shared by two tests: one passes it to ExpectOutputs and
 * the other to ExpectFpcOutputs, so each case in it is held to both checks. Cases kept out of that
 * table are checked against the engine only. CompareObjectsNotReferences covers identity and
 * counting, Errors covers compile errors with their position, and RunErrors covers run-time
 * failures, where it looks only for a message inside RunScript's result.
 */
#include "PasTest_support.h"

#include <gtest/gtest.h>

namespace {

// Interfaces as Free Pascal's Delphi mode has them (COM interfaces with GUIDs): both must print
// exactly the expected text.
const TOutputCase InterfaceCases[] = {
    {"calls, properties and parameters through an interface",
     "type\n"
     "  IGreeter = interface ['{6F4C1E10-0000-4000-8000-000000000001}']\n"
     "    function Greet(const Name: String): String;\n"
     "    function GetPrefix: String;\n"
     "    procedure SetPrefix(const P: String);\n"
     "    property Prefix: String read GetPrefix write SetPrefix;\n"
     "  end;\n"
     "  TGreeter = class(TInterfacedObject, IGreeter)\n"
     "    FPrefix: String;\n"
     "    function Greet(const Name: String): String;\n"
     "    function GetPrefix: String;\n"
     "    procedure SetPrefix(const P: String);\n"
     "  end;\n"
     "function TGreeter.Greet(const Name: String): String; begin Result := FPrefix + ' ' + Name; end;\n"
     "function TGreeter.GetPrefix: String; begin Result := FPrefix; end;\n"
     "procedure TGreeter.SetPrefix(const P: String); begin FPrefix := P; end;\n"
     "function Twice(g: IGreeter; const N: String): String; begin Result := g.Greet(N) + g.Greet(N); end;\n"
     "var g: IGreeter;\n"
     "begin\n"
     "  g := TGreeter.Create;\n"
     "  g.Prefix := 'Hi';\n"
     "  PrintLn(g.Greet('you')); PrintLn(g.Prefix); PrintLn(Twice(g, '!'));\n"
     "  PrintLn(Assigned(g)); g := nil; PrintLn(Assigned(g));\n"
     "end.",
     "Hi you\nHi\nHi !Hi !\nTrue\nFalse\n"},
    {"the last reference going destroys the object",
     "type\n"
     "  INamed = interface ['{6F4C1E10-0000-4000-8000-000000000002}']\n"
     "    function Name: String;\n"
     "  end;\n"
     "  TNamed = class(TInterfacedObject, INamed)\n"
     "    FName: String;\n"
     "    constructor Create(const N: String);\n"
     "    destructor Destroy; override;\n"
     "    function Name: String;\n"
     "  end;\n"
     "constructor TNamed.Create(const N: String); begin FName := N; end;\n"
     "destructor TNamed.Destroy; begin PrintLn('destroy ' + FName); inherited; end;\n"
     "function TNamed.Name: String; begin Result := FName; end;\n"
     "procedure Local;\n"
     "var n: INamed;\n"
     "begin\n"
     "  n := TNamed.Create('local'); PrintLn(n.Name);\n"
     "end;\n"
     "function Make: String;\n"
     "var n: INamed;\n"
     "begin\n"
     "  n := TNamed.Create('made'); Result := n.Name;\n"
     "end;\n"
     "var a, b: INamed;\n"
     "begin\n"
     "  a := TNamed.Create('one'); b := a;\n"
     "  a := nil; PrintLn('still ' + b.Name);\n"
     "  b := TNamed.Create('two'); PrintLn('replaced');\n"
     "  Local; PrintLn('after local');\n"
     "  PrintLn(Make);\n"
     "  b := nil;\n"
     "  PrintLn('end');\n"
     "end.",
     "still one\ndestroy one\nreplaced\nlocal\ndestroy local\nafter local\ndestroy made\nmade\ndestroy "
     "two\nend\n"},
    {"inheritance, overrides, is, as and Supports",
     "type\n"
     "  IShape = interface ['{6F4C1E10-0000-4000-8000-000000000003}']\n"
     "    function Area: Integer;\n"
     "  end;\n"
     "  ISolid = interface(IShape) ['{6F4C1E10-0000-4000-8000-000000000004}']\n"
     "    function Volume: Integer;\n"
     "  end;\n"
     "  IOther = interface ['{6F4C1E10-0000-4000-8000-000000000005}']\n"
     "    procedure Nothing;\n"
     "  end;\n"
     "  TSquare = class(TInterfacedObject, IShape)\n"
     "    function Area: Integer; virtual;\n"
     "  end;\n"
     "  TBig = class(TSquare)\n"
     "    function Area: Integer; override;\n"
     "  end;\n"
     "  TCube = class(TInterfacedObject, IShape, ISolid)\n"
     "    function Area: Integer;\n"
     "    function Volume: Integer;\n"
     "  end;\n"
     "function TSquare.Area: Integer; begin Result := 4; end;\n"
     "function TBig.Area: Integer; begin Result := 100; end;\n"
     "function TCube.Area: Integer; begin Result := 6; end;\n"
     "function TCube.Volume: Integer; begin Result := 8; end;\n"
     "var s: IShape; v: ISolid; o: TObject;\n"
     "begin\n"
     "  s := TBig.Create; PrintLn(s.Area);\n"
     "  PrintLn(Supports(s, ISolid)); PrintLn(s is IOther);\n"
     "  s := TCube.Create;\n"
     "  if Supports(s, ISolid, v) then PrintLn(v.Volume + v.Area);\n"
     "  PrintLn((s as ISolid).Volume);\n"
     "  s := v; PrintLn(s.Area);\n"
     "  o := TSquare.Create; s := o as IShape; PrintLn(s.Area);\n"
     "  PrintLn((s as TSquare).ClassName); PrintLn(s is TBig);\n"
     "end.",
     "100\nFalse\nFalse\n14\n8\n6\n4\nTSquare\nFalse\n"},
};

// Worked order from the second case: a := nil leaves 'one' alive because b still holds it, and the
// next assignment to b releases it before 'replaced' prints. Make's local is released as Make
// returns, so 'destroy made' comes before PrintLn shows the result 'made'. In the first case Twice
// calls Greet twice, giving 'Hi !Hi !'.
TEST(PasInterfaces, Outputs)
{
  // std::size ties the count to the array, so adding a case to InterfaceCases needs no other edit.
  ExpectOutputs(InterfaceCases, std::size(InterfaceCases));
}

// Uses the same table as Outputs, so a case whose output only the engine produces cannot be added
// to InterfaceCases without also meeting this check.
TEST(PasInterfaces, AgreeWithFreePascal)
{
  ExpectFpcOutputs(InterfaceCases, std::size(InterfaceCases));
}

TEST(PasInterfaces, CompareObjectsNotReferences)
{
  // First case: a, b and c all come from o, so a = b and a = o print True. After b := T.Create the
  // two refer to different objects and a = b is False. Second case: 'gone' prints once, at o.Free,
  // so neither Supports nor is released the object. Third case: a TObject-based class is not freed
  // by a := nil. Fourth case: 'gone' follows 'end', so the global a is released only after the
  // main block has run.
  const TOutputCase cases[] = {
      {"the same object taken twice is equal",
       "type IFoo = interface procedure P; end; J = interface procedure Q; end;\n"
       "  T = class(TInterfacedObject, IFoo, J) procedure P; procedure Q; end;\n"
       "procedure T.P; begin end; procedure T.Q; begin end;\n"
       "var o: T; a, b: IFoo; c: J;\n"
       "begin o := T.Create; a := o; b := o; c := o; PrintLn(a = b); PrintLn(a = o); PrintLn(a <> nil);\n"
       "  b := T.Create; PrintLn(a = b); end.",
       "True\nTrue\nTrue\nFalse\n"},
      {"Supports on an object never counted keeps it alive",
       "type IFoo = interface procedure P; end;\n"
       "  T = class(TInterfacedObject, IFoo) procedure P; destructor Destroy; override; end;\n"
       "procedure T.P; begin end; destructor T.Destroy; begin PrintLn('gone'); end;\n"
       "var o: T;\n"
       "begin o := T.Create; PrintLn(Supports(o, IFoo)); PrintLn(o is IFoo); PrintLn(o.ClassName); o.Free; "
       "end.",
       "True\nTrue\nT\ngone\n"},
      {"a plain object is not counted",
       "type IFoo = interface procedure P; end;\n"
       "  T = class(TObject, IFoo) procedure P; destructor Destroy; override; end;\n"
       "procedure T.P; begin PrintLn('p'); end; destructor T.Destroy; begin PrintLn('gone'); end;\n"
       "var o: T; a: IFoo;\n"
       "begin o := T.Create; a := o; a := nil; PrintLn('kept'); o.Free; end.",
       "kept\ngone\n"},
      {"globals are released at the end",
       "type IFoo = interface procedure P; end;\n"
       "  T = class(TInterfacedObject, IFoo) procedure P; destructor Destroy; override; end;\n"
       "procedure T.P; begin end; destructor T.Destroy; begin PrintLn('gone'); end;\n"
       "var a: IFoo;\n"
       "begin a := T.Create; PrintLn('end'); end.",
       "end\ngone\n"},
  };
  // These cases go only through ExpectOutputs; none is passed to ExpectFpcOutputs.
  ExpectOutputs(cases, std::size(cases));
}

TEST(PasInterfaces, Errors)
{
  const TErrorCase cases[] = {
      {"a method left out",
       "type IFoo = interface procedure P; end;\nT = class(TInterfacedObject, IFoo) end;",
       "Class \"T\" does not implement \"IFoo.P\"", 2, 5},
      {"a signature that differs",
       "type IFoo = interface function F(x: Integer): Integer; end;\n"
       "T = class(TInterfacedObject, IFoo) function F(x: String): Integer; end;",
       "Class \"T\" does not implement \"IFoo.F\"", 2, 5},
      {"fields in an interface", "type IFoo = interface X: Integer; end;",
       "Interfaces hold only methods and properties", 1, 23},
      {"an unknown parent", "type IFoo = interface(IMissing) end;", "Unknown interface \"IMissing\"", 1, 13},
      {"an object that does not implement it",
       "type IFoo = interface procedure P; end;\nvar i: IFoo;\ni := TObject.Create;",
       "Incompatible types: Cannot assign \"TObject\" to \"IFoo\"", 3, 14},
      {"no such member", "type IFoo = interface procedure P; end;\nvar i: IFoo;\ni.Q;",
       "There is no accessible member with name \"Q\" for type IFoo", 3, 3},
      {"Supports with a class", "var o: TObject;\nPrintLn(Supports(o, TObject));", "Interface type expected",
       2, 21},
  };
  ExpectErrors(cases, std::size(cases));
}

// Scripts that compile but fail while running: a method call through an interface that was never
// assigned, and an as cast to an interface that TObject does not implement.
TEST(PasInterfaces, RunErrors)
{
  // Unlike the Errors table, entries carry no line or column; only the message text is checked.
  const struct {
    const char *Name, *Source, *Message;
  } cases[] = {
      {"a call through nil", "type IFoo = interface procedure P; end;\nvar i: IFoo;\ni.P;",
       "Interface is nil"},
      {"as with an interface the object lacks",
       "type IFoo = interface procedure P; end;\nvar o: TObject; i: IFoo;\no := TObject.Create; i := o as "
       "IFoo;",
       "Interface \"IFoo\" not supported by \"TObject\""},
  };
  for (const auto &c : cases) {
    // SCOPED_TRACE tags any failure in this iteration with the case name, so the failing entry can
    // be told apart.
    SCOPED_TRACE(c.Name);
    const TScriptOutcome out = RunScript(QString::fromUtf8(c.Source));
    // QString::contains is a substring test, so the check passes whatever other text Messages
    // holds around the expected message. On failure, the whole Messages text is streamed into the
    // report.
    EXPECT_TRUE(out.Messages.contains(QString::fromUtf8(c.Message))) << out.Messages.toStdString();
  }
}

} // namespace
