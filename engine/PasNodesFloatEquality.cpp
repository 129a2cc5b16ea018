/*
 * Eq gets the equality node, and every other operator gets the Ne node.
 */
#include "engine/PasNodesArith.h"

namespace PasNodesImpl {

TExpr *FloatEquality(TProgramData &AP, const TSourcePos &APos, TPasType *AType, TBinOp AOp, TExpr *AL,
                     TExpr *AR)
{
  if (AOp == TBinOp::Eq)
    return MakeOp<TFloatBin, TBinOp::Eq>(AP, APos, AType, AL, AR);
  return MakeOp<TFloatBin, TBinOp::Ne>(AP, APos, AType, AL, AR);
}

} // namespace PasNodesImpl
