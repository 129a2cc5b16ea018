/*
 * Tests the lattice and implication helpers: association rules read off the cover pairs of a
 * concept lattice, the threaded writer of rule text, closure under implication lists, the closure
 * operator in its bit and list forms, and the sampled implication basis with its refinement step.
 * Contexts come from ContextFromRows or a seeded RandomContext and are turned into a lattice
 * through TGenerated, so every random case repeats exactly from run to run. The serial walk and
 * the one-thread basis are the reference that the threaded results must match line for line. Work
 * guards are checked for stopping on a cancel flag and for tripping their memory budget.
 */
#include "KXBigFCA_support.h"

#include "core/KXFCAUtils.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

// Collects the text of each rule that WalkAssociationRules reports, in the order it reports them,
// so tests can compare whole lists; AIndices and ASeparator pass straight through to
// AssocRuleText.
std::vector<std::string> RuleLines(const TKXLattice &ALat, int32_t AMinSupport, bool AIndices = true,
                                   std::string_view ASeparator = ".")
{
  std::vector<std::string> lines;
  WalkAssociationRules(
      ALat,
      [&](const TKXConcept &C, const TKXConcept &D) {
        lines.push_back(AssocRuleText(ALat, C, D, AIndices, ASeparator));
      },
      AMinSupport);
  return lines;
}

// Gathers the implications ApproxImplicationBasis emits, in emission order, through the overload
// that takes no random source or thread count.
TImplicationList Basis(const TKXContextBase &ACon, int32_t AIterations)
{
  TImplicationList out;
  ApproxImplicationBasis(
      ACon, [&](const TImplication &AImpl) { out.push_back(AImpl); }, AIterations);
  return out;
}

} // namespace

TEST(AssociationRules, LinesOfTheFourConceptLattice)
{
  // Each string is one object and 'X' marks an attribute it has. Attribute 0 is held by all four
  // objects, attribute 1 by objects 0 and 3, attribute 2 by object 1 only, so {1,2} has support
  // 2/4 = 0.5 and {1,3} has 1/4 = 0.25 in the 1-based text.
  TKXContext con = ContextFromRows({"XX.", "X.X", "X..", "XX."});
  // Only attribute 1 gets a name; the others keep the default names seen in the name-mode line
  // below ("a1", "a3").
  con.Attributes()[1]->SetName("red");
  TGenerated g(con);
  // The minimum support counts objects of the lower concept of each cover: with 1 the empty bottom
  // concept is dropped. Confidence equals support here because the top concept {1} holds all four
  // objects.
  EXPECT_EQ(RuleLines(g.Lat, 1), (std::vector<std::string>{
                                     "{1} -> {1, 2}  (supp: 0.5000, conf: 0.5000)",
                                     "{1} -> {1, 3}  (supp: 0.2500, conf: 0.2500)",
                                 }));
  // Name mode joins names with ", " and the comma separator replaces the decimal point in both
  // numbers.
  EXPECT_EQ(RuleLines(g.Lat, 1, false, ",").front(), "{a1} -> {a1, red}  (supp: 0,5000, conf: 0,5000)");
  // Support 0 admits the empty bottom: support and confidence are written as zeros.
  EXPECT_EQ(RuleLines(g.Lat, 0), (std::vector<std::string>{
                                     "{1} -> {1, 2}  (supp: 0.5000, conf: 0.5000)",
                                     "{1} -> {1, 3}  (supp: 0.2500, conf: 0.2500)",
                                     "{1, 2} -> {1, 2, 3}  (supp: 0.0000, conf: 0.0000)",
                                     "{1, 3} -> {1, 2, 3}  (supp: 0.0000, conf: 0.0000)",
                                 }));
  // The largest child concept has only 2 objects, so a minimum of 3 drops every pair.
  EXPECT_EQ(RuleLines(g.Lat, 3), std::vector<std::string>{});
}

TEST(AssociationRules, EveryCoverOnceInDepthFirstOrder)
{
  TKXLattice empty;
  // An empty lattice and a one-concept lattice have no cover pair and so give no rule.
  EXPECT_TRUE(RuleLines(empty, 0).empty());
  TGenerated single(ContextFromRows({"XX"}));
  EXPECT_TRUE(RuleLines(single.Lat, 0).empty());

  // A fixed seed keeps the random context, and hence the expected order, the same on every run.
  std::mt19937 rng(4);
  TGenerated g(RandomContext(rng, 25, 7, 0.5));
  std::vector<std::pair<int32_t, int32_t>> pairs;
  WalkAssociationRules(
      g.Lat, [&](const TKXConcept &C, const TKXConcept &D) { pairs.emplace_back(C.Index, D.Index); }, 0);
  // The recursive walk, written plainly.
  std::vector<std::pair<int32_t, int32_t>> expected;
  std::vector<bool> visited(g.Lat.Concepts.size());
  // Reference walk: record every child of C first, then descend into each child not yet visited. A
  // concept reached from several parents is expanded once, but each parent still records its own
  // cover to it.
  std::function<void(const TKXConcept &)> collect = [&](const TKXConcept &C) {
    for (const TKXConcept *D : C.Children)
      expected.emplace_back(C.Index, D->Index);
    for (const TKXConcept *D : C.Children)
      if (!visited[size_t(D->Index)]) {
        visited[size_t(D->Index)] = true;
        collect(*D);
      }
  };
  collect(*g.Lat.RootConcept());
  EXPECT_EQ(pairs, expected);
  // The sum of child counts over all concepts is the number of covers; equal list length and equal
  // distinct count together show each cover appears exactly once.
  size_t covers = 0;
  for (const auto &c : g.Lat.Concepts)
    covers += c->Children.size();
  EXPECT_EQ(pairs.size(), covers);
  const std::set<std::pair<int32_t, int32_t>> distinct(pairs.begin(), pairs.end());
  EXPECT_EQ(distinct.size(), covers);
}

TEST(AssociationRules, ParallelLinesAreTheWalksLines)
{
  // Blocks of lines made on several threads come out as the serial walk's lines, in its order:
  // lattices with one block and with many, indices and names, a decimal comma, a support that
  // drops pairs.
  const struct {
    int32_t Objs, Attrs;
    double Dens;
    int32_t MinSupport;
    bool Indices;
    const char *Separator;
  } rows[] = {{30, 6, 0.5, 1, true, "."}, {400, 40, 0.2, 2, true, "."}, {400, 40, 0.2, 0, false, ","},
              {900, 60, 0.15, 1, true, "."}};
  std::mt19937 rng(56);
  // Rows cover a small lattice that fits one block, large ones that need many, name mode with a
  // decimal comma, and a support of 2 that drops pairs.
  for (const auto &row : rows) {
    SCOPED_TRACE(testing::Message() << row.Objs << " x " << row.Attrs);
    TGenerated g(RandomContext(rng, row.Objs, row.Attrs, row.Dens));
    std::string expected;
    // The reference text is the serial lines, each ended by the same "\r\n" passed to
    // WriteAssociationRules.
    for (const std::string &line : RuleLines(g.Lat, row.MinSupport, row.Indices, row.Separator))
      expected += line + "\r\n";
    std::string text;
    size_t lines = 0, blocks = 0;
    WriteAssociationRules(g.Lat, row.MinSupport, row.Indices, row.Separator, "\r\n",
                          [&](std::string_view ABlock, size_t ALines) {
                            text += ABlock;
                            lines += ALines;
                            blocks++;
                          });
    // The line count does not depend on indices or separator, so the default-format serial list is
    // enough to compare against.
    EXPECT_EQ(lines, RuleLines(g.Lat, row.MinSupport).size());
    // Sizes are compared first so that a mismatch fails with a short message before the full
    // comparison.
    ASSERT_EQ(text.size(), expected.size());
    // EXPECT_TRUE instead of EXPECT_EQ keeps megabytes of text out of a failure message.
    EXPECT_TRUE(text == expected);
    if (row.Objs == 900) {
      // The 900 x 60 lattice must have been split into more than 40 blocks, showing the threaded
      // path was used.
      EXPECT_GT(blocks, 40u);
    }
  }
}

TEST(Implications, ClosureUnderImplications)
{
  TImplicationList impls;
  // With no implications the closure is the input set unchanged.
  EXPECT_TRUE(CloseUnderImplications(impls, TIntSet{1, 3}) == (TIntSet{1, 3}));
  // Arguments are premise, conclusion and the full attribute count; each conclusion includes its
  // premise.
  impls.emplace_back(TIntSet{0}, TIntSet{0, 1}, 5);
  impls.emplace_back(TIntSet{1, 2}, TIntSet{1, 2, 3}, 5);
  impls.emplace_back(TIntSet{3}, TIntSet{3, 4}, 5);
  const struct {
    TIntSet In, Out;
  } rows[] = {
      {{}, {}}, {{0}, {0, 1}}, {{0, 2}, {0, 1, 2, 3, 4}}, {{2}, {2}}, {{1, 2}, {1, 2, 3, 4}},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(IntSetToText(row.In));
    EXPECT_EQ(IntSetToText(CloseUnderImplications(impls, row.In)), IntSetToText(row.Out));
  }
  // An empty premise always fires, and its conclusion sets off the others.
  impls.emplace_back(TIntSet{}, TIntSet{0, 2}, 5);
  // IntSetToText writes members one higher, without spaces: {} gains 0 and 2, then 1, 3 and 4,
  // printed as 1 to 5.
  EXPECT_EQ(IntSetToText(CloseUnderImplications(impls, TIntSet{})), "{1,2,3,4,5}");
}

TEST(Implications, RandomSets)
{
  TIntSet s{7};
  // A count of zero or less leaves the set empty, even though it held 7 before.
  RandomAttrSet(s, 0);
  EXPECT_TRUE(s.IsEmpty());
  RandomAttrSet(s, -3);
  EXPECT_TRUE(s.IsEmpty());
  std::vector<int> hits(10);
  // Over 2000 draws on 10 attributes, each attribute must appear between 800 and 1200 times, so
  // roughly half the time and never 10 or above.
  for (int i = 0; i < 2000; i++) {
    RandomAttrSet(s, 10);
    for (int32_t a : s) {
      ASSERT_LT(a, 10);
      hits[size_t(a)]++;
    }
  }
  for (int h : hits) {
    EXPECT_GT(h, 800);
    EXPECT_LT(h, 1200);
  }
  TImplicationList impls;
  impls.emplace_back(TIntSet{}, TIntSet{0}, 4);
  impls.emplace_back(TIntSet{1}, TIntSet{1, 2, 3}, 4);
  for (int i = 0; i < 50; i++) {
    // Every closed sample must contain 0 (the empty premise) and, whenever it holds 1, also 2 and
    // 3.
    const TIntSet c = RandomClosedSet(impls, 4);
    EXPECT_TRUE(c.Contains(0));
    EXPECT_TRUE(!c.Contains(1) || (c.Contains(2) && c.Contains(3)));
  }
}

TEST(Implications, ClosureUnderRandomListsIsTheFixpoint)
{
  // Counters start from the set a word at a time: attribute counts off a multiple of 64, sets
  // with members outside the list's attributes, empty premises.
  std::mt19937 rng(31);
  for (int run = 0; run < 300; run++) {
    // Attribute counts from 1 to 150 are mostly not multiples of 64.
    const int32_t n = int32_t(1 + rng() % 150);
    TImplicationList impls;
    // From zero to 11 random implications; premises are sparser than conclusions, and many
    // premises are empty.
    for (int k = int(rng() % 12); k > 0; k--) {
      TIntSet left, right;
      for (int32_t a = 0; a < n; a++) {
        if (rng() % 20 == 0)
          left.Include(a);
        if (rng() % 10 == 0)
          right.Include(a);
      }
      // Conclusions always contain their premises, as the closure expects.
      right.Union(left);
      impls.emplace_back(left, right, n);
    }
    TIntSet x;
    // Members run from -2 to n+69, so the input has values outside the list's attribute range.
    for (int32_t a = -2; a < n + 70; a++)
      if (rng() % 6 == 0)
        x.Include(a);
    TIntSet expected = x;
    // Plain fixpoint: keep sweeping the list, adding conclusions of firing implications, until a
    // full pass adds nothing.
    for (bool grew = true; grew;) {
      grew = false;
      for (const TImplication &impl : impls)
        if (impl.Left.Subset(expected) && !impl.Right.Subset(expected)) {
          expected.Union(impl.Right);
          grew = true;
        }
    }
    ASSERT_EQ(IntSetToText(CloseUnderImplications(impls, x)), IntSetToText(expected)) << "run " << run;
  }
}

TEST(Implications, ClosureOperatorMatchesTheContext)
{
  // Small extents are intersected by rows, large ones (many objects, few attributes) tested
  // by columns; the lists form (for wide sparse contexts) gives the same closures.
  std::mt19937 rng(8);
  for (int run = 0; run < 60; run++) {
    // Every third run is tall: 1000 to 2499 objects over at most 30 attributes at density 0.8. The
    // other runs have at most 149 objects (possibly none) and up to 90 attributes.
    const bool tall = run % 3 == 0;
    const TKXContext con =
        tall ? RandomContext(rng, int32_t(1000 + rng() % 1500), int32_t(1 + rng() % 30), 0.8)
             : RandomContext(rng, int32_t(rng() % 150), int32_t(1 + rng() % 90), 0.3);
    // Both forms are built from the same context and must agree with each other and with the
    // context's own closure.
    const TClosureOperator bits(con, TClosureForm::Bits), lists(con, TClosureForm::Lists);
    for (int i = 0; i < 20; i++) {
      TIntSet x;
      for (int32_t a = 0; a < con.AttrsCount(); a++)
        if (rng() % (i % 4 == 0 ? 40 : 8) == 0)
          x.Include(a);
      const TIntSet expected = con.GenClosureAttrs(x);
      ASSERT_TRUE(bits.Closure(x) == expected) << IntSetToText(x);
      ASSERT_TRUE(lists.Closure(x) == expected) << IntSetToText(x);
    }
  }
}

TEST(Implications, BasisConvergesToACompleteValidBasis)
{
  std::mt19937 rng(12);
  for (int run = 0; run < 25; run++) {
    // At most 6 attributes keeps every one of the 2^attrs subsets enumerable in the completeness
    // loop.
    const int32_t attrs = int32_t(1 + rng() % 6);
    const TKXContext con = RandomContext(rng, int32_t(rng() % 10), attrs, 0.5);
    const TImplicationList basis = Basis(con, 4000);
    for (const TImplication &impl : basis) {
      // Each listed implication is valid and saturated: its conclusion is exactly the context
      // closure of its premise.
      EXPECT_TRUE(impl.Right == con.GenClosureAttrs(impl.Left));
      EXPECT_EQ(impl.FullAttrsCount, attrs);
    }
    // Complete: a set closed under the basis is closed in the context.
    for (uint32_t mask = 0; mask < (1u << attrs); mask++) {
      TIntSet x;
      for (int32_t a = 0; a < attrs; a++)
        if (mask >> a & 1)
          x.Include(a);
      // Completeness holds if no set closed under the basis fails to be closed in the context.
      const bool closedUnderBasis = CloseUnderImplications(basis, x) == x;
      ASSERT_TRUE(!closedUnderBasis || con.GenClosureAttrs(x) == x)
          << "run " << run << " set " << IntSetToText(x);
    }
  }
}

TEST(Implications, ParallelBasisIsTheSerialOne)
{
  // The same samples give the same list, implication by implication, whatever the threads; the
  // wide sparse contexts take the closure's lists form.
  const struct {
    int32_t Objs, Attrs;
    double Dens;
    int32_t Iterations;
  } rows[] = {{40, 12, 0.4, 3000}, {200, 30, 0.3, 20000}, {300, 70, 0.15, 20000}, {120, 9000, 0.001, 300}};
  std::mt19937 rng(77);
  for (const auto &row : rows) {
    const TKXContext con = RandomContext(rng, row.Objs, row.Attrs, row.Dens);
    std::vector<std::string> lists[3];
    const unsigned threads[3] = {1, 3, 8};
    for (int t = 0; t < 3; t++) {
      // The source is reseeded identically for each thread count, so every run draws the same
      // samples.
      std::mt19937_64 source(uint64_t(row.Attrs) * 1000 + 5);
      ApproxImplicationBasis(
          con,
          [&](const TImplication &AImpl) {
            lists[t].push_back(IntSetToText(AImpl.Left) + " -> " + IntSetToText(AImpl.Right));
          },
          row.Iterations, source, threads[t]);
    }
    SCOPED_TRACE(testing::Message() << row.Objs << " x " << row.Attrs);
    // At least two implications, so the element-by-element comparison checks more than a single
    // line.
    EXPECT_GT(lists[0].size(), 1u);
    for (int t = 1; t < 3; t++) {
      ASSERT_EQ(lists[t].size(), lists[0].size()) << threads[t] << " threads";
      for (size_t k = 0; k < lists[0].size(); k++)
        ASSERT_EQ(lists[t][k], lists[0][k]) << threads[t] << " threads, implication " << k;
    }
  }
}

TEST(Implications, RefinementShrinksPremisesNotInsideTheCounterexample)
{
  // Objects: {a,b,c}, {a,b}, {c}. {a} -> {a,b} is listed; {b} is closed under it but not in
  // the context ({b}'' = {a,b}): the premise {a} is not inside {b} and {a}&{b} is empty and
  // closed, so {b} -> {a,b} is appended.
  const TKXContext con = ContextFromRows({"XXX", "XX.", "..X"});
  const TClosureOperator closure(con);
  TImplicationList impls;
  impls.emplace_back(TIntSet{0}, TIntSet{0, 1}, 3);
  // Counterexample {1}: the listed premise {0} is not inside it, and the text check shows premise
  // {1} with conclusion {0,1} appended.
  RefineWithCounterexample(TIntSet{1}, impls, closure);
  ASSERT_EQ(impls.size(), 2u);
  EXPECT_EQ(IntSetToText(impls[1].Left) + IntSetToText(impls[1].Right), "{2}{1,2}");
  // {a,c} -> {a,b,c} and counterexample {a,b,... } style: a premise that shrinks to a
  // non-closed set is replaced in place.
  impls.clear();
  impls.emplace_back(TIntSet{0, 2}, TIntSet{0, 1, 2}, 3);
  // Premise {0,2} shrinks to {0,2} ∩ {0} = {0}, whose context closure {0,1} differs from it. The
  // single implication is rewritten to {0} -> {0,1}, so the list length stays 1.
  RefineWithCounterexample(TIntSet{0}, impls, closure);
  ASSERT_EQ(impls.size(), 1u);
  EXPECT_EQ(IntSetToText(impls[0].Left) + IntSetToText(impls[0].Right), "{1}{1,2}");
}

TEST(Implications, EmptyAndTrivialBases)
{
  const TKXContext con = ContextFromRows({"XX.", "X.X"});
  // Zero or negative iterations give an empty basis.
  EXPECT_TRUE(Basis(con, 0).empty());
  EXPECT_TRUE(Basis(con, -5).empty());
  // Every set closed: the context of all singletons over two attributes plus the full row.
  EXPECT_TRUE(Basis(ContextFromRows({"X.", ".X", "XX", ".."}), 500).empty());
  // Two objects with no attributes: there is no attribute to imply.
  EXPECT_TRUE(Basis(ContextFromRows({"", ""}), 100).empty());
  // An attribute every object has: the empty premise appears.
  const TImplicationList basis = Basis(ContextFromRows({"XX", "X."}), 500);
  ASSERT_FALSE(basis.empty());
  TGenerated g(ContextFromRows({"XX", "X."}));
  bool emptyPremise = false;
  for (const TImplication &impl : basis)
    emptyPremise = emptyPremise || ImplicationText(g.Lat, impl, true).rfind("{} -> {1", 0) == 0;
  EXPECT_TRUE(emptyPremise);
}

TEST(Implications, TextLines)
{
  TKXContext con = ContextFromRows({"XXX"});
  con.Attributes()[1]->SetName("wet");
  TGenerated g(con);
  const TImplication impl(TIntSet{0, 2}, TIntSet{0, 1, 2}, 3);
  // Index mode writes 1-based numbers without spaces; name mode joins with ", " and uses "wet" for
  // the named attribute.
  EXPECT_EQ(ImplicationText(g.Lat, impl, true), "{1,3} -> {1,2,3}");
  EXPECT_EQ(ImplicationText(g.Lat, impl, false), "{a1, a3} -> {a1, wet, a3}");
  EXPECT_EQ(ImplicationText(g.Lat, TImplication(TIntSet{}, TIntSet{1}, 3), true), "{} -> {2}");
  EXPECT_EQ(LocaleDecimalSeparator(), ".");
}

TEST(WorkGuard, StopsAndBoundsTheRuleWalkAndTheImplicationBasis)
{
  std::mt19937 rng(21);
  const TGenerated g(RandomContext(rng, 150, 24, 0.4));
  // The lattice is large enough (over 4096 vertices) that the walks do real work before any check
  // stops them.
  ASSERT_GT(g.Lat.VertexCount(), 4096);
  {
    TKXFeedback feedback;
    // Arguments: feedback whose cancel flag stops the work, byte budget, label for messages, and
    // the noun for counted items.
    const TKXWorkGuard guard(&feedback, size_t(1) << 30, "The rule walk", "rules");
    int64_t rules = 0;
    try {
      WalkAssociationRules(
          g.Lat,
          [&](const TKXConcept &, const TKXConcept &) {
            // Cancelling after the tenth rule makes the walk throw EKXStopped, whose Found is the
            // number of rules delivered before it stopped.
            if (++rules == 10)
              feedback.Cancel();
          },
          0, &guard);
      ADD_FAILURE() << "the walk did not stop";
    } catch (const EKXStopped &e) {
      EXPECT_EQ(e.Found, rules);
      EXPECT_EQ(std::string(e.what()), "Stopped after " + std::to_string(rules) + " rules");
    }
  }
  {
    // Each rule holds 100 bytes against a 65536-byte budget, so the budget trips after a few
    // hundred rules.
    const TKXWorkGuard guard(nullptr, 64 << 10, "The rule walk", "rules");
    try {
      WalkAssociationRules(
          g.Lat, [&](const TKXConcept &, const TKXConcept &) { guard.Hold(100); }, 0, &guard);
      ADD_FAILURE() << "the budget did not trip";
    } catch (const EKXMemoryBudget &e) {
      // The message starts with the label and the budget written by MemoryText.
      EXPECT_EQ(std::string(e.what()).rfind("The rule walk needs more memory than 64 KB (", 0), 0u) << e.what();
    }
  }
  {
    // The threaded lines stop and count their intent texts against the budget as well.
    TKXFeedback canceled;
    // The feedback is cancelled before the call, so the threaded writer must stop without writing
    // anything useful.
    canceled.Cancel();
    const TKXWorkGuard guard(&canceled, size_t(1) << 30, "The rule walk", "rules");
    auto none = [](std::string_view, size_t) {};
    EXPECT_THROW(WriteAssociationRules(g.Lat, 0, true, ".", "\n", none, &guard), EKXStopped);
    const TKXWorkGuard small(nullptr, 64 << 10, "The rule walk", "rules");
    // Name mode with a 64 KB budget: the intent texts held by the threads must trip the budget.
    EXPECT_THROW(WriteAssociationRules(g.Lat, 0, false, ".", "\n", none, &small), EKXMemoryBudget);
  }
  {
    TKXFeedback canceled;
    canceled.Cancel();
    const TKXWorkGuard guard(&canceled, size_t(1) << 30, "The implication basis", "implications");
    // The basis is computed from the lattice's own context; a pre-cancelled guard stops it.
    EXPECT_THROW(ApproxImplicationBasis(
                     g.Lat.FormalContext(), [](const TImplication &) {}, 10000, &guard),
                 EKXStopped);
  }
  {
    // A 1 KB budget is too small for the basis on this context.
    const TKXWorkGuard guard(nullptr, 1 << 10, "The implication basis", "implications");
    EXPECT_THROW(ApproxImplicationBasis(
                     g.Lat.FormalContext(), [](const TImplication &) {}, 10000, &guard),
                 EKXMemoryBudget);
  }
  // A guard that holds lets every rule through.
  const TKXWorkGuard roomy(nullptr, size_t(1) << 30, "The rule walk", "rules");
  size_t all = 0, guarded = 0;
  // Unguarded count, taken as the reference for the walk under a roomy guard.
  WalkAssociationRules(
      g.Lat, [&](const TKXConcept &, const TKXConcept &) { all++; }, 0);
  WalkAssociationRules(
      g.Lat, [&](const TKXConcept &, const TKXConcept &) { guarded++; }, 0, &roomy);
  EXPECT_EQ(guarded, all);
}
