#pragma once
// settings.json in the data folder: read once at start, written through a
// temporary file and a rename on every change.

#include <filesystem>

#include "base/result.hpp"
#include "core/app_state.hpp"
#include "core/config/settings.hpp"

namespace zarvo::core {

// The path of settings.json in the data folder; empty (with an ERROR line)
// when no data folder can be had at all. Creates nothing.
std::filesystem::path settings_file_path();

// Never fails and never writes: a missing, unreadable, damaged or invalid
// file gives the defaults and a log line.
Settings load_settings(const std::filesystem::path& path);

// Validates `settings` (no lock held) and replaces the stored record.
Result<void> apply_settings(AppState& state, Settings settings);

// Writes the newest stored record to the file; config_write on failure.
Result<void> persist_settings(AppState& state);

}  // namespace zarvo::core
