/*
 * Carries out the session's desktop requests by handing them to the platform parts, the insertion
 * and the edit window. Session insertions and the edit window share one insertion object, which
 * holds its own copies of the shared pointers and so can outlast the session object. Bringing a
 * window to the front runs on the blocking pool.
 */
#include "lib/desktop_session.hpp"

#include "base/runtime/blocking_pool.hpp"
#include "input/insert_text.hpp"
#include "overlay/bearbeiten_window.hpp"

namespace zarvo::lib {
namespace {

// The insertion's view of the parts, owning them for as long as any job
// holds it.
struct OwnedInsertionDesktop {
  DesktopParts parts;
  input::InsertionDesktop view;
};

// Dereferences the parts it puts into the view, so none of those pointers may be null.
std::shared_ptr<input::InsertionDesktop> insertion_desktop(const DesktopParts& parts, input::Waits waits) {
  auto owned = std::make_shared<OwnedInsertionDesktop>(
      OwnedInsertionDesktop{parts,
                            {*parts.windows, *parts.round_trip, *parts.clipboard, *parts.keys, *parts.held_keys,
                             std::move(waits), parts.abilities}});
  // An aliasing pointer: it points at the view but shares ownership of the whole struct, so the
  // parts live as long as the view is held.
  return {owned, &owned->view};
}

}  // namespace

// parts_ is declared before insertion_ and so is filled first; insertion_ must read the member,
// since the parameter has been moved from.
DesktopSession::DesktopSession(asio::any_io_executor executor, DesktopParts parts, core::ErrorReport report,
                               input::Waits waits)
    : executor_(std::move(executor)), parts_(std::move(parts)), report_(std::move(report)),
      insertion_(insertion_desktop(parts_, std::move(waits))) {}

std::optional<core::TargetWindow> DesktopSession::capture_target() { return input::capture_target(*parts_.windows); }

asio::awaitable<Result<void>> DesktopSession::bring_to_front(core::TargetWindow target) {
  // The window manager answers in its own time, and the activation watches
  // for it.
  auto activate = [activation = parts_.activation, window = target.hwnd] { return activation->activate(window); };
  co_return co_await runtime::run_blocking(std::move(activate));
}

asio::awaitable<std::optional<std::string>> DesktopSession::insert_text(core::Settings settings, std::string text,
                                                                        std::optional<core::TargetWindow> target) {
  // Changes only this call's copy of the settings.
  if (!parts_.abilities.paste) settings.input.method = core::InputMethod::typing;
  co_return co_await input::insert_text(report_.events, report_.app_state, insertion_, std::move(settings),
                                        std::move(text), std::move(target));
}

void DesktopSession::spawn_bearbeiten_window(core::TargetWindow target) {
  overlay::spawn_bearbeiten_window(executor_, {parts_.desktop, parts_.screens, insertion_, report_}, report_.app_state,
                                   std::move(target));
}

void DesktopSession::hide_bearbeiten_window() { overlay::hide_bearbeiten_window(*parts_.desktop); }

}  // namespace zarvo::lib
