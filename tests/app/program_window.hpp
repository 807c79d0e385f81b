#pragma once
// Finding the program's windows on the test's X display, taking their
// picture and clicking into them, as a user would.

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "app/running_program.hpp"
#include "platform/x11_desktop.hpp"
#include "support/build_paths.hpp"

namespace zarvo::testing {

// Fails the test (never skips it) where the program cannot show a window.
inline void require_display_and_program() {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "no X display: run under scripts/services/with-webview";
  ASSERT_TRUE(std::filesystem::exists(program_path())) << program_path() << " is not built";
}

// The X id of the window with exactly this title; 0 when there is none
// within a few seconds. xdotool gives up on the whole search when another
// window vanishes while it looks, so an empty answer is asked again.
inline unsigned long window_id(const std::string& title) {
  for (int i = 0; i < 50; ++i) {
    const auto found = run_output("xdotool search --name '^" + title + "$' 2>/dev/null | head -n1");
    if (!found.empty()) return std::stoul(found);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return 0;
}

// The window as the screen shows it; the web view draws off-screen, so the
// picture is taken from the screen, not from the window.
inline bool save_screenshot(unsigned long window, const std::filesystem::path& file) {
  const auto geometry = run_output("xwininfo -id " + std::to_string(window));
  const auto number = [&](const std::string& label) {
    const auto at = geometry.find(label);
    return at == std::string::npos ? -1 : std::stoi(geometry.substr(at + label.size()));
  };
  const int x = number("Absolute upper-left X:");
  const int y = number("Absolute upper-left Y:");
  const int width = number("Width:");
  const int height = number("Height:");
  if (x < 0 || y < 0 || width <= 0 || height <= 0) return false;
  const auto crop =
      std::to_string(width) + "x" + std::to_string(height) + "+" + std::to_string(x) + "+" + std::to_string(y);
  run_output("import -window root -crop " + crop + " " + file.string());
  return std::filesystem::exists(file);
}

// A left click at a point of the window, in its own coordinates.
inline void click_in_window(unsigned long window, int x, int y) {
  run_output("xdotool mousemove --window " + std::to_string(window) + " " + std::to_string(x) + " " +
             std::to_string(y) + " click 1");
}

// A place in a window, in its own pixels, where a control of its page sits.
struct WindowPoint {
  int x;
  int y;
};

inline void click_in_window(unsigned long window, WindowPoint point) { click_in_window(window, point.x, point.y); }

// The folder the pictures of the program go to, next to the build folders.
inline std::filesystem::path artifact_path(const std::string& name) {
  const auto folder = std::filesystem::path(zarvo::testing::paths::build_dir).parent_path() / "artifacts";
  std::filesystem::create_directories(folder);
  return folder / name;
}

}  // namespace zarvo::testing
