/*
 * Declares the AudioInput that works on a real audio host. It holds shared ownership of the host
 * and the event sink, so both stay alive as long as this object, and passes the sink and the
 * executor on to each capture it opens.
 */
#pragma once
// The session's microphone and tones on the audio module and its host.

#include <asio.hpp>

#include <memory>

#include "audio/audio_input.hpp"
#include "base/event_sink.hpp"
#include "platform/audio_host.hpp"

namespace zarvo::audio {

class DeviceAudioInput final : public AudioInput {
 public:
  DeviceAudioInput(std::shared_ptr<platform::AudioHost> host, std::shared_ptr<EventSink> events,
                   asio::any_io_executor executor)
      : host_(std::move(host)), events_(std::move(events)), executor_(std::move(executor)) {}

  asio::awaitable<Result<std::unique_ptr<Capture>>> start_capture(std::optional<std::string> device,
                                                                  float gain) override;
  void play_signal_tone(SignalToneKind tone, core::SignalToneSet set) override;

 private:
  std::shared_ptr<platform::AudioHost> host_;
  std::shared_ptr<EventSink> events_;
  asio::any_io_executor executor_;
};

}  // namespace zarvo::audio
