#pragma once
// What the calling thread is to the program. The GTK main thread and the
// runtime threads serve every window, task and key press: one call that waits
// for something outside the process (the keyring's unlock, the notification
// service, the disk, the sound server, a child process, a pause) stalls all of
// them. The threads mark themselves, and every adapter that can wait checks
// the mark first, so a call that reaches one from there is caught where it
// happens instead of as a frozen program.

#include <chrono>
#include <cstdint>
#include <string_view>

namespace zarvo {

enum class ThreadRole : std::uint8_t { other, main, runtime };

std::string_view thread_role_name(ThreadRole role);  // "Hauptfaden", "Laufzeitfaden", "anderer Faden"

ThreadRole current_thread_role();

// Marks the calling thread while it lives; the thread's earlier role comes
// back after it.
class ThreadRoleScope {
 public:
  explicit ThreadRoleScope(ThreadRole role);
  ~ThreadRoleScope();
  ThreadRoleScope(const ThreadRoleScope&) = delete;
  ThreadRoleScope& operator=(const ThreadRoleScope&) = delete;

 private:
  ThreadRole previous_;
};

// Called first by every adapter that may wait; `what` names the wait. On the
// main thread or a runtime thread the call is handed to the fault handler.
void check_blocking_allowed(std::string_view what);

// The one way the program's code pauses a thread: checked as above.
void pause_this_thread(std::chrono::steady_clock::duration duration);

// The program logs the fault and goes on (a stall is better than a crash in
// the user's hands); debug builds and the test programs abort instead, so
// that a test reaching such a call fails.
using BlockingFaultHandler = void (*)(std::string_view what, ThreadRole role);
// Returns the handler it replaces.
BlockingFaultHandler set_blocking_fault_handler(BlockingFaultHandler handler);
void log_blocking_fault(std::string_view what, ThreadRole role);
[[noreturn]] void abort_on_blocking_fault(std::string_view what, ThreadRole role);

}  // namespace zarvo
