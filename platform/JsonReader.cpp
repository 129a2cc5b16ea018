/*
 * Measures how deeply arrays and objects nest, without recursion, and uses that depth to guard
 * both parsing and printing. ScanBrackets counts brackets in raw text, skipping string contents
 * and escapes. ReadJson uses it to refuse too-deep or NUL-holding text before the parser runs.
 * JsonDumpBounded checks a parsed value with JsonValueDepth, then serializes through
 * TBoundedOutput, whose TFull throw stops the writer at the size bound.
 */
#include "platform/JsonReader.h"

#include <memory>
#include <vector>

namespace {

// Scans the brackets of AText outside strings, up to the end of the first value when
// AFirstValueOnly; stops once the nesting passes ALimit.
TJsonValueText ScanBrackets(std::string_view AText, int ALimit, bool AFirstValueOnly)
{
  // depth is the number of brackets open now; deepest is its peak, so "[[1],[2]]" gives 2.
  int depth = 0;
  int deepest = 0;
  bool inString = false;
  for (std::size_t i = 0; i < AText.size(); ++i) {
    const char c = AText[i];
    if (inString) {
      // Skipping the escaped character keeps \" from ending the string.
      if (c == '\\')
        ++i;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '{' || c == '[') {
      if (++depth > deepest) {
        deepest = depth;
        if (deepest > ALimit)
          return {AText.substr(0, i + 1), ALimit + 1};
      }
    } else if ((c == '}' || c == ']') && depth > 0) {
      // With AFirstValueOnly, depth returning to 0 closes the first value: "[1] x" gives "[1]" and
      // depth 1.
      if (--depth == 0 && AFirstValueOnly)
        return {AText.substr(0, i + 1), deepest};
    }
  }
  return {AText, deepest};
}

} // namespace

int JsonTextDepth(std::string_view AText, int ALimit)
{
  return ScanBrackets(AText, ALimit, false).Depth;
}

TJsonValueText FirstJsonValue(std::string_view AText, int ALimit)
{
  return ScanBrackets(AText, ALimit, true);
}

int JsonValueDepth(const nlohmann::ordered_json &AValue, int ALimit)
{
  struct TLevel {
    const nlohmann::ordered_json *Value;
    int Depth;
  };
  // A scalar root counts 0 and an array or object 1; each structured child is one deeper than its
  // parent.
  std::vector<TLevel> pending{{&AValue, AValue.is_structured() ? 1 : 0}};
  int deepest = 0;
  while (!pending.empty()) {
    const TLevel level = pending.back();
    pending.pop_back();
    if (level.Depth > deepest) {
      deepest = level.Depth;
      if (deepest > ALimit)
        return ALimit + 1;
    }
    // Only arrays and objects are pushed, so the explicit stack replaces recursion.
    for (const auto &child : *level.Value)
      if (child.is_structured())
        pending.push_back({&child, level.Depth + 1});
  }
  return deepest;
}

TJsonRead ReadJson(std::string_view AText)
{
  TJsonRead read;
  // Checked before parsing so that the parser's recursion stays within JsonMaxDepth levels.
  if (JsonTextDepth(AText) > JsonMaxDepth) {
    read.Status = TJsonRead::TooDeep;
    read.Error = "nested deeper than " + std::to_string(JsonMaxDepth) + " levels";
    return read;
  }
  // The parser takes a NUL byte for the end of the text and would ignore what follows it.
  if (AText.find('\0') != std::string_view::npos) {
    read.Error = "the text holds a NUL byte";
    return read;
  }
  try {
    read.Value = nlohmann::ordered_json::parse(AText);
    read.Status = TJsonRead::Ok;
  } catch (const nlohmann::ordered_json::exception &e) {
    read.Error = e.what();
  }
  return read;
}

std::string JsonTooDeepMessage(const std::string &ASource)
{
  return ASource + " is nested deeper than " + std::to_string(JsonMaxDepth) + " levels";
}

namespace {

struct TFull {};

// Keeps what is written up to a size, then stops the writer.
class TBoundedOutput : public nlohmann::detail::output_adapter_protocol<char> {
public:
  TBoundedOutput(std::string &AText, std::size_t AMax) : FText(AText), FMax(AMax) {}

  void write_character(char AChar) override { write_characters(&AChar, 1); }

  void write_characters(const char *AChars, std::size_t ALength) override
  {
    // FText never exceeds FMax: with FMax 10, size 8 and 5 characters, 2 are kept, then TFull is
    // thrown.
    const std::size_t room = FMax - FText.size();
    FText.append(AChars, std::min(room, ALength));
    if (ALength > room)
      throw TFull{};
  }

private:
  std::string &FText;
  std::size_t FMax;
};

} // namespace

std::string JsonDumpBounded(const nlohmann::ordered_json &AValue, int AIndent, std::size_t AMaxBytes,
                            bool *ATruncated)
{
  std::string text;
  // A too-deep value is never serialized, so the text stays empty.
  bool truncated = JsonValueDepth(AValue) > JsonMaxDepth;
  if (!truncated) {
    using TSerializer = nlohmann::detail::serializer<nlohmann::ordered_json>;
    TSerializer writer(std::make_shared<TBoundedOutput>(text, AMaxBytes), ' ',
                       nlohmann::ordered_json::error_handler_t::replace);
    try {
      // The false keeps non-ASCII strings unescaped; a negative AIndent means no pretty printing.
      writer.dump(AValue, AIndent >= 0, false, unsigned(std::max(AIndent, 0)));
    } catch (const TFull &) {
      // text keeps the prefix that fit.
      truncated = true;
    }
  }
  if (ATruncated)
    *ATruncated = truncated;
  return text;
}
