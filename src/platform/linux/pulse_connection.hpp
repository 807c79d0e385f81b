#pragma once
// One connection to the sound server with its own threaded main loop. Every
// callback of the connection runs on that loop's thread while it holds the
// loop lock, so whoever holds the lock knows no callback is running.

#include <pulse/pulseaudio.h>

#include <expected>
#include <memory>
#include <string>

namespace zarvo::platform::pulse {

class PulseConnection {
 public:
  // Connects and waits until the context is ready; the error is the
  // server's text.
  static std::expected<std::unique_ptr<PulseConnection>, std::string> open();
  ~PulseConnection();
  PulseConnection(const PulseConnection&) = delete;
  PulseConnection& operator=(const PulseConnection&) = delete;

  pa_threaded_mainloop* loop() const { return loop_; }
  pa_context* context() const { return context_; }
  std::string last_error() const { return pa_strerror(pa_context_errno(context_)); }

  // Waits, with the lock held, until the operation has run its callback.
  // False when the operation could not be issued.
  bool wait_for(pa_operation* operation) const;

  class Lock {
   public:
    explicit Lock(const PulseConnection& connection) : loop_(connection.loop_) { pa_threaded_mainloop_lock(loop_); }
    ~Lock() { pa_threaded_mainloop_unlock(loop_); }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

   private:
    pa_threaded_mainloop* loop_;
  };

 private:
  PulseConnection() = default;

  pa_threaded_mainloop* loop_ = nullptr;
  pa_context* context_ = nullptr;
};

// Wakes the thread waiting in pa_threaded_mainloop_wait; for use as the
// userdata-free completion of operations and state changes.
void signal_loop(pa_threaded_mainloop* loop);

}  // namespace zarvo::platform::pulse
