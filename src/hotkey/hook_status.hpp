#pragma once
// Process-wide values of the keyboard hook, read by the watchdog, the app
// information and the tray from other threads.

#include <atomic>
#include <cstdint>

namespace zarvo::hotkey {

struct HookStatus {
  // Every key event the hook saw, tagged and ignored ones included.
  std::atomic<std::uint64_t> events_seen{0};
  // Non-zero while the hook is installed: the hook thread's id.
  std::atomic<std::uint32_t> thread_id{0};
  // While set, the hook passes every event on untouched (hotkey capture).
  std::atomic<bool> capture_active{false};
};

HookStatus& hook_status();

}  // namespace zarvo::hotkey
