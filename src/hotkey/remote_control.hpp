#pragma once
// The remote control: command-line switches that press the running
// program's dictation keys, for Wayland desktops that give no program the
// global keys; the desktop's own key bindings call them. Here the switches
// and the lines that bind them in sway.

#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "hotkey/hook_shared.hpp"
#include "hotkey/hotkey_event.hpp"

namespace zarvo::hotkey {

struct RemoteSwitch {
  std::string_view option;
  // The request word on the single-instance socket.
  std::string_view request;
  // What the keyboard hook reports for the same key.
  HotkeyEvent event;
};

inline constexpr std::array<RemoteSwitch, 4> kRemoteSwitches{{
    {"--diktat-start", "diktat-start", HotkeyEvent::Pressed},
    {"--diktat-stop", "diktat-stop", HotkeyEvent::Released},
    {"--diktat-umschalten", "diktat-umschalten", HotkeyEvent::Toggled},
    {"--bearbeiten", "bearbeiten", HotkeyEvent::PromptPressed},
}};

// The program as the key bindings call it (the installed command).
inline constexpr std::string_view kRemoteProgram = "zarvo_voice";

// The command word that reaches this very program (`self`, the running
// executable) from a key binding: the bare installed name where the search
// path `path_variable` finds it as `self` or as the program of that name
// beside it (the CPU build beside the CUDA build), else `self` itself; a
// word with characters the shell would read is quoted for `sh -c`. An
// empty `self` (unknown) gives the bare name.
std::string remote_control_program(const std::filesystem::path& self, std::string_view path_variable);

// The lines for sway's config, calling `program` (a shell word, as
// remote_control_program gives it): the dictation key's press starts and
// its release stops ("bindsym --no-repeat …" and "bindsym --release …"), the
// toggle and edit keys press once. A key without an XKB name gets no line.
std::vector<std::string> sway_binding_lines(const HookCombinations& combinations, std::string_view program);

}  // namespace zarvo::hotkey
