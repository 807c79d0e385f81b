/*
 * Checks how the page an add-on sends is read, cut to its limits and written out as JSON. Reading
 * is strict about types and fails the whole page at one fault, while limiting never fails: it
 * shortens texts and lists and drops unknown icons. The helper at the top runs the three steps in
 * that order, so most expectations are the final JSON text.
 */
#include "addons/addon_view.hpp"

#include <gtest/gtest.h>

#include "base/text.hpp"

namespace zarvo::addons {
namespace {

// Reading errors come back with the prefix "error: ", which no serialized page has, as those begin
// with a brace.
std::string page_json(const nlohmann::json& view) {
  auto page = read_view_data(view);
  if (!page) return "error: " + page.error().message();
  return serialize_view_data(limit_view_data(std::move(*page)));
}

// Uses the id as the label too, so an expected list can be built from the ids alone.
nlohmann::json actions(std::initializer_list<const char*> ids) {
  auto list = nlohmann::json::array();
  for (const auto* id : ids) list.push_back({{"id", id}, {"label", id}});
  return list;
}

TEST(AddonView, EmptyPages) {
  const std::string empty = R"({"note":null,"items":[],"actions":[]})";
  // No view at all, a null view and an empty object all give the same empty page.
  EXPECT_EQ(serialize_view_data(*read_view_data(std::nullopt)), empty);
  EXPECT_EQ(page_json(nullptr), empty);
  EXPECT_EQ(page_json(nlohmann::json::object()), empty);
}

TEST(AddonView, ObjectAndArrayForms) {
  // The braces make an array with one string. Arrays are read by position, with the note first.
  EXPECT_EQ(page_json({"n"}), R"({"note":"n","items":[],"actions":[]})");
  // An action's positions are id, label, danger and icon; an item's begin with id, title and text.
  // What is left out gets its default, which is an empty string for the text and null for the
  // title. Unknown keys such as "extra" are ignored.
  EXPECT_EQ(page_json({{"note", "n"},
                       {"extra", 1},
                       {"items", {{{"title", "t"}, {"actions", {{"x", "X", true, "copy"}}}}, {"i", nullptr, "text"}}}}),
            R"({"note":"n","items":[{"id":null,"title":"t","text":"","meta":null,"actions":[{"id":"x","label":"X",)"
            R"("danger":true,"icon":"copy"}]},{"id":"i","title":null,"text":"text","meta":null,"actions":[]}],)"
            R"("actions":[]})");
}

TEST(AddonView, FaultsFailTheWholePage) {
  // Null is not the same as leaving a key out: "items" may be missing but not null. Values are not
  // converted either, so "true" is no boolean and 5 is no id.
  const nlohmann::json faults[] = {
      "text",
      {nullptr, nullptr, nullptr, nullptr},
      {{"items", nullptr}},
      {{"items", {{{"text", nullptr}}}}},
      {{"actions", {{{"id", "a"}}}}},
      {{"actions", {{{"id", "a"}, {"label", "A"}, {"danger", "true"}}}}},
      {{"items", {1}}},
      {{"items", {{{"id", 5}}}}},
  };
  for (const auto& view : faults) EXPECT_TRUE(page_json(view).starts_with("error: ")) << view.dump();
  EXPECT_EQ(view_fault("x").message(), "Die Seite des Add-ons ist fehlerhaft: x");
}

TEST(AddonView, TextsAreCutToTheirLimitsByCharacters) {
  EXPECT_EQ(truncate_chars(std::string(240, 'n'), 240), std::string(240, 'n'));
  // The ellipsis counts towards the limit: 241 letters become 239 and "…", 240 characters in all.
  EXPECT_EQ(truncate_chars(std::string(241, 'n'), 240), std::string(239, 'n') + "…");
  EXPECT_EQ(text::char_count(truncate_chars(std::string(2001, 't'), 2000)), 2000u);
  std::string wide;
  // Each of these takes four bytes in UTF-8, so a limit counted in bytes would cut far earlier
  // than after 64 characters.
  for (int i = 0; i < 65; ++i) wide += "😀";
  EXPECT_EQ(text::char_count(truncate_chars(wide, 64)), 64u);
  EXPECT_EQ(truncate_chars(std::string(32, 'a') + "ääääääääääääääääääääääääääääääää", 64),
            std::string(32, 'a') + "ääääääääääääääääääääääääääääääää");
  // Unlike truncate_chars, this cuts without adding an ellipsis.
  EXPECT_EQ(take_chars("äbc", 2), "äb");

  auto page = read_view_data(nlohmann::json{{"items", nlohmann::json::array()}});
  ASSERT_TRUE(page);
  // Filled by hand with ids 0 to 249, after reading, so it is the limiting step that has to cut
  // the list. The first 200 stay, which makes "199" the last.
  for (int i = 0; i < 250; ++i) page->items.push_back({std::to_string(i), std::nullopt, "", std::nullopt, {}});
  const auto limited = limit_view_data(std::move(*page));
  ASSERT_EQ(limited.items.size(), 200u);
  EXPECT_EQ(limited.items.back().id, "199");
}

TEST(AddonView, ButtonListsKeepFourWithAnId) {
  EXPECT_EQ(page_json({{"actions", actions({"a", "b", "c", "d", "e", "f"})}}),
            page_json({{"actions", actions({"a", "b", "c", "d"})}}));
  // The button with the blank id is removed before counting to four. In the other order, only "a",
  // "b" and "c" would be left.
  EXPECT_EQ(page_json({{"actions", actions({" ", "a", "b", "c", "d", "e"})}}),
            page_json({{"actions", actions({"a", "b", "c", "d"})}}));
  // Icon names must match exactly, in case and without blanks. An unknown one becomes null, and
  // the button itself stays.
  const auto icons = page_json({{"actions",
                                 {{{"id", "1"}, {"label", ""}, {"icon", "Copy"}},
                                  {{"id", "2"}, {"label", ""}, {"icon", " copy"}},
                                  {{"id", "3"}, {"label", ""}, {"icon", "copy"}}}}});
  EXPECT_EQ(icons, R"({"note":null,"items":[],"actions":[{"id":"1","label":"","danger":false,"icon":null},)"
                   R"({"id":"2","label":"","danger":false,"icon":null},{"id":"3","label":"","danger":false,)"
                   R"("icon":"copy"}]})");
}

}  // namespace
}  // namespace zarvo::addons
