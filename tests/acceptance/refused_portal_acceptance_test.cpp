// A desktop whose GlobalShortcuts dialog the user refuses: the program's
// own executable in a session that says "wayland", a stand-in portal on the
// session bus of scripts/services/with-acceptance that answers the binding
// with the user's no. The program warns why and goes on as a Wayland
// session without the portal does: the X11 hook for XWayland programs
// (here the private X display) beside the remote control.
// gtest, then what Xlib's macros would break, then the desktop.
#include <gtest/gtest.h>

#include "acceptance/dictation_fixture.hpp"

#include <memory>

#include "support/fake_portal.hpp"

namespace zarvo::testing {
namespace {

// The portal outlives the program, and is told to refuse before the
// program starts and binds.
struct RefusingDesktop {
  FakePortal portal;
  bool refusing = (portal.refuse_next_bind(1), true);
  // The windows stay on the X display; only the keys take the Wayland way.
  DictationProgram program{settings_with_input(R"({"method":"clipboard"})"),
                           ProgramStart{.environment = {"XDG_SESSION_TYPE=wayland"}}};
};

class RefusedPortal : public Dictation {
 protected:
  static void SetUpTestSuite() {
    if (!environment_value("ZARVO_ACCEPTANCE_SPEECH_SINK").empty()) desktop_ = std::make_unique<RefusingDesktop>();
  }
  static void TearDownTestSuite() { desktop_.reset(); }
  DictationProgram* running() override { return desktop_ ? &desktop_->program : nullptr; }
  FakePortal& portal() { return desktop_->portal; }
  static inline std::unique_ptr<RefusingDesktop> desktop_;
};

TEST_F(RefusedPortal, TheProgramWarnsWhyAndTheKeysWorkThroughTheHookInstead) {
  ASSERT_TRUE(portal().ready()) << portal().failure();
  EXPECT_EQ(program().count({"Weg der Diktattaste", "weg=\"portal\""}), 1u) << program().program().log_text();
  ASSERT_TRUE(program().wait_for_count(
      {"Der Desktop bindet die Tastenkürzel nicht", "grund=\"Die Tastenkürzel wurden im Dialog des Desktops abgelehnt"},
      1))
      << program().program().log_text();
  ASSERT_TRUE(program().wait_for_count({"Tastaturhook aktiv"}, 1)) << program().program().log_text();
  EXPECT_EQ(program().count({"Tastaturhook konnte nicht gesetzt werden"}), 0u);

  const TargetWindow window("gtk", "Diktatziel abgelehntes Portal");
  ASSERT_TRUE(window.active());
  dictate_holding_the_key();
  expect_sentence_in(window);
}

}  // namespace
}  // namespace zarvo::testing
