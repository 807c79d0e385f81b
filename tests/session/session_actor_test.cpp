/*
 * Drives the SessionActor through whole dictations and edit runs by sending it session events,
 * with SessionWorld's fakes for audio, speech, language model, insertion, Discord and add-ons.
 * Audio is queued with speak() and collected by tick() or by the stop of the recording, after
 * which the pipeline runs on the same io_context. The fixture's tests call the actor directly; the
 * loop tests at the end reach it through a channel and a SessionHandle. Order matters throughout:
 * settings and fakes are prepared before the event that reads them.
 */
#include "session/session_actor.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "base/log.hpp"
#include "session/session_loop.hpp"
#include "support/session_fakes.hpp"
#include "support/waiting.hpp"

namespace zarvo::session {
namespace {

using testing::session::SessionWorld;

// Everything runs on the test thread except work on the blocking pool, so a test can stop between
// two events and look at the state. The world is declared before the actor, which is built from
// its services.
class SessionActorTest : public ::testing::Test {
 protected:
  // May also be called in the middle of a recording: the length limit is read again at a tick,
  // whereas the detection keeps the sensitivity it started with.
  void configure(const std::function<void(core::Settings&)>& change) {
    auto s = world.app_state->settings.copy();
    change(s);
    world.app_state->settings.replace(std::move(s));
  }

  // Handles the events one after the other and runs what they started.
  void send(std::initializer_list<SessionEvent> events) {
    for (auto event : events) {
      asio::co_spawn(world.io, actor.handle(event), asio::detached);
      // Finishes the ready work of one event before the next is handled, so a list such as press
      // and release can't overlap.
      run_ready();
    }
  }

  // Runs handlers until nothing is ready; a task waiting on the language
  // model stays suspended.
  void run_ready() {
    world.io.restart();
    // A round first runs what is ready, then waits up to 2 ms for work that comes back from
    // another thread. The first round that finds neither ends the loop, and the bound of 200 keeps
    // handlers that go on rescheduling themselves from hanging the test.
    for (int i = 0; i < 200; ++i) {
      if (world.io.poll() == 0 && world.io.run_one_for(std::chrono::milliseconds(2)) == 0) break;
    }
  }

  // Queues one batch and doesn't touch the actor. The default level counts as speech for the
  // silence stop, and 0 is silence.
  void speak(std::size_t samples, float level = 0.1f) {
    world.audio->batches->push_back(std::vector<float>(samples, level));
  }

  SessionWorld world;
  SessionActor actor{world.services()};
};

TEST_F(SessionActorTest, ToggleModePressReleasePressReleaseMakesOneRecording) {
  configure([](core::Settings& s) { s.hotkey.mode = core::HotkeyMode::toggle; });
  log::LogCapture logs;
  send({SessionEvent::HotkeyPressed, SessionEvent::HotkeyReleased});
  EXPECT_EQ(world.state(), core::SessionState::recording);
  speak(16000);
  actor.tick();
  // The second press merely arms the release, so the recording goes on until the key comes up.
  send({SessionEvent::HotkeyPressed});
  EXPECT_EQ(world.state(), core::SessionState::recording);
  send({SessionEvent::HotkeyReleased});
  EXPECT_EQ(world.audio->requested.size(), 1u);
  EXPECT_EQ(logs.with_message("Aufnahme per Diktattaste beendet").size(), 1u);
  EXPECT_EQ(world.speech->recognizer->calls, std::vector<std::size_t>{16000});
  EXPECT_EQ(world.text_target->inserted, std::vector<std::string>{"Hallo Welt."});
  EXPECT_EQ(world.state(), core::SessionState::idle);
}

// Stopping empties the buffer but keeps its memory, so the next recording needn't grow it again
// while audio arrives.
TEST_F(SessionActorTest, PushToTalkReleaseStopsAndTheBufferKeepsItsCapacity) {
  send({SessionEvent::HotkeyPressed});
  speak(3200);
  actor.tick();
  EXPECT_EQ(actor.buffered_samples(), 3200u);
  send({SessionEvent::HotkeyReleased});
  EXPECT_EQ(actor.buffered_samples(), 0u);
  EXPECT_GE(actor.buffer_capacity(), kSampleBufferCapacity);
  EXPECT_EQ(world.events->named("transcript").size(), 1u);
}

// The detection is fed while the user speaks, with the sensitivity the
// recording started with; a cancelled recording's detection is dropped and
// the next recording starts its own.
TEST_F(SessionActorTest, TheDetectionFollowsEachRecordingAndACancelledOneIsDropped) {
  world.speech->vad = std::make_shared<testing::session::FakeVad>();
  world.speech->vad->range = speech::SpeechRange{0, 1000};
  auto& detections = *world.speech->vad->log;
  // The detection works on the blocking pool: handlers run until it is done.
  auto run_until = [&](auto condition) {
    // The handlers run before the lock is taken, and the condition is checked under it, because
    // the detection writes its log from another thread.
    return testing::wait_until([&] {
      run_ready();
      const std::lock_guard lock(detections.mutex);
      return condition();
    });
  };
  configure([](core::Settings& s) { s.audio.vad_sensitivity = 0.7F; });
  send({SessionEvent::HotkeyPressed});
  speak(5000);
  actor.tick();
  // The whole chunks so far.
  EXPECT_TRUE(run_until([&] { return detections.fed == std::vector<std::size_t>{4608}; }));
  // 392 of the 5000 samples are still waiting for a full chunk here. The cancel drops them, and
  // that detection is never finished.
  send({SessionEvent::Cancel});

  configure([](core::Settings& s) { s.audio.vad_sensitivity = 0.2F; });
  send({SessionEvent::HotkeyPressed});
  speak(3000);
  actor.tick();
  speak(10000);
  send({SessionEvent::HotkeyReleased});
  EXPECT_TRUE(run_until([&] { return !world.speech->recognizer->calls.empty(); }));
  // Held to the end of the test, which is fine because no handlers run after this point.
  const std::lock_guard lock(detections.mutex);
  EXPECT_EQ(detections.sensitivities, (std::vector<float>{0.7F, 0.2F}));
  // 3000 and 10000 samples make 13000. The second batch never saw a tick, so the stop must have
  // collected it, and finishing feeds the incomplete rest too.
  EXPECT_EQ(detections.fed, (std::vector<std::size_t>{4608, 13000}));
  // One finish for two detections: the cancelled one doesn't count.
  EXPECT_EQ(detections.finished, 1);
  // The range is the detection's: 1000 samples and the margin after them.
  EXPECT_EQ(world.speech->recognizer->calls, std::vector<std::size_t>{4200});
}

// The toggle ends a recording that the held key began. The key still has to come up afterwards,
// and that release finds idle and must neither stop nor start anything.
TEST_F(SessionActorTest, ToggleDuringPushToTalkStopsAndTheLaterReleaseDoesNothing) {
  log::LogCapture logs;
  send({SessionEvent::HotkeyPressed});
  speak(1600);
  send({SessionEvent::ToggleRequested, SessionEvent::HotkeyReleased});
  EXPECT_EQ(logs.with_message("Aufnahme per Umschalten beendet").size(), 1u);
  EXPECT_EQ(world.audio->requested.size(), 1u);
  EXPECT_EQ(world.state(), core::SessionState::idle);
}

// No batch was queued, so the stop finds an empty buffer. That is logged and ends in idle instead
// of going to the recogniser.
TEST_F(SessionActorTest, NoAudioReturnsToIdleWithoutError) {
  log::LogCapture logs;
  send({SessionEvent::HotkeyPressed, SessionEvent::HotkeyReleased});
  EXPECT_EQ(logs.with_message("Kein Signal aufgenommen").size(), 1u);
  EXPECT_EQ(world.state(), core::SessionState::idle);
  EXPECT_TRUE(world.events->named("error").empty());
}

// The decision table answers a press in this state with a start, so it is the actor itself that
// turns it down, before any capture is requested. The state is set by hand, with no pipeline
// behind it.
TEST_F(SessionActorTest, PressWhileProcessingIsDropped) {
  world.set_state(core::SessionState::processing);
  log::LogCapture logs;
  send({SessionEvent::HotkeyPressed});
  const auto dropped = logs.with_message("Tastendruck während laufender Arbeit verworfen");
  ASSERT_EQ(dropped.size(), 1u);
  EXPECT_EQ(dropped[0].field("state")->value, "processing");
  EXPECT_TRUE(world.audio->requested.empty());
}

// A missing device costs a report, not the dictation: the recording runs on the default device,
// and the log names the one in use.
TEST_F(SessionActorTest, GoneDeviceFallsBackToTheDefaultWithOneReport) {
  configure([](core::Settings& s) { s.audio.input_device = "USB-Mikrofon"; });
  world.audio->devices_present = false;
  log::LogCapture logs;
  send({SessionEvent::HotkeyPressed});
  EXPECT_EQ(world.state(), core::SessionState::recording);
  const auto errors = world.events->named("error");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].payload_json.find("input_device_unavailable"), std::string::npos);
  ASSERT_EQ(logs.with_message("Aufnahme gestartet").size(), 1u);
  EXPECT_EQ(logs.with_message("Aufnahme gestartet")[0].field("device")->value, "Standard");
}

// Add-ons hear that the recording stopped even though none came about, so one that reacted to the
// start can undo it.
TEST_F(SessionActorTest, NoMicrophoneAtAllFailsTheStart) {
  world.audio->default_present = false;
  send({SessionEvent::HotkeyPressed});
  EXPECT_EQ(world.state(), core::SessionState::error);
  EXPECT_EQ(world.addons->named("recording.stopped").size(), 1u);
  EXPECT_FALSE(actor.recording());
}

TEST_F(SessionActorTest, DictationKeyDuringPostProcessingInsertsTheRawText) {
  configure([](core::Settings& s) {
    s.mode = core::ProcessingMode::ai_enhanced;
    s.gemini.enabled = true;
  });
  // The model never answers, which leaves the pipeline suspended in post-processing for the next
  // press to find.
  world.llm->answers = false;
  send({SessionEvent::HotkeyPressed});
  speak(8000);
  send({SessionEvent::HotkeyReleased});
  ASSERT_EQ(world.state(), core::SessionState::post_processing);
  send({SessionEvent::HotkeyPressed});
  EXPECT_EQ(world.text_target->inserted, std::vector<std::string>{"Hallo Welt."});
  EXPECT_EQ(world.llm->pre_heats, 1);
  const auto transcript = world.events->named("transcript");
  ASSERT_EQ(transcript.size(), 1u);
  // The transcript says why the post-processing was left out, besides carrying the raw text.
  EXPECT_NE(transcript[0].payload_json.find("\"grund\":\"Tastendruck\""), std::string::npos);
  EXPECT_EQ(world.state(), core::SessionState::idle);
}

// One actor goes through all three phases in a row, so the test also shows that a cancelled
// dictation leaves nothing behind that blocks the next start.
TEST_F(SessionActorTest, CancelInEachPhaseInsertsNothing) {
  configure([](core::Settings& s) {
    s.mode = core::ProcessingMode::ai_enhanced;
    s.gemini.enabled = true;
  });
  // While recording.
  send({SessionEvent::HotkeyPressed});
  speak(8000);
  send({SessionEvent::Cancel});
  EXPECT_EQ(world.state(), core::SessionState::idle);
  // During recognition.
  world.speech->recognizer->works_until_cancelled = true;
  // The recogniser now works until its token fires, which keeps the session in processing.
  send({SessionEvent::HotkeyPressed});
  speak(8000);
  send({SessionEvent::HotkeyReleased});
  ASSERT_EQ(world.state(), core::SessionState::processing);
  log::LogCapture logs;
  send({SessionEvent::Cancel});
  EXPECT_EQ(logs.with_message("Erkennung abgebrochen").size(), 1u);
  EXPECT_EQ(world.state(), core::SessionState::idle);
  world.speech->recognizer->works_until_cancelled = false;
  // During post-processing.
  world.llm->answers = false;
  send({SessionEvent::HotkeyPressed});
  speak(8000);
  send({SessionEvent::HotkeyReleased});
  ASSERT_EQ(world.state(), core::SessionState::post_processing);
  send({SessionEvent::Cancel});
  EXPECT_EQ(world.state(), core::SessionState::idle);
  // Checked once at the end, for all three phases together.
  EXPECT_TRUE(world.text_target->inserted.empty());
  EXPECT_TRUE(world.events->named("transcript").empty());
}

TEST_F(SessionActorTest, LostAudioIsReportedWithItsDurationAtTheCapturesRate) {
  world.audio->lost = 4800;  // 100 ms at the capture's 48 kHz
  log::LogCapture logs;
  send({SessionEvent::HotkeyPressed});
  speak(8000);
  send({SessionEvent::HotkeyReleased});
  const auto lost = logs.with_message("Signal ging während der Aufnahme verloren");
  ASSERT_EQ(lost.size(), 1u);
  // The rate is the capture's and not the recogniser's: at 16 samples per millisecond the same
  // 4800 would be reported as 300 ms.
  EXPECT_EQ(lost[0].field("verlust_ms")->value, "100");
  const auto errors = world.events->named("error");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].payload_json.find("Etwa 100 ms der Aufnahme gingen verloren"), std::string::npos);
}

// Holds the insertion open at a gate so that the cancel and a new press come in between. When the
// old pipeline then wakes up, it must not set the state to idle, because the state belongs to the
// new recording by now.
TEST_F(SessionActorTest, ADictationStartedAfterACancelDuringTheInsertionKeepsRecording) {
  CancelToken gate;
  world.text_target->insertion_gate = gate;
  send({SessionEvent::HotkeyPressed});
  speak(8000);
  send({SessionEvent::HotkeyReleased});
  ASSERT_EQ(world.state(), core::SessionState::inserting);
  send({SessionEvent::Cancel});
  ASSERT_EQ(world.state(), core::SessionState::idle);
  send({SessionEvent::HotkeyPressed});
  ASSERT_EQ(world.state(), core::SessionState::recording);
  gate.cancel();  // the old insertion ends now
  run_ready();
  EXPECT_EQ(world.state(), core::SessionState::recording);
  EXPECT_TRUE(actor.recording());
  world.text_target->insertion_gate.reset();
  speak(8000);
  send({SessionEvent::HotkeyReleased});
  // Two texts: an insertion that was already under way isn't taken back by the cancel and
  // completes when the gate opens.
  EXPECT_EQ(world.text_target->inserted.size(), 2u);
  EXPECT_EQ(world.state(), core::SessionState::idle);
}

// The end of a dictation parks the mute for a while instead of lifting it. A press within that
// time takes it over, which spares an unmute and a mute between two sentences.
TEST_F(SessionActorTest, ANewDictationTakesOverTheParkedDiscordMute) {
  configure([](core::Settings& s) {
    s.discord.enabled = true;
    s.discord.mute_while_dictating = true;
  });
  send({SessionEvent::HotkeyPressed});
  speak(1600);
  send({SessionEvent::HotkeyReleased});
  ASSERT_TRUE(world.discord->parked);
  send({SessionEvent::HotkeyPressed});
  EXPECT_FALSE(world.discord->parked);
  EXPECT_EQ(world.discord->mutes.size(), 1u);  // not muted again
  EXPECT_EQ(world.discord->taken_back, 0);     // nor unmuted in between
  speak(1600);
  send({SessionEvent::HotkeyReleased});
  // Plays the end of the waiting time. One mute and one unmute remain for two dictations.
  world.discord->run_delayed_unmute();
  EXPECT_EQ(world.discord->taken_back, 1);
}

// A mute combination held through the follow-on time would mix into the
// typed or pasted text.
TEST_F(SessionActorTest, HeldMuteKeysGoBeforeTheTextIsInserted) {
  configure([](core::Settings& s) {
    s.discord.enabled = true;
    s.discord.mute_while_dictating = true;
  });
  // Empty until the release of the keys is reported, so the comparison with 0 also fails when that
  // call never comes.
  std::optional<std::size_t> inserted_before;
  world.discord->on_release = [&] { inserted_before = world.text_target->inserted.size(); };
  send({SessionEvent::HotkeyPressed});
  speak(1600);
  send({SessionEvent::HotkeyReleased});
  ASSERT_EQ(world.text_target->inserted.size(), 1u);
  EXPECT_EQ(inserted_before, 0u);
}

// A mute can outlive its dictation, so a cancel has work to do even in idle. It takes the mute
// back and tells the add-ons, but doesn't log the cancellation of an operation, as none is
// running.
TEST_F(SessionActorTest, CancelInIdleTakesBackTheParkedMuteAndKeepsTheState) {
  world.discord->parked = discord::PendingMute{discord::MuteKind::rpc_muted, nullptr, {}};
  log::LogCapture logs;
  send({SessionEvent::Cancel});
  EXPECT_EQ(world.discord->taken_back, 1);
  EXPECT_EQ(world.addons->named("recording.stopped").size(), 1u);
  EXPECT_TRUE(logs.with_message("Vorgang wird abgebrochen").empty());
  EXPECT_EQ(world.state(), core::SessionState::idle);
}

// Without speech first, even two seconds of silence don't stop the recording, so someone may
// switch it on and think before speaking. After 200 ms of speech, 900 ms of silence are enough.
TEST_F(SessionActorTest, SilenceStopsAToggledRecordingOnlyAfterSpeech) {
  send({SessionEvent::ToggleRequested});
  speak(32000, 0.0f);  // two seconds of silence before anyone spoke
  actor.tick();
  EXPECT_TRUE(actor.recording());
  speak(3200);
  speak(14400, 0.0f);  // 900 ms of silence
  actor.tick();
  actor.tick();
  run_ready();
  EXPECT_FALSE(actor.recording());
}

// Three seconds are recorded when the limit drops to two. The tick compares against the current
// settings, so the change reaches a recording that is already running.
TEST_F(SessionActorTest, LoweringTheMaximumStopsAtTheNextTick) {
  send({SessionEvent::HotkeyPressed});
  speak(48000);
  actor.tick();
  EXPECT_TRUE(actor.recording());
  configure([](core::Settings& s) { s.audio.max_recording_secs = 2; });
  actor.tick();
  run_ready();
  EXPECT_FALSE(actor.recording());
}

// The target window decides the kind of dictation at the start. The display goes back to Korrektur
// at the stop, but the pipeline keeps the value from the start, so the model still gets Prompt.
// Reading the actor's value later would lose it.
TEST_F(SessionActorTest, APromptTargetAnnouncesPromptAtTheStartAndKorrekturAtTheStop) {
  configure([](core::Settings& s) {
    s.mode = core::ProcessingMode::ai_enhanced;
    s.gemini.enabled = true;
  });
  world.text_target->target = core::TargetWindow{"Claude ", "", "", 3, false};
  send({SessionEvent::HotkeyPressed});
  EXPECT_EQ(actor.auftrag(), llm::Auftrag::Prompt);
  speak(1600);
  send({SessionEvent::HotkeyReleased});
  const auto changes = world.events->named("auftrag_changed");
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[0].payload_json, "\"Prompt\"");
  EXPECT_EQ(changes[1].payload_json, "\"Korrektur\"");
  EXPECT_EQ(world.llm->auftraege, std::vector<llm::Auftrag>{llm::Auftrag::Prompt});
}

// The answer is compared exactly: "prompt" counts, while "Prompt" and an empty answer leave the
// normal dictation. The kind must also be back at Korrektur after each round, or it would carry
// over into the next.
TEST_F(SessionActorTest, AnAddOnAnsweringPromptToTheStartMakesThePromptDictation) {
  const struct {
    std::optional<std::string> mode;
    llm::Auftrag expected;
  } cases[] = {{"prompt", llm::Auftrag::Prompt}, {"Prompt", llm::Auftrag::Korrektur}, {"", llm::Auftrag::Korrektur}};
  for (const auto& c : cases) {
    world.addons->mode = c.mode;
    send({SessionEvent::HotkeyPressed});
    EXPECT_EQ(actor.auftrag(), c.expected) << *c.mode;
    speak(1600);
    send({SessionEvent::HotkeyReleased});
    run_ready();
    EXPECT_EQ(actor.auftrag(), llm::Auftrag::Korrektur);
  }
  // Both changes come from the first case, one at the start and one at the stop. Starting as
  // Korrektur changes nothing and announces nothing.
  EXPECT_EQ(world.events->named("auftrag_changed").size(), 2u);
}

// The check comes before the window opens, so nobody types an instruction that couldn't be carried
// out.
TEST_F(SessionActorTest, EditKeyWithoutPostProcessingIsReported) {
  send({SessionEvent::BearbeitenAngefordert});
  ASSERT_EQ(world.events->named("error").size(), 1u);
  EXPECT_NE(world.events->named("error")[0].payload_json.find("bearbeiten_ohne_nachbearbeitung"), std::string::npos);
  EXPECT_EQ(world.text_target->windows_opened, 0);
}

TEST_F(SessionActorTest, DictationKeyDuringAnEditRunCancelsIt) {
  configure([](core::Settings& s) {
    s.mode = core::ProcessingMode::ai_enhanced;
    s.gemini.enabled = true;
  });
  world.llm->answers = false;
  send({SessionEvent::BearbeitenAngefordert});
  EXPECT_EQ(world.text_target->windows_opened, 1);
  // Stands in for the user's input in the edit window: the selected text, its window and the
  // instruction that the run will pick up.
  world.app_state->bearbeiten.replace(
      core::BearbeitenKontext{"Text", core::TargetWindow{"notepad.exe", "", "", 0, false}, std::string("kürzer")});
  send({SessionEvent::BearbeitenAusfuehren});
  ASSERT_EQ(world.state(), core::SessionState::post_processing);
  log::LogCapture logs;
  // The same key and state as in a dictation, with another result: there the raw text goes in,
  // here nothing does, because the selected text is already in its place.
  send({SessionEvent::HotkeyPressed});
  EXPECT_EQ(logs.with_message("Bearbeiten abgebrochen, der markierte Text bleibt").size(), 1u);
  EXPECT_TRUE(world.text_target->inserted.empty());
  EXPECT_EQ(world.state(), core::SessionState::idle);
  // A second run for the same request finds nothing and only hides the window.
  send({SessionEvent::BearbeitenAusfuehren});
  // Each run hides the window once. The first took the request out of the shared state, so the
  // second has nothing to send to the model.
  EXPECT_EQ(world.text_target->windows_hidden, 2);
}

// The edit run has an insertion of its own, so the rule about a late end holds for it separately.
// The context is put in place directly, without the edit window, and the gate stops the run just
// before its text goes in.
TEST_F(SessionActorTest, ADictationStartedAfterACancelDuringAnEditInsertionKeepsRecording) {
  configure([](core::Settings& s) {
    s.mode = core::ProcessingMode::ai_enhanced;
    s.gemini.enabled = true;
  });
  CancelToken gate;
  world.text_target->insertion_gate = gate;
  world.app_state->bearbeiten.replace(
      core::BearbeitenKontext{"Text", core::TargetWindow{"notepad.exe", "", "", 0, false}, std::string("kürzer")});
  send({SessionEvent::BearbeitenAusfuehren});
  ASSERT_EQ(world.state(), core::SessionState::inserting);
  send({SessionEvent::Cancel, SessionEvent::HotkeyPressed});
  ASSERT_EQ(world.state(), core::SessionState::recording);
  gate.cancel();
  run_ready();
  EXPECT_EQ(world.state(), core::SessionState::recording);
}

TEST(SessionActorLoop, RunsFromItsSpawnUntilShutdownArrivesThroughAHandle) {
  SessionWorld world;
  runtime::UnboundedChannel<SessionEvent> channel;
  const SessionHandle handle(channel);
  log::LogCapture logs;
  spawn_session_actor(world.io.get_executor(), SessionActor(world.services()), channel);
  // Sent before the loop runs, so the event waits in the channel until the actor reads it. The
  // shutdown ends the actor's loop, which lets world.run() return.
  handle.send_session_event(SessionEvent::Shutdown);
  world.run();
  EXPECT_EQ(logs.with_message("Session-Actor gestartet").size(), 1u);
  EXPECT_EQ(logs.with_message("Session-Actor beendet").size(), 1u);
}

// The program's end: the recording is dropped and the mute taken back
// before the process goes, and the wait for it is bounded.
TEST(SessionActorLoop, ShutDownTakesBackTheMuteOfARecordingAndWaitsForTheEnd) {
  SessionWorld world;
  auto settings = world.app_state->settings.copy();
  settings.discord.enabled = true;
  settings.discord.mute_while_dictating = true;
  world.app_state->settings.replace(std::move(settings));
  runtime::UnboundedChannel<SessionEvent> channel;
  // Copies of a token share one state: the actor fires its copy when it ends, the handle waits on
  // another, and the test reads this one.
  const CancelToken ended;
  const SessionHandle handle(channel, ended);
  spawn_session_actor(world.io.get_executor(), SessionActor(world.services()), channel, ended);
  handle.send_session_event(SessionEvent::HotkeyPressed);
  // shut_down blocks its caller until the actor has ended, so the actor has to run on a thread of
  // its own. The press was queued earlier and is handled before the shutdown, so there is a
  // recording and a mute to clean up.
  std::thread loop([&] { world.run(); });
  EXPECT_TRUE(handle.shut_down(std::chrono::seconds(10)));
  // Joined before the fakes are read, as the loop thread writes to them until then.
  loop.join();
  EXPECT_EQ(world.discord->mutes.size(), 1u);
  EXPECT_EQ(world.discord->taken_back, 1);
  EXPECT_EQ(world.state(), core::SessionState::idle);
  EXPECT_TRUE(ended.is_cancelled());
}

// No actor is spawned on the channel, so nothing ever fires the token, and the call has to come
// back with false after its 50 ms.
TEST(SessionActorLoop, ShutDownGivesUpOnAnActorThatDoesNotEnd) {
  runtime::UnboundedChannel<SessionEvent> channel;
  const SessionHandle handle(channel, CancelToken());
  EXPECT_FALSE(handle.shut_down(std::chrono::milliseconds(50)));
}

// Late requests are normal while the program ends. Sending into the closed channel logs the name
// of the lost command and neither throws nor blocks.
TEST_F(SessionActorTest, HandleAfterTheActorEndedOnlyWarns) {
  runtime::UnboundedChannel<SessionEvent> channel;
  SessionHandle handle(channel);
  channel.close();
  log::LogCapture logs;
  handle.send_session_event(SessionEvent::StopRequested);
  ASSERT_EQ(logs.with_message("Kommando konnte nicht zugestellt werden").size(), 1u);
  EXPECT_EQ(logs.with_message("Kommando konnte nicht zugestellt werden")[0].field("command")->value, "StopRequested");
}

}  // namespace
}  // namespace zarvo::session
