#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>
#include <string_view>

// The deepest nesting of arrays and objects the program reads. Deeper text is refused before it
// is parsed: printing or walking a value recurses once per level.
constexpr int JsonMaxDepth = 256;

// The deepest nesting of arrays and objects in AText, brackets inside strings not counted. The
// scan stops once ALimit is passed, returning ALimit + 1.
int JsonTextDepth(std::string_view AText, int ALimit = JsonMaxDepth);

// The first value of AText, which starts with '{' or '[': its text up to the closing bracket (all
// of AText when it never closes) and its nesting, ALimit + 1 once ALimit is passed (the text is
// then cut where the scan stopped).
struct TJsonValueText {
  std::string_view Text;
  int Depth = 0;
};
TJsonValueText FirstJsonValue(std::string_view AText, int ALimit = JsonMaxDepth);

// The deepest nesting of arrays and objects in AValue, found without recursion; the walk stops
// once ALimit is passed, returning ALimit + 1.
int JsonValueDepth(const nlohmann::ordered_json &AValue, int ALimit = JsonMaxDepth);

// One JSON text read with members in document order.
struct TJsonRead {
  enum TStatus { Ok, NotJson, TooDeep };
  TStatus Status = NotJson;
  nlohmann::ordered_json Value;
  std::string Error; // the parser's message when the text is not JSON

  explicit operator bool() const { return Status == Ok; }
};

// Reads AText as one JSON value; text nested deeper than JsonMaxDepth is not parsed.
TJsonRead ReadJson(std::string_view AText);

// "<ASource> is nested deeper than 256 levels", ASource naming where the text came from ("The
// answer of http://…", "The file …").
std::string JsonTooDeepMessage(const std::string &ASource);

// The JSON text of AValue (AIndent < 0: on one line), strings kept as they are, at most AMaxBytes
// long. ATruncated (when given) tells whether text was left out. A value nested deeper than
// JsonMaxDepth gives no text, only ATruncated.
std::string JsonDumpBounded(const nlohmann::ordered_json &AValue, int AIndent, std::size_t AMaxBytes,
                            bool *ATruncated = nullptr);
