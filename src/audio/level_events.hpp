#pragma once
// The event audio_level while a dictation records: the capture's meter every
// 33 ms, and one 0 when the recording's token fires.

#include <memory>
#include <string_view>

#include "audio/level_meter.hpp"
#include "audio/level_ticker.hpp"
#include "base/cancel_token.hpp"
#include "base/event_sink.hpp"
#include "base/runtime/runtime.hpp"

namespace zarvo::audio {

inline constexpr std::string_view kAudioLevelEvent = "audio_level";

asio::awaitable<void> audio_level_task(std::shared_ptr<EventSink> events, std::shared_ptr<LevelMeter> meter,
                                       CancelToken token, LevelTiming timing);

// Starts the task detached and returns at once; it ends only through the
// token.
void spawn_audio_level_task(const asio::any_io_executor& executor, std::shared_ptr<EventSink> events,
                            std::shared_ptr<LevelMeter> meter, CancelToken token);

}  // namespace zarvo::audio
