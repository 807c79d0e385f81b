#pragma once
// The order of the program's start. Steps that need the machine (logging,
// the hand-over, the credential store, the desktop) come in from the caller,
// so the order and its branches hold whatever implements them.

#include <filesystem>
#include <functional>
#include <memory>

#include "base/damaged_file.hpp"
#include "core/app_state.hpp"
#include "core/config/settings.hpp"

namespace zarvo::lib {

struct StartupSteps {
  std::function<void()> setup_logging;
  // The shared-folder take-over and the hand-over check; true when the
  // CUDA build was started in this process's place.
  std::function<bool()> hand_over;
  // The check for a program that already runs; true when it took this start
  // over, so this one ends.
  std::function<bool()> hand_to_running_program;
  std::function<void()> migrate_secrets;
  // The framework with the loaded state, up to the end of its event loop;
  // gives the exit code. `damaged` holds the files kept so far, the later
  // loaders add theirs.
  std::function<int(std::shared_ptr<core::AppState> state, std::filesystem::path settings_path,
                    std::shared_ptr<DamagedFiles> damaged)>
      run_framework;
};

// Gives the exit code: 0 after a hand-over to the CUDA build or to the
// running program, else the framework's.
int run_startup(const StartupSteps& steps);

struct LoadedSettings {
  std::filesystem::path path;  // empty when there is no data folder at all
  core::Settings settings;
};

// settings.json in the data folder; defaults, with their log line, for a
// missing, unreadable, damaged or invalid file, which is kept in `damaged`.
// Never overwrites.
LoadedSettings load_settings(DamagedFiles& damaged);

}  // namespace zarvo::lib
