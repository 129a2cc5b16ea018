#include "core/KXLatticeWalk.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <utility>

namespace KXWalk {

namespace {

// Members of AWords & AMask over ACount words.
inline int32_t CountAnd(const TWord *AWords, const TWord *AMask, int32_t ACount)
{
  int32_t count = 0;
  for (int32_t w = 0; w < ACount; w++)
    count += __builtin_popcountll(AWords[w] & AMask[w]);
  return count;
}

// ARanks[a] = members of column a inside the extent's words, for every a of AAttrs. A copy
// built for the popcnt instruction is taken when the processor has it (the baseline build
// counts bits in software, several times slower).
inline void ColumnRanksPlain(const TRows &R, const TWord *AExt, int32_t AFrom, int32_t ACount,
                             const std::vector<int32_t> &AAttrs, int32_t *ARanks)
{
  for (int32_t a : AAttrs)
    ARanks[a] = CountAnd(R.Col(a) + AFrom, AExt + AFrom, ACount);
}

#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("popcnt"))) void ColumnRanksPopcnt(const TRows &R, const TWord *AExt, int32_t AFrom,
                                                         int32_t ACount, const std::vector<int32_t> &AAttrs,
                                                         int32_t *ARanks)
{
  ColumnRanksPlain(R, AExt, AFrom, ACount, AAttrs, ARanks);
}
#endif

void ColumnRanks(const TRows &R, const TWord *AExt, int32_t AFrom, int32_t ACount,
                 const std::vector<int32_t> &AAttrs, int32_t *ARanks)
{
#if defined(__x86_64__) || defined(__i386__)
  if (UsesBitInstructions())
    return ColumnRanksPopcnt(R, AExt, AFrom, ACount, AAttrs, ARanks);
#endif
  ColumnRanksPlain(R, AExt, AFrom, ACount, AAttrs, ARanks);
}

// Puts S.Touched in falling rank, then attribute: one packed key per attribute sorts without
// indirection.
void SortByFallingRank(TScratch &S, const int32_t *ARank, int32_t AExtSize)
{
  S.Order.clear();
  for (int32_t a : S.Touched)
    S.Order.push_back(uint64_t(uint32_t(AExtSize - ARank[a])) << 32 | uint32_t(a));
  std::sort(S.Order.begin(), S.Order.end());
  for (size_t t = 0; t < S.Order.size(); t++)
    S.Touched[t] = int32_t(uint32_t(S.Order[t]));
}

// The walk over S.Touched in falling rank shared by both column forms: a group is an attribute
// with the unused ones of equal rank and AIsSame column, in ascending order in S.Group; it
// becomes a cover (AAccept) unless AIsInside finds it inside a cover accepted before.
template <class TInside, class TSame, class TAccept>
void WalkGroups(TScratch &S, const int32_t *ARank, TInside &&AIsInside, TSame &&AIsSame, TAccept &&AAccept)
{
  const size_t touched = S.Touched.size();
  for (size_t t = 0; t < touched; t++) {
    const int32_t g = S.Touched[t];
    if (S.Used[size_t(g)])
      continue;
    const int32_t r = ARank[g];
    if (AIsInside(g, r))
      continue;
    S.Group.assign(1, g);
    for (size_t u = t + 1; u < touched && ARank[S.Touched[u]] == r; u++) {
      const int32_t a = S.Touched[u];
      if (!S.Used[size_t(a)] && AIsSame(a, g)) {
        S.Used[size_t(a)] = 1;
        S.Group.push_back(a);
      }
    }
    AAccept(g, r);
  }
}

} // namespace

// Lists a cover with intent AKey and ACount objects; AFill appends its objects to the item's
// buffer.
template <class TFill>
void TLatticeBuilder::Emit(TItem &AItem, TKey AKey, size_t ACount, TFill &&AFill) const
{
  const TCand cand{uint32_t(AItem.Objs.size()), uint32_t(ACount), uint32_t(AItem.Keys.size()),
                   uint32_t(AKey.size())};
  AItem.Keys.insert(AItem.Keys.end(), AKey.begin(), AKey.end());
  AFill();
  AItem.Cands.push_back(cand);
}

// Whether ranking by column bitsets (attributes x the extent's words) costs less than walking
// the extent's rows; fills S.Touched with the attributes met outside the intent when it does.
bool TLatticeBuilder::ColumnBitsPay(std::span<const int32_t> AExt, const TWord *AIntent, int32_t AIntentSize,
                                    TScratch &S) const
{
  const int32_t W = R.W;
  if (R.NW == 0 || W > 4 || AExt.size() < 64)
    return false;
  const int64_t span = AExt.back() / 64 - AExt.front() / 64 + 1;
  int64_t rowWork = -int64_t(AExt.size()) * AIntentSize;
  for (int32_t o : AExt)
    rowWork += R.RowSize(o);
  // A first look without the pass over the rows: too dear even if only a quarter of the
  // attributes outside the intent occur.
  if (int64_t(R.M - AIntentSize) * span > 4 * rowWork)
    return false;
  TWord met[4] = {0, 0, 0, 0};
  for (int32_t o : AExt)
    for (int32_t w = 0; w < W; w++)
      met[w] |= R.Row(o)[w];
  int64_t count = 0;
  for (int32_t w = 0; w < W; w++)
    count += std::popcount(met[w] &= ~AIntent[w]);
  if (count * span > rowWork)
    return false;
  S.Touched.clear();
  for (int32_t w = 0; w < W; w++)
    for (TWord bits = met[w]; bits; bits &= bits - 1)
      S.Touched.push_back(w * 64 + std::countr_zero(bits));
  return true;
}

// Covers as below, with ranks, column comparisons and containment taken on object bitsets
// over the extent's words instead of per-object lists: large extents cost a word per 64 objects.
void TLatticeBuilder::CoversByColumnBits(std::span<const int32_t> AExt, TKey AKey, const TWord *AIntent,
                                         TScratch &S, TItem &AItem) const
{
  const int32_t extSize = int32_t(AExt.size());
  const int32_t from = AExt.front() / 64, span = AExt.back() / 64 - from + 1;
  if (S.ExtBits.size() < size_t(R.NW))
    S.ExtBits.assign(size_t(R.NW), 0);
  TWord *eb = S.ExtBits.data();
  for (int32_t o : AExt)
    eb[o / 64] |= TWord(1) << (o % 64);
  int32_t *rank = S.Rank.data();
  ColumnRanks(R, eb, from, span, S.Touched, rank);
  SortByFallingRank(S, rank, extSize);
  S.CandBits.resize(size_t(span));
  TWord *cand = S.CandBits.data();
  // The candidate's words [lo, hi) hold all its members: containment and equal columns of
  // equal rank need no look outside them.
  int32_t lo = 0, hi = 0;
  size_t accepted = 0;
  auto inside = [&](int32_t g, int32_t) {
    const TWord *col = R.Col(g) + from;
    for (int32_t w = 0; w < span; w++)
      cand[w] = col[w] & eb[from + w];
    lo = 0;
    hi = span;
    while (hi > 0 && cand[hi - 1] == 0)
      hi--;
    while (lo < hi && cand[lo] == 0)
      lo++;
    for (size_t f = 0; f < accepted; f++) {
      const TWord *acc = S.AccBits.data() + f * size_t(span);
      int32_t w = lo;
      while (w < hi && (cand[w] & ~acc[w]) == 0)
        w++;
      if (w == hi)
        return true;
    }
    return false;
  };
  auto sameColumn = [&](int32_t a, int32_t) {
    const TWord *other = R.Col(a) + from;
    int32_t w = lo;
    while (w < hi && (other[w] & eb[from + w]) == cand[w])
      w++;
    return w == hi;
  };
  auto accept = [&](int32_t, int32_t r) {
    if (S.AccBits.size() < (accepted + 1) * size_t(span))
      S.AccBits.resize((accepted + 1) * size_t(span));
    std::memcpy(S.AccBits.data() + accepted * size_t(span), cand, size_t(span) * sizeof(TWord));
    accepted++;
    GroupKey(AKey, AIntent, S.Group, S);
    Emit(AItem, S.Key, size_t(r), [&] {
      const size_t at = AItem.Objs.size();
      AItem.Objs.resize(at + size_t(r));
      int32_t *out = AItem.Objs.data() + at;
      for (int32_t w = lo; w < hi; w++)
        for (TWord bits = cand[w]; bits; bits &= bits - 1)
          *out++ = (from + w) * 64 + std::countr_zero(bits);
    });
  };
  WalkGroups(S, rank, inside, sameColumn, accept);
  for (int32_t o : AExt)
    eb[o / 64] = 0;
  for (int32_t a : S.Touched) {
    rank[a] = 0;
    S.Used[size_t(a)] = 0;
  }
}

// Lower covers of one concept in the walk's order: falling rank, then smallest attribute of
// the group. Attributes with equal columns on the extent form one group; a group's extent is
// a cover unless it lies inside a cover of larger rank accepted before.
void TLatticeBuilder::Covers(std::span<const int32_t> AExt, TKey AKey, TScratch &S, TItem &AItem) const
{
  const std::span<const int32_t> ext = AExt;
  const TKey key = AKey;
  const int32_t W = R.W;
  AItem.Cands.clear();
  AItem.Keys.clear();
  AItem.Objs.clear();
  auto emit = [&](TKey AKey, const int32_t *AObjs, size_t ACount) {
    Emit(AItem, AKey, ACount, [&] { AItem.Objs.insert(AItem.Objs.end(), AObjs, AObjs + ACount); });
  };
  const int32_t extSize = int32_t(ext.size());
  // Columns restricted to the extent. Rows are walked as bitsets with the intent masked out
  // (W words per object) or as lists (the whole row).
  int32_t *rank = S.Rank.data();
  S.Touched.clear();
  // The intent as a bitset: always for dense keys, for a list only when rows are walked as bitsets.
  const int32_t intentSize = KeyMembers(key);
  IntentWords(key, S);
  TWord *intent = S.IntentWords.data();
  if (ColumnBitsPay(ext, intent, intentSize, S)) {
    CoversByColumnBits(ext, key, intent, S, AItem);
    return;
  }
  const bool bitRows = !R.Bits.empty() && (W <= 4 || W <= intentSize);
  if (bitRows && !R.DenseKeys)
    for (uint32_t a : key)
      intent[a / 64] |= TWord(1) << (a % 64);
  auto forOutside = [&](int32_t o, auto &&AFn) {
    if (bitRows) {
      const TWord *row = R.Row(o);
      for (int32_t w = 0; w < W; w++)
        for (TWord bits = row[w] & ~intent[w]; bits; bits &= bits - 1)
          AFn(w * 64 + std::countr_zero(bits));
    } else
      for (int32_t k = R.Start[size_t(o)], e = R.Start[size_t(o) + 1]; k < e; k++)
        AFn(R.Attr[size_t(k)]);
  };
  // Ranks first, then the object lists by a counting sort.
  for (int32_t o : ext)
    forOutside(o, [&](int32_t a) {
      if (rank[a]++ == 0)
        S.Touched.push_back(a);
    });
  // Intent attributes have full rank and form no group.
  if (!bitRows)
    S.Touched.erase(std::remove_if(S.Touched.begin(), S.Touched.end(),
                                   [&](int32_t a) {
                                     if (rank[a] < extSize)
                                       return false;
                                     rank[a] = 0;
                                     return true;
                                   }),
                    S.Touched.end());
  SortByFallingRank(S, rank, extSize);
  int32_t total = 0;
  for (int32_t a : S.Touched) {
    S.Start[size_t(a)] = total;
    S.Fill[size_t(a)] = total;
    total += rank[a];
  }
  if (S.Cols.size() < size_t(total))
    S.Cols.resize(size_t(total));
  int32_t *cols = S.Cols.data();
  int32_t *fill = S.Fill.data();
  for (int32_t o : ext)
    forOutside(o, [&](int32_t a) {
      if (rank[a] > 0)
        cols[fill[a]++] = o;
    });
  auto column = [&](int32_t a) { return cols + S.Start[size_t(a)]; };
  S.Accepted.clear();
  // Membership planes of 64 covers each over all objects, as many as a few megabytes hold;
  // covers past them are chained per object (a wide context's top has one per attribute).
  const size_t planeCovers = 64 * std::max<size_t>(1, (size_t(1) << 21) / size_t(std::max(1, R.N)));
  if (S.Head.size() < size_t(R.N))
    S.Head.assign(size_t(R.N), -1);
  // Inside an accepted cover: the objects' membership masks still share a bit at the end, or
  // a chained cover of its first object holds all of them.
  auto inside = [&](int32_t g, int32_t r) {
    const int32_t *E = column(g);
    const size_t planes = std::min(S.Accepted.size(), planeCovers);
    for (size_t plane = 0; plane * 64 < planes; plane++) {
      const TWord *member = S.Member.data() + plane * size_t(R.N);
      TWord common = ~TWord(0);
      for (int32_t k = 0; k < r && common; k++)
        common &= member[E[k]];
      if (common != 0)
        return true;
    }
    for (int32_t e = S.Head[size_t(E[0])]; e >= 0; e = S.ChainNext[size_t(e)]) {
      const int32_t a = S.Accepted[size_t(S.ChainCover[size_t(e)])];
      if (std::includes(column(a), column(a) + rank[a], E, E + r))
        return true;
    }
    return false;
  };
  auto sameColumn = [&](int32_t a, int32_t g) {
    return std::memcmp(column(a), column(g), size_t(rank[g]) * sizeof(int32_t)) == 0;
  };
  auto accept = [&](int32_t g, int32_t r) {
    const int32_t *E = column(g);
    const size_t f = S.Accepted.size();
    S.Accepted.push_back(g);
    if (f < planeCovers) {
      if (S.Member.size() < (f / 64 + 1) * size_t(R.N))
        S.Member.resize((f / 64 + 1) * size_t(R.N), 0);
      TWord *member = S.Member.data() + (f / 64) * size_t(R.N);
      for (int32_t k = 0; k < r; k++)
        member[E[k]] |= TWord(1) << (f % 64);
    } else
      for (int32_t k = 0; k < r; k++) {
        S.ChainCover.push_back(int32_t(f));
        S.ChainNext.push_back(std::exchange(S.Head[size_t(E[k])], int32_t(S.ChainNext.size())));
      }
    GroupKey(key, intent, S.Group, S);
    emit(S.Key, E, size_t(r));
  };
  WalkGroups(S, rank, inside, sameColumn, accept);
  for (size_t f = 0; f < S.Accepted.size(); f++) {
    const int32_t *E = column(S.Accepted[f]);
    for (int32_t k = 0, r = rank[S.Accepted[f]]; k < r; k++)
      if (f < planeCovers)
        S.Member[(f / 64) * size_t(R.N) + size_t(E[k])] = 0;
      else
        S.Head[size_t(E[k])] = -1;
  }
  S.ChainNext.clear();
  S.ChainCover.clear();
  for (int32_t a : S.Touched) {
    rank[a] = 0;
    S.Used[size_t(a)] = 0;
  }
}

} // namespace KXWalk
