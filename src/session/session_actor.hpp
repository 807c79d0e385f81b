#pragma once
// The one place a dictation is driven: events from the keys, the voice bar,
// the tray and the pages, and a tick every 250 ms that collects the audio
// and checks the automatic stops.

#include <asio.hpp>

#include <memory>
#include <optional>
#include <vector>

#include "base/cancel_token.hpp"
#include "base/runtime/unbounded_channel.hpp"
#include "input/target.hpp"
#include "llm/auftrag.hpp"
#include "session/actor_rules.hpp"
#include "session/discord_steps.hpp"
#include "session/recording_vad.hpp"
#include "session/session_event.hpp"
#include "session/session_services.hpp"
#include "session/silence_detector.hpp"
#include "session/timings.hpp"

namespace zarvo::session {

inline constexpr std::size_t kSampleBufferCapacity = 960'000;  // 60 s at 16 kHz
inline constexpr auto kTickPeriod = std::chrono::milliseconds(250);

class SessionActor {
 public:
  explicit SessionActor(std::shared_ptr<const SessionServices> services);

  // Carries out one event; false when the actor is to end.
  asio::awaitable<bool> handle(SessionEvent event);
  // Collects the recorded audio and stops at silence or the maximum length.
  void tick();

  bool recording() const { return capture_ != nullptr; }
  std::size_t buffered_samples() const { return samples_.size(); }
  std::size_t buffer_capacity() const { return samples_.capacity(); }
  llm::Auftrag auftrag() const { return auftrag_; }

 private:
  asio::awaitable<void> start_recording(core::HotkeyMode mode);
  asio::awaitable<void> fail_session_start(AppError error);
  void stop_recording();
  // Appends the capture's new samples to the recording; `last`: also what
  // the resampler still holds.
  Result<std::size_t> collect(bool last);
  void drop_vad();
  void collect_last_audio();
  void start_pipeline(std::size_t count);
  asio::awaitable<void> cancel_operation();
  asio::awaitable<void> end_session();
  asio::awaitable<void> deliver_recording_stopped();
  void edit_request();
  void edit_run();
  bool skip_post_processing();
  void report(const AppError& error) const;
  void announce(llm::Auftrag auftrag);

  std::shared_ptr<const SessionServices> services_;
  std::unique_ptr<audio::Capture> capture_;
  std::vector<float> samples_;
  std::shared_ptr<RecordingVad> vad_;
  std::optional<core::TargetWindow> target_;
  std::optional<SilenceDetector> silence_;
  DiscordSteps discord_;
  SessionTimings timings_;
  std::optional<CancelToken> cancel_token_;
  std::optional<CancelToken> skip_token_;
  bool release_stops_ = false;
  std::optional<core::HotkeyMode> start_mode_;
  llm::Auftrag auftrag_ = llm::Auftrag::Korrektur;
};

// The actor's loop: events and ticks, one at a time, until the channel
// closes or Shutdown arrives; then `ended` fires.
asio::awaitable<void> session_actor(SessionActor actor, runtime::UnboundedChannel<SessionEvent> events,
                                    CancelToken ended = {});
// Starts the loop detached on `executor`; the handles of `events` reach it.
void spawn_session_actor(const asio::any_io_executor& executor, SessionActor actor,
                         runtime::UnboundedChannel<SessionEvent> events, CancelToken ended = {});

// The sending side of the actor's channel; usable from any thread.
class SessionHandle {
 public:
  // `ended` is the token the actor's loop fires when it ends.
  explicit SessionHandle(runtime::UnboundedChannel<SessionEvent> channel, CancelToken ended = {})
      : channel_(std::move(channel)), ended_(std::move(ended)) {}
  // Never blocks; an event for an ended actor is logged and dropped.
  void send_session_event(SessionEvent event) const;
  // For the end of the program: sends Shutdown (whatever runs is cancelled,
  // Discord mutes and held mute keys are taken back) and waits, at most
  // `patience`, for the actor to end. False when it did not end in time.
  bool shut_down(std::chrono::milliseconds patience) const;

 private:
  runtime::UnboundedChannel<SessionEvent> channel_;
  CancelToken ended_;
};

}  // namespace zarvo::session
