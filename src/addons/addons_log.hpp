#pragma once
// The log targets of the add-ons and their commands.

#include <string_view>

namespace zarvo {

inline constexpr std::string_view kAddonsLogTarget = "zarvo_voice_lib::addons";
inline constexpr std::string_view kAddonHostLogTarget = "zarvo_voice_lib::addons::host";
inline constexpr std::string_view kAddonCommandsLogTarget = "zarvo_voice_lib::commands::addons";

}  // namespace zarvo
