#pragma once
// The single instance on Linux: a lock file and a Unix-domain socket in a
// folder of the user's runtime folder ($XDG_RUNTIME_DIR, never a shared
// temporary folder). The lock is held while the program lives and the
// kernel lets it go when the process ends however it ends, so the socket
// of a killed program never blocks a start: whoever holds the lock binds the
// socket anew. The folder is 0700, the files 0600, and the peer of every
// connection must run as the same user (SO_PEERCRED).

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/single_instance.hpp"

namespace zarvo::platform {

struct InstancePlace {
  // The folder of the lock and the socket; created 0700 when missing.
  std::filesystem::path folder;
  // Their common name: the lock is "<name>.lock", the socket "<name>.sock".
  std::string name;
  // How long a later start waits for the running program's answer.
  std::chrono::milliseconds patience = std::chrono::seconds(10);
};

class UnixSingleInstance final : public SingleInstance {
 public:
  explicit UnixSingleInstance(InstancePlace place);
  Result<InstanceClaim> claim_or_send(std::string_view request) override;
  Result<std::optional<std::string>> send_to_running(std::string_view request) override;

 private:
  InstancePlace place_;
};

// "zarvo-voice" in $XDG_RUNTIME_DIR, one seat per data folder (a name from
// the folder's path), so programs with data folders of their own (tests)
// do not meet. None without a runtime folder.
std::shared_ptr<SingleInstance> system_single_instance(const std::filesystem::path& data_folder);

}  // namespace zarvo::platform
