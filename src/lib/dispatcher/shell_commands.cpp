#include "lib/dispatcher/shell_commands.hpp"

#include "audio/devices.hpp"
#include "audio/monitor.hpp"
#include "audio/signalton.hpp"
#include "base/runtime/blocking_pool.hpp"
#include "commands/app_info.hpp"
#include "commands/letztes_diktat_stand.hpp"
#include "commands/session.hpp"
#include "commands/window.hpp"
#include "core/app_state.hpp"
#include "core/update/package_staging.hpp"
#include "hotkey/hook_shared.hpp"
#include "hotkey/hotkey_commands.hpp"
#include "overlay/klickzone_slot.hpp"
#include "overlay/voice_bar_placement.hpp"
#include "session/session_actor.hpp"

namespace zarvo::lib {
namespace {

using Services = ShellCommandServices;
using session::SessionHandle;

core::AppState& app_state(const CommandArgs& args) { return args.state<core::AppState>("state"); }
const SessionHandle& session(const CommandArgs& args) { return args.state<SessionHandle>("session"); }

Result<CommandReply> nothing() { return CommandReply(); }

Result<CommandReply> reply(Result<void> result) {
  if (!result) return fail(result.error());
  return CommandReply();
}

Result<CommandReply> reply(Result<std::string> result) {
  if (!result) return fail(result.error());
  return CommandReply(std::move(*result));
}

std::vector<Result<void>> register_session_and_window(Dispatcher& dispatcher, const Services& services) {
  return {
      dispatcher.register_sync("stop_session",
                               [](const CommandArgs& args) {
                                 commands::stop_session(session(args));
                                 return nothing();
                               }),
      dispatcher.register_sync("cancel_session",
                               [](const CommandArgs& args) {
                                 commands::cancel_session(session(args));
                                 return nothing();
                               }),
      dispatcher.register_sync("bearbeiten_ausfuehren",
                               [desktop = services.desktop](const CommandArgs& args) {
                                 return reply(commands::bearbeiten_ausfuehren(*desktop, app_state(args), session(args),
                                                                              args.text("anweisung")));
                               }),
      dispatcher.register_sync("bearbeiten_abbrechen",
                               [desktop = services.desktop](const CommandArgs& args) {
                                 commands::bearbeiten_abbrechen(*desktop, app_state(args));
                                 return nothing();
                               }),
      dispatcher.register_sync(
          "hide_window",
          [desktop = services.desktop](const CommandArgs&) { return reply(commands::hide_main_window(*desktop)); }),
      dispatcher.register_sync("set_voicebar_klickzone",
                               [desktop = services.desktop](const CommandArgs& args) {
                                 const auto zone = args.rechteck("rechteck");
                                 args.state<overlay::KlickzoneSlot>("zone").store(zone);
                                 // Where the desktop cannot follow the pointer, the bar's
                                 // zone itself stays clickable.
                                 (void)desktop->set_click_region(overlay::kVoicebarLabel, zone);
                                 return nothing();
                               }),
  };
}

std::vector<Result<void>> register_information_and_audio(Dispatcher& dispatcher, const Services& services) {
  const audio::MonitorServices monitor{services.audio, services.runtime, services.desktop};
  return {
      dispatcher.register_sync("get_app_info",
                               [version = services.version, &hook = services.hook_status](const CommandArgs&) {
                                 return reply(commands::get_app_info(version, hook));
                               }),
      dispatcher.register_sync(
          "get_letztes_diktat_stand",
          [](const CommandArgs& args) { return reply(commands::get_letztes_diktat_stand(app_state(args))); }),
      dispatcher.register_sync("get_audio_devices",
                               [&host = services.audio](const CommandArgs&) -> Result<CommandReply> {
                                 auto devices = audio::get_audio_devices(host);
                                 if (!devices) return fail(devices.error());
                                 return audio::audio_devices_json(*devices);
                               }),
      dispatcher.register_sync("start_input_monitor",
                               [monitor](const CommandArgs& args) {
                                 return reply(audio::start_input_monitor(args.state<audio::MonitorSlot>("monitor"),
                                                                         monitor, app_state(args),
                                                                         args.optional_text("device")));
                               }),
      dispatcher.register_sync("stop_input_monitor",
                               [](const CommandArgs& args) {
                                 audio::stop_input_monitor(args.state<audio::MonitorSlot>("monitor"));
                                 return nothing();
                               }),
      dispatcher.register_sync("play_signal_tone_set",
                               [&host = services.audio](const CommandArgs& args) {
                                 audio::play_signal_tone_set(host, args.signal_tone_set("set"));
                                 return nothing();
                               }),
  };
}

std::vector<Result<void>> register_hotkey(Dispatcher& dispatcher, const Services& services) {
  return {
      dispatcher.register_sync("validate_hotkey",
                               [](const CommandArgs& args) {
                                 return reply(
                                     hotkey::hotkey_validation_json(hotkey::validate_hotkey(args.text("combo"))));
                               }),
      dispatcher.register_sync("capture_hotkey",
                               [&status = services.hook_status](const CommandArgs& args) {
                                 hotkey::capture_hotkey(args.boolean("active"), status, hotkey::HookShared::current());
                                 return nothing();
                               }),
      dispatcher.register_sync("get_hotkey_way",
                               [way = services.key_way](const CommandArgs& args) {
                                 return reply(hotkey::hotkey_way_json(way, app_state(args).settings.copy()));
                               }),
  };
}

// The jobs run on the blocking pool and hold their own copy of the services,
// so nothing they use can go away under them.
std::vector<Result<void>> register_update(Dispatcher& dispatcher, const Services& services) {
  return {
      dispatcher.register_async("check_update",
                                [services](CommandArgs) -> asio::awaitable<Result<CommandReply>> {
                                  auto job = [services] {
                                    return commands::check_update({*services.update_transport, services.version});
                                  };
                                  co_return reply(co_await runtime::run_blocking(std::move(job)));
                                }),
      dispatcher.register_async("install_update",
                                [services](CommandArgs args) -> asio::awaitable<Result<CommandReply>> {
                                  auto job = [services, state = args.shared_state<core::AppState>("state")] {
                                    const commands::InstallContext install{
                                        {*services.update_transport, services.version},
                                        *services.desktop,
                                        *services.installer,
                                        services.update_public_key,
                                        core::update::private_update_root()};
                                    return commands::install_update(install, *state);
                                  };
                                  auto installed = co_await runtime::run_blocking(std::move(job));
                                  if (installed) services.quit();
                                  co_return reply(std::move(installed));
                                }),
  };
}

}  // namespace

Result<void> register_shell_commands(Dispatcher& dispatcher, ShellCommandServices services) {
  for (const auto& group :
       {register_session_and_window(dispatcher, services), register_information_and_audio(dispatcher, services),
        register_hotkey(dispatcher, services), register_update(dispatcher, services)}) {
    for (const auto& registered : group) {
      if (!registered) return registered;
    }
  }
  return {};
}

}  // namespace zarvo::lib
