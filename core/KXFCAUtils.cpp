#include "core/KXFCAUtils.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <chrono>
#include <locale>
#include <random>

namespace {

std::mt19937_64 &RandomSource()
{
  static std::mt19937_64 source(uint64_t(std::chrono::system_clock::now().time_since_epoch().count()) ^
                                uint64_t(std::random_device{}()));
  return source;
}

std::string FixedFour(double AValue, std::string_view ASeparator)
{
  char buf[64];
  const auto res = std::to_chars(buf, buf + sizeof buf, AValue, std::chars_format::fixed, 4);
  std::string text(buf, res.ptr);
  if (const size_t dot = text.find('.'); dot != std::string::npos)
    text.replace(dot, 1, ASeparator);
  return text;
}

} // namespace

void WalkAssociationRules(const TKXLattice &ALat, const TAssocRuleProc &AProc, int32_t AMinSupport,
                          const TKXWorkGuard *AGuard)
{
  const TKXConcept *top = ALat.RootConcept();
  if (!top)
    return;
  std::vector<bool> visited(ALat.Concepts.size(), false);
  // Depth first with an explicit stack (a concept and the next child to descend into), so
  // deep lattices cannot exhaust the call stack; the order is the recursive walk's.
  struct TFrame {
    const TKXConcept *Concept;
    size_t Next;
  };
  std::vector<TFrame> stack;
  int64_t rules = 0, entered = 0;
  auto enter = [&](const TKXConcept *C) {
    if (AGuard && entered++ % 4096 == 0)
      AGuard->Check(visited.capacity() / 8 + stack.capacity() * sizeof(TFrame), rules);
    for (const TKXConcept *D : C->Children)
      if (D->ObjsCount() >= AMinSupport) {
        AProc(*C, *D);
        rules++;
      }
    stack.push_back({C, 0});
  };
  enter(top);
  while (!stack.empty()) {
    TFrame &frame = stack.back();
    if (frame.Next >= frame.Concept->Children.size()) {
      stack.pop_back();
      continue;
    }
    const TKXConcept *D = frame.Concept->Children[frame.Next++];
    if (visited[size_t(D->Index)])
      continue;
    visited[size_t(D->Index)] = true;
    enter(D);
  }
}

void RandomAttrSet(TIntSet &ASet, int32_t ACount)
{
  ASet.Clear();
  std::mt19937_64 &source = RandomSource();
  for (int32_t i = 0; i < ACount; i++)
    if (source() >> 63)
      ASet.Include(i);
}

TIntSet CloseUnderImplications(const TImplicationList &AImpls, const TIntSet &ASet)
{
  if (AImpls.empty())
    return ASet;
  const int32_t n = std::max(0, AImpls.front().FullAttrsCount);
  // Per attribute, the implications whose premise holds it, as one flat array.
  std::vector<int32_t> counter(AImpls.size()), start(size_t(n) + 1, 0), uses, work;
  for (const TImplication &impl : AImpls)
    ForEachMember(impl.Left, [&](int32_t a) {
      if (a >= 0 && a < n)
        start[size_t(a) + 1]++;
    });
  for (int32_t a = 0; a < n; a++)
    start[size_t(a) + 1] += start[size_t(a)];
  uses.resize(size_t(start[size_t(n)]));
  std::vector<int32_t> fill(start.begin(), start.end() - 1);
  for (size_t i = 0; i < AImpls.size(); i++) {
    ForEachMember(AImpls[i].Left, [&](int32_t a) {
      if (a >= 0 && a < n) {
        uses[size_t(fill[size_t(a)]++)] = int32_t(i);
        counter[i]++;
      }
    });
    if (counter[i] == 0)
      work.push_back(int32_t(i));
  }
  std::vector<uint8_t> marked(size_t(n), 0);
  auto mark = [&](int32_t a) {
    if (a < 0 || a >= n || marked[size_t(a)])
      return;
    marked[size_t(a)] = 1;
    for (int32_t k = start[size_t(a)]; k < start[size_t(a) + 1]; k++)
      if (--counter[size_t(uses[size_t(k)])] == 0)
        work.push_back(uses[size_t(k)]);
  };
  ForEachMember(ASet, mark);
  while (!work.empty()) {
    const int32_t i = work.back();
    work.pop_back();
    ForEachMember(AImpls[size_t(i)].Right, mark);
  }
  TIntSet result;
  ForEachMember(ASet, [&](int32_t a) {
    if (a < 0)
      result.Include(a);
  });
  for (int32_t a = 0; a < n; a++)
    if (marked[size_t(a)])
      result.Include(a);
  ForEachMember(ASet, [&](int32_t a) {
    if (a >= n)
      result.Include(a);
  });
  return result;
}

TIntSet RandomClosedSet(const TImplicationList &AImpls, int32_t ACount)
{
  TIntSet sample;
  RandomAttrSet(sample, ACount);
  return CloseUnderImplications(AImpls, sample);
}

TClosureOperator::TClosureOperator(const TKXContextBase &ACon)
  : FObjs(ACon.ObjsCount()), FAttrs(ACon.AttrsCount()), FRowWords(std::max(1, (FAttrs + 63) / 64)),
    FColWords(std::max(1, (FObjs + 63) / 64))
{
  FRows.assign(size_t(FObjs) * size_t(FRowWords), 0);
  FCols.assign(size_t(FAttrs) * size_t(FColWords), 0);
  for (int32_t o = 0; o < FObjs; o++)
    for (int32_t a : ACon.Mat()[size_t(o)])
      if (a >= 0 && a < FAttrs) {
        FRows[size_t(o) * size_t(FRowWords) + size_t(a / 64)] |= uint64_t(1) << (a % 64);
        FCols[size_t(a) * size_t(FColWords) + size_t(o / 64)] |= uint64_t(1) << (o % 64);
      }
}

// X' as the intersection of the columns of X, then X'' as the intersection of the rows of X',
// or for a large X' the attributes whose columns cover it (all attributes when X' is empty):
// no pass over every row.
TIntSet TClosureOperator::Closure(const TIntSet &AAttrs) const
{
  std::vector<uint64_t> ext(size_t(FColWords), ~uint64_t(0));
  if (FObjs % 64)
    ext.back() = (uint64_t(1) << (FObjs % 64)) - 1;
  if (FObjs == 0)
    ext.back() = 0;
  bool any = true;
  for (int32_t a : AAttrs) {
    if (a < 0 || a >= FAttrs) {
      any = false;
      break;
    }
    const uint64_t *col = FCols.data() + size_t(a) * size_t(FColWords);
    uint64_t seen = 0;
    for (int32_t w = 0; w < FColWords; w++)
      seen |= ext[size_t(w)] &= col[w];
    if (!seen) {
      any = false;
      break;
    }
  }
  std::vector<int32_t> used; // words of the extent that hold objects
  if (any)
    for (int32_t w = 0; w < FColWords; w++)
      if (ext[size_t(w)])
        used.push_back(w);
  const bool empty = used.empty();
  std::vector<uint64_t> intent(size_t(FRowWords), ~uint64_t(0));
  if (!empty && used.size() * 8 > size_t(FAttrs)) {
    // A large extent: an attribute belongs when its column covers the extent, which the first
    // uncovered word disproves early.
    std::fill(intent.begin(), intent.end(), 0);
    for (int32_t a = 0; a < FAttrs; a++) {
      const uint64_t *col = FCols.data() + size_t(a) * size_t(FColWords);
      bool covers = true;
      for (size_t u = 0; u < used.size() && covers; u++)
        covers = (ext[size_t(used[u])] & ~col[used[u]]) == 0;
      if (covers)
        intent[size_t(a / 64)] |= uint64_t(1) << (a % 64);
    }
  } else
    for (int32_t w : used)
      for (uint64_t bits = ext[size_t(w)]; bits; bits &= bits - 1) {
        const int32_t o = w * 64 + std::countr_zero(bits);
        const uint64_t *row = FRows.data() + size_t(o) * size_t(FRowWords);
        for (int32_t k = 0; k < FRowWords; k++)
          intent[size_t(k)] &= row[k];
      }
  TIntSet result;
  if (empty) {
    result.FillFromZero(FAttrs);
    return result;
  }
  for (int32_t k = 0; k < FRowWords; k++)
    for (uint64_t bits = intent[size_t(k)]; bits; bits &= bits - 1) {
      const int32_t a = k * 64 + std::countr_zero(bits);
      if (a < FAttrs)
        result.Include(a);
    }
  return result;
}

void RefineWithCounterexample(const TIntSet &X, TImplicationList &AImpls, const TClosureOperator &AClosure)
{
  for (TImplication &impl : AImpls) {
    // A premise inside X cannot shrink: skipping only those keeps the basis learning.
    if (impl.Left.Subset(X))
      continue;
    TIntSet c = X;
    c.Intersection(impl.Left);
    TIntSet d = AClosure.Closure(c);
    if (!(c == d)) {
      impl = TImplication(std::move(c), std::move(d), AClosure.AttrsCount());
      return;
    }
  }
  AImpls.emplace_back(X, AClosure.Closure(X), AClosure.AttrsCount());
}

void ApproxImplicationBasis(const TKXContextBase &ACon, const TImplicationProc &AProc, int32_t AIterations,
                            const TKXWorkGuard *AGuard)
{
  TImplicationList impls;
  const TClosureOperator closure(ACon);
  for (int32_t i = 0; i < AIterations; i++) {
    if (AGuard && i % 256 == 0) {
      size_t bytes = impls.capacity() * sizeof(TImplication);
      for (const TImplication &impl : impls)
        bytes += impl.Left.HeapBytes() + impl.Right.HeapBytes();
      AGuard->Check(bytes, int64_t(impls.size()));
    }
    const TIntSet x = RandomClosedSet(impls, ACon.AttrsCount());
    const TIntSet y = closure.Closure(x);
    if (!(x == y))
      RefineWithCounterexample(x, impls, closure);
  }
  for (const TImplication &impl : impls)
    AProc(impl);
}

std::string AssocRuleText(const TKXLattice &ALat, const TKXConcept &AUpper, const TKXConcept &ALower,
                          bool AOutputIndices, std::string_view ADecimalSeparator)
{
  const double lower = ALower.ObjsCount();
  const double support = ALat.ObjsCount() > 0 ? lower / ALat.ObjsCount() : 0;
  const double confidence = AUpper.ObjsCount() > 0 ? lower / AUpper.ObjsCount() : 0;
  std::string text = "{";
  text += AOutputIndices ? AUpper.AttrsIndsToString() : AUpper.AttrsNamesToString();
  text += "} -> {";
  text += AOutputIndices ? ALower.AttrsIndsToString() : ALower.AttrsNamesToString();
  text += "}  (supp: ";
  text += FixedFour(support, ADecimalSeparator);
  text += ", conf: ";
  text += FixedFour(confidence, ADecimalSeparator);
  text += ")";
  return text;
}

std::string ImplicationText(const TKXLattice &ALat, const TImplication &AImpl, bool AOutputIndices)
{
  auto side = [&](const TIntSet &ASet) {
    if (!AOutputIndices)
      return ALat.AttrsSetToStrNames(ASet);
    const std::string text = IntSetToText(ASet);
    return text.substr(1, text.size() - 2);
  };
  // Appended piece by piece: "literal" + string trips a false overlap warning of GCC 12 at -O3.
  std::string out = "{";
  out += side(AImpl.Left);
  out += "} -> {";
  out += side(AImpl.Right);
  out += '}';
  return out;
}

std::string LocaleDecimalSeparator()
{
  return std::string(1, std::use_facet<std::numpunct<char>>(std::locale()).decimal_point());
}
