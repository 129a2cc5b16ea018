/*
 * Tests TIntSet, a set of int32 values kept in blocks of 256 keys, in both its plain and packed
 * forms. The cases show 255 and 256 in different blocks while -256 and -1 share one. Helpers
 * switch a set between forms (Packed rebuilds it through FromSorted, Unpacked unions it into an
 * empty set) and round-trip it through the stream format. The tests check each operation against
 * expected members or a mirrored std::set, and cover the "INT1" stream layout, rejection of
 * corrupt streams, file I/O, the bulk builders FromSorted, FromBits and TIntSetAscending, and
 * TKXBlockStore allocation.
 */
#include "core/mksetint.h"

#include "core/KXBlockStore.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <set>
#include <sstream>
#include <string>

namespace {

// The members in ascending order, which is the order every expected array below is written in.
TIntArr Members(const TIntSet &s)
{
  return s.ExportAsArray();
}

// std::set iterates in ascending order, so this gives the expected array for a mirrored set.
TIntArr Sorted(const std::set<int32_t> &s)
{
  return TIntArr(s.begin(), s.end());
}

// Each int is narrowed to one char, so values such as 0xff become a single byte of the stream.
std::string Bytes(std::initializer_list<int> bytes)
{
  std::string s;
  for (int b : bytes)
    s += char(b);
  return s;
}

std::string Saved(const TIntSet &s)
{
  std::ostringstream out;
  s.SaveToStream(out);
  return out.str();
}

// The same members in the packed form.
TIntSet Packed(const TIntSet &s)
{
  const TIntArr members = s.ExportAsArray();
  // FromSorted needs ascending input, which ExportAsArray supplies.
  return TIntSet::FromSorted(members);
}

// A set built by Union into an empty set is in the plain form; the loop in AgreesWithStdSet
// asserts this with !IsPacked.
TIntSet Unpacked(const TIntSet &s)
{
  TIntSet result;
  result.Union(s);
  return result;
}

// LoadFromStream throws ESetOfInteger on malformed data (see CorruptStreamFailsAndLeavesEmptySet),
// so Loaded only suits well-formed bytes.
TIntSet Loaded(const std::string &data)
{
  std::istringstream in(data);
  TIntSet s;
  s.LoadFromStream(in);
  return s;
}

} // namespace

TEST(TIntSet, EmptySet)
{
  const TIntSet empty;
  const TIntSet other{1, 2, 300};
  int32_t first = 42;
  EXPECT_EQ(empty.Count(), 0);
  EXPECT_TRUE(empty.IsEmpty());
  // On an empty set GetFirst returns false and leaves its output argument at the caller's value,
  // 42 here.
  EXPECT_FALSE(empty.GetFirst(first));
  EXPECT_EQ(first, 42);
  TIntSetEnumerator e = empty.GetEnumerator();
  EXPECT_FALSE(e.MoveNext());
  EXPECT_TRUE(empty.ExportAsArray().empty());
  // The empty set is a subset of any set, itself included.
  EXPECT_TRUE(empty.Subset(other));
  EXPECT_TRUE(other.Superset(empty));
  EXPECT_TRUE(empty.Subset(empty));
}

TEST(TIntSet, BlockBoundariesAndNegatives)
{
  const struct {
    TIntArr In;
    TIntArr Out;
    int32_t Blocks;
  } cases[] = {
      {{255, 256}, {255, 256}, 2},
      {{256, 255}, {255, 256}, 2},
      {{0, -1, -256}, {-256, -1, 0}, 2},
      {{-257, -256}, {-257, -256}, 2},
      {{INT32_MIN, INT32_MAX, 0}, {INT32_MIN, 0, INT32_MAX}, 3},
      {{1 << 27, 1 << 20, 0, 300}, {0, 300, 1 << 20, 1 << 27}, 4},
      {{5, 5, 5}, {5}, 1},
      {{63, 64, 127, 128, 191, 192}, {63, 64, 127, 128, 191, 192}, 1},
  };
  // Every case is checked in both forms, so the plain and packed code paths must agree on members,
  // block count, enumeration and contents.
  for (const auto &c : cases)
    for (bool packed : {false, true}) {
      SCOPED_TRACE(::testing::PrintToString(c.In) + (packed ? " packed" : ""));
      TIntSet s;
      s.Include(c.In);
      if (packed)
        s = Packed(s);
      EXPECT_EQ(s.IsPacked(), packed);
      EXPECT_EQ(Members(s), c.Out);
      EXPECT_EQ(s.BlockCount(), c.Blocks);
      EXPECT_EQ(s.Count(), int32_t(c.Out.size()));
      TIntArr walked;
      TIntSetEnumerator e(s);
      while (e.MoveNext())
        walked.push_back(e.Current());
      EXPECT_EQ(walked, c.Out);
      EXPECT_FALSE(e.MoveNext());
      for (int32_t v : c.Out)
        EXPECT_TRUE(s.Contains(v));
      // The value just above the largest member must be absent; when the largest member is
      // INT32_MAX that would overflow, so 1 is probed instead, which no such case contains.
      EXPECT_FALSE(s.Contains(c.Out.back() == INT32_MAX ? 1 : c.Out.back() + 1));
      // Save, load and save again must give identical bytes, so loading restores exactly the
      // stored form.
      EXPECT_EQ(Saved(s), Saved(Loaded(Saved(s))));
    }
}

TEST(TIntSet, ExcludingLastMemberRemovesBlock)
{
  TIntSet once{1, 300, 600};
  // Removing 300 empties its block; the block must be dropped so that the block count, equality
  // and hash match a set that never held 300.
  once.Exclude(300);
  once.Exclude(999); // absent: ignored
  const TIntSet never{1, 600};
  EXPECT_EQ(once.BlockCount(), 2);
  EXPECT_TRUE(once.Equality(never));
  EXPECT_FALSE(once.Inequality(never));
  EXPECT_EQ(std::hash<TIntSet>()(once), std::hash<TIntSet>()(never));
}

TEST(TIntSet, SubsetWithMoreBlocksIsFalse)
{
  const TIntSet wide{0, 256, 512};
  const TIntSet narrow{0, 1, 2};
  // wide covers three blocks while narrow holds only block 0, so wide cannot be a subset; {0, 513}
  // fails because 513 is not a member.
  EXPECT_FALSE(wide.Subset(narrow));
  EXPECT_TRUE(wide.NotSubset(narrow));
  EXPECT_TRUE(TIntSet({0, 512}).Subset(wide));
  EXPECT_FALSE(TIntSet({0, 513}).Subset(wide));
  EXPECT_TRUE(wide.NotSuperset(narrow));
}

TEST(TIntSet, InvertAndFillFromZero)
{
  TIntSet s{3};
  // Inverting by array toggles each element in turn: 3 leaves, 4 enters and leaves again, 5
  // enters, giving {5}.
  s.Invert(TIntArr{3, 4, 5, 4});
  EXPECT_EQ(Members(s), (TIntArr{5}));
  s.FillFromZero(0);
  // FillFromZero(n) adds 0 through n - 1; zero and negative n add nothing.
  s.FillFromZero(-3);
  EXPECT_EQ(Members(s), (TIntArr{5}));
  s.FillFromZero(3);
  EXPECT_EQ(Members(s), (TIntArr{0, 1, 2, 5}));
  TIntSet big;
  // 700 values from zero span blocks 0, 1 and 2, and 699 is the last member.
  big.FillFromZero(700);
  EXPECT_EQ(big.Count(), 700);
  EXPECT_TRUE(big.Contains(699));
  EXPECT_FALSE(big.Contains(700));
  int32_t first = -5;
  EXPECT_TRUE(big.GetFirst(first));
  EXPECT_EQ(first, 0);
}

// Random operations mirrored on std::set; every result must agree.
TEST(TIntSet, AgreesWithStdSet)
{
  std::mt19937 rng(7);
  for (int round = 0; round < 300; ++round) {
    // Rounds rotate between ranges of 600, 40 and 5000, shifted down by a quarter of the range so
    // that negative values occur.
    const int range = round % 3 == 0 ? 600 : round % 3 == 1 ? 40 : 5000;
    auto draw = [&] { return int32_t(rng() % unsigned(range)) - range / 4; };
    TIntSet a, b;
    std::set<int32_t> sa, sb;
    for (int k = int(rng() % 60); k > 0; --k) {
      const int32_t v = draw();
      // Half the steps include, a quarter exclude and a quarter invert, while b only grows.
      switch (rng() % 4) {
      case 0:
      case 1:
        a.Include(v);
        sa.insert(v);
        break;
      case 2:
        a.Exclude(v);
        sa.erase(v);
        break;
      default:
        a.Invert(v);
        // erase returns 0 when the value was absent, and then the insert mirrors Invert's toggle.
        if (!sa.erase(v))
          sa.insert(v);
      }
      const int32_t w = draw();
      b.Include(w);
      sb.insert(w);
    }
    ASSERT_EQ(Members(a), Sorted(sa));
    ASSERT_EQ(a.Count(), int32_t(sa.size()));
    // Either operand packed or not: the form never shows in a result.
    for (int forms = 0; forms < 4; ++forms) {
      SCOPED_TRACE(forms);
      a = forms & 1 ? Packed(a) : Unpacked(a);
      // Packing always pays from two blocks on.
      ASSERT_TRUE((forms & 1) ? a.IsPacked() || a.BlockCount() < 2 : !a.IsPacked());
      // The const reference extends the life of the temporary Packed(b) to the end of the loop
      // body.
      const TIntSet &bf = forms & 2 ? Packed(b) : b;

      // Reference answers are built from the std::set mirrors: union, intersection, and a minus b.
      std::set<int32_t> inter, uni = sa, diff;
      uni.insert(sb.begin(), sb.end());
      for (int32_t v : sa)
        (sb.count(v) ? inter : diff).insert(v);
      // Separate copies, so each operation starts from the unchanged a.
      TIntSet i = a, u = a, d = a;
      i.Intersection(bf);
      u.Union(bf);
      d.Difference(bf);
      EXPECT_EQ(Members(i), Sorted(inter));
      EXPECT_EQ(Members(u), Sorted(uni));
      EXPECT_EQ(Members(d), Sorted(diff));
      // std::includes needs sorted ranges, which std::set iteration provides.
      EXPECT_EQ(a.Subset(bf), std::includes(sb.begin(), sb.end(), sa.begin(), sa.end()));
      EXPECT_EQ(bf.Subset(a), std::includes(sa.begin(), sa.end(), sb.begin(), sb.end()));
      EXPECT_EQ(i.Subset(bf), true);
      EXPECT_EQ(u.Superset(a) && u.Superset(bf), true);
      EXPECT_EQ(a.Disjoint(bf), inter.empty());
      EXPECT_EQ(bf.Disjoint(a), inter.empty());
      EXPECT_EQ(a == bf, sa == sb);
      // Equality must hold in both directions between a set and its packed copy, and their hashes
      // must match.
      EXPECT_EQ(a == Packed(a) && Packed(a) == a, true);
      EXPECT_EQ(a.Hash(), Packed(a).Hash());
      const TIntSet copy = a;
      EXPECT_EQ(copy.IsPacked(), a.IsPacked());
      EXPECT_EQ(Members(copy), Sorted(sa));
      int32_t first = 0;
      EXPECT_EQ(a.GetFirst(first), !sa.empty());
      if (!sa.empty()) {
        EXPECT_EQ(first, *sa.begin());
      }
      const int32_t probe = draw();
      EXPECT_EQ(a.Contains(probe), sa.count(probe) == 1);
      EXPECT_EQ(Members(Loaded(Saved(a))), Sorted(sa));
      TIntSet changed = a;
      changed.Invert(probe);
      EXPECT_EQ(changed.Contains(probe), sa.count(probe) == 0);
      // Inverting one value changes the count by exactly one, downward if the value was a member.
      EXPECT_EQ(changed.Count(), int32_t(sa.size()) + (sa.count(probe) ? -1 : 1));
    }
  }
}

TEST(TIntSet, StreamLayout)
{
  // An empty set saves as the "INT1" magic followed by eight zero bytes.
  EXPECT_EQ(Saved(TIntSet()), Bytes({'I', 'N', 'T', '1', 0, 0, 0, 0, 0, 0, 0, 0}));
  // {1, 9, 256 + 255}: block 0 bytes 0 (0x02) and 1 (0x02); block 1 byte 31 (0x80).
  const std::string expected = Bytes({'I',  'N', 'T', '1', 2, 0, 0, 0,                //
                                      0,    0,   0,   0,   3, 0, 0, 0,    0x02, 0x02, //
                                      1,    0,   0,   0,   0, 0, 0, 0x80, 0x80,       //
                                      0x84, 0,   0,   0});
  // Saving gives exactly these bytes, and loading them returns the same members.
  EXPECT_EQ(Saved(TIntSet{1, 9, 511}), expected);
  EXPECT_EQ(Members(Loaded(expected)), (TIntArr{1, 9, 511}));
  // Negative keys are signed little-endian.
  EXPECT_EQ(Members(Loaded(Saved(TIntSet{-1, -70000}))), (TIntArr{-70000, -1}));
}

TEST(TIntSet, RawFormLoads)
{
  // A stream without the "INT1" magic is still read: a count of 1, block key -1 as a signed
  // little-endian value, then a 32-byte mask with one bit per key.
  std::string raw = Bytes({1, 0, 0, 0, 0xff, 0xff, 0xff, 0xff});
  std::string mask(32, '\0');
  mask[31] = char(0x80);
  mask[0] = 1;
  raw += mask;
  // Bits 0 and 255 of block -1 stand for -256 and -1.
  EXPECT_EQ(Members(Loaded(raw)), (TIntArr{-256, -1}));
}

TEST(TIntSet, CorruptStreamFailsAndLeavesEmptySet)
{
  const std::string good = Saved(TIntSet{1, 9, 511, 70000});
  std::string badSum = good;
  // Flipping one bit among the last four bytes is the checksum case.
  badSum[badSum.size() - 4] ^= 1;
  std::string unsorted = Bytes(
      {'I', 'N', 'T', '1', 2, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 1, 2, 0, 0, 0});
  std::string emptyBlock = Bytes({'I', 'N', 'T', '1', 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
  std::string zeroByte = Bytes({'I', 'N', 'T', '1', 1, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0});
  std::string keyOutOfRange =
      Bytes({'I', 'N', 'T', '1', 1, 0, 0, 0, 0, 0, 0, 0x7f, 1, 0, 0, 0, 1, 1, 0, 0, 0});
  const struct {
    const char *Name;
    std::string Data;
  } cases[] = {
      {"checksum", badSum},
      {"truncated", good.substr(0, good.size() - 6)},
      {"only magic", "INT1"},
      {"nothing", ""},
      {"negative count", Bytes({'I', 'N', 'T', '1', 0xff, 0xff, 0xff, 0xff, 0, 0, 0, 0})},
      {"huge count", Bytes({'I', 'N', 'T', '1', 0xff, 0xff, 0xff, 0x7f, 0, 0, 0, 0})},
      {"unsorted", unsorted},
      {"empty block", emptyBlock},
      {"all-zero mask bytes", zeroByte},
      {"key out of range", keyOutOfRange},
      {"raw negative count", Bytes({0xfe, 0xff, 0xff, 0xff})},
      {"raw huge count", Bytes({0xff, 0xff, 0xff, 0x7f, 1, 2, 3})},
  };
  // Each malformed stream must throw ESetOfInteger with the message "CRC error" and leave the
  // target empty, although it held {4, 5, 6} before.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    TIntSet s{4, 5, 6};
    std::istringstream in(c.Data);
    try {
      s.LoadFromStream(in);
      FAIL() << "loaded";
    } catch (const ESetOfInteger &e) {
      EXPECT_STREQ(e.what(), "CRC error");
    }
    EXPECT_TRUE(s.IsEmpty());
  }
}

TEST(TIntSet, Files)
{
  const std::string path = std::string(getenv("HOME")) + "/set.int";
  TIntSet s{0, 255, 256, 100000};
  s.SaveToFile(path);
  TIntSet t;
  t.LoadFromFile(path);
  EXPECT_EQ(t, s);
  // A failed load throws std::runtime_error and leaves the target empty.
  EXPECT_THROW(t.LoadFromFile(path + ".missing"), std::runtime_error);
  EXPECT_TRUE(t.IsEmpty());
  // Saving into a folder that does not exist throws.
  EXPECT_THROW(s.SaveToFile(std::string(getenv("HOME")) + "/no/such/folder/x"), std::runtime_error);
}

// The bulk builders give the same set as adding member by member, in no more than exact block
// storage.
TEST(TIntSet, BulkBuildersAgreeWithInclude)
{
  // The lists include empty, unsorted and duplicated input; FromSorted must still give the same
  // set as Include.
  const TIntArr lists[] = {{},        {0},       {-300, -1, 0, 255, 256, 70000},
                           {5, 3, 9}, {1, 1, 2}, {INT32_MIN, INT32_MAX}};
  for (const TIntArr &list : lists) {
    SCOPED_TRACE(::testing::PrintToString(list));
    TIntSet expected;
    expected.Include(list);
    const TIntSet built = TIntSet::FromSorted(list);
    EXPECT_EQ(built, expected);
    // The heap use must not exceed one TIntSetBlock per block.
    EXPECT_LE(built.HeapBytes(), size_t(built.BlockCount()) * sizeof(TIntSetBlock));
    // Made in a store: equal to the set made alone, and a copy is a set of its own.
    TIntSet copy;
    {
      // The store is destroyed before copy is checked, so the copy must not depend on the store's
      // memory.
      TKXBlockStore store;
      const TIntSet held = TIntSet::FromSorted(list, &store);
      EXPECT_EQ(held, built);
      EXPECT_EQ(held.IsPacked(), built.IsPacked());
      copy = held;
    }
    EXPECT_EQ(copy, expected);
  }
  std::mt19937 rng(3);
  // Words empty, sparse (blocks listed) or dense (blocks as masks), over up to 40 blocks: bits
  // and the sorted list give the same form.
  for (int round = 0; round < 200; ++round) {
    // Up to 11 words in the first 50 rounds and up to 159 after; at 64 keys per word, four words
    // make one 256-key block.
    std::vector<uint64_t> words(size_t(rng() % (round < 50 ? 12 : 160)));
    TIntSet expected;
    TIntArr list;
    for (size_t w = 0; w < words.size(); ++w) {
      switch (rng() % 4) {
      case 0:
        words[w] = 0;
        break;
      case 1:
        // A sparse word with one or two bits set.
        words[w] = uint64_t(1) << (rng() % 64) | uint64_t(1) << (rng() % 64);
        break;
      default:
        // A dense random word made from two 32-bit draws.
        words[w] = uint64_t(rng()) << 32 | rng();
      }
      for (int b = 0; b < 64; ++b)
        if (words[w] >> b & 1) {
          expected.Include(int32_t(w * 64 + size_t(b)));
          list.push_back(int32_t(w * 64 + size_t(b)));
        }
    }
    const TIntSet built = TIntSet::FromBits(words), sorted = TIntSet::FromSorted(list);
    EXPECT_EQ(built, expected);
    EXPECT_EQ(built, sorted);
    EXPECT_EQ(built.IsPacked(), sorted.IsPacked());
    EXPECT_EQ(built.HeapBytes(), sorted.HeapBytes());
    EXPECT_LE(built.HeapBytes(), size_t(built.BlockCount()) * sizeof(TIntSetBlock));
    TIntSet copy;
    {
      TKXBlockStore store;
      const TIntSet held = TIntSet::FromBits(words, &store);
      EXPECT_EQ(held, built);
      copy = held;
    }
    EXPECT_EQ(copy, expected);
  }
  // A lone full block whose key takes four bytes: the same form and bytes from either builder.
  std::vector<uint64_t> far((size_t(1) << 22) + 4, 0);
  std::fill(far.end() - 4, far.end(), ~uint64_t(0));
  TIntArr list;
  for (int32_t v = 0; v < 256; ++v)
    list.push_back(int32_t(1 << 28) + v);
  const TIntSet sorted = TIntSet::FromSorted(list), built = TIntSet::FromBits(far);
  EXPECT_EQ(built.IsPacked(), sorted.IsPacked());
  EXPECT_EQ(built, sorted);
  EXPECT_EQ(built.HeapBytes(), sorted.HeapBytes());
  EXPECT_LE(built.HeapBytes(), sizeof(TIntSetBlock));
}

// A set combined with itself, in either form, and sets moved from.
TEST(TIntSet, SelfOperandsAndMoves)
{
  const TIntArr lists[] = {{}, {7}, {1, 300, 600, 70000}};
  for (const TIntArr &list : lists)
    for (bool packed : {false, true}) {
      SCOPED_TRACE(::testing::PrintToString(list) + (packed ? " packed" : ""));
      TIntSet plain;
      plain.Include(list);
      const TIntSet start = packed ? Packed(plain) : plain;
      TIntSet i = start, u = start, d = start;
      // Combining a set with itself leaves it unchanged for intersection and union and empties it
      // for difference, in either form.
      i.Intersection(i);
      u.Union(u);
      d.Difference(d);
      EXPECT_EQ(Members(i), list);
      EXPECT_EQ(Members(u), list);
      EXPECT_TRUE(d.IsEmpty());
      TIntSet from = start;
      TIntSet to = std::move(from);
      EXPECT_EQ(Members(to), list);
      EXPECT_TRUE(from.IsEmpty()); // NOLINT(bugprone-use-after-move): a moved-from set is empty
      from.Include(5);
      EXPECT_EQ(Members(from), TIntArr{5});
      // Move-assigning onto a set that still holds members replaces them with the source's.
      to = std::move(from);
      EXPECT_EQ(Members(to), TIntArr{5});
    }
}

// Objects and packed bytes share a store's chunks without overlapping, each kept aligned.
TEST(TKXBlockStore, ObjectsAndBytesShareChunks)
{
  TKXBlockStore store;
  std::vector<std::pair<uint8_t *, size_t>> taken;
  std::mt19937 rng(7);
  for (int k = 0; k < 5000; ++k) {
    // Even requests go through AllocEven and must be 2-aligned; the others go through Alloc and
    // must be 8-aligned.
    const bool even = rng() % 2;
    // Every hundredth request asks for up to 20000 bytes, the rest for at most 60.
    const size_t bytes = 1 + rng() % (k % 100 == 0 ? 20000 : 60);
    auto *at = static_cast<uint8_t *>(even ? store.AllocEven(bytes) : store.Alloc(bytes));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(at) % (even ? 2 : 8), 0u);
    // Each region is filled with the low byte of its own index, so an overlap shows up in the
    // check below as a wrong byte.
    std::memset(at, int(k & 255), bytes);
    taken.emplace_back(at, bytes);
  }
  for (size_t k = 0; k < taken.size(); ++k)
    for (size_t b = 0; b < taken[k].second; ++b)
      ASSERT_EQ(taken[k].first[b], uint8_t(k & 255)) << k;
}

// Values added in order give the set FromSorted gives, whether the builder was told their count,
// too few (its room grows), or shares the thread with another builder.
TEST(TIntSet, AscendingBuilderAgreesWithFromSorted)
{
  std::mt19937 rng(5);
  for (int round = 0; round < 60; ++round) {
    TIntArr list;
    // Gaps from one to a few hundred: blocks listed, full blocks as masks, keys of several bytes.
    const uint32_t gap = round % 3 == 0 ? 2 : round % 3 == 1 ? 9 : 700;
    // The start is between -4999 and 0, the count below 3000, and each step adds 1 to gap, so the
    // list strictly ascends.
    for (int32_t v = -int32_t(rng() % 5000), k = int32_t(rng() % 3000); k > 0; --k, v += int32_t(1 + rng() % gap))
      list.push_back(v);
    SCOPED_TRACE(::testing::PrintToString(list.size()));
    const TIntSet expected = TIntSet::FromSorted(list);
    auto addAll = [&](auto &&AAdd) {
      for (int32_t v : list)
        AAdd(v);
    };
    // The builder is told the exact count, zero, or a seventh of it, so its room has to grow in
    // the last two cases.
    for (const size_t told : {list.size(), size_t(0), list.size() / 7}) {
      TIntSetAscending builder(told);
      builder.AddAll(addAll);
      // A second builder is filled while the first is still unfinished, so both are live at once.
      TIntSetAscending inner(list.size());
      inner.AddAll(addAll);
      const TIntSet built = builder.Finish(), nested = inner.Finish();
      EXPECT_EQ(built, expected);
      EXPECT_EQ(nested, expected);
      EXPECT_EQ(built.IsPacked(), expected.IsPacked());
      // Heap use must equal FromSorted's, so a builder that grew its room still ends in the same
      // storage.
      EXPECT_EQ(built.HeapBytes(), expected.HeapBytes());
    }
  }
}
