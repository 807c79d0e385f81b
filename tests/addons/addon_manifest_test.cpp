/*
 * Pins how add-on manifests are parsed, from JSON text and from a file on disk, and how an add-on
 * id is checked against a data folder. Many cases take one small valid manifest, change a field,
 * dump it to text and compare the parser's message. Faults in the content of a well-formed
 * manifest have their own sentence. Broken JSON, wrong types and missing fields share the prefix
 * "addon.json ist fehlerhaft: " followed by detail. The file reader is tested apart, since it adds
 * errors for files that cannot be read.
 */
#include "addons/addon_manifest.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "support/temp_dir.hpp"

namespace zarvo::addons {
namespace {

// The tests compare these texts in full, so a reworded message in the parser has to be changed
// here as well.
const std::string kIdMessage = "Die Kennung darf nur Kleinbuchstaben, Ziffern, Bindestrich und Unterstrich enthalten.";
const std::string kEntryMessage = "Der Einstiegspunkt muss ein einfacher Dateiname im Add-on-Verzeichnis sein.";
const std::string kIconMessage =
    "Das Sinnbild muss ein Name aus der Zeichensammlung sein oder eine .svg- oder .png-Datei im Add-on-Verzeichnis.";
const std::string kLongLabel =
    "Die Beschriftung der Seite ist länger als 24 Zeichen und passt nicht in die Seitenleiste.";

// Leaves out description, author, events, settings and view, so a test of the defaults sees what
// the parser fills in by itself.
nlohmann::json minimal() {
  return {{"formatVersion", 1}, {"id", "notiz"}, {"name", "Notizen"}, {"version", "1.0.0"}, {"entry", "run.sh"}};
}

// Folds both outcomes into one string, so that a table can list refused and accepted manifests
// side by side.
std::string parse_error(const std::string& text) {
  auto parsed = parse_addon_manifest(text);
  return parsed ? std::string("accepted") : parsed.error().message();
}

// A json object cannot hold the same key twice, so tests of repeated keys bypass this helper and
// pass raw text to the parser.
std::string check(const nlohmann::json& manifest) { return parse_error(manifest.dump()); }

// Replaces the field if the minimal manifest has it and adds it otherwise, which is how unknown
// fields such as "homepage" get in.
nlohmann::json with(std::string key, nlohmann::json value) {
  auto manifest = minimal();
  manifest[std::move(key)] = std::move(value);
  return manifest;
}

// The default is "a" whatever the options are. The parser does not require it to be among them: a
// choice whose one option is "x" is accepted below.
nlohmann::json choice(std::string key, nlohmann::json options) {
  return {
      {"key", std::move(key)}, {"label", "L"}, {"type", "choice"}, {"options", std::move(options)}, {"default", "a"}};
}

// An absent description becomes an empty string, while an absent author or view stays unset.
TEST(AddonManifest, MinimalManifestGetsTheDefaults) {
  auto parsed = parse_addon_manifest(minimal().dump());
  ASSERT_TRUE(parsed) << parsed.error().message();
  EXPECT_EQ(parsed->id, "notiz");
  EXPECT_EQ(parsed->description, "");
  EXPECT_FALSE(parsed->author);
  EXPECT_TRUE(parsed->events.empty());
  EXPECT_TRUE(parsed->settings.empty());
  EXPECT_FALSE(parsed->view);
}

// A manifest with several faults reports the first one in the parser's order. The format comes
// before the id, and a setting's blank key comes before its empty list of options, so moving a
// check in the parser changes which message appears.
TEST(AddonManifest, ChecksRunInOrderWithTheirMessages) {
  const std::string format_2 = "Dieses Add-on ist für Format 2 gebaut, Zarvo Dedev versteht Format 1.";
  // Carries two faults at once, a foreign format and an upper-case id. The expected text is the
  // one about the format.
  auto bad_id_format_2 = with("formatVersion", 2);
  bad_id_format_2["id"] = "Bad";
  // Limits differ in their unit. The entry name is measured in bytes: 95 ASCII letters followed by
  // two-byte "ä" stay below 128 characters but pass 128 bytes and are refused. The view label is
  // measured in characters: 24 "ä" take 48 bytes and are accepted.
  const struct {
    nlohmann::json manifest;
    // Blanks count towards the label's length, so two spaces and 23 letters make 25 and are too
    // long, yet a label or name of nothing but blanks counts as missing. For the name, a no-break
    // space is a blank too.
    std::string expected;
  } cases[] = {
      {with("formatVersion", 2), format_2},
      {with("formatVersion", 0), "Dieses Add-on ist für Format 0 gebaut, Zarvo Dedev versteht Format 1."},
      {bad_id_format_2, format_2},
      {with("id", std::string(64, 'a')), "accepted"},
      {with("id", std::string(65, 'a')), kIdMessage},
      {with("id", ""), kIdMessage},
      {with("id", "Notizen"), kIdMessage},
      {with("id", "my.addon"), kIdMessage},
      {with("id", "über"), kIdMessage},
      {with("id", "notiz-sammler_2"), "accepted"},
      {with("name", "   "), "Dem Add-on fehlt ein Name."},
      {with("name", "\u00a0"), "Dem Add-on fehlt ein Name."},
      {with("version", ""), "Dem Add-on fehlt eine Fassungsnummer."},
      {with("entry", "bin\\tool.exe"), kEntryMessage},
      {with("entry", "bin/tool.exe"), kEntryMessage},
      {with("entry", "C:tool.exe"), kEntryMessage},
      {with("entry", "."), kEntryMessage},
      {with("entry", ".."), kEntryMessage},
      {with("entry", std::string(128, 'x')), "accepted"},
      {with("entry", std::string(64, 'x') + std::string(31, 'a') + "äääääääääääääääää"), kEntryMessage},
      {with("icon", "ICON.SVG"), "accepted"},
      {with("icon", "logo.Png"), "accepted"},
      {with("icon", ".svg"), "accepted"},
      {with("icon", nullptr), "accepted"},
      {with("icon", "icon.jpg"), kIconMessage},
      {with("icon", "svg"), kIconMessage},
      {with("icon", "img/icon.svg"), kIconMessage},
      {with("icon", "star"), kIconMessage},
      {with("icon", ""), kIconMessage},
      {with("view", {{"label", std::string(24, 'x')}}), "accepted"},
      {with("view", {{"label", "ääääääääääääääääääääääää"}}), "accepted"},
      {with("view", {{"label", std::string(25, 'x')}}), kLongLabel},
      {with("view", {{"label", "  " + std::string(23, 'x')}}), kLongLabel},
      {with("view", {{"label", "   "}}), "Der Seite des Add-ons fehlt eine Beschriftung."},
      {with("settings", {choice("mode", nlohmann::json::array())}), "Die Auswahl „mode“ hat keine Möglichkeiten."},
      {with("settings", {{{"key", "b"},
                          {"label", "L"},
                          {"type", "boolean"},
                          {"options", nlohmann::json::array()},
                          {"default", true}}}),
       "accepted"},
      {with("settings",
            {{{"key", "b"}, {"label", "L"}, {"options", {{{"value", 1}}, 5}}, {"type", "boolean"}, {"default", true}}}),
       "accepted"},
      {with("settings", {{{"key", "b"}, {"label", "L"}, {"type", "boolean"}, {"options", "keine"}, {"default", true}}}),
       "accepted"},
      {with("settings", {choice(" ", nlohmann::json::array())}), "Eine Einstellung hat keinen Schlüssel."},
      {with("settings",
            {choice("a", {{{"value", "x"}, {"label", ""}}}), choice("a", {{{"value", "x"}, {"label", ""}}})}),
       "accepted"},
      {with("homepage", {{"nested", {1, 2}}}), "accepted"},
  };
  for (const auto& c : cases) EXPECT_EQ(check(c.manifest), c.expected) << c.manifest.dump();
}

TEST(AddonManifest, MalformedManifestsNameTheFile) {
  // The inner braces hold five values, not key and value pairs, so this builds a setting written
  // as an array. Settings must be objects.
  auto setting_array = with("settings", {{"k", "L", "boolean", nullptr, true}});
  // Null is refused for description, events and settings, although an icon may be null. The format
  // must be an integer: 1.0 is dumped with its decimal point and fails. Type names are
  // case-sensitive, and neither a byte order mark in front nor text after the object is tolerated.
  // In the raw literal, \xff is four characters, an escape JSON does not know.
  const std::string cases[] = {
      with("view", nlohmann::json::object()).dump(),
      with("settings", {{{"key", "k"}, {"label", "L"}, {"type", "choice"}, {"default", 1}}}).dump(),
      with("settings", {{{"key", "k"}, {"label", "L"}, {"type", "number"}, {"default", 1}}}).dump(),
      with("settings", {{{"key", "k"}, {"label", "L"}, {"type", "Boolean"}, {"default", 1}}}).dump(),
      setting_array.dump(),
      with("settings", {{{"key", "k"}, {"label", "L"}, {"type", "boolean"}}}).dump(),
      with("settings", {choice("k", {{{"value", 1}, {"label", "x"}}})}).dump(),
      with("description", nullptr).dump(),
      with("events", nullptr).dump(),
      with("settings", nullptr).dump(),
      with("events", {1}).dump(),
      with("formatVersion", 1.0).dump(),
      with("formatVersion", "1").dump(),
      with("id", 5).dump(),
      R"({"formatVersion":1,"id":"a","name":"n","name":"m","version":"1","entry":"e"})",
      R"({"formatVersion":1,"id":"a","name":"n","version":"1"})",
      "\xEF\xBB\xBF" + minimal().dump(),
      "",
      minimal().dump() + " x",
      R"({"formatVersion":1,"id":"a","name":"\xff","version":"1","entry":"e"})",
  };
  for (const auto& text : cases) {
    // Compares the prefix alone, because the detail after it differs from case to case.
    EXPECT_TRUE(parse_error(text).starts_with("addon.json ist fehlerhaft: ")) << text << " -> " << parse_error(text);
  }
}

// An option read as a generic value would keep the last of two equal keys;
// the option is a record, and a record refuses a repeated field. A boolean
// setting's options are never read.
TEST(AddonManifest, ARepeatedKeyInAnOptionIsRefused) {
  // Written as text because both "value" keys must reach the parser; building the option as a json
  // object would drop one of them.
  const auto manifest = [](std::string_view type) {
    return R"({"formatVersion":1,"id":"a","name":"n","version":"1","entry":"e","settings":[{"key":"k","label":"L",)"
           R"("type":")" +
           std::string(type) + R"(","options":[{"value":"a","value":"b","label":"x"}],"default":"a"}]})";
  };
  const auto error = parse_error(manifest("choice"));
  EXPECT_TRUE(error.starts_with("addon.json ist fehlerhaft: duplicate field `value`")) << error;
  // The same text passes once the type is boolean, even with the string "a" as its default: the
  // default's type is not checked against the setting's type.
  EXPECT_TRUE(parse_addon_manifest(manifest("boolean")));
}

TEST(AddonManifest, NullDefaultCountsAsPresentAndWhitespaceAroundIsFine) {
  auto manifest = with("settings", {{{"key", "k"}, {"label", "L"}, {"type", "boolean"}, {"default", nullptr}}});
  // Spaces, tabs and line ends around the object are JSON whitespace and pass, unlike the trailing
  // " x" in the malformed cases.
  auto parsed = parse_addon_manifest(" \r\n\t" + manifest.dump() + "\n ");
  ASSERT_TRUE(parsed) << parsed.error().message();
  // The null is kept as the value. A setting without the key is refused, so presence is what
  // counts, not content.
  EXPECT_TRUE(parsed->settings.at(0).default_value.is_null());
}

TEST(AddonManifest, AMissingFileNamesTheFileAndNoPath) {
  testing::TempDir folder;
  auto read = read_addon_manifest(folder.path() / "addon.json");
  ASSERT_FALSE(read);
  EXPECT_TRUE(read.error().message().starts_with("addon.json nicht lesbar: ")) << read.error().message();
  // The temporary folder is part of the path handed in, so finding it in the message would mean
  // that the path had leaked into the text.
  EXPECT_EQ(read.error().message().find(folder.path().string()), std::string::npos);
  EXPECT_EQ(read.error().code(), "addon");
  EXPECT_TRUE(read.error().recoverable());
}

TEST(AddonManifest, ReadsTheFile) {
  testing::TempDir folder;
  // The stream is a temporary, destroyed at the end of this statement, which flushes and closes
  // the file before it is read.
  std::ofstream(folder.path() / "addon.json") << minimal().dump();
  EXPECT_TRUE(read_addon_manifest(folder.path() / "addon.json"));
}

TEST(AddonManifest, AddonIdCheck) {
  EXPECT_EQ(check_addon_id("/root", "Foo").error().message(), kIdMessage);
  // On success the result is the id joined to the data folder, so callers get the add-on's folder
  // and the check in one step.
  EXPECT_EQ(*check_addon_id("/root", "foo"), std::filesystem::path("/root/foo"));
  EXPECT_FALSE(check_addon_id("", "foo")) << "no data folder: not an add-on in the working folder";
}

}  // namespace
}  // namespace zarvo::addons
