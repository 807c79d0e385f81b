#pragma once
// Everything the session actor and its pipeline talk to, shared with the
// tasks they start.

#include <asio.hpp>

#include <initializer_list>
#include <memory>
#include <string_view>

#include "addons/addon_events.hpp"
#include "audio/audio_input.hpp"
#include "base/clock.hpp"
#include "base/event_sink.hpp"
#include "base/log_targets.hpp"
#include "core/app_state.hpp"
#include "core/notify.hpp"
#include "discord/discord_mute.hpp"
#include "llm/post_processor.hpp"
#include "session/text_target.hpp"
#include "speech/speech_engine.hpp"
#include "stats/dictation_recorder.hpp"

namespace zarvo::session {

// A recording as 16 kHz mono samples, shared read-only by the pipeline and
// its jobs, and its text, already cleaned by the recogniser.
using speech::Samples;
using speech::Transcription;

struct SessionServices {
  // Where the per-dictation tasks run.
  asio::any_io_executor executor;
  std::shared_ptr<const Clock> clock;
  std::shared_ptr<core::AppState> app_state;
  std::shared_ptr<EventSink> events;
  core::ErrorReport report;
  std::shared_ptr<audio::AudioInput> audio;
  std::shared_ptr<speech::SpeechEngine> speech;
  std::shared_ptr<llm::PostProcessor> llm;
  std::shared_ptr<stats::DictationRecorder> stats;
  std::shared_ptr<discord::DiscordMute> discord;
  std::shared_ptr<addons::AddonEvents> addons;
  std::shared_ptr<TextTarget> text_target;

  core::Settings settings() const { return app_state->settings.copy(); }
  core::SessionState state() const { return app_state->session_status.read().state; }
};

// The one way the session moves its state: the checked transition, a
// refusal logged and false. With `owned`, only while the state is one of
// them: a task that ran in those states cannot move a state that meanwhile
// belongs to someone else (a cancel and a new dictation).
bool try_transition(const SessionServices& services, core::SessionState target,
                    std::initializer_list<core::SessionState> owned = {});

// The error reported when the state refuses a transition out of `state`.
AppError invalid_transition(core::SessionState state);

// Sends "auftrag_changed"; a failure to send is of no consequence.
void emit_auftrag_changed(EventSink& events, llm::Auftrag auftrag);

}  // namespace zarvo::session
