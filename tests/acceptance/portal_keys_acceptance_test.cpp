// The dictation key through the desktop's GlobalShortcuts portal, as on a
// Wayland desktop that offers it: the program's own executable in a session
// that says "wayland", a stand-in portal on the session bus of
// scripts/services/with-acceptance, the desktop's press and release of the
// bound shortcut, and the spoken text in the window in front.
// gtest, then what Xlib's macros would break, then the desktop.
#include <gtest/gtest.h>

#include "acceptance/dictation_fixture.hpp"

#include <memory>

#include "support/fake_portal.hpp"

namespace zarvo::testing {
namespace {

class PortalKeys : public Dictation {
 protected:
  static void SetUpTestSuite() {
    if (environment_value("ZARVO_ACCEPTANCE_SPEECH_SINK").empty()) return;
    portal_ = std::make_unique<FakePortal>();
    // The windows stay on the X display; only the keys take the Wayland way.
    program_ = std::make_unique<DictationProgram>(settings_with_input(R"({"method":"clipboard"})"),
                                                  ProgramStart{.environment = {"XDG_SESSION_TYPE=wayland"}});
  }
  static void TearDownTestSuite() {
    program_.reset();
    portal_.reset();
  }
  DictationProgram* running() override { return program_.get(); }
  static inline std::unique_ptr<FakePortal> portal_;
  static inline std::unique_ptr<DictationProgram> program_;
};

TEST_F(PortalKeys, TheDesktopsShortcutRecordsWhileHeldAndTheTextArrives) {
  ASSERT_TRUE(portal_->ready()) << portal_->failure();
  EXPECT_EQ(program().count({"Weg der Diktattaste", "weg=\"portal\""}), 1u) << program().program().log_text();
  ASSERT_GE(portal_->bindings().size(), 1u);
  EXPECT_EQ(portal_->bindings()[0][0], (FakePortal::Shortcut{"diktat", "Diktat", "CTRL+Super_L"}));

  const TargetWindow window("gtk", "Diktatziel Portal");
  ASSERT_TRUE(window.active());
  const auto idle = program().idle_count();
  const auto recordings = program().recording_count();
  portal_->press("diktat", true);
  ASSERT_TRUE(program().wait_for_count({"Zustandswechsel", "to=\"recording\""}, recordings + 1))
      << program().program().log_text();
  ASSERT_TRUE(speak());
  portal_->press("diktat", false);
  ASSERT_TRUE(program().wait_for_count({"Zustandswechsel", "to=\"idle\""}, idle + 1)) << program().program().log_text();
  expect_sentence_in(window);
}

}  // namespace
}  // namespace zarvo::testing
