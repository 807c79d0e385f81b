// A second start and a damaged settings file, through the program's own
// executable in the private desktop of scripts/services/with-acceptance.
// gtest, then what Xlib's macros would break, then the desktop.
#include <gtest/gtest.h>

#include "acceptance/dictation_fixture.hpp"
#include "acceptance/notification_server.hpp"

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/read_file.hpp"
#include "support/waiting.hpp"

namespace zarvo::testing {
namespace {

namespace fs = std::filesystem;

// Whether the main window ("Zarvo Dedev") is on the screen.
bool main_window_shown() {
  return !run_output("xdotool search --onlyvisible --name '^Zarvo Dedev$' 2>/dev/null").empty();
}

// The edit key needs the post-processing switched on; ordinary dictations
// stay as spoken.
class SecondStart : public Dictation {
 protected:
  static void SetUpTestSuite() {
    start_program(program_, R"({"method":"clipboard","onTargetChanged":"keep"})",
                  R"(,"mode":"ai_enhanced","gemini":{"enabled":true,"diktatNachbearbeiten":false})");
  }
  static void TearDownTestSuite() { program_.reset(); }
  DictationProgram* running() override { return program_.get(); }
  static inline std::unique_ptr<DictationProgram> program_;
};

// Started hidden, the program has not loaded the edit window's page either:
// the first edit key loads it, and the window comes up with its request.
// The page heeds Escape only while it holds a request, and then drops it.
TEST_F(SecondStart, TheFirstEditKeyLoadsTheEditPageAndItsWindowShowsTheRequest) {
  const std::vector<std::string> edit_page_loaded = {"Seite geladen", "fenster=\"bearbeiten\""};
  const std::vector<std::string> dropped = {"Befehl aus der Seite", "fenster=\"bearbeiten\"",
                                            "befehl=\"bearbeiten_abbrechen\""};
  const auto fetched = program().count({"Markierung geholt"});
  if (fetched == 0) {
    EXPECT_EQ(program().count(edit_page_loaded), 0u) << "the hidden start loaded the edit page";
  }

  const TargetWindow window("gtk", "Bearbeitungsziel");
  ASSERT_TRUE(window.active());
  keyboard.tap(XK_x);
  ASSERT_EQ(window.wait_for_text("x"), "x");
  kSelectAll.tap(keyboard);
  const auto drops = program().count(dropped);
  kEditKey.tap(keyboard);
  ASSERT_TRUE(program().wait_for_count({"Markierung geholt", "zeichen=1"}, fetched + 1))
      << program().program().log_text();
  // The first open waits for the page to load.
  ASSERT_TRUE(program().wait_for_count({"Seite bereit", "fenster=\"bearbeiten\""}, 1))
      << program().program().log_text();
  ASSERT_TRUE(eventually(program_window_in_front)) << "das Bearbeiten-Fenster kam nicht nach vorn";
  bool heeded = false;
  for (int attempt = 0; attempt < 20 && !heeded; ++attempt) {
    keyboard.tap(XK_Escape);
    heeded = eventually([&] { return program().count(dropped) > drops; });
  }
  EXPECT_TRUE(heeded) << "the edit page had no request when it came up\n" << program().program().log_text();
  EXPECT_EQ(program().count(edit_page_loaded), 1u);
  EXPECT_TRUE(program().program().log_lines_with("Fehler in der Seite").empty()) << program().program().log_text();
}

// Started hidden (as by the autostart), the program runs when the user
// starts it again from the menu: the second start shows the running
// program's main window with its page, which loads only now and answers,
// ends with code 0, and the key still makes one dictation that arrives once.
TEST_F(SecondStart, ShowsTheRunningProgramEndsWithCodeZeroAndTheDictationArrivesOnce) {
  const std::vector<std::string> main_page_loaded = {"Seite geladen", "fenster=\"main\""};
  const auto requests = program().count({"Anfrage eines zweiten Starts", "befehl=\"zeigen\""});
  if (requests == 0) {
    EXPECT_FALSE(main_window_shown()) << "the first start keeps its window hidden";
    EXPECT_EQ(program().count(main_page_loaded), 0u) << "the hidden main window has loaded its page";
  }

  RunningProgram second(program_path(), program().program());
  ASSERT_TRUE(second.start());
  EXPECT_EQ(second.wait_for_exit(), 0) << second.log_text();
  EXPECT_EQ(second.log_lines_with("Das Programm läuft bereits, dieser Start übergibt und endet").size(), 1u)
      << second.log_text();
  EXPECT_TRUE(second.log_lines_with("Tastaturhook aktiv").empty()) << "the second start never hooks the keys";
  ASSERT_TRUE(program().wait_for_count({"Anfrage eines zweiten Starts", "befehl=\"zeigen\""}, requests + 1));
  EXPECT_TRUE(eventually([] { return main_window_shown(); })) << "the running program shows its main window";
  // The page has had its first answers once it asks for the engine's state.
  EXPECT_TRUE(program().wait_for_count(main_page_loaded, 1)) << program().program().log_text();
  EXPECT_TRUE(program().wait_for_count({"Befehl aus der Seite", "fenster=\"main\"", "befehl=\"get_engine_status\""}, 1))
      << program().program().log_text();
  EXPECT_TRUE(program().program().log_lines_with("Fehler in der Seite").empty()) << program().program().log_text();

  dictate_into("gtk");
}

// A settings file cut off in the middle (a full disk, a crash while an
// editor saved it): the program starts with the defaults, but first keeps
// the file beside itself, and tells the user where.
TEST(DamagedSettings, TheFileIsKeptTheUserIsToldAndNothingIsOverwritten) {
  require_acceptance_session();
  NotificationServer notifications;
  ASSERT_TRUE(notifications.ready()) << "the stand-in notification service did not get its name";
  RunningProgram program;
  const std::string truncated = R"({"general":{"showNotifications":true},"whisper":{"model":"tiny","thr)";
  program.write_settings(truncated);
  ASSERT_TRUE(program.start({"--hidden"}));
  ASSERT_TRUE(program.wait_for_log({"Beschädigte Datei aufbewahrt", "settings.json"})) << program.log_text();

  std::vector<fs::path> copies;
  for (const auto& entry : fs::directory_iterator(program.data_dir())) {
    if (entry.path().filename().string().starts_with("settings.json.beschaedigt-")) copies.push_back(entry.path());
  }
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(read_file_bytes(copies[0]).value(), truncated);
  EXPECT_EQ(program.log_lines_with("kopie=\"" + copies[0].string() + "\"").size(), 1u) << program.log_text();

  const auto told = notifications.wait_for("Datei beschädigt", std::chrono::seconds(60));
  ASSERT_TRUE(told) << program.log_text();
  EXPECT_NE(told->body.find(copies[0].string()), std::string::npos) << told->body;
  EXPECT_NE(told->body.find("settings.json"), std::string::npos) << told->body;
  // The program is up (its keys are hooked) and has written nothing over it.
  ASSERT_TRUE(program.wait_for_log({"Tastaturhook aktiv"})) << program.log_text();
  EXPECT_EQ(read_file_bytes(program.data_dir() / "settings.json").value(), truncated);
}

// An add-on's manifest is the user's own file and the program never writes
// it, so nothing is copied; but an enabled add-on that silently stays off
// looks like a lost feature.
TEST(DamagedAddonManifest, AnEnabledAddonThatCannotStartIsToldToTheUser) {
  require_acceptance_session();
  NotificationServer notifications;
  ASSERT_TRUE(notifications.ready()) << "the stand-in notification service did not get its name";
  RunningProgram program;
  program.write_settings(R"({"general":{"showNotifications":true},"addons":{"enabled":["notizen"]}})");
  const fs::path folder = program.data_dir() / "addons" / "notizen";
  fs::create_directories(folder);
  const std::string truncated = R"({"id":"notizen","name":"Notizen","vers)";
  std::ofstream(folder / "addon.json") << truncated;
  ASSERT_TRUE(program.start({"--hidden"}));

  const auto told = notifications.wait_for("Add-on nicht gestartet", std::chrono::seconds(60));
  ASSERT_TRUE(told) << program.log_text();
  EXPECT_NE(told->body.find("„notizen“"), std::string::npos) << told->body;
  EXPECT_NE(told->body.find("addon.json"), std::string::npos) << told->body;
  EXPECT_EQ(read_file_bytes(folder / "addon.json").value(), truncated);
}

}  // namespace
}  // namespace zarvo::testing
