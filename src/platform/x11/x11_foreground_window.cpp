#include "platform/x11/x11_foreground_window.hpp"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XRes.h>
#include <dirent.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "base/thread_role.hpp"

namespace zarvo::platform {
namespace {

using namespace std::chrono_literals;

constexpr auto kActivationLimit = 1500ms;
constexpr auto kActivationLook = 10ms;

std::optional<std::string> image_path(std::uint32_t pid) {
  std::error_code error;
  auto path = std::filesystem::read_symlink("/proc/" + std::to_string(pid) + "/exe", error);
  if (error) return std::nullopt;
  // A program replaced on disk while it runs (a terminal server that
  // outlived an upgrade) keeps running under its old name.
  std::string name = path.string();
  constexpr std::string_view kDeleted = " (deleted)";
  if (name.ends_with(kDeleted)) name.resize(name.size() - kDeleted.size());
  return name;
}

std::string class_name(Display* display, Window window) {
  XClassHint hint{};
  if (XGetClassHint(display, window, &hint) == 0) return {};
  std::string name = hint.res_class != nullptr ? hint.res_class : "";
  if (hint.res_name != nullptr) XFree(hint.res_name);
  if (hint.res_class != nullptr) XFree(hint.res_class);
  return name;
}

// A window shown from another machine (ssh -X) names a process number of
// that machine; here the number is some unrelated process. Clients that do
// not say where they run are taken as local.
bool shown_from_here(const X11Display& display, Window window) {
  const auto machine = display.text_property(window, "WM_CLIENT_MACHINE");
  if (!machine) return true;
  std::array<char, 256> host{};
  if (gethostname(host.data(), host.size() - 1) != 0) return true;
  const std::string_view here(host.data());
  const std::string_view there(*machine);
  return there == here || there.substr(0, there.find('.')) == here.substr(0, here.find('.'));
}

// The desktop (xfdesktop, pcmanfm's desktop), a panel or a dock (plank)
// says so by its window type.
bool is_shell_part(const X11Display& display, Window window) {
  const auto types = display.property(window, display.atom("_NET_WM_WINDOW_TYPE"), XA_ATOM);
  if (!types || types->format != 32) return false;
  const Atom desktop = display.atom("_NET_WM_WINDOW_TYPE_DESKTOP");
  const Atom dock = display.atom("_NET_WM_WINDOW_TYPE_DOCK");
  for (std::size_t i = 0; i < types->items; ++i) {
    Atom type = None;
    std::memcpy(&type, types->data.data() + i * sizeof(long), sizeof(type));
    if (type == desktop || type == dock) return true;
  }
  return false;
}

// The active-window property may still name a window that just closed.
bool exists(const X11Display& display, Window window) {
  XWindowAttributes attributes{};
  return !display.refused([&] { XGetWindowAttributes(display.get(), window, &attributes); });
}

}  // namespace

X11ForegroundWindow::X11ForegroundWindow(X11Display display) : display_(std::move(display)) {
  int event = 0, error = 0, major = 1, minor = 2;
  server_knows_pids_ = XResQueryExtension(display_.get(), &event, &error) != 0 &&
                       XResQueryVersion(display_.get(), &major, &minor) != 0 && (major > 1 || minor >= 2);
}

Result<std::unique_ptr<X11ForegroundWindow>> X11ForegroundWindow::open() {
  return open_on_own_connection<X11ForegroundWindow>();
}

std::uint32_t X11ForegroundWindow::process_of(Window window) const {
  // The window's own _NET_WM_PID is the number the program sees for itself,
  // which inside a sandbox's process namespace (Flatpak, bwrap) names some
  // other process of this machine.
  if (server_knows_pids_) return display_.client_process(window);
  if (!shown_from_here(display_, window)) return 0;
  return static_cast<std::uint32_t>(display_.cardinal(window, "_NET_WM_PID").value_or(0));
}

std::optional<ForegroundFacts> X11ForegroundWindow::foreground() {
  std::lock_guard lock(mutex_);
  const auto active = display_.window_property(display_.root(), "_NET_ACTIVE_WINDOW");
  if (!active || *active == None) return std::nullopt;
  if (!exists(display_, *active)) return std::nullopt;
  ForegroundFacts facts;
  facts.window = *active;
  facts.process_id = process_of(*active);
  facts.own = facts.process_id == static_cast<std::uint32_t>(getpid());
  // The X server hands every client's input to every window of the display,
  // whoever runs it: there is no barrier like the Windows integrity levels
  // to respect, and a window of root or of another user takes the keys like
  // any other. A process that cannot be looked at, or none that is known,
  // leaves the program unknown and the window a target.
  facts.owner_elevated = false;
  if (facts.process_id != 0) facts.image_path = image_path(facts.process_id);
  auto title = display_.text_property(*active, "_NET_WM_NAME");
  if (!title) title = display_.text_property(*active, "WM_NAME");
  facts.title = title.value_or("");
  facts.class_name = class_name(display_.get(), *active);
  facts.shell = is_shell_part(display_, *active);
  return facts;
}

std::optional<std::uint32_t> X11ForegroundWindow::keyboard_process() {
  std::lock_guard lock(mutex_);
  Window focus = None;
  int revert = 0;
  XGetInputFocus(display_.get(), &focus, &revert);
  if (focus == None || focus == PointerRoot) return std::nullopt;
  if (!exists(display_, focus)) return std::nullopt;
  return process_of(focus);
}

std::uint32_t X11ForegroundWindow::process_of_window(WindowId window) {
  std::lock_guard lock(mutex_);
  return process_of(window);
}

bool X11ForegroundWindow::own_process_elevated() { return geteuid() == 0; }

// Terminal emulators keep the master side of their shells' terminals open,
// and so do the programs with a terminal panel; only the first call
// themselves terminal emulators.
bool X11ForegroundWindow::runs_terminal(std::uint32_t process_id) {
  if (process_id == 0 || !holds_terminal_master(process_id)) return false;
  const auto path = image_path(process_id);
  if (!path) return false;
  std::call_once(emulators_read_, [this] { emulators_.emplace(TerminalEmulators::application_folders()); });
  return emulators_->declares(std::filesystem::path(*path).filename().string());
}

// Read with the directory's own descriptor: a path built per file costs as
// much again.
bool X11ForegroundWindow::holds_terminal_master(std::uint32_t process_id) {
  DIR* folder = opendir(("/proc/" + std::to_string(process_id) + "/fd").c_str());
  if (folder == nullptr) return false;
  bool found = false;
  std::array<char, 32> target{};
  while (!found) {
    const dirent* entry = readdir(folder);
    if (entry == nullptr) break;
    const auto length = readlinkat(dirfd(folder), entry->d_name, target.data(), target.size() - 1);
    if (length <= 0) continue;
    const std::string_view opened(target.data(), static_cast<std::size_t>(length));
    found = opened == "/dev/ptmx" || opened == "/dev/pts/ptmx";
  }
  closedir(folder);
  return found;
}

Result<void> X11ForegroundWindow::activate(WindowId window) {
  if (auto asked = ask_to_activate(window); !asked) return asked;
  // The window manager acts on the request in its own time; text sent before
  // would land in whatever is still in front.
  const auto deadline = std::chrono::steady_clock::now() + kActivationLimit;
  while (true) {
    {
      std::lock_guard lock(mutex_);
      if (display_.window_property(display_.root(), "_NET_ACTIVE_WINDOW") == std::optional<Window>(window)) return {};
    }
    if (std::chrono::steady_clock::now() >= deadline)
      return fail(AppError::internal("Das Fenster kam nicht nach vorn"));
    pause_this_thread(kActivationLook);
  }
}

Result<void> X11ForegroundWindow::ask_to_activate(WindowId window) {
  std::lock_guard lock(mutex_);
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = display_.atom("_NET_ACTIVE_WINDOW");
  event.xclient.format = 32;
  event.xclient.data.l[0] = 2;  // source: a pager, which window managers obey
  event.xclient.data.l[1] = CurrentTime;
  const bool failed = display_.refused([&] {
    XSendEvent(display_.get(), display_.root(), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
  });
  if (failed) return fail(AppError::internal("Fenster liess sich nicht aktivieren"));
  return {};
}

}  // namespace zarvo::platform
