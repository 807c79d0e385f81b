/*
 * Checks where the dictation bar goes, first as plain arithmetic and then on a fake window.
 * voicebar_size() picks the format from the position, and voicebar_position() combines that size
 * with the monitor's rectangle and scale into logical coordinates. place_voicebar() applies both
 * to the window, the size even when no monitor can be found, and logs failures instead of stopping
 * at them.
 */
#include "overlay/voice_bar_placement.hpp"

#include <gtest/gtest.h>

#include "base/log.hpp"
#include "lib/app_config.hpp"
#include "lib/window_permissions.hpp"
#include "platform/fake/fake_desktop.hpp"

namespace zarvo::overlay {
namespace {

using core::BarPosition;
using platform::LogicalPosition;
using platform::LogicalSize;
using platform::MonitorInfo;

// The first rectangle is the whole monitor, the second the work area, 40 pixels shorter. The
// expected bottom positions follow from the full height.
const MonitorInfo kFullHd{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}, 1.0};

struct PlacementCase {
  BarPosition position;
  LogicalSize size;
  LogicalPosition at;
};

TEST(VoicebarPlacement, NinePositionsOnAFullHdMonitor) {
  // The bar stands upright, 110 by 520, only at the middle of the left and right edges. The margin
  // is 48 at the left, top and right, while the bottom keeps 96 free: 1920 - 48 - 520 = 1352 and
  // 1080 - 96 - 110 = 874. Vertical centring uses the span from 48 to 984, hence 48 + (936 - 110)
  // / 2 = 461.
  const PlacementCase cases[] = {
      {BarPosition::top_left, {520, 110}, {48, 48}},        {BarPosition::top_center, {520, 110}, {700, 48}},
      {BarPosition::top_right, {520, 110}, {1352, 48}},     {BarPosition::middle_left, {110, 520}, {48, 256}},
      {BarPosition::center, {520, 110}, {700, 461}},        {BarPosition::middle_right, {110, 520}, {1762, 256}},
      {BarPosition::bottom_left, {520, 110}, {48, 874}},    {BarPosition::bottom_center, {520, 110}, {700, 874}},
      {BarPosition::bottom_right, {520, 110}, {1352, 874}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(voicebar_size(c.position), c.size) << static_cast<int>(c.position);
    EXPECT_EQ(voicebar_position(c.position, kFullHd), c.at) << static_cast<int>(c.position);
  }
}

TEST(VoicebarPlacement, ASecondMonitorAddsItsOrigin) {
  const MonitorInfo right{{1920, 0, 2560, 1440}, {1920, 0, 2560, 1400}, 1.0};
  // Worked out from the far edges: 1920 + 2560 - 48 - 520 = 3912 and 1440 - 96 - 110 = 1234.
  EXPECT_EQ(voicebar_position(BarPosition::bottom_right, right), (LogicalPosition{1920 + 48 + 1944, 48 + 1186}));
  EXPECT_EQ(voicebar_position(BarPosition::top_left, right), (LogicalPosition{1968, 48}));

  // Left of and above the primary monitor, at 150 %: 1920 x 1080 logical.
  const MonitorInfo scaled{{-2880, -300, 2880, 1620}, {-2880, -300, 2880, 1580}, 1.5};
  // The origin is divided by the scale as well: -2880 / 1.5 = -1920 and -300 / 1.5 = -200. To that
  // come the full HD offsets 700 and 874.
  EXPECT_EQ(voicebar_position(BarPosition::bottom_center, scaled), (LogicalPosition{-1920 + 700, -200 + 874}));
}

TEST(VoicebarPlacement, AMonitorTooSmallForTheMarginsKeepsTheBarAtTheTopLeftMargin) {
  const MonitorInfo small{{0, 0, 600, 200}, {0, 0, 600, 200}, 1.0};
  // Unclamped, bottom_right would give x = 600 - 48 - 520 = 32 and y = 200 - 96 - 110 = -6. Both
  // fall short of the margin and are raised to 48.
  for (const BarPosition position : {BarPosition::top_left, BarPosition::center, BarPosition::bottom_right}) {
    EXPECT_EQ(voicebar_position(position, small), (LogicalPosition{48, 48}));
  }
}

class PlaceVoicebarTest : public ::testing::Test {
 protected:
  // Dereferences without a check, so the configuration must contain the bar's window.
  platform::FakeWindow bar() const { return *desktop_.window(kVoicebarLabel); }

  platform::FakeDesktop desktop_{lib::app_config().windows, lib::window_permissions()};
  log::LogCapture capture_;
};

TEST_F(PlaceVoicebarTest, SizesAndMovesTheWindow) {
  place_voicebar(desktop_, BarPosition::middle_right);
  EXPECT_EQ(bar().size, (LogicalSize{110, 520}));
  EXPECT_EQ(bar().position, (LogicalPosition{1762, 256}));
}

TEST_F(PlaceVoicebarTest, WithoutAMonitorOnlyTheSizeChanges) {
  // No monitor and a failing monitor query, injected further down, end the same way. The second
  // check expects 2 because the capture keeps the first entry.
  desktop_.set_monitor(std::nullopt);
  place_voicebar(desktop_, BarPosition::middle_left);
  EXPECT_EQ(bar().size, (LogicalSize{110, 520}));
  EXPECT_EQ(bar().position, LogicalPosition{});
  EXPECT_EQ(
      capture_.with_message("Kein Bildschirm ermittelbar, Leiste bleibt an ihrem Platz", kOverlayLogTarget).size(), 1U);

  desktop_.inject_failure("current_monitor", "weg");
  place_voicebar(desktop_, BarPosition::middle_left);
  EXPECT_EQ(
      capture_.with_message("Kein Bildschirm ermittelbar, Leiste bleibt an ihrem Platz", kOverlayLogTarget).size(), 2U);
}

TEST_F(PlaceVoicebarTest, FailuresAreLoggedAndThePlacementGoesOn) {
  // Both steps fail in one call. The second warning shows that a refused size does not keep the
  // bar from being placed.
  desktop_.inject_failure("set_size", "zu gross");
  desktop_.inject_failure("set_position", "ausserhalb");
  place_voicebar(desktop_, BarPosition::top_left);
  const auto size = capture_.with_message("Grösse der Leiste konnte nicht gesetzt werden", kOverlayLogTarget);
  const auto place = capture_.with_message("Leiste konnte nicht platziert werden", kOverlayLogTarget);
  ASSERT_EQ(size.size(), 1U);
  ASSERT_EQ(place.size(), 1U);
  EXPECT_EQ(size[0].level, log::Level::warn);
  // The desktop's own error text has to reach the log field, not just the general message.
  EXPECT_NE(place[0].field("error")->value.find("ausserhalb"), std::string::npos);
}

}  // namespace
}  // namespace zarvo::overlay
