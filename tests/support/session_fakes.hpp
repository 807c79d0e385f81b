/*
 * Each fake follows public fields that a test sets beforehand and notes its calls in others that
 * the test reads afterwards. SessionWorld owns one of each and hands them out together as session
 * services. Work spawned on its io_context advances when the test calls run(). Fakes that guard
 * their notes with a mutex can also be called from other threads; the rest keep plain fields.
 */
#pragma once
// Scripted stand-ins for everything the session actor and pipeline call.

#include <asio.hpp>

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/clock.hpp"
#include "base/runtime/cancel_wait.hpp"
#include "platform/fake/fake_notifier.hpp"
#include "session/session_services.hpp"
#include "support/recording_event_sink.hpp"

namespace zarvo::testing::session {

// Delivers prepared batches in place of a device. The queue is shared with the FakeAudio that made
// it, so a test can add batches while the capture runs, and a later capture goes on with whatever
// is left.
class FakeCapture final : public zarvo::audio::Capture {
 public:
  explicit FakeCapture(std::string device, std::shared_ptr<std::deque<std::vector<float>>> batches)
      : device_(std::move(device)), batches_(std::move(batches)) {}
  const std::string& device_name() const override { return device_; }
  // Like the device's: a finished capture has no stream left to ask.
  std::uint32_t sample_rate() const override { return finished_ ? 0 : 48000; }
  std::uint16_t channels() const override { return 2; }
  std::uint64_t lost_samples() const override { return lost; }
  Result<std::size_t> drain(std::vector<float>& samples) override {
    // An empty queue is no error: it reads as a moment without new samples.
    if (batches_->empty()) return 0;
    auto batch = std::move(batches_->front());
    batches_->pop_front();
    // Appended, so samples from earlier drains stay in the caller's buffer. The return value
    // counts the new ones only.
    samples.insert(samples.end(), batch.begin(), batch.end());
    return batch.size();
  }
  // From here on sample_rate() gives 0, so a caller that needs the rate must read it before
  // finishing. Batches still queued are not delivered here.
  void finish(std::vector<float>&) override { finished_ = true; }
  void spawn_level_task(CancelToken) override {}

  std::uint64_t lost = 0;

 private:
  bool finished_ = false;
  std::string device_;
  std::shared_ptr<std::deque<std::vector<float>>> batches_;
};

// Opens captures or refuses them according to two switches, and notes signal tones without playing
// them.
class FakeAudio final : public zarvo::audio::AudioInput {
 public:
  asio::awaitable<Result<std::unique_ptr<zarvo::audio::Capture>>> start_capture(std::optional<std::string> device,
                                                                                float) override {
    // Noted before the checks, so refused attempts count too and a retry on the default device
    // shows as a second entry, with no name.
    requested.push_back(device);
    // Only a named device can fail here. With devices_present false, a request for a named device
    // fails while one without a name still gets "Standard".
    if (device && !devices_present) co_return fail(AppError(ErrorKind::input_device_unavailable, *device));
    // This holds for named devices as well: default_present false refuses every capture that
    // passed the check above.
    if (!default_present) co_return fail(AppError(ErrorKind::no_input_device));
    auto capture = std::make_unique<FakeCapture>(device.value_or("Standard"), batches);
    // Copied at the start, so a later change to the field reaches only captures opened after it.
    capture->lost = lost;
    co_return std::unique_ptr<zarvo::audio::Capture>(std::move(capture));
  }
  void play_signal_tone(zarvo::audio::SignalToneKind tone, core::SignalToneSet) override { tones.push_back(tone); }

  // Samples the next drains deliver, one batch per drain.
  std::shared_ptr<std::deque<std::vector<float>>> batches = std::make_shared<std::deque<std::vector<float>>>();
  bool devices_present = true;
  bool default_present = true;
  // Samples each capture reports as dropped.
  std::uint64_t lost = 0;
  std::vector<std::optional<std::string>> requested;
  std::vector<zarvo::audio::SignalToneKind> tones;
};

// Answers each transcription with the same prepared result, or with the cancelled error once its
// token has fired.
class FakeRecognizer final : public zarvo::speech::Recognizer {
 public:
  zarvo::speech::EngineDescriptor descriptor() const override { return {}; }
  asio::awaitable<Result<void>> warm_up() override { co_return Result<void>{}; }
  asio::awaitable<Result<zarvo::session::Transcription>> transcribe(zarvo::session::Samples samples,
                                                                    zarvo::speech::RecognitionOptions,
                                                                    CancelToken cancel) override {
    // Keeps the number of samples handed over, noted before any waiting, so a test can see that a
    // transcription has begun.
    calls.push_back(samples->size());
    if (works_until_cancelled) co_await runtime::wait_cancelled(cancel);
    // Checked with or without the wait, so a token that fired before the call also wins over the
    // prepared result.
    if (cancel.is_cancelled()) co_return fail(AppError::cancelled());
    co_return result;
  }
  Result<zarvo::session::Transcription> result = zarvo::session::Transcription{"Hallo Welt.", "de"};
  bool works_until_cancelled = false;
  std::vector<std::size_t> calls;
};

// Detections that answer with a set range and note what they were fed.
class FakeVad final : public zarvo::speech::VoiceActivityModel {
 public:
  // Shared by the model and its detections through a shared pointer, so the notes outlive either
  // side. The mutex must be held for reading too while a detection may still be fed on another
  // thread.
  struct Detections {
    std::mutex mutex;
    std::vector<float> sensitivities;
    std::vector<std::size_t> fed;  // per detection
    int finished = 0;
  };

  std::unique_ptr<zarvo::speech::SpeechDetection> start_detection(float sensitivity) const override {
    const std::lock_guard lock(log->mutex);
    log->sensitivities.push_back(sensitivity);
    // Opens this detection's own counter, whose position becomes its index: the first detection
    // gets 0, the second 1.
    log->fed.push_back(0);
    // Range and failure are copied into the detection, so changing them on the model affects only
    // detections started later.
    return std::make_unique<Detection>(log, log->fed.size() - 1, range, fails);
  }

  std::optional<zarvo::speech::SpeechRange> range;
  // The detection's work ends with an exception, as a broken model's would.
  bool fails = false;
  std::shared_ptr<Detections> log = std::make_shared<Detections>();

 private:
  class Detection final : public zarvo::speech::SpeechDetection {
   public:
    Detection(std::shared_ptr<Detections> log, std::size_t index, std::optional<zarvo::speech::SpeechRange> range,
              bool fails)
        : log_(std::move(log)), index_(index), range_(range), fails_(fails) {}
    void feed(std::span<const float> samples) override {
      // Thrown before anything is counted, so the samples of a failing feed do not show in the
      // log.
      if (fails_) throw std::runtime_error("Gewichte unlesbar");
      const std::lock_guard lock(log_->mutex);
      // Adds up over calls: feeds of 480 and 320 samples leave 800 at this index.
      log_->fed[index_] += samples.size();
    }
    std::optional<zarvo::speech::SpeechRange> finish(const zarvo::speech::Stopwatch&) override {
      const std::lock_guard lock(log_->mutex);
      ++log_->finished;
      return range_;
    }

   private:
    std::shared_ptr<Detections> log_;
    std::size_t index_;
    std::optional<zarvo::speech::SpeechRange> range_;
    bool fails_;
  };
};

// Hands out the one shared recognizer and voice-activity model, so a test can script them before
// loading and inspect them afterwards.
class FakeSpeech final : public zarvo::speech::SpeechEngine {
 public:
  asio::awaitable<Result<std::shared_ptr<zarvo::speech::Recognizer>>> load_recognizer(core::Settings) override {
    // Stays set after use, so every load fails until the test clears it.
    if (load_error) co_return fail(*load_error);
    co_return std::shared_ptr<zarvo::speech::Recognizer>(recognizer);
  }
  asio::awaitable<std::shared_ptr<zarvo::speech::VoiceActivityModel>> load_vad_model(core::Settings) override {
    co_return vad;
  }
  bool unload_if_idle(const core::Settings&) override { return false; }
  std::string engine_status_json() override { return "{}"; }
  void start_preload(core::Settings) override { ++preloads; }

  std::shared_ptr<FakeRecognizer> recognizer = std::make_shared<FakeRecognizer>();
  std::shared_ptr<FakeVad> vad;  // null: no voice-activity model
  std::optional<AppError> load_error;
  int preloads = 0;
};

// Post-processing that answers only when told to (or at once).
class FakePostProcessor final : public llm::PostProcessor {
 public:
  asio::awaitable<llm::Nachbearbeitung> nachbearbeiten_diktat(std::string rohtext, core::Settings,
                                                              llm::Auftrag auftrag) override {
    // Only dictations are noted here; nachbearbeiten_auftrag leaves this list alone.
    auftraege.push_back(auftrag);
    co_return co_await answer(std::move(rohtext));
  }
  asio::awaitable<llm::Nachbearbeitung> nachbearbeiten_auftrag(llm::Auftrag, std::string text, std::string,
                                                               core::Settings) override {
    co_return co_await answer(std::move(text));
  }
  llm::VerlaufEintrag eintrag_uebersprungen(const core::Settings&, llm::Auftrag, std::string_view grund) override {
    return {"{\"ergebnis\":\"übersprungen\",\"grund\":\"" + std::string(grund) + "\"}", std::string(grund)};
  }
  // Keeps just the JSON, in the order the entries were appended.
  void verlauf_anhaengen(llm::VerlaufEintrag eintrag) override { verlauf.push_back(eintrag.json); }
  void vorwaermen_starten(core::Settings) override { ++warm_ups; }
  void vorheizen_nach_diktat(core::Settings) override { ++pre_heats; }

  bool answers = true;  // false: the run never completes
  llm::Ausgang ausgang = llm::Ausgang::uebernommen;
  std::optional<std::string> grund;
  std::string answer_text = "Hallo, Welt!";
  std::vector<llm::Auftrag> auftraege;
  std::vector<std::string> verlauf;
  int warm_ups = 0;
  int pre_heats = 0;

 private:
  asio::awaitable<llm::Nachbearbeitung> answer(std::string input) {
    if (!answers) {
      // A timer at the largest time point does not expire, so the coroutine stays suspended until
      // it is cancelled or destroyed. The pending wait counts as work: an io_context running it
      // does not return from run() by itself.
      asio::steady_timer never(co_await asio::this_coro::executor, asio::steady_timer::time_point::max());
      co_await never.async_wait(asio::use_awaitable);
    }
    const bool accepted = ausgang == llm::Ausgang::uebernommen;
    // Any outcome other than uebernommen gives the input text back unchanged, so the caller still
    // has something to insert. The history entry is the same fixed one either way.
    co_return llm::Nachbearbeitung{ausgang, grund, accepted ? answer_text : input, {"{\"ergebnis\":\"x\"}", grund}};
  }
};

// Keeps the counts of each dictation and answers with a small JSON object: a word count of 3 gives
// {"words":3}.
class FakeRecorder final : public stats::DictationRecorder {
 public:
  std::string record_dictation(const stats::DictationCounts& counts) override {
    std::lock_guard lock(mutex);
    recorded.push_back(counts);
    return "{\"words\":" + std::to_string(counts.word_count) + "}";
  }
  std::mutex mutex;
  std::vector<stats::DictationCounts> recorded;
};

// Models the mute as something handed around: a new mute is noted in mutes, a delayed unmute parks
// it, and the next dictation or the end of the delay picks it up. No real time passes; the test
// ends the delay by calling run_delayed_unmute.
class FakeDiscord final : public discord::DiscordMute {
 public:
  asio::awaitable<Result<std::optional<discord::PendingMute>>> mute_for_dictation(core::DiscordSettings) override {
    // A parked mute is taken over before mute_result is looked at, so it succeeds even when new
    // mutes are set to fail, and mutes does not grow.
    if (auto waiting = take_pending_mute()) co_return std::move(waiting);
    if (!mute_result) co_return std::unexpected(mute_result.error());
    mutes.push_back(true);
    co_return discord::PendingMute{.kind = discord::MuteKind::rpc_muted, .held = nullptr, .combo = {}};
  }
  // Empties the slot as it hands the mute over, so one mute cannot be taken twice.
  std::optional<discord::PendingMute> take_pending_mute() override { return std::exchange(parked, std::nullopt); }
  asio::awaitable<Result<void>> take_back_mute(discord::PendingMute, core::DiscordSettings) override {
    ++taken_back;
    co_return Result<void>{};
  }
  void schedule_unmute(discord::PendingMute mute, core::DiscordSettings settings, core::ErrorReport) override {
    // Without a delay the mute counts as taken back at once. With 500 ms it is parked: a second
    // dictation then reuses it, leaving one entry in mutes and taken_back still at 0.
    if (settings.unmute_delay_ms == 0) {
      ++taken_back;
    } else {
      parked = std::move(mute);
    }
  }
  Result<void> release_held_keys() override {
    ++releases;
    // Lets a test act or look at other state at the very moment the keys are released.
    if (on_release) on_release();
    return {};
  }
  // The delay ran out without a new dictation.
  void run_delayed_unmute() {
    // Does nothing to the count when a new dictation has already taken the mute.
    if (parked) ++taken_back;
    parked.reset();
  }

  Result<void> mute_result;
  std::optional<discord::PendingMute> parked;
  std::vector<bool> mutes;
  int taken_back = 0;
  int releases = 0;
  std::function<void()> on_release;
};

// Logs each event as one line, the name followed by a space and the payload if there is one.
class FakeAddons final : public addons::AddonEvents {
 public:
  asio::awaitable<std::optional<std::string>> deliver_event(std::string event, core::AddonSettings,
                                                            std::optional<std::string> payload) override {
    // The coroutine never suspends while it holds this lock; an await added below would keep the
    // mutex locked across the suspension.
    std::lock_guard lock(mutex);
    delivered.push_back(event + (payload ? " " + *payload : ""));
    // Only the start of a recording can be answered with a mode; other events get none, even when
    // mode is set.
    co_return event == "recording.started" ? mode : std::nullopt;
  }
  // Matches by prefix, not by whole name: "recording." finds "recording.started" along with its
  // payload.
  std::vector<std::string> named(std::string_view prefix) {
    std::lock_guard lock(mutex);
    std::vector<std::string> out;
    for (const auto& d : delivered)
      if (d.starts_with(prefix)) out.push_back(d);
    return out;
  }
  std::mutex mutex;
  std::optional<std::string> mode;
  std::vector<std::string> delivered;
};

// Stands for the window that text goes into. insert_text uses app_state, so that must be set
// before the first insertion; SessionWorld does this in its constructor.
class FakeTextTarget final : public zarvo::session::TextTarget {
 public:
  std::optional<core::TargetWindow> capture_target() override { return target; }
  asio::awaitable<Result<void>> bring_to_front(core::TargetWindow) override { co_return Result<void>{}; }
  asio::awaitable<std::optional<std::string>> insert_text(core::Settings, std::string text,
                                                          std::optional<core::TargetWindow> into) override {
    (void)core::check_transition(app_state->session_status, app_state->state_tx, core::SessionState::inserting);
    // Noted before the gate and before the outcome, so the text appears here while the insertion
    // is still held up and also when it fails in the end.
    inserted.push_back(text);
    if (insertion_gate) co_await runtime::wait_cancelled(*insertion_gate);
    // No value means the insertion failed; an empty string below means it worked without a known
    // target window.
    if (!insertion_works) co_return std::nullopt;
    co_return into ? into->exe : std::string();
  }
  void prepare_insertion(const core::Settings&) override {
    // Runs inside the call, so a test can check what has or has not happened by the time of the
    // preparation.
    if (on_prepare) on_prepare();
  }
  void spawn_bearbeiten_window(core::TargetWindow) override { ++windows_opened; }
  void hide_bearbeiten_window() override { ++windows_hidden; }

  std::shared_ptr<core::AppState> app_state;
  std::function<void()> on_prepare;
  std::optional<core::TargetWindow> target = core::TargetWindow{"notepad.exe", "Ohne Titel", "Edit", 7, false};
  bool insertion_works = true;
  // Set: every insertion goes on only once it fires.
  std::optional<CancelToken> insertion_gate;
  std::vector<std::string> inserted;
  int windows_opened = 0;
  int windows_hidden = 0;
};

class FakeErrorCounts final : public core::ErrorCounts {
 public:
  // A code seen for the first time starts at 0 and becomes 1.
  void count_and_save(std::string_view code) override { ++counts[std::string(code)]; }
  std::map<std::string, int> counts;
};

// The whole scripted world of one session, run on a private io_context.
struct SessionWorld {
  SessionWorld();

  std::shared_ptr<zarvo::session::SessionServices> services();
  void run() {
    // An io_context that ran out of work stays stopped, and run() would return at once without
    // this. With it, a test can spawn work and run again as often as it likes.
    io.restart();
    io.run();
  }
  core::SessionState state() const { return app_state->session_status.read().state; }
  // Writes the state directly, without the transition check that insert_text goes through, so a
  // test can start from whichever state it needs.
  void set_state(core::SessionState state);

  // Declared first and so destroyed last, after the world has let go of its fakes. The services
  // carry this context's executor and must not be used once the world is gone.
  asio::io_context io;
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  std::shared_ptr<core::AppState> app_state;
  std::shared_ptr<testing::RecordingEventSink> events = std::make_shared<testing::RecordingEventSink>();
  std::shared_ptr<platform::FakeNotifier> notifications = std::make_shared<platform::FakeNotifier>();
  std::shared_ptr<FakeErrorCounts> telemetry = std::make_shared<FakeErrorCounts>();
  std::shared_ptr<FakeAudio> audio = std::make_shared<FakeAudio>();
  std::shared_ptr<FakeSpeech> speech = std::make_shared<FakeSpeech>();
  std::shared_ptr<FakePostProcessor> llm = std::make_shared<FakePostProcessor>();
  std::shared_ptr<FakeRecorder> stats = std::make_shared<FakeRecorder>();
  std::shared_ptr<FakeDiscord> discord = std::make_shared<FakeDiscord>();
  std::shared_ptr<FakeAddons> addons = std::make_shared<FakeAddons>();
  // Created here because the constructor body already reaches into it to set the app state.
  std::shared_ptr<FakeTextTarget> text_target = std::make_shared<FakeTextTarget>();
};

}  // namespace zarvo::testing::session
