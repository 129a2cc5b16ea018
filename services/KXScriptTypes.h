#pragma once

#include <array>
#include <bitset>

// The kinds of script; the ordinal is what the database and the script JSON hold.
enum TScriptType : int {
  ST_LatticeDraw,
  ST_ConceptsSim,
  ST_ConceptsProp,
  ST_SnapShotGen,
  ST_LatticeTextPro,
  ST_Unknown,
};

inline constexpr int ScriptTypeCount = ST_Unknown + 1;
inline constexpr std::array<const char *, ScriptTypeCount> ScriptTypeCaptions = {
    "Draw lattice",       "Concept similarity",      "Concept properties",
    "Snapshot generator", "Lattice text properties", "Unknown"};

// A set of kinds, indexed by TScriptType.
using TScriptTypes = std::bitset<ScriptTypeCount>;
