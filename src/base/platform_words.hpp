#pragma once

#include <string_view>

// The back end's words for the operating system it runs on: texts that name
// the system or one of its parts say what the user finds on their own
// system. The pages have their own table for what only they show.

namespace zarvo {

struct PlatformWords {
  std::string_view name;
  std::string_view no_input_device_hint;
  // The warnings for key combinations that the system itself uses.
  std::string_view layout_switch_warning;
  std::string_view ctrl_super_warning;
};

inline constexpr PlatformWords kWindowsWords{
    "Windows",
    "Schliesse ein Mikrofon an und prüfe die Windows-Soundeinstellungen.",
    "Win+Leertaste wechselt in Windows normalerweise das Tastaturlayout.",
    "Strg+Win leitet mehrere Windows-Kürzel ein, etwa Strg+Win+D für einen neuen virtuellen Desktop.",
};

inline constexpr PlatformWords kLinuxWords{
    "Linux",
    "Schliesse ein Mikrofon an und prüfe die Soundeinstellungen des Systems.",
    "Super+Leertaste wechselt auf vielen Desktops das Tastaturlayout.",
    "Strg+Super leitet auf manchen Desktops eigene Kürzel ein.",
};

#ifdef _WIN32
inline constexpr const PlatformWords& kPlatformWords = kWindowsWords;
#else
inline constexpr const PlatformWords& kPlatformWords = kLinuxWords;
#endif

}  // namespace zarvo
