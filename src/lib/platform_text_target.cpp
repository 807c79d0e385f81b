/*
 * Serves the session's requests by passing them on to the input and overlay functions with the
 * parts, waits and report it was built with. Work that may block goes to the blocking pool.
 * prepare_insertion and insert_text share one groundwork object, through which what was prepared
 * reaches the insertion that follows.
 */
#include "lib/platform_text_target.hpp"

#include "base/runtime/blocking_pool.hpp"
#include "input/insert_text.hpp"
#include "overlay/bearbeiten_window.hpp"

namespace zarvo::lib {

PlatformTextTarget::PlatformTextTarget(asio::any_io_executor executor, std::shared_ptr<platform::Desktop> desktop,
                                       platform::InsertionParts parts, core::ErrorReport report, input::Waits waits)
    : executor_(std::move(executor)), desktop_(std::move(desktop)), parts_(std::move(parts)),
      report_(std::move(report)), waits_(std::move(waits)) {}

std::optional<core::TargetWindow> PlatformTextTarget::capture_target() {
  return input::capture_target(*parts_.windows);
}

// The job takes the activation and the window handle by value, so it does not refer to this object
// while it waits on the pool.
asio::awaitable<Result<void>> PlatformTextTarget::bring_to_front(core::TargetWindow target) {
  // The window manager answers in its own time, and the activation watches
  // for it.
  auto activate = [activation = parts_.activation, window = target.hwnd] { return activation->activate(window); };
  co_return co_await runtime::run_blocking(std::move(activate));
}

void PlatformTextTarget::prepare_insertion(const core::Settings& settings) {
  // The clipboard counts only where the platform can paste; insert_text applies the same condition
  // by switching to typing.
  const bool pasting = parts_.abilities.paste && settings.input.method == core::InputMethod::clipboard;
  // Nobody waits for this job, so it owns copies and a share of the groundwork and may run on
  // after the call has returned.
  runtime::post_blocking(executor_, [parts = parts_, waits = waits_, groundwork = groundwork_, pasting] {
    groundwork->lay(parts, waits, pasting);
  });
}

asio::awaitable<std::optional<std::string>> PlatformTextTarget::insert_text(core::Settings settings, std::string text,
                                                                            std::optional<core::TargetWindow> target) {
  // settings is this call's own copy, so the switch to typing holds for this insertion alone.
  if (!parts_.abilities.paste) settings.input.method = core::InputMethod::typing;
  co_return co_await input::insert_text(report_.events, report_.app_state, parts_, waits_, std::move(settings),
                                        std::move(text), std::move(target), groundwork_);
}

void PlatformTextTarget::spawn_bearbeiten_window(core::TargetWindow target) {
  overlay::spawn_bearbeiten_window(executor_, {desktop_, parts_, waits_, report_}, report_.app_state,
                                   std::move(target));
}

void PlatformTextTarget::hide_bearbeiten_window() { overlay::hide_bearbeiten_window(*desktop_); }

}  // namespace zarvo::lib
