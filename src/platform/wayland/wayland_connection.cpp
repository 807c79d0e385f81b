/*
 * Connects to the compositor, collects its globals and runs the thread that dispatches its events.
 * Opening does the first round trip and binds the seat on the caller's thread, then starts the
 * dispatch thread. That thread polls without the lock, takes it to run listeners and then wakes
 * the waiters. Round trips wait for a sync callback delivered this way. The first fatal error
 * marks the connection broken, which ends the loop and makes flushes and waits fail.
 */
#include "platform/wayland/wayland_connection.hpp"

#include <poll.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>

namespace zarvo::platform {
namespace {

AppError connection_error(std::string text) { return AppError::internal(std::move(text)); }

}  // namespace

// Lives on the heap because the answer may come after the waiter has left. Both flags change under
// the connection's lock, which settles who deletes it.
struct WaylandConnection::Sync {
  WaylandConnection* connection;
  bool done = false;
  bool abandoned = false;  // the waiter gave up; the answer frees it
};

Result<std::shared_ptr<WaylandConnection>> WaylandConnection::open(const std::string& name) {
  auto wake = WakePipe::open();
  TRY(wake);
  wl_display* display = wl_display_connect(name.empty() ? nullptr : name.c_str());
  if (display == nullptr) return fail(connection_error("Kein Wayland-Compositor erreichbar"));
  // From here an early return cleans up through the destructor, which copes with a missing seat
  // and a thread that was never started.
  std::shared_ptr<WaylandConnection> connection(new WaylandConnection(display, std::move(*wake)));
  // The globals arrive with the first round trip, before the thread runs.
  if (wl_display_roundtrip(display) < 0) return fail(connection_error("Der Wayland-Compositor antwortet nicht"));
  for (const auto& global : connection->globals_) {
    if (global.interface == wl_seat_interface.name) {
      connection->seat_ =
          static_cast<wl_seat*>(wl_registry_bind(connection->registry_, global.name, &wl_seat_interface, 1));
      break;
    }
  }
  if (connection->seat_ == nullptr) return fail(connection_error("Der Wayland-Compositor bietet keinen Sitz"));
  // The thread gets a raw pointer: a shared one would keep the connection alive for as long as the
  // loop runs, and the destructor that stops the loop would not be reached.
  connection->thread_ = std::thread([raw = connection.get()] { raw->dispatch_loop(); });
  return connection;
}

WaylandConnection::WaylandConnection(wl_display* display, WakePipe wake) : display_(display), wake_(std::move(wake)) {
  // Static because libwayland keeps the pointer to the listener, not a copy.
  static const wl_registry_listener listener{
      .global =
          [](void* data, wl_registry*, std::uint32_t name, const char* interface, std::uint32_t version) {
            static_cast<WaylandConnection*>(data)->globals_.push_back({name, interface, version});
          },
      .global_remove =
          [](void* data, wl_registry*, std::uint32_t name) {
            std::erase_if(static_cast<WaylandConnection*>(data)->globals_,
                          [name](const Global& global) { return global.name == name; });
          },
  };
  registry_ = wl_display_get_registry(display_);
  wl_registry_add_listener(registry_, &listener, this);
}

WaylandConnection::~WaylandConnection() {
  // The flag is set before the wake, so the loop sees it once poll returns. The join comes before
  // the proxies and the display go, as the loop still uses them.
  stopping_ = true;
  wake_.wake();
  if (thread_.joinable()) thread_.join();
  if (seat_ != nullptr) wl_seat_destroy(seat_);
  if (registry_ != nullptr) wl_registry_destroy(registry_);
  wl_display_disconnect(display_);
}

void* WaylandConnection::bind(const wl_interface& interface, std::uint32_t max_version) {
  const auto found = std::ranges::find(globals_, std::string_view(interface.name), &Global::interface);
  if (found == globals_.end()) return nullptr;
  return wl_registry_bind(registry_, found->name, &interface, std::min(found->version, max_version));
}

// Takes the lock itself, so a caller that already holds it would deadlock; bind() expects the
// opposite.
bool WaylandConnection::offers(std::string_view interface) {
  const auto held = lock();
  return std::ranges::find(globals_, interface, &Global::interface) != globals_.end();
}

bool WaylandConnection::flush() {
  if (broken_) return false;
  if (wl_display_flush(display_) < 0) {
    // A full socket is no failure: the dispatch thread flushes the rest.
    if (errno == EAGAIN) {
      wake_.wake();
    } else {
      break_off();
    }
  }
  return !broken_;
}

bool WaylandConnection::round_trip(std::chrono::milliseconds limit) {
  // Held from creating the callback until the wait releases it, so the answer cannot be dispatched
  // before its listener is set.
  auto held = lock();
  auto* sync = new Sync{this};
  static const wl_callback_listener listener{
      .done =
          [](void* data, wl_callback* callback, std::uint32_t) {
            auto* sync = static_cast<Sync*>(data);
            wl_callback_destroy(callback);
            if (sync->abandoned) {
              delete sync;
              return;
            }
            sync->done = true;
          },
  };
  wl_callback_add_listener(wl_display_sync(display_), &listener, sync);
  if (!flush()) {
    delete sync;  // a broken connection dispatches nothing more
    return false;
  }
  const bool answered = wait(held, limit, [&] { return sync->done; });
  // Decided by the flag, not by the result of the wait: when the connection broke after the answer
  // came, the wait fails although the callback is already finished with this object.
  if (sync->done) {
    delete sync;
  } else {
    sync->abandoned = true;
  }
  return answered;
}

void WaylandConnection::break_off() {
  // Set before the notification, because waiters test it when they wake. No lock is taken here,
  // since flush() can get here with it held.
  broken_ = true;
  dispatched_.notify_all();
}

void WaylandConnection::dispatch_loop() {
  const int fd = wl_display_get_fd(display_);
  while (!stopping_ && !broken_) {
    {
      auto held = lock();
      // A nonzero result means events are already queued. They must be dispatched first, or poll
      // could sleep while they wait. Success announces a read, which has to end in either a read
      // or a cancel on every path below.
      while (wl_display_prepare_read(display_) != 0) {
        if (wl_display_dispatch_pending(display_) < 0) {
          break_off();
          return;
        }
      }
    }
    dispatched_.notify_all();
    if (wl_display_flush(display_) < 0 && errno != EAGAIN) {
      wl_display_cancel_read(display_);
      break_off();
      return;
    }
    // There is no timeout; besides the compositor, only the wake pipe ends the sleep, for stopping
    // or for a flush left unfinished.
    pollfd fds[2] = {{fd, POLLIN, 0}, {wake_.read_end(), POLLIN, 0}};
    if (poll(fds, 2, -1) < 0 && errno != EINTR) {
      wl_display_cancel_read(display_);
      break_off();
      return;
    }
    if (fds[1].revents & POLLIN) wake_.drain();
    // An interrupted poll also ends here, as revents are still 0. Errors and hangups go on to the
    // read, which reports them.
    if (!(fds[0].revents & (POLLIN | POLLERR | POLLHUP))) {
      wl_display_cancel_read(display_);
      continue;
    }
    if (wl_display_read_events(display_) < 0) {
      break_off();
      return;
    }
    // Reading only queued the events; the listeners run in the dispatch below and need the lock.
    auto held = lock();
    if (wl_display_dispatch_pending(display_) < 0) {
      break_off();
      return;
    }
    // Released first, so a woken waiter can take the lock at once.
    held.unlock();
    dispatched_.notify_all();
  }
}

}  // namespace zarvo::platform
