/*
 * Turns PulseAudio's asynchronous connection set-up and operations into blocking calls. The loop's
 * thread wakes waiters through signal_loop, while open and wait_for sleep and recheck the state
 * after each wake-up. When open returns early, the destructor releases whatever loop and context
 * exist by then.
 */
#include "platform/linux/pulse_connection.hpp"

namespace zarvo::platform::pulse {
namespace {

constexpr const char* kClientName = "Zarvo Dedev";

void on_context_state(pa_context*, void* loop) { signal_loop(static_cast<pa_threaded_mainloop*>(loop)); }

}  // namespace

void signal_loop(pa_threaded_mainloop* loop) { pa_threaded_mainloop_signal(loop, 0); }

std::expected<std::unique_ptr<PulseConnection>, std::string> PulseConnection::open() {
  std::unique_ptr<PulseConnection> connection(new PulseConnection());
  connection->loop_ = pa_threaded_mainloop_new();
  if (connection->loop_ == nullptr) return std::unexpected("Hauptschleife nicht anlegbar");
  connection->context_ = pa_context_new(pa_threaded_mainloop_get_api(connection->loop_), kClientName);
  if (connection->context_ == nullptr) return std::unexpected("Kontext nicht anlegbar");
  pa_context_set_state_callback(connection->context_, on_context_state, connection->loop_);
  if (pa_context_connect(connection->context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
    return std::unexpected(connection->last_error());
  if (pa_threaded_mainloop_start(connection->loop_) < 0) return std::unexpected("Hauptschleife nicht startbar");

  // Declared after the connection, so a failed return unlocks before the destructor takes the lock
  // and stops the loop.
  Lock lock(*connection);
  for (;;) {
    const pa_context_state_t state = pa_context_get_state(connection->context_);
    if (state == PA_CONTEXT_READY) break;
    if (!PA_CONTEXT_IS_GOOD(state)) return std::unexpected(connection->last_error());
    // Releases the lock while asleep, so the loop's thread can move the state on.
    pa_threaded_mainloop_wait(connection->loop_);
  }
  return connection;
}

PulseConnection::~PulseConnection() {
  if (context_ != nullptr) {
    {
      Lock lock(*this);
      pa_context_set_state_callback(context_, nullptr, nullptr);
      pa_context_disconnect(context_);
    }
    // Stopping joins the loop's thread, which needs the lock, hence the inner scope above.
    if (loop_ != nullptr) pa_threaded_mainloop_stop(loop_);
    pa_context_unref(context_);
  }
  if (loop_ != nullptr) pa_threaded_mainloop_free(loop_);
}

// Takes over the caller's reference. A cancelled operation also gives true, so success must come
// from its callback.
bool PulseConnection::wait_for(pa_operation* operation) const {
  if (operation == nullptr) return false;
  while (pa_operation_get_state(operation) == PA_OPERATION_RUNNING) pa_threaded_mainloop_wait(loop_);
  pa_operation_unref(operation);
  return true;
}

}  // namespace zarvo::platform::pulse
