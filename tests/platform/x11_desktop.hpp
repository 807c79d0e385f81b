#pragma once
// Helpers of the tests that run against a real X server (scripts/services/
// with-x11): real target windows, and keys that look like hardware.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XInput.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "input/target.hpp"
#include "platform/linux/x11_foreground_window.hpp"

extern char** environ;

namespace zarvo::testing {

// Fails the test (never skips it) when no X server is there.
inline void require_x_server() {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr)
      << "Kein X-Server: diese Tests laufen unter scripts/services/with-x11";
}

// A child process with its standard output in a pipe.
class Child {
 public:
  explicit Child(std::vector<std::string> argv) {
    int fds[2];
    if (pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::vector<char*> args;
    for (auto& arg : argv) args.push_back(arg.data());
    args.push_back(nullptr);
    if (posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    out_ = fds[0];
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) close(out_);
  }
  bool started() const { return pid_ > 0; }
  // SIGTERM, then everything it printed until it ended.
  std::string finish() {
    kill(pid_, SIGTERM);
    std::string text;
    char buffer[4096];
    ssize_t n = 0;
    while ((n = read(out_, buffer, sizeof(buffer))) > 0) text.append(buffer, static_cast<std::size_t>(n));
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
    return text;
  }

 private:
  pid_t pid_ = -1;
  int out_ = -1;
};

// Waits until a window with this title is the active one.
inline std::optional<input::TargetWindow> wait_for_active(const std::string& title) {
  auto windows = platform::X11ForegroundWindow::open();
  if (!windows) return std::nullopt;
  for (int i = 0; i < 200; ++i) {
    if (auto target = input::capture_target(*windows); target && target->title == title) return target;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  return std::nullopt;
}

// Polls until `done` holds or 5 s passed; for waiting on other programs.
template <class Done>
bool eventually(Done done) {
  for (int i = 0; i < 500; ++i) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return done();
}

inline std::string gtk_entry_program() { return std::string(ZARVO_BUILD_DIR) + "/zarvo_gtk_entry"; }

// Key events from the Xvfb keyboard device itself: to the program they are
// hardware keys, not synthetic input.
class HardwareKeyboard {
 public:
  HardwareKeyboard() : display_(XOpenDisplay(nullptr)) {
    if (display_ == nullptr) return;
    int count = 0;
    XDeviceInfo* devices = XListInputDevices(display_, &count);
    for (int i = 0; i < count; ++i)
      if (std::strcmp(devices[i].name, "Xvfb keyboard") == 0) device_ = XOpenDevice(display_, devices[i].id);
    XFreeDeviceList(devices);
  }
  HardwareKeyboard(const HardwareKeyboard&) = delete;
  HardwareKeyboard& operator=(const HardwareKeyboard&) = delete;
  ~HardwareKeyboard() {
    if (device_ != nullptr) XCloseDevice(display_, device_);
    if (display_ != nullptr) XCloseDisplay(display_);
  }
  bool ready() const { return device_ != nullptr; }
  void key(KeySym keysym, bool down) {
    XTestFakeDeviceKeyEvent(display_, device_, XKeysymToKeycode(display_, keysym), down ? True : False, nullptr, 0,
                            CurrentTime);
    XSync(display_, False);
  }
  void tap(KeySym keysym) {
    key(keysym, true);
    key(keysym, false);
  }

 private:
  Display* display_;
  XDevice* device_ = nullptr;
};

}  // namespace zarvo::testing
