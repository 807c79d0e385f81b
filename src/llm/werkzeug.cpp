#include "llm/werkzeug.hpp"

#include <unistd.h>

#include <string>
#include <system_error>
#include <vector>

#include "base/environment.hpp"
#include "base/text.hpp"
#include "platform/data_folders.hpp"

namespace zarvo::llm {
namespace {

namespace fs = std::filesystem;

// The folders of PATH in order: split at colons, double quotes removed. An
// empty or relative entry would mean a folder below wherever the program
// was started, which is nobody's choice of where a tool lives, so it is
// passed over.
std::vector<fs::path> search_path_folders() {
  const auto path = environment_value("PATH");
  if (!path) return {};
  std::vector<fs::path> folders;
  std::string_view rest(*path);
  while (true) {
    const auto end = rest.find(':');
    std::string folder(rest.substr(0, end));
    std::erase(folder, '"');
    if (!folder.empty() && fs::path(folder).is_absolute()) folders.emplace_back(folder);
    if (end == std::string_view::npos) return folders;
    rest.remove_prefix(end + 1);
  }
}

// A file (links followed, not a folder) that we may execute.
bool is_executable(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0;
}

std::optional<fs::path> first_executable(const std::vector<fs::path>& candidates) {
  for (const auto& candidate : candidates) {
    if (is_executable(candidate)) return candidate;
  }
  return std::nullopt;
}

std::vector<fs::path> in_search_path(std::string_view program) {
  std::vector<fs::path> candidates;
  for (const auto& folder : search_path_folders()) candidates.push_back(folder / program);
  return candidates;
}

// npm links a global tool into "<prefix>/bin" and keeps the packages in
// "<prefix>/lib/node_modules". The prefix is npm's own setting when the
// environment gives it, else the folder above each PATH folder.
std::vector<fs::path> npm_prefixes() {
  std::vector<fs::path> prefixes;
  for (const char* name : {"NPM_CONFIG_PREFIX", "npm_config_prefix"}) {
    if (auto prefix = environment_path(name)) prefixes.push_back(std::move(*prefix));
  }
  for (const auto& folder : search_path_folders()) prefixes.push_back((folder / "..").lexically_normal());
  return prefixes;
}

// The Codex package is a script that starts the native program of its
// platform package; that program is started directly when it is there.
std::vector<fs::path> npm_vendor_candidates() {
  std::vector<fs::path> candidates;
  for (const auto& prefix : npm_prefixes()) {
    const fs::path root = prefix / "lib" / "node_modules" / "@openai" / "codex" / "node_modules" / "@openai" /
                          "codex-linux-x64" / "vendor" / "x86_64-unknown-linux-musl";
    candidates.push_back(root / "bin" / "codex");
    candidates.push_back(root / "codex" / "codex");
    std::error_code error;
    for (fs::directory_iterator entry(root, error), end; !error && entry != end; entry.increment(error)) {
      candidates.push_back(entry->path() / "codex");
    }
  }
  return candidates;
}

fs::path work_folder(std::string_view tool) {
  const auto root = platform::roaming_data_root().value_or(fs::temp_directory_path());
  const fs::path folder = root / platform::kAppFolderName / tool;
  std::error_code ignored;
  fs::create_directories(folder, ignored);
  return folder;
}

}  // namespace

std::optional<fs::path> codex_finden() {
  if (auto vendored = first_executable(npm_vendor_candidates())) return vendored;
  return first_executable(in_search_path("codex"));
}

std::optional<fs::path> antigravity_finden() {
  std::vector<fs::path> candidates;
  if (const auto local = platform::local_data_root()) candidates.push_back(*local / "agy" / "bin" / "agy");
  const auto searched = in_search_path("agy");
  candidates.insert(candidates.end(), searched.begin(), searched.end());
  return first_executable(candidates);
}

fs::path codex_arbeitsordner() { return work_folder("codex"); }
fs::path antigravity_arbeitsordner() { return work_folder("agy"); }

std::string pfad_anzeige(const fs::path& path) { return text::valid_utf8(path.native()); }

}  // namespace zarvo::llm
