// Scripts over a real lattice through the script modules: a layered layout (unit ULattice, every
// concept placed by level) and a property script (unit ULatticeProp, III of every concept).
// Run: build/bench/lattice_script_bench FILE.cxt [RUNS]. Prints one "name value" pair a line.
#include "core/KXBigFCA.h"
#include "scripting/KXDWSLattice.h"
#include "scripting/KXDWSLatticeProps.h"

#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>

namespace {

// Levels by the longest path from the top (parents before children), then x by the place on
// the level and y by the level.
const char *const LayoutScript = R"(
uses ULattice;
var L := TLattice.Create;
var n := L.ConceptsCount;
var pending: array of Integer;
var queue: array of Integer;
SetLength(pending, n);
SetLength(queue, n);
var head := 0;
var tail := 0;
for var i := 0 to n - 1 do begin
  var c := L[i];
  c.Level := 0;
  pending[i] := c.ParentsCount;
  if pending[i] = 0 then begin
    queue[tail] := i;
    Inc(tail);
  end;
end;
var maxLevel := 1;
while head < tail do begin
  var c := L[queue[head]];
  Inc(head);
  for var k := 0 to c.ChildrenCount - 1 do begin
    var d := c.Children[k];
    if d.Level < c.Level + 1 then d.Level := c.Level + 1;
    if d.Level > maxLevel then maxLevel := d.Level;
    var j := d.Index;
    pending[j] := pending[j] - 1;
    if pending[j] = 0 then begin
      queue[tail] := j;
      Inc(tail);
    end;
  end;
end;
var counts: array of Integer;
SetLength(counts, maxLevel + 1);
for var i := 0 to n - 1 do begin
  var c := L[i];
  c.IndexOnLevel := counts[c.Level];
  counts[c.Level] := counts[c.Level] + 1;
end;
for var i := 0 to n - 1 do begin
  var c := L[i];
  c.x := (c.IndexOnLevel + 1) * L.XRange div (counts[c.Level] + 1);
  c.y := c.Level * L.YRange div maxLevel;
  c.UpperValue := c.ParentsCount;
  c.LowerValue := c.ChildrenCount;
end;
)";

// Support times the mean attribute index of the intent, from the intent array and the children.
const char *const PropertyScript = R"(
uses ULatticeProp;
var L := TLattice.Create;
var objs := L.FormalContext.ObjsCount;
for var i := 0 to L.ConceptsCount - 1 do begin
  var c := L[i];
  var a := c.GetAttrs;
  var sum := 0;
  for var k := 0 to Length(a) - 1 do
    sum := sum + a[k];
  var v := c.ObjsCount / objs;
  if Length(a) > 0 then v := v * sum / Length(a);
  for var k := 0 to c.ChildrenCount - 1 do
    v := v + c.Children[k].ObjsCount / objs;
  c.III := v;
end;
)";

class TCountingEdit : public IScriptTextEdit {
public:
  QString Text() const override { return FText; }
  void SetText(const QString &AText) override { FText = AText; }
  void AppendLine(const QString &ALine) override { FText += ALine + u'\n'; }

private:
  QString FText;
};

double Seconds(std::chrono::steady_clock::time_point AFrom)
{
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - AFrom).count();
}

// Runs the script with the module's protocol; false (and the messages on stderr) when it failed.
bool RunScript(TDMDWSBase &AModule, TCountingEdit &AEdit, const char *AScript)
{
  AEdit.SetText(QString());
  AModule.PrepareForExecution();
  AModule.ExecuteScript(QString::fromUtf8(AScript));
  AModule.FinalizeAfterExecution();
  if (AEdit.Text().contains(QStringLiteral("Error"))) {
    std::cerr << AEdit.Text().toStdString();
    return false;
  }
  return true;
}

} // namespace

int main(int argc, char **argv)
{
  QCoreApplication app(argc, argv);
  if (argc < 2 || argc > 3) {
    std::cerr << "usage: lattice_script_bench FILE.cxt [RUNS]\n";
    return 2;
  }
  const int runs = argc == 3 ? std::max(1, std::atoi(argv[2])) : 1;
  try {
    TKXLattice lat;
    auto t = std::chrono::steady_clock::now();
    lat.LoadConFromFile(argv[1], CFT_CXT);
    lat.Generate();
    std::printf("concepts %d\ngenerate_s %.3f\n", lat.VertexCount(), Seconds(t));

    TCountingEdit edit;
    double layout = 0, property = 0;
    for (int r = 0; r < runs; ++r) {
      TDMDWSLattice layoutModule;
      layoutModule.Init(&edit);
      layoutModule.Lat = &lat;
      layoutModule.LatConcepts = &lat.Concepts;
      layoutModule.LatXRange = 1000;
      layoutModule.LatYRange = 1000;
      t = std::chrono::steady_clock::now();
      if (!RunScript(layoutModule, edit, LayoutScript))
        return 1;
      layout += Seconds(t);

      TDMDWSLatticeProp propModule;
      propModule.Init(&edit);
      propModule.Lat = &lat;
      propModule.LatConcepts = &lat.Concepts;
      t = std::chrono::steady_clock::now();
      if (!RunScript(propModule, edit, PropertyScript))
        return 1;
      property += Seconds(t);
    }
    const TKXConcept &bottom = *lat.BottomConcept();
    std::printf("bottom_level %d\nbottom_y %.0f\n", bottom.Level, double(bottom.y));
    std::printf("layout_s_per_run %.3f\nproperty_s_per_run %.3f\n", layout / runs, property / runs);
  } catch (const std::exception &e) {
    std::cerr << "error: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
