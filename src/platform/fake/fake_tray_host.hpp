#pragma once
// Tray icons in memory, for tests: the test clicks entries and the icon.

#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "platform/tray.hpp"

namespace zarvo::platform {

class FakeTrayHost final : public TrayHost {
 public:
  Result<void> create(TraySpec spec) override;
  bool has_icon(std::string_view id) override;
  // An icon counts as shown unless the test says the desktop draws none.
  bool is_shown(std::string_view id) override;
  void set_drawn(bool drawn);
  Result<void> set_tooltip(std::string_view id, std::string_view tooltip) override;

  std::optional<TraySpec> icon(std::string_view id) const;  // with its current tooltip
  void select(std::string_view id, const std::string& entry_id);
  void click(std::string_view id, TrayClick click);
  // The next create or set_tooltip fails with `text`.
  void fail_next(std::string text);

 private:
  Result<void> take_failure();

  mutable std::mutex mutex_;
  std::map<std::string, TraySpec, std::less<>> icons_;
  std::optional<std::string> failure_;
  bool drawn_ = true;
};

}  // namespace zarvo::platform
