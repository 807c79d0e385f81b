#include "hotkey/remote_control.hpp"

#include <fmt/format.h>

#include "hotkey/desktop_key_names.hpp"

namespace zarvo::hotkey {
namespace {

void add_line(std::vector<std::string>& lines, std::string_view flag, const core::Hotkey& hotkey, HotkeyEvent event) {
  const std::string combo = sway_combo(hotkey);
  if (combo.empty()) return;
  for (const auto& remote : kRemoteSwitches) {
    if (remote.event == event) {
      lines.push_back(fmt::format("bindsym {} {} exec {} {}", flag, combo, kRemoteProgram, remote.option));
    }
  }
}

}  // namespace

std::vector<std::string> sway_binding_lines(const HookCombinations& combinations) {
  std::vector<std::string> lines;
  add_line(lines, "--no-repeat", combinations.dictation, HotkeyEvent::Pressed);
  add_line(lines, "--release", combinations.dictation, HotkeyEvent::Released);
  if (combinations.toggle) add_line(lines, "--no-repeat", *combinations.toggle, HotkeyEvent::Toggled);
  if (combinations.prompt) add_line(lines, "--no-repeat", *combinations.prompt, HotkeyEvent::PromptPressed);
  return lines;
}

}  // namespace zarvo::hotkey
