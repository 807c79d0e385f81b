/*
 * Feeds hotkey events through the sender that hotkey_requests builds around a callback, then
 * compares the session events that came out and the log lines written on the way.
 */
#include "session/hotkey_requests.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "base/log.hpp"

namespace zarvo::session {
namespace {

using hotkey::HotkeyEvent;

TEST(HotkeyRequests, EachHotkeyEventBecomesItsSessionRequestAndTheEditKeyReleaseNone) {
  log::LogCapture logs;
  std::vector<SessionEvent> sent;
  const auto send = hotkey_requests([&](SessionEvent event) { sent.push_back(event); });
  for (auto event : {HotkeyEvent::Pressed, HotkeyEvent::Released, HotkeyEvent::Aborted, HotkeyEvent::Toggled,
                     HotkeyEvent::PromptPressed, HotkeyEvent::PromptReleased})
    send(event);
  // Six events go in and five come out, in the same order: PromptReleased has no counterpart.
  EXPECT_EQ(sent, (std::vector<SessionEvent>{SessionEvent::HotkeyPressed, SessionEvent::HotkeyReleased,
                                             SessionEvent::HotkeyAborted, SessionEvent::ToggleRequested,
                                             SessionEvent::BearbeitenAngefordert}));
  const auto forwarded = logs.with_message("Hotkey-Ereignis weitergereicht");
  // An ASSERT, because the lines below index entry 4, the forwarded PromptPressed, and must not
  // run on a shorter list.
  ASSERT_EQ(forwarded.size(), 5u);
  EXPECT_EQ(forwarded[4].field("event")->value, "PromptPressed");
  EXPECT_EQ(forwarded[4].field("command")->value, "BearbeitenAngefordert");
  EXPECT_EQ(forwarded[4].target, "zarvo_voice_lib::hotkey");
}

}  // namespace
}  // namespace zarvo::session
