/*
 * Looks the folder roots up in the environment on each call and keeps no result, so a changed
 * variable takes effect at once.
 */
#include "platform/data_folders.hpp"

#include <string_view>

#include "base/environment.hpp"

namespace zarvo::platform {
namespace {

std::optional<std::filesystem::path> first_of(const char* windows_name, const char* xdg_name,
                                              std::string_view home_relative) {
  if (auto path = environment_path(windows_name)) return path;
  if (auto path = environment_path(xdg_name)) return path;
  // Only HOME gets the relative part appended: HOME=/home/a gives /home/a/.config for the roaming
  // root, while XDG_CONFIG_HOME=/x comes back as /x.
  if (auto home = environment_path("HOME")) return *home / home_relative;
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
