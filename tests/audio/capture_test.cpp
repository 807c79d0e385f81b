/*
 * Drives the capture code with a scripted fake host, so blocks arrive exactly when a test feeds
 * them and no sound server or real time is involved. A test adds a device, makes it the default or
 * asks for it by name, starts a capture and then pushes interleaved blocks through the device.
 * What comes out is checked in three places: the 16 kHz mono samples from draining or finishing,
 * the counters of the meter, and the collected log records. Devices must be added before the
 * start, since the start is what looks them up.
 */
#include "audio/capture.hpp"

#include <cmath>

#include <gtest/gtest.h>

#include "base/log.hpp"
#include "platform/fake/fake_audio_host.hpp"

namespace zarvo::audio {
namespace {

using platform::SampleFormat;
using platform::StreamConfig;
using platform::fake::FakeAudioDevice;
using platform::fake::FakeAudioHost;
using platform::fake::FakeDeviceScript;

// The empty fields at the end mean that building and starting the stream both succeed; the failure
// cases below fill them in.
FakeDeviceScript mic(std::string name, StreamConfig config) { return {std::move(name), config, {}, {}, {}}; }

// GoogleTest builds a new fixture for each test, so devices and log records don't carry over from
// one test to the next.
struct CaptureFixture : ::testing::Test {
  // May be called repeatedly within a test: each call adds another device and moves the default to
  // it.
  std::shared_ptr<FakeAudioDevice> add_default(StreamConfig config, std::string name = "Mikrofon") {
    auto device = host.add_input(mic(std::move(name), config));
    host.set_default_input(device);
    return device;
  }
  // For starts that must succeed. It returns a value, so it can't use ASSERT_TRUE, which needs a
  // void function.
  AudioCapture start(std::optional<std::string> name = std::nullopt, float gain = 1.0f) {
    auto capture = start_capture(host, name, gain);
    EXPECT_TRUE(capture.has_value()) << (capture ? "" : capture.error().message());
    return std::move(*capture);
  }
  // If the start succeeds against expectation, an internal error is returned, so that a following
  // check of the kind has a value to compare.
  AppError start_error(std::optional<std::string> name = std::nullopt) {
    auto capture = start_capture(host, name, 1.0f);
    EXPECT_FALSE(capture.has_value());
    return capture ? AppError(ErrorKind::internal) : capture.error();
  }

  FakeAudioHost host;
  log::LogCapture logs;
};

// Signed samples are scaled by 32768, and unsigned ones are shifted so that silence sits at 32768:
// 0.5 becomes 16384 as i16 and 49152 as u16, -0.5 becomes -16384 and 16384. For the integer
// formats the value must stay below 1, because 1.0 would give 32768, one more than an i16 holds.
template <class Sample>
Sample encode(float value) {
  if constexpr (std::is_same_v<Sample, float>)
    return value;
  else if constexpr (std::is_same_v<Sample, std::int16_t>)
    return static_cast<std::int16_t>(std::lround(value * 32768.0f));
  else
    return static_cast<std::uint16_t>(std::lround(value * 32768.0f) + 32768);
}

// Interleaved frames whose channels hold value, -value, value ...: only a
// mixer that averages every channel gets the expected mono value.
template <class Sample>
std::vector<Sample> alternating_block(std::size_t frames, std::uint16_t channels, float value) {
  std::vector<Sample> block;
  // The sign depends on the channel and not on the position in the block, so all frames are alike:
  // with three channels and 0.5 each one is 0.5, -0.5, 0.5.
  for (std::size_t f = 0; f < frames; ++f)
    for (std::uint16_t c = 0; c < channels; ++c) block.push_back(encode<Sample>(c % 2 == 0 ? value : -value));
  return block;
}

// Feeds blocks of 10 ms, as a device would deliver them: 0.25 s at 44100 Hz are 11025 frames in 25
// blocks of 441. The rate must be at least 100, or the block size would be 0 and the loop would
// not advance. The result is false as soon as one block was refused, though the remaining ones are
// still offered.
bool feed_seconds(FakeAudioDevice& device, const StreamConfig& config, double seconds, float value) {
  const auto frames = static_cast<std::size_t>(config.sample_rate * seconds);
  const std::size_t block_frames = config.sample_rate / 100;
  bool fed = true;
  for (std::size_t done = 0; done < frames; done += block_frames) {
    const std::size_t n = std::min(block_frames, frames - done);
    switch (config.format) {
      case SampleFormat::i16: fed &= device.feed(alternating_block<std::int16_t>(n, config.channels, value)); break;
      case SampleFormat::u16: fed &= device.feed(alternating_block<std::uint16_t>(n, config.channels, value)); break;
      default: fed &= device.feed(alternating_block<float>(n, config.channels, value)); break;
    }
  }
  return fed;
}

TEST_F(CaptureFixture, EveryFormatLayoutAndRateEndsAsSixteenKilohertzMono) {
  for (auto format : {SampleFormat::i16, SampleFormat::u16, SampleFormat::f32})
    for (std::uint16_t channels : {1, 2, 3})
      for (std::uint32_t rate : {8000u, 16000u, 44100u, 48000u}) {
        const StreamConfig config{rate, channels, format};
        const std::string label =
            platform::sample_format_upper_name(format) + " " + std::to_string(channels) + "ch " + std::to_string(rate);
        // The average of the alternating channels: 0.5 for one, (0.5 - 0.5) / 2 = 0 for two and
        // (0.5 - 0.5 + 0.5) / 3, about 0.167, for three. Taking only the first channel would give
        // 0.5 each time.
        const float expected = channels == 1 ? 0.5f : channels == 2 ? 0.0f : 0.5f / 3.0f;
        auto device = add_default(config);
        // The fixture's log spans all 36 combinations, so it is emptied for the checks below to
        // find exactly one start and one end record.
        logs.clear();
        auto capture = start(std::nullopt, 2.0f);
        ASSERT_TRUE(feed_seconds(*device, config, 0.25, 0.5f)) << label;
        std::vector<float> out;
        finish_capture(capture, out);
        drop_audio_capture(std::move(capture));

        // A quarter second at 16 kHz is 4000 samples. From 44100 Hz the ratio is 160/441, neither
        // a whole factor nor a whole divisor, so one sample of rounding is allowed there; the
        // other rates must hit it exactly.
        EXPECT_NEAR(static_cast<double>(out.size()), 4000.0, rate == 44100 ? 1.0 : 0.0) << label;
        // The input is constant, so the middle sample shows the settled value, away from the edges
        // where a resampler still runs in or out.
        EXPECT_NEAR(out[out.size() / 2], 2.0f * expected, 1e-3f) << label;
        const auto started = logs.with_message("Aufnahme gestartet", kCaptureLogTarget);
        ASSERT_EQ(started.size(), 1u) << label;
        EXPECT_EQ(started[0].field("format")->value, platform::sample_format_upper_name(format)) << label;
        EXPECT_EQ(started[0].field("sample_rate")->value, std::to_string(rate)) << label;
        const auto finished = logs.with_message("Aufnahme beendet", kCaptureLogTarget);
        ASSERT_EQ(finished.size(), 1u) << label;
        // The log counts frames as the device delivered them, before resampling: 11025 at 44100
        // Hz, not 4000.
        EXPECT_EQ(finished[0].field("frames")->value, std::to_string(rate / 4)) << label;
        EXPECT_EQ(finished[0].field("dropped")->value, "0") << label;
        EXPECT_EQ(device->open_streams(), 0u) << label;
      }
}

TEST_F(CaptureFixture, StreamIsOpenedInTheDevicesOwnConfiguration) {
  // Neither the rate nor the channel count matches the 16 kHz mono output, so a stream opened in
  // the output format would be noticed.
  const StreamConfig config{44100, 2, SampleFormat::i16};
  auto device = add_default(config, "Headset");
  auto capture = start();
  EXPECT_EQ(capture.device_name(), "Headset");
  EXPECT_EQ(capture.sample_rate(), 44100u);
  EXPECT_EQ(capture.channels(), 2u);
  ASSERT_TRUE(device->last_config());
  EXPECT_EQ(device->last_config()->sample_rate, 44100u);
  EXPECT_EQ(device->last_config()->channels, 2u);
}

TEST_F(CaptureFixture, GainActsBeforeTheLevelAndATrailingPartialFrameIsIgnored) {
  auto device = add_default({16000, 2, SampleFormat::f32});
  auto capture = start(std::nullopt, 0.5f);
  // The frames average to 0.3 and 1.0, and the gain of 0.5 makes them 0.15 and 0.5. The fifth
  // sample has no partner and must not count as a frame.
  device->feed(std::vector<float>{0.2f, 0.4f, 1.0f, 1.0f, 0.9f});  // two frames and a stray sample
  EXPECT_EQ(capture.meter()->received.load(), 2u);
  // The expected level is computed from the samples after the gain; a level measured before it
  // would come from 0.3 and 1.0 instead.
  EXPECT_EQ(capture.meter()->level.load(), block_level(std::vector<float>{0.15f, 0.5f}));
  std::vector<float> out;
  EXPECT_EQ(drain_capture(capture, out), 2u);
  EXPECT_FLOAT_EQ(out[0], 0.15f);
  EXPECT_FLOAT_EQ(out[1], 0.5f);

  // Without new samples the level has to fall to 0 rather than stay at that of the previous block.
  device->feed(std::vector<float>{});
  EXPECT_EQ(capture.meter()->level.load(), 0u);  // an empty block is silence
}

TEST_F(CaptureFixture, GainZeroSilencesEverything) {
  auto device = add_default({48000, 1, SampleFormat::f32});
  auto capture = start(std::nullopt, 0.0f);
  device->feed(std::vector<float>(480, 0.8f));
  EXPECT_EQ(capture.meter()->level.load(), 0u);
  std::vector<float> out;
  finish_capture(capture, out);
  // Exact zeros are expected, because resampling silence can't bring back any signal.
  for (float s : out) ASSERT_EQ(s, 0.0f);
}

TEST_F(CaptureFixture, AFullRingDropsTheNewBlockWholeAndKeepsTheOlderOnes) {
  // 16 kHz passes through, so what comes out is what the ring kept.
  auto device = add_default({16000, 1, SampleFormat::f32});
  auto capture = start();
  const std::size_t ten_seconds = 160000;
  // Three blocks of 160000 samples are 480000, which is 30 s at 16 kHz.
  for (float value : {0.1f, 0.2f, 0.3f}) device->feed(std::vector<float>(ten_seconds, value));  // 30 s: full
  device->feed(std::vector<float>(ten_seconds, 0.9f));
  EXPECT_EQ(capture.meter()->dropped.load(), ten_seconds);
  // Received counts dropped frames too: 640000 arrived, of which 480000 were kept and 160000
  // dropped.
  EXPECT_EQ(capture.meter()->received.load(), 4 * ten_seconds);

  std::vector<float> out;
  EXPECT_EQ(drain_capture(capture, out), 3 * ten_seconds);
  // The oldest value still comes first and 0.3 last, so the fourth block neither overwrote
  // anything nor got in partly.
  EXPECT_EQ(out.front(), 0.1f);
  EXPECT_EQ(out.back(), 0.3f);

  device->feed(std::vector<float>(100, 0.7f));  // room again
  // Draining appends to the vector, so it is emptied to look at the new block alone.
  out.clear();
  EXPECT_EQ(drain_capture(capture, out), 100u);
  EXPECT_EQ(out.back(), 0.7f);
  // The dropped counter is a running total: draining makes room but doesn't reset it.
  EXPECT_EQ(capture.meter()->dropped.load(), ten_seconds);
  EXPECT_EQ(drain_capture(capture, out), 0u);
}

// At 16 kHz there is no resampler that could hold back a tail, so finishing after a complete drain
// has nothing left to add. Extra samples here would mean padding or a block delivered twice.
TEST_F(CaptureFixture, PassthroughFinishAddsNothingAfterTheLastDrain) {
  auto device = add_default({16000, 1, SampleFormat::i16});
  auto capture = start();
  device->feed(std::vector<std::int16_t>(1600, 1000));
  std::vector<float> out;
  EXPECT_EQ(drain_capture(capture, out), 1600u);
  finish_capture(capture, out);
  EXPECT_EQ(out.size(), 1600u);
}

TEST_F(CaptureFixture, DroppingStopsTheStreamAndTheMeterOutlivesIt) {
  auto device = add_default({48000, 1, SampleFormat::f32});
  auto capture = start();
  device->feed(std::vector<float>(480, 1.0f));
  // The meter is fetched before the capture is moved away, since the capture must not be used
  // afterwards.
  const auto meter = capture.meter();
  drop_audio_capture(std::move(capture));
  EXPECT_EQ(device->open_streams(), 0u);
  EXPECT_FALSE(device->feed(std::vector<float>(480, 0.0f)));
  // 10000 is the level of a full-scale block. It also shows that the refused block of zeros never
  // reached the meter, as that would have set it to 0.
  EXPECT_EQ(meter->level.load(), 10000u);
  // Dropping discards a recording, so it leaves no end record; finishing is what writes one.
  EXPECT_TRUE(logs.with_message("Aufnahme beendet").empty());
}

TEST_F(CaptureFixture, StreamErrorsAreLoggedByKindAndTheCaptureGoesOn) {
  auto device = add_default({48000, 1, SampleFormat::f32});
  auto capture = start();
  // This error carries no text of its own, so the log falls back to a fixed description of its
  // kind, whereas the next one is logged with the text it brings.
  device->raise({platform::StreamErrorKind::Xrun, std::nullopt});
  device->raise({platform::StreamErrorKind::DeviceNotAvailable, std::string("Gerät entfernt")});

  const auto xrun = logs.with_message("Aussetzer im Audiostrom", kCaptureLogTarget);
  ASSERT_EQ(xrun.size(), 1u);
  // An xrun is logged at debug level, other stream errors at error level, and neither kind ends
  // the capture.
  EXPECT_EQ(xrun[0].level, log::Level::debug);
  EXPECT_EQ(xrun[0].field("error")->value, "Pufferüberlauf oder -unterlauf");
  const auto other = logs.with_message("Fehler im Audiostrom", kCaptureLogTarget);
  ASSERT_EQ(other.size(), 1u);
  EXPECT_EQ(other[0].level, log::Level::error);
  EXPECT_EQ(other[0].field("error")->value, "Gerät entfernt");
  EXPECT_EQ(other[0].field("kind")->value, "DeviceNotAvailable");

  EXPECT_TRUE(device->feed(std::vector<float>(480, 0.5f)));
  EXPECT_EQ(capture.meter()->received.load(), 480u);
}

TEST_F(CaptureFixture, ANamedDeviceIsMatchedExactlyAndTheFirstOfTwoNamesakesWins) {
  // The namesakes differ in their rate, which tells below which of the two was opened.
  auto first = host.add_input(mic("USB Mikrofon", {48000, 1, SampleFormat::f32}));
  auto second = host.add_input(mic("USB Mikrofon", {16000, 1, SampleFormat::f32}));
  host.add_input({std::nullopt, StreamConfig{48000, 1, SampleFormat::f32}, {}, {}, {}});  // unreadable name
  auto capture = start(std::string("USB Mikrofon"));
  EXPECT_EQ(capture.sample_rate(), 48000u);
  EXPECT_EQ(first->open_streams(), 1u);
  EXPECT_EQ(second->open_streams(), 0u);

  // Differs from the existing name only in case. The search runs past both namesakes and the
  // nameless device without a match, and the error's detail names what was asked for.
  const AppError missing = start_error(std::string("usb mikrofon"));
  EXPECT_EQ(missing.kind(), ErrorKind::input_device_unavailable);
  EXPECT_EQ(missing.detail(), "usb mikrofon");
}

TEST_F(CaptureFixture, ADefaultDeviceWithoutReadableNameIsUnknown) {
  // Without a name this device can't be asked for by name, but as the default it must still be
  // usable, under a substitute name.
  auto device = host.add_input({std::nullopt, StreamConfig{48000, 1, SampleFormat::f32}, {}, {}, {}});
  host.set_default_input(device);
  EXPECT_EQ(start().device_name(), "Unbekannt");
}

TEST_F(CaptureFixture, RatesAtTheLimitsAreAccepted) {
  // Both limits belong to the accepted range; their neighbours 3999 and 384001 are refused in the
  // next test.
  for (std::uint32_t rate : {4000u, 384000u}) {
    add_default({rate, 1, SampleFormat::f32});
    EXPECT_EQ(start().sample_rate(), rate);
  }
}

// Each row breaks one step of the start, in the order configuration, rate, sample format, building
// the stream and starting it. The messages are compared whole, as they are texts meant for the
// user.
TEST_F(CaptureFixture, StartFailuresCarryTheirKindAndDetail) {
  using platform::BuildErrorKind;
  struct Case {
    const char* name;
    FakeDeviceScript script;
    ErrorKind kind;
    std::string message;
  };
  const StreamConfig good{48000, 2, SampleFormat::f32};
  // The configuration is a good one, so the start gets as far as building the stream. Of the build
  // errors, only the kind "other" shows the text "kaputt" in its message; busy, gone and denied
  // have wordings of their own.
  auto with_build_error = [&](BuildErrorKind kind) {
    return FakeDeviceScript{"Mikrofon", good, {}, platform::BuildStreamError{kind, "kaputt"}, {}};
  };
  const std::vector<Case> cases = {
      {"no configuration",
       {"Mikrofon", {}, {}, {}, {}},
       ErrorKind::audio,
       "Fehler im Audiosystem: Format nicht abfragbar: Gerät hat keine Aufnahmerichtung"},
      {"rate 0", mic("Mikrofon", {0, 2, SampleFormat::f32}), ErrorKind::audio,
       "Fehler im Audiosystem: Abtastrate 0 ist ungültig"},
      {"rate 3999", mic("Mikrofon", {3999, 2, SampleFormat::f32}), ErrorKind::audio,
       "Fehler im Audiosystem: Abtastrate 3999 Hz liegt ausserhalb des unterstützten Bereichs"},
      {"rate 384001", mic("Mikrofon", {384001, 2, SampleFormat::f32}), ErrorKind::audio,
       "Fehler im Audiosystem: Abtastrate 384001 Hz liegt ausserhalb des unterstützten Bereichs"},
      {"24 bit", mic("Mikrofon", {48000, 2, SampleFormat::i24}), ErrorKind::audio,
       "Fehler im Audiosystem: Nicht unterstütztes Audioformat: i24"},
      {"dsd", mic("Mikrofon", {48000, 2, SampleFormat::dsd_u16}), ErrorKind::audio,
       "Fehler im Audiosystem: Nicht unterstütztes Audioformat: dsdu16"},
      {"busy", with_build_error(BuildErrorKind::device_busy), ErrorKind::audio,
       "Fehler im Audiosystem: Das Mikrofon wird von einer anderen Anwendung belegt."},
      {"gone", with_build_error(BuildErrorKind::device_not_available), ErrorKind::no_input_device,
       "Es wurde kein Aufnahmegerät gefunden."},
      {"denied", with_build_error(BuildErrorKind::permission_denied), ErrorKind::microphone_access_denied,
       "Der Zugriff auf das Mikrofon wurde verweigert."},
      {"other build error", with_build_error(BuildErrorKind::other), ErrorKind::audio,
       "Fehler im Audiosystem: Audiostrom nicht aufbaubar: kaputt"},
      {"not startable",
       {"Mikrofon", good, {}, {}, std::string("läuft nicht")},
       ErrorKind::audio,
       "Fehler im Audiosystem: Aufnahme nicht startbar: läuft nicht"},
  };
  for (const auto& c : cases) {
    // A host for each case keeps the devices of earlier rows out of the lookup.
    FakeAudioHost local;
    auto device = local.add_input(c.script);
    local.set_default_input(device);
    log::LogCapture quiet;
    auto result = start_capture(local, std::nullopt, 1.0f);
    ASSERT_FALSE(result) << c.name;
    EXPECT_EQ(result.error().kind(), c.kind) << c.name;
    EXPECT_EQ(result.error().message(), c.message) << c.name;
    // Matters most for the "not startable" row: there the stream was already built when the start
    // failed, and it has to be closed again.
    EXPECT_EQ(device->open_streams(), 0u) << c.name;
    // A failed start reports through its result alone, so "Aufnahme gestartet" may be logged only
    // once the stream really runs.
    EXPECT_TRUE(quiet.records().empty()) << c.name;
  }
}

TEST_F(CaptureFixture, WithoutDevicesOrListTheStartFails) {
  EXPECT_EQ(start_error().kind(), ErrorKind::no_input_device);
  host.fail_listing("Dienst weg");
  // A name is given because finding it needs the device list. The failed listing is reported as an
  // audio error and not as an unavailable device, since it is unknown whether the device exists.
  const AppError listing = start_error(std::string("Mikrofon"));
  EXPECT_EQ(listing.kind(), ErrorKind::audio);
  EXPECT_EQ(listing.detail(), "Geräte nicht abfragbar: Dienst weg");
}

}  // namespace
}  // namespace zarvo::audio
