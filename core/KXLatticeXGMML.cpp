#include "core/KXBigFCA.h"

#include "core/KXSafeSave.h"

#include <charconv>
#include <sstream>
#include <stdexcept>

// Written directly, element by element: the values are digits, commas and blanks and need no
// escaping, so the lattice of a million concepts streams without a tree or per-value work.
void TKXLattice::WriteXGMML(std::ostream &AOut) const
{
  std::string buf;
  buf.reserve(1 << 16);
  auto flush = [&]() {
    AOut.write(buf.data(), std::streamsize(buf.size()));
    buf.clear();
  };
  auto number = [&](int64_t v) {
    char digits[24];
    buf.append(digits, std::to_chars(digits, digits + sizeof digits, v).ptr);
  };
  buf += "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
         "<!DOCTYPE graph PUBLIC \"-//John Punin//DTD graph description//EN\" "
         "\"http://www.cs.rpi.edu/~puninj/XGMML/xgmml.dtd\">\n";
  if (Concepts.empty()) {
    buf += "<graph directed=\"1\"/>\n";
    flush();
    return;
  }
  buf += "<graph directed=\"1\">\n";
  for (const auto &c : Concepts) {
    buf += "  <node id=\"";
    number(c->Index);
    buf += "\">\n    <att name=\"extent\" value=\"";
    buf += c->ObjsIndsToString();
    buf += "\"/>\n    <att name=\"intent\" value=\"";
    buf += c->AttrsIndsToString();
    buf += "\"/>\n  </node>\n";
    if (buf.size() >= (1 << 16))
      flush();
  }
  for (const auto &c : Concepts)
    for (const TKXConcept *child : c->Children) {
      buf += "  <edge source=\"";
      number(c->Index);
      buf += "\" target=\"";
      number(child->Index);
      buf += "\"/>\n";
      if (buf.size() >= (1 << 16))
        flush();
    }
  buf += "</graph>\n";
  flush();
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
