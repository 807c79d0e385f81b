#pragma once
// The update commands of the pages: ask whether a newer version is offered,
// and download, verify and start it.

#include <filesystem>
#include <optional>
#include <string>

#include "base/event_sink.hpp"
#include "base/result.hpp"
#include "core/app_state.hpp"
#include "core/update/update_transport.hpp"

namespace zarvo::commands {

// Starts the verified installer; the program ends after a successful start.
class InstallerLauncher {
 public:
  virtual ~InstallerLauncher() = default;
  virtual Result<void> launch(const std::filesystem::path& installer) = 0;
};

struct UpdateContext {
  core::update::UpdateTransport& transport;
  std::string current_version;
};

struct InstallContext {
  UpdateContext update;
  EventSink& events;
  InstallerLauncher& launcher;
  // The base64 form of the minisign public key packages must be signed with.
  std::string public_key;
  // Where the private folder for the package is created; none when the
  // user has no runtime or cache folder.
  std::optional<std::filesystem::path> private_root;
};

// Replies the UpdateCheck object as JSON text.
Result<std::string> check_update(const UpdateContext& context);

// Refuses with update_busy unless the session is idle or in error. On
// success the installer runs and the caller ends the program.
Result<void> install_update(const InstallContext& context, const core::AppState& state);

// Starts the installer as a process of its own; it outlives the program.
class SpawningLauncher final : public InstallerLauncher {
 public:
  Result<void> launch(const std::filesystem::path& installer) override;
};

}  // namespace zarvo::commands
