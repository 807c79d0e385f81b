// The GlobalShortcuts portal client against the stand-in portal on the
// private session bus of scripts/services/with-portal.
#include "platform/portal/portal_global_shortcuts.hpp"

#include <gtest/gtest.h>

#include <optional>

#include "base/log.hpp"
#include "support/fake_portal.hpp"
#include "support/running_shortcuts.hpp"
#include "support/waiting.hpp"

namespace zarvo::platform {
namespace {

using testing::FakePortal;

// The order counts: the bindings the portal receives and the logged list are both compared in this
// order.
const std::vector<ShortcutBinding> kBindings{{"diktat", "Diktat", "CTRL+Super_L"},
                                             {"umschalten", "Umschalten", "CTRL+SHIFT+Super_L"},
                                             {"bearbeiten", "Bearbeiten", ""}};

using RunningShortcuts = testing::RunningShortcuts<PortalGlobalShortcuts>;
using Seen = testing::SeenShortcuts;

TEST(PortalGlobalShortcuts, BindsTheShortcutsAndReportsTheirPressAndReleaseUntilStopped) {
  // Declared before running, so it is on the bus when the client starts and still there to see the
  // session closed.
  FakePortal portal;
  ASSERT_TRUE(portal.ready()) << portal.failure();
  log::LogCapture logs;
  {
    RunningShortcuts running(kBindings);
    ASSERT_TRUE(portal.wait_for_bindings(1));
    // The portal can hold the bindings before its answer has reached the client, so a press waits
    // for installed as well.
    ASSERT_TRUE(testing::wait_until([&] { return running.installed(); }));
    EXPECT_EQ(portal.bindings()[0],
              (std::vector<FakePortal::Shortcut>{{"diktat", "Diktat", "CTRL+Super_L"},
                                                 {"umschalten", "Umschalten", "CTRL+SHIFT+Super_L"},
                                                 {"bearbeiten", "Bearbeiten", ""}}));
    portal.press("diktat", true);
    portal.press("diktat", false);
    portal.press("bearbeiten", true);
    // The reports come in over the bus in their own time: the test waits for all three, then
    // compares their order.
    ASSERT_TRUE(testing::wait_until([&] { return running.seen().size() == 3; }));
    EXPECT_EQ(running.seen(), (Seen{{"diktat", true}, {"diktat", false}, {"bearbeiten", true}}));
    const auto bound = logs.with_message("Tastenkürzel vom Desktop gebunden");
    ASSERT_EQ(bound.size(), 1u);
    EXPECT_EQ(bound[0].field("kuerzel")->value, "diktat: CTRL+Super_L, umschalten: CTRL+SHIFT+Super_L, bearbeiten: ");
  }
  // The scope above has ended the run, but the close still has to travel over the bus, hence the
  // wait.
  EXPECT_TRUE(testing::wait_until([&] { return portal.closed_sessions() == 1; })) << "a stop closes the session";
}

// A settings change: the old session goes, the new keys are bound in a new
// one, and only the new session's shortcuts count.
TEST(PortalGlobalShortcuts, ARebindClosesTheSessionAndBindsTheNewKeysInAnother) {
  FakePortal portal;
  ASSERT_TRUE(portal.ready()) << portal.failure();
  RunningShortcuts running(kBindings);
  ASSERT_TRUE(portal.wait_for_bindings(1));
  ASSERT_TRUE(testing::wait_until([&] { return running.installed(); }));
  // The list replaces the old one as a whole: three shortcuts were bound before, and the second
  // request holds just this one.
  running.shortcuts().rebind({{"diktat", "Diktat", "CTRL+ALT+d"}});
  ASSERT_TRUE(portal.wait_for_bindings(2));
  EXPECT_EQ(portal.bindings()[1], (std::vector<FakePortal::Shortcut>{{"diktat", "Diktat", "CTRL+ALT+d"}}));
  EXPECT_TRUE(testing::wait_until([&] { return portal.closed_sessions() == 1; }));
  // Pressed after the old session is seen closed, so the report comes from the new one.
  portal.press("diktat", true);
  ASSERT_TRUE(testing::wait_until([&] { return running.seen().size() == 1; }));
  EXPECT_EQ(running.seen(), (Seen{{"diktat", true}}));
}

// The user's no (1) and any other failure (2) end the run with a sentence
// the key tab can show.
TEST(PortalGlobalShortcuts, ShortcutsTheUserRefusesFailTheRun) {
  // The answer code picks the sentence: 1 is worded as the user's refusal, while 2 is named in the
  // text as "Antwort 2".
  const std::pair<std::uint32_t, const char*> cases[] = {
      {1, "Die Tastenkürzel wurden im Dialog des Desktops abgelehnt (BindShortcuts)"},
      {2, "Das Portal des Desktops meldet einen Fehler (BindShortcuts, Antwort 2)"},
  };
  for (const auto& [code, message] : cases) {
    // A new portal for each case, so no session or pending refusal carries over from the one
    // before.
    FakePortal portal;
    ASSERT_TRUE(portal.ready()) << portal.failure();
    // Set before running exists, because the client binds by itself as soon as it runs.
    portal.refuse_next_bind(code);
    RunningShortcuts running(kBindings);
    ASSERT_TRUE(testing::wait_until([&] { return running.ended(); }));
    // Two layers: first that the run has left a result at all, then that this result is an error.
    // Both must hold before error is read.
    ASSERT_TRUE(running.result());
    ASSERT_FALSE(*running.result());
    EXPECT_EQ(running.result()->error().detail(), message);
    EXPECT_FALSE(running.installed());
  }
}

// "Yes" without a single binding leaves the keys as dead as a refusal.
TEST(PortalGlobalShortcuts, AnAnswerThatBindsNothingFailsTheRun) {
  FakePortal portal;
  ASSERT_TRUE(portal.ready()) << portal.failure();
  // Like a refusal, this has to be set before the client starts, as it applies to the next bind.
  portal.bind_nothing_next();
  RunningShortcuts running(kBindings);
  ASSERT_TRUE(testing::wait_until([&] { return running.ended(); }));
  ASSERT_TRUE(running.result());
  ASSERT_FALSE(*running.result());
  EXPECT_EQ(running.result()->error().detail(),
            "Das Portal des Desktops hat keines der Tastenkürzel gebunden (leere Antwort auf BindShortcuts)");
  EXPECT_FALSE(running.installed());
}

// A refused rebind leaves no session whose shortcuts could work: the run
// ends with the refusal instead of waiting on.
TEST(PortalGlobalShortcuts, ARefusedRebindEndsTheRun) {
  FakePortal portal;
  ASSERT_TRUE(portal.ready()) << portal.failure();
  RunningShortcuts running(kBindings);
  // The first bind must be through before the refusal is set, or the refusal would hit that one
  // and not the rebind.
  ASSERT_TRUE(testing::wait_until([&] { return running.installed(); }));
  portal.refuse_next_bind(1);
  running.shortcuts().rebind({{"diktat", "Diktat", "CTRL+ALT+d"}});
  ASSERT_TRUE(testing::wait_until([&] { return running.ended(); }));
  ASSERT_TRUE(running.result());
  ASSERT_FALSE(*running.result());
  // The same sentence as for a refusal at the start, so a caller need not tell the two apart.
  EXPECT_EQ(running.result()->error().detail(),
            "Die Tastenkürzel wurden im Dialog des Desktops abgelehnt (BindShortcuts)");
}

TEST(PortalGlobalShortcuts, ThePortalIsOfferedOnlyWithItsGlobalShortcuts) {
  // Has to stand first, while this test has no portal of its own running.
  EXPECT_FALSE(portal_offers_global_shortcuts()) << "no portal on the bus";
  {
    // A portal that answers for the remote desktop alone is not enough. The scope ends it before
    // the full one is built.
    FakePortal without({.global_shortcuts = false, .remote_desktop = true});
    ASSERT_TRUE(without.ready()) << without.failure();
    EXPECT_FALSE(portal_offers_global_shortcuts());
  }
  FakePortal portal;
  ASSERT_TRUE(portal.ready()) << portal.failure();
  EXPECT_TRUE(portal_offers_global_shortcuts());
}

}  // namespace
}  // namespace zarvo::platform
