#pragma once

// The script module for concept properties and text reports: unit ULatticeProp (float
// coordinates, the formal context) and unit URep (lines appended to a report editor).

#include "scripting/KXDWSLattice.h"

// TConcept of ULatticeProp reads GetAttrs as the intent (ascending), Attrs[Ind] and Objs[Ind] as
// the Ind-th member of intent and extent; IndexOnLevel, UpperValue and LowerValue read 0 and
// ignore writes; XRange and YRange answer 0.
class TDMDWSLatticeProp : public TDMDWSLatticeBase {
public:
  TDMDWSLatticeProp();

  // Declares ULatticeProp and URep in AEngine without host code: scripts that use them compile,
  // and a call of one of their routines fails when run.
  static void DeclareUnits(TPasEngine &AEngine);

  // The editor TTextRep writes into; not owned; stays bound after a run.
  IScriptTextEdit *SynEd = nullptr;

private:
  static TPasUnit &AddPropUnit(TPasEngine &AEngine);
  static TPasUnit &AddRepUnit(TPasEngine &AEngine);
};
