// The edit key on GNOME when the target is not in front as the reworked
// text goes out: GNOME lets no program bring a window to the front, and
// another window took the keyboard while the service worked. Whatever took
// it, the text does not go into the wrong window, the log does not say it
// was inserted, and the text waits on the clipboard for the user.
// gnome-shell headless with XWayland (scripts/services/with-gnome), the
// program as the desktop's user, its edit command entered as a GNOME custom
// shortcut, the desktop's remote-desktop dialog accepted once.
#include "app/gnome_session.hpp"

#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <optional>

namespace zarvo::testing {
namespace {

constexpr const char* kReworked = "Ein Café, bitte.";
constexpr const char* kUsersText = "das ist ein langer satz";

class GnomeRefusedFront : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!in_desktop_session("gnome")) return;
    service_ = std::make_unique<LoopbackLlm>();
    program_ = std::make_unique<DesktopProgram>();
    problem_ = program_->start(settings_with_input(
        R"({"method":"clipboard","onTargetChanged":"keep","restoreClipboard":true})", service_->settings()));
    if (problem_.empty()) problem_ = accept_the_remote_desktop_dialog(*program_);
    if (problem_.empty() && !enter_the_edit_command()) problem_ = "GNOME nahm das Tastenkürzel nicht an";
  }
  static void TearDownTestSuite() {
    forget_gnome_commands();
    program_.reset();
    service_.reset();
  }

  // The edit key Ctrl+Alt+E.
  static bool enter_the_edit_command() {
    core::HotkeySettings keys;
    keys.prompt = "Ctrl+Alt+E";
    return enter_gnome_commands(keys, *program_, [](const auto& now) {
      return std::ranges::any_of(now, [](const auto& shortcut) { return shortcut.binding == "<Control><Alt>e"; });
    });
  }

  void SetUp() override {
    ASSERT_TRUE(in_desktop_session("gnome")) << "Kein GNOME: dieser Test läuft unter scripts/services/with-gnome";
    ASSERT_TRUE(problem_.empty()) << problem_;
  }
  void TearDown() override {
    if (service_) service_->release_held();
    if (HasFailure() && program_) std::cerr << "Protokoll des Programms:\n" << program_->program().log_text() << "\n";
  }

  DesktopKeyboard keys;
  static inline std::unique_ptr<DesktopProgram> program_;
  static inline std::unique_ptr<LoopbackLlm> service_;
  static inline std::string problem_;
};

// What takes the keyboard while the service works: the window's title, and
// how it comes to the front; it lives until the text went out.
struct Interloper {
  const char* name;
  const char* title;
  // Opens the window; what keeps it open.
  std::function<std::shared_ptr<void>(const DesktopProgram&)> open;
  // The target's program stands still meanwhile (a loaded machine, a hung
  // program), so its word on the accessibility bus that it lost the
  // keyboard cannot come.
  bool target_frozen = false;
};

// Stops a program for the scope's life.
class Frozen {
 public:
  explicit Frozen(pid_t pid) : pid_(pid) {
    if (pid_ > 0) ::kill(pid_, SIGSTOP);
  }
  ~Frozen() {
    if (pid_ > 0) ::kill(pid_, SIGCONT);
  }
  Frozen(const Frozen&) = delete;
  Frozen& operator=(const Frozen&) = delete;

 private:
  pid_t pid_;
};

void PrintTo(const Interloper& row, std::ostream* out) { *out << row.name; }

class GnomeRefusedFrontTable : public GnomeRefusedFront, public ::testing::WithParamInterface<Interloper> {};

TEST_P(GnomeRefusedFrontTable, TheReworkedTextIsHeldBackOnTheClipboardNotReportedAsInserted) {
  const auto& row = GetParam();
  ASSERT_TRUE(set_clipboard_text("Vorher"));
  const WaylandEntry field("Feld, das den Fokus verliert");
  ASSERT_TRUE(focus_on(field.title()));
  ASSERT_TRUE(type_on_desktop(keys, kUsersText));
  ASSERT_TRUE(field.shows(kUsersText)) << field.text();
  auto answer = LoopbackLlm::reply(kReworked);
  answer.held = true;
  service_->answer(answer);
  const auto inserted = program_->count({"Text eingefügt"});
  const auto held_back = program_->count({"Nicht eingefügt"});
  const auto refused_front = program_->count({"Zielfenster liess sich nicht nach vorn holen"});
  const std::string reworked = rework_the_selection(
      *program_, *service_, keys,
      [&] {
        return keys.tap({kKeyCtrl, kKeyAlt, kKeyE});
      },
      [] { return focus_on(kEditWindowTitle) || (click_on(kEditWindowTitle) && focus_on(kEditWindowTitle)); });
  ASSERT_TRUE(reworked.empty()) << reworked;
  EXPECT_TRUE(program_->program().wait_for_log({"Zielfenster liess sich nicht nach vorn holen"}, refused_front + 1));

  std::optional<Frozen> frozen;
  if (row.target_frozen) {
    const auto pid = shell_answer(shell_window(field.title()) + ".get_pid()");
    ASSERT_TRUE(pid && std::atoi(pid->c_str()) > 0) << pid.value_or("keine Antwort");
    frozen.emplace(std::atoi(pid->c_str()));
  }
  const auto interloper = row.open(*program_);
  ASSERT_TRUE(click_on(row.title) && focus_on(row.title)) << "vorn ist: " << focused_title();
  service_->release_held();

  ASSERT_EQ(wait_for_insertion(*program_, inserted, held_back), Insertion::held_back) << program_->program().log_text();
  EXPECT_EQ(program_->count({"Text eingefügt"}), inserted);
  EXPECT_EQ(program_->count({"Nicht eingefügt", "Der Text wurde deshalb nicht eingefügt"}), held_back + 1);
  EXPECT_EQ(field.text(), kUsersText);
  EXPECT_TRUE(eventually([] { return clipboard_text() == kReworked; })) << clipboard_text();
}

// A GTK field under Wayland whose program does not speak to the
// accessibility bus: nothing names it when it takes the keyboard.
std::shared_ptr<void> silent_wayland_field(const DesktopProgram&) {
  return std::make_shared<Child>(std::vector<std::string>{"env", "GDK_BACKEND=wayland", "NO_AT_BRIDGE=1",
                                                          gtk_entry_program(), "Stilles Fenster", "single"});
}

// An X program under XWayland.
std::shared_ptr<void> xterm(const DesktopProgram&) {
  return std::make_shared<TargetWindow>("xterm", "Terminal dazwischen");
}

// The program's own main window, as a second start of the program shows it.
std::shared_ptr<void> own_main_window(const DesktopProgram& program) {
  const std::string display = "WAYLAND_DISPLAY=" + shell_word(environment_value("WAYLAND_DISPLAY")) +
                              " DISPLAY=" + shell_word(environment_value("DISPLAY")) +
                              " XAUTHORITY=" + shell_word(environment_value("XAUTHORITY"));
  (void)std::system(as_desktop_user("env " + display + " " + program.remote("") + " >/dev/null 2>&1").c_str());
  return nullptr;
}

INSTANTIATE_TEST_SUITE_P(WhatTookTheKeyboard, GnomeRefusedFrontTable,
                         ::testing::Values(Interloper{"ASilentWaylandField", "Stilles Fenster", silent_wayland_field},
                                           Interloper{"ASilentWaylandFieldWhileTheTargetStandsStill", "Stilles Fenster",
                                                      silent_wayland_field, true},
                                           Interloper{"AnXWaylandTerminal", "Terminal dazwischen", xterm},
                                           Interloper{"TheProgramsOwnMainWindow", "Zarvo Dedev", own_main_window}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zarvo::testing
