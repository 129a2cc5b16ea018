/*
 * Writes five Pascal units into a temporary folder and adds that folder to the engine's search
 * path, so scripts compiled by the fixture can name them in a uses clause. UA and UB share the
 * names Hello and Version, UC derives from UA's class, My.Tools has a dotted name, and UBad refers
 * to a name only a program declares. The tests check which unit an unqualified name resolves to,
 * the errors for names a script cannot see, the completion list after a unit name, and host units
 * added in code that declare a class name a file unit also declares.
 */
#include "PasTest_support.h"

#include "engine/PasSymbols.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Units on disk: UA and UB declare the same names; UA uses UB in its implementation only.
const std::pair<const char *, const char *> UnitFiles[] = {
    {"UA", R"(unit UA;
interface
type
  TConcept = class
    Name: String;
    constructor Create(const AName: String);
    function Describe: String; virtual;
  end;
  TKind = (kOne, kTwo);
const Version = 1;
var Counter: Integer;
function Hello: String;
implementation
uses UB;
const Secret = 42;
constructor TConcept.Create(const AName: String); begin Name := AName; end;
function TConcept.Describe: String; begin Result := 'UA.' + Name; end;
function Hello: String; begin Result := 'UA ' + IntToStr(Secret + UB.Version); end;
initialization
  Counter := 5;
end.
)"},
    {"UB", R"(unit UB;
interface
const Version = 2;
function Hello: String;
function OnlyInB: Integer;
implementation
function Hello: String; begin Result := 'UB'; end;
function OnlyInB: Integer; begin Result := 7; end;
end.
)"},
    {"UC", R"(unit UC;
interface
uses UA;
type TSub = class(UA.TConcept)
  function Describe: String; override;
end;
implementation
function TSub.Describe: String; begin Result := 'UC<' + inherited Describe + '>'; end;
end.
)"},
    {"My.Tools", R"(unit My.Tools;
interface
function Twice(x: Integer): Integer;
implementation
function Twice(x: Integer): Integer; begin Result := 2 * x; end;
end.
)"},
    {"UBad", R"(unit UBad;
interface
implementation
procedure P; begin PrintLn(MainThing); end;
end.
)"},
};

// Each test gets a fresh folder and engine; FEngine is declared after FDir, so it is destroyed
// first, while the unit files still exist.
class PasUnits : public ::testing::Test {
protected:
  void SetUp() override
  {
    ASSERT_TRUE(FDir.isValid());
    for (const auto &[name, text] : UnitFiles) {
      // The file name is the unit name plus .pas, dots included, so My.Tools is stored as
      // My.Tools.pas.
      QFile f(FDir.filePath(QString::fromLatin1(name) + QStringLiteral(".pas")));
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(text);
    }
    FEngine.FileSystem().AddPath(FDir.path());
  }
  QTemporaryDir FDir;
  TPasEngine FEngine;
};

TEST_F(PasUnits, QualifiedAndUnqualifiedNames)
{
  // Traced: UA.Hello prints 'UA ' plus Secret 42 plus UB.Version 2, giving UA 44. Unqualified
  // Hello and Version come from whichever unit is listed last, so the second case switches both to
  // UA's. Counter reads 5 because UA's initialization section has run before the program body.
  const TOutputCase cases[] = {
      {"the last unit in uses wins, the qualified form picks one",
       "uses UA, UB;\n"
       "begin PrintLn(Hello); PrintLn(UA.Hello); PrintLn(UB.Hello); PrintLn(Version); PrintLn(UA.Version); "
       "end.",
       "UB\nUA 44\nUB\n2\n1\n"},
      {"the other order", "uses UB, UA;\nbegin PrintLn(Hello); PrintLn(Version); end.", "UA 44\n1\n"},
      {"types, variables and enumerations through the unit",
       "uses UA;\n"
       "var c: UA.TConcept; k: UA.TKind;\n"
       "begin\n"
       "  c := UA.TConcept.Create('x'); PrintLn(c.Describe); c.Free;\n"
       "  k := UA.kTwo; PrintLn(Ord(k)); PrintLn(UA.Counter); UA.Counter := 6; PrintLn(Counter);\n"
       "end.",
       "UA.x\n1\n5\n6\n"},
      {"the program's own names hide the units' and a unit sees only its own uses",
       "uses UC, UA;\n"
       "type TConcept = record V: Integer; end;\n"
       "var r: TConcept; c: UA.TConcept;\n"
       "begin r.V := 3; PrintLn(r.V); c := TSub.Create('y'); PrintLn(c.Describe); end.",
       "3\nUC<UA.y>\n"},
      {"a variable named like a unit hides it",
       "uses UB;\ntype TR = record Version: Integer; end;\nvar UB: TR;\n"
       "begin UB.Version := 9; PrintLn(UB.Version); PrintLn(Version); end.",
       "9\n2\n"},
      {"a dotted unit name", "uses My.Tools;\nbegin PrintLn(My.Tools.Twice(4)); PrintLn(Twice(5)); end.",
       "8\n10\n"},
      {"the system unit by name", "begin PrintLn(System.IntToStr(3)); end.", "3\n"},
  };
  // The fixture engine is passed so the cases find the units through the temporary folder.
  ExpectOutputs(cases, std::size(cases), &FEngine);
}

TEST_F(PasUnits, Errors)
{
  // Each case gives the line and column of the error: in PrintLn(UA.Nope), column 12 is the N of
  // Nope. The last case reports 4, 28, which is MainThing inside UBad.pas, so the position points
  // into the unit's own text, not the program's.
  const TErrorCase cases[] = {
      {"unknown unit member", "uses UA;\nPrintLn(UA.Nope);", "There is no member \"Nope\" in unit \"UA\"", 2,
       12},
      {"a name of the implementation section", "uses UA;\nPrintLn(UA.Secret);",
       "There is no member \"Secret\" in unit \"UA\"", 2, 12},
      {"a unit used only by a used unit", "uses UA;\nPrintLn(OnlyInB);", "Unknown name \"OnlyInB\"", 2, 9},
      {"its qualified form", "uses UA;\nPrintLn(UB.Hello);", "Unknown name \"UB\"", 2, 9},
      {"a type of a unit not used", "uses UB;\nvar c: TConcept;", "Unknown type \"TConcept\"", 2, 8},
      {"a unit does not see the program", "var MainThing: Integer;\nuses UBad;", "Unknown name \"MainThing\"",
       4, 28},
  };
  ExpectErrors(cases, std::size(cases), &FEngine);
}

TEST_F(PasUnits, SuggestionsFollowVisibility)
{
  // Reserved words and special functions are dropped, so the list holds only declared symbols,
  // each as its category name, a space and its caption.
  auto texts = [&](const char *ASource, int ALine, int ACol) {
    QStringList out;
    for (const TPasSuggestion &s : Suggestions(FEngine, QString::fromUtf8(ASource), ALine, ACol))
      if (s.Category != TPasSymbolCategory::ReservedWord && s.Category != TPasSymbolCategory::SpecialFunction)
        out << SymbolCategoryName(s.Category) + u' ' + s.Caption;
    return out;
  };
  EXPECT_EQ(texts("uses UA;\nbegin\n  UA.\nend.", 3, 6).join(QStringLiteral("; ")).toStdString(),
            "Class TConcept; Element kOne: TKind; Element kTwo: TKind; Enum TKind; Const Version: Integer; "
            "Variable Counter: Integer; Function Hello: String");
  const QStringList visible = texts("uses UA;\nbegin\n  \nend.", 3, 3);
  EXPECT_TRUE(visible.contains(QStringLiteral("Unit UA")));
  EXPECT_TRUE(visible.contains(QStringLiteral("Function Hello: String")));
  // OnlyInB belongs to UB, which UA uses only in its implementation, so it must not reach the
  // program's suggestions.
  EXPECT_FALSE(visible.contains(QStringLiteral("Function OnlyInB: Integer")));
  EXPECT_FALSE(visible.contains(QStringLiteral("Const Secret: Integer")));
}

// Two host units declare a class of the same name; each handler's objects are of its own unit's
// class, and a user unit may declare that name too.
TEST(PasHostUnits, SameClassNameInTwoUnits)
{
  TPasEngine engine;
  // Static, so the addresses handed to the engine as objects stay valid; each unit's Make returns
  // its own int.
  static int a = 1, b = 2;
  for (auto [name, obj] : {std::pair{"UHostA", &a}, std::pair{"UHostB", &b}}) {
    const QString unit = QString::fromLatin1(name);
    TPasUnit &u = engine.AddUnit(unit, QStringLiteral("type TConcept = class function Tag: String; end;\n"
                                                      "function Make: TConcept;"));
    u.Bind(QStringLiteral("Make"),
           [target = obj](TPasCall &C) { C.ResultObject(QStringLiteral("TConcept"), target); });
    // Tag joins the unit name and the int behind Self, so the output shows both which unit's
    // handler ran and which object it got.
    u.Bind(QStringLiteral("TConcept.Tag"), [unit](TPasCall &C) {
      C.ResultStr(unit + u':' + QString::number(*static_cast<int *>(C.Self())));
    });
  }
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QFile f(dir.filePath(QStringLiteral("UMine.pas")));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write("unit UMine;\ninterface\ntype TConcept = class function Tag: String; end;\nimplementation\n"
          "function TConcept.Tag: String; begin Result := 'mine'; end;\nend.\n");
  f.close();
  engine.FileSystem().AddPath(dir.path());
  // UHostA is listed last, so it supplies unqualified Make and TConcept: Make.Tag and d.Tag both
  // print UHostA:1. UHostB's Make and UMine's class are reached only by qualifying them.
  const TScriptOutcome r =
      RunScript(QStringLiteral("uses UMine, UHostB, UHostA;\n"
                               "var c: UMine.TConcept := UMine.TConcept.Create;\n"
                               "PrintLn(c.Tag); PrintLn(Make.Tag); PrintLn(UHostB.Make.Tag);\n"
                               "var d: TConcept := UHostA.Make; PrintLn(d.Tag);"),
                &engine);
  // An empty message text means the class name declared in three units compiles with no error and
  // no warning.
  EXPECT_EQ(r.Messages.toStdString(), "");
  EXPECT_EQ(r.Output.toStdString(), "mine\nUHostA:1\nUHostB:2\nUHostA:1\n");
}

} // namespace
