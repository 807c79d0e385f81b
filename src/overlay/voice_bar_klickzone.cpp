/*
 * Switches the bar between letting clicks through and taking them as the pointer crosses the zone.
 * The coroutine feeds the current session state to round(), which makes the window calls and
 * answers how to go on: wait for a state change, poll again, or end. Between rounds just the
 * click-through flag is kept, and the window is switched when the wanted value differs from it.
 */
#include "overlay/voice_bar_klickzone.hpp"

#include <asio/experimental/awaitable_operators.hpp>

#include "base/log.hpp"
#include "base/runtime/cancel_wait.hpp"
#include "overlay/voice_bar.hpp"
#include "overlay/voice_bar_placement.hpp"

namespace zarvo::overlay {

using namespace asio::experimental::awaitable_operators;

KlickzoneWatcher::Next KlickzoneWatcher::round(core::SessionState state) {
  if (!voicebar_active(state)) {
    // A dictation can end with the pointer over the buttons; as polling stops then, click-through
    // is restored here.
    if (!click_through_ && desktop_.has_window(kVoicebarLabel)) {
      (void)desktop_.set_ignore_cursor_events(kVoicebarLabel, true);
      click_through_ = true;
    }
    return Next::wait_for_change;
  }
  if (!desktop_.has_window(kVoicebarLabel)) return Next::end;
  const auto zone = zone_.copy();
  // With no zone in the slot the pointer counts as outside, so clicks go through.
  const bool inside = zone && pointer_inside(*zone);
  // Switched only when the pointer crosses the zone's edge, never per poll.
  if (inside == click_through_) {
    click_through_ = !inside;
    if (auto switched = desktop_.set_ignore_cursor_events(kVoicebarLabel, click_through_); !switched) {
      log::warn(kOverlayLogTarget, "Klickverhalten der Leiste nicht umschaltbar", {{"error", switched.error()}});
    }
  }
  return Next::poll;
}

bool KlickzoneWatcher::pointer_inside(const Rechteck& zone) const {
  const auto pointer = desktop_.pointer_position();
  const auto origin = desktop_.outer_position(kVoicebarLabel);
  const auto scale = desktop_.scale_factor(kVoicebarLabel);
  if (!pointer || !origin || !scale) return false;
  // The zone is measured from the window's corner in unscaled units: pointer 1300, origin 1000 and
  // scale 1.5 give x = 200.
  const double x = (pointer->x - origin->x) / *scale;
  const double y = (pointer->y - origin->y) / *scale;
  return zone.x <= x && x <= zone.x + zone.width && zone.y <= y && y <= zone.y + zone.height;
}

asio::awaitable<void> voicebar_klickzone_watcher(std::shared_ptr<platform::Desktop> desktop,
                                                 core::StateWatch::Receiver states,
                                                 std::shared_ptr<KlickzoneSlot> zone) {
  // The watcher keeps bare references; the shared pointers in the coroutine's parameters keep both
  // objects alive while it is suspended.
  KlickzoneWatcher watcher(*desktop, *zone);
  for (;;) {
    const auto next = watcher.round(states.value());
    if (next == KlickzoneWatcher::Next::end) break;
    if (next == KlickzoneWatcher::Next::wait_for_change) {
      if (!co_await states.changed()) break;
      continue;
    }
    auto slept = runtime::sleep_for(kKlickzonePollPeriod);
    auto changed = states.changed();
    // A state change cuts the sleep short, so the end of a dictation is acted on without waiting
    // out the period. Index 1 is the change, and false there means the channel has closed.
    const auto first = co_await (std::move(slept) || std::move(changed));
    if (first.index() == 1 && !std::get<1>(first)) break;
  }
  log::debug(kOverlayLogTarget, "Klickzonen-Wächter der Leiste beendet");
}

}  // namespace zarvo::overlay
