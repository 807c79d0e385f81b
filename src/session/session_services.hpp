#pragma once
// Everything the session actor and its pipeline talk to, shared with the
// tasks they start.

#include <asio.hpp>

#include <memory>
#include <string_view>

#include "addons/addon_events.hpp"
#include "base/clock.hpp"
#include "base/event_sink.hpp"
#include "base/log_targets.hpp"
#include "core/app_state.hpp"
#include "core/notify.hpp"
#include "discord/discord_mute.hpp"
#include "llm/post_processor.hpp"
#include "session/audio_input.hpp"
#include "session/session_desktop.hpp"
#include "session/speech_engine.hpp"
#include "stats/dictation_recorder.hpp"

namespace zarvo::session {

struct SessionServices {
  // Where the per-dictation tasks run.
  asio::any_io_executor executor;
  std::shared_ptr<const Clock> clock;
  std::shared_ptr<core::AppState> app_state;
  std::shared_ptr<EventSink> events;
  core::ErrorReport report;
  std::shared_ptr<AudioInput> audio;
  std::shared_ptr<SpeechEngine> speech;
  std::shared_ptr<llm::PostProcessor> llm;
  std::shared_ptr<stats::DictationRecorder> stats;
  std::shared_ptr<discord::DiscordMute> discord;
  std::shared_ptr<addons::AddonEvents> addons;
  std::shared_ptr<SessionDesktop> desktop;

  core::Settings settings() const { return app_state->settings.copy(); }
  core::SessionState state() const { return app_state->session_status.read().state; }
};

// The checked transition; a refusal is logged and becomes false.
bool try_transition(const SessionServices& services, core::SessionState target);

// The error reported when the state refuses a transition out of `state`.
AppError invalid_transition(core::SessionState state);

// Sends "auftrag_changed"; a failure to send is of no consequence.
void emit_auftrag_changed(EventSink& events, llm::Auftrag auftrag);

}  // namespace zarvo::session
