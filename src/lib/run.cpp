/*
 * Wires the program together and runs it from the command line to the end of the process. A
 * remote-control start is answered at once and leaves; any other start goes through the start-up
 * steps, which may pass it to the CUDA build or to a program already running. The framework step
 * creates the desktop, the runtime, the dispatcher and the platform services, hands them to the
 * set-up in one context and runs the main loop. Its locals are referred to by handlers throughout,
 * which works because it leaves through end_process and never returns.
 */
#include "lib/run.hpp"

#include <pthread.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <fmt/core.h>

#include "audio/device_audio_input.hpp"
#include "base/build_variant.hpp"
#include "base/log.hpp"
#include "base/result.hpp"
#include "core/handover.hpp"
#include "hotkey/hotkey_start.hpp"
#include "hotkey/remote_control.hpp"
#include "lib/app_config.hpp"
#include "lib/command_bridge.hpp"
#include "lib/instance_handover.hpp"
#include "lib/logging_setup.hpp"
#include "lib/platform_text_target.hpp"
#include "lib/program_end.hpp"
#include "lib/setup.hpp"
#include "lib/startup.hpp"
#include "lib/window_events.hpp"
#include "lib/window_permissions.hpp"
#include "platform/data_folders.hpp"
#include "platform/embedded_asset.hpp"
#include "platform/linux/program_platform.hpp"
#include "platform/pooled_notifier.hpp"
#include "platform/unix/termination_signals.hpp"
#include "platform/unix/unix_discord_ipc.hpp"
#include "platform/unix/unix_single_instance.hpp"
#include "secrets/migrate_secrets.hpp"
#include "speech/cuda/adopt_old_files.hpp"
#include "speech/cuda/runtime_status.hpp"
#include "speech/whisper_speech_engine.hpp"
#include "tray/program_quit.hpp"

namespace zarvo::lib {
namespace {

constexpr int kStartFailure = 101;
constexpr std::size_t kContextStackBytes = 8 * 1024 * 1024;
// At most 15 characters, the kernel's limit for a thread name.
constexpr const char* kContextThreadName = "zarvo-kontext";

// _Exit skips destructors and exit handlers and need not flush stdio, so all open output streams
// are flushed by hand first.
[[noreturn]] void end_process(int code) {
  std::fflush(nullptr);
  std::_Exit(code);
}

[[noreturn]] void fatal(std::string_view message) {
  fmt::print(stderr, "{}\n", message);
  end_process(kStartFailure);
}

// Answers the hand-over decision's questions about this machine when they are asked, not in
// advance.
class MachineProbe final : public core::HandoverProbe {
 public:
  explicit MachineProbe(const speech::cuda::CudaConfig& config) : config_(config) {}
  bool nvidia_driver_present() override { return speech::cuda::nvidia_driver_present(config_); }
  bool cublas_ready() override {
    return speech::cuda::cuda_runtime_status(config_).state == speech::cuda::CudaRuntimeState::ready;
  }

 private:
  // Only a reference: the configuration has to outlive the probe, as it does in hand_over, where
  // both are locals.
  const speech::cuda::CudaConfig& config_;
};

// False means that this build carries on: the program's folder is unknown, the decision was
// against the CUDA build, or starting it did not succeed. The arguments go on without the first
// entry, so {"zarvo", "--hidden"} becomes {"--hidden"}; an empty list stays empty instead of being
// stepped past its end.
bool hand_over(const std::vector<std::string>& args) {
  const auto program_dir = speech::cuda::running_program_dir();
  if (program_dir.empty()) return false;
  const auto config = speech::cuda::cuda_config_for(program_dir);
  // Comes before the decision, because the probe looks at the state of the runtime files and
  // should see what this step leaves behind.
  speech::cuda::adopt_old_cuda_files_at_start(config);
  const auto data_dir = platform::app_data_dir();
  const core::HandoverContext context{data_dir ? std::optional(*data_dir / "settings.json") : std::nullopt,
                                      config.program_dir, config.shared_dir,
                                      speech::cuda::runtime_file_names(config.release), is_cuda_build()};
  MachineProbe probe(config);
  const auto decision = core::decide_handover(context, probe);
  const auto* target = std::get_if<core::HandOver>(&decision);
  if (target == nullptr) return false;
  // The CUDA build gets our arguments, not our program path.
  const std::vector<std::string> passed_on(args.empty() ? args.end() : args.begin() + 1, args.end());
  return core::start_cuda_build(target->target, passed_on, context);
}

// The framework's built-in context, made on a thread of its own with a
// large stack, as the framework expects.
platform::DesktopSetup built_in_context() {
  // Lives on the caller's stack while the other thread writes to it, so this function must not
  // leave before the join.
  struct Job {
    platform::DesktopSetup setup;
  } job;
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  // std::thread has no way to set a stack size, hence the plain pthread calls; 8 * 1024 * 1024 is
  // 8388608 bytes.
  pthread_attr_setstacksize(&attributes, kContextStackBytes);
  pthread_t thread{};
  const auto body = [](void* p) -> void* {
    pthread_setname_np(pthread_self(), kContextThreadName);
    // An exception that left the thread's body would terminate the program without this message,
    // so it is caught here and ends the process with the start failure code.
    try {
      auto config = app_config();
      static_cast<Job*>(p)->setup = {
          std::move(config.windows), platform::embedded_assets(),           std::move(config.content_security_policy),
          window_permissions(),      std::move(config.default_window_icon), nullptr,
          config.identity.identifier};
    } catch (const std::exception& error) {
      fatal(std::string("error while building the framework context: ") + error.what());
    }
    return nullptr;
  };
  // pthread_create returns its error number instead of setting errno; 0 means the thread runs.
  const int started = pthread_create(&thread, &attributes, body, &job);
  // The attributes matter only while the thread is created, so they are released before the result
  // is checked, on both paths.
  pthread_attr_destroy(&attributes);
  if (started != 0) fatal("unable to create thread with 8MiB stack");
  pthread_join(thread, nullptr);
  // The join above makes the thread's writes visible here, so the set-up can be moved out without
  // a lock.
  return std::move(job.setup);
}

// Without XWayland there is no X program whose keys a hook could see: the
// compositor's bindings call the remote control, which needs nothing
// started here. `reaches` as the platform tells it; the log says so when not.
bool hook_reaches_programs(bool reaches) {
  if (reaches) return true;
  log::info(kHotkeyLogTarget, "Kein X-Display, die Diktattaste kommt allein über die Fernbedienung");
  return false;
}

// A desktop that refuses its shortcuts leaves the keys as a Wayland desktop
// without them has them: the remote control, and the X11 hook for XWayland
// programs.
hotkey::ShortcutsRefused fall_back_from_shortcuts(const platform::GlobalKeys& keys) {
  // The three fields are copied into the callback, which runs later than this call and must not
  // depend on the reference to keys.
  return [way = keys.way, hook = keys.hook,
          reaches = keys.hook_reaches_programs](const AppError& why) -> std::optional<hotkey::HookFallback> {
    // The portal's sentence itself, without the kind's "Interner Fehler: ".
    way->leave_portal(why.detail().empty() ? why.message() : why.detail());
    // The way has already left the portal at this point, so it is up to date even when no hook
    // takes over and nullopt is returned.
    if (!hook_reaches_programs(reaches)) return std::nullopt;
    auto taps = platform::system_key_input();
    if (!taps) {
      log::error(kHotkeyLogTarget, "Tastaturhook nicht gestartet", {{"error", taps.error()}});
      return std::nullopt;
    }
    return hotkey::HookFallback{hook, std::move(*taps)};
  };
}

// The returned starter has three outcomes. With the remote control as the way and no program
// within the hook's reach, it starts nothing. With desktop shortcuts it starts those, with the
// fallback at hand. Otherwise it starts the keyboard hook, which also needs the key input for its
// taps. The runtime is held by reference and has to outlive the starter; the keys are copied.
HotkeyStarter system_hotkeys(runtime::Runtime& runtime, const platform::GlobalKeys& keys) {
  return [&runtime, keys](const core::AppState& state, hotkey::HotkeyEventSender send) -> Result<void> {
    const platform::KeyWay way = keys.way->way();
    log::info(kHotkeyLogTarget, "Weg der Diktattaste", {{"weg", platform::key_way_name(way)}});
    // The empty result is a success: having no hook to start is a normal state here, not an error
    // for the caller.
    if (way == platform::KeyWay::remote_control && !hook_reaches_programs(keys.hook_reaches_programs)) return {};
    // The desktop's shortcuts need no mask key.
    if (keys.shortcuts) {
      return hotkey::start_hotkeys(runtime, state, {nullptr, nullptr, keys.shortcuts, fall_back_from_shortcuts(keys)},
                                   std::move(send));
    }
    auto taps = platform::system_key_input();
    // Without key input the hook path fails as a whole, whereas the fallback above only logs the
    // same trouble and goes on without a hook.
    TRY(taps);
    return hotkey::start_hotkeys(runtime, state, {keys.hook, std::move(*taps)}, std::move(send));
  };
}

// Without the desktop's input parts no text can be inserted: the program
// then runs without a dictation session.
std::optional<SessionSeams> system_session(runtime::Runtime& runtime, const std::shared_ptr<platform::Desktop>& desktop,
                                           const std::shared_ptr<platform::AudioHost>& audio_host,
                                           std::shared_ptr<platform::Notifier> notifier) {
  auto input = platform::open_insertion_parts();
  if (!input) {
    log::error(kLibLogTarget, "Diktat nicht verfügbar, die Texteingabe fehlt", {{"error", input.error()}});
    return std::nullopt;
  }
  const auto executor = runtime.executor();
  // The text target and the insertion field get copies of the same opened parts. Speech engine and
  // text target are factories, because the speech state and the error report they need are passed
  // in only when they are called.
  return SessionSeams{
      .audio = std::make_shared<audio::DeviceAudioInput>(audio_host, desktop, executor),
      .speech =
          [executor, desktop](std::shared_ptr<speech::SpeechState> speech) {
            return std::make_shared<speech::WhisperSpeechEngine>(executor, std::move(speech), desktop);
          },
      .text_target =
          [executor, desktop, parts = *input](const core::ErrorReport& report) {
            return std::make_shared<lib::PlatformTextTarget>(executor, desktop, parts, report);
          },
      .notifications = std::move(notifier),
      .insertion = *input,
  };
}

// Later starts reach this program through `seat` (none without one).
void serve_later_starts(platform::InstanceSeat* seat, const std::shared_ptr<platform::Desktop>& desktop,
                        const std::shared_ptr<RemoteKeys>& remote_keys) {
  if (seat == nullptr) return;
  // The command table is built once and kept inside the handler, which thereby holds a share of
  // the desktop and of the remote keys.
  seat->serve([commands = running_program_commands(desktop, remote_keys)](std::string_view request) {
    return answer_instance_request(commands, request);
  });
}

void route_page_commands(platform::Desktop& desktop, Dispatcher& dispatcher,
                         const std::shared_ptr<StartupNotices>& notices) {
  desktop.set_command_handler([handler = dispatcher_command_handler(dispatcher), notices](platform::CommandCall& call) {
    // The notices hear of the call before its handler runs, so they know of it whatever the
    // handler returns.
    notices->page_called(call.window, call.command);
    return handler(call);
  });
}

// The remote control as the user's shell finds it on the search path.
std::string remote_program_on_path() {
  // getenv gives null when PATH is not set, and a string must not be built from null.
  const char* path = std::getenv("PATH");
  return hotkey::remote_control_program(speech::cuda::running_executable(), path ? path : "");
}

// The desktop runs its shortcuts' commands without the user's search path:
// the program by its absolute path.
std::string remote_program_by_absolute_path() {
  return hotkey::remote_control_program(speech::cuda::running_executable(), "");
}

// One queue for every notification: the service's library is not made for
// calls from two threads at once.
std::shared_ptr<platform::Notifier> pooled_notifier(runtime::Runtime& runtime) {
  return std::make_shared<platform::PooledNotifier>(runtime.executor(), platform::system_notifier());
}

// Despite its return type this function does not return: it ends the process with the loop's exit
// code, or through fatal when the desktop cannot be opened.
int run_framework(const std::vector<std::string>& args, std::shared_ptr<core::AppState> state,
                  const std::filesystem::path& settings_path, std::shared_ptr<DamagedFiles> damaged,
                  platform::InstanceSeat* seat) {
  auto context = built_in_context();
  const auto opener = platform::system_opener();
  // The context takes a bare pointer, so the owning opener stays a local of this function for as
  // long as the desktop is used.
  context.opener = opener.get();
  auto opened = platform::open_program_desktop(std::move(context));
  if (!opened) fatal("Die Anwendung konnte nicht gestartet werden: " + opened.error().message());
  const auto desktop = opened->desktop;
  const auto remote_keys = std::make_shared<RemoteKeys>();
  // Later starts are served before the set-up has run. Until it connects remote_keys, a key
  // request finds no sender and is answered with kRefusedAnswer, while kPresentRequest can already
  // be answered.
  serve_later_starts(seat, desktop, remote_keys);

  runtime::Runtime runtime;
  runtime.start();
  ManagedStates states;
  states.manage("state", state);
  // Made after the runtime and the states, both of which it is given.
  Dispatcher dispatcher(runtime, states);
  const auto notices = std::make_shared<StartupNotices>(desktop);
  route_page_commands(*desktop, dispatcher, notices);
  const auto keys = platform::system_keyboard_hook();
  // One quit object is copied into the window rules, the set-up and the signal handler, so these
  // ways out share the same path.
  const tray::ProgramQuit quit(desktop, keys.hook);
  const auto tray_presence = std::make_shared<TrayPresence>();
  const WindowEventRules rules{state, *desktop, [quit] { quit(); }, tray_presence};
  // Captures rules by reference, and rules refers to the desktop, so both have to stay in place
  // while window events can arrive.
  desktop->set_window_event_handler([&rules](platform::WindowEvent& event) { on_window_event(rules, event); });
  // The audio host belongs to the platform. The shared pointer only satisfies the interfaces that
  // ask for one, and its empty deleter keeps it from deleting the host.
  const std::shared_ptr<platform::AudioHost> audio_host(&platform::system_audio_host(), [](platform::AudioHost*) {});
  // Session and set-up receive this same notifier; a second one would bring a second queue.
  const auto notifier = pooled_notifier(runtime);

  // The session field is empty when the insertion parts could not be opened; the rest of the
  // context is filled in all the same.
  const SetupContext setup_context{
      .desktop = desktop,
      .runtime = runtime,
      .states = states,
      .dispatcher = dispatcher,
      .autostart = platform::system_autostart(),
      .args = args,
      .program_dir = speech::cuda::running_program_dir(),
      .session = system_session(runtime, desktop, audio_host, notifier),
      .portal_keyboard = platform::typing_through_portal(),
      .start_hotkeys = system_hotkeys(runtime, keys),
      .remote_keys = remote_keys,
      .key_way = keys.way,
      .remote_program = remote_program_on_path(),
      .desktop_shortcuts = platform::system_shortcut_commands(),
      .shortcut_program = remote_program_by_absolute_path(),
      .tray_host = platform::system_tray_host(),
      .audio_host = audio_host,
      .quit = quit,
      .tray_presence = tray_presence,
      .credentials = platform::system_credential_store(),
      .discord_ipc = platform::system_discord_ipc(),
      .llm = {.store = platform::system_credential_store()},
      .damaged = std::move(damaged),
      .notices = notices,
      .notifier = notifier,
  };
  // Installed before the loop starts, so that a termination signal quits like the other ways out
  // and still reaches end_program_work.
  platform::quit_on_termination_signals([quit] { quit(); });
  const int code = opened->run([&] { setup(setup_context, state, settings_path); });
  // Nothing is saved after the loop (every record was written when it
  // changed); only what would outlive the process is ended.
  end_program_work(states.find<session::SessionHandle>("session").get());
  // Has to come last: the locals above are not destroyed, so whatever must be ended has to be
  // ended before this call.
  end_process(code);
}

// A remote-control start touches nothing of the program's: no log, no
// hand-over, no seat. It only passes its key on.
int run_remote_control(const RemoteSwitch& remote) {
  // Without a data folder an empty path is passed, and send_remote_switch turns a null instance
  // into a message and an exit code.
  const auto instance = platform::system_single_instance(platform::app_data_dir().value_or(""));
  const auto outcome = send_remote_switch(instance.get(), remote);
  if (!outcome.message.empty()) fmt::print(stderr, "{}\n", outcome.message);
  return outcome.exit_code;
}

}  // namespace

int run(int argc, char** argv) {
  const std::vector<std::string> args(argv, argv + argc);
  // Checked before the steps are even put together, so a remote switch wins over other arguments
  // such as "--hidden".
  if (const auto remote = remote_switch(args)) return run_remote_control(*remote);
  // Declared outside the steps because one step fills it and another uses it. It has to outlive
  // run_startup, since the framework step borrows it as a bare pointer.
  std::unique_ptr<platform::InstanceSeat> seat;
  const StartupSteps steps{
      .setup_logging = setup_logging,
      .hand_over = [&args] { return hand_over(args); },
      .hand_to_running_program =
          [&args, &seat] {
            const auto instance = platform::system_single_instance(platform::app_data_dir().value_or(""));
            auto start = claim_instance(instance.get(), instance_request(args));
            // Stays null when this start was handed over or the check was not possible;
            // serve_later_starts then does nothing.
            seat = std::move(start.seat);
            return start.handed_over;
          },
      .migrate_secrets = [] { secrets::migrate_secrets(*platform::system_credential_store()); },
      .run_framework =
          [&args, &seat](std::shared_ptr<core::AppState> state, std::filesystem::path settings_path,
                         std::shared_ptr<DamagedFiles> damaged) {
            return run_framework(args, std::move(state), settings_path, std::move(damaged), seat.get());
          },
  };
  // The framework step relies on the seat, so it has to run after hand_to_running_program; run the
  // other way round, it would serve no later starts.
  return run_startup(steps);
}

}  // namespace zarvo::lib
