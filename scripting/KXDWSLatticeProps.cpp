/*
 * Registers the script units ULatticeProp and URep and binds their routines to host code. The unit
 * text is a template: its %1 and %2 slots receive the concept and lattice members shared with
 * ULattice, with Float coordinates. The constructor adds both units to its own engine and binds
 * the shared members through the base helpers before the ones only this unit has. TContext and
 * TTextRep objects that a script creates itself point at one sentinel, so a later call can tell
 * them from wrapped host objects and raise a script error instead.
 */
#include "scripting/KXDWSLatticeProps.h"

namespace {

// Host object of a TContext or TTextRep that has nothing to work on.
char GNoTarget;

// TConcept is declared forward; TContext comes before TLattice, which returns both.
const char *const LatticePropUnitDecls = R"(
type
  TConcept = class;

  TContext = class
    constructor Create;
    function GetObjsCount: Integer;
    function GetAttrsCount: Integer;
    property ObjsCount: Integer read GetObjsCount;
    property AttrsCount: Integer read GetAttrsCount;
  end;

  TLattice = class
%2
    function GetFormalContext: TContext;
    property FormalContext: TContext read GetFormalContext;
  end;

  TConcept = class
%1
    function GetAttr(Ind: Integer): Integer;
    function GetObj(Ind: Integer): Integer;
    property Attrs[Ind: Integer]: Integer read GetAttr;
    property Objs[Ind: Integer]: Integer read GetObj;
  end;
)";

const char *const RepUnitDecls = R"(
type
  TTextRep = class
    constructor Create(Caption: String = 'Results');
    procedure AddNL(Val: String = '');
  end;
)";

// Member AInd of the set in ascending order; an index outside it is the script's range error.
int32_t NthMember(TPasCall &C, const TIntSet &ASet, int64_t AInd)
{
  // ScriptIndex raises for values outside 32 bits before the count check, so an index such as 2^32
  // cannot wrap round to 0.
  const int32_t wanted = ScriptIndex(C, AInd);
  if (wanted < 0 || wanted >= ASet.Count())
    C.Raise(QStringLiteral("Argument out of range"));
  // The set is only visited in ascending order, so the member is found by counting; for {2, 5, 9}
  // and index 1, seen equals 1 when the member is 5.
  int32_t seen = 0, found = -1;
  ForEachMember(ASet, [&](int32_t AMember) {
    if (seen++ == wanted)
      found = AMember;
  });
  return found;
}

TKXSubContext &ContextOf(TPasCall &C)
{
  void *self = C.Self();
  // Self is otherwise the formal context that GetFormalContext handed out.
  if (self == &GNoTarget)
    C.Raise(QStringLiteral("This TContext was created by the script and wraps no context"));
  return *static_cast<TKXSubContext *>(self);
}

} // namespace

TPasUnit &TDMDWSLatticeProp::AddPropUnit(TPasEngine &AEngine)
{
  // arg fills %1 with the concept members and %2 with the lattice members, in that order.
  return AEngine.AddUnit(QStringLiteral("ULatticeProp"),
                         QString::fromUtf8(LatticePropUnitDecls)
                             .arg(ConceptCommonDecls(QStringLiteral("Float")), LatticeCommonDecls()));
}

TPasUnit &TDMDWSLatticeProp::AddRepUnit(TPasEngine &AEngine)
{
  return AEngine.AddUnit(QStringLiteral("URep"), QString::fromUtf8(RepUnitDecls));
}

void TDMDWSLatticeProp::DeclareUnits(TPasEngine &AEngine)
{
  AddPropUnit(AEngine);
  AddRepUnit(AEngine);
}

TDMDWSLatticeProp::TDMDWSLatticeProp()
{
  // The shared members are bound first; the bindings below cover only what this unit's own
  // declarations add.
  TPasUnit &unit = AddPropUnit(WScript());
  BindLatticeMembers(unit);
  BindConceptMembers(unit);

  unit.Bind(QStringLiteral("TLattice.GetFormalContext"),
            [](TPasCall &C) { C.ResultObject(QStringLiteral("TContext"), &LatticeOf(C).FormalContext()); });
  unit.Bind(QStringLiteral("TLattice.XRange"), [](TPasCall &C) { C.ResultInt(0); });
  unit.Bind(QStringLiteral("TLattice.YRange"), [](TPasCall &C) { C.ResultInt(0); });

  unit.Bind(QStringLiteral("TConcept.GetAttr"),
            [](TPasCall &C) { C.ResultInt(NthMember(C, ConceptOf(C).Attrs, C.ArgInt(0))); });
  unit.Bind(QStringLiteral("TConcept.GetObj"),
            [](TPasCall &C) { C.ResultInt(NthMember(C, ConceptOf(C).Objs, C.ArgInt(0))); });
  unit.Bind(QStringLiteral("TConcept.GetX"), [](TPasCall &C) { C.ResultFloat(ConceptOf(C).x); });
  // ScriptFinite with AFloat set rejects values a float cannot hold, so narrowing to float never
  // yields an infinity.
  unit.Bind(QStringLiteral("TConcept.SetX"),
            [](TPasCall &C) { ConceptOf(C).x = float(ScriptFinite(C, C.ArgFloat(0), true)); });
  unit.Bind(QStringLiteral("TConcept.GetY"), [](TPasCall &C) { C.ResultFloat(ConceptOf(C).y); });
  unit.Bind(QStringLiteral("TConcept.SetY"),
            [](TPasCall &C) { ConceptOf(C).y = float(ScriptFinite(C, C.ArgFloat(0), true)); });
  // These layout properties only exist so that ULattice scripts still compile here. Each one calls
  // ConceptOf, so a script-made TConcept raises here as it does elsewhere.
  for (const char *name : {"IndexOnLevel", "LowerValue", "UpperValue"}) {
    unit.Bind(QStringLiteral("TConcept.Get") + QLatin1String(name), [](TPasCall &C) {
      ConceptOf(C);
      C.ResultInt(0);
    });
    unit.Bind(QStringLiteral("TConcept.Set") + QLatin1String(name), [](TPasCall &C) { ConceptOf(C); });
  }

  // A script-made context wraps nothing, so reading its counts raises.
  unit.Bind(QStringLiteral("TContext.Create"), [](TPasCall &C) { C.SetSelf(&GNoTarget); });
  unit.Bind(QStringLiteral("TContext.GetObjsCount"),
            [](TPasCall &C) { C.ResultInt(ContextOf(C).ObjsCount()); });
  unit.Bind(QStringLiteral("TContext.GetAttrsCount"),
            [](TPasCall &C) { C.ResultInt(ContextOf(C).AttrsCount()); });

  TPasUnit &rep = AddRepUnit(WScript());
  rep.Bind(QStringLiteral("TTextRep.Create"),
           [this](TPasCall &C) { C.SetSelf(SynEd ? static_cast<void *>(SynEd) : &GNoTarget); });
  rep.Bind(QStringLiteral("TTextRep.AddNL"), [](TPasCall &C) {
    void *self = C.Self();
    if (self == &GNoTarget)
      C.Raise(QStringLiteral("No report editor is bound to this script"));
    static_cast<IScriptTextEdit *>(self)->AppendLine(C.ArgStr(0));
  });
}
