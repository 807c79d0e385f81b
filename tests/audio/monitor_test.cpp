/*
 * Starts and stops input monitoring on a fake microphone and checks what shows from outside: level
 * events, log lines and the number of open streams. The services bundle passes the same host,
 * runtime and event sink to each start, while the slot holds the monitor that is running, if there
 * is one. Shutting down goes on after a stop call has returned, so the tests wait for the end line
 * and the closed stream. The second fixture goes through the commands, which also consult the
 * session state and the settings.
 */
#include "audio/monitor.hpp"

#include <thread>

#include <gtest/gtest.h>

#include "base/log.hpp"
#include "commands/audio.hpp"
#include "platform/fake/fake_audio_host.hpp"
#include "support/recording_event_sink.hpp"
#include "support/waiting.hpp"

namespace zarvo::audio {
namespace {

using commands::start_input_monitor;
using commands::stop_input_monitor;
using platform::SampleFormat;
using platform::StreamConfig;
using zarvo::testing::wait_until;

struct MonitorTest : ::testing::Test {
  void SetUp() override {
    runtime.start();
    device = host.add_input({"Mikrofon", StreamConfig{16000, 1, SampleFormat::f32}, {}, {}, {}});
    host.set_default_input(device);
  }
  // Stops whatever the test left running and waits for its stream to close while the runtime is
  // still alive. A stream that stays open fails the test here.
  void TearDown() override {
    stop_input_monitor(slot);
    EXPECT_TRUE(wait_until([&] { return device->open_streams() == 0; }));
  }

  std::size_t logged(std::string_view message) const { return logs.with_message(message, kMonitorLogTarget).size(); }
  std::vector<std::string> levels() const {
    std::vector<std::string> out;
    for (const auto& event : events->named(kMonitorLevelEvent)) out.push_back(event.payload_json);
    return out;
  }
  // Searches the whole history, so a payload that was sent once stays heard and a polling loop
  // cannot miss it.
  bool heard(const std::string& payload) const {
    const auto all = levels();
    return std::find(all.begin(), all.end(), payload) != all.end();
  }

  // Members are built from top to bottom and destroyed in reverse: the log capture covers the
  // whole test, and host, runtime and events exist before services takes them.
  log::LogCapture logs;
  runtime::Runtime runtime{2, 1};
  platform::fake::FakeAudioHost host;
  std::shared_ptr<platform::fake::FakeAudioDevice> device;
  std::shared_ptr<testing::RecordingEventSink> events = std::make_shared<testing::RecordingEventSink>();
  MonitorSlot slot;
  MonitorServices services{host, runtime, events};
};

TEST_F(MonitorTest, SendsTheLevelUntilStoppedThenOneZeroAndClosesTheCapture) {
  ASSERT_TRUE(start_monitor(slot, services, std::nullopt, 1.0f));
  const auto begun = logs.with_message("Mithören begonnen", kMonitorLogTarget);
  ASSERT_EQ(begun.size(), 1u);
  EXPECT_EQ(begun[0].field("device")->value, "Mikrofon");
  EXPECT_TRUE(slot.running());

  // A single feed might not be reported yet when the events are searched, so each poll feeds
  // another full-scale block and looks again.
  ASSERT_TRUE(wait_until([&] { return device->feed(std::vector<float>(160, 1.0f)) && heard("1.0"); }));
  stop_input_monitor(slot);
  EXPECT_FALSE(slot.running());
  ASSERT_TRUE(wait_until([&] { return logged("Mithören beendet") == 1 && device->open_streams() == 0; }));
  // The meter holds the fed level to the end; then comes exactly one 0.
  const auto all = levels();
  // Searching from the back finds the last full-scale event. A distance of 1 means that a single
  // event followed it, and the check after that shows it to be the zero.
  const auto last_fed = std::find(all.rbegin(), all.rend(), "1.0");
  EXPECT_EQ(std::distance(all.rbegin(), last_fed), 1);
  EXPECT_EQ(all.back(), "0.0");
}

// Looks at all captured records, not just those of the monitor's log target.
TEST_F(MonitorTest, StoppingWithNothingRunningDoesNothing) {
  stop_input_monitor(slot);
  EXPECT_TRUE(logs.records().empty());
  EXPECT_TRUE(events->events().empty());
}

TEST_F(MonitorTest, ASecondStartStopsTheFirst) {
  ASSERT_TRUE(start_monitor(slot, services, std::nullopt, 1.0f));
  ASSERT_TRUE(start_monitor(slot, services, std::string("Mikrofon"), 0.5f));
  // Both conditions are needed: the end line can appear while the first stream is still open.
  ASSERT_TRUE(wait_until([&] { return logged("Mithören beendet") == 1 && device->open_streams() == 1; }));
  EXPECT_EQ(logged("Mithören begonnen"), 2u);
  EXPECT_TRUE(slot.running());
}

// A failed start leaves the slot empty; the old monitor is not put back.
TEST_F(MonitorTest, AFailedStartReturnsTheCaptureErrorAndTheOldMonitorIsStoppedAnyway) {
  ASSERT_TRUE(start_monitor(slot, services, std::nullopt, 1.0f));
  auto failed = start_monitor(slot, services, std::string("Fehlt"), 1.0f);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind(), ErrorKind::input_device_unavailable);
  EXPECT_FALSE(slot.running());
  ASSERT_TRUE(wait_until([&] { return device->open_streams() == 0; }));
  EXPECT_EQ(logged("Mithören begonnen"), 1u);
}

// Starts that overlap must not leave a monitor running outside the slot,
// where no stop could reach it and its microphone would stay open.
TEST_F(MonitorTest, OverlappingStartsLeaveOnlyTheNewestMonitorRunning) {
  // Eight starts compete for one slot. Each must succeed, and the seven monitors that get replaced
  // must end, which makes seven end lines and one open stream.
  std::vector<std::thread> starters;
  for (int i = 0; i < 8; ++i)
    starters.emplace_back([&] { EXPECT_TRUE(start_monitor(slot, services, std::nullopt, 1.0f)); });
  for (auto& starter : starters) starter.join();
  // A stopped monitor's capture closes on the blocking pool, after its log
  // line: one stream left open for good is the fault.
  ASSERT_TRUE(wait_until([&] { return logged("Mithören beendet") == 7 && device->open_streams() == 1; }))
      << device->open_streams() << " Aufnahmen offen";

  // The eighth end line proves that the surviving monitor is the one held by the slot, since the
  // stop reaches it only from there.
  stop_input_monitor(slot);
  ASSERT_TRUE(wait_until([&] { return device->open_streams() == 0 && logged("Mithören beendet") == 8; }));
}

// Adds a second device with another format, and the application state from which the command takes
// session state, configured device and gain.
struct InputMonitorCommandTest : MonitorTest {
  void SetUp() override {
    MonitorTest::SetUp();
    host.add_input({"Zweitmikrofon", StreamConfig{48000, 2, SampleFormat::i16}, {}, {}, {}});
  }
  // Writes the state directly, without a transition, so a test can jump from one state to another
  // at will.
  void set_state(core::SessionState session) {
    state.session_status.write([&](core::SessionStatus& status) { status.state = session; });
  }
  // Takes the newest start line, because lines of earlier starts stay in the capture. The result
  // is empty if nothing has started.
  std::string opened_device() const {
    const auto begun = logs.with_message("Mithören begonnen", kMonitorLogTarget);
    return begun.empty() ? std::string() : begun.back().field("device")->value;
  }

  core::AppState state{core::Settings{}};
};

TEST_F(InputMonitorCommandTest, IsRefusedWhileADictationIsBusyAndLeavesTheRunningMonitorAlone) {
  ASSERT_TRUE(start_input_monitor(slot, services, state, std::nullopt));
  using core::SessionState;
  for (auto busy :
       {SessionState::recording, SessionState::processing, SessionState::post_processing, SessionState::inserting}) {
    set_state(busy);
    auto refused = start_input_monitor(slot, services, state, std::nullopt);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind(), ErrorKind::invalid_transition);
    EXPECT_EQ(refused.error().message(),
              "Der Vorgang ist im Zustand „" + std::string(core::session_state_name(busy)) + "“ nicht möglich.");
  }
  EXPECT_TRUE(slot.running());
  // Still one start line after four refusals: none of them opened a capture of its own.
  EXPECT_EQ(logged("Mithören begonnen"), 1u);
  // Cancelling and error leave the microphone free just as idle does.
  for (auto free : {SessionState::cancelling, SessionState::error, SessionState::idle}) {
    set_state(free);
    EXPECT_TRUE(start_input_monitor(slot, services, state, std::nullopt)) << core::session_state_name(free);
  }
}

TEST_F(InputMonitorCommandTest, TakesTheArgumentsDeviceElseTheConfiguredOneElseTheDefault) {
  ASSERT_TRUE(start_input_monitor(slot, services, state, std::nullopt));
  EXPECT_EQ(opened_device(), "Mikrofon");
  // This is a copy; the command sees the change only after replace has stored it.
  auto settings = state.settings.copy();
  settings.audio.input_device = "Zweitmikrofon";
  state.settings.replace(settings);
  ASSERT_TRUE(start_input_monitor(slot, services, state, std::nullopt));
  EXPECT_EQ(opened_device(), "Zweitmikrofon");
  // The setting still names Zweitmikrofon here, so this shows that the argument wins.
  ASSERT_TRUE(start_input_monitor(slot, services, state, std::string("Mikrofon")));
  EXPECT_EQ(opened_device(), "Mikrofon");
}

TEST_F(InputMonitorCommandTest, MetersWithTheConfiguredGain) {
  auto settings = state.settings.copy();
  settings.audio.input_gain = 0.5f;
  state.settings.replace(settings);
  ASSERT_TRUE(start_input_monitor(slot, services, state, std::nullopt));
  // Full-scale input at gain 0.5 must meter like a block of 0.5. That is about -6.02 dB, or 0.8996
  // of the range. The expected text comes from the same functions, so the strings can be compared
  // directly.
  const std::string half_scale = level_payload(block_level(std::vector<float>(160, 0.5f)));
  EXPECT_TRUE(wait_until([&] { return device->feed(std::vector<float>(160, 1.0f)) && heard(half_scale); }));
}

}  // namespace
}  // namespace zarvo::audio
