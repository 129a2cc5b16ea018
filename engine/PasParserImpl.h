#pragma once

// The parser, shared by the files that hold its parts: the driver and statements, declarations
// and types, expressions.

#include "engine/PasParser.h"

namespace PasParserImpl {

bool IsReserved(const QString &ALower);

// Leaves one level of nesting when the scope ends (entered with Deeper()).
struct TDepthGuard {
  int &Depth;
  ~TDepthGuard() { --Depth; }
};

// Counts the links of an operator, postfix or "else if" chain, so a long flat chain cannot build
// a tree deeper than later stages can walk; undone on every exit.
struct TChainDepth {
  int &Depth;
  int Links = 0;
  ~TChainDepth() { Depth -= Links; }
};

} // namespace PasParserImpl
