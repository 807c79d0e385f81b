#pragma once
// One connection to the Wayland compositor, shared by the program's parts
// that speak to it (key input, clipboard, the toplevel list). A thread of its
// own reads and dispatches the compositor's events, so a clipboard owner is
// served and the focused window is known while the rest of the program does
// other things.
//
// Listeners run on that thread while it holds the connection's lock; a part
// that creates protocol objects or reads the state its listeners keep holds
// the lock too, so no event reaches an object before its listener is set.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/result.hpp"
#include "base/wake_pipe.hpp"

struct wl_display;
struct wl_registry;
struct wl_seat;
struct wl_interface;

namespace zarvo::platform {

class WaylandConnection {
 public:
  // `name`: a socket name or absolute path; the session's (WAYLAND_DISPLAY)
  // when empty. Fails when no compositor answers or it offers no seat.
  static Result<std::shared_ptr<WaylandConnection>> open(const std::string& name = {});
  ~WaylandConnection();
  WaylandConnection(const WaylandConnection&) = delete;
  WaylandConnection& operator=(const WaylandConnection&) = delete;

  // Binds the compositor's global of that interface in at most
  // `max_version`; nullptr when it offers none. Under the lock.
  void* bind(const wl_interface& interface, std::uint32_t max_version);
  // Whether the compositor offers a global of that interface name.
  bool offers(std::string_view interface);
  wl_seat* seat() const { return seat_; }

  // The lock listeners run under.
  std::unique_lock<std::mutex> lock() { return std::unique_lock(mutex_); }
  // Waits, with the lock held, until `done` holds after some dispatch;
  // false when `limit` passed first or the connection broke.
  template <class Done>
  bool wait(std::unique_lock<std::mutex>& held, std::chrono::milliseconds limit, Done done) {
    return dispatched_.wait_for(held, limit, [&] { return done() || broken_.load(); }) && !broken_.load();
  }
  // Sends what was asked so far; false when the connection broke.
  bool flush();
  // Returns once the compositor has handled every request sent before and
  // its answers were dispatched; false when `limit` passed first or the
  // connection broke. Never from a listener.
  bool round_trip(std::chrono::milliseconds limit);
  bool broken() const { return broken_.load(); }

 private:
  struct Global {
    std::uint32_t name;
    std::string interface;
    std::uint32_t version;
  };
  struct Sync;
  WaylandConnection(wl_display* display, WakePipe wake);
  void dispatch_loop();
  void break_off();

  wl_display* display_;
  wl_registry* registry_ = nullptr;
  wl_seat* seat_ = nullptr;
  std::vector<Global> globals_;
  std::mutex mutex_;
  std::condition_variable dispatched_;
  std::atomic<bool> broken_{false};
  std::atomic<bool> stopping_{false};
  WakePipe wake_;
  std::thread thread_;
};

}  // namespace zarvo::platform
