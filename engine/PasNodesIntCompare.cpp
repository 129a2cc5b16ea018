/*
 * Builds the Integer comparison node for an operator, always through MakeOp.
 */
#include "engine/PasNodesArith.h"

namespace PasNodesImpl {

TExpr *IntCompare(TProgramData &AP, const TSourcePos &APos, TPasType *AType, TBinOp AOp, TExpr *AL, TExpr *AR)
{
  switch (AOp) {
  case TBinOp::Eq: return MakeOp<TIntBin, TBinOp::Eq>(AP, APos, AType, AL, AR);
  case TBinOp::Ne: return MakeOp<TIntBin, TBinOp::Ne>(AP, APos, AType, AL, AR);
  case TBinOp::Lt: return MakeOp<TIntBin, TBinOp::Lt>(AP, APos, AType, AL, AR);
  case TBinOp::Gt: return MakeOp<TIntBin, TBinOp::Gt>(AP, APos, AType, AL, AR);
  case TBinOp::Le: return MakeOp<TIntBin, TBinOp::Le>(AP, APos, AType, AL, AR);
  // Any operator other than the five above, Ge included, gets the Ge node.
  default: return MakeOp<TIntBin, TBinOp::Ge>(AP, APos, AType, AL, AR);
  }
}

} // namespace PasNodesImpl
