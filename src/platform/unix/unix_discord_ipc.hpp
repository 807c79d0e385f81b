#pragma once
// The Discord client's RPC endpoints on Linux: Unix-domain sockets named
// "discord-ipc-N" in the user's runtime folder, or in the sub-folders the
// Flatpak and Snap packages of the client use.
//
// A socket in a folder other users can write to (/tmp) may have been
// planted: before the access token goes out, the socket file must belong to
// the expected user and so must the process that accepted the connection.

#include <sys/types.h>

#include <filesystem>
#include <vector>

#include "platform/discord_ipc.hpp"

namespace zarvo::platform {

class UnixDiscordIpc final : public DiscordIpc {
 public:
  // `folders` are searched in order for each index; `owner` is the only
  // user whose sockets are accepted.
  UnixDiscordIpc(std::vector<std::filesystem::path> folders, uid_t owner);

  Result<IpcStream> open(int index) override;
  Result<std::vector<std::string>> list_names() override;

 private:
  std::vector<std::filesystem::path> folders_;
  uid_t owner_;
};

// $XDG_RUNTIME_DIR, else $TMPDIR, else /tmp; each followed by the Flatpak
// and Snap sub-folders of the client.
std::vector<std::filesystem::path> discord_ipc_folders_from_environment();

// The endpoints of the current user, found through the environment.
std::shared_ptr<DiscordIpc> system_discord_ipc();

}  // namespace zarvo::platform
