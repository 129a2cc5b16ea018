/*
 * Type-checks statements, turning parser AST nodes into statement nodes built through PasNodes.
 * Stmt dispatches on the AST kind, running Tick and Deeper for each statement, and hands
 * assignments, loops, case, try, exit and with to their own methods. Cond, OrdinalExpr and
 * IndexExpr coerce expressions to Boolean, ordinal and index values, and convert Variants
 * explicitly. The for and for-in checks push a scope for the loop and pop it on every exit path.
 * AssignStmt sends property targets through the getter and setter, and turns a string "s := s +
 * ..." into an in-place append.
 */
#include "engine/PasCheckerImpl.h"

#include <algorithm>

namespace PasCheckerImpl {

TStmt *TChecker::BlockStmt(TAst *A, bool AScoped)
{
  // When AScoped is set, the scope covers only this block's items, so declarations made inside it
  // end with the block.
  if (AScoped)
    PushScope();
  std::vector<TStmt *> out;
  Items(A, out);
  if (AScoped)
    PopScope();
  return PasNodes::Block(P, A->Pos, std::move(out));
}

TExpr *TChecker::Cond(TAst *A)
{
  // A Variant is converted to Boolean; any other non-Boolean is reported but still returned, so
  // checking can go on.
  TExpr *e = CallOnUse(Expr(A), A->Pos);
  if (e->Type->Kind == TTypeKind::Variant)
    return PasNodes::FromVariant(P, e, FBool);
  if (e->Type->Kind != TTypeKind::Bool)
    Error(A->Pos, QStringLiteral("Boolean expected, found \"%1\"").arg(TypeName(e->Type)));
  return e;
}

TExpr *TChecker::OrdinalExpr(TAst *A, TExpr *AChecked)
{
  // AChecked lets a caller pass an expression it has already checked, as ForStmt's bounds do, so
  // it is not checked twice.
  TExpr *e = CallOnUse(AChecked ? AChecked : Expr(A), A->Pos);
  if (e->Type->Kind == TTypeKind::Variant)
    return PasNodes::FromVariant(P, e, FInt);
  if (e->Type->Kind != TTypeKind::Int && e->Type->Kind != TTypeKind::Enum)
    Error(A->Pos, QStringLiteral("Integer expected, found \"%1\"").arg(TypeName(e->Type)));
  return e;
}

TExpr *TChecker::IndexExpr(TAst *A, TPasType *AArray)
{
  // The array's index type is the hint; Char and Bool indices go through SetMember as for-loop
  // bounds do, and Variants become integers.
  TExpr *e = CallOnUse(Expr(A, AArray->IndexType), A->Pos);
  if (e->Type->Kind == TTypeKind::Char || e->Type->Kind == TTypeKind::Bool)
    return SetMember(e);
  if (e->Type->Kind == TTypeKind::Variant)
    return PasNodes::FromVariant(P, e, FInt);
  if (e->Type->Kind != TTypeKind::Int && e->Type->Kind != TTypeKind::Enum)
    Error(A->Pos, QStringLiteral("Integer expected, found \"%1\"").arg(TypeName(e->Type)));
  return e;
}

TStmt *TChecker::Stmt(TAst *A)
{
  // Tick and Deeper run for every statement, nested ones included, before dispatch.
  Tick(A->Pos);
  Deeper(A->Pos);
  switch (A->Kind) {
  case TAstKind::Empty: return nullptr;
  case TAstKind::Block: return BlockStmt(A);
  case TAstKind::VarDecl: {
    std::vector<TStmt *> out;
    VarDecl(A, out);
    return out.empty() ? nullptr : out.size() == 1 ? out[0] : PasNodes::Block(P, A->Pos, std::move(out));
  }
  case TAstKind::ConstDecl: ConstDecl(A); return nullptr;
  case TAstKind::Assign: return AssignStmt(A);
  case TAstKind::ExprStmt: {
    TAst *e = A->Kid(0);
    // Assert is treated as built in only when no symbol named Assert is visible; Kids holds the
    // callee plus one or two arguments, so 2 or 3 kids are accepted.
    if (e->Kind == TAstKind::Call && e->Kid(0)->Kind == TAstKind::Name &&
        e->Kid(0)->Name.compare(QLatin1String("Assert"), Qt::CaseInsensitive) == 0 &&
        !Find(QStringLiteral("Assert"))) {
      if (e->Kids.size() < 2 || e->Kids.size() > 3) {
        Error(e->Pos, QStringLiteral("Assert expects one or two arguments"));
        return nullptr;
      }
      TExpr *c = Cond(e->Kid(1));
      TExpr *m = e->Kid(2) ? Convert(Expr(e->Kid(2)), FStr, e->Kid(2)->Pos) : nullptr;
      return PasNodes::Assert(P, A->Pos, c, m);
    }
    TExpr *x = Expr(e);
    // A procedural value written as a bare statement is called here; an explicit call node has
    // already been handled by Expr.
    if (x->Type->Kind == TTypeKind::Proc && e->Kind != TAstKind::Call) // "OnChange;" calls it
      x = ProcCall(x, nullptr, e->Pos);
    return PasNodes::ExprStmt(P, x);
  }
  case TAstKind::If: {
    TExpr *c = Cond(A->Kid(0));
    TStmt *t = Stmt(A->Kid(1));
    TStmt *e = A->Kid(2) ? Stmt(A->Kid(2)) : nullptr;
    return PasNodes::If(P, A->Pos, c, t, e);
  }
  case TAstKind::While: {
    TExpr *c = Cond(A->Kid(0));
    return PasNodes::While(P, A->Pos, c, Loop(A->Kid(1)));
  }
  case TAstKind::Repeat: {
    ++FLoops;
    // FLoops is raised only around the body (Kid(1)), so a Break inside the until condition
    // (Kid(0)) would still be reported.
    TStmt *body = BlockStmt(A->Kid(1));
    --FLoops;
    TExpr *c = Cond(A->Kid(0));
    return PasNodes::Repeat(P, A->Pos, c, body);
  }
  case TAstKind::For: return ForStmt(A);
  case TAstKind::ForIn: return ForInStmt(A);
  case TAstKind::Case: return CaseStmt(A);
  case TAstKind::TryExcept:
  case TAstKind::TryFinally: return TryStmt(A);
  case TAstKind::Raise: {
    TExpr *e = nullptr;
    if (A->Kid(0)) {
      e = Expr(A->Kid(0));
      if (e->Type->Kind != TTypeKind::Class)
        Error(A->Kid(0)->Pos, QStringLiteral("Exception object expected"));
    }
    return PasNodes::Raise(P, A->Pos, e);
  }
  case TAstKind::Break:
  case TAstKind::Continue:
    // Outside any loop, the error is reported but a Flow node is still returned.
    if (!FLoops)
      Error(A->Pos,
            QStringLiteral("%1 outside of a loop").arg(A->Kind == TAstKind::Break ? "Break" : "Continue"));
    return PasNodes::Flow(P, A->Pos, A->Kind == TAstKind::Break ? TExec::FlowBreak : TExec::FlowContinue);
  case TAstKind::Exit: return ExitStmt(A);
  case TAstKind::With: return WithStmt(A);
  default: {
    // Anything else may be a declaration placed among the statements; one that produces no
    // statements yields nullptr.
    std::vector<TStmt *> decl;
    if (Declaration(A, decl))
      return decl.empty() ? nullptr : PasNodes::Block(P, A->Pos, std::move(decl));
    Error(A->Pos, QStringLiteral("Statement expected"));
    return nullptr;
  }
  }
}

TStmt *TChecker::ExitStmt(TAst *A)
{
  TStmt *flow = PasNodes::Flow(P, A->Pos, TExec::FlowExit);
  if (!A->Kid(0))
    return flow;
  // Exit with a value needs an enclosing routine with a result; otherwise the error is reported
  // and a plain Exit is built.
  if (!FCtx || !FCtx->R->Result) {
    Error(A->Pos, QStringLiteral("Exit with a value outside of a function"));
    return flow;
  }
  TVarPlace place;
  place.Where = TVarPlace::Local;
  place.Slot = FCtx->R->ResultSlot;
  TExpr *res = PasNodes::Var(P, A->Pos, FCtx->R->Result, place);
  TExpr *v = Convert(Expr(A->Kid(0), FCtx->R->Result), FCtx->R->Result, A->Kid(0)->Pos);
  // Exit(v) becomes an assignment to the result slot followed by the exit flow, so the value is
  // stored before control leaves.
  return PasNodes::Block(P, A->Pos, {PasNodes::Assign(P, A->Pos, res, v), flow});
}

namespace {

// Both name the same variable or field the same way ("s", "r.S", "obj.Items.S").
bool SameVariable(const TAst *A, const TAst *B)
{
  // Names compare case-insensitively, and a Member matches only when both sides have exactly one
  // child whose chains match too: "r.S" equals "R.s" but not "q.S".
  if (A->Kind != B->Kind || A->Name.compare(B->Name, Qt::CaseInsensitive) != 0)
    return false;
  if (A->Kind == TAstKind::Name)
    return true;
  return A->Kind == TAstKind::Member && A->Kids.size() == 1 && B->Kids.size() == 1 &&
         SameVariable(A->Kid(0), B->Kid(0));
}

} // namespace

TStmt *TChecker::AssignStmt(TAst *A)
{
  TAst *target = A->Kid(0);
  TAst *value = A->Kid(1);
  TExpr *t = nullptr;
  // properties are written through their setter
  TRes r;
  std::vector<TAst *> index;
  // A name or member target is resolved rather than evaluated, so a property stays a property
  // instead of becoming a getter call.
  if (target->Kind == TAstKind::Member || target->Kind == TAstKind::Name) {
    r = Resolve(target);
    if (r.Kind == TRes::None) {
      // An unresolved target yields no statement; only in Probe mode is the value still checked.
      if (Env.Probe) // the caret may stand in the value
        Expr(value);
      return nullptr;
    }
    if (r.Kind != TRes::Property)
      t = ResToValue(std::move(r), target->Pos);
  } else if (target->Kind == TAstKind::Index) {
    TRes base = Resolve(target->Kid(0));
    if (base.Kind == TRes::None)
      return nullptr;
    // An indexed property takes the brackets as its arguments; otherwise the default property of a
    // class, interface or record is tried before plain indexing.
    if (base.Kind == TRes::Property && !base.Prop->Index.empty()) {
      r = base;
    } else {
      TExpr *obj = ResToValue(std::move(base), target->Kid(0)->Pos);
      const TTypeKind k = obj->Type->Kind;
      TPropertyDef *d =
          k == TTypeKind::Class || k == TTypeKind::Interface || (k == TTypeKind::Record && obj->Type->Class)
              ? DefaultProperty(obj->Type->Class)
              : nullptr;
      if (d) {
        r.Kind = TRes::Property;
        r.Prop = d;
        r.E = obj;
      } else {
        t = obj;
        // Each index after the base applies in turn, so a[i, j] indexes twice; static arrays pass
        // Low as the offset, dynamic arrays 0, and strings give a Char by integer position.
        for (size_t i = 1; i < target->Kids.size(); ++i) {
          TAst *ia = target->Kid(i);
          if (t->Type->Kind == TTypeKind::DynArray || t->Type->Kind == TTypeKind::Array)
            t = PasNodes::Index(P, ia->Pos, t->Type->Elem, t, IndexExpr(ia, t->Type),
                                t->Type->Kind == TTypeKind::Array ? t->Type->Low : 0);
          else if (t->Type->IsString())
            t = PasNodes::StrIndex(P, ia->Pos, FChar, t, Convert(OrdinalExpr(ia), FInt, ia->Pos));
          else {
            Error(ia->Pos, QStringLiteral("Array type expected"));
            return nullptr;
          }
        }
      }
    }
    if (r.Kind == TRes::Property)
      for (size_t i = 1; i < target->Kids.size(); ++i)
        index.push_back(target->Kid(i));
  } else {
    t = Expr(target);
  }
  if (r.Kind == TRes::Property) {
    TExpr *v = Expr(value, r.Prop->Type);
    // A compound operator on a property reads the current value through PropertyRead, combines it
    // and writes back through PropertyWrite; the operand is a string, a float (the value converted
    // to FFloat) or else an integer.
    if (A->Op != u":=") {
      TExpr *cur = PropertyRead(r.E, r.Prop, index, target->Pos);
      const TBinOp op = A->Op == u"+="   ? TBinOp::Add
                        : A->Op == u"-=" ? TBinOp::Sub
                        : A->Op == u"*=" ? TBinOp::Mul
                                         : TBinOp::Div;
      const bool str = cur->Type->IsString();
      const bool flt = cur->Type->Kind == TTypeKind::Float;
      if (flt)
        v = Convert(v, FFloat, value->Pos);
      v = PasNodes::Binary(P, A->Pos, cur->Type, op,
                           str   ? TOperand::Str
                           : flt ? TOperand::Float
                                 : TOperand::Int,
                           cur, v);
    }
    return PropertyWrite(r.E, r.Prop, index, v, A->Pos);
  }
  // A Char got by indexing a string need not be an l-value, but it is still accepted as a target.
  bool strIndex = t->Type->Kind == TTypeKind::Char && target->Kind == TAstKind::Index;
  if (!t->IsLValue() && !strIndex) {
    Error(target->Pos, QStringLiteral("Cannot assign to this expression"));
    return nullptr;
  }
  if (A->Op == u":=") {
    // s := s + a + b appends in place, so a loop of such appends takes amortised linear time
    std::vector<TAst *> parts;
    // Walks down the left spine of the + chain: "s := s + a + b" is ((s + a) + b), so parts
    // collects b then a, first stops at s, and reversing gives [a, b].
    TAst *first = value;
    for (; first->Kind == TAstKind::Binary && first->Op == u"+"; first = first->Kid(0))
      parts.push_back(first->Kid(1));
    if (t->Type->Kind == TTypeKind::Str && !parts.empty() && SameVariable(first, target)) {
      std::reverse(parts.begin(), parts.end());
      // Errors raised while checking the parts end the statement here instead of being repeated
      // when the general path below checks the whole value again.
      const size_t messages = P.Messages.size();
      std::vector<TExpr *> added;
      for (TAst *part : parts) {
        TExpr *e = Expr(part);
        if (e->Type->Kind == TTypeKind::Variant)
          e = PasNodes::FromVariant(P, e, FStr);
        // A non-string part ends the attempt, which leaves added shorter than parts, so the
        // general assignment below handles the value.
        if (!e->Type->IsString())
          break;
        added.push_back(e);
      }
      if (P.Messages.size() > messages)
        return nullptr;
      if (added.size() == parts.size()) {
        // without script calls nothing can change s meanwhile: the plain append does
        if (added.size() == 1 && LeavesVariables(parts[0]))
          return PasNodes::CompoundAssign(P, A->Pos, TBinOp::Add, t, added[0]);
        return PasNodes::AppendAssign(P, A->Pos, t, std::move(added));
      }
    }
    TExpr *v = Convert(Expr(value, t->Type), t->Type, value->Pos);
    return PasNodes::Assign(P, A->Pos, t, v);
  }
  // On a plain target: strings allow only +=, floats all four operators, and integers all but /=;
  // any other combination reaches the error.
  const TBinOp op = A->Op == u"+="   ? TBinOp::Add
                    : A->Op == u"-=" ? TBinOp::Sub
                    : A->Op == u"*=" ? TBinOp::Mul
                                     : TBinOp::Div;
  TExpr *v = Expr(value);
  switch (t->Type->Kind) {
  case TTypeKind::Str:
    if (op != TBinOp::Add)
      break;
    return PasNodes::CompoundAssign(P, A->Pos, op, t, Convert(v, FStr, value->Pos));
  case TTypeKind::Float: return PasNodes::CompoundAssign(P, A->Pos, op, t, Convert(v, FFloat, value->Pos));
  case TTypeKind::Int:
    if (op == TBinOp::Div)
      break;
    return PasNodes::CompoundAssign(P, A->Pos, op, t, Convert(v, FInt, value->Pos));
  default: break;
  }
  Error(A->Pos, QStringLiteral("Operator \"%1\" cannot be applied to \"%2\"").arg(A->Op, TypeName(t->Type)));
  return nullptr;
}

TStmt *TChecker::ForStmt(TAst *A)
{
  PushScope();
  auto bound = [&](TAst *AB) {
    // Char and Bool bounds are kept as they are; any other bound must be an integer or an enum.
    TExpr *e = Expr(AB, FChar); // a one-letter literal is a character
    return e->Type->Kind == TTypeKind::Char || e->Type->Kind == TTypeKind::Bool ? e : OrdinalExpr(AB, e);
  };
  TExpr *from = bound(A->Kid(0));
  TExpr *to = bound(A->Kid(1));
  TExpr *var = nullptr;
  // An inline loop variable takes the lower bound's type and lives in the scope pushed above.
  if (A->Has(AstInline)) {
    var = VarExpr(DeclareVar(A->Name, from->Type, A->Pos), A->Pos);
  } else {
    TClassInfo *member = nullptr;
    TScope *with = nullptr;
    TSym *s = Find(A->Name, &member, &with);
    // A name that is found but is not a variable, including a member or a with-field, gets
    // "Variable required" rather than "Unknown name".
    if (!s || s->Kind != TSym::SymVar) {
      Error(A->Pos, s || member || with ? QStringLiteral("Variable required")
                                        : QStringLiteral("Unknown name \"%1\"").arg(A->Name));
      PopScope();
      return nullptr;
    }
    var = VarExpr(s, A->Pos);
    if (!var->Type->IsOrdinal())
      Error(A->Pos, QStringLiteral("Ordinal variable expected"));
  }
  // The bounds were checked before the variable's type was known, so they are converted to it only
  // now.
  to = SetMember(Convert(to, var->Type, A->Kid(1)->Pos)); // a character loops over its codes
  from = SetMember(Convert(from, var->Type, A->Kid(0)->Pos));
  TStmt *body = Loop(A->Kid(2));
  PopScope();
  return PasNodes::For(P, A->Pos, var, from, to, A->Has(AstDownto), body);
}

// An object is walked through the array its ToStringArray method returns (TStringList), taken
// once before the loop, so the loop may change the list.
TExpr *TChecker::ObjectItems(TExpr *AObj, const TSourcePos &APos)
{
  if (AObj->Type->Kind != TTypeKind::Class || !AObj->Type->Class)
    return nullptr;
  for (TRoutine *r : FindMethods(AObj->Type->Class, QStringLiteral("ToStringArray")))
    if (r->Params.empty() && r->Result && r->Result->Kind == TTypeKind::DynArray && !r->IsClassMethod)
      return CallRoutines({r}, QStringLiteral("ToStringArray"), AObj, true, nullptr, nullptr, {}, APos);
  return nullptr;
}

TStmt *TChecker::ForInStmt(TAst *A)
{
  PushScope();
  TPasType *over = nullptr; // "for e in TEnum": every value of an ordinal type
  if (A->Kid(0)->Kind == TAstKind::Name)
    if (TSym *ts = Find(A->Kid(0)->Name); ts && ts->Kind == TSym::SymType)
      over = ts->Type;
  TExpr *coll = over ? nullptr : Expr(A->Kid(0));
  // Sets and arrays give their element type and strings give Char; a class object with
  // ToStringArray is walked over that array instead.
  TPasType *elem = nullptr;
  int64_t lo = 0, hi = -1;
  if (over) {
    // Char types are refused, and OrdinalRange must supply the lo and hi bounds.
    if (over->Kind == TTypeKind::Char || !over->OrdinalRange(lo, hi)) {
      Error(A->Kid(0)->Pos, QStringLiteral("Enumeration or subrange type expected"));
      PopScope();
      return nullptr;
    }
    elem = over;
  } else if (coll->Type->Kind == TTypeKind::Set)
    elem = coll->Type->Elem;
  else if (coll->Type->Kind == TTypeKind::DynArray || coll->Type->Kind == TTypeKind::Array)
    elem = coll->Type->Elem;
  else if (coll->Type->IsString())
    elem = FChar;
  else if (TExpr *items = ObjectItems(coll, A->Kid(0)->Pos)) {
    coll = items;
    elem = items->Type->Elem;
  } else {
    Error(A->Kid(0)->Pos, QStringLiteral("Array or string expected"));
    PopScope();
    return nullptr;
  }
  TExpr *var = nullptr;
  if (A->Has(AstInline)) {
    var = VarExpr(DeclareVar(A->Name, elem, A->Pos), A->Pos);
  } else {
    TSym *s = Find(A->Name);
    if (!s || s->Kind != TSym::SymVar) {
      Error(A->Pos, QStringLiteral("Unknown name \"%1\"").arg(A->Name));
      PopScope();
      return nullptr;
    }
    var = VarExpr(s, A->Pos);
    // An explicit variable must match the element type, except that a string variable may receive
    // the characters of a string.
    if (!SameType(var->Type, elem) && !(var->Type->Kind == TTypeKind::Str && elem->Kind == TTypeKind::Char))
      Error(A->Pos, QStringLiteral("Incompatible types: Cannot assign \"%1\" to \"%2\"")
                        .arg(TypeName(elem), TypeName(var->Type)));
  }
  TStmt *body = Loop(A->Kid(1));
  PopScope();
  // A type range becomes an ordinary ascending for loop from the constant lo to the constant hi.
  if (over) {
    TValue a, b;
    a.I = lo;
    b.I = hi;
    return PasNodes::For(P, A->Pos, var, PasNodes::Const(P, A->Pos, over, a),
                         PasNodes::Const(P, A->Pos, over, b), false, body);
  }
  if (coll->Type->Kind == TTypeKind::Set)
    return PasNodes::ForInSet(P, A->Pos, var, coll, body);
  return PasNodes::ForIn(P, A->Pos, var, coll, body);
}

TStmt *TChecker::CaseStmt(TAst *A)
{
  TExpr *sel = Expr(A->Kid(0));
  const bool str = sel->Type->IsString();
  // A Variant selector is compared as a string; any other selector must be ordinal or a string,
  // and the labels are converted to string or to the selector's type.
  if (sel->Type->Kind == TTypeKind::Variant)
    sel = PasNodes::FromVariant(P, sel, FStr);
  else if (!str && !sel->Type->IsOrdinal())
    Error(A->Kid(0)->Pos, QStringLiteral("Ordinal or string expected"));
  const bool isStr = sel->Type->IsString();
  std::vector<TCaseArm> arms;
  TStmt *elseStmt = nullptr;
  for (size_t i = 1; i < A->Kids.size(); ++i) {
    TAst *arm = A->Kid(i);
    if (arm->Kind == TAstKind::CaseElse) {
      elseStmt = BlockStmt(arm);
      continue;
    }
    TCaseArm out;
    // The last kid of an arm is its statement, so the labels are every kid before it; a Range
    // label gives lo..hi, and a single label uses one value for both.
    for (size_t j = 0; j + 1 < arm->Kids.size(); ++j) {
      TAst *label = arm->Kid(j);
      TAst *lo = label->Kind == TAstKind::Range ? label->Kid(0) : label;
      TAst *hi = label->Kind == TAstKind::Range ? label->Kid(1) : label;
      TExpr *l = Convert(Expr(lo), isStr ? FStr : sel->Type, lo->Pos);
      TExpr *h = hi == lo ? l : Convert(Expr(hi), isStr ? FStr : sel->Type, hi->Pos);
      // A non-constant label is reported and skipped; constant labels are evaluated now into
      // Scratch.
      if (!l->IsConst() || !h->IsConst()) {
        Error(lo->Pos, QStringLiteral("Constant expression expected"));
        continue;
      }
      TValue a, b;
      l->Eval(Scratch, a);
      h->Eval(Scratch, b);
      out.Ranges.emplace_back(std::move(a), std::move(b));
    }
    out.Body = Stmt(arm->Kids.back().get());
    // An empty arm statement gets an empty block, so every arm has a body.
    if (!out.Body)
      out.Body = PasNodes::Block(P, arm->Pos, {});
    arms.push_back(std::move(out));
  }
  return PasNodes::Case(P, A->Pos, isStr ? TOperand::Str : TOperand::Int, sel, std::move(arms), elseStmt);
}

TStmt *TChecker::TryStmt(TAst *A)
{
  TStmt *body = BlockStmt(A->Kid(0));
  if (A->Kind == TAstKind::TryFinally)
    return PasNodes::TryFinally(P, A->Pos, body, BlockStmt(A->Kid(1)));
  std::vector<THandler> handlers;
  TStmt *elseStmt = nullptr;
  for (size_t i = 1; i < A->Kids.size(); ++i) {
    TAst *h = A->Kid(i);
    if (h->Kind == TAstKind::ExceptAll || h->Kind == TAstKind::ExceptElse) {
      elseStmt = BlockStmt(h);
      continue;
    }
    THandler out;
    // The handler's name must resolve to a class type; if it does not, the handler is reported and
    // dropped.
    TSym *ts = FindQualified(h->Kid(0)->Name);
    if (!ts || ts->Kind != TSym::SymType || ts->Type->Kind != TTypeKind::Class) {
      Error(h->Kid(0)->Pos, QStringLiteral("Unknown class \"%1\"").arg(h->Kid(0)->Name));
      continue;
    }
    out.Class = ts->Type->Class;
    // The exception variable is declared in its own scope, so it is visible only in that handler's
    // statement.
    PushScope();
    if (!h->Name.isEmpty())
      out.Var = VarExpr(DeclareVar(h->Name, ts->Type, h->Pos), h->Pos);
    out.Body = Stmt(h->Kid(1));
    PopScope();
    handlers.push_back(out);
  }
  // With neither handlers nor an else part, an empty else block is supplied, so the node never has
  // both empty.
  if (handlers.empty() && !elseStmt)
    elseStmt = PasNodes::Block(P, A->Pos, {});
  return PasNodes::TryExcept(P, A->Pos, body, std::move(handlers), elseStmt);
}

} // namespace PasCheckerImpl
