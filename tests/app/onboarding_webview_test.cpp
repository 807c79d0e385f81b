// The first start as a new user meets it, in the program from its
// executable: the guide instead of the shell, a model download from the model
// host named by HF_ENDPOINT (a loopback fake here), a download that fails its
// pinned digest, and the guide walked to its end with a model in place. The
// guide is driven with the pointer at the places where its controls sit at
// the main window's default size.

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "app/program_window.hpp"
#include "app/running_program.hpp"
#include "platform/x11_desktop.hpp"
#include "support/fake_http_server.hpp"

namespace zarvo::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kModelFile = "ggml-large-v3-turbo-q5_0.bin";
constexpr std::uint64_t kModelSize = 574041195;
constexpr const char* kModelDigest = "394221709cd5ad1f40c46e6031ca61bce88931e6e088c188294c6d5a55ffa7e2";
constexpr const char* kModelPath =
    "/ggerganov/whisper.cpp/resolve/5359861c739e955e79d9a303bcbc70fb988958b1/ggml-large-v3-turbo-q5_0.bin";

// Where the guide's controls sit in a window of 1180 × 760.
constexpr WindowPoint kForwardButton{1107, 728};
constexpr WindowPoint kFirstModelRow{590, 270};
constexpr WindowPoint kSettingsEntry{90, 394};
constexpr WindowPoint kKeysTab{455, 176};
constexpr WindowPoint kDictationCapture{967, 251};

class Onboarding : public ::testing::Test {
 protected:
  void SetUp() override { require_display_and_program(); }

  fs::path models_dir() const { return program.data_dir() / "models"; }

  // Started with the model host on the loopback server; returns the main window once the guide asked for its
  // two reports, which only the guide does at the start.
  unsigned long start_into_the_guide() {
    if (!program.start({}, {}, {"HF_ENDPOINT=" + host.url("")})) return 0;
    for (const std::string command : {"get_audio_devices", "get_cuda_status"}) {
      if (!program.wait_for_log({"Befehl aus der Seite", "fenster=\"main\"", "befehl=\"" + command + "\""})) return 0;
    }
    return window_id("Zarvo Dedev");
  }

  // From the first step to the model step, where the first model is chosen.
  void choose_the_first_model(unsigned long window) {
    forward(window);  // name → microphone
    forward(window);  // microphone → model
    click_in_window(window, kFirstModelRow);
  }

  std::size_t page_calls(const std::string& command) const {
    return program.log_lines_with("befehl=\"" + command + "\"").size();
  }

  // One step on: the forward button, and a moment for the next step to show.
  void forward(unsigned long window) {
    click_in_window(window, kForwardButton);
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
  }

  void shoot(unsigned long window, const std::string& name) {
    EXPECT_TRUE(save_screenshot(window, artifact_path(name)));
  }

  // The settings file without its white space, to look for "key":value pairs.
  std::string settings_text() const {
    std::ifstream in(program.data_dir() / "settings.json");
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::erase_if(text, [](char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; });
    return text;
  }

  FakeHttpServer host;
  RunningProgram program;
};

TEST_F(Onboarding, ADownloadThatFailsItsDigestEndsInTheErrorAndLeavesNoReadyModel) {
  // The fake serves bytes of the right length that are not the model; it
  // holds back after the first part so that the page sees the download run.
  host.serve_download(kModelPath, DownloadContent::pattern(kModelSize), DownloadMode::stall, 64 << 20);
  host.set_hold_limit(std::chrono::seconds(30));
  const auto main = start_into_the_guide();
  ASSERT_NE(main, 0UL) << program.log_text();
  choose_the_first_model(main);
  ASSERT_TRUE(program.wait_for_log({"Befehl aus der Seite", "befehl=\"download_model\""})) << program.log_text();
  ASSERT_TRUE(host.wait_for_requests(1, std::chrono::seconds(20)));
  EXPECT_EQ(host.requests().front().path, kModelPath);
  EXPECT_TRUE(program.wait_for_log({"Download angefordert"})) << program.log_text();

  // While the host holds back, the page shows the progress under the row.
  std::this_thread::sleep_for(std::chrono::seconds(2));
  shoot(main, "program-onboarding-download.png");
  ASSERT_TRUE(fs::exists(models_dir() / (std::string(kModelFile) + ".part")));

  const auto model_reads = page_calls("get_models");
  host.release_held();
  ASSERT_TRUE(program.wait_for_log({"Prüfsumme nach Download falsch", "large-v3-turbo-q5_0"})) << program.log_text();
  // The page took the failure: it read the model list again.
  ASSERT_TRUE(program.wait_for_log({"Befehl aus der Seite", "befehl=\"get_models\""}, model_reads + 1))
      << program.log_text();
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  shoot(main, "program-onboarding-download-error.png");

  EXPECT_FALSE(fs::exists(models_dir() / kModelFile));
  EXPECT_FALSE(fs::exists(models_dir() / (std::string(kModelFile) + ".part")));
  EXPECT_FALSE(fs::exists(models_dir() / (std::string(kModelFile) + ".sha256")));
  EXPECT_NE(settings_text().find("\"model\":\"large-v3-turbo-q5_0\""), std::string::npos) << settings_text();
  EXPECT_TRUE(program.log_lines_with("Fehler in der Seite").empty()) << program.log_text();
}

TEST_F(Onboarding, WithAModelInPlaceTheGuideRunsToItsEndWithoutADownload) {
  // A file of the model's length with its check mark counts as ready without being read.
  fs::create_directories(models_dir());
  {
    std::ofstream model(models_dir() / kModelFile, std::ios::binary);
    model.seekp(static_cast<std::streamoff>(kModelSize - 1));
    model.put('\0');
  }
  std::ofstream(models_dir() / (std::string(kModelFile) + ".sha256")) << kModelDigest;

  const auto main = start_into_the_guide();
  ASSERT_NE(main, 0UL) << program.log_text();
  choose_the_first_model(main);
  ASSERT_TRUE(program.wait_for_log({"Befehl aus der Seite", "befehl=\"save_settings\""})) << program.log_text();
  forward(main);  // model → key combination
  forward(main);  // "Überspringen": key combination → consent
  forward(main);  // consent → done
  shoot(main, "program-onboarding-done.png");
  forward(main);  // "Zarvo Dedev öffnen"

  ASSERT_TRUE(program.wait_for_log({"Befehl aus der Seite", "befehl=\"save_settings\""}, 2)) << program.log_text();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const auto settings = settings_text();
  EXPECT_NE(settings.find("\"onboardingCompleted\":true"), std::string::npos) << settings;
  EXPECT_NE(settings.find("\"model\":\"large-v3-turbo-q5_0\""), std::string::npos) << settings;
  EXPECT_EQ(page_calls("download_model"), 0U);
  EXPECT_EQ(host.request_count(), 0U);
  shoot(main, "program-after-onboarding.png");
  EXPECT_TRUE(program.log_lines_with("Fehler in der Seite").empty()) << program.log_text();
}

// The key-combination capture in the real engine: the Super key must arrive
// as the Meta key, and the global hook must stand still meanwhile, so the
// keys start no dictation.
TEST_F(Onboarding, TheKeyCaptureTakesCtrlAndSuperWhileTheHookPauses) {
  program.write_settings(R"({"general":{"onboardingCompleted":true},"hotkey":{"dictation":"Ctrl+Shift+Space"}})");
  ASSERT_TRUE(program.start());
  ASSERT_TRUE(program.wait_for_log({"Befehl aus der Seite", "fenster=\"main\"", "befehl=\"get_engine_status\""}))
      << program.log_text();
  ASSERT_TRUE(program.wait_for_log({"Tastaturhook aktiv"})) << program.log_text();
  const auto main = window_id("Zarvo Dedev");
  ASSERT_NE(main, 0UL);
  click_in_window(main, kSettingsEntry);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  click_in_window(main, kKeysTab);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  click_in_window(main, kDictationCapture);
  ASSERT_TRUE(program.wait_for_log({"Befehl aus der Seite", "befehl=\"capture_hotkey\""})) << program.log_text();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));

  HardwareKeyboard keyboard;
  ASSERT_TRUE(keyboard.ready());
  keyboard.key(XK_Control_L, true);
  keyboard.key(XK_Super_L, true);
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  shoot(main, "program-key-capture.png");
  keyboard.key(XK_Super_L, false);
  keyboard.key(XK_Control_L, false);

  ASSERT_TRUE(program.wait_for_log({"Befehl aus der Seite", "befehl=\"validate_hotkey\""})) << program.log_text();
  ASSERT_TRUE(program.wait_for_log({"Befehl aus der Seite", "befehl=\"save_settings\""})) << program.log_text();
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_NE(settings_text().find("\"dictation\":\"Ctrl+Win\""), std::string::npos) << settings_text();
  shoot(main, "program-key-captured.png");
  EXPECT_TRUE(program.log_lines_with("to=\"recording\"").empty()) << "the keys started a dictation:\n"
                                                                  << program.log_text();
  EXPECT_GE(page_calls("capture_hotkey"), 2U) << "the hook was given back";
  EXPECT_TRUE(program.log_lines_with("Fehler in der Seite").empty()) << program.log_text();
}

}  // namespace
}  // namespace zarvo::testing
