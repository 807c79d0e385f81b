#include "audio/device_audio_input.hpp"

#include <gtest/gtest.h>

#include "base/runtime/blocking_pool.hpp"
#include "platform/fake/fake_audio_host.hpp"
#include "support/recording_event_sink.hpp"

namespace zarvo::audio {
namespace {

using platform::SampleFormat;
using platform::fake::FakeAudioHost;

// The end of a recording hands its samples over at once; the stream, whose
// close waits for the sound server, goes on the blocking pool afterwards.
TEST(DeviceAudioInput, FinishingHandsTheSamplesOverAndTheBlockingPoolClosesTheStream) {
  asio::io_context context;
  auto host = std::make_shared<FakeAudioHost>();
  auto device = host->add_input({"Mikrofon", platform::StreamConfig{16000, 1, SampleFormat::f32}, {}, {}, {}});
  host->set_default_input(device);
  DeviceAudioInput input(host, std::make_shared<testing::RecordingEventSink>(), context.get_executor());

  std::optional<Result<std::unique_ptr<Capture>>> opened;
  asio::co_spawn(
      context, input.start_capture(std::nullopt, 1.0f),
      [&](std::exception_ptr, Result<std::unique_ptr<Capture>> result) { opened.emplace(std::move(result)); });
  context.run();
  ASSERT_TRUE(opened);
  auto& capture = *opened;
  ASSERT_TRUE(capture) << capture.error().message();
  ASSERT_TRUE(device->feed(std::vector<float>(1600, 0.25f)));
  std::vector<float> samples;
  (*capture)->finish(samples);
  EXPECT_EQ(samples.size(), 1600u);

  asio::use_service<runtime::BlockingPool>(context).join();
  EXPECT_EQ(device->open_streams(), 0u);
  capture->reset();
  EXPECT_EQ(device->open_streams(), 0u);
}

}  // namespace
}  // namespace zarvo::audio
