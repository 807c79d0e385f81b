/*
 * Runs the program's setup on fakes of the desktop, tray, key input, notifier and credential
 * store, and checks what it registers, logs, shows and tells the user. A test first changes the
 * fixture's members or puts files into the temporary folder, then calls run_setup, and afterwards
 * reads the managed states, the captured log, the desktop's events or the replies to commands.
 * Work posted to the desktop waits until the test runs it. The choice of the models folder is also
 * tested alone, without a setup.
 */
#include "lib/setup.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include <unistd.h>

#include "addons/addon_host.hpp"
#include "audio/monitor.hpp"
#include "base/log.hpp"
#include "discord/discord_service.hpp"
#include "lib/app_config.hpp"
#include "lib/command_bridge.hpp"
#include "lib/logging_setup.hpp"
#include "lib/window_permissions.hpp"
#include "overlay/klickzone_slot.hpp"
#include "platform/fake/fake_audio_host.hpp"
#include "platform/fake/fake_autostart.hpp"
#include "platform/fake/fake_desktop.hpp"
#include "platform/fake/fake_key_input.hpp"
#include "platform/fake/fake_notifier.hpp"
#include "platform/fake/fake_tray_host.hpp"
#include "platform/fake/memory_credential_store.hpp"
#include "platform/unix/unix_discord_ipc.hpp"
#include "session/session_loop.hpp"
#include "speech/cuda/cuda_state.hpp"
#include "stats/stats_store.hpp"
#include "support/runtime_fixture.hpp"
#include "support/session_fakes.hpp"
#include "support/temp_dir.hpp"
#include "support/waiting.hpp"
#include "telemetry/telemetry_state.hpp"
#include "tray/tray_texts.hpp"

namespace zarvo::lib {
namespace {

namespace fs = std::filesystem;
namespace fakes = testing::session;

// Works on a copy of the configured windows, so the program's own configuration stays whole for
// the other tests.
std::vector<platform::WindowConfig> windows_without(std::string_view label) {
  auto windows = app_config().windows;
  std::erase_if(windows, [&](const auto& window) { return window.label == label; });
  return windows;
}

// The session's insertion parts where the setup needs only the keys.
platform::InsertionParts keys_only() {
  // The other parts keep their default values; a test that needs more sets them in seams.insertion
  // before the setup.
  platform::InsertionParts parts;
  parts.keys = std::make_shared<platform::FakeKeyInputSender>();
  return parts;
}

// The members are both what the setup is given and where its results are read. run_setup copies
// the shared pointers into the context, so a test that wants another object, such as a desktop
// with fewer windows, must put it into the member before that call.
class Setup : public testing::RuntimeFixture {
 protected:
  // A recording the test started ends on Shutdown, as the session's own
  // end would end it, not half-way when the runtime goes.
  void TearDown() override {
    // A test without session seams, or one that never runs the setup, has no session here, and the
    // lookup gives null.
    if (const auto session = states.find<session::SessionHandle>("session")) {
      session->send_session_event(session::SessionEvent::Shutdown);
      // Sending Shutdown does not wait for the session's end. The actor's own log line is the sign
      // that it is through, and only then may the runtime stop.
      ASSERT_TRUE(testing::wait_until([&] { return !logs.with_message("Session-Actor beendet").empty(); }));
    }
    // Work the tasks posted to the desktop (a tray tooltip) holds the tray
    // host, whose menu holds the desktop; the real desktop's loop runs it,
    // here the test does once no task can post more.
    runtime.stop();
    desktop->run_posted();
  }

  // Builds the context from the members as they stand at this moment. The arguments are the whole
  // command line, program path first; the default has nothing after the path, so the main window
  // is shown.
  void run_setup(std::vector<std::string> args = {"/opt/zarvo/zarvo_voice"}) {
    const SetupContext context{
        .desktop = desktop,
        .runtime = runtime,
        .states = states,
        .dispatcher = dispatcher,
        .autostart = autostart,
        .args = std::move(args),
        .program_dir = data_.path() / "programm",
        .session = with_session ? std::optional(seams) : std::nullopt,
        .start_hotkeys = [this](const core::AppState&, hotkey::HotkeyEventSender send) -> Result<void> {
          // Takes the place of the real key hook: it counts the start and keeps the sender, so a
          // test plays a key press by calling forwarder. It then returns whatever the test left in
          // hotkey_result, and the sender is kept even when that is an error.
          ++hotkey_starts;
          forwarder = std::move(send);
          return hotkey_result;
        },
        .remote_keys = remote_keys,
        .key_way = std::make_shared<platform::KeyWayState>(platform::KeyWay::remote_control),
        .tray_host = tray_host,
        .audio_host = std::make_shared<platform::fake::FakeAudioHost>(),
        .quit = tray::ProgramQuit(desktop, nullptr),
        .tray_presence = tray_presence,
        .credentials = credentials,
        .discord_ipc = std::make_shared<platform::UnixDiscordIpc>(std::vector{data_.path()}, ::getuid()),
        .llm = {.store = credentials},
        .damaged = damaged,
        .notices = notices,
        .notifier = notifier,
    };
    states.manage("state", state);  // as the start-up does before
    // The setup is given the path of the settings file and places the models folder beside it. An
    // empty path stands for a machine without a data folder.
    setup(context, state, without_data_folder ? fs::path() : settings_path());
  }

  fs::path settings_path() const { return data_.path() / "de.zarvo.voice" / "settings.json"; }
  // The callback changes a copy, which then replaces the settings as a whole. Values that the
  // setup itself acts on, such as the autostart, must be changed before run_setup.
  void change_settings(const std::function<void(core::Settings&)>& change) {
    auto settings = state->settings.copy();
    change(settings);
    state->settings.replace(std::move(settings));
  }
  // Plays a command call from the main window and gives the reply as raw JSON, so a string keeps
  // its quotes: the idle state comes back as "idle" with both quote marks. The reply is recognised
  // by the list growing beyond its earlier length, so calls must be made one after the other.
  std::string call(std::string_view command) {
    desktop->set_command_handler(dispatcher_command_handler(dispatcher));
    const auto before = desktop->replies().size();
    desktop->call("main", command);
    EXPECT_TRUE(testing::wait_until([&] {
      // Run at every check, because a reply that travels through the desktop's queue shows up only
      // after that queue has been worked off.
      desktop->run_posted();
      return desktop->replies().size() > before;
    }));
    const auto replies = desktop->replies();
    // If the wait ran out and there was no earlier reply either, the list is empty and back()
    // would be undefined; the empty string lets the test fail on its comparison.
    return replies.empty() ? "" : replies.back().json;
  }

  // Declared first, so the folder is removed only after the other members of this class are
  // destroyed.
  testing::TempDir data_;
  log::LogCapture logs;
  std::shared_ptr<platform::FakeDesktop> desktop =
      std::make_shared<platform::FakeDesktop>(app_config().windows, window_permissions());
  ManagedStates states;
  // Must come after states, which it is built with.
  Dispatcher dispatcher{runtime, states};
  std::shared_ptr<platform::FakeTrayHost> tray_host = std::make_shared<platform::FakeTrayHost>();
  std::shared_ptr<TrayPresence> tray_presence = std::make_shared<TrayPresence>();
  std::shared_ptr<platform::MemoryCredentialStore> credentials = std::make_shared<platform::MemoryCredentialStore>();
  std::shared_ptr<platform::FakeAutostart> autostart = std::make_shared<platform::FakeAutostart>();
  std::shared_ptr<core::AppState> state = std::make_shared<core::AppState>(core::default_settings());
  std::shared_ptr<fakes::FakeSpeech> speech = std::make_shared<fakes::FakeSpeech>();
  // The speech factory captures this and reads the member only when it is called, so the session
  // works with the very object the test can reach through speech. The text target is made anew at
  // each call.
  SessionSeams seams{std::make_shared<fakes::FakeAudio>(),
                     [this](std::shared_ptr<speech::SpeechState>) { return speech; },
                     [](const core::ErrorReport&) { return std::make_shared<fakes::FakeTextTarget>(); },
                     std::make_shared<platform::FakeNotifier>(), keys_only()};
  bool with_session = true;
  bool without_data_folder = false;
  std::shared_ptr<DamagedFiles> damaged = std::make_shared<DamagedFiles>();
  std::shared_ptr<StartupNotices> notices = std::make_shared<StartupNotices>(desktop);
  std::shared_ptr<platform::FakeNotifier> notifier = std::make_shared<platform::FakeNotifier>();
  // Holds success unless a test puts an error here before run_setup.
  Result<void> hotkey_result;
  int hotkey_starts = 0;
  // Empty until the setup has started the keys, so tests check it before calling it.
  hotkey::HotkeyEventSender forwarder;
  std::shared_ptr<RemoteKeys> remote_keys = std::make_shared<RemoteKeys>();
};

TEST_F(Setup, RegistersEveryStateUnderItsNameAndTheCommands) {
  run_setup();

  // A lookup needs both the type and the name, and gives null when nothing is registered under
  // them.
  EXPECT_NE(states.find<speech::cuda::CudaState>("cuda"), nullptr);
  const auto speech_state = states.find<speech::SpeechState>("speech");
  ASSERT_NE(speech_state, nullptr);
  // The default settings name no models folder, so it lies beside the settings file. No resource
  // folder was set on the desktop either, which leaves the preinstalled one without a value.
  EXPECT_EQ(speech_state->env.folders.models_dir, data_.path() / "de.zarvo.voice" / "models");
  EXPECT_EQ(speech_state->env.folders.preinstalled_dir, std::nullopt);
  EXPECT_NE(states.find<stats::StatsStore>("stats"), nullptr);
  EXPECT_NE(states.find<telemetry::TelemetryState>("telemetry"), nullptr);
  EXPECT_NE(states.find<audio::MonitorSlot>("monitor"), nullptr);
  EXPECT_NE(states.find<llm::LlmClients>("llm"), nullptr);
  EXPECT_NE(states.find<session::SessionHandle>("session"), nullptr);
  EXPECT_NE(states.find<discord::DiscordService>("discordService"), nullptr);
  EXPECT_EQ(states.find<speech::cuda::CudaState>("cuda")->config.program_dir, data_.path() / "programm");

  EXPECT_EQ(logs.with_message("Modellverzeichnis", kLibLogTarget).size(), 1U);
  EXPECT_EQ(call("get_session_state"), "\"idle\"");
  EXPECT_TRUE(nlohmann::json::parse(call("get_models")).is_array()) << "the model commands are registered";
  EXPECT_EQ(nlohmann::json::parse(call("get_app_info"))["version"], "0.1.6") << "the shell commands are registered";
  EXPECT_EQ(nlohmann::json::parse(call("get_usage_stats"))["dailyGoal"], 500) << "the usage commands are registered";
  // The memory store starts without entries, so the answer is false; a command that was not
  // registered could not give it.
  EXPECT_EQ(call("has_discord_secret"), "false") << "the Discord commands are registered";
  EXPECT_EQ(hotkey_starts, 1);
  EXPECT_TRUE(desktop->window("main")->visible);
  EXPECT_TRUE(logs.with_message("Diktattaste nicht verfügbar").empty());
}

// Follows one key event along its whole way: from the sender the hook was given to the session,
// and from there to the pages as a state_changed event. The session answers on the runtime, so the
// test has to wait for that event.
TEST_F(Setup, TheBridgeWaitsFromTheFirstStepAndTheKeysReachTheSession) {
  run_setup();
  ASSERT_TRUE(forwarder);
  change_settings([](core::Settings& settings) { settings.hotkey.mode = core::HotkeyMode::toggle; });

  forwarder(hotkey::HotkeyEvent::Toggled);

  ASSERT_TRUE(testing::wait_until([&] {
    for (const auto& event : desktop->events())
      if (event.name == "state_changed" && event.payload_json == "\"recording\"") return true;
    return false;
  }));
}

// Where the compositor's bindings call the remote control, the X11 hook
// inside XWayland sees the same presses again: once the bindings have
// called, its events go nowhere, so one press never starts twice or stops
// what the other began.
TEST_F(Setup, OnceTheDesktopsBindingsCallTheHookInsideXWaylandStaysQuiet) {
  run_setup();
  ASSERT_TRUE(forwarder);
  change_settings([](core::Settings& settings) { settings.hotkey.mode = core::HotkeyMode::toggle; });
  // Counts every change to recording so far, not the present state. A press taken twice would
  // therefore still show as 2, even if the recording had ended again meanwhile.
  const auto recordings = [&] {
    std::size_t count = 0;
    for (const auto& event : desktop->events())
      if (event.name == "state_changed" && event.payload_json == "\"recording\"") ++count;
    return count;
  };
  // This press is what silences the hook. The three events sent through forwarder after it must
  // leave neither a log line nor a second recording.
  ASSERT_TRUE(remote_keys->press(hotkey::HotkeyEvent::Toggled));
  ASSERT_TRUE(testing::wait_until([&] { return recordings() == 1; }));
  forwarder(hotkey::HotkeyEvent::Toggled);
  forwarder(hotkey::HotkeyEvent::Aborted);
  forwarder(hotkey::HotkeyEvent::Pressed);
  // The forwarder names each request it passes on as it passes it.
  EXPECT_EQ(logs.with_message("Hotkey-Ereignis weitergereicht").size(), 1U) << "only the remote control's";
  EXPECT_EQ(recordings(), 1U);
}

TEST_F(Setup, AFailedHotkeyStartIsReportedAndTheSetupGoesOn) {
  // Set before the setup, as the fake start returns it from within run_setup.
  hotkey_result = fail(AppError(ErrorKind::hotkey_invalid, "Strg+Nix"));

  run_setup();

  const auto logged = logs.with_message("Diktattaste nicht verfügbar", kLibLogTarget);
  ASSERT_EQ(logged.size(), 1U);
  EXPECT_EQ(logged[0].level, log::Level::error);
  std::vector<nlohmann::json> errors;
  for (const auto& event : desktop->events())
    if (event.name == "error") errors.push_back(nlohmann::json::parse(event.payload_json));
  // Exactly one event: the failure must reach the pages, but not be told again by a later step.
  ASSERT_EQ(errors.size(), 1U);
  EXPECT_EQ(errors[0]["kind"], "hotkey_invalid");
  EXPECT_EQ(call("get_session_state"), "\"idle\"") << "the commands are there all the same";
  EXPECT_NE(states.find<session::SessionHandle>("session"), nullptr);

  change_settings([](core::Settings& settings) { settings.hotkey.mode = core::HotkeyMode::toggle; });
  EXPECT_TRUE(remote_keys->press(hotkey::HotkeyEvent::Toggled)) << "the remote control works without the hook";
  ASSERT_TRUE(testing::wait_until([&] {
    for (const auto& event : desktop->events())
      if (event.name == "state_changed" && event.payload_json == "\"recording\"") return true;
    return false;
  }));
}

TEST_F(Setup, WithoutAVoiceBarWindowTheRestIsSetUp) {
  // Replaced before run_setup, so the whole setup sees a desktop that lacks this one window. The
  // click zone's state, the tray icon and the keys must come all the same.
  desktop = std::make_shared<platform::FakeDesktop>(windows_without("voicebar"), window_permissions());
  run_setup();
  EXPECT_NE(states.find<overlay::KlickzoneSlot>("zone"), nullptr);
  EXPECT_TRUE(tray_host->has_icon(tray::kTrayIconId));
  EXPECT_EQ(hotkey_starts, 1);
}

TEST_F(Setup, TheTraysQuitEndsTheProgramWithCodeZero) {
  run_setup();
  ASSERT_TRUE(tray_host->has_icon(tray::kTrayIconId));
  EXPECT_TRUE(tray_presence->ready()) << "closing the main window may hide it to the tray";
  tray_host->select(tray::kTrayIconId, std::string(tray::kMenuQuit));
  // The queue is worked off before the exit code is read, since the end of the program may pass
  // through it.
  desktop->run_posted();
  EXPECT_EQ(desktop->exit_code(), 0);
}

// Having an icon and being ready are two things: the icon can be registered while nothing draws
// it. The presence follows the tray host as it is now, so it turns to ready without a second setup
// once the icon is drawn.
TEST_F(Setup, AnIconThatTheDesktopDoesNotDrawLeavesNoWayBackThroughTheTray) {
  tray_host->set_drawn(false);
  run_setup();
  ASSERT_TRUE(tray_host->has_icon(tray::kTrayIconId));
  EXPECT_FALSE(tray_presence->ready()) << "a hidden main window could not be shown again";
  tray_host->set_drawn(true);
  EXPECT_TRUE(tray_presence->ready()) << "a host that comes later counts";
}

TEST_F(Setup, WithoutATrayIconTheKeysAreStillSetUp) {
  // Applies to the next icon that is made, so it must be set before the setup. The failure is
  // logged as an error and the setup goes on to the keys.
  tray_host->fail_next("Kein Fenstersymbol vorhanden");
  run_setup();
  const auto logged = logs.with_message("Tray-Symbol konnte nicht angelegt werden", kLibLogTarget);
  ASSERT_EQ(logged.size(), 1U);
  EXPECT_EQ(logged[0].level, log::Level::error);
  EXPECT_FALSE(tray_presence->ready()) << "without the icon a hidden main window has no way back";
  EXPECT_EQ(hotkey_starts, 1);
}

// What the desktop offers reaches the pages: the key tab's way and the
// settings page's whether pasting works, as the session's parts found it.
TEST_F(Setup, TheDesktopsWaysReachThePages) {
  // With pasting and the window list both off, the reply says false for paste, target and edit,
  // and carries a hint text for the page.
  seams.insertion.abilities = {.paste = false, .window_list = false};
  run_setup();
  // The value stems from KeyWay::remote_control, which run_setup puts into the context.
  EXPECT_EQ(nlohmann::json::parse(call("get_hotkey_way"))["way"], "fernbedienung");
  const auto insertion = nlohmann::json::parse(call("get_insertion_way"));
  EXPECT_EQ(insertion["paste"], false);
  EXPECT_TRUE(insertion["hint"].is_string());
  EXPECT_EQ(insertion["target"], false);
  EXPECT_EQ(insertion["edit"], false);
}

TEST_F(Setup, WithoutTheSessionSeamsThereIsNoSessionAndNoKeysButTheTrayStays) {
  // Leaves the context's session empty. The keys depend on it, so the hook is not started and the
  // remote control's press is refused.
  with_session = false;
  run_setup();
  EXPECT_EQ(states.find<session::SessionHandle>("session"), nullptr);
  EXPECT_EQ(hotkey_starts, 0);
  EXPECT_FALSE(remote_keys->press(hotkey::HotkeyEvent::Pressed)) << "no session takes the remote control's keys";
  EXPECT_NE(states.find<speech::SpeechState>("speech"), nullptr);
  ASSERT_TRUE(tray_host->has_icon(tray::kTrayIconId)) << "the windows stay reachable without dictation input";
  EXPECT_TRUE(tray_presence->ready());
  tray_host->select(tray::kTrayIconId, std::string(tray::kMenuQuit));
  desktop->run_posted();
  EXPECT_EQ(desktop->exit_code(), 0);
}

// Started from a folder of its own: nothing the program gathers may land
// in the working folder when there is no data folder.
TEST_F(Setup, WithoutADataFolderNothingIsWrittenIntoTheWorkingFolder) {
  testing::TempDir working;
  const auto earlier = fs::current_path();
  // The working folder belongs to the whole process, so it has to be set back at the end, before
  // the temporary one is removed.
  fs::current_path(working.path());
  without_data_folder = true;
  run_setup();
  // The folders must stay empty and be treated as missing. Joined with a file name, an empty path
  // gives just that name: "" and stats.json become stats.json, which would be written into the
  // working folder.
  EXPECT_TRUE(states.find<speech::SpeechState>("speech")->env.folders.models_dir.empty());
  EXPECT_TRUE(states.find<addons::AddonHost>("addons")->folder().empty());
  // Saving reports false, as there is no place to save to.
  EXPECT_FALSE(states.find<stats::StatsStore>("stats")->save_stats_file());
  states.find<telemetry::TelemetryState>("telemetry")->count_and_save("audio");
  EXPECT_TRUE(fs::is_empty(working.path()));
  // The checks above use EXPECT, which does not leave the test, so a failed one still gets to this
  // line.
  fs::current_path(earlier);
}

// Gives the error events in the order they were sent, so tests may compare them by index.
std::vector<platform::EmittedEvent> error_events(const platform::FakeDesktop& desktop) {
  std::vector<platform::EmittedEvent> errors;
  for (const auto& event : desktop.events())
    if (event.name == "error") errors.push_back(event);
  return errors;
}

// The damaged statistics and telemetry files are kept beside themselves and
// the user hears of each: a notification at once, the main window's error
// when its page first asks for the settings.
TEST_F(Setup, DamagedUsageFilesAreKeptAndTheUserIsTold) {
  const auto folder = settings_path().parent_path();
  fs::create_directories(folder);
  // Both texts break off in the middle of their JSON and cannot be parsed. Each stream is a
  // temporary that closes at the end of its statement, so the content is on disk before the setup
  // reads it.
  std::ofstream(folder / "stats.json") << R"({"days":{)";
  std::ofstream(folder / "telemetrie.json") << "[";
  run_setup();

  const auto kept = damaged->list();
  ASSERT_EQ(kept.size(), 2u);
  for (const auto& file : kept) {
    EXPECT_TRUE(fs::exists(file.copy)) << file.copy;
    // The copy keeps the full old name in front, as in stats.json.beschaedigt- followed by a
    // further part, so it can be matched to its file.
    EXPECT_TRUE(file.copy.filename().string().starts_with(file.file.filename().string() + ".beschaedigt-"));
  }
  const auto shown = notifier->shown();
  ASSERT_EQ(shown.size(), 2u);
  EXPECT_EQ(shown[0].title, "Datei beschädigt");
  EXPECT_NE(shown[0].body.find(kept[0].copy.string()), std::string::npos) << shown[0].body;
  EXPECT_TRUE(error_events(*desktop).empty()) << "no page listens yet";

  // The first call comes from the wrong window and the second is the wrong command, so neither
  // brings the notices out. The third does, and the fourth adds nothing: two errors for two files,
  // not four.
  notices->page_called("voicebar", "get_settings");
  notices->page_called("main", "get_app_info");
  EXPECT_TRUE(error_events(*desktop).empty());
  notices->page_called("main", "get_settings");
  notices->page_called("main", "get_settings");
  const auto errors = error_events(*desktop);
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_NE(errors[0].payload_json.find(R"("kind":"datei_beschaedigt")"), std::string::npos);
  EXPECT_NE(errors[1].payload_json.find("telemetrie.json"), std::string::npos);
}

TEST_F(Setup, WithNotificationsOffADamagedFileIsShownOnTheMainWindowOnly) {
  // Must be off before the setup, which finds the damaged file and would notify at once.
  change_settings([](core::Settings& s) { s.general.show_notifications = false; });
  fs::create_directories(settings_path().parent_path());
  std::ofstream(settings_path().parent_path() / "ziele.json") << "{";
  run_setup();
  EXPECT_TRUE(notifier->shown().empty());
  notices->page_called("main", "get_settings");
  EXPECT_EQ(error_events(*desktop).size(), 1u);
}

// An add-on fails to start whenever its start-up task gets round to it,
// often after the main page asked for what went wrong at start.
TEST_F(Setup, ANoticeToldAfterTheMainPageAskedReachesItAtOnce) {
  // There is nothing to tell yet, but the notices remember that the main page has asked. The one
  // told next is therefore sent on directly and does not wait for another call.
  notices->page_called("main", "get_settings");
  tell_addon_not_started(*notices, "notizen", AppError::internal("addon.json ist kein JSON"), notifier.get());
  ASSERT_EQ(notifier->shown().size(), 1u);
  EXPECT_EQ(notifier->shown()[0].title, "Add-on nicht gestartet");
  const auto errors = error_events(*desktop);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].payload_json.find(R"("kind":"addon_nicht_gestartet")"), std::string::npos);
  EXPECT_NE(errors[0].payload_json.find("addon.json ist kein JSON"), std::string::npos);
  notices->page_called("main", "get_settings");
  EXPECT_EQ(error_events(*desktop).size(), 1u) << "told once";
}

TEST_F(Setup, AutostartFollowsTheSetting) {
  change_settings([](core::Settings& settings) { settings.general.start_with_windows = true; });
  run_setup();
  EXPECT_TRUE(autostart->enabled());
}

struct HiddenCase {
  std::vector<std::string> args;
  bool hidden;
};

// Setup already brings in the test base class, so only the parameter interface is added;
// TestWithParam would bring in that base a second time.
class HiddenStart : public Setup, public ::testing::WithParamInterface<HiddenCase> {};

TEST_P(HiddenStart, HidesTheMainWindowForAnExactArgumentAnywhere) {
  run_setup(GetParam().args);
  EXPECT_EQ(desktop->window("main")->visible, !GetParam().hidden);
  EXPECT_EQ(logs.with_message("Über den Autostart gestartet, Fenster bleibt verborgen").size(),
            GetParam().hidden ? 1U : 0U);
}

// The argument has to match exactly: "--Hidden" and "--hidden=1" leave the window visible. Every
// position counts, even the first, where the program's path normally stands.
INSTANTIATE_TEST_SUITE_P(Arguments, HiddenStart,
                         ::testing::Values(HiddenCase{{"zarvo_voice"}, false},
                                           HiddenCase{{"zarvo_voice", "--hidden"}, true},
                                           HiddenCase{{"zarvo_voice", "--x", "--hidden"}, true},
                                           HiddenCase{{"--hidden"}, true},
                                           HiddenCase{{"zarvo_voice", "--Hidden", "--hidden=1"}, false}),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

// own_folder says whether model_dir is expected to be used; it may be true only where model_dir
// has a value, as the test then dereferences it.
struct ModelsCase {
  std::optional<std::string> model_dir;
  bool own_folder;
};

class ModelsFolder : public ::testing::TestWithParam<ModelsCase> {};

TEST_P(ModelsFolder, AFolderSettingCountsWhenItHoldsMoreThanWhiteSpace) {
  auto settings = core::default_settings();
  settings.whisper.model_dir = GetParam().model_dir;
  // A setting that counts is taken as it stands: " /modelle " keeps both its spaces. No value, an
  // empty text or only white space lead to /daten/models, beside the settings file.
  const fs::path expected = GetParam().own_folder ? fs::path(*GetParam().model_dir) : fs::path("/daten/models");
  EXPECT_EQ(models_folder(settings, "/daten/settings.json"), expected);
}

INSTANTIATE_TEST_SUITE_P(Settings, ModelsFolder,
                         ::testing::Values(ModelsCase{std::nullopt, false}, ModelsCase{"", false},
                                           ModelsCase{"  \t", false}, ModelsCase{" /modelle ", true},
                                           ModelsCase{"/modelle", true}),
                         [](const auto& info) { return "Case" + std::to_string(info.index); });

TEST_F(Setup, AModelsFolderBesideTheProgramIsFoundButAFileIsNot) {
  const fs::path resources = data_.path() / "programm";
  fs::create_directories(resources);
  desktop->set_resource_dir(resources);
  // A plain file takes the name the setup looks for, so finding something called models is not
  // enough; it has to be a folder.
  std::ofstream(resources / "models") << "kein Ordner";
  run_setup();
  EXPECT_TRUE(logs.with_message("Beigelegte Modelle gefunden").empty());
}

TEST_F(Setup, PreinstalledModelsAreTakenFromTheResourceFolder) {
  const fs::path resources = data_.path() / "programm";
  fs::create_directories(resources / "models");
  desktop->set_resource_dir(resources);
  run_setup();
  const auto found = logs.with_message("Beigelegte Modelle gefunden", kLibLogTarget);
  ASSERT_EQ(found.size(), 1U);
  EXPECT_EQ(found[0].field("dir")->value, (resources / "models").string());
  // The found folder is handed to the speech state in its own field, apart from models_dir.
  EXPECT_EQ(states.find<speech::SpeechState>("speech")->env.folders.preinstalled_dir, resources / "models");
}

}  // namespace
}  // namespace zarvo::lib
