#include "audio/level_events.hpp"

namespace zarvo::audio {

asio::awaitable<void> audio_level_task(std::shared_ptr<EventSink> events, std::shared_ptr<LevelMeter> meter,
                                       CancelToken token, LevelTiming timing) {
  // A failed emission is of no consequence to a level display.
  auto send_level = [&events, &meter] { (void)events->emit(kAudioLevelEvent, level_payload(meter->level.load())); };
  // Built before the co_await: g++ 12 mishandles temporaries inside it.
  auto ticks = run_level_ticks(std::move(timing), token, send_level);
  co_await std::move(ticks);
  (void)events->emit(kAudioLevelEvent, level_payload(0));
}

void spawn_audio_level_task(const asio::any_io_executor& executor, std::shared_ptr<EventSink> events,
                            std::shared_ptr<LevelMeter> meter, CancelToken token) {
  runtime::spawn(executor,
                 audio_level_task(std::move(events), std::move(meter), std::move(token), real_level_timing()));
}

}  // namespace zarvo::audio
