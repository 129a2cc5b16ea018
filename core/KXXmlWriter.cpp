/*
 * Writes XML straight to the stream, keeping only a stack of open element names whose depth sets
 * the indentation. Open pushes, Close pops and writes the end tag, and Finish closes what remains.
 * Element and attribute names are written as given; only values and text pass through Escape.
 */
#include "core/KXXmlWriter.h"

void TKXXmlWriter::Declaration(std::string_view AEncoding)
{
  FOut << "<?xml version=\"1.0\" encoding=\"" << AEncoding << "\" standalone=\"yes\"?>\n";
}

void TKXXmlWriter::Indent()
{
  for (size_t i = 0; i < FOpen.size(); ++i)
    FOut << "  ";
}

void TKXXmlWriter::RawLine(std::string_view ALine)
{
  Indent();
  FOut << ALine << '\n';
}

void TKXXmlWriter::StartTag(std::string_view AName, const TAttrs &AAttrs)
{
  Indent();
  FOut << '<' << AName;
  for (const auto &[name, value] : AAttrs)
    FOut << ' ' << name << "=\"" << Escape(value) << '"';
}

void TKXXmlWriter::Open(std::string_view AName, const TAttrs &AAttrs)
{
  StartTag(AName, AAttrs);
  FOut << ">\n";
  FOpen.emplace_back(AName);
}

void TKXXmlWriter::Empty(std::string_view AName, const TAttrs &AAttrs)
{
  StartTag(AName, AAttrs);
  FOut << "/>\n";
}

void TKXXmlWriter::TextElement(std::string_view AName, std::string_view AText, const TAttrs &AAttrs)
{
  StartTag(AName, AAttrs);
  FOut << '>' << Escape(AText) << "</" << AName << ">\n";
}

void TKXXmlWriter::Close()
{
  // Close with nothing open writes nothing.
  if (FOpen.empty())
    return;
  // Popped before Indent so that the end tag lines up with its start tag.
  const std::string name = std::move(FOpen.back());
  FOpen.pop_back();
  Indent();
  FOut << "</" << name << ">\n";
}

void TKXXmlWriter::Finish()
{
  while (!FOpen.empty())
    Close();
}

std::string TKXXmlWriter::Escape(std::string_view AText)
{
  std::string out;
  out.reserve(AText.size());
  for (size_t i = 0; i < AText.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(AText[i]);
    switch (c) {
    case '&': out += "&amp;"; break;
    case '<': out += "&lt;"; break;
    case '>': out += "&gt;"; break;
    case '"': out += "&quot;"; break;
    case '\'': out += "&apos;"; break;
    case '\t': out += "&#9;"; break;
    case '\n': out += "&#10;"; break;
    case '\r': out += "&#13;"; break;
    default:
      // U+FFFE and U+FFFF (EF BF BE, EF BF BF) are no XML characters either.
      if (c < 0x20) {
        out += "\xEF\xBF\xBD";
      } else if (c == 0xEF && i + 2 < AText.size() && AText[i + 1] == '\xBF' &&
                 (AText[i + 2] == '\xBE' || AText[i + 2] == '\xBF')) {
        out += "\xEF\xBF\xBD";
        i += 2;
      } else {
        out += char(c);
      }
    }
  }
  return out;
}
