#include "core/KXBigFCA.h"

#include "core/KXSafeSave.h"
#include "core/KXWorkPool.h"

#include <algorithm>
#include <charconv>
#include <sstream>
#include <stdexcept>

namespace {

void AppendNumber(std::string &ABuf, int64_t AValue)
{
  char digits[24];
  ABuf.append(digits, std::to_chars(digits, digits + sizeof digits, AValue).ptr);
}

void AppendNode(std::string &ABuf, const TKXConcept &C)
{
  ABuf += "  <node id=\"";
  AppendNumber(ABuf, C.Index);
  ABuf += "\">\n    <att name=\"extent\" value=\"";
  ABuf += C.ObjsIndsToString();
  ABuf += "\"/>\n    <att name=\"intent\" value=\"";
  ABuf += C.AttrsIndsToString();
  ABuf += "\"/>\n  </node>\n";
}

void AppendEdges(std::string &ABuf, const TKXConcept &C)
{
  for (const TKXConcept *child : C.Children) {
    ABuf += "  <edge source=\"";
    AppendNumber(ABuf, C.Index);
    ABuf += "\" target=\"";
    AppendNumber(ABuf, child->Index);
    ABuf += "\"/>\n";
  }
}

} // namespace

// Written directly, element by element: the values are digits, commas and blanks and need no
// escaping, so the lattice of a million concepts streams without a tree or per-value work.
// Slices of concepts are formatted on several threads and written in list order: the text is
// the one-thread writer's, the memory a few slices.
void TKXLattice::WriteXGMML(std::ostream &AOut) const
{
  std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                     "<!DOCTYPE graph PUBLIC \"-//John Punin//DTD graph description//EN\" "
                     "\"http://www.cs.rpi.edu/~puninj/XGMML/xgmml.dtd\">\n";
  if (Concepts.empty()) {
    head += "<graph directed=\"1\"/>\n";
    AOut.write(head.data(), std::streamsize(head.size()));
    return;
  }
  head += "<graph directed=\"1\">\n";
  AOut.write(head.data(), std::streamsize(head.size()));
  const size_t n = Concepts.size(), slice = 1024;
  TWorkPool pool(n > slice ? std::max(1u, std::min(8u, std::thread::hardware_concurrency())) : 1);
  std::vector<std::string> texts(size_t(pool.Threads()) * 4);
  for (const bool nodes : {true, false})
    for (size_t first = 0; first < n; first += slice * texts.size()) {
      const size_t count = std::min(texts.size(), (n - first + slice - 1) / slice);
      pool.For(
          count, 1,
          [&](size_t i, unsigned) {
            std::string &text = texts[i];
            text.clear();
            for (size_t c = first + i * slice, e = std::min(n, c + slice); c < e; c++)
              nodes ? AppendNode(text, *Concepts[c]) : AppendEdges(text, *Concepts[c]);
          },
          1);
      for (size_t i = 0; i < count; i++)
        AOut.write(texts[i].data(), std::streamsize(texts[i].size()));
    }
  AOut.write("</graph>\n", 9);
}

std::string TKXLattice::AsXML() const
{
  std::ostringstream out;
  WriteXGMML(out);
  return std::move(out).str();
}

void TKXLattice::SaveLatToXGMML(const std::string &Path) const
{
  SaveFileAtomically(Path, [this](std::ostream &AOut) { WriteXGMML(AOut); });
}
