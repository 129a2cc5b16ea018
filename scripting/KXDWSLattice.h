#pragma once

// Script modules that hand a concept lattice to scripts: unit ULattice (layout and concept values)
// and the common ground of the lattice units (concept wrappers made on demand, one run at a time).

#include "core/KXBigFCA.h"
#include "scripting/KXDWSBase.h"

#include <memory>
#include <vector>

using TKXConceptList = std::vector<std::unique_ptr<TKXConcept>>;

// The data both lattice modules bind and the members their units share. Wrappers of concepts are
// the engine's, one per concept while the script holds it; nothing is stored in the concepts, so a
// concept may outlive the run and a freed wrapper is replaced by a fresh one when reached again.
class TDMDWSLatticeBase : public TDMDWSBase {
public:
  // Forgets what the last run wrapped (the top and the focused concept read as nil again).
  void PrepareForExecution() override;
  // Drops the lattice, its concept list and the focused concept.
  void FinalizeAfterExecution() override;

  // The bound lattice and its concept list; not owned; null when none is bound.
  TKXLattice *Lat = nullptr;
  TKXConceptList *LatConcepts = nullptr;
  // The concept selected in the diagram, or null; only read when it belongs to LatConcepts.
  TKXConcept *FocusedConcept = nullptr;

protected:
  // The members of TConcept (coordinates of type ACoordType) and of TLattice that both units
  // declare, to be placed inside the class declarations.
  static QString ConceptCommonDecls(const QString &ACoordType);
  static QString LatticeCommonDecls();
  // Binds TLattice.Create, GetRoot, GetConceptsCount, GetConcept and GetFocusedConcept.
  void BindLatticeMembers(TPasUnit &AUnit);
  // Binds TConcept.Create, the covers, extent and intent members, GetIndex, Level and III.
  void BindConceptMembers(TPasUnit &AUnit);
  // The concept of a TConcept call; raises a script error for an object the script made itself.
  static TKXConcept &ConceptOf(TPasCall &C);
  // The lattice of a TLattice call; raises a script error when no lattice was bound.
  static TKXLattice &LatticeOf(TPasCall &C);
  // Sets the result to the wrapper of AConcept and notes that it now exists in this run.
  void ResultConcept(TPasCall &C, TKXConcept *AConcept);

private:
  bool FRootWrapped = false;
  bool FFocusedWrapped = false;
};

// The layout integers keep the low 32 bits of a script integer.
int32_t ScriptLow32(int64_t AValue);
// An index argument; one outside the 32-bit range raises "Argument out of range" (never wraps).
int32_t ScriptIndex(TPasCall &C, int64_t AValue);
// A value for a concept's coordinate or property; NaN, infinities and, with AFloat, values past
// the range of a float raise "Invalid floating point operation".
double ScriptFinite(TPasCall &C, double AValue, bool AFloat);
// A coordinate rounded as the engine's Round does (half to even); raises for NaN and infinities.
int64_t ScriptRound(TPasCall &C, double AValue);

// Unit ULattice: TLattice, TConcept (integer coordinates, all layout values) and TSubContext.
class TDMDWSLattice : public TDMDWSLatticeBase {
public:
  TDMDWSLattice();
  // Also drops the sub-context; the ranges stay.
  void FinalizeAfterExecution() override;

  // The sub-context TSubContext reads; not owned; null in a layout run.
  TKXSubContext *LatSubContext = nullptr;
  // Extent of the drawing area in model units (the drawer's ranges).
  float LatXRange = 0;
  float LatYRange = 0;
};
