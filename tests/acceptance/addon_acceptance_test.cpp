// An add-on in the running program: placed in the add-on folder and enabled,
// it starts with the program, receives the dictation's events and shows its
// page in the main window.
// gtest, then what Xlib's macros would break, then the desktop.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/program_window.hpp"
#include "support/test_addons.hpp"
#include "support/waiting.hpp"

#include "acceptance/dictation_fixture.hpp"

#include <memory>
#include <thread>

namespace zarvo::testing {
namespace {

// The first entry below the sidebar's group "Add-ons" in the 1180 × 760 main
// window, in its own pixels (the entries lie 37 px apart, a group title
// takes one entry's place).
constexpr int kSidebarX = 80;
constexpr int kFirstAddonPageY = 468;
// On the integrations page, in the same pixels: its sidebar entry, the
// fifth card's "Konfigurieren" (the add-on follows the four built-in ones),
// and in the opened card, which moves to the top, "Entfernen" and then
// "Wirklich entfernen" at the same height.
constexpr int kIntegrationsY = 247;
constexpr int kFifthCardConfigureX = 622;
constexpr int kFifthCardConfigureY = 558;
constexpr int kRemoveX = 1068;
constexpr int kConfirmRemoveX = 1050;
constexpr int kRemoveY = 485;

const TestAddon kRecorder{.id = "mitschrift", .view = {{"label", "Mitschrift"}}};

std::vector<nlohmann::json> requests_for(const std::filesystem::path& folder, const std::string& event) {
  std::vector<nlohmann::json> found;
  for (auto& request : test_addon_requests(folder)) {
    if (request.value("event", "") == event) found.push_back(std::move(request));
  }
  return found;
}

class AddonInTheProgram : public Dictation {
 protected:
  static void SetUpTestSuite() {
    if (environment_value("ZARVO_ACCEPTANCE_SPEECH_SINK").empty()) return;
    // The main window shows its pages only once the guide is done.
    const std::string settings = R"({"whisper":{"model":")" + std::string(kStandInModel) +
                                 R"("},"general":{"showNotifications":false,"onboardingCompleted":true},)"
                                 R"("input":{"method":"clipboard"},"addons":{"enabled":["mitschrift"]}})";
    ProgramStart how;
    how.prepare_data = [](const std::filesystem::path& data_dir) { write_test_addon(data_dir / "addons", kRecorder); };
    how.hidden = false;
    program_ = std::make_unique<DictationProgram>(settings, how);
  }
  static void TearDownTestSuite() { program_.reset(); }

  DictationProgram* running() override { return program_.get(); }

  std::filesystem::path addon_folder() const { return program_->program().data_dir() / "addons" / kRecorder.id; }

  static inline std::unique_ptr<DictationProgram> program_;
};

TEST_F(AddonInTheProgram, TheAddOnReceivesTheDictationAndShowsItsPage) {
  ASSERT_TRUE(program_->wait_for_count({"Add-on gestartet", "addon=\"mitschrift\""}, 1));

  const auto main_window = window_id("Zarvo Dedev");
  ASSERT_NE(main_window, 0u) << "das Hauptfenster fehlt";
  click_in_window(main_window, kSidebarX, kFirstAddonPageY);
  ASSERT_TRUE(program_->wait_for_count({"Befehl aus der Seite", "befehl=\"addon_view\""}, 1));
  EXPECT_TRUE(wait_until([&] { return !requests_for(addon_folder(), "view.render").empty(); }));
  EXPECT_TRUE(program_->program().log_lines_with("Fehler in der Seite").empty());
  // The web view paints the answer a moment later.
  std::this_thread::sleep_for(std::chrono::seconds(2));
  const auto picture = artifact_path("addon-page.png");
  EXPECT_TRUE(save_screenshot(main_window, picture));

  const TargetWindow window("gtk", "Diktatziel Add-on");
  ASSERT_TRUE(window.active());
  dictate_holding_the_key();
  EXPECT_EQ(window.wait_for_text(kDictatedSentence), kDictatedSentence);

  ASSERT_TRUE(wait_until([&] { return !requests_for(addon_folder(), "transcript.final").empty(); }));
  const auto final_text = requests_for(addon_folder(), "transcript.final").at(0);
  EXPECT_EQ(final_text.at("text"), kDictatedSentence);
  EXPECT_EQ(final_text.at("words"), 6);
  EXPECT_EQ(requests_for(addon_folder(), "recording.started").size(), 1u);
  EXPECT_EQ(requests_for(addon_folder(), "recording.stopped").size(), 1u);
}

// The page shows the list the removal answers with; it does not ask for
// the list once more.
TEST_F(AddonInTheProgram, RemovingTheAddOnOnItsCardTakesItOutOfTheProgram) {
  ASSERT_TRUE(program_->wait_for_count({"Add-on gestartet", "addon=\"mitschrift\""}, 1));
  const auto main_window = window_id("Zarvo Dedev");
  ASSERT_NE(main_window, 0u) << "das Hauptfenster fehlt";
  const auto pause = [] { std::this_thread::sleep_for(std::chrono::milliseconds(800)); };
  click_in_window(main_window, kSidebarX, kIntegrationsY);
  pause();
  click_in_window(main_window, kFifthCardConfigureX, kFifthCardConfigureY);
  pause();
  click_in_window(main_window, kRemoveX, kRemoveY);
  pause();
  EXPECT_TRUE(save_screenshot(main_window, artifact_path("addon-remove-confirm.png")));
  const std::vector<std::string> list_asked = {"Befehl aus der Seite", "befehl=\"sync_addons\""};
  const auto asked_before = program_->count(list_asked);
  click_in_window(main_window, kConfirmRemoveX, kRemoveY);

  ASSERT_TRUE(program_->wait_for_count({"Add-on entfernt", "kennung=\"mitschrift\""}, 1));
  EXPECT_FALSE(std::filesystem::exists(addon_folder()));
  std::this_thread::sleep_for(std::chrono::seconds(1));
  EXPECT_EQ(program_->count(list_asked), asked_before);
  EXPECT_TRUE(program_->program().log_lines_with("Fehler in der Seite").empty());
  EXPECT_TRUE(save_screenshot(main_window, artifact_path("addon-removed.png")));
}

}  // namespace
}  // namespace zarvo::testing
