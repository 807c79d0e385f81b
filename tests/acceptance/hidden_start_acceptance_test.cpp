// A start with the desktop keeps the main window hidden, and its page
// unloaded, often for the whole session. What happens meanwhile must wait
// for the page: a dictation held back because the focus moved shows, once
// the user opens the main window, on the dashboard as "Nicht eingefügt"
// with its text to copy, and the error banner names it.
// gtest, then what Xlib's macros would break, then the desktop.
#include <gtest/gtest.h>

#include "app/program_window.hpp"
#include "support/waiting.hpp"

#include "acceptance/dictation_fixture.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace zarvo::testing {
namespace {

// In the 1180 × 760 main window's own pixels: the sidebar ends here, the
// content area scrolls right of it, a card's heading stands in its first
// 200 pixels, and the result card's button "Kopieren" this far left of the
// window's right edge, level with the heading.
constexpr int kSidebarWidth = 240;
constexpr int kHeadingWidth = 200;
constexpr int kCopyFromRight = 110;
constexpr int kWindowWidth = 1180;

// A picture of the screen as rows of RGB pixels.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;

  // The amber of warnings (#fbbf24 and its antialiased edges).
  bool amber_at(int x, int y) const {
    const auto* p = &rgb[3 * (static_cast<std::size_t>(y) * width + x)];
    return p[0] > 200 && p[1] > 140 && p[1] < 215 && p[2] < 90;
  }
  // The rows in [x_from, x_to) that hold amber, top to bottom.
  std::vector<int> amber_rows(int x_from, int x_to) const {
    std::vector<int> rows;
    for (int y = 0; y < height; ++y) {
      for (int x = x_from; x < x_to && x < width; ++x) {
        if (amber_at(x, y)) {
          rows.push_back(y);
          break;
        }
      }
    }
    return rows;
  }
};

std::optional<Picture> read_picture(const std::filesystem::path& file) {
  Picture picture;
  const auto size = run_output("identify -format '%w %h' " + file.string());
  if (std::sscanf(size.c_str(), "%d %d", &picture.width, &picture.height) != 2) return std::nullopt;
  const auto bytes = run_output("convert " + file.string() + " -depth 8 rgb:-");
  if (bytes.size() != 3 * static_cast<std::size_t>(picture.width) * picture.height) return std::nullopt;
  picture.rgb.assign(bytes.begin(), bytes.end());
  return picture;
}

bool main_window_shown() {
  return !run_output("xdotool search --onlyvisible --name '^Zarvo Dedev$' 2>/dev/null").empty();
}

class HiddenStart : public Dictation {
 protected:
  static void SetUpTestSuite() {
    if (environment_value("ZARVO_ACCEPTANCE_SPEECH_SINK").empty()) return;
    // The dashboard shows only once the guide is done.
    const std::string settings = R"({"whisper":{"model":")" + std::string(kStandInModel) +
                                 R"("},"general":{"showNotifications":false,"onboardingCompleted":true},)"
                                 R"("input":{"method":"clipboard","onTargetChanged":"keep"}})";
    program_ = std::make_unique<DictationProgram>(settings);
  }
  static void TearDownTestSuite() { program_.reset(); }
  DictationProgram* running() override { return program_.get(); }
  static inline std::unique_ptr<DictationProgram> program_;
};

TEST_F(HiddenStart, ADictationHeldBackMeanwhileIsOnTheDashboardWhenTheWindowFirstOpens) {
  const std::vector<std::string> main_page_loaded = {"Seite geladen", "fenster=\"main\""};
  ASSERT_FALSE(main_window_shown()) << "the start keeps its window hidden";
  ASSERT_EQ(program().count(main_page_loaded), 0u) << "the hidden main window has loaded its page";

  {
    const TargetWindow other("gtk", "Diktatziel Danach");
    ASSERT_TRUE(other.active());
    const TargetWindow first("gtk", "Diktatziel Davor");
    ASSERT_TRUE(first.active());
    dictate_holding_the_key([&] { EXPECT_TRUE(activate(other)); });
    ASSERT_TRUE(program().wait_for_count({"Nicht eingefügt"}, 1)) << program().program().log_text();
    EXPECT_EQ(first.text(), "");
    EXPECT_EQ(other.text(), "");
  }
  EXPECT_EQ(program().count(main_page_loaded), 0u) << "the dictation loaded the main page";

  // The user opens the program from the menu again.
  RunningProgram second(program_path(), program().program());
  ASSERT_TRUE(second.start());
  EXPECT_EQ(second.wait_for_exit(), 0) << second.log_text();
  ASSERT_TRUE(eventually(main_window_shown)) << "the running program shows its main window";
  ASSERT_TRUE(program().wait_for_count({"Seite bereit", "fenster=\"main\""}, 1)) << program().program().log_text();
  ASSERT_TRUE(program().wait_for_count({"Befehl aus der Seite", "fenster=\"main\"", "befehl=\"list_addons\""}, 1));
  const auto window = window_id("Zarvo Dedev");
  ASSERT_NE(window, 0UL);

  // The result card stands at the end of the dashboard; scrolled there, its
  // amber heading says the text did not arrive.
  run_output("xdotool mousemove --window " + std::to_string(window) + " " + std::to_string(kWindowWidth / 2) + " 300");
  for (int i = 0; i < 10; ++i) run_output("xdotool click 5");
  const auto file = artifact_path("hidden-start-dashboard.png");
  std::optional<Picture> picture;
  std::vector<int> heading;
  std::vector<int> banner;
  // The web view paints a moment after the page has its answers.
  bool shown = false;
  for (int attempt = 0; attempt < 40 && !shown; ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    if (!save_screenshot(window, file) || !(picture = read_picture(file))) continue;
    heading = picture->amber_rows(kSidebarWidth, kSidebarWidth + kHeadingWidth);
    banner = picture->amber_rows(0, kSidebarWidth);
    shown = !heading.empty() && !banner.empty();
  }
  ASSERT_TRUE(shown) << "no amber result heading (" << heading.size() << " rows) or error banner (" << banner.size()
                     << " rows) on the dashboard: " << file;

  // Its copy button, level with the heading's first line, gives the
  // held-back text.
  ASSERT_TRUE(set_clipboard_text("Etwas anderes"));
  click_in_window(window, kWindowWidth - kCopyFromRight, heading.front() + 4);
  EXPECT_TRUE(eventually([] { return clipboard_text() == kDictatedSentence; })) << clipboard_text();
  EXPECT_TRUE(program().program().log_lines_with("Fehler in der Seite").empty()) << program().program().log_text();
}

}  // namespace
}  // namespace zarvo::testing
