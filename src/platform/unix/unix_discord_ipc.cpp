#include "platform/unix/unix_discord_ipc.hpp"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "base/environment.hpp"

namespace zarvo::platform {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kEndpointPrefix = "discord-ipc-";
constexpr const char* kSubFolders[] = {"", "app/com.discordapp.Discord", "snap.discord"};

std::string system_text(int error) { return std::error_code(error, std::generic_category()).message(); }

AppError ipc_error(std::string reason) { return {ErrorKind::discord, std::move(reason)}; }

std::string foreign_owner(uid_t uid) { return "gehört einem anderen Benutzer (uid " + std::to_string(uid) + ")"; }

// The socket file itself, not what a link points to: a link could lead a
// check of our own socket to somebody else's.
Result<void> check_socket_file(const fs::path& path, uid_t owner) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return fail(ipc_error(system_text(errno)));
  if (!S_ISSOCK(info.st_mode)) return fail(ipc_error("ist kein Socket"));
  if (info.st_uid != owner) return fail(ipc_error(foreign_owner(info.st_uid)));
  return {};
}

// Never waits: a client whose queue of connections is full, or that has
// stopped accepting, would otherwise hold the runtime thread that connects.
Result<IpcStream> connect_without_waiting(const fs::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string text = path.string();
  if (text.size() >= sizeof(address.sun_path)) return fail(ipc_error("Pfad zu lang"));
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  IpcStream stream(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!stream) return fail(ipc_error(system_text(errno)));
  if (::connect(stream.get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
    return fail(ipc_error(system_text(errno)));
  }
  return stream;
}

Result<IpcStream> connect_socket(const fs::path& path, uid_t owner) {
  TRY(check_socket_file(path, owner));
  auto connected = connect_without_waiting(path);
  if (!connected) return connected;
  IpcStream stream = std::move(*connected);
  // The file may have been swapped between the check and the connect; the
  // peer's credentials come from the kernel and cannot be.
  ucred peer{};
  socklen_t length = sizeof(peer);
  if (::getsockopt(stream.get(), SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0) {
    return fail(ipc_error(system_text(errno)));
  }
  if (peer.uid != owner) return fail(ipc_error(foreign_owner(peer.uid)));
  return stream;
}

}  // namespace

UnixDiscordIpc::UnixDiscordIpc(std::vector<fs::path> folders, uid_t owner)
    : folders_(std::move(folders)), owner_(owner) {}

Result<IpcStream> UnixDiscordIpc::open(int index) {
  const std::string name = std::string(kEndpointPrefix) + std::to_string(index);
  std::string reason = "kein Ordner";
  for (const auto& folder : folders_) {
    auto opened = connect_socket(folder / name, owner_);
    if (opened) return opened;
    reason = (folder / name).string() + ": " + opened.error().detail();
  }
  return fail(ipc_error(std::move(reason)));
}

// A package's folder often holds a link to the socket in the main folder,
// or the other way round: one socket, however many names lead to it. A
// socket file a crashed client left behind refuses the connection.
Result<std::vector<std::string>> UnixDiscordIpc::list_names() {
  std::vector<std::string> names;
  std::set<std::pair<dev_t, ino_t>> seen;
  for (std::size_t i = 0; i < folders_.size(); ++i) {
    std::error_code error;
    fs::directory_iterator entries(folders_[i], error);
    if (error) {
      // Only the first folder must exist; the package sub-folders often do not.
      if (i == 0) return fail(ipc_error(error.message()));
      continue;
    }
    for (; entries != fs::directory_iterator(); entries.increment(error)) {
      if (error) break;
      const auto& path = entries->path();
      if (!path.filename().string().starts_with(kEndpointPrefix)) continue;
      struct stat info {};
      if (::stat(path.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode) || info.st_uid != owner_) continue;
      if (!seen.insert({info.st_dev, info.st_ino}).second) continue;
      if (connect_without_waiting(path)) names.push_back(path.filename().string());
    }
  }
  return names;
}

std::vector<fs::path> discord_ipc_folders_from_environment() {
  const fs::path base =
      environment_path("XDG_RUNTIME_DIR").or_else([] { return environment_path("TMPDIR"); }).value_or("/tmp");
  std::vector<fs::path> folders;
  for (const char* sub : kSubFolders) folders.push_back(*sub == '\0' ? base : base / sub);
  return folders;
}

std::shared_ptr<DiscordIpc> system_discord_ipc() {
  return std::make_shared<UnixDiscordIpc>(discord_ipc_folders_from_environment(), ::getuid());
}

}  // namespace zarvo::platform
