#pragma once

#include <string_view>

namespace zarvo::platform {

// The desktop framework's own log lines.
inline constexpr std::string_view kDesktopLogTarget = "zarvo_voice_lib::platform::desktop";

}  // namespace zarvo::platform
