#pragma once
// Registers the handlers of the settings and session-state commands.
// Their managed states: "state" is the AppState, "stats" the StatsStore,
// "llm" the llm::LlmClients.

#include <asio.hpp>

#include "base/event_sink.hpp"
#include "hotkey/hook_shared.hpp"
#include "lib/dispatcher/dispatcher.hpp"
#include "platform/autostart.hpp"

namespace zarvo::lib {

struct SettingsServices {
  EventSink& events;
  platform::Autostart& autostart;
  // Unset until the keyboard hook was set up.
  hotkey::HookShared* hook = nullptr;
  // The runtime whose blocking pool writes the settings file.
  asio::any_io_executor executor;
};

Result<void> register_core_commands(Dispatcher& dispatcher, SettingsServices services);

}  // namespace zarvo::lib
