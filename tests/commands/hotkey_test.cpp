/*
 * Checks two commands: one tells what a typed key combination will mean, the other pauses the
 * keyboard hook while a new combination is being captured. Validation is tested as a table from
 * input text to complete result, with its JSON form apart; capturing works on the flags that the
 * hook shares with the command.
 */
#include "commands/hotkey.hpp"

#include <gtest/gtest.h>

#include "base/log.hpp"

namespace zarvo::commands {
namespace {

using hotkey::HookShared;
using hotkey::HookStatus;

const std::string kLayoutWarning =
    "Super+Leertaste wechselt auf vielen Desktops das Tastaturlayout. Zarvo Dedev fängt die Kombination ab, "
    "wodurch diese Funktion entfällt.";
const std::string kCtrlWinWarning =
    "Strg+Super leitet auf manchen Desktops eigene Kürzel ein. Zarvo Dedev startet dann kurz eine Aufnahme und "
    "verwirft sie wieder, sobald die dritte Taste folgt.";
const std::string kModifierOnlyWarning =
    "Kombinationen ohne Haupttaste lösen aus, sobald alle Umschalttasten gehalten werden. Sie lassen sich nicht vor "
    "anderen Anwendungen verbergen.";

// The expected fields are, in order: valid, normalized, error and warning.
struct Validation {
  const char* combo;
  HotkeyValidation expected;
};

class ValidateHotkeyTable : public ::testing::TestWithParam<Validation> {};

TEST_P(ValidateHotkeyTable, TellsWhatTheCombinationWillMean) {
  EXPECT_EQ(validate_hotkey(GetParam().combo), GetParam().expected);
}

// Adding Ctrl to Win+Space removes the layout warning, and Ctrl+Win gets its own warning and not
// the general one for modifiers. Ctrl alone is invalid, and its error quotes the input with the
// spaces still in it.
INSTANTIATE_TEST_SUITE_P(
    Combos, ValidateHotkeyTable,
    ::testing::Values(Validation{"win + space", {true, "Win+Space", std::nullopt, kLayoutWarning}},
                      Validation{"Ctrl+Win+Space", {true, "Ctrl+Win+Space", std::nullopt, std::nullopt}},
                      Validation{"Ctrl+Win", {true, "Ctrl+Win", std::nullopt, kCtrlWinWarning}},
                      Validation{"Ctrl+Shift+Win", {true, "Ctrl+Shift+Win", std::nullopt, kModifierOnlyWarning}},
                      Validation{"Ctrl+Alt+Win", {true, "Ctrl+Alt+Win", std::nullopt, kModifierOnlyWarning}},
                      Validation{"A", {true, "A", std::nullopt, std::nullopt}},
                      Validation{" Ctrl ",
                                 {false, std::nullopt, "Die Tastenkombination „ Ctrl “ ist ungültig.", std::nullopt}}));

TEST(ValidateHotkey, ReplyKeepsItsKeyOrderAndNulls) {
  // Empty fields must appear as null and not be left out.
  EXPECT_EQ(hotkey_validation_json(validate_hotkey("A")),
            R"({"valid":true,"normalized":"A","error":null,"warning":null})");
}

TEST(CaptureHotkey, SwitchesPassThroughAndClearsTheLatchesEitherWay) {
  log::LogCapture logs;
  HookStatus status;
  HookShared shared;
  // The flags stand as if all three combinations were held. Left set, they would outlive a key
  // release that the paused hook does not act on.
  shared.combo_down = true;
  shared.toggle_down = true;
  shared.prompt_down = true;
  capture_hotkey(true, status, &shared);
  EXPECT_TRUE(status.capture_active.load());
  EXPECT_FALSE(shared.combo_down.load() || shared.toggle_down.load() || shared.prompt_down.load());
  // Set again, so that the clearing is also proved for the way back.
  shared.combo_down = true;
  capture_hotkey(false, status, &shared);
  EXPECT_FALSE(status.capture_active.load());
  EXPECT_FALSE(shared.combo_down.load());
  // Without shared hook data the command still switches the status and logs its line, which makes
  // three.
  capture_hotkey(false, status, nullptr);
  const auto lines = logs.with_message("Tastaturhook umgeschaltet");
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].field("pausiert")->value, "true");
}

}  // namespace
}  // namespace zarvo::commands
