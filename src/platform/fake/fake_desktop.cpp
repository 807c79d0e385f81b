/*
 * Models the desktop as one record per window, kept in a map by label and built from the window
 * configurations. Most window operations go through change, which takes the lock, lets find check
 * for a scripted failure and the label, and then alters the record. The queries use the same
 * lookup but answer from the record or from values a test has set, such as the monitor and the
 * pointer. One mutex guards this state, and window() hands out copies of it.
 */
#include "platform/fake/fake_desktop.hpp"

#include <cmath>

namespace zarvo::platform {

// The command channel's callback captures this, so the object must stay at its address while the
// channel can call it.
FakeDesktop::FakeDesktop(std::vector<WindowConfig> windows, AllowedCommandTable allowed)
    : channel_(CommandGate(std::move(allowed)), [this](CommandCall& call) { return framework_command(call); }) {
  for (auto& config : windows) {
    FakeWindow window;
    window.visible = config.visible;
    // A window starts focused only if it is visible, asks for focus on creation and can take it; a
    // hidden one with both other flags set starts without.
    window.focused = config.visible && config.focus_on_create && config.focusable;
    window.focusable = config.focusable;
    window.size = config.size;
    // Copied before the configuration is moved into the record, because the label is still needed
    // as the map key.
    auto label = config.label;
    window.config = std::move(config);
    windows_.emplace(std::move(label), std::move(window));
  }
}

// Expects the caller to hold the lock. The operation is the plain method name, such as "set_size",
// and a failure set for it applies to whichever window is addressed.
Result<void> FakeDesktop::check(std::string_view operation) const {
  const auto failure = failures_.find(operation);
  if (failure != failures_.end()) return fail(AppError::internal(failure->second));
  return {};
}

// A scripted failure wins over a missing window, so its text is what the caller sees. The returned
// pointer leads into the map and may be used only while the caller holds the lock.
Result<FakeWindow*> FakeDesktop::find(std::string_view operation, std::string_view label) {
  TRY(check(operation));
  const auto window = windows_.find(label);
  if (window == windows_.end()) return fail(AppError::internal("Fenster " + std::string(label) + " nicht gefunden"));
  return &window->second;
}

template <class Change>

Result<void> FakeDesktop::change(std::string_view operation, std::string_view label, Change change_window) {
  std::lock_guard lock(mutex_);
  auto window = find(operation, label);
  TRY(window);
  // Runs under the lock, so the passed function must touch only the record and not call back into
  // the desktop.
  change_window(**window);
  return {};
}

bool FakeDesktop::has_window(std::string_view label) {
  std::lock_guard lock(mutex_);
  return windows_.contains(label);
}

Result<void> FakeDesktop::show(std::string_view label) {
  return change("show", label, [](FakeWindow& w) {
    // Visibility is tested before it is set: showing a window that is already visible must not
    // give it the focus.
    if (!w.visible && w.config.focus_on_create && w.focusable) w.focused = true;
    w.visible = true;
  });
}

Result<void> FakeDesktop::hide(std::string_view label) {
  return change("hide", label, [](FakeWindow& w) {
    w.visible = false;
    w.focused = false;
  });
}

Result<void> FakeDesktop::unminimize(std::string_view label) {
  return change("unminimize", label, [](FakeWindow& w) { w.minimized = false; });
}

Result<void> FakeDesktop::focus(std::string_view label) {
  // Focusing a hidden or unfocusable window still succeeds, but leaves it without focus and clears
  // a focus it had.
  return change("focus", label, [](FakeWindow& w) { w.focused = w.focusable && w.visible; });
}

Result<void> FakeDesktop::raise(std::string_view label) {
  return change("raise", label, [](FakeWindow& w) { ++w.raise_count; });
}

Result<void> FakeDesktop::set_size(std::string_view label, LogicalSize size) {
  return change("set_size", label, [size](FakeWindow& w) { w.size = size; });
}

Result<void> FakeDesktop::set_position(std::string_view label, LogicalPosition position) {
  return change("set_position", label, [position](FakeWindow& w) { w.position = position; });
}

Result<PhysicalPosition> FakeDesktop::outer_position(std::string_view label) {
  std::lock_guard lock(mutex_);
  auto window = find("outer_position", label);
  TRY(window);
  // A position set by the test is returned as it is, without scaling, but the window itself must
  // still exist.
  if (const auto set = outer_positions_.find(label); set != outer_positions_.end()) return set->second;
  // Logical coordinates become physical ones by the monitor's scale, or 1.0 without a monitor. At
  // 1.5 an x of 101 gives 151.5, which lround takes to 152.
  const double scale = monitor_ ? monitor_->scale_factor : 1.0;
  return PhysicalPosition{static_cast<int>(std::lround((*window)->position.x * scale)),
                          static_cast<int>(std::lround((*window)->position.y * scale))};
}

Result<double> FakeDesktop::scale_factor(std::string_view label) {
  std::lock_guard lock(mutex_);
  auto window = find("scale_factor", label);
  TRY(window);
  return monitor_ ? monitor_->scale_factor : 1.0;
}

Result<std::optional<MonitorInfo>> FakeDesktop::current_monitor(std::string_view label) {
  std::lock_guard lock(mutex_);
  auto window = find("current_monitor", label);
  TRY(window);
  // The label only has to exist; the windows share one monitor, and none set is a success with an
  // empty value.
  return monitor_;
}

Result<PointerPosition> FakeDesktop::pointer_position() {
  std::lock_guard lock(mutex_);
  TRY(check("pointer_position"));
  return pointer_;
}

Result<void> FakeDesktop::set_ignore_cursor_events(std::string_view label, bool ignore) {
  return change("set_ignore_cursor_events", label, [ignore](FakeWindow& w) { w.ignore_cursor_events = ignore; });
}

Result<void> FakeDesktop::set_click_region(std::string_view label, std::optional<LogicalRect> region) {
  return change("set_click_region", label, [region](FakeWindow& w) { w.click_region = region; });
}

Result<void> FakeDesktop::set_focusable(std::string_view label, bool focusable) {
  return change("set_focusable", label, [focusable](FakeWindow& w) {
    w.focusable = focusable;
    // A window that can no longer take the focus must not keep it. Making it focusable again does
    // not give the focus back.
    if (!focusable) w.focused = false;
  });
}

Result<std::filesystem::path> FakeDesktop::resource_dir() {
  std::lock_guard lock(mutex_);
  // Does not consult the scripted failures; this fails only while no folder is set.
  if (!resource_dir_) return fail(AppError::internal("Programmordner unbekannt"));
  return *resource_dir_;
}

// Handlers run without the lock held: they call back into the desktop.

std::optional<FakeWindow> FakeDesktop::window(std::string_view label) const {
  std::lock_guard lock(mutex_);
  const auto window = windows_.find(label);
  if (window == windows_.end()) return std::nullopt;
  return window->second;
}

void FakeDesktop::set_monitor(std::optional<MonitorInfo> monitor) {
  std::lock_guard lock(mutex_);
  monitor_ = monitor;
}

void FakeDesktop::set_pointer(PointerPosition pointer) {
  std::lock_guard lock(mutex_);
  pointer_ = pointer;
}

void FakeDesktop::set_resource_dir(std::optional<std::filesystem::path> folder) {
  std::lock_guard lock(mutex_);
  resource_dir_ = std::move(folder);
}

void FakeDesktop::set_outer_position(std::string_view label, PhysicalPosition position) {
  std::lock_guard lock(mutex_);
  // Stored apart from the windows, so it can be set for a label before or without a window of that
  // name.
  outer_positions_[std::string(label)] = position;
}

void FakeDesktop::inject_failure(std::string operation, std::string text) {
  std::lock_guard lock(mutex_);
  // A second failure for the same operation replaces the text of the first, and it holds until
  // clear_failures.
  failures_[std::move(operation)] = std::move(text);
}

void FakeDesktop::clear_failures() {
  std::lock_guard lock(mutex_);
  failures_.clear();
}

}  // namespace zarvo::platform
