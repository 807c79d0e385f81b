#pragma once
// Reading the release manifest of the update service and what the pages are
// shown of it: the versions, the cleaned notes, the date and the size.

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "base/log_targets.hpp"

namespace zarvo::core::update {

// The manifest's key for this build: operating system and architecture.
inline constexpr std::string_view kUpdateTarget = "linux-x86_64";
inline constexpr std::size_t kMaxNotesChars = 1000;

// What the check found when a newer version is offered.
struct UpdateRecord {
  std::string current_version;
  std::string version;
  std::optional<std::string> pub_date;
  std::optional<std::string> notes;
  // platforms → target → size when it is a non-negative integer.
  std::optional<std::uint64_t> size_bytes;
  std::string url;
  std::string signature;  // base64 of the minisign signature file
};

enum class ManifestFailure { unusable, no_target };

struct ManifestError {
  ManifestFailure failure;
  std::string text;
};

// Semantic versions: true when `offered` ranks above `current`. A text that
// is no version never ranks above anything.
bool is_newer_version(std::string_view offered, std::string_view current);

// None when the offered version is not newer than `current`.
std::expected<std::optional<UpdateRecord>, ManifestError> read_manifest(std::string_view text,
                                                                        std::string_view current);

// Control characters other than the line feed dropped, trimmed, at most
// 1000 characters (longer notes end with "…"); none when nothing is left.
std::optional<std::string> clean_release_notes(const std::optional<std::string>& notes);
// The calendar date of an RFC 3339 time in its own offset, YYYY-MM-DD.
std::optional<std::string> release_date(const std::optional<std::string>& pub_date);
// The reply of the check command: keys available, currentVersion, version,
// notes, date, sizeBytes.
std::string update_check_json(std::string_view current_version, const std::optional<UpdateRecord>& record);

}  // namespace zarvo::core::update
