#include "core/KXFCAUtils.h"

#include "core/KXWorkPool.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <chrono>
#include <locale>
#include <random>
#include <thread>

namespace {

std::mt19937_64 &RandomSource()
{
  static std::mt19937_64 source(uint64_t(std::chrono::system_clock::now().time_since_epoch().count()) ^
                                uint64_t(std::random_device{}()));
  return source;
}

void AppendFixedFour(std::string &AOut, double AValue, std::string_view ASeparator)
{
  char buf[64];
  const std::string_view text(buf, size_t(std::to_chars(buf, buf + sizeof buf, AValue, std::chars_format::fixed, 4).ptr - buf));
  const size_t dot = text.find('.');
  AOut += text.substr(0, dot);
  if (dot != std::string_view::npos) {
    AOut += ASeparator;
    AOut += text.substr(dot + 1);
  }
}

void AppendIntentText(std::string &AOut, const TKXConcept &AConcept, bool AOutputIndices)
{
  if (AOutputIndices)
    AppendIndsText(AOut, AConcept.Attrs);
  else
    AOut += AConcept.AttrsNamesToString();
}

// AIntentText(C) appends C's intent as the line shows it.
template <class TIntentText>
void AppendAssocRule(std::string &AOut, const TKXLattice &ALat, const TKXConcept &AUpper, const TKXConcept &ALower,
                     std::string_view ADecimalSeparator, TIntentText &&AIntentText)
{
  const double lower = ALower.ObjsCount();
  const double support = ALat.ObjsCount() > 0 ? lower / ALat.ObjsCount() : 0;
  const double confidence = AUpper.ObjsCount() > 0 ? lower / AUpper.ObjsCount() : 0;
  AOut += '{';
  AIntentText(AUpper);
  AOut += "} -> {";
  AIntentText(ALower);
  AOut += "}  (supp: ";
  AppendFixedFour(AOut, support, ADecimalSeparator);
  AOut += ", conf: ";
  AppendFixedFour(AOut, confidence, ADecimalSeparator);
  AOut += ')';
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
  RandomAttrSet(ASet, ACount, RandomSource());
}

// One draw gives 64 members' coin flips.
void RandomAttrSet(TIntSet &ASet, int32_t ACount, std::mt19937_64 &ASource)
{
  if (ACount <= 0) {
    ASet.Clear();
    return;
  }
  std::vector<uint64_t> words((size_t(ACount) + 63) / 64);
  for (uint64_t &w : words)
    w = ASource();
  if (ACount % 64)
    words.back() &= (uint64_t(1) << (ACount % 64)) - 1;
  ASet = TIntSet::FromBits(words);
}

TIntSet CloseUnderImplications(const TImplicationList &AImpls, const TIntSet &ASet)
{
  return TImplicationCloser(AImpls).Close(ASet);
}

TImplicationCloser::TImplicationCloser(const TImplicationList &AImpls) : FImpls(AImpls)
{
  if (AImpls.empty())
    return;
  FCount = std::max(0, AImpls.front().FullAttrsCount);
  // Premises and conclusions as their words inside 0..FCount-1, read once instead of at every
  // closure.
  auto addWords = [&](const TIntSet &ASet) {
    ASet.ForEachBlock([&](int32_t ANode, const uint64_t *ABits) {
      for (int w = 0; w < 4; w++) {
        const int64_t word = int64_t(ANode) * 4 + w;
        if (word < 0 || word * 64 >= FCount)
          continue;
        uint64_t bits = ABits[w];
        if ((word + 1) * 64 > FCount)
          bits &= (uint64_t(1) << (FCount % 64)) - 1;
        if (bits)
          FWords.push_back({int32_t(word), bits});
      }
    });
    FWordAt.push_back(FWords.size());
  };
  FWordAt.push_back(0);
  for (const TImplication &impl : AImpls) {
    addWords(impl.Left);
    addWords(impl.Right);
  }
  FStart.assign(size_t(FCount) + 1, 0);
  for (const TImplication &impl : AImpls)
    ForEachMember(impl.Left, [&](int32_t a) {
      if (a >= 0 && a < FCount)
        FStart[size_t(a) + 1]++;
    });
  for (int32_t a = 0; a < FCount; a++)
    FStart[size_t(a) + 1] += FStart[size_t(a)];
  FUses.resize(size_t(FStart[size_t(FCount)]));
  std::vector<int32_t> fill(FStart.begin(), FStart.end() - 1);
  for (size_t i = 0; i < AImpls.size(); i++)
    ForEachMember(AImpls[i].Left, [&](int32_t a) {
      if (a >= 0 && a < FCount)
        FUses[size_t(fill[size_t(a)]++)] = int32_t(i);
    });
}

// Premise counters start at the premise members outside the set (what marking the set's
// members one by one leaves), so the set is taken a word at a time.
TIntSet TImplicationCloser::Close(const TIntSet &ASet) const
{
  if (FImpls.empty())
    return ASet;
  const int32_t n = FCount;
  std::vector<uint64_t> marked((size_t(n) + 63) / 64 + 1, 0);
  std::vector<int32_t> outside; // members below 0 or at n and above: kept, trigger nothing
  ASet.ForEachBlock([&](int32_t ANode, const uint64_t *ABits) {
    for (int w = 0; w < 4; w++) {
      const int64_t first = int64_t(ANode) * 256 + w * 64;
      uint64_t bits = ABits[w];
      if (!bits)
        continue;
      if (first >= 0 && first + 64 <= n) {
        marked[size_t(first / 64)] = bits;
        continue;
      }
      for (; bits; bits &= bits - 1) {
        const int64_t a = first + std::countr_zero(bits);
        if (a >= 0 && a < n)
          marked[size_t(a / 64)] |= uint64_t(1) << (a % 64);
        else
          outside.push_back(int32_t(a));
      }
    }
  });
  // Calls AFn(word index, bits not marked yet) for the words of premise (0) or conclusion (1)
  // of implication i.
  auto forUnmarkedWords = [&](size_t i, int ASide, auto &&AFn) {
    for (size_t k = FWordAt[2 * i + size_t(ASide)]; k < FWordAt[2 * i + size_t(ASide) + 1]; k++)
      if (const uint64_t bits = FWords[k].Bits & ~marked[size_t(FWords[k].Index)])
        AFn(FWords[k].Index, bits);
  };
  std::vector<int32_t> counter(FImpls.size(), 0), work;
  for (size_t i = 0; i < FImpls.size(); i++) {
    forUnmarkedWords(i, 0, [&](int32_t, uint64_t ABits) { counter[i] += std::popcount(ABits); });
    if (counter[i] == 0)
      work.push_back(int32_t(i));
  }
  // Once every attribute is marked nothing can change: the rest of the work is skipped.
  int64_t unmarked = n;
  for (uint64_t w : marked)
    unmarked -= std::popcount(w);
  // A conclusion is marked whole before its new members count down the premises.
  std::vector<TWordBits> added;
  while (!work.empty() && unmarked > 0) {
    const int32_t i = work.back();
    work.pop_back();
    added.clear();
    forUnmarkedWords(size_t(i), 1, [&](int32_t AWord, uint64_t ABits) {
      marked[size_t(AWord)] |= ABits;
      unmarked -= std::popcount(ABits);
      added.push_back({AWord, ABits});
    });
    for (size_t w = 0; w < added.size() && unmarked > 0; w++)
      for (uint64_t bits = added[w].Bits; bits; bits &= bits - 1) {
        const int32_t a = added[w].Index * 64 + std::countr_zero(bits);
        for (int32_t k = FStart[size_t(a)]; k < FStart[size_t(a) + 1]; k++)
          if (--counter[size_t(FUses[size_t(k)])] == 0)
            work.push_back(FUses[size_t(k)]);
      }
  }
  marked.pop_back();
  TIntSet result = TIntSet::FromBits(marked);
  for (int32_t a : outside)
    result.Include(a);
  return result;
}

TIntSet RandomClosedSet(const TImplicationList &AImpls, int32_t ACount)
{
  TIntSet sample;
  RandomAttrSet(sample, ACount);
  return CloseUnderImplications(AImpls, sample);
}

TClosureOperator::TClosureOperator(const TKXContextBase &ACon, TClosureForm AForm)
  : FObjs(ACon.ObjsCount()), FAttrs(ACon.AttrsCount()), FRowWords(std::max(1, (FAttrs + 63) / 64)),
    FColWords(std::max(1, (FObjs + 63) / 64))
{
  int64_t crosses = 0;
  for (const TIntSet &row : ACon.Mat())
    crosses += row.Count();
  // Lists when the bitsets would pass 64 MB and take more room than the lists.
  const int64_t bitWords = int64_t(FObjs) * FRowWords + int64_t(FAttrs) * FColWords;
  FLists = AForm == TClosureForm::Lists ||
           (AForm == TClosureForm::Auto && bitWords > (int64_t(1) << 23) && bitWords > crosses);
  if (FLists) {
    FRowStart.assign(size_t(FObjs) + 1, 0);
    FColStart.assign(size_t(FAttrs) + 1, 0);
    for (int32_t o = 0; o < FObjs; o++) {
      for (int32_t a : ACon.Mat()[size_t(o)])
        if (a >= 0 && a < FAttrs) {
          FRowAttrs.push_back(a);
          FColStart[size_t(a) + 1]++;
        }
      FRowStart[size_t(o) + 1] = int64_t(FRowAttrs.size());
    }
    for (int32_t a = 0; a < FAttrs; a++)
      FColStart[size_t(a) + 1] += FColStart[size_t(a)];
    FColObjs.resize(FRowAttrs.size());
    std::vector<int64_t> fill(FColStart.begin(), FColStart.end() - 1);
    for (int32_t o = 0; o < FObjs; o++)
      for (int64_t k = FRowStart[size_t(o)]; k < FRowStart[size_t(o) + 1]; k++)
        FColObjs[size_t(fill[size_t(FRowAttrs[size_t(k)])]++)] = o;
    return;
  }
  FRows.assign(size_t(FObjs) * size_t(FRowWords), 0);
  FCols.assign(size_t(FAttrs) * size_t(FColWords), 0);
  for (int32_t o = 0; o < FObjs; o++)
    for (int32_t a : ACon.Mat()[size_t(o)])
      if (a >= 0 && a < FAttrs) {
        FRows[size_t(o) * size_t(FRowWords) + size_t(a / 64)] |= uint64_t(1) << (a % 64);
        FCols[size_t(a) * size_t(FColWords) + size_t(o / 64)] |= uint64_t(1) << (o % 64);
      }
}

// X' by intersecting sorted object lists, X'' by intersecting the rows of X' (all attributes
// when X' is empty, as the bit form).
TIntSet TClosureOperator::ClosureByLists(const TIntSet &AAttrs) const
{
  auto intersect = [](std::vector<int32_t> &AInto, const int32_t *AFrom, const int32_t *ATo) {
    AInto.erase(std::set_intersection(AInto.begin(), AInto.end(), AFrom, ATo, AInto.begin()), AInto.end());
  };
  std::vector<int32_t> ext;
  bool first = true, outside = false;
  // Stops at the first empty intersection: a large X meets no object after a few columns.
  for (int32_t a : AAttrs) {
    if (a < 0 || a >= FAttrs) {
      outside = true;
      break;
    }
    const int32_t *col = FColObjs.data() + FColStart[size_t(a)], *colEnd = FColObjs.data() + FColStart[size_t(a) + 1];
    if (first)
      ext.assign(col, colEnd);
    else
      intersect(ext, col, colEnd);
    first = false;
    if (ext.empty())
      break;
  }
  TIntSet result;
  if (outside || (!first && ext.empty()) || FObjs == 0) {
    result.FillFromZero(FAttrs);
    return result;
  }
  std::vector<int32_t> intent;
  bool any = false;
  auto meet = [&](int32_t o) {
    const int32_t *row = FRowAttrs.data() + FRowStart[size_t(o)], *rowEnd = FRowAttrs.data() + FRowStart[size_t(o) + 1];
    if (!any)
      intent.assign(row, rowEnd);
    else
      intersect(intent, row, rowEnd);
    any = true;
  };
  if (first)
    for (int32_t o = 0; o < FObjs && (!any || !intent.empty()); o++)
      meet(o);
  else
    for (size_t k = 0; k < ext.size() && (!any || !intent.empty()); k++)
      meet(ext[k]);
  return TIntSet::FromSorted(intent);
}

// X' as the intersection of the columns of X, then X'' as the intersection of the rows of X',
// or for a large X' the attributes whose columns cover it (all attributes when X' is empty):
// no pass over every row.
TIntSet TClosureOperator::Closure(const TIntSet &AAttrs) const
{
  if (FLists)
    return ClosureByLists(AAttrs);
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
  if (FAttrs % 64)
    intent.back() &= (uint64_t(1) << (FAttrs % 64)) - 1;
  if (FAttrs == 0)
    intent.back() = 0;
  return TIntSet::FromBits(intent);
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
  ApproxImplicationBasis(ACon, AProc, AIterations, RandomSource(),
                         std::max(1u, std::min(8u, std::thread::hardware_concurrency())), AGuard);
}

namespace {

// Progress first: a stop asked while it let events through is seen at once.
void CheckBasis(const TKXWorkGuard *AGuard, const TImplicationList &AImpls, int32_t ADone, int32_t AIterations)
{
  if (!AGuard)
    return;
  AGuard->Progress(ADone, AIterations);
  size_t bytes = AImpls.capacity() * sizeof(TImplication);
  for (const TImplication &impl : AImpls)
    bytes += impl.Left.HeapBytes() + impl.Right.HeapBytes();
  AGuard->Check(bytes, int64_t(AImpls.size()));
}

} // namespace

void ApproxImplicationBasis(const TKXContextBase &ACon, const TImplicationProc &AProc, int32_t AIterations,
                            std::mt19937_64 &ASource, unsigned AThreads, const TKXWorkGuard *AGuard)
{
  if (AGuard)
    AGuard->SetMessage("Finding implications");
  TImplicationList impls;
  const TClosureOperator closure(ACon);
  const int32_t m = ACon.AttrsCount();
  if (AThreads <= 1) {
    for (int32_t i = 0; i < AIterations; i++) {
      if (i % 256 == 0)
        CheckBasis(AGuard, impls, i, AIterations);
      TIntSet sample;
      RandomAttrSet(sample, m, ASource);
      const TIntSet x = CloseUnderImplications(impls, sample);
      const TIntSet y = closure.Closure(x);
      if (!(x == y))
        RefineWithCounterexample(x, impls, closure);
    }
  } else {
    // Samples are drawn in order and tested a batch at a time under the current list; the first
    // counterexample refines it and the samples after it are tested again. Batches grow while
    // the list holds and shrink when it changes.
    TWorkPool pool(AThreads);
    const size_t maxBatch = std::clamp<size_t>((size_t(32) << 20) / (size_t(m) / 4 + 64), 16, 8192);
    size_t batch = 16;
    std::vector<TIntSet> samples, closed;
    std::vector<uint8_t> counter;
    auto closer = std::make_unique<TImplicationCloser>(impls);
    for (int32_t i = 0; i < AIterations;) {
      CheckBasis(AGuard, impls, i, AIterations);
      const size_t count = std::min(batch, size_t(AIterations - i));
      while (samples.size() < count) {
        samples.emplace_back();
        RandomAttrSet(samples.back(), m, ASource);
      }
      closed.resize(count);
      counter.assign(count, 0);
      pool.For(count, 4, [&](size_t j, unsigned) {
        closed[j] = closer->Close(samples[j]);
        counter[j] = !(closure.Closure(closed[j]) == closed[j]);
      });
      const size_t first = size_t(std::find(counter.begin(), counter.end(), 1) - counter.begin());
      if (first == count) {
        samples.erase(samples.begin(), samples.begin() + long(count));
        i += int32_t(count);
        batch = std::min(batch * 2, maxBatch);
        continue;
      }
      RefineWithCounterexample(closed[first], impls, closure);
      closer = std::make_unique<TImplicationCloser>(impls);
      samples.erase(samples.begin(), samples.begin() + long(first) + 1);
      i += int32_t(first) + 1;
      batch = std::max<size_t>(16, batch / 2);
    }
  }
  for (const TImplication &impl : impls)
    AProc(impl);
}

std::string AssocRuleText(const TKXLattice &ALat, const TKXConcept &AUpper, const TKXConcept &ALower,
                          bool AOutputIndices, std::string_view ADecimalSeparator)
{
  std::string text;
  AppendAssocRule(text, ALat, AUpper, ALower, ADecimalSeparator,
                  [&](const TKXConcept &C) { AppendIntentText(text, C, AOutputIndices); });
  return text;
}

namespace {

// Every concept's intent text, made once on several threads: a concept stands in as many lines
// as it has covers. Each thread's part keeps its own text, so nothing is copied twice.
class TIntentTexts {
public:
  TIntentTexts(TWorkPool &APool, const TKXLattice &ALat, bool AOutputIndices)
  {
    const size_t n = ALat.Concepts.size(), parts = size_t(APool.Threads()) * 4;
    FAt.resize(n + parts);
    FTexts.resize(parts);
    for (size_t p = 0; p <= parts; p++)
      FPartStart.push_back(n * p / parts);
    // Lengths first, so that each part's text is allocated once.
    std::vector<size_t> nameLength;
    if (!AOutputIndices)
      for (int32_t a = 0; a < ALat.AttrsCount(); a++)
        nameLength.push_back(ALat.GetAttr(a).size());
    APool.For(parts, 1, [&](size_t p, unsigned) {
      uint32_t at = 0;
      for (size_t i = FPartStart[p]; i < FPartStart[p + 1]; i++) {
        FAt[i + p] = at;
        const TKXConcept &c = *ALat.Concepts[i];
        at += uint32_t(2 * std::max(0, c.AttrsCount() - 1));
        ForEachMember(c.Attrs, [&](int32_t a) {
          if (!AOutputIndices)
            at += uint32_t(a < int32_t(nameLength.size()) ? nameLength[size_t(a)] : 0);
          else
            for (int64_t v = int64_t(a) + 1; v > 0; v /= 10)
              at++;
        });
      }
      FAt[FPartStart[p + 1] + p] = at;
    }, 1);
    APool.For(parts, 1, [&](size_t p, unsigned) {
      FTexts[p].reserve(FAt[FPartStart[p + 1] + p]);
      for (size_t i = FPartStart[p]; i < FPartStart[p + 1]; i++)
        AppendIntentText(FTexts[p], *ALat.Concepts[i], AOutputIndices);
    }, 1);
  }
  size_t Bytes() const
  {
    size_t bytes = FAt.capacity() * sizeof(uint32_t);
    for (const std::string &text : FTexts)
      bytes += text.capacity();
    return bytes;
  }
  // Concept i of part p has its offsets at FAt[i + p] and FAt[i + p + 1].
  std::string_view Of(const TKXConcept &C) const
  {
    const size_t i = size_t(C.Index);
    const size_t p = size_t(std::upper_bound(FPartStart.begin(), FPartStart.end(), i) - FPartStart.begin()) - 1;
    return std::string_view(FTexts[p]).substr(FAt[i + p], FAt[i + p + 1] - FAt[i + p]);
  }

private:
  std::vector<std::string> FTexts;
  std::vector<size_t> FPartStart;
  std::vector<uint32_t> FAt;
};

} // namespace

void WriteAssociationRules(const TKXLattice &ALat, int32_t AMinSupport, bool AOutputIndices,
                           std::string_view ADecimalSeparator, std::string_view ALineEnd,
                           const TKXOrderedText::TWrite &AWrite, const TKXWorkGuard *AGuard)
{
  if (!ALat.RootConcept())
    return;
  TWorkPool pool(std::max(1u, std::min(8u, std::thread::hardware_concurrency())));
  const TIntentTexts intents(pool, ALat, AOutputIndices);
  if (AGuard)
    AGuard->Hold(intents.Bytes());
  TKXOrderedText text(pool, AWrite);
  std::vector<std::pair<const TKXConcept *, const TKXConcept *>> pairs;
  auto flush = [&] {
    text.Write(pairs.size(), [&](size_t i, std::string &AOut) {
      AppendAssocRule(AOut, ALat, *pairs[i].first, *pairs[i].second, ADecimalSeparator,
                      [&](const TKXConcept &C) { AOut += intents.Of(C); });
      AOut += ALineEnd;
    });
    pairs.clear();
  };
  WalkAssociationRules(
      ALat,
      [&](const TKXConcept &AUpper, const TKXConcept &ALower) {
        pairs.emplace_back(&AUpper, &ALower);
        if (pairs.size() == 4096)
          flush();
      },
      AMinSupport, AGuard);
  flush();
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
