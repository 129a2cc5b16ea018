/*
 * Resolves Pascal type syntax trees into TPasType objects and declares class and record layouts.
 * ResolveType dispatches on the node kind and hands records, classes, interfaces, subranges and
 * procedure types to their own builders. RecordType and ClassType register a TClassInfo in
 * P.Classes and keep it on FDeclaring while Members walks the body, so nested type lookup
 * (ClassScopeType) and the check against a record containing itself (OpenRecord) can see types
 * still being built. Members adds fields (FieldDecl, VariantPart), constants, nested types,
 * methods with their VMT slots, and properties with their accessors. Errors are reported and a
 * substitute such as FInt is returned, so checking goes on after a bad type.
 */
#include "engine/PasCheckerImpl.h"

#include <algorithm>

namespace PasCheckerImpl {

TPasType *TChecker::ResolveType(TAst *A, const QString &ADeclName)
{
  switch (A->Kind) {
  case TAstKind::TypeName: {
    // A dotted name is tried as a nested type first; if that fails it falls through to
    // unit-qualified lookup by FindQualified.
    if (A->Name.contains(u'.')) // a nested type: "TOuter.TInner"
      if (TPasType *t = NestedType(A->Name))
        return t;
    // Types nested in the class being declared, or in the class whose method is being checked, are
    // visible by their short name.
    if (TPasType *t = ClassScopeType(A->Name))
      return t;
    TSym *s = FindQualified(A->Name);
    if (!s || s->Kind != TSym::SymType) {
      Error(A->Pos, QStringLiteral("Unknown type \"%1\"").arg(A->Name));
      // FInt stands in after the error so callers always get a usable type.
      return FInt;
    }
    return s->Type;
  }
  case TAstKind::ArrayType: {
    TPasType *elem = ResolveType(A->Kid(0));
    // With only the element kid there are no bounds, so the array is dynamic; "array of const"
    // gets its own type flagged ArrayOfConst.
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
        // FChar is passed as the expected type so quoted bounds are read as characters rather than
        // strings.
        TExpr *lo = Expr(r->Kid(0), FChar), *hi = Expr(r->Kid(1), FChar); // 'a'..'z': characters
        if (!lo->IsConst() || !hi->IsConst() || !lo->Type->IsOrdinal() || !hi->Type->IsOrdinal()) {
          Error(r->Pos, QStringLiteral("Constant expression expected"));
        } else {
          t->Low = OrdValue(lo);
          t->High = OrdValue(hi);
          // Integer bounds need no index type; for enums, chars or booleans the index type is kept
          // (the enum itself rather than one of its subranges) so indexing can be checked.
          if (lo->Type->Kind != TTypeKind::Int)
            t->IndexType = lo->Type->Base ? lo->Type->Base : lo->Type;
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
        // Only ordinal types with a finite range are accepted as index types.
        if (it->Subrange || it->Kind == TTypeKind::Enum || it->Kind == TTypeKind::Bool ||
            it->Kind == TTypeKind::Char) {
          it->OrdinalRange(t->Low, t->High);
          if (it->Kind != TTypeKind::Int)
            t->IndexType = it;
        } else {
          Error(r->Pos, QStringLiteral("Ordinal type expected"));
        }
      }
      // Bounds are checked after either branch: a reversed range or 32 million or more elements is
      // rejected and reset to 0..0 so later code sees valid bounds.
      if (t->High < t->Low || t->High - t->Low >= 32'000'000) {
        Error(r->Pos, QStringLiteral("Invalid array bounds"));
        t->Low = 0;
        t->High = 0;
      }
      // Each array layer counts one level of value nesting, so deeply nested arrays trip the same
      // limit as nested records.
      ValueNesting(t, r->Pos);
      elem = t;
    }
    return elem;
  }
  case TAstKind::RecordType: return RecordType(A, ADeclName);
  case TAstKind::EnumType: {
    TPasType *t = NewType(TTypeKind::Enum, ADeclName);
    t->EnumNames = A->Names;
    // Read only: the runtime units' trees are shared by compiles on other threads, and a
    // non-const operator[] would detach the list under them.
    for (int i = 0; i < A->Names.size(); ++i) {
      TSym *s = NewSym(TSym::SymConst, A->Names.at(i), A->Pos);
      s->Type = t;
      // Elements get their position as value, e.g. (Red, Green, Blue) gives Green the value 1.
      s->Value.I = i;
      Declare(s);
    }
    return t;
  }
  case TAstKind::ClassType: return ClassType(A, ADeclName);
  case TAstKind::InterfaceType: return InterfaceType(A, ADeclName);
  case TAstKind::ClassOfType: {
    TSym *s = FindQualified(A->Name);
    if (!s || s->Kind != TSym::SymType || s->Type->Kind != TTypeKind::Class) {
      Error(A->Pos, QStringLiteral("Class type expected"));
      return FInt;
    }
    // Each class owns one class reference type, made with it in ClassType, so all "class of" that
    // class share it.
    return s->Type->Class->RefType;
  }
  case TAstKind::SetType: {
    TPasType *elem = ResolveType(A->Kid(0));
    // lo and hi start as an empty range so a failing OrdinalRange also fails the bound test.
    int64_t lo = 0, hi = -1;
    // A set may only hold ordinals whose values lie in 0..255; otherwise Char is used so the set
    // stays well formed.
    if (!elem->OrdinalRange(lo, hi) || lo < 0 || hi > 255) {
      Error(A->Kid(0)->Pos, QStringLiteral("Set base type out of range"));
      elem = FChar;
    }
    TPasType *t = NewType(TTypeKind::Set, ADeclName);
    t->Elem = elem;
    return t;
  }
  case TAstKind::Range: return SubrangeType(A, ADeclName);
  case TAstKind::ProcType: {
    TPasType *t = ProcType(A);
    // The procedure type is named after its declaration so messages show the declared name.
    t->Name = ADeclName;
    return t;
  }
  default: Error(A->Pos, QStringLiteral("Type expected")); return FInt;
  }
}

TPasType *TChecker::SubrangeType(TAst *A, const QString &AName)
{
  // The upper bound is checked against the lower bound's type, so 'a'..'z' and 1..10 are each read
  // in one type.
  TExpr *lo = Expr(A->Kid(0), FChar), *hi = Expr(A->Kid(1), lo->Type); // 'a'..'z' are characters
  // A subrange of a subrange resolves to the underlying base, so the new range's base is never
  // itself a subrange.
  TPasType *base = lo->Type->Base ? lo->Type->Base : lo->Type;
  if (!lo->IsConst() || !hi->IsConst() || !base->IsOrdinal()) {
    Error(A->Pos, QStringLiteral("Constant expression expected"));
    return FInt;
  }
  if (!SameType(lo->Type, hi->Type)) {
    Error(
        A->Kid(1)->Pos,
        QStringLiteral("Incompatible types: \"%1\" and \"%2\"").arg(TypeName(lo->Type), TypeName(hi->Type)));
    return base;
  }
  TPasType *t = NewType(base->Kind, AName);
  t->Subrange = true;
  // Base is kept only for enum subranges; integer and char subranges are told apart by Kind alone.
  t->Base = base->Kind == TTypeKind::Enum ? base : nullptr;
  t->EnumNames = base->EnumNames;
  t->Low = OrdValue(lo);
  t->High = OrdValue(hi);
  // A reversed range is reported but the type is still returned with its bounds as given.
  if (t->High < t->Low)
    Error(A->Pos, QStringLiteral("Lower bound exceeds the upper bound"));
  return t;
}

TPasType *TChecker::ClassScopeType(const QString &AName) const
{
  auto nested = [&](TClassInfo *C) -> TPasType * {
    TClassStatic *st = FindStatic(C, AName);
    return st && st->Kind == TClassStatic::StaticType ? st->Type : nullptr;
  };
  // Classes being declared are searched innermost first, so a nested type hides one of the same
  // name further out.
  for (auto c = FDeclaring.rbegin(); c != FDeclaring.rend(); ++c)
    if (TPasType *t = nested(*c))
      return t;
  for (TScope *s = FScope; s; s = s->Parent)
    if (s->Class)
      if (TPasType *t = nested(s->Class))
        return t;
  return nullptr;
}

TPasType *TChecker::NestedType(const QString &AName)
{
  const QStringList parts = AName.split(u'.');
  TSym *s = Find(parts[0]);
  qsizetype i = 1;
  // If the first part is no symbol, the longest leading prefix that names a visible unit is tried,
  // e.g. "U.TA.TB" tries unit "U.TA", then unit "U" with TA as its export, leaving TB to look up
  // as a nested type.
  for (qsizetype n = parts.size() - 1; !s && n >= 1; --n) // "Unit.TOuter.TInner"
    if (TUnitScope *u = VisibleUnit(parts.mid(0, n).join(u'.'))) {
      s = u->Exports.value(Key(parts[n]));
      i = n + 1;
    }
  TPasType *t = s && s->Kind == TSym::SymType ? s->Type : nullptr;
  // Each further part must be a type nested in the previous class or record, otherwise the result
  // is null.
  for (; t && i < parts.size(); ++i) {
    TClassStatic *st = t->Class ? FindStatic(t->Class, parts[i]) : nullptr;
    t = st && st->Kind == TClassStatic::StaticType ? st->Type : nullptr;
  }
  return t;
}

int64_t TChecker::OrdValue(TExpr *AConst)
{
  // A character constant's ordinal is the code of its first character; an empty string gives 0.
  if (AConst->Type->Kind == TTypeKind::Char) {
    const QString s = AConst->EvalStr(Scratch);
    return s.isEmpty() ? 0 : s[0].unicode();
  }
  return AConst->EvalInt(Scratch);
}

TPasType *TChecker::RecordType(TAst *A, const QString &AName)
{
  auto c = std::make_unique<TClassInfo>();
  TClassInfo *cls = c.get();
  // P.Classes owns the class info; cls stays valid as a plain pointer for the rest of the check.
  P.Classes.push_back(std::move(c));
  cls->Name = AName;
  cls->Unit = UnitName();
  cls->Pos = A->Pos;
  cls->IsRecord = true;
  cls->Type = NewType(TTypeKind::Record, AName);
  cls->Type->Class = cls;
  // Declaring the name before the members lets methods and fields refer to their own record; an
  // existing name in this scope is not replaced.
  if (!AName.isEmpty() && !FScope->Names.contains(Key(AName))) { // methods may name their own record
    TSym *s = NewSym(TSym::SymType, AName, A->Pos);
    s->Type = cls->Type;
    Declare(s);
  }
  // FDeclaring marks the record as still open while its members are read, so a field of the
  // record's own type is caught by OpenRecord.
  FDeclaring.push_back(cls);
  Members(cls, A);
  FDeclaring.pop_back();
  // Nesting is measured after the fields exist, since the depth comes from the field types.
  ValueNesting(cls->Type, A->Pos);
  return cls->Type;
}

const TPasType *TChecker::OpenRecord(const TPasType *AType) const
{
  // Static arrays of a record store it inline, so they are looked through; a dynamic array of the
  // record stays allowed.
  while (AType->Kind == TTypeKind::Array)
    AType = AType->Elem;
  if (AType->Kind == TTypeKind::Record)
    for (const TClassInfo *c : FDeclaring)
      if (c->Type == AType)
        return AType;
  return nullptr;
}

void TChecker::ValueNesting(const TPasType *AType, const TSourcePos &APos)
{
  int inner = 0;
  auto see = [&](const TPasType *AT) {
    // Only value aggregates count; reference types break the chain, since their contents are not
    // stored inline.
    if (AT && AT->IsValueAggregate())
      inner = std::max(inner, FValueDepth.value(AT, 0));
  };
  see(AType->Elem);
  for (const auto &f : AType->Fields)
    see(f.Type);
  // The type's depth is one more than its deepest value component, e.g. a record holding a record
  // of plain fields has depth 2.
  FValueDepth.insert(AType, inner + 1);
  // Types built on this one have a deeper inner value, so the error is reported once, at the type
  // where the bound is first reached.
  if (inner == TPasParser::MaxNesting) // once, where the chain first passes the bound
    Error(APos, QStringLiteral("Type nesting too deep"));
}

TClassInfo *TChecker::DeclaredClassInfo(TAst *A, const QString &AName, TTypeKind AKind, bool &ANew)
{
  TClassInfo *cls = nullptr;
  // A forward declaration of the same kind in this scope is completed instead of making a second
  // class.
  if (TSym *prev = FScope->Names.value(Key(AName));
      prev && prev->Kind == TSym::SymType && prev->Type->Kind == AKind && prev->Type->Class->IsForward)
    cls = prev->Type->Class;
  ANew = !cls;
  if (ANew) {
    auto c = std::make_unique<TClassInfo>();
    cls = c.get();
    P.Classes.push_back(std::move(c));
    cls->Name = AName;
    cls->Unit = UnitName();
    cls->Pos = A->Pos;
    cls->Type = NewType(AKind, AName);
    cls->Type->Class = cls;
  }
  if (!FScope->Names.contains(Key(AName))) {
    TSym *s = NewSym(TSym::SymType, AName, A->Pos);
    s->Type = cls->Type;
    Declare(s);
  }
  return cls;
}

TPasType *TChecker::ClassType(TAst *A, const QString &AName)
{
  bool isNew = false;
  TClassInfo *cls = DeclaredClassInfo(A, AName, TTypeKind::Class, isNew);
  if (isNew) {
    cls->RefType = NewType(TTypeKind::ClassRef, QStringLiteral("class of ") + AName);
    cls->RefType->Class = cls;
    // These are set only when the class is first created, so completing a forward class keeps
    // them.
    cls->IsHost = FHostDecls;
    if (FUnit && FUnit->Destroy)
      cls->OnDestroy = FUnit->Destroy(AName);
  }
  if (A->Has(AstForward)) {
    cls->IsForward = true;
    return cls->Type;
  }
  cls->IsForward = false;
  QStringList intfs = A->Names;
  QString parent = A->Name;
  // An interface named as the parent is moved to the interface list and the class falls back to
  // the default parent below.
  if (TSym *ps = parent.isEmpty() ? nullptr : FindQualified(parent);
      ps && ps->Kind == TSym::SymType && ps->Type->Kind == TTypeKind::Interface) {
    intfs.prepend(parent); // "class(IFoo)": a plain object implementing IFoo
    parent.clear();
  }
  if (!parent.isEmpty()) {
    TSym *ps = FindQualified(parent);
    if (!ps || ps->Kind != TSym::SymType || ps->Type->Kind != TTypeKind::Class)
      Error(A->Pos, QStringLiteral("Unknown class \"%1\"").arg(parent));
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
    // Inherited fields, VMT and reference counting are copied first so the class's own fields and
    // virtual methods are added after the parent's, keeping inherited indexes the same.
    cls->Fields = cls->Parent->Fields;
    cls->Vmt = cls->Parent->Vmt;
    cls->RefCounted = cls->Parent->RefCounted;
  }
  if (AName.compare(QLatin1String("TInterfacedObject"), Qt::CaseInsensitive) == 0)
    cls->RefCounted = true;
  FDeclaring.push_back(cls);
  Members(cls, A);
  FDeclaring.pop_back();
  // Interfaces are checked after the members so their methods can be matched against the completed
  // class.
  ImplementInterfaces(cls, intfs, A->Pos);
  return cls->Type;
}

void TChecker::FieldDecl(TClassInfo *cls, TAst *m)
{
  TPasType *ft = ResolveType(m->Kid(0));
  // Class variables are stored apart from the instance, so only instance fields must not hold a
  // record still being declared.
  if (!m->Has(AstClassVar))
    if (const TPasType *open = OpenRecord(ft)) {
      Error(m->Kid(0)->Pos, QStringLiteral("Type \"%1\" is not completely defined").arg(TypeName(open)));
      ft = FInt;
    }
  for (const QString &n : m->Names) {
    if (m->Has(AstClassVar)) {
      TClassStatic st;
      st.Name = n;
      st.Type = ft;
      // A class variable gets a global slot named "Class.Field"; value aggregates are also queued
      // for initialization.
      st.Slot = P.GlobalCount++;
      P.Globals.push_back({cls->Name + u'.' + n, ft, st.Slot, false, UnitName()});
      if (ft->IsValueAggregate())
        P.GlobalInits.emplace_back(st.Slot, ft);
      cls->Statics.push_back(std::move(st));
      continue;
    }
    bool dup = false;
    // Duplicates are checked only against the class's own fields; a field may reuse an inherited
    // name.
    for (size_t i = cls->Parent ? cls->Parent->Fields.size() : 0; i < cls->Fields.size(); ++i)
      dup = dup || cls->Fields[i].Name.compare(n, Qt::CaseInsensitive) == 0;
    if (dup)
      Error(m->Pos, QStringLiteral("Name \"%1\" already exists").arg(n));
    cls->Fields.push_back({n, ft, m->Pos});
    // Records also keep their fields on the type itself, which record values and with-blocks read.
    if (cls->IsRecord)
      cls->Type->Fields.push_back({n, ft, m->Pos});
  }
}

// The variants of a record share their storage only where Free Pascal and Delphi would read back
// the same value: a field shares the slot of the field at the same place in an earlier variant
// when all fields up to it have the same types. Other fields of different variants are kept
// apart, so no value is ever read as another type.
void TChecker::VariantPart(TClassInfo *cls, TAst *A)
{
  Deeper(A->Pos);
  TAst *tag = A->Kid(0);
  // The tag is either a named field, which is also declared as a field, or a bare type.
  TPasType *tagType = tag->Kind == TAstKind::VarDecl ? ResolveType(tag->Kid(0)) : ResolveType(tag);
  if (tag->Kind == TAstKind::VarDecl)
    FieldDecl(cls, tag);
  if (!tagType->IsOrdinal())
    Error(tag->Pos, QStringLiteral("Ordinal type expected"));
  std::vector<std::vector<size_t>> arms; // each variant's own fields, up to a nested variant part
  for (size_t k = 1; k < A->Kids.size(); ++k) {
    TAst *arm = A->Kid(k);
    // An arm's last kid holds its fields, the ones before it are its labels, each converted to the
    // tag type and required to be constant.
    for (size_t i = 0; i + 1 < arm->Kids.size(); ++i) {
      TExpr *label = Convert(Expr(arm->Kid(i), tagType), tagType, arm->Kid(i)->Pos);
      if (!label->IsConst())
        Error(arm->Kid(i)->Pos, QStringLiteral("Constant expression expected"));
    }
    std::vector<size_t> own;
    for (auto &m : arm->Kids.back()->Kids) {
      // A nested variant part is checked recursively and ends the arm; the fields it declares are
      // not in this arm's list.
      if (m->Kind == TAstKind::Case) {
        VariantPart(cls, m.get());
        break;
      }
      const size_t from = cls->Fields.size();
      FieldDecl(cls, m.get());
      for (size_t f = from; f < cls->Fields.size(); ++f)
        own.push_back(f);
    }
    // Example: arms 0: (A: Integer; B: Double) and 1: (C: Integer; D: String) let C share A's
    // slot, while D keeps its own because the types before and at it differ.
    for (size_t j = 0; j < own.size(); ++j)
      for (const std::vector<size_t> &earlier : arms) {
        bool same = j < earlier.size();
        for (size_t i = 0; same && i <= j; ++i)
          same = SameType(cls->Fields[own[i]].Type, cls->Fields[earlier[i]].Type);
        if (same) {
          // The slot is taken from the earlier field, so a chain of aliases all point to the first
          // arm's storage.
          const int slot = FieldSlot(cls->Fields, earlier[j]);
          cls->Fields[own[j]].Alias = slot;
          cls->Type->Fields[own[j]].Alias = slot;
          break;
        }
      }
    arms.push_back(std::move(own));
  }
}

void TChecker::Members(TClassInfo *cls, TAst *A)
{
  for (auto &m : A->Kids) {
    if (m->Kind == TAstKind::Visibility)
      continue;
    if (m->Kind == TAstKind::VarDecl) {
      FieldDecl(cls, m.get());
    } else if (m->Kind == TAstKind::Case) {
      VariantPart(cls, m.get());
    } else if (m->Kind == TAstKind::ConstDecl) {
      // An untyped constant takes the type of its expression; a typed one is converted first.
      TPasType *type = m->Kid(0)->Kind != TAstKind::Empty ? ResolveType(m->Kid(0)) : nullptr;
      TExpr *e = Expr(m->Kid(1), type);
      if (type)
        e = Convert(e, type, m->Kid(1)->Pos);
      if (!e->IsConst()) {
        Error(m->Kid(1)->Pos, QStringLiteral("Constant expression expected"));
        continue;
      }
      TClassStatic st;
      st.Kind = TClassStatic::StaticConst;
      st.Name = m->Name;
      st.Type = e->Type;
      // The constant is evaluated now and stored with the class, so uses need no expression.
      e->Eval(Scratch, st.Value);
      cls->Statics.push_back(std::move(st));
    } else if (m->Kind == TAstKind::TypeDecl) {
      TClassStatic st;
      st.Kind = TClassStatic::StaticType;
      st.Name = m->Name;
      // The pushed scope keeps the nested type's own name from being declared beside the outer
      // type.
      PushScope(); // a nested class or record is named through its outer type only
      st.Type = m->Kid(0)->Kind == TAstKind::ClassType    ? ClassType(m->Kid(0), m->Name)
                : m->Kid(0)->Kind == TAstKind::RecordType ? RecordType(m->Kid(0), m->Name)
                                                          : ResolveType(m->Kid(0), m->Name);
      PopScope();
      cls->Statics.push_back(std::move(st));
    } else if (m->Kind == TAstKind::Routine) {
      TRoutine *r = NewRoutine(m.get());
      r->Owner = cls;
      // class methods of classes get the class they are called on as Self; static ones do not
      Signature(r, m.get(), !r->IsClassMethod || (!cls->IsRecord && !m->Has(AstStatic)), 1);
      if (A->Has(AstOverride) || m->Has(AstOverride)) {
        TRoutine *base = nullptr;
        // The last matching parent method with a VMT slot and the same parameter count is taken,
        // and its slot in the copied VMT is overwritten.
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
        // A new virtual method gets the next free slot after the inherited ones.
        r->VmtIndex = int(cls->Vmt.size());
        cls->Vmt.push_back(r);
      }
      bool added = false;
      // Overloads are grouped under one name, compared case-insensitively, in declaration order.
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
      p.IsClass = m->Has(AstClassMethod);
      for (auto &prm : m->Kid(0)->Kids) {
        TPasType *pt = ResolveType(prm->Kid(0));
        for (const QString &n : prm->Names) {
          TParamDef d;
          d.Name = n;
          d.Type = pt;
          p.Index.push_back(d);
        }
      }
      // A constant index specifier is passed to the accessor methods as an extra argument.
      if (TAst *ix = m->Kid(2)) {
        p.IndexValue = Convert(Expr(ix, FInt), FInt, ix->Pos);
        if (!p.IndexValue->IsConst())
          Error(ix->Pos, QStringLiteral("Constant expression expected"));
      }
      auto accessor = [&](const QString &AAcc, bool ARead, int &AField, int &AStatic,
                          std::vector<TRoutine *> &ARs) {
        if (AAcc.isEmpty())
          return;
        // A class variable may back only a property without index parameters or index specifier.
        if (TClassStatic *st = p.Index.empty() && !p.IndexValue ? FindStatic(cls, AAcc) : nullptr;
            st && st->Kind == TClassStatic::StaticVar) {
          AStatic = st->Slot;
          if (!SameType(st->Type, p.Type))
            Error(m->Pos, QStringLiteral("Incompatible types: field \"%1\" is not of type \"%2\"")
                              .arg(AAcc, TypeName(p.Type)));
          return;
        }
        // A plain instance field may back only a non-class property without indexes.
        if (p.Index.empty() && !p.IndexValue && !p.IsClass)
          AField = FindField(cls, AAcc);
        if (AField >= 0) {
          if (!SameType(cls->Fields[size_t(AField)].Type, p.Type))
            Error(m->Pos, QStringLiteral("Incompatible types: field \"%1\" is not of type \"%2\"")
                              .arg(AAcc, TypeName(p.Type)));
          return;
        }
        ARs = FindMethods(cls, AAcc);
        // An accessor method takes the index parameters, one more for the written value and one
        // for an index specifier, e.g. property Items[I: Integer] needs a getter with 1 and a
        // setter with 2 parameters.
        const size_t want = p.Index.size() + (ARead ? 0 : 1) + (p.IndexValue ? 1 : 0);
        std::erase_if(ARs, [&](TRoutine *r) { return r->Params.size() != want; });
        if (ARs.empty())
          Error(m->Pos,
                QStringLiteral("Unknown field or method \"%1\" for property \"%2\"").arg(AAcc, p.Name));
      };
      // The read accessor is the node's Owner name and the write accessor its Aux name; an empty
      // name leaves that side undefined.
      accessor(m->Owner(), true, p.ReadField, p.ReadStatic, p.Read);
      accessor(m->Aux(), false, p.WriteField, p.WriteStatic, p.Write);
      cls->Properties.push_back(std::move(p));
    }
  }
}

} // namespace PasCheckerImpl
