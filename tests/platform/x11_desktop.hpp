#pragma once
// Helpers of the tests that run against a real X server (scripts/services/
// with-x11): real target windows, and keys that look like hardware.

#include <gtest/gtest.h>

#include <X11/XKBlib.h>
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
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/unique_fd.hpp"
#include "input/target.hpp"
#include "platform/system_clipboard.hpp"
#include "platform/x11/x11_foreground_window.hpp"
#include "support/build_paths.hpp"

extern char** environ;

namespace zarvo::testing {

// Fails the test (never skips it) when no X server is there.
inline void require_x_server() {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "Kein X-Server: diese Tests laufen unter scripts/services/with-x11";
}

// A child process with its standard output in a pipe.
class Child {
 public:
  explicit Child(std::vector<std::string> argv) {
    auto pipe = open_pipe();
    if (!pipe) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copy on standard output stays open in the child; both ends close
    // on exec.
    posix_spawn_file_actions_adddup2(&actions, pipe->write.get(), STDOUT_FILENO);
    std::vector<char*> args;
    for (auto& arg : argv) args.push_back(arg.data());
    args.push_back(nullptr);
    if (posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    out_ = std::move(pipe->read);
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  bool started() const { return pid_ > 0; }
  // SIGTERM, then everything it printed until it ended.
  std::string finish() {
    kill(pid_, SIGTERM);
    std::string text;
    char buffer[4096];
    ssize_t n = 0;
    while ((n = read(out_.get(), buffer, sizeof(buffer))) > 0) text.append(buffer, static_cast<std::size_t>(n));
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
    return text;
  }

 private:
  pid_t pid_ = -1;
  UniqueFd out_;
};

// Whether the keyboard focus is in `window` or one of its children. The
// active-window property alone can name a window that is not focused yet: a
// new client may get the id of one that just closed, and with it the stale
// property.
inline bool has_input_focus(platform::WindowId window) {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  Window focus = None;
  int revert = 0;
  XGetInputFocus(display, &focus, &revert);
  const Window root = DefaultRootWindow(display);
  while (focus != None && focus != PointerRoot && focus != root && focus != window) {
    Window parent = None, root_return = None;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, focus, &root_return, &parent, &children, &count) == 0) break;
    if (children != nullptr) XFree(children);
    focus = parent;
  }
  XCloseDisplay(display);
  return focus == window;
}

// Waits until a window with this title is the active one and has the
// keyboard focus; with `exe`, also until it names that program (some set
// _NET_WM_PID after their title).
inline std::optional<core::TargetWindow> wait_for_active(const std::string& title, const std::string& exe = {}) {
  auto windows = platform::X11ForegroundWindow::open();
  if (!windows) return std::nullopt;
  for (int i = 0; i < 200; ++i) {
    auto target = input::capture_target(**windows);
    if (target && target->title == title && (exe.empty() || target->exe == exe) && has_input_focus(target->hwnd))
      return target;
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

// Large enough to travel in increments both ways.
inline platform::Bytes fake_png(std::size_t size) {
  platform::Bytes data{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::uint32_t state = 12345;
  while (data.size() < size) {
    state = state * 1103515245u + 12345u;
    data.push_back(static_cast<std::uint8_t>(state >> 16));
  }
  return data;
}

inline platform::Bytes file_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return platform::Bytes(std::istreambuf_iterator<char>(in), {});
}

inline std::string run_output(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[65536];
  std::size_t n = 0;
  while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  return out;
}

// Another program (xclip, in the background) owns the clipboard with this
// content as image/png until someone else takes over.
inline bool copy_with_xclip(const platform::Bytes& png, const std::string& path) {
  {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
  }
  if (std::system(("xclip -selection clipboard -t image/png -i " + path + " >/dev/null 2>&1").c_str()) != 0)
    return false;
  // xclip takes the clipboard from its background process, a little later.
  return eventually([] {
    return run_output("xclip -selection clipboard -o -t TARGETS 2>/dev/null").find("image/png") != std::string::npos;
  });
}

inline platform::Bytes clipboard_png_from_xclip(const std::string& path) {
  if (std::system(("xclip -selection clipboard -o -t image/png > " + path).c_str()) != 0) return {};
  return file_bytes(path);
}

inline std::string gtk_entry_program() { return std::string(zarvo::testing::paths::build_dir) + "/zarvo_gtk_entry"; }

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

// The session's keyboard set to a layout for one test, as `setxkbmap` sets
// it for a user, and back to plain us afterwards. `ready` tells whether the
// layout really took effect (an X server that resets when its last client
// leaves would silently lose it).
class KeyboardLayout {
 public:
  explicit KeyboardLayout(const std::string& arguments) : display_(XOpenDisplay(nullptr)) {
    const std::string query = run_output("setxkbmap " + arguments + " && setxkbmap -query");
    set_ = display_ != nullptr && query.find("layout:") != std::string::npos && matches(query, arguments);
  }
  KeyboardLayout(const KeyboardLayout&) = delete;
  KeyboardLayout& operator=(const KeyboardLayout&) = delete;
  ~KeyboardLayout() {
    if (display_ != nullptr) {
      lock(0, 0);
      XCloseDisplay(display_);
    }
    (void)std::system("setxkbmap -layout us -option ''");
  }
  bool ready() const { return set_; }
  // Locks the group and exactly these modifiers, as the user's lock keys do.
  void lock(int group, unsigned mods) {
    XkbLockGroup(display_, XkbUseCoreKbd, static_cast<unsigned>(group));
    XkbLockModifiers(display_, XkbUseCoreKbd, 0xFF, mods);
    XSync(display_, False);
  }
  XkbStateRec state() const {
    XkbStateRec state{};
    XkbGetState(display_, XkbUseCoreKbd, &state);
    return state;
  }

 private:
  // Every "-layout X" and "-variant X" asked for appears in the query.
  static bool matches(const std::string& query, const std::string& arguments) {
    std::istringstream words(arguments);
    std::string word;
    while (words >> word) {
      if (word != "-layout" && word != "-variant") continue;
      const std::string key = word.substr(1) + ":";
      std::string value;
      words >> value;
      const auto at = query.find(key);
      if (at == std::string::npos) return false;
      const auto line_end = query.find('\n', at);
      std::istringstream line(query.substr(at + key.size(), line_end - at - key.size()));
      std::string shown;
      line >> shown;
      if (shown != value) return false;
    }
    return true;
  }
  Display* display_;
  bool set_ = false;
};

}  // namespace zarvo::testing
