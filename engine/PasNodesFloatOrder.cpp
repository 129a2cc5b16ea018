/*
 * Builds the Float node for an ordering comparison.
 */
#include "engine/PasNodesArith.h"

namespace PasNodesImpl {

TExpr *FloatOrder(TProgramData &AP, const TSourcePos &APos, TPasType *AType, TBinOp AOp, TExpr *AL, TExpr *AR)
{
  switch (AOp) {
  case TBinOp::Lt: return MakeOp<TFloatBin, TBinOp::Lt>(AP, APos, AType, AL, AR);
  case TBinOp::Gt: return MakeOp<TFloatBin, TBinOp::Gt>(AP, APos, AType, AL, AR);
  case TBinOp::Le: return MakeOp<TFloatBin, TBinOp::Le>(AP, APos, AType, AL, AR);
  // Any operator other than Lt, Gt or Le, Ge included, gets the Ge node.
  default: return MakeOp<TFloatBin, TBinOp::Ge>(AP, APos, AType, AL, AR);
  }
}

} // namespace PasNodesImpl
