/*
 * Checks decide_actor_action as a pure decision: an event and the session's situation go in, and
 * an action, the next value of the armed release and, where it applies, a stop reason and a start
 * mode come out. Each row of the table at the bottom is one Case, and the single parameterised
 * test runs once per row. No actor, audio or event loop takes part, so a row depends on no other
 * row.
 */
#include "session/actor_rules.hpp"

#include <gtest/gtest.h>

namespace zarvo::session {
namespace {

using A = ActorAction;
using E = SessionEvent;
using S = core::SessionState;
constexpr auto kHold = core::HotkeyMode::push_to_talk;
constexpr auto kToggle = core::HotkeyMode::toggle;

// One row of the table, filled by position, so the order of the fields is part of every row below.
// The first five are the input, the rest the expected decision. The two last have defaults, and a
// row that names start_with has to write {} for stop_reason first.
struct Case {
  E event;
  S state;
  std::optional<core::HotkeyMode> start_mode;
  core::HotkeyMode hotkey_mode;
  // The armed release before the event; release_after is what the decision must leave behind. A
  // press in a toggled recording turns false into true, and the release that follows turns it
  // back.
  bool release_stops;
  A action;
  bool release_after;
  std::string_view stop_reason = {};
  core::HotkeyMode start_with = kHold;
};

class ActorRules : public ::testing::TestWithParam<Case> {};

TEST_P(ActorRules, DecidesAsTheTableSays) {
  const auto& c = GetParam();
  const auto decision = decide_actor_action(c.event, {c.state, c.start_mode, c.hotkey_mode, c.release_stops});
  EXPECT_EQ(decision.action, c.action);
  EXPECT_EQ(decision.release_stops, c.release_after);
  EXPECT_EQ(decision.stop_reason, c.stop_reason);
  // The start mode is compared for starts alone, so the kHold default in the other rows claims
  // nothing about them.
  if (c.action == A::start_recording) {
    EXPECT_EQ(decision.start_mode, c.start_with);
  }
}

// Two modes meet here: the one the running recording started with and the one configured now. An
// abort cancels a recording started with kHold but leaves one started with kToggle running,
// although kHold is configured in both rows. The edit run is the one row beyond arming that
// expects the armed release to stay true.
INSTANTIATE_TEST_SUITE_P(
    Table, ActorRules,
    ::testing::Values(
        // Press: skip in post-processing, arm in a toggled recording, else start with the configured mode.
        Case{E::HotkeyPressed, S::post_processing, std::nullopt, kHold, false, A::skip_post_processing, false},
        Case{E::HotkeyPressed, S::recording, kToggle, kHold, false, A::arm_release_stop, true},
        Case{E::HotkeyPressed, S::recording, kHold, kToggle, false, A::arm_release_stop, true},
        Case{E::HotkeyPressed, S::recording, kHold, kHold, false, A::start_recording, false, {}, kHold},
        Case{E::HotkeyPressed, S::idle, std::nullopt, kToggle, false, A::start_recording, false, {}, kToggle},
        Case{E::HotkeyPressed, S::processing, std::nullopt, kHold, false, A::start_recording, false, {}, kHold},
        // Release: an armed release stops a recording and is always cleared.
        Case{E::HotkeyReleased, S::recording, kToggle, kToggle, true, A::stop_recording, false,
             "Aufnahme per Diktattaste beendet"},
        Case{E::HotkeyReleased, S::processing, std::nullopt, kToggle, true, A::none, false},
        Case{E::HotkeyReleased, S::recording, kHold, kHold, false, A::stop_recording, false},
        Case{E::HotkeyReleased, S::recording, kToggle, kToggle, false, A::none, false},
        Case{E::HotkeyReleased, S::idle, std::nullopt, kHold, false, A::none, false},
        // Toggle: skip, stop, or start as a toggle; it clears the armed release.
        Case{E::ToggleRequested, S::post_processing, std::nullopt, kHold, true, A::skip_post_processing, false},
        Case{E::ToggleRequested, S::recording, kHold, kHold, true, A::stop_recording, false,
             "Aufnahme per Umschalten beendet"},
        Case{E::ToggleRequested, S::error, std::nullopt, kHold, false, A::start_recording, false, {}, kToggle},
        // The rest.
        Case{E::BearbeitenAngefordert, S::idle, std::nullopt, kHold, true, A::edit_request, false},
        Case{E::BearbeitenAusfuehren, S::idle, std::nullopt, kHold, true, A::edit_run, true},
        Case{E::HotkeyAborted, S::recording, kHold, kHold, true, A::cancel_operation, false},
        Case{E::HotkeyAborted, S::recording, kToggle, kHold, true, A::none, false},
        Case{E::HotkeyAborted, S::idle, std::nullopt, kHold, false, A::none, false},
        Case{E::StopRequested, S::recording, kToggle, kHold, true, A::stop_recording, false,
             "Aufnahme per Knopf in der Leiste beendet"},
        Case{E::StopRequested, S::processing, std::nullopt, kHold, true, A::none, false},
        Case{E::Cancel, S::idle, std::nullopt, kHold, true, A::cancel_operation, false},
        Case{E::Shutdown, S::recording, kHold, kHold, true, A::shutdown, false}));

}  // namespace
}  // namespace zarvo::session
