#pragma once

#include <cstdint>
#include <initializer_list>
#include <iosfwd>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

using TIntArr = std::vector<int32_t>;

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

class TIntSetEnumerator;

// A set of 32-bit integers kept as blocks of 256 values sorted by key, only non-empty blocks
// stored. A value type: copies, compares with ==, hashes. Set algebra works on whole words.
class TIntSet {
public:
  class const_iterator;

  TIntSet() = default;
  TIntSet(std::initializer_list<int32_t> AValues);
  // The members of a strictly ascending list, in exactly the storage they need (any other
  // list is taken member by member).
  static TIntSet FromSorted(std::span<const int32_t> AValues);
  // Bit i of AWords[i / 64] set means i is a member (0 <= i < 64 * AWords.size()).
  static TIntSet FromBits(std::span<const uint64_t> AWords);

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
  bool IsEmpty() const { return FBlocks.empty(); }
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

  int32_t BlockCount() const { return int32_t(FBlocks.size()); }
  const std::vector<TIntSetBlock> &Blocks() const { return FBlocks; }

private:
  // Position of the value's block, or where it would be inserted (first/last checked first,
  // so ascending inserts find their place at once).
  size_t FindBlock(int32_t node) const;
  void Trim();

  std::vector<TIntSetBlock> FBlocks;
};

// Ascending walk over the members of a set; the set must not change meanwhile.
class TIntSetEnumerator {
public:
  explicit TIntSetEnumerator(const TIntSet &ASet);
  bool MoveNext();
  int32_t Current() const { return FCurrent; }

private:
  const TIntSet *FSet;
  size_t FBlock = 0;
  int FBit = 0;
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
  const_iterator(const TIntSetBlock *block, const TIntSetBlock *last) : FBlock(block), FLast(last)
  {
    Seek(0);
  }
  int32_t operator*() const { return FBlock->Node * 256 + FBit; }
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
    return a.FBlock == b.FBlock && a.FBit == b.FBit;
  }

private:
  void Seek(int from);
  const TIntSetBlock *FBlock = nullptr;
  const TIntSetBlock *FLast = nullptr;
  int FBit = 0;
};

template <>
struct std::hash<TIntSet> {
  size_t operator()(const TIntSet &s) const noexcept { return s.Hash(); }
};
