/*
 * Keeps tray icons by id and plays the user's part: `select` and `click` run the callbacks stored
 * in the icon's spec. A failure set by `fail_next` is used up by the next `create` or
 * `set_tooltip`, which then changes nothing.
 */
#include "platform/fake/fake_tray_host.hpp"

namespace zarvo::platform {

// The caller holds `mutex_`; this does not lock.
Result<void> FakeTrayHost::take_failure() {
  if (!failure_) return {};
  auto text = std::move(*failure_);
  // Moving the text out leaves the optional engaged, so without the reset the failure would come
  // back on the next call.
  failure_.reset();
  return fail(AppError::internal(std::move(text)));
}

Result<void> FakeTrayHost::create(TraySpec spec) {
  std::lock_guard lock(mutex_);
  if (auto failed = take_failure(); !failed) return failed;
  if (spec.icon.empty()) return fail(AppError::internal("Tray-Symbol ohne Bild"));
  // Copied first because `spec` is moved in the same call that needs the id as key. An icon
  // already under that id is replaced.
  auto id = spec.id;
  icons_.insert_or_assign(std::move(id), std::move(spec));
  return {};
}

bool FakeTrayHost::has_icon(std::string_view id) {
  std::lock_guard lock(mutex_);
  return icons_.contains(id);
}

bool FakeTrayHost::is_shown(std::string_view id) {
  std::lock_guard lock(mutex_);
  // Both must hold: with drawing off, an icon that exists still counts as not shown.
  return drawn_ && icons_.contains(id);
}

void FakeTrayHost::set_drawn(bool drawn) {
  std::lock_guard lock(mutex_);
  drawn_ = drawn;
}

Result<void> FakeTrayHost::set_tooltip(std::string_view id, std::string_view tooltip) {
  std::lock_guard lock(mutex_);
  if (auto failed = take_failure(); !failed) return failed;
  const auto icon = icons_.find(id);
  if (icon == icons_.end()) return fail(AppError::internal("Tray-Symbol " + std::string(id) + " nicht gefunden"));
  icon->second.tooltip = tooltip;
  return {};
}

std::optional<TraySpec> FakeTrayHost::icon(std::string_view id) const {
  std::lock_guard lock(mutex_);
  const auto icon = icons_.find(id);
  if (icon == icons_.end()) return std::nullopt;
  return icon->second;
}

void FakeTrayHost::select(std::string_view id, const std::string& entry_id) {
  // `icon` locks only while it copies the spec, so the callback runs unlocked and can call the
  // host again. An unknown id or an unset callback does nothing.
  if (auto spec = icon(id); spec && spec->on_menu) spec->on_menu(entry_id);
}

void FakeTrayHost::click(std::string_view id, TrayClick click) {
  if (auto spec = icon(id); spec && spec->on_click) spec->on_click(click);
}

void FakeTrayHost::fail_next(std::string text) {
  std::lock_guard lock(mutex_);
  failure_ = std::move(text);
}

}  // namespace zarvo::platform
