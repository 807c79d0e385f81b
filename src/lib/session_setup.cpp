#include "lib/session_setup.hpp"

#include <utility>

#include "base/event_sink.hpp"
#include "base/log.hpp"
#include "lib/app_config.hpp"
#include "session/hotkey_requests.hpp"
#include "session/session_actor.hpp"
#include "tray/tray.hpp"
#include "tray/tray_controls.hpp"
#include "tray/tray_texts.hpp"

namespace zarvo::lib {
namespace {

// On a Wayland desktop the compositor sees every key first and its bindings
// call the remote control whatever window has the focus; the X11 hook sees
// the same press again when an XWayland program has it. Once the bindings
// have called, they are the desktop's way for every window, and the hook
// stays quiet: one press never starts or ends a dictation twice.
hotkey::HotkeyEventSender hook_beside_the_bindings(const SetupContext& context, hotkey::HotkeyEventSender send) {
  if (!context.remote_keys) return send;
  return [send = std::move(send), remote = context.remote_keys, way = context.key_way](hotkey::HotkeyEvent event) {
    if (remote->called() && way->way() == platform::KeyWay::remote_control) {
      log::debug(kHotkeyLogTarget, "Taste aus XWayland übergangen, die Tastenbelegung des Desktops meldet sie",
                 {{"event", hotkey::hotkey_event_name(event)}});
      return;
    }
    send(event);
  };
}

}  // namespace

std::shared_ptr<session::SessionHandle> start_session(const SetupContext& context,
                                                      const std::shared_ptr<core::AppState>& state,
                                                      const std::shared_ptr<speech::SpeechState>& speech,
                                                      const UsageStates& usage,
                                                      std::shared_ptr<discord::DiscordMute> discord,
                                                      std::shared_ptr<addons::AddonHost> addons,
                                                      const std::shared_ptr<llm::LlmClients>& llm) {
  const SessionSeams& seams = *context.session;
  const core::ErrorReport report{state, context.desktop, seams.notifications, usage.telemetry};
  auto services = std::make_shared<session::SessionServices>(session::SessionServices{
      .executor = context.runtime.executor(),
      .clock = std::shared_ptr<const Clock>(&system_clock(), [](const Clock*) {}),
      .app_state = state,
      .events = context.desktop,
      .report = report,
      .audio = seams.audio,
      .speech = seams.speech(speech),
      .llm = llm,
      .stats = usage.stats,
      .discord = std::move(discord),
      .addons = std::move(addons),
      .text_target = seams.text_target(report),
  });
  runtime::UnboundedChannel<session::SessionEvent> channel;
  const CancelToken ended;
  session::spawn_session_actor(context.runtime.executor(), session::SessionActor(services), channel, ended);
  auto handle = std::make_shared<session::SessionHandle>(channel, ended);
  context.states.manage("session", handle);
  return handle;
}

void start_hotkeys(const SetupContext& context, const core::AppState& state,
                   const std::shared_ptr<session::SessionHandle>& session) {
  auto send = session::hotkey_requests([session](session::SessionEvent event) { session->send_session_event(event); });
  // Also when the hook cannot start: the remote control is then the only way.
  if (context.remote_keys) context.remote_keys->connect(send);
  if (auto started = context.start_hotkeys(state, hook_beside_the_bindings(context, send)); !started) {
    log::error(kLibLogTarget, "Diktattaste nicht verfügbar", {{"error", started.error()}});
    (void)emit_error_event(*context.desktop, to_ipc_error(started.error()));
  }
}

void create_tray(const SetupContext& context, const core::AppState& state, const session::SessionHandle& session) {
  const tray::TrayWiring wiring{context.runtime, context.desktop, context.tray_host, app_config().default_window_icon};
  auto controls = std::make_shared<tray::DesktopTrayControls>(context.desktop, session, context.quit);
  if (auto created = tray::create_tray(wiring, state, std::move(controls)); !created) {
    log::error(kLibLogTarget, "Tray-Symbol konnte nicht angelegt werden", {{"error", created.error()}});
    return;
  }
  context.tray_presence->mark_created([host = context.tray_host] { return host->is_shown(tray::kTrayIconId); });
}

}  // namespace zarvo::lib
