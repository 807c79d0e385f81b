// Text arriving in a browser's text field: Firefox ESR, typed and pasted.
// The page reports every change of its field to a loopback server; those
// reports travel on connections of their own and may arrive out of order,
// so each carries its number and the latest number tells the field's text.
// gtest, then what Xlib's macros would break, then the desktop.
#include <gtest/gtest.h>

#include "support/fake_http_server.hpp"

#include "acceptance/dictation_fixture.hpp"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace zarvo::testing {
namespace {

constexpr const char* kPage = R"(<!doctype html>
<meta charset="utf-8"><title>Diktatziel Firefox</title>
<input id="feld" autofocus>
<script>
  const field = document.getElementById("feld");
  let reports = 0;
  const report = (path, text) => fetch(path, {method: "POST", body: text});
  field.addEventListener("input", () => report("/wert", ++reports + "\t" + field.value));
  field.addEventListener("focus", () => report("/fokus", ""));
  if (document.activeElement === field && document.hasFocus()) report("/fokus", "");
</script>
)";

// Firefox ESR with a profile of its own showing the page; the page's title
// names the window.
class FirefoxField {
 public:
  static constexpr const char* kTitlePrefix = "Diktatziel Firefox";

  FirefoxField() {
    page_.on("GET", "/feld", [](const FakeRequest&) {
      FakeResponse response;
      response.body = kPage;
      response.content_type = "text/html; charset=utf-8";
      return response;
    });
    for (const char* path : {"/wert", "/fokus"}) page_.on("POST", path, FakeResponse{});
    // No first-run pages, no updates, no questions at the end.
    std::ofstream(profile_.path() / "user.js") << R"(
user_pref("browser.shell.checkDefaultBrowser", false);
user_pref("browser.startup.homepage_override.mstone", "ignore");
user_pref("browser.aboutwelcome.enabled", false);
user_pref("startup.homepage_welcome_url", "");
user_pref("datareporting.policy.dataSubmissionEnabled", false);
user_pref("datareporting.policy.firstRunURL", "");
user_pref("toolkit.telemetry.reportingpolicy.firstRun", false);
user_pref("app.update.auto", false);
user_pref("browser.sessionstore.resume_from_crash", false);
user_pref("browser.tabs.warnOnClose", false);
user_pref("network.captive-portal-service.enabled", false);
user_pref("network.connectivity-service.enabled", false);
)";
    browser_.emplace(std::vector<std::string>{"env", "MOZ_CRASHREPORTER_DISABLE=1", "firefox-esr", "--no-remote",
                                              "--new-instance", "--profile", profile_.path().string(),
                                              page_.url("/feld")});
  }

  // The browser window in front with the field focused; its first start
  // may take half a minute on a loaded machine.
  bool active() const {
    const std::string command =
        std::string("xdotool search --limit 1 --name '^") + kTitlePrefix + "' windowactivate >/dev/null 2>&1";
    for (int attempt = 0; attempt < 60; ++attempt) {
      if (std::system(command.c_str()) == 0 && wait_until_in_front()) return wait_for_focus_report();
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    return false;
  }

  // The field's text as the report with the highest number tells it.
  std::string text() const {
    long latest = 0;
    std::string text;
    for (const auto& request : page_.requests()) {
      if (request.path != "/wert") continue;
      const auto tab = request.body.find('\t');
      if (tab == std::string::npos) continue;
      const long number = std::stol(request.body.substr(0, tab));
      if (number > latest) {
        latest = number;
        text = request.body.substr(tab + 1);
      }
    }
    return text;
  }

  std::string wait_for_text(const std::string& expected) const {
    for (int i = 0; i < 1000 && text() != expected; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return text();
  }

  // Empties the field as a user does, with Ctrl+A and Backspace.
  bool clear(HardwareKeyboard& keyboard) const {
    if (text().empty()) return true;
    kSelectAll.tap(keyboard);
    keyboard.tap(XK_BackSpace);
    return wait_for_text("").empty();
  }

 private:
  static bool wait_until_in_front() {
    auto windows = platform::X11ForegroundWindow::open();
    if (!windows) return false;
    return eventually([&] {
      const auto target = input::capture_target(**windows);
      return target && target->title.starts_with(kTitlePrefix) && has_input_focus(target->hwnd);
    });
  }
  bool wait_for_focus_report() const {
    return eventually([&] {
      for (const auto& request : page_.requests())
        if (request.path == "/fokus") return true;
      return false;
    });
  }

  FakeHttpServer page_;
  TempDir profile_;
  std::optional<Child> browser_;
};

// One browser for the typed and the pasted scenario, whose parameter is the
// insertion's settings: the browser's start is what costs.
class DictationIntoFirefox : public Dictation, public ::testing::WithParamInterface<const char*> {
 protected:
  static void SetUpTestSuite() {
    if (environment_value("ZARVO_ACCEPTANCE_SPEECH_SINK").empty()) return;
    firefox_ = std::make_unique<FirefoxField>();
  }
  static void TearDownTestSuite() {
    program_.reset();
    firefox_.reset();
  }
  void SetUp() override {
    program_.reset();
    start_program(program_, GetParam());
    Dictation::SetUp();
  }
  DictationProgram* running() override { return program_.get(); }

  static inline std::unique_ptr<FirefoxField> firefox_;
  static inline std::unique_ptr<DictationProgram> program_;
};

TEST_P(DictationIntoFirefox, TheSentenceArrivesExactlyAndTheUsersClipboardComesBack) {
  ASSERT_TRUE(firefox_->active()) << "Firefox kam nicht nach vorn";
  ASSERT_TRUE(firefox_->clear(keyboard)) << firefox_->text();
  ASSERT_TRUE(set_clipboard_text("Vorher kopiert"));
  const auto inserted = program().count({"Text eingefügt"});
  dictate_holding_the_key();
  EXPECT_EQ(firefox_->wait_for_text(kDictatedSentence), kDictatedSentence) << program().program().log_text();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(firefox_->text(), kDictatedSentence);
  EXPECT_EQ(program().count({"Text eingefügt"}), inserted + 1);
  EXPECT_TRUE(eventually([] { return clipboard_text() == "Vorher kopiert"; })) << clipboard_text();
}

INSTANTIATE_TEST_SUITE_P(Methods, DictationIntoFirefox, ::testing::Values(Typing::json, Pasting::json),
                         [](const auto& info) { return std::string(info.index == 0 ? "Typed" : "Pasted"); });

}  // namespace
}  // namespace zarvo::testing
