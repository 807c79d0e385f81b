/*
 * Opens the edit window for text selected in another program. The selection is fetched on the
 * blocking pool; back in the coroutine it is stored in the application state, and then the window
 * is sized, placed, told about the request, shown and focused. A failed fetch ends the sequence
 * before state or window are touched. Failures of the single window steps are logged as warnings
 * and do not stop the later steps.
 */
#include "overlay/bearbeiten_window.hpp"

#include "base/json_writer.hpp"
#include "base/log.hpp"
#include "base/log_targets.hpp"
#include "base/result.hpp"
#include "base/runtime/blocking_job.hpp"
#include "base/runtime/runtime.hpp"
#include "base/text.hpp"
#include "input/auswahl.hpp"
#include "overlay/bearbeiten_placement.hpp"
#include "session/session_services.hpp"

namespace zarvo::overlay {
namespace {

constexpr platform::LogicalSize kBearbeitenSize{kBearbeitenWidth, kBearbeitenHeight};

// The fetch's own outcome; none when the blocking job ended without one.
asio::awaitable<std::optional<Result<core::BearbeitenKontext>>> fetch_on_pool(platform::InsertionParts insertion,
                                                                              input::Waits waits,
                                                                              core::TargetWindow target) {
  // The job owns what it uses, so it does not depend on this coroutine's parameters while it runs
  // on another thread.
  auto job = [insertion = std::move(insertion), waits = std::move(waits), target = std::move(target)] {
    return input::fetch_selection(insertion, waits, target);
  };
  auto fetched = co_await runtime::run_blocking_job(std::move(job));
  // This outer failure concerns the job itself; a fetch that ran and was refused travels inside
  // the returned value.
  if (!fetched) {
    log::error(kSessionLogTarget, "Das Holen der Markierung brach ab", {{"error", fetched.error()}});
    co_return std::nullopt;
  }
  co_return std::move(*fetched);
}

// For 5 characters from "a.exe" this gives {"zeichen":5,"ziel":"a.exe"}; the selected text itself
// is not part of it.
std::string opened_payload(std::uint64_t zeichen, std::string_view ziel) {
  json::Writer out;
  out.begin_object();
  out.key("zeichen");
  out.number(zeichen);
  out.key("ziel");
  out.string(ziel);
  out.end_object();
  return out.take();
}

void warn_on_failure(const Result<void>& done, std::string_view message) {
  if (!done) log::warn(kBearbeitenLogTarget, message, {{"error", done.error()}});
}

// Physical pixels become the framework's logical ones at the window's scale.
Result<void> move_next_to_pointer(platform::Desktop& desktop, platform::PointerMonitors& screens) {
  const auto position = bearbeiten_position(screens);
  // No position counts as success: the window stays where it is and no warning follows.
  if (!position) return {};
  auto scale = desktop.scale_factor(kBearbeitenLabel);
  TRY(scale);
  // At scale 1.5, a physical x of 300 becomes a logical 200.
  return desktop.set_position(kBearbeitenLabel, {position->x / *scale, position->y / *scale});
}

// Only a missing window ends this early, since no later step could work without it.
void present(platform::Desktop& desktop, platform::PointerMonitors& screens, std::string payload) {
  if (!desktop.has_window(kBearbeitenLabel)) {
    log::error(kBearbeitenLogTarget, "Fenster „bearbeiten“ fehlt in der Konfiguration");
    return;
  }
  warn_on_failure(desktop.set_size(kBearbeitenLabel, kBearbeitenSize), "Grösse des Bearbeiten-Fensters nicht gesetzt");
  warn_on_failure(move_next_to_pointer(desktop, screens), "Bearbeiten-Fenster konnte nicht platziert werden");
  // The page learns the request before it becomes visible.
  warn_on_failure(desktop.emit_to(kBearbeitenLabel, "bearbeiten_geoeffnet", std::move(payload)),
                  "Bearbeiten-Fenster nicht benachrichtigt");
  // Shown before it is focused, as a hidden window cannot sensibly take the focus.
  warn_on_failure(desktop.show(kBearbeitenLabel), "Bearbeiten-Fenster konnte nicht gezeigt werden");
  warn_on_failure(desktop.focus(kBearbeitenLabel), "Bearbeiten-Fenster bekam den Fokus nicht");
}

}  // namespace

asio::awaitable<void> open_bearbeiten_window(BearbeitenWindowParts parts, std::shared_ptr<core::AppState> state,
                                             core::TargetWindow target) {
  // The insertion parts are passed as a copy because their screens are needed again for placing
  // the window.
  auto fetched = co_await fetch_on_pool(parts.insertion, parts.waits, std::move(target));
  if (!fetched) co_return;
  // Two layers are checked in turn: no outcome at all was already logged by fetch_on_pool, while a
  // fetch error is reported to the user's side here.
  if (!*fetched) {
    core::report_error(parts.report, fetched->error());
    co_return;
  }
  auto& kontext = **fetched;
  const std::uint64_t zeichen = text::char_count(kontext.auswahl);
  // Count and target are taken out now, because kontext is moved into the state below and both are
  // still needed for the payload.
  const std::string ziel = kontext.target.exe;
  log::info(kSessionLogTarget, "Markierung geholt", {{"zeichen", zeichen}, {"ziel", log::Identifying{ziel}}});
  // Stored before the page is notified, so the pending request is in place when the page reacts.
  state->bearbeiten.replace(std::move(kontext));
  present(*parts.desktop, *parts.insertion.screens, opened_payload(zeichen, ziel));
}

// All but the executor is taken by value and moved into the coroutine, which outlives this call.
void spawn_bearbeiten_window(const asio::any_io_executor& executor, BearbeitenWindowParts parts,
                             std::shared_ptr<core::AppState> state, core::TargetWindow target) {
  runtime::spawn(executor, open_bearbeiten_window(std::move(parts), std::move(state), std::move(target)));
}

void hide_bearbeiten_window(platform::Desktop& desktop) {
  if (!desktop.has_window(kBearbeitenLabel)) return;
  if (auto hidden = desktop.hide(kBearbeitenLabel); !hidden) {
    log::warn(kBearbeitenLogTarget, "Bearbeiten-Fenster konnte nicht verborgen werden", {{"error", hidden.error()}});
  }
}

}  // namespace zarvo::overlay
