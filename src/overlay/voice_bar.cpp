#include "overlay/voice_bar.hpp"

#include <optional>

#include "base/log.hpp"
#include "overlay/voice_bar_klickzone.hpp"
#include "overlay/voice_bar_placement.hpp"

namespace zarvo::overlay {
namespace {

core::BarPosition bar_position(const core::AppState& state) {
  return state.settings.read([](const core::Settings& settings) { return settings.appearance.bar_position; });
}

// Placed again at every active change, so a new position or display takes
// effect at the next one; shown and raised without taking the focus.
void show_voicebar(platform::Desktop& desktop, core::BarPosition position) {
  place_voicebar(desktop, position);
  if (auto shown = desktop.show(kVoicebarLabel); !shown) {
    log::warn(kOverlayLogTarget, "Leiste konnte nicht gezeigt werden", {{"error", shown.error()}});
  }
  if (auto raised = desktop.raise(kVoicebarLabel); !raised) {
    log::warn(kOverlayLogTarget, "Leiste liess sich nicht nach oben heben", {{"error", raised.error()}});
  }
}

void hide_voicebar(platform::Desktop& desktop) {
  if (auto hidden = desktop.hide(kVoicebarLabel); !hidden) {
    log::warn(kOverlayLogTarget, "Leiste konnte nicht verborgen werden", {{"error", hidden.error()}});
  }
}

// The window work of one change goes to the main thread as one job, and the
// task does not wait for it: a runtime thread that waited there for each of
// the window's calls held up the dictation's own steps, right after the key
// is let go. Jobs run in the order posted. The job holds the desktop weakly,
// as it waits in the desktop's own queue.
void follow_state(const std::shared_ptr<platform::Desktop>& desktop, std::optional<core::BarPosition> shown_at) {
  desktop->post([weak = std::weak_ptr(desktop), shown_at] {
    const auto held = weak.lock();
    if (!held) return;
    if (shown_at) {
      show_voicebar(*held, *shown_at);
    } else {
      hide_voicebar(*held);
    }
  });
}

}  // namespace

bool voicebar_active(core::SessionState state) {
  return state != core::SessionState::idle && state != core::SessionState::error;
}

void setup_voicebar(runtime::Runtime& runtime, std::shared_ptr<platform::Desktop> desktop,
                    std::shared_ptr<const core::AppState> state, std::shared_ptr<KlickzoneSlot> zone) {
  if (!desktop->has_window(kVoicebarLabel)) {
    log::error(kOverlayLogTarget, "Fenster „" + std::string(kVoicebarLabel) + "“ fehlt in der Konfiguration");
    return;
  }
  if (auto through = desktop->set_ignore_cursor_events(kVoicebarLabel, true); !through) {
    log::warn(kOverlayLogTarget, "Leiste nimmt Mausklicks entgegen", {{"error", through.error()}});
  }
  if (auto unfocusable = desktop->set_focusable(kVoicebarLabel, false); !unfocusable) {
    log::warn(kOverlayLogTarget, "Leiste liesse sich aktivieren", {{"error", unfocusable.error()}});
  }
  place_voicebar(*desktop, bar_position(*state));

  // Subscribed here, so each task acts first on the change after set-up.
  runtime.spawn(voicebar_visibility_task(desktop, state, state->state_tx.subscribe()));
  runtime.spawn(voicebar_klickzone_watcher(desktop, state->state_tx.subscribe(), std::move(zone)));
  log::debug(kOverlayLogTarget, "Diktatleiste eingerichtet");
}

asio::awaitable<void> voicebar_visibility_task(std::shared_ptr<platform::Desktop> desktop,
                                               std::weak_ptr<const core::AppState> state,
                                               core::StateWatch::Receiver states) {
  while (co_await states.changed()) {
    const core::SessionState current = states.value();
    const auto held = state.lock();
    if (!held || !desktop->has_window(kVoicebarLabel)) break;
    follow_state(desktop, voicebar_active(current) ? std::optional(bar_position(*held)) : std::nullopt);
  }
  log::debug(kOverlayLogTarget, "Sichtbarkeitssteuerung der Leiste beendet");
}

}  // namespace zarvo::overlay
