/*
 * Type-checks Pascal "with" statements and resolves bare names that refer to members of a with
 * value. WithStmt checks each value, then either reuses a directly named record variable or stores
 * the value in a hidden variable. It pushes one scope per value, and that scope's With entry holds
 * the type, the holder symbol and a read-only flag. WithMember uses such a scope to turn a name
 * into a member access on the holder. IsWithMember decides membership, ignoring case, and is also
 * used to warn when outer with scopes share the name.
 */
#include "engine/PasCheckerImpl.h"

namespace PasCheckerImpl {

namespace {

// Walks the tree depth-first and returns true as soon as any node at or below A is an anonymous
// routine; a null node gives false.
bool ContainsAnonRoutine(const TAst *A)
{
  if (!A)
    return false;
  if (A->Kind == TAstKind::AnonRoutine)
    return true;
  for (const auto &k : A->Kids)
    if (ContainsAnonRoutine(k.get()))
      return true;
  return false;
}

// Pascal identifiers match without regard to case, so "Count" and "COUNT" are the same member.
bool SameName(const QString &A, const QString &B)
{
  return A.compare(B, Qt::CaseInsensitive) == 0;
}

} // namespace

bool TChecker::IsWithMember(const TPasType *AType, const QString &AName)
{
  // A plain record without class info is judged by its own field list alone.
  if (AType->Kind == TTypeKind::Record && !AType->Class) {
    for (const TFieldDef &f : AType->Fields)
      if (SameName(f.Name, AName))
        return true;
    return false;
  }
  const TClassInfo *c = AType->Class;
  if (!c)
    return false;
  // Ordinary classes also answer to four built-in names, so "with Obj do Free" resolves even when
  // no such method is declared.
  if (!c->IsRecord && !c->IsInterface)
    for (const char *m : {"ClassName", "ClassType", "ClassParent", "Free"})
      if (SameName(AName, QLatin1String(m)))
        return true;
  // Fields are looked up on the starting class only, while the loop below walks the Parent chain
  // for methods, properties and statics.
  for (const TFieldDef &f : c->Fields)
    if (SameName(f.Name, AName))
      return true;
  for (; c; c = c->Parent) {
    for (const auto &m : c->Methods)
      if (SameName(m.first, AName))
        return true;
    for (const TPropertyDef &p : c->Properties)
      if (SameName(p.Name, AName))
        return true;
    for (const TClassStatic &s : c->Statics)
      if (SameName(s.Name, AName))
        return true;
  }
  return false;
}

// Makes an unnamed variable to hold a with value. Inside a routine it takes the next frame slot
// and grows FrameSize to cover it; outside any routine it takes the next global slot.
TSym *TChecker::HiddenVar(TPasType *AType, const TSourcePos &APos, bool ABoxed)
{
  TSym *s = NewSym(TSym::SymVar, QString(), APos);
  s->Type = AType;
  s->Level = Level();
  s->Used = true;
  if (FCtx) {
    // Example: NextSlot 3 gives slot 3, NextSlot becomes 4, and FrameSize is raised to at least 4.
    s->Slot = FCtx->NextSlot++;
    FCtx->R->FrameSize = std::max(FCtx->R->FrameSize, FCtx->NextSlot);
    if (ABoxed) {
      s->Boxed = true;
      FCtx->R->BoxedSlots.push_back(s->Slot);
      FCtx->R->PlainFrame = false;
    }
  } else {
    s->Slot = P.GlobalCount++;
  }
  return s;
}

TStmt *TChecker::WithStmt(TAst *A)
{
  // an anonymous method in the body may reach the held values: they live in boxes then
  const bool boxed = ContainsAnonRoutine(A->Kids.back().get());
  // Pairs of a hidden holder variable and the expression that fills it, handed to the With node.
  std::vector<std::pair<TExpr *, TExpr *>> binds;
  int scopes = 0;
  // Every kid but the last is a with value; the last is the body.
  for (size_t i = 0; i + 1 < A->Kids.size(); ++i) {
    TAst *x = A->Kid(i);
    TExpr *e = Expr(x);
    const TTypeKind k = e->Type->Kind;
    if (k != TTypeKind::Record && k != TTypeKind::Class && k != TTypeKind::Interface &&
        k != TTypeKind::ClassRef) {
      Error(x->Pos,
            QStringLiteral("Record, object or interface expected, found \"%1\"").arg(TypeName(e->Type)));
      // A rejected value pushes no scope, so the remaining values and the body are still checked.
      continue;
    }
    TSym *holder = nullptr;
    // A record variable named directly is used as its own holder, so member writes land in it.
    // This is skipped when the body has an anonymous routine, because then every value must go to
    // a boxed hidden variable.
    if (!boxed && k == TTypeKind::Record && x->Kind == TAstKind::Name) { // a record variable in place
      TScope *with = nullptr;
      holder = Find(x->Name, nullptr, &with);
      // A name that finds a symbol other than a variable falls back to a hidden copy.
      if (holder && holder->Kind != TSym::SymVar)
        holder = nullptr;
    }
    if (!holder) {
      holder = HiddenVar(e->Type, x->Pos, boxed);
      binds.emplace_back(VarExpr(holder, x->Pos), e);
    }
    PushScope();
    // A record value that is not an lvalue, such as a call result, is marked read-only so its
    // members cannot be assigned through the with.
    FScope->With = {e->Type, holder, k == TTypeKind::Record && !e->IsLValue()};
    ++scopes;
  }
  TStmt *body = Stmt(A->Kids.back().get());
  // Pops exactly as many scopes as were pushed, which excludes the rejected values.
  for (int i = 0; i < scopes; ++i)
    PopScope();
  return PasNodes::With(P, A->Pos, std::move(binds), body, !boxed);
}

TRes TChecker::WithMember(TScope *AWith, TAst *A)
{
  // Looks for another with scope outside AWith that also has this member; the innermost one still
  // wins, and only a warning is given.
  for (TScope *s = AWith->Parent; s; s = s->Parent)
    if (s->With.Type && IsWithMember(s->With.Type, A->Name)) {
      P.Messages.push_back({TMsgKind::Warning,
                            QStringLiteral("\"%1\" is a member of more than one \"with\" value; the last "
                                           "one is used")
                                .arg(A->Name),
                            A->Pos});
      break;
    }
  TExpr *obj = VarExpr(AWith->With.Holder, A->Pos);
  // For a read-only with value the holder is wrapped, so the member access cannot be assigned.
  return ValueMember(AWith->With.ReadOnly ? PasNodes::ReadOnly(P, obj) : obj, A->Name, A->Pos);
}

} // namespace PasCheckerImpl
