/*
 * Pins how settings JSON becomes a Settings value and how such a value is written back. Rows of
 * input text go through deserialize_settings, and each one either inspects the resulting value or
 * compares the full error text, position included. A second entry point,
 * deserialize_settings_value, takes JSON that is already parsed and follows the same rules without
 * the position. The writer tests look at key order, sorted maps, null for NaN and escaping, and
 * both read the written text again, one expecting refusal and the other equality.
 */
#include "core/config/settings_read.hpp"

#include <cmath>
#include <functional>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/log.hpp"
#include "core/config/settings_write.hpp"
#include "core/config/validation.hpp"

namespace zarvo::core {
namespace {

// One input text with the outcome expected of it. The views point at string literals, which live
// as long as the program, so the table needs no copies.
struct ReadCase {
  std::string_view text;
  // Empty: the text reads; otherwise the reading error's text.
  std::string_view error;
  // Does nothing by default, so a row that expects an error can leave it out. The loop calls it
  // without asking whether it is set, and an empty std::function would throw there.
  std::function<void(const Settings&)> check = [](const Settings&) {};
};

TEST(SettingsRead, CasesOfTheReadingRules) {
  // For a value of the wrong type the column is that of its last character, counted from 1: in
  // {"gemini": {"timeoutMs": 4000.0}} the number covers columns 26 to 31, so the error names 31. A
  // duplicate key is reported at its own closing quote, before its value is read; the second
  // "mode" ends at column 39. A surplus array element is reported at its first character.
  const ReadCase cases[] = {
      {R"({})", "", [](const Settings& s) { EXPECT_EQ(s, default_settings()); }},
      {R"({"hotkey": {}})", "",
       [](const Settings& s) {
         EXPECT_EQ(s.hotkey.toggle, "Ctrl+Shift+Win");
         EXPECT_EQ(s.hotkey.prompt, "Ctrl+Alt+Win");
       }},
      {R"({"hotkey": {"toggle": null}})", "",
       [](const Settings& s) {
         // null differs from a missing key: it clears the optional, while prompt, absent here,
         // keeps its default.
         EXPECT_EQ(s.hotkey.toggle, std::nullopt);
         EXPECT_EQ(s.hotkey.prompt, "Ctrl+Alt+Win");
       }},
      {R"({"gemini": {"timeoutMs": 4000.0}})",
       "invalid type: floating point `4000.0`, expected u32 at line 1 column 31"},
      {R"({"gemini": {"timeoutMs": 1e3}})", "invalid type: floating point `1000.0`, expected u32 at line 1 column 28"},
      {R"({"appearance": {"barScale": -5}})", "invalid value: integer `-5`, expected u32 at line 1 column 30"},
      {R"({"audio": {"vadSilenceMs": "900"}})", "invalid type: string \"900\", expected u32 at line 1 column 32"},
      {R"({"audio": {"inputGain": 2, "vadSensitivity": -0.25}})", "",
       [](const Settings& s) {
         // Float fields accept an integer literal such as 2, whereas u32 fields refuse 4000.0
         // although it is a whole number.
         EXPECT_EQ(s.audio.input_gain, 2.0f);
         // Reading does not check ranges. -0.25 passes here, and it is validate_settings that
         // limits this field to 0.0 to 1.0.
         EXPECT_EQ(s.audio.vad_sensitivity, -0.25f);
       }},
      {R"({"audio": {"inputGain": 1e39}})", "", [](const Settings& s) { EXPECT_TRUE(std::isinf(s.audio.input_gain)); }},
      {R"({"appearance": {"barStyle": "Glass"}})",
       "unknown variant `Glass`, expected one of `glass`, `static`, `minimal` at line 1 column 35"},
      {R"({"appearance": {"barStyle": {"minimal": null}}})", "",
       [](const Settings& s) { EXPECT_EQ(s.appearance.bar_style, BarStyle::minimal); }},
      {R"({"mode": "Local"})", "unknown variant `Local`, expected `local` or `ai_enhanced` at line 1 column 16"},
      {R"({"mode": 1})", "expected value at line 1 column 10"},
      {R"({"gemini": {"provider": "openai_compatible"}})", "",
       [](const Settings& s) { EXPECT_EQ(s.gemini.provider, core::Anbieter::openai_compatible); }},
      {R"({"general": null})", "invalid type: null, expected struct GeneralSettings at line 1 column 16"},
      {R"({"general": {"theme": "hell", "farbe": {"x": [1, 2]}}})", "",
       [](const Settings& s) {
         EXPECT_EQ(s.general.theme, "hell");
         // The unknown key is skipped on reading together with its nested content, so the next
         // write loses it.
         EXPECT_EQ(serialize_settings_value(s).find("farbe"), std::string::npos);
       }},
      {R"({"input": {"typingApps": []}})", "", [](const Settings& s) { EXPECT_TRUE(s.input.typing_apps.empty()); }},
      {R"({"input": {}})", "",
       [](const Settings& s) { EXPECT_EQ(s.input.typing_apps, std::vector<std::string>{"java"}); }},
      {R"({"input": {"typingApps": null}})", "invalid type: null, expected a sequence at line 1 column 29"},
      {R"({"input": {"typingApps": ["a", 1]}})", "invalid type: integer `1`, expected a string at line 1 column 32"},
      {R"({"mode": "local", "general": {}, "mode": "local"})", "duplicate field `mode` at line 1 column 39"},
      {R"({"general": {"theme": "a", "theme": "b"}})", "duplicate field `theme` at line 1 column 34"},
      {R"({"addons": {"sources": {"x": "a", "x": "b"}}})", "",
       [](const Settings& s) { EXPECT_EQ(s.addons.sources.at("x"), "b"); }},
      {R"({"addons": {"sources": {"x": 1}}})", "invalid type: integer `1`, expected a string at line 1 column 30"},
      {R"({"addons": {"config": {"a": [{"b": 1, "a": 2}], "a": {"k": 1, "k": 2}}}})", "",
       [](const Settings& s) { EXPECT_EQ(s.addons.config.at("a").compact, R"({"k":2})"); }},
      {R"({"integrations": {"snippets": [{"text": "x"}]}})", "missing field `keyword` at line 1 column 44"},
      {R"({"integrations": {"snippets": [{"keyword": "k"}]}})", "missing field `text` at line 1 column 47"},
      {R"({"integrations": {"snippets": [{"keyword": "k", "text": "t", "keyword": "x"}]}})",
       "duplicate field `keyword` at line 1 column 70"},
      {R"({"integrations": {"snippets": [["k"]]}})",
       "invalid length 1, expected struct Snippet with 2 elements at line 1 column 36"},
      {R"({"integrations": {"snippets": [["k", "t", "x"]]}})", "trailing characters at line 1 column 43"},
      {R"({"integrations": {"snippets": [["k", "t"], {"text": "u", "keyword": "l"}]}})", "",
       [](const Settings& s) {
         // The first snippet is an array, filled by position with keyword and then text. The
         // second is an object, where the order of keys does not matter.
         EXPECT_EQ(s.integrations.snippets, (std::vector<Snippet>{{"k", "t"}, {"l", "u"}}));
       }},
      {R"(["ai_enhanced", {"theme": "t"}])", "",
       [](const Settings& s) {
         // The whole settings may also come as an array: mode first, general second. Fields past
         // its end, such as advanced, get their defaults. Moving a field to another position would
         // change what such a text means.
         EXPECT_EQ(s.mode, ProcessingMode::ai_enhanced);
         EXPECT_EQ(s.general.theme, "t");
         EXPECT_EQ(s.advanced, AdvancedSettings{});
       }},
      {R"({"privacy": [true, false, true]})", "",
       [](const Settings& s) {
         // This struct takes up to four elements by position. Three are enough; a fifth is
         // refused, as the next row shows.
         EXPECT_TRUE(s.privacy.show_last_transcript);
         EXPECT_TRUE(s.privacy.count_target_apps);
         EXPECT_FALSE(s.privacy.share_usage_data);
       }},
      {R"({"privacy": [true, false, true, false, true]})", "trailing characters at line 1 column 40"},
      {R"({"whisper": {"threads": null, "unloadAfterIdleMins": 30, "modelDir": "D:\\m"}})", "",
       [](const Settings& s) {
         EXPECT_EQ(s.whisper.threads, std::nullopt);
         EXPECT_EQ(s.whisper.unload_after_idle_mins, 30u);
         EXPECT_EQ(s.whisper.model_dir, "D:\\m");
       }},
      {R"({"whisper": {"threads": "4"}})", "invalid type: string \"4\", expected u32 at line 1 column 27"},
      {R"({"advanced": {"debugLogging": 1}})", "invalid type: integer `1`, expected a boolean at line 1 column 31"},
      {"{\n  \"audio\": {\n    \"maxRecordingSecs\": 12.5\n  }\n}",
       "invalid type: floating point `12.5`, expected u32 at line 3 column 28"},
  };
  for (const auto& c : cases) {
    const auto read = deserialize_settings(c.text);
    if (c.error.empty()) {
      // ASSERT rather than EXPECT, because the next line dereferences the result. A failure ends
      // the whole test, so later rows do not run.
      ASSERT_TRUE(read) << c.text << ": " << read.error().detail();
      c.check(*read);
    } else {
      ASSERT_FALSE(read) << c.text;
      EXPECT_EQ(read.error().detail(), c.error) << c.text;
    }
  }
}

// An unknown backend does not fail the read, unlike an unknown barStyle or mode above. It is
// replaced by auto_, and the warning tells what was found.
TEST(SettingsRead, UnknownComputePathFallsBackToAutoWithOneWarning) {
  // Each pair holds the JSON put into the text and the form expected in the log. Strings keep
  // their quotes there, and objects come out compact with sorted keys.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {R"("CUDA")", R"("CUDA")"}, {"null", "null"}, {"3", "3"}, {R"({"b": [1], "a": true})", R"({"a":true,"b":[1]})"},
      {R"("gpu")", R"("gpu")"},
  };
  for (const auto& [value, wert] : cases) {
    // Made anew for each row, so the count of one warning covers this row's read alone.
    log::LogCapture capture;
    // The value is pasted in raw, which lets a row hold null, a number or an object. The model
    // behind it shows that reading carries on after the replaced value.
    const auto read = deserialize_settings(R"({"whisper": {"backend": )" + std::string(value) + R"(, "model": "m"}})");
    ASSERT_TRUE(read) << value;
    EXPECT_EQ(read->whisper.backend, WhisperBackend::auto_);
    EXPECT_EQ(read->whisper.model, "m");
    const auto lines = capture.with_message("Unbekannter Rechenpfad in den Einstellungen — es gilt die Vorgabe",
                                            "zarvo_voice_lib::core::config");
    ASSERT_EQ(lines.size(), 1u) << value;
    EXPECT_EQ(lines[0].level, log::Level::warn);
    EXPECT_EQ(lines[0].field("wert")->value, wert);
    EXPECT_EQ(lines[0].field("vorgabe")->value, "auto");
  }
  // A known name and a missing backend log nothing at all. Case matters: "CUDA" warned above,
  // "cuda" does not.
  log::LogCapture capture;
  EXPECT_EQ(deserialize_settings(R"({"whisper": {"backend": "cuda"}})")->whisper.backend, WhisperBackend::cuda);
  EXPECT_EQ(deserialize_settings(R"({"whisper": {}})")->whisper.backend, WhisperBackend::auto_);
  EXPECT_TRUE(capture.records().empty());
}

TEST(SettingsRead, ParsedArgumentFollowsTheSameRules) {
  const auto read = deserialize_settings_value(nlohmann::json::parse(R"({"hotkey": {"prompt": null}, "x": 1})"));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->hotkey.prompt, std::nullopt);
  EXPECT_EQ(read->hotkey.toggle, "Ctrl+Shift+Win");
  // A parsed document carries no text position, so the error ends without a line and column.
  EXPECT_EQ(deserialize_settings_value(nlohmann::json::parse(R"({"appearance": {"barScale": "x"}})")).error().detail(),
            "invalid type: string \"x\", expected u32");
  // The text reader calls the same surplus element "trailing characters"; here the length of the
  // array is named instead. The wording of the two entry points is therefore not interchangeable.
  EXPECT_EQ(deserialize_settings_value(nlohmann::json::parse(R"({"privacy": [true, true, true, true, true]})"))
                .error()
                .detail(),
            "invalid length 5, expected fewer elements in array");
  EXPECT_EQ(deserialize_settings_value(nlohmann::json::parse(R"({"mode": null})")).error().detail(),
            "invalid type: null, expected string or map");
}

TEST(SettingsWrite, KeysInDeclarationOrderMapsSortedNonFiniteAsNull) {
  // The input has advanced first and mode last, and its map keys run backwards, so a writer that
  // echoed the input order would fail below.
  auto read = deserialize_settings(
      R"({"advanced": {"logTranscripts": true}, "addons": {"config": {"z": [{"b": 1, "a": 2}], "y": 0.5}, "sources": {"b": "1", "a": "2"}}, "mode": "ai_enhanced"})");
  ASSERT_TRUE(read);
  // Set after the read, because JSON has no literal for NaN.
  read->audio.input_gain = std::nanf("");
  const std::string text = serialize_settings_value(*read);
  EXPECT_TRUE(text.starts_with(R"({"mode":"ai_enhanced","general":{)")) << text;
  // Sorting reaches into nested config values too: {"b": 1, "a": 2} inside the list comes out with
  // a first. The enabled list is written although the input did not name it.
  EXPECT_NE(text.find(R"("addons":{"sources":{"a":"2","b":"1"},"enabled":[],"config":{"y":0.5,"z":[{"a":2,"b":1}]}})"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find(R"("inputGain":null)"), std::string::npos);
  EXPECT_TRUE(
      text.ends_with(R"("advanced":{"debugLogging":false,"showPerformanceMetrics":false,"logTranscripts":true}})"));
  // A null where a float belongs does not read back; validation keeps
  // such records away from the file.
  EXPECT_FALSE(deserialize_settings(text));
}

TEST(SettingsWrite, TextsKeepNonAsciiAndEscapeControls) {
  Settings s = default_settings();
  // Non-ASCII letters go out as they are, while the quotes and the line feed have to be escaped
  // for the JSON to stay valid.
  s.general.user_name = "Jörg \"J\"\n";
  // Already in compact form. Reading stores that form, so extra blanks here would make the
  // comparison after the round trip fail.
  s.addons.config["a"] = {R"({"b":[1,2.5,"ü"]})"};
  EXPECT_NE(serialize_settings_value(s).find(R"("userName":"Jörg \"J\"\n")"), std::string::npos);
  EXPECT_EQ(deserialize_settings(serialize_settings_pretty(s)).value(), s);
}

}  // namespace
}  // namespace zarvo::core
