#include "overlay/bearbeiten_window.hpp"

#include <gtest/gtest.h>

#include "base/log.hpp"
#include "lib/app_config.hpp"
#include "lib/window_permissions.hpp"
#include "platform/fake/fake_desktop.hpp"

namespace zarvo::overlay {
namespace {

platform::FakeDesktop configured_desktop() {
  return platform::FakeDesktop(lib::app_config().windows, lib::window_permissions());
}

TEST(HideBearbeitenWindow, HidesTheShownWindow) {
  auto desktop = configured_desktop();
  ASSERT_TRUE(desktop.show(kBearbeitenLabel));
  hide_bearbeiten_window(desktop);
  EXPECT_FALSE(desktop.window(kBearbeitenLabel)->visible);
}

TEST(HideBearbeitenWindow, ARefusedHideIsLoggedNotReported) {
  auto desktop = configured_desktop();
  desktop.inject_failure("hide", "kaputt");
  log::LogCapture capture;
  hide_bearbeiten_window(desktop);
  EXPECT_EQ(capture.with_message("Bearbeiten-Fenster konnte nicht verborgen werden", "zarvo_voice_lib::overlay::bearbeiten").size(), 1U);
}

TEST(HideBearbeitenWindow, AMissingWindowIsNothingToHide) {
  platform::FakeDesktop desktop({}, lib::window_permissions());
  log::LogCapture capture;
  hide_bearbeiten_window(desktop);
  EXPECT_TRUE(capture.records().empty());
}

}  // namespace
}  // namespace zarvo::overlay
