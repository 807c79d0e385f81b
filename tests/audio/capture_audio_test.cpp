// Capture and device listing against the private sound server: the test
// microphone is a pipe source fed with speech that espeak-ng speaks.
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "audio/capture.hpp"
#include "audio/devices.hpp"
#include "audio/sound_server.hpp"

namespace zarvo::audio {
namespace {

using namespace std::chrono_literals;
using zarvo::testing::sound_server_setting;
using SoundServerDevices = zarvo::testing::SoundServerTest;
using SoundServerCapture = zarvo::testing::SoundServerTest;

struct Speech {
  std::vector<float> interleaved;  // float, 48 kHz, stereo: what the microphone is fed
  // Two floats make one frame, so one second of speech is 96000 floats but 48000 frames, the unit
  // in which the capture meter counts.
  std::size_t frames() const { return interleaved.size() / 2; }
};

// espeak-ng writes a WAV file at its own rate, and sox turns it into headerless 48 kHz stereo
// floats that can be read straight into memory. The folder carries the process id so that test
// processes running side by side don't overwrite each other's files. The text stands in single
// quotes on a shell command line, so it must not contain one itself.
Speech spoken(const std::string& text) {
  const auto dir = std::filesystem::temp_directory_path() / ("zarvo-speech-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto wav = dir / "speech.wav";
  const auto raw = dir / "speech.raw";
  const std::string command = "espeak-ng -v de -w '" + wav.string() + "' '" + text + "' && sox '" + wav.string() +
                              "' -t raw -r 48000 -e float -b 32 -c 2 '" + raw.string() + "'";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  std::ifstream in(raw, std::ios::binary);
  Speech speech;
  speech.interleaved.resize(std::filesystem::file_size(raw) / sizeof(float));
  in.read(reinterpret_cast<char*>(speech.interleaved.data()),
          static_cast<std::streamsize>(speech.interleaved.size() * sizeof(float)));
  std::filesystem::remove_all(dir);
  return speech;
}

// Paced like a real microphone, in 100 ms pieces, so the level can be
// watched while the speech goes on (the pipe source passes on whatever
// arrives at once).
void feed_microphone(const Speech& speech) {
  // Opening a FIFO for writing blocks until a reader has it open.
  const UniqueFd microphone(::open(sound_server_setting("ZARVO_TEST_MIC_FIFO").c_str(), O_WRONLY));
  ASSERT_TRUE(microphone) << "microphone pipe not writable";
  // 4800 frames of two 4-byte samples are 38400 bytes, which is 100 ms at 48 kHz.
  constexpr std::size_t kPiece = 4800 * 2 * sizeof(float);
  const auto* bytes = reinterpret_cast<const char*>(speech.interleaved.data());
  std::size_t left = speech.interleaved.size() * sizeof(float);
  while (left > 0) {
    // A pipe may take less than it was offered, so the pointer and the rest move on by what was
    // really written.
    const ssize_t written = ::write(microphone.get(), bytes, std::min(left, kPiece));
    if (written <= 0) break;
    bytes += written;
    left -= static_cast<std::size_t>(written);
    std::this_thread::sleep_for(100ms);
  }
}

// Sums in double, because a float sum over many thousand small squares would lose precision. The
// samples must not be empty: 0 / 0 gives NaN.
double rms(std::span<const float> samples) {
  double sum = 0;
  for (float s : samples) sum += double{s} * s;
  return std::sqrt(sum / static_cast<double>(samples.size()));
}

TEST_F(SoundServerDevices, ListsTheInputsWithTheDefaultMarkedAndNoMonitors) {
  auto devices = get_audio_devices(platform::system_audio_host());
  ASSERT_TRUE(devices) << devices.error().message();
  EXPECT_EQ(*devices,
            (std::vector<AudioDevice>{{sound_server_setting("ZARVO_TEST_MIC_NAME"), true, 48000, 2},
                                      {sound_server_setting("ZARVO_TEST_SECOND_MIC_NAME"), false, 48000, 2}}));
}

TEST_F(SoundServerCapture, RecordsSpokenSpeechWithItsDurationAndLevel) {
  const Speech speech = spoken("Guten Morgen, dies ist ein Diktat.");
  ASSERT_GT(speech.frames(), 48000u);
  std::vector<float> mono;
  // The reference for the level is the plain average of left and right, still at 48 kHz.
  for (std::size_t i = 0; i + 1 < speech.interleaved.size(); i += 2)
    mono.push_back((speech.interleaved[i] + speech.interleaved[i + 1]) / 2.0f);

  auto capture = start_capture(platform::system_audio_host(), std::nullopt, 1.0f);
  ASSERT_TRUE(capture) << capture.error().message();
  EXPECT_EQ(capture->device_name(), sound_server_setting("ZARVO_TEST_MIC_NAME"));
  EXPECT_EQ(capture->sample_rate(), 48000u);
  EXPECT_EQ(capture->channels(), 2u);

  // Feeding sleeps between pieces, so it runs on a thread of its own while this one drains and
  // watches the level.
  std::thread feeder([&] { feed_microphone(speech); });
  std::vector<float> out;
  std::uint32_t loudest = 0;
  const auto give_up = std::chrono::steady_clock::now() + 20s;
  while (capture->meter()->received.load() < speech.frames() && std::chrono::steady_clock::now() < give_up) {
    drain_capture(*capture, out);
    // The level changes while the speech goes on and may end in silence, so the peak has to be
    // collected by polling.
    loudest = std::max(loudest, capture->meter()->level.load());
    std::this_thread::sleep_for(10ms);
  }
  feeder.join();
  const auto meter = capture->meter();
  finish_capture(*capture, out);

  EXPECT_EQ(meter->received.load(), speech.frames());
  EXPECT_EQ(meter->dropped.load(), 0u);
  // 48 kHz to 16 kHz leaves a third: 96000 frames would give 32000 samples, with one sample of
  // slack for rounding.
  EXPECT_NEAR(static_cast<double>(out.size()), static_cast<double>(speech.frames()) / 3.0, 1.0);
  // Resampling changes the single samples, so loudness is compared instead of values.
  EXPECT_NEAR(rms(out) / rms(mono), 1.0, 0.05);
  EXPECT_GT(loudest, 5000u);
}

TEST_F(SoundServerCapture, OpensANamedInputAndRefusesAnUnknownName) {
  auto& host = platform::system_audio_host();
  const std::string second = sound_server_setting("ZARVO_TEST_SECOND_MIC_NAME");
  auto capture = start_capture(host, second, 1.0f);
  ASSERT_TRUE(capture) << capture.error().message();
  EXPECT_EQ(capture->device_name(), second);
  drop_audio_capture(std::move(*capture));

  // The monitor of an output is refused even when asked for by name, just as the listing leaves
  // monitors out.
  auto missing = start_capture(host, std::string("Monitor of Zarvo Nullausgabe"), 1.0f);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind(), ErrorKind::input_device_unavailable);
}

}  // namespace
}  // namespace zarvo::audio
