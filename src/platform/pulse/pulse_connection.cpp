/*
 * Opens a connection to the sound server and turns its asynchronous calls into waits with a
 * deadline. Callbacks on the loop thread just signal; the waiting thread wakes, tests its
 * condition under the loop lock and sleeps again if it does not hold yet. A timer on the same loop
 * signals too, so a silent server ends the wait. Teardown runs in a fixed order: disconnect under
 * the lock, stop the loop without it, then free context and loop.
 */
#include "platform/pulse/pulse_connection.hpp"

#include <pulse/rtclock.h>

#include "base/thread_role.hpp"

namespace zarvo::platform::pulse {
namespace {

constexpr const char* kClientName = "Zarvo Dedev";

AppError server_error(std::string text) { return {ErrorKind::audio, std::move(text)}; }

void on_context_state(pa_context*, void* loop) { signal_loop(static_cast<pa_threaded_mainloop*>(loop)); }

// A timer on the connection's loop that wakes the waiting thread once the
// server's time is up. Made and freed with the loop lock held.
class ServerDeadline {
 public:
  ServerDeadline(pa_context* context, pa_threaded_mainloop* loop)
      : loop_(loop), event_(pa_context_rttime_new(context, pa_rtclock_now() + PulseConnection::kPatienceUsec,
                                                  &ServerDeadline::on_time, this)) {}
  ~ServerDeadline() {
    if (event_ != nullptr) pa_threaded_mainloop_get_api(loop_)->time_free(event_);
  }
  // The timer holds this object's address, so it must stay where it was made.
  ServerDeadline(const ServerDeadline&) = delete;
  ServerDeadline& operator=(const ServerDeadline&) = delete;

  bool passed() const { return passed_; }

 private:
  static void on_time(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* raw) {
    auto* self = static_cast<ServerDeadline*>(raw);
    self->passed_ = true;
    signal_loop(self->loop_);
  }

  pa_threaded_mainloop* loop_;
  pa_time_event* event_;
  bool passed_ = false;
};

}  // namespace

void signal_loop(pa_threaded_mainloop* loop) { pa_threaded_mainloop_signal(loop, 0); }

Result<std::unique_ptr<PulseConnection>> PulseConnection::open() {
  // Owned from the start, so each early return below cleans up through the destructor, which copes
  // with a missing loop or context.
  std::unique_ptr<PulseConnection> connection(new PulseConnection());
  connection->loop_ = pa_threaded_mainloop_new();
  if (connection->loop_ == nullptr) return fail(server_error("Hauptschleife nicht anlegbar"));
  connection->context_ = pa_context_new(pa_threaded_mainloop_get_api(connection->loop_), kClientName);
  if (connection->context_ == nullptr) return fail(server_error("Kontext nicht anlegbar"));
  // Set before connecting, so that no change of state goes unsignalled. The loop is not running
  // yet, so no lock is needed up to its start.
  pa_context_set_state_callback(connection->context_, on_context_state, connection->loop_);
  if (pa_context_connect(connection->context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
    return fail(server_error(connection->last_error()));
  if (pa_threaded_mainloop_start(connection->loop_) < 0) return fail(server_error("Hauptschleife nicht startbar"));

  Lock lock(*connection);
  pa_context* context = connection->context_;
  const bool settled = connection->wait_until([context] {
    const pa_context_state_t state = pa_context_get_state(context);
    // Ends on failure as well as on success; the check after the wait tells them apart.
    return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
  });
  if (!settled || pa_context_get_state(context) != PA_CONTEXT_READY)
    return fail(server_error(connection->last_error()));
  return connection;
}

PulseConnection::~PulseConnection() {
  // Stopping the loop joins its thread, which may be inside a server call.
  check_blocking_allowed("Tondienst");
  if (context_ != nullptr) {
    {
      // Released before the loop is stopped: stopping joins the loop thread, which needs this lock
      // to finish.
      Lock lock(*this);
      pa_context_set_state_callback(context_, nullptr, nullptr);
      pa_context_disconnect(context_);
    }
    if (loop_ != nullptr) pa_threaded_mainloop_stop(loop_);
    pa_context_unref(context_);
  }
  if (loop_ != nullptr) pa_threaded_mainloop_free(loop_);
}

std::string PulseConnection::last_error() const {
  // A timeout is our own verdict and leaves no error code in the context, so it is asked first.
  if (timed_out_) return "Der Tondienst hat nicht rechtzeitig geantwortet";
  return pa_strerror(pa_context_errno(context_));
}

bool PulseConnection::wait_until(const std::function<bool()>& done) const {
  check_blocking_allowed("Tondienst");
  timed_out_ = false;
  const ServerDeadline deadline(context_, loop_);
  // Tested before the first sleep, because the condition may already hold and no further signal
  // would come. It also goes before the deadline, so an answer that arrives together with the
  // timer still counts.
  while (!done()) {
    if (deadline.passed()) {
      timed_out_ = true;
      return false;
    }
    // Gives up the lock while asleep and holds it again on return; without that no callback could
    // run.
    pa_threaded_mainloop_wait(loop_);
  }
  return true;
}

// Takes over the caller's reference to the operation. True means that it is no longer running, not
// that it succeeded. Cancelling keeps a late callback from writing to the caller's stack.
bool PulseConnection::wait_for(pa_operation* operation) const {
  if (operation == nullptr) return false;
  const bool ended = wait_until([operation] { return pa_operation_get_state(operation) != PA_OPERATION_RUNNING; });
  if (!ended) pa_operation_cancel(operation);
  pa_operation_unref(operation);
  return ended;
}

}  // namespace zarvo::platform::pulse
