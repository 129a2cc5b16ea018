/*
 * Builds and evaluates the resolved expression tree: variant conversions, object and record field
 * access, casts, literals and range membership, plus the PasNodes factories the checker calls.
 * Each node overrides the typed evaluators (EvalInt, EvalFloat, EvalBool, EvalStr) it answers
 * directly; the TExpr defaults route those through Eval, and Eval back through them by the node's
 * type kind. Nodes that name storage return a pointer from Ref, and when that storage may sit in a
 * temporary they park a reference in AEx.KeepAlive so the pointer stays valid after the call.
 * Errors go through AEx.Fail with the node's source position and, where given, an exception class
 * name.
 */
#include "engine/PasNodesImpl.h"

using namespace PasNodesImpl;

namespace PasNodesImpl {

// Shared by string operations; unlike the conversion and index errors it names no exception class.
void StringTooLong(TExec &AEx, const TSourcePos &APos)
{
  AEx.Fail(APos, QStringLiteral("String too long"));
}

// Raises ERangeError with the index as the script gave it, before any low bound is subtracted by
// the caller.
void IndexError(TExec &AEx, const TSourcePos &APos, int64_t AIndex)
{
  AEx.Fail(APos, QStringLiteral("Index %1 out of range").arg(AIndex), QStringLiteral("ERangeError"));
}

// Int and Bool share the payload I, so True gives 1.0; Empty reads as 0. Strings are trimmed
// first, so " 2.5 " gives 2.5, while text that does not parse raises EConvertError quoting it.
// Every other kind raises EConvertError without a value.
double VariantToFloat(TExec &AEx, const TValue &AV, const TSourcePos &APos)
{
  switch (AV.K) {
  case TVK::Int:
  case TVK::Bool: return double(AV.I);
  case TVK::Float: return AV.F;
  case TVK::Empty: return 0;
  case TVK::Str: {
    bool ok = false;
    const double d = AV.S.trimmed().toDouble(&ok);
    if (!ok)
      AEx.Fail(APos, QStringLiteral("Could not convert variant \"%1\" to a number").arg(AV.S),
               QStringLiteral("EConvertError"));
    return d;
  }
  default:
    AEx.Fail(APos, QStringLiteral("Could not convert variant to a number"), QStringLiteral("EConvertError"));
  }
}

// Strings parse as whole integers only, so "2.5" raises rather than rounding. Floats and other
// kinds go through VariantToFloat and are rounded with std::nearbyint, which under the default
// rounding mode sends halves to even: 2.5 gives 2, 3.5 gives 4.
int64_t VariantToInt(TExec &AEx, const TValue &AV, const TSourcePos &APos)
{
  switch (AV.K) {
  case TVK::Int:
  case TVK::Bool: return AV.I;
  case TVK::Empty: return 0;
  case TVK::Str: {
    bool ok = false;
    const int64_t v = AV.S.trimmed().toLongLong(&ok);
    if (!ok)
      AEx.Fail(APos, QStringLiteral("Could not convert variant \"%1\" to an integer").arg(AV.S),
               QStringLiteral("EConvertError"));
    return v;
  }
  default: {
    const double d = VariantToFloat(AEx, AV, APos);
    // The bound keeps the cast to int64_t in range; the negated test also rejects NaN, for which
    // every comparison is false.
    if (!(std::fabs(d) < 9.2e18))
      AEx.Fail(APos, QStringLiteral("Could not convert variant to an integer"),
               QStringLiteral("EConvertError"));
    return int64_t(std::nearbyint(d));
  }
  }
}

// Reached when a local slot yields no instance for a field. A record raises "Record not
// initialized" at once; otherwise CheckedInstance is run on the slot first, so any error it raises
// for that value wins over the generic message.
void TLocalFieldNode::Missing(TExec &AEx)
{
  if (Record)
    AEx.Fail(Pos, QStringLiteral("Record not initialized"));
  CheckedInstance(AEx, AEx.FP[Slot], Pos);
  AEx.Fail(Pos, QStringLiteral("Object not instantiated"));
}

} // namespace PasNodesImpl

namespace {

// Direct: the object or record is a plain variable, read in place with no temporary.
template <bool Direct>
struct TFieldNode : TStoredValueExpr<TFieldNode<Direct>> {
  TExpr *Obj;
  int Idx;
  TFieldNode(TExpr *AObj, int AIdx) : Obj(AObj), Idx(AIdx) {}
  // Direct reads the object where it lives; otherwise Address may place it in ATmp, which the
  // caller keeps alive while the returned field is used. Idx is not range checked here: it comes
  // from the checker's field index.
  TValue &At(TExec &AEx, TValue &ATmp)
  {
    TValue *p = Direct ? Obj->Ref(AEx) : Address(AEx, Obj, ATmp);
    return CheckedInstance(AEx, *p, this->Pos)->Fields()[size_t(Idx)];
  }
  // tmp dies on return, so when Address put the object there, KeepAlive must take its reference or
  // the returned field pointer would outlive the instance; NeedKeep asks for the same hold on a
  // variable.
  TValue *Ref(TExec &AEx) override
  {
    TValue tmp;
    TValue *p = Direct ? Obj->Ref(AEx) : Address(AEx, Obj, tmp);
    TInstance *inst = CheckedInstance(AEx, *p, this->Pos);
    // an assignment stores before any script code runs, so a variable keeps the object alive
    if (AEx.NeedKeep || p == &tmp)
      AEx.KeepAlive = p->R;
    return &inst->Fields()[size_t(Idx)];
  }
  bool IsLValue() const override { return true; }
};

// Same scheme as TFieldNode for records: a null reference means the record was never initialized,
// not a nil object.
template <bool Direct>
struct TRecFieldNode : TStoredValueExpr<TRecFieldNode<Direct>> {
  TExpr *Rec;
  int Idx;
  TRecFieldNode(TExpr *ARec, int AIdx) : Rec(ARec), Idx(AIdx) {}
  // As yields null when R holds no TRecordObj, which is reported as an uninitialized record.
  TRecordObj *Record(TExec &AEx, TValue *AP)
  {
    auto *r = AP->R.template As<TRecordObj>();
    if (!r)
      AEx.Fail(this->Pos, QStringLiteral("Record not initialized"));
    return r;
  }
  TValue &At(TExec &AEx, TValue &ATmp)
  {
    TValue *p = Direct ? Rec->Ref(AEx) : Address(AEx, Rec, ATmp);
    return Record(AEx, p)->Fields[size_t(Idx)];
  }
  TValue *Ref(TExec &AEx) override
  {
    TValue tmp;
    TValue *p = Direct ? Rec->Ref(AEx) : Address(AEx, Rec, tmp);
    TRecordObj *r = Record(AEx, p);
    if (AEx.NeedKeep || p == &tmp)
      AEx.KeepAlive = p->R;
    return &r->Fields[size_t(Idx)];
  }
  // A record field is assignable only when the record itself is, so fields of a TReadOnlyNode stay
  // read only.
  bool IsLValue() const override { return Rec->IsLValue(); }
};

// A value read in place that cannot be assigned: a record a "with" holds from a function result.
struct TReadOnlyNode : TExpr {
  TExpr *E;
  explicit TReadOnlyNode(TExpr *AE) : E(AE) {}
  void Eval(TExec &AEx, TValue &AOut) override { E->Eval(AEx, AOut); }
  // Ref still hands out the storage so reads need no copy; assignment is refused only because
  // IsLValue is not overridden here.
  TValue *Ref(TExec &AEx) override { return E->Ref(AEx); }
};

struct TNegNode : TExpr {
  TExpr *E;
  explicit TNegNode(TExpr *AE) : E(AE) {}
  // Integer negation is computed as 0 - x through WrapSub rather than with the unary minus
  // operator.
  int64_t EvalInt(TExec &AEx) override { return WrapSub(0, E->EvalInt(AEx)); }
  double EvalFloat(TExec &AEx) override { return -E->EvalFloat(AEx); }
};

struct TNotNode : TExpr {
  TExpr *E;
  explicit TNotNode(TExpr *AE) : E(AE) {}
  // Integers get the bitwise complement (not 5 gives -6), Booleans the logical negation; the
  // node's type decides which evaluator the parent calls.
  int64_t EvalInt(TExec &AEx) override { return ~E->EvalInt(AEx); }
  bool EvalBool(TExec &AEx) override { return !E->EvalBool(AEx); }
};

struct TToVariantNode : TExpr {
  TExpr *E;
  explicit TToVariantNode(TExpr *AE) : E(AE) {}
  void Eval(TExec &AEx, TValue &AOut) override
  {
    // A variant operand already carries its own kind tag and is passed on unchanged.
    if (E->Type->Kind == TTypeKind::Variant) {
      E->Eval(AEx, AOut);
      return;
    }
    E->Eval(AEx, AOut);
    // Other values take their tag from the static type; a nil object becomes Empty rather than an
    // Obj with no reference.
    AOut.K = KindOf(E->Type);
    if (AOut.K == TVK::Obj && !AOut.R)
      AOut.K = TVK::Empty;
  }
};

struct TFromVariantNode : TExpr {
  TExpr *E;
  explicit TFromVariantNode(TExpr *AE) : E(AE) {}
  int64_t EvalInt(TExec &AEx) override
  {
    TValue v;
    E->Eval(AEx, v);
    return VariantToInt(AEx, v, Pos);
  }
  double EvalFloat(TExec &AEx) override
  {
    TValue v;
    E->Eval(AEx, v);
    return VariantToFloat(AEx, v, Pos);
  }
  // The strings "true" and "false" are matched in any case; anything else goes through
  // VariantToInt, so "1" is true and "yes" raises EConvertError.
  bool EvalBool(TExec &AEx) override
  {
    TValue v;
    E->Eval(AEx, v);
    if (v.K == TVK::Str) {
      if (v.S.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
      if (v.S.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    }
    return VariantToInt(AEx, v, Pos) != 0;
  }
  QString EvalStr(TExec &AEx) override
  {
    TValue v;
    E->Eval(AEx, v);
    return VariantToStr(v);
  }
  // Scalar targets reuse the typed evaluators above. A reference target needs the variant's kind
  // to match exactly or be Empty, which leaves AOut.R nil.
  void Eval(TExec &AEx, TValue &AOut) override
  {
    switch (Type->Kind) {
    case TTypeKind::Int:
    case TTypeKind::Enum: AOut.I = EvalInt(AEx); return;
    case TTypeKind::Float: AOut.F = EvalFloat(AEx); return;
    case TTypeKind::Bool: AOut.I = EvalBool(AEx); return;
    case TTypeKind::Str:
    case TTypeKind::Char: AOut.S = EvalStr(AEx); return;
    default: break;
    }
    TValue v;
    E->Eval(AEx, v);
    if (v.K != TVK::Empty && v.K != KindOf(Type))
      AEx.Fail(Pos, QStringLiteral("Could not convert variant to %1").arg(Type->Display()),
               QStringLiteral("EConvertError"));
    // An object must also be an instance of the target class or a descendant of it.
    if (Type->Kind == TTypeKind::Class && v.R && !v.R.As<TInstance>()->Class->InheritsFrom(Type->Class))
      AEx.Fail(Pos, QStringLiteral("Could not convert variant to %1").arg(Type->Display()),
               QStringLiteral("EConvertError"));
    AOut.R = v.R;
  }
};

struct TIsNode : TExpr {
  TExpr *Obj;
  TClassInfo *Class;
  TIsNode(TExpr *AObj, TClassInfo *AC) : Obj(AObj), Class(AC) {}
  // A nil reference, or one that is not an instance, gives False instead of raising.
  bool EvalBool(TExec &AEx) override
  {
    TValue v;
    Obj->Eval(AEx, v);
    auto *inst = v.R.As<TInstance>();
    return inst && inst->Class->InheritsFrom(Class);
  }
};

struct TAsNode : TExpr {
  TExpr *Obj;
  TClassInfo *Class;
  TAsNode(TExpr *AObj, TClassInfo *AC) : Obj(AObj), Class(AC) {}
  // Nil passes through as nil; only a non-nil instance outside Class raises EInvalidCast, naming
  // both classes.
  void Eval(TExec &AEx, TValue &AOut) override
  {
    TValue v;
    Obj->Eval(AEx, v);
    auto *inst = v.R.As<TInstance>();
    if (inst && !inst->Class->InheritsFrom(Class))
      AEx.Fail(Pos,
               QStringLiteral("Cannot cast instance of type \"%1\" to class \"%2\"").arg(inst->Class->Name, Class->Name),
               QStringLiteral("EInvalidCast"));
    AOut.R = v.R;
  }
};

// The parameter gets a box that shares the array's elements, so its writes reach the array; a
// SetLength on the parameter finds the elements shared and resizes a copy, never the static array.
struct TOpenArrayRefNode : TExpr {
  TExpr *Arr;
  explicit TOpenArrayRefNode(TExpr *AArr) : Arr(AArr) {}
  TValue *Ref(TExec &AEx) override
  {
    TValue *p = Arr->Ref(AEx);
    // A fresh box is made on each call and is held only through KeepAlive, so the returned pointer
    // is valid as long as KeepAlive keeps it.
    auto *box = new TBox;
    TRef keep(box);
    box->V.R = p->R;
    AEx.KeepAlive = std::move(keep);
    return &box->V;
  }
  // Read by value, the parameter is the array itself with no box.
  void Eval(TExec &AEx, TValue &AOut) override { Arr->Eval(AEx, AOut); }
  bool IsLValue() const override { return true; }
};

struct TArrayLitNode : TExpr {
  std::vector<TExpr *> Items;
  explicit TArrayLitNode(std::vector<TExpr *> AItems) : Items(std::move(AItems)) {}
  // ref holds the new array while the items run, so an item that raises releases the partly filled
  // array. Resize comes first so every index exists; packed arrays store through Set, others
  // through StoreValue with the element type.
  void Eval(TExec &AEx, TValue &AOut) override
  {
    auto *arr = NewArray(Type->Elem);
    TRef ref(arr);
    arr->Resize(Items.size());
    for (size_t i = 0; i < Items.size(); ++i) {
      TValue v;
      Items[i]->Eval(AEx, v);
      if (arr->IsPacked())
        arr->Set(i, v);
      else
        StoreValue(arr->Items[i], std::move(v), Type->Elem);
    }
    AOut.R = std::move(ref);
  }
};

struct TRecordLitNode : TExpr {
  std::vector<std::pair<int, TExpr *>> Fields;
  explicit TRecordLitNode(std::vector<std::pair<int, TExpr *>> AFields) : Fields(std::move(AFields)) {}
  void Eval(TExec &AEx, TValue &AOut) override
  {
    // InitAggregate gives a record of Type with zero fields; only the listed fields are then
    // stored, each converted to its field's type.
    TValue rec;
    AEx.InitAggregate(rec, Type);
    auto *r = rec.R.As<TRecordObj>();
    for (auto &[i, e] : Fields) {
      TValue v;
      e->Eval(AEx, v);
      StoreValue(r->Fields[size_t(i)], std::move(v), Type->Fields[size_t(i)].Type);
    }
    AOut.R = std::move(rec.R);
  }
};

struct TInSetNode : TExpr {
  TOperand Kind;
  TExpr *Value;
  std::vector<std::pair<TExpr *, TExpr *>> Ranges;
  TInSetNode(TOperand AK, TExpr *AV, std::vector<std::pair<TExpr *, TExpr *>> AR)
    : Kind(AK), Value(AV), Ranges(std::move(AR))
  {}
  // The value is evaluated once; ranges are tried in order and the scan stops at the first match,
  // so later bounds are not evaluated. Strings compare with QString::compare, case sensitive: "b"
  // lies in "a".."c" but "B" does not. A range whose low end exceeds its high end matches nothing.
  bool EvalBool(TExec &AEx) override
  {
    if (Kind == TOperand::Str) {
      const QString v = Value->EvalStr(AEx);
      for (auto &r : Ranges) {
        if (!r.second) {
          if (v == r.first->EvalStr(AEx))
            return true;
        } else if (QString::compare(v, r.first->EvalStr(AEx)) >= 0 &&
                   QString::compare(v, r.second->EvalStr(AEx)) <= 0) {
          return true;
        }
      }
      return false;
    }
    const int64_t v = Value->EvalInt(AEx);
    for (auto &r : Ranges) {
      if (!r.second) {
        if (v == r.first->EvalInt(AEx))
          return true;
      } else if (v >= r.first->EvalInt(AEx) && v <= r.second->EvalInt(AEx)) {
        return true;
      }
    }
    return false;
  }
};

// Instantiates TVarNode for the location kind ALoc, so each kind of place gets its own node type.
template <class TLoc>
TExpr *MakeVar(TProgramData &AP, const TSourcePos &APos, TPasType *AType, TLoc ALoc)
{
  return New<TVarNode<TLoc>>(AP, APos, AType, ALoc);
}

} // namespace

// Scalar kinds dispatch to the typed evaluators, which by default call back into Eval; a node must
// therefore override either Eval or the evaluator for its type kind, or the two defaults recurse.
// Other kinds without an override raise an internal error.
void TExpr::Eval(TExec &AEx, TValue &AOut)
{
  switch (Type->Kind) {
  case TTypeKind::Int:
  case TTypeKind::Enum: AOut.I = EvalInt(AEx); return;
  case TTypeKind::Bool: AOut.I = EvalBool(AEx); return;
  case TTypeKind::Float: AOut.F = EvalFloat(AEx); return;
  case TTypeKind::Str:
  case TTypeKind::Char: AOut.S = EvalStr(AEx); return;
  default: AEx.Fail(Pos, QStringLiteral("Internal error: no evaluation"));
  }
}

// Each typed default builds a TValue through Eval and reads the field matching its type.
int64_t TExpr::EvalInt(TExec &AEx)
{
  TValue v;
  Eval(AEx, v);
  return v.I;
}

double TExpr::EvalFloat(TExec &AEx)
{
  TValue v;
  Eval(AEx, v);
  return v.F;
}

bool TExpr::EvalBool(TExec &AEx)
{
  TValue v;
  Eval(AEx, v);
  return v.I != 0;
}

QString TExpr::EvalStr(TExec &AEx)
{
  TValue v;
  Eval(AEx, v);
  return v.S;
}

// Null tells callers the expression has no storage to point at.
TValue *TExpr::Ref(TExec &)
{
  return nullptr;
}

namespace PasNodes {

TExpr *Const(TProgramData &AP, const TSourcePos &APos, TPasType *AType, const TValue &AValue)
{
  return New<TConstNode>(AP, APos, AType, AValue);
}

TExpr *ReadOnly(TProgramData &AP, TExpr *AExpr)
{
  // The wrapper keeps the position and type of the wrapped expression.
  return New<TReadOnlyNode>(AP, AExpr->Pos, AExpr->Type, AExpr);
}

// Boxed places wrap the location kind in TLocBoxed, e.g. a boxed local in slot 3 gives
// TLocBoxed<TLocLocal>{{3}}. Outer is the default arm in both switches and carries ByRef into its
// location; among the unboxed kinds only locals split on ByRef into a separate node.
TExpr *Var(TProgramData &AP, const TSourcePos &APos, TPasType *AType, const TVarPlace &APlace)
{
  if (APlace.Boxed) {
    switch (APlace.Where) {
    case TVarPlace::Global: return MakeVar(AP, APos, AType, TLocBoxed<TLocGlobal>{{APlace.Slot}});
    case TVarPlace::Local: return MakeVar(AP, APos, AType, TLocBoxed<TLocLocal>{{APlace.Slot}});
    case TVarPlace::Cell: return MakeVar(AP, APos, AType, TLocBoxed<TLocCell>{{APlace.Slot, APlace.Depth}});
    default: return MakeVar(AP, APos, AType, TLocBoxed<TLocOuter>{{APlace.Slot, APlace.Depth, APlace.ByRef}});
    }
  }
  switch (APlace.Where) {
  case TVarPlace::Cell: return MakeVar(AP, APos, AType, TLocCell{APlace.Slot, APlace.Depth});
  case TVarPlace::Global: return MakeVar(AP, APos, AType, TLocGlobal{APlace.Slot});
  case TVarPlace::Local:
    if (APlace.ByRef)
      return MakeVar(AP, APos, AType, TLocLocalRef{APlace.Slot});
    return MakeVar(AP, APos, AType, TLocLocal{APlace.Slot});
  default: return MakeVar(AP, APos, AType, TLocOuter{APlace.Slot, APlace.Depth, APlace.ByRef});
  }
}

TExpr *Field(TProgramData &AP, const TSourcePos &APos, TPasType *AType, TExpr *AObj, int AIndex)
{
  // A field of a plain local gets TLocalFieldNode reading the slot directly; false marks it as an
  // object field.
  if (auto *lv = dynamic_cast<TVarNode<TLocLocal> *>(AObj))
    return New<TLocalFieldNode>(AP, APos, AType, lv->L.Slot, AIndex, false);
  // a variable is never a temporary: its field needs no keep-alive
  if (AObj->IsVar)
    return New<TFieldNode<true>>(AP, APos, AType, AObj, AIndex);
  // Any other object expression may be a temporary, so it goes through Address and the keep-alive
  // in Ref.
  return New<TFieldNode<false>>(AP, APos, AType, AObj, AIndex);
}

TExpr *RecField(TProgramData &AP, const TSourcePos &APos, TPasType *AType, TExpr *ARec, int AIndex)
{
  // The local fast path, marked as a record field by true.
  if (auto *lv = dynamic_cast<TVarNode<TLocLocal> *>(ARec))
    return New<TLocalFieldNode>(AP, APos, AType, lv->L.Slot, AIndex, true);
  if (ARec->IsVar)
    return New<TRecFieldNode<true>>(AP, APos, AType, ARec, AIndex);
  return New<TRecFieldNode<false>>(AP, APos, AType, ARec, AIndex);
}

TExpr *Index(TProgramData &AP, const TSourcePos &APos, TPasType *AType, TExpr *AArr, TExpr *AIdx,
             int64_t ALow)
{
  return New<TIndexNode>(AP, APos, AType, AArr, AIdx, ALow);
}

TExpr *StrIndex(TProgramData &AP, const TSourcePos &APos, TPasType *ACharType, TExpr *AStr, TExpr *AIdx)
{
  return New<TStrIndexNode>(AP, APos, ACharType, AStr, AIdx);
}

TExpr *Neg(TProgramData &AP, const TSourcePos &APos, TExpr *AExpr)
{
  return New<TNegNode>(AP, APos, AExpr->Type, AExpr);
}

TExpr *Not(TProgramData &AP, const TSourcePos &APos, TExpr *AExpr)
{
  return New<TNotNode>(AP, APos, AExpr->Type, AExpr);
}

TExpr *IntToFloat(TProgramData &AP, TExpr *AExpr, TPasType *AFloat)
{
  // A constant integer is folded at build time: Const 3 becomes Const 3.0 of type AFloat. The
  // static_cast takes IsConst to mean the node is a TConstNode.
  if (AExpr->IsConst()) {
    TValue v;
    v.F = double(static_cast<TConstNode *>(AExpr)->V.I);
    return New<TConstNode>(AP, AExpr->Pos, AFloat, v);
  }
  return New<TIntToFloatNode>(AP, AExpr->Pos, AFloat, AExpr);
}

TExpr *ToVariant(TProgramData &AP, TExpr *AExpr, TPasType *AVariant)
{
  return New<TToVariantNode>(AP, AExpr->Pos, AVariant, AExpr);
}

TExpr *FromVariant(TProgramData &AP, TExpr *AExpr, TPasType *ATarget)
{
  return New<TFromVariantNode>(AP, AExpr->Pos, ATarget, AExpr);
}

TExpr *Is(TProgramData &AP, const TSourcePos &APos, TPasType *ABool, TExpr *AObj, TClassInfo *AClass)
{
  return New<TIsNode>(AP, APos, ABool, AObj, AClass);
}

TExpr *As(TProgramData &AP, const TSourcePos &APos, TPasType *AType, TExpr *AObj, TClassInfo *AClass)
{
  return New<TAsNode>(AP, APos, AType, AObj, AClass);
}

TExpr *OpenArrayRef(TProgramData &AP, const TSourcePos &APos, TPasType *AType, TExpr *AArr)
{
  // AType is the open array parameter's type, not the static array's.
  return New<TOpenArrayRefNode>(AP, APos, AType, AArr);
}

TExpr *ArrayLit(TProgramData &AP, const TSourcePos &APos, TPasType *AType, std::vector<TExpr *> AItems)
{
  return New<TArrayLitNode>(AP, APos, AType, std::move(AItems));
}

TExpr *RecordLit(TProgramData &AP, const TSourcePos &APos, TPasType *AType,
                 std::vector<std::pair<int, TExpr *>> AFields)
{
  return New<TRecordLitNode>(AP, APos, AType, std::move(AFields));
}

TExpr *InSet(TProgramData &AP, const TSourcePos &APos, TPasType *ABool, TOperand AKind, TExpr *AValue,
             std::vector<std::pair<TExpr *, TExpr *>> ARanges)
{
  // ARanges pairs a low bound with a high bound, or with null for a single element.
  return New<TInSetNode>(AP, APos, ABool, AKind, AValue, std::move(ARanges));
}

} // namespace PasNodes
