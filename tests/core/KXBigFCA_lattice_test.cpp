#include "KXBigFCA_support.h"

#include "core/KXBigFCA.h"
#include "core/KXLatticeWalk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <numeric>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Counts the changes of the lattice it listens to while it lives.
struct TChangeCount final : IKXLatticeListener {
  explicit TChangeCount(TKXLattice &ALattice) : Lattice(ALattice) { Lattice.AddListener(this); }
  ~TChangeCount() override { Lattice.RemoveListener(this); }
  void LatticeChanged(TKXLattice &ASender) override
  {
    EXPECT_EQ(&ASender, &Lattice);
    ++Count;
  }
  void ConceptsChanged(TKXLattice &) override { ++Edits; }
  TKXLattice &Lattice;
  int Count = 0;
  int Edits = 0;
};

std::string Describe(const TKXConcept &C)
{
  return IntSetToText(C.Objs) + IntSetToText(C.Attrs);
}

std::vector<std::string> ConceptTexts(const TKXLattice &ALat)
{
  std::vector<std::string> out;
  for (const auto &c : ALat.Concepts)
    out.push_back(Describe(*c));
  return out;
}

} // namespace

TEST(TKXLattice, SmallContextsGiveTheirConceptsInWalkOrder)
{
  const struct {
    const char *Name;
    std::vector<std::string> Rows;
    int32_t Attrs;
    std::vector<std::string> Concepts;
    std::vector<std::vector<int32_t>> Children;
  } rows[] = {
      {"two objects, shared a",
       {"XX.", "X.X"},
       3,
       {"{1,2}{1}", "{1}{1,2}", "{2}{1,3}", "{}{1,2,3}"},
       {{1, 2}, {3}, {3}, {}}},
      {"bottom only linked afterwards", {"X.", "X."}, 2, {"{1,2}{1}", "{}{1,2}"}, {{1}, {}}},
      {"no attributes", {"", "", ""}, 0, {"{1,2,3}{}"}, {{}}},
      {"no objects", {}, 3, {"{}{1,2,3}"}, {{}}},
      {"one full object", {"XX"}, 2, {"{1}{1,2}"}, {{}}},
      {"chain", {"X..", "XX.", "XXX"}, 3, {"{1,2,3}{1}", "{2,3}{1,2}", "{3}{1,2,3}"}, {{1}, {2}, {}}},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.Name);
    TKXContext con = ContextFromRows(row.Rows);
    con.SetAttrsCount(row.Attrs);
    while (int32_t(con.Attributes().size()) < row.Attrs)
      con.AddAttribute(std::string("a").append(std::to_string(con.Attributes().size() + 1)));
    TGenerated g(con);
    EXPECT_EQ(ConceptTexts(g.Lat), row.Concepts);
    std::vector<std::vector<int32_t>> children;
    for (const auto &c : g.Lat.Concepts) {
      children.emplace_back();
      for (const TKXConcept *ch : c->Children)
        children.back().push_back(ch->Index);
    }
    EXPECT_EQ(children, row.Children);
    EXPECT_EQ(g.Lat.RootConcept(), g.Lat.Concepts.front().get());
    EXPECT_EQ(g.Lat.BottomConcept()->AttrsCount(), row.Attrs);
  }
}

TEST(TKXLattice, GenerateEqualsTheReferenceWalkOnRandomContexts)
{
  std::mt19937 rng(20261212);
  for (int run = 0; run < 1500; run++) {
    const int32_t objs = int32_t(rng() % 41), attrs = int32_t(rng() % 13);
    const double dens = std::uniform_real_distribution<double>(0.05, 0.95)(rng);
    const TKXContext con = RandomContext(rng, objs, attrs, dens);
    TGenerated g(con);
    const std::string diff = LatticeDifference(ReferenceWalk(*&g.Lat.FormalContext()), PlainOf(g.Lat));
    ASSERT_EQ(diff, "") << "run " << run << " (" << objs << " x " << attrs << ", density " << dens << ")";
    for (size_t k = 0; k < g.Lat.Concepts.size(); k++)
      ASSERT_EQ(g.Lat.Concepts[k]->Index, int32_t(k));
  }
}

TEST(TKXLattice, IntentsKeyedByAttributesGiveTheBitsetKeyedLattice)
{
  // Over 256 attributes the walk keys intents by their attribute lists instead of bitsets. Columns
  // that every object has join every intent and change nothing else; empty columns join only
  // the bottom's intent, and change nothing else when no object had every attribute. Both are
  // added to the random tables, and the lattices compared with the padding taken out.
  std::mt19937 rng(4711);
  const int32_t pad = 300;
  for (int run = 0; run < 200; run++) {
    const int32_t objs = int32_t(1 + rng() % 40), attrs = int32_t(1 + rng() % 12);
    const TKXContext con =
        RandomContext(rng, objs, attrs, std::uniform_real_distribution<double>(0.05, 0.95)(rng));
    const TGenerated plain(con);
    const bool full = run % 2 == 0;
    if (!full && plain.Lat.BottomConcept()->ObjsCount() > 0)
      continue;
    TKXContext padded;
    padded.GenerateStdObjsAttrs(objs, attrs + pad);
    for (int32_t o = 0; o < objs; o++)
      for (int32_t a = 0; a < attrs + pad; a++)
        padded.SetElem(o, a, a < attrs ? con.GetElem(o, a) : full);
    TGenerated g(padded);
    TPlainLattice wide = PlainOf(g.Lat);
    TIntSet padding;
    for (int32_t a = attrs; a < attrs + pad; a++)
      padding.Include(a);
    for (TPlainConcept &c : wide)
      c.Attrs.Difference(padding);
    ASSERT_EQ(LatticeDifference(PlainOf(plain.Lat), wide), "")
        << "run " << run << " (" << objs << " x " << attrs << (full ? ", full" : ", empty") << " padding)";
  }
}

TEST(TKXLattice, GenerateEqualsTheBruteForceLatticeInWalkOrder)
{
  std::mt19937 rng(7);
  for (int run = 0; run < 300; run++) {
    const int32_t objs = int32_t(rng() % 12), attrs = int32_t(rng() % 8);
    const TKXContext con =
        RandomContext(rng, objs, attrs, std::uniform_real_distribution<double>(0.1, 0.9)(rng));
    TGenerated g(con);
    const std::string diff = LatticeDifference(WalkOrderOf(BruteForceLattice(con), attrs), PlainOf(g.Lat));
    ASSERT_EQ(diff, "") << "run " << run;
  }
}

TEST(TKXLattice, RowsOfManyBlocksAndWideIntents)
{
  // Objects beyond 256 and attributes beyond 64 cross set blocks and bit words; rows shorter
  // than their words leave the walk without row bitsets.
  const struct {
    int32_t Objs, Attrs;
    double Dens;
  } rows[] = {{300, 70, 0.03}, {500, 1100, 0.005}};
  std::mt19937 rng(3);
  for (const auto &row : rows) {
    SCOPED_TRACE(testing::Message() << row.Objs << " x " << row.Attrs);
    const TKXContext con = RandomContext(rng, row.Objs, row.Attrs, row.Dens);
    TGenerated g(con);
    EXPECT_GT(g.Lat.VertexCount(), 100);
    EXPECT_EQ(LatticeDifference(ReferenceWalk(g.Lat.FormalContext()), PlainOf(g.Lat)), "");
    // The comparison above met packed extents and intents against plain ones.
    const auto packed = std::count_if(g.Lat.Concepts.begin(), g.Lat.Concepts.end(), [](const auto &c) {
      return c->Objs.IsPacked() && c->Attrs.IsPacked();
    });
    EXPECT_GT(packed, 0);
  }
}

TEST(TKXLattice, ManyRoundsAndWideContextsKeepTheWalkOrder)
{
  // Thousands of concepts take several linking rounds, and large extents of many attributes
  // are counted without one bucket per attribute (narrow and wide rows). Each concept's covers
  // are checked against the walk's own computation, the order against the order derived from
  // the lattice alone.
  const struct {
    int32_t Objs, Attrs;
    double Dens;
    int32_t MinConcepts;
  } rows[] = {{2200, 480, 0.016, 8192 + 100}, {1300, 230, 0.03, 1000}};
  std::mt19937 rng(99);
  for (const auto &row : rows) {
    SCOPED_TRACE(testing::Message() << row.Objs << " x " << row.Attrs);
    const TKXContext con = RandomContext(rng, row.Objs, row.Attrs, row.Dens);
    TGenerated g(con);
    ASSERT_GT(g.Lat.VertexCount(), row.MinConcepts);
    const TPlainLattice plain = PlainOf(g.Lat);
    EXPECT_EQ(LatticeDifference(WalkOrderOf(plain, con.AttrsCount()), plain), "");
    const TKXSubContext &sub = g.Lat.FormalContext();
    for (size_t k = 0; k < g.Lat.Concepts.size(); k += 7) {
      const TKXConcept &c = *g.Lat.Concepts[k];
      const auto covers = ReferenceCovers(sub, c.Objs, c.Attrs);
      if (c.Children.size() == 1 && c.Children[0] == g.Lat.BottomConcept() && covers.empty())
        continue; // linked to the empty bottom after the walk
      ASSERT_EQ(covers.size(), c.Children.size()) << "concept " << k;
      for (size_t i = 0; i < covers.size(); i++) {
        ASSERT_TRUE(covers[i].first == c.Children[i]->Objs) << "concept " << k << " child " << i;
        ASSERT_TRUE(covers[i].second == c.Children[i]->Attrs) << "concept " << k << " child " << i;
      }
    }
  }
}

TEST(TKXLattice, ExtentsOfManyObjectsEqualTheReferenceWalk)
{
  // Extents of hundreds of objects are ranked on object bitsets. Empty leading rows move every
  // extent but the top's away from the first words; derived columns (a copy of the first, a
  // random part of it, the first one made the densest so that its cover comes first) make groups
  // of equal columns and candidates inside one larger cover only; object counts off a multiple
  // of 64 leave a partial last word. Columns are cut to extents with the processor's bit
  // instructions and with the portable code.
  const struct {
    int32_t Objs, Attrs;
    double Dens;
    int32_t EmptyLead;
    bool Derived;
  } rows[] = {
      {450, 9, 0.5, 0, false},     {700, 11, 0.3, 0, true},  {390, 10, 0.6, 200, true},
      {640, 12, 0.25, 130, false}, {520, 70, 0.09, 0, true}, {260, 8, 0.85, 65, true},
  };
  std::mt19937 rng(4242);
  for (const auto &row : rows) {
    SCOPED_TRACE(testing::Message() << row.Objs << " x " << row.Attrs << ", lead " << row.EmptyLead);
    TKXContext con = RandomContext(rng, row.Objs, row.Attrs, row.Dens);
    for (int32_t o = 0; o < row.Objs; o++)
      for (int32_t a = 0; a < row.Attrs; a++) {
        if (o < row.EmptyLead)
          con.SetElem(o, a, false);
        else if (row.Derived && a == 0)
          con.SetElem(o, 0, con.GetElem(o, 0) || con.GetElem(o, 1));
        else if (row.Derived && a == row.Attrs - 1)
          con.SetElem(o, a, con.GetElem(o, 0));
        else if (row.Derived && a == row.Attrs - 2)
          con.SetElem(o, a, con.GetElem(o, 0) && con.GetElem(o, a));
      }
    const TPlainLattice reference = ReferenceWalk(TGenerated(con).Lat.FormalContext());
    for (const bool bitInstructions : {true, false}) {
      KXWalk::UseBitInstructions(bitInstructions);
      TGenerated g(con);
      KXWalk::UseBitInstructions(true);
      EXPECT_EQ(LatticeDifference(reference, PlainOf(g.Lat)), "") << "bit instructions " << bitInstructions;
    }
  }
}

TEST(TKXLattice, ExtentsTooLargeToProjectEqualTheReferenceWalk)
{
  // Extents of over 2^17 objects on 256 attributes or more are too large to project: their covers
  // come from the general computation, on object bitsets when that pays, else on rows as bitsets
  // or, past 256 attributes, as lists with the intent's full columns left out; each with the
  // processor's bit instructions and with the portable code. Each object repeats a row of a
  // small context (or is empty), so the lattice is the small context's with every extent grown
  // by the copies, in the order derived from the lattice alone. Derived columns (a copy of the
  // first, a part of it, the first the densest) make groups of equal columns and candidates
  // inside a larger cover; rows repeated in blocks leave candidates with empty words at both ends.
  // Objects of a pattern of their own spread among the others, lacking an attribute that every
  // other pattern has, give a concept below the top that is too large to project and whose
  // column bitsets are cut to an extent that leaves members of those columns out.
  const struct {
    const char *Name;
    int32_t Attrs, Lead;
    double Dens;
    bool Blocks;
    int32_t FullColumns;
    int32_t Spread;
  } rows[] = {
      {"column bitsets, repeats in blocks", 256, 8000, 0.45, true, 0, 0},
      {"column bitsets, repeats interleaved", 256, 0, 0.45, false, 0, 0},
      {"row bitsets", 256, 100000, 0.1, true, 0, 0},
      {"row lists, an attribute of every object", 300, 0, 0.3, true, 1, 0},
      {"row bitsets, intents keyed by lists", 300, 0, 0.3, true, 5, 0},
      {"column bitsets below the top, other objects spread", 256, 0, 0.45, true, 0, 2000},
  };
  const int32_t objs = 136000, patterns = 10, active = 24;
  std::mt19937 rng(8080);
  for (const auto &row : rows) {
    SCOPED_TRACE(row.Name);
    TKXContext small = RandomContext(rng, patterns + 1, row.Attrs, 0);
    std::bernoulli_distribution cell(row.Dens);
    for (int32_t p = 0; p < patterns; p++) {
      for (int32_t a = 0; a < active; a++)
        small.SetElem(p, a, cell(rng));
      small.SetElem(p, 0, small.GetElem(p, 0) || small.GetElem(p, 1));
      small.SetElem(p, active - 1, small.GetElem(p, 0));
      small.SetElem(p, active - 2, small.GetElem(p, 0) && small.GetElem(p, active - 2));
    }
    for (int32_t a = row.Attrs - row.FullColumns; a < row.Attrs; a++)
      for (int32_t p = 0; p <= patterns; p++)
        small.SetElem(p, a, true);
    if (row.Spread > 0) {
      for (int32_t p = 0; p < patterns; p++)
        small.SetElem(p, active, true);
      for (int32_t a = 0; a < active; a++)
        small.SetElem(patterns, a, cell(rng));
    }
    // Pattern `patterns` is the row of the leading or spread objects (empty for leading ones).
    std::vector<int32_t> patternOf(objs);
    for (int32_t o = 0; o < objs; o++) {
      const int32_t k = o - row.Lead;
      patternOf[size_t(o)] = k < 0 || (row.Spread > 0 && o % (objs / row.Spread) == 0) ? patterns
                             : row.Blocks ? int32_t(int64_t(k) * patterns / (objs - row.Lead))
                                          : k % patterns;
    }
    TKXContext con;
    con.GenerateStdObjsAttrs(objs, row.Attrs);
    for (int32_t o = 0; o < objs; o++)
      for (int32_t a : small.Mat()[size_t(patternOf[size_t(o)])])
        con.SetElem(o, a, true);
    TPlainLattice grown = ReferenceWalk(row.Lead > 0 || row.Spread > 0 ? small : [&] {
      TKXContext used = small;
      used.RemoveObj(patterns);
      return used;
    }());
    for (TPlainConcept &c : grown) {
      TIntSet objsOf;
      for (int32_t o = 0; o < objs; o++)
        if (c.Objs.Contains(patternOf[size_t(o)]))
          objsOf.Include(o);
      c.Objs = objsOf;
    }
    const TPlainLattice expected = WalkOrderOf(grown, row.Attrs);
    for (const bool bitInstructions : {true, false}) {
      KXWalk::UseBitInstructions(bitInstructions);
      TGenerated g(con);
      KXWalk::UseBitInstructions(true);
      EXPECT_EQ(LatticeDifference(expected, PlainOf(g.Lat)), "") << "bit instructions " << bitInstructions;
    }
  }
}

TEST(TKXLattice, AWideTopWithThousandsOfCoversKeepsTheWalkOrder)
{
  // Tens of thousands of objects over thousands of short columns: the top has more covers than
  // the walk's membership planes hold, so later ones are found inside covers chained per object.
  // Derived columns (random halves of others) lie inside larger covers. The top's covers are
  // checked against the walk's rule written out: distinct columns by falling size then smallest
  // attribute, each dropped when inside a larger one; the whole order against the order derived
  // from the lattice alone.
  const int32_t objs = 40000, attrs = 4000, derived = 400;
  std::mt19937 rng(515);
  TKXContext con;
  con.GenerateStdObjsAttrs(objs, attrs);
  for (int32_t o = 0; o < objs; o++) {
    con.SetElem(o, o % (attrs - derived), true);
    con.SetElem(o, int32_t(rng() % uint32_t(attrs - derived)), true);
  }
  for (int32_t o = 0; o < objs; o++)
    for (int32_t a = 0; a < derived; a++)
      if (con.GetElem(o, a) && rng() % 2)
        con.SetElem(o, attrs - derived + a, true);
  TGenerated g(con);
  std::vector<std::vector<int32_t>> column(static_cast<size_t>(attrs));
  for (int32_t o = 0; o < objs; o++)
    for (int32_t a : con.Mat()[size_t(o)])
      column[size_t(a)].push_back(o);
  std::vector<int32_t> order(static_cast<size_t>(attrs));
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](int32_t a, int32_t b) { return column[size_t(a)].size() > column[size_t(b)].size(); });
  std::vector<std::pair<TIntSet, TIntSet>> expected;
  std::vector<uint8_t> taken(static_cast<size_t>(attrs), 0);
  for (int32_t a : order) {
    const std::vector<int32_t> &E = column[size_t(a)];
    if (taken[size_t(a)] || E.empty())
      continue;
    bool inside = false;
    for (int32_t b : con.Mat()[size_t(E[0])])
      inside =
          inside || (column[size_t(b)].size() > E.size() &&
                     std::includes(column[size_t(b)].begin(), column[size_t(b)].end(), E.begin(), E.end()));
    TIntSet group;
    for (int32_t b : order)
      if (!taken[size_t(b)] && column[size_t(b)] == E) {
        taken[size_t(b)] = 1;
        group.Include(b);
      }
    if (!inside)
      expected.emplace_back(TIntSet::FromSorted(E), group);
  }
  const TKXConcept &top = *g.Lat.RootConcept();
  ASSERT_GT(top.Children.size(), 3500u);
  ASSERT_EQ(top.Children.size(), expected.size());
  for (size_t i = 0; i < expected.size(); i++) {
    ASSERT_TRUE(top.Children[i]->Objs == expected[i].first) << "child " << i;
    ASSERT_TRUE(top.Children[i]->Attrs == expected[i].second) << "child " << i;
  }
  const TPlainLattice plain = PlainOf(g.Lat);
  EXPECT_EQ(LatticeDifference(WalkOrderOf(plain, attrs), plain), "");
}

TEST(TKXLattice, InvariantsAndRepeatability)
{
  std::mt19937 rng(11);
  const TKXContext con = RandomContext(rng, 60, 10, 0.4);
  TGenerated g(con);
  const TPlainLattice first = PlainOf(g.Lat);
  for (const auto &c : g.Lat.Concepts) {
    for (const TKXConcept *ch : c->Children)
      EXPECT_NE(std::find(ch->Parents.begin(), ch->Parents.end(), c.get()), ch->Parents.end());
    EXPECT_EQ(c->Lattice(), &g.Lat);
    EXPECT_TRUE(c->Attrs == g.Lat.FormalContext().GenClosureAttrs(c->Attrs));
  }
  g.Lat.Generate();
  EXPECT_EQ(LatticeDifference(first, PlainOf(g.Lat)), "");
}

TEST(TKXLattice, IdenticalRowsShareEveryExtent)
{
  TGenerated g(ContextFromRows({"X.X.", "XX..", "X.X.", "..XX"}));
  for (const auto &c : g.Lat.Concepts)
    EXPECT_EQ(c->Objs.Contains(0), c->Objs.Contains(2)) << Describe(*c);
}

TEST(TKXConcept, IntroducedElementsAndTexts)
{
  TKXContext con = ContextFromRows({"XX.", "X.X"});
  con.Attributes()[0]->SetName("big");
  con.Objects()[1]->SetName("dog");
  TGenerated g(con);
  const TKXConcept &top = *g.Lat.Concepts[0], &left = *g.Lat.Concepts[1], &right = *g.Lat.Concepts[2],
                   &bottom = *g.Lat.Concepts[3];
  EXPECT_EQ(top.ObjsIndsToString(), "1, 2");
  EXPECT_EQ(top.AttrsNamesToString(), "big");
  EXPECT_EQ(top.NewAttrsIndsToString(), "1");
  EXPECT_EQ(top.NewObjsIndsToString(), "");
  EXPECT_EQ(right.NewAttrsNamesToString(), "a3");
  EXPECT_EQ(right.NewObjsNamesToString(), "dog");
  EXPECT_EQ(right.ObjsNamesToString(), "dog");
  EXPECT_EQ(left.NewAttrsCount(), 1);
  EXPECT_EQ(left.NewObjsCount(), 1);
  EXPECT_EQ(bottom.ObjsIndsToString(), "");
  EXPECT_EQ(bottom.AttrsIndsToString(), "1, 2, 3");
  EXPECT_EQ(bottom.NewAttrsCount(), 0);
  EXPECT_TRUE(top.Contains(left));
  EXPECT_FALSE(left.Contains(right));
  EXPECT_TRUE(left.IsEqual(left));
  EXPECT_FALSE(left.IsEqual(right));
  EXPECT_EQ(g.Lat.AttrsSetToStrNames(TIntSet{0, 2}), "big, a3");
  EXPECT_EQ(g.Lat.AttrsSetToStrNames(TIntSet{}), "");
}

TEST(TKXConcept, TopAndBottomOfAContext)
{
  const TKXContext con = ContextFromRows({"XX.", "XXX", "X.X"});
  const auto top = TKXConcept::CreateTop(nullptr, con);
  const auto bottom = TKXConcept::CreateBottom(nullptr, con);
  EXPECT_EQ(IntSetToText(top->Objs) + IntSetToText(top->Attrs), "{1,2,3}{1}");
  EXPECT_EQ(IntSetToText(bottom->Objs) + IntSetToText(bottom->Attrs), "{2}{1,2,3}");
  const auto none = TKXConcept::CreateTop(nullptr, TKXContext{});
  EXPECT_TRUE(none->Objs.IsEmpty());
}

TEST(TKXLattice, FindConceptByAttrAndObj)
{
  TKXLattice lat;
  EXPECT_EQ(lat.FindConceptByAttr(0), -1);
  EXPECT_EQ(lat.FindConceptByObj(0), -1);
  lat.LoadAsContext(ContextFromRows({"XX.", "X.X"}));
  EXPECT_EQ(lat.FindConceptByAttr(0), -1); // not generated yet
  lat.Generate();
  EXPECT_EQ(lat.FindConceptByAttr(0), 0);
  EXPECT_EQ(lat.FindConceptByAttr(2), 2);
  EXPECT_EQ(lat.FindConceptByObj(1), 0); // all levels 0: the first in list order
  lat.Concepts[2]->Level = 1;
  lat.Concepts[3]->Level = 2;
  EXPECT_EQ(lat.FindConceptByObj(1), 2);
  lat.Concepts[1]->Level = 1;
  EXPECT_EQ(lat.FindConceptByAttr(1), 1);
}

TEST(TKXLattice, ChangingTheSelectionRegeneratesAndNotifies)
{
  TKXLattice lat;
  TChangeCount changes(lat);
  lat.LoadAsContext(ContextFromRows({"XX.", "X.X", "..X"}));
  EXPECT_EQ(changes.Count, 1);
  EXPECT_TRUE(lat.ReadyInitCon());
  EXPECT_TRUE(lat.ReadyCon());
  EXPECT_FALSE(lat.ReadyLat());
  lat.Generate();
  EXPECT_EQ(changes.Count, 2);
  lat.SubObjs().pop_back();
  lat.ChangeContext();
  EXPECT_EQ(changes.Count, 4); // the regeneration and the change itself
  EXPECT_EQ(lat.ObjsCount(), 2);
  EXPECT_EQ(lat.VertexCount(), 4);
  lat.SubAttrs() = {0};
  lat.ChangeContext();
  EXPECT_EQ(lat.AttrsCount(), 1);
  EXPECT_EQ(ConceptTexts(lat), (std::vector<std::string>{"{1,2}{1}"}));
}

TEST(TKXLattice, LoadsSelectEverythingAndApplyIt)
{
  TKXLattice lat;
  TKXContext con = ContextFromRows({"XX.", "X.X", "..X"});
  lat.LoadAsSubContext(con, TIntSet{0, 2}, TIntSet{1, 2});
  EXPECT_EQ(lat.ObjsCount(), 2);
  EXPECT_EQ(lat.AttrsCount(), 2);
  EXPECT_EQ(lat.GetObj(0), "o2");
  EXPECT_EQ(lat.GetAttr(1), "a3");
  EXPECT_EQ(lat.SubObjs(), (std::vector<int32_t>{0, 1}));
  lat.GenerateRandomContext(7, 5, 0.5);
  EXPECT_EQ(lat.InitialContext().ObjsCount(), 7);
  EXPECT_EQ(lat.ObjsCount(), 7);
  EXPECT_EQ(lat.AttrsCount(), 5);
  EXPECT_EQ(lat.GetAttr(4), "a5");
}

TEST(TKXLattice, AFailedLoadChangesNothing)
{
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "baxel_lattice_load";
  std::filesystem::create_directories(dir);
  const std::string bad = (dir / "bad.cxt").string();
  std::ofstream(bad) << "B\n\nmany\n3\n\n";
  TKXLattice lat;
  lat.LoadAsContext(ContextFromRows({"XX.", "X.X"}));
  lat.Generate();
  const TPlainLattice before = PlainOf(lat);
  TChangeCount changes(lat);
  EXPECT_ANY_THROW(lat.LoadConFromFile(bad, CFT_CXT));
  EXPECT_ANY_THROW(lat.LoadConFromFile((dir / "missing.cxt").string(), CFT_CSV));
  EXPECT_EQ(changes.Count, 0);
  EXPECT_EQ(lat.InitialContext().ObjsCount(), 2);
  EXPECT_EQ(lat.FormalContext().ObjsCount(), 2);
  EXPECT_EQ(lat.SubAttrs().size(), 3u);
  EXPECT_EQ(LatticeDifference(before, PlainOf(lat)), "");
  // A good file afterwards replaces everything and regenerates.
  const std::string good = (dir / "good.cxt").string();
  std::ofstream(good) << "B\n\n1\n2\n\nx\np\nq\nX.\n";
  lat.LoadConFromFile(good, CFT_CXT);
  EXPECT_EQ(ConceptTexts(lat), (std::vector<std::string>{"{1}{1}", "{}{1,2}"}));
  std::filesystem::remove_all(dir);
}

TEST(TKXLattice, GenerateReportsProgress)
{
  // The share of the walk done only rises and is whole only at the last call; the concepts
  // found by each call only rise, to all of them at the last.
  std::mt19937 rng(5);
  TKXLattice lat;
  lat.LoadAsContext(RandomContext(rng, 60, 20, 0.4));
  std::vector<std::pair<int32_t, int32_t>> calls;
  TKXFeedback feedback([&](int32_t ACurrent, int32_t AMaximum) {
    EXPECT_EQ(AMaximum, TKXLattice::ProgressSteps);
    calls.emplace_back(ACurrent, lat.ConceptsFound());
  });
  lat.Generate(&feedback);
  ASSERT_GT(calls.size(), 3u);
  for (size_t k = 1; k < calls.size(); k++) {
    EXPECT_GE(calls[k].first, calls[k - 1].first) << "call " << k;
    EXPECT_GE(calls[k].second, calls[k - 1].second) << "call " << k;
    EXPECT_LT(calls[k - 1].first, TKXLattice::ProgressSteps) << "call " << k - 1;
  }
  EXPECT_GT(calls[calls.size() - 2].first, 0);
  EXPECT_EQ(calls.back(), std::make_pair(TKXLattice::ProgressSteps, lat.VertexCount()));
  EXPECT_EQ(lat.ConceptsFound(), lat.VertexCount());
}

TEST(TKXLattice, AFailingGenerateLeavesAnEmptyLatticeAndNotifies)
{
  std::mt19937 rng(6);
  TKXLattice lat;
  lat.LoadAsContext(RandomContext(rng, 30, 8, 0.5));
  lat.Generate();
  TChangeCount changes(lat);
  TKXFeedback failing([](int32_t, int32_t) { throw std::runtime_error("stop"); });
  EXPECT_THROW(lat.Generate(&failing), std::runtime_error);
  EXPECT_EQ(changes.Count, 1);
  EXPECT_EQ(lat.VertexCount(), 0);
  EXPECT_EQ(lat.RootConcept(), nullptr);
  EXPECT_EQ(lat.BottomConcept(), nullptr);
  lat.Generate();
  EXPECT_GT(lat.VertexCount(), 1);
}

// Feedback that cancels on the AStopAt-th progress call.
struct TStopAfter {
  TStopAfter(TKXLattice &ALat, int AStopAt) : Lat(ALat), StopAt(AStopAt)
  {
    Feedback.SetProgressProc([this](int32_t, int32_t) {
      if (++Calls == StopAt) {
        FoundAtStop = Lat.ConceptsFound();
        Feedback.Cancel();
      }
    });
  }
  TKXLattice &Lat;
  int StopAt;
  int Calls = 0;
  int32_t FoundAtStop = -1;
  TKXFeedback Feedback;
};

TEST(TKXLattice, AStopAtEveryStepLeavesAnEmptyLatticeThatBuildsAgain)
{
  std::mt19937 rng(11);
  const TKXContext con = RandomContext(rng, 60, 20, 0.4);
  const TGenerated ref(con);
  TKXLattice probe;
  probe.LoadAsContext(con);
  TStopAfter count(probe, 0);
  probe.Generate(&count.Feedback);
  ASSERT_GT(count.Calls, 3);
  for (int k = 1; k <= count.Calls; k++) {
    SCOPED_TRACE("stop at call " + std::to_string(k));
    TKXLattice lat;
    lat.LoadAsContext(con);
    TChangeCount changes(lat);
    TStopAfter stop(lat, k);
    try {
      lat.Generate(&stop.Feedback);
      ADD_FAILURE() << "not stopped";
    } catch (const EKXStopped &e) {
      EXPECT_EQ(std::string(e.what()), "Stopped after " + std::to_string(stop.FoundAtStop) + " concepts");
      EXPECT_EQ(e.Found, stop.FoundAtStop);
    }
    EXPECT_EQ(changes.Count, 1);
    EXPECT_EQ(lat.VertexCount(), 0);
    EXPECT_EQ(lat.RootConcept(), nullptr);
    lat.Generate();
    EXPECT_EQ(LatticeDifference(PlainOf(ref.Lat), PlainOf(lat)), "");
  }
}

TEST(TKXLattice, AStopAskedBeforeTheBuildEndsItAtOnce)
{
  std::mt19937 rng(12);
  TKXLattice lat;
  lat.LoadAsContext(RandomContext(rng, 40, 10, 0.5));
  TKXFeedback canceled;
  canceled.Cancel();
  EXPECT_THROW(lat.Generate(&canceled), EKXStopped);
  EXPECT_EQ(lat.VertexCount(), 0);
  lat.Generate();
  EXPECT_GT(lat.VertexCount(), 1);
}

TEST(TKXLattice, TheMemoryBudgetEndsABuildThatWouldPassIt)
{
  std::mt19937 rng(13);
  const TKXContext con = RandomContext(rng, 150, 24, 0.4);
  const TGenerated ref(con);
  ASSERT_GT(ref.Lat.VertexCount(), 5000);
  TKXLattice lat;
  lat.LoadAsContext(con);
  TChangeCount changes(lat);
  lat.SetMemoryBudget(256 << 10);
  try {
    lat.Generate();
    ADD_FAILURE() << "the budget did not trip";
  } catch (const EKXMemoryBudget &e) {
    const std::string text = e.what();
    EXPECT_EQ(text.rfind("The lattice needs more memory than 256 KB (", 0), 0u) << text;
    EXPECT_NE(text.find(std::to_string(e.Found) + " concepts found so far)"), std::string::npos) << text;
    EXPECT_GT(e.Found, 0);
    // Under load the walk may end before a check sees the budget passed: then the covers trip it.
    EXPECT_LE(e.Found, ref.Lat.VertexCount());
  }
  EXPECT_EQ(changes.Count, 1);
  EXPECT_EQ(lat.VertexCount(), 0);
  EXPECT_EQ(lat.BottomConcept(), nullptr);
  // Usable afterwards, with a budget that holds it.
  lat.SetMemoryBudget(size_t(1) << 30);
  lat.Generate();
  EXPECT_EQ(LatticeDifference(PlainOf(ref.Lat), PlainOf(lat)), "");
}

TEST(TKXLattice, AWideSparseContextBuildsInAFewMegabytes)
{
  // Twenty thousand attributes, three per object: the walk keeps intents as their attributes and
  // one bottom key, not a 2.5 KB bitset for every concept and every candidate.
  const int32_t objs = 20000, attrs = 20000;
  std::mt19937 rng(808);
  TKXContext con;
  con.GenerateStdObjsAttrs(objs, attrs);
  for (int32_t o = 0; o < objs; o++)
    for (int k = 0; k < 3; k++)
      con.SetElem(o, int32_t(rng() % uint32_t(attrs)), true);
  TKXLattice lat;
  lat.LoadAsContext(con);
  lat.SetMemoryBudget(size_t(48) << 20);
  lat.Generate();
  EXPECT_GT(lat.VertexCount(), 20000);
  const TKXConcept &top = *lat.RootConcept();
  EXPECT_EQ(lat.BottomConcept()->AttrsCount(), attrs);
  for (size_t k = 0; k < top.Children.size(); k += 997)
    ASSERT_TRUE(top.Children[k]->Objs == lat.FormalContext().GenCommonObjs(top.Children[k]->Attrs)) << k;
}

TEST(TKXLattice, XgmmlOfTheFourConceptExample)
{
  TGenerated g(ContextFromRows({"XX.", "X.X"}));
  EXPECT_EQ(g.Lat.AsXML(), "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                           "<!DOCTYPE graph PUBLIC \"-//John Punin//DTD graph description//EN\" "
                           "\"http://www.cs.rpi.edu/~puninj/XGMML/xgmml.dtd\">\n"
                           "<graph directed=\"1\">\n"
                           "  <node id=\"0\">\n"
                           "    <att name=\"extent\" value=\"1, 2\"/>\n"
                           "    <att name=\"intent\" value=\"1\"/>\n"
                           "  </node>\n"
                           "  <node id=\"1\">\n"
                           "    <att name=\"extent\" value=\"1\"/>\n"
                           "    <att name=\"intent\" value=\"1, 2\"/>\n"
                           "  </node>\n"
                           "  <node id=\"2\">\n"
                           "    <att name=\"extent\" value=\"2\"/>\n"
                           "    <att name=\"intent\" value=\"1, 3\"/>\n"
                           "  </node>\n"
                           "  <node id=\"3\">\n"
                           "    <att name=\"extent\" value=\"\"/>\n"
                           "    <att name=\"intent\" value=\"1, 2, 3\"/>\n"
                           "  </node>\n"
                           "  <edge source=\"0\" target=\"1\"/>\n"
                           "  <edge source=\"0\" target=\"2\"/>\n"
                           "  <edge source=\"1\" target=\"3\"/>\n"
                           "  <edge source=\"2\" target=\"3\"/>\n"
                           "</graph>\n");
}

TEST(TKXLattice, XgmmlOfALargeLatticeIsWrittenInListOrder)
{
  // Thousands of concepts are rendered in runs on several threads: the text is the one written
  // concept by concept.
  std::mt19937 rng(61);
  TGenerated g(RandomContext(rng, 1500, 60, 0.12));
  ASSERT_GT(g.Lat.VertexCount(), 3 * 8192);
  std::string expected = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                         "<!DOCTYPE graph PUBLIC \"-//John Punin//DTD graph description//EN\" "
                         "\"http://www.cs.rpi.edu/~puninj/XGMML/xgmml.dtd\">\n<graph directed=\"1\">\n";
  for (const auto &c : g.Lat.Concepts)
    expected += "  <node id=\"" + std::to_string(c->Index) + "\">\n    <att name=\"extent\" value=\"" +
                c->ObjsIndsToString() + "\"/>\n    <att name=\"intent\" value=\"" + c->AttrsIndsToString() +
                "\"/>\n  </node>\n";
  for (const auto &c : g.Lat.Concepts)
    for (const TKXConcept *child : c->Children)
      expected += "  <edge source=\"" + std::to_string(c->Index) + "\" target=\"" +
                  std::to_string(child->Index) + "\"/>\n";
  expected += "</graph>\n";
  const std::string text = g.Lat.AsXML();
  ASSERT_EQ(text.size(), expected.size());
  EXPECT_TRUE(text == expected);
}

TEST(TKXLattice, XgmmlBeforeGenerateAndToFile)
{
  TKXLattice lat;
  const std::string empty = lat.AsXML();
  EXPECT_NE(empty.find("<!DOCTYPE graph"), std::string::npos);
  EXPECT_NE(empty.find("<graph directed=\"1\"/>"), std::string::npos);
  lat.LoadAsContext(ContextFromRows({"X."}));
  lat.Generate();
  const std::filesystem::path file = std::filesystem::temp_directory_path() / "baxel_lattice.xml";
  lat.SaveLatToFile(file.string(), LFT_XGMML);
  std::ifstream in(file, std::ios::binary);
  const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(written, lat.AsXML());
  std::filesystem::remove(file);
  EXPECT_ANY_THROW(lat.SaveLatToXGMML("/nonexistent-dir/x.xml"));
}

TEST(TKXLattice, XgmmlExportReportsProgressAndACancelKeepsTheOldFile)
{
  std::mt19937 rng(61);
  TGenerated g(RandomContext(rng, 400, 40, 0.25));
  const int32_t n = g.Lat.VertexCount();
  ASSERT_GT(n, 2 * 8192);
  // Progress rises from none to twice the concept count (nodes, then edges); the text is the one
  // written without a feedback.
  std::vector<std::pair<int32_t, int32_t>> steps;
  const TKXFeedback watched([&](int32_t ACurrent, int32_t AMaximum) { steps.emplace_back(ACurrent, AMaximum); });
  std::ostringstream out;
  g.Lat.WriteXGMML(out, &watched);
  EXPECT_TRUE(out.str() == g.Lat.AsXML());
  ASSERT_GT(steps.size(), 4u);
  EXPECT_EQ(steps.front().first, 0);
  EXPECT_EQ(steps.back().first, 2 * n);
  for (size_t i = 0; i < steps.size(); i++) {
    EXPECT_EQ(steps[i].second, 2 * n);
    if (i > 0) {
      EXPECT_GT(steps[i].first, steps[i - 1].first);
    }
  }

  // A cancel at the first progress, at the second (nodes under way) and at the last check (edges
  // under way): the export ends, and the old file stays.
  const std::filesystem::path file = std::filesystem::temp_directory_path() / "baxel_lattice_cancel.xml";
  for (const size_t at : {size_t(1), size_t(2), steps.size() - 1}) {
    SCOPED_TRACE(at);
    {
      std::ofstream old(file, std::ios::binary);
      old << "old content";
    }
    TKXFeedback feedback;
    size_t calls = 0;
    feedback.SetProgressProc([&](int32_t, int32_t) {
      if (++calls == at)
        feedback.Cancel();
    });
    try {
      g.Lat.SaveLatToXGMML(file.string(), &feedback);
      ADD_FAILURE() << "the export did not stop";
    } catch (const EKXStopped &e) {
      EXPECT_EQ(e.Found, std::min(steps[at - 1].first, n));
    }
    EXPECT_EQ(calls, at);
    std::ifstream in(file, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), "old content");
  }
  std::filesystem::remove(file);
}

TEST(TKXContext, RandomFillCellCounts)
{
  const struct {
    int32_t Objs, Attrs;
    double Dens;
    int64_t Cells; // -1: at most the asked count, checked separately
  } rows[] = {
      {10, 10, 0.004, 1}, {10, 10, 0.99, 100}, {10, 10, 1.0, 100}, {10, 10, 7.5, 100},
      {10, 10, 0.0, 0},   {10, 10, -1.0, 0},   {0, 5, 0.5, 0},     {5, 0, 0.5, 0},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(testing::Message() << row.Objs << "x" << row.Attrs << " " << row.Dens);
    TKXContext con;
    EXPECT_TRUE(con.GenerateRndContext(row.Objs, row.Attrs, row.Dens));
    EXPECT_EQ(con.ObjsCount(), row.Objs);
    EXPECT_EQ(int32_t(con.Attributes().size()), row.Attrs);
    int64_t cells = 0;
    for (const TIntSet &r : con.Mat())
      cells += r.Count();
    EXPECT_EQ(cells, row.Cells);
  }
  TKXContext half;
  half.GenerateRndContext(10, 10, 0.5);
  int64_t cells = 0;
  for (const TIntSet &r : half.Mat())
    cells += r.Count();
  EXPECT_LE(cells, 51);
  EXPECT_GE(cells, 40);
}

TEST(TKXContext, RandomFillBeyondThirtyBitCellCounts)
{
  // 2^31 cells: the cell range no longer fits one draw or 32-bit arithmetic.
  TKXContextBase con;
  con.SetObjsCount(1 << 16);
  con.SetAttrsCount(1 << 15);
  con.RandomFillMat(1e-6);
  int64_t cells = 0;
  int32_t lastRow = 0;
  for (int32_t o = 0; o < con.ObjsCount(); o++) {
    cells += con.Mat()[size_t(o)].Count();
    if (!con.Mat()[size_t(o)].IsEmpty())
      lastRow = o;
  }
  EXPECT_GT(cells, 1900);
  EXPECT_LE(cells, 2149);
  EXPECT_GT(lastRow, 1 << 15); // cells reach the upper half of the range
}

TEST(TKXLattice, ListenersAreToldInOrderAndMayLeaveWhileTold)
{
  TKXLattice lat;
  std::vector<std::string> told;
  struct TNamed final : IKXLatticeListener {
    TNamed(std::string AName, std::vector<std::string> &ATold) : Name(std::move(AName)), Told(ATold) {}
    void LatticeChanged(TKXLattice &ALattice) override
    {
      Told.push_back(Name);
      if (LeaveWhenTold)
        ALattice.RemoveListener(LeaveWhenTold);
    }
    std::string Name;
    std::vector<std::string> &Told;
    IKXLatticeListener *LeaveWhenTold = nullptr;
  } first("first", told), second("second", told), third("third", told);
  lat.AddListener(&first);
  lat.AddListener(&second);
  lat.AddListener(&third);
  lat.AddListener(&first); // once only
  second.LeaveWhenTold = &third;
  lat.LoadAsContext(ContextFromRows({"X.", ".X"}));
  EXPECT_EQ(told, (std::vector<std::string>{"first", "second"}));
  lat.RemoveListener(&first);
  lat.RemoveListener(&second);
  told.clear();
  lat.Generate();
  EXPECT_TRUE(told.empty());
}

TEST(TKXLattice, ConceptsWrittenInPlaceAreNoRebuild)
{
  TKXLattice lat;
  lat.LoadAsContext(ContextFromRows({"X.", ".X"}));
  lat.Generate();
  TChangeCount changes(lat);
  lat.NotifyConceptsChanged();
  EXPECT_EQ(changes.Count, 0);
  EXPECT_EQ(changes.Edits, 1);
}
