/*
 * Feeds key sequences to HookLogic one event at a time and compares the events it reports, whether
 * the key is swallowed and which key is to be tapped. The test plays the hook's part: it packs the
 * combinations into HookShared, asks on_key for a decision and only then applies the event to the
 * KeyStateTracker both share. State carries over from step to step, so the steps of a sequence
 * build on each other. Two smaller tests cover capture mode, a missing configuration and the
 * modifier correction.
 */
#include "hotkey/hook_logic.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/config/hotkey.hpp"
#include "hotkey/key_state_tracker.hpp"

namespace zarvo::hotkey {
namespace {

using E = HotkeyEvent;

constexpr std::uint16_t kLCtrl = 0xA2, kLAlt = 0xA4, kLShift = 0xA0, kLWin = 0x5B;
constexpr std::uint16_t kD = 0x44, kF9 = 0x78;

// One key event together with the full decision expected for it; the defaults stand for an event
// that passes with no report.
struct Step {
  std::uint16_t vk;
  bool down;
  std::vector<E> events = {};
  bool swallow = false;
  std::uint16_t tap = 0;
  bool synthetic = false;
};

// A toggle or prompt left at its default has no modifiers and counts as not set.
struct Combos {
  core::Hotkey dictation;
  core::Hotkey toggle{};
  core::Hotkey prompt{};
  bool suppress_original = true;
};

struct Sequence {
  std::string name;
  Combos combos;
  std::vector<Step> steps;
};

Step down(std::uint16_t vk, std::vector<E> events = {}, bool swallow = false, std::uint16_t tap = 0) {
  return {vk, true, std::move(events), swallow, tap};
}
Step up(std::uint16_t vk, std::vector<E> events = {}, bool swallow = false, std::uint16_t tap = 0) {
  return {vk, false, std::move(events), swallow, tap};
}

// Key 0 means that the modifiers alone are the combination.
const core::Hotkey kCtrlWin{0, core::kCtrl | core::kWin};
const core::Hotkey kCtrlShiftWin{0, core::kCtrl | core::kShift | core::kWin};
const core::Hotkey kCtrlAltWin{0, core::kCtrl | core::kAlt | core::kWin};
const Combos kDefaults{kCtrlWin, kCtrlShiftWin, kCtrlAltWin, true};

void PrintTo(const Sequence& sequence, std::ostream* out) { *out << sequence.name; }

class HookSequences : public ::testing::TestWithParam<Sequence> {};

TEST_P(HookSequences, DecideEachEventAsTheRulesSay) {
  const auto& sequence = GetParam();
  HookShared config;
  config.combo = core::pack_hotkey(sequence.combos.dictation);
  config.toggle = sequence.combos.toggle.modifiers != 0 ? core::pack_hotkey(sequence.combos.toggle) : 0;
  config.prompt = sequence.combos.prompt.modifiers != 0 ? core::pack_hotkey(sequence.combos.prompt) : 0;
  // Swallowing needs a main key: with Ctrl+Win alone this is false although suppress_original is
  // true, while mask_start_menu below stays true.
  config.suppress = sequence.combos.suppress_original && sequence.combos.dictation.key != 0;
  config.mask_start_menu = sequence.combos.suppress_original;
  HookStatus status;
  KeyStateTracker keys;
  HookLogic logic(status, keys);
  for (std::size_t i = 0; i < sequence.steps.size(); ++i) {
    const Step& step = sequence.steps[i];
    const platform::KeyEvent event{step.vk, step.down, step.synthetic};
    const HookOutcome outcome = logic.on_key(event, &config);
    // Applied after on_key, so the decision is made on the state before the event. Applied first,
    // a modifier's press would already be held when on_key looks at it.
    keys.apply(event);
    // Only the first event_count entries belong to this key.
    const std::vector<E> events(outcome.events.begin(), outcome.events.begin() + outcome.event_count);
    EXPECT_EQ(events, step.events) << "step " << i;
    EXPECT_EQ(outcome.swallow, step.swallow) << "step " << i;
    EXPECT_EQ(outcome.tap, step.tap) << "step " << i;
  }
  // Tagged input is counted too, though it decides nothing.
  EXPECT_EQ(status.events_seen.load(), sequence.steps.size());
}

Step tagged(Step step) {
  step.synthetic = true;
  step.events.clear();
  step.swallow = false;
  return step;
}

const core::Hotkey kCtrlAltD{kD, core::kCtrl | core::kAlt};

// Read each row as a timeline. Auto-repeat of D is swallowed without a second Pressed, and its
// release reports Released even after Ctrl and Alt are up. Shift on a held Ctrl+Win gives Aborted
// and Toggled in one step; a third key gives Aborted, and its release Pressed again, since
// Ctrl+Win is then held alone. The mask tap is Ctrl for Win+F9, but F13 where Ctrl is held as part
// of the combination. The last argument turns the names into test names, so they must be unique
// and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Rules, HookSequences,
    ::testing::Values(
        Sequence{"MainKeyPressedAndSwallowedInAnyModifierOrder",
                 {kCtrlAltD},
                 {down(kLAlt), down(kLCtrl), down(kD, {E::Pressed}, true), down(kD, {}, true), down(kD, {}, true),
                  up(kLCtrl), up(kLAlt), up(kD, {E::Released}, true)}},
        Sequence{"ExtraModifierIsNoMatchButReleaseOfLatchedKeyStillReports",
                 {kCtrlAltD},
                 {down(kLCtrl), down(kLAlt), down(kLShift), down(kD), up(kD), up(kLShift), down(kD, {E::Pressed}, true),
                  down(kLShift), down(kD), up(kD, {E::Released}, true)}},
        Sequence{"WithoutSuppressionEverythingPasses",
                 {kCtrlAltD, {}, {}, false},
                 {down(kLCtrl), down(kLAlt), down(kD, {E::Pressed}), down(kD), up(kD, {E::Released})}},
        Sequence{"WinCombinationGetsControlMaskTap",
                 {{kF9, core::kWin}},
                 {down(kLWin), down(kF9, {E::Pressed}, true, platform::kVkControl), up(kF9, {E::Released}, true)}},
        Sequence{"CtrlWinCombinationGetsF13MaskTap",
                 {{kF9, core::kCtrl | core::kWin}},
                 {down(kLCtrl), down(kLWin), down(kF9, {E::Pressed}, true, kVkF13)}},
        Sequence{
            "NoMaskTapWithoutSuppression", {{kF9, core::kWin}, {}, {}, false}, {down(kLWin), down(kF9, {E::Pressed})}},
        Sequence{"ModifierOnlyPressRepeatAndRelease",
                 kDefaults,
                 {down(kLCtrl), down(kLWin, {E::Pressed}, false, kVkF13), down(kLWin), down(kLCtrl),
                  up(kLWin, {E::Released}), up(kLCtrl)}},
        Sequence{"ThirdKeyAbortsAndItsReleaseReportsPressedAgain",
                 kDefaults,
                 {down(kLCtrl), down(kLWin, {E::Pressed}, false, kVkF13), down(kD, {E::Aborted}),
                  up(kD, {E::Pressed}, false, kVkF13), up(kLCtrl, {E::Released})}},
        Sequence{"ShiftTurnsHeldDictationIntoToggle",
                 kDefaults,
                 {down(kLCtrl), down(kLWin, {E::Pressed}, false, kVkF13),
                  down(kLShift, {E::Aborted, E::Toggled}, false, kVkF13), down(kLShift), up(kLShift), up(kLWin),
                  up(kLCtrl)}},
        Sequence{"ToggleInOneGoHasNoPressedNorAborted",
                 kDefaults,
                 {down(kLCtrl), down(kLShift), down(kLWin, {E::Toggled}, false, kVkF13)}},
        Sequence{"EditCombinationPressedAndReleased",
                 kDefaults,
                 {down(kLCtrl), down(kLAlt), down(kLWin, {E::PromptPressed}, false, kVkF13),
                  up(kLAlt, {E::PromptReleased}), up(kLWin), up(kLCtrl)}},
        Sequence{"OwnTaggedInputChangesNothing",
                 {kCtrlAltD},
                 {down(kLCtrl), down(kLAlt), tagged(down(kD)), tagged(up(kD)), down(kD, {E::Pressed}, true)}},
        Sequence{"TaggedModifiersDoNotFireModifierOnlyCombination",
                 kDefaults,
                 {tagged(down(kLCtrl)), tagged(down(kLWin)), tagged(up(kLWin)), tagged(up(kLCtrl))}}),
    [](const auto& info) { return info.param.name; });

TEST(HookGate, CaptureAndMissingConfigPassEverythingButCount) {
  HookShared config;
  config.combo = core::pack_hotkey(kCtrlAltD);
  config.suppress = true;
  HookStatus status;
  KeyStateTracker keys;
  // Ctrl and Alt are already down, so D would complete the combination if the gate were open.
  keys.apply({kLCtrl, true});
  keys.apply({kLAlt, true});
  HookLogic logic(status, keys);
  status.capture_active = true;
  const auto captured = logic.on_key({kD, true}, &config);
  EXPECT_EQ(captured.event_count, 0);
  EXPECT_FALSE(captured.swallow);
  // The press must not latch either, or its release would be reported later.
  EXPECT_FALSE(config.combo_down.load());
  status.capture_active = false;
  EXPECT_EQ(logic.on_key({kD, true}, nullptr).event_count, 0);
  EXPECT_EQ(status.events_seen.load(), 2u);
}

TEST(CurrentModifiers, CorrectsForTheEventsOwnModifierKey) {
  KeyStateTracker keys;
  keys.apply({kLCtrl, true});
  EXPECT_EQ(current_modifiers(keys, 0x5C, true), core::kCtrl | core::kWin);
  // The event's own key decides its modifier: releasing the right Ctrl clears the bit although the
  // left one is tracked as down.
  EXPECT_EQ(current_modifiers(keys, 0xA3, false), 0);
  EXPECT_EQ(current_modifiers(keys, kD, true), core::kCtrl);
  keys.apply({0xA5, true});
  EXPECT_EQ(current_modifiers(keys, kD, false), core::kCtrl | core::kAlt);
}

}  // namespace
}  // namespace zarvo::hotkey
