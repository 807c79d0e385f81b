#pragma once
// The files the program saves through its atomic save, as the crash test and
// its saver name them: each save of a kind leaves a count in the file that
// grows by one with every save.

#include <array>
#include <string_view>

namespace zarvo::testing {

struct SavedFileKind {
  std::string_view name;  // the saver's argument
  std::string_view file;  // below the folder the saver is given
};

inline constexpr std::array<SavedFileKind, 5> kSavedFileKinds{{
    {"settings", "settings.json"},
    {"stats", "stats.json"},
    {"word_counts", "word_counts.json"},
    {"targets", "ziele.json"},
    {"telemetry", "telemetrie.json"},
}};

// The day all statistics are counted on, so a save never changes its key.
inline constexpr long long kStatsDayMs = 1'700'000'000'000;
inline constexpr int kCountedWords = 300;
inline constexpr int kVocabularyEntries = 2000;
inline constexpr std::string_view kErrorCode = "absturz";

}  // namespace zarvo::testing
