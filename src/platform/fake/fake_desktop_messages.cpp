// What passes between the fake desktop and its users besides the windows'
// state: the pages' commands and their replies, emitted events, window
// events, the main thread's work queue and the exit.

#include <algorithm>

#include "platform/fake/fake_desktop.hpp"

namespace zarvo::platform {

// Replaces the handler for later deliveries; one already under way goes on with the copy that
// `deliver` took.
void FakeDesktop::set_window_event_handler(WindowEventHandler handler) {
  std::lock_guard lock(mutex_);
  window_events_ = std::move(handler);
}

void FakeDesktop::set_command_handler(CommandHandler handler) {
  std::lock_guard lock(mutex_);
  channel_.set_handler(std::move(handler));
}

// Only queues the work, which waits here until `run_posted` runs it on the calling thread.
void FakeDesktop::post(std::function<void()> work) {
  std::lock_guard lock(mutex_);
  posted_.push_back(std::move(work));
}

void FakeDesktop::quit(int exit_code) {
  std::lock_guard lock(mutex_);
  exit_code_ = exit_code;
}

Result<void> FakeDesktop::emit(std::string_view event, std::string payload_json) {
  std::lock_guard lock(mutex_);
  // Comes before the push, so an emit that fails leaves nothing in `events_`.
  TRY(check("emit"));
  events_.push_back({std::string(event), std::move(payload_json)});
  return {};
}

Result<void> FakeDesktop::emit_to(std::string_view label, std::string_view event, std::string payload_json) {
  std::lock_guard lock(mutex_);
  // Asks under the name "emit" as well, so one injected failure covers both ways of emitting.
  TRY(check("emit"));
  events_.push_back({std::string(event), std::move(payload_json), std::string(label)});
  return {};
}

void FakeDesktop::call(std::string_view window, std::string_view command, std::string args_json, PageOrigin origin) {
  // The reply takes `mutex_` when it is answered, so `dispatch` below has to run without it. It
  // also holds `this`: a handler that answers later needs the fake to be still alive.
  Reply reply([this](ReplyKind kind, std::string json) {
    std::lock_guard lock(mutex_);
    replies_.push_back({kind, std::move(json)});
  });
  channel_.dispatch({std::string(window), std::string(command), std::move(args_json), std::move(reply)}, origin);
}

bool FakeDesktop::framework_command(CommandCall& call) {
  // On false the reply is untouched and still open for someone else to answer.
  if (std::ranges::find(kServedFrameworkCommands, call.command) == kServedFrameworkCommands.end()) return false;
  {
    // The lock ends with this block because `reply.ok` runs the callback made in `call`, which
    // takes the same non-recursive mutex; answering inside would deadlock.
    std::lock_guard lock(mutex_);
    framework_calls_.push_back(call.command + " " + call.window);
  }
  call.reply.ok("null");
  return true;
}

std::vector<FakeReply> FakeDesktop::replies() const {
  std::lock_guard lock(mutex_);
  return replies_;
}

void FakeDesktop::deliver(WindowEvent& event) {
  WindowEventHandler handler;
  {
    std::lock_guard lock(mutex_);
    // Copied out so that the handler runs unlocked and can call back into the desktop.
    handler = window_events_;
  }
  if (handler) handler(event);
}

bool FakeDesktop::request_close(std::string_view label) {
  WindowEvent event(std::string(label), WindowEventKind::close_requested);
  deliver(event);
  // The handler received the event by reference, so its decision is read from this same object.
  if (event.close_prevented()) return true;
  {
    std::lock_guard lock(mutex_);
    if (auto window = windows_.find(label); window != windows_.end()) windows_.erase(window);
  }
  // Sent after the erase, so the handler no longer finds the window in `windows_`.
  WindowEvent destroyed(std::string(label), WindowEventKind::destroyed);
  deliver(destroyed);
  return false;
}

int FakeDesktop::run_posted() {
  int ran = 0;
  for (;;) {
    std::function<void()> work;
    {
      std::lock_guard lock(mutex_);
      if (posted_.empty()) return ran;
      // Taken off the queue before it runs unlocked, so work can post more work. That runs in the
      // same loop and counts too: one item that posts a second gives 2.
      work = std::move(posted_.front());
      posted_.pop_front();
    }
    work();
    ++ran;
  }
}

std::vector<EmittedEvent> FakeDesktop::events() const {
  std::lock_guard lock(mutex_);
  return events_;
}

std::vector<std::string> FakeDesktop::framework_calls() const {
  std::lock_guard lock(mutex_);
  return framework_calls_;
}

std::optional<int> FakeDesktop::exit_code() const {
  std::lock_guard lock(mutex_);
  return exit_code_;
}

}  // namespace zarvo::platform
