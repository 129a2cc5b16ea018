/*
 * Builds the two-object, three-attribute context with rows {0,1} and {0,2}, then loads it and
 * generates its lattice.
 */
#include "LatticeScripts_support.h"

std::unique_ptr<TKXLattice> FourConceptLattice()
{
  TKXContext con;
  con.GenerateStdObjsAttrs(2, 3);
  con.SetElem(0, 0, true);
  con.SetElem(0, 1, true);
  con.SetElem(1, 0, true);
  con.SetElem(1, 2, true);
  auto lat = std::make_unique<TKXLattice>();
  lat->LoadAsContext(con);
  lat->Generate();
  return lat;
}
