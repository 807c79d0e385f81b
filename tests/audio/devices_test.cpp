/*
 * Scripts a fake audio host with named, unnamed and formatless inputs, then checks the list that
 * get_audio_devices builds from it, the log lines left on the way and the JSON text made from such
 * a list. The comparisons rely on devices being listed in the order of the add_input calls. A log
 * capture has to exist before the listing call whose lines it counts.
 */
#include "audio/devices.hpp"

#include <gtest/gtest.h>

#include "base/log.hpp"
#include "platform/fake/fake_audio_host.hpp"

namespace zarvo::audio {
namespace {

using platform::SampleFormat;
using platform::StreamConfig;
using platform::fake::FakeAudioHost;
using platform::fake::FakeDeviceScript;

// An absent name or config scripts a device whose name or format cannot be read. The empty fields
// leave out an output format, a build error and a start error.
FakeDeviceScript input(std::optional<std::string> name, std::optional<StreamConfig> config) {
  return {std::move(name), config, {}, {}, {}};
}

// The default is matched by name, so the second Headset is marked although only the first one was
// set.
TEST(AudioDevices, ListsReadableDevicesInOrderAndMarksEveryNamesakeOfTheDefault) {
  FakeAudioHost host;
  log::LogCapture logs;
  auto headset = host.add_input(input("Headset", StreamConfig{48000, 1, SampleFormat::f32}));
  host.add_input(input(std::nullopt, StreamConfig{48000, 1, SampleFormat::f32}));
  host.add_input(input("Line", StreamConfig{44100, 2, SampleFormat::i24}));  // listed, not recordable
  host.add_input(input("Kaputt", std::nullopt));
  host.add_input(input("Headset", StreamConfig{16000, 2, SampleFormat::i16}));
  host.add_input(input("Line", StreamConfig{8000, 1, SampleFormat::i16}));
  host.set_default_input(headset);

  auto devices = get_audio_devices(host);
  ASSERT_TRUE(devices);
  // Six devices go in; the unnamed one and the one without a format drop out, which leaves four.
  EXPECT_EQ(*devices, (std::vector<AudioDevice>{{"Headset", true, 48000, 1},
                                                {"Line", false, 44100, 2},
                                                {"Headset", true, 16000, 2},
                                                {"Line", false, 8000, 1}}));
  EXPECT_EQ(logs.with_message("Gerät ohne lesbaren Namen übersprungen", kDevicesLogTarget).size(), 1u);
  const auto no_format = logs.with_message("Gerät ohne lesbares Format übersprungen", kDevicesLogTarget);
  ASSERT_EQ(no_format.size(), 1u);
  EXPECT_EQ(no_format[0].field("device")->value, "Kaputt");
  const auto found = logs.with_message("Aufnahmegeräte gefunden", kDevicesLogTarget);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].field("count")->value, "4");
}

// In the second round the default has no readable name. It is left off the list itself and offers
// no name that could mark another device.
TEST(AudioDevices, WithoutADefaultNothingIsMarked) {
  for (bool unnamed_default : {false, true}) {
    FakeAudioHost host;
    host.add_input(input("Headset", StreamConfig{48000, 1, SampleFormat::f32}));
    if (unnamed_default)
      host.set_default_input(host.add_input(input(std::nullopt, StreamConfig{48000, 1, SampleFormat::f32})));
    auto devices = get_audio_devices(host);
    ASSERT_TRUE(devices);
    ASSERT_EQ(devices->size(), 1u);
    EXPECT_FALSE(devices->front().is_default);
  }
}

// An empty host and a host with only unreadable devices must end in the same error.
TEST(AudioDevices, NothingListableIsNoInputDevice) {
  for (bool with_unusable_device : {false, true}) {
    FakeAudioHost host;
    log::LogCapture logs;
    if (with_unusable_device) host.add_input(input("Kaputt", std::nullopt));
    auto devices = get_audio_devices(host);
    ASSERT_FALSE(devices);
    EXPECT_EQ(devices.error().kind(), ErrorKind::no_input_device);
    EXPECT_TRUE(logs.with_message("Aufnahmegeräte gefunden").empty());
  }
}

TEST(AudioDevices, AnUnreadableListIsAnAudioError) {
  FakeAudioHost host;
  host.fail_listing("Dienst weg");
  auto devices = get_audio_devices(host);
  ASSERT_FALSE(devices);
  EXPECT_EQ(devices.error().message(), "Fehler im Audiosystem: Geräte nicht abfragbar: Dienst weg");
}

// Compares the raw text, so key order counts and the typographic quotes must pass through
// unescaped.
TEST(AudioDevices, ReplyKeepsTheKeyOrder) {
  EXPECT_EQ(audio_devices_json({{"Mikrofon „Büro“", true, 48000, 2}}),
            R"([{"name":"Mikrofon „Büro“","isDefault":true,"sampleRate":48000,"channels":2}])");
  EXPECT_EQ(audio_devices_json({}), "[]");
}

}  // namespace
}  // namespace zarvo::audio
