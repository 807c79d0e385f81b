/*
 * Moves the settings between the file and the shared state. Loading reads, parses and validates
 * the file and falls back to the complete defaults when a step fails, so the caller gets a usable
 * record in each case. A change takes two separate calls: apply_settings validates and replaces
 * the record in memory, then persist_settings writes whatever record is current. Because these are
 * separate, a failed save leaves the change in force for the running program.
 */
#include "core/config/settings_file.hpp"

#include "base/atomic_file.hpp"
#include "base/log.hpp"
#include "base/log_targets.hpp"
#include "base/read_file.hpp"
#include "base/text.hpp"
#include "core/config/settings_read.hpp"
#include "core/config/settings_write.hpp"
#include "core/config/validation.hpp"
#include "platform/data_folders.hpp"

namespace zarvo::core {
namespace {

constexpr std::string_view kNoDataFolder = platform::kNoDataFolderText;

}  // namespace

// An empty path means that there is no data folder.
std::filesystem::path settings_file_path() {
  const auto folder = platform::app_data_dir();
  if (!folder) {
    // Never a shared temporary folder: other users could plant a file there.
    log::error(kLibLogTarget, std::string(kNoDataFolder) + " — die Einstellungen werden nicht gespeichert");
    return {};
  }
  return *folder / "settings.json";
}

std::expected<std::string, FileReadError> read_settings_text(const std::filesystem::path& path) {
  auto bytes = read_regular_file(path, kSettingsFileLimit);
  if (!bytes && bytes.error().too_large) {
    // Replaces only the message; the too_large flag stays set for load_settings to test.
    bytes.error().text = "Datei größer als " + std::to_string(kSettingsFileLimit / (1024 * 1024)) + " MiB";
  }
  // Both flags stay false, so load_settings treats invalid UTF-8 as an unreadable file.
  if (bytes && !text::is_valid_utf8(*bytes)) return std::unexpected(FileReadError{false, false, kInvalidUtf8Text});
  return bytes;
}

// Each failure except a missing file is also handed to `damaged` with its reason. Values are not
// rescued one by one: a single invalid setting brings back the defaults for all.
Settings load_settings(const std::filesystem::path& path, DamagedFiles& damaged) {
  const auto text = read_settings_text(path);
  if (!text && text.error().too_large) {
    log::warn(kConfigLogTarget, "Konfiguration ist beschädigt, Standardwerte", {{"error", text.error().text}});
    damaged.keep(kConfigLogTarget, path, text.error().text);
    return default_settings();
  }
  if (!text) {
    // The normal case on a first start, hence only an info entry and nothing reported as damaged.
    if (text.error().not_found) {
      log::info(kConfigLogTarget, "Keine Konfiguration vorhanden, Standardwerte", {{"path", path}});
    } else {
      log::warn(kConfigLogTarget, "Konfiguration nicht lesbar", {{"error", text.error().text}, {"path", path}});
      damaged.keep(kConfigLogTarget, path, text.error().text);
    }
    return default_settings();
  }
  auto settings = deserialize_settings(*text);
  if (!settings) {
    log::warn(kConfigLogTarget, "Konfiguration ist beschädigt, Standardwerte", {{"error", settings.error().detail()}});
    damaged.keep(kConfigLogTarget, path, settings.error().detail());
    return default_settings();
  }
  // Text that parses can still hold values that are not allowed, so this check comes after reading
  // and before anyone sees the record.
  if (auto valid = validate_settings(*settings); !valid) {
    log::warn(kConfigLogTarget, "Gespeicherte Konfiguration ist ungültig, Standardwerte", {{"error", valid.error()}});
    damaged.keep(kConfigLogTarget, path, valid.error().message());
    return default_settings();
  }
  log::info(kConfigLogTarget, "Konfiguration geladen",
            {{"path", path}, {"backend", backend_word(settings->whisper.backend)}, {"model", settings->whisper.model}});
  return std::move(*settings);
}

// Validation comes first, so a refused record leaves the shared one untouched. Nothing is written
// to disk here.
Result<void> apply_settings(AppState& state, Settings settings) {
  if (auto valid = validate_settings(settings); !valid) return valid;
  state.settings.replace(std::move(settings));
  return {};
}

Result<void> persist_settings(AppState& state) {
  const std::filesystem::path* path = state.config_path.get();
  if (path == nullptr) {
    // Only a start without any data folder leaves the path unset; the
    // change then holds for this run alone, and the user must learn that.
    log::debug(kAppStateLogTarget, "Kein Konfigurationspfad gesetzt, nichts gespeichert");
    return fail(AppError::config_write(std::string(kNoDataFolder)));
  }
  // The copy is taken under the save lock: a save that copied an older
  // record can never rename after one that copied a newer record.
  std::lock_guard save(state.settings_save_lock);
  // Works on a copy, so the settings lock is not held during the slow file access. The record is
  // taken as it is, without a second validation.
  const Settings copy = state.settings.copy();
  // The folder may not exist yet at the first save.
  if (auto created = create_parent_folders(*path); !created) return fail(AppError::config_write(created.error()));
  const std::string text = serialize_settings_pretty(copy);
  if (auto saved = save_file_atomically(*path, text); !saved) return fail(AppError::config_write(saved.error()));
  log::debug(kConfigLogTarget, "Konfiguration gespeichert", {{"path", *path}});
  return {};
}

}  // namespace zarvo::core
