/*
 * Gathers the filter override, the data folder and the debug flag into one configuration, builds
 * the log layers from it and installs them for the process. Trouble with the log folder or the
 * daily file only costs the file layer, while a writer thread that does not start is an error that
 * ends the process. The debug flag is read straight from the settings text, because it has to be
 * known before the file filter is built.
 */
#include "lib/logging_setup.hpp"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <system_error>

#include "base/atomic_file.hpp"
#include "base/daily_file_writer.hpp"
#include "base/json_reader.hpp"
#include "base/log_dir.hpp"
#include "base/log_filter.hpp"
#include "base/log_layers.hpp"
#include "base/result.hpp"
#include "core/config/settings_file.hpp"
#include "platform/data_folders.hpp"

namespace zarvo::lib {
namespace {

constexpr int kStartFailureExitCode = 101;

// A value that is not valid UTF-8 cannot be a valid directive list either,
// so it ends up where an absent one does: at the defaults.
std::optional<std::string> override_from_environment() {
  const char* value = std::getenv("ZARVO_VOICE_LOG");
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::optional<std::filesystem::path> create_log_folder(const std::optional<std::filesystem::path>& data_dir) {
  if (!data_dir) return std::nullopt;
  auto folder = *data_dir / "logs";
  if (!create_private_folders(folder)) return std::nullopt;
  return folder;
}

}  // namespace

// Each stage that fails gives false, so a damaged settings file cannot stop the start. The type is
// strict: {"advanced":{"debugLogging":true}} gives true, while the string "true" or the number 1
// in its place gives false.
bool read_debug_logging_flag(const std::optional<std::filesystem::path>& data_dir) {
  if (!data_dir) return false;
  const auto text = core::read_settings_text(*data_dir / "settings.json");
  if (!text) return false;
  const auto read = json::read_json_text(*text);
  if (!read || !read->is_object()) return false;
  const nlohmann::json& settings = *read;
  const auto advanced = settings.find("advanced");
  if (advanced == settings.end() || !advanced->is_object()) return false;
  const auto flag = advanced->find("debugLogging");
  return flag != advanced->end() && flag->is_boolean() && flag->get<bool>();
}

bool read_debug_logging_flag() { return read_debug_logging_flag(platform::app_data_dir()); }

Result<LoggingLayers> build_logging_layers(const LoggingConfig& config, const Clock& clock) {
  // A view into config's own string, not a copy. When present, the same override goes to both the
  // console and the file filter.
  const std::optional<std::string_view> override_filter =
      config.override_filter ? std::optional<std::string_view>(*config.override_filter) : std::nullopt;
  LoggingLayers layers;
  layers.console = std::make_shared<log::ConsoleLayer>(log::build_log_filter(override_filter, kConsoleFilterDefault));

  const auto folder = create_log_folder(config.data_dir);
  // This early return and the next one leave file, writer and log_dir empty together;
  // announce_logging and setup_logging tell the console-only case by that.
  if (!folder) return layers;
  auto daily = log::DailyFileWriter::open(*folder, clock);
  if (!daily) return layers;
  auto writer = log::BackgroundLogWriter::start(std::move(*daily));
  TRY(writer);

  const auto file_default = config.debug_logging ? kFileFilterDebug : kFileFilterDefault;
  layers.writer = std::move(*writer);
  // Shares layers.writer, so the writer has to be moved into place on the line before; otherwise
  // the file layer would get an empty pointer.
  layers.file = std::make_shared<log::FileLayer>(log::build_log_filter(override_filter, file_default), layers.writer);
  layers.log_dir = folder;
  return layers;
}

void announce_logging(const LoggingLayers& layers, bool debug_logging) {
  if (layers.log_dir) {
    log::info(kLibLogTarget, "Protokolldatei eingerichtet",
              {{"verzeichnis", *layers.log_dir},
               {"behalten", static_cast<std::uint64_t>(log::kKeptLogFiles)},
               {"ausfuehrlich", debug_logging}});
  } else {
    log::warn(kLibLogTarget, "Kein Protokollverzeichnis ermittelbar — es wird nur nach stderr geschrieben");
  }
}

void setup_logging() {
  const auto data_dir = platform::app_data_dir();
  const LoggingConfig config{override_from_environment(), data_dir, read_debug_logging_flag(data_dir)};
  auto layers = build_logging_layers(config, system_clock());
  if (!layers) {
    // No layer is installed at this point, so the message goes to stderr directly.
    fmt::print(stderr, "Der Protokollschreiber konnte nicht gestartet werden: {}\n", layers.error().message());
    std::exit(kStartFailureExitCode);
  }
  log::set_log_dir(layers->log_dir);
  std::vector<std::shared_ptr<log::Layer>> installed{layers->console};
  if (layers->file) installed.push_back(layers->file);
  log::install_layers(std::move(installed));
  // Has to follow install_layers, since the announcement is itself a log line that needs the
  // layers.
  announce_logging(*layers, config.debug_logging);
}

}  // namespace zarvo::lib
