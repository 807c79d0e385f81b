#pragma once
// The one shared state of the back end, built once at start and shared by
// the framework, the dictation session and the background tasks.

#include <filesystem>
#include <mutex>
#include <optional>
#include <string_view>

#include "base/log_targets.hpp"
#include "base/rw_locked.hpp"
#include "base/set_once.hpp"
#include "core/bearbeiten_kontext.hpp"
#include "core/config/settings.hpp"
#include "core/letztes_diktat.hpp"
#include "core/state.hpp"

namespace zarvo::core {

// Fields in the order of their use at start-up; each lock guards one field
// and is held only to copy or replace it.
struct AppState {
  // The channel starts at idle with no receiver; the session status at idle.
  explicit AppState(Settings initial) : state_tx(SessionState::idle), settings(std::move(initial)) {}

  StateWatch state_tx;
  RwLocked<Settings> settings;
  SessionStateCell session_status;
  RwLocked<std::optional<core::LetztesDiktat>> letztes_diktat;
  RwLocked<std::optional<BearbeitenKontext>> bearbeiten;
  // The settings file; while unset, saving writes nothing.
  SetOnce<std::filesystem::path> config_path;
  // Held by a save from copying the record to the rename, so that saves do
  // not interleave and the last save always writes the newest record.
  std::mutex settings_save_lock;
};

}  // namespace zarvo::core
