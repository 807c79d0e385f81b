#pragma once
// The background tasks that keep the engine ready: the warm-up at start,
// the idle unload every 30 seconds and the preload at every recording start;
// and the idle rule itself.

#include <asio.hpp>

#include <chrono>
#include <functional>
#include <memory>

#include "base/event_sink.hpp"
#include "core/config/settings.hpp"
#include "speech/speech_state.hpp"

namespace zarvo::speech {

inline constexpr std::chrono::seconds kIdleCheckInterval{30};

// A copy of the current settings, taken under the settings' read lock.
using SettingsSnapshot = std::function<core::Settings()>;

// True when it unloaded the recogniser.
bool unload_if_idle(SpeechState& speech, const core::Settings& settings);

asio::awaitable<void> warm_up_task(std::shared_ptr<EventSink> sink, SettingsSnapshot settings,
                                   std::shared_ptr<SpeechState> speech);
asio::awaitable<void> idle_unload_task(std::shared_ptr<EventSink> sink, SettingsSnapshot settings,
                                       std::shared_ptr<SpeechState> speech);
asio::awaitable<void> preload_task(std::shared_ptr<EventSink> sink, std::shared_ptr<SpeechState> speech,
                                   core::Settings settings);

}  // namespace zarvo::speech
