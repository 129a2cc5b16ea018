#pragma once

#include "core/KXBigFCA.h"
#include "core/KXOrderedText.h"

#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

// An implication Left -> Right between attribute sets of a context with FullAttrsCount
// attributes. Implications made here have Right = the closure of Left, so Right holds Left.
class TImplication {
public:
  // Takes the two sets over.
  TImplication(TIntSet ALeft, TIntSet ARight, int32_t AFullAttrsCount)
    : FullAttrsCount(AFullAttrsCount), Left(std::move(ALeft)), Right(std::move(ARight))
  {}

  int32_t FullAttrsCount;
  TIntSet Left;
  TIntSet Right;
};

using TImplicationList = std::vector<TImplication>;
// A concept and one of its lower covers.
using TAssocRuleProc = std::function<void(const TKXConcept &AUpper, const TKXConcept &ALower)>;
// One implication, lent for the call only.
using TImplicationProc = std::function<void(const TImplication &AImpl)>;

// Calls AProc for every pair of a concept and a lower cover whose extent holds at least
// AMinSupport objects: the top's pairs first, then depth first along unvisited children;
// every concept is expanded once. Nothing is called for a lattice without a top. AGuard (may
// be null) is checked every few thousand concepts, with what AProc told it it holds
// (TKXWorkGuard::Hold).
void WalkAssociationRules(const TKXLattice &ALat, const TAssocRuleProc &AProc, int32_t AMinSupport,
                          const TKXWorkGuard *AGuard = nullptr);

// Replaces ASet by a random subset of 0..ACount-1, each member with probability one half
// (drawn from ASource, or from the program's generator).
void RandomAttrSet(TIntSet &ASet, int32_t ACount);
void RandomAttrSet(TIntSet &ASet, int32_t ACount, std::mt19937_64 &ASource);
// The closure of ASet under the implications (a copy of ASet for an empty list). Members at or
// above the implications' attribute count are kept and trigger nothing.
TIntSet CloseUnderImplications(const TImplicationList &AImpls, const TIntSet &ASet);
// A random attribute set over 0..ACount-1 closed under the implications.
TIntSet RandomClosedSet(const TImplicationList &AImpls, int32_t ACount);

// CloseUnderImplications for many sets under one list: the premise index is built once. The
// list must outlive it unchanged. Close is safe from several threads.
class TImplicationCloser {
public:
  explicit TImplicationCloser(const TImplicationList &AImpls);
  TIntSet Close(const TIntSet &ASet) const;

private:
  const TImplicationList &FImpls;
  int32_t FCount = 0; // attributes
  // Per attribute, the implications whose premise holds it: FUses[FStart[a] .. FStart[a + 1]).
  std::vector<int32_t> FStart, FUses;
  // Non-zero words of premise i at FWords[FWordAt[2i] ..), of its conclusion from FWordAt[2i + 1].
  struct TWordBits {
    int32_t Index;
    uint64_t Bits;
  };
  std::vector<TWordBits> FWords;
  std::vector<size_t> FWordAt;
};

// Bit columns and rows, or for a wide sparse context (whose bitsets would be large) object
// lists per attribute and attribute lists per object.
enum class TClosureForm { Auto, Bits, Lists };

// The closure X'' of attribute sets in a context.
class TClosureOperator {
public:
  explicit TClosureOperator(const TKXContextBase &ACon, TClosureForm AForm = TClosureForm::Auto);
  TIntSet Closure(const TIntSet &AAttrs) const;
  int32_t AttrsCount() const { return FAttrs; }

private:
  TIntSet ClosureByLists(const TIntSet &AAttrs) const;

  int32_t FObjs, FAttrs, FRowWords, FColWords;
  bool FLists = false;
  std::vector<uint64_t> FRows, FCols;
  // Lists form: objects of attribute a, FColObjs[FColStart[a] ..), attributes of object o likewise.
  std::vector<int64_t> FColStart, FRowStart;
  std::vector<int32_t> FColObjs, FRowAttrs;
};

// Updates AImpls with a set X closed under them but not in the context: the first implication
// A -> B with A not inside X whose premise shrinks to a non-closed X & A becomes
// (X & A) -> (X & A)''; when there is none, X -> X'' is appended.
void RefineWithCounterexample(const TIntSet &X, TImplicationList &AImpls, const TClosureOperator &AClosure);
// Samples AIterations random closed sets, refines with each counterexample, then calls AProc
// once per implication in list order. Every implication reported holds in the context. AGuard
// (may be null) is checked every few hundred samples with the size of the list, and gets the
// samples done as its progress.
void ApproxImplicationBasis(const TKXContextBase &ACon, const TImplicationProc &AProc, int32_t AIterations,
                            const TKXWorkGuard *AGuard = nullptr);
// The same with the samples drawn from ASource. AThreads above one close batches of samples at
// once and redo those after a counterexample: the list is the one a single thread gives.
void ApproxImplicationBasis(const TKXContextBase &ACon, const TImplicationProc &AProc, int32_t AIterations,
                            std::mt19937_64 &ASource, unsigned AThreads, const TKXWorkGuard *AGuard = nullptr);

// "{P} -> {Q}  (supp: S, conf: K)": P the upper intent, Q the lower cover's intent, as 1-based
// indices or names; S = |ext Q| / objects of the lattice, K = |ext Q| / |ext P|, four decimals
// with ADecimalSeparator.
std::string AssocRuleText(const TKXLattice &ALat, const TKXConcept &AUpper, const TKXConcept &ALower,
                          bool AOutputIndices, std::string_view ADecimalSeparator);
// The rule walk's lines (AssocRuleText, each followed by ALineEnd) in walk order, made on several
// threads and handed to AWrite a block of whole lines at a time, on the calling thread. AGuard
// as for WalkAssociationRules.
void WriteAssociationRules(const TKXLattice &ALat, int32_t AMinSupport, bool AOutputIndices,
                           std::string_view ADecimalSeparator, std::string_view ALineEnd,
                           const TKXOrderedText::TWrite &AWrite, const TKXWorkGuard *AGuard = nullptr);
// "{A} -> {B}": 1-based indices joined by "," or the sub-context attribute names.
std::string ImplicationText(const TKXLattice &ALat, const TImplication &AImpl, bool AOutputIndices);
// The decimal separator of the global C++ locale (".", when it has none).
std::string LocaleDecimalSeparator();
