/*
 * Tests class methods, which are called through a class or class reference and get that class as
 * Self. One shared case table is passed to both ExpectOutputs and ExpectFpcOutputs. The dialect
 * test adds static methods, procedural values and records, and checks the compile error from field
 * access and the runtime error from a nil class reference.
 */
#include "PasTest_support.h"

#include <gtest/gtest.h>

namespace {

// Class methods run on the class they are called through, as Self.
const TOutputCase ClassMethodCases[] = {
    {"ClassName and Self in class methods",
     "type\n"
     "  TA = class\n"
     "    class procedure Show;\n"
     "    class function Name: string;\n"
     "    class function Make: TA;\n"
     "    procedure Inner;\n"
     "  end;\n"
     "  TB = class(TA) end;\n"
     "  TAClass = class of TA;\n"
     "class procedure TA.Show; begin PrintLn(ClassName + ' ' + Self.ClassName + ' ' + Name); end;\n"
     "class function TA.Name: string; begin Result := ClassName; end;\n"
     "class function TA.Make: TA; begin Result := Create; end;\n"
     "procedure TA.Inner; begin Show; PrintLn(Name); end;\n"
     "var c: TAClass; b: TA;\n"
     "begin\n"
     "  TA.Show; TB.Show; PrintLn(TB.Name);\n"
     "  b := TB.Create; b.Show; b.Inner; PrintLn(TB.Make.ClassName); b.Free;\n"
     "  c := TB; c.Show; PrintLn(c.Name); c := TA; PrintLn(c.Make.ClassName);\n"
     "end.",
     "TA TA TA\nTB TB TB\nTB\nTB TB TB\nTB TB TB\nTB\nTB\nTB TB TB\nTB\nTA\n"},
    {"virtual class methods dispatch on the class",
     "type\n"
     "  TA = class\n"
     "    class function Kind: string; virtual;\n"
     "    class function Describe: string;\n"
     "  end;\n"
     "  TB = class(TA) class function Kind: string; override; end;\n"
     "  TAClass = class of TA;\n"
     "class function TA.Kind: string; begin Result := 'a'; end;\n"
     "class function TB.Kind: string; begin Result := 'b' + inherited Kind; end;\n"
     "class function TA.Describe: string; begin Result := ClassName + ':' + Kind; end;\n"
     "var c: TAClass; o: TA;\n"
     "begin\n"
     "  PrintLn(TA.Describe); PrintLn(TB.Describe); c := TB; PrintLn(c.Kind);\n"
     "  o := TB.Create; PrintLn(o.Kind); PrintLn(o.Describe); o.Free;\n"
     "end.",
     "TA:a\nTB:ba\nba\nba\nTB:ba\n"},
};

// Make calls a bare Create, which builds Self's class, so TB.Make prints TB and, after c := TA,
// c.Make prints TA; b.Inner prints "TB TB TB" from Show, then TB.
TEST(PasClassMethods, RunOnTheirClass)
{
  ExpectOutputs(ClassMethodCases, std::size(ClassMethodCases));
}

// The same table as RunOnTheirClass, given to ExpectFpcOutputs.
TEST(PasClassMethods, AgreeWithFreePascal)
{
  ExpectFpcOutputs(ClassMethodCases, std::size(ClassMethodCases));
}

TEST(PasClassMethods, DialectCases)
{
  // A static method, or a class method taken as a plain function value through TB, still reports
  // TA as ClassName.
  const TOutputCase cases[] = {
      {"a static class method names its own class",
       "type TA = class class function N: String; static; end; TB = class(TA) end;\n"
       "class function TA.N: String; begin Result := ClassName; end;\nPrintLn(TB.N);",
       "TA\n"},
      {"a class method as a plain procedural value runs on its declaring class",
       "type TF = function: String;\n"
       "type TA = class class function N: String; end; TB = class(TA) end;\n"
       "class function TA.N: String; begin Result := ClassName; end;\n"
       "var f: TF; f := TB.N; PrintLn(f());",
       "TA\n"},
      {"record class methods stay static",
       "type R = record class function N: Integer; static; end;\n"
       "class function R.N: Integer; begin Result := 7; end;\nPrintLn(R.N);",
       "7\n"},
  };
  ExpectOutputs(cases, std::size(cases));
  // fields stay out of reach of a class method
  const TScriptOutcome r = RunScript(QStringLiteral("type TA = class F: Integer; class procedure M; "
                                                    "end;\nclass procedure TA.M; begin F := 1; end;\nTA.M;"));
  // Only the "Syntax Error: " prefix is checked, and the full messages are printed if the check
  // fails.
  EXPECT_TRUE(r.Messages.startsWith(QStringLiteral("Syntax Error: "))) << r.Messages.toStdString();
  const TScriptOutcome nilRef = RunScript(QStringLiteral(
      "type TA = class class procedure M; end; TAC = class of TA;\nclass procedure TA.M; begin end;\n"
      "var c: TAC;\nc.M;"));
  // c is never assigned, so calling M through it fails at run time; column 3 is where M stands
  // after "c.".
  EXPECT_EQ(nilRef.Messages.toStdString(), "Runtime Error: Class reference is nil [line: 4, column: 3]");
}

} // namespace
