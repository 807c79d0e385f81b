#include "platform/monitor_layout.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace zarvo::platform {
namespace {

bool same(const std::optional<MonitorArea>& area, const std::optional<ScreenRect>& want) {
  if (!area || !want) return area.has_value() == want.has_value();
  return area->left == want->left && area->top == want->top && area->width == want->width &&
         area->height == want->height;
}

// Two monitors side by side, the second one higher, with a panel of 27
// pixels along the top of the whole screen, as EWMH announces one work area
// for all of them.
TEST(MonitorLayout, ThePointsMonitorCutToTheWorkArea) {
  const std::vector<ScreenRect> monitors{{0, 0, 1920, 1080}, {1920, 0, 2560, 1440}};
  const ScreenRect panelled{0, 27, 4480, 1413};
  struct Case {
    const char* name;
    std::int32_t x, y;
    std::optional<ScreenRect> work_area;
    std::optional<ScreenRect> want;
  };
  const Case cases[] = {
      {"first monitor", 100, 100, panelled, ScreenRect{0, 27, 1920, 1053}},
      {"second monitor", 3000, 1300, panelled, ScreenRect{1920, 27, 2560, 1413}},
      {"left edge of the second", 1920, 0, panelled, ScreenRect{1920, 27, 2560, 1413}},
      {"below the first, beside the second", 100, 1200, panelled, std::nullopt},
      {"no work area", 3000, 10, std::nullopt, ScreenRect{1920, 0, 2560, 1440}},
      {"a work area off the monitor", 100, 100, ScreenRect{1920, 0, 100, 100}, ScreenRect{0, 0, 1920, 1080}},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(same(monitor_area_at(monitors, c.work_area, c.x, c.y, 1.5), c.want)) << c.name;
  }
  EXPECT_EQ(monitor_area_at(monitors, panelled, 5, 5, 1.5)->scale, 1.5);
}

}  // namespace
}  // namespace zarvo::platform
