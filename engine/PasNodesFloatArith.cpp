/*
 * Builds the node for a Float arithmetic operator. MakeOp specialises the node for Add, Sub, Mul
 * and Div.
 */
#include "engine/PasNodesArith.h"

namespace PasNodesImpl {

TExpr *FloatArith(TProgramData &AP, const TSourcePos &APos, TPasType *AType, TBinOp AOp, TExpr *AL, TExpr *AR)
{
  switch (AOp) {
  case TBinOp::Add: return MakeOp<TFloatBin, TBinOp::Add>(AP, APos, AType, AL, AR);
  case TBinOp::Sub: return MakeOp<TFloatBin, TBinOp::Sub>(AP, APos, AType, AL, AR);
  case TBinOp::Mul: return MakeOp<TFloatBin, TBinOp::Mul>(AP, APos, AType, AL, AR);
  case TBinOp::Div: return MakeOp<TFloatBin, TBinOp::Div>(AP, APos, AType, AL, AR);
  default: // no Float operator: the node yields 0
    // Both operands are passed as TOpAny here, with IntDiv as the operator.
    return New<TFloatBin<TBinOp::IntDiv, TOpAny, TOpAny>>(AP, APos, AType, TOpAny{AL}, TOpAny{AR});
  }
}

} // namespace PasNodesImpl
