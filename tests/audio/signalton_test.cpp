/*
 * Follows signal tones from their bytes to the device: the headers and peaks of the built-in
 * clips, the playback state, whole clips on a fake output and the log line left by a failure.
 * TonePlayback turns decoded samples into silence, sound and silence again, one value per call,
 * and tone_callback spreads these values over a device buffer. play_clip blocks while the device
 * draws them, so tests that play a clip run it on a second thread and meanwhile pull buffers or
 * advance a manual clock.
 */
#include "audio/signalton.hpp"

#include <cmath>
#include <cstring>
#include <future>
#include <thread>

#include <gtest/gtest.h>

#include "audio/signalton_clips.hpp"
#include "audio/tone_playback.hpp"
#include "audio/wav.hpp"
#include "base/log.hpp"
#include "platform/fake/fake_audio_host.hpp"
#include "support/waiting.hpp"

namespace zarvo::audio {
namespace {

using namespace std::chrono_literals;
using platform::SampleFormat;
using platform::StreamConfig;
using platform::fake::FakeAudioDevice;
using platform::fake::FakeAudioHost;
using platform::fake::FakeDeviceScript;

// The order must match the file sizes in the clip test, which are looked up with the same index.
constexpr std::array kSets{SignalToneSet::plain, SignalToneSet::bell, SignalToneSet::wood, SignalToneSet::glide,
                           SignalToneSet::chord};

// Puts the lowest byte first whatever the machine's own byte order is. The top byte is cast before
// the shift because, as an int, a value of 128 or more would run into the sign bit.
std::uint32_t le32(std::span<const std::uint8_t> b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
std::uint16_t le16(std::span<const std::uint8_t> b, std::size_t at) {
  return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}
// Samples begin at byte 44, right behind the header, and take two bytes each. The index is not
// checked and must stay below (size - 44) / 2.
std::int16_t pcm_sample(std::span<const std::uint8_t> clip, std::size_t index) {
  return static_cast<std::int16_t>(le16(clip, 44 + 2 * index));
}

TEST(SignalToneClips, HaveTheFormSizeAndPeakOfTheirSet) {
  const std::array<std::uint32_t, 5> file_sizes{9932, 16364, 12524, 12524, 12140};
  for (std::size_t s = 0; s < kSets.size(); ++s)
    for (auto kind : {SignalToneKind::start, SignalToneKind::stopp}) {
      const auto clip = signal_tone_clip(kSets[s], kind);
      const std::string label =
          std::string(signal_tone_set_name(kSets[s])) + "/" + std::string(signal_tone_kind_name(kind));
      // Has to come first and end the test on a mismatch, because the reads below use fixed
      // offsets into the clip.
      ASSERT_EQ(clip.size(), file_sizes[s]) << label;
      EXPECT_EQ(std::memcmp(clip.data(), "RIFF", 4), 0) << label;
      // The RIFF length leaves out its own first 8 bytes: a file of 9932 bytes states 9924.
      EXPECT_EQ(le32(clip, 4), clip.size() - 8) << label;
      EXPECT_EQ(std::memcmp(clip.data() + 8, "WAVEfmt ", 8), 0) << label;
      EXPECT_EQ(le32(clip, 16), 16u) << label;
      // Format 1 is plain PCM; the next field is the channel count.
      EXPECT_EQ(le16(clip, 20), 1u) << label;
      EXPECT_EQ(le16(clip, 22), 1u) << label;
      EXPECT_EQ(le32(clip, 24), 48000u) << label;
      // Bytes per second: 48000 frames of one 2-byte sample.
      EXPECT_EQ(le32(clip, 28), 96000u) << label;
      EXPECT_EQ(le16(clip, 32), 2u) << label;
      EXPECT_EQ(le16(clip, 34), 16u) << label;
      EXPECT_EQ(std::memcmp(clip.data() + 36, "data", 4), 0) << label;
      EXPECT_EQ(le32(clip, 40), clip.size() - 44) << label;

      const std::size_t samples = (clip.size() - 44) / 2;
      int peak = 0;
      for (std::size_t i = 0; i < samples; ++i) peak = std::max(peak, std::abs(int{pcm_sample(clip, i)}));
      EXPECT_EQ(peak, kind == SignalToneKind::start ? 720 : 524) << label;
      // Beginning and ending at zero lets the tone join the silence around it without a click.
      EXPECT_EQ(pcm_sample(clip, 0), 0) << label;
      EXPECT_EQ(pcm_sample(clip, samples - 1), 0) << label;

      auto decoded = decode_wav(clip);
      ASSERT_TRUE(decoded) << label;
      EXPECT_EQ(decoded->sample_rate, 48000u);
      EXPECT_EQ(decoded->samples.size(), samples);
    }
}

// Lead-in and tail are 40 ms and 160 ms in device frames: at 44100 Hz that is 1764 and 7056. A
// device that reports zeros is treated as one channel at a rate of 1, which avoids a division by
// zero; its lead-in is cut to 0, but the tail is still 1.
TEST(TonePlayback, LeadInStepAndTailFollowTheDevice) {
  struct Case {
    StreamConfig device;
    double step;
    std::uint16_t channels;
    std::uint32_t lead_in, tail;
  };
  for (const auto& c :
       {Case{{44100, 2, SampleFormat::f32}, 48000.0 / 44100.0, 2, 1764, 7056},
        Case{{48000, 1, SampleFormat::i16}, 1.0, 1, 1920, 7680}, Case{{0, 0, SampleFormat::f32}, 48000.0, 1, 0, 1}}) {
    TonePlayback playback({0.5f}, 48000, c.device);
    EXPECT_DOUBLE_EQ(playback.step, c.step) << c.device.sample_rate;
    EXPECT_EQ(playback.channels, c.channels) << c.device.sample_rate;
    EXPECT_EQ(playback.lead_in, c.lead_in) << c.device.sample_rate;
    EXPECT_EQ(playback.tail, c.tail) << c.device.sample_rate;
  }
}

TEST(TonePlayback, InterpolatesTheLastSampleTowardSilenceAndIsDoneAfterTheTail) {
  // At 96 kHz the position moves by half a clip sample per frame, so the values lie at 0, 0.5, 1
  // and 1.5. The last one is halfway between 0.5 and the silence behind the clip, hence 0.25.
  TonePlayback playback({1.0f, 0.5f}, 48000, {96000, 1, SampleFormat::f32});
  for (int i = 0; i < 3840; ++i) ASSERT_EQ(playback.next_value(), 0.0f);
  for (float expected : {1.0f, 0.75f, 0.5f, 0.25f}) EXPECT_FLOAT_EQ(playback.next_value(), expected);
  // The tail is 15360 frames. After 15359 of them the playback is not done yet; the next one sets
  // the flag, and further calls keep giving silence.
  for (int i = 0; i < 15359; ++i) ASSERT_EQ(playback.next_value(), 0.0f);
  EXPECT_FALSE(playback.done.load());
  EXPECT_EQ(playback.next_value(), 0.0f);
  EXPECT_TRUE(playback.done.load());
  EXPECT_EQ(playback.next_value(), 0.0f);
}

TEST(TonePlayback, WritesEachFormatToEveryChannelOfAFrameAndFillsAPartialFrame) {
  // The first argument only selects the sample type; its value is not used.
  auto fill = [](auto sample_type, std::size_t buffer_size) {
    using Sample = decltype(sample_type);
    TonePlayback playback({0.5f, -1.0f, 1.0f}, 48000, {48000, 2, SampleFormat::f32});
    // Cuts the lead-in from 1920 frames to one, so that a short buffer shows both silence and
    // sound.
    playback.lead_in = 1;
    std::vector<Sample> buffer(buffer_size);
    tone_callback(playback, std::span<Sample>(buffer));
    return buffer;
  };
  // Seven entries are three and a half stereo frames; the fourth frame still gets its first
  // channel.
  EXPECT_EQ(fill(float{}, 7), (std::vector<float>{0, 0, 0.5f, 0.5f, -1, -1, 1}));
  // 0.5 * 32767 is 16383.5 and gets cut to 16383. Full scale is 32767 on both sides, so -32768
  // does not occur here.
  EXPECT_EQ(fill(std::int16_t{}, 7), (std::vector<std::int16_t>{0, 0, 16383, 16383, -32767, -32767, 32767}));
  // Unsigned samples have their silence at 32768: -1 becomes 32768 - 32767 = 1, and 0.5 becomes
  // 49151.
  EXPECT_EQ(fill(std::uint16_t{}, 7), (std::vector<std::uint16_t>{32768, 32768, 49151, 49151, 1, 1, 65535}));
}

// Plays a clip on a thread as the tone thread does, while this thread acts
// as the device pulling buffers; returns the result and everything pulled.
template <class Sample>
std::pair<Result<void>, std::vector<Sample>> play_on_fake(FakeAudioHost& host, FakeAudioDevice& device,
                                                          std::span<const std::uint8_t> clip) {
  // Nobody advances this clock, so the playback cannot end by its time limit and has to be drawn
  // to the end.
  ManualClock clock;
  auto result = std::async(std::launch::async, [&] { return play_clip(host, clock, clip); });
  std::vector<Sample> pulled;
  while (result.wait_for(0ms) != std::future_status::ready) {
    auto chunk = device.pull<Sample>(480);
    // An empty pull means there is nothing to fetch at the moment; the pause leaves the playing
    // thread time to go on.
    if (chunk.empty()) std::this_thread::sleep_for(1ms);
    pulled.insert(pulled.end(), chunk.begin(), chunk.end());
  }
  return {result.get(), std::move(pulled)};
}

TEST(PlayClip, PlaysTheClipBetweenLeadInAndTailAndClosesTheDevice) {
  FakeAudioHost host;
  auto device = host.add_output({"Lautsprecher", {}, StreamConfig{48000, 1, SampleFormat::i16}, {}, {}});
  host.set_default_output(device);
  const auto clip = signal_tone_clip(SignalToneSet::plain, SignalToneKind::start);
  auto [result, pulled] = play_on_fake<std::int16_t>(host, *device, clip);
  ASSERT_TRUE(result) << result.error().detail();
  EXPECT_EQ(device->open_streams(), 0u);

  const std::size_t samples = (clip.size() - 44) / 2;
  // A lower bound, because the device may pull past the tail before the playing thread has closed
  // the stream. The last loop requires all such extra values to be silence.
  ASSERT_GE(pulled.size(), 1920 + samples + 7680);
  for (std::size_t i = 0; i < 1920; ++i) ASSERT_EQ(pulled[i], 0) << i;
  for (std::size_t i = 0; i < samples; ++i) {
    // Repeats the conversion of the playback: divided by 32768, multiplied by 32767 and cut. A
    // sample of 720 therefore arrives as 719.
    const float value = static_cast<float>(pcm_sample(clip, i)) / 32768.0f;
    ASSERT_EQ(pulled[1920 + i], static_cast<std::int16_t>(value * 32767.0f)) << i;
  }
  for (std::size_t i = 1920 + samples; i < pulled.size(); ++i) ASSERT_EQ(pulled[i], 0) << i;
}

TEST(PlayClip, StereoDevicesHearTheSameOnBothChannels) {
  FakeAudioHost host;
  auto device = host.add_output({"Lautsprecher", {}, StreamConfig{44100, 2, SampleFormat::f32}, {}, {}});
  host.set_default_output(device);
  auto [result, pulled] =
      play_on_fake<float>(host, *device, signal_tone_clip(SignalToneSet::bell, SignalToneKind::stopp));
  ASSERT_TRUE(result);
  float loudest = 0;
  for (std::size_t i = 0; i + 1 < pulled.size(); i += 2) {
    ASSERT_EQ(pulled[i], pulled[i + 1]) << i;
    loudest = std::max(loudest, std::fabs(pulled[i]));
  }
  // At 44100 Hz the output positions can miss the clip's highest sample, so the peak is compared
  // with a tolerance.
  EXPECT_NEAR(loudest, 524.0f / 32768.0f, 0.001f);
}

TEST(PlayClip, GivesUpAfterTwoSecondsWhenTheDeviceStopsAsking) {
  FakeAudioHost host;
  auto device = host.add_output({"Lautsprecher", {}, StreamConfig{48000, 2, SampleFormat::f32}, {}, {}});
  host.set_default_output(device);
  ManualClock clock;
  auto result = std::async(std::launch::async, [&] {
    return play_clip(host, clock, signal_tone_clip(SignalToneSet::wood, SignalToneKind::start));
  });
  ASSERT_TRUE(zarvo::testing::wait_until([&] { return device->open_streams() == 1; }));
  // Nothing asks for data and no time passes: the playback keeps waiting.
  EXPECT_EQ(result.wait_for(30ms), std::future_status::timeout);
  int steps = 0;
  // Each step moves the clock by half a second and then gives the thread 10 ms of real time to
  // notice. The limit of 100 ends the loop if it never gives up.
  while (result.wait_for(10ms) != std::future_status::ready && steps < 100) {
    clock.advance(500ms);
    ++steps;
  }
  EXPECT_GE(steps, 4);  // not before two seconds have passed on its clock
  ASSERT_LT(steps, 100);
  // Giving up on a silent device counts as success, and the stream is closed all the same.
  EXPECT_TRUE(result.get());
  EXPECT_EQ(device->open_streams(), 0u);
}

TEST(PlayClip, FailuresAreReportedAsText) {
  using platform::BuildErrorKind;
  const StreamConfig good{48000, 2, SampleFormat::f32};
  struct Case {
    // Absent means that the host has no output device at all.
    std::optional<FakeDeviceScript> output;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {std::nullopt, "kein Ausgabegerät"},
      {FakeDeviceScript{"Mikrofon", good, {}, {}, {}}, "Format nicht abfragbar: Gerät hat keine Wiedergaberichtung"},
      {FakeDeviceScript{"Box", {}, StreamConfig{48000, 2, SampleFormat::i24}, {}, {}},
       "Ausgabeformat I24 wird nicht bedient"},
      {FakeDeviceScript{"Box", {}, StreamConfig{48000, 2, SampleFormat::u8}, {}, {}},
       "Ausgabeformat U8 wird nicht bedient"},
      {FakeDeviceScript{"Box", {}, good, platform::BuildStreamError{BuildErrorKind::device_busy, "belegt"}, {}},
       "Strom nicht aufbaubar: belegt"},
      {FakeDeviceScript{"Box", {}, good, {}, std::string("stumm")}, "nicht startbar: stumm"},
  };
  for (const auto& c : cases) {
    FakeAudioHost host;
    if (c.output) host.set_default_output(host.add_output(*c.output));
    // No case gets as far as playing, so the real clock costs no waiting time.
    auto result = play_clip(host, system_clock(), signal_tone_clip(SignalToneSet::chord, SignalToneKind::start));
    ASSERT_FALSE(result) << c.reason;
    EXPECT_EQ(result.error().detail(), c.reason);
  }
  FakeAudioHost host;
  // This host has no output device either, yet the error is about the bytes: the clip is decoded
  // before a device is looked up.
  EXPECT_EQ(play_clip(host, system_clock(), std::vector<std::uint8_t>{1, 2, 3}).error().detail(),
            "Keine RIFF/WAVE-Datei");
}

TEST(SignalToneThread, AToneThatCannotPlayLeavesOneDebugLine) {
  FakeAudioHost host;
  log::LogCapture logs;
  // Called directly instead of on a thread of its own, so the log line is there once the call
  // returns.
  signal_tone_thread(host, SignalToneKind::stopp, SignalToneSet::glide);
  const auto lines = logs.with_message("Signalton nicht abgespielt", kSignaltonLogTarget);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].level, log::Level::debug);
  EXPECT_EQ(lines[0].field("ton")->value, "stopp");
  EXPECT_EQ(lines[0].field("satz")->value, "glide");
  EXPECT_EQ(lines[0].field("grund")->value, "kein Ausgabegerät");
}

TEST(SignalToneSet, WordsRoundTrip) {
  for (auto set : kSets) EXPECT_EQ(parse_signal_tone_set(signal_tone_set_name(set)), set);
  // A word that names no set gives an empty result instead of falling back to some set.
  EXPECT_EQ(parse_signal_tone_set("Bell"), std::nullopt);
}

}  // namespace
}  // namespace zarvo::audio
