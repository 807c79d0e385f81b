#pragma once
// A second start of the program hands itself over to the one that runs and
// ends. Its request is one line naming a command; the running program
// answers one line. New commands join the table of the running program.

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "hotkey/hotkey_event.hpp"
#include "hotkey/remote_control.hpp"
#include "platform/desktop.hpp"
#include "platform/single_instance.hpp"

namespace zarvo::lib {

// Show the main window, as the tray's "Fenster anzeigen" does.
inline constexpr std::string_view kShowRequest = "zeigen";
// Only ask whether a program runs: an autostart ("--hidden") that comes
// after a start by hand leaves its window as the user has it.
inline constexpr std::string_view kPresentRequest = "da";
inline constexpr std::string_view kDoneAnswer = "ok";
inline constexpr std::string_view kUnknownAnswer = "unbekannt";
// The running program knows the request but cannot carry it out now (the
// remote control's keys before the session runs, or without one).
inline constexpr std::string_view kRefusedAnswer = "abgelehnt";

// A start with one of the remote control's switches presses the dictation
// keys of the running program and ends.
using hotkey::kRemoteSwitches;
using hotkey::RemoteSwitch;

// What this start asks the running program for.
std::string_view instance_request(const std::vector<std::string>& args);

// The first remote-control switch on the command line; none for a start of
// the program itself.
std::optional<RemoteSwitch> remote_switch(const std::vector<std::string>& args);

// Where the remote control's key events go: to the session, as the keyboard
// hook's do, once the set-up connects it.
class RemoteKeys {
 public:
  void connect(hotkey::HotkeyEventSender send);
  // False while nothing is connected.
  bool press(hotkey::HotkeyEvent event) const;
  // Some key came through the remote control, so the desktop's key bindings
  // call it.
  bool called() const { return called_.load(); }

 private:
  mutable std::mutex mutex_;
  hotkey::HotkeyEventSender send_;
  mutable std::atomic<bool> called_{false};
};

// The running program's commands by request word; each tells whether it
// could be carried out.
using InstanceCommands = std::map<std::string, std::function<bool()>, std::less<>>;

// What the running program does on `desktop`: "zeigen" shows the main
// window on the main thread, "da" does nothing, the remote control's
// requests press `keys`.
InstanceCommands running_program_commands(std::shared_ptr<platform::Desktop> desktop,
                                          std::shared_ptr<const RemoteKeys> keys);

// Carries out a known request and answers kDoneAnswer, or kRefusedAnswer
// when it could not; kUnknownAnswer for an unknown one.
std::string answer_instance_request(const InstanceCommands& commands, std::string_view request);

struct InstanceStart {
  // A running program took this start over: it ends with code 0.
  bool handed_over = false;
  // This process is the running program (none without a usable seat).
  std::unique_ptr<platform::InstanceSeat> seat;
};

// None as `instance`: no runtime folder, the program runs without the check.
// A check that fails is logged and the program runs on: a start must never
// be refused because of the check itself.
InstanceStart claim_instance(platform::SingleInstance* instance, std::string_view request);

struct RemoteOutcome {
  int exit_code = 0;
  std::string message;  // for the standard error stream; empty on success
};

inline constexpr int kRemoteNotRunning = 1;
inline constexpr int kRemoteRefused = 2;

// The whole run of a remote-control start: sends the switch's request to the
// running program, never starts one. Exit code 0 when it answered "ok".
RemoteOutcome send_remote_switch(platform::SingleInstance* instance, const RemoteSwitch& remote);

}  // namespace zarvo::lib
