/*
 * Turns the hotkey settings into desktop shortcut entries and checks their names, command lines
 * and bindings. The first test calls the conversion alone; the second enters and removes entries
 * on a fake desktop and compares the JSON reply with what the fake then holds.
 */
#include "commands/desktop_shortcuts.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "platform/fake/fake_shortcut_commands.hpp"

namespace zarvo::commands {
namespace {

// The dictation key is fixed because no expected entry below is derived from it.
core::HotkeySettings keys(std::optional<std::string> toggle, std::optional<std::string> prompt) {
  return {.dictation = "Ctrl+Win", .toggle = std::move(toggle), .prompt = std::move(prompt)};
}

TEST(DesktopShortcuts, TheToggleAndEditCommandsGetTheSettingsKeysOrAProposalWithAMainKey) {
  using platform::ShortcutCommand;
  EXPECT_EQ(remote_shortcut_commands(keys("Ctrl+Alt+H", "Ctrl+Shift+Win+F9"), "/opt/zarvo/zarvo_voice"),
            (std::vector<ShortcutCommand>{
                {"Zarvo Dedev: Diktat umschalten", "/opt/zarvo/zarvo_voice --diktat-umschalten", "<Control><Alt>h"},
                {"Zarvo Dedev: Bearbeiten", "/opt/zarvo/zarvo_voice --bearbeiten", "<Control><Shift><Super>F9"}}));
  // The defaults hold no main key, which the desktop cannot bind.
  const auto defaults = remote_shortcut_commands(keys("Ctrl+Shift+Win", "Ctrl+Alt+Win"), "'/a b/zarvo_voice'");
  // Asserted, not just expected, because the lines below index both entries.
  ASSERT_EQ(defaults.size(), 2U);
  EXPECT_EQ(defaults[0].binding, "<Control><Alt>d");
  // The quoted program path goes into the command unchanged, so quoting a path with spaces is the
  // caller's task.
  EXPECT_EQ(defaults[0].command, "'/a b/zarvo_voice' --diktat-umschalten");
  EXPECT_EQ(defaults[1].binding, "<Control><Alt>e");
  // Without an edit key only the toggle is entered.
  EXPECT_EQ(remote_shortcut_commands(keys(std::nullopt, ""), "zarvo_voice").size(), 1U);
}

TEST(DesktopShortcuts, EnteringShowsTheEntriesAndRemovingTakesThemOut) {
  platform::fake::FakeShortcutCommands desktop;
  auto entered = set_desktop_shortcuts(desktop, true, keys("Ctrl+Alt+H", std::nullopt), "/p/zarvo_voice");
  ASSERT_TRUE(entered);
  const auto shown = nlohmann::json::parse(*entered);
  EXPECT_EQ(shown["available"], true);
  ASSERT_EQ(shown["entered"].size(), 1U);
  EXPECT_EQ(shown["entered"][0]["command"], "/p/zarvo_voice --diktat-umschalten");
  EXPECT_EQ(shown["entered"][0]["binding"], "<Control><Alt>h");
  auto removed = set_desktop_shortcuts(desktop, false, keys("Ctrl+Alt+H", std::nullopt), "/p/zarvo_voice");
  ASSERT_TRUE(removed);
  // Checked in the reply and then in the fake itself, so a reply that merely claims the removal
  // would not pass.
  EXPECT_TRUE(nlohmann::json::parse(*removed)["entered"].empty());
  EXPECT_TRUE(desktop.entered().empty());

  // Constructed with false, the fake plays a desktop without shortcut support, which the reply
  // reports as not available.
  const platform::fake::FakeShortcutCommands elsewhere(false);
  EXPECT_EQ(nlohmann::json::parse(desktop_shortcuts_json(elsewhere))["available"], false);
}

}  // namespace
}  // namespace zarvo::commands
