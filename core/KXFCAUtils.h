#pragma once

#include "core/KXBigFCA.h"

#include <functional>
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

// Replaces ASet by a random subset of 0..ACount-1, each member with probability one half.
void RandomAttrSet(TIntSet &ASet, int32_t ACount);
// The closure of ASet under the implications (a copy of ASet for an empty list). Members at or
// above the implications' attribute count are kept and trigger nothing.
TIntSet CloseUnderImplications(const TImplicationList &AImpls, const TIntSet &ASet);
// A random attribute set over 0..ACount-1 closed under the implications.
TIntSet RandomClosedSet(const TImplicationList &AImpls, int32_t ACount);

// The closure X'' of attribute sets in a context, by bit columns and bit rows.
class TClosureOperator {
public:
  explicit TClosureOperator(const TKXContextBase &ACon);
  TIntSet Closure(const TIntSet &AAttrs) const;
  int32_t AttrsCount() const { return FAttrs; }

private:
  int32_t FObjs, FAttrs, FRowWords, FColWords;
  std::vector<uint64_t> FRows, FCols;
};

// Updates AImpls with a set X closed under them but not in the context: the first implication
// A -> B with A not inside X whose premise shrinks to a non-closed X & A becomes
// (X & A) -> (X & A)''; when there is none, X -> X'' is appended.
void RefineWithCounterexample(const TIntSet &X, TImplicationList &AImpls, const TClosureOperator &AClosure);
// Samples AIterations random closed sets, refines with each counterexample, then calls AProc
// once per implication in list order. Every implication reported holds in the context. AGuard
// (may be null) is checked every few hundred samples with the size of the list.
void ApproxImplicationBasis(const TKXContextBase &ACon, const TImplicationProc &AProc, int32_t AIterations,
                            const TKXWorkGuard *AGuard = nullptr);

// "{P} -> {Q}  (supp: S, conf: K)": P the upper intent, Q the lower cover's intent, as 1-based
// indices or names; S = |ext Q| / objects of the lattice, K = |ext Q| / |ext P|, four decimals
// with ADecimalSeparator.
std::string AssocRuleText(const TKXLattice &ALat, const TKXConcept &AUpper, const TKXConcept &ALower,
                          bool AOutputIndices, std::string_view ADecimalSeparator);
// "{A} -> {B}": 1-based indices joined by "," or the sub-context attribute names.
std::string ImplicationText(const TKXLattice &ALat, const TImplication &AImpl, bool AOutputIndices);
// The decimal separator of the global C++ locale (".", when it has none).
std::string LocaleDecimalSeparator();
