/*
 * Checks combination texts, describes how keys reach the program, and switches the capture mode.
 * Validation parses the text, writes it back in normal form and adds a warning where the desktop
 * or other programs would interfere. The description joins the state of the key way with lines
 * built from the stored combinations. Capture mode works on atomics shared with the keyboard hook,
 * so it needs no lock.
 */
#include "commands/hotkey.hpp"

#include <fmt/format.h>

#include "base/json_writer.hpp"
#include "base/log.hpp"
#include "base/platform_words.hpp"
#include "core/config/hotkey.hpp"
#include "hotkey/hook_combinations.hpp"
#include "hotkey/remote_control.hpp"
#include "platform/keyboard_hook.hpp"

namespace zarvo::commands {
namespace {
constexpr std::uint32_t kVkSpace = 0x20;

// The order matters: the space case comes first, then every other combination with a main key
// leaves without a warning, and the rest are modifiers alone. Modifiers are compared exactly, so
// Ctrl+Win+Space gets no warning, Ctrl+Win gets its own text and Ctrl+Shift gets the general one.
std::optional<std::string> warning_for(const core::Hotkey& hotkey) {
  if (hotkey.key == kVkSpace && hotkey.modifiers == core::kWin)
    return fmt::format("{} Zarvo Dedev fängt die Kombination ab, wodurch diese Funktion entfällt.",
                       kPlatformWords.layout_switch_warning);
  if (hotkey.key != 0) return std::nullopt;
  if (hotkey.modifiers == (core::kCtrl | core::kWin))
    return fmt::format(
        "{} Zarvo Dedev startet dann kurz eine Aufnahme und verwirft sie wieder, sobald die dritte Taste folgt.",
        kPlatformWords.ctrl_super_warning);
  return "Kombinationen ohne Haupttaste lösen aus, sobald alle Umschalttasten gehalten werden. Sie lassen sich nicht "
         "vor anderen Anwendungen verbergen.";
}

}  // namespace

HotkeyValidation validate_hotkey(std::string_view combo) {
  const auto parsed = core::parse_hotkey(combo);
  // A refused text carries the parser's message and no normal form; an accepted one carries a
  // normal form and no error. A warning does not make a combination invalid.
  if (!parsed) return {false, std::nullopt, parsed.error().message(), std::nullopt};
  return {true, core::format_hotkey(*parsed), std::nullopt, warning_for(*parsed)};
}

std::string hotkey_validation_json(const HotkeyValidation& validation) {
  json::Writer reply;
  reply.begin_object();
  reply.member("valid", validation.valid);
  reply.member("normalized", validation.normalized);
  reply.member("error", validation.error);
  reply.member("warning", validation.warning);
  reply.end_object();
  return reply.take();
}

namespace {

constexpr const char* kKeyboardConsent =
    "Zarvo Dedev tippt über das Fernsteuerungs-Portal des Desktops. Fragt der Desktop beim Start nach (GNOME bei "
    "jedem Start), im Dialog die Fernsteuerung erlauben (der Schalter „Allow remote interaction“) und „Teilen“ (Share) wählen: ohne diese Erlaubnis kann "
    "Zarvo Dedev keinen Text eintippen oder einfügen.";

}  // namespace

std::string hotkey_way_json(const platform::KeyWayState& way, const core::Settings& settings, std::string_view program,
                            bool portal_keyboard) {
  const auto combinations = hotkey::hook_combinations(settings.hotkey);
  const std::string refusal = way.portal_refusal();
  json::Writer reply;
  reply.begin_object();
  reply.member("way", platform::key_way_name(way.way()));
  // An empty refusal text means there is none, and the page gets null instead of an empty string.
  reply.member("portalRefusal", refusal.empty() ? std::nullopt : std::optional<std::string>(refusal));
  reply.key("swayLines");
  reply.begin_array();
  // A stored record always parses; a record that does not gets no lines.
  if (combinations) {
    for (const auto& line : hotkey::sway_binding_lines(*combinations, program)) reply.string(line);
  }
  reply.end_array();
  reply.key("desktopCommands");
  reply.begin_array();
  for (const auto& remote : hotkey::kRemoteSwitches) {
    // Just these two events are offered, because they need no matching release. Each line is the
    // program word, a blank and the option.
    if (remote.event == hotkey::HotkeyEvent::Toggled || remote.event == hotkey::HotkeyEvent::PromptPressed)
      reply.string(fmt::format("{} {}", program, remote.option));
  }
  reply.end_array();
  reply.member("keyboardConsent", portal_keyboard ? std::optional<std::string>(kKeyboardConsent) : std::nullopt);
  reply.end_object();
  return reply.take();
}

void capture_hotkey(bool active, hotkey::HookStatus& status, hotkey::HookShared* shared) {
  // The mode is switched before the held-key flags are cleared.
  status.capture_active.store(active);
  // Cleared on entering and on leaving, so a combination held at the moment of the switch is not
  // remembered as still down. The relaxed stores promise no order among the three flags: another
  // thread may see one cleared before the next.
  if (shared != nullptr) {
    shared->combo_down.store(false, std::memory_order_relaxed);
    shared->toggle_down.store(false, std::memory_order_relaxed);
    shared->prompt_down.store(false, std::memory_order_relaxed);
  }
  log::debug(kKeyboardHookLogTarget, "Tastaturhook umgeschaltet", {{"pausiert", active}});
}

}  // namespace zarvo::commands
