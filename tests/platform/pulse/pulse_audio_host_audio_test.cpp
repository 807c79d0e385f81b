// The sound-server host against the private daemon of with-audio: what it
// offers of each device and how its streams behave.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <thread>

#include <gtest/gtest.h>

#include "audio/sound_server.hpp"
#include "base/unique_fd.hpp"
#include "platform/audio_host.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"
#include "support/waiting.hpp"

namespace zarvo::platform {
namespace {

using zarvo::testing::sound_server_setting;
using PulseAudioHost = zarvo::testing::SoundServerTest;

std::shared_ptr<AudioDevice> input_named(const std::string& name) {
  auto devices = system_audio_host().input_devices();
  EXPECT_TRUE(devices);
  for (auto& device : devices.value_or(std::vector<std::shared_ptr<AudioDevice>>{}))
    if (device->name() == name) return device;
  ADD_FAILURE() << "no input " << name;
  return nullptr;
}

// Like a shared-mode mix format: a 16-bit device is offered as 16-bit, any
// other as float, always at its own rate and channel count.
TEST_F(PulseAudioHost, OffersEachDeviceInItsOwnRateAndLayout) {
  struct Case {
    std::shared_ptr<AudioDevice> device;
    bool output;
    StreamConfig expected;
  };
  const std::vector<Case> cases = {
      {system_audio_host().default_input_device(), false, {48000, 2, SampleFormat::f32}},  // float32le pipe
      {input_named(sound_server_setting("ZARVO_TEST_SECOND_MIC_NAME")), false, {48000, 2, SampleFormat::i16}},
      {system_audio_host().default_output_device(), true, {48000, 2, SampleFormat::i16}},
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(c.device);
    const auto config = c.output ? c.device->default_output_config() : c.device->default_input_config();
    ASSERT_TRUE(config) << config.error().text;
    EXPECT_EQ(config->sample_rate, c.expected.sample_rate);
    EXPECT_EQ(config->channels, c.expected.channels);
    EXPECT_EQ(config->format, c.expected.format);
    EXPECT_FALSE(c.output ? c.device->default_input_config() : c.device->default_output_config());
  }
  EXPECT_EQ(system_audio_host().default_output_device()->name(), sound_server_setting("ZARVO_TEST_SPEAKER_NAME"));
}

// Blocks arrive only once the stream plays, and none after it is dropped.
TEST_F(PulseAudioHost, AnInputStreamDeliversWholeFramesUntilDropped) {
  auto device = input_named(sound_server_setting("ZARVO_TEST_SECOND_MIC_NAME"));
  ASSERT_TRUE(device);
  std::atomic<std::size_t> samples{0};
  std::atomic<bool> odd_block{false};
  auto on_data = std::function<void(std::span<const std::int16_t>)>([&](std::span<const std::int16_t> block) {
    if (block.size() % 2 != 0) odd_block = true;
    samples += block.size();
  });
  auto stream = device->build_input_stream({48000, 2, SampleFormat::i16}, on_data, [](const StreamError&) {});
  ASSERT_TRUE(stream) << stream.error().text;
  ASSERT_TRUE((*stream)->play());
  ASSERT_TRUE(zarvo::testing::wait_until([&] { return samples.load() >= 9600; }));  // 100 ms
  stream->reset();
  const std::size_t after_drop = samples.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(samples.load(), after_drop);
  EXPECT_FALSE(odd_block.load());
}

// A server that takes the connection and never says a word: the wait has
// a limit of the program's own, instead of holding its caller for good.
TEST(HungSoundServer, TheListGivesUpWithItsOwnWord) {
  const zarvo::testing::TempDir folder;
  const auto socket_path = (folder.path() / "native").string();
  const UniqueFd listening(::socket(AF_UNIX, SOCK_STREAM, 0));
  const int listener = listening.get();
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, socket_path.c_str(), sizeof(address.sun_path) - 1);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  ASSERT_EQ(::listen(listener, 4), 0);
  zarvo::testing::ScopedEnv env;
  env.set("PULSE_SERVER", "unix:" + socket_path);
  const auto devices = system_audio_host().input_devices();
  ASSERT_FALSE(devices);
  EXPECT_EQ(devices.error().text, "Der Tondienst hat nicht rechtzeitig geantwortet");
}

}  // namespace
}  // namespace zarvo::platform
