#include "platform/data_folders.hpp"

#include <cstdlib>
#include <string_view>

namespace zarvo::platform {
namespace {

// An empty variable counts as unset, as XDG asks.
std::optional<std::filesystem::path> env_path(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::filesystem::path(value);
}

std::optional<std::filesystem::path> first_of(const char* windows_name, const char* xdg_name,
                                              std::string_view home_relative) {
  if (auto path = env_path(windows_name)) return path;
  if (auto path = env_path(xdg_name)) return path;
  if (auto home = env_path("HOME")) return *home / home_relative;
  return std::nullopt;
}

}  // namespace

std::optional<std::filesystem::path> roaming_data_root() { return first_of("APPDATA", "XDG_CONFIG_HOME", ".config"); }

std::optional<std::filesystem::path> local_data_root() {
  return first_of("LOCALAPPDATA", "XDG_DATA_HOME", ".local/share");
}

std::optional<std::filesystem::path> app_data_dir() {
  auto root = roaming_data_root();
  if (!root) return std::nullopt;
  return *root / kAppFolderName;
}

}  // namespace zarvo::platform
