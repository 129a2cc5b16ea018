/*
 * Exposes lattice data to scripts through a unit named "ULattice". The unit's text declares
 * TLattice, TConcept and TSubContext, and each of their methods is bound by name to a handler. A
 * handler finds its host object through C.Self() and reads or writes the concept, lattice or
 * context behind it. Lat, LatConcepts, FocusedConcept and LatSubContext are placed in the module's
 * fields before a run, PrepareForExecution resets the wrapped flags, and FinalizeAfterExecution
 * clears everything after the run. An instance made while nothing is bound holds the GNothingBound
 * sentinel, so its handlers raise an error instead of reading.
 */
#include "scripting/KXDWSLattice.h"

#include <cmath>
#include <limits>

namespace {

// The host object of instances that wrap nothing: a TConcept made by the script, a TLattice or a
// TSubContext made while no data is bound. Handlers raise a clear error on it instead of reading.
char GNothingBound;

// TConcept is declared forward: TLattice returns it.
const char *const LatticeUnitDecls = R"(
type
  TConcept = class;

  TLattice = class
%2
    function GetAttrsCount: Integer;
    function GetObjsCount: Integer;
    property ObjsCount: Integer read GetObjsCount;
    property AttrsCount: Integer read GetAttrsCount;
  end;

  TConcept = class
%1
  end;

  TSubContext = class
    constructor Create;
    function GetElement(ObjInd: Integer; AttrInd: Integer): Boolean;
    property Element[ObjInd: Integer; AttrInd: Integer]: Boolean read GetElement; default;
  end;
)";

// The class name that every concept result is returned under; it has to match the "TConcept"
// declared in the unit text.
const QString ConceptClass = QStringLiteral("TConcept");

// Copies a set's members, in ForEachMember order, into the int64 vector that backs a script "array
// of Integer".
std::vector<int64_t> Members(const TIntSet &ASet)
{
  std::vector<int64_t> out;
  out.reserve(size_t(ASet.Count()));
  ForEachMember(ASet, [&](int32_t AMember) { out.push_back(AMember); });
  return out;
}

// Entry AInd of a list; an index outside it is the script's range error.
template <typename TList>
decltype(auto) Entry(TPasCall &C, const TList &AList, int64_t AInd)
{
  // A value outside int32 is rejected by ScriptIndex; a negative value or one at or beyond the
  // size is rejected here, so index 3 of a three-entry list raises "Argument out of range".
  const int32_t i = ScriptIndex(C, AInd);
  if (i < 0 || size_t(i) >= AList.size())
    C.Raise(QStringLiteral("Argument out of range"));
  return AList[size_t(i)];
}

// A negative index just answers False (Has(-1) is false), while a value outside int32 still raises
// through ScriptIndex.
bool Has(TPasCall &C, const TIntSet &ASet, int64_t AInd)
{
  const int32_t i = ScriptIndex(C, AInd);
  return i >= 0 && ASet.Contains(i);
}

} // namespace

// Keeps the low 32 bits and wraps instead of raising: 4294967301 (2^32+5) gives 5, and 4294967295
// gives -1.
int32_t ScriptLow32(int64_t AValue)
{
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(AValue)));
}

// Turns a script Integer into an int32 index, raising for anything outside the int32 range.
int32_t ScriptIndex(TPasCall &C, int64_t AValue)
{
  if (AValue < INT32_MIN || AValue > INT32_MAX)
    C.Raise(QStringLiteral("Argument out of range"));
  return int32_t(AValue);
}

// Rejects NaN and infinities; with AFloat it also rejects magnitudes above float's maximum, about
// 3.4e38. SetIII passes false, so only non-finite values are refused there.
double ScriptFinite(TPasCall &C, double AValue, bool AFloat)
{
  if (!std::isfinite(AValue) || (AFloat && std::fabs(AValue) > double(std::numeric_limits<float>::max())))
    C.Raise(QStringLiteral("Invalid floating point operation"));
  return AValue;
}

// nearbyint rounds in the current rounding mode, which by default sends halves to even (2.5 gives
// 2, 3.5 gives 4). The negated comparison also rejects NaN, and 9.2e18 sits just below the int64
// limit.
int64_t ScriptRound(TPasCall &C, double AValue)
{
  const double r = std::nearbyint(AValue);
  if (!(std::fabs(r) < 9.2e18))
    C.Raise(QStringLiteral("Invalid floating point operation"));
  return int64_t(r);
}

// Root and FocusedConcept read nil until this run wraps them, either through TLattice.Create or by
// reaching them through ResultConcept.
void TDMDWSLatticeBase::PrepareForExecution()
{
  FRootWrapped = false;
  FFocusedWrapped = false;
}

void TDMDWSLatticeBase::FinalizeAfterExecution()
{
  // Scripts write concepts' places and values directly, also when they fail.
  if (Lat)
    Lat->NotifyConceptsChanged();
  // After the run no handler keeps a path to the caller's lattice: a later TLattice.Create gets
  // the sentinel.
  Lat = nullptr;
  LatConcepts = nullptr;
  FocusedConcept = nullptr;
  FRootWrapped = false;
  FFocusedWrapped = false;
}

// Self is either the sentinel or a TKXConcept pointer that was handed out through ResultObject.
TKXConcept &TDMDWSLatticeBase::ConceptOf(TPasCall &C)
{
  void *self = C.Self();
  if (self == &GNothingBound)
    C.Raise(QStringLiteral("This TConcept was created by the script and wraps no concept"));
  return *static_cast<TKXConcept *>(self);
}

TKXLattice &TDMDWSLatticeBase::LatticeOf(TPasCall &C)
{
  void *self = C.Self();
  if (self == &GNothingBound)
    C.Raise(QStringLiteral("No lattice is bound to this script"));
  return *static_cast<TKXLattice *>(self);
}

// Every concept returned to the script passes through here, so reaching the root or the focused
// concept by any route makes Root or FocusedConcept return it from then on.
void TDMDWSLatticeBase::ResultConcept(TPasCall &C, TKXConcept *AConcept)
{
  // Only the top and the focused concept are read back "as already wrapped"; the engine keeps
  // one wrapper per concept for as long as the script holds it.
  if (Lat && AConcept == Lat->RootConcept())
    FRootWrapped = true;
  if (AConcept == FocusedConcept)
    FFocusedWrapped = true;
  C.ResultObject(ConceptClass, AConcept);
}

// %1 is the coordinate type used by x, y, GetX and SetX; TDMDWSLattice passes "Integer". The text
// has no other placeholder.
QString TDMDWSLatticeBase::ConceptCommonDecls(const QString &ACoordType)
{
  return QStringLiteral(R"(
    constructor Create;
    function GetChild(Ind: Integer): TConcept;
    function GetParent(Ind: Integer): TConcept;
    function ChildrenCount: Integer;
    function ParentsCount: Integer;
    function ObjsCount: Integer;
    function AttrsCount: Integer;
    function GetAttrs: array of Integer;
    function GetObjs: array of Integer;
    function IsContainsAttr(Ind: Integer): Boolean;
    function IsContainsObj(Ind: Integer): Boolean;
    function GetIndex: Integer;
    function GetX: %1;
    procedure SetX(Val: %1);
    function GetY: %1;
    procedure SetY(Val: %1);
    function GetLevel: Integer;
    procedure SetLevel(Val: Integer);
    function GetIndexOnLevel: Integer;
    procedure SetIndexOnLevel(Val: Integer);
    function GetLowerValue: Integer;
    procedure SetLowerValue(Val: Integer);
    function GetUpperValue: Integer;
    procedure SetUpperValue(Val: Integer);
    function GetIII: Float;
    procedure SetIII(Val: Float);
    property Children[Ind: Integer]: TConcept read GetChild;
    property Parents[Ind: Integer]: TConcept read GetParent;
    property x: %1 read GetX write SetX;
    property y: %1 read GetY write SetY;
    property Index: Integer read GetIndex;
    property Level: Integer read GetLevel write SetLevel;
    property IndexOnLevel: Integer read GetIndexOnLevel write SetIndexOnLevel;
    property UpperValue: Integer read GetUpperValue write SetUpperValue;
    property LowerValue: Integer read GetLowerValue write SetLowerValue;
    property III: Float read GetIII write SetIII;)")
      .arg(ACoordType);
}

QString TDMDWSLatticeBase::LatticeCommonDecls()
{
  return QStringLiteral(R"(
    constructor Create;
    function GetRoot: TConcept;
    function GetConceptsCount: Integer;
    function GetConcept(Ind: Integer): TConcept;
    function XRange: Integer;
    function YRange: Integer;
    function GetFocusedConcept: TConcept;
    property Concepts[Ind: Integer]: TConcept read GetConcept; default;
    property ConceptsCount: Integer read GetConceptsCount;
    property Root: TConcept read GetRoot;
    property FocusedConcept: TConcept read GetFocusedConcept;)");
}

// Create binds to Lat only when both Lat and LatConcepts are set; otherwise the instance wraps the
// sentinel.
void TDMDWSLatticeBase::BindLatticeMembers(TPasUnit &AUnit)
{
  AUnit.Bind(QStringLiteral("TLattice.Create"), [this](TPasCall &C) {
    if (!Lat || !LatConcepts) {
      C.SetSelf(&GNothingBound);
      return;
    }
    C.SetSelf(Lat);
    // Every concept counts as wrapped from here on; the wrappers themselves are made when reached.
    for (const auto &c : *LatConcepts) {
      // The root and the focused concept count as wrapped only when they appear in LatConcepts, so
      // one missing from the list stays nil.
      FRootWrapped |= c.get() == Lat->RootConcept();
      FFocusedWrapped |= c.get() == FocusedConcept;
    }
  });
  AUnit.Bind(QStringLiteral("TLattice.GetRoot"), [this](TPasCall &C) {
    TKXLattice &lat = LatticeOf(C);
    // Returns nil until the root is wrapped.
    C.ResultObject(ConceptClass, FRootWrapped ? lat.RootConcept() : nullptr);
  });
  AUnit.Bind(QStringLiteral("TLattice.GetConceptsCount"),
             [](TPasCall &C) { C.ResultInt(LatticeOf(C).VertexCount()); });
  AUnit.Bind(QStringLiteral("TLattice.GetConcept"), [this](TPasCall &C) {
    // LatticeOf is called only so that the sentinel raises; LatConcepts is read directly.
    LatticeOf(C);
    ResultConcept(C, Entry(C, *LatConcepts, C.ArgInt(0)).get());
  });
  AUnit.Bind(QStringLiteral("TLattice.GetFocusedConcept"), [this](TPasCall &C) {
    LatticeOf(C);
    C.ResultObject(ConceptClass, FFocusedWrapped ? FocusedConcept : nullptr);
  });
}

void TDMDWSLatticeBase::BindConceptMembers(TPasUnit &AUnit)
{
  // A concept the script creates wraps nothing, so each of its other members raises through
  // ConceptOf.
  AUnit.Bind(QStringLiteral("TConcept.Create"), [](TPasCall &C) { C.SetSelf(&GNothingBound); });
  AUnit.Bind(QStringLiteral("TConcept.GetChild"),
             [this](TPasCall &C) { ResultConcept(C, Entry(C, ConceptOf(C).Children, C.ArgInt(0))); });
  AUnit.Bind(QStringLiteral("TConcept.GetParent"),
             [this](TPasCall &C) { ResultConcept(C, Entry(C, ConceptOf(C).Parents, C.ArgInt(0))); });
  AUnit.Bind(QStringLiteral("TConcept.ChildrenCount"),
             [](TPasCall &C) { C.ResultInt(int64_t(ConceptOf(C).Children.size())); });
  AUnit.Bind(QStringLiteral("TConcept.ParentsCount"),
             [](TPasCall &C) { C.ResultInt(int64_t(ConceptOf(C).Parents.size())); });
  AUnit.Bind(QStringLiteral("TConcept.ObjsCount"),
             [](TPasCall &C) { C.ResultInt(ConceptOf(C).ObjsCount()); });
  AUnit.Bind(QStringLiteral("TConcept.AttrsCount"),
             [](TPasCall &C) { C.ResultInt(ConceptOf(C).AttrsCount()); });
  AUnit.Bind(QStringLiteral("TConcept.GetAttrs"),
             [](TPasCall &C) { C.ResultIntArray(Members(ConceptOf(C).Attrs)); });
  AUnit.Bind(QStringLiteral("TConcept.GetObjs"),
             [](TPasCall &C) { C.ResultIntArray(Members(ConceptOf(C).Objs)); });
  AUnit.Bind(QStringLiteral("TConcept.IsContainsAttr"),
             [](TPasCall &C) { C.ResultBool(Has(C, ConceptOf(C).Attrs, C.ArgInt(0))); });
  AUnit.Bind(QStringLiteral("TConcept.IsContainsObj"),
             [](TPasCall &C) { C.ResultBool(Has(C, ConceptOf(C).Objs, C.ArgInt(0))); });
  AUnit.Bind(QStringLiteral("TConcept.GetIndex"), [](TPasCall &C) { C.ResultInt(ConceptOf(C).Index); });
  AUnit.Bind(QStringLiteral("TConcept.GetLevel"), [](TPasCall &C) { C.ResultInt(ConceptOf(C).Level); });
  // Out-of-range levels wrap through ScriptLow32 rather than raising.
  AUnit.Bind(QStringLiteral("TConcept.SetLevel"),
             [](TPasCall &C) { ConceptOf(C).Level = ScriptLow32(C.ArgInt(0)); });
  AUnit.Bind(QStringLiteral("TConcept.GetIII"), [](TPasCall &C) { C.ResultFloat(ConceptOf(C).III); });
  AUnit.Bind(QStringLiteral("TConcept.SetIII"),
             [](TPasCall &C) { ConceptOf(C).III = ScriptFinite(C, C.ArgFloat(0), false); });
}

// QString::arg with two strings fills %1 with the concept declarations (coordinates typed Integer)
// and %2 with the lattice declarations, in that order.
TDMDWSLattice::TDMDWSLattice()
{
  TPasUnit &unit =
      WScript().AddUnit(QStringLiteral("ULattice"),
                        QString::fromUtf8(LatticeUnitDecls)
                            .arg(ConceptCommonDecls(QStringLiteral("Integer")), LatticeCommonDecls()));
  BindLatticeMembers(unit);
  BindConceptMembers(unit);

  unit.Bind(QStringLiteral("TLattice.XRange"), [this](TPasCall &C) {
    LatticeOf(C);
    // The stored range is rounded on each read, so 12.5 reads as 12 under the default rounding
    // mode.
    C.ResultInt(ScriptRound(C, LatXRange));
  });
  unit.Bind(QStringLiteral("TLattice.YRange"), [this](TPasCall &C) {
    LatticeOf(C);
    C.ResultInt(ScriptRound(C, LatYRange));
  });
  unit.Bind(QStringLiteral("TLattice.GetAttrsCount"),
            [](TPasCall &C) { C.ResultInt(LatticeOf(C).AttrsCount()); });
  unit.Bind(QStringLiteral("TLattice.GetObjsCount"),
            [](TPasCall &C) { C.ResultInt(LatticeOf(C).ObjsCount()); });

  unit.Bind(QStringLiteral("TConcept.GetX"),
            [](TPasCall &C) { C.ResultInt(ScriptRound(C, ConceptOf(C).x)); });
  // The int64 argument is stored as a float, which is exact only up to 2^24: 16777217 is stored as
  // 16777216.
  unit.Bind(QStringLiteral("TConcept.SetX"), [](TPasCall &C) { ConceptOf(C).x = float(C.ArgInt(0)); });
  unit.Bind(QStringLiteral("TConcept.GetY"),
            [](TPasCall &C) { C.ResultInt(ScriptRound(C, ConceptOf(C).y)); });
  unit.Bind(QStringLiteral("TConcept.SetY"), [](TPasCall &C) { ConceptOf(C).y = float(C.ArgInt(0)); });
  // Binds a get/set pair for an int32 field through a member pointer; the names join into
  // "TConcept.GetIndexOnLevel" and "TConcept.SetIndexOnLevel". The setter wraps the value through
  // ScriptLow32.
  const auto layoutValue = [&unit](const QString &AName, int32_t TKXConcept::*AField) {
    unit.Bind(QStringLiteral("TConcept.Get") + AName,
              [AField](TPasCall &C) { C.ResultInt(ConceptOf(C).*AField); });
    unit.Bind(QStringLiteral("TConcept.Set") + AName,
              [AField](TPasCall &C) { ConceptOf(C).*AField = ScriptLow32(C.ArgInt(0)); });
  };
  layoutValue(QStringLiteral("IndexOnLevel"), &TKXConcept::IndexOnLevel);
  layoutValue(QStringLiteral("LowerValue"), &TKXConcept::LowerValue);
  layoutValue(QStringLiteral("UpperValue"), &TKXConcept::UpperValue);

  unit.Bind(QStringLiteral("TSubContext.Create"), [this](TPasCall &C) {
    // Without a bound formal context the instance holds the sentinel, and GetElement raises.
    C.SetSelf(LatSubContext ? static_cast<void *>(LatSubContext) : &GNothingBound);
  });
  unit.Bind(QStringLiteral("TSubContext.GetElement"), [](TPasCall &C) {
    void *self = C.Self();
    if (self == &GNothingBound)
      C.Raise(QStringLiteral("No formal context is bound to this script"));
    const auto &con = *static_cast<TKXSubContext *>(self);
    // Both indices are checked against the context's counts and against the number of rows in Mat
    // before GetElem reads anything.
    const int32_t obj = ScriptIndex(C, C.ArgInt(0));
    const int32_t attr = ScriptIndex(C, C.ArgInt(1));
    // The element test reads the object's row unchecked.
    if (obj < 0 || obj >= con.ObjsCount() || obj >= int32_t(con.Mat().size()) || attr < 0 ||
        attr >= con.AttrsCount())
      C.Raise(QStringLiteral("Argument out of range"));
    C.ResultBool(con.GetElem(obj, attr));
  });
}

// LatSubContext belongs only to this subclass, so it is cleared here after the base has notified
// and cleared the lattice fields.
void TDMDWSLattice::FinalizeAfterExecution()
{
  TDMDWSLatticeBase::FinalizeAfterExecution();
  LatSubContext = nullptr;
}
