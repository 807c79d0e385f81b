#pragma once
// The add-on's manifest `addon.json`: its records, the strict reader and the
// checks every manifest must pass before any part of the program uses it.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/json_writer.hpp"
#include "base/result.hpp"

namespace zarvo::addons {

inline constexpr std::uint32_t kAddonFormatVersion = 1;
inline constexpr std::string_view kManifestFileName = "addon.json";

struct AddonChoice {
  std::string value;
  std::string label;
  std::optional<std::string> description;
  bool operator==(const AddonChoice&) const = default;
};

struct AddonBooleanSetting {
  bool operator==(const AddonBooleanSetting&) const = default;
};
struct AddonChoiceSetting {
  std::vector<AddonChoice> options;
  bool operator==(const AddonChoiceSetting&) const = default;
};
using AddonSettingKind = std::variant<AddonBooleanSetting, AddonChoiceSetting>;

struct AddonSetting {
  std::string key;
  std::string label;
  std::optional<std::string> description;
  AddonSettingKind kind;
  nlohmann::json default_value;
  bool operator==(const AddonSetting&) const = default;
};

struct AddonView {
  std::string label;
  std::optional<std::string> empty;
  bool operator==(const AddonView&) const = default;
};

struct AddonManifest {
  std::uint32_t format_version = 0;
  std::string id;
  std::string name;
  std::string version;
  std::string description;
  std::optional<std::string> author;
  std::string entry;
  std::optional<std::string> icon;
  std::vector<std::string> events;
  std::vector<AddonSetting> settings;
  std::optional<AddonView> view;
  bool operator==(const AddonManifest&) const = default;
};

// Reads, parses and checks the manifest file at `path`. Every failure is of
// kind `addon`; its text names "addon.json", never the path.
Result<AddonManifest> read_addon_manifest(const std::filesystem::path& path);
// The same from the file's bytes.
Result<AddonManifest> parse_addon_manifest(std::string_view bytes);
Result<void> validate_addon_manifest(const AddonManifest& manifest);

// 1 to 128 bytes, no "/", "\" or ":", neither "." nor "..": a name that
// stays inside the add-on's folder.
bool is_plain_file_name(std::string_view name);
// The add-on's own folder below `root` for a valid id; touches no disk.
Result<std::filesystem::path> check_addon_id(const std::filesystem::path& root, std::string_view id);

// The manifest's members, in its field order, into an open object.
void write_manifest_members(json::Writer& writer, const AddonManifest& manifest);

AppError addon_error(std::string text);

}  // namespace zarvo::addons
