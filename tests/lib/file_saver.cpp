// Started by the crash-consistency test: saves one kind of file (argv[1],
// see saved_file_kinds.hpp) in the folder argv[2] over and over through the
// program's own code, until it is killed. It starts from what the folder
// holds, and each save raises the file's count by one; the count goes to
// stdout once the save has returned.

#include <unistd.h>

#include <functional>
#include <memory>
#include <string>

#include "base/clock.hpp"
#include "core/app_state.hpp"
#include "core/config/settings_file.hpp"
#include "lib/saved_file_kinds.hpp"
#include "stats/stats_store.hpp"
#include "telemetry/telemetry_state.hpp"

namespace {

namespace fs = std::filesystem;
using namespace zarvo;
using Save = std::function<std::uint64_t()>;

core::Settings numbered(std::uint64_t number) {
  auto settings = core::default_settings();
  settings.general.user_name = "Nutzer " + std::to_string(number);
  for (int i = 0; i < testing::kVocabularyEntries; ++i) {
    settings.whisper.vocabulary.push_back("Wort " + std::to_string(number) + "/" + std::to_string(i));
  }
  return settings;
}

Save settings_saves(const fs::path& path) {
  DamagedFiles damaged;
  const auto loaded = core::load_settings(path, damaged).general.user_name.value_or("Nutzer 0");
  auto state = std::make_shared<core::AppState>(core::default_settings());
  state->config_path.set(path);
  return [state, number = std::stoull(loaded.substr(7))]() mutable {
    ++number;
    if (!core::apply_settings(*state, numbered(number)) || !core::persist_settings(*state)) std::exit(1);
    return number;
  };
}

std::string counted_words() {
  std::string text;
  for (int i = 0; i < testing::kCountedWords; ++i) {
    text += "xylo";
    text += static_cast<char>('a' + i / 26 % 26);
    text += static_cast<char>('a' + i % 26);
    text += ' ';
  }
  return text;
}

// One dictation a save: with words, with a target, or with neither, so that
// the kind's file is written (stats.json is written every time).
Save stats_saves(const fs::path& folder, std::string_view kind) {
  static const ManualClock clock(std::chrono::system_clock::time_point{} +
                                 std::chrono::milliseconds(testing::kStatsDayMs));
  auto store = stats::StatsStore::load(folder, clock);
  stats::DictationCounts counts{.word_count = 3, .spoken_ms = 1000};
  if (kind == "word_counts") counts.text = counted_words();
  if (kind == "targets") counts.target = "Editor";
  return [store, counts, kind]() -> std::uint64_t {
    store->record(counts);
    if (kind == "word_counts") return store->word_counts().begin()->second;
    if (kind == "targets") return store->target_counts().begin()->second;
    return store->usage().days.begin()->second.dictations;
  };
}

Save telemetry_saves(const fs::path& folder) {
  auto state = telemetry::TelemetryState::load(folder);
  if (!state->start_telemetry()) std::exit(1);
  return [state] {
    state->count_and_save(testing::kErrorCode);
    return state->error_counts().at(std::string(testing::kErrorCode));
  };
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  const std::string_view kind = argv[1];
  const fs::path folder = argv[2];
  Save save;
  if (kind == "settings") {
    save = settings_saves(folder / zarvo::testing::kSavedFileKinds[0].file);
  } else if (kind == "telemetry") {
    save = telemetry_saves(folder);
  } else {
    save = stats_saves(folder, kind);
  }
  for (;;) {
    const std::string line = std::to_string(save()) + "\n";
    if (::write(STDOUT_FILENO, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return 1;
  }
}
