/*
 * Sends the shell's commands by name through a Dispatcher, with a fake desktop, a fake audio host,
 * a loopback update server and a recording launcher behind them. A command goes in as a name and
 * JSON text, runs on the fixture's runtime and comes back as a success flag with JSON text, which
 * the tests compare literally or parse. Its effects are then read from objects that tests and
 * commands share: the event channel, the application state, the click zone, the monitor slot and
 * the fake desktop. The fixture starts the runtime, places the states and registers the commands
 * before a test body runs.
 */
#include "lib/dispatcher/shell_commands.hpp"

#include "commands/insertion_way.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "audio/monitor.hpp"
#include "base/log.hpp"
#include "core/update/release_info.hpp"
#include "lib/window_permissions.hpp"
#include "overlay/klickzone_slot.hpp"
#include "platform/fake/fake_audio_host.hpp"
#include "platform/fake/fake_desktop.hpp"
#include "session/session_loop.hpp"
#include "support/fake_http_server.hpp"
#include "support/minisign_signer.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"
#include "support/waiting.hpp"

namespace zarvo::lib {
namespace {

using core::SessionState;
using session::SessionEvent;
using Answer = std::pair<bool, std::string>;

// Tone previews run on threads of their own past the end of a test, so the
// host they play on lives for the whole process.
platform::fake::FakeAudioHost& process_audio_host() {
  // The host is created on the first call and never deleted, so no destructor can pull it away
  // from a tone thread that still plays when the process ends.
  static auto* host = [] {
    auto* created = new platform::fake::FakeAudioHost;
    // AudioDevicesAreListed expects this name and format literally, so a change here has to be
    // made there too.
    created->set_default_input(created->add_input({"Headset", platform::StreamConfig{48000, 1}, {}, {}, {}}));
    return created;
  }();
  return *host;
}

// Keeps the path and reports success without starting a process. The fixture holds it by shared
// pointer and hands the same object to the commands, so a test can count the launches after the
// answer.
class RecordingLauncher final : public commands::InstallerLauncher {
 public:
  Result<void> launch(const std::filesystem::path& installer) override {
    launched.push_back(installer);
    return {};
  }
  std::vector<std::filesystem::path> launched;
};

// Each test gets its own runtime, dispatcher, states and fakes; only the audio host is shared by
// the whole process. A test can therefore prepare a state before a call and read the effect after
// it without seeing what an earlier test left.
class ShellCommandsTest : public ::testing::Test {
 protected:
  ShellCommandsTest() {
    // Set before the runtime starts, so code in this process that reads the variable finds a
    // private temporary folder instead of the one of the real desktop session.
    env_.set("XDG_RUNTIME_DIR", runtime_dir_.path().string());
    runtime_.start();
    // Each state is stored under a name. Commands get these objects from here and not from the
    // page, which is why no call below sends them as arguments.
    states_.manage("state", state_);
    // The handle is built on events_ itself, so whatever a command sends to the session lands in
    // the channel the tests read. No session actor runs here; an event stays queued until a test
    // takes it.
    states_.manage("session", std::make_shared<session::SessionHandle>(events_));
    states_.manage("zone", zone_);
    states_.manage("monitor", monitor_);
    // Several values return in the expectations: paste off with the window list on decides the
    // hints of get_insertion_way, the key way decides the answer of get_hotkey_way, and the public
    // key belongs to signer_, which signs the packages of the update tests.
    ShellCommandServices services{
        .desktop = desktop_,
        .runtime = runtime_,
        .audio = process_audio_host(),
        .quit = [this] { ++quits_; },
        .update_transport = std::make_shared<core::update::HttpUpdateTransport>(server_.url("/updates/latest.json")),
        .update_public_key = testing::base64(signer_.public_key_file()),
        .installer = launcher_,
        .hook_status = hook_status_,
        .key_way = key_way_,
        .abilities = {.paste = false, .window_list = true},
    };
    // An unregistered command still gets an answer, namely "not found", so a failed registration
    // is caught here instead of showing up as a puzzling refusal in some test.
    EXPECT_TRUE(register_shell_commands(dispatcher_, std::move(services)));
  }
  // A test that fails halfway can leave a monitor running, so it is taken out of the slot first.
  // The runtime stops next, while the objects its tasks may use still exist; the members are
  // destroyed only after this body.
  ~ShellCommandsTest() override {
    monitor_->take_running_monitor();
    runtime_.stop();
  }

  // Sends one command and waits for its answer. The callback may run on another thread, so a mutex
  // guards the slot, and both are held by shared pointers: if the wait gives up, a late answer
  // still writes to live memory. The caller then gets Answer{}, which is false with an empty text,
  // next to the failed expectation.
  Answer call(std::string command, std::string args = "{}") {
    auto answer = std::make_shared<std::optional<Answer>>();
    auto mutex = std::make_shared<std::mutex>();
    EXPECT_TRUE(dispatcher_.invoke({std::move(command), std::move(args), [answer, mutex](bool ok, std::string json) {
                                      std::lock_guard lock(*mutex);
                                      *answer = Answer{ok, std::move(json)};
                                    }}));
    // The lock is taken anew for each look and released in between; held across the wait, it would
    // keep the callback from ever storing the answer.
    EXPECT_TRUE(testing::wait_until([&] {
      std::lock_guard lock(*mutex);
      return answer->has_value();
    }));
    std::lock_guard lock(*mutex);
    return answer->value_or(Answer{});
  }
  // The default text is the JSON null that a command without a result answers.
  static Answer ok(std::string json = "null") { return {true, std::move(json)}; }
  // Fits refusals that a command itself words as an object with kind, message and hint. Unknown
  // commands and bad arguments are answered with a bare JSON string instead; looking up "kind" in
  // that would throw, so those tests compare the text. An empty text, as after a timeout, makes
  // parse throw.
  static nlohmann::json failure(const Answer& answer) {
    EXPECT_FALSE(answer.first);
    return nlohmann::json::parse(answer.second);
  }
  void set_state(SessionState state) {
    state_->session_status.write([state](core::SessionStatus& status) { status.state = state; });
  }
  // Creates the situation in which a user types an instruction: a request with selected text is
  // pending and its window is open. Tests that need the window without a request call show()
  // themselves.
  void open_edit(std::string auswahl = "Text") {
    core::BearbeitenKontext kontext;
    kontext.auswahl = std::move(auswahl);
    state_->bearbeiten.replace(std::move(kontext));
    ASSERT_TRUE(desktop_->show("bearbeiten"));
  }
  bool edit_window_visible() const { return desktop_->window("bearbeiten")->visible; }

  testing::ScopedEnv env_;
  testing::TempDir runtime_dir_;
  // The dispatcher is built from the runtime and the states, so both must be declared above it;
  // they are then also destroyed after it.
  runtime::Runtime runtime_{2, 2};
  ManagedStates states_;
  Dispatcher dispatcher_{runtime_, states_};
  std::shared_ptr<platform::FakeDesktop> desktop_ =
      std::make_shared<platform::FakeDesktop>(app_config().windows, window_permissions());
  std::shared_ptr<core::AppState> state_ = std::make_shared<core::AppState>(core::default_settings());
  runtime::UnboundedChannel<SessionEvent> events_;
  std::shared_ptr<overlay::KlickzoneSlot> zone_ = std::make_shared<overlay::KlickzoneSlot>();
  std::shared_ptr<audio::MonitorSlot> monitor_ = std::make_shared<audio::MonitorSlot>();
  testing::FakeHttpServer server_;
  testing::MinisignSigner signer_;
  std::shared_ptr<RecordingLauncher> launcher_ = std::make_shared<RecordingLauncher>();
  // The commands see changes that tests make here after registration, so they work on this very
  // object and not on a copy. It has to outlive the last running command, which stopping the
  // runtime in the destructor ensures.
  hotkey::HookStatus hook_status_;
  std::shared_ptr<platform::KeyWayState> key_way_ =
      std::make_shared<platform::KeyWayState>(platform::KeyWay::remote_control);
  int quits_ = 0;
};

// Both events go out although the session is idle and has nothing to stop or cancel: the commands
// do not decide by the state but leave that to the receiver.
TEST_F(ShellCommandsTest, StopAndCancelOnlyDeliverTheirEvent) {
  set_state(SessionState::idle);
  EXPECT_EQ(call("stop_session"), ok());
  EXPECT_EQ(call("cancel_session"), ok());
  EXPECT_EQ(events_.try_receive(), SessionEvent::StopRequested);
  EXPECT_EQ(events_.try_receive(), SessionEvent::Cancel);

  // With the channel closed the event cannot be delivered. The page still gets null, and the loss
  // shows only as one log record.
  events_.close();  // the actor has ended
  log::LogCapture capture;
  EXPECT_EQ(call("stop_session"), ok());
  EXPECT_EQ(capture.with_message("Kommando konnte nicht zugestellt werden").size(), 1U);
}

// The quotes belong to the expected text, because the refusal is itself a JSON string. The names
// are accepted by invoke(), and the refusal arrives through the callback like any other answer.
TEST_F(ShellCommandsTest, CommandsOfSubsystemsNotRegisteredHereAreNotFound) {
  EXPECT_EQ(call("get_models"), Answer(false, R"("Command get_models not found")"));
  EXPECT_EQ(call("get_nachbearbeitung_verlauf"), Answer(false, R"("Command get_nachbearbeitung_verlauf not found")"));
}

// Blanks, line breaks and tabs alone count as empty. The refusal leaves the window open and the
// request pending without an instruction, so the user can go on typing.
TEST_F(ShellCommandsTest, AnEmptyInstructionChangesNothing) {
  open_edit();
  const auto refused = failure(call("bearbeiten_ausfuehren", R"({"anweisung":" \n\t "})"));
  EXPECT_EQ(refused["kind"], "internal");
  EXPECT_NE(refused["message"].get<std::string>().find("Ohne Anweisung gibt es nichts zu bearbeiten."),
            std::string::npos);
  EXPECT_TRUE(edit_window_visible());
  EXPECT_FALSE(state_->bearbeiten.copy()->anweisung);
  EXPECT_FALSE(events_.try_receive());
  // A missing key is a different case from a blank value and gives a bare string instead of the
  // error object above.
  EXPECT_EQ(call("bearbeiten_ausfuehren", "{}"),
            Answer(false, R"("command bearbeiten_ausfuehren missing required key anweisung")"));
}

// The outer blanks go, so "  kürzer  " is stored as "kürzer". A second run overwrites the stored
// text but sends an event of its own: two events wait, and both would find "förmlicher".
TEST_F(ShellCommandsTest, TheTrimmedInstructionIsStoredAndTheRunRequested) {
  open_edit();
  EXPECT_EQ(call("bearbeiten_ausfuehren", R"({"anweisung":"  kürzer  "})"), ok());
  EXPECT_EQ(state_->bearbeiten.copy()->anweisung, "kürzer");
  EXPECT_EQ(call("bearbeiten_ausfuehren", R"({"anweisung":"förmlicher"})"), ok());
  EXPECT_EQ(state_->bearbeiten.copy()->anweisung, "förmlicher");
  EXPECT_EQ(events_.try_receive(), SessionEvent::BearbeitenAusfuehren);
  EXPECT_EQ(events_.try_receive(), SessionEvent::BearbeitenAusfuehren);
  EXPECT_TRUE(edit_window_visible());  // the actor hides it when it runs the edit
}

// The window is shown directly, so no request is pending. The command has to hide the stale window
// itself, because it sends no event that would make the session do it.
TEST_F(ShellCommandsTest, WithoutAPendingRequestTheWindowIsHiddenAndTheRunRefused) {
  ASSERT_TRUE(desktop_->show("bearbeiten"));
  const auto refused = failure(call("bearbeiten_ausfuehren", R"({"anweisung":"kürzer"})"));
  EXPECT_EQ(refused["kind"], "keine_auswahl");
  EXPECT_EQ(refused["recoverable"], true);
  EXPECT_TRUE(refused["hint"].is_null());
  EXPECT_FALSE(edit_window_visible());
  EXPECT_FALSE(events_.try_receive());
}

// The second cancel finds a window but no request and still hides it and answers null. Neither
// cancel sends an event, so the session takes no part in it.
TEST_F(ShellCommandsTest, CancellingTheEditDropsTheRequestAndHidesTheWindow) {
  open_edit();
  EXPECT_EQ(call("bearbeiten_abbrechen"), ok());
  EXPECT_FALSE(state_->bearbeiten.copy());
  EXPECT_FALSE(edit_window_visible());
  ASSERT_TRUE(desktop_->show("bearbeiten"));
  EXPECT_EQ(call("bearbeiten_abbrechen"), ok());
  EXPECT_FALSE(edit_window_visible());
  EXPECT_FALSE(events_.try_receive());
}

TEST_F(ShellCommandsTest, HideWindowHidesTheMainWindow) {
  EXPECT_EQ(call("hide_window"), ok());
  EXPECT_FALSE(desktop_->window("main")->visible);
  // The fake's reason is carried into the command's message behind the colon, so the page shows
  // why the desktop refused.
  desktop_->inject_failure("hide", "verweigert");
  const auto refused = failure(call("hide_window"));
  EXPECT_EQ(refused["kind"], "internal");
  EXPECT_NE(refused["message"].get<std::string>().find("Fenster nicht verborgen: verweigert"), std::string::npos);
}

TEST_F(ShellCommandsTest, HideWindowWithoutAMainWindowFails) {
  // After this the fake desktop has no main window to look up, which the command reports
  // differently from a hide that was refused.
  ASSERT_FALSE(desktop_->request_close("main"));
  const auto refused = failure(call("hide_window"));
  EXPECT_NE(refused["message"].get<std::string>().find("Hauptfenster nicht gefunden"), std::string::npos);
}

// The rectangle is neither clamped nor rounded: a height of -3 and an x of 10.5 are stored as they
// came.
TEST_F(ShellCommandsTest, TheClickZoneIsStoredAsSentAndClearedByNullOrAbsence) {
  EXPECT_EQ(call("set_voicebar_klickzone", R"({"rechteck":{"x":10.5,"y":4,"w":120,"h":-3}})"), ok());
  EXPECT_EQ(zone_->copy(), (overlay::Rechteck{10.5, 4, 120, -3}));
  EXPECT_EQ(call("set_voicebar_klickzone", R"({"rechteck":null})"), ok());
  EXPECT_FALSE(zone_->copy());
  // A zone is put back first; otherwise the slot would already be empty and the call without the
  // key would prove nothing.
  zone_->store(overlay::Rechteck{1, 2, 3, 4});
  EXPECT_EQ(call("set_voicebar_klickzone"), ok());
  EXPECT_FALSE(zone_->copy());
  EXPECT_TRUE(call("set_voicebar_klickzone", R"({"rechteck":{"x":"1","y":4,"w":1,"h":1}})")
                  .second.starts_with(R"("invalid args `rechteck` for command `set_voicebar_klickzone`)"));
}

TEST_F(ShellCommandsTest, AppInfoInItsKeyOrder) {
  hook_status_.events_seen = 17;
  // ordered_json keeps the keys in the order of the text. The plain json type sorts them by name
  // and would hide a changed order.
  auto info = nlohmann::ordered_json::parse(call("get_app_info").second);
  std::vector<std::string> keys;
  for (const auto& [key, value] : info.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"version", "name", "compiledBackend", "debugBuild", "hotkeyActive",
                                            "hotkeyEventsSeen", "logDir", "features"}));
  // A new program version has to be entered here and in the currentVersion of the update tests.
  EXPECT_EQ(info["version"], "0.1.6");
  EXPECT_EQ(info["name"], "Zarvo Dedev");
  EXPECT_EQ(info["compiledBackend"], "cpu");
  EXPECT_EQ(info["debugBuild"], false);
  EXPECT_EQ(info["hotkeyActive"], false);
  EXPECT_EQ(info["hotkeyEventsSeen"], 17);
  EXPECT_TRUE(info["logDir"].is_null() || info["logDir"].is_string());
  EXPECT_EQ(info["features"].dump(),
            R"({"hotkey":true,"audio":true,"transcription":true,"textInjection":true,"gemini":false,"discord":true})");
  // A thread id is what makes the hotkey count as active. Events alone do not: 17 were already
  // counted above while the flag was still false.
  hook_status_.thread_id = 99;
  EXPECT_EQ(nlohmann::json::parse(call("get_app_info").second)["hotkeyActive"], true);
}

// The answers are compared whole, so an added field carrying the dictated text would fail here. An
// empty target is reported as null, not as an empty string.
TEST_F(ShellCommandsTest, LastDictationStandNeverShowsTheText) {
  EXPECT_EQ(call("get_letztes_diktat_stand"), ok(R"({"vorhanden":false,"ziel":null})"));
  state_->letztes_diktat.replace(core::LetztesDiktat{"geheimer Text", "firefox"});
  EXPECT_EQ(call("get_letztes_diktat_stand"), ok(R"({"vorhanden":true,"ziel":"firefox"})"));
  state_->letztes_diktat.replace(core::LetztesDiktat{"geheimer Text", ""});
  EXPECT_EQ(call("get_letztes_diktat_stand"), ok(R"({"vorhanden":true,"ziel":null})"));
}

TEST_F(ShellCommandsTest, AudioDevicesAreListed) {
  EXPECT_EQ(call("get_audio_devices"), ok(R"([{"name":"Headset","isDefault":true,"sampleRate":48000,"channels":1}])"));
}

TEST_F(ShellCommandsTest, TheMonitorIsRefusedDuringADictationAndStoppable) {
  for (const SessionState busy :
       {SessionState::recording, SessionState::processing, SessionState::post_processing, SessionState::inserting}) {
    set_state(busy);
    const auto refused = failure(call("start_input_monitor"));
    EXPECT_EQ(refused["kind"], "invalid_transition");
    EXPECT_EQ(refused["message"],
              "Der Vorgang ist im Zustand „" + std::string(core::session_state_name(busy)) + "“ nicht möglich.");
    EXPECT_FALSE(monitor_->running());
  }
  // Cancelling is not among the refused states, so a monitor may start in it. A null device stands
  // for the default input, here the headset.
  set_state(SessionState::cancelling);
  EXPECT_EQ(call("start_input_monitor", R"({"device":null})"), ok());
  EXPECT_TRUE(monitor_->running());
  EXPECT_EQ(call("stop_input_monitor"), ok());
  EXPECT_FALSE(monitor_->running());
  // Stopping with no monitor running is no error. A device named but absent is one: the command
  // does not fall back to the default input.
  EXPECT_EQ(call("stop_input_monitor"), ok());
  EXPECT_EQ(failure(call("start_input_monitor", R"({"device":"Fehlt"})"))["kind"], "input_device_unavailable");
}

// "bell" is a known set; "laut" is refused as an invalid argument, which differs from the missing
// key. Only the answers are checked, not the sound.
TEST_F(ShellCommandsTest, TheToneSetIsCheckedBeforeAnythingPlays) {
  EXPECT_EQ(call("play_signal_tone_set", R"({"set":"bell"})"), ok());
  EXPECT_TRUE(call("play_signal_tone_set", R"({"set":"laut"})")
                  .second.starts_with(R"("invalid args `set` for command `play_signal_tone_set`)"));
  EXPECT_EQ(call("play_signal_tone_set"), Answer(false, R"("command play_signal_tone_set missing required key set")"));
}

TEST_F(ShellCommandsTest, HotkeyCommands) {
  // The first 42 characters end inside the key after "normalized", so the rest of the answer stays
  // open. The combination comes back without blanks and with capitals: "win + space" becomes
  // "Win+Space".
  EXPECT_EQ(call("validate_hotkey", R"({"combo":"win + space"})").second.substr(0, 42),
            R"({"valid":true,"normalized":"Win+Space","er)");
  EXPECT_TRUE(call("capture_hotkey", R"({"active":"ja"})")
                  .second.starts_with(R"("invalid args `active` for command `capture_hotkey`)"));
  // An argument of the wrong type must leave the flag as it was; only the valid call below sets
  // it.
  EXPECT_FALSE(hook_status_.capture_active);
  EXPECT_EQ(call("capture_hotkey", R"({"active":true})"), ok());
  EXPECT_TRUE(hook_status_.capture_active);
}

// The key tab learns the way and gets sway's lines for the stored keys,
// the edit key's too once it is set.
TEST_F(ShellCommandsTest, TheKeyWayComesWithTheRemoteControlsLinesForTheStoredKeys) {
  constexpr const char* kDesktopCommands =
      R"("desktopCommands":["zarvo_voice --diktat-umschalten","zarvo_voice --bearbeiten"],"keyboardConsent":null})";
  // The dictation key needs two lines, start on press and stop on release, while the toggle and
  // the edit key need one each. Three default keys therefore give four lines.
  EXPECT_EQ(call("get_hotkey_way"),
            ok(std::string(R"({"way":"fernbedienung","portalRefusal":null,"swayLines":[)"
                           R"("bindsym --no-repeat Ctrl+Super_L exec zarvo_voice --diktat-start",)"
                           R"("bindsym --release Ctrl+Super_L exec zarvo_voice --diktat-stop",)"
                           R"("bindsym --no-repeat Ctrl+Shift+Super_L exec zarvo_voice --diktat-umschalten",)"
                           R"("bindsym --no-repeat Ctrl+Mod1+Super_L exec zarvo_voice --bearbeiten"],)") +
               kDesktopCommands));
  // A toggle key that is unset and an edit key that is empty both give no line, which leaves the
  // two for dictation. "Ctrl+Alt+D" appears as Ctrl+Mod1+d, with Alt under sway's name and the
  // letter in lower case. The change follows registration, so the lines are built from the
  // settings at each call.
  state_->settings.write([](core::Settings& settings) {
    settings.hotkey.dictation = "Ctrl+Alt+D";
    settings.hotkey.toggle.reset();
    settings.hotkey.prompt = "";
  });
  EXPECT_EQ(call("get_hotkey_way"),
            ok(std::string(R"({"way":"fernbedienung","portalRefusal":null,"swayLines":[)"
                           R"("bindsym --no-repeat Ctrl+Mod1+d exec zarvo_voice --diktat-start",)"
                           R"("bindsym --release Ctrl+Mod1+d exec zarvo_voice --diktat-stop"],)") +
               kDesktopCommands));
}

// A portal way the desktop refused reads as the remote control, with why.
TEST_F(ShellCommandsTest, AfterTheDesktopRefusedItsShortcutsTheKeyTabSaysWhy) {
  key_way_->leave_portal("Die Tastenkürzel wurden im Dialog des Desktops abgelehnt (BindShortcuts)");
  const auto answer = call("get_hotkey_way");
  ASSERT_TRUE(answer.first) << answer.second;
  // The raw strings need the delimiter x because the text contains a closing parenthesis followed
  // by a quote, which would end a plain raw string.
  EXPECT_TRUE(answer.second.starts_with(R"x({"way":"fernbedienung","portalRefusal":"Die Tastenkürzel wurden im )x"
                                        R"x(Dialog des Desktops abgelehnt (BindShortcuts)","swayLines":[)x"))
      << answer.second;
}

// Where the compositor keeps the clipboard to itself, the settings page
// hears why every text is typed and why the edit key is off; the stored
// method is not touched.
TEST_F(ShellCommandsTest, ThePageHearsWhatThisSessionOffers) {
  const auto before = state_->settings.copy().input.method;
  const auto answer = call("get_insertion_way");
  ASSERT_TRUE(answer.first) << answer.second;
  const auto way = nlohmann::json::parse(answer.second);
  EXPECT_EQ(way["paste"], false);
  EXPECT_TRUE(way["hint"].get<std::string>().starts_with("In dieser Sitzung wird jeder Text getippt")) << way;
  EXPECT_NE(answer.second.find("zwlr_data_control_manager_v1"), std::string::npos);
  // The window list is available, so the target works and its hint is null. Editing is off all the
  // same, because it needs the clipboard.
  EXPECT_EQ(way["target"], true);
  EXPECT_TRUE(way["targetHint"].is_null());
  EXPECT_EQ(way["edit"], false);
  EXPECT_NE(way["editHint"].get<std::string>().find("Zwischenablage"), std::string::npos) << way;
  EXPECT_EQ(state_->settings.copy().input.method, before);
}

TEST(InsertionWay, EachMissingPartOfTheDesktopHasItsHint) {
  const auto all = nlohmann::json::parse(commands::insertion_way_json({}));
  EXPECT_EQ(all, nlohmann::json::parse(
                     R"({"paste":true,"hint":null,"target":true,"targetHint":null,"edit":true,"editHint":null})"));
  // The opposite case to the fixture's: pasting works but the window list is missing. Editing is
  // off here too, so it takes both abilities.
  const auto unlisted = nlohmann::json::parse(commands::insertion_way_json({.paste = true, .window_list = false}));
  EXPECT_EQ(unlisted["paste"], true);
  EXPECT_EQ(unlisted["target"], false);
  EXPECT_NE(unlisted["targetHint"].get<std::string>().find("zwlr_foreign_toplevel_manager_v1"), std::string::npos);
  EXPECT_EQ(unlisted["edit"], false);
  EXPECT_NE(unlisted["editHint"].get<std::string>().find("Terminal"), std::string::npos);
}

// Adds update offers on the loopback server. The dispatcher and its update transport come from the
// base fixture, which already points at this server's manifest path, so an offer can be set or
// replaced at any time before a call.
class UpdateThroughTheDispatcherTest : public ShellCommandsTest {
 protected:
  // The signature covers signed_package while the download delivers served_package; equal texts
  // make a good offer, different ones a package that fails the check. The size is always given as
  // 12, whatever the body's length.
  void offer(const std::string& version, const std::string& signed_package, const std::string& served_package) {
    testing::FakeResponse package;
    package.body = served_package;
    package.content_type = "application/octet-stream";
    server_.on("GET", "/pkg", package);
    // In UTC this time is already 01:30 on 2 March, yet the check is expected to answer
    // 2025-03-01: the date is taken as written, without conversion. The line end after "Neu" is
    // cut off.
    nlohmann::json manifest{{"version", version}, {"notes", "Neu\r\n"}, {"pub_date", "2025-03-01T23:30:00-02:00"}};
    manifest["platforms"][std::string(core::update::kUpdateTarget)] = {
        {"url", server_.url("/pkg")}, {"signature", testing::base64(signer_.sign(signed_package))}, {"size", 12}};
    server_.on("GET", "/updates/latest.json", testing::FakeResponse::json(manifest.dump()));
  }
  std::vector<std::string> progress() const {
    std::vector<std::string> payloads;
    for (const auto& event : desktop_->events()) {
      if (event.name == "update_progress") payloads.push_back(event.payload_json);
    }
    return payloads;
  }
};

TEST_F(UpdateThroughTheDispatcherTest, CheckAnswersWhatIsOffered) {
  offer("0.2.0", "pkg", "pkg");
  EXPECT_EQ(
      call("check_update"),
      ok(R"({"available":true,"currentVersion":"0.1.6","version":"0.2.0","notes":"Neu","date":"2025-03-01","sizeBytes":12})"));
  // The version that is already running is no offer, and the other fields become null although the
  // manifest still fills them.
  offer("0.1.6", "pkg", "pkg");
  EXPECT_EQ(
      call("check_update"),
      ok(R"({"available":false,"currentVersion":"0.1.6","version":null,"notes":null,"date":null,"sizeBytes":null})"));
}

// The server runs, but without offer() it has no manifest to give; this counts as unreachable too.
TEST_F(UpdateThroughTheDispatcherTest, AnUnreachableHostIsReportedByBothCommands) {
  EXPECT_EQ(failure(call("check_update"))["kind"], "update_unreachable");
  EXPECT_EQ(failure(call("install_update"))["kind"], "update_unreachable");
}

TEST_F(UpdateThroughTheDispatcherTest, InstallIsRefusedDuringADictation) {
  offer("0.2.0", "pkg", "pkg");
  set_state(SessionState::recording);
  EXPECT_EQ(failure(call("install_update"))["kind"], "update_busy");
  // The state is checked before the network: even the manifest is not requested, although an offer
  // is ready.
  EXPECT_EQ(server_.request_count(), 0U);
}

TEST_F(UpdateThroughTheDispatcherTest, AVerifiedPackageIsStartedAndTheProgramEnds) {
  const std::string package = "#!/bin/sh\necho neu\n";
  offer("0.2.0", package, package);
  // The error state does not count as busy, so the installation goes ahead.
  set_state(SessionState::error);
  EXPECT_EQ(call("install_update"), ok());
  ASSERT_EQ(launcher_->launched.size(), 1U);
  EXPECT_EQ(quits_, 1);
  ASSERT_FALSE(progress().empty());
  // The total is the real length of the package, 19 bytes, and not the 12 that the manifest
  // states. The last event has to report all of them as done.
  EXPECT_EQ(progress().back(), R"({"doneBytes":)" + std::to_string(package.size()) + R"(,"totalBytes":)" +
                                   std::to_string(package.size()) + "}");
}

TEST_F(UpdateThroughTheDispatcherTest, ABadSignatureStartsNothing) {
  // The signature is genuine but belongs to other bytes, so the refusal can come only after the
  // download. Nothing is launched, the program keeps running and one log record tells why.
  offer("0.2.0", "das signierte Paket", "ein anderes Paket");
  log::LogCapture capture;
  const auto refused = failure(call("install_update"));
  EXPECT_EQ(refused["kind"], "update");
  EXPECT_NE(refused["message"].get<std::string>().find(
                "Die Signatur des heruntergeladenen Pakets ist ungültig. Es wurde nicht installiert."),
            std::string::npos);
  EXPECT_TRUE(launcher_->launched.empty());
  EXPECT_EQ(quits_, 0);
  EXPECT_EQ(capture.with_message("Signatur des Aktualisierungspakets nicht gültig").size(), 1U);
}

}  // namespace
}  // namespace zarvo::lib
