/*
 * Checks the stored telemetry state through a real file in a temporary directory: reading it,
 * creating the installation id, counting errors, settling an upload and saving from several
 * threads. The tests load a state, change it, and compare its memory with the file's text or with
 * a second load from the same directory. Settling follows a fixed order: take the current counts,
 * send them, then hand the same counts back together with the id they were sent under.
 */
#include "telemetry/telemetry_state.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "base/log.hpp"
#include "support/temp_dir.hpp"
#include "telemetry/installation_id.hpp"

namespace zarvo::telemetry {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kId = "0123abcd-4567-89ef-0123-456789abcdef";

// The temporary stream is destroyed at the end of the statement, so the file is flushed and closed
// before a following load opens it. Binary mode on both sides keeps the comparisons byte for byte.
void write(const fs::path& path, std::string_view text) { std::ofstream(path, std::ios::binary) << text; }
std::string read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class TelemetryStateTest : public ::testing::Test {
 protected:
  fs::path file() const { return data.path() / "telemetrie.json"; }
  std::shared_ptr<TelemetryState> load() { return TelemetryState::load(data.path()); }

  testing::TempDir data;
};

TEST(InstallationId, NewIdsHaveTheFormAndDiffer) {
  const auto a = create_installation_id();
  const auto b = create_installation_id();
  ASSERT_TRUE(a && b);
  EXPECT_TRUE(is_installation_id(*a)) << *a;
  EXPECT_NE(*a, *b);
  // In turn: empty, last group one digit short, upper-case hex, one character too long, a slash
  // for a hyphen, and text shaped like a path.
  for (const auto* bad : {"", "00000000-0000-0000-0000-00000000000", "0123ABCD-4567-89ef-0123-456789abcdef",
                          "0123abcd-4567-89ef-0123-456789abcdef0", "0123abcd-4567-89ef-0123/456789abcdef",
                          "../../v1/protokoll/xyz-0000-0000-000000000000"}) {
    EXPECT_FALSE(is_installation_id(bad)) << bad;
  }
}

TEST_F(TelemetryStateTest, LoadCases) {
  const std::string id(kId);
  // Content that cannot be used gives no id and no counts instead of an error: version 2, no
  // version at all, or a trailing comma each lose an otherwise good id. Within the counts a
  // repeated key takes the later value, so "a":1 followed by "a":2 loads as 2. The word in
  // "zuletzt_gesendet" does not stop the rest from loading.
  const struct {
    std::string text;
    std::optional<std::string> kennung;
    ErrorCountMap fehler;
  } cases[] = {
      {R"({"version":1,"kennung":")" + id + R"(","zuletzt_gesendet":"Wort","offen":{"fehler":{"a":1,"a":2}}})",
       id,
       {{"a", 2}}},
      {R"({"version":1,"kennung":null,"x":{"y":[]}})", std::nullopt, {}},
      {R"({"version":1,"kennung":")" + id + R"("})", id, {}},
      {R"({"version":1,"offen":{}})", std::nullopt, {}},
      {R"({"version":1,"kennung":"../x"})", std::nullopt, {}},
      {R"({"version":2,"kennung":")" + id + R"("})", std::nullopt, {}},
      {R"({"kennung":")" + id + R"("})", std::nullopt, {}},
      {R"({"version":1,"kennung":")" + id + R"(",})", std::nullopt, {}},
      {R"({"version":1,"kennung":")" + id + R"(","kennung":null})", std::nullopt, {}},
      {R"({"version":1,"offen":{"fehler":{"a":-1}}})", std::nullopt, {}},
      {R"({"version":1,"kennung":5})", std::nullopt, {}},
      {R"({"version":1} {})", std::nullopt, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    write(file(), c.text);
    // Starts after the file is written, so the records checked below come from loading alone.
    log::LogCapture logs;
    const auto state = load();
    EXPECT_EQ(state->clone_kennung(), c.kennung);
    EXPECT_EQ(state->error_counts(), c.fehler);
    EXPECT_TRUE(logs.records().empty());
    EXPECT_EQ(read(file()), c.text) << "loading writes nothing";
  }
}

TEST_F(TelemetryStateTest, StartTelemetryCreatesTheIdOnceAndWritesTheFile) {
  const auto state = load();
  EXPECT_EQ(state->clone_kennung(), std::nullopt);
  const auto id = state->start_telemetry();
  ASSERT_TRUE(id);
  EXPECT_TRUE(is_installation_id(*id));
  // Pins the layout exactly: two-space indent, key order, null for a missing time and no newline
  // at the end.
  EXPECT_EQ(read(file()), "{\n  \"version\": 1,\n  \"kennung\": \"" + *id +
                              "\",\n  \"zuletzt_gesendet\": null,\n  \"offen\": {\n    \"fehler\": {}\n  }\n}");
  // With the file gone but the id still in memory, a second start must return the same id and save
  // again, even though nothing changed.
  fs::remove(file());
  EXPECT_EQ(state->start_telemetry(), id);
  EXPECT_TRUE(fs::exists(file())) << "written again";
  EXPECT_FALSE(fs::exists(data.path() / "telemetrie.json.tmp"));
  EXPECT_EQ(load()->clone_kennung(), id);
}

TEST_F(TelemetryStateTest, CountedReportsInTheirOrder) {
  const auto state = load();
  // Counting needs no installation id: the counts are saved while "kennung" is still null.
  for (const auto* code : {"clipboard", "target_changed", "clipboard", "clipboard"}) state->count_and_save(code);
  EXPECT_EQ(read(file()), R"({
  "version": 1,
  "kennung": null,
  "zuletzt_gesendet": null,
  "offen": {
    "fehler": {
      "clipboard": 3,
      "target_changed": 1
    }
  }
})");
}

TEST_F(TelemetryStateTest, AnAcceptedUploadSubtractsOnlyWhatWasSentAndOnlyForItsId) {
  const auto state = load();
  const auto id = *state->start_telemetry();
  state->count_and_save("clipboard");
  state->count_and_save("audio");
  // A copy of the counts at sending time: audio 1, clipboard 1. The next line raises clipboard to
  // 2, and accepting subtracts the copy, which leaves clipboard at 1 and drops audio, whose count
  // reached 0.
  const auto sent = state->error_counts();
  state->count_and_save("clipboard");  // while the upload was under way
  state->accept_upload(id, "2025-03-07T10:00:00Z", sent);
  EXPECT_EQ(state->error_counts(), (ErrorCountMap{{"clipboard", 1}}));
  EXPECT_EQ(state->zuletzt_gesendet(), "2025-03-07T10:00:00Z");

  // Forgetting also discards the clipboard count that was left over, as the empty map in the last
  // comparison shows. That comparison reads the file again, so disk and memory both have to ignore
  // the late acceptance.
  state->forget(id);
  const auto other = *state->start_telemetry();
  state->accept_upload(id, "2025-03-08T10:00:00Z", {});
  EXPECT_EQ(state->zuletzt_gesendet(), std::nullopt) << "an acceptance for a deleted id changes nothing";
  EXPECT_EQ(load()->snapshot(), (TelemetryFile{1, other, std::nullopt, {}}));
}

TEST_F(TelemetryStateTest, AnUnwritableFileIsLoggedAndMemoryKeepsTheChange) {
  // A directory with an entry in it sits where the file belongs, so the path can neither be
  // written as a file nor replaced by one.
  fs::create_directory(file());
  write(file() / "x", "");
  const auto state = load();
  log::LogCapture logs;
  state->count_and_save("audio");
  EXPECT_EQ(state->error_counts(), (ErrorCountMap{{"audio", 1}}));
  ASSERT_EQ(logs.records().size(), 1u);
  EXPECT_TRUE(logs.records()[0].message.starts_with("Telemetriedatei nicht schreibbar: ")) << logs.text();
  EXPECT_EQ(logs.records()[0].level, log::Level::warn);
}

TEST_F(TelemetryStateTest, ConcurrentSavesLeaveMemoryAndDiskEqual) {
  const auto state = load();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    // Captures t by value because the loop changes it while the thread runs. Together the threads
    // make 200 counts, 40 for each of the five kinds, and thread 0 adds the id midway so that two
    // sorts of change compete.
    threads.emplace_back([&state, t] {
      for (int i = 0; i < 50; ++i) {
        state->count_and_save("kind" + std::to_string((t + i) % 5));
        if (t == 0 && i == 25) state->start_telemetry();
      }
    });
  }
  for (auto& thread : threads) thread.join();
  // If an older state were written after a newer one, the file would lag behind memory and this
  // comparison would fail.
  EXPECT_EQ(load()->snapshot(), state->snapshot());
}

}  // namespace
}  // namespace zarvo::telemetry
