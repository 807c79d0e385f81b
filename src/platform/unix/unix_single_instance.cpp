#include "platform/unix/unix_single_instance.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>
#include <utility>

#include <fmt/format.h>

#include "base/environment.hpp"
#include "base/log.hpp"
#include "base/log_targets.hpp"
#include "base/os_error.hpp"
#include "base/thread_role.hpp"
#include "base/unique_fd.hpp"

namespace zarvo::platform {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A request or an answer is one short line; anything longer is not ours.
constexpr std::size_t kLineLimit = 4096;
// How long the running program gives a connected start to send its line.
constexpr auto kRequestPatience = std::chrono::seconds(2);
constexpr auto kRetryPause = std::chrono::milliseconds(50);

AppError system_error(std::string_view what, int error) {
  return AppError::internal(fmt::format("{}: {}", what, os_error_text(error)));
}

// Only the last folder is made here; the runtime folder itself belongs to
// the session. A folder of another user, or a link, is never used.
Result<void> prepare_folder(const fs::path& folder) {
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return fail(system_error(folder.string(), errno));
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0) return fail(system_error(folder.string(), errno));
  if (!S_ISDIR(info.st_mode)) return fail(AppError::internal(folder.string() + ": ist kein Ordner"));
  if (info.st_uid != ::geteuid()) {
    return fail(AppError::internal(folder.string() + ": gehört einem anderen Benutzer"));
  }
  if ((info.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0) {
    return fail(system_error(folder.string(), errno));
  }
  return {};
}

std::optional<sockaddr_un> socket_address(const fs::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string text = path.string();
  if (text.size() >= sizeof(address.sun_path)) return std::nullopt;
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return address;
}

bool peer_is_this_user(int fd) {
  ucred peer{};
  socklen_t length = sizeof(peer);
  if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0) return false;
  return peer.uid == ::geteuid();
}

// Reads up to the line end; none when the deadline passes, the peer closes
// first or the line grows too long.
std::optional<std::string> read_line(int fd, Clock::time_point deadline) {
  std::string line;
  char buffer[512];
  while (true) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return std::nullopt;
    pollfd wait{fd, POLLIN, 0};
    const int ready = ::poll(&wait, 1, static_cast<int>(left));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return std::nullopt;
    const auto got = ::recv(fd, buffer, sizeof(buffer), 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return std::nullopt;
    line.append(buffer, static_cast<std::size_t>(got));
    if (const auto end = line.find('\n'); end != std::string::npos) return line.substr(0, end);
    if (line.size() > kLineLimit) return std::nullopt;
  }
}

bool write_line(int fd, std::string line) {
  line.push_back('\n');
  std::string_view rest = line;
  while (!rest.empty()) {
    const auto sent = ::send(fd, rest.data(), rest.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    rest.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

class UnixInstanceSeat final : public InstanceSeat {
 public:
  UnixInstanceSeat(UniqueFd lock, UniqueFd listener, fs::path socket_path)
      : lock_(std::move(lock)), listener_(std::move(listener)), socket_path_(std::move(socket_path)),
        wake_(::eventfd(0, EFD_CLOEXEC)) {}

  ~UnixInstanceSeat() override {
    if (thread_.joinable()) {
      const std::uint64_t one = 1;
      (void)!::write(wake_.get(), &one, sizeof(one));
      thread_.join();
    }
    // Still under the lock: nobody else can have bound the name meanwhile.
    ::unlink(socket_path_.c_str());
  }

  void serve(InstanceRequestHandler handler) override {
    thread_ = std::thread([this, handler = std::move(handler)] { accept_loop(handler); });
  }

 private:
  void accept_loop(const InstanceRequestHandler& handler) {
    pollfd waits[2] = {{listener_.get(), POLLIN, 0}, {wake_.get(), POLLIN, 0}};
    while (true) {
      if (::poll(waits, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if ((waits[1].revents & POLLIN) != 0) return;
      if ((waits[0].revents & POLLIN) == 0) continue;
      UniqueFd connection(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
      if (connection) answer(connection.get(), handler);
    }
  }

  static void answer(int fd, const InstanceRequestHandler& handler) {
    if (!peer_is_this_user(fd)) {
      log::warn(kLibLogTarget, "Anfrage eines anderen Benutzers abgewiesen");
      return;
    }
    const auto request = read_line(fd, Clock::now() + kRequestPatience);
    if (!request) return;
    (void)write_line(fd, handler(*request));
  }

  UniqueFd lock_;
  UniqueFd listener_;
  fs::path socket_path_;
  UniqueFd wake_;
  std::thread thread_;
};

// The lock is ours: whatever socket file lies there is a dead program's.
Result<std::unique_ptr<InstanceSeat>> take_seat(UniqueFd lock, const fs::path& socket_path) {
  const auto address = socket_address(socket_path);
  if (!address) return fail(AppError::internal(socket_path.string() + ": Pfad zu lang"));
  if (::unlink(socket_path.c_str()) != 0 && errno != ENOENT) return fail(system_error(socket_path.string(), errno));
  UniqueFd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!listener) return fail(system_error("socket", errno));
  if (::bind(listener.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) != 0) {
    return fail(system_error(socket_path.string(), errno));
  }
  if (::chmod(socket_path.c_str(), 0600) != 0 || ::listen(listener.get(), 16) != 0) {
    return fail(system_error(socket_path.string(), errno));
  }
  return std::make_unique<UnixInstanceSeat>(std::move(lock), std::move(listener), socket_path);
}

enum class Exchange { answered, not_listening, failed };

// One try to reach the running program: it may not be listening yet (it
// took the lock a moment ago) or not any more (it just ended).
Exchange exchange(const fs::path& socket_path, std::string_view request, Clock::time_point deadline,
                  std::string& answer) {
  const auto address = socket_address(socket_path);
  if (!address) return Exchange::failed;
  UniqueFd connection(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!connection) return Exchange::failed;
  if (::connect(connection.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) != 0) {
    return errno == ENOENT || errno == ECONNREFUSED ? Exchange::not_listening : Exchange::failed;
  }
  // Never hand a request to a socket another user managed to put there.
  if (!peer_is_this_user(connection.get())) return Exchange::failed;
  if (!write_line(connection.get(), std::string(request))) return Exchange::failed;
  auto line = read_line(connection.get(), deadline);
  if (!line) return Exchange::failed;
  answer = std::move(*line);
  return Exchange::answered;
}

struct Lock {
  UniqueFd fd;
  fs::path socket_path;
};

Result<Lock> open_lock(const InstancePlace& place) {
  TRY(prepare_folder(place.folder));
  const fs::path lock_path = place.folder / (place.name + ".lock");
  UniqueFd fd(::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!fd) return fail(system_error(lock_path.string(), errno));
  return Lock{std::move(fd), place.folder / (place.name + ".sock")};
}

// The running program's answer, or none once this process got the lock
// (no program holds it any more, or never did).
Result<std::optional<std::string>> reach_lock_holder(const Lock& lock, std::string_view request,
                                                     Clock::time_point deadline) {
  while (true) {
    if (::flock(lock.fd.get(), LOCK_EX | LOCK_NB) == 0) return std::optional<std::string>();
    if (errno != EWOULDBLOCK) return fail(system_error("flock", errno));
    std::string answer;
    switch (exchange(lock.socket_path, request, deadline, answer)) {
      case Exchange::answered: return std::optional<std::string>(std::move(answer));
      case Exchange::failed: return fail(AppError::internal("Das laufende Programm antwortet nicht"));
      case Exchange::not_listening: break;
    }
    if (Clock::now() >= deadline) return fail(AppError::internal("Das laufende Programm nimmt keine Anfragen an"));
    pause_this_thread(kRetryPause);
  }
}

}  // namespace

UnixSingleInstance::UnixSingleInstance(InstancePlace place) : place_(std::move(place)) {}

Result<InstanceClaim> UnixSingleInstance::claim_or_send(std::string_view request) {
  auto lock = open_lock(place_);
  TRY(lock);
  auto reached = reach_lock_holder(*lock, request, Clock::now() + place_.patience);
  TRY(reached);
  if (*reached) return InstanceClaim{.seat = nullptr, .answer = std::move(**reached)};
  auto seat = take_seat(std::move(lock->fd), lock->socket_path);
  TRY(seat);
  return InstanceClaim{.seat = std::move(*seat), .answer = std::nullopt};
}

Result<std::optional<std::string>> UnixSingleInstance::send_to_running(std::string_view request) {
  // The lock, when we get it, goes again with the descriptor: a program that
  // starts meanwhile waits for it like for a program that just ended.
  auto lock = open_lock(place_);
  TRY(lock);
  return reach_lock_holder(*lock, request, Clock::now() + place_.patience);
}

std::shared_ptr<SingleInstance> system_single_instance(const fs::path& data_folder) {
  const auto runtime = environment_path("XDG_RUNTIME_DIR");
  if (!runtime) return nullptr;
  // FNV-1a over the path: stable across builds and runs, unlike std::hash.
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (const unsigned char c : data_folder.string()) hash = (hash ^ c) * 0x100000001b3ull;
  return std::make_shared<UnixSingleInstance>(
      InstancePlace{.folder = *runtime / "zarvo-voice", .name = fmt::format("instanz-{:016x}", hash)});
}

}  // namespace zarvo::platform
