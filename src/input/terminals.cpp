/*
 * Decides, for the window a text is meant for, whether it is a terminal and which key pastes
 * there. Two constant tables, one of program names and one of window classes, are searched in that
 * order, and the first match settles the paste key. The runs_terminal flag makes a window a
 * terminal even when neither table lists it, but it carries no key, so the tables are asked first
 * when the key matters.
 */
#include "input/terminals.hpp"

#include <algorithm>
#include <array>

#include "base/text.hpp"

namespace zarvo::input {
namespace {

// One row of either table. The declared array length has to follow the number of rows: too many
// rows do not compile, while too few leave trailing rows with an empty name and PasteKey::ctrl_v.
struct Terminal {
  std::string_view name;
  PasteKey paste;
};

// The Windows consoles take Ctrl+V; the Linux emulators, named as
// /proc/PID/exe names their program, paste with Ctrl+Shift+V, except the
// few that only paste from the primary selection.
constexpr std::array<Terminal, 39> kPrograms{{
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
    {"uxterm", PasteKey::none},
    {"gnome-terminal-server", PasteKey::ctrl_shift_v},
    {"kgx", PasteKey::ctrl_shift_v},
    {"ptyxis", PasteKey::ctrl_shift_v},
    {"ptyxis-agent", PasteKey::ctrl_shift_v},
    {"konsole", PasteKey::ctrl_shift_v},
    {"yakuake", PasteKey::ctrl_shift_v},
    {"xfce4-terminal", PasteKey::ctrl_shift_v},
    {"alacritty", PasteKey::ctrl_shift_v},
    {"kitty", PasteKey::ctrl_shift_v},
    {"ghostty", PasteKey::ctrl_shift_v},
    {"wezterm-gui", PasteKey::ctrl_shift_v},
    {"wezterm", PasteKey::ctrl_shift_v},
    {"foot", PasteKey::ctrl_shift_v},
    {"terminator", PasteKey::ctrl_shift_v},
    {"guake", PasteKey::ctrl_shift_v},
    {"tilda", PasteKey::ctrl_shift_v},
    {"sakura", PasteKey::ctrl_shift_v},
    {"tilix", PasteKey::ctrl_shift_v},
    {"urxvt", PasteKey::none},
    {"rxvt", PasteKey::none},
    {"st", PasteKey::none},
    {"lxterminal", PasteKey::ctrl_shift_v},
    {"mate-terminal", PasteKey::ctrl_shift_v},
    {"qterminal", PasteKey::ctrl_shift_v},
    {"terminology", PasteKey::ctrl_shift_v},
    {"roxterm", PasteKey::ctrl_shift_v},
}};

// The windows' WM_CLASS class names, for terminals whose program file says
// nothing (Python programs run as python3, Flatpak wrappers, renamed
// binaries).
constexpr std::array<Terminal, 28> kClasses{{
    {"XTerm", PasteKey::none},
    {"UXTerm", PasteKey::none},
    {"Gnome-terminal", PasteKey::ctrl_shift_v},
    {"org.gnome.Terminal", PasteKey::ctrl_shift_v},
    {"kgx", PasteKey::ctrl_shift_v},
    {"org.gnome.Console", PasteKey::ctrl_shift_v},
    {"org.gnome.Ptyxis", PasteKey::ctrl_shift_v},
    {"konsole", PasteKey::ctrl_shift_v},
    {"yakuake", PasteKey::ctrl_shift_v},
    {"Xfce4-terminal", PasteKey::ctrl_shift_v},
    {"Alacritty", PasteKey::ctrl_shift_v},
    {"kitty", PasteKey::ctrl_shift_v},
    {"com.mitchellh.ghostty", PasteKey::ctrl_shift_v},
    {"org.wezfurlong.wezterm", PasteKey::ctrl_shift_v},
    {"foot", PasteKey::ctrl_shift_v},
    {"Terminator", PasteKey::ctrl_shift_v},
    {"Guake", PasteKey::ctrl_shift_v},
    {"Tilda", PasteKey::ctrl_shift_v},
    {"Sakura", PasteKey::ctrl_shift_v},
    {"Tilix", PasteKey::ctrl_shift_v},
    {"com.gexperts.Tilix", PasteKey::ctrl_shift_v},
    {"URxvt", PasteKey::none},
    {"st-256color", PasteKey::none},
    {"Lxterminal", PasteKey::ctrl_shift_v},
    {"Mate-terminal", PasteKey::ctrl_shift_v},
    {"qterminal", PasteKey::ctrl_shift_v},
    {"terminology", PasteKey::ctrl_shift_v},
    {"Roxterm", PasteKey::ctrl_shift_v},
}};

// Returns the first matching row or nullptr. The pointer leads into a table with static lifetime,
// so it stays valid after the call.
template <std::size_t N>
const Terminal* find_in(const std::array<Terminal, N>& list, std::string_view name) {
  // A window that does not name its owner has an empty name here, which must count as unknown.
  if (name.empty()) return nullptr;
  const auto found = std::ranges::find_if(
      list, [&](const Terminal& terminal) { return text::eq_ignore_ascii_case(name, terminal.name); });
  return found == list.end() ? nullptr : &*found;
}

// A listed program wins over the window class. With the program "python3", which is not listed,
// and the class "Terminator", the second search answers ctrl_shift_v.
const Terminal* find_terminal(const core::TargetWindow& target) {
  if (const Terminal* by_program = find_in(kPrograms, target.exe)) return by_program;
  return find_in(kClasses, target.class_name);
}

}  // namespace

bool is_terminal(const core::TargetWindow& target) { return target.runs_terminal || find_terminal(target) != nullptr; }

// The tables come before the flag: "konsole" holding a terminal open still gets ctrl_shift_v, an
// unlisted program with the flag set gets none, and one without it gets ctrl_v.
PasteKey paste_key_of(const core::TargetWindow& target) {
  if (const Terminal* terminal = find_terminal(target)) return terminal->paste;
  // A terminal of unknown habits: Ctrl+V would reach its shell as a control
  // character, so it is typed into.
  return target.runs_terminal ? PasteKey::none : PasteKey::ctrl_v;
}

}  // namespace zarvo::input
