#pragma once
// Start-up step 2: the console log, the daily log file in "logs" of the
// data folder with its writer thread, the log folder cell, and the line
// that says where the log goes. Nothing is logged before this step.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/background_log_writer.hpp"
#include "base/clock.hpp"
#include "base/log.hpp"
#include "base/result.hpp"

namespace zarvo::lib {
inline constexpr std::string_view kConsoleFilterDefault = "warn";
inline constexpr std::string_view kFileFilterDefault = "info,zarvo_voice_lib=debug";
inline constexpr std::string_view kFileFilterDebug = "debug,zarvo_voice_lib=trace";

// advanced.debugLogging from settings.json in the data folder, read on its
// own before the settings are loaded; false when there is no data folder,
// the file cannot be read or parsed, or the value is not a JSON boolean.
bool read_debug_logging_flag(const std::optional<std::filesystem::path>& data_dir);
bool read_debug_logging_flag();

struct LoggingConfig {
  std::optional<std::string> override_filter;  // ZARVO_VOICE_LOG
  std::optional<std::filesystem::path> data_dir;
  bool debug_logging = false;
};

struct LoggingLayers {
  std::shared_ptr<log::Layer> console;
  std::shared_ptr<log::Layer> file;  // none without a log folder
  // The writer thread behind the file layer; the installed layer keeps it
  // alive for the rest of the process.
  std::shared_ptr<log::BackgroundLogWriter> writer;
  std::optional<std::filesystem::path> log_dir;
};

// Builds both layers; without a usable log folder only the console layer.
// Fails only when the writer thread cannot be started.
Result<LoggingLayers> build_logging_layers(const LoggingConfig& config, const Clock& clock);

// "Protokolldatei eingerichtet" with a file layer, else the warning that
// only stderr is written.
void announce_logging(const LoggingLayers& layers, bool debug_logging);

// The whole step for this process. Ends the process with exit code 101 when
// the writer thread cannot be started.
void setup_logging();

}  // namespace zarvo::lib
