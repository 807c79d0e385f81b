/*
 * Closes the descriptor a stream owns on destruction or before it takes over another's, which is
 * left at -1.
 */
#include "platform/discord_ipc.hpp"

#include <unistd.h>

namespace zarvo::platform {

IpcStream& IpcStream::operator=(IpcStream&& other) noexcept {
  if (this != &other) {
    if (descriptor_ >= 0) ::close(descriptor_);
    descriptor_ = std::exchange(other.descriptor_, -1);
  }
  return *this;
}

IpcStream::~IpcStream() {
  if (descriptor_ >= 0) ::close(descriptor_);
}

}  // namespace zarvo::platform
