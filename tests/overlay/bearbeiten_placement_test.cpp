/*
 * Checks where a window goes beside the mouse pointer: a little off it, kept inside the monitor's
 * work area, and left where it is when no pointer or no monitor under it is known. The table
 * covers the calculation alone, the last test the lookup through fake screens.
 */
#include "overlay/bearbeiten_placement.hpp"

#include <gtest/gtest.h>

#include "base/log.hpp"
#include "platform/fake/fake_pointer_monitors.hpp"

namespace zarvo::overlay {
namespace {

struct Placement {
  const char* name;
  platform::PointerPosition pointer;
  platform::MonitorArea area;
  platform::PhysicalPosition expected;
};

class PlacementTable : public ::testing::TestWithParam<Placement> {};

TEST_P(PlacementTable, ClampsIntoTheWorkArea) {
  EXPECT_EQ(place_bearbeiten_window(GetParam().pointer, GetParam().area), GetParam().expected);
}

// The offset is 12 and the window 300 by 196, both times the scale. At 1.5, 2780 + 18 passes 2880
// - 450, so x becomes 2430. In a 200 wide area the limit would be -100, and the left edge wins.
INSTANTIATE_TEST_SUITE_P(
    Edges, PlacementTable,
    ::testing::Values(Placement{"Middle", {960, 520}, {0, 0, 1920, 1040, 1.0}, {972, 532}},
                      Placement{"RightEdgeScaled", {2780, 400}, {0, 0, 2880, 1560, 1.5}, {2880 - 450, 418}},
                      Placement{"BottomEdge", {100, 1030}, {0, 0, 1920, 1040, 1.0}, {112, 1040 - 196}},
                      Placement{"SecondaryMonitorLeftOfMain", {-1900, 100}, {-1920, 0, 1920, 1080, 1.25}, {-1885, 115}},
                      Placement{"NarrowerThanTheWindow", {50, 10}, {0, 0, 200, 150, 1.0}, {0, 0}},
                      Placement{
                          "HalfPixelRoundsAwayFromZero", {100.5, -0.5}, {-500, -500, 2000, 2000, 1.0}, {113, 12}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BearbeitenPosition, StaysWithoutPointerOrMonitor) {
  log::LogCapture logs;
  platform::fake::FakePointerMonitors screens;
  EXPECT_FALSE(bearbeiten_position(screens));
  EXPECT_EQ(logs.with_message("Kein Mauszeiger ermittelbar, Fenster bleibt an seinem Platz").size(), 1u);
  // Far outside the only monitor.
  screens.set_pointer(platform::PointerPosition{5000, 5000});
  screens.add_monitor({0, 0, 1920, 1040, 1.0});
  EXPECT_FALSE(bearbeiten_position(screens));
  EXPECT_EQ(logs.with_message("Kein Bildschirm unter dem Zeiger, Fenster bleibt an seinem Platz").size(), 1u);
  screens.set_pointer(platform::PointerPosition{10, 10});
  EXPECT_EQ(bearbeiten_position(screens), (platform::PhysicalPosition{22, 22}));
}

}  // namespace
}  // namespace zarvo::overlay
