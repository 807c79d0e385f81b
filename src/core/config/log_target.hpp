/*
 * Holds the log target under which loading and saving the settings report.
 */
#pragma once

#include <string_view>

namespace zarvo::core {

inline constexpr std::string_view kConfigLogTarget = "zarvo_voice_lib::core::config";

}  // namespace zarvo::core
