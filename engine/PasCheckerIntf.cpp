/*
 * Type-checks interface declarations, builds the per-class method tables for implemented
 * interfaces, and turns interface casts and Supports calls into expression nodes. InterfaceType
 * gives an interface its parent (the named one, or IInterface when none is named) and a VMT that
 * starts as a copy of the parent's and gains one abstract slot per declared method.
 * ImplementInterfaces maps every VMT slot of each named interface, and of that interface's
 * ancestors, to a matching class method. It first copies the parent class's tables with the
 * overridden slots swapped in. InterfaceCast and BuiltinSupports build Supports, ToIntf, Is and As
 * nodes, and IntfObject reaches the object behind an interface when the target is a class.
 */
#include "engine/PasCheckerImpl.h"

namespace PasCheckerImpl {

TPasType *TChecker::InterfaceType(TAst *A, const QString &AName)
{
  bool isNew = false;
  TClassInfo *cls = DeclaredClassInfo(A, AName, TTypeKind::Interface, isNew);
  cls->IsInterface = true;
  // A forward declaration only marks the class and leaves parent, VMT and members to the full
  // declaration, which clears IsForward again.
  if (A->Has(AstForward)) {
    cls->IsForward = true;
    return cls->Type;
  }
  cls->IsForward = false;
  TClassInfo *parent = nullptr;
  // A named parent must be a complete interface other than this one; without a name, IInterface
  // becomes the parent only when it is visible and complete, so declaring IInterface itself gives
  // it no parent.
  if (!A->Name.isEmpty()) {
    TSym *ps = FindQualified(A->Name);
    if (!ps || ps->Kind != TSym::SymType || ps->Type->Kind != TTypeKind::Interface)
      Error(A->Pos, QStringLiteral("Unknown interface \"%1\"").arg(A->Name));
    else if (ps->Type->Class == cls || ps->Type->Class->IsForward)
      Error(A->Pos, QStringLiteral("Interface \"%1\" is not yet defined").arg(A->Name));
    else
      parent = ps->Type->Class;
  } else if (TSym *base = Find(QStringLiteral("IInterface"));
             base && base->Kind == TSym::SymType && base->Type->Kind == TTypeKind::Interface &&
             base->Type->Class != cls && !base->Type->Class->IsForward) {
    parent = base->Type->Class;
  }
  cls->Parent = parent;
  // Copying the parent's VMT first keeps inherited methods at their indices, so own methods start
  // at parent->Vmt.size(); a parent with 3 slots gives the first own method VmtIndex 3.
  if (parent)
    cls->Vmt = parent->Vmt;
  // A member that is neither a routine nor a property stops the declaration before Members runs,
  // so the interface keeps only the inherited VMT.
  for (auto &m : A->Kids)
    if (m->Kind != TAstKind::Routine && m->Kind != TAstKind::Property) {
      Error(m->Pos, QStringLiteral("Interfaces hold only methods and properties"));
      return cls->Type;
    }
  Members(cls, A);
  for (auto &g : cls->Methods)
    for (TRoutine *r : g.second) {
      r->IsAbstract = true;
      r->VmtIndex = int(cls->Vmt.size());
      cls->Vmt.push_back(r);
    }
  return cls->Type;
}

void TChecker::ImplementInterfaces(TClassInfo *C, const QStringList &ANames, const TSourcePos &APos)
{
  // inherited tables, with the overrides of this class
  if (C->Parent)
    for (const auto &[intf, table] : C->Parent->Interfaces) {
      // Each inherited entry is replaced by what this class holds at the same VMT index, so an
      // override in C answers through the parent's table; an entry without a valid index stays as
      // it is.
      std::vector<TRoutine *> own = table;
      for (TRoutine *&r : own)
        if (r->VmtIndex >= 0 && size_t(r->VmtIndex) < C->Vmt.size())
          r = C->Vmt[size_t(r->VmtIndex)];
      C->Interfaces.emplace_back(intf, std::move(own));
    }
  for (const QString &name : ANames) {
    TSym *s = FindQualified(name);
    if (!s || s->Kind != TSym::SymType || s->Type->Kind != TTypeKind::Interface) {
      Error(APos, QStringLiteral("Unknown interface \"%1\"").arg(name));
      continue;
    }
    // Walking up the parent chain gives each ancestor its own table too, so a class naming IB,
    // which extends IA, also gets an IA table.
    for (TClassInfo *intf = s->Type->Class; intf; intf = intf->Parent) {
      if (intf->IsForward) {
        Error(APos, QStringLiteral("Interface \"%1\" is not yet defined").arg(intf->Name));
        break;
      }
      std::vector<TRoutine *> table;
      for (TRoutine *m : intf->Vmt) {
        TRoutine *impl = nullptr;
        // The first instance method with the same name and signature is taken; class methods never
        // qualify.
        for (TRoutine *r : FindMethods(C, m->Name))
          if (!impl && !r->IsClassMethod && SameSignature(r, m))
            impl = r;
        if (!impl)
          Error(APos,
                QStringLiteral("Class \"%1\" does not implement \"%2\"").arg(C->Name, m->QualifiedName()));
        // On a miss, the interface's own abstract routine fills the slot, so the table keeps
        // exactly one entry per VMT slot and the indices stay aligned.
        table.push_back(impl ? impl : m);
      }
      // An interface that is already listed, whether inherited or reached through another named
      // interface, has its table overwritten instead of being added a second time.
      bool found = false;
      for (auto &[have, old] : C->Interfaces)
        if (have == intf) {
          old = table; // named again: this class's own methods answer it
          found = true;
        }
      if (!found)
        C->Interfaces.emplace_back(intf, std::move(table));
    }
  }
}

TExpr *TChecker::IntfObject(TExpr *AE)
{
  // A non-interface expression, or a program with no ObjectClass, passes through unchanged.
  if (AE->Type->Kind != TTypeKind::Interface || !P.ObjectClass)
    return AE;
  return PasNodes::IntfObject(P, AE->Pos, P.ObjectClass->Type, AE);
}

// AIs selects an "is" test, otherwise an "as" conversion; nullptr means the pair is not an
// interface case and leaves the cast to the caller.
TExpr *TChecker::InterfaceCast(TExpr *AObj, TPasType *ATarget, bool AIs, const TSourcePos &APos)
{
  const TTypeKind k = AObj->Type->Kind;
  if (ATarget->Kind == TTypeKind::Interface) {
    if (k != TTypeKind::Class && k != TTypeKind::Interface && k != TTypeKind::Nil) {
      Error(AObj->Pos, QStringLiteral("Object or interface expected"));
      return Bad(APos);
    }
    // "is" against an interface becomes a Supports test with no output variable, and "as" becomes
    // ToIntf.
    if (AIs)
      return PasNodes::Supports(P, APos, FBool, AObj, ATarget->Class, nullptr);
    return PasNodes::ToIntf(P, APos, ATarget, AObj, true);
  }
  if (k == TTypeKind::Interface && ATarget->Kind == TTypeKind::Class) {
    // Casting an interface to a class first reaches the object behind it, then tests or casts that
    // object as an ordinary class.
    TExpr *obj = IntfObject(AObj);
    return AIs ? PasNodes::Is(P, APos, FBool, obj, ATarget->Class)
               : PasNodes::As(P, APos, ATarget, obj, ATarget->Class);
  }
  return nullptr;
}

TExpr *TChecker::BuiltinSupports(TBuiltinCall &AC)
{
  if (!ArgCount(AC, 2, 3))
    return Bad(AC.Pos);
  TExpr *obj = Expr(AC.Args[0]);
  TPasType *intf = TypeArg(AC.Args[1]);
  if (!intf || intf->Kind != TTypeKind::Interface) {
    Error(AC.Args[1]->Pos, QStringLiteral("Interface type expected"));
    return Bad(AC.Pos);
  }
  const TTypeKind k = obj->Type->Kind;
  if (k != TTypeKind::Class && k != TTypeKind::Interface && k != TTypeKind::Nil) {
    Error(AC.Args[0]->Pos, QStringLiteral("Object or interface expected"));
    return Bad(AC.Pos);
  }
  TExpr *out = nullptr;
  // The optional third argument receives the interface: it must be an assignable interface
  // variable whose class intf inherits from, so with IB extending IA, Supports(o, IB, x) accepts
  // an x declared IA.
  if (AC.Args.size() == 3) {
    out = Expr(AC.Args[2]);
    if (!out->IsLValue() || out->Type->Kind != TTypeKind::Interface ||
        !intf->Class->InheritsFrom(out->Type->Class)) {
      Error(AC.Args[2]->Pos, QStringLiteral("Variable of type \"%1\" expected").arg(TypeName(intf)));
      return Bad(AC.Pos);
    }
  }
  return PasNodes::Supports(P, AC.Pos, FBool, obj, intf->Class, out);
}

} // namespace PasCheckerImpl
