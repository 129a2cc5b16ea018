/*
 * Tests the watch list, which keeps expressions sorted without regard to case, putting capitals
 * first when the letters match, and keeps duplicates. Add and SetExpression return the watch's new
 * index. Out-of-range deletes and edits are ignored. Without a running program a value reads as
 * not accessible.
 */
#include "scripting/ide/UDwsIdeWatchList.h"

#include <gtest/gtest.h>

namespace {

// Each step: "+x" adds x, "-N" deletes index N, "N=x" gives watch N the text x.
struct TWatchCase {
  const char *Name;
  QStringList Start;
  QStringList Steps;
  QStringList Expected;
};

// "--1" becomes Delete(-1), and "N=x" splits at the first '=' into the index and the new text.
void Apply(TDwsIdeWatchList &AList, const QString &AStep)
{
  if (AStep.startsWith(u'+'))
    AList.Add(AStep.mid(1));
  else if (AStep.startsWith(u'-'))
    AList.Delete(AStep.mid(1).toInt());
  else
    AList.SetExpression(AStep.section(u'=', 0, 0).toInt(), AStep.section(u'=', 1));
}

TEST(DwsIdeWatchList, KeepsWatchesSortedThroughEdits)
{
  const TWatchCase cases[] = {
      {"start is sorted without case", {"b", "C", "a"}, {}, {"a", "b", "C"}},
      {"same letters: capitals first", {"ab", "AB", "Ab"}, {}, {"AB", "Ab", "ab"}},
      {"add goes to its place", {"a", "c"}, {"+B"}, {"a", "B", "c"}},
      {"an empty expression sorts first", {"a"}, {"+"}, {"", "a"}},
      {"the same text twice stays twice", {"x"}, {"+x"}, {"x", "x"}},
      {"delete takes exactly that watch", {"a", "b", "c"}, {"-1"}, {"a", "c"}},
      {"delete out of range changes nothing", {"a"}, {"-1", "--1"}, {"a"}},
      {"edit moves the watch to its new place", {"a", "b", "c"}, {"0=z"}, {"b", "c", "z"}},
      {"edit out of range changes nothing", {"a"}, {"3=z"}, {"a"}},
  };
  for (const TWatchCase &c : cases) {
    SCOPED_TRACE(c.Name);
    TDwsIdeWatchList list;
    list.Assign(c.Start);
    for (const QString &step : c.Steps)
      Apply(list, step);
    EXPECT_EQ(list.Expressions(), c.Expected);
  }
}

TEST(DwsIdeWatchList, IndexesFollowTheOrder)
{
  TDwsIdeWatchList list;
  // "m" goes in at 0, "a" at 0 before it, and "z" at 2. Renaming "a" to "y" gives m, y, z, so
  // SetExpression returns 1.
  EXPECT_EQ(list.Add(QStringLiteral("m")), 0);
  EXPECT_EQ(list.Add(QStringLiteral("a")), 0);
  EXPECT_EQ(list.Add(QStringLiteral("z")), 2);
  EXPECT_EQ(list.SetExpression(0, QStringLiteral("y")), 1);
  EXPECT_EQ(list.SetExpression(5, QStringLiteral("y")), -1);
}

TEST(DwsIdeWatchList, NoRunMeansNoValue)
{
  TDwsIdeWatchList list;
  list.Add(QStringLiteral("x"));
  // With no program, every index gives the same text.
  EXPECT_EQ(list.ValueText(nullptr, 0), QStringLiteral("[Process not accessible]"));
  EXPECT_EQ(list.ValueText(nullptr, 7), QStringLiteral("[Process not accessible]"));
}

} // namespace
