#pragma once
// settings.json in the data folder: read once at start, written through a
// temporary file and a rename on every change.

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>

#include "base/damaged_file.hpp"
#include "base/read_file.hpp"
#include "base/result.hpp"
#include "core/app_state.hpp"
#include "core/config/settings.hpp"

namespace zarvo::core {

// The path of settings.json in the data folder; empty (with an ERROR line)
// when no data folder can be had at all. Creates nothing.
std::filesystem::path settings_file_path();

// A settings file larger than this is not read: it is read whole, and its
// parsed form takes many times its size.
inline constexpr std::uintmax_t kSettingsFileLimit = 4 * 1024 * 1024;

// settings.json as text, as every reader at start takes it: only a regular
// file (a FIFO or a device of that name is never waited for) of at most
// kSettingsFileLimit bytes, in UTF-8.
std::expected<std::string, FileReadError> read_settings_text(const std::filesystem::path& path);

// Never fails and never overwrites: a missing, unreadable, damaged, invalid
// or oversized file gives the defaults and a log line; but for a missing
// one, a copy is kept beside it in `damaged` before anything can save over
// it.
Settings load_settings(const std::filesystem::path& path, DamagedFiles& damaged);

// Validates `settings` (no lock held) and replaces the stored record.
Result<void> apply_settings(AppState& state, Settings settings);

// Writes the newest stored record to the file; config_write on failure.
Result<void> persist_settings(AppState& state);

}  // namespace zarvo::core
