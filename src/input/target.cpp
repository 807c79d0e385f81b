/*
 * Builds a TargetWindow from the facts the desktop gives about the foreground window, and tells
 * shell windows from ordinary ones. capture_target reads those facts afresh, while target_of works
 * on facts the caller already holds and can carry over an answer from a window captured earlier.
 * The program name is stored as a lowercase file name without its path.
 */
#include "input/target.hpp"

#include <algorithm>
#include <array>

#include "base/text.hpp"

namespace zarvo::input {
namespace {

// The shell's pop-up hosts: the Windows start menu and search, and the
// launchers of the Linux desktops that take the focus as a window of their
// own and close on Esc.
constexpr std::array<std::string_view, 9> kShellFlyouts{"searchui.exe",
                                                        "searchapp.exe",
                                                        "searchhost.exe",
                                                        "shellexperiencehost.exe",
                                                        "startmenuexperiencehost.exe",
                                                        "krunner",
                                                        "xfce4-appfinder",
                                                        "albert",
                                                        "rofi"};

// The Windows desktop and taskbar windows; the Linux desktops' ones are told
// by their window type (`shell`).
constexpr std::array<std::string_view, 4> kShellClasses{"Shell_TrayWnd", "Shell_SecondaryTrayWnd", "Progman",
                                                        "WorkerW"};

}  // namespace

std::optional<core::TargetWindow> capture_target(platform::ForegroundWindow& windows) {
  return target_of(windows, windows.foreground());
}

std::optional<core::TargetWindow> target_of(platform::ForegroundWindow& windows,
                                            const std::optional<platform::ForegroundFacts>& facts,
                                            const std::optional<core::TargetWindow>& known) {
  // A window handle of 0 is treated like no window at all, so a returned target has a nonzero
  // hwnd.
  if (!facts || facts->window == 0) return std::nullopt;
  core::TargetWindow target;
  // Without an image path the name stays empty, which matches none of the flyout names.
  target.exe = facts->image_path ? exe_name_from_path(*facts->image_path) : std::string();
  target.title = facts->title;
  target.class_name = facts->class_name;
  target.hwnd = facts->window;
  // Only a difference in rights counts: when this process is elevated too, the flag stays false.
  target.elevated = facts->owner_elevated && !windows.own_process_elevated();
  target.shell = facts->shell;
  // The program is compared as well as the handle, because a system may give a closed window's
  // handle to a new one. On a match the terminal question is not asked again.
  if (known && known->hwnd == target.hwnd && known->exe == target.exe) {
    target.runs_terminal = known->runs_terminal;
  } else {
    // Process id 0 means there is no process to ask about, and the answer is false.
    target.runs_terminal = facts->process_id != 0 && windows.runs_terminal(facts->process_id);
  }
  return target;
}

std::string exe_name_from_path(std::string_view image_path) {
  // Either separator ends the directory part: "C:\Tools\App.EXE" gives "app.exe", "/usr/bin/rofi"
  // gives "rofi", and a bare name is kept whole.
  const auto slash = image_path.find_last_of("\\/");
  return text::to_lowercase(slash == std::string_view::npos ? image_path : image_path.substr(slash + 1));
}

bool is_shell_flyout(std::string_view exe) {
  return std::ranges::any_of(kShellFlyouts,
                             [&](std::string_view name) { return text::eq_ignore_ascii_case(exe, name); });
}

bool is_shell_window(const core::TargetWindow& target) {
  // Any one sign is enough, and flyouts count as shell windows too. Class names must match
  // exactly, whereas program names are compared without regard to case.
  return target.shell || is_shell_flyout(target.exe) ||
         std::ranges::find(kShellClasses, target.class_name) != kShellClasses.end();
}

}  // namespace zarvo::input
