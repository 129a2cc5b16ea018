#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Streams an indented XML document (two spaces per level, LF line ends, UTF-8) without
// building a tree, so documents of millions of elements cost no memory.
class TKXXmlWriter {
public:
  explicit TKXXmlWriter(std::ostream &AOut) : FOut(AOut) {}
  TKXXmlWriter(const TKXXmlWriter &) = delete;
  TKXXmlWriter &operator=(const TKXXmlWriter &) = delete;

  using TAttrs = std::vector<std::pair<std::string_view, std::string_view>>;

  // The declaration line, e.g. Declaration("UTF-8").
  void Declaration(std::string_view AEncoding);
  // Any raw line at the current level (a document type declaration).
  void RawLine(std::string_view ALine);
  void Open(std::string_view AName, const TAttrs &AAttrs = {});
  // An element without content: <name a="v"/>.
  void Empty(std::string_view AName, const TAttrs &AAttrs = {});
  // An element holding only text: <name>text</name>.
  void TextElement(std::string_view AName, std::string_view AText, const TAttrs &AAttrs = {});
  void Close();
  // Closes every open element.
  void Finish();

  // Escapes text for an attribute value or element content. Line breaks and tabs become
  // character references; other characters XML cannot carry become U+FFFD.
  static std::string Escape(std::string_view AText);

private:
  void StartTag(std::string_view AName, const TAttrs &AAttrs);
  void Indent();

  std::ostream &FOut;
  std::vector<std::string> FOpen;
};
