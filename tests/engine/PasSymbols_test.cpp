/*
 * Compiles small programs that use a unit written into a temporary folder and checks the engine's
 * symbol services against exact expected text. SymbolTable gives declarations in source order,
 * with each used unit as an entry holding its own members, and ViewSymbolsText flattens those
 * units into their members. FindSymbol, IsFunctionName and CallByName are checked on names, case
 * and arguments. Code completion is driven by SuggestAt, which turns a "|" in the source into a
 * line and column for Suggestions. Those cases cover members after a dot, code left half typed,
 * overloads and overrides, and the order of visible names from the innermost scope outward.
 */
#include "engine/PasSymbols.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const char *const Program = R"(uses UShapes;
const Limit = 10;
type TColor = (clRed, clGreen);
  TPoint = record
    X, Y: Integer;
  end;
  TNotify = procedure(Sender: TObject);
  TFoo = class
    FCount: Integer;
    property Count: Integer read FCount;
    constructor Make(n: Integer);
    function Twice(v: Integer): Integer;
  end;
var Total: Float;
  Names: array of String;
constructor TFoo.Make(n: Integer);
begin
  FCount := n;
end;
function TFoo.Twice(v: Integer): Integer;
begin
  Result := 2 * v;
end;
function Add(a, b: Integer): Integer;
begin
  Result := a + b;
end;
procedure Show;
begin
end;
begin
end.
)";

// Written to UShapes.pas in the fixture's folder so that "uses UShapes" finds it through the
// engine's file system. Its line numbers start again at 1 inside the unit.
const char *const ShapesUnit = R"(unit UShapes;
interface
function Area(w, h: Integer): Integer;
var Scale: Integer;
implementation
function Area(w, h: Integer): Integer;
begin
  Result := w * h * Scale;
end;
end.
)";

class TSymbolsTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    ASSERT_TRUE(FDir.isValid());
    QFile unit(FDir.filePath(QStringLiteral("UShapes.pas")));
    ASSERT_TRUE(unit.open(QIODevice::WriteOnly));
    unit.write(ShapesUnit);
    unit.close();
    // The unit file must be written and closed before the folder is added and any program is
    // compiled, because compiling looks the unit up in this folder.
    FEngine.FileSystem().AddPath(FDir.path());
  }
  QTemporaryDir FDir;
  TPasEngine FEngine;
};

// Turns the table into "Name Category Line [Type]" entries separated by "; ", and adds a unit's
// members inside braces by calling itself, so nested units come out nested.
QString TableText(const std::vector<TPasSymbol> &ATable)
{
  QStringList parts;
  for (const TPasSymbol &s : ATable) {
    QString text = s.Name + u' ' + SymbolCategoryName(s.Category) + u' ' + QString::number(s.Pos.Line);
    if (!s.Type.isEmpty())
      text += u' ' + s.Type;
    if (!s.Members.empty())
      text += QStringLiteral(" {") + TableText(s.Members) + u'}';
    parts << text;
  }
  return parts.join(QStringLiteral("; "));
}

TEST_F(TSymbolsTest, TableListsDeclarationsInOrderWithUnitsHoldingTheirOwn)
{
  auto prog = FEngine.Compile(QString::fromUtf8(Program));
  ASSERT_FALSE(prog->HasErrors()) << prog->MessagesText().toStdString();
  EXPECT_EQ(TableText(SymbolTable(*prog)).toStdString(),
            "UShapes Unit 0 {Area Function 3 (w: Integer; h: Integer): Integer; Scale Variable 4 Integer}; "
            "Limit Const 2 Integer; clRed Element 3 TColor; clGreen Element 3 TColor; TColor Enum 3 TColor; "
            "TPoint Record 4 TPoint; TNotify Delegate 7 TNotify; TFoo Class 8 TFoo; Total Variable 14 Float; "
            "Names Variable 15 array of String; Add Function 24 (a: Integer; b: Integer): Integer; "
            "Show Procedure 28");
}

TEST_F(TSymbolsTest, ViewSymbolsListsUnitMembersInPlaceOfTheUnit)
{
  auto prog = FEngine.Compile(QStringLiteral("uses UShapes;\nvar k: Integer;\nbegin end."));
  ASSERT_FALSE(prog->HasErrors()) << prog->MessagesText().toStdString();
  // The view lists the unit's members Area and Scale where the unit would stand, each in the form
  // "Name   ClassName  (ClassName)".
  EXPECT_EQ(ViewSymbolsText(*prog).toStdString(), "Area   TFunctionSymbol  (TFunctionSymbol)\n"
                                                  "Scale   TVariableSymbol  (TVariableSymbol)\n"
                                                  "k   TVariableSymbol  (TVariableSymbol)");
}

TEST_F(TSymbolsTest, UnitsUsedByUnitsNestInTheirTable)
{
  QFile unit(FDir.filePath(QStringLiteral("UPlan.pas")));
  ASSERT_TRUE(unit.open(QIODevice::WriteOnly));
  // The UPlan unit itself uses UShapes, and the program then names both units.
  unit.write("unit UPlan;\ninterface\nuses UShapes;\nconst Rooms = 3;\nfunction Floor: Integer;\n"
             "implementation\nfunction Floor: Integer;\nbegin\n  Result := Area(Rooms, 2);\nend;\nend.\n");
  unit.close();
  auto prog =
      FEngine.Compile(QStringLiteral("uses UPlan, UShapes;\nvar k: Integer;\nbegin k := Floor; end."));
  ASSERT_FALSE(prog->HasErrors()) << prog->MessagesText().toStdString();
  // UShapes appears only nested inside UPlan, even though the program also names it directly.
  EXPECT_EQ(
      TableText(SymbolTable(*prog)).toStdString(),
      "UPlan Unit 0 {UShapes Unit 0 {Area Function 3 (w: Integer; h: Integer): Integer; Scale Variable 4 "
      "Integer}; Rooms Const 4 Integer; Floor Function 5 : Integer}; k Variable 2 Integer");
  EXPECT_EQ(ViewSymbolsText(*prog).toStdString(), "Area   TFunctionSymbol  (TFunctionSymbol)\n"
                                                  "Scale   TVariableSymbol  (TVariableSymbol)\n"
                                                  "Rooms   TConstSymbol  (TConstSymbol)\n"
                                                  "Floor   TFunctionSymbol  (TFunctionSymbol)\n"
                                                  "k   TVariableSymbol  (TVariableSymbol)");
  // The lowercase "scale" finds Scale inside the nested unit, so the lookup ignores case and
  // searches nested units too. Pos.File gives the unit's name rather than a file path.
  ASSERT_NE(FindSymbol(*prog, QStringLiteral("scale")), nullptr);
  EXPECT_EQ(FindSymbol(*prog, QStringLiteral("scale"))->Pos.File, QStringLiteral("UShapes"));
  EXPECT_TRUE(IsFunctionName(*prog, QStringLiteral("Floor")));
}

TEST_F(TSymbolsTest, FunctionNamesAreRoutinesOnly)
{
  auto prog = FEngine.Compile(QString::fromUtf8(Program));
  struct TCase {
    const char *Name;
    bool Function;
  } cases[] = {{"Add", true},   {"show", true},   {"Area", true},     {"Total", false},
               {"TFoo", false}, {"Twice", false}, {"Nothing", false}, {"", false}};
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(IsFunctionName(*prog, QString::fromLatin1(c.Name)), c.Function);
  }
}

TEST(TSymbols, InterfacesHaveTheirOwnCategory)
{
  TPasEngine engine;
  auto prog =
      engine.Compile(QStringLiteral("type IShape = interface function Area: Float; end;\nbegin end."));
  ASSERT_FALSE(prog->HasErrors()) << prog->MessagesText().toStdString();
  const TPasSymbol *s = FindSymbol(*prog, QStringLiteral("IShape"));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->Category, TPasSymbolCategory::Interface);
  // ClassName gives the engine's own symbol class name, which differs from the category name.
  EXPECT_EQ(s->ClassName.toStdString(), "TInterfaceSymbol");
}

TEST(TCallByName, CallsWithCheckedArguments)
{
  TPasEngine engine;
  // Calls starts at 0, and Add adds the running call count to its result.
  auto prog = engine.Compile(QStringLiteral(R"(var Calls: Integer;
function Add(a: Integer; b: Integer = 5): Integer;
begin
  Inc(Calls);
  Result := a + b + Calls;
end;
procedure Hello(s: String);
begin
  PrintLn('hello ' + s);
end;
procedure Swap(var a: Integer);
begin
end;
procedure Boom;
begin
  raise Exception.Create('bad');
end;
begin
  PrintLn('main');
end.)"));
  ASSERT_FALSE(prog->HasErrors()) << prog->MessagesText().toStdString();
  struct TCase {
    const char *Name;
    QVariantList Args;
    const char *Result, *Output, *Messages;
  } cases[] = {
      {"Add", {1, 2}, "4", "", ""},
      {"add", {1}, "7", "", ""},
      {"Hello", {QStringLiteral("you")}, "", "hello you\n", ""},
      {"Add", {}, "", "", "\"Add\" expects 2 argument(s), 0 given"},
      {"Add", {1, 2, 3}, "", "", "\"Add\" expects 2 argument(s), 3 given"},
      {"Missing", {}, "", "", "Cannot locate function/method with name \"Missing\""},
      {"Swap", {1}, "", "", "\"Swap\" has a var or out parameter \"a\""},
      {"Boom", {}, "", "", "bad"},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Name);
    QString result;
    const TPasRunResult r = CallByName(*prog, QString::fromLatin1(c.Name), c.Args, nullptr, {}, &result);
    EXPECT_EQ(result.toStdString(), c.Result);
    EXPECT_EQ(r.Output.toStdString(), c.Output);
    QStringList messages;
    for (const TPasMessage &m : r.Messages)
      messages << m.Text;
    // Messages are joined with '|' so that one string compares them all. A raised exception gives
    // its own message text, here "bad".
    EXPECT_EQ(messages.join(u'|').toStdString(), c.Messages);
  }
}

// Writes each suggestion as "Category Caption", stopping after AMax entries so that a test can
// check only the start of a long list.
QString SuggestionText(const std::vector<TPasSuggestion> &AItems, int AMax = 1000)
{
  QStringList parts;
  for (const TPasSuggestion &s : AItems) {
    if (parts.size() >= AMax)
      break;
    parts << SymbolCategoryName(s.Category) + u' ' + s.Caption;
  }
  return parts.join(QStringLiteral("; "));
}

// "|" marks the caret.
std::vector<TPasSuggestion> SuggestAt(const TPasEngine &AEngine, QString ASource)
{
  // SuggestAt assumes the source contains a '|'. For "ab\ncd|", at = 5, so line = 1 + 1 = 2 and
  // col = 5 - (2 + 1) + 1 = 3, a column counted from 1.
  const qsizetype at = ASource.indexOf(u'|');
  const QString before = ASource.left(at);
  const int line = int(before.count(u'\n')) + 1;
  const int col = int(at - (before.lastIndexOf(u'\n') + 1)) + 1;
  // The marker is removed before the source is passed on, so the engine never sees the '|'.
  ASource.remove(at, 1);
  return Suggestions(AEngine, ASource, line, col);
}

TEST_F(TSymbolsTest, MembersAfterADot)
{
  // Takes everything before the main block's "begin\nend." (the routine bodies end with "end;", so
  // they stay in), and each case then adds its own main block.
  const QString decls = QString::fromUtf8(Program).section(QStringLiteral("begin\nend."), 0, 0);
  struct TCase {
    const char *Name, *Code, *Expected;
  } cases[] = {
      {"local record", "var p: TPoint;\np.|", "Variable X: Integer; Variable Y: Integer"},
      {"object", "var f: TFoo;\nf.|",
       "Variable FCount: Integer; Property Count: Integer; Constructor Make(n: Integer); "
       "Method Twice(v: Integer): Integer; Constructor Create; Destructor Destroy; Method AfterConstruction; Method BeforeDestruction; "
       "Method ClassNameIs(const Name: String): Boolean; Method ClassName: String"},
      {"class", "TFoo.|", "Constructor Make(n: Integer); Constructor Create; "
                "Method ClassNameIs(const Name: String): Boolean; Method ClassName: String"},
      {"field of a field", "var a: array of TPoint;\na[0].|", "Variable X: Integer; Variable Y: Integer"},
      {"call result", "TFoo.Make(1).|",
       "Variable FCount: Integer; Property Count: Integer; Constructor Make(n: Integer); "
       "Method Twice(v: Integer): Integer; Constructor Create; Destructor Destroy; Method AfterConstruction; Method BeforeDestruction; "
       "Method ClassNameIs(const Name: String): Boolean; Method ClassName: String"},
      {"enumeration", "TColor.|", "Element clRed: TColor; Element clGreen: TColor"},
      {"unit", "UShapes.|", "Function Area(w: Integer; h: Integer): Integer; Variable Scale: Integer"},
      {"half-typed member", "var p: TPoint;\nx := p.Y|", "Variable X: Integer; Variable Y: Integer"},
      {"inside a statement", "var p: TPoint;\nif p.| > 0 then", "Variable X: Integer; Variable Y: Integer"},
      {"string", "var s: String;\ns.To|",
       "Method Contains; Method EndsWith; Method IndexOf; Method IsEmpty; Method LastIndexOf; "
       "Method PadLeft; Method PadRight; Method Replace; Method Split; Method StartsWith; "
       "Method Substring; Method ToDouble; Method ToInteger; Method ToLower; Method ToUpper; Method Trim; "
       "Method TrimLeft; Method TrimRight"},
      {"unknown name", "nothing.|", ""},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Name);
    const QString source =
        decls + QStringLiteral("begin\n") + QString::fromLatin1(c.Code) + QStringLiteral("\nend.\n");
    EXPECT_EQ(SuggestionText(SuggestAt(FEngine, source)).toStdString(), c.Expected);
  }
}

TEST_F(TSymbolsTest, HalfTypedCode)
{
  // The cases append unfinished code to these declarations, so suggestions must work when a
  // semicolon is missing, blocks are left open, parentheses or brackets are not closed, or the
  // text ends right at the caret.
  const char *decls = R"(uses UShapes;
type TPoint = record X, Y: Integer; end;
  TShape = class
    Origin: TPoint;
    function Moved(dx: Integer): TShape;
  end;
function TShape.Moved(dx: Integer): TShape; begin Result := Self; end;
var p: TPoint;
  s: TShape;
)";
  const char *point = "Variable X: Integer; Variable Y: Integer";
  const char *shape = "Variable Origin: TPoint; Method Moved(dx: Integer): TShape; Constructor Create; "
                      "Destructor Destroy; Method AfterConstruction; Method BeforeDestruction; "
                      "Method ClassNameIs(const Name: String): Boolean; Method ClassName: String";
  struct TCase {
    const char *Name, *Code, *Expected;
  } cases[] = {
      {"field", "begin\n  s.Origin.|\nend.", point},
      {"call result", "begin\n  s.Moved(1).|\nend.", shape},
      {"field of a call result", "begin\n  if s.Moved(2).Origin.| > 1 then\nend.", point},
      {"no semicolon before", "begin\n  p.X := 1\n  p.|\nend.", point},
      {"end of the text", "begin\n  p.|", point},
      {"before a member", "begin\n  s.|Origin.\nend.", shape},
      {"open blocks", "begin\n  while p.X < 3 do begin\n    try\n      case p.X of\n        1: p.|", point},
      {"repeat and except", "begin\n  repeat\n    try\n    except\n      s.Origin.|", point},
      {"routine body", "procedure Q(a: TShape);\nbegin\n  if a.Origin.X > 0 then\n    a.|", shape},
      {"unit", "begin\n  p.X := UShapes.|",
       "Function Area(w: Integer; h: Integer): Integer; Variable Scale: Integer"},
      {"broken line after", "begin\n  p.|\n  if p.X = then\nend.", point},
      {"unclosed call", "begin\n  PrintLn(p.|", point},
      {"unclosed call, a line before", "begin\n  p.X := 1\n  PrintLn(IntToStr(s.|", shape},
      {"unclosed index", "var a: array of TPoint;\nbegin\n  a[s.Origin.|", point},
      {"caret right before a symbol", "begin\n  PrintLn(p.|);\nend.", point},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Name);
    const QString source = QString::fromUtf8(decls) + QString::fromLatin1(c.Code);
    EXPECT_EQ(SuggestionText(SuggestAt(FEngine, source)).toStdString(), c.Expected);
  }
  // a name typed on its own line after a statement without ";" sees the locals
  const auto items = SuggestAt(FEngine, QString::fromUtf8(decls) + QStringLiteral("begin\n  p.X := 1\n  |"));
  const QString text = SuggestionText(items);
  EXPECT_TRUE(text.contains(QStringLiteral("Variable p: TPoint; Variable s: TShape")))
      << text.left(300).toStdString();
}

TEST_F(TSymbolsTest, OverloadsStayOverridesGo)
{
  const QString source = QStringLiteral(R"(type TA = class
  procedure Go; virtual;
  procedure Put(x: Integer); overload;
  procedure Put(const s: String); overload;
end;
TB = class(TA)
  procedure Go; override;
end;
procedure TA.Go; begin end;
procedure TA.Put(x: Integer); begin end;
procedure TA.Put(const s: String); begin end;
procedure TB.Go; begin end;
var b: TB;
begin
  b.|
end.)");
  // TB's override of Go replaces TA's Go, so Go appears only once, while both Put overloads are
  // kept.
  EXPECT_EQ(SuggestionText(SuggestAt(FEngine, source)).toStdString(),
            "Method Go; Method Put(x: Integer); Method Put(const s: String); Constructor Create; "
            "Destructor Destroy; Method AfterConstruction; Method BeforeDestruction; "
            "Method ClassNameIs(const Name: String): Boolean; Method ClassName: String");
}

TEST_F(TSymbolsTest, VisibleNamesInnermostScopeFirst)
{
  const QString source = QStringLiteral(R"(var g: Integer;
function IntToText(v: Integer): String;
var local: Float;
begin
  |
end;
begin
end.)");
  const auto items = SuggestAt(FEngine, source);
  // The first four suggestions are the parameter, the implicit Result, the routine's local and
  // then the global g.
  EXPECT_EQ(SuggestionText(items, 4).toStdString(),
            "Parameter v: Integer; Variable Result: String; Variable local: Float; Variable g: Integer");
  // Matches a suggestion by its Code, the name inserted, ignoring case rather than using the full
  // caption.
  auto find = [&](const char *AName) {
    return std::find_if(items.begin(), items.end(), [&](const TPasSuggestion &s) {
      return s.Code.compare(QLatin1String(AName), Qt::CaseInsensitive) == 0;
    });
  };
  ASSERT_NE(find("g"), items.end());
  ASSERT_NE(find("IntToStr"), items.end());
  EXPECT_EQ(find("IntToStr")->Caption.toStdString(), "IntToStr(Value: Integer): String");
  ASSERT_NE(find("begin"), items.end());
  EXPECT_EQ(find("begin")->Category, TPasSymbolCategory::ReservedWord);
  ASSERT_NE(find("SetLength"), items.end());
  EXPECT_EQ(find("SetLength")->Category, TPasSymbolCategory::SpecialFunction);
  // Comparing iterators checks the order: globals come before built-in routines such as IntToStr,
  // and those come before reserved words such as begin.
  EXPECT_LT(find("local"), find("g"));
  EXPECT_LT(find("g"), find("IntToStr"));
  EXPECT_LT(find("IntToStr"), find("begin"));
}

} // namespace
