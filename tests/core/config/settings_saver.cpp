// Started by the crash-consistency test: saves the settings file at argv[1]
// over and over, save number argv[2] first, until it is killed. Each save
// carries its number in the user name and in every vocabulary entry; the
// number goes to stdout once the save has returned.

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "core/app_state.hpp"
#include "core/config/settings_file.hpp"

namespace {

constexpr int kVocabularyEntries = 2000;

zarvo::core::Settings numbered(unsigned long number) {
  auto settings = zarvo::core::default_settings();
  settings.general.user_name = "Nutzer " + std::to_string(number);
  for (int i = 0; i < kVocabularyEntries; ++i) {
    settings.whisper.vocabulary.push_back("Wort " + std::to_string(number) + "/" + std::to_string(i));
  }
  return settings;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  zarvo::core::AppState state(zarvo::core::default_settings());
  state.config_path.set(argv[1]);
  for (unsigned long number = std::strtoul(argv[2], nullptr, 10);; ++number) {
    if (!zarvo::core::apply_settings(state, numbered(number)) || !zarvo::core::persist_settings(state)) return 1;
    const std::string line = std::to_string(number) + "\n";
    if (::write(STDOUT_FILENO, line.data(), line.size()) != static_cast<ssize_t>(line.size())) return 1;
  }
}
