/*
 * Puts the session's interface on top of the audio module and keeps slow work off the caller's
 * executor. Opening a device runs on the blocking pool and the coroutine resumes with the result,
 * wrapped in a DeviceCapture. That object forwards to the module's functions until finish or its
 * destructor hands the stream back to the pool for closing.
 */
#include "audio/device_audio_input.hpp"

#include "audio/capture.hpp"
#include "audio/level_events.hpp"
#include "audio/level_ticker.hpp"
#include "audio/signalton.hpp"
#include "base/result.hpp"
#include "base/runtime/blocking_pool.hpp"
#include "base/runtime/runtime.hpp"

namespace zarvo::audio {
namespace {

// The capture is held as an optional so that it can be given away once. After finish it is empty,
// and the other methods, which dereference it unchecked, must not be called.
class DeviceCapture final : public Capture {
 public:
  DeviceCapture(AudioCapture capture, std::shared_ptr<EventSink> events, asio::any_io_executor executor)
      : capture_(std::move(capture)), events_(std::move(events)), executor_(std::move(executor)) {}

  // Closing the stream waits for the sound server: the blocking pool closes
  // it, wherever the capture ends.
  ~DeviceCapture() override {
    if (capture_) runtime::post_blocking(executor_, [closing = std::move(capture_)]() mutable { closing.reset(); });
  }

  const std::string& device_name() const override { return capture_->device_name(); }
  std::uint32_t sample_rate() const override { return capture_->sample_rate(); }
  std::uint16_t channels() const override { return capture_->channels(); }
  std::uint64_t lost_samples() const override { return capture_->meter()->dropped.load(); }
  Result<std::size_t> drain(std::vector<float>& samples) override { return drain_capture(*capture_, samples); }
  // The audio module's finish drains once more itself; that finds nothing new.
  // The recording's text must not wait for the stream's end.
  void finish(std::vector<float>& samples) override {
    finish_capture(*capture_, samples);
    runtime::post_blocking(executor_, [closing = std::move(capture_)]() mutable { closing.reset(); });
    // Moving from an optional leaves it engaged, so without this reset the destructor would post a
    // second close.
    capture_.reset();
  }
  void spawn_level_task(CancelToken stop) override {
    spawn_audio_level_task(executor_, events_, capture_->meter(), std::move(stop));
  }

 private:
  std::optional<AudioCapture> capture_;
  std::shared_ptr<EventSink> events_;
  asio::any_io_executor executor_;
};

}  // namespace

asio::awaitable<Result<std::unique_ptr<Capture>>> DeviceAudioInput::start_capture(std::optional<std::string> device,
                                                                                  float gain) {
  // The lambda owns its device name and a share of the host, since it runs on another thread.
  auto open = [host = host_, device = std::move(device), gain] { return audio::start_capture(*host, device, gain); };
  auto capture = co_await runtime::run_blocking(std::move(open));
  CO_TRY(capture);
  // Reads members after the suspension, so this object must outlive the coroutine.
  co_return std::unique_ptr<Capture>(std::make_unique<DeviceCapture>(std::move(*capture), events_, executor_));
}

void DeviceAudioInput::play_signal_tone(SignalToneKind tone, core::SignalToneSet set) {
  audio::play_signal_tone(*host_, tone, set);
}

}  // namespace zarvo::audio
