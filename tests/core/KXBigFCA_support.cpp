/*
 * Builds the same lattice in independent ways so tests can compare them. RandomContext makes the
 * input and PlainOf flattens the tested TKXLattice into index-linked TPlainConcepts. ReferenceWalk
 * repeats the top-down walk slowly through LowerNeighbours, while BruteForceLattice has no order
 * until WalkOrderOf rearranges it. LatticeDifference compares children and parents as ordered
 * vectors, so two lattices match only if concept order and cover order agree.
 */
#include "KXBigFCA_support.h"

#include <algorithm>
#include <map>
#include <sstream>

TKXContext RandomContext(std::mt19937 &ARng, int32_t AObjs, int32_t AAttrs, double ADens)
{
  TKXContext con;
  con.GenerateStdObjsAttrs(AObjs, AAttrs);
  std::bernoulli_distribution cell(ADens);
  // Cells are drawn object by object, attribute by attribute, so the same seed and sizes give the
  // same context.
  for (int32_t o = 0; o < AObjs; o++)
    for (int32_t a = 0; a < AAttrs; a++)
      if (cell(ARng))
        con.SetElem(o, a, true);
  return con;
}

TPlainLattice PlainOf(const TKXLattice &ALat)
{
  TPlainLattice out;
  for (const auto &c : ALat.Concepts) {
    // Covers start empty and are filled from each neighbour's Index, so the indices point into the
    // order of ALat.Concepts.
    TPlainConcept p{c->Objs, c->Attrs, {}, {}};
    for (const TKXConcept *ch : c->Children)
      p.Children.push_back(ch->Index);
    for (const TKXConcept *pa : c->Parents)
      p.Parents.push_back(pa->Index);
    out.push_back(std::move(p));
  }
  return out;
}

namespace {

struct TWalkConcept {
  TIntSet Objs, Attrs;
};

// The least concept has every attribute as its intent and, as its extent, the objects whose row
// holds all of them. With 3 attributes, only rows of Count 3 qualify, and there may be none.
TWalkConcept Bottom(const TKXContextBase &ACon)
{
  TWalkConcept b{{}, ACon.FullAttrSet()};
  for (int32_t o = 0; o < ACon.ObjsCount(); o++)
    if (ACon.Mat()[size_t(o)].Count() == ACon.AttrsCount())
      b.Objs.Include(o);
  return b;
}

bool ProperSubset(const TIntSet &A, const TIntSet &B)
{
  return A.Subset(B) && !(A == B);
}

// Attributes outside C's intent are tried by falling rank, as CalcRanksForObjs gives it over C's
// extent. Within one rank, attributes whose columns agree on every object of C form one group and
// give one candidate. A candidate is dropped when its extent lies strictly inside one already
// kept, so higher ranks win.
std::vector<TWalkConcept> LowerNeighbours(const TKXContextBase &ACon, const TWalkConcept &C, int32_t b)
{
  std::vector<TWalkConcept> work;
  // b is the bottom's extent size; a concept with exactly one object more has only the bottom
  // below it.
  if (C.Objs.Count() == b + 1) {
    work.push_back(Bottom(ACon));
    return work;
  }
  TIntArr ranks;
  ACon.CalcRanksForObjs(C.Objs, ranks);
  int32_t r = 0;
  for (int32_t a = 0; a < ACon.AttrsCount(); a++)
    if (!C.Attrs.Contains(a))
      r = std::max(r, ranks[size_t(a)]);
  TIntSet pool;
  // If every attribute is in the intent, or none outside it has a positive rank, r stays 0 and no
  // candidate is made.
  while (r > 0) {
    for (int32_t a = 0; a < ACon.AttrsCount(); a++)
      if (ranks[size_t(a)] == r)
        pool.Include(a);
    while (!pool.IsEmpty()) {
      // first always matches its own column, so each group is non-empty and the pool shrinks on
      // every pass.
      int32_t first = 0;
      pool.GetFirst(first);
      TIntSet group;
      for (int32_t a : pool) {
        bool same = true;
        for (int32_t o : C.Objs)
          same = same && ACon.GetElem(o, a) == ACon.GetElem(o, first);
        if (same)
          group.Include(a);
      }
      pool.Difference(group);
      TIntSet E = ACon.GenObjsForAttrsInExtent(C.Objs, group);
      group.Union(C.Attrs);
      bool inside = false;
      for (const TWalkConcept &w : work)
        inside = inside || ProperSubset(E, w.Objs);
      if (!inside)
        work.push_back({E, group});
    }
    r--;
  }
  return work;
}

} // namespace

// out is also the breadth-first queue, so concepts appended while scanning k are expanded later in
// the same loop. Concepts are told apart only by extent, found by linear search, so a repeated
// extent adds an edge, not a concept.
TPlainLattice ReferenceWalk(const TKXContextBase &ACon)
{
  TPlainLattice out;
  const int32_t m = ACon.AttrsCount();
  TPlainConcept root;
  root.Objs.FillFromZero(ACon.ObjsCount());
  root.Attrs = ACon.FullAttrSet();
  for (const TIntSet &row : ACon.Mat())
    root.Attrs.Intersection(row);
  const int32_t b = Bottom(ACon).Objs.Count();
  out.push_back(root);
  int32_t bottom = -1;
  for (size_t k = 0; k < out.size(); k++) {
    // The bottom is the first concept reached whose intent holds all m attributes.
    if (bottom < 0 && out[k].Attrs.Count() == m)
      bottom = int32_t(k);
    const std::vector<TWalkConcept> work = LowerNeighbours(ACon, {out[k].Objs, out[k].Attrs}, b);
    for (const TWalkConcept &D : work) {
      int32_t found = -1;
      for (size_t j = 0; j < out.size() && found < 0; j++)
        if (out[j].Objs == D.Objs)
          found = int32_t(j);
      if (found < 0) {
        out.push_back({D.Objs, D.Attrs, {}, {}});
        found = int32_t(out.size() - 1);
      }
      out[k].Children.push_back(found);
      out[size_t(found)].Parents.push_back(int32_t(k));
    }
  }
  // If no full intent was reached, the bottom is appended, and every childless concept is then
  // linked to it.
  if (bottom < 0) {
    const TWalkConcept bot = Bottom(ACon);
    out.push_back({bot.Objs, bot.Attrs, {}, {}});
    bottom = int32_t(out.size() - 1);
  }
  for (size_t k = 0; k < out.size(); k++)
    if (int32_t(k) != bottom && out[k].Children.empty()) {
      out[k].Children.push_back(bottom);
      out[size_t(bottom)].Parents.push_back(int32_t(k));
    }
  return out;
}

std::vector<std::pair<TIntSet, TIntSet>> ReferenceCovers(const TKXContextBase &ACon, const TIntSet &AObjs,
                                                         const TIntSet &AAttrs)
{
  std::vector<std::pair<TIntSet, TIntSet>> out;
  for (TWalkConcept &w : LowerNeighbours(ACon, {AObjs, AAttrs}, Bottom(ACon).Objs.Count()))
    out.emplace_back(std::move(w.Objs), std::move(w.Attrs));
  return out;
}

// Enumerates all 2^m attribute subsets, so m must stay below 32 for the shift. The map keys
// concepts by extent array, merging subsets with equal extents and fixing their order. d becomes a
// child of c when no third extent lies strictly between them, a cubic search.
TPlainLattice BruteForceLattice(const TKXContextBase &ACon)
{
  const int32_t m = ACon.AttrsCount();
  std::map<TIntArr, TIntSet> byExtent;
  for (uint32_t mask = 0; mask < (1u << m); mask++) {
    TIntSet attrs;
    for (int32_t a = 0; a < m; a++)
      if (mask >> a & 1)
        attrs.Include(a);
    const TIntSet ext = ACon.GenCommonObjs(attrs);
    byExtent[ext.ExportAsArray()] = ACon.GenClosureAttrs(attrs);
  }
  TPlainLattice out;
  for (const auto &[ext, intent] : byExtent) {
    TIntSet objs;
    for (int32_t o : ext)
      objs.Include(o);
    out.push_back({objs, intent, {}, {}});
  }
  for (size_t c = 0; c < out.size(); c++)
    for (size_t d = 0; d < out.size(); d++) {
      if (!ProperSubset(out[d].Objs, out[c].Objs))
        continue;
      bool cover = true;
      for (size_t e = 0; e < out.size() && cover; e++)
        cover = !(ProperSubset(out[d].Objs, out[e].Objs) && ProperSubset(out[e].Objs, out[c].Objs));
      if (cover) {
        out[c].Children.push_back(int32_t(d));
        out[d].Parents.push_back(int32_t(c));
      }
    }
  return out;
}

// Top and bottom are the last concepts without parents and without children. A breadth-first
// search from the top over filtered, sorted children renumbers the concepts through index. Parents
// are appended as concepts are visited, so they come in walk order.
TPlainLattice WalkOrderOf(const TPlainLattice &AUnordered, int32_t AAttrsCount)
{
  const size_t n = AUnordered.size();
  size_t top = 0, bottom = 0;
  for (size_t i = 0; i < n; i++) {
    if (AUnordered[i].Parents.empty())
      top = i;
    if (AUnordered[i].Children.empty())
      bottom = i;
  }
  const bool emptyBottom = AUnordered[bottom].Objs.IsEmpty();
  auto smallestNew = [&](size_t parent, size_t child) {
    TIntSet added = AUnordered[child].Attrs;
    added.Difference(AUnordered[parent].Attrs);
    // first starts at AAttrsCount, above every real attribute index.
    int32_t first = AAttrsCount;
    added.GetFirst(first);
    return first;
  };
  // Covers the walk finds: all of them, except that the empty bottom is found only below
  // one-object concepts.
  auto walked = [&](size_t c) {
    std::vector<size_t> kids;
    for (int32_t d : AUnordered[c].Children)
      if (!(emptyBottom && size_t(d) == bottom && AUnordered[c].Objs.Count() != 1))
        kids.push_back(size_t(d));
    std::stable_sort(kids.begin(), kids.end(), [&](size_t x, size_t y) {
      const int32_t cx = AUnordered[x].Objs.Count(), cy = AUnordered[y].Objs.Count();
      // Children of 3, 2 and 2 objects come as the 3-object one first, then the two 2-object ones
      // by their smallest new attribute.
      return cx != cy ? cx > cy : smallestNew(c, x) < smallestNew(c, y);
    });
    return kids;
  };
  std::vector<int32_t> index(n, -1);
  std::vector<size_t> order{top};
  index[top] = 0;
  std::vector<std::vector<size_t>> kids(n);
  for (size_t k = 0; k < order.size(); k++) {
    kids[order[k]] = walked(order[k]);
    for (size_t d : kids[order[k]])
      if (index[d] < 0) {
        index[d] = int32_t(order.size());
        order.push_back(d);
      }
  }
  // The filter in walked can leave the bottom unreached, and it is then placed last.
  if (index[bottom] < 0) {
    index[bottom] = int32_t(order.size());
    order.push_back(bottom);
  }
  TPlainLattice out(order.size());
  for (size_t k = 0; k < order.size(); k++) {
    out[k].Objs = AUnordered[order[k]].Objs;
    out[k].Attrs = AUnordered[order[k]].Attrs;
    for (size_t d : kids[order[k]]) {
      out[k].Children.push_back(index[d]);
      out[size_t(index[d])].Parents.push_back(int32_t(k));
    }
  }
  // Concepts whose only child was filtered out get the bottom back here.
  for (size_t k = 0; k < out.size(); k++)
    if (int32_t(k) != index[bottom] && out[k].Children.empty()) {
      out[k].Children.push_back(index[bottom]);
      out[size_t(index[bottom])].Parents.push_back(int32_t(k));
    }
  return out;
}

// Reports every mismatch: the concept count, then for each shared index the extent and intent,
// children and parents. Concepts past the shorter lattice show only in the count line.
std::string LatticeDifference(const TPlainLattice &AExpected, const TPlainLattice &AActual)
{
  std::ostringstream out;
  auto list = [](const std::vector<int32_t> &v) {
    std::string s;
    for (int32_t x : v)
      s += std::to_string(x) + " ";
    return s;
  };
  if (AExpected.size() != AActual.size())
    out << "concept count " << AExpected.size() << " != " << AActual.size() << "\n";
  for (size_t k = 0; k < std::min(AExpected.size(), AActual.size()); k++) {
    const TPlainConcept &e = AExpected[k], &a = AActual[k];
    if (!(e.Objs == a.Objs) || !(e.Attrs == a.Attrs))
      out << "concept " << k << ": " << IntSetToText(e.Objs) << IntSetToText(e.Attrs)
          << " != " << IntSetToText(a.Objs) << IntSetToText(a.Attrs) << "\n";
    if (e.Children != a.Children)
      out << "children of " << k << ": " << list(e.Children) << "!= " << list(a.Children) << "\n";
    if (e.Parents != a.Parents)
      out << "parents of " << k << ": " << list(e.Parents) << "!= " << list(a.Parents) << "\n";
  }
  return out.str();
}
