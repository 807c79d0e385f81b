#pragma once
// What the tray icon shows: its id, its menu and its tooltip per session
// state.

#include <array>
#include <string>
#include <string_view>

#include "base/log_targets.hpp"
#include "core/state.hpp"

namespace zarvo::tray {

inline constexpr std::string_view kTrayIconId = "zarvo-voice-tray";

inline constexpr std::string_view kMenuShow = "show";
inline constexpr std::string_view kMenuCancel = "cancel";
inline constexpr std::string_view kMenuQuit = "quit";

struct MenuItem {
  std::string_view id;  // empty for a separator
  std::string_view label;
};

// In menu order; every entry enabled, no accelerators.
inline constexpr std::array<MenuItem, 4> kTrayMenu{{
    {kMenuShow, "Fenster anzeigen"},
    {kMenuCancel, "Vorgang abbrechen"},
    {{}, {}},
    {kMenuQuit, "Beenden"},
}};

std::string_view tray_state_text(core::SessionState state);
// "Zarvo Dedev — " and the state's text.
std::string tray_tooltip(core::SessionState state);

}  // namespace zarvo::tray
