/*
 * Runs each row of ErrorCases twice through a script module built for the row's kind: first inside
 * a try/except that prints the caught message and goes on, then bare so that the runtime error
 * ends the run. The fixture generates a fresh four-concept lattice for every test. Module picks
 * one of the two module classes and decides which of Lat, LatConcepts, LatSubContext and SynEd it
 * binds. Script adds the matching uses clause and the line that creates L. Both runs write to the
 * fixture's FMessages editor, which the test clears between them.
 */
#include "LatticeScripts_support.h"
#include "scripting/KXDWSLattice.h"
#include "scripting/KXDWSLatticeProps.h"

#include <gtest/gtest.h>

#include <cctype>

namespace {

// Controls what Module binds. Layout binds the lattice to a lattice module, and Properties also
// binds the formal context as sub-context. Indices binds the lattice and a report editor to a
// properties module. NothingBound and PropNothingBound leave the lattice unbound in the lattice
// module and the properties module respectively.
enum TModuleKind { Layout, Properties, Indices, NothingBound, PropNothingBound };

// Name becomes the test name once every non-alphanumeric character is turned into '_'. Message
// must appear both in E.Message and in the uncaught run's Runtime Error line.
struct TErrorCase {
  const char *Name;
  TModuleKind Kind;
  const char *Statement; // runs after "var L := TLattice.Create;"
  const char *Message;
};

// Every failure a script can meet in the lattice units: the script can catch it, and uncaught
// it ends the run with its message in the message editor.
const TErrorCase ErrorCases[] = {
    {"concept index too large", Layout, "L[4]", "Argument out of range"},
    {"concept index negative", Properties, "L.Concepts[-1]", "Argument out of range"},
    {"child of the bottom", Layout, "L[3].Children[0]", "Argument out of range"},
    {"parent of the top", Layout, "L.Root.Parents[0]", "Argument out of range"},
    {"concept index too large in the properties unit", Indices, "L.GetConcept(4)", "Argument out of range"},
    {"child of the bottom in the properties unit", Indices, "L[3].Children[0]", "Argument out of range"},
    {"parent of the top in the properties unit", Indices, "L[0].GetParent(1)", "Argument out of range"},
    {"intent member too far", Indices, "L[1].Attrs[2]", "Argument out of range"},
    {"extent member negative", Indices, "L[0].Objs[-1]", "Argument out of range"},
    {"concept index past 32 bits", Layout, "L[4294967296]", "Argument out of range"},
    {"child index past 32 bits", Indices, "L[0].Children[4294967296]", "Argument out of range"},
    {"intent member past 32 bits", Indices, "L[1].Attrs[4294967296]", "Argument out of range"},
    {"membership test past 32 bits", Layout, "L[0].IsContainsObj(-4294967296)", "Argument out of range"},
    {"element past 32 bits", Properties, "TSubContext.Create[4294967296, 0]", "Argument out of range"},
    {"infinite x", Indices, "L[1].x := 1e308 * 10", "Invalid floating point operation"},
    {"NaN y", Indices, "L[1].y := 1e308 * 10 - 1e308 * 10", "Invalid floating point operation"},
    {"x past the range of a float", Indices, "L[1].x := -1e300", "Invalid floating point operation"},
    {"NaN property", Layout, "L[1].III := 1e308 * 10 - 1e308 * 10", "Invalid floating point operation"},
    {"element of a missing object", Properties, "TSubContext.Create[2, 0]", "Argument out of range"},
    {"element of a negative object", Properties, "TSubContext.Create[-1, 0]", "Argument out of range"},
    {"element of a missing attribute", Properties, "TSubContext.Create.GetElement(0, 3)",
     "Argument out of range"},
    {"no lattice bound", NothingBound, "L.ConceptsCount", "No lattice is bound to this script"},
    {"no lattice bound for a concept", NothingBound, "L[0]", "No lattice is bound to this script"},
    {"no lattice bound in the properties unit", PropNothingBound, "L.FormalContext",
     "No lattice is bound to this script"},
    {"no sub-context in a layout run", Layout, "TSubContext.Create[0, 0]",
     "No formal context is bound to this script"},
    {"script-made concept", Layout, "TConcept.Create.ChildrenCount",
     "This TConcept was created by the script and wraps no concept"},
    {"script-made concept written", Layout, "TConcept.Create.x := 3",
     "This TConcept was created by the script and wraps no concept"},
    {"script-made concept in the properties unit", Indices, "TConcept.Create.IndexOnLevel",
     "This TConcept was created by the script and wraps no concept"},
    {"script-made context", Indices, "TContext.Create.ObjsCount",
     "This TContext was created by the script and wraps no context"},
    {"freed concept wrapper", Layout, "var c := L[1]; c.Free; c.Level := 3", "Object already destroyed"},
    {"freed context wrapper", Indices, "var f := L.FormalContext; f.Free; f.AttrsCount",
     "Object already destroyed"},
    {"freed lattice", Layout, "L.Free; L.ConceptsCount", "Object already destroyed"},
    {"report without an editor", PropNothingBound, "TTextRep.Create.AddNL('x')",
     "No report editor is bound to this script"},
    {"missing focus", Layout, "L.FocusedConcept.Index", "Object not instantiated"},
};

// Parameterized over the rows of ErrorCases, so each row is its own test with its own SetUp and
// therefore its own generated lattice.
class LatticeScriptErrors : public ::testing::TestWithParam<TErrorCase> {
protected:
  void SetUp() override { FLat = FourConceptLattice(); }

  // A module of the row's kind, bound as its run binds it; its message editor is FMessages.
  std::unique_ptr<TDMDWSBase> Module()
  {
    // Indices and PropNothingBound both need the properties module. Only Indices binds the lattice
    // and the report editor, so a PropNothingBound row sees neither, which the "report without an
    // editor" row depends on.
    const TModuleKind kind = GetParam().Kind;
    if (kind == Indices || kind == PropNothingBound) {
      auto m = std::make_unique<TDMDWSLatticeProp>();
      m->Init(&FMessages);
      if (kind == Indices) {
        m->Lat = FLat.get();
        m->LatConcepts = &FLat->Concepts;
        m->SynEd = &FReport;
      }
      return m;
    }
    // Every other kind uses the lattice module. NothingBound leaves Lat and LatConcepts unset,
    // while Layout and Properties bind them.
    auto m = std::make_unique<TDMDWSLattice>();
    m->Init(&FMessages);
    if (kind != NothingBound) {
      m->Lat = FLat.get();
      m->LatConcepts = &FLat->Concepts;
    }
    // Only Properties rows bind a sub-context, so TSubContext in a Layout row fails with the
    // no-formal-context message.
    if (kind == Properties)
      m->LatSubContext = &FLat->FormalContext();
    return m;
  }

  QString Script(const QString &ABody) const
  {
    // The uses clause must match the module class: rows run through the properties module import
    // ULatticeProp and URep, and the others import ULattice.
    const bool prop = GetParam().Kind == Indices || GetParam().Kind == PropNothingBound;
    return (prop ? QStringLiteral("uses ULatticeProp, URep;\n") : QStringLiteral("uses ULattice;\n")) +
           QStringLiteral("var L := TLattice.Create;\n") + ABody;
  }

  // The modules get raw pointers to this lattice and its concept list, so it has to outlive every
  // module made in the test body.
  std::unique_ptr<TKXLattice> FLat;
  // FMessages gathers the errors and the elapsed-time line of each run. FReport is bound as the
  // report editor only for Indices rows.
  TLinesEdit FMessages, FReport;
};

TEST_P(LatticeScriptErrors, CaughtByTheScriptOrReportedInTheMessages)
{
  const TErrorCase &c = GetParam();
  const QString statement = QString::fromUtf8(c.Statement);
  const QString message = QString::fromUtf8(c.Message);

  // The statement sits inside try/except, so ExecResult must be exactly the caught message
  // followed by 'goes on'. The messages text is printed on failure to show any compile error.
  auto caught = Module();
  caught->ExecuteBound(Script(
      QStringLiteral("try\n  ") + statement +
      QStringLiteral(
          ";\nexcept\n  on E: Exception do PrintLn('caught: ' + E.Message);\nend;\nPrintLn('goes on');")));
  EXPECT_EQ(caught->ExecResult, QStringLiteral("caught: ") + message + QStringLiteral("\ngoes on\n"))
      << FMessages.Text().toStdString();

  // Clears the first run's lines so that the first and last lines checked below come from the
  // uncaught run only.
  FMessages.SetText(QString());
  auto uncaught = Module();
  uncaught->ExecuteBound(Script(statement + QStringLiteral(";\nPrintLn('not reached');")));
  EXPECT_TRUE(FMessages.Lines().first().startsWith(QStringLiteral("Runtime Error: ") + message +
                                                   QStringLiteral(" [line: 3")))
      << FMessages.Text().toStdString();
  // The elapsed-time line still closes the messages of a run that ended in an error.
  EXPECT_TRUE(FMessages.Lines().last().startsWith(QStringLiteral("Elapsed Time: ")));
  // Nothing is printed: the statement fails before 'not reached' can run.
  EXPECT_TRUE(uncaught->ExecResult.isEmpty());
}

// Test names may hold only letters, digits and underscores, so "concept index too large" becomes
// concept_index_too_large. The cast keeps isalnum defined for bytes above 127.
INSTANTIATE_TEST_SUITE_P(Rows, LatticeScriptErrors, ::testing::ValuesIn(ErrorCases), [](const auto &AInfo) {
  std::string name = AInfo.param.Name;
  for (char &ch : name)
    if (!std::isalnum(static_cast<unsigned char>(ch)))
      ch = '_';
  return name;
});

} // namespace
