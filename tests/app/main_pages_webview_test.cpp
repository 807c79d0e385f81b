// The main window's dashboard, AI, integrations, appearance and diagnostics
// pages in the real web view of the program: each opens from the sidebar (the
// diagnostics page from the version line), asks the back end what it needs
// and leaves no error in the page's console.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "app/program_window.hpp"
#include "app/running_program.hpp"

namespace zarvo::testing {
namespace {

// Places in the 1180 × 760 main window.
constexpr WindowPoint kSidebarKi{80, 174};
constexpr WindowPoint kSidebarIntegrationen{80, 248};
constexpr WindowPoint kSidebarDarstellung{80, 358};
constexpr WindowPoint kVersionLine{40, 739};
// The glass switch, the first control of the appearance page.
constexpr WindowPoint kGlassSwitch{966, 218};

std::string command_line(const std::string& command) { return "befehl=\"" + command + "\""; }

class MainPages : public ::testing::Test {
 protected:
  void SetUp() override { require_display_and_program(); }

  // Waits for a command of the main page; `count` counts every such line so far.
  bool main_asked(const std::string& command, std::size_t count = 1) const {
    return program.wait_for_log({"Befehl aus der Seite", "fenster=\"main\"", command_line(command)}, count);
  }

  void expect_no_page_errors() const {
    EXPECT_TRUE(program.log_lines_with("Fehler in der Seite").empty()) << program.log_text();
  }

  // The web view paints a moment after its page answers; until then the window shows one colour.
  void save_painted(unsigned long window, const std::string& name) const {
    const auto file = artifact_path(name);
    for (int i = 0; i < 150; ++i) {
      ASSERT_TRUE(save_screenshot(window, file));
      if (run_output("identify -format '%k' " + file.string()) != "1") return;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    FAIL() << "the main window never showed its page";
  }

  RunningProgram program;
};

TEST_F(MainPages, EachOpensWithoutAConsoleError) {
  program.write_settings(R"({"general":{"onboardingCompleted":true}})");
  ASSERT_TRUE(program.start());
  ASSERT_TRUE(program.wait_for_log({"Seite geladen", "fenster=\"main\""})) << program.log_text();
  // The dashboard is the start page; it stands once the first answers are in.
  ASSERT_TRUE(main_asked("get_usage_stats")) << program.log_text();
  const auto main = window_id("Zarvo Dedev");
  ASSERT_NE(main, 0UL);
  save_painted(main, "program-page-dashboard.png");
  // Let the dashboard's entry animations run out, then look again.
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  save_painted(main, "program-page-dashboard.png");
  expect_no_page_errors();

  click_in_window(main, kSidebarKi);
  EXPECT_TRUE(main_asked("has_gemini_key")) << program.log_text();
  EXPECT_TRUE(main_asked("get_codex_status")) << program.log_text();
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  save_painted(main, "program-page-ai.png");
  expect_no_page_errors();

  click_in_window(main, kSidebarIntegrationen);
  EXPECT_TRUE(main_asked("get_discord_status")) << program.log_text();
  EXPECT_TRUE(main_asked("list_addons", 2)) << program.log_text();
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  save_painted(main, "program-page-integrations.png");
  expect_no_page_errors();

  // The appearance page asks for nothing; its glass switch saves the settings.
  click_in_window(main, kSidebarDarstellung);
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  save_painted(main, "program-page-appearance.png");
  click_in_window(main, kGlassSwitch);
  EXPECT_TRUE(main_asked("save_settings")) << program.log_text();
  expect_no_page_errors();

  click_in_window(main, kVersionLine);
  EXPECT_TRUE(main_asked("get_hardware")) << program.log_text();
  EXPECT_TRUE(main_asked("get_nachbearbeitung_verlauf")) << program.log_text();
  // The hook counter is asked for again while the page is shown.
  EXPECT_TRUE(main_asked("get_app_info", 3)) << program.log_text();
  save_painted(main, "program-page-diagnostics.png");
  expect_no_page_errors();
}

}  // namespace
}  // namespace zarvo::testing
