#include "core/KXLattice.h"

#include "core/KXOrderedText.h"
#include "core/KXSafeSave.h"
#include "core/KXWorkPool.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <sstream>
#include <stdexcept>
#include <thread>

// Written directly, element by element: the values are digits, commas and blanks and need no
// escaping. Runs of concepts are rendered on several threads and streamed in list order, so the
// lattice of a million concepts needs neither a tree nor its whole text in memory.
void TKXLattice::WriteXGMML(std::ostream &AOut, const TKXFeedback *AFeedback) const
{
  auto number = [](std::string &AText, int64_t v) {
    char digits[24];
    AText.append(digits, std::to_chars(digits, digits + sizeof digits, v).ptr);
  };
  AOut << "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
          "<!DOCTYPE graph PUBLIC \"-//John Punin//DTD graph description//EN\" "
          "\"http://www.cs.rpi.edu/~puninj/XGMML/xgmml.dtd\">\n";
  if (Concepts.empty()) {
    AOut << "<graph directed=\"1\"/>\n";
    return;
  }
  AOut << "<graph directed=\"1\">\n";
  TWorkPool pool(std::max(1u, std::min(8u, std::thread::hardware_concurrency())));
  TKXOrderedText text(pool, [&](std::string_view AText, size_t) { AOut.write(AText.data(), std::streamsize(AText.size())); });
  // Runs of about a megabyte of text: concepts near the top have long extents.
  auto runEnd = [&](size_t AFirst) {
    size_t end = AFirst, bytes = 0;
    while (end < Concepts.size() && end - AFirst < 8192 && bytes < (size_t(1) << 20)) {
      bytes += 128 + 8 * size_t(Concepts[end]->ObjsCount() + Concepts[end]->AttrsCount());
      end++;
    }
    return end;
  };
  // Before each run: progress first, so that a cancel asked while it let events through is seen
  // at once.
  if (AFeedback)
    AFeedback->SetMessage("Writing the lattice");
  const int64_t count = int64_t(Concepts.size());
  auto progress = [&](int64_t ADone) { FeedbackProgress(AFeedback, ADone, 2 * count); };
  auto check = [&](int64_t ADone, int64_t ANodes) {
    progress(ADone);
    if (FeedbackCanceled(AFeedback))
      throw EKXStopped(ANodes, "concepts");
  };
  for (size_t first = 0, end; first < Concepts.size(); first = end) {
    check(int64_t(first), int64_t(first));
    text.Write((end = runEnd(first)) - first, [&](size_t i, std::string &AText) {
      const TKXConcept &c = *Concepts[first + i];
      AText += "  <node id=\"";
      number(AText, c.Index);
      AText += "\">\n    <att name=\"extent\" value=\"";
      AppendIndsText(AText, c.Objs);
      AText += "\"/>\n    <att name=\"intent\" value=\"";
      AppendIndsText(AText, c.Attrs);
      AText += "\"/>\n  </node>\n";
    });
  }
  const size_t run = 8192;
  for (size_t first = 0; first < Concepts.size(); first += run) {
    check(count + int64_t(first), count);
    text.Write(std::min(run, Concepts.size() - first), [&](size_t i, std::string &AText) {
      const TKXConcept &c = *Concepts[first + i];
      for (const TKXConcept *child : c.Children) {
        AText += "  <edge source=\"";
        number(AText, c.Index);
        AText += "\" target=\"";
        number(AText, child->Index);
        AText += "\"/>\n";
      }
    });
  }
  progress(2 * count);
  AOut << "</graph>\n";
}

std::string TKXLattice::AsXML() const
{
  std::ostringstream out;
  WriteXGMML(out);
  return std::move(out).str();
}

void TKXLattice::SaveLatToXGMML(const std::string &Path, const TKXFeedback *AFeedback) const
{
  SaveFileAtomically(Path, [this, AFeedback](std::ostream &AOut) { WriteXGMML(AOut, AFeedback); });
}
