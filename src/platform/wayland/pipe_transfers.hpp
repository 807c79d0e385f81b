#pragma once
// The bytes of a clipboard transfer travel through a pipe the reader hands
// the owner. A side that moves no byte for a while has given up: both ends
// stop then instead of waiting for good.

#include <atomic>
#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include "base/unique_fd.hpp"
#include "platform/system_clipboard.hpp"

namespace zarvo::platform {

// Reads the pipe to its end; nothing when it broke off, stalled or would
// hold more than `max_bytes`.
std::optional<Bytes> read_transfer(const UniqueFd& read_end, std::size_t max_bytes);

// Writes for the readers of what this program owns, a thread per transfer,
// so a slow reader holds up nothing else.
class PipeWriters {
 public:
  PipeWriters() = default;
  PipeWriters(const PipeWriters&) = delete;
  PipeWriters& operator=(const PipeWriters&) = delete;
  // Waits for the writers still under way.
  ~PipeWriters();

  // Writes `data` into `pipe` and closes it; `keeper` holds `data` alive
  // until then.
  void start(UniqueFd pipe, std::string_view data, std::shared_ptr<const void> keeper);

 private:
  struct Writer {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };
  std::vector<Writer> writers_;
};

}  // namespace zarvo::platform
