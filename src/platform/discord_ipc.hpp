#pragma once
// The local endpoints the Discord client offers for its RPC interface
// ("discord-ipc-0" to "discord-ipc-9"): opening one by its index, and the
// names the endpoint namespace holds right now.

#include <string>
#include <vector>

#include "base/result.hpp"
#include "base/unique_fd.hpp"

namespace zarvo::platform {

// A connected stream to the client, as an owned native descriptor.
using IpcStream = UniqueFd;

class DiscordIpc {
 public:
  virtual ~DiscordIpc() = default;
  // The endpoint with this index (0 to 9); a failure (ErrorKind::discord)
  // carries the system's reason why it did not open. Only an endpoint of the
  // user's own client opens.
  virtual Result<IpcStream> open(int index) = 0;
  // The endpoint names a client of this user listens on now, one for each
  // endpoint however many names lead to it; an error when the namespace
  // cannot be listed.
  virtual Result<std::vector<std::string>> list_names() = 0;
};

}  // namespace zarvo::platform
