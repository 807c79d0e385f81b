// The desktop refuses the program's shortcuts, against the stand-in portal
// on the private session bus of scripts/services/with-portal: the hotkey
// thread leaves the portal for the remote control, the log says why, and
// the key tab's answer names the way and the reason.
#include <gtest/gtest.h>

#include <thread>

#include "base/log.hpp"
#include "commands/hotkey.hpp"
#include "hotkey/hook_combinations.hpp"
#include "hotkey/keyboard_hook_thread.hpp"
#include "platform/fake/fake_key_input.hpp"
#include "platform/portal/portal_global_shortcuts.hpp"
#include "support/fake_portal.hpp"

namespace zarvo::hotkey {
namespace {

using testing::FakePortal;

TEST(RefusedShortcuts, TheKeysFallBackToTheRemoteControlAndTheKeyTabSaysWhy) {
  // Each answer code of the portal is paired with the whole sentence expected for it. Code 1
  // stands as a refusal in the dialog, code 2 as an error whose number appears in the text.
  const std::pair<std::uint32_t, const char*> cases[] = {
      {1, "Die Tastenkürzel wurden im Dialog des Desktops abgelehnt (BindShortcuts)"},
      {2, "Das Portal des Desktops meldet einen Fehler (BindShortcuts, Antwort 2)"},
  };
  for (const auto& [code, reason] : cases) {
    SCOPED_TRACE(code);
    FakePortal portal;
    ASSERT_TRUE(portal.ready()) << portal.failure();
    // The refusal has to be in place before the thread starts, because the bind request comes from
    // that thread.
    portal.refuse_next_bind(code);
    // Captured anew for each code, so the count of one warning below belongs to this run alone.
    log::LogCapture logs;
    HookStatus status;
    HookShared shared;
    const core::Settings settings = core::default_settings();
    store_combinations(shared, hook_combinations(settings.hotkey).value());
    const auto way = std::make_shared<platform::KeyWayState>(platform::KeyWay::portal);
    HookWiring wiring{nullptr, nullptr, {}, &shared, &status, std::make_shared<platform::PortalGlobalShortcuts>()};
    // Stored beforehand, so that the null pointer checked after the join shows that the thread
    // took it out again.
    shared.desktop_shortcuts.store(wiring.shortcuts);
    // Returning no fallback leaves the thread no hook to go on with, so it ends by itself. The
    // state is captured as a shared pointer and keeps the reason for the key tab.
    wiring.refused = [way](const AppError& why) -> std::optional<HookFallback> {
      way->leave_portal(why.detail());
      return std::nullopt;
    };
    std::thread thread([&] { hook_thread_main(wiring); });
    // Nobody asks the thread to stop: a thread that went on after the refusal would block the test
    // here.
    thread.join();

    EXPECT_EQ(portal.bindings().size(), 1u);
    EXPECT_EQ(way->way(), platform::KeyWay::remote_control);
    const auto warned =
        logs.with_message("Der Desktop bindet die Tastenkürzel nicht, die Diktattaste geht über die Fernbedienung");
    ASSERT_EQ(warned.size(), 1u);
    EXPECT_EQ(warned[0].level, log::Level::warn);
    EXPECT_EQ(warned[0].field("grund")->value, reason);
    EXPECT_EQ(shared.desktop_shortcuts.load(), nullptr);
    EXPECT_EQ(status.thread_id.load(), 0u);
    // The refusal read here is the one the callback stored through leave_portal.
    const std::string answer = commands::hotkey_way_json(*way, settings, "zarvo_voice");
    EXPECT_TRUE(answer.starts_with(std::string(R"({"way":"fernbedienung","portalRefusal":")") + reason +
                                   R"(","swayLines":["bindsym --no-repeat Ctrl+Super_L exec zarvo_voice)"))
        << answer;
  }
}

}  // namespace
}  // namespace zarvo::hotkey
