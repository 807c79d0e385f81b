#include "base/json_writer.hpp"

#include <limits>

#include <gtest/gtest.h>

namespace zarvo::json {
namespace {

void write_sample(Writer& w) {
  w.begin_object();
  w.key("a");
  w.number(std::uint32_t{1});
  w.key("leer");
  w.begin_array();
  w.end_array();
  w.key("liste");
  w.begin_array();
  w.string("x");
  w.begin_object();
  w.end_object();
  w.end_array();
  w.key("f");
  w.number(1.0f);
  w.key("nan");
  w.number(std::numeric_limits<float>::quiet_NaN());
  w.end_object();
}

TEST(JsonWriter, CompactLayout) {
  Writer w;
  write_sample(w);
  EXPECT_EQ(w.text(), R"({"a":1,"leer":[],"liste":["x",{}],"f":1.0,"nan":null})");
}

TEST(JsonWriter, PrettyLayoutHasTwoSpaceIndentAndNoFinalNewline) {
  Writer w(Layout::pretty);
  write_sample(w);
  EXPECT_EQ(
      w.text(),
      "{\n  \"a\": 1,\n  \"leer\": [],\n  \"liste\": [\n    \"x\",\n    {}\n  ],\n  \"f\": 1.0,\n  \"nan\": null\n}");
}

TEST(JsonWriter, EscapesOnlyWhatJsonRequires) {
  std::string out;
  append_quoted(out, "q\" b\\ \b\f\n\r\t \x01\x1f \x7f ä€");
  EXPECT_EQ(out, "\"q\\\" b\\\\ \\b\\f\\n\\r\\t \\u0001\\u001f \x7f ä€\"");
}

// A device or folder name may hold bytes that are no UTF-8; the text written
// must still be JSON a page can parse.
TEST(JsonWriter, BytesThatAreNoUtf8BecomeReplacementCharacters) {
  EXPECT_EQ(quoted("Mikro \xff\xfe \xc3 ä"), "\"Mikro \xef\xbf\xbd\xef\xbf\xbd \xef\xbf\xbd ä\"");
  EXPECT_TRUE(nlohmann::json::accept(quoted("\xed\xa0\x80\"\n")));
}

TEST(JsonWriter, NarrowIntegersAreNumbers) {
  Writer w;
  w.begin_array();
  w.put(std::uint16_t{2});
  w.put(std::int16_t{-3});
  w.put(std::uint8_t{255});
  w.end_array();
  EXPECT_EQ(w.text(), "[2,-3,255]");
}

// Stored generic values (an add-on's settings) are kept as compact text; in
// the pretty file they are laid out like the rest, in their own order and
// with their numbers as written.
TEST(JsonWriter, MembersTakeTheirFormFromTheTypeAndRawTextIsLaidOutWithTheRest) {
  Writer w(Layout::pretty);
  w.begin_object();
  w.member("text", std::string("ä\"b"));
  w.member("flag", false);
  w.member("count", std::uint32_t{7});
  w.member("absent", std::optional<std::string>());
  w.member("present", std::optional<double>(1500.0));
  w.member("none", std::nullopt);
  w.key("entry");
  w.raw(R"({"b":1,"a":[],"z":{"f":2.50,"s":"q\"x"}})");
  w.end_object();
  EXPECT_EQ(w.text(),
            "{\n  \"text\": \"ä\\\"b\",\n  \"flag\": false,\n  \"count\": 7,\n  \"absent\": null,\n"
            "  \"present\": 1500.0,\n  \"none\": null,\n  \"entry\": {\n    \"b\": 1,\n    \"a\": [],\n"
            "    \"z\": {\n      \"f\": 2.50,\n      \"s\": \"q\\\"x\"\n    }\n  }\n}");
  Writer compact;
  compact.raw(R"({"b":1,"a":[]})");
  EXPECT_EQ(compact.text(), R"({"b":1,"a":[]})");
}

TEST(JsonWriter, GenericValuesWriteObjectKeysInByteOrder) {
  const auto value = nlohmann::json::parse(R"({"b":[{"z":1,"a":-2}],"a":0.5,"B":true,"é":null})");
  EXPECT_EQ(compact_text(value), R"({"B":true,"a":0.5,"b":[{"a":-2,"z":1}],"é":null})");
}

}  // namespace
}  // namespace zarvo::json
