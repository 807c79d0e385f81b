/*
 * Builds the running program around the finished windows: it creates the long-lived states,
 * registers them under names in `context.states`, and spawns the background tasks that share them.
 * `setup` at the end is the path through it all, and the helpers above it are its steps. Data
 * flows through shared pointers: the speech state, the statistics and the telemetry are made first
 * and then handed to the session, the idle and warm-up tasks and the commands. The order matters
 * in places, since the commands pick up the running keyboard hook and the damaged files can be
 * told once the stores have loaded. Steps that fail are logged, and the rest still runs.
 */
#include "lib/setup.hpp"

#include <algorithm>
#include <system_error>

#include "addons/addon_host.hpp"
#include "addons/addon_list.hpp"
#include "audio/monitor.hpp"
#include "base/build_variant.hpp"
#include "base/log.hpp"
#include "base/text.hpp"
#include "commands/settings.hpp"
#include "commands/usage_sources.hpp"
#include "discord/discord_service.hpp"
#include "hardware/gpu_info.hpp"
#include "hardware/system_info.hpp"
#include "hotkey/hook_shared.hpp"
#include "lib/app_config.hpp"
#include "lib/dispatcher/addon_commands.hpp"
#include "lib/dispatcher/core_commands.hpp"
#include "lib/dispatcher/discord_commands.hpp"
#include "lib/dispatcher/llm_commands.hpp"
#include "lib/dispatcher/model_commands.hpp"
#include "lib/dispatcher/shell_commands.hpp"
#include "lib/dispatcher/usage_commands.hpp"
#include "lib/logging_setup.hpp"
#include "lib/session_setup.hpp"
#include "lib/state_bridge.hpp"
#include "overlay/klickzone_slot.hpp"
#include "overlay/voice_bar.hpp"
#include "session/session_loop.hpp"
#include "speech/backend_registry.hpp"
#include "speech/cuda/cuda_state.hpp"
#include "speech/engine_tasks.hpp"
#include "stats/stats_store.hpp"
#include "telemetry/telemetry_state.hpp"
#include "telemetry/telemetry_upload.hpp"

namespace zarvo::lib {
namespace {

namespace fs = std::filesystem;

// Without a data folder (no settings path) a folder of it is the empty
// path, which its users refuse to write to instead of writing into the
// working folder.
fs::path in_data_folder(const fs::path& settings_path, std::string_view name) {
  // With "/data/settings.json" and "addons" this gives "/data/addons".
  return settings_path.empty() ? fs::path() : settings_path.parent_path() / name;
}

// Fixed when the program is built. Registering the back ends and filling the speech environment
// both ask here, so the two cannot disagree.
speech::ComputeBackend compiled_backend() {
  return is_cuda_build() ? speech::ComputeBackend::cuda : speech::ComputeBackend::cpu;
}

std::optional<fs::path> preinstalled_models(platform::Desktop& desktop) {
  const auto resources = desktop.resource_dir();
  if (!resources) return std::nullopt;
  std::error_code error;
  const fs::path folder = *resources / "models";
  // The overload with an error code does not throw: a missing folder, a plain file of that name
  // and an unreadable path all count as no models supplied.
  if (!fs::is_directory(folder, error)) return std::nullopt;
  return folder;
}

// What a model load learns of the machine: the hardware report's processor
// and card (they log what they find), and whether the CUDA back end got the
// card as a device.
speech::HardwareProbes machine_probes() {
  // These are callbacks, so nothing is probed while the set-up runs; the values are those of the
  // moment a probe is called.
  return {
      .detect_system = [] { (void)hardware::detect_system(); },
      .detect_gpu = []() -> std::optional<speech::GpuInfo> {
        const auto card = hardware::detect_gpu();
        if (!card) return std::nullopt;
        // A card that is present but was not registered is still reported, with its free memory
        // and a false flag; only a missing card gives no value.
        return speech::GpuInfo{card->free_vram_mb, speech::cuda_device_registered()};
      },
  };
}

// Works out both model folders from the settings as they stand now. The supplied folder is
// optional and stays beside the user's own one instead of replacing it.
std::shared_ptr<speech::SpeechState> speech_state(const SetupContext& context, const core::AppState& state,
                                                  const fs::path& settings_path) {
  const fs::path models = models_folder(state.settings.copy(), settings_path);
  log::info(kLibLogTarget, "Modellverzeichnis", {{"dir", models}});
  const auto preinstalled = preinstalled_models(*context.desktop);
  if (preinstalled) log::info(kLibLogTarget, "Beigelegte Modelle gefunden", {{"dir", *preinstalled}});
  speech::SpeechEnvironment environment;
  environment.folders = {models, preinstalled};
  environment.compiled_backend = compiled_backend();
  environment.probes = machine_probes();
  return std::make_shared<speech::SpeechState>(std::move(environment));
}

// The compute back ends are libraries of their own that nothing else loads;
// without them no recognition can run. A build that finds none says so once
// here and runs on: every other feature works without them.
void register_speech_backends(const speech::cuda::CudaConfig& cuda) {
  speech::register_backends(compiled_backend(), {cuda.program_dir, speech::cuda::shared_runtime_libraries(cuda)});
  // Registering hands back nothing that is looked at here, so this separate question is what tells
  // whether a back end was found.
  if (auto ready = speech::require_backend(); !ready) {
    log::error(kLibLogTarget, "Keine Rechen-Backends gefunden, die Erkennung ist nicht verfügbar",
               {{"error", ready.error()}});
  }
}

void hide_main_window_on_autostart(const SetupContext& context) {
  // The window is looked up only after the argument was found; a start without it, or a desktop
  // without a "main" window, leaves everything as it is.
  if (!started_hidden(context.args) || !context.desktop->has_window("main")) return;
  (void)context.desktop->hide("main");
  log::info(kLibLogTarget, "Über den Autostart gestartet, Fenster bleibt verborgen");
}

speech::SettingsSnapshot settings_of(const std::shared_ptr<core::AppState>& state) {
  // The lambda shares ownership of the state and copies the settings anew on each call, so a task
  // holding it sees later changes and never works on a stale copy.
  return [state] { return state->settings.copy(); };
}

// Handed over as a callback to the telemetry task and the usage commands, so the hardware is
// detected when a description is asked for and not during the set-up.
telemetry::MachineDescription describe_this_machine() {
  return commands::describe_machine(hardware::detect_hardware(), app_config().identity.version);
}

// The statistics files and telemetrie.json lie in the data folder, next to
// the settings file.
UsageStates usage_states(const SetupContext& context, const std::shared_ptr<core::AppState>& state,
                         const fs::path& settings_path) {
  const fs::path data_folder = settings_path.parent_path();
  // Both loads are given the same list of damaged files, statistics first. They must run before
  // `tell_damaged_files_at_start` reads that list, or their entries would be missing from it.
  UsageStates usage{stats::StatsStore::load(data_folder, system_clock(), context.damaged.get()),
                    telemetry::TelemetryState::load(data_folder, context.damaged.get())};
  context.states.manage("stats", usage.stats);
  usage.telemetry->save_on(context.runtime.executor());
  context.states.manage("telemetry", usage.telemetry);
  // The task shares the statistics store and computes the summary inside the callback, so the
  // numbers include what was recorded since the start.
  context.runtime.spawn(telemetry::telemetry_task(
      {.app_state = state,
       .telemetry = usage.telemetry,
       .usage = [store = usage.stats] { return commands::usage_numbers(store->compute_usage_summary()); },
       .describe_machine = describe_this_machine,
       .service = context.data_service}));
  return usage;
}

// Without the desktop's input parts no key reaches the system: a mute
// combination then fails as any refused input does.
class NoKeyInput final : public platform::KeyInputSender {
 public:
  // The return value is the number of key events taken; zero for a span of any length means that
  // none went out.
  std::size_t send(std::span<const platform::KeyInput>) override { return 0; }
};

std::shared_ptr<discord::DiscordService> start_discord(const SetupContext& context, const core::AppState& state) {
  std::shared_ptr<platform::KeyInputSender> keys;
  if (context.session) keys = context.session->insertion.keys;
  // Covers two cases, a context without a session and a session whose insertion parts hold no key
  // sender, so the service is never given a null pointer.
  if (!keys) keys = std::make_shared<NoKeyInput>();
  auto service = std::make_shared<discord::DiscordService>(
      context.runtime.executor(),
      discord::DiscordParts{.credentials = context.credentials,
                            .ipc = context.discord_ipc,
                            .keys = std::move(keys),
                            .clock = std::shared_ptr<const Clock>(&system_clock(), [](const Clock*) {}),
                            .token_endpoint = context.discord_token_endpoint});
  const auto settings = state.settings.copy().discord;
  // The service is registered either way; the settings decide only whether a connection is
  // attempted at start, and the task works with this one copy of them.
  if (discord::wants_connect_task(settings)) context.runtime.spawn(discord::discord_connect_task(service, settings));
  context.states.manage("discordService", service);
  return service;
}

// The add-on folder is created by the first installation, not here.
std::shared_ptr<addons::AddonHost> start_addons(const SetupContext& context,
                                                const std::shared_ptr<core::AppState>& state,
                                                const fs::path& settings_path) {
  auto host = std::make_shared<addons::AddonHost>(context.runtime.executor(), in_data_folder(settings_path, "addons"),
                                                  context.addon_network);
  context.states.manage("addons", host);
  context.runtime.spawn(addons::addon_startup_task(
      host, state,
      [notices = context.notices, notifier = context.notifier, state](const std::string& id, const AppError& error) {
        if (!notices) return;
        // Read when the failure is reported, so switching notifications off in the meantime
        // counts. The notice itself is passed on in both cases; only the notifier becomes null.
        const bool notify = state->settings.copy().general.show_notifications;
        tell_addon_not_started(*notices, id, error, notify ? notifier.get() : nullptr);
      }));
  return host;
}

void register_commands(const SetupContext& context, const std::shared_ptr<discord::DiscordService>& discord) {
  // After the hotkeys: the settings save reaches the hook only when it runs.
  const SettingsServices settings{*context.desktop, *context.autostart, hotkey::HookShared::current(),
                                  context.runtime.executor()};
  // A copy of its own for the lambda below, which then does not depend on `context` staying alive.
  const auto quit = context.quit;
  ShellCommandServices shell{context.desktop, context.runtime, *context.audio_host, [quit] { quit(); }};
  shell.key_way = context.key_way;
  shell.remote_program = context.remote_program;
  if (context.session) shell.abilities = context.session->insertion.abilities;
  shell.desktop_shortcuts = context.desktop_shortcuts;
  shell.portal_keyboard = context.portal_keyboard;
  shell.shortcut_program = context.shortcut_program;
  const UsageCommandServices usage{*context.desktop, context.data_service, describe_this_machine};
  // The braced list is filled completely before the loop looks at the first result, so a group
  // that fails does not keep the others from being registered; each failure gets its own log line.
  for (const auto& registered :
       {register_core_commands(context.dispatcher, settings), register_shell_commands(context.dispatcher, shell),
        register_usage_commands(context.dispatcher, usage),
        register_model_commands(context.dispatcher, {*context.desktop, speech::models::model_host_from_environment()}),
        register_discord_commands(context.dispatcher, discord), register_addon_commands(context.dispatcher),
        register_llm_commands(context.dispatcher, context.llm.store)}) {
    if (!registered) log::error(kLibLogTarget, "Befehle nicht registrierbar", {{"error", registered.error()}});
  }
}

// Without a place for notices nothing is told. With notifications switched off the list still goes
// to the notices, with a null notifier.
void tell_damaged_files_at_start(const SetupContext& context, const core::AppState& state) {
  if (!context.notices) return;
  const bool notify = state.settings.copy().general.show_notifications;
  tell_damaged_files(*context.notices, context.damaged->list(), notify ? context.notifier.get() : nullptr);
}

}  // namespace

bool started_hidden(const std::vector<std::string>& args) {
  // The whole argument has to match: "--hidden" counts, "--hidden=1" does not.
  return std::ranges::find(args, kHiddenArgument) != args.end();
}

fs::path models_folder(const core::Settings& settings, const fs::path& settings_path) {
  const auto& chosen = settings.whisper.model_dir;
  // A value of three spaces is treated like an unset one, so settings in "/data/settings.json"
  // lead to "/data/models".
  if (chosen && !text::is_blank(*chosen)) return *chosen;
  return in_data_folder(settings_path, "models");
}

void setup(const SetupContext& context, const std::shared_ptr<core::AppState>& state, const fs::path& settings_path) {
  spawn_state_bridge(context.runtime, context.desktop, state->state_tx);

  auto cuda = std::make_shared<speech::cuda::CudaState>(speech::cuda::cuda_config_for(context.program_dir));
  // Needs the configuration while `cuda` still owns it, as the pointer is moved into the managed
  // states below and is null afterwards.
  register_speech_backends(cuda->config);
  auto speech = speech_state(context, *state, settings_path);
  context.states.manage("cuda", std::move(cuda));
  context.states.manage("speech", speech);

  const UsageStates usage = usage_states(context, state, settings_path);

  context.states.manage("monitor", std::make_shared<audio::MonitorSlot>());

  const auto discord = start_discord(context, *state);
  const auto addon_host = start_addons(context, state, settings_path);

  auto umgebung = context.llm;
  // The context is const, so the executor is added to a copy, which is then moved into the
  // clients.
  umgebung.executor = context.runtime.executor();
  auto llm = llm::llm_clients_erstellen(std::move(umgebung));
  context.states.manage("llm", llm);
  llm->vorheizen_beim_start(state->settings.copy());

  // Applied at every start, not just when the setting changes.
  commands::apply_autostart(*context.autostart, state->settings.copy().general.start_with_windows);
  hide_main_window_on_autostart(context);

  // Stays null without session seams, and that decides further down which tray is made and whether
  // the global keys start.
  std::shared_ptr<session::SessionHandle> session;
  if (context.session) session = start_session(context, state, speech, usage, discord, addon_host, llm);

  context.runtime.spawn(speech::idle_unload_task(context.desktop, settings_of(state), speech));
  // Spawned after the back ends were registered, which a warm-up needs before it can load a model.
  context.runtime.spawn(speech::warm_up_task(context.desktop, settings_of(state), speech));

  auto zone = std::make_shared<overlay::KlickzoneSlot>();
  context.states.manage("zone", zone);
  overlay::setup_voicebar(context.runtime, context.desktop, state, zone);

  if (session) {
    create_tray(context, *state, *session);
    // Has to come before `register_commands`, which asks for the current hook once and passes on
    // what it gets.
    start_hotkeys(context, *state, session);
  } else {
    // Without dictation input the tray still opens the windows and quits;
    // its cancel entry reaches no session and is logged as such.
    runtime::UnboundedChannel<session::SessionEvent> no_session;
    // Closed before the handle is made, so an event sent from the tray meets a closed channel
    // instead of piling up in a queue that nobody reads.
    no_session.close();
    create_tray(context, *state, session::SessionHandle(no_session));
  }
  register_commands(context, discord);
  tell_damaged_files_at_start(context, *state);
}

}  // namespace zarvo::lib
