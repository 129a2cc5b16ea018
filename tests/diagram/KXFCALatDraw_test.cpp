#include "KXFCALatDraw_support.h"
#include "common/SharedData.h"
#include "diagram/KXFCALatDraw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>

namespace {

// Expected x of a node: Round(...) plus or minus XRange / 30, as stored in a single.
float X(double ARounded, int ALevel)
{
  return float(ARounded + (ALevel % 2 ? 190.0 / 30 : -190.0 / 30));
}

struct TLayoutRow {
  const char *Name;
  std::unique_ptr<TKXLattice> (*Make)();
  std::vector<float> Xs; // in concept list order
  std::vector<float> Ys;
};

// The contranominal scale of three objects: the eight subsets, in this concept order:
// {}, {a}, {b}, {c}, {a,b}, {a,c}, {b,c}, {a,b,c} (intents).
std::unique_ptr<TKXLattice> Boolean3()
{
  return LatticeFromRows({".XX", "X.X", "XX."});
}

} // namespace

TEST(LatticeLayout, WorkedExamples)
{
  const TLayoutRow rows[] = {
      {"one concept", [] { return LatticeFromRows({""}, 0); }, {X(95, 0)}, {138}},
      {"chain of three", [] { return ChainLattice(2); }, {X(95, 0), X(95, 1), X(95, 2)}, {46, 138, 230}},
      // a and b tie; the quicksort exchanges them: b goes left.
      {"four-concept boolean lattice",
       [] {
         return LatticeFromRows({"X.", ".X"});
       },
       {X(95, 0), X(142, 1), X(48, 1), X(95, 2)},
       {46, 138, 138, 230}},
      {"four levels",
       [] { return ChainLattice(3); },
       {X(95, 0), X(95, 1), X(95, 2), X(95, 3)},
       {35, 105, 175, 245}},
  };
  for (const TLayoutRow &row : rows) {
    SCOPED_TRACE(row.Name);
    auto lattice = row.Make();
    TLatticeDrawer drawer(lattice.get());
    drawer.GenLayout();
    ASSERT_EQ(lattice->VertexCount(), int(row.Xs.size()));
    for (int i = 0; i < lattice->VertexCount(); ++i) {
      EXPECT_EQ(drawer.VXcoords(i), row.Xs[size_t(i)]) << "concept " << i;
      EXPECT_EQ(drawer.VYcoords(i), row.Ys[size_t(i)]) << "concept " << i;
    }
  }
}

TEST(LatticeLayout, ThreeEqualKeysAreReversedByTheQuicksort)
{
  // Three atoms that tie on both keys: the middle pivot and the exchanges give c, b, a, which
  // neither a stable sort nor the list order would.
  auto lattice = LatticeFromRows({"X..", ".X.", "..X"});
  TLatticeDrawer drawer(lattice.get());
  drawer.GenLayout();
  ASSERT_EQ(lattice->VertexCount(), 5);
  EXPECT_EQ(lattice->Concepts[1]->IndexOnLevel, 2);
  EXPECT_EQ(lattice->Concepts[2]->IndexOnLevel, 1);
  EXPECT_EQ(lattice->Concepts[3]->IndexOnLevel, 0);
  EXPECT_LT(drawer.VXcoords(3), drawer.VXcoords(2));
  EXPECT_LT(drawer.VXcoords(2), drawer.VXcoords(1));
}

TEST(LatticeLayout, LevelValuesOfTheBooleanLattice)
{
  auto lattice = Boolean3();
  TLatticeDrawer drawer(lattice.get());
  drawer.GenLayout();
  const auto &c = lattice->Concepts;
  ASSERT_EQ(c.size(), 8u);
  ASSERT_EQ(c[4]->Attrs, TIntSet({0, 1}));
  ASSERT_EQ(c[6]->Attrs, TIntSet({1, 2}));
  const int levels[] = {0, 1, 1, 1, 2, 2, 2, 3};
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(c[size_t(i)]->Level, levels[i]) << i;
  // Level 1 ties on UpperValue 0; LowerValue is the sum of the children's collected values
  // (each child of level 2 holds the parents' UpperValue sums, all 0 here).
  for (int i = 1; i <= 3; ++i)
    EXPECT_EQ(c[size_t(i)]->UpperValue, 0) << i;
  // Level 2: UpperValue is the sum of the parents' places on level 1 after its sort.
  for (int i = 4; i <= 6; ++i) {
    int sum = 0;
    for (const TKXConcept *p : c[size_t(i)]->Parents)
      sum += p->IndexOnLevel;
    EXPECT_EQ(c[size_t(i)]->UpperValue, sum) << i;
  }
}

TEST(LatticeLayout, LevelIsTheLongestChainFromTheTop)
{
  // The pentagon: top > {2} > {1,2} > bottom and top > {3} > bottom. The bottom is reached first
  // over the short side but lies on level 3. With the top's cover {3} cut off, {3} is out of the
  // walk's reach and keeps level 0 while its lower cover still lies on level 3.
  struct TRow {
    const char *Name;
    bool CutShortSide;
    std::map<std::string, int> Levels; // by intent
  } rows[] = {
      {"pentagon", false, {{"{}", 0}, {"{2}", 1}, {"{3}", 1}, {"{1,2}", 2}, {"{1,2,3}", 3}}},
      {"short side out of reach", true, {{"{}", 0}, {"{2}", 1}, {"{3}", 0}, {"{1,2}", 2}, {"{1,2,3}", 3}}},
  };
  for (const TRow &row : rows) {
    SCOPED_TRACE(row.Name);
    auto lattice = LatticeFromRows({"XX.", ".X.", "..X"});
    ASSERT_EQ(lattice->VertexCount(), 5);
    TKXConcept *top = lattice->RootConcept();
    TKXConcept *concepts[] = {top, nullptr};
    TKXLinkBlock block{concepts, std::make_unique<uint32_t[]>(1)};
    if (row.CutShortSide) {
      const auto kept = std::find_if(top->Children.begin(), top->Children.end(),
                                     [](const TKXConcept *C) { return C->Attrs == TIntSet({1}); });
      ASSERT_NE(kept, top->Children.end());
      concepts[1] = *kept;
      block.Numbers[0] = 1;
      top->Children = TKXConceptLinks(&block, 0, 1);
    }
    TLatticeDrawer drawer(lattice.get());
    drawer.GenLayout();
    std::map<std::string, int> levels;
    for (const auto &c : lattice->Concepts)
      levels[IntSetToShortText(c->Attrs)] = c->Level;
    EXPECT_EQ(levels, row.Levels);
  }
}

TEST(LatticeLayout, WideLevelsAreClampedToThePage)
{
  struct TRow {
    const char *Name;
    std::vector<std::string> Rows;
    int Concept;
    float X;
  };
  std::vector<std::string> atoms, deeper;
  for (int i = 0; i < 16; ++i) {
    std::string row(16, '.');
    row[size_t(i)] = 'X';
    atoms.push_back(row);
    deeper.push_back("X" + row);
  }
  deeper.push_back(std::string(17, '.'));
  const TRow rows[] = {
      // Level 1 (odd) with 16 concepts: the last one would lie at 190.333.
      {"odd level, last", atoms, 1, 190.0f},
      // Level 2 (even) with 16 concepts: the first one would lie at -0.333.
      {"even level, first", deeper, 2, 0.0f},
  };
  for (const TRow &row : rows) {
    SCOPED_TRACE(row.Name);
    auto lattice = LatticeFromRows(row.Rows);
    TLatticeDrawer drawer(lattice.get());
    drawer.GenLayout();
    bool found = false;
    for (const auto &c : lattice->Concepts)
      if (c->Level == row.Concept && (row.X > 0 ? c->IndexOnLevel == 15 : c->IndexOnLevel == 0)) {
        EXPECT_EQ(c->x, row.X);
        found = true;
      }
    EXPECT_TRUE(found);
  }
}

TEST(LatticeLayout, MoreLevelsThanThePageHasMillimetres)
{
  auto lattice = ChainLattice(277);
  TLatticeDrawer drawer(lattice.get());
  drawer.GenLayout();
  ASSERT_EQ(lattice->VertexCount(), 278);
  for (const auto &c : lattice->Concepts)
    EXPECT_EQ(c->y, 0.0f);
}

TEST(LatticeLayout, MushroomPlacesStayAsTheyWere)
{
  // Every place, level, rank on a level and the two level values of a large lattice with many ties,
  // as an FNV-1a hash: a faster layout must give exactly these.
  const std::filesystem::path path = SharedDataFile("mushroom.cxt");
  if (path.empty())
    GTEST_SKIP() << "mushroom.cxt is not there";
  TKXLattice lattice;
  lattice.LoadConFromFile(path.string(), CFT_CXT);
  lattice.Generate();
  ASSERT_EQ(lattice.VertexCount(), 238710);
  TLatticeDrawer drawer(&lattice);
  drawer.GenLayout();
  uint64_t h = 0xcbf29ce484222325ull;
  auto mix = [&](uint32_t v) {
    for (int b = 0; b < 4; b++, v >>= 8)
      h = (h ^ (v & 0xff)) * 0x100000001b3ull;
  };
  for (const auto &c : lattice.Concepts) {
    mix(std::bit_cast<uint32_t>(c->x));
    mix(std::bit_cast<uint32_t>(c->y));
    mix(uint32_t(c->Level));
    mix(uint32_t(c->IndexOnLevel));
    mix(uint32_t(c->UpperValue));
    mix(uint32_t(c->LowerValue));
  }
  EXPECT_EQ(h, 12437785135114084189ull);
}

TEST(LatticeLayout, UngeneratedLatticeKeepsItsCoordinates)
{
  TKXLattice lattice;
  TLatticeDrawer drawer(&lattice);
  EXPECT_EQ(drawer.RootConcept(), nullptr);
  drawer.GenLayoutSimple();
  EXPECT_EQ(drawer.ConceptCount(), 0);
  EXPECT_EQ(drawer.VertexUnderMouse(10, 10), -1);
  EXPECT_EQ(drawer.ConceptUnderMouse(10, 10), nullptr);
}

TEST(LatticeLayout, RoundingHalvesToEven)
{
  const std::pair<double, double> cases[] = {{47.5, 48},   {142.5, 142},   {138.5, 138},
                                             {-0.5, -0.0}, {2.5000001, 3}, {-1.5, -2}};
  for (auto [in, out] : cases)
    EXPECT_EQ(RoundHalfEven(in), out) << in;
}

TEST(DrawOptions, ScaleAndElements)
{
  TKXLattice lattice;
  TLatticeDrawer drawer(&lattice);
  TLatticeDrawOpts &o = drawer.DrawOptions;
  struct TDpi {
    double Dpi;
    TIntPoint Pixels;
  };
  for (const TDpi &row : {TDpi{96, {719, 1047}}, TDpi{120, {898, 1309}}}) {
    SCOPED_TRACE(row.Dpi);
    o.FScalingFactor = {float(25.4 / row.Dpi), float(25.4 / row.Dpi)};
    o.RecalcScale();
    EXPECT_EQ(o.FMaxPixels, row.Pixels);
  }
  EXPECT_NEAR(o.FScalingFactor.X, 0.211667, 1e-6);
  o.FMaxCoords.X = 500;
  o.SetScale(1); // the present zoom: nothing is recomputed
  EXPECT_EQ(o.FMaxPixels.X, 898);
  o.SetScale(2);
  EXPECT_EQ(o.FMaxPixels.X, int(500.0 / double(o.FScalingFactor.X) * 2) + 1);

  o.FMaxCoords = {190, 277};
  o.FElemScale = 1;
  o.RecalcElementsScale();
  EXPECT_EQ(o.Max_nw, 38.0f);
  EXPECT_EQ(o.Max_nh, 69.25f);
  EXPECT_EQ(o.FFontSize, 10.0f);

  o.CalcLightColors();
  EXPECT_EQ(o.FCLightAttrBK, 0xECE8FFu);
  EXPECT_EQ(o.FCLightObjsBK, 0xD4FFEEu);
  EXPECT_EQ(o.FCLightBorder, 0x999999u);
}

TEST(DrawOptions, CoordinateAccessors)
{
  auto lattice = ChainLattice(2);
  TLatticeDrawer drawer(lattice.get());
  EXPECT_EQ(drawer.NodeWOffset(0), 16.0f);
  EXPECT_EQ(drawer.NodeUHOffset(0), 36.0f);
  drawer.SetVXcoords(1, -5);
  EXPECT_EQ(drawer.VXcoords(1), -5.0f);
  drawer.SetVXcoords(1, 500);
  EXPECT_EQ(drawer.VXcoords(1), 190.0f);
  drawer.SetVYcoords(1, 500);
  EXPECT_EQ(drawer.VYcoords(1), 277.0f);

  QStringList names{"old", "items"};
  FillNodeReprNames(names);
  EXPECT_EQ(names,
            (QStringList{"None", "Count", "Indices", "Names", "New Count", "New Indices", "New Names"}));

  const TKXConcept &middle = *lattice->Concepts[1]; // extent {o2}, intent {a1}
  const std::pair<TLatticeNodeRepr, std::pair<const char *, const char *>> styles[] = {
      {LNR_None, {"", ""}},        {LNR_Count, {"1", "1"}},    {LNR_Indices, {"1", "2"}},
      {LNR_Names, {"a1", "o2"}},   {LNR_NewCount, {"1", "1"}}, {LNR_NewIndices, {"1", "2"}},
      {LNR_NewNames, {"a1", "o2"}}};
  for (const auto &[repr, texts] : styles) {
    SCOPED_TRACE(int(repr));
    QString upper, lower;
    ConceptLabelTexts(middle, repr, repr, upper, lower);
    EXPECT_EQ(upper, QString::fromLatin1(texts.first));
    EXPECT_EQ(lower, QString::fromLatin1(texts.second));
  }
}

TEST(LatticeDrawerOrder, SelectionSwapsPositions)
{
  auto lattice = Boolean3();
  TLatticeDrawer drawer(lattice.get());
  drawer.SetSelectedVertex(5);
  EXPECT_EQ(drawer.TabOrderArray(), (TIntArr{5, 1, 2, 3, 4, 0, 6, 7}));
  EXPECT_TRUE(lattice->Concepts[5]->IsSelected);
  drawer.SetSelectedVertex(0);
  EXPECT_EQ(drawer.TabOrderArray(), (TIntArr{0, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_FALSE(lattice->Concepts[5]->IsSelected);
  drawer.SetSelectedVertex(8);
  EXPECT_EQ(drawer.SelectedVertex(), -1);
  EXPECT_EQ(drawer.SelectedConcept(), nullptr);
  for (const auto &c : lattice->Concepts)
    EXPECT_FALSE(c->IsSelected);
  drawer.SetSelectedVertex(-7);
  EXPECT_EQ(drawer.SelectedVertex(), -1);
}

TEST(LatticeDrawerOrder, ReperBringsItsFamilyForward)
{
  struct TRow {
    const char *Name;
    int Selected;
    int Reper;
    TIntArr Order;
  };
  const TRow rows[] = {
      // The selected bottom stays in front, the reper {c} follows, then the top (its only
      // ancestor) and its descendants {a,c}, {b,c}; the selected bottom is not moved again.
      {"reper 3 with 7 selected", 7, 3, {7, 3, 0, 5, 6, 1, 4, 2}},
      {"reper is the selected node", 3, 3, {3, 0, 5, 7, 6, 2, 4, 1}},
      {"no selection", -1, 1, {1, 0, 4, 7, 5, 2, 6, 3}},
  };
  for (const TRow &row : rows) {
    SCOPED_TRACE(row.Name);
    auto lattice = Boolean3();
    TLatticeDrawer drawer(lattice.get());
    drawer.SetSelectedVertex(row.Selected);
    drawer.SetReperVertex(row.Reper);
    EXPECT_EQ(drawer.TabOrderArray(), row.Order);
    for (int p = 0; p < 8; ++p)
      EXPECT_EQ(drawer.TabIndexArray()[size_t(drawer.TabOrder(p))], p);
    EXPECT_EQ(lattice->Concepts[size_t(row.Reper)]->InSubTree, STM_Reper);
  }
}

TEST(LatticeDrawerOrder, MarksAndTheirRemoval)
{
  auto lattice = Boolean3();
  TLatticeDrawer drawer(lattice.get());
  drawer.SetReperVertex(1); // {a}
  const TConceptSubTreeMark marks[] = {STM_Parent, STM_Reper, STM_NotInSubTree, STM_NotInSubTree,
                                       STM_Child,  STM_Child, STM_NotInSubTree, STM_Child};
  for (int i = 0; i < 8; ++i)
    EXPECT_EQ(lattice->Concepts[size_t(i)]->InSubTree, marks[i]) << i;
  const TIntArr order = drawer.TabOrderArray();
  drawer.SetReperVertex(-1);
  for (const auto &c : lattice->Concepts)
    EXPECT_EQ(c->InSubTree, STM_Undef);
  EXPECT_EQ(drawer.TabOrderArray(), order);
  drawer.SetReperVertex(8);
  EXPECT_EQ(drawer.ReperVertex(), -1);
}

TEST(LatticeDrawerOrder, RegenerationResetsSelectionAndLayout)
{
  auto lattice = Boolean3();
  TLatticeDrawer drawer(lattice.get());
  drawer.SetSelectedVertex(2);
  drawer.SetReperVertex(4);
  lattice->Concepts[3]->x = 1;
  lattice->Generate();
  EXPECT_EQ(drawer.SelectedVertex(), -1);
  EXPECT_EQ(drawer.ReperVertex(), -1);
  EXPECT_EQ(drawer.ConceptCount(), 8);
  EXPECT_EQ(drawer.TabOrderArray(), (TIntArr{0, 1, 2, 3, 4, 5, 6, 7}));
  EXPECT_EQ(lattice->Concepts[0]->x, float(95 - 190.0 / 30));
}

TEST(LatticeDrawerHits, StrictEdgesAndFrontNode)
{
  auto lattice = ChainLattice(2);
  TLatticeDrawer drawer(lattice.get());
  // One pixel is one millimetre, no zoom, no shift.
  auto &c = lattice->Concepts;
  c[0]->x = 50;
  c[0]->y = 60;
  c[0]->w = 10;
  c[0]->uh = 5;
  c[0]->lh = 7;
  c[1]->x = 58;
  c[1]->y = 60;
  c[1]->w = 10;
  c[1]->uh = 5;
  c[1]->lh = 7;
  c[2]->x = -100;
  c[2]->y = -100;
  struct TProbe {
    int X, Y, Expected;
  };
  const TProbe probes[] = {{40, 60, -1}, {41, 60, 0}, {50, 55, -1}, {50, 56, 0}, {50, 66, 0},
                           {50, 67, -1}, {59, 60, 0}, {67, 60, 1},  {68, 60, -1}};
  for (const TProbe &p : probes)
    EXPECT_EQ(drawer.VertexUnderMouse(p.X, p.Y), p.Expected) << p.X << ", " << p.Y;
  drawer.SetSelectedVertex(1); // now in front
  EXPECT_EQ(drawer.VertexUnderMouse(55, 60), 1);

  int mx = -9, my = -9, dx = -9, dy = -9;
  EXPECT_EQ(drawer.VertexUnderMouseWithOffset(30, 30, mx, my, dx, dy), -1);
  EXPECT_EQ(mx, -9); // untouched on a miss
  c[1]->x = 58.5f;
  EXPECT_EQ(drawer.VertexUnderMouseWithOffset(62, 64, mx, my, dx, dy), 1);
  EXPECT_EQ(mx, 58); // halves to even
  EXPECT_EQ(my, 60);
  EXPECT_EQ(dx, 4);
  EXPECT_EQ(dy, 4);

  c[0]->x = std::nanf("");
  drawer.SetSelectedVertex(-1);
  for (int x = 30; x < 70; ++x)
    EXPECT_NE(drawer.VertexUnderMouse(x, 60), 0);
}

TEST(LatticeDrawerHits, ZoomKeepsPixelsOnTheirNodes)
{
  auto lattice = ChainLattice(2);
  TLatticeDrawer drawer(lattice.get());
  auto &c = lattice->Concepts;
  c[1]->x = 100;
  c[1]->y = 100;
  c[1]->w = 3;
  c[1]->uh = c[1]->lh = 3;
  TLatticeDrawOpts &o = drawer.DrawOptions;
  o.SetOriginFromPixels({-40, -20}); // the view scrolled 40 and 20 pixels
  EXPECT_EQ(drawer.VertexUnderMouse(60, 80), 1);
  o.SetScale(2);
  // At twice the zoom the node is drawn at 2 * 100 - 40, 2 * 100 - 20 with the same offsets.
  EXPECT_EQ(drawer.VertexUnderMouse(160, 180), 1);
  EXPECT_EQ(drawer.VertexUnderMouse(60, 80), -1);
}

namespace {

class TFakeLayoutScript : public ILatticeLayoutScript {
public:
  void SetLayoutData(TKXLattice *ALat, std::vector<std::unique_ptr<TKXConcept>> *AConcepts,
                     TKXConcept *AFocused, float AXRange, float AYRange) override
  {
    Log += "data;";
    Concepts = AConcepts;
    Focused = AFocused;
    Range = {AXRange, AYRange};
    (void)ALat;
  }
  void PrepareForExecution() override { Log += "prepare;"; }
  void ExecuteScript(const QString &AScript) override
  {
    Log += "run " + AScript.toStdString() + ";";
    (*Concepts)[0]->x = 1000; // scripts may leave the page
    if (AScript == "fail")
      throw std::runtime_error("script failed");
  }
  void FinalizeAfterExecution() override { Log += "finalize;"; }
  std::string Log;
  std::vector<std::unique_ptr<TKXConcept>> *Concepts = nullptr;
  TKXConcept *Focused = nullptr;
  TFloatPoint Range;
};

} // namespace

TEST(LatticeDrawerScript, LayoutByScriptRunsBetweenPrepareAndFinalize)
{
  auto lattice = Boolean3();
  TLatticeDrawer drawer(lattice.get());
  drawer.SetSelectedVertex(2);
  TFakeLayoutScript script;
  drawer.GenLayoutByScript(script, "ok");
  EXPECT_EQ(script.Log, "data;prepare;run ok;finalize;");
  EXPECT_EQ(script.Focused, lattice->Concepts[2].get());
  EXPECT_EQ(script.Range, (TFloatPoint{190, 277}));
  EXPECT_EQ(lattice->Concepts[0]->x, 1000.0f); // not clamped
  EXPECT_EQ(lattice->Concepts[7]->Level, 0);   // layout values cleared

  TFakeLayoutScript failing;
  EXPECT_THROW(drawer.GenLayoutByScript(failing, "fail"), std::runtime_error);
  EXPECT_EQ(failing.Log, "data;prepare;run fail;finalize;");
}
