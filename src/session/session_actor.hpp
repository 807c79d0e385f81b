#pragma once
// The one place a dictation is driven: events from the keys, the voice bar,
// the tray and the pages, and a tick every 250 ms that collects the audio
// and checks the automatic stops.

#include <asio.hpp>

#include <memory>
#include <optional>
#include <vector>

#include "base/cancel_token.hpp"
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
  asio::awaitable<Result<std::unique_ptr<audio::Capture>>> open_capture(const core::AudioSettings& settings);
  void begin_listening(audio::Capture& capture, const core::Settings& settings, core::HotkeyMode mode,
                       const CancelToken& token);
  void log_recording_started(const audio::Capture& capture, core::HotkeyMode mode, const SessionTimings& timings) const;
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

}  // namespace zarvo::session
