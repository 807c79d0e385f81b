#pragma once
// The session's text target over the platform: the window in front,
// bringing it back, the insertion and the edit window.
//
// Why the insertion passes through lib/ on its way from session/ to input/:
// the session sees the target only as its `TextTarget` seam, and one object
// behind that seam must hold the insertion (input/) and the edit window
// (overlay/) together, since the edit window copies the selection with the
// same insertion parts. overlay/ stands above session/ and input/ below it,
// so the only layer that may include both and the session's seam is lib/,
// the wiring; the insertion's own steps stay in input/insert_text.cpp.

#include <asio.hpp>

#include <memory>

#include "core/notify.hpp"
#include "input/insertion.hpp"
#include "input/waits.hpp"
#include "platform/desktop.hpp"
#include "platform/insertion_parts.hpp"
#include "session/text_target.hpp"

namespace zarvo::lib {

class PlatformTextTarget final : public session::TextTarget {
 public:
  // `executor` runs the edit-window tasks; `desktop` holds the edit window;
  // `report` (with its state and its event sink) takes the failures of a
  // selection fetch, and its sink the insertion's events; `waits` are the
  // insertion's clock and sleep.
  PlatformTextTarget(asio::any_io_executor executor, std::shared_ptr<platform::Desktop> desktop,
                     platform::InsertionParts parts, core::ErrorReport report,
                     input::Waits waits = input::real_waits());

  std::optional<core::TargetWindow> capture_target() override;
  asio::awaitable<Result<void>> bring_to_front(core::TargetWindow target) override;
  void prepare_insertion(const core::Settings& settings) override;
  asio::awaitable<std::optional<std::string>> insert_text(core::Settings settings, std::string text,
                                                          std::optional<core::TargetWindow> target) override;
  void spawn_bearbeiten_window(core::TargetWindow target) override;
  void hide_bearbeiten_window() override;

 private:
  asio::any_io_executor executor_;
  std::shared_ptr<platform::Desktop> desktop_;
  platform::InsertionParts parts_;
  core::ErrorReport report_;
  input::Waits waits_;
  std::shared_ptr<input::InsertionGroundwork> groundwork_ = std::make_shared<input::InsertionGroundwork>();
};

}  // namespace zarvo::lib
