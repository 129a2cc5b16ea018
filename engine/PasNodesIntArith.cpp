/*
 * Builds the node for an Integer arithmetic or bitwise operator. The five arithmetic operators,
 * Add through Mod, go through MakeOp.
 */
#include "engine/PasNodesArith.h"

namespace PasNodesImpl {

TExpr *IntArith(TProgramData &AP, const TSourcePos &APos, TPasType *AType, TBinOp AOp, TExpr *AL, TExpr *AR)
{
  switch (AOp) {
  case TBinOp::Add: return MakeOp<TIntBin, TBinOp::Add>(AP, APos, AType, AL, AR);
  case TBinOp::Sub: return MakeOp<TIntBin, TBinOp::Sub>(AP, APos, AType, AL, AR);
  case TBinOp::Mul: return MakeOp<TIntBin, TBinOp::Mul>(AP, APos, AType, AL, AR);
  case TBinOp::IntDiv: return MakeOp<TIntBin, TBinOp::IntDiv>(AP, APos, AType, AL, AR);
  case TBinOp::Mod: return MakeOp<TIntBin, TBinOp::Mod>(AP, APos, AType, AL, AR);
  // And, Or, Xor, Shl and Shr skip MakeOp and are built directly with both operands as TOpAny.
  case TBinOp::And: return New<TIntBin<TBinOp::And, TOpAny, TOpAny>>(AP, APos, AType, TOpAny{AL}, TOpAny{AR});
  case TBinOp::Or: return New<TIntBin<TBinOp::Or, TOpAny, TOpAny>>(AP, APos, AType, TOpAny{AL}, TOpAny{AR});
  case TBinOp::Xor: return New<TIntBin<TBinOp::Xor, TOpAny, TOpAny>>(AP, APos, AType, TOpAny{AL}, TOpAny{AR});
  case TBinOp::Shl: return New<TIntBin<TBinOp::Shl, TOpAny, TOpAny>>(AP, APos, AType, TOpAny{AL}, TOpAny{AR});
  case TBinOp::Shr: return New<TIntBin<TBinOp::Shr, TOpAny, TOpAny>>(AP, APos, AType, TOpAny{AL}, TOpAny{AR});
  default: // no Integer operator: the node yields 0
    // Any operator not matched above gets a Div node with both operands as TOpAny.
    return New<TIntBin<TBinOp::Div, TOpAny, TOpAny>>(AP, APos, AType, TOpAny{AL}, TOpAny{AR});
  }
}

} // namespace PasNodesImpl
