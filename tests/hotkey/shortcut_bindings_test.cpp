/*
 * Checks both directions between the program's key settings and the desktop's shortcuts. Settings
 * go through hook_combinations into shortcut_bindings, which gives an id, a label and a trigger
 * for each key that is set. The way back is shortcut_event, which turns an id with its pressed
 * state into a hotkey event or into nothing.
 */
#include "hotkey/shortcut_bindings.hpp"

#include <gtest/gtest.h>

#include "hotkey/hook_combinations.hpp"

namespace zarvo::hotkey {
namespace {

HookCombinations combinations(const char* dictation, std::optional<std::string> toggle,
                              std::optional<std::string> prompt) {
  core::HotkeySettings settings;
  settings.dictation = dictation;
  settings.toggle = std::move(toggle);
  settings.prompt = std::move(prompt);
  return hook_combinations(settings).value();
}

TEST(ShortcutBindings, TheThreeKeysOfTheSettingsAreBoundUnderTheirNames) {
  EXPECT_EQ(shortcut_bindings(combinations("Ctrl+Win", "Ctrl+Shift+Win", "Ctrl+Alt+Win")),
            (std::vector<platform::ShortcutBinding>{{"diktat", "Diktat", "CTRL+Super_L"},
                                                    {"umschalten", "Umschalten", "CTRL+SHIFT+Super_L"},
                                                    {"bearbeiten", "Bearbeiten", "CTRL+ALT+Super_L"}}));
  // A toggle without a value and an edit key of two blanks leave one binding out of three.
  EXPECT_EQ(shortcut_bindings(combinations("Ctrl+Alt+D", std::nullopt, "  ")),
            (std::vector<platform::ShortcutBinding>{{"diktat", "Diktat", "CTRL+ALT+d"}}))
      << "an unset toggle and a blank edit key are not bound";
}

// The desktop's press and release give what the hook gives for the same
// keys: press and release of the dictation key, the toggle's press only,
// and a held shortcut reported once.
TEST(ShortcutBindings, PressAndReleaseOfEachShortcutGiveTheHooksEvents) {
  // One shared state serves all the steps, since an answer depends on those before it: the second
  // press of "diktat" gives nothing only because the first was remembered. The order of the rows
  // therefore matters.
  HookShared config;
  const struct {
    const char* id;
    bool active;
    std::optional<HotkeyEvent> event;
  } steps[] = {
      {"diktat", true, HotkeyEvent::Pressed},
      {"diktat", true, std::nullopt},
      {"diktat", false, HotkeyEvent::Released},
      {"diktat", false, std::nullopt},
      {"umschalten", true, HotkeyEvent::Toggled},
      {"umschalten", true, std::nullopt},
      {"umschalten", false, std::nullopt},
      {"bearbeiten", true, HotkeyEvent::PromptPressed},
      {"bearbeiten", false, HotkeyEvent::PromptReleased},
      {"anderes", true, std::nullopt},
  };
  // The last row shows that an id outside the three bound names gives no event, even when pressed.
  for (const auto& step : steps) {
    EXPECT_EQ(shortcut_event(config, step.id, step.active), step.event) << step.id << " " << step.active;
  }
}

}  // namespace
}  // namespace zarvo::hotkey
