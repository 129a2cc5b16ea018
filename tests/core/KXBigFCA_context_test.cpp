/*
 * Checks the context classes: a cross table with objects as rows and attributes as columns, each
 * row holding a set of column indices. The tests cover edits that renumber rows and columns, the
 * derivation operators between object and attribute sets, copies and sub-contexts that select and
 * reorder, the XML export, and the set-to-text helpers. Most contexts are built with
 * ContextFromRows from strings of X and dots, one string per object.
 */
#include "core/KXBigFCA.h"
#include "KXBigFCA_support.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Collects the names of a list of element pointers, in order, for comparison.
std::vector<std::string> Names(const auto &AElems)
{
  std::vector<std::string> out;
  for (const auto &e : AElems)
    out.push_back(e->Name());
  return out;
}

TIntArr Row(const TKXContextBase &ACon, int32_t r)
{
  // A row as an array of the attribute indices it holds.
  return ACon.Mat()[size_t(r)].ExportAsArray();
}

} // namespace

TEST(TKXContext, ColumnEditsRemapRows)
{
  // Each case starts from one object with Attrs attributes and the Row set, applies one edit, and
  // checks the returned flag and the remapped row; a failed edit leaves the row untouched. Moving
  // 2 to 0 in {0,2,3}: column 2 becomes 0 and columns 0 and 1 shift to 1 and 2, giving {0,1,3}.
  // Inserting at 0 shifts {0,2} to {1,3}; inserting at the count appends; removing 1 from {0,1,2}
  // drops it and shifts 2 down.
  const struct {
    const char *Name;
    TIntArr Row;
    int32_t Attrs;
    int Op; // 0 insert, 1 remove, 2 move
    int32_t A, B;
    bool Ok;
    TIntArr Expected;
  } cases[] = {
      {"move 2 to 0", {0, 2, 3}, 4, 2, 2, 0, true, {0, 1, 3}},
      {"move 0 to 2", {0, 1}, 4, 2, 0, 2, true, {0, 2}},
      {"move same place", {0, 1}, 4, 2, 1, 1, false, {0, 1}},
      {"move out of range", {0, 1}, 4, 2, 1, 4, false, {0, 1}},
      {"insert at 0", {0, 2}, 3, 0, 0, 0, true, {1, 3}},
      {"insert appends", {0, 2}, 3, 0, 3, 0, true, {0, 2}},
      {"insert past end", {0, 2}, 3, 0, 4, 0, false, {0, 2}},
      {"insert negative", {0, 2}, 3, 0, -1, 0, false, {0, 2}},
      {"remove middle", {0, 1, 2}, 3, 1, 1, 0, true, {0, 1}},
      {"remove at count", {0, 1, 2}, 3, 1, 3, 0, false, {0, 1, 2}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    TKXContext con;
    con.GenerateStdObjsAttrs(1, c.Attrs);
    for (int32_t a : c.Row)
      con.SetElem(0, a, true);
    const bool ok = c.Op == 0   ? con.InsertAttr(c.A)
                    : c.Op == 1 ? con.RemoveAttr(c.A)
                                : con.MoveAttr(c.A, c.B);
    EXPECT_EQ(ok, c.Ok);
    EXPECT_EQ(Row(con, 0), c.Expected);
    // The attribute list must stay as long as the count after every edit, failed or not.
    EXPECT_EQ(int32_t(con.Attributes().size()), con.AttrsCount());
  }
}

TEST(TKXContext, NamesFollowStructureEdits)
{
  TKXContext con;
  con.GenerateStdObjsAttrs(2, 2);
  // The inserted attribute is named from its position, a1, while the old ones keep their names.
  EXPECT_TRUE(con.InsertAttr(0));
  EXPECT_EQ(Names(con.Attributes()), (std::vector<std::string>{"a1", "a1", "a2"}));
  // Inserting at the count appends.
  EXPECT_TRUE(con.InsertObj(2));
  EXPECT_EQ(Names(con.Objects()), (std::vector<std::string>{"o1", "o2", "o3"}));
  EXPECT_TRUE(con.MoveObj(2, 0));
  EXPECT_EQ(Names(con.Objects()), (std::vector<std::string>{"o3", "o1", "o2"}));
  EXPECT_TRUE(con.RemoveObj(1));
  EXPECT_EQ(Names(con.Objects()), (std::vector<std::string>{"o3", "o2"}));
  // Index 2 equals the count, so nothing is removed.
  EXPECT_FALSE(con.RemoveObj(2));
  EXPECT_EQ(con.ObjsCount(), 2);
}

TEST(TKXContext, RowEditsShiftRows)
{
  TKXContext con = ContextFromRows({"X..", ".X.", "..X"});
  // Moving row 0 to 2 shifts rows 1 and 2 up, giving {1}, {2}, {0}.
  EXPECT_TRUE(con.MoveObj(0, 2));
  EXPECT_EQ(Row(con, 0), (TIntArr{1}));
  EXPECT_EQ(Row(con, 2), (TIntArr{0}));
  // An empty row goes in at 1, and the old row 1, {2}, moves to 2.
  EXPECT_TRUE(con.InsertObj(1));
  EXPECT_EQ(con.ObjsCount(), 4);
  EXPECT_TRUE(Row(con, 1).empty());
  EXPECT_EQ(Row(con, 2), (TIntArr{2}));
}

TEST(TKXContext, CountSetters)
{
  TKXContext con = ContextFromRows({"XX.X"});
  // Shrinking drops column 3 for good; growing back adds empty columns.
  con.SetAttrsCount(2);
  EXPECT_EQ(Row(con, 0), (TIntArr{0, 1}));
  con.SetAttrsCount(4);
  EXPECT_EQ(Row(con, 0), (TIntArr{0, 1}));
  // A negative count leaves the objects as they are.
  con.SetObjsCount(-1);
  EXPECT_EQ(con.ObjsCount(), 1);
  con.SetObjsCount(3);
  EXPECT_EQ(con.ObjsCount(), 3);
  EXPECT_TRUE(Row(con, 2).empty());
}

TEST(TKXContext, DerivationOperators)
{
  // Rows {0,1}, {0,2}, {0} and an empty one.
  const TKXContext con = ContextFromRows({"XX.", "X.X", "X..", "...."});
  // The empty attribute set is held by all four objects, but the empty object set yields no
  // attributes rather than all of them.
  EXPECT_EQ(con.GenCommonObjs({}).Count(), 4);
  EXPECT_TRUE(con.GenCommonAttrs({}).IsEmpty());
  // {0,1} ∩ {0,2} = {0}; the union is {0,1,2}.
  EXPECT_EQ(con.GenCommonAttrs({0, 1}).ExportAsArray(), (TIntArr{0}));
  EXPECT_EQ(con.GenOccurringAttrs({0, 1}).ExportAsArray(), (TIntArr{0, 1, 2}));
  // No object holds both 1 and 2, and here that closes to the full set, unlike GenCommonAttrs on
  // an empty set; only object 0 holds 1, so its row {0,1} is the closure; the empty set reaches
  // the empty row, so nothing is common.
  EXPECT_EQ(con.GenClosureAttrs({1, 2}).ExportAsArray(), (TIntArr{0, 1, 2}));
  EXPECT_EQ(con.GenClosureAttrs({1}).ExportAsArray(), (TIntArr{0, 1}));
  EXPECT_TRUE(con.GenClosureAttrs({}).IsEmpty());
  EXPECT_EQ(con.GenObjsForAttr(0).ExportAsArray(), (TIntArr{0, 1, 2}));
  EXPECT_EQ(con.GenCommonObjs({0, 2}).ExportAsArray(), (TIntArr{1}));
  // Objects of the extent {1,2} that hold attribute 0: both of them.
  EXPECT_EQ(con.GenObjsForAttrsInExtent({1, 2}, {0}).ExportAsArray(), (TIntArr{1, 2}));
  EXPECT_EQ(con.FullAttrSet().ExportAsArray(), (TIntArr{0, 1, 2}));
  TIntArr ranks;
  con.CalcRanksForObjs({0, 1, 3}, ranks);
  EXPECT_EQ(ranks, (TIntArr{2, 1, 1}));
}

TEST(TKXContext, AssignAndSubContextCopies)
{
  TKXContext con = ContextFromRows({"XX.", "X.X", ".XX"});
  con.Objects()[1]->SetName("second");
  TKXContext copy;
  copy.Assign(con);
  EXPECT_EQ(Names(copy.Objects()), Names(con.Objects()));
  EXPECT_EQ(copy.Mat(), con.Mat());

  TKXContext sub;
  // Objects 1 and 2 with attributes 1 and 2, renumbered from 0: "X.X" keeps column 2 as 1, ".XX"
  // keeps both as {0,1}; names are copied too.
  sub.LoadAsSubContext(con, {1, 2}, {1, 2});
  EXPECT_EQ(Names(sub.Objects()), (std::vector<std::string>{"second", "o3"}));
  EXPECT_EQ(Names(sub.Attributes()), (std::vector<std::string>{"a2", "a3"}));
  EXPECT_EQ(Row(sub, 0), (TIntArr{1}));
  EXPECT_EQ(Row(sub, 1), (TIntArr{0, 1}));
}

TEST(TKXSubContext, UpdateSelectsAndRenumbers)
{
  TKXContext con = ContextFromRows({"XX.", "X.X", ".XX"});
  TKXSubContext sub(&con);
  sub.SubObjsInds() = {0, 2};
  sub.SubAttrsInds() = {1, 2};
  // Rows 0 and 2 restricted to columns 1 and 2: "XX." gives {0}, ".XX" gives {0,1}.
  sub.Update();
  EXPECT_EQ(sub.ObjsCount(), 2);
  EXPECT_EQ(sub.AttrsCount(), 2);
  EXPECT_EQ(Row(sub, 0), (TIntArr{0}));
  EXPECT_EQ(Row(sub, 1), (TIntArr{0, 1}));
  EXPECT_EQ(sub.GetObj(1)->Name(), "o3");
  EXPECT_EQ(sub.GetAttr(0)->Name(), "a2");
  // Indices outside the selection throw.
  EXPECT_THROW(sub.GetObj(2), std::out_of_range);
  EXPECT_THROW(sub.GetAttr(-1), std::out_of_range);

  sub.SubObjsInds() = {0, 1, 2};
  sub.SubAttrsInds() = {0, 1, 2};
  sub.Update();
  EXPECT_EQ(sub.Mat(), con.Mat());

  // Full-length lists in another order select rows and columns in that order.
  sub.SubObjsInds() = {2, 0, 1};
  sub.SubAttrsInds() = {1, 2, 0};
  // New row 0 is object 2, ".XX", with columns 1 and 2 becoming 0 and 1; row 1 is object 0, "XX.",
  // with columns 0 and 1 becoming 2 and 0.
  sub.Update();
  EXPECT_EQ(Row(sub, 0), (TIntArr{0, 1}));
  EXPECT_EQ(Row(sub, 1), (TIntArr{0, 2}));
  EXPECT_EQ(Row(sub, 2), (TIntArr{1, 2}));

  // Indices that do not exist in the initial context are dropped, never read.
  sub.SubObjsInds() = {0, 7};
  sub.SubAttrsInds() = {-1, 2};
  // 7 and -1 are out of range, leaving only object 0 and attribute 2.
  sub.Update();
  EXPECT_EQ(sub.ObjsCount(), 1);
  EXPECT_EQ(sub.AttrsCount(), 1);

  TKXContext empty;
  TKXSubContext none(&empty);
  none.SubObjsInds() = {0};
  // With no objects, the selection is cleared as well as the rows.
  none.Update();
  EXPECT_TRUE(none.SubObjsInds().empty());
  EXPECT_EQ(none.ObjsCount(), 0);
}

TEST(TKXSubContext, AsXMLKeepsEveryMember)
{
  TKXContext con = ContextFromRows({"X.X", "..."});
  con.Objects()[0]->SetName("a<\"&'>b");
  TKXSubContext sub(&con);
  sub.SubObjsInds() = {0, 1};
  sub.SubAttrsInds() = {0, 1, 2};
  sub.Update();
  // Names are escaped inside attributes, n holds zero-based indices, and an empty row is a
  // self-closing element.
  EXPECT_EQ(sub.AsXML(), "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>\n"
                         "<Context>\n"
                         "  <objects>\n"
                         "    <obj id=\"a&lt;&quot;&amp;&apos;&gt;b\" n=\"0\"/>\n"
                         "    <obj id=\"o2\" n=\"1\"/>\n"
                         "  </objects>\n"
                         "  <attributes>\n"
                         "    <attr id=\"a1\" n=\"0\"/>\n"
                         "    <attr id=\"a2\" n=\"1\"/>\n"
                         "    <attr id=\"a3\" n=\"2\"/>\n"
                         "  </attributes>\n"
                         "  <context>\n"
                         "    <r n=\"0\">\n"
                         "      <a>0</a>\n"
                         "      <a>2</a>\n"
                         "    </r>\n"
                         "    <r n=\"1\"/>\n"
                         "  </context>\n"
                         "</Context>\n");
  TKXSubContext empty(&con);
  empty.SubAttrsInds() = {0};
  empty.Update();
  // With no objects, the objects element is still written, opened and closed on two lines.
  EXPECT_NE(empty.AsXML().find("<objects>\n  </objects>"), std::string::npos);

  // Characters XML cannot carry become U+FFFD; every other character stays.
  con.Objects()[1]->SetName("x\xEF\xBF\xBEy\xEF\xBF\xBFz\x01\xEF\xBF\xBD\xE2\x82\xAC");
  // The rename made through the context shows in the sub-context's XML without calling Update
  // again.
  EXPECT_NE(sub.AsXML().find("id=\"x\xEF\xBF\xBDy\xEF\xBF\xBDz\xEF\xBF\xBD\xEF\xBF\xBD\xE2\x82\xAC\""),
            std::string::npos);
}

TEST(SetTexts, IntSetToText)
{
  EXPECT_EQ(IntSetToText({}), "{}");
  // Indices are written one-based.
  EXPECT_EQ(IntSetToText({0, 1}), "{1,2}");
  EXPECT_EQ(IntSetToShortText({4}), "{5}");
  TIntSet many;
  many.FillFromZero(200);
  const std::string shortText = IntSetToShortText(many);
  // The short text stays within 257 characters and ends in "...}" after a whole number, cut at a
  // comma.
  EXPECT_LE(shortText.size(), 257u);
  ASSERT_GE(shortText.size(), 5u);
  EXPECT_EQ(shortText.substr(shortText.size() - 4), "...}");
  // The last number before the dots is whole: the text is a prefix of the full one up to a comma.
  const std::string full = IntSetToText(many);
  const std::string kept = shortText.substr(0, shortText.size() - 4);
  EXPECT_EQ(full.substr(0, kept.size()), kept);
  EXPECT_EQ(kept.back(), ',');
}
