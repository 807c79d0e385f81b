#pragma once
// The set-up once the windows exist and before the first page command: every
// long-lived shared state, the background tasks, the hidden start, the
// session and the global keys, in a fixed order. It never fails: a step that
// goes wrong is logged and the next one runs.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "addons/addon_network.hpp"
#include "audio/audio_input.hpp"
#include "base/damaged_file.hpp"
#include "base/result.hpp"
#include "base/runtime/runtime.hpp"
#include "core/app_state.hpp"
#include "core/notify.hpp"
#include "discord/oauth.hpp"
#include "hotkey/hotkey_event.hpp"
#include "hotkey/remote_control.hpp"
#include "lib/dispatcher/dispatcher.hpp"
#include "lib/instance_handover.hpp"
#include "lib/startup_notices.hpp"
#include "lib/window_events.hpp"
#include "llm/llm_clients.hpp"
#include "platform/audio_host.hpp"
#include "platform/autostart.hpp"
#include "platform/credential_store.hpp"
#include "platform/desktop.hpp"
#include "platform/discord_ipc.hpp"
#include "platform/insertion_parts.hpp"
#include "platform/key_input.hpp"
#include "platform/key_way.hpp"
#include "platform/notifier.hpp"
#include "platform/shortcut_commands.hpp"
#include "platform/tray.hpp"
#include "session/text_target.hpp"
#include "speech/speech_engine.hpp"
#include "speech/speech_state.hpp"
#include "telemetry/data_service.hpp"
#include "tray/program_quit.hpp"

namespace zarvo::lib {

inline constexpr const char* kHiddenArgument = "--hidden";

// The session's ties to the desktop and the speech side; the desktop side
// reports its failures through the session's own error report.
struct SessionSeams {
  std::shared_ptr<audio::AudioInput> audio;
  std::function<std::shared_ptr<speech::SpeechEngine>(std::shared_ptr<speech::SpeechState>)> speech;
  std::function<std::shared_ptr<session::TextTarget>(const core::ErrorReport&)> text_target;
  std::shared_ptr<platform::Notifier> notifications;
  // What the text target inserts with; its keys also send the Discord mute
  // combination, and where the desktop lacks an ability the session does
  // without it and the settings page says why.
  platform::InsertionParts insertion;
};

// Starts the keyboard hook with its forwarder to the session.
using HotkeyStarter = std::function<Result<void>(const core::AppState& state, hotkey::HotkeyEventSender send)>;

struct SetupContext {
  std::shared_ptr<platform::Desktop> desktop;
  runtime::Runtime& runtime;
  ManagedStates& states;
  Dispatcher& dispatcher;
  std::shared_ptr<platform::Autostart> autostart;
  // The command line, the program path first.
  std::vector<std::string> args;
  // The folder of the running executable; empty when it is unknown.
  std::filesystem::path program_dir;
  // None: the program runs without a dictation session, tray and global keys.
  std::optional<SessionSeams> session;
  // Text goes out through the desktop's remote-control portal, which may
  // ask the user first: the key tab says what to allow.
  bool portal_keyboard = false;
  HotkeyStarter start_hotkeys;
  // The remote control's keys, connected to the session beside the hook's.
  std::shared_ptr<RemoteKeys> remote_keys;
  // How the dictation keys reach the program and the command word of the
  // remote control, for the key tab.
  std::shared_ptr<const platform::KeyWayState> key_way =
      std::make_shared<platform::KeyWayState>(platform::KeyWay::x11_hook);
  std::string remote_program = std::string(hotkey::kRemoteProgram);
  // The desktop's own command shortcuts, and the program as they call it.
  std::shared_ptr<platform::ShortcutCommands> desktop_shortcuts = nullptr;
  std::string shortcut_program = std::string(hotkey::kRemoteProgram);
  std::shared_ptr<platform::TrayHost> tray_host;
  // Input devices, the listen-in monitor and the tone previews.
  std::shared_ptr<platform::AudioHost> audio_host;
  // The tray's "Beenden"; closing the main window without the tray ends
  // the program the same way.
  tray::ProgramQuit quit;
  // Marked ready once the tray icon is made.
  std::shared_ptr<TrayPresence> tray_presence = std::make_shared<TrayPresence>();
  // Where add-on sources are looked up and how their downloads are bounded.
  addons::AddonNetwork addon_network = {};
  // Where the usage telemetry and the log bundle go.
  telemetry::DataService data_service = telemetry::data_service_from_environment();
  // Where the Discord link keeps its client secret and tokens, the Discord
  // client's endpoints, and Discord's token endpoint.
  std::shared_ptr<platform::CredentialStore> credentials;
  std::shared_ptr<platform::DiscordIpc> discord_ipc;
  std::string discord_token_endpoint = std::string(discord::kTokenEndpoint);
  // Post-processing: the credential store with the providers' keys and the
  // providers' addresses; the set-up adds the runtime.
  llm::LlmUmgebung llm;
  // The files kept at start (the settings file's already in it); the
  // statistics and the telemetry add theirs, and the user hears of all of
  // them at the end of the set-up.
  std::shared_ptr<DamagedFiles> damaged = std::make_shared<DamagedFiles>();
  std::shared_ptr<StartupNotices> notices;
  std::shared_ptr<platform::Notifier> notifier;
};

// `settings_path` is the settings file in use; the other files of the data
// folder lie next to it. `state` is registered as "state" already.
void setup(const SetupContext& context, const std::shared_ptr<core::AppState>& state,
           const std::filesystem::path& settings_path);

// "--hidden" anywhere on the command line, the program path included.
bool started_hidden(const std::vector<std::string>& args);

// `whisper.modelDir` when it holds anything but white space, as written;
// else "models" next to the settings file.
std::filesystem::path models_folder(const core::Settings& settings, const std::filesystem::path& settings_path);

}  // namespace zarvo::lib
