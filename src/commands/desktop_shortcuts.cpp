/*
 * Turns the configured hotkeys into commands with GNOME key texts and hands them to the desktop's
 * shortcut store. The commands are built anew from the settings at each entry. Entering and
 * removing both end by reading the store back, so the reply shows what the desktop holds, not what
 * was asked for.
 */
#include "commands/desktop_shortcuts.hpp"

#include <fmt/format.h>

#include "base/json_writer.hpp"
#include "base/log.hpp"
#include "base/log_targets.hpp"
#include "base/result.hpp"
#include "core/config/hotkey.hpp"
#include "hotkey/desktop_key_names.hpp"

namespace zarvo::commands {
namespace {

// GNOME's notation: "<Control><Alt>h"; empty without a main key.
std::string gnome_binding(const std::optional<std::string>& combo) {
  // No combination, one that does not parse, modifiers alone and a key without an XKB name all
  // give the same empty text, which binding_or replaces by its proposal.
  if (!combo) return {};
  const auto hotkey = core::parse_hotkey(*combo);
  if (!hotkey || hotkey->key == 0) return {};
  const auto key = hotkey::xkb_key_name(hotkey->key);
  if (!key) return {};
  std::string text;
  // Each modifier is a bit tested on its own, so the output order is fixed however the setting
  // lists them: Ctrl+Shift+F9 gives "<Control><Shift>F9".
  if ((hotkey->modifiers & core::kCtrl) != 0) text += "<Control>";
  if ((hotkey->modifiers & core::kAlt) != 0) text += "<Alt>";
  if ((hotkey->modifiers & core::kShift) != 0) text += "<Shift>";
  if ((hotkey->modifiers & core::kWin) != 0) text += "<Super>";
  return text + *key;
}

std::string binding_or(const std::optional<std::string>& combo, std::string proposal) {
  std::string binding = gnome_binding(combo);
  return binding.empty() ? proposal : binding;
}

}  // namespace

std::vector<platform::ShortcutCommand> remote_shortcut_commands(const core::HotkeySettings& keys,
                                                                std::string_view program) {
  // The toggle command is listed even without a configured key, as the proposal then supplies its
  // binding.
  std::vector<platform::ShortcutCommand> commands{{"Zarvo Dedev: Diktat umschalten",
                                                   fmt::format("{} --diktat-umschalten", program),
                                                   binding_or(keys.toggle, "<Control><Alt>d")}};
  // An unset or empty edit key adds no entry. One made of modifiers alone does, bound to
  // "<Control><Alt>e".
  if (keys.prompt && !keys.prompt->empty())
    commands.push_back({"Zarvo Dedev: Bearbeiten", fmt::format("{} --bearbeiten", program),
                        binding_or(keys.prompt, "<Control><Alt>e")});
  return commands;
}

std::string desktop_shortcuts_json(const platform::ShortcutCommands& shortcuts) {
  json::Writer reply;
  reply.begin_object();
  const bool available = shortcuts.available();
  reply.member("available", available);
  reply.key("entered");
  reply.begin_array();
  // The store is asked only when it is available; otherwise "entered" stays an empty array, so the
  // page finds the same keys in both cases.
  if (available) {
    for (const auto& entry : shortcuts.entered()) {
      reply.begin_object();
      reply.member("name", entry.name);
      reply.member("command", entry.command);
      reply.member("binding", entry.binding);
      reply.end_object();
    }
  }
  reply.end_array();
  reply.end_object();
  return reply.take();
}

Result<std::string> set_desktop_shortcuts(platform::ShortcutCommands& shortcuts, bool enter,
                                          const core::HotkeySettings& keys, std::string_view program) {
  // `keys` and `program` matter only when entering. A failure returns before the log line, which
  // therefore reports completed changes only.
  auto done = enter ? shortcuts.enter(remote_shortcut_commands(keys, program)) : shortcuts.remove();
  TRY(done);
  // The count is read after the change, so following a removal it tells how many entries are left.
  log::info(kKeyboardHookLogTarget,
            enter ? "Befehle als Tastenkürzel des Desktops eingetragen" : "Tastenkürzel des Desktops entfernt",
            {{"eintraege", shortcuts.entered().size()}});
  return desktop_shortcuts_json(shortcuts);
}

}  // namespace zarvo::commands
