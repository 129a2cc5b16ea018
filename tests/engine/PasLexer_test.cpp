/*
 * Tests the Pascal lexer from source text to tokens and messages. Each case builds a TPasLexer
 * over a string, calls Tokenize, and checks the tokens through Kinds, the token positions, or the
 * messages it collected. The message vector passed to the constructor is where the lexer reports
 * problems, so valid sources must leave it empty. One test checks only how TPasMessage::ToString
 * formats a message.
 */
#include "engine/PasLexer.h"

#include <gtest/gtest.h>

namespace {

// Renders each token as one word so that a whole case compares as a single string: identifiers by
// their lowercased form, numbers by value, strings by decoded content and symbols by raw text. For
// example "Begin X" gives "id:begin id:x".
QString Kinds(const std::vector<TToken> &ATokens)
{
  QStringList out;
  for (const TToken &t : ATokens) {
    switch (t.Kind) {
    case TTokKind::Ident: out << QStringLiteral("id:") + t.Lower; break;
    case TTokKind::Int: out << QStringLiteral("int:%1").arg(t.Int); break;
    case TTokKind::Float: out << QStringLiteral("float:%1").arg(t.Float); break;
    case TTokKind::Str: out << QStringLiteral("str:") + t.Str; break;
    case TTokKind::Sym: out << t.Text; break;
    case TTokKind::Eof: out << QStringLiteral("eof"); break;
    }
  }
  return out.join(u' ');
}

// String pieces, quoted and #-coded, join into one Str token. All three comment styles are
// dropped. {$IFDEF a} sees {$DEFINE A}, since only "yes" survives. In the last case {$IFNDEF B}
// holds but {$IFDEF C} does not, so x is skipped and y is kept.
TEST(PasLexer, Tokens)
{
  const struct {
    const char *Source, *Tokens;
  } cases[] = {
      {"Begin X:=1; END", "id:begin id:x := int:1 ; id:end eof"},
      {"$1f + 10 .. 2.5e1", "int:31 + int:10 .. float:25 eof"},
      {"a[1..2]", "id:a [ int:1 .. int:2 ] eof"},
      {"'it''s'#13#$41'x'", "str:it's\rAx eof"},
      {"x += 1 { c } (* d *) // e\n y", "id:x += int:1 id:y eof"},
      {"a<>b<=c>=d", "id:a <> id:b <= id:c >= id:d eof"},
      {"{$DEFINE A}{$IFDEF a}yes{$ELSE}no{$ENDIF}", "id:yes eof"},
      {"{$IFNDEF B}{$IFDEF C}x{$ENDIF}y{$ENDIF}", "id:y eof"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Source);
    std::vector<TPasMessage> msgs;
    TPasLexer lex(QString::fromUtf8(c.Source), QString(), msgs);
    EXPECT_EQ(Kinds(lex.Tokenize()).toStdString(), c.Tokens);
    // Every source here is valid, so the lexer must report nothing.
    EXPECT_TRUE(msgs.empty());
  }
}

TEST(PasLexer, PositionsCountLinesAndColumns)
{
  std::vector<TPasMessage> msgs;
  TPasLexer lex(QStringLiteral("a\n  { x\n y }  bb\n\tc"), QStringLiteral("U"), msgs);
  const auto toks = lex.Tokenize();
  ASSERT_EQ(toks.size(), 4u);
  EXPECT_EQ(toks[1].Pos.Line, 3);
  EXPECT_EQ(toks[1].Pos.Col, 7);
  EXPECT_EQ(toks[2].Pos.Line, 4);
  EXPECT_EQ(toks[2].Pos.Col, 2);
  // The file name given to the constructor is stored in each token's position.
  EXPECT_EQ(toks[2].Pos.File.toStdString(), "U");
}

// ToString writes a kind prefix ("Syntax Error" for Error), the text, and the line and column. It
// adds ", file: ..." only when the file is not empty.
TEST(PasLexer, MessagesHaveTheDialectsForm)
{
  const TPasMessage msgs[] = {
      {TMsgKind::Error, QStringLiteral("Unknown name \"Foo\""), {QString(), 3, 5}},
      {TMsgKind::Hint, QStringLiteral("Variable \"x\" declared but never used"), {QString(), 1, 2}},
      {TMsgKind::Warning, QStringLiteral("Unknown directive \"X\""), {QStringLiteral("UUnit"), 4, 1}},
      {TMsgKind::RuntimeError, QStringLiteral("Argument out of range"), {QString(), 7, 3}},
  };
  EXPECT_EQ(msgs[0].ToString().toStdString(), "Syntax Error: Unknown name \"Foo\" [line: 3, column: 5]");
  EXPECT_EQ(msgs[1].ToString().toStdString(),
            "Hint: Variable \"x\" declared but never used [line: 1, column: 2]");
  EXPECT_EQ(msgs[2].ToString().toStdString(),
            "Warning: Unknown directive \"X\" [line: 4, column: 1, file: UUnit]");
  EXPECT_EQ(msgs[3].ToString().toStdString(), "Runtime Error: Argument out of range [line: 7, column: 3]");
}

// Only the first message is checked, so further messages may follow. #$110000 lies past U+10FFFF,
// and the 20-digit literal lies above the 64-bit range.
TEST(PasLexer, BadInputIsReportedAndSkipped)
{
  const struct {
    const char *Source, *Message;
  } cases[] = {
      {"'abc", "Unterminated string"},
      {"{ abc", "Unterminated comment"},
      {"#", "Invalid character code"},
      {"#$110000", "Invalid character code"},
      {"99999999999999999999", "Integer constant out of range"},
      {"{$IFDEF X}", "Missing {$ENDIF}"},
      {"{$ENDIF}", "Unbalanced conditional directive"},
      {"{$I nothing.inc}", "Couldn't find file \"nothing.inc\""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Source);
    std::vector<TPasMessage> msgs;
    TPasLexer lex(QString::fromUtf8(c.Source), QString(), msgs);
    lex.Tokenize();
    ASSERT_FALSE(msgs.empty());
    EXPECT_EQ(msgs[0].Text.toStdString(), c.Message);
  }
}

} // namespace
