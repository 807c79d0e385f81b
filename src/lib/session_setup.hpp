#pragma once
// The dictation session's part of the set-up: the actor with the services it
// drives, the global keys that reach it and the tray that offers it.

#include <memory>

#include "addons/addon_host.hpp"
#include "core/app_state.hpp"
#include "discord/discord_mute.hpp"
#include "lib/setup.hpp"
#include "llm/llm_clients.hpp"
#include "session/session_loop.hpp"
#include "speech/speech_state.hpp"
#include "stats/stats_store.hpp"
#include "telemetry/telemetry_state.hpp"

namespace zarvo::lib {

// The statistics and the telemetry the session records into.
struct UsageStates {
  std::shared_ptr<stats::StatsStore> stats;
  std::shared_ptr<telemetry::TelemetryState> telemetry;
};

// Starts the actor's loop and registers its handle as "session"; only with
// the context's session seams.
std::shared_ptr<session::SessionHandle> start_session(const SetupContext& context,
                                                      const std::shared_ptr<core::AppState>& state,
                                                      const std::shared_ptr<speech::SpeechState>& speech,
                                                      const UsageStates& usage,
                                                      std::shared_ptr<discord::DiscordMute> discord,
                                                      std::shared_ptr<addons::AddonHost> addons,
                                                      const std::shared_ptr<llm::LlmClients>& llm);

// The keyboard hook and the remote control, both sending to `session`; a
// hook that cannot start is logged and told to the pages.
void start_hotkeys(const SetupContext& context, const core::AppState& state,
                   const std::shared_ptr<session::SessionHandle>& session);

// The tray icon with its menu reaching `session`; marks the tray presence
// once the icon is made.
void create_tray(const SetupContext& context, const core::AppState& state, const session::SessionHandle& session);

}  // namespace zarvo::lib
