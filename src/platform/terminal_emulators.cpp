/*
 * Collects the program names of installed terminal emulators from desktop entries and answers
 * lookups against that list. The constructor walks each given folder with its sub-folders once and
 * reads every .desktop file; the names found are kept, so entries installed later are not seen by
 * an existing object. application_folders supplies the usual folders to pass in.
 */
#include "platform/terminal_emulators.hpp"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "base/environment.hpp"

namespace zarvo::platform {
namespace {

std::string file_name(std::string_view command) {
  const auto slash = command.find_last_of('/');
  return std::string(slash == std::string_view::npos ? command : command.substr(slash + 1));
}

// The program an Exec line starts: its first word, past `env` and its
// variable assignments, without quotes and folder.
std::string program_of(const std::string& exec) {
  std::istringstream words(exec);
  std::string word;
  bool after_env = false;
  while (words >> word) {
    if (word.size() >= 2 && word.front() == '"' && word.back() == '"') word = word.substr(1, word.size() - 2);
    if (word == "env" || word.ends_with("/env")) {
      after_env = true;
      continue;
    }
    // Skips assignments only after env: "env LANG=C /usr/bin/foo -e" gives "foo".
    if (after_env && word.find('=') != std::string::npos) continue;
    return file_name(word);
  }
  return {};
}

bool lists_terminal_emulator(const std::string& categories) {
  std::istringstream items(categories);
  std::string item;
  // Compares whole items, so "X-TerminalEmulator" does not count.
  while (std::getline(items, item, ';'))
    if (item == "TerminalEmulator") return true;
  return false;
}

// The programs of one desktop entry that declares a terminal emulator.
void read_entry(const std::filesystem::path& file, std::vector<std::string>& programs) {
  std::ifstream in(file);
  std::string line;
  bool main_group = false;
  std::string exec, try_exec, categories;
  while (std::getline(in, line)) {
    if (line.starts_with('[')) {
      // Other groups, such as desktop actions, can have Exec lines of their own, which must not
      // replace the main one.
      main_group = line == "[Desktop Entry]";
      continue;
    }
    if (!main_group) continue;
    if (line.starts_with("Exec=")) exec = line.substr(5);
    if (line.starts_with("TryExec=")) try_exec = line.substr(8);
    if (line.starts_with("Categories=")) categories = line.substr(11);
  }
  if (!lists_terminal_emulator(categories)) return;
  // Exec and TryExec may name different programs, so both are kept; a missing key yields an empty
  // name and is dropped. Duplicates do not matter to the lookup.
  for (const std::string& program : {program_of(exec), file_name(try_exec)})
    if (!program.empty()) programs.push_back(program);
}

}  // namespace

std::vector<std::filesystem::path> TerminalEmulators::application_folders() {
  std::vector<std::filesystem::path> folders;
  if (auto data_home = environment_path("XDG_DATA_HOME")) {
    folders.emplace_back(*data_home / "applications");
  } else if (auto home = environment_path("HOME")) {
    folders.emplace_back(*home / ".local" / "share" / "applications");
  }
  // The fallback applies when the variable yields no value; empty parts, as in "/a::/b", are
  // skipped below.
  std::istringstream dirs(environment_value("XDG_DATA_DIRS").value_or("/usr/local/share:/usr/share"));
  std::string dir;
  while (std::getline(dirs, dir, ':'))
    if (!dir.empty()) folders.emplace_back(std::filesystem::path(dir) / "applications");
  return folders;
}

TerminalEmulators::TerminalEmulators(const std::vector<std::filesystem::path>& folders) {
  for (const auto& folder : folders) {
    // A folder that cannot be opened sets this error and is passed over; an error midway ends only
    // that folder's walk, keeping the names already read.
    std::error_code error;
    for (auto entry = std::filesystem::recursive_directory_iterator(folder, error);
         !error && entry != std::filesystem::recursive_directory_iterator(); entry.increment(error)) {
      if (entry->path().extension() == ".desktop") read_entry(entry->path(), programs_);
    }
  }
}

bool TerminalEmulators::declares(std::string_view program) const {
  return !program.empty() && std::ranges::find(programs_, program) != programs_.end();
}

}  // namespace zarvo::platform
