#pragma once
// A second start of the program hands itself over to the one that runs and
// ends. Its request is one line naming a command; the running program
// answers one line. New commands join the table of the running program.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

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

// What this start asks the running program for.
std::string_view instance_request(const std::vector<std::string>& args);

// The running program's commands by request word.
using InstanceCommands = std::map<std::string, std::function<void()>, std::less<>>;

// What the running program does on `desktop`: "zeigen" shows the main
// window on the main thread, "da" does nothing.
InstanceCommands running_program_commands(std::shared_ptr<platform::Desktop> desktop);

// Carries out a known request and answers kDoneAnswer; kUnknownAnswer else.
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

}  // namespace zarvo::lib
