#pragma once

#include <bit>
#include <climits>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <iosfwd>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

using TIntArr = std::vector<int32_t>;

class TKXBlockStore;

// Failure of the "INT1" stream form; its message is always "CRC error".
class ESetOfInteger : public std::runtime_error {
public:
  ESetOfInteger();
};

// One block of 256 values: bit b of the mask stands for Node * 256 + b.
struct TIntSetBlock {
  int32_t Node = 0;
  uint64_t Bits[4] = {0, 0, 0, 0};

  bool Has(int bit) const { return (Bits[bit >> 6] >> (bit & 63)) & 1u; }
  bool Empty() const { return (Bits[0] | Bits[1] | Bits[2] | Bits[3]) == 0; }
  uint8_t Byte(int k) const { return uint8_t(Bits[k >> 3] >> ((k & 7) * 8)); }
  void SetByte(int k, uint8_t value);
};

// A set's plain form: block count and room, then the blocks.
struct TIntSetPlain {
  uint32_t Count;
  uint32_t Room;
  TIntSetBlock *Blocks() { return reinterpret_cast<TIntSetBlock *>(this + 1); }
  const TIntSetBlock *Blocks() const { return reinterpret_cast<const TIntSetBlock *>(this + 1); }
};
static_assert(sizeof(TIntSetPlain) % alignof(TIntSetBlock) == 0);

class TIntSetEnumerator;
class TIntSetCursor;

// A set of 32-bit integers kept as blocks of 256 values sorted by key, only non-empty blocks
// stored. A value type: copies, compares with ==, hashes. Set algebra works on whole words.
// FromSorted and FromBits pack a set: a block with few members keeps their low bytes instead of
// its 32-byte mask. Changing a packed set unpacks it first; the form never shows in a result.
// The object is one word: lattices hold millions of sets.
class TIntSet {
public:
  class const_iterator;

  TIntSet() = default;
  TIntSet(std::initializer_list<int32_t> AValues);
  TIntSet(const TIntSet &ASet);
  TIntSet &operator=(const TIntSet &ASet);
  TIntSet(TIntSet &&ASet) noexcept : FWord(ASet.FWord) { ASet.FWord = 0; }
  TIntSet &operator=(TIntSet &&ASet) noexcept
  {
    if (this != &ASet) {
      Free();
      FWord = ASet.FWord;
      ASet.FWord = 0;
    }
    return *this;
  }
  ~TIntSet()
  {
    if (FWord)
      Free();
  }
  // The members of a strictly ascending list (any other list is taken member by member), in
  // the smaller form. A packed form goes into AStore when given: the set must then go before
  // the store, and it is never changed (copies are sets of their own).
  static TIntSet FromSorted(std::span<const int32_t> AValues, TKXBlockStore *AStore = nullptr);
  // Bit i of AWords[i / 64] set means i is a member (0 <= i < 64 * AWords.size()); the smaller
  // form, packed into AStore as FromSorted does.
  static TIntSet FromBits(std::span<const uint64_t> AWords, TKXBlockStore *AStore = nullptr);

  void Clear();
  void Assign(const TIntSet &setint) { *this = setint; }

  void Include(int32_t i);
  void Include(std::span<const int32_t> a);
  void Exclude(int32_t i);
  void Exclude(std::span<const int32_t> a);
  void Invert(int32_t i);
  void Invert(std::span<const int32_t> a);

  void Intersection(const TIntSet &setint);
  void Union(const TIntSet &setint);
  void Difference(const TIntSet &setint);

  bool Subset(const TIntSet &setint) const;
  bool NotSubset(const TIntSet &setint) const { return !Subset(setint); }
  bool Superset(const TIntSet &setint) const { return setint.Subset(*this); }
  bool NotSuperset(const TIntSet &setint) const { return !Superset(setint); }
  bool Equality(const TIntSet &setint) const { return *this == setint; }
  bool Inequality(const TIntSet &setint) const { return !(*this == setint); }
  // True when the two sets share no member.
  bool Disjoint(const TIntSet &setint) const;

  bool Contains(int32_t i) const;
  int32_t Count() const;
  bool IsEmpty() const { return FWord == 0; }
  // False for an empty set (i untouched), else the smallest member.
  bool GetFirst(int32_t &i) const;
  TIntArr ExportAsArray() const;
  // Adds 0..ACount-1; nothing when ACount <= 0.
  void FillFromZero(int32_t ACount);
  TIntSetEnumerator GetEnumerator() const;

  // Writes the "INT1" form at the stream position.
  void SaveToStream(std::ostream &stream) const;
  // Replaces the members by those read (either form); on any failure the set is left empty
  // and the failure propagates (ESetOfInteger "CRC error" for a corrupt stream).
  void LoadFromStream(std::istream &stream);
  // Throws std::runtime_error when the file cannot be created or opened.
  void SaveToFile(const std::string &FileName) const;
  void LoadFromFile(const std::string &FileName);

  friend bool operator==(const TIntSet &a, const TIntSet &b);
  size_t Hash() const;

  const_iterator begin() const;
  const_iterator end() const;

  // Non-empty blocks of 256 values.
  int32_t BlockCount() const;
  // Bytes the set holds outside the object.
  size_t HeapBytes() const;
  bool IsPacked() const { return FWord & 1; }
  // Calls AFn(node, bits) for every non-empty block in ascending order; bits holds four words.
  template <typename TFn>
  void ForEachBlock(TFn &&AFn) const;

private:
  friend class TIntSetCursor;
  friend class TIntSetAscending;
  friend class TIntSetBlocks;
  // Gives the room back unless a store holds it; the set is then empty.
  void Free();
  // The blocks of the plain form (none when empty or packed).
  std::span<const TIntSetBlock> PlainBlocks() const;
  // A set of the blocks in the plain form.
  static TIntSet Plain(std::span<const TIntSetBlock> ABlocks);
  static TIntSet Pack(std::span<const TIntSetBlock> ABlocks, TKXBlockStore *AStore = nullptr);

  // 0 when empty, else the address of the plain form (low bit clear) or of the packed form with
  // its low bit set (mksetintPacked.h tells both).
  uintptr_t FWord = 0;
};

static_assert(sizeof(TIntSet) == sizeof(void *));

// Walks the non-empty blocks of a set in ascending order, whatever its form; the set must not
// change meanwhile.
class TIntSetCursor {
public:
  TIntSetCursor() = default;
  explicit TIntSetCursor(const TIntSet &ASet);
  // Loads the next block into Node and Bits; false after the last.
  bool Next()
  {
    if (FBlock != FLast) {
      Node = FBlock->Node;
      std::memcpy(Bits, FBlock->Bits, sizeof Bits);
      ++FBlock;
      return true;
    }
    return FPos != FEnd && NextPacked();
  }

  int32_t Node = 0;
  uint64_t Bits[4] = {0, 0, 0, 0};

private:
  bool NextPacked();
  const TIntSetBlock *FBlock = nullptr;
  const TIntSetBlock *FLast = nullptr;
  const uint8_t *FPos = nullptr;
  const uint8_t *FEnd = nullptr;
  bool FFirst = true; // packed keys after the first are read from the one before
};

// Makes a set from values added in strictly ascending order, in the form FromSorted gives, one
// pass with no list of its own. One at a time per thread shares the thread's buffer.
class TIntSetAscending {
public:
  // AMost: the values to come, as far as known (room grows when more come).
  explicit TIntSetAscending(size_t AMost);
  ~TIntSetAscending();
  TIntSetAscending(const TIntSetAscending &) = delete;
  TIntSetAscending &operator=(const TIntSetAscending &) = delete;

  // Calls AEach(AAdd) once, which calls AAdd(value) for each value in strictly ascending order
  // (the position is kept in a register: a byte written could be any object to the compiler).
  template <class TEach>
  void AddAll(TEach &&AEach)
  {
    uint8_t *out = FOut;
    int32_t node = FNode;
    AEach([&](int32_t AValue) {
      if (AValue >> 8 != node) {
        FOut = out;
        NewBlock(AValue >> 8);
        out = FOut;
        node = FNode;
      }
      *out++ = uint8_t(AValue);
    });
    FOut = out;
  }
  // The set of the values added, packed into AStore as FromSorted does; the builder is spent.
  TIntSet Finish(TKXBlockStore *AStore = nullptr);

private:
  void NewBlock(int32_t ANode);
  void CloseBlock();

  std::unique_ptr<uint8_t[]> FOwn; // when the thread's buffer is taken or too small
  bool FShared = false;
  uint8_t *FStart = nullptr, *FOut = nullptr, *FEnd = nullptr;
  uint8_t *FTag = nullptr; // of the open block
  int32_t FNode = INT32_MIN; // no block's
  size_t FBlocks = 0;
};

inline std::span<const TIntSetBlock> TIntSet::PlainBlocks() const
{
  if (FWord == 0 || IsPacked())
    return {};
  const auto *plain = reinterpret_cast<const TIntSetPlain *>(FWord);
  return {plain->Blocks(), plain->Count};
}

template <typename TFn>
void TIntSet::ForEachBlock(TFn &&AFn) const
{
  if (!IsPacked()) {
    for (const TIntSetBlock &block : PlainBlocks())
      AFn(block.Node, static_cast<const uint64_t *>(block.Bits));
    return;
  }
  TIntSetCursor cursor(*this);
  while (cursor.Next())
    AFn(cursor.Node, static_cast<const uint64_t *>(cursor.Bits));
}

// Ascending walk over the members of a set; the set must not change meanwhile.
class TIntSetEnumerator {
public:
  explicit TIntSetEnumerator(const TIntSet &ASet);
  bool MoveNext();
  int32_t Current() const { return FCurrent; }

private:
  TIntSetCursor FCursor;
  int32_t FNode = 0;
  uint64_t FBits[4] = {0, 0, 0, 0};
  int FWord = 4;
  int32_t FCurrent = -1;
};

class TIntSet::const_iterator {
public:
  using value_type = int32_t;
  using difference_type = std::ptrdiff_t;
  using iterator_category = std::forward_iterator_tag;
  using pointer = const int32_t *;
  using reference = int32_t;

  const_iterator() = default;
  // At the first member of ASet, or at the end when AAtEnd.
  const_iterator(const TIntSet &ASet, bool AAtEnd) : FCursor(ASet), FEnd(AAtEnd)
  {
    if (!FEnd)
      Seek(256);
  }
  int32_t operator*() const { return FCursor.Node * 256 + FBit; }
  const_iterator &operator++()
  {
    Seek(FBit + 1);
    return *this;
  }
  const_iterator operator++(int)
  {
    auto old = *this;
    ++*this;
    return old;
  }
  friend bool operator==(const const_iterator &a, const const_iterator &b)
  {
    return a.FEnd == b.FEnd && (a.FEnd || (a.FCursor.Node == b.FCursor.Node && a.FBit == b.FBit));
  }

private:
  // Moves to the first member at or after bit AFrom of the current block (256: the next block).
  void Seek(int AFrom);
  TIntSetCursor FCursor;
  int FBit = 0;
  bool FEnd = true;
};

// Calls AFn(member) for every member in ascending order, a word at a time (faster than the
// set's iterator in hot loops).
template <typename TFn>
void ForEachMember(const TIntSet &ASet, TFn &&AFn)
{
  ASet.ForEachBlock([&](int32_t ANode, const uint64_t *ABits) {
    for (int w = 0; w < 4; w++)
      for (uint64_t bits = ABits[w]; bits; bits &= bits - 1)
        AFn(int32_t(int64_t(ANode) * 256 + w * 64 + std::countr_zero(bits)));
  });
}

template <>
struct std::hash<TIntSet> {
  size_t operator()(const TIntSet &s) const noexcept { return s.Hash(); }
};
