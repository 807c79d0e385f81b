/*
 * Runs the start in a fixed order and stops early with exit code 0 when either hand-over step
 * takes this start over. The folder migration comes before logging is set up, so its result is
 * kept and logged only once both hand-overs have declined. Secrets are migrated next, then the
 * settings are loaded into the shared state that the framework step receives.
 */
#include "lib/startup.hpp"

#include "base/log.hpp"
#include "core/config/settings_file.hpp"
#include "lib/app_config.hpp"
#include "lib/logging_setup.hpp"
#include "lib/migrate_data_folder.hpp"
#include "platform/data_folders.hpp"

namespace zarvo::lib {

LoadedSettings load_settings(DamagedFiles& damaged) {
  auto path = core::settings_file_path();
  if (path.empty()) return {std::move(path), core::default_settings()};
  auto settings = core::load_settings(path, damaged);
  return {std::move(path), std::move(settings)};
}

int run_startup(const StartupSteps& steps) {
  // Before anything creates the data folder, the log folder included.
  const DataFolderMigration migration = migrate_data_folder(platform::roaming_data_root());
  steps.setup_logging();
  log::info(kLibLogTarget, "Anwendung gestartet", {{"version", app_config().identity.version}});
  if (steps.hand_over()) return 0;
  if (steps.hand_to_running_program()) return 0;
  log_data_folder_migration(migration);
  steps.migrate_secrets();
  auto damaged = std::make_shared<DamagedFiles>();
  auto loaded = load_settings(*damaged);
  auto state = std::make_shared<core::AppState>(std::move(loaded.settings));
  // Copied here, because the next line moves the path away. With no data folder config_path stays
  // unset.
  if (!loaded.path.empty()) state->config_path.set(loaded.path);
  return steps.run_framework(std::move(state), std::move(loaded.path), std::move(damaged));
}

}  // namespace zarvo::lib
