/*
 * Checks what the Pascal engine reports when it compiles a bad script. Table cases compare the
 * message text and its 1-based line and column. The other tests show that checking goes on past
 * the first error and that a hint does not block a run. They also show that deep nesting is
 * reported as an error and that one compiled program can be run several times with the same
 * result.
 */
#include "PasTest_support.h"

#include <gtest/gtest.h>

namespace {

TEST(PasChecker, ErrorsCarryMessageAndPosition)
{
  const TErrorCase cases[] = {
      {"unknown name", "var x := 1;\nPrintLn(x);\n    Foo := 2;", "Unknown name \"Foo\"", 3, 5},
      {"assign string to integer", "var i: Integer;\ni := 'a';",
       "Incompatible types: Cannot assign \"String\" to \"Integer\"", 2, 6},
      {"float to integer", "var i: Integer;\ni := 1.5;",
       "Incompatible types: Cannot assign \"Float\" to \"Integer\"", 2, 6},
      {"condition must be boolean", "if 1 then PrintLn(1);", "Boolean expected, found \"Integer\"", 1, 4},
      {"operator on wrong types", "var b := True + 1;",
       "Operator \"+\" cannot be applied to \"Boolean\" and \"Integer\"", 1, 15},
      {"break outside loop", "PrintLn(1);\n  Break;", "Break outside of a loop", 2, 3},
      {"duplicate name", "var a: Integer;\nvar a: String;", "Name \"a\" already exists", 2, 5},
      {"unknown type", "var a: TNothing;", "Unknown type \"TNothing\"", 1, 8},
      {"too many arguments", "procedure P(a: Integer); begin end;\nP(1, 2);", "Too many arguments", 2, 1},
      {"missing arguments", "procedure P(a, b: Integer); begin end;\nP(1);", "More arguments expected", 2, 1},
      {"var parameter needs a variable", "procedure P(var a: Integer); begin end;\nP(3);",
       "Variable required for var parameter \"a\"", 2, 1},
      {"no overload",
       "procedure P(a: Integer); overload; begin end;\nprocedure P(a: String); overload; begin end;\nP(1.5);",
       "There is no overloaded version of \"P\" that can be called with these arguments", 3, 1},
      {"unknown member", "type T = class end;\nvar o: T;\no.Nope;",
       "There is no accessible member with name \"Nope\" for type T", 3, 3},
      {"method not implemented", "type T = class\n  procedure M;\nend;",
       "Method \"T.M\" is declared but not implemented", 2, 13},
      {"override without base", "type T = class\n  procedure M; override;\nend;\nprocedure T.M; begin end;",
       "No method \"M\" to override", 2, 13},
      {"read-only property",
       "type T = class\n  function GetX: Integer;\n  property X: Integer read GetX;\nend;\nfunction T.GetX: "
       "Integer; begin Result := 1; end;\nvar o := T.Create;\no.X := 2;",
       "Property \"X\" is read-only", 7, 1},
      {"constant division by zero", "const C = 1 div 0;", "Division by zero", 1, 13},
      {"unit not found", "uses Nowhere;", "Unit \"Nowhere\" not found", 1, 1},
      {"missing semicolon", "var a := 1\nPrintLn(a);", "\";\" expected", 2, 1},
      {"missing end", "begin\n  PrintLn(1);\n", "END expected", 3, 1},
      {"unterminated string", "PrintLn('abc);", "Unterminated string", 1, 9},
      {"unterminated comment", "PrintLn(1); { never closed", "Unterminated comment", 1, 13},
      {"bad character", "var a := 1 ? 2;", "Unexpected character \"?\"", 1, 12},
      {"exit value in procedure", "procedure P; begin Exit(1); end;",
       "Exit with a value outside of a function", 1, 20},
      {"case label not constant", "var a := 1; var b := 2;\ncase a of b: PrintLn(1); end;",
       "Constant expression expected", 2, 11},
      {"forward class never defined", "type T = class;\nvar o: T;",
       "Class \"T\" is declared forward but not defined", 1, 10},
      {"class cannot inherit itself", "type A = class(A) end;", "Class \"A\" cannot inherit from itself", 1,
       10},
  };
  // std::size gives the table length, so adding a case only means adding an entry.
  ExpectErrors(cases, std::size(cases));
}

TEST(PasChecker, CollectsEveryError)
{
  TPasEngine engine;
  // Three semantic errors and an unclosed call are in one script, so the expected text shows that
  // all four are gathered in source order rather than stopping at the first.
  auto program =
      engine.Compile(QStringLiteral("var a: Integer;\na := 'x';\nb := 1;\nif 2 then a := 3;\nPrintLn(a"));
  QStringList lines;
  for (const TPasMessage &m : program->Messages())
    lines << m.ToString();
  // The messages are joined with newlines and compared as one string, so both the "Syntax Error:
  // ... [line: L, column: C]" form and the order matter; ")" is expected at column 10, just past
  // the nine characters of "PrintLn(a".
  EXPECT_EQ(lines.join(u'\n').toStdString(),
            "Syntax Error: Incompatible types: Cannot assign \"String\" to \"Integer\" [line: 2, column: 6]\n"
            "Syntax Error: Unknown name \"b\" [line: 3, column: 1]\n"
            "Syntax Error: Boolean expected, found \"Integer\" [line: 4, column: 4]\n"
            "Syntax Error: \")\" expected [line: 5, column: 10]");
}

TEST(PasChecker, HintsDoNotStopTheProgram)
{
  TPasEngine engine;
  // unused is declared and never touched, while used is assigned, so only one hint is expected.
  auto program = engine.Compile(QStringLiteral(
      "procedure P;\nvar unused, used: Integer;\nbegin\n  used := 1;\nend;\nP;\nPrintLn('ran');"));
  // A hint alone does not make HasErrors true.
  EXPECT_FALSE(program->HasErrors());
  EXPECT_EQ(program->MessagesText().toStdString(),
            "Hint: Variable \"unused\" declared but never used [line: 2, column: 5]");
  EXPECT_EQ(program->Run().Output.toStdString(), "ran\n");
}

TEST(PasChecker, DeepNestingIsAnErrorNotACrash)
{
  const QString deepExpr =
      QStringLiteral("var a := ") + QString(5000, u'(') + u'1' + QString(5000, u')') + u';';
  // Replacing each of 5000 spaces with "begin " nests 5000 blocks that are never closed, so the
  // loop checks only that the nesting message is among the messages.
  const QString deepBlocks =
      QString(5000, u' ').replace(u' ', QStringLiteral("begin ")) + QStringLiteral("PrintLn(1);");
  // flat chains nest too, though only past a far larger bound
  QString longChain = QStringLiteral("var a := 1");
  // 30000 binary additions.
  for (int i = 0; i < 30000; ++i)
    longChain += QStringLiteral(" + 1");
  // 30000 chained ".Length" postfix accesses.
  const QString longPostfix =
      QStringLiteral("var s := 'x'") + QString(30000, u' ').replace(u' ', QStringLiteral(".Length")) + u';';
  // 20000 prefix not operators.
  const QString deepNot = QStringLiteral("var b := ") +
                          QString(20000, u' ').replace(u' ', QStringLiteral("not ")) +
                          QStringLiteral("True;");
  for (const QString &src : {deepExpr, deepBlocks, longChain, longPostfix, deepNot}) {
    // A fresh engine per source keeps one compile from affecting the next.
    TPasEngine engine;
    auto program = engine.Compile(src);
    // ASSERT leaves the whole test at the first source that compiles without errors, so the later
    // sources are not checked.
    ASSERT_TRUE(program->HasErrors());
    EXPECT_TRUE(program->MessagesText().contains(QStringLiteral("Nesting too deep")));
  }
}

TEST(PasChecker, CompiledProgramRunsManyTimes)
{
  TPasEngine engine;
  // n has no initializer and is incremented once, so printing 1 on every run shows that each Run
  // starts from fresh globals, not the last run's values.
  auto program =
      engine.Compile(QStringLiteral("var n: Integer; n := n + 1; PrintLn(n); var o := TObject.Create;"));
  ASSERT_FALSE(program->HasErrors());
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(program->Run().Output.toStdString(), "1\n");
  // Running the program adds no messages to it.
  EXPECT_EQ(program->Messages().size(), 0u);
  auto routines = engine.Compile(
      QStringLiteral("procedure A; begin end; function B: Integer; begin Result := 1; end; A;"));
  // Both the procedure and the function appear, in declaration order.
  EXPECT_EQ(routines->RoutineNames(), (QStringList{QStringLiteral("A"), QStringLiteral("B")}));
}

} // namespace
