#include "input/terminals.hpp"

#include <algorithm>
#include <array>

#include "base/text.hpp"

namespace zarvo::input {
namespace {

struct Terminal {
  std::string_view exe;
  PasteKey paste;
};

// The Windows consoles take Ctrl+V; the Linux emulators, named as
// /proc/PID/exe names their program, paste with Ctrl+Shift+V, except the
// few that only paste from the primary selection.
constexpr std::array<Terminal, 27> kTerminals{{
    {"windowsterminal.exe", PasteKey::ctrl_v},
    {"conhost.exe", PasteKey::ctrl_v},
    {"openconsole.exe", PasteKey::ctrl_v},
    {"cmd.exe", PasteKey::ctrl_v},
    {"powershell.exe", PasteKey::ctrl_v},
    {"pwsh.exe", PasteKey::ctrl_v},
    {"wsl.exe", PasteKey::ctrl_v},
    {"bash.exe", PasteKey::ctrl_v},
    {"mintty.exe", PasteKey::ctrl_v},
    {"alacritty.exe", PasteKey::ctrl_v},
    {"wezterm-gui.exe", PasteKey::ctrl_v},
    {"xterm", PasteKey::none},
    {"gnome-terminal-server", PasteKey::ctrl_shift_v},
    {"konsole", PasteKey::ctrl_shift_v},
    {"xfce4-terminal", PasteKey::ctrl_shift_v},
    {"alacritty", PasteKey::ctrl_shift_v},
    {"kitty", PasteKey::ctrl_shift_v},
    {"wezterm-gui", PasteKey::ctrl_shift_v},
    {"foot", PasteKey::ctrl_shift_v},
    {"terminator", PasteKey::ctrl_shift_v},
    {"tilix", PasteKey::ctrl_shift_v},
    {"urxvt", PasteKey::none},
    {"st", PasteKey::none},
    {"lxterminal", PasteKey::ctrl_shift_v},
    {"mate-terminal", PasteKey::ctrl_shift_v},
    {"qterminal", PasteKey::ctrl_shift_v},
    {"terminology", PasteKey::ctrl_shift_v},
}};

const Terminal* find_terminal(std::string_view exe) {
  const auto found = std::ranges::find_if(
      kTerminals, [&](const Terminal& terminal) { return text::eq_ignore_ascii_case(exe, terminal.exe); });
  return found == kTerminals.end() ? nullptr : &*found;
}

}  // namespace

bool is_terminal(std::string_view exe) { return find_terminal(exe) != nullptr; }

PasteKey paste_key_of(std::string_view exe) {
  const Terminal* terminal = find_terminal(exe);
  return terminal == nullptr ? PasteKey::ctrl_v : terminal->paste;
}

}  // namespace zarvo::input
