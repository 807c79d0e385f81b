/*
 * Runs JSON through a reader that fills a small record and compares the exact error texts,
 * positions included. The reader works on two sources, raw text and an already parsed value; two
 * helpers reduce either run to "ok" or the error message, so most tests are tables of input and
 * outcome. Further tests cover the array form of a record, duplicate keys, the nesting limit, and
 * reading a whole text into a generic value under the same rules.
 */
#include "base/json_reader.hpp"

#include <array>

#include <gtest/gtest.h>

#include "base/json_writer.hpp"

namespace zarvo::json {
namespace {

// A small record of the kind the settings, statistics and manifests use.
struct Pair {
  std::string name;
  std::uint32_t count = 7;
  std::uint8_t colour = 0;
  nlohmann::json extra;
};

// The order matters twice: it gives each field the index that read_pair switches on, and it is the
// order in which the array form of a record is read.
constexpr std::array<std::string_view, 4> kPairFields{"name", "count", "colour", "extra"};
// Error messages list the names in this order, as in "expected `red` or `green`".
constexpr std::array<std::string_view, 2> kColours{"red", "green"};

// Hands the reader a callback that reads one field by its index in kPairFields, so a change in the
// order of the names needs the same change in the cases. `required` counts the leading fields that
// must be present: with 2, leaving out count is an error, while 0 accepts an empty object.
bool read_pair(Reader& r, Pair& p, std::size_t required = 0) {
  return r.read_record({"Pair", kPairFields, required}, [&](std::size_t field) {
    switch (field) {
      case 0: return r.read_string(p.name);
      case 1: return r.read_u32(p.count);
      case 2: return r.read_enum(kColours, p.colour);
      default: return r.read_value(p.extra);
    }
  });
}

// finish() runs only after the record was read, so an error inside the record is the one reported,
// and text after a good record still spoils the outcome.
std::string text_outcome(std::string_view text, std::size_t required = 0) {
  Reader r = Reader::from_text(text);
  Pair p;
  if (read_pair(r, p, required) && r.finish()) return "ok";
  return r.error_text();
}

// The text is parsed by nlohmann::json first, so it must be valid JSON or parse throws. The reader
// then sees a tree without lines and columns, which is why these messages carry no position.
std::string value_outcome(const char* json_text) {
  Reader r = Reader::from_value(nlohmann::json::parse(json_text));
  Pair p;
  if (read_pair(r, p) && r.finish()) return "ok";
  return r.error_text();
}

TEST(JsonReader, SyntaxErrorsAreNamedLikeTheOriginalReader) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"\n\n", "EOF while parsing a value at line 3 column 0"},
      {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
      {"xyz", "expected value at line 1 column 1"},
      {"{} }", "trailing characters at line 1 column 4"},
      {"{}\n\n  x", "trailing characters at line 3 column 3"},
      {"{", "EOF while parsing an object at line 1 column 1"},
      {"{\"name\" 1}", "expected `:` at line 1 column 9"},
      {"{\"name\": \"a\" \"count\": 1}", "expected `,` or `}` at line 1 column 14"},
      {"{\"name\": \"a\",}", "trailing comma at line 1 column 14"},
      {"{1: 2}", "key must be a string at line 1 column 2"},
      {"{\"name\": \"a", "EOF while parsing a string at line 1 column 11"},
      {"{\"name\": \"a\\x\"}", "invalid escape at line 1 column 13"},
      {"{\"name\": \"a\x01\"}", "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 12"},
      {"{\"name\": \"\\uDC00\"}", "lone leading surrogate in hex escape at line 1 column 16"},
      {"{\"count\": 01}", "invalid number at line 1 column 12"},
      {"{\"count\": 1.}", "invalid number at line 1 column 13"},
      {"{\"count\": -}", "invalid number at line 1 column 12"},
      {"{\"count\": tru}", "expected ident at line 1 column 14"},
      {"{\"count\": 1e400}", "number out of range at line 1 column 15"},
      {"{\"extra\": [1,]}", "trailing comma at line 1 column 14"},
      {"{\"extra\": [1 2]}", "expected `,` or `]` at line 1 column 14"},
      {"{\"extra\": [1", "EOF while parsing a list at line 1 column 12"},
      // Inside a skipped value a trailing comma reads as a missing value.
      {"{\"other\": [1,]}", "expected value at line 1 column 14"},
      {"{\"other\": {\"a\": 1,}}", "key must be a string at line 1 column 19"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(text_outcome(text), expected) << text;
}

TEST(JsonReader, TypeErrorsNameTheValueAndThePlace) {
  // A wrong scalar is reported at its last character, a wrong list or map just before its bracket:
  // `true` in columns 11 to 14 gives 14, while `[` in column 11 gives 10. A fifth array element is
  // refused at its first character without being parsed, so 5 and x give the same message. A
  // repeated field is refused at the end of its second key, before its value.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"{\n  \"count\": \"12\"\n}", "invalid type: string \"12\", expected u32 at line 2 column 15"},
      {"{\"count\": true}", "invalid type: boolean `true`, expected u32 at line 1 column 14"},
      {"{\"count\": [1]}", "invalid type: sequence, expected u32 at line 1 column 10"},
      {"{\"count\":\n{}}", "invalid type: map, expected u32 at line 2 column 0"},
      {"{\"count\": 1.5}", "invalid type: floating point `1.5`, expected u32 at line 1 column 13"},
      {"{\"count\": -1}", "invalid value: integer `-1`, expected u32 at line 1 column 12"},
      {"{\"count\": 4294967296}", "invalid value: integer `4294967296`, expected u32 at line 1 column 20"},
      {"{\"name\": 5}", "invalid type: integer `5`, expected a string at line 1 column 10"},
      {"{\"name\": \"tab\\t\\\"q\\\"\" , \"count\": null}", "invalid type: null, expected u32 at line 1 column 37"},
      {"[\"a\", 1, \"red\", {}, 5]", "trailing characters at line 1 column 21"},
      {"[\"a\", 1, \"red\", {}, x]", "trailing characters at line 1 column 21"},
      {"[\"a\", 1, \"red\", {}, ", "trailing characters at line 1 column 20"},
      {"[\"a\", 1, \"red\", {},]", "trailing comma at line 1 column 20"},
      {"[\"a\", x]", "expected value at line 1 column 7"},
      {"5", "invalid type: integer `5`, expected struct Pair at line 1 column 1"},
      {"{\"name\": \"a\", \"name\": \"b\"}", "duplicate field `name` at line 1 column 20"},
      {"{\"colour\": \"blue\"}", "unknown variant `blue`, expected `red` or `green` at line 1 column 17"},
      {"{\"colour\": {}}", "expected value at line 1 column 13"},
      {"{\"colour\": {\"red\": 1}}", "invalid type: integer `1`, expected unit at line 1 column 20"},
      {"{\"colour\": {\"red\": null , \"x\": 1}}", "expected value at line 1 column 24"},
      {"{\"colour\": null}", "expected value at line 1 column 12"},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(text_outcome(text), expected) << text;
  // The object form names the first field missing, at the closing brace; the array form below can
  // only report how many elements it had.
  EXPECT_EQ(text_outcome("{\"name\": \"a\"}", 2), "missing field `count` at line 1 column 13");
  EXPECT_EQ(text_outcome("[\"a\"]", 2), "invalid length 1, expected struct Pair with 4 elements at line 1 column 5");
}

TEST(JsonReader, ParsedValuesHaveTheirOwnMessagesAndNoPositions) {
  EXPECT_EQ(value_outcome(R"({"count": "x"})"), "invalid type: string \"x\", expected u32");
  // The number of elements is known here, so the message gives the length where the text form
  // speaks of trailing characters.
  EXPECT_EQ(value_outcome(R"(["a", 1, "red", null, 5])"), "invalid length 5, expected fewer elements in array");
  EXPECT_EQ(value_outcome(R"({"colour": 3})"), "invalid type: integer `3`, expected string or map");
  EXPECT_EQ(value_outcome(R"({"colour": {"red": null, "green": null}})"),
            "invalid value: map, expected map with a single key");
  // A map with a single key and a null value is another way to write the enum name.
  EXPECT_EQ(value_outcome(R"({"colour": {"green": null}, "name": "n", "count": 3})"), "ok");
}

TEST(JsonReader, ArrayFormFillsFieldsInOrderAndDefaultsTheRest) {
  Reader r = Reader::from_text(R"(["n", 3])");
  Pair p;
  ASSERT_TRUE(read_pair(r, p) && r.finish()) << r.error_text();
  EXPECT_EQ(p.name, "n");
  EXPECT_EQ(p.count, 3u);
  // No third element was given, so the field keeps its initial value.
  EXPECT_EQ(p.colour, 0);
}

TEST(JsonReader, GenericValuesKeepTheLaterOfTwoKeys) {
  Reader r = Reader::from_text(R"({"extra": {"k": 1, "k": [2, {"b": 1, "a": -0}]}})");
  Pair p;
  ASSERT_TRUE(read_pair(r, p) && r.finish()) << r.error_text();
  // The second k replaces the first. Keys come out sorted, and -0 becomes the floating point -0.0
  // because an integer has no negative zero.
  EXPECT_EQ(p.extra.dump(), R"({"k":[2,{"a":-0.0,"b":1}]})");
}

// Builds an object whose one member is `depth` empty lists inside each other; depth 2 with key a
// gives {"a": [[]]}.
std::string nested(std::size_t depth, std::string_view key) {
  std::string text = "{\"" + std::string(key) + "\": ";
  text.append(depth, '[');
  text.append(depth, ']');
  return text + "}";
}

TEST(JsonReader, KeptValuesNestAtMost127LevelsSkippedOnesWithoutLimit) {
  // The record's own object is the first level.
  EXPECT_EQ(text_outcome(nested(126, "extra")), "ok");
  // Ten characters stand before the first bracket, so the 127th bracket, which opens level 128, is
  // in column 137.
  EXPECT_EQ(text_outcome(nested(127, "extra")), "recursion limit exceeded at line 1 column 137");
  // The key is not among kPairFields, so its value is skipped instead of kept.
  EXPECT_EQ(text_outcome(nested(50000, "unknown")), "ok");
}

TEST(JsonReader, AWholeTextIsOneValueUnderTheReadersRules) {
  // Blanks around the value are allowed, and the later of two equal keys wins here too.
  const auto value = read_json_text(R"( {"a": 1, "a": [true]} )");
  ASSERT_TRUE(value) << value.error().text();
  EXPECT_EQ(compact_text(*value), R"({"a":[true]})");

  // Bytes that are not UTF-8 fail without a position. The nesting error comes at column 133
  // because only six characters precede the brackets.
  const std::pair<std::string, std::string> failures[] = {
      {"\xff", "stream did not contain valid UTF-8"},
      {"{} x", "trailing characters at line 1 column 4"},
      {"", "EOF while parsing a value at line 1 column 0"},
      {nested(127, "a"), "recursion limit exceeded at line 1 column 133"},
  };
  for (const auto& [text, message] : failures) {
    const auto failed = read_json_text(text);
    ASSERT_FALSE(failed) << text;
    EXPECT_EQ(failed.error().text(), message) << text;
  }
}

}  // namespace
}  // namespace zarvo::json
