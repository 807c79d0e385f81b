#pragma once
// One connection to the sound server with its own threaded main loop. Every
// callback of the connection runs on that loop's thread while it holds the
// loop lock, so whoever holds the lock knows no callback is running.

#include <pulse/pulseaudio.h>

#include <functional>
#include <memory>
#include <string>

#include "base/result.hpp"

namespace zarvo::platform::pulse {

class PulseConnection {
 public:
  // Every wait for the server below gives up after this long: a server that
  // hangs must not hold the caller for good.
  static constexpr pa_usec_t kPatienceUsec = 5 * PA_USEC_PER_SEC;

  // Connects and waits until the context is ready; a failure
  // (ErrorKind::audio) carries the server's text.
  static Result<std::unique_ptr<PulseConnection>> open();
  ~PulseConnection();
  PulseConnection(const PulseConnection&) = delete;
  PulseConnection& operator=(const PulseConnection&) = delete;

  pa_threaded_mainloop* loop() const { return loop_; }
  pa_context* context() const { return context_; }
  // The server's text, or that it did not answer in time.
  std::string last_error() const;

  // Waits, with the lock held, until `done` holds, checked at every signal
  // of the loop; false when the server's time ran out first. Only for the
  // blocking pool and threads of their own.
  bool wait_until(const std::function<bool()>& done) const;
  // Waits, as above, until the operation has run its callback. False when
  // the operation could not be issued or did not end in time (it is then
  // cancelled).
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
  // Whether the last wait ran out of time; only with the lock held.
  mutable bool timed_out_ = false;
};

// Wakes the thread waiting in pa_threaded_mainloop_wait; for use as the
// userdata-free completion of operations and state changes.
void signal_loop(pa_threaded_mainloop* loop);

}  // namespace zarvo::platform::pulse
