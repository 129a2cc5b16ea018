/*
 * Runs scripts that use ULatticeProp and URep against the four-concept lattice from
 * FourConceptLattice, through a TDMDWSLatticeProp module. Each Run binds the lattice and its
 * concept list, executes with ExecuteBound and returns the printed output. Error messages go to
 * FMessages, and TTextRep reports write to FReport. The tests check that concept members read the
 * lattice, that coordinates read as unrounded floats, that layout-only values read zero and ignore
 * writes, that III keeps double precision and that all reports share one editor.
 */
#include "LatticeScripts_support.h"
#include "scripting/KXDWSLatticeProps.h"

#include <gtest/gtest.h>

namespace {

class DMDWSLatticeProp : public ::testing::Test {
protected:
  void SetUp() override
  {
    FLat = FourConceptLattice();
    FModule.Init(&FMessages);
    // SynEd is set only here. ExecuteBound clears Lat after a run but leaves SynEd bound, as the
    // check after the first test shows.
    FModule.SynEd = &FReport;
  }

  TKXConcept &Concept(int AInd) { return *FLat->Concepts[size_t(AInd)]; }

  // The "Indices" run's binding: lattice and concept list, no focused concept.
  void Bind()
  {
    FModule.Lat = FLat.get();
    FModule.LatConcepts = &FLat->Concepts;
  }

  std::string Run(const QString &ABody)
  {
    Bind();
    // The two prefix lines shift every body line by two in error positions.
    FModule.ExecuteBound(QStringLiteral("uses ULatticeProp, URep;\nvar L := TLattice.Create;\n") + ABody);
    return FModule.ExecResult.toStdString();
  }

  std::unique_ptr<TKXLattice> FLat;
  TLinesEdit FMessages, FReport;
  TDMDWSLatticeProp FModule;
};

TEST_F(DMDWSLatticeProp, TextScriptWritesSortedLines)
{
  // Each line is the concept's intent digits followed by its object count. Sorting as text puts
  // "012" before "02".
  Run(QStringLiteral(R"(
var list := TStringList.Create;
for var i := 0 to L.ConceptsCount - 1 do begin
  var c := L[i];
  var a := c.GetAttrs;
  var t := '';
  for var k := 0 to Length(a) - 1 do
    t := t + IntToStr(a[k]);
  list.Add(t + ' ' + IntToStr(c.ObjsCount));
end;
list.Sort;
var rep := TTextRep.Create('Indices');
for var i := 0 to list.Count - 1 do
  rep.AddNL(list[i]);
)"));
  EXPECT_FALSE(FMessages.Text().contains(QStringLiteral("Error"))) << FMessages.Text().toStdString();
  EXPECT_EQ(FReport.Lines(), (QStringList{QStringLiteral("0 2"), QStringLiteral("01 1"),
                                          QStringLiteral("012 0"), QStringLiteral("02 1")}));
  EXPECT_EQ(FModule.SynEd, &FReport); // the report editor stays bound
  // ExecuteBound unbinds the lattice after the run.
  EXPECT_EQ(FModule.Lat, nullptr);
}

TEST_F(DMDWSLatticeProp, MembersReadTheLattice)
{
  Concept(2).x = 12.5f;
  Concept(2).y = -0.25f;
  // Bind sets no drawing ranges, so both read 0. The concept's x is a float, so 0.1 written from
  // the script is not equal to the double 0.1, yet lies within 1e-7 of it.
  const struct {
    const char *Name, *Body, *Output;
  } cases[] = {
      {"no drawing ranges", "PrintLn(L.XRange); PrintLn(L.YRange);", "0\n0\n"},
      {"float coordinates",
       "PrintLn(L[2].x); PrintLn(L[2].y); L[1].x := 0.1; PrintLn(L[1].x = 0.1); PrintLn(Abs(L[1].x - 0.1) < "
       "1e-7);",
       "12.5\n-0.25\nFalse\nTrue\n"},
      {"one context wrapper",
       "PrintLn(L.FormalContext = L.FormalContext); var f := L.FormalContext; PrintLn(f.ObjsCount); "
       "PrintLn(f.AttrsCount);",
       "True\n2\n3\n"},
      {"members of intent and extent",
       "PrintLn(L[2].Attrs[1]); PrintLn(L[0].Objs[1]); PrintLn(L[3].Attrs[2]); "
       "PrintLn(Length(L[3].GetAttrs));",
       "2\n1\n2\n3\n"},
      {"covers, counts and membership",
       "PrintLn(L.ConceptsCount); PrintLn(L.Root.ChildrenCount); PrintLn(L[3].ChildrenCount); "
       "PrintLn(L[1].IsContainsAttr(-1)); PrintLn(L[1].IsContainsObj(0));",
       "4\n2\n0\nFalse\nTrue\n"},
      {"the top through Root", "PrintLn(L.Root = L[0]); PrintLn(L.Root.Children[1].Index);", "True\n2\n"},
      {"no focused concept", "PrintLn(Assigned(L.FocusedConcept));", "False\n"},
      {"level reads and writes", "L[1].Level := 4; PrintLn(L[1].Level);", "4\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(Run(QString::fromUtf8(c.Body)), c.Output) << FMessages.Text().toStdString();
  }
}

TEST_F(DMDWSLatticeProp, LayoutOnlyValuesReadZeroAndIgnoreWrites)
{
  // Seeded non-zero values show both that scripts read zero here and that their writes of 9 never
  // reach the concept.
  Concept(0).IndexOnLevel = 5;
  Concept(0).UpperValue = 6;
  Concept(0).LowerValue = 7;
  EXPECT_EQ(Run(QStringLiteral("var c := L[0]; c.IndexOnLevel := 9; c.UpperValue := 9; c.LowerValue := 9;\n"
                               "PrintLn(c.IndexOnLevel); PrintLn(c.UpperValue); PrintLn(c.LowerValue);")),
            "0\n0\n0\n");
  EXPECT_EQ(Concept(0).IndexOnLevel, 5);
  EXPECT_EQ(Concept(0).UpperValue, 6);
  EXPECT_EQ(Concept(0).LowerValue, 7);
}

TEST_F(DMDWSLatticeProp, PropertiesKeepDoublePrecision)
{
  for (int i = 0; i < 4; ++i)
    Concept(i).III = 1.0 / 3.0;
  // Concept 3's expected value has no x / 3 term, so the check relies on its x being zero. The
  // exact comparison passes only if III is carried as a double, not rounded through float.
  Run(QStringLiteral("for var i := 0 to L.ConceptsCount - 1 do L[i].III := L[i].III * 7 + L[i].x / 3;"));
  EXPECT_EQ(Concept(3).III, 1.0 / 3.0 * 7);
}

TEST_F(DMDWSLatticeProp, ReportsShareTheEditorAndKeepLinesBeforeAnError)
{
  Run(QStringLiteral("var a := TTextRep.Create; var b := TTextRep.Create('Other');\n"
                     "a.AddNL('one'); b.AddNL; a.AddNL('three');\nL[9];\na.AddNL('never');"));
  EXPECT_EQ(FReport.Lines(), (QStringList{QStringLiteral("one"), QString(), QStringLiteral("three")}));
  EXPECT_TRUE(FMessages.Text().startsWith(QStringLiteral("Runtime Error: Argument out of range [line: 5")))
      << FMessages.Text().toStdString();
}

} // namespace
