#include "hotkey/remote_control.hpp"

#include <algorithm>
#include <system_error>

#include <fmt/format.h>

#include "base/quoting.hpp"
#include "hotkey/desktop_key_names.hpp"

namespace zarvo::hotkey {
namespace {

bool plain_shell_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
         std::string_view("/._-+:@%=").find(c) != std::string_view::npos;
}

// Double quotes, not single ones: sway's own command splitter loses track
// of a single-quoted word that continues after '\''.
std::string shell_word(std::string_view text) {
  if (!text.empty() && std::ranges::all_of(text, plain_shell_character)) return std::string(text);
  return double_quoted(text);
}

// sway reads a config line once before the binding keeps it: it drops the
// quotes that open a word and takes \\, \" and \' for the character. Escaped
// here, the binding keeps the shell word as it was.
std::string sway_config_text(std::string_view shell_text) {
  std::string text;
  for (const char c : shell_text) {
    if (c == '\\' || c == '"' || c == '\'') text += '\\';
    text += c;
  }
  return text;
}

bool same_file(const std::filesystem::path& a, const std::filesystem::path& b) {
  std::error_code error;
  return std::filesystem::equivalent(a, b, error) && !error;
}

void add_line(std::vector<std::string>& lines, std::string_view flag, const core::Hotkey& hotkey, HotkeyEvent event,
              std::string_view program) {
  const std::string combo = sway_combo(hotkey);
  if (combo.empty()) return;
  for (const auto& remote : kRemoteSwitches) {
    if (remote.event == event) {
      lines.push_back(fmt::format("bindsym {} {} exec {} {}", flag, combo, sway_config_text(program), remote.option));
    }
  }
}

}  // namespace

std::string remote_control_program(const std::filesystem::path& self, std::string_view path_variable) {
  if (self.empty()) return std::string(kRemoteProgram);
  const auto sibling = self.parent_path() / kRemoteProgram;
  std::string_view rest = path_variable;
  while (!rest.empty()) {
    const auto end = rest.find(':');
    const std::string_view folder = rest.substr(0, end);
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    // An empty entry means the working folder, which a key binding's
    // command does not share with this program.
    if (folder.empty()) continue;
    const auto found = std::filesystem::path(folder) / kRemoteProgram;
    std::error_code error;
    if (!std::filesystem::exists(found, error)) continue;
    // The first hit is what the shell runs; it is this program or not.
    if (same_file(found, self) || same_file(found, sibling)) return std::string(kRemoteProgram);
    break;
  }
  return shell_word(self.string());
}

std::vector<std::string> sway_binding_lines(const HookCombinations& combinations, std::string_view program) {
  std::vector<std::string> lines;
  add_line(lines, "--no-repeat", combinations.dictation, HotkeyEvent::Pressed, program);
  add_line(lines, "--release", combinations.dictation, HotkeyEvent::Released, program);
  if (combinations.toggle) add_line(lines, "--no-repeat", *combinations.toggle, HotkeyEvent::Toggled, program);
  if (combinations.prompt) add_line(lines, "--no-repeat", *combinations.prompt, HotkeyEvent::PromptPressed, program);
  return lines;
}

}  // namespace zarvo::hotkey
