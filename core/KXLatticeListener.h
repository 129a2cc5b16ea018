#pragma once

class TKXLattice;

// Told about the changes of a lattice it was added to (TKXLattice::AddListener).
class IKXLatticeListener {
public:
  IKXLatticeListener() = default;
  IKXLatticeListener(const IKXLatticeListener &) = delete;
  IKXLatticeListener &operator=(const IKXLatticeListener &) = delete;
  virtual ~IKXLatticeListener() = default;

  // The concepts were made anew: every concept reference held until now is stale.
  virtual void LatticeChanged(TKXLattice &ALattice) = 0;
  // Concepts' places or values were written in place (by a script); the concepts are the same.
  virtual void ConceptsChanged(TKXLattice &ALattice) {}
};
