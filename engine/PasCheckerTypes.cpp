#include "engine/PasCheckerImpl.h"

namespace PasCheckerImpl {

TPasType *TChecker::ResolveType(TAst *A, const QString &ADeclName)
{
  switch (A->Kind) {
  case TAstKind::TypeName: {
    TSym *s = Find(A->Name);
    if (!s || s->Kind != TSym::SymType) {
      Error(A->Pos, QStringLiteral("Unknown type \"%1\"").arg(A->Name));
      return FInt;
    }
    return s->Type;
  }
  case TAstKind::ArrayType: {
    TPasType *elem = ResolveType(A->Kid(0));
    if (A->Kids.size() == 1) {
      TPasType *t = DynArrayOf(elem);
      if (A->Has(AstArrayOfConst)) {
        TPasType *c = NewType(TTypeKind::DynArray);
        c->Elem = elem;
        c->ArrayOfConst = true;
        return c;
      }
      return t;
    }
    // array [a..b, c..d] of T is array [a..b] of array [c..d] of T
    for (size_t i = A->Kids.size() - 1; i >= 1; --i) {
      TAst *r = A->Kid(i);
      TPasType *t = NewType(TTypeKind::Array);
      t->Elem = elem;
      if (r->Kind == TAstKind::Range) {
        TExpr *lo = Expr(r->Kid(0)), *hi = Expr(r->Kid(1));
        if (!lo->IsConst() || !hi->IsConst() || !lo->Type->IsOrdinal() || !hi->Type->IsOrdinal()) {
          Error(r->Pos, QStringLiteral("Constant expression expected"));
        } else {
          t->Low = lo->EvalInt(Scratch);
          t->High = hi->EvalInt(Scratch);
        }
      } else {
        TPasType *it = nullptr;
        if (r->Kind == TAstKind::Name) { // "array [TColor] of ..."
          TSym *ts = Find(r->Name);
          it = ts && ts->Kind == TSym::SymType ? ts->Type : FInt;
          if (!ts || ts->Kind != TSym::SymType)
            Error(r->Pos, QStringLiteral("Unknown type \"%1\"").arg(r->Name));
        } else {
          it = ResolveType(r);
        }
        if (it->Kind == TTypeKind::Enum) {
          t->Low = 0;
          t->High = it->EnumNames.size() - 1;
        } else if (it->Kind == TTypeKind::Bool) {
          t->Low = 0;
          t->High = 1;
        } else {
          Error(r->Pos, QStringLiteral("Ordinal type expected"));
        }
      }
      if (t->High < t->Low || t->High - t->Low >= 32'000'000) {
        Error(r->Pos, QStringLiteral("Invalid array bounds"));
        t->Low = 0;
        t->High = 0;
      }
      elem = t;
    }
    return elem;
  }
  case TAstKind::RecordType: {
    TPasType *t = NewType(TTypeKind::Record, ADeclName);
    for (auto &f : A->Kids) {
      TPasType *ft = ResolveType(f->Kid(0));
      for (const QString &n : f->Names) {
        for (auto &x : t->Fields)
          if (x.Name.compare(n, Qt::CaseInsensitive) == 0)
            Error(f->Pos, QStringLiteral("Name \"%1\" already exists").arg(n));
        t->Fields.push_back({n, ft, f->Pos});
      }
    }
    return t;
  }
  case TAstKind::EnumType: {
    TPasType *t = NewType(TTypeKind::Enum, ADeclName);
    t->EnumNames = A->Names;
    for (int i = 0; i < A->Names.size(); ++i) {
      TSym *s = NewSym(TSym::SymConst, A->Names[i], A->Pos);
      s->Type = t;
      s->Value.I = i;
      Declare(s);
    }
    return t;
  }
  case TAstKind::ClassType: return ClassType(A, ADeclName);
  case TAstKind::ClassOfType: {
    TSym *s = Find(A->Name);
    if (!s || s->Kind != TSym::SymType || s->Type->Kind != TTypeKind::Class) {
      Error(A->Pos, QStringLiteral("Class type expected"));
      return FInt;
    }
    return s->Type->Class->RefType;
  }
  case TAstKind::SetType:
    Error(A->Pos, QStringLiteral("Set types are supported only as literals"));
    return FInt;
  default: Error(A->Pos, QStringLiteral("Type expected")); return FInt;
  }
}

TPasType *TChecker::ClassType(TAst *A, const QString &AName)
{
  TClassInfo *cls = nullptr;
  if (TSym *prev = FScope->Names.value(Key(AName)); prev && prev->Kind == TSym::SymType &&
                                                    prev->Type->Kind == TTypeKind::Class &&
                                                    prev->Type->Class->IsForward)
    cls = prev->Type->Class;
  if (!cls) {
    auto c = std::make_unique<TClassInfo>();
    cls = c.get();
    P.Classes.push_back(std::move(c));
    cls->Name = AName;
    cls->Pos = A->Pos;
    cls->Type = NewType(TTypeKind::Class, AName);
    cls->Type->Class = cls;
    cls->RefType = NewType(TTypeKind::ClassRef, QStringLiteral("class of ") + AName);
    cls->RefType->Class = cls;
    cls->IsHost = FHostDecls;
    if (FUnit && FUnit->Destroy)
      cls->OnDestroy = FUnit->Destroy(AName);
  }
  // the class is visible from its forward declaration on, and inside its own declaration
  if (!FScope->Names.contains(Key(AName))) {
    TSym *s = NewSym(TSym::SymType, AName, A->Pos);
    s->Type = cls->Type;
    Declare(s);
  }
  if (A->Has(AstForward)) {
    cls->IsForward = true;
    return cls->Type;
  }
  cls->IsForward = false;
  if (!A->Name.isEmpty()) {
    TSym *ps = Find(A->Name);
    if (!ps || ps->Kind != TSym::SymType || ps->Type->Kind != TTypeKind::Class)
      Error(A->Pos, QStringLiteral("Unknown class \"%1\"").arg(A->Name));
    else if (ps->Type->Class == cls || ps->Type->Class->InheritsFrom(cls))
      Error(A->Pos, QStringLiteral("Class \"%1\" cannot inherit from itself").arg(AName));
    else
      cls->Parent = ps->Type->Class;
  } else if (P.ObjectClass && cls != P.ObjectClass) {
    cls->Parent = P.ObjectClass;
  }
  if (cls->Parent) {
    if (cls->Parent->IsForward)
      Error(A->Pos, QStringLiteral("Class \"%1\" is not yet defined").arg(cls->Parent->Name));
    cls->Fields = cls->Parent->Fields;
    cls->Vmt = cls->Parent->Vmt;
  }
  for (auto &m : A->Kids) {
    if (m->Kind == TAstKind::Visibility)
      continue;
    if (m->Kind == TAstKind::VarDecl) {
      TPasType *ft = ResolveType(m->Kid(0));
      for (const QString &n : m->Names) {
        bool dup = false;
        for (size_t i = cls->Parent ? cls->Parent->Fields.size() : 0; i < cls->Fields.size(); ++i)
          dup = dup || cls->Fields[i].Name.compare(n, Qt::CaseInsensitive) == 0;
        if (dup)
          Error(m->Pos, QStringLiteral("Name \"%1\" already exists").arg(n));
        cls->Fields.push_back({n, ft, m->Pos});
      }
    } else if (m->Kind == TAstKind::Routine) {
      TRoutine *r = NewRoutine(m.get());
      r->Owner = cls;
      Signature(r, m.get(), !r->IsClassMethod, 1);
      if (A->Has(AstOverride) || m->Has(AstOverride)) {
        TRoutine *base = nullptr;
        for (TRoutine *x : cls->Parent ? FindMethods(cls->Parent, r->Name) : std::vector<TRoutine *>{})
          if (x->VmtIndex >= 0 && x->Params.size() == r->Params.size())
            base = x;
        if (!base) {
          Error(m->Pos, QStringLiteral("No method \"%1\" to override").arg(r->Name));
        } else {
          r->VmtIndex = base->VmtIndex;
          r->IsVirtual = true;
          cls->Vmt[size_t(r->VmtIndex)] = r;
        }
      } else if (r->IsVirtual) {
        r->VmtIndex = int(cls->Vmt.size());
        cls->Vmt.push_back(r);
      }
      bool added = false;
      for (auto &g : cls->Methods)
        if (g.first.compare(r->Name, Qt::CaseInsensitive) == 0) {
          g.second.push_back(r);
          added = true;
        }
      if (!added)
        cls->Methods.push_back({r->Name, {r}});
      if (r->IsExternal)
        BindNative(r);
    } else if (m->Kind == TAstKind::Property) {
      TPropertyDef p;
      p.Name = m->Name;
      p.Type = ResolveType(m->Kid(1));
      p.IsDefault = m->Has(AstDefault);
      for (auto &prm : m->Kid(0)->Kids) {
        TPasType *pt = ResolveType(prm->Kid(0));
        for (const QString &n : prm->Names) {
          TParamDef d;
          d.Name = n;
          d.Type = pt;
          p.Index.push_back(d);
        }
      }
      auto accessor = [&](const QString &AAcc, bool ARead, int &AField, std::vector<TRoutine *> &ARs) {
        if (AAcc.isEmpty())
          return;
        if (p.Index.empty())
          AField = FindField(cls, AAcc);
        if (AField >= 0) {
          if (!SameType(cls->Fields[size_t(AField)].Type, p.Type))
            Error(m->Pos, QStringLiteral("Incompatible types: field \"%1\" is not of type \"%2\"")
                              .arg(AAcc, TypeName(p.Type)));
          return;
        }
        ARs = FindMethods(cls, AAcc);
        const size_t want = p.Index.size() + (ARead ? 0 : 1);
        std::erase_if(ARs, [&](TRoutine *r) { return r->Params.size() != want; });
        if (ARs.empty())
          Error(m->Pos,
                QStringLiteral("Unknown field or method \"%1\" for property \"%2\"").arg(AAcc, p.Name));
      };
      accessor(m->Owner, true, p.ReadField, p.Read);
      accessor(m->Aux, false, p.WriteField, p.Write);
      cls->Properties.push_back(std::move(p));
    }
  }
  return cls->Type;
}

} // namespace PasCheckerImpl
