/*
 * Binds the page's commands for the session, the windows, audio, hotkeys, desktop shortcuts and
 * the program update to their bodies in commands::. Four helpers register a group apiece and
 * return the outcomes, of which register_all reports the first failure. Handlers capture the
 * services they need at registration and look up the managed states at call time. Work that may
 * wait, such as opening an audio device or installing an update, goes to the blocking pool as a
 * job with its own captures, and the handler's coroutine resumes with the result.
 */
#include "lib/dispatcher/shell_commands.hpp"

#include "audio/signalton.hpp"
#include "base/runtime/blocking_pool.hpp"
#include "commands/app_info.hpp"
#include "commands/audio.hpp"
#include "commands/desktop_shortcuts.hpp"
#include "commands/hotkey.hpp"
#include "commands/insertion_way.hpp"
#include "commands/letztes_diktat_stand.hpp"
#include "commands/session.hpp"
#include "commands/window.hpp"
#include "core/app_state.hpp"
#include "core/update/package_staging.hpp"
#include "hotkey/hook_shared.hpp"
#include "lib/dispatcher/reply.hpp"
#include "overlay/klickzone_slot.hpp"
#include "overlay/voice_bar_placement.hpp"
#include "session/session_loop.hpp"

namespace zarvo::lib {
namespace {

using Services = ShellCommandServices;
using session::SessionHandle;

// Borrowed for the length of one synchronous call; no handler keeps it.
const SessionHandle& session(const CommandArgs& args) { return args.state<SessionHandle>("session"); }

// The handlers capture the desktop's shared pointer by value, so it stays alive as long as they
// do, independent of the services object passed in here.
std::vector<Result<void>> register_session_and_window(Dispatcher& dispatcher, const Services& services) {
  return {
      dispatcher.register_sync("stop_session",
                               [](const CommandArgs& args) {
                                 commands::stop_session(session(args));
                                 return CommandReply();
                               }),
      dispatcher.register_sync("cancel_session",
                               [](const CommandArgs& args) {
                                 commands::cancel_session(session(args));
                                 return CommandReply();
                               }),
      dispatcher.register_sync("bearbeiten_ausfuehren",
                               [desktop = services.desktop](const CommandArgs& args) {
                                 // Unlike the cancelling command below, this one can fail, so its
                                 // outcome goes through reply() and a failure reaches the page.
                                 return reply(commands::bearbeiten_ausfuehren(*desktop, *args.app_state(),
                                                                              session(args), args.text("anweisung")));
                               }),
      dispatcher.register_sync("bearbeiten_abbrechen",
                               [desktop = services.desktop](const CommandArgs& args) {
                                 commands::bearbeiten_abbrechen(*desktop, *args.app_state());
                                 return CommandReply();
                               }),
      dispatcher.register_sync(
          "hide_window",
          [desktop = services.desktop](const CommandArgs&) { return reply(commands::hide_main_window(*desktop)); }),
      dispatcher.register_sync("set_voicebar_klickzone",
                               [desktop = services.desktop](const CommandArgs& args) {
                                 // Read once, so the stored zone and the one given to the desktop
                                 // are the same rectangle.
                                 const auto zone = args.rechteck("rechteck");
                                 // Stored before the desktop is asked. The outcome of that request
                                 // is dropped, so the slot holds the new zone and the page gets
                                 // null even where the desktop refuses it.
                                 args.state<overlay::KlickzoneSlot>("zone").store(zone);
                                 // Where the desktop cannot follow the pointer, the bar's
                                 // zone itself stays clickable.
                                 (void)desktop->set_click_region(overlay::kVoicebarLabel, zone);
                                 return CommandReply();
                               }),
  };
}

std::vector<Result<void>> register_information_and_audio(Dispatcher& dispatcher, const Services& services) {
  // Put together once and copied into the start handler, then once more into the job, so a start
  // does not reach back to the services parameter.
  const audio::MonitorServices monitor{services.audio, services.runtime, services.desktop};
  return {
      dispatcher.register_sync("get_app_info",
                               [version = services.version, &hook = services.hook_status](const CommandArgs&) {
                                 // The version is a copy, while the hook status is captured by
                                 // reference: each answer shows the counters as they are at the
                                 // call. The reference binds to the process-wide object itself,
                                 // not to the services member.
                                 return reply(commands::get_app_info(version, hook));
                               }),
      dispatcher.register_sync(
          "get_letztes_diktat_stand",
          [](const CommandArgs& args) { return reply(commands::get_letztes_diktat_stand(*args.app_state())); }),
      // The sound server answers in its own time: both ask it on the pool.
      dispatcher.register_async("get_audio_devices",
                                [&host = services.audio](CommandArgs) -> asio::awaitable<Result<CommandReply>> {
                                  // The job keeps just a reference to the audio host, which relies
                                  // on the host living for the whole run.
                                  auto ask = [&host] { return commands::get_audio_devices(host); };
                                  co_return reply(co_await runtime::run_blocking(std::move(ask)));
                                }),
      dispatcher.register_async("start_input_monitor",
                                [monitor](CommandArgs args) -> asio::awaitable<Result<CommandReply>> {
                                  // Shared rather than borrowed: the job on the pool uses the slot
                                  // after this handler has suspended.
                                  auto slot = args.shared_state<audio::MonitorSlot>("monitor");
                                  // Sampled before the job is queued. Taken inside the job, it
                                  // would miss a stop that arrives while the job still waits for a
                                  // free thread.
                                  const auto stops = slot->stops();
                                  // The state and the device choice are read from args here, so
                                  // the job needs nothing from the call. A missing device is
                                  // allowed and passed on as it is.
                                  auto start = [monitor, slot, stops, state = args.app_state(),
                                                device = args.optional_text("device")] {
                                    // Opening may take a while, and a stop in that time finds no
                                    // running monitor to end. The comparison afterwards catches
                                    // it: with stops() at 2 before and 3 now, the monitor that has
                                    // just started is taken out again. With 2 both times it stays.
                                    auto started = commands::start_input_monitor(*slot, monitor, *state, device);
                                    // The page stopped it while the device opened.
                                    if (started && slot->stops() != stops) slot->take_running_monitor();
                                    // The outcome is not changed by a late stop: the page still
                                    // hears that the start succeeded, although the monitor has
                                    // been taken out.
                                    return started;
                                  };
                                  co_return reply(co_await runtime::run_blocking(std::move(start)));
                                }),
      dispatcher.register_sync("stop_input_monitor",
                               [](const CommandArgs& args) {
                                 // Stays synchronous, so it can be handled while a start is still
                                 // busy on the pool; the stop count ties the two together.
                                 commands::stop_input_monitor(args.state<audio::MonitorSlot>("monitor"));
                                 return CommandReply();
                               }),
      dispatcher.register_sync("play_signal_tone_set",
                               [&host = services.audio](const CommandArgs& args) {
                                 audio::play_signal_tone_set(host, args.signal_tone_set("set"));
                                 return CommandReply();
                               }),
  };
}

std::vector<Result<void>> register_hotkey(Dispatcher& dispatcher, const Services& services) {
  return {
      dispatcher.register_sync("validate_hotkey",
                               [](const CommandArgs& args) {
                                 // The verdict on the combination travels as JSON in an ordinary
                                 // answer.
                                 return reply(
                                     commands::hotkey_validation_json(commands::validate_hotkey(args.text("combo"))));
                               }),
      dispatcher.register_sync("capture_hotkey",
                               [&status = services.hook_status](const CommandArgs& args) {
                                 // The hook's shared part is fetched at each call instead of being
                                 // captured, so the switch acts on whichever one is current when
                                 // the page starts or ends the capture.
                                 commands::capture_hotkey(args.boolean("active"), status,
                                                          hotkey::HookShared::current());
                                 return CommandReply();
                               }),
      dispatcher.register_sync("get_hotkey_way",
                               [way = services.key_way, program = services.remote_program,
                                portal = services.portal_keyboard](const CommandArgs& args) {
                                 // The key way sits behind a shared pointer and is read at the
                                 // call, as are the settings, so a change after registration shows
                                 // up in the answer. The program word and the portal flag are
                                 // copies fixed at registration.
                                 return reply(commands::hotkey_way_json(*way, args.app_state()->settings.copy(),
                                                                        program, portal));
                               }),
      dispatcher.register_sync("get_insertion_way",
                               [abilities = services.abilities](const CommandArgs&) {
                                 // A copy made at registration, so the answer does not follow
                                 // later changes to the services object.
                                 return reply(commands::insertion_way_json(abilities));
                               }),
      dispatcher.register_sync("get_desktop_shortcuts",
                               [shortcuts = services.desktop_shortcuts](const CommandArgs&) {
                                 // A desktop without shortcuts is a normal answer here: available
                                 // is false and the list is empty. The setting command below
                                 // treats the same case as a failure.
                                 return reply(shortcuts ? commands::desktop_shortcuts_json(*shortcuts)
                                                        : std::string(R"({"available":false,"entered":[]})"));
                               }),
      // GSettings waits for dconf to write: on the blocking pool.
      dispatcher.register_async(
          "set_desktop_shortcuts",
          [shortcuts = services.desktop_shortcuts,
           program = services.shortcut_program](CommandArgs args) -> asio::awaitable<Result<CommandReply>> {
            // Checked before anything else, so the job can dereference the pointer and no pool
            // thread is taken up for nothing.
            if (!shortcuts) co_return fail(AppError::internal("Dieser Desktop kennt keine eigenen Tastenkürzel"));
            // The keys are copied from the settings at the moment of the call. If the user changes
            // the hotkey while the job waits, this job still works with the earlier keys.
            auto job = [shortcuts, program, enter = args.boolean("enter"),
                        keys = args.app_state()->settings.copy().hotkey] {
              return commands::set_desktop_shortcuts(*shortcuts, enter, keys, program);
            };
            co_return reply(co_await runtime::run_blocking(std::move(job)));
          }),
  };
}

// The jobs run on the blocking pool and hold their own copy of the services,
// so nothing they use can go away under them.
std::vector<Result<void>> register_update(Dispatcher& dispatcher, const Services& services) {
  return {
      dispatcher.register_async("check_update",
                                [services](CommandArgs) -> asio::awaitable<Result<CommandReply>> {
                                  // A second copy: the first belongs to the handler, this one to
                                  // the job, which may still be running on a pool thread while the
                                  // handler serves another call.
                                  auto job = [services] {
                                    // Built inside the job, so the dereferenced transport is the
                                    // one this job's own shared pointer keeps alive.
                                    return commands::check_update({*services.update_transport, services.version});
                                  };
                                  co_return reply(co_await runtime::run_blocking(std::move(job)));
                                }),
      dispatcher.register_async("install_update",
                                [services](CommandArgs args) -> asio::awaitable<Result<CommandReply>> {
                                  auto job = [services, state = args.app_state()] {
                                    // The transport, desktop and installer are dereferenced from
                                    // the job's copy of the services, so this context must not
                                    // outlive the job. It is used up by the call that follows.
                                    const commands::InstallContext install{
                                        {*services.update_transport, services.version},
                                        *services.desktop,
                                        *services.installer,
                                        services.update_public_key,
                                        core::update::private_update_root()};
                                    return commands::install_update(install, *state);
                                  };
                                  auto installed = co_await runtime::run_blocking(std::move(job));
                                  // Tested before the outcome is moved into the reply. A failed
                                  // install leaves the program running and goes to the page. This
                                  // reads the handler's own captures after the wait, so the
                                  // handler object has to outlive the task.
                                  if (installed) services.quit();
                                  co_return reply(std::move(installed));
                                }),
  };
}

}  // namespace

Result<void> register_shell_commands(Dispatcher& dispatcher, ShellCommandServices services) {
  // The four groups are registered in this order before any outcome is checked. A failure in one
  // does not hold back the rest, and the earliest is reported.
  return register_all({register_session_and_window(dispatcher, services),
                       register_information_and_audio(dispatcher, services), register_hotkey(dispatcher, services),
                       register_update(dispatcher, services)});
}

}  // namespace zarvo::lib
