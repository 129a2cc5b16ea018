/*
 * Exercises TTextSearch through tables of forward and backward searches, range limits, invalid
 * patterns and replacement expansion. Each case builds a search from a pattern and options and
 * checks IsValid. It then calls Forward with a start, range end and skip position, or Backward
 * with a start and lower bound, and compares the start and length of the match.
 */
#include "scripting/TextSearch.h"

#include <gtest/gtest.h>

namespace {

// SkipEmptyAt goes only to Forward. With -1 an empty match at From is accepted, while with From
// itself the search moves past it.
struct TCase {
  const char *Name;
  QString Text;
  QString Pattern;
  TTextSearchOptions Options;
  bool Backwards;
  qsizetype From;
  qsizetype SkipEmptyAt;
  qsizetype Start; // -1: not found
  qsizetype Length;
};

// The three flags are, in order, case sensitivity, whole words and regular expression, as the rows
// that use these helpers show.
TTextSearchOptions Plain()
{
  return {};
}
TTextSearchOptions Cased()
{
  return {true, false, false};
}
TTextSearchOptions Words()
{
  return {false, true, false};
}
TTextSearchOptions Regex()
{
  return {false, false, true};
}

} // namespace

TEST(TTextSearch, FindsTheNextMatchInEitherDirection)
{
  const QString text = QStringLiteral("Cat concat cat\nCATALOG cat");
  // In this text 'cat' matches at 0, 7, 11, 15 and 23. Plain search from 3 finds 7 inside concat,
  // whole words skip 7 and 15, and backward from 11 gives 7 because a match starting at From is
  // passed over.
  const TCase cases[] = {
      {"plain ignores case", text, "cat", Plain(), false, 0, -1, 0, 3},
      {"plain from the caret", text, "cat", Plain(), false, 3, -1, 7, 3},
      {"case sensitive skips Cat", text, "cat", Cased(), false, 0, -1, 7, 3},
      {"whole words skip concat", text, "cat", Words(), false, 1, -1, 11, 3},
      {"whole words skip CATALOG", text, "cat", Words(), false, 12, -1, 23, 3},
      {"nothing after the last", text, "cat", Plain(), false, 24, -1, -1, 0},
      {"backward from a match's start passes it", text, "cat", Plain(), true, 11, -1, 7, 3},
      {"backward from the end", text, "cat", Plain(), true, text.size(), -1, 23, 3},
      {"backward before the first", text, "cat", Plain(), true, 0, -1, -1, 0},
      {"regex", text, "c[a-z]+t", Regex(), false, 1, -1, 4, 6},
      {"regex line start is per line", text, "^CAT", {true, false, true}, false, 1, -1, 15, 3},
      {"empty match at the caret moves on", text, "^", Regex(), false, 0, 0, 15, 0},
      {"empty match at the caret when not repeating", text, "^", Regex(), false, 0, -1, 0, 0},
      {"backward never finds the empty match at the caret", text, "^", Regex(), true, 15, -1, 0, 0},
      {"regex characters are plain in plain search", QStringLiteral("a.b axb"), "a.b", Plain(), false, 1, -1,
       -1, 0},
  };
  for (const TCase &c : cases) {
    SCOPED_TRACE(c.Name);
    const TTextSearch search(c.Pattern, c.Options);
    ASSERT_TRUE(search.IsValid()) << search.ErrorText().toStdString();
    const TTextMatch m = c.Backwards ? search.Backward(c.Text, c.From, 0)
                                     : search.Forward(c.Text, c.From, 0, c.Text.size(), c.SkipEmptyAt);
    EXPECT_EQ(m.Start, c.Start);
    if (c.Start >= 0) {
      EXPECT_EQ(m.Length, c.Length);
    }
  }
}

TEST(TTextSearch, StaysInsideTheRange)
{
  const QString text = QStringLiteral("cat cat cat");
  const TTextSearch search(QStringLiteral("cat"), Plain());
  // Forward's last two arguments bound the range [4,7): the 'cat' at 4 fits, but with 6 as the end
  // it would run past the range. Backward with bound 4 still finds 8, yet from 4 it finds nothing.
  EXPECT_EQ(search.Forward(text, 0, 4, 7).Start, 4);
  EXPECT_FALSE(search.Forward(text, 5, 4, 7).Found());
  EXPECT_FALSE(search.Forward(text, 0, 4, 6).Found()); // the match would run past the range
  EXPECT_EQ(search.Backward(text, 11, 4).Start, 8);
  EXPECT_FALSE(search.Backward(text, 4, 4).Found());
}

TEST(TTextSearch, ABadRegularExpressionIsReportedAndMatchesNothing)
{
  const TTextSearch search(QStringLiteral("a(b"), Regex());
  EXPECT_FALSE(search.IsValid());
  EXPECT_TRUE(search.ErrorText().startsWith(QStringLiteral("Invalid regular expression")));
  EXPECT_FALSE(search.Forward(QStringLiteral("a(b"), 0, 0, 3).Found());
  EXPECT_TRUE(TTextSearch(QStringLiteral("a(b"), Plain()).IsValid());
  // An empty pattern is invalid even in plain mode.
  EXPECT_FALSE(TTextSearch(QString(), Plain()).IsValid());
}

TEST(TTextSearch, ReplacementsExpandGroupsOnlyForRegularExpressions)
{
  const QString text = QStringLiteral("x = Foo(1);");
  const TTextSearch regex(QStringLiteral("(\\w+)\\((\\d)\\)"), Regex());
  const TTextMatch m = regex.Forward(text, 0, 0, text.size());
  ASSERT_EQ(m.Start, 4);
  // Both $2 and \1 pick groups, giving 1 and Foo. A doubled backslash yields one backslash, and
  // the missing group 9 expands to nothing. A plain search returns the replacement unchanged.
  EXPECT_EQ(regex.Expand(text, m, QStringLiteral("$2:\\1 \\\\ $9")), QStringLiteral("1:Foo \\ "));
  const TTextSearch plain(QStringLiteral("Foo"), Plain());
  EXPECT_EQ(plain.Expand(text, plain.Forward(text, 0, 0, text.size()), QStringLiteral("$1")),
            QStringLiteral("$1"));
}
