// What the AI page asks of the command-line tools, answered by stand-in
// scripts: whether each is found and where, their model lists and Codex's
// quota.
#include "commands/werkzeuge.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "base/log.hpp"
#include "base/log_targets.hpp"
#include "support/child_processes.hpp"
#include "support/stand_in_tools.hpp"
#include "support/waiting.hpp"

namespace zarvo::commands {
namespace {

using testing::run_task;

// Flattens a result into one string, so a single comparison covers success, error code and text. A
// value gives "ok:[]" and the like. A gemini error adds its detail after the code, and other kinds
// give the code alone.
std::string outcome(const Result<std::string>& result) {
  if (result) return "ok:" + *result;
  return std::string(result.error().code()) +
         (result.error().kind() == ErrorKind::gemini ? ":" + result.error().detail() : "");
}

// Points the user profile at a folder under the test root, so the model cache that cache() writes
// is the one the commands read.
class WerkzeugCommands : public testing::StandInTools {
 protected:
  void SetUp() override {
    StandInTools::SetUp();
    env.set("USERPROFILE", profile().string());
  }

  std::filesystem::path profile() const { return root.path() / "profile"; }
  // Replaces the cache file as a whole. Binary mode keeps the bytes as given, which the case with
  // the lone 0xFF byte needs.
  void cache(const std::string& text) const {
    std::filesystem::create_directories(profile() / ".codex");
    std::ofstream(profile() / ".codex" / "models_cache.json", std::ios::binary) << text;
  }
};

TEST_F(WerkzeugCommands, StatusNamesTheFoundToolOrNull) {
  EXPECT_EQ(get_codex_status(), R"({"installed":false,"path":null})");
  EXPECT_EQ(get_antigravity_status(), R"({"installed":false,"path":null})");
  // A folder name that is no UTF-8 is shown with the replacement character.
  const auto odd = root.path() / "b\xffin";
  std::filesystem::create_directories(odd);
  // PATH now holds only the odd folder, so both tools can be found nowhere else.
  env.set("PATH", odd.string());
  testing::write_script(odd, "codex", "");
  testing::write_script(odd, "agy", "");
  // The single byte 0xFF turns into the three bytes EF BF BD, the UTF-8 form of U+FFFD. The raw
  // byte could not stand in JSON text.
  const std::string shown = (root.path() / "b\xef\xbf\xbdin").string();
  EXPECT_EQ(get_codex_status(), R"({"installed":true,"path":")" + shown + R"(/codex"})");
  EXPECT_EQ(get_antigravity_status(), R"({"installed":true,"path":")" + shown + R"(/agy"})");
}

TEST_F(WerkzeugCommands, CodexModelsComeFromTheToolsCache) {
  EXPECT_EQ(outcome(list_codex_models()), "gemini:Die Codex-CLI wurde nicht gefunden.");
  // An empty script is enough here: the tool has to be found, but the models come from the cache
  // file and not from its output.
  tool("codex", "");
  log::LogCapture logs;
  EXPECT_EQ(outcome(list_codex_models()), "ok:[]") << "no cache yet";
  const auto missing = logs.with_message("Keine Modellliste von Codex gefunden", "zarvo_voice_lib::llm::codex");
  ASSERT_EQ(missing.size(), 1u);
  EXPECT_EQ(missing[0].level, log::Level::debug);
  EXPECT_EQ(missing[0].field("pfad")->value, (profile() / ".codex" / "models_cache.json").string());

  struct Row {
    const char* name;
    std::string cache;
    std::string expected;
  };
  // In the first row three of the eight entries survive. Slugs and names are trimmed, only the
  // exact word "hide" hides an entry, and a blank, missing or non-text slug drops it. An empty or
  // non-text name falls back to the slug, and the repeated gpt-5 is kept. The other rows give an
  // empty list, not an error.
  const Row rows[] = {
      {"the table's rules",
       R"({"fetched":1,"models":[)"
       R"({"slug":" gpt-5 ","display_name":" GPT-5 "},)"
       R"({"slug":"hidden","visibility":"hide"},)"
       R"({"slug":"capital","visibility":"Hide","display_name":""},)"
       R"({"slug":"  "},{"display_name":"no slug"},{"slug":5},"text",)"
       R"({"slug":"gpt-5","display_name":7}]})",
       R"(ok:[{"id":"gpt-5","label":"GPT-5"},{"id":"capital","label":"capital"},{"id":"gpt-5","label":"gpt-5"}])"},
      {"no models member", R"({"other":[]})", "ok:[]"},
      {"not a cache", R"({"models":{}})", "ok:[]"},
      {"not JSON", "kaputt", "ok:[]"},
      {"more after the document", R"({"models":[{"slug":"a"}]} x)", "ok:[]"},
  };
  for (const auto& row : rows) {
    cache(row.cache);
    // Without clearing, lines of earlier rows would be counted too and the size check below would
    // fail from the second row on.
    logs.clear();
    EXPECT_EQ(outcome(list_codex_models()), row.expected) << row.name;
    const auto read = logs.with_message("Codex-Modelle gelesen", "zarvo_voice_lib::llm::codex");
    ASSERT_EQ(read.size(), 1u) << row.name;
    EXPECT_EQ(read[0].level, log::Level::info);
    EXPECT_EQ(read[0].field("anzahl")->value, row.expected == "ok:[]" ? "0" : "3") << row.name;
  }

  // A file that is no UTF-8 is logged as if there were no list, while "kaputt" above counted as
  // read with 0 models.
  cache("\xff");
  logs.clear();
  EXPECT_EQ(outcome(list_codex_models()), "ok:[]");
  EXPECT_EQ(logs.with_message("Keine Modellliste von Codex gefunden").size(), 1u) << "no UTF-8 is no cache";

  // USERPROFILE has to go first, so that the profile can only come from HOME.
  env.set("USERPROFILE", std::nullopt);
  env.set("HOME", profile().string());
  cache(R"({"models":[{"slug":"home"}]})");
  EXPECT_EQ(outcome(list_codex_models()), R"(ok:[{"id":"home","label":"home"}])") << "the Linux profile is HOME";
}

TEST_F(WerkzeugCommands, AntigravityModelsComeFromItsListing) {
  EXPECT_EQ(outcome(run_task(runtime, list_antigravity_models())), "gemini:Die Antigravity-CLI wurde nicht gefunden.");
  // It lists, then fails: the list still counts.
  tool("agy", recording("readlink /proc/$$/fd/0 > \"$ZARVO_RECORD.stdin\"\n"
                        "printf 'flash\\tGemini Flash\\r\\nkein tab\\npro \\t Gemini Pro\\tneu'\nexit 3\n"));
  log::LogCapture logs;
  // The carriage return after "Gemini Flash" is dropped and the line without a tab is skipped. The
  // last line counts though no line break ends it: it is split at its first tab and trimmed on
  // both sides, and the second tab stays in the label, written as \t in the JSON.
  EXPECT_EQ(outcome(run_task(runtime, list_antigravity_models())),
            R"(ok:[{"id":"flash","label":"Gemini Flash"},{"id":"pro","label":"Gemini Pro\tneu"}])");
  EXPECT_EQ(note(".args"), "models\n");
  EXPECT_EQ(note(".env"), "true\n");
  EXPECT_EQ(note(".pwd"), (roaming() / "de.zarvo.voice" / "agy").string() + "\n");
  // With /dev/null as input, a tool that asks a question reads end of file at once instead of
  // waiting for an answer.
  EXPECT_EQ(note(".stdin"), "/dev/null\n");
  const auto listed = logs.with_message("Antigravity-Modelle abgefragt", "zarvo_voice_lib::llm::antigravity");
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].field("anzahl")->value, "2");

  // This script succeeds but prints nothing to standard output. An empty listing is an error here,
  // unlike the empty Codex cache above.
  tool("agy", "echo 'Bitte anmelden' >&2\n");
  const std::string none =
      "Antigravity hat keine Modelle gemeldet. Ist die Anmeldung noch gültig?              "
      "Einmal `agy` in einer Eingabeaufforderung starten und anmelden.";
  // The run of spaces is part of the message. The length is in bytes, so the ü counts as two.
  EXPECT_EQ(none.size(), 148u);
  EXPECT_EQ(outcome(run_task(runtime, list_antigravity_models())), "gemini:" + none);

  // Found, but its interpreter is missing.
  std::ofstream(bin() / "agy", std::ios::trunc) << "#!/nonexistent/sh\n";
  // Truncating kept the script's mode, so the tool is still found and only starting it fails. The
  // end of the message varies with the system, so just its beginning is compared.
  const auto unstartable = run_task(runtime, list_antigravity_models());
  ASSERT_FALSE(unstartable);
  EXPECT_TRUE(unstartable.error().detail().starts_with("Antigravity liess sich nicht starten: "))
      << unstartable.error().detail();
}

TEST_F(WerkzeugCommands, CodexLimitsAreWrittenForThePage) {
  EXPECT_EQ(outcome(run_task(runtime, get_codex_limits())), "gemini:Die Codex-CLI wurde nicht gefunden.");
  // The script plays the server side line by line: it answers the first request with id 1, reads
  // the notification without a reply, then answers the limits request with id 2. The primary
  // window leaves out two members, which have to appear as null, and 12 is written as 12.0.
  tool("codex",
       "read init\necho '{\"id\":1,\"result\":{}}'\nread initialized\nread limits\n"
       "echo '{\"id\":2,\"result\":{\"rateLimits\":{\"primary\":{\"usedPercent\":12},"
       "\"secondary\":{\"usedPercent\":40.5,\"windowDurationMins\":10080,\"resetsAt\":1767225600},"
       "\"planType\":\"plus\"}}}'\n");
  EXPECT_EQ(outcome(run_task(runtime, get_codex_limits())),
            R"(ok:{"primary":{"usedPercent":12.0,"windowDurationMins":null,"resetsAt":null},)"
            R"("secondary":{"usedPercent":40.5,"windowDurationMins":10080,"resetsAt":1767225600},"planType":"plus"})");
}

}  // namespace
}  // namespace zarvo::commands
