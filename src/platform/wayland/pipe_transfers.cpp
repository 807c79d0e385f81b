#include "platform/wayland/pipe_transfers.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace zarvo::platform {
namespace {

// A reader or writer that moves no byte for this long has given up.
constexpr int kTransferIdleMs = 2000;

// Writes `data` into the reader's pipe and closes it; on a thread of its own.
void write_out(UniqueFd pipe, std::string_view data) {
  const int fd = pipe.get();
  sigset_t pipe_signal;
  sigemptyset(&pipe_signal);
  sigaddset(&pipe_signal, SIGPIPE);
  // A reader that went away gives EPIPE here instead of ending the program.
  pthread_sigmask(SIG_BLOCK, &pipe_signal, nullptr);
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  std::size_t done = 0;
  while (done < data.size()) {
    const ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) break;
    pollfd ready{fd, POLLOUT, 0};
    if (poll(&ready, 1, kTransferIdleMs) <= 0) break;
  }
}

}  // namespace

std::optional<Bytes> read_transfer(const UniqueFd& read_end, std::size_t max_bytes) {
  Bytes data;
  std::uint8_t buffer[65536];
  while (true) {
    pollfd ready{read_end.get(), POLLIN, 0};
    if (poll(&ready, 1, kTransferIdleMs) <= 0) return std::nullopt;
    const ssize_t n = ::read(read_end.get(), buffer, sizeof(buffer));
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) return data;
    if (n < 0) return std::nullopt;
    if (data.size() + static_cast<std::size_t>(n) > max_bytes) return std::nullopt;
    data.insert(data.end(), buffer, buffer + n);
  }
}

PipeWriters::~PipeWriters() {
  for (auto& writer : writers_) writer.thread.join();
}

void PipeWriters::start(UniqueFd pipe, std::string_view data, std::shared_ptr<const void> keeper) {
  std::erase_if(writers_, [](Writer& writer) {
    if (!writer.done->load()) return false;
    writer.thread.join();
    return true;
  });
  auto done = std::make_shared<std::atomic<bool>>(false);
  writers_.push_back({std::thread([pipe = std::move(pipe), data, keeper = std::move(keeper), done]() mutable {
                        write_out(std::move(pipe), data);
                        *done = true;
                      }),
                      done});
}

}  // namespace zarvo::platform
