/*
 * Tests ReadJson, which parses text into an order-keeping JSON value with a status and an error
 * text and refuses text nested deeper than JsonMaxDepth. It also tests JsonValueDepth, which
 * measures a value's depth up to a limit, and JsonDumpBounded, which turns a value into text of at
 * most a given size. The helpers build deeply nested text and values for these checks.
 */
#include "platform/JsonReader.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using json = nlohmann::ordered_json;

// Gives ALevels openers, AInner and ALevels closers; for example Nested(2) is "[[]]".
std::string Nested(int ALevels, char AOpen = '[', char AClose = ']', const std::string &AInner = "")
{
  return std::string(std::size_t(ALevels), AOpen) + AInner + std::string(std::size_t(ALevels), AClose);
}

std::string NestedObjects(int ALevels)
{
  // For example NestedObjects(2) is {"a":{"a":1}}.
  std::string text;
  for (int i = 0; i < ALevels; ++i)
    text += "{\"a\":";
  text += "1";
  text += std::string(std::size_t(ALevels), '}');
  return text;
}

// A value nested ALevels deep, built without parsing.
json NestedValue(int ALevels)
{
  // The value is built by wrapping instead of parsing, so a depth of 100000 needs no parser.
  json value = 1;
  for (int i = 0; i < ALevels; ++i)
    value = json::array({std::move(value)});
  return value;
}

TEST(JsonReader, ReadsWithMembersInDocumentOrder)
{
  // The string "]}[" holds brackets that must not disturb parsing, and members keep document
  // order.
  const TJsonRead read = ReadJson(R"({"zeta":1,"alpha":[1,{"b":"]}["}],"mid":null})");
  ASSERT_TRUE(read) << read.Error;
  EXPECT_EQ(read.Value.dump(), R"({"zeta":1,"alpha":[1,{"b":"]}["}],"mid":null})");
}

TEST(JsonReader, RefusesDeepTextBeforeParsing)
{
  const struct {
    const char *Name;
    std::string Text;
    TJsonRead::TStatus Status;
  } cases[] = {
      {"arrays at the limit", Nested(JsonMaxDepth), TJsonRead::Ok},
      {"arrays past the limit", Nested(JsonMaxDepth + 1), TJsonRead::TooDeep},
      {"objects past the limit", NestedObjects(JsonMaxDepth + 1), TJsonRead::TooDeep},
      {"100,000 arrays", Nested(100000), TJsonRead::TooDeep},
      {"100,000 objects", NestedObjects(100000), TJsonRead::TooDeep},
      {"100,000 unclosed", std::string(100000, '['), TJsonRead::TooDeep},
      {"brackets in a string", "[\"" + std::string(100000, '[') + "\"]", TJsonRead::Ok},
      {"escaped quote in a string", "[\"\\\"" + std::string(1000, '{') + "\"]", TJsonRead::Ok},
      {"closing first", "]]]" + Nested(3), TJsonRead::NotJson},
      {"not JSON", "<html>", TJsonRead::NotJson},
      {"empty", "", TJsonRead::NotJson},
      {"a value, a NUL byte and more", std::string("-922\0[1]", 9), TJsonRead::NotJson},
  };
  for (const auto &c : cases) {
    const TJsonRead read = ReadJson(c.Text);
    EXPECT_EQ(read.Status, c.Status) << c.Name << ": " << read.Error;
    if (c.Status == TJsonRead::NotJson) {
      EXPECT_FALSE(read.Error.empty()) << c.Name;
    }
  }
  // The name, % escapes included, is kept as given and put in front of the fixed ending.
  EXPECT_EQ(JsonTooDeepMessage("The answer of http://h/a%2Fb"),
            "The answer of http://h/a%2Fb is nested deeper than 256 levels");
}

TEST(JsonReader, MeasuresValuesWithoutRecursion)
{
  EXPECT_EQ(JsonValueDepth(json(1)), 0);
  // Each array or object adds a level: the outer object is 1, "a"'s array 2, the object in it 3
  // and "b"'s array 4.
  EXPECT_EQ(JsonValueDepth(json::parse(R"({"a":[1,{"b":[]}],"c":{}})")), 4);
  // By default counting stops at JsonMaxDepth + 1; with a limit of 200000 the full depth of 100000
  // is reached.
  EXPECT_EQ(JsonValueDepth(NestedValue(100000)), JsonMaxDepth + 1);
  EXPECT_EQ(JsonValueDepth(NestedValue(100000), 200000), 100000);
}

TEST(JsonReader, DumpsWithinABound)
{
  bool truncated = true;
  // An indent of -1 gives compact text, and the non-ASCII character is kept as it is.
  EXPECT_EQ(JsonDumpBounded(json::parse(R"({"a":[1,"é"]})"), -1, 100, &truncated), R"({"a":[1,"é"]})");
  EXPECT_FALSE(truncated);
  EXPECT_EQ(JsonDumpBounded(json::parse(R"({"a":[1]})"), 2, 100), "{\n  \"a\": [\n    1\n  ]\n}");

  // Pretty text of a deep, wide value grows past any memory; the bound stops it.
  json wide = json::array();
  for (int i = 0; i < 100000; ++i)
    wide.push_back(i);
  // 100000 numbers wrapped in JsonMaxDepth - 1 more arrays; with an indent of 2, every number gets
  // ever deeper indentation, so the full text would be huge.
  const json deepWide = [&] {
    json value = wide;
    for (int i = 1; i < JsonMaxDepth; ++i)
      value = json::array({std::move(value)});
    return value;
  }();
  const std::string text = JsonDumpBounded(deepWide, 2, 1 << 20, &truncated);
  EXPECT_TRUE(truncated);
  // The result is cut at exactly the 1 << 20 bytes asked for.
  EXPECT_EQ(text.size(), std::size_t(1) << 20);

  // A value deeper than the limit gives empty text and is marked as truncated.
  EXPECT_EQ(JsonDumpBounded(NestedValue(100000), -1, 1 << 20, &truncated), "");
  EXPECT_TRUE(truncated);
}

} // namespace
