/*
 * Runs layout and property scripts against the four-concept lattice through a TDMDWSLattice
 * module. Each test binds the lattice, its concepts, an optional focused concept, the drawing
 * ranges and, for property runs, a sub-context. Run then executes the script with ExecuteBound and
 * returns what it printed. From the checks, concept 0 is the top, with two objects and intent {0}.
 * Concepts 1 and 2 are its children, with intents {0,1} and {0,2}. Concept 3 is the bottom, with
 * all three attributes and no objects. The tests also cover rounding, wrappers, membership, a user
 * unit that reuses the name TConcept, and how binding is dropped.
 */
#include "LatticeScripts_support.h"
#include "scripting/KXDWSLattice.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class DMDWSLattice : public ::testing::Test {
protected:
  void SetUp() override
  {
    FLat = FourConceptLattice();
    FModule.Init(&FEdit);
  }

  TKXConcept &Concept(int AInd) { return *FLat->Concepts[size_t(AInd)]; }

  // The layout run's binding (no sub-context) or the properties run's (sub-context, no focus).
  void BindLayout(TKXConcept *AFocused = nullptr)
  {
    FModule.Lat = FLat.get();
    FModule.LatConcepts = &FLat->Concepts;
    FModule.FocusedConcept = AFocused;
    FModule.LatXRange = 300.4f;
    FModule.LatYRange = 199.6f;
  }
  void BindProperties()
  {
    BindLayout();
    // The sub-context is the lattice's own formal context.
    FModule.LatSubContext = &FLat->FormalContext();
  }

  // Runs the body after "uses ULattice; var L := TLattice.Create;"; the printed output.
  std::string Run(const QString &ABody)
  {
    FModule.ExecuteBound(QStringLiteral("uses ULattice;\nvar L := TLattice.Create;\n") + ABody);
    return FModule.ExecResult.toStdString();
  }

  std::unique_ptr<TKXLattice> FLat;
  TLinesEdit FEdit;
  TDMDWSLattice FModule;
};

TEST_F(DMDWSLattice, LayeredLayoutScriptPlacesEveryConcept)
{
  BindLayout();
  // The script sets each level to the longest path from the root, numbers the concepts on each
  // level in index order, and spreads them evenly. With counts [1,2,1] and maxLevel 2, concept 2
  // gets x = 2*300 div 3 = 200 and y = 1*200 div 2 = 100.
  Run(QStringLiteral(R"(
var maxLevel := 0;
procedure Visit(c: TConcept; lev: Integer);
begin
  if lev > c.Level then c.Level := lev;
  if lev > maxLevel then maxLevel := lev;
  for var i := 0 to c.ChildrenCount - 1 do
    Visit(c.Children[i], lev + 1);
end;
for var i := 0 to L.ConceptsCount - 1 do
  L[i].Level := 0;
Visit(L.Root, 0);
var counts: array of Integer;
SetLength(counts, maxLevel + 1);
for var i := 0 to L.ConceptsCount - 1 do begin
  var c := L.Concepts[i];
  c.IndexOnLevel := counts[c.Level];
  counts[c.Level] := counts[c.Level] + 1;
end;
for var i := 0 to L.ConceptsCount - 1 do begin
  var c := L[i];
  c.x := (c.IndexOnLevel + 1) * L.XRange div (counts[c.Level] + 1);
  c.y := c.Level * L.YRange div maxLevel;
  c.UpperValue := c.ParentsCount;
  c.LowerValue := c.ChildrenCount;
end;
)"));
  ASSERT_FALSE(FEdit.Text().contains(QStringLiteral("Error"))) << FEdit.Text().toStdString();
  const struct {
    int Level, IndexOnLevel;
    float X, Y;
    int Upper, Lower;
  } expected[] = {
      {0, 0, 150, 0, 0, 2}, {1, 0, 100, 100, 1, 1}, {1, 1, 200, 100, 1, 1}, {2, 0, 150, 200, 2, 0}};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const TKXConcept &c = Concept(i);
    EXPECT_EQ(c.Level, expected[i].Level);
    EXPECT_EQ(c.IndexOnLevel, expected[i].IndexOnLevel);
    EXPECT_EQ(c.x, expected[i].X);
    EXPECT_EQ(c.y, expected[i].Y);
    EXPECT_EQ(c.UpperValue, expected[i].Upper);
    EXPECT_EQ(c.LowerValue, expected[i].Lower);
  }
  // After the run, ExecuteBound leaves the module with no lattice bound.
  EXPECT_EQ(FModule.Lat, nullptr);
  EXPECT_EQ(FModule.LatConcepts, nullptr);
}

TEST_F(DMDWSLattice, PropertyScriptWritesIIIAtFullPrecision)
{
  BindProperties();
  // Starts III at 1/3, 1/4, 1/5 and 1/6, values that are not exact in binary.
  for (int i = 0; i < 4; ++i)
    Concept(i).III = 1.0 / (i + 3);
  // III := III * 7 + (incidences of the extent's objects) / 3, read through the sub-context.
  Run(QStringLiteral(R"(
var s := TSubContext.Create;
for var i := 0 to L.ConceptsCount - 1 do begin
  var c := L[i];
  var objs := c.GetObjs;
  var n := 0;
  for var k := 0 to Length(objs) - 1 do
    for var a := 0 to L.AttrsCount - 1 do
      if s[objs[k], a] then Inc(n);
  c.III := c.III * 7 + n / 3;
end;
)"));
  ASSERT_FALSE(FEdit.Text().contains(QStringLiteral("Error"))) << FEdit.Text().toStdString();
  // Counts the true sub-context cells over each concept's extent. The bottom has an empty extent,
  // so it counts 0.
  const int incidences[] = {4, 2, 2, 0};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    // The exact comparison requires III to be stored and read at full double precision.
    EXPECT_EQ(Concept(i).III, 1.0 / (i + 3) * 7 + incidences[i] / 3.0);
  }
}

TEST_F(DMDWSLattice, MembersReadTheLattice)
{
  // Concept 1's coordinates round down from 12.4 to 12 and up from 12.6 to 13.
  Concept(1).x = 12.4f;
  Concept(1).y = 12.6f;
  Concept(2).x = 12.5f; // halves go to the even neighbour, as Round does
  Concept(2).y = 13.5f;
  // The layout case combines these as 5 + 6*10 + 7*100 = 765.
  Concept(0).IndexOnLevel = 5;
  Concept(0).UpperValue = 6;
  Concept(0).LowerValue = 7;
  // Level 4294967298 is 2^32 + 2, so keeping the low 32 bits reads back 2. Index -1 or 3 lies
  // outside the three attributes and answers False without an error. After c.Free, L[1] yields a
  // fresh wrapper that still has index 1.
  const struct {
    const char *Name, *Body, *Output;
    int Focused; // index of the focused concept, -1 for none
  } cases[] = {
      {"rounding of coordinates", "PrintLn(L[1].x); PrintLn(L[1].y); PrintLn(L[2].x); PrintLn(L[2].y);",
       "12\n13\n12\n14\n", -1},
      {"counts and ranges",
       "PrintLn(L.ConceptsCount); PrintLn(L.ObjsCount); PrintLn(L.AttrsCount); PrintLn(L.XRange); "
       "PrintLn(L.YRange);",
       "4\n2\n3\n300\n200\n", -1},
      {"one wrapper per concept",
       "PrintLn(L.Root = L[0]); PrintLn(L[0].Children[1] = L[2]); PrintLn(L[3].Parents[0] = L[1]);",
       "True\nTrue\nTrue\n", -1},
      {"covers and sizes",
       "PrintLn(L.Root.ChildrenCount); PrintLn(L[3].ParentsCount); PrintLn(L[1].ObjsCount); "
       "PrintLn(L[1].AttrsCount);",
       "2\n2\n1\n2\n", -1},
      {"bottom has no children and the full intent",
       "PrintLn(L[3].ChildrenCount); PrintLn(Length(L[3].GetAttrs)); PrintLn(Length(L[3].GetObjs));",
       "0\n3\n0\n", -1},
      {"intent and extent ascending",
       "var a := L[2].GetAttrs; PrintLn(IntToStr(a[0]) + IntToStr(a[1])); var o := L[0].GetObjs; "
       "PrintLn(o[1]);",
       "02\n1\n", -1},
      {"membership answers any index",
       "PrintLn(L[1].IsContainsAttr(-1)); PrintLn(L[1].IsContainsAttr(3)); PrintLn(L[1].IsContainsAttr(1)); "
       "PrintLn(L[1].IsContainsAttr(2));"
       "PrintLn(L[0].IsContainsObj(1)); PrintLn(L[0].IsContainsObj(2));",
       "False\nFalse\nTrue\nFalse\nTrue\nFalse\n", -1},
      {"index and layout values",
       "PrintLn(L[2].Index); PrintLn(L[0].IndexOnLevel + L[0].UpperValue * 10 + L[0].LowerValue * 100);",
       "2\n765\n", -1},
      {"layout values keep the low 32 bits", "L[3].Level := 4294967298; PrintLn(L[3].Level);", "2\n", -1},
      {"coordinates take the whole integer",
       "L[3].x := 4294967296; PrintLn(L[3].x); L[3].y := -7; PrintLn(L[3].y);", "4294967296\n-7\n", -1},
      {"a freed wrapper is made anew",
       "var c := L[1]; c.Free; PrintLn(L[1].Index); PrintLn(L[0].Children[0].Index);", "1\n1\n", -1},
      {"no focused concept", "PrintLn(Assigned(L.FocusedConcept));", "False\n", -1},
      {"the focused concept", "PrintLn(L.FocusedConcept = L[2]); PrintLn(L.FocusedConcept.Index);",
       "True\n2\n", 2},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case binds again, because ExecuteBound drops the binding after every run.
    BindLayout(c.Focused < 0 ? nullptr : &Concept(c.Focused));
    EXPECT_EQ(Run(QString::fromUtf8(c.Body)), c.Output) << FEdit.Text().toStdString();
  }
}

TEST_F(DMDWSLattice, SubContextElements)
{
  BindProperties();
  // Reads sub-context cells by index, through the Element property and through GetElement.
  EXPECT_EQ(Run(QStringLiteral("var s := TSubContext.Create; PrintLn(s[0, 1]); PrintLn(s.Element[1, 1]); "
                               "PrintLn(s.GetElement(1, 2));")),
            "True\nFalse\nTrue\n");
}

// A script unit of the user's may name a class TConcept: ULattice keeps its own, and the unit
// named last in uses gives the unqualified name.
TEST_F(DMDWSLattice, UserUnitWithItsOwnTConcept)
{
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QFile unit(dir.filePath(QStringLiteral("UMine.pas")));
  ASSERT_TRUE(unit.open(QIODevice::WriteOnly));
  // The unit declares its own TConcept and a function that takes ULattice's one by qualified name.
  unit.write("unit UMine;\ninterface\nuses ULattice;\ntype TConcept = class Tag: String; end;\n"
             "function Tagged(c: ULattice.TConcept): String;\nimplementation\n"
             "function Tagged(c: ULattice.TConcept): String; begin Result := 'c' + IntToStr(c.Index); end;\n"
             "end.\n");
  unit.close();
  // Adds the temporary folder to the script file system so that "uses UMine" can find the file.
  FModule.WSRFS_Std().AddPath(dir.path());
  BindLayout();
  // ULattice is named last, so the bare TConcept is ULattice's. The root's second child is concept
  // 2, so the script prints 2, and Tagged(L[3]) gives "c3".
  FModule.ExecuteBound(QStringLiteral("uses UMine, ULattice;\n"
                                      "var L := TLattice.Create;\n"
                                      "var c: TConcept := L.Root.Children[1];\n"
                                      "var m := UMine.TConcept.Create; m.Tag := 'mine';\n"
                                      "PrintLn(c.Index); PrintLn(m.Tag); PrintLn(Tagged(L[3]));"));
  EXPECT_EQ(FModule.ExecResult.toStdString(), "2\nmine\nc3\n") << FEdit.Text().toStdString();
}

TEST_F(DMDWSLattice, LatticeWithoutConcepts)
{
  TKXLattice empty; // a context may be loaded before the lattice is generated
  // The empty lattice is bound with no ranges or sub-context. Root is unassigned, and L[0] raises
  // "Argument out of range", which the script catches and prints.
  FModule.Lat = &empty;
  FModule.LatConcepts = &empty.Concepts;
  EXPECT_EQ(Run(QStringLiteral("PrintLn(L.ConceptsCount); PrintLn(Assigned(L.Root)); try L[0]; except on E: "
                               "Exception do PrintLn(E.Message); end;")),
            "0\nFalse\nArgument out of range\n");
}

TEST_F(DMDWSLattice, ProtocolBindsAndDropsTheData)
{
  BindProperties();
  FModule.FocusedConcept = &Concept(1);
  // Even an empty script goes through binding. Afterwards all four pointers are cleared, while the
  // ranges keep their values.
  FModule.ExecuteBound(QString());
  EXPECT_EQ(FModule.Lat, nullptr);
  EXPECT_EQ(FModule.LatConcepts, nullptr);
  EXPECT_EQ(FModule.FocusedConcept, nullptr);
  EXPECT_EQ(FModule.LatSubContext, nullptr);
  EXPECT_EQ(FModule.LatXRange, 300.4f);

  // the focus of an earlier run is not reported once the data is bound again without it
  BindLayout(&Concept(1));
  // Drives the steps by hand. The second PrepareForExecution, with FocusedConcept null, must not
  // carry over the focus from the first, so the last run prints False.
  FModule.PrepareForExecution();
  FModule.ExecuteScript(
      QStringLiteral("uses ULattice; var L := TLattice.Create; PrintLn(L.FocusedConcept.Index);"));
  FModule.FocusedConcept = nullptr;
  FModule.PrepareForExecution();
  FModule.ExecuteScript(
      QStringLiteral("uses ULattice; var L := TLattice.Create; PrintLn(Assigned(L.FocusedConcept));"));
  FModule.FinalizeAfterExecution();
  EXPECT_EQ(FModule.ExecResult.toStdString(), "False\n");
}

} // namespace
